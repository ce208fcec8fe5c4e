// SPDX-License-Identifier: MIT
// The read path through the handle, each case beside its baseline in the
// same run. Every benchmark is named GROUP/VARIANT; the first variant of a
// group is its baseline, which bench/library-benchmarks.sh divides the others
// by.
//
// - WholeStream: a 256 MiB disc stream (a 308 MB MODE1/2352 image) read with
//   caller buffers of 2 KiB to 256 MiB, against the ideal loop: pread(2) of
//   512 stored sectors, a sync pattern check and a copy of the user data per
//   sector into a buffer of 1 MiB. The ideal_into_ variants copy into a
//   buffer of the caller's size instead, for the buffers too large for the
//   cache. The extra_MiB counter is the peak memory that the reads add to the
//   process, the buffers aside.
// - RandomSectors: 100 000 reads of one sector at random places, against
//   pread(2) of the stored sector, the sync check and the copy.
// - FortyFiles: a disc of 40 data files read whole and one sector at a time
//   at random places, without a limit of open data files and with a limit of
//   one, which opens and closes a file at every switch.
//
// The images are written to the temporary directory (TMPDIR) on first use
// and stay in the page cache. Run: build/bench/kovra_benchmarks
#include <benchmark/benchmark.h>

#include <kovra.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t stored_size = 2352;
constexpr size_t user_data_size = 2048;
constexpr uint8_t sync_pattern[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

// MODE1/2352 sectors first .. first + count - 1, user data stamped with the
// sector number.
std::vector<uint8_t> mode1_sectors(size_t first, size_t count) {
    std::vector<uint8_t> data(count * stored_size);
    for (size_t index = 0; index < count; index++) {
        uint8_t *sector = data.data() + index * stored_size;
        std::memcpy(sector, sync_pattern, sizeof(sync_pattern));
        sector[15] = 1;
        const size_t number = first + index;
        for (size_t byte = 0; byte < user_data_size; byte++) {
            sector[16 + byte] = static_cast<uint8_t>((number * 7 + byte) ^ (byte >> 8));
        }
    }
    return data;
}

void write_file(const fs::path &path, const std::vector<uint8_t> &data) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

// The benchmark images, written once per run and removed at its end.
class Images {
  public:
    static constexpr size_t stream_sectors = 131072; // 256 MiB of user data
    static constexpr int files = 40;
    static constexpr size_t file_sectors = 1000;

    static const Images &get() {
        static const Images images;
        return images;
    }
    ~Images() { fs::remove_all(directory); }

    fs::path directory;
    fs::path single_cue;
    fs::path single_bin;
    fs::path forty_cue;
    std::vector<fs::path> forty_bins;

  private:
    Images() {
        directory = fs::temp_directory_path() / ("kovra-benchmark-" + std::to_string(getpid()));
        fs::create_directories(directory);
        single_bin = directory / "disc.bin";
        {
            std::ofstream file(single_bin, std::ios::binary | std::ios::trunc);
            for (size_t first = 0; first < stream_sectors; first += 4096) {
                const auto data = mode1_sectors(first, 4096);
                file.write(reinterpret_cast<const char *>(data.data()),
                           static_cast<std::streamsize>(data.size()));
            }
        }
        single_cue = directory / "disc.cue";
        std::ofstream(single_cue) << "FILE \"disc.bin\" BINARY\nTRACK 01 MODE1/2352\n"
                                     "INDEX 01 00:00:00\n";
        std::string sheet;
        for (int file = 0; file < files; file++) {
            const std::string name = "track" + std::to_string(file + 1) + ".bin";
            const size_t first = static_cast<size_t>(file) * file_sectors;
            forty_bins.push_back(directory / name);
            write_file(forty_bins.back(), mode1_sectors(first, file_sectors));
            char lines[128];
            std::snprintf(lines, sizeof(lines),
                          "FILE \"%s\" BINARY\nTRACK %02d MODE1/2352\nINDEX 01 %02zu:%02zu:%02zu\n",
                          name.c_str(), file + 1, first / 4500, first / 75 % 60, first % 75);
            sheet += lines;
        }
        forty_cue = directory / "forty.cue";
        std::ofstream(forty_cue) << sheet;
    }
};

// A handle with a cue sheet and its data files open.
class OpenHandle {
  public:
    OpenHandle(const fs::path &cue, int maximum_open_files, benchmark::State &state) {
        kovra_handle_initialize(&handle, nullptr);
        kovra_handle_set_maximum_number_of_open_handles(handle, maximum_open_files, nullptr);
        if (kovra_handle_open(handle, cue.c_str(), KOVRA_ACCESS_FLAG_READ, nullptr) != 1 ||
            kovra_handle_open_data_files(handle, nullptr) != 1) {
            state.SkipWithError("cannot open the benchmark image");
        }
    }
    ~OpenHandle() { kovra_handle_free(&handle, nullptr); }
    OpenHandle(const OpenHandle &) = delete;
    OpenHandle &operator=(const OpenHandle &) = delete;

    kovra_handle_t *handle = nullptr;
};

// The process's peak and current resident memory, in KiB.
long status_kib(const char *field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length + 1);
    }
    return 0;
}
void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Measures the peak memory that body adds to the process.
template <typename Body>
void with_extra_memory(benchmark::State &state, Body body) {
    const long before = status_kib("VmRSS");
    reset_peak_memory();
    body();
    state.counters["extra_MiB"] = static_cast<double>(status_kib("VmHWM") - before) / 1024.0;
}

// A buffer that starts on a page boundary.
class page_buffer {
  public:
    explicit page_buffer(size_t size)
        : data_(static_cast<uint8_t *>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096))) {
        std::memset(data_, 0, size);
    }
    ~page_buffer() { std::free(data_); }
    page_buffer(const page_buffer &) = delete;
    page_buffer &operator=(const page_buffer &) = delete;
    uint8_t *data() const { return data_; }

  private:
    uint8_t *data_;
};

bool check_and_copy(const uint8_t *stored, size_t sectors, uint8_t *user_data) {
    for (size_t sector = 0; sector < sectors; sector++) {
        const uint8_t *data = stored + sector * stored_size;
        if (std::memcmp(data, sync_pattern, sizeof(sync_pattern)) != 0) return false;
        std::memcpy(user_data + sector * user_data_size, data + 16, user_data_size);
    }
    return true;
}

// The ideal loop, copying the user data into a buffer of destination_size
// bytes (a multiple of 1 MiB) from its start again whenever it is full.
void ideal_stream(benchmark::State &state, size_t destination_size) {
    const Images &images = Images::get();
    const int descriptor = open(images.single_bin.c_str(), O_RDONLY);
    constexpr size_t sectors_per_read = 512;
    // Buffers on page boundaries, like the file positions, copy fastest.
    const page_buffer stored(sectors_per_read * stored_size);
    const page_buffer destination(destination_size);
    with_extra_memory(state, [&] {
        for (auto _ : state) {
            off_t position = 0;
            size_t filled = 0;
            for (;;) {
                const ssize_t count =
                    pread(descriptor, stored.data(), sectors_per_read * stored_size, position);
                const size_t sectors = count > 0 ? static_cast<size_t>(count) / stored_size : 0;
                if (sectors == 0) break;
                if (filled == destination_size) filled = 0;
                if (!check_and_copy(stored.data(), sectors, destination.data() + filled)) {
                    state.SkipWithError("bad sync pattern");
                }
                filled += sectors * user_data_size;
                position += static_cast<off_t>(sectors * stored_size);
            }
            benchmark::DoNotOptimize(destination.data());
        }
    });
    close(descriptor);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(Images::stream_sectors * user_data_size));
}

void kovra_stream(benchmark::State &state, const fs::path &cue, size_t sectors, int maximum_open,
                  size_t buffer_size) {
    OpenHandle open_handle(cue, maximum_open, state);
    // The caller's buffer starts on a page boundary, like the ideal loop's.
    const page_buffer buffer(buffer_size);
    with_extra_memory(state, [&] {
        for (auto _ : state) {
            kovra_handle_seek_offset(open_handle.handle, 0, SEEK_SET, nullptr);
            uint64_t total = 0;
            int64_t count = 0;
            while ((count = kovra_handle_read_buffer(open_handle.handle, buffer.data(), buffer_size,
                                                     nullptr)) > 0) {
                total += static_cast<uint64_t>(count);
            }
            if (count < 0 || total != sectors * user_data_size) {
                state.SkipWithError("the read failed");
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sectors * user_data_size));
}

// The same random sectors for every variant.
std::vector<uint64_t> random_sectors(size_t count, size_t sectors) {
    std::mt19937_64 generator(15);
    std::uniform_int_distribution<uint64_t> pick(0, sectors - 1);
    std::vector<uint64_t> picked(count);
    for (auto &sector : picked)
        sector = pick(generator);
    return picked;
}

constexpr size_t random_reads = 100000;

void ideal_random(benchmark::State &state) {
    const Images &images = Images::get();
    const int descriptor = open(images.single_bin.c_str(), O_RDONLY);
    const auto sectors = random_sectors(random_reads, Images::stream_sectors);
    alignas(64) uint8_t stored[stored_size];
    uint8_t user_data[user_data_size];
    for (auto _ : state) {
        for (const uint64_t sector : sectors) {
            if (pread(descriptor, stored, stored_size, static_cast<off_t>(sector * stored_size)) !=
                    static_cast<ssize_t>(stored_size) ||
                !check_and_copy(stored, 1, user_data)) {
                state.SkipWithError("the read failed");
            }
            benchmark::DoNotOptimize(user_data);
        }
    }
    close(descriptor);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(random_reads));
}

void kovra_random(benchmark::State &state, const fs::path &cue, size_t sectors, int maximum_open,
                  size_t reads) {
    OpenHandle open_handle(cue, maximum_open, state);
    const auto picked = random_sectors(reads, sectors);
    uint8_t user_data[user_data_size];
    for (auto _ : state) {
        for (const uint64_t sector : picked) {
            if (kovra_handle_read_random(open_handle.handle, user_data, user_data_size,
                                         static_cast<int64_t>(sector * user_data_size),
                                         nullptr) != static_cast<int64_t>(user_data_size)) {
                state.SkipWithError("the read failed");
            }
            benchmark::DoNotOptimize(user_data);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reads));
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void register_read_path_benchmarks() {
    const auto single = [] { return Images::get().single_cue; };
    const auto forty = [] { return Images::get().forty_cue; };
    constexpr size_t forty_sectors = Images::files * Images::file_sectors;

    // The ideal loop as such, and delivering into the two buffers that are
    // too large for the cache, where writing the user data costs more.
    const struct {
        const char *name;
        size_t size;
    } destinations[] = {{"WholeStream/ideal", 1 << 20},
                        {"WholeStream/ideal_into_16MiB", 16 << 20},
                        {"WholeStream/ideal_into_256MiB", 256 << 20}};
    for (const auto &destination : destinations) {
        configure(benchmark::RegisterBenchmark(
            destination.name,
            [size = destination.size](benchmark::State &state) { ideal_stream(state, size); }));
    }
    const struct {
        const char *name;
        size_t size;
    } buffers[] = {{"WholeStream/kovra_2KiB", 2 << 10},
                   {"WholeStream/kovra_64KiB", 64 << 10},
                   {"WholeStream/kovra_1MiB", 1 << 20},
                   {"WholeStream/kovra_16MiB", 16 << 20},
                   {"WholeStream/kovra_256MiB", 256 << 20}};
    for (const auto &buffer : buffers) {
        configure(benchmark::RegisterBenchmark(
            buffer.name, [single, size = buffer.size](benchmark::State &state) {
                kovra_stream(state, single(), Images::stream_sectors, 0, size);
            }));
    }

    configure(benchmark::RegisterBenchmark("RandomSectors/pread_copy", ideal_random));
    configure(
        benchmark::RegisterBenchmark("RandomSectors/kovra", [single](benchmark::State &state) {
            kovra_random(state, single(), Images::stream_sectors, 0, random_reads);
        }));

    for (const int maximum : {0, 1}) {
        const std::string limit = maximum == 0 ? "no_limit" : "one_open_file";
        configure(benchmark::RegisterBenchmark(
            ("FortyFilesStream/" + limit).c_str(), [forty, maximum](benchmark::State &state) {
                kovra_stream(state, forty(), forty_sectors, maximum, 64 << 10);
            }));
    }
    for (const int maximum : {0, 1}) {
        const std::string limit = maximum == 0 ? "no_limit" : "one_open_file";
        configure(benchmark::RegisterBenchmark(
            ("FortyFilesRandom/" + limit).c_str(), [forty, maximum](benchmark::State &state) {
                kovra_random(state, forty(), forty_sectors, maximum, 20000);
            }));
    }
}

} // namespace

int main(int argc, char **argv) {
    register_read_path_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
