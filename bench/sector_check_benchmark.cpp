// SPDX-License-Identifier: MIT
// Throughput of the check of one raw sector with its error codes, and of its
// parts: the EDC alone and the P and Q parity alone.
#include <benchmark/benchmark.h>

#include <kovra.h>

#include <cstring>
#include <vector>

#include "kovra/kovra_sector_codes.h"

namespace {

// Measures the full sector check and its EDC and parity parts separately, on the same kind of
// input. Each benchmark first gets a MODE1 sector from coded_sector, outside the timed loop. There
// the EDC goes in before the parity, and P before Q, since the later codes cover the earlier ones.
std::vector<uint8_t> coded_sector() {
    std::vector<uint8_t> sector(2352, 0);
    const uint8_t sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(sector.data(), sync, sizeof(sync));
    sector[13] = 0x02; // 00:02:00
    sector[15] = 1;
    for (size_t index = 16; index < 2064; index++)
        sector[index] = static_cast<uint8_t>(index * 13);
    const uint32_t edc = kovra_sector_edc(sector.data(), 2064);
    std::memcpy(sector.data() + 2064, &edc, 4); // little-endian hosts
    kovra_sector_ecc_p(sector.data(), sector.data() + kovra_sector_ecc_p_offset);
    kovra_sector_ecc_q(sector.data(), sector.data() + kovra_sector_ecc_q_offset);
    return sector;
}

void BM_CheckMode1Sector(benchmark::State &state) {
    const std::vector<uint8_t> sector = coded_sector();
    // Starts at a value other than a pass, and the test after the loop looks at what the last call
    // left here.
    int check = -1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovra_sector_check(sector.data(), sector.size(),
                                                    KOVRA_TRACK_TYPE_MODE1_2352, &check, nullptr));
    }
    if (check != KOVRA_SECTOR_CHECK_PASSED) state.SkipWithError("the sector does not pass");
    state.SetBytesProcessed(state.iterations() * 2352);
}
BENCHMARK(BM_CheckMode1Sector);

void BM_SectorEdc(benchmark::State &state) {
    const std::vector<uint8_t> sector = coded_sector();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kovra_sector_edc(sector.data(), 2064));
    }
    // Counts the 2064 bytes that the EDC runs over, not the whole sector of 2352.
    state.SetBytesProcessed(state.iterations() * 2064);
}
BENCHMARK(BM_SectorEdc);

void BM_SectorParity(benchmark::State &state) {
    const std::vector<uint8_t> sector = coded_sector();
    // Scratch space sized for P and reused for the smaller Q. The sector keeps its own stored
    // parity, so every iteration works on the same input.
    uint8_t parity[kovra_sector_ecc_p_size];
    for (auto _ : state) {
        kovra_sector_ecc_p(sector.data(), parity);
        // Makes the P result count as used before Q overwrites the buffer.
        benchmark::DoNotOptimize(parity);
        kovra_sector_ecc_q(sector.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(state.iterations() * 2340);
}
BENCHMARK(BM_SectorParity);

} // namespace
