// The EDC and the P and Q parity of a raw CD-ROM sector, with every table
// computed at compile time.
#include "kovra/kovra_sector_codes.h"

#include <array>

namespace {

// The reflected form of 0x8001801B: bit i of the polynomial is bit 31 - i.
constexpr uint32_t edc_polynomial = 0xD8018001;

using crc_table = std::array<uint32_t, 256>;

// Eight tables let the EDC take eight bytes per step: table k maps a byte to
// its contribution after k more bytes have passed through the register.
constexpr std::array<crc_table, 8> make_edc_tables() {
    std::array<crc_table, 8> tables{};
    for (uint32_t value = 0; value < 256; value++) {
        uint32_t register_value = value;
        for (int bit = 0; bit < 8; bit++) {
            register_value =
                (register_value >> 1) ^ ((register_value & 1) != 0 ? edc_polynomial : 0);
        }
        tables[0][value] = register_value;
    }
    for (size_t k = 1; k < tables.size(); k++) {
        for (uint32_t value = 0; value < 256; value++) {
            const uint32_t previous = tables[k - 1][value];
            tables[k][value] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr std::array<crc_table, 8> edc_tables = make_edc_tables();

uint32_t load_little_endian(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1.
constexpr unsigned field_polynomial = 0x11D;

struct field_tables {
    std::array<uint8_t, 256> times_alpha;          // x * a
    std::array<uint8_t, 256> divided_by_alpha_one; // x / (a + 1)
};

constexpr field_tables make_field_tables() {
    field_tables tables{};
    for (unsigned value = 0; value < 256; value++) {
        const unsigned doubled = (value << 1) ^ ((value & 0x80) != 0 ? field_polynomial : 0);
        tables.times_alpha[value] = static_cast<uint8_t>(doubled);
        // x * (a + 1) = x * a + x; every product is reached once, as a + 1 is not 0.
        tables.divided_by_alpha_one[value ^ doubled] = static_cast<uint8_t>(value);
    }
    return tables;
}

constexpr field_tables field = make_field_tables();

constexpr size_t words_of_sector = 1170; // bytes 12-2351
constexpr size_t first_coded_byte = 12;

// The two parity symbols of one vector of symbols of one plane, where
// symbol m is the byte of word word_of(m). They are written at parity[0]
// and parity[second].
template <typename WordOf>
void vector_parity(const uint8_t *sector, unsigned plane, size_t length, WordOf word_of,
                   uint8_t *parity, size_t second) {
    const uint8_t *bytes = sector + first_coded_byte + plane;
    uint8_t weighted = 0; // sum of symbol m times a^(length - m)
    uint8_t plain = 0;    // sum of the symbols
    for (size_t m = 0; m < length; m++) {
        const uint8_t symbol = bytes[2 * word_of(m)];
        weighted = field.times_alpha[weighted ^ symbol];
        plain ^= symbol;
    }
    // With the parity symbols p0 (weight a) and p1 (weight 1) both sums of the
    // whole vector vanish: p0 + p1 = plain and a * p0 + p1 = a * weighted.
    const uint8_t first = field.divided_by_alpha_one[plain ^ field.times_alpha[weighted]];
    parity[0] = first;
    parity[second] = static_cast<uint8_t>(first ^ plain);
}

} // namespace

uint32_t kovra_sector_edc(const uint8_t *data, size_t size) {
    const auto &t = edc_tables;
    uint32_t edc = 0;
    for (; size >= 8; size -= 8, data += 8) {
        const uint32_t low = load_little_endian(data) ^ edc;
        const uint32_t high = load_little_endian(data + 4);
        edc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; size > 0; size--, data++) {
        edc = (edc >> 8) ^ t[0][(edc ^ *data) & 0xFF];
    }
    return edc;
}

void kovra_sector_ecc_p(const uint8_t *sector, uint8_t *parity) {
    constexpr size_t columns = 43;
    for (unsigned plane = 0; plane < 2; plane++) {
        for (size_t column = 0; column < columns; column++) {
            vector_parity(
                sector, plane, 24, [column](size_t m) { return columns * m + column; },
                parity + 2 * column + plane, 2 * columns);
        }
    }
}

void kovra_sector_ecc_q(const uint8_t *sector, uint8_t *parity) {
    constexpr size_t diagonals = 26;
    constexpr size_t words = words_of_sector - 2 * diagonals; // 1118: all but the Q parity
    for (unsigned plane = 0; plane < 2; plane++) {
        for (size_t diagonal = 0; diagonal < diagonals; diagonal++) {
            vector_parity(
                sector, plane, 43,
                [diagonal](size_t m) { return (44 * m + 43 * diagonal) % words; },
                parity + 2 * diagonal + plane, 2 * diagonals);
        }
    }
}
