// SPDX-License-Identifier: MIT
// Throughput of the sector data conversion over raw sectors, 1 MiB of user
// data per call. The read path through the handle is measured in
// read_path_benchmark.cpp. Run: build/bench/kovra_benchmarks
#include <benchmark/benchmark.h>

#include <kovra.h>

#include <cstring>
#include <vector>

#include "kovra/kovra_sector_conversion.h"

namespace {

// Times the extraction of user data from 512 raw sectors held in memory, so no file access enters
// the result. raw_sectors builds the input once, conversion runs the library call over it
// repeatedly, and two thin benchmarks choose MODE1 or MODE2.
constexpr uint8_t sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

std::vector<uint8_t> raw_sectors(size_t count, uint8_t mode) {
    // The fill value serves as user data and also stays in the bytes that are not set below, such
    // as the error code area.
    std::vector<uint8_t> data(count * 2352, 0x5a);
    for (size_t sector = 0; sector < count; sector++) {
        uint8_t *stored = data.data() + sector * 2352;
        std::memcpy(stored, sync_pattern, sizeof(sync_pattern));
        stored[15] = mode;
        if (mode == 2) {
            // The sub-header holds the same four bytes twice.
            const uint8_t sub_header[8] = {0, 0, 8, 0, 0, 0, 8, 0};
            std::memcpy(stored + 16, sub_header, sizeof(sub_header));
        }
    }
    return data;
}

// track_type and mode must describe the same layout, as mode shapes the input and track_type tells
// the library how to read it.
void conversion(benchmark::State &state, uint8_t track_type, uint8_t mode) {
    constexpr size_t sectors = 512; // 1 MiB of user data per call
    const std::vector<uint8_t> data = raw_sectors(sectors, mode);
    std::vector<uint8_t> buffer(sectors * 2048);
    kovra_io_handle *io_handle = nullptr;
    kovra_io_handle_initialize(&io_handle, nullptr);
    for (auto _ : state) {
        const int64_t count = kovra_io_handle_copy_sector_data_to_buffer(
            io_handle, data.data(), data.size(), 2352, track_type, buffer.data(), buffer.size(), 0,
            nullptr);
        benchmark::DoNotOptimize(count);
        // Forces the compiler to treat the writes to buffer as observable.
        benchmark::ClobberMemory();
    }
    // The rate is in user data: 1048576 bytes per call, from 1204224 stored.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
    kovra_io_handle_free(&io_handle, nullptr);
}

void BM_ConvertMode1Raw(benchmark::State &state) {
    conversion(state, KOVRA_TRACK_TYPE_MODE1_2352, 1);
}
void BM_ConvertMode2Raw(benchmark::State &state) {
    conversion(state, KOVRA_TRACK_TYPE_MODE2_2352, 2);
}
BENCHMARK(BM_ConvertMode1Raw);
BENCHMARK(BM_ConvertMode2Raw);

} // namespace
