// SPDX-License-Identifier: MIT
// The table of the sector check's code paths and the choice among them: the
// last path of the table that the CPU offers, chosen at the first check.
#include "kovra/kovra_sector_check_path.h"

#include <atomic>
#include <cstring>

#include "kovra/kovra_sector_codes.h"

namespace {

// The reference path computes the parity and compares it with the stored one.
bool reference_p_matches(const uint8_t *sector) {
    uint8_t parity[kovra_sector_ecc_p_size];
    kovra_sector_ecc_p(sector, parity);
    return std::memcmp(parity, sector + kovra_sector_ecc_p_offset, sizeof(parity)) == 0;
}

bool reference_q_matches(const uint8_t *sector) {
    uint8_t parity[kovra_sector_ecc_q_size];
    kovra_sector_ecc_q(sector, parity);
    return std::memcmp(parity, sector + kovra_sector_ecc_q_offset, sizeof(parity)) == 0;
}

uint32_t slicing_edc(const uint8_t *data, size_t size) {
    return kovra_sector_edc_slicing(0, data, size);
}

bool always() {
    return true;
}

#if defined(KOVRA_SECTOR_X86_PATHS)
bool has_sse2() {
    return __builtin_cpu_supports("sse2") != 0;
}
bool has_clmul() {
    return has_sse2() && __builtin_cpu_supports("pclmul") != 0;
}
bool has_clmul_avx2() {
    return has_clmul() && __builtin_cpu_supports("avx2") != 0;
}
#endif

constexpr kovra_sector_check_path paths[] = {
    {"reference", always, kovra_sector_edc, reference_p_matches, reference_q_matches},
    {"portable", always, slicing_edc, kovra_sector_p_syndromes_vanish_portable,
     kovra_sector_q_syndromes_vanish_portable},
#if defined(KOVRA_SECTOR_X86_PATHS)
    {"sse2", has_sse2, slicing_edc, kovra_sector_p_syndromes_vanish_sse2,
     kovra_sector_q_syndromes_vanish_sse2},
    {"clmul-sse2", has_clmul, kovra_sector_edc_clmul, kovra_sector_p_syndromes_vanish_sse2,
     kovra_sector_q_syndromes_vanish_sse2},
    {"clmul-avx2", has_clmul_avx2, kovra_sector_edc_clmul, kovra_sector_p_syndromes_vanish_avx2,
     kovra_sector_q_syndromes_vanish_avx2},
#endif
};

constexpr size_t path_count = sizeof(paths) / sizeof(paths[0]);

const kovra_sector_check_path *fastest_path() {
    for (size_t index = path_count; index-- > 0;) {
        if (paths[index].available()) return &paths[index];
    }
    return &paths[0];
}

std::atomic<const kovra_sector_check_path *> selected{nullptr};

} // namespace

const kovra_sector_check_path *kovra_sector_check_paths(size_t *count) {
    *count = path_count;
    return paths;
}

const kovra_sector_check_path *kovra_sector_check_active_path() {
    const kovra_sector_check_path *path = selected.load(std::memory_order_acquire);
    if (path != nullptr) return path;
    // Threads that race here all find the same path; the first one stores it
    // (no function-local static, whose guard would need the C++ runtime).
    const kovra_sector_check_path *expected = nullptr;
    selected.compare_exchange_strong(expected, fastest_path(), std::memory_order_acq_rel);
    return selected.load(std::memory_order_acquire);
}

int kovra_sector_check_select_path(const char *name) {
    for (const kovra_sector_check_path &path : paths) {
        if (std::strcmp(path.name, name) != 0) continue;
        if (!path.available()) return 0;
        selected.store(&path, std::memory_order_release);
        return 1;
    }
    return -1;
}
