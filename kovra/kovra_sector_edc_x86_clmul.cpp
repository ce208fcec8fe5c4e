// SPDX-License-Identifier: MIT
// The EDC by carry-less multiplication (PCLMULQDQ): 64 bytes at a time are
// folded forward by multiplying with powers of x modulo the polynomial, until
// one 16-byte block is left, which the tables finish together with the tail.
// Only this file is compiled for PCLMULQDQ; it runs only where the CPU
// reports it.
//
// A block loaded little endian holds its polynomial reflected: bit i is the
// coefficient of x^(127 - i). Moving a block D bits forward multiplies it by
// x^D; its low 64 bits (the high-degree half H) and high 64 bits (L) give
// H * x^(D + 64) + L * x^D, congruent to H * K1 + L * K2 with
// K1 = x^(D + 63) mod P and K2 = x^(D - 1) mod P times x. The carry-less
// product of two reflected 64-bit values is reflected over 127 bits, which
// supplies the missing factor x.
#include <emmintrin.h>
#include <wmmintrin.h>

#include "kovra/kovra_sector_check_path.h"

namespace {

constexpr uint64_t edc_polynomial = 0x18001801B; // with its x^32 term

// x^power mod P, as a polynomial of degree below 32.
constexpr uint64_t power_modulo(unsigned power) {
    uint64_t value = 1;
    for (unsigned step = 0; step < power; step++) {
        value <<= 1;
        if ((value & (uint64_t{1} << 32)) != 0) value ^= edc_polynomial;
    }
    return value;
}

// A polynomial of degree below 32 reflected over 64 bits: the coefficient of
// x^j at bit 63 - j.
constexpr uint64_t reflected(uint64_t polynomial) {
    uint64_t value = 0;
    for (unsigned bit = 0; bit < 32; bit++) {
        if ((polynomial >> bit & 1) != 0) value |= uint64_t{1} << (63 - bit);
    }
    return value;
}

// The two constants of a fold D bits forward, as one register, computed at
// compile time.
template <unsigned distance>
__m128i constants() {
    constexpr uint64_t high = reflected(power_modulo(distance + 63));
    constexpr uint64_t low = reflected(power_modulo(distance - 1));
    return _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
}

// block moved distance bits forward (by the constants of that distance).
__m128i fold(__m128i block, __m128i distance_constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, distance_constants, 0x00),
                         _mm_clmulepi64_si128(block, distance_constants, 0x11));
}

__m128i load(const uint8_t *bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

} // namespace

uint32_t kovra_sector_edc_clmul(const uint8_t *data, size_t size) {
    if (size < 32) return kovra_sector_edc_slicing(0, data, size);
    __m128i block = load(data);
    data += 16;
    size -= 16;
    if (size >= 64) {
        // Four blocks side by side, each folded 512 bits forward onto the
        // next four, then brought together.
        const __m128i by_four = constants<512>();
        __m128i lanes[4] = {block, load(data), load(data + 16), load(data + 32)};
        data += 48;
        size -= 48;
        for (; size >= 64; size -= 64, data += 64) {
            for (int lane = 0; lane < 4; lane++) {
                lanes[lane] = _mm_xor_si128(fold(lanes[lane], by_four), load(data + 16 * lane));
            }
        }
        block = _mm_xor_si128(
            _mm_xor_si128(fold(lanes[0], constants<384>()), fold(lanes[1], constants<256>())),
            _mm_xor_si128(fold(lanes[2], constants<128>()), lanes[3]));
    }
    const __m128i by_one = constants<128>();
    for (; size >= 16; size -= 16, data += 16) {
        block = _mm_xor_si128(fold(block, by_one), load(data));
    }
    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(last), block);
    return kovra_sector_edc_slicing(kovra_sector_edc_slicing(0, last, 16), data, size);
}
