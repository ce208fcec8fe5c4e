// SPDX-License-Identifier: MIT
#include "file_io_pool_exercise.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include <kovra/definitions.h>

#include "kovra/kovra_audio_decoder.h"
#include "kovra/kovra_audio_format.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_file_io_handle.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

constexpr size_t largest_read = 4096;

void consume(tesk_error *&error) {
    if (error == nullptr) return;
    char text[512];
    tesk_error_sprint(error, text, sizeof(text));
    tesk_error_free(&error);
}

// A call that must be refused: the run stops when it is not.
void refused(int64_t result, tesk_error *&error) {
    if (result != -1) __builtin_trap();
    consume(error);
}

// An IO handle for the file at path, or null: its decoded samples when it
// holds audio that the library decodes (then *decoded_samples is set), else
// its bytes.
vorrel_handle *file_handle(const std::filesystem::path &path, uint8_t options,
                           bool *decoded_samples = nullptr) {
    tesk_error *error = nullptr;
    vorrel_handle *handle = nullptr;
    kovra_audio_format format = {kovra_audio_format_kind::stored, nullptr};
    if (vorrel_file_initialize(&handle, &error) == 1 &&
        vorrel_file_set_name(handle, path.c_str(), path.native().size(), &error) == 1 &&
        kovra_audio_format_of_file(handle, KOVRA_FILE_TYPE_WAVE, &format, &error) == 1 &&
        format.kind == kovra_audio_format_kind::decoded) {
        vorrel_handle *decoded = nullptr;
        if (kovra_audio_decoder_initialize(&decoded, &handle, format.name, &error) == 1) {
            handle = decoded;
            if (decoded_samples != nullptr) *decoded_samples = true;
        }
    }
    consume(error);
    if (handle == nullptr ||
        vorrel_handle_set_open_on_demand(handle, options & 0x40, &error) != 1 ||
        vorrel_handle_set_track_offsets_read(handle, options & 0x80, &error) != 1) {
        vorrel_handle_free(&handle, nullptr);
    }
    consume(error);
    return handle;
}

// The decoder's calls that it refuses, on a decoding handle never opened,
// then opened: reads and sizes before the open, write access, a seek past
// the largest offset, and arguments missing.
void misuse_decoder(vorrel_handle *decoded) {
    tesk_error *error = nullptr;
    uint8_t byte = 0;
    uint64_t size = 0;
    int codec = 0;
    refused(vorrel_handle_get_size(decoded, &size, &error), error);
    refused(vorrel_handle_read_buffer(decoded, &byte, 1, &error), error);
    refused(vorrel_handle_open(decoded, VORREL_ACCESS_FLAG_READ | VORREL_ACCESS_FLAG_WRITE, &error),
            error);
    refused(kovra_audio_decoder_get_form(decoded, nullptr, &size, &error), error);
    refused(kovra_audio_decoder_get_form(decoded, &codec, nullptr, &error), error);
    refused(kovra_audio_decoder_get_form(nullptr, &codec, &size, &error), error);
    if (vorrel_handle_open(decoded, VORREL_ACCESS_FLAG_READ, &error) == 1) {
        vorrel_handle_seek_offset(decoded, INT64_MAX, SEEK_END, &error);
        consume(error);
        vorrel_handle_read_buffer(decoded, nullptr, 1, &error);
    }
    consume(error);
    vorrel_handle *other = nullptr;
    refused(kovra_audio_decoder_initialize(nullptr, &other, "FLAC", &error), error);
    refused(kovra_audio_decoder_initialize(&decoded, &other, "FLAC", &error), error);
    refused(kovra_audio_decoder_initialize(&other, nullptr, "FLAC", &error), error);
    refused(kovra_audio_decoder_initialize(&other, &other, "FLAC", &error), error);
}

// The ranges that the handle recorded, and one past them.
void list_offsets_read(vorrel_handle *handle) {
    tesk_error *error = nullptr;
    int count = 0;
    if (vorrel_handle_get_number_of_offsets_read(handle, &count, &error) != 1) {
        consume(error);
        return;
    }
    int64_t offset = 0;
    uint64_t size = 0;
    for (int index = 0; index < count; index++) {
        if (vorrel_handle_get_offset_read(handle, index, &offset, &size, &error) != 1) {
            __builtin_trap();
        }
    }
    refused(vorrel_handle_get_offset_read(handle, count, &offset, &size, &error), error);
}

// A step on one entry of the pool: its kind in the high 3 bits of kind, the
// rest and the position give the sizes, offsets and limits.
void step(vorrel_pool *pool, int entries, uint8_t kind, uint32_t position,
          std::vector<uint8_t> &buffer) {
    tesk_error *error = nullptr;
    const int entry = static_cast<int>(position % static_cast<uint32_t>(entries));
    const size_t size = (position >> 4) % largest_read + 1;
    switch (kind >> 5) {
    case 0:
    case 1:
        vorrel_pool_read_buffer(pool, entry, buffer.data(), size, &error);
        break;
    case 2:
        vorrel_pool_seek_offset(pool, entry, static_cast<int64_t>(position >> 8), kind & 3, &error);
        break;
    case 3:
        // Back from the end or the current offset.
        vorrel_pool_seek_offset(pool, entry, -static_cast<int64_t>(position >> 8),
                                (kind & 1) != 0 ? SEEK_END : SEEK_CUR, &error);
        break;
    case 4: {
        uint64_t file_size = 0;
        vorrel_pool_get_size(pool, entry, &file_size, &error);
        break;
    }
    case 5:
        vorrel_pool_close(pool, entry, &error);
        break;
    case 6:
        vorrel_pool_set_maximum_number_of_open_handles(pool, kind & 3, &error);
        break;
    default:
        vorrel_pool_close_all(pool, &error);
        break;
    }
    consume(error);
}

// The pool's and the handles' calls with arguments out of range or in a
// state that they refuse; pool holds a handle for each path, and the paths
// of decoded audio get the decoder's refusals too.
void misuse(vorrel_pool *pool, const std::vector<std::filesystem::path> &paths) {
    const int entries = static_cast<int>(paths.size());
    const std::filesystem::path &path = paths.front();
    tesk_error *error = nullptr;
    uint8_t byte = 0;
    uint64_t size = 0;
    int count = 0;
    refused(vorrel_pool_initialize(nullptr, 1, 0, &error), error);
    vorrel_pool *other = nullptr;
    refused(vorrel_pool_initialize(&other, -1, 0, &error), error);
    refused(vorrel_pool_initialize(&other, 1, -1, &error), error);
    refused(vorrel_pool_initialize(&pool, 1, 0, &error), error); // already set
    refused(vorrel_pool_free(nullptr, &error), error);
    refused(vorrel_pool_get_number_of_handles(nullptr, &count, &error), error);
    refused(vorrel_pool_get_number_of_handles(pool, nullptr, &error), error);
    refused(vorrel_pool_set_maximum_number_of_open_handles(nullptr, 1, &error), error);
    refused(vorrel_pool_set_maximum_number_of_open_handles(pool, -1, &error), error);
    refused(vorrel_pool_open_handle(nullptr, nullptr, VORREL_ACCESS_FLAG_READ, &error), error);
    refused(vorrel_pool_open_handle(pool, nullptr, VORREL_ACCESS_FLAG_READ, &error), error);
    refused(vorrel_pool_close_all(nullptr, &error), error);
    refused(vorrel_pool_append_handle_to_last_used_list(pool, nullptr, &error), error);
    refused(vorrel_pool_move_handle_to_front_of_last_used_list(nullptr, nullptr, &error), error);
    for (const int entry : {-1, entries}) {
        refused(vorrel_pool_read_buffer(pool, entry, &byte, 1, &error), error);
        refused(vorrel_pool_seek_offset(pool, entry, 0, SEEK_SET, &error), error);
        refused(vorrel_pool_get_size(pool, entry, &size, &error), error);
        refused(vorrel_pool_close(pool, entry, &error), error);
        refused(vorrel_pool_set_handle(pool, entry, nullptr, VORREL_ACCESS_FLAG_READ, &error),
                error);
    }
    refused(vorrel_pool_read_buffer(nullptr, 0, &byte, 1, &error), error);
    refused(vorrel_pool_read_buffer(pool, 0, nullptr, 1, &error), error);
    refused(vorrel_pool_seek_offset(pool, 0, 0, 7, &error), error);
    refused(vorrel_pool_get_size(pool, 0, nullptr, &error), error);
    // An entry that holds a handle already.
    vorrel_handle *second = file_handle(path, 0);
    if (second != nullptr) {
        refused(vorrel_pool_set_handle(pool, 0, second, VORREL_ACCESS_FLAG_READ, &error), error);
        // Write access is refused on demand; flags without read or write
        // always.
        vorrel_handle_set_open_on_demand(second, 1, nullptr);
        refused(vorrel_handle_open(second, VORREL_ACCESS_FLAG_WRITE, &error), error);
        refused(vorrel_handle_open(second, 0, &error), error);
        refused(vorrel_handle_set_access_flags(second, 0x10, &error), error);
        refused(vorrel_handle_get_access_flags(second, nullptr, &error), error);
        refused(vorrel_handle_read_buffer(second, nullptr, 1, &error), error);
        refused(vorrel_handle_read_buffer(second, &byte, SIZE_MAX, &error), error);
        refused(vorrel_handle_seek_offset(second, 0, 7, &error), error);
        refused(vorrel_handle_get_size(second, nullptr, &error), error);
        refused(vorrel_handle_get_number_of_offsets_read(second, nullptr, &error), error);
        int64_t offset = 0;
        refused(vorrel_handle_get_offset_read(second, -1, &offset, &size, &error), error);
    }
    vorrel_handle_free(&second, nullptr);
    for (const std::filesystem::path &audio : paths) {
        bool decoded = false;
        vorrel_handle *decoding = file_handle(audio, 0, &decoded);
        if (decoded) misuse_decoder(decoding);
        vorrel_handle_free(&decoding, nullptr);
    }
    // A handle whose source has no operations at all.
    int source = 0;
    vorrel_handle *bare = nullptr;
    if (vorrel_handle_initialize(&bare, &source, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, 0, &error) == 1) {
        refused(vorrel_handle_initialize(&bare, &source, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                         &error),
                error);
        refused(vorrel_handle_open(bare, VORREL_ACCESS_FLAG_READ, &error), error);
        refused(vorrel_handle_close(bare, &error), error);
        refused(vorrel_handle_read_buffer(bare, &byte, 1, &error), error);
        refused(vorrel_handle_seek_offset(bare, 0, SEEK_SET, &error), error);
        refused(vorrel_handle_is_open(bare, &error), error);
        refused(vorrel_handle_get_size(bare, &size, &error), error);
    }
    consume(error);
    vorrel_handle_free(&bare, nullptr);
    // Without a source; and one the handle owns and frees by itself.
    refused(vorrel_handle_initialize(nullptr, &source, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, &error),
            error);
    if (vorrel_handle_initialize(&bare, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, 0, &error) == 1) {
        refused(vorrel_handle_read_buffer(bare, &byte, 1, &error), error);
    }
    consume(error);
    vorrel_handle_free(&bare, nullptr);
    // The source is the caller's until the handle is made.
    void *owned = tesk_memory_allocate(16);
    if (vorrel_handle_initialize(&bare, owned, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, VORREL_FLAG_OWNS_IO_HANDLE,
                                 &error) != 1) {
        tesk_memory_free(owned);
        consume(error);
    }
    vorrel_handle_free(&bare, nullptr);
    for (const auto call :
         {vorrel_handle_set_open_on_demand, vorrel_handle_set_track_offsets_read}) {
        refused(call(nullptr, 1, &error), error);
    }
    refused(vorrel_handle_get_number_of_offsets_read(nullptr, &count, &error), error);
    refused(vorrel_handle_open(nullptr, VORREL_ACCESS_FLAG_READ, &error), error);
    refused(vorrel_handle_free(nullptr, &error), error);
}

} // namespace

void exercise_file_io_pool(const std::vector<std::filesystem::path> &paths,
                           const read_path_input &input) {
    if (paths.empty()) return;
    tesk_error *error = nullptr;
    const int entries = static_cast<int>(paths.size());
    vorrel_pool *pool = nullptr;
    if (vorrel_pool_initialize(&pool, entries, input.limit > 0 ? input.limit : 0, &error) != 1) {
        consume(error);
        return;
    }
    std::vector<vorrel_handle *> handles;
    for (int entry = 0; entry < entries; entry++) {
        vorrel_handle *handle = file_handle(paths[static_cast<size_t>(entry)], input.options);
        if (handle == nullptr) break;
        // The first handle comes to the pool open, which counts it from its
        // first use.
        if (entry == 0 && vorrel_handle_open(handle, VORREL_ACCESS_FLAG_READ, &error) != 1) {
            consume(error);
        }
        if (vorrel_pool_set_handle(pool, entry, handle, VORREL_ACCESS_FLAG_READ, &error) != 1) {
            vorrel_handle_free(&handle, nullptr);
            break;
        }
        handles.push_back(handle);
    }
    consume(error);
    for (vorrel_handle *handle : handles) {
        int codec = 0;
        uint64_t samples = 0;
        kovra_audio_decoder_get_form(handle, &codec, &samples, &error);
        consume(error);
    }
    if (handles.size() == paths.size()) {
        if (input.misuse) misuse(pool, paths);
        std::vector<uint8_t> buffer(largest_read);
        for (size_t at = 0; at < sizeof(input.steps); at += 4) {
            const uint8_t *bytes = input.steps + at;
            step(pool, entries, bytes[0],
                 static_cast<uint32_t>(bytes[1] | bytes[2] << 8 | bytes[3] << 16), buffer);
        }
        for (vorrel_handle *handle : handles)
            list_offsets_read(handle);
    }
    vorrel_pool_free(&pool, &error);
    consume(error);
}
