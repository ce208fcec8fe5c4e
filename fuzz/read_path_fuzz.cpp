// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the whole read path over memory: a cue sheet and
// up to four data files (see read_path_input.h), each served by an IO handle
// of the caller's over exactly its bytes, so that any read outside them or
// the caller's buffers is caught. The options byte makes the Nth operation on
// the data files (its low 7 bits; 0 for none) fail, or with the high bit set
// return a short read, so that what follows a failure is read as well.
//
// An empty cue sheet has the layout made by hand instead, as a caller
// without a sheet makes it: the first byte after the sheet gives the number
// of records (modulo 9) of 8 bytes each that follow it, then come the data
// files' bytes. A record is a kind (0 a data file, 1 a session, 2 a lead-out,
// else a track), a track or file type, a data file index (signed), a start
// sector and a number of sectors (16 bits little-endian each; 0xffff for a
// value past the largest signed 64-bit one) and a start sector in the data
// file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <kovra.h>

#include "helpers/memory_source.h"
#include "read_path_input.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

namespace {

constexpr size_t layout_record_size = 8;

uint64_t sector_value(const uint8_t *bytes) {
    const auto value = static_cast<uint64_t>(bytes[0] | bytes[1] << 8);
    return value == 0xffff ? uint64_t{INT64_MAX} + 1 : value;
}

// Appends the records at the start of the input's data; the data files'
// bytes follow them.
void append_layout(kovra_handle_t *handle, read_path_input &input) {
    if (input.data_size == 0) return;
    const size_t records =
        std::min<size_t>(input.data[0] % 9, (input.data_size - 1) / layout_record_size);
    kovra_error_t *error = nullptr;
    kovra_handle_set_bytes_per_sector(handle, 2048, &error);
    kovra_error_free(&error);
    for (size_t index = 0; index < records; index++) {
        const uint8_t *record = input.data + 1 + index * layout_record_size;
        const uint64_t start = sector_value(record + 3);
        const uint64_t count = sector_value(record + 5);
        switch (record[0]) {
        case 0: {
            char name[16];
            const int length = std::snprintf(name, sizeof(name), "f%zu.bin", index);
            kovra_handle_append_data_file(handle, name, static_cast<size_t>(length), record[1],
                                          &error);
            break;
        }
        case 1:
            kovra_handle_append_session(handle, start, count, &error);
            break;
        case 2:
            kovra_handle_append_lead_out(handle, start, count, &error);
            break;
        default:
            kovra_handle_append_track(handle, start, count, record[1],
                                      static_cast<int8_t>(record[2]), record[7], &error);
            break;
        }
        kovra_error_free(&error);
    }
    const size_t used = 1 + records * layout_record_size;
    input.data += used;
    input.data_size -= used;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_path_input input = read_path_split(data, size);
    memory_source sheet;
    sheet.data.assign(input.sheet.begin(), input.sheet.end());

    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    read_path_begin(input);
    kovra_error_t *error = nullptr;
    read_path_configure(handle, input);
    vorrel_handle *toc = memory_handle(sheet);
    int number_of_data_files = 0;
    if (input.sheet.empty()) append_layout(handle, input);
    if (!input.sheet.empty() &&
        (toc == nullptr ||
         kovra_handle_open_file_io_handle(handle, toc, KOVRA_ACCESS_FLAG_READ, &error) != 1)) {
        number_of_data_files = 0;
    } else if (kovra_handle_get_number_of_data_files(handle, &number_of_data_files, nullptr) != 1) {
        number_of_data_files = 0;
    }
    kovra_error_free(&error);

    // Without a FILE statement the pool still gets one data file, which the
    // open refuses.
    const size_t files = number_of_data_files > 0 ? static_cast<size_t>(number_of_data_files) : 1;
    std::vector<memory_source> sources(files);
    const std::vector<std::vector<uint8_t>> contents = read_path_data_files(input, files);
    int operations = 0;
    const int failing = input.options & 0x7f;
    const memory_fault fault =
        (input.options & 0x80) != 0 ? memory_fault::short_read : memory_fault::fail;
    for (size_t file = 0; file < files; file++) {
        sources[file].data = contents[file];
        sources[file].hook = [&operations, failing, fault](memory_operation operation) {
            operations++;
            if (operations != failing) return memory_fault::none;
            return operation == memory_operation::read || fault == memory_fault::fail
                       ? fault
                       : memory_fault::none;
        };
    }
    vorrel_pool *pool = nullptr;
    const int pool_limit = input.limit > 0 ? input.limit : 0;
    if (vorrel_pool_initialize(&pool, static_cast<int>(files), pool_limit, nullptr) == 1) {
        bool complete = true;
        for (size_t file = 0; file < files; file++) {
            vorrel_handle *source = memory_handle(sources[file]);
            if (source == nullptr ||
                vorrel_pool_set_handle(pool, static_cast<int>(file), source, 1, nullptr) != 1) {
                vorrel_handle_free(&source, nullptr);
                complete = false;
                break;
            }
        }
        if (complete) read_path_exercise_without_data_files(handle, input);
        if (complete && kovra_handle_open_data_files_file_io_pool(handle, pool, &error) == 1) {
            read_path_exercise(handle, input);
        }
        kovra_error_free(&error);
    }
    kovra_handle_close(handle, nullptr);
    read_path_exercise_without_data_files(handle, input);
    kovra_handle_free(&handle, nullptr);
    vorrel_pool_free(&pool, nullptr);
    vorrel_handle_free(&toc, nullptr);
    read_path_end();
    return 0;
}
