// SPDX-License-Identifier: MIT
// Throughput of each code path of the sector check that the CPU offers: the
// whole check of a mode 1 sector, its EDC, and its P and Q parity checks.
#include <benchmark/benchmark.h>

#include <kovra.h>

#include <random>
#include <string>
#include <vector>

#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_codes.h"

namespace {

constexpr size_t sectors = 64; // 150 KB: the sectors stay in the cache

std::vector<uint8_t> coded_sectors() {
    std::vector<uint8_t> bytes(sectors * 2352);
    std::mt19937 random(5);
    const uint8_t sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (size_t index = 0; index < sectors; index++) {
        uint8_t *sector = bytes.data() + index * 2352;
        std::copy(std::begin(sync), std::end(sync), sector);
        sector[13] = 0x02;
        sector[15] = 1;
        for (size_t byte = 16; byte < 2064; byte++)
            sector[byte] = static_cast<uint8_t>(random());
        const uint32_t edc = kovra_sector_edc(sector, 2064);
        for (size_t byte = 0; byte < 4; byte++)
            sector[2064 + byte] = static_cast<uint8_t>(edc >> (8 * byte));
        kovra_sector_ecc_p(sector, sector + kovra_sector_ecc_p_offset);
        kovra_sector_ecc_q(sector, sector + kovra_sector_ecc_q_offset);
    }
    return bytes;
}

enum class part { check, edc, parity };

void run(benchmark::State &state, const kovra_sector_check_path *path, part measured) {
    const std::vector<uint8_t> bytes = coded_sectors();
    kovra_sector_check_select_path(path->name);
    bool all_passed = true;
    for (auto _ : state) {
        for (size_t index = 0; index < sectors; index++) {
            const uint8_t *sector = bytes.data() + index * 2352;
            if (measured == part::check) {
                int check = -1;
                kovra_sector_check(sector, 2352, KOVRA_TRACK_TYPE_MODE1_2352, &check, nullptr);
                all_passed &= check == KOVRA_SECTOR_CHECK_PASSED;
            } else if (measured == part::edc) {
                benchmark::DoNotOptimize(path->edc(sector, 2064));
            } else {
                all_passed &= path->p_parity_matches(sector) && path->q_parity_matches(sector);
            }
        }
    }
    if (!all_passed) state.SkipWithError("a sector does not pass");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sectors * 2352));
}

// One benchmark per path and part, registered before main runs.
const bool registered = [] {
    size_t count = 0;
    const kovra_sector_check_path *paths = kovra_sector_check_paths(&count);
    for (size_t index = 0; index < count; index++) {
        const kovra_sector_check_path *path = &paths[index];
        if (!path->available()) continue;
        const std::string name = path->name;
        benchmark::RegisterBenchmark(("BM_SectorCheckPath/check/" + name).c_str(), run, path,
                                     part::check);
        benchmark::RegisterBenchmark(("BM_SectorCheckPath/edc/" + name).c_str(), run, path,
                                     part::edc);
        benchmark::RegisterBenchmark(("BM_SectorCheckPath/parity/" + name).c_str(), run, path,
                                     part::parity);
    }
    return true;
}();

} // namespace
