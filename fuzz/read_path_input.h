// SPDX-License-Identifier: MIT
// The input of the read path fuzz targets and what they do with an opened
// handle. An input is a header, a cue sheet and the bytes of its data files:
//   byte 0        the limit of open data files: (byte % 7) - 1, so -1 (refused) to 5
//   byte 1        options of the target (which IO fails or is replaced)
//   bytes 2-7     the sizes of the first three data files, 16 bits little-endian each
//   bytes 8-39    eight read steps of 4 bytes: a kind and request size, then a
//                 24-bit position, taken modulo the media size
//   bytes 40-41   the allocation that fails, counted from the open, 16 bits
//                 little-endian (0: none)
//   byte 42       bits 0-2 the library-wide codepage of the names, bit 3 the
//                 calls with arguments out of range and in the wrong state as well,
//                 bits 4-6 the code path of the sector check (0 the fastest the CPU
//                 offers, else the path of the table at that number less one),
//                 bit 7 the lenient reading of the cue sheet
//   bytes 43-44   for the file IO target, what each of the four data files is
//                 on disc, 4 bits each from the low bits of byte 43
//   bytes 45-48   for the file IO target, the system call that fails (see
//                 system_call_faults.h)
//   then          the cue sheet, up to the first 0 byte
//   then          the data files' bytes, one after another; the last data file of
//                 the sheet (at most the fourth) takes what the sizes leave
// A short input counts as padded with 0 bytes up to the cue sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <kovra.h>

inline constexpr size_t read_path_header_size = 49;
inline constexpr size_t read_path_maximum_data_files = 4;

struct read_path_input {
    int limit = 0;
    uint8_t options = 0;
    size_t sizes[3] = {};
    uint8_t steps[32] = {};
    int failing_allocation = 0;
    int codepage = 1252;
    bool misuse = false;
    int check_path = 0;
    bool lenient = false;
    uint8_t file_kinds[read_path_maximum_data_files] = {};
    uint8_t system_call_fault[4] = {};
    std::string sheet;
    const uint8_t *data = nullptr; // the bytes after the cue sheet
    size_t data_size = 0;
};

read_path_input read_path_split(const uint8_t *data, size_t size);

// The bytes of each of number_of_data_files data files; those beyond the
// fourth are empty.
std::vector<std::vector<uint8_t>> read_path_data_files(const read_path_input &input,
                                                       size_t number_of_data_files);

// Sets the input's codepage, sector check path and allocation failure
// before an open, and turns the failure off after the run. The notify stream,
// where the library writes its warnings and recovered reads, is /dev/null.
void read_path_begin(const read_path_input &input);
void read_path_end();

// Sets what the input chooses on a new handle before its open: the limit of
// open data files, the reading of the cue sheet and the ASCII codepage of
// its names (the input's codepage, where the handle takes it).
void read_path_configure(kovra_handle_t *handle, const read_path_input &input);

// With misuse set, the reads and seeks made on a handle without open data
// files (before they are opened, or after the close): none may deliver more
// than it was given room for.
void read_path_exercise_without_data_files(kovra_handle_t *handle, const read_path_input &input);

// Runs the input's read steps over a handle whose data files are open, then
// reads every track as stored and as samples, checks its raw sectors (the
// chosen path of the check and the reference path must agree on each), reads
// each lead-out and pregap, the data files' names and areas, and the start of
// the stream; every read that fails is followed by one from the sector after
// the failing one. A step of kind 1 first makes one call with arguments out
// of range or at the edges (null handles and buffers, bad whence values,
// negative and huge offsets, empty reads, a new limit of open data files),
// chosen by its position; with misuse set, a fixed set of such calls runs
// before the steps as well, and an abort signalled after them. The calls out
// of range must be refused.
void read_path_exercise(kovra_handle_t *handle, const read_path_input &input);
