// SPDX-License-Identifier: MIT
// Writing one track as stored or as a WAV file.
#include "track_copy.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <kovra.h>

#include "checked_blocks.h"
#include "chunk_checks.h"
#include "command_line.h"
#include "data_file_range.h"
#include "message.h"
#include "output.h"
#include "text.h"
#include "track_check.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr uint32_t sample_rate = 44100;
constexpr uint16_t channels = 2;
constexpr uint16_t bits_per_sample = 16;
constexpr size_t wav_header_size = 44;
// The sectors of a piece copied from its data file that are copied and
// checked as one: large enough that the calls cost nothing beside the bytes,
// and as many as one gathered write of user data takes.
constexpr uint64_t chunk_sectors = 1024;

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

std::optional<uint32_t> user_data_offset(uint8_t type) {
    switch (type) {
    case KOVRA_TRACK_TYPE_MODE1_2048:
    case KOVRA_TRACK_TYPE_MODE2_2048:
        return 0;
    case KOVRA_TRACK_TYPE_MODE2_2336:
        return 8; // behind the sub-header
    case KOVRA_TRACK_TYPE_MODE1_2352:
        return 16; // behind the sync pattern and the header
    case KOVRA_TRACK_TYPE_MODE2_2352:
        return 24; // behind those and the sub-header
    default:
        return std::nullopt;
    }
}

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

// On false the caller must read errno at once. written_ counts only blocks written in full, while
// the digests have already taken in the failed one.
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

// Finishes the progress bar before the failure goes back to the caller; every error return of run
// passes through here.
Failure TrackCopier::fail(ProgressBar &progress, const std::string &what) {
    progress.finish();
    return Failure{what, {}};
}

bool TrackCopier::write_sectors(const Track &track, const unsigned char *data, uint64_t count) {
    const uint32_t stored_size = stored_sector_size(track.type);
    if (form_ != TrackForm::user_data) {
        return deliver(data, static_cast<size_t>(count * stored_size));
    }
    // The checks have passed each sector, or it is kept as stored: its user
    // data is where its type keeps it, as the disc stream would deliver it.
    const uint32_t offset = user_data_offset(track.type).value_or(0);
    for (uint64_t sector = 0; sector < count; sector++) {
        std::memcpy(user_data_.get() + sector * sector_size, data + sector * stored_size + offset,
                    sector_size);
    }
    return deliver(user_data_.get(), static_cast<size_t>(count * sector_size));
}

bool TrackCopier::write_from_range(DataFileRange &range, const Track &track, uint64_t first,
                                   uint64_t count, std::vector<DataFileRange::Piece> &pieces) {
    const uint32_t stored_size = stored_sector_size(track.type);
    const unsigned char *bytes = range.data() + first * stored_size;
    if (form_ != TrackForm::user_data) {
        for (const auto &digest : digests_) {
            digest->update(bytes, static_cast<size_t>(count * stored_size));
        }
        return range.copy_to(descriptor_, first * stored_size, count * stored_size);
    }
    const uint32_t offset = user_data_offset(track.type).value_or(0);
    pieces.clear();
    for (uint64_t sector = 0; sector < count; sector++) {
        pieces.push_back({bytes + sector * stored_size + offset, sector_size});
    }
    for (const auto &digest : digests_) {
        for (const DataFileRange::Piece &piece : pieces) {
            digest->update(piece.data, piece.size);
        }
    }
    return DataFileRange::write_pieces(descriptor_, pieces);
}

std::optional<bool> TrackCopier::copy_from_data_file(const TrackPiece &piece,
                                                     const SectorCheck &check,
                                                     ProgressBar &progress, uint64_t done,
                                                     std::string &failure, int &write_errno) {
    const Track &track = layout_.tracks[static_cast<size_t>(piece.index)];
    const auto file_index = static_cast<size_t>(track.data_file_index);
    if (track.data_file_index < 0 || file_index >= layout_.data_files.size()) return std::nullopt;
    const DataFile &file = layout_.data_files[file_index];
    // Samples are the stored bytes only where the file keeps them
    // little-endian.
    const bool as_stored = form_ != TrackForm::samples || file.type == KOVRA_FILE_TYPE_BINARY ||
                           file.type == KOVRA_FILE_TYPE_WAVE;
    if (!track.has_extent || file.decoded_codec != 0 || !file.sector_bytes || !as_stored) {
        return std::nullopt;
    }
    const uint32_t stored_size = stored_sector_size(track.type);
    const uint64_t at = (track.extent_data_file_sector() + piece.first) * stored_size;
    const uint64_t size = piece.count * stored_size;
    DataFileRange range;
    if (at > *file.sector_bytes || *file.sector_bytes - at < size || !file.identity ||
        !range.open(file.path, *file.identity, file.sector_offset + at, size)) {
        return std::nullopt;
    }
    const uint64_t output_size = form_ == TrackForm::user_data ? sector_size : stored_size;
    std::optional<ChunkChecks> checks;
    if (check != nullptr && has_error_codes(track.type)) {
        // Where the copy does not read the mapping, the checks give back
        // its pages as they go, sparing the copy their unmapping.
        const bool copy_reads = form_ == TrackForm::user_data || !digests_.empty();
        checks.emplace(
            track.type, stored_size, range.data(), piece.count, chunk_sectors,
            copy_reads ? ChunkChecks::Checked()
                       : [&range, stored_size](uint64_t first, uint64_t count) {
                             range.release(first * stored_size, count * stored_size);
                         });
    }
    std::vector<DataFileRange::Piece> user_data;
    for (uint64_t first = 0; first < piece.count; first += chunk_sectors) {
        const uint64_t count = std::min(chunk_sectors, piece.count - first);
        if (!write_from_range(range, track, first, count, user_data)) {
            if (range.cut_short()) {
                failure =
                    "data file " + printable(file.path) + " was cut short while it was copied";
            } else {
                write_errno = errno;
            }
            return false;
        }
        written_ += count * output_size;
        for (const auto &[sector, damage] :
             checks ? checks->wait(first / chunk_sectors) : ChunkChecks::Damage()) {
            if (check(piece.index, track.first_sector + piece.first + sector, damage)) continue;
            // Nothing from the damaged sector on stays written.
            const uint64_t dropped = (first + count - sector) * output_size;
            if (!DataFileRange::take_back(descriptor_, dropped)) {
                write_errno = errno;
                return false;
            }
            written_ -= dropped;
            failure =
                sector_name(track, piece.index, piece.first + sector) + " is damaged: " + damage;
            return false;
        }
        progress.update(done + (first + count) * output_size);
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
        if (const auto mapped =
                copy_from_data_file(piece, check, progress, done, failure, write_errno)) {
            done += piece.count * output_size;
            if (!*mapped) break;
            continue;
        }
        const auto write = [&](const unsigned char *data, uint64_t count) {
            if (write_sectors(track, data, count)) return true;
            write_errno = errno;
            return false;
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
            return write(block.bytes.data(), block.count);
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
                if (!checks) return write(data, count);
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
