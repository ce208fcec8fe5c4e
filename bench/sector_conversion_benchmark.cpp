// Throughput of the read path's two hot spots: the sector data conversion
// over a scratch buffer of raw sectors, and a whole read of the disc stream
// through the handle. Run: build/bench/kovra_benchmarks
#include <benchmark/benchmark.h>

#include <kovra.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kovra/kovra_io_handle.h"

namespace {

constexpr uint8_t sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

std::vector<uint8_t> raw_sectors(size_t count, uint8_t mode) {
    std::vector<uint8_t> data(count * 2352, 0x5a);
    for (size_t sector = 0; sector < count; sector++) {
        uint8_t *stored = data.data() + sector * 2352;
        std::memcpy(stored, sync_pattern, sizeof(sync_pattern));
        stored[15] = mode;
        if (mode == 2) {
            const uint8_t sub_header[8] = {0, 0, 8, 0, 0, 0, 8, 0};
            std::memcpy(stored + 16, sub_header, sizeof(sub_header));
        }
    }
    return data;
}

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
        benchmark::ClobberMemory();
    }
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

// A whole read of a 64 MiB-of-user-data MODE1/2352 image, in requests of the
// given size.
void BM_ReadDiscStream(benchmark::State &state) {
    constexpr size_t sectors = 32768;
    const auto directory = std::filesystem::temp_directory_path() / "kovra-benchmark";
    std::filesystem::create_directories(directory);
    {
        std::ofstream image(directory / "disc.bin", std::ios::binary | std::ios::trunc);
        const std::vector<uint8_t> data = raw_sectors(sectors, 1);
        image.write(reinterpret_cast<const char *>(data.data()),
                    static_cast<std::streamsize>(data.size()));
        std::ofstream sheet(directory / "disc.cue", std::ios::trunc);
        sheet << "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    }
    kovra_handle_t *handle = nullptr;
    kovra_handle_initialize(&handle, nullptr);
    if (kovra_handle_open(handle, (directory / "disc.cue").c_str(), KOVRA_ACCESS_FLAG_READ,
                          nullptr) != 1 ||
        kovra_handle_open_data_files(handle, nullptr) != 1) {
        state.SkipWithError("cannot open the benchmark image");
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        kovra_handle_seek_offset(handle, 0, SEEK_SET, nullptr);
        int64_t count = 0;
        do {
            count = kovra_handle_read_buffer(handle, buffer.data(), buffer.size(), nullptr);
        } while (count > 0);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sectors * 2048));
    kovra_handle_free(&handle, nullptr);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadDiscStream)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
