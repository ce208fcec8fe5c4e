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
// - Paired: WholeStream with 2 KiB and 64 KiB buffers and RandomSectors
//   again, the case and its baseline taking turns in short blocks inside one
//   benchmark, so that their ratio is measured under the same load.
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

#include <algorithm>
#include <chrono>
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

// Paired measurements: a case and its baseline take turns in short blocks
// of like work inside one benchmark, in the order baseline, case, case,
// baseline, so that both run under the same load of a shared machine. The
// baseline works on the block half the blocks away from the case's, so that
// neither finds in the cache what the other has just read. The ratio counter
// is the median of the ratios of the pairs; case_ms and baseline_ms are the
// mean times of one block.
template <typename Case, typename Baseline>
void paired(benchmark::State &state, int blocks, Case run_case, Baseline run_baseline) {
    const auto timed = [](auto &run, int block) {
        const auto start = std::chrono::steady_clock::now();
        run(block);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios;
    double case_total = 0;
    double baseline_total = 0;
    const auto away = [blocks](int block) { return (block + blocks / 2) % blocks; };
    int block = 0;
    for (auto _ : state) {
        double case_time = 0;
        double baseline_time = 0;
        baseline_time += timed(run_baseline, away(block));
        case_time += timed(run_case, block);
        const int next = (block + 1) % blocks;
        case_time += timed(run_case, next);
        baseline_time += timed(run_baseline, away(next));
        block = (next + 1) % blocks;
        ratios.push_back(case_time / baseline_time);
        case_total += case_time;
        baseline_total += baseline_time;
        state.SetIterationTime(case_time + baseline_time);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    const size_t middle = ratios.size() / 2;
    state.counters["ratio"] =
        ratios.size() % 2 != 0 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    const double block_runs = 2.0 * static_cast<double>(ratios.size());
    state.counters["case_ms"] = case_total / block_runs * 1e3;
    state.counters["baseline_ms"] = baseline_total / block_runs * 1e3;
}

// The disc stream in blocks of 16 MiB of user data: each read whole by the
// handle with caller buffers of buffer_size, against the ideal loop over the
// same stored sectors.
void paired_stream(benchmark::State &state, size_t buffer_size) {
    constexpr size_t block_size = 16 << 20;
    constexpr size_t block_sectors = block_size / user_data_size;
    constexpr size_t sectors_per_read = 512;
    const Images &images = Images::get();
    OpenHandle open_handle(images.single_cue, 0, state);
    const int descriptor = open(images.single_bin.c_str(), O_RDONLY);
    const page_buffer stored(sectors_per_read * stored_size);
    const page_buffer destination(1 << 20);
    const page_buffer buffer(buffer_size);
    const auto ideal = [&](int block) {
        size_t filled = 0;
        for (size_t sector = static_cast<size_t>(block) * block_sectors,
                    end = sector + block_sectors;
             sector < end; sector += sectors_per_read) {
            const auto position = static_cast<off_t>(sector * stored_size);
            if (pread(descriptor, stored.data(), sectors_per_read * stored_size, position) !=
                    static_cast<ssize_t>(sectors_per_read * stored_size) ||
                !check_and_copy(stored.data(), sectors_per_read, destination.data() + filled)) {
                state.SkipWithError("the ideal read failed");
                return;
            }
            filled = (filled + sectors_per_read * user_data_size) % (1 << 20);
        }
        benchmark::DoNotOptimize(destination.data());
    };
    const auto kovra = [&](int block) {
        kovra_handle_t *handle = open_handle.handle;
        kovra_handle_seek_offset(handle,
                                 static_cast<int64_t>(static_cast<size_t>(block) * block_size),
                                 SEEK_SET, nullptr);
        for (size_t total = 0; total < block_size;) {
            const int64_t count = kovra_handle_read_buffer(
                handle, buffer.data(), std::min(buffer_size, block_size - total), nullptr);
            if (count <= 0) {
                state.SkipWithError("the read failed");
                return;
            }
            total += static_cast<size_t>(count);
        }
        benchmark::DoNotOptimize(buffer.data());
    };
    paired(state, static_cast<int>(Images::stream_sectors / block_sectors), kovra, ideal);
    close(descriptor);
}

// The random sectors in blocks of 5000 reads, against pread(2) and the copy.
void paired_random(benchmark::State &state) {
    constexpr size_t block_reads = 5000;
    const Images &images = Images::get();
    OpenHandle open_handle(images.single_cue, 0, state);
    const int descriptor = open(images.single_bin.c_str(), O_RDONLY);
    const auto picked = random_sectors(random_reads, Images::stream_sectors);
    alignas(64) uint8_t stored[stored_size];
    uint8_t user_data[user_data_size];
    const auto ideal = [&](int block) {
        for (size_t index = static_cast<size_t>(block) * block_reads, end = index + block_reads;
             index < end; index++) {
            if (pread(descriptor, stored, stored_size,
                      static_cast<off_t>(picked[index] * stored_size)) !=
                    static_cast<ssize_t>(stored_size) ||
                !check_and_copy(stored, 1, user_data)) {
                state.SkipWithError("the ideal read failed");
            }
            benchmark::DoNotOptimize(user_data);
        }
    };
    const auto kovra = [&](int block) {
        for (size_t index = static_cast<size_t>(block) * block_reads, end = index + block_reads;
             index < end; index++) {
            if (kovra_handle_read_random(open_handle.handle, user_data, user_data_size,
                                         static_cast<int64_t>(picked[index] * user_data_size),
                                         nullptr) != static_cast<int64_t>(user_data_size)) {
                state.SkipWithError("the read failed");
            }
            benchmark::DoNotOptimize(user_data);
        }
    };
    paired(state, static_cast<int>(random_reads / block_reads), kovra, ideal);
    close(descriptor);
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

    for (const size_t size : {size_t{2} << 10, size_t{64} << 10}) {
        benchmark::RegisterBenchmark(
            ("Paired/WholeStream_" + std::to_string(size >> 10) + "KiB").c_str(),
            [size](benchmark::State &state) { paired_stream(state, size); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("Paired/RandomSectors", paired_random)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();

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
