// SPDX-License-Identifier: MIT
// The EDC and the P and Q parity of a raw CD-ROM sector, with every table
// computed at compile time.
#include "kovra/kovra_sector_codes.h"
#include "kovra/kovra_sector_edc_tables.h"

#include <array>

namespace {

// Eight tables let the EDC take eight bytes per step.
constexpr auto edc_tables = kovra_make_edc_tables<8>();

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

constexpr size_t first_coded_byte = 12;
constexpr size_t p_columns = 43;   // P vectors per plane
constexpr size_t p_length = 24;    // symbols of a P vector before its parity
constexpr size_t q_diagonals = 26; // Q vectors per plane
constexpr size_t q_length = 43;    // symbols of a Q vector before its parity
constexpr size_t q_words = 1118;   // words that the Q vectors cover, P parity included

// Word m of Q diagonal n is (44m + 43n) mod 1118.
constexpr std::array<std::array<uint16_t, q_diagonals>, q_length> make_q_words() {
    std::array<std::array<uint16_t, q_diagonals>, q_length> words{};
    for (size_t m = 0; m < q_length; m++) {
        for (size_t n = 0; n < q_diagonals; n++) {
            words[m][n] = static_cast<uint16_t>((44 * m + 43 * n) % q_words);
        }
    }
    return words;
}

constexpr auto q_word = make_q_words();

// Eight lanes at once: byte j of a 64-bit value (bits 8j to 8j + 7) is one
// lane. Multiplying each byte by a is a shift with the field polynomial added
// to the bytes whose top bit left them.
constexpr uint64_t lanes_times_alpha(uint64_t value) {
    const uint64_t top = (value >> 7) & 0x0101010101010101u;
    return ((value & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (top * (field_polynomial & 0xFF));
}

uint64_t load_lanes(const uint8_t *bytes) {
    uint64_t value = 0;
    for (int byte = 7; byte >= 0; byte--) {
        value = value << 8 | bytes[byte];
    }
    return value;
}

uint8_t lane(const uint64_t *values, size_t k) {
    return static_cast<uint8_t>(values[k / 8] >> (8 * (k % 8)));
}

// Completes lanes vectors, each of whose symbols have been summed in lane k of
// plain and summed with the weights a^(length - m) in lane k of weighted: the
// two parity symbols of lane k go to parity[k] and parity[lanes + k]. With
// them both sums of the whole vector vanish: p0 + p1 = plain and
// a * p0 + p1 = a * weighted.
void finish_parity(const uint64_t *weighted, const uint64_t *plain, size_t lanes, uint8_t *parity) {
    for (size_t k = 0; k < lanes; k++) {
        const uint8_t sum = lane(plain, k);
        const uint8_t first =
            field.divided_by_alpha_one[sum ^ field.times_alpha[lane(weighted, k)]];
        parity[k] = first;
        parity[lanes + k] = static_cast<uint8_t>(first ^ sum);
    }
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

// Every vector is independent of the others, so all of them are computed
// side by side, one byte lane per vector (lane 2n + plane for vector n of a
// plane), eight lanes to a 64-bit value.
void kovra_sector_ecc_p(const uint8_t *sector, uint8_t *parity) {
    constexpr size_t lanes = 2 * p_columns; // 86
    constexpr size_t values = (lanes + 7) / 8;
    uint64_t weighted[values] = {};
    uint64_t plain[values] = {};
    // Row m of the columns is the 86 bytes of words 43m to 43m + 42. The last
    // value of a row takes two bytes of the next row (or of the P parity) into
    // lanes that are never used.
    for (size_t m = 0; m < p_length; m++) {
        const uint8_t *row = sector + first_coded_byte + lanes * m;
        for (size_t v = 0; v < values; v++) {
            const uint64_t symbols = load_lanes(row + 8 * v);
            weighted[v] = lanes_times_alpha(weighted[v] ^ symbols);
            plain[v] ^= symbols;
        }
    }
    finish_parity(weighted, plain, lanes, parity);
}

void kovra_sector_ecc_q(const uint8_t *sector, uint8_t *parity) {
    constexpr size_t lanes = 2 * q_diagonals; // 52
    constexpr size_t values = (lanes + 7) / 8;
    uint64_t weighted[values] = {};
    uint64_t plain[values] = {};
    const uint8_t *bytes = sector + first_coded_byte;
    for (size_t m = 0; m < q_length; m++) {
        // The words of the diagonals lie apart: gather them, four to a value.
        uint64_t symbols[values] = {};
        for (size_t n = 0; n < q_diagonals; n++) {
            const uint8_t *word = bytes + 2 * q_word[m][n];
            const uint64_t pair = static_cast<uint64_t>(word[0]) | static_cast<uint64_t>(word[1])
                                                                       << 8;
            symbols[n / 4] |= pair << (16 * (n % 4));
        }
        for (size_t v = 0; v < values; v++) {
            weighted[v] = lanes_times_alpha(weighted[v] ^ symbols[v]);
            plain[v] ^= symbols[v];
        }
    }
    finish_parity(weighted, plain, lanes, parity);
}
