// SPDX-License-Identifier: MIT
#include "read_path_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kovra/kovra_handle_seek.h"
#include "kovra/kovra_sector_check_path.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"

namespace {

// Turns a flat string of bytes into a test case and plays it against a kovra handle.
// read_path_split cuts the input into header fields, sheet text and data bytes, and
// read_path_data_files deals the data bytes out to the files. read_path_begin arms the allocation
// failure before the calls under test and read_path_end disarms it after them. In between,
// read_path_exercise runs the misuse calls if asked for, then the steps, then a read of
// everything. They share the handle's current offset, so a step may start where an earlier one
// left it. Expected errors are formatted and freed, while a broken promise, such as a bad argument
// accepted, traps.
constexpr uint32_t stream_sector_size = 2048;
// Doubles as the size of the exerciser's buffer, so an entry of request_sizes must not exceed it
// or the reads would run past the buffer.
constexpr size_t largest_request = 65536;
// step picks an entry with the low 3 bits of a byte, so the table must keep exactly eight. 2047,
// 2048 and 2049 lie on and next to a stream sector's size, and 4101 ends 5 bytes into a third
// sector when the read starts on a boundary.
constexpr size_t request_sizes[] = {1, 100, 2047, 2048, 2049, 4101, 16384, largest_request};

// Formats and frees an error, so that every message's arguments are used.
void consume(kovra_error_t *&error) {
    // Callers may pass an error whether or not the call before it failed, so a null one is simply
    // ignored.
    if (error == nullptr) return;
    char text[512];
    kovra_error_sprint(error, text, sizeof(text));
    kovra_error_backtrace_sprint(error, text, sizeof(text));
    // The reference makes this free work on the caller's own variable, which is handed to the next
    // call again.
    kovra_error_free(&error);
}

// The chosen path of the sector check gives the reference path's results on
// every stored sector: its EDC over the sector and over a MODE1 sector's
// checked part, and for a full sector the two parity checks. The run stops
// when they differ.
void check_paths_agree(const uint8_t *sector, uint32_t sector_size) {
    size_t count = 0;
    const kovra_sector_check_path &reference = kovra_sector_check_paths(&count)[0];
    const kovra_sector_check_path &active = *kovra_sector_check_active_path();
    constexpr size_t mode1_checked = 2064;
    if (active.edc(sector, sector_size) != reference.edc(sector, sector_size)) __builtin_trap();
    if (sector_size < mode1_checked) return;
    if (active.edc(sector, mode1_checked) != reference.edc(sector, mode1_checked)) {
        __builtin_trap();
    }
    if (sector_size != 2352) return;
    if (active.p_parity_matches(sector) != reference.p_parity_matches(sector) ||
        active.q_parity_matches(sector) != reference.q_parity_matches(sector)) {
        __builtin_trap();
    }
}

// A call with arguments out of range or in the wrong state, which must be
// refused: the run stops when it is not.
void refused(int64_t result, kovra_error_t *&error) {
    // Only -1 counts as a refusal, so a result of 0 stops the run as well. The error comes in by
    // reference, so it holds what the call in the first argument stored, whichever argument is
    // evaluated first.
    if (result != -1) __builtin_trap();
    consume(error);
}

class exerciser {
  public:
    // Takes the stream's size once, so the data files should be open by now. The size is not
    // refreshed later, not even after misuse_data_file has appended a file.
    exerciser(kovra_handle_t *handle) : handle_(handle), buffer_(largest_request) {
        kovra_handle_get_media_size(handle_, &media_size_, nullptr);
    }

    // A read of size bytes at the current offset; after a failure one more
    // from the sector after the one that failed.
    void read(size_t size) {
        kovra_error_t *error = nullptr;
        // A short read or the end of the stream is a success here; only a negative result goes on
        // to the retry.
        if (kovra_handle_read_buffer(handle_, buffer_.data(), size, &error) >= 0) return;
        consume(error);
        int64_t offset = 0;
        if (kovra_handle_get_offset(handle_, &offset, nullptr) != 1 || offset < 0) return;
        // Rounds down to the sector of the offset and goes one further: a failure at offset 5000
        // lies in sector 2, so the next read starts at 3 * 2048 = 6144.
        const uint64_t next =
            (static_cast<uint64_t>(offset) / stream_sector_size + 1) * stream_sector_size;
        // No sector follows the last one, so there is nothing left to retry.
        if (next >= media_size_) return;
        if (kovra_handle_seek_offset(handle_, static_cast<int64_t>(next), SEEK_SET, &error) == -1) {
            consume(error);
            return;
        }
        // The second result is not judged, as this read may fail too; there is no third attempt.
        kovra_handle_read_buffer(handle_, buffer_.data(), size, &error);
        consume(error);
    }

    // A position inside the stream from a 24-bit value, spread over the
    // whole stream when it is larger than 16 MiB.
    int64_t inside(uint32_t position) const {
        // An empty stream would make the modulo below divide by zero.
        if (media_size_ == 0) return position;
        // The factor is 1 up to 16 MiB and grows by one with each further 16 MiB. For a stream of
        // 40 MiB it is 3, so position 0x800000, which is 8 MiB, becomes 24 MiB.
        const uint64_t spread = static_cast<uint64_t>(position) * ((media_size_ >> 24) + 1);
        // With a factor of 2 the product alone would reach even offsets only; adding the low 11
        // bits turns position 1 into 2 + 1 = 3. The modulo then keeps the result below the
        // stream's size.
        return static_cast<int64_t>((spread + (position & 0x7ff)) % media_size_);
    }

    // Plays one step. The top 3 bits of kind_and_size choose the action and the low 3 bits the
    // request size: 0x4b is 010 01 011 in binary, so action 2, a seek followed by a read, with
    // request_sizes[3] = 2048 bytes. The position is a 24-bit value whose meaning depends on the
    // action.
    void step(uint8_t kind_and_size, uint32_t position) {
        const size_t size = request_sizes[kind_and_size & 7];
        kovra_error_t *error = nullptr;
        switch (kind_and_size >> 5) {
        case 0:
            read(size);
            break;
        case 1:
            // The read afterwards starts wherever the misuse left the offset, which can be far
            // past the end, and shows that the handle still works after refused calls.
            misuse_step(position);
            read(size);
            break;
        case 2:
            // A failed seek skips the read; its error is consumed after the switch.
            if (kovra_handle_seek_offset(handle_, inside(position), SEEK_SET, &error) != -1) {
                read(size);
            }
            break;
        case 3:
            kovra_handle_read_buffer_at_offset(handle_, buffer_.data(), size, inside(position),
                                               &error);
            break;
        case 4:
            kovra_handle_read_random(handle_, buffer_.data(), size, inside(position), &error);
            break;
        case 5: {
            // Relative seeks, from the current offset either way or back
            // from the end.
            const int whence = (position & 1) != 0 ? SEEK_END : SEEK_CUR;
            // The two low bits have been spent on the origin and the direction, so the distance
            // comes from the rest. Position 0x2001 has bit 0 set and leaves 0x800, which in a
            // stream of 1 MiB seeks to 2048 bytes before the end.
            const int64_t distance = inside(position >> 2);
            // From the end the move is backwards whatever bit 1 says; from the current offset bit
            // 1 decides. A move to before the start is refused by the seek, and no read follows.
            const bool back = whence == SEEK_END || (position & 2) != 0;
            if (kovra_handle_seek_offset(handle_, back ? -distance : distance, whence, &error) !=
                -1) {
                read(size);
            }
            break;
        }
        case 6:
            // The low 8 bits name the track and the upper 16 the sector. Both may be too large, as
            // read_track brings them into range.
            read_track(static_cast<int32_t>(position & 0xff), position >> 8);
            break;
        default:
            // Eight requests in a row cover up to 512 KiB from the current offset, so that one
            // step can cross several tracks or data files.
            for (int request = 0; request < 8; request++) {
                read(largest_request);
            }
            break;
        }
        consume(error);
    }

    // The stored sectors of a track from sector_index, their check, and its
    // samples.
    void read_track(int32_t track, uint64_t sector_index) {
        int32_t tracks = 0;
        if (kovra_handle_get_number_of_tracks(handle_, &tracks, nullptr) != 1 || tracks == 0) {
            return;
        }
        track %= tracks;
        uint8_t type = 0;
        uint64_t start = 0;
        uint64_t count = 0;
        int32_t file = 0;
        uint64_t file_start = 0;
        kovra_error_t *error = nullptr;
        if (kovra_handle_get_track(handle_, track, &start, &count, &type, &file, &file_start,
                                   &error) != 1) {
            consume(error);
            return;
        }
        uint64_t pregap = 0;
        kovra_handle_get_track_pregap(handle_, track, &pregap, &error);
        consume(error);
        // A position past the track's end now and then.
        sector_index %= count + 2;
        uint32_t sector_size = 0;
        if (kovra_handle_get_track_bytes_per_sector(handle_, track, &sector_size, &error) == 1) {
            const int64_t read = kovra_handle_read_track_sectors(
                handle_, track, sector_index, buffer_.data(), buffer_.size(), &error);
            consume(error);
            for (int64_t at = 0; at + sector_size <= read; at += sector_size) {
                int check = 0;
                kovra_sector_check(buffer_.data() + at, sector_size, type, &check, &error);
                consume(error);
                check_paths_agree(buffer_.data() + at, sector_size);
            }
        }
        consume(error);
        kovra_handle_read_track_samples(handle_, track, sector_index, buffer_.data(),
                                        buffer_.size(), &error);
        consume(error);
        // The track's own extent, and its stored sectors and samples.
        uint64_t first = 0;
        uint64_t own = 0;
        kovra_handle_get_track_extent(handle_, track, &first, &own, &pregap, &error);
        consume(error);
        kovra_handle_read_track_extent_sectors(handle_, track, sector_index % (own + 2),
                                               buffer_.data(), buffer_.size(), &error);
        consume(error);
        kovra_handle_read_track_extent_samples(handle_, track, sector_index % (own + 2),
                                               buffer_.data(), buffer_.size(), &error);
        consume(error);
    }

    // Every track, lead-out, session and data file area, then the stream
    // from its start.
    void read_all() {
        kovra_error_t *error = nullptr;
        int32_t tracks = 0;
        kovra_handle_get_number_of_tracks(handle_, &tracks, nullptr);
        for (int32_t track = 0; track < tracks; track++) {
            // read_track asks for as many sectors as fit in the buffer, so a long track is read
            // only at its beginning.
            read_track(track, 0);
        }
        int32_t lead_outs = 0;
        kovra_handle_get_number_of_lead_outs(handle_, &lead_outs, nullptr);
        for (int32_t lead_out = 0; lead_out < lead_outs; lead_out++) {
            uint64_t start = 0;
            uint64_t count = 0;
            // The bound on start keeps the product with the sector size within an int64_t; a
            // larger start would turn into a negative offset. When only the bound is exceeded
            // there is no error, and consume does nothing.
            if (kovra_handle_get_lead_out(handle_, lead_out, &start, &count, &error) != 1 ||
                start > static_cast<uint64_t>(INT64_MAX) / stream_sector_size) {
                consume(error);
                continue;
            }
            // From the sector before the lead-out into it.
            const int64_t offset = static_cast<int64_t>(start * stream_sector_size);
            // Reads 6144 bytes from 100 bytes before the lead-out: for start 10 that is from
            // 20380, so the read crosses the boundary at 20480. A lead-out at sector 0 has nothing
            // before it and is read from 0.
            kovra_handle_read_buffer_at_offset(handle_, buffer_.data(), 3 * stream_sector_size,
                                               offset > 0 ? offset - 100 : 0, &error);
            consume(error);
        }
        int32_t sessions = 0;
        kovra_handle_get_number_of_sessions(handle_, &sessions, nullptr);
        for (int32_t session = 0; session < sessions; session++) {
            uint64_t start = 0;
            uint64_t count = 0;
            kovra_handle_get_session(handle_, session, &start, &count, &error);
            consume(error);
        }
        int32_t data_files = 0;
        kovra_handle_get_number_of_data_files(handle_, &data_files, nullptr);
        for (int32_t data_file = 0; data_file < data_files; data_file++) {
            uint64_t offset = 0;
            uint64_t size = 0;
            kovra_handle_get_data_file_area(handle_, data_file, &offset, &size, &error);
            consume(error);
            read_names(data_file);
        }
        // The steps and the reads above leave the offset anywhere, so it is set back before the
        // stream is read in sequence.
        if (kovra_handle_seek_offset(handle_, 0, SEEK_SET, &error) == -1) {
            consume(error);
            return;
        }
        for (int request = 0; request < 8; request++) {
            read(largest_request);
        }
    }

    // A data file's name, narrow and wide, and its type.
    void read_names(int32_t index) {
        kovra_error_t *error = nullptr;
        kovra_data_file_t *data_file = nullptr;
        if (kovra_handle_get_data_file(handle_, index, &data_file, &error) != 1) {
            consume(error);
            return;
        }
        size_t size = 0;
        if (kovra_data_file_get_filename_size(data_file, &size, &error) == 1) {
            // The buffer has exactly the size the library reported, so a write of even one element
            // more falls outside the allocation.
            std::vector<char> name(size);
            kovra_data_file_get_filename(data_file, name.data(), size, &error);
        }
        consume(error);
        if (kovra_data_file_get_filename_size_wide(data_file, &size, &error) == 1) {
            std::vector<kovra_wide_char_t> name(size);
            kovra_data_file_get_filename_wide(data_file, name.data(), size, &error);
        }
        consume(error);
        uint8_t type = 0;
        kovra_data_file_get_type(data_file, &type, &error);
        consume(error);
        // The data file obtained above belongs to this method, so each path after a successful get
        // has to reach this line.
        kovra_data_file_free(&data_file, nullptr);
    }

    // The data file calls with arguments out of range, and data files
    // appended and renamed after the open.
    void misuse_data_file(int32_t index) {
        kovra_error_t *error = nullptr;
        kovra_data_file_t *data_file = nullptr;
        if (kovra_handle_get_data_file(handle_, index, &data_file, &error) != 1) {
            consume(error);
            return;
        }
        size_t size = 0;
        if (kovra_data_file_get_filename_size(data_file, &size, &error) == 1 && size > 1) {
            std::vector<char> name(size);
            kovra_data_file_get_filename(data_file, name.data(), size - 1, &error);
            consume(error);
            kovra_data_file_get_filename(data_file, nullptr, size, &error);
            consume(error);
            if (kovra_data_file_get_filename(data_file, name.data(), size, &error) == 1) {
                kovra_data_file_set_filename(data_file, name.data(), size - 1, &error);
                consume(error);
                kovra_handle_append_data_file(handle_, name.data(), size - 1,
                                              KOVRA_FILE_TYPE_BINARY, &error);
            }
        }
        consume(error);
        if (kovra_data_file_get_filename_size_wide(data_file, &size, &error) == 1 && size > 1) {
            std::vector<kovra_wide_char_t> name(size);
            kovra_data_file_get_filename_wide(data_file, name.data(), size - 1, &error);
            consume(error);
            if (kovra_data_file_get_filename_wide(data_file, name.data(), size, &error) == 1) {
                kovra_data_file_set_filename_wide(data_file, name.data(), size - 1, &error);
                consume(error);
                kovra_handle_append_data_file_wide(handle_, name.data(), size - 1,
                                                   KOVRA_FILE_TYPE_WAVE, &error);
            }
        }
        consume(error);
        kovra_data_file_set_filename(data_file, nullptr, 1, &error);
        consume(error);
        kovra_data_file_set_filename(data_file, "", 0, &error);
        consume(error);
        kovra_data_file_get_type(data_file, nullptr, &error);
        consume(error);
        refused(kovra_data_file_set_filename(data_file, "x.bin", SIZE_MAX, &error), error);
        refused(kovra_handle_get_data_file(handle_, index, &data_file, &error), error); // taken
        kovra_data_file_free(&data_file, nullptr);
        refused(kovra_data_file_get_filename_size(nullptr, &size, &error), error);
        refused(kovra_data_file_get_type(nullptr, nullptr, &error), error);
        refused(kovra_data_file_free(nullptr, &error), error);
        refused(kovra_handle_append_data_file(handle_, nullptr, 1, KOVRA_FILE_TYPE_BINARY, &error),
                error);
        refused(kovra_handle_append_data_file(handle_, "x.bin", 5, 0xff, &error), error);
        refused(kovra_handle_append_data_file(handle_, "x.bin", SIZE_MAX, KOVRA_FILE_TYPE_BINARY,
                                              &error),
                error);
        refused(kovra_handle_append_data_file_wide(nullptr, u"x.bin", 5, KOVRA_FILE_TYPE_BINARY,
                                                   &error),
                error);
    }

    // One call with arguments out of range or at the edges, chosen by the
    // low 4 bits of position; the bits above give its value.
    void misuse_step(uint32_t position) {
        kovra_error_t *error = nullptr;
        // A 24-bit position leaves 20 bits here, so value runs from 0 to 1048575 and the sums
        // below can be bounded with that.
        const uint32_t bits = position >> 4;
        const int64_t value = bits;
        int32_t tracks = 0;
        int32_t lead_outs = 0;
        int32_t data_files = 0;
        // The counts are fetched anew for each step, because an earlier one may have appended data
        // files.
        kovra_handle_get_number_of_tracks(handle_, &tracks, nullptr);
        kovra_handle_get_number_of_lead_outs(handle_, &lead_outs, nullptr);
        kovra_handle_get_number_of_data_files(handle_, &data_files, nullptr);
        uint64_t start = 0;
        uint64_t count = 0;
        switch (position & 15) {
        case 0:
            // SEEK_SET, SEEK_CUR and SEEK_END are 0, 1 and 2 on the usual platforms, so -1 and the
            // values from 4 up, which odd bits give, name no origin.
            refused(kovra_handle_seek_offset(
                        handle_, 0, bits % 2 == 0 ? -1 : 3 + static_cast<int>(bits), &error),
                    error);
            break;
        case 1:
            refused(kovra_handle_seek_offset(handle_, -1 - value, SEEK_SET, &error), error);
            break;
        case 2: {
            // Before the start, from the current offset (which may be far
            // past the end) or from the end.
            int64_t current = 0;
            kovra_handle_get_offset(handle_, &current, nullptr);
            // The smallest move back that ends before the start: from offset 5000 it is -5001,
            // which leads to -1.
            const int64_t before = -std::max<int64_t>(current, 0) - 1;
            if (bits % 2 == 0) {
                // Goes back further by value, but not below INT64_MIN. For offset 5000 and value
                // 10 the move is -5011. For offset INT64_MAX, which case 3 can leave behind,
                // before is already INT64_MIN, the minimum is 0 and nothing overflows.
                refused(kovra_handle_seek_offset(handle_,
                                                 before - std::min(value, before - INT64_MIN),
                                                 SEEK_CUR, &error),
                        error);
            } else {
                // With value below 2^20 the target stays negative for a stream of any realistic
                // size.
                refused(kovra_handle_seek_offset(handle_, INT64_MIN + value, SEEK_END, &error),
                        error);
            }
            break;
        }
        // Unlike its neighbours this case must succeed: the seek has to return the offset asked
        // for and the read 0 rather than an error. The offset stays there for the steps that
        // follow.
        case 3:
            // Far past the end, where a read delivers nothing.
            if (kovra_handle_seek_offset(handle_, INT64_MAX - value, SEEK_SET, &error) !=
                    INT64_MAX - value ||
                kovra_handle_read_buffer(handle_, buffer_.data(), buffer_.size(), &error) != 0) {
                __builtin_trap();
            }
            break;
        case 4:
            // Requests for zero bytes are not judged, since only what they touch in memory
            // matters.
            kovra_handle_read_buffer(handle_, buffer_.data(), 0, &error);
            consume(error);
            kovra_handle_read_buffer_at_offset(handle_, buffer_.data(), 0, inside(position),
                                               &error);
            break;
        case 5:
            // Adding 1 keeps the size above zero, so the null buffer is always asked to take
            // something.
            refused(kovra_handle_read_buffer(handle_, nullptr, 1 + bits, &error), error);
            refused(kovra_handle_read_buffer_at_offset(handle_, nullptr, 1, 0, &error), error);
            break;
        case 6:
            refused(
                kovra_handle_read_buffer_at_offset(handle_, buffer_.data(), 1, -1 - value, &error),
                error);
            refused(kovra_handle_read_random(handle_, buffer_.data(), 1, INT64_MIN + value, &error),
                    error);
            break;
        case 7:
            refused(kovra_handle_read_random(handle_, nullptr, 1, 0, &error), error);
            refused(kovra_handle_get_offset(handle_, nullptr, &error), error);
            refused(kovra_handle_get_media_size(handle_, nullptr, &error), error);
            break;
        case 8:
            if (tracks > 0) {
                const int32_t track = static_cast<int32_t>(value % tracks);
                // An index this close to the largest 64-bit value wraps around as soon as a
                // track's start or a sector size enters the sum. The result is not judged.
                kovra_handle_read_track_sectors(handle_, track, UINT64_MAX - bits, buffer_.data(),
                                                buffer_.size(), &error);
                consume(error);
                kovra_handle_read_track_sectors(handle_, track, 0, buffer_.data(), 0, &error);
            }
            break;
        case 9:
            if (tracks > 0) {
                const int32_t track = static_cast<int32_t>(value % tracks);
                kovra_handle_read_track_samples(handle_, track, UINT64_MAX - bits, buffer_.data(),
                                                buffer_.size(), &error);
                consume(error);
                // Asks for 0 to 4 bytes, sizes at which a partial sample may be all there is room
                // for.
                kovra_handle_read_track_samples(handle_, track, 0, buffer_.data(), bits % 5,
                                                &error);
                consume(error);
                refused(kovra_handle_read_track_samples(handle_, track, 0, nullptr, 4, &error),
                        error);
            }
            break;
        case 10:
            // The other arguments are in order in each of these calls, so the missing handle is
            // the only reason to refuse.
            refused(kovra_handle_read_buffer(nullptr, buffer_.data(), 1, &error), error);
            refused(kovra_handle_seek_offset(nullptr, 0, SEEK_SET, &error), error);
            refused(kovra_handle_get_offset(nullptr, &start_offset_, &error), error);
            refused(kovra_handle_read_track_sectors(nullptr, 0, 0, buffer_.data(), 1, &error),
                    error);
            refused(kovra_handle_get_data_file_area(nullptr, 0, &start, &count, &error), error);
            refused(kovra_handle_get_number_of_data_files(nullptr, &data_files, &error), error);
            break;
        case 11:
            refused(kovra_handle_get_lead_out(handle_, -1, &start, &count, &error), error);
            // The count itself is the first index past the last lead-out, the counterpart of -1
            // before the first.
            refused(kovra_handle_get_lead_out(handle_, lead_outs, &start, &count, &error), error);
            refused(kovra_handle_get_session(handle_, -1, &start, &count, &error), error);
            if (lead_outs > 0) {
                refused(kovra_handle_get_lead_out(handle_, 0, nullptr, &count, &error), error);
            }
            break;
        case 12: {
            // The searches behind the seek, with their results missing.
            int32_t index = 0;
            int64_t relative = 0;
            kovra_track_value *track = nullptr;
            kovra_sector_range *lead_out = nullptr;
            // The inner functions take the library's internal error type. This gives them a view
            // of the same variable, so refused can still consume what they store through error.
            tesk_error **internal = tesk_error_unwrap(&error);
            // Each call leaves out one result, and the last one the handle instead. The refusal
            // must come whether or not value lies inside the stream.
            refused(kovra_handle_get_track_at_offset(handle_, value, nullptr, &track, &relative,
                                                     internal),
                    error);
            refused(kovra_handle_get_track_at_offset(handle_, value, &index, nullptr, &relative,
                                                     internal),
                    error);
            refused(kovra_handle_get_lead_out_at_offset(handle_, value, &index, &lead_out, nullptr,
                                                        internal),
                    error);
            refused(kovra_handle_get_track_at_offset(nullptr, value, &index, &track, &relative,
                                                     internal),
                    error);
            break;
        }
        case 13:
            // A new limit of open data files while they are open.
            kovra_handle_set_maximum_number_of_open_handles(handle_, static_cast<int>(value % 4),
                                                            &error);
            break;
        case 14:
            if (data_files > 0) {
                // The index is valid, so in the three calls on this handle the missing result is
                // the only reason to refuse.
                const int32_t index = static_cast<int32_t>(value % data_files);
                kovra_data_file_t *entry = nullptr;
                refused(kovra_handle_get_data_file_area(handle_, index, nullptr, &count, &error),
                        error);
                refused(kovra_handle_get_data_file_area(handle_, index, &start, nullptr, &error),
                        error);
                refused(kovra_handle_get_data_file(handle_, index, nullptr, &error), error);
                refused(kovra_handle_get_data_file(nullptr, index, &entry, &error), error);
            }
            break;
        default:
            if (data_files > 0) misuse_data_file(static_cast<int32_t>(value % data_files));
            break;
        }
        consume(error);
    }

    // The calls with arguments out of range, each refused.
    void misuse() {
        kovra_error_t *error = nullptr;
        int32_t tracks = 0;
        int32_t data_files = 0;
        kovra_handle_get_number_of_tracks(handle_, &tracks, nullptr);
        kovra_handle_get_number_of_data_files(handle_, &data_files, nullptr);
        refused(kovra_handle_seek_offset(handle_, 0, 7, &error), error);
        refused(kovra_handle_seek_offset(handle_, -1, SEEK_SET, &error), error);
        refused(kovra_handle_seek_offset(handle_, INT64_MIN, SEEK_END, &error), error);
        refused(kovra_handle_read_buffer(handle_, nullptr, 1, &error), error);
        refused(kovra_handle_read_buffer_at_offset(handle_, buffer_.data(), 1, -1, &error), error);
        refused(kovra_handle_set_maximum_number_of_open_handles(handle_, -1, &error), error);
        refused(kovra_handle_set_maximum_number_of_open_handles(nullptr, 1, &error), error);
        // The data files are open already.
        refused(kovra_handle_open_data_files(handle_, &error), error);
        refused(kovra_handle_open_data_files_file_io_pool(handle_, nullptr, &error), error);
        refused(kovra_handle_set_bytes_per_sector(handle_, 2352, &error), error);
        uint32_t sector_size = 0;
        uint64_t value = 0;
        uint8_t type = 0;
        int32_t file = 0;
        for (const int32_t track : {-1, tracks}) {
            refused(kovra_handle_get_track_bytes_per_sector(handle_, track, &sector_size, &error),
                    error);
            refused(kovra_handle_get_track_pregap(handle_, track, &value, &error), error);
            refused(kovra_handle_get_track(handle_, track, &value, &value, &type, &file, &value,
                                           &error),
                    error);
            refused(kovra_handle_read_track_sectors(handle_, track, 0, buffer_.data(),
                                                    buffer_.size(), &error),
                    error);
            refused(kovra_handle_read_track_samples(handle_, track, 0, buffer_.data(),
                                                    buffer_.size(), &error),
                    error);
            refused(kovra_handle_get_track_extent(handle_, track, &value, &value, &value, &error),
                    error);
            refused(kovra_handle_read_track_extent_sectors(handle_, track, 0, buffer_.data(),
                                                           buffer_.size(), &error),
                    error);
        }
        if (tracks > 0) {
            // A buffer too small for a sector; an empty track reads nothing.
            kovra_handle_read_track_sectors(handle_, 0, 0, buffer_.data(), 1, &error);
            consume(error);
            refused(kovra_handle_read_track_sectors(handle_, 0, 0, nullptr, buffer_.size(), &error),
                    error);
            refused(kovra_handle_get_track_pregap(handle_, 0, nullptr, &error), error);
            refused(kovra_handle_get_track_extent(handle_, 0, &value, nullptr, &value, &error),
                    error);
            refused(kovra_handle_get_track_extent(handle_, 0, nullptr, &value, &value, &error),
                    error);
            refused(kovra_handle_get_track_extent(handle_, 0, &value, &value, nullptr, &error),
                    error);
            refused(kovra_handle_get_track_extent(nullptr, 0, &value, &value, &value, &error),
                    error);
            refused(kovra_handle_get_track_bytes_per_sector(handle_, 0, nullptr, &error), error);
            refused(kovra_handle_get_track_bytes_per_sector(nullptr, 0, &sector_size, &error),
                    error);
            refused(kovra_handle_read_track_extent_sectors(handle_, 0, 0, nullptr, buffer_.size(),
                                                           &error),
                    error);
        }
        for (const int32_t data_file : {-1, data_files}) {
            refused(kovra_handle_get_data_file_area(handle_, data_file, &value, &value, &error),
                    error);
            kovra_data_file_t *entry = nullptr;
            refused(kovra_handle_get_data_file(handle_, data_file, &entry, &error), error);
        }
        for (int32_t data_file = 0; data_file < data_files; data_file++) {
            misuse_data_file(data_file);
        }
        int check = 0;
        refused(
            kovra_sector_check(buffer_.data(), 2351, KOVRA_TRACK_TYPE_MODE1_2352, &check, &error),
            error);
        refused(kovra_sector_check(buffer_.data(), 2352, KOVRA_TRACK_TYPE_AUDIO, &check, &error),
                error);
        refused(kovra_sector_check(nullptr, 2352, KOVRA_TRACK_TYPE_MODE1_2352, &check, &error),
                error);
        refused(
            kovra_sector_check(buffer_.data(), 2352, KOVRA_TRACK_TYPE_MODE1_2352, nullptr, &error),
            error);
        // The handle's and the library's settings.
        int codepage = 0;
        int32_t warnings = 0;
        refused(kovra_handle_get_ascii_codepage(handle_, nullptr, &error), error);
        refused(kovra_handle_set_ascii_codepage(handle_, 12345, &error), error);
        refused(kovra_handle_get_bytes_per_sector(handle_, nullptr, &error), error);
        refused(kovra_handle_set_reading(handle_, KOVRA_READING_LENIENT + 1, &error), error);
        refused(kovra_handle_set_reading(nullptr, KOVRA_READING_EXACT, &error), error);
        refused(kovra_handle_get_number_of_reading_warnings(handle_, nullptr, &error), error);
        refused(kovra_handle_get_number_of_reading_warnings(nullptr, &warnings, &error), error);
        refused(kovra_handle_signal_abort(nullptr, &error), error);
        refused(kovra_get_codepage(nullptr, &error), error);
        if ((kovra_get_access_flags_read() | kovra_get_access_flags_write()) !=
            kovra_get_access_flags_read_write()) {
            __builtin_trap();
        }
        // Opens refused: of a handle that is open, of no handle or name, and
        // for access other than reading.
        refused(kovra_handle_open(handle_, "disc.cue", KOVRA_ACCESS_FLAG_READ, &error), error);
        refused(kovra_handle_open(nullptr, "disc.cue", KOVRA_ACCESS_FLAG_READ, &error), error);
        refused(kovra_handle_open(handle_, nullptr, KOVRA_ACCESS_FLAG_READ, &error), error);
        refused(kovra_handle_open_wide(handle_, nullptr, KOVRA_ACCESS_FLAG_READ, &error), error);
        refused(kovra_handle_open_file_io_handle(handle_, nullptr, KOVRA_ACCESS_FLAG_READ, &error),
                error);
        kovra_handle_t *fresh = nullptr;
        if (kovra_handle_initialize(&fresh, &error) == 1) {
            refused(kovra_handle_initialize(&fresh, &error), error);
            refused(kovra_handle_open(fresh, "disc.cue", 0, &error), error);
            refused(kovra_handle_open(fresh, "disc.cue", KOVRA_ACCESS_FLAG_WRITE, &error), error);
            refused(kovra_handle_open_data_files(fresh, &error), error);
            refused(
                kovra_handle_open_file_io_handle(fresh, nullptr, KOVRA_ACCESS_FLAG_READ, &error),
                error);
        }
        consume(error);
        kovra_handle_free(&fresh, nullptr);
        refused(kovra_handle_initialize(nullptr, &error), error);
        refused(kovra_handle_open_file_io_handle(nullptr, nullptr, KOVRA_ACCESS_FLAG_READ, &error),
                error);
        refused(kovra_handle_close(nullptr, &error), error);
        refused(kovra_handle_free(nullptr, &error), error);
        // The notify stream: a file that cannot be opened leaves none, then
        // /dev/null again.
        kovra_notify_set_verbose(1);
        refused(kovra_notify_stream_open("/", &error), error);
        kovra_notify_stream_close(nullptr);
        kovra_notify_stream_open("/dev/null", nullptr);
        kovra_notify_set_verbose(0);
        if (kovra_handle_get_ascii_codepage(handle_, &codepage, &error) != 1 ||
            kovra_handle_get_bytes_per_sector(handle_, &sector_size, &error) != 1 ||
            kovra_handle_get_number_of_reading_warnings(handle_, &warnings, &error) != 1 ||
            kovra_get_codepage(&codepage, &error) != 1) {
            __builtin_trap();
        }
    }

    // An abort signalled, then a read from the start, which stops early.
    void abort_read() {
        kovra_error_t *error = nullptr;
        if (kovra_handle_signal_abort(handle_, &error) != 1) __builtin_trap();
        kovra_handle_seek_offset(handle_, 0, SEEK_SET, &error);
        consume(error);
        read(largest_request);
    }

  private:
    kovra_handle_t *handle_;
    // Shared by all reads, so each one overwrites what the last one left.
    std::vector<uint8_t> buffer_;
    // Zero until the constructor's call fills it in; inside then returns positions unchanged and
    // read makes no retry.
    uint64_t media_size_ = 0;
    // Only gives the get_offset call without a handle a valid place for its result, so that the
    // handle alone is refused.
    int64_t start_offset_ = 0;
};

// Puts the low byte first: 0x34, 0x12 gives 0x1234.
uint16_t little_endian_16(const uint8_t *bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

read_path_input read_path_split(const uint8_t *data, size_t size) {
    uint8_t header[read_path_header_size] = {};
    std::memcpy(header, data, std::min(size, read_path_header_size));
    read_path_input input;
    input.limit = header[0] % 7 - 1;
    input.options = header[1];
    for (size_t file = 0; file < 3; file++) {
        input.sizes[file] = little_endian_16(header + 2 + 2 * file);
    }
    std::memcpy(input.steps, header + 8, sizeof(input.steps));
    input.failing_allocation = little_endian_16(header + 40);
    constexpr int codepages[] = {1252, 0, 932, 936, 949, 950, 1251, 20127};
    input.codepage = codepages[header[42] & 7];
    input.misuse = (header[42] & 8) != 0;
    input.check_path = header[42] >> 4 & 7;
    input.lenient = (header[42] & 0x80) != 0;
    for (size_t file = 0; file < read_path_maximum_data_files; file++) {
        input.file_kinds[file] = static_cast<uint8_t>(header[43 + file / 2] >> (file % 2 * 4) & 15);
    }
    std::memcpy(input.system_call_fault, header + 45, sizeof(input.system_call_fault));
    if (size <= read_path_header_size) return input;
    const uint8_t *sheet = data + read_path_header_size;
    const size_t rest = size - read_path_header_size;
    const auto *end = static_cast<const uint8_t *>(std::memchr(sheet, 0, rest));
    const size_t sheet_size = end != nullptr ? static_cast<size_t>(end - sheet) : rest;
    input.sheet.assign(reinterpret_cast<const char *>(sheet), sheet_size);
    if (end != nullptr) {
        input.data = end + 1;
        input.data_size = rest - sheet_size - 1;
    }
    return input;
}

std::vector<std::vector<uint8_t>> read_path_data_files(const read_path_input &input,
                                                       size_t number_of_data_files) {
    std::vector<std::vector<uint8_t>> files(number_of_data_files);
    // Files beyond the maximum stay empty, however many the sheet names.
    const size_t filled = std::min(number_of_data_files, read_path_maximum_data_files);
    size_t taken = 0;
    for (size_t file = 0; file < filled; file++) {
        const size_t left = input.data_size - taken;
        // The last filled file takes whatever is left, so three sizes are enough for four files.
        // With 120 data bytes, three files and the sizes 100 and 50, the files get 100, 20 and 0
        // bytes.
        const size_t size = file + 1 == filled ? left : std::min(input.sizes[file], left);
        files[file].assign(input.data + taken, input.data + taken + size);
        taken += size;
    }
    return files;
}

void read_path_begin(const read_path_input &input) {
    static const int notify_stream = kovra_notify_stream_open("/dev/null", nullptr);
    (void)notify_stream;
    kovra_set_codepage(input.codepage, nullptr);
    // A path that the CPU does not offer leaves the fastest one.
    size_t count = 0;
    const kovra_sector_check_path *paths = kovra_sector_check_paths(&count);
    for (size_t index = count; index-- > 0;) {
        if (kovra_sector_check_select_path(paths[index].name) == 1) break;
    }
    if (input.check_path > 0) {
        kovra_sector_check_select_path(
            paths[static_cast<size_t>(input.check_path - 1) % count].name);
    }
    tesk_memory_fail_at(input.failing_allocation);
}

void read_path_configure(kovra_handle_t *handle, const read_path_input &input) {
    kovra_error_t *error = nullptr;
    kovra_handle_set_maximum_number_of_open_handles(handle, input.limit, &error);
    consume(error);
    kovra_handle_set_reading(handle, input.lenient ? KOVRA_READING_LENIENT : KOVRA_READING_EXACT,
                             &error);
    consume(error);
    kovra_handle_set_ascii_codepage(handle, input.codepage, &error);
    consume(error);
}

void read_path_end() {
    // The fuzzer runs many inputs in one process, so a failure still pending would otherwise
    // strike during the next one.
    tesk_memory_fail_at(0);
}

void read_path_exercise(kovra_handle_t *handle, const read_path_input &input) {
    exerciser reads(handle);
    if (input.misuse) reads.misuse();
    for (size_t step = 0; step < sizeof(input.steps); step += 4) {
        const uint8_t *bytes = input.steps + step;
        reads.step(bytes[0], static_cast<uint32_t>(bytes[1] | bytes[2] << 8 | bytes[3] << 16));
    }
    reads.read_all();
    if (input.misuse) reads.abort_read();
}

void read_path_exercise_without_data_files(kovra_handle_t *handle, const read_path_input &input) {
    // The caller runs this both before the data files are opened and after the handle is closed,
    // so no call here may count on a particular state beyond a valid handle.
    if (!input.misuse) return;
    // Whatever the state, no call may deliver more than it was given room for.
    uint8_t buffer[4 * stream_sector_size];
    kovra_error_t *error = nullptr;
    const auto at_most = [&error](int64_t result, uint64_t size) {
        // The size is converted to signed, not the result: as an unsigned number the -1 of a
        // failure would exceed every size and trap.
        if (result > static_cast<int64_t>(size)) __builtin_trap();
        consume(error);
    };
    at_most(kovra_handle_read_buffer(handle, buffer, sizeof(buffer), &error), sizeof(buffer));
    // The limit is the 100 bytes asked for, not the size of the buffer, so an excess is noticed
    // even where it would still fit.
    at_most(kovra_handle_read_buffer_at_offset(handle, buffer, 100, stream_sector_size, &error),
            100);
    at_most(kovra_handle_read_random(handle, buffer, 1, 0, &error), 1);
    at_most(kovra_handle_read_track_sectors(handle, 0, 0, buffer, sizeof(buffer), &error),
            sizeof(buffer));
    at_most(kovra_handle_read_track_samples(handle, 0, 0, buffer, sizeof(buffer), &error),
            sizeof(buffer));
    // No result can exceed this limit, so the seek is only run and its error consumed.
    at_most(kovra_handle_seek_offset(handle, 0, SEEK_END, &error), INT64_MAX);
    // A missing pool has to be refused in either state.
    if (kovra_handle_open_data_files_file_io_pool(handle, nullptr, &error) != -1) {
        __builtin_trap();
    }
    consume(error);
    uint64_t value = 0;
    // The results of these last calls are not judged, as an index of 0 may or may not exist; what
    // counts is that they return and that their errors can be formatted and freed.
    kovra_handle_get_data_file_area(handle, 0, &value, &value, &error);
    consume(error);
    kovra_handle_get_media_size(handle, &value, &error);
    consume(error);
    kovra_handle_get_lead_out(handle, 0, &value, &value, &error);
    consume(error);
}
