// SPDX-License-Identifier: MIT
// The checker at the limit that `kovra verify` is measured against: the
// least work that checks every sector of a MODE1/2352 data file, written for
// the benchmark. pread(2) in blocks of 64 sectors (150 KB, within the cache), the sync pattern, the
// EDC and the P and Q parity by the fastest code path of the CPU, on THREADS threads that each take
// one contiguous part of the file.
//
//     kovra_limit_check THREADS DATA_FILE
//
// Exit status 1 when a sector fails or the file cannot be read.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kovra/kovra_sector_check_path.h"

namespace {

constexpr size_t sector_size = 2352;
constexpr size_t sectors_per_read = 64;
constexpr unsigned char sync_pattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool sector_passes(const kovra_sector_check_path *path, const unsigned char *sector) {
    uint32_t stored = 0;
    for (int byte = 3; byte >= 0; byte--)
        stored = stored << 8 | sector[2064 + byte];
    return std::memcmp(sector, sync_pattern, sizeof(sync_pattern)) == 0 &&
           path->edc(sector, 2064) == stored && path->p_parity_matches(sector) &&
           path->q_parity_matches(sector);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s THREADS DATA_FILE\n", argv[0]);
        return 1;
    }
    const long threads = std::strtol(argv[1], nullptr, 10);
    const int input = open(argv[2], O_RDONLY);
    if (threads < 1 || input < 0) {
        std::perror(argv[2]);
        return 1;
    }
    const off_t size = lseek(input, 0, SEEK_END);
    const auto sectors = static_cast<size_t>(size) / sector_size;
    const kovra_sector_check_path *path = kovra_sector_check_active_path();
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (long part = 0; part < threads; part++) {
        const size_t first = sectors * static_cast<size_t>(part) / static_cast<size_t>(threads);
        const size_t end = sectors * static_cast<size_t>(part + 1) / static_cast<size_t>(threads);
        workers.emplace_back([&, first, end] {
            std::vector<unsigned char> block(sectors_per_read * sector_size);
            for (size_t sector = first; sector < end && !failed; sector += sectors_per_read) {
                const size_t count = std::min(sectors_per_read, end - sector);
                const ssize_t read = pread(input, block.data(), count * sector_size,
                                           static_cast<off_t>(sector * sector_size));
                if (read != static_cast<ssize_t>(count * sector_size)) {
                    failed = true;
                    break;
                }
                for (size_t index = 0; index < count; index++) {
                    if (!sector_passes(path, block.data() + index * sector_size)) failed = true;
                }
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    if (failed) std::fprintf(stderr, "%s: a sector fails or cannot be read\n", argv[2]);
    return failed ? 1 : 0;
}
