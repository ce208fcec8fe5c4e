// SPDX-License-Identifier: MIT
// The parity checks by syndromes with eight byte lanes in a 64-bit integer,
// for every CPU.
#include <cstring>

#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_syndromes.h"

namespace {

struct integer_lanes {
    using value = uint64_t;
    static constexpr size_t width = 8;
    static value zero() { return 0; }
    // Every operation works byte by byte, so the byte order of the host
    // does not matter.
    static value load(const uint8_t *bytes) {
        value loaded;
        std::memcpy(&loaded, bytes, width);
        return loaded;
    }
    static void store(uint8_t *bytes, value stored) { std::memcpy(bytes, &stored, width); }
    static value exclusive_or(value a, value b) { return a ^ b; }
    static value bitwise_and(value a, value b) { return a & b; }
    static value bitwise_or(value a, value b) { return a | b; }
    static bool is_zero(value a) { return a == 0; }
    // Each byte times a: a shift, with the field polynomial added to the bytes
    // whose top bit left them.
    static value times_alpha(value a) {
        const value top = (a >> 7) & 0x0101010101010101u;
        return ((a & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (top * (syndromes::field_polynomial & 0xFF));
    }
};

} // namespace

bool kovra_sector_p_syndromes_vanish_portable(const uint8_t *sector) {
    return syndromes::p_syndromes_vanish<integer_lanes>(sector);
}

bool kovra_sector_q_syndromes_vanish_portable(const uint8_t *sector) {
    return syndromes::q_syndromes_vanish<integer_lanes>(sector);
}
