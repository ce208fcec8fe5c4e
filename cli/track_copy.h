// SPDX-License-Identifier: MIT
// kovra read --track N --raw or --wav, and the copies of split, merge and
// extract: one track's file (its own extent, or less or more as --gaps says)
// as stored, an audio track as a WAV file (a RIFF header, then its 16-bit
// stereo PCM samples at 44100 Hz), or a data track's user data from its
// INDEX 01 on (an ISO image), written to a file descriptor with digests and a
// progress bar.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block.h"
#include "data_file_range.h"
#include "digest.h"
#include "image.h"
#include "message.h"
#include "progress.h"
#include "track_gaps.h"
#include "track_walk.h"

namespace kovra_tool {

// Where the 2048 bytes of user data lie in a stored sector of a data track
// type that the disc stream converts; nothing for the other types.
std::optional<uint32_t> user_data_offset(uint8_t type);

class TrackCopier {
  public:
    // Copies the file of track index (counted from 0) of the image, its
    // pregaps placed as gaps says, in the given form to descriptor; output
    // names it in messages and digest lines. The layout's tracks have their
    // extents.
    TrackCopier(Image &image, const Layout &layout, int index, TrackForm form, Gaps gaps,
                int descriptor, std::string output);

    void add_digest(std::string_view name) { digests_.push_back(std::make_unique<Digest>(name)); }
    // The LIST chunk that a WAV file carries before its samples; none when
    // empty.
    void set_wav_info(std::vector<unsigned char> chunk) { wav_info_ = std::move(chunk); }
    // The number of bytes that run() writes.
    uint64_t size() const;
    // Writes the whole track. When a sector cannot be read, everything before
    // it stays written and the failure names the sector; the failure comes
    // after the progress bar has ended its line. With a sector check, the
    // stored sectors of a data track are checked (on other threads, while
    // the copy goes on), and check is called with what is wrong with each
    // damaged one: it stops the copy there (the sector named as a read
    // failure is, and nothing from it on stays written), unless check
    // returns true, when the sector is written as stored (in user data, the
    // bytes where its type keeps them). The user data of a data track is
    // taken from its stored sectors as the disc stream takes it.
    using SectorCheck =
        std::function<bool(int index, uint64_t disc_sector, const std::string &damage)>;
    std::optional<Failure> run(ProgressBar &progress, const SectorCheck &check = nullptr);
    int print_digests(FILE *stream) { return print_digest_lines(stream, digests_, output_); }
    // The bytes written so far.
    uint64_t written() const { return written_; }

  private:
    bool deliver(const unsigned char *data, size_t size);
    // Writes count stored sectors at data, reduced to their user data in that
    // form.
    bool write_sectors(const Track &track, const unsigned char *data, uint64_t count);
    // Writes count sectors from sector first of range, a piece of the extent
    // of track, in the form of the file; pieces holds the user data's runs.
    bool write_from_range(DataFileRange &range, const Track &track, uint64_t first, uint64_t count,
                          std::vector<DataFileRange::Piece> &pieces);
    // Copies piece straight from its data file, by the kernel's copy or a
    // gathered write from a mapping, its checks on other threads; nothing
    // when it cannot (the host offers neither, the data file is decoded or
    // does not hold the piece), and the piece is then read through the
    // library. done is what was written of the file before the piece.
    std::optional<bool> copy_from_data_file(const TrackPiece &piece, const SectorCheck &check,
                                            ProgressBar &progress, uint64_t done,
                                            std::string &failure, int &write_errno);
    Failure fail(ProgressBar &progress, const std::string &what);

    Image &image_;
    const Layout &layout_;
    int index_;
    std::vector<TrackPiece> pieces_;
    TrackForm form_;
    int descriptor_;
    std::string output_;
    std::vector<std::unique_ptr<Digest>> digests_;
    BlockBuffer user_data_ = make_block_buffer(); // a block of user data, for user_data
    uint64_t written_ = 0;
    std::vector<unsigned char> wav_info_;
};

} // namespace kovra_tool
