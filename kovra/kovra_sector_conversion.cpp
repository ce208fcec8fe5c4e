// SPDX-License-Identifier: MIT
// The IO handle record and the sector data conversion, the hot path of every
// read of sectors not stored with 2048 bytes.
#include "kovra/kovra_sector_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <kovra/definitions.h>

#include "kovra/kovra_plain_record.h"

namespace {

constexpr uint32_t default_bytes_per_sector = 2048;
constexpr int32_t default_ascii_codepage = 1252;
constexpr uint64_t maximum_size = static_cast<uint64_t>(INT64_MAX);

// The sync field of a CD-ROM data sector: 00, ten times FF, 00.
constexpr std::array<uint8_t, 12> synchronisation_pattern = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                             0xff, 0xff, 0xff, 0xff, 0xff, 0x00};

constexpr uint64_t synchronisation_area_size = 16; // sync field and header
constexpr uint64_t sub_header_size = 8;            // four bytes and their copy
constexpr uint8_t maximum_channel_number = 31;

// How one stored sector is laid out around its user data.
struct stored_sector_layout {
    uint64_t header_size;  // bytes before the sub-header or the user data
    bool synchronised;     // the header starts with the verified sync field
    bool has_sub_header;   // a verified XA sub-header precedes the user data
    uint64_t trailer_size; // bytes stepped over after the user data
};

constexpr stored_sector_layout layout_of(uint8_t track_type, uint32_t track_bytes_per_sector) {
    switch (track_type) {
    case KOVRA_TRACK_TYPE_MODE1_2352:
        return {synchronisation_area_size, true, false, 288};
    case KOVRA_TRACK_TYPE_MODE2_2352:
        return {synchronisation_area_size, true, true, 280};
    case KOVRA_TRACK_TYPE_MODE2_2336:
        return {0, false, true, 280};
    default:
        break;
    }
    // Unverified layouts by stored size; AUDIO is always stored with 2352.
    switch (track_bytes_per_sector) {
    case 2352:
        return {16, false, false, 288};
    case 2448:
        return {16, false, false, 384};
    case 2336:
        return {8, false, false, 280};
    case 2324:
        return {0, false, false, 276};
    default:
        return {0, false, false, 0};
    }
}

// The layout of a sector delivered without verification: the sync field,
// header and sub-header of its type are stepped over unread, so that its user
// data comes from where that type keeps it.
constexpr stored_sector_layout unverified_layout_of(uint8_t track_type,
                                                    uint32_t track_bytes_per_sector) {
    const stored_sector_layout layout = layout_of(track_type, track_bytes_per_sector);
    return {layout.header_size + (layout.has_sub_header ? sub_header_size : 0), false, false,
            layout.trailer_size};
}

void reset(kovra_io_handle *io_handle) {
    io_handle->bytes_per_sector = default_bytes_per_sector;
    io_handle->ascii_codepage = default_ascii_codepage;
    io_handle->abort.store(0);
}

} // namespace

int kovra_io_handle_initialize(kovra_io_handle **io_handle, tesk_error **error) {
    if (kovra_plain_record_initialize(io_handle, "kovra_io_handle_initialize", "IO handle",
                                      error) != 1) {
        return -1;
    }
    reset(*io_handle);
    return 1;
}

int kovra_io_handle_free(kovra_io_handle **io_handle, tesk_error **error) {
    return kovra_plain_record_free(io_handle, "kovra_io_handle_free", "IO handle", error);
}

int kovra_io_handle_clear(kovra_io_handle *io_handle, tesk_error **error) {
    static constexpr char function[] = "kovra_io_handle_clear";
    if (io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid IO handle.", function);
    }
    reset(io_handle);
    return 1;
}

namespace {

// The conversion with the layout of the stored sectors given; its checks
// report under function.
int64_t copy_sector_data(kovra_io_handle *io_handle, const uint8_t *sector_data,
                         uint64_t sector_data_size, const stored_sector_layout &layout,
                         bool deliver_zeros, uint8_t *buffer, uint64_t buffer_size,
                         uint32_t sector_offset, const char *function, tesk_error **error) {
    if (io_handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid IO handle.", function);
    }
    if (sector_data == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid sector data.", function);
    }
    if (sector_data_size > maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid sector data size value exceeds maximum.", function);
    }
    if (buffer == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid buffer.", function);
    }
    if (buffer_size > maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid buffer size value exceeds maximum.", function);
    }
    const uint32_t user_data_size = io_handle->bytes_per_sector;
    if (sector_offset >= sector_data_size || sector_offset >= user_data_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid sector offset value out of bounds.", function);
    }

    // p walks sector_data, w counts the bytes written. p may step past the end
    // of the data over a header or trailer; nothing is read there.
    uint64_t p = 0;
    uint64_t w = 0;
    uint64_t skip = sector_offset;
    for (;;) {
        if (layout.synchronised) {
            if (sector_data_size - p <= synchronisation_area_size) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                        TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                        "%s: sector data too small.", function);
            }
            if (std::memcmp(sector_data + p, synchronisation_pattern.data(),
                            synchronisation_pattern.size()) != 0) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT,
                                        TESK_INPUT_ERROR_INVALID_DATA,
                                        "%s: unsupported sector synchronisation data.", function);
            }
        }
        p += layout.header_size;
        if (layout.has_sub_header) {
            if (p >= sector_data_size || sector_data_size - p < sub_header_size) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                        TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS,
                                        "%s: sector data too small.", function);
            }
            const uint8_t *sub_header = sector_data + p;
            if (std::memcmp(sub_header, sub_header + 4, 4) != 0) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT,
                                        TESK_INPUT_ERROR_INVALID_DATA,
                                        "%s: unsupported or corrupt XA sub-header.", function);
            }
            if (sub_header[1] > maximum_channel_number) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_INPUT,
                                        TESK_INPUT_ERROR_INVALID_DATA,
                                        "%s: unsupported XA sub-header channel number.", function);
            }
            p += sub_header_size;
        }
        p += skip;
        const uint64_t stored_left = p < sector_data_size ? sector_data_size - p : 0;
        const uint64_t n = std::min({user_data_size - skip, buffer_size - w, stored_left});
        skip = 0;
        if (n != 0) {
            if (deliver_zeros) {
                std::memset(buffer + w, 0, n);
            } else {
                std::memcpy(buffer + w, sector_data + p, n);
            }
        }
        w += n;
        p += n;
        if (w == buffer_size) return static_cast<int64_t>(w);
        p += layout.trailer_size;
        if (p >= sector_data_size) return static_cast<int64_t>(w);
    }
}

} // namespace

int64_t kovra_io_handle_copy_sector_data_to_buffer(
    kovra_io_handle *io_handle, const uint8_t *sector_data, uint64_t sector_data_size,
    uint32_t track_bytes_per_sector, uint8_t track_type, uint8_t *buffer, uint64_t buffer_size,
    uint32_t sector_offset, tesk_error **error) {
    return copy_sector_data(io_handle, sector_data, sector_data_size,
                            layout_of(track_type, track_bytes_per_sector),
                            track_type == KOVRA_TRACK_TYPE_AUDIO, buffer, buffer_size,
                            sector_offset, "kovra_io_handle_copy_sector_data_to_buffer", error);
}

int64_t kovra_io_handle_copy_unverified_sector_data_to_buffer(
    kovra_io_handle *io_handle, const uint8_t *sector_data, uint64_t sector_data_size,
    uint32_t track_bytes_per_sector, uint8_t track_type, uint8_t *buffer, uint64_t buffer_size,
    uint32_t sector_offset, tesk_error **error) {
    return copy_sector_data(io_handle, sector_data, sector_data_size,
                            unverified_layout_of(track_type, track_bytes_per_sector),
                            track_type == KOVRA_TRACK_TYPE_AUDIO, buffer, buffer_size,
                            sector_offset, "kovra_io_handle_copy_unverified_sector_data_to_buffer",
                            error);
}
