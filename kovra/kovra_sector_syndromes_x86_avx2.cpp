// SPDX-License-Identifier: MIT
// The parity checks by syndromes with AVX2: 32 byte lanes a register. Only
// this file is compiled for AVX2; it runs only where the CPU reports it.
#include <immintrin.h>

#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_syndromes.h"

namespace {

struct avx2_lanes {
    using value = __m256i;
    static constexpr size_t width = 32;
    static value zero() { return _mm256_setzero_si256(); }
    static value load(const uint8_t *bytes) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
    }
    static void store(uint8_t *bytes, value stored) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(bytes), stored);
    }
    static value exclusive_or(value a, value b) { return _mm256_xor_si256(a, b); }
    static value bitwise_and(value a, value b) { return _mm256_and_si256(a, b); }
    static value bitwise_or(value a, value b) { return _mm256_or_si256(a, b); }
    static bool is_zero(value a) { return _mm256_testz_si256(a, a) != 0; }
    static value times_alpha(value a) {
        const value overflow = _mm256_cmpgt_epi8(_mm256_setzero_si256(), a);
        return _mm256_xor_si256(_mm256_add_epi8(a, a),
                                _mm256_and_si256(overflow, _mm256_set1_epi8(0x1D)));
    }
};

} // namespace

bool kovra_sector_p_syndromes_vanish_avx2(const uint8_t *sector) {
    return syndromes::p_syndromes_vanish<avx2_lanes>(sector);
}

bool kovra_sector_q_syndromes_vanish_avx2(const uint8_t *sector) {
    return syndromes::q_syndromes_vanish<avx2_lanes>(sector);
}
