// SPDX-License-Identifier: MIT
// The P and Q parity checks of a 2352-byte sector by syndromes, written once
// over a lane type: a 64-bit integer or a SIMD register of byte lanes. Each
// instruction set's file instantiates them with its own lane type, so the
// code stays in an unnamed namespace: no copy compiled for one instruction
// set can stand in for another's at link time.
//
// A vector of symbols c_0..c_k+1 is a codeword when sum c_i = 0 and
// sum c_i * a^(k+1-i) = 0 (see kovra_sector_codes.h); its stored parity is the
// parity that the encoder computes exactly when both sums vanish, as the two
// parity symbols are the only solution of the two equations.
//
// The 1118 words of bytes 12-2247 form a grid of 26 rows of 43 words (86
// bytes a row). A P vector is a column, its last two symbols the P parity in
// rows 24 and 25, so the rows are summed lane by lane. Word m of Q diagonal n,
// (44m + 43n) mod 1118, lies in row (m + n) mod 26 and column m: the word in
// row r and column c belongs to diagonal (r - c) mod 26. Row r is added at an
// offset of 25 - r words into a buffer of 68 word slots, so that slot
// e = c - r + 25 collects one diagonal's words with the weight a^(25 - r); the
// weight a^(44 - c) that the diagonal needs is a^(44 - e) times it, applied
// when the slots are folded into the 26 diagonals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

namespace syndromes {

constexpr size_t first_coded_byte = 12;
constexpr size_t row_size = 86;
constexpr size_t rows = 26;
constexpr size_t q_diagonals = 26;
constexpr size_t q_slots = 68;                                         // word slots of the buffer
constexpr size_t q_parity_offset = first_coded_byte + rows * row_size; // 2248
constexpr unsigned field_polynomial = 0x11D;

// Plain arrays, not std::array: no inline function of a shared header is
// compiled here for one instruction set.
struct field_tables {
    uint8_t log[256];
    uint8_t exp[510]; // twice over, so that a sum of two logs needs no reduction
};

constexpr field_tables make_field_tables() {
    field_tables tables{};
    unsigned value = 1;
    for (unsigned power = 0; power < 255; power++) {
        tables.exp[power] = static_cast<uint8_t>(value);
        tables.exp[power + 255] = static_cast<uint8_t>(value);
        tables.log[value] = static_cast<uint8_t>(power);
        value <<= 1;
        if ((value & 0x100) != 0) value ^= field_polynomial;
    }
    return tables;
}

constexpr field_tables field = make_field_tables();

// x * a^power, power below 255.
inline uint8_t times_power(uint8_t x, unsigned power) {
    return x == 0 ? 0 : field.exp[field.log[x] + power];
}

template <class Lanes>
bool p_syndromes_vanish(const uint8_t *sector) {
    using value = typename Lanes::value;
    const uint8_t *grid = sector + first_coded_byte;
    // The last group of lanes ends with the row; lanes read twice add nothing.
    for (size_t offset = 0; offset < row_size; offset += Lanes::width) {
        const size_t start = offset + Lanes::width <= row_size ? offset : row_size - Lanes::width;
        value plain = Lanes::zero();
        value weighted = Lanes::zero();
        for (size_t row = 0; row < rows; row++) {
            const value symbols = Lanes::load(grid + row * row_size + start);
            plain = Lanes::exclusive_or(plain, symbols);
            weighted = Lanes::exclusive_or(Lanes::times_alpha(weighted), symbols);
        }
        if (!Lanes::is_zero(Lanes::bitwise_or(plain, weighted))) return false;
    }
    return true;
}

// Which bytes of each group of lanes of the slot buffer row r reaches: bytes
// 50 - 2r to 135 - 2r.
template <size_t width>
struct q_masks {
    static constexpr size_t groups = (2 * q_slots + width - 1) / width;
    uint8_t mask[rows][groups][width];
};

template <size_t width>
constexpr q_masks<width> make_q_masks() {
    q_masks<width> masks{};
    for (size_t row = 0; row < rows; row++) {
        const size_t at = 2 * (rows - 1 - row);
        for (size_t group = 0; group < q_masks<width>::groups; group++) {
            for (size_t byte = 0; byte < width; byte++) {
                const size_t slot_byte = group * width + byte;
                masks.mask[row][group][byte] =
                    slot_byte >= at && slot_byte < at + row_size ? 0xFF : 0;
            }
        }
    }
    return masks;
}

template <class Lanes>
bool q_syndromes_vanish(const uint8_t *sector) {
    using value = typename Lanes::value;
    constexpr size_t width = Lanes::width;
    static constexpr q_masks<width> masks = make_q_masks<width>();
    constexpr size_t groups = q_masks<width>::groups;
    // The grid with room before and after it, so that every group of lanes
    // loads within the buffer; the bytes outside a row are masked off.
    constexpr size_t before = 64;
    constexpr size_t grid_size = rows * row_size;
    alignas(32) uint8_t padded[before + grid_size + groups * width];
    for (size_t byte = 0; byte < before; byte++)
        padded[byte] = 0;
    for (size_t byte = 0; byte < grid_size; byte++) {
        padded[before + byte] = sector[first_coded_byte + byte];
    }
    for (size_t byte = before + grid_size; byte < sizeof(padded); byte++)
        padded[byte] = 0;
    value plain[groups];
    value weighted[groups];
    for (size_t group = 0; group < groups; group++) {
        plain[group] = Lanes::zero();
        weighted[group] = Lanes::zero();
    }
    for (size_t row = 0; row < rows; row++) {
        // Slot byte j takes the row's byte j - at.
        const uint8_t *source = padded + before + row * row_size - 2 * (rows - 1 - row);
        for (size_t group = 0; group < groups; group++) {
            const value part = Lanes::bitwise_and(Lanes::load(source + group * width),
                                                  Lanes::load(masks.mask[row][group]));
            plain[group] = Lanes::exclusive_or(plain[group], part);
            weighted[group] = Lanes::exclusive_or(Lanes::times_alpha(weighted[group]), part);
        }
    }
    alignas(32) uint8_t plain_slots[groups * width];
    alignas(32) uint8_t weighted_slots[groups * width];
    for (size_t group = 0; group < groups; group++) {
        Lanes::store(plain_slots + group * width, plain[group]);
        Lanes::store(weighted_slots + group * width, weighted[group]);
    }
    uint8_t plain_sum[2 * q_diagonals] = {};
    uint8_t weighted_sum[2 * q_diagonals] = {};
    for (size_t slot = 0; slot < q_slots; slot++) {
        const size_t diagonal = (rows - 1 + 2 * q_diagonals - slot) % q_diagonals;
        const unsigned power = static_cast<unsigned>((44 + 255 - slot) % 255);
        for (size_t plane = 0; plane < 2; plane++) {
            plain_sum[2 * diagonal + plane] ^= plain_slots[2 * slot + plane];
            weighted_sum[2 * diagonal + plane] ^=
                times_power(weighted_slots[2 * slot + plane], power);
        }
    }
    const uint8_t *first_parity = sector + q_parity_offset;
    const uint8_t *second_parity = first_parity + 2 * q_diagonals;
    uint8_t differs = 0;
    for (size_t k = 0; k < 2 * q_diagonals; k++) {
        differs |= static_cast<uint8_t>(plain_sum[k] ^ first_parity[k] ^ second_parity[k]);
        differs |= static_cast<uint8_t>(weighted_sum[k] ^ times_power(first_parity[k], 1) ^
                                        second_parity[k]);
    }
    return differs == 0;
}

} // namespace syndromes

} // namespace
