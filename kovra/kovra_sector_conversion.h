// SPDX-License-Identifier: MIT
// The IO handle record of a handle: the sector size of the disc stream, the
// caller's ASCII codepage and the abort flag, plus the conversion of stored
// sectors to the 2048 bytes of user data that the disc stream delivers.
//
// Stored sector layouts (byte offsets within one stored sector):
//   MODE1/2352  0-11 synchronisation pattern (verified), 12-15 header,
//               16-2063 user data, 288 bytes of error detection/correction.
//   MODE2/2352  0-11 synchronisation pattern (verified), 12-15 header,
//               16-23 XA sub-header (verified), 24-2071 user data, 280 bytes.
//   MODE2/2336  0-7 XA sub-header (verified), 8-2055 user data, 280 bytes.
//   AUDIO       2352 bytes; delivered as 2048 zero bytes, nothing is read.
// Every other type, notably KOVRA_TRACK_TYPE_UNDEFINED with which lead-outs and
// the sectors between areas are converted, is laid out by its stored size and
// nothing is verified:
//   2352  16-2063 user data (the raw layout; audio samples are passed through)
//   2448  16-2063 user data (a raw sector followed by 96 bytes of sub-channel)
//   2336  8-2055 user data (behind the sub-header of a formless MODE2 sector)
//   2324  0-2047 user data (the first 2048 bytes of a form 2 sector)
//   other sizes: the stored sectors are taken as 2048 bytes of user data.
// Each layout adds up to its stored size, so every sector starts on a sector
// boundary of the data and delivers at most 2048 bytes.
#pragma once

#include <atomic>
#include <cstdint>

#include "tesk/tesk_error.h"

struct kovra_io_handle {
    uint32_t bytes_per_sector;  // sector size of the disc stream, always 2048
    int32_t ascii_codepage;     // kept for the caller; 1252 after initialize and clear
    std::atomic<int32_t> abort; // set by kovra_handle_signal_abort from any thread
};

// Creates an IO handle with its defaults in *io_handle, which must hold null.
int kovra_io_handle_initialize(kovra_io_handle **io_handle, tesk_error **error);

// Frees *io_handle and sets it to null; null is accepted.
int kovra_io_handle_free(kovra_io_handle **io_handle, tesk_error **error);

// Restores the defaults: 2048 bytes per sector, codepage 1252, abort 0.
int kovra_io_handle_clear(kovra_io_handle *io_handle, tesk_error **error);

// Reduces the whole stored sectors in sector_data to user data in buffer,
// starting sector_offset bytes into the first sector's user data, and stops
// when either buffer or sector_data is exhausted. The data is walked once and
// never read beyond sector_data_size.
// Returns the number of bytes written to buffer, or -1; bytes written before a
// framing failure stay in buffer.
int64_t kovra_io_handle_copy_sector_data_to_buffer(
    kovra_io_handle *io_handle, const uint8_t *sector_data, uint64_t sector_data_size,
    uint32_t track_bytes_per_sector, uint8_t track_type, uint8_t *buffer, uint64_t buffer_size,
    uint32_t sector_offset, tesk_error **error);

// As kovra_io_handle_copy_sector_data_to_buffer, with nothing verified: the
// user data comes from where track_type keeps it (byte 24 of a MODE2/2352
// sector, byte 8 of a MODE2/2336 one, byte 16 of the others), and its sync
// field, header and sub-header are not read. For the pregap of a data track,
// whose stored sectors are often written without valid framing.
int64_t kovra_io_handle_copy_unverified_sector_data_to_buffer(
    kovra_io_handle *io_handle, const uint8_t *sector_data, uint64_t sector_data_size,
    uint32_t track_bytes_per_sector, uint8_t track_type, uint8_t *buffer, uint64_t buffer_size,
    uint32_t sector_offset, tesk_error **error);
