// SPDX-License-Identifier: MIT
// The code paths of the sector check: the EDC and the P and Q parity checks
// in one form per instruction set. The fastest form that the CPU offers is
// chosen once, at the first check; the reference path (the byte-table code of
// kovra_sector_codes.h) gives the same results on every input and is what
// the other paths are tested against.
#pragma once

#include <cstddef>
#include <cstdint>

struct kovra_sector_check_path {
    const char *name;
    bool (*available)();                       // the CPU runs this path
    uint32_t (*edc)(const uint8_t *, size_t);  // see kovra_sector_edc
    bool (*p_parity_matches)(const uint8_t *); // of a 2352-byte sector
    bool (*q_parity_matches)(const uint8_t *); // of a 2352-byte sector
};

// Every path, the reference first, then from the slowest to the fastest; sets
// *count.
const kovra_sector_check_path *kovra_sector_check_paths(size_t *count);

// The path that kovra_sector_check uses.
const kovra_sector_check_path *kovra_sector_check_active_path();

// Makes kovra_sector_check use the named path: 1 when done, 0 when the CPU
// does not offer it, -1 for an unknown name.
int kovra_sector_check_select_path(const char *name);

// The EDC by slicing-by-16 tables, continued from edc (0 to start).
uint32_t kovra_sector_edc_slicing(uint32_t edc, const uint8_t *data, size_t size);

// Each path's parity checks by syndromes: every P (or Q) vector of the
// sector, its stored parity included, sums to 0 plainly and weighted.
bool kovra_sector_p_syndromes_vanish_portable(const uint8_t *sector);
bool kovra_sector_q_syndromes_vanish_portable(const uint8_t *sector);
#if defined(KOVRA_SECTOR_X86_PATHS)
uint32_t kovra_sector_edc_clmul(const uint8_t *data, size_t size);
bool kovra_sector_p_syndromes_vanish_sse2(const uint8_t *sector);
bool kovra_sector_q_syndromes_vanish_sse2(const uint8_t *sector);
bool kovra_sector_p_syndromes_vanish_avx2(const uint8_t *sector);
bool kovra_sector_q_syndromes_vanish_avx2(const uint8_t *sector);
#endif
