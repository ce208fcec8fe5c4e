// Feeds arbitrary bytes to the whole read path: the first line of the input
// and what follows up to a 0 byte are the cue sheet, the rest is the image,
// cut into one data file per FILE statement (up to eight) at whole raw
// sectors, so that sheets with several data files are laid out to fit them.
// All are read through IO handles over memory, so that any read outside the
// image or the caller's buffers is caught. The stream is read in requests of
// varying sizes and at positions taken from the input, then each track as
// stored and as audio samples, and every raw sector is checked.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <kovra.h>

#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

struct memory_source {
    std::vector<uint8_t> data;
    size_t position = 0;
    int open = 0;
};

memory_source *source_of(void *io_handle) {
    return static_cast<memory_source *>(io_handle);
}

int source_open(void *io_handle, int, tesk_error **) {
    source_of(io_handle)->open = 1;
    return 1;
}
int source_close(void *io_handle, tesk_error **) {
    source_of(io_handle)->open = 0;
    return 0;
}
ssize_t source_read(void *io_handle, uint8_t *buffer, size_t size, tesk_error **) {
    memory_source *source = source_of(io_handle);
    const size_t count = std::min(size, source->data.size() - source->position);
    if (count > 0) std::memcpy(buffer, source->data.data() + source->position, count);
    source->position += count;
    return static_cast<ssize_t>(count);
}
int64_t source_seek(void *io_handle, int64_t offset, int whence, tesk_error **) {
    memory_source *source = source_of(io_handle);
    if (whence != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > source->data.size()) {
        return -1;
    }
    source->position = static_cast<size_t>(offset);
    return offset;
}
int source_is_open(void *io_handle, tesk_error **) {
    return source_of(io_handle)->open;
}
int source_get_size(void *io_handle, uint64_t *size, tesk_error **) {
    *size = source_of(io_handle)->data.size();
    return 1;
}

vorrel_handle *memory_handle(memory_source &source) {
    vorrel_handle *handle = nullptr;
    vorrel_handle_initialize(&handle, &source, nullptr, nullptr, source_open, source_close,
                             source_read, nullptr, source_seek, nullptr, source_is_open,
                             source_get_size, 0, nullptr);
    return handle;
}

} // namespace

constexpr int maximum_data_files = 8;
constexpr size_t raw_sector_size = 2352;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *split = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t cue_size = split != nullptr ? static_cast<size_t>(split - data) : size;
    memory_source sheet;
    sheet.data.assign(data, data + cue_size);
    std::vector<uint8_t> image;
    if (split != nullptr) image.assign(split + 1, data + size);

    kovra_handle_t *handle = nullptr;
    vorrel_handle *toc = memory_handle(sheet);
    if (kovra_handle_initialize(&handle, nullptr) != 1 || toc == nullptr) return 0;
    int number_of_data_files = 1;
    vorrel_pool *pool = nullptr;
    std::vector<memory_source> data_files;
    if (kovra_handle_open_file_io_handle(handle, toc, KOVRA_ACCESS_FLAG_READ, nullptr) != 1 ||
        kovra_handle_get_number_of_data_files(handle, &number_of_data_files, nullptr) != 1 ||
        number_of_data_files < 1 || number_of_data_files > maximum_data_files) {
        number_of_data_files = 1;
    }
    const size_t sectors = image.size() / raw_sector_size;
    data_files.resize(static_cast<size_t>(number_of_data_files));
    for (size_t file = 0; file < data_files.size(); file++) {
        const size_t first = file * sectors / data_files.size() * raw_sector_size;
        const size_t last = file + 1 == data_files.size()
                                ? image.size()
                                : (file + 1) * sectors / data_files.size() * raw_sector_size;
        data_files[file].data.assign(image.begin() + static_cast<std::ptrdiff_t>(first),
                                     image.begin() + static_cast<std::ptrdiff_t>(last));
    }
    if (vorrel_pool_initialize(&pool, number_of_data_files, 0, nullptr) != 1) {
        kovra_handle_free(&handle, nullptr);
        vorrel_handle_free(&toc, nullptr);
        return 0;
    }
    for (int file = 0; file < number_of_data_files; file++) {
        vorrel_pool_set_handle(pool, file, memory_handle(data_files[static_cast<size_t>(file)]), 1,
                               nullptr);
    }
    if (kovra_handle_open_data_files_file_io_pool(handle, pool, nullptr) == 1) {
        // Request sizes and positions come from the image's first bytes.
        const size_t sizes[] = {1, 100, 2047, 2048, 4097, 65536};
        std::vector<uint8_t> buffer(65536);
        for (size_t request = 0; request < 64; request++) {
            const uint8_t selector = image.empty() ? 0 : image[request % image.size()];
            const size_t length = sizes[selector % 6];
            if (selector >= 0xf0) {
                kovra_handle_seek_offset(handle, static_cast<int64_t>(selector) * 977, SEEK_SET,
                                         nullptr);
            }
            if (kovra_handle_read_buffer(handle, buffer.data(), length, nullptr) <= 0) break;
        }
        // Each track's stored sectors, its samples, and the check of each
        // sector read.
        int32_t tracks = 0;
        kovra_handle_get_number_of_tracks(handle, &tracks, nullptr);
        for (int32_t track = 0; track < tracks; track++) {
            uint8_t type = 0;
            uint64_t start = 0;
            uint64_t count = 0;
            int32_t file = 0;
            uint64_t file_start = 0;
            kovra_handle_get_track(handle, track, &start, &count, &type, &file, &file_start,
                                   nullptr);
            uint32_t sector_size = 0;
            if (kovra_handle_get_track_bytes_per_sector(handle, track, &sector_size, nullptr) != 1)
                continue;
            const int64_t read = kovra_handle_read_track_sectors(handle, track, 0, buffer.data(),
                                                                 buffer.size(), nullptr);
            for (int64_t at = 0; at + sector_size <= read; at += sector_size) {
                int check = 0;
                kovra_sector_check(buffer.data() + at, sector_size, type, &check, nullptr);
            }
            kovra_handle_read_track_samples(handle, track, 1, buffer.data(), buffer.size(),
                                            nullptr);
        }
    }
    kovra_handle_close(handle, nullptr);
    kovra_handle_free(&handle, nullptr);
    vorrel_pool_free(&pool, nullptr);
    vorrel_handle_free(&toc, nullptr);
    return 0;
}
