// SPDX-License-Identifier: MIT
// Writing one track as stored or as a WAV file.
#include "track_copy.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <kovra.h>

#include "checked_blocks.h"
#include "command_line.h"
#include "message.h"
#include "output.h"
#include "track_check.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr uint32_t sample_rate = 44100;
constexpr uint16_t channels = 2;
constexpr uint16_t bits_per_sample = 16;
constexpr size_t wav_header_size = 44;

// The RIFF header of a WAV file whose data chunk holds data_size bytes of
// CD audio, with the chunk info (none when empty) before the data chunk,
// where readers that stop at the samples still find it.
std::vector<unsigned char> wav_header(uint32_t data_size, const std::vector<unsigned char> &info) {
    std::array<unsigned char, wav_header_size> header{};
    size_t at = 0;
    const auto text = [&](const char *four) {
        std::memcpy(header.data() + at, four, 4);
        at += 4;
    };
    const auto number = [&](uint32_t value, size_t bytes) {
        for (size_t byte = 0; byte < bytes; byte++) {
            header[at++] = static_cast<unsigned char>(value >> (8 * byte));
        }
    };
    constexpr uint16_t block_align = channels * bits_per_sample / 8;
    text("RIFF");
    number(static_cast<uint32_t>(wav_header_size - 8 + info.size()) + data_size, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // PCM
    number(channels, 2);
    number(sample_rate, 4);
    number(sample_rate * block_align, 4);
    number(block_align, 2);
    number(bits_per_sample, 2);
    text("data");
    number(data_size, 4);
    constexpr size_t data_chunk_header = 8;
    std::vector<unsigned char> bytes(header.begin(), header.end() - data_chunk_header);
    bytes.insert(bytes.end(), info.begin(), info.end());
    bytes.insert(bytes.end(), header.end() - data_chunk_header, header.end());
    return bytes;
}

// A sector of the extent of track index (counted from 0) in messages.
std::string sector_name(const Track &track, int index, uint64_t sector) {
    return "sector " + std::to_string(sector) + " of track " + std::to_string(index + 1) +
           " (disc sector " + std::to_string(track.first_sector + sector) + ")";
}

} // namespace

TrackCopier::TrackCopier(Image &image, const Layout &layout, int index, TrackForm form, Gaps gaps,
                         int descriptor, std::string output)
    : image_(image), layout_(layout), index_(index),
      pieces_(track_pieces(layout, index, form == TrackForm::user_data ? Gaps::none : gaps,
                           form == TrackForm::samples)),
      form_(form), descriptor_(descriptor), output_(std::move(output)) {}

uint64_t TrackCopier::size() const {
    if (form_ == TrackForm::user_data) {
        uint64_t sectors = 0;
        for (const TrackPiece &piece : pieces_) {
            sectors += piece.count;
        }
        return sectors * sector_size;
    }
    const uint64_t data = stored_size_of(layout_, pieces_);
    return form_ == TrackForm::samples ? wav_header_size + wav_info_.size() + data : data;
}

bool TrackCopier::deliver(const unsigned char *data, size_t size) {
    for (const auto &digest : digests_) {
        digest->update(data, size);
    }
    if (!write_all(descriptor_, data, size)) {
        return false;
    }
    written_ += size;
    return true;
}

Failure TrackCopier::fail(ProgressBar &progress, const std::string &what) {
    progress.finish();
    return Failure{what, {}};
}

bool TrackCopier::write_sectors(const Track &track, uint64_t first, const unsigned char *data,
                                uint64_t count, uint64_t output_size, std::string &failure,
                                int &write_errno) {
    if (form_ == TrackForm::user_data) {
        // The user data as the disc stream converts it.
        Error error;
        const auto size = static_cast<size_t>(count * sector_size);
        int64_t read_count = -1;
        if (image_.seek((track.first_sector + first) * sector_size, error)) {
            read_count = image_.read(user_data_.get(), size, error);
        }
        if (read_count != static_cast<int64_t>(size)) {
            const auto index = static_cast<int>(&track - layout_.tracks.data());
            failure = "read failed at " + sector_name(track, index, first) + ": " +
                      (read_count < 0 ? cause_in_words(error) : "short read");
            return false;
        }
        data = user_data_.get();
    }
    if (!deliver(data, static_cast<size_t>(count * output_size))) {
        write_errno = errno;
        return false;
    }
    return true;
}

std::optional<Failure> TrackCopier::run(ProgressBar &progress, const SectorCheck &check) {
    for (const auto &digest : digests_) {
        if (!digest->valid()) {
            return fail(progress, digest->setup_failure());
        }
    }
    const std::string track_name = "track " + std::to_string(index_ + 1);
    uint64_t done = 0;
    if (form_ == TrackForm::samples) {
        const uint64_t data_size = size() - wav_header_size - wav_info_.size();
        if (data_size > UINT32_MAX - (wav_header_size - 8 + wav_info_.size())) {
            return fail(progress, track_name + " holds more samples than a WAV file can");
        }
        const auto header = wav_header(static_cast<uint32_t>(data_size), wav_info_);
        if (!deliver(header.data(), header.size())) {
            return fail(progress, write_failure(output_, errno));
        }
        done = header.size();
    }
    int write_errno = 0;
    std::string failure;
    for (const TrackPiece &piece : pieces_) {
        const Track &track = layout_.tracks[static_cast<size_t>(piece.index)];
        const uint32_t stored_size = stored_sector_size(track.type);
        // What a sector takes in the output.
        const uint64_t output_size = form_ == TrackForm::user_data ? sector_size : stored_size;
        const auto write = [&](uint64_t first, const unsigned char *data, uint64_t count) {
            return write_sectors(track, first, data, count, output_size, failure, write_errno);
        };
        // A checked block is written once its checks are done, and only up
        // to a sector that stops the copy.
        std::optional<CheckedBlocks> checks;
        if (check != nullptr && has_error_codes(track.type)) {
            checks.emplace(track.type, stored_size);
        }
        const auto write_checked = [&](const CheckedBlocks::Block &block) {
            for (const auto &[sector, damage] : block.damaged) {
                if (!check(piece.index, track.first_sector + block.first + sector, damage)) {
                    failure = sector_name(track, piece.index, block.first + sector) +
                              " is damaged: " + damage;
                    return false;
                }
            }
            return write(block.first, block.bytes.data(), block.count);
        };
        const auto write_underway = [&] {
            while (auto block = checks->pop()) {
                if (!write_checked(*block)) return false;
            }
            return true;
        };
        TrackWalker walker(image_, stored_size);
        bool walked = walker.walk(
            piece.index, piece.first, piece.count, form_,
            [&](uint64_t first, const unsigned char *data, uint64_t count) {
                if (!checks) return write(first, data, count);
                auto ready = checks->push(first, data, count);
                return !ready || write_checked(*ready);
            },
            [&](uint64_t sector, const std::string &message) {
                if (checks && !write_underway()) return false;
                failure =
                    "read failed at " + sector_name(track, piece.index, sector) + ": " + message;
                return false;
            },
            [&](uint64_t sectors) { progress.update(done + sectors * output_size); });
        walked = walked && (!checks || write_underway());
        done += piece.count * output_size;
        if (!walked) break;
    }
    if (write_errno != 0) {
        return fail(progress, write_failure(output_, write_errno));
    }
    if (!failure.empty()) {
        return fail(progress, failure);
    }
    progress.finish();
    return std::nullopt;
}

} // namespace kovra_tool
