// SPDX-License-Identifier: MIT
// Where the data files keep their sectors: the whole file, or the data chunk
// of a WAVE file.
//
// A RIFF WAVE file starts with "RIFF", a 32-bit little-endian size and
// "WAVE"; chunks follow, each an identifier of four bytes, a 32-bit
// little-endian size and that many bytes, padded to an even size. The "fmt "
// chunk describes the samples (format tag 1 for PCM, channels, sample rate,
// byte rate, block alignment, bits per sample); the "data" chunk holds them.
// A data chunk whose size claims more than the file holds (as writers that
// stream leave it) ends with the file.
#include <kovra/definitions.h>
#include <kovra/raw.h>

#include "kovra/kovra_data_file_area.h"
#include "kovra/kovra_data_file_descriptor.h"
#include "kovra/kovra_handle.h"
#include "kovra/kovra_handle_checks.h"
#include "mossel/mossel_array.h"
#include "vorrel/vorrel_pool.h"

#include <cstring>

namespace {

// Assembles the value byte by byte, so the result doesn't depend on the byte order of the machine.
// Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more shifted by
// 24 would not fit in a signed int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t little_endian_32(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Here the bytes may be shifted as plain int, since the largest result, 0xFFFF, fits; the cast
// then narrows without loss. The bytes 10 00 give 16.
uint16_t little_endian_16(const uint8_t *bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Reads exactly size bytes at position of data file index.
int read_exactly(kovra_handle *handle, int32_t index, uint64_t position, uint8_t *buffer,
                 size_t size, const char *function, tesk_error **error) {
    // The read below takes no position of its own, so the seek has to come first and has to
    // succeed.
    if (vorrel_pool_seek_offset(handle->data_file_io_pool, index, static_cast<int64_t>(position),
                                SEEK_SET, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek data file: %d offset: %I64i.", function, index,
                                position);
    }
    const ssize_t count =
        vorrel_pool_read_buffer(handle->data_file_io_pool, index, buffer, size, error);
    // A short read counts as a failure and is not continued, so callers can use the whole buffer
    // once 1 is returned. The sign is tested first so that the cast to size_t is only compared for
    // counts that are not negative.
    if (count < 0 || static_cast<size_t>(count) != size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read buffer from data file: %d.", function, index);
    }
    return 1;
}

// Walks the chunks of WAVE data file index up to its data chunk.
int locate_wave_data(kovra_handle *handle, int32_t index, kovra_data_file_descriptor *descriptor,
                     tesk_error **error) {
    // Names the exported function that calls this helper, so errors from the walk are reported
    // under the operation the caller knows.
    static constexpr char function[] = "kovra_handle_locate_data_file_areas";
    uint64_t file_size = 0;
    if (vorrel_pool_get_size(handle->data_file_io_pool, index, &file_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve data file: %d size.", function, index);
    }
    uint8_t header[12];
    // The size test comes first and stops the condition before a read past the end of a tiny file.
    // It also guarantees file_size >= 12, which the subtraction in the loop below relies on. Bytes
    // 4 to 7, the RIFF size, are not compared with anything: the walk is bounded by the real file
    // size instead.
    if (file_size < sizeof(header) ||
        read_exactly(handle, index, 0, header, sizeof(header), function, error) != 1 ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                                "%s: WAVE data file: %d does not start with a RIFF WAVE header.",
                                function, index);
    }
    // Cleared before the walk, so a file without a usable "fmt " chunk ahead of its data chunk
    // ends up with 0, even if an earlier walk had set 1.
    descriptor->wave_cd_audio = 0;
    uint64_t position = sizeof(header);
    // Eight bytes are one chunk header; a shorter tail cannot hold another chunk and ends the
    // walk. The unsigned subtraction needs position <= file_size, which holds at the start and is
    // kept by the test at the end of the loop.
    while (file_size - position >= 8) {
        uint8_t chunk[8];
        if (read_exactly(handle, index, position, chunk, sizeof(chunk), function, error) != 1) {
            return -1;
        }
        const uint64_t size = little_endian_32(chunk + 4);
        const uint64_t body = position + sizeof(chunk);
        // The walk stops at the first data chunk, so a "fmt " chunk placed after it is not looked
        // at.
        if (std::memcmp(chunk, "data", 4) == 0) {
            descriptor->wave_data_offset = body;
            // The claimed size is cut to what follows the chunk header. With a file of 1044 bytes
            // and a body at 44, a claimed size of 0xFFFFFFFF is stored as 1000, while a claimed
            // size of 600 stays 600.
            descriptor->wave_data_size = size < file_size - body ? size : file_size - body;
            return 1;
        }
        // Only the first 16 bytes of the format are needed, so longer format chunks are accepted
        // too. A chunk that claims or has fewer than 16 bytes is skipped like an unknown one and
        // leaves the flag as it is.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && file_size - body >= 16) {
            uint8_t format[16];
            if (read_exactly(handle, index, body, format, sizeof(format), function, error) != 1) {
                return -1;
            }
            // The fields sit at fixed places in the chunk: format tag at 0, channels at 2, sample
            // rate at 4 and bits per sample at 14. The byte rate and block alignment in between
            // are not compared. Another format is no error; it only leaves the flag 0.
            descriptor->wave_cd_audio =
                little_endian_16(format) == 1 && little_endian_16(format + 2) == 2 &&
                        little_endian_32(format + 4) == 44100 && little_endian_16(format + 14) == 16
                    ? 1
                    : 0;
        }
        // Chunk sizes are 32-bit, so the next position cannot wrap.
        position = body + size + (size & 1);
        // A chunk that claims to run past the end would make file_size - position wrap to a huge
        // number and keep the loop going. In a file of 1000 bytes, a chunk with its body at 20 and
        // size 5000 moves position to 5020 and ends here. With size 5 the position becomes 26, pad
        // byte included, and the walk goes on.
        if (position > file_size) break;
    }
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT, TESK_INPUT_ERROR_INVALID_DATA,
                            "%s: WAVE data file: %d has no data chunk.", function, index);
}

// A WAVE data file read as stored keeps its sectors in its data chunk; a
// decoded one, whatever its keyword, is all samples.
bool read_from_data_chunk(const kovra_data_file_descriptor *descriptor) {
    return descriptor->type == KOVRA_FILE_TYPE_WAVE && descriptor->decoded_codec == 0;
}

// Reports under the name passed in function, as the other shared helpers do. The handle is used
// without a null test, so exported functions must check it first.
int number_of_descriptors(kovra_handle *handle, int32_t *count, const char *function,
                          tesk_error **error) {
    if (mossel_array_get_number_of_entries(handle->data_file_descriptors_array, count, error) !=
        1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of data file descriptors.",
                                function);
    }
    return 1;
}

} // namespace

// Callers have to tell 0 from -1: 0 raises no error and leaves *descriptor untouched, so the
// pointer may be used only after 1. An empty slot in the array is an error, not a 0, which is why
// a result of 1 also promises a descriptor that is not null.
int kovra_handle_find_data_file_descriptor(kovra_handle *handle, int32_t data_file_index,
                                           kovra_data_file_descriptor **descriptor,
                                           const char *function, tesk_error **error) {
    int32_t count = 0;
    if (number_of_descriptors(handle, &count, function, error) != 1) return -1;
    if (data_file_index < 0 || data_file_index >= count) return 0;
    if (mossel_array_get_entry_by_index(handle->data_file_descriptors_array, data_file_index,
                                        descriptor, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve data file descriptor: %d.", function,
                                data_file_index);
    }
    if (*descriptor == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing data file descriptor: %d.", function, data_file_index);
    }
    return 1;
}

int kovra_handle_locate_data_file_areas(kovra_handle *handle, tesk_error **error) {
    static constexpr char function[] = "kovra_handle_locate_data_file_areas";
    if (kovra_handle_check_data_file_pool(handle, function, error) != 1) return -1;
    int32_t count = 0;
    if (number_of_descriptors(handle, &count, function, error) != 1) return -1;
    for (int32_t index = 0; index < count; index++) {
        kovra_data_file_descriptor *descriptor = nullptr;
        if (kovra_handle_find_data_file_descriptor(handle, index, &descriptor, function, error) !=
            1) {
            return -1;
        }
        if (read_from_data_chunk(descriptor) &&
            locate_wave_data(handle, index, descriptor, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to locate the data chunk of data file: %d.",
                                    function, index);
        }
    }
    return 1;
}

int kovra_handle_get_data_file_area_offset(kovra_handle *handle, int32_t data_file_index,
                                           uint64_t *offset, const char *function,
                                           tesk_error **error) {
    kovra_data_file_descriptor *descriptor = nullptr;
    const int found = kovra_handle_find_data_file_descriptor(handle, data_file_index, &descriptor,
                                                             function, error);
    if (found == -1) return -1;
    *offset = found == 1 && read_from_data_chunk(descriptor) ? descriptor->wave_data_offset : 0;
    return 1;
}

int kovra_handle_get_data_file_area_bytes(kovra_handle *handle, int32_t data_file_index,
                                          uint64_t *offset, uint64_t *size, const char *function,
                                          tesk_error **error) {
    uint64_t file_size = 0;
    if (vorrel_pool_get_size(handle->data_file_io_pool, data_file_index, &file_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve data file: %d size.", function,
                                data_file_index);
    }
    kovra_data_file_descriptor *descriptor = nullptr;
    const int found = kovra_handle_find_data_file_descriptor(handle, data_file_index, &descriptor,
                                                             function, error);
    if (found == -1) return -1;
    *offset = 0;
    *size = file_size;
    if (found == 1 && read_from_data_chunk(descriptor)) {
        // The file may have shrunk since its chunks were read.
        *offset =
            descriptor->wave_data_offset < file_size ? descriptor->wave_data_offset : file_size;
        const uint64_t left = file_size - *offset;
        *size = descriptor->wave_data_size < left ? descriptor->wave_data_size : left;
    }
    return 1;
}

int kovra_handle_get_data_file_area(kovra_handle_t *handle, int32_t data_file_index,
                                    uint64_t *offset, uint64_t *size, kovra_error_t **error_out) {
    static constexpr char function[] = "kovra_handle_get_data_file_area";
    tesk_error **error = tesk_error_unwrap(error_out);
    if (kovra_handle_check_data_file_pool(handle, function, error) != 1) return -1;
    int number_of_data_files = 0;
    if (vorrel_pool_get_number_of_handles(handle->data_file_io_pool, &number_of_data_files,
                                          error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of file IO handles in pool.",
                                function);
    }
    if (data_file_index < 0 || data_file_index >= number_of_data_files) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid data file index value out of bounds.", function);
    }
    if (offset == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid offset.", function);
    }
    if (size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid size.", function);
    }
    uint64_t area_offset = 0;
    uint64_t area_size = 0;
    if (kovra_handle_get_data_file_area_bytes(handle, data_file_index, &area_offset, &area_size,
                                              function, error) != 1) {
        return -1;
    }
    *offset = area_offset;
    *size = area_size;
    return 1;
}
