// SPDX-License-Identifier: MIT
// The parity checks by syndromes with SSE2: sixteen byte lanes a register.
#include <emmintrin.h>

#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_syndromes.h"

namespace {

struct sse2_lanes {
    using value = __m128i;
    static constexpr size_t width = 16;
    static value zero() { return _mm_setzero_si128(); }
    static value load(const uint8_t *bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    }
    static void store(uint8_t *bytes, value stored) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), stored);
    }
    static value exclusive_or(value a, value b) { return _mm_xor_si128(a, b); }
    static value bitwise_and(value a, value b) { return _mm_and_si128(a, b); }
    static value bitwise_or(value a, value b) { return _mm_or_si128(a, b); }
    static bool is_zero(value a) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
    }
    // Doubling each byte, with the field polynomial added where the top bit
    // was set (a byte compared below zero).
    static value times_alpha(value a) {
        const value overflow = _mm_cmplt_epi8(a, _mm_setzero_si128());
        return _mm_xor_si128(_mm_add_epi8(a, a), _mm_and_si128(overflow, _mm_set1_epi8(0x1D)));
    }
};

} // namespace

bool kovra_sector_p_syndromes_vanish_sse2(const uint8_t *sector) {
    return syndromes::p_syndromes_vanish<sse2_lanes>(sector);
}

bool kovra_sector_q_syndromes_vanish_sse2(const uint8_t *sector) {
    return syndromes::q_syndromes_vanish<sse2_lanes>(sector);
}
