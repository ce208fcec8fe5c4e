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
#include "digest.h"
#include "image.h"
#include "message.h"
#include "progress.h"
#include "track_gaps.h"
#include "track_walk.h"

namespace kovra_tool {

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
    // the copy goes on) before they are written, and check is called with
    // what is wrong with each damaged one: it stops the copy there (the
    // sector named as a read failure is), unless check returns true, when
    // the sector is written as stored.
    using SectorCheck =
        std::function<bool(int index, uint64_t disc_sector, const std::string &damage)>;
    std::optional<Failure> run(ProgressBar &progress, const SectorCheck &check = nullptr);
    int print_digests(FILE *stream) { return print_digest_lines(stream, digests_, output_); }
    // The bytes written so far.
    uint64_t written() const { return written_; }

  private:
    bool deliver(const unsigned char *data, size_t size);
    // Writes count sectors of a piece from sector first of the extent of
    // track index; user data read from the disc stream in that form.
    bool write_sectors(const Track &track, uint64_t first, const unsigned char *data,
                       uint64_t count, uint64_t output_size, std::string &failure,
                       int &write_errno);
    Failure fail(ProgressBar &progress, const std::string &what);

    Image &image_;
    const Layout &layout_;
    int index_;
    std::vector<TrackPiece> pieces_;
    TrackForm form_;
    int descriptor_;
    std::string output_;
    std::vector<std::unique_ptr<Digest>> digests_;
    BlockBuffer user_data_ = make_block_buffer(); // a block of the disc stream, for user_data
    uint64_t written_ = 0;
    std::vector<unsigned char> wav_info_;
};

} // namespace kovra_tool
