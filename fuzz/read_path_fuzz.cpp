// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the whole read path over memory: a cue sheet and
// up to four data files (see read_path_input.h), each served by an IO handle
// of the caller's over exactly its bytes, so that any read outside them or
// the caller's buffers is caught. The options byte makes the Nth operation on
// the data files (its low 7 bits; 0 for none) fail, or with the high bit set
// return a short read, so that what follows a failure is read as well.
#include <cstdint>
#include <vector>

#include <kovra.h>

#include "helpers/memory_source.h"
#include "read_path_input.h"
#include "vorrel/vorrel_handle.h"
#include "vorrel/vorrel_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const read_path_input input = read_path_split(data, size);
    memory_source sheet;
    sheet.data.assign(input.sheet.begin(), input.sheet.end());

    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    read_path_begin(input);
    kovra_error_t *error = nullptr;
    read_path_configure(handle, input);
    vorrel_handle *toc = memory_handle(sheet);
    int number_of_data_files = 0;
    if (toc == nullptr ||
        kovra_handle_open_file_io_handle(handle, toc, KOVRA_ACCESS_FLAG_READ, &error) != 1 ||
        kovra_handle_get_number_of_data_files(handle, &number_of_data_files, nullptr) != 1) {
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
