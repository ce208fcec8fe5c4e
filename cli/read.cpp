// SPDX-License-Identifier: MIT
// kovra read: the disc stream, or a part of it, to a file or standard output.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block.h"
#include "command_line.h"
#include "diagnosis.h"
#include "digest.h"
#include "image.h"
#include "image_files.h"
#include "output.h"
#include "output_file.h"
#include "platform.h"
#include "progress.h"
#include "recovered_reads.h"
#include "text.h"
#include "track_copy.h"
#include "track_gaps.h"
#include "wav_info.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr std::string_view read_usage = R"(Usage: kovra read [OPTION]... SHEET.cue
Write the disc stream of a disc image, 2048 bytes of user data per sector
(audio reads as zeros), to OUT or to standard output.
)";

constexpr std::string_view read_own_options =
    R"(  -o, --output=OUT     write to OUT instead of standard output ('-' means
                       standard output)
      --offset=BYTES   start at this byte of the disc stream (default 0)
      --size=BYTES     read this many bytes (default: up to the end)
      --track=N        read track N (counted from 1) alone, from its INDEX 01
                       to the end of its own sectors, such as the ISO image
                       of a data track; an audio track needs --wav or --raw
      --raw            with --track: write the track's file as its data file
                       stores it (2352, 2336 or 2048 bytes a sector), from its
                       first index (INDEX 00 when it has one) to the next
                       track's
      --wav            with --track: write an audio track's file as a WAV
                       file, its samples as 16-bit stereo PCM at 44100 Hz,
                       the sheet's texts in a LIST/INFO chunk as extract
                       writes them
      --gaps=WHERE     with --raw or --wav: where pregaps go: own (the
                       default: with their own track, as dump databases cut
                       tracks), previous (at the end of the track before) or
                       none (left out)
      --sha256         print the SHA-256 digest of the bytes read
      --md5            print the MD5 digest of the bytes read
      --no-progress    do not show the progress bar
)";

constexpr std::string_view read_notes =
    R"(Digests are printed as 'SHA256 (OUT) = DIGEST' lines on standard output, or
on standard error when the data goes to standard output. A progress bar
appears on standard error when it is a terminal. OUT is written under a
temporary name beside it and takes its name only when everything was read;
a signal that ends kovra removes the temporary file. When a sector cannot be
read, kovra names its offset, keeps everything read before it in OUT.partial,
and exits with status 1; when a data file ends before a track in it starts,
nothing can be read and kovra names the offset where its data ends. Neither
OUT nor standard output may be a file of the image. Warnings about the layout
(a track of 0 sectors, a data file that no track covers or that the stream
reads only in part, trailing bytes of the last data file that are not a whole
stored sector and are not read) go to standard error and leave the exit
status 0. Exit status 2 means a usage error.
)";

enum : int {
    option_offset = 1000,
    option_size,
    option_track,
    option_sha256,
    option_md5,
    option_no_progress,
    option_raw,
    option_wav,
    option_gaps
};

constexpr option read_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"offset", required_argument, nullptr, option_offset},
    {"size", required_argument, nullptr, option_size},
    {"track", required_argument, nullptr, option_track},
    {"raw", no_argument, nullptr, option_raw},
    {"wav", no_argument, nullptr, option_wav},
    {"gaps", required_argument, nullptr, option_gaps},
    {"sha256", no_argument, nullptr, option_sha256},
    {"md5", no_argument, nullptr, option_md5},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

struct ReadOptions {
    std::string output = "-";
    std::optional<uint64_t> offset;
    std::optional<uint64_t> size;
    std::optional<uint64_t> track;
    bool sha256 = false;
    bool md5 = false;
    bool progress = true;
    bool raw = false;         // the track as stored
    bool wav = false;         // the audio track as a WAV file
    std::optional<Gaps> gaps; // where pregaps go with raw or wav
};

// With sectors of 2048 bytes, 5000 becomes "5000 (sector 2)", sectors being counted from 0.
std::string offset_text(uint64_t offset) {
    return std::to_string(offset) + " (sector " + std::to_string(offset / sector_size) + ")";
}

// The output as error messages name it.
class Reader {
  public:
    Reader(Image &image, const Layout &layout, int descriptor, std::string output_name)
        : image_(image), layout_(layout), descriptor_(descriptor),
          output_name_(std::move(output_name)), buffer_(make_block_buffer()) {}

    // A digest that could not be set up is not reported here; run() checks for it before it reads
    // anything.
    void add_digest(std::string_view name) { digests_.push_back(std::make_unique<Digest>(name)); }

    // Reads size bytes from offset to the output; the failure, after the
    // progress bar has ended its line, when that fails.
    std::optional<Failure> run(uint64_t offset, uint64_t size, ProgressBar &progress) {
        // Set before anything can fail, because fail() and salvage() use the bar through this
        // pointer.
        progress_ = &progress;
        start_ = offset;
        for (const auto &digest : digests_) {
            if (!digest->valid()) {
                return fail(Failure{digest->setup_failure(), {}});
            }
        }
        Error error;
        // An empty read needs no position. run_read allows an offset equal to the end of the
        // stream, which arrives here with size 0.
        if (size > 0 && !image_.seek(offset, error)) {
            return fail(describe("cannot seek to offset " + offset_text(offset), error));
        }
        uint64_t done = 0;
        while (done < size) {
            // The last block shrinks to what is left, so no byte past the requested range is read.
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(block_size, size - done));
            const int64_t count = image_.read(buffer_.get(), wanted, error);
            if (count > 0 && !deliver(static_cast<size_t>(count))) {
                return write_failure();
            }
            // An end of the stream before size bytes is handled like an error: salvage() reads the
            // range again and finds out which of the two it is.
            if (count <= 0) {
                if (auto failure = salvage(offset + done, wanted)) {
                    return failure;
                }
            }
            // When salvage() returns nothing it has delivered the whole block, so all of wanted is
            // counted, and the image stands at the start of the next block. A short but positive
            // read counts just its own bytes, and the loop asks for the rest.
            done += count > 0 ? static_cast<uint64_t>(count) : wanted;
            progress.update(done);
        }
        // Ends the bar's line before the caller prints digests or messages.
        progress.finish();
        return std::nullopt;
    }

    // The digest lines, once everything was read.
    int print_digests(FILE *stream) { return print_digest_lines(stream, digests_, output_name_); }

    // The bytes delivered to the output.
    uint64_t written() const { return written_; }
    // Explanations of a read failure, one sentence each.
    const std::vector<std::string> &hints() const { return hints_; }

  private:
    // Both the block loop and salvage() deliver through here, so digests see the bytes once and in
    // stream order. A failed write leaves written_ as it was, even if part of the block got out.
    // The digests have then taken in the block, which does no harm because they are not printed
    // after a failure.
    bool deliver(size_t count) {
        for (const auto &digest : digests_) {
            digest->update(buffer_.get(), count);
        }
        if (!write_all(descriptor_, buffer_.get(), count)) {
            return false;
        }
        written_ += count;
        return true;
    }

    // Ends the progress bar's line with what was written.
    Failure fail(Failure failure) {
        progress_->finish();
        return failure;
    }

    Failure write_failure() {
        return fail(Failure{kovra_tool::write_failure(output_name_, errno), {}});
    }

    // A block read failed somewhere. Read the block again sector by sector to
    // keep every byte before the failing sector and to name that sector. Nothing
    // is returned when every sector reads (the block failed for a reason that
    // did not come back, such as the memory for a large read).
    std::optional<Failure> salvage(uint64_t offset, uint64_t size) {
        Error error;
        if (!image_.seek(offset, error)) {
            return fail(describe("cannot seek to offset " + offset_text(offset), error));
        }
        const uint64_t end = offset + size;
        while (offset < end) {
            const uint64_t sector_end = (offset / sector_size + 1) * sector_size;
            const auto wanted = static_cast<size_t>(std::min(sector_end, end) - offset);
            const int64_t count = image_.read(buffer_.get(), wanted, error);
            if (count < 0) {
                hints_ = explain_failure(image_.cue_sheet(), layout_, error).hints;
                return fail(describe("read failed at offset " + offset_text(offset), error));
            }
            if (count == 0) {
                return fail(
                    Failure{"the disc stream ended early, at offset " + offset_text(offset), {}});
            }
            if (!deliver(static_cast<size_t>(count))) {
                return write_failure();
            }
            offset += static_cast<uint64_t>(count);
            progress_->update(offset - start_);
        }
        note_recovered_read(end - size, size);
        return std::nullopt;
    }

    Image &image_;
    const Layout &layout_;
    int descriptor_;
    std::string output_name_;
    BlockBuffer buffer_;
    std::vector<std::unique_ptr<Digest>> digests_;
    std::vector<std::string> hints_;
    ProgressBar *progress_ = nullptr;
    uint64_t start_ = 0;   // the offset where the read starts, 0 on the bar
    uint64_t written_ = 0; // bytes delivered to the output
};

// Gives the output its name after the read: OUT after success, a name that
// says it is partial after a failure that left some data. Reports the
// failure, naming where the data that was read went; returns the exit status.
int finish_output(OutputFile &output, const std::optional<Failure> &failure, uint64_t written,
                  const std::string &cue_sheet, const Layout &layout) {
    if (!failure) {
        if (output.close_as(output.final_name())) {
            return exit_success;
        }
        const int saved = errno;
        std::string line = "cannot write to " + output.final_name() + ": " + std::strerror(saved);
        if (!output.in_place()) {
            line += output.current_name().empty() ? "; the data written was removed"
                                                  : "; the data is in " + output.current_name();
        }
        return report(line);
    }
    Failure reported = *failure;
    if (output.in_place()) {
        output.close_as(output.final_name());
    } else if (written == 0) {
        output.discard();
        reported.line += "; nothing was written";
    } else {
        // A write that failed part-way (a full disk) may have left a part of
        // its block after the bytes that were read; the message names it when
        // it cannot be cut off. When the partial name is taken by a file of
        // the image, or cannot be given, the data keeps its temporary name.
        const bool cut = output.cut_to(written);
        std::string kept = output.final_name() + ".partial";
        int reason = 0;
        if (image_file_at(kept, cue_sheet, layout) || !output.close_as(kept)) {
            reason = errno;
            kept = output.current_name();
            if (!kept.empty() && !output.close_as(kept)) {
                kept = output.current_name();
            }
        }
        const std::string bytes = counted(written, "byte", "bytes");
        if (kept.empty()) {
            // The data could not be made durable: it was removed.
            reported.line += "; the " + bytes + " read before it could not be written out (" +
                             std::strerror(reason) + ") and " + (written == 1 ? "was" : "were") +
                             " removed";
        } else {
            reported.line += "; the " + bytes + " read before it " + (written == 1 ? "is" : "are") +
                             " in " + kept;
            if (!cut) {
                reported.line += ", followed by a part of the write that failed";
            }
        }
    }
    return report(reported);
}

} // namespace

int run_read(int argc, char **argv) {
    static const CommandSyntax syntax{"read",     read_usage, read_own_options,
                                      read_notes, "o:",       read_options};
    ReadOptions options;
    std::string cue_sheet;
    const auto handle = [&](int id, const char *argument) -> std::string {
        switch (id) {
        case 'o':
            options.output = argument;
            if (options.output.empty()) {
                return "the output file name is empty";
            }
            return {};
        case option_offset:
        case option_size:
        case option_track: {
            const auto value = parse_byte_count(argument);
            const char *name = id == option_offset ? "offset"
                               : id == option_size ? "size"
                                                   : "track";
            if (!value || (id == option_track && *value == 0)) {
                return std::string(id == option_track ? "invalid track number '"
                                                      : "invalid byte count '") +
                       argument + "' for --" + name;
            }
            (id == option_offset ? options.offset
             : id == option_size ? options.size
                                 : options.track) = *value;
            return {};
        }
        case option_sha256:
            options.sha256 = true;
            return {};
        case option_md5:
            options.md5 = true;
            return {};
        case option_raw:
            options.raw = true;
            return {};
        case option_wav:
            options.wav = true;
            return {};
        case option_gaps:
            return parse_gaps(argument, options.gaps.emplace());
        default:
            options.progress = false;
            return {};
        }
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheet)) {
        return *status;
    }
    if (options.track && (options.offset || options.size)) {
        return usage_error(syntax, "--track cannot be combined with --offset or --size");
    }
    if ((options.raw || options.wav) && !options.track) {
        return usage_error(syntax, std::string(options.raw ? "--raw" : "--wav") + " needs --track");
    }
    if (options.gaps && !options.raw && !options.wav) {
        return usage_error(syntax, "--gaps needs --raw or --wav");
    }
    if (options.raw && options.wav) {
        return usage_error(syntax, "--raw cannot be combined with --wav");
    }
    const bool to_standard_output = options.output == "-";
    if (to_standard_output && is_terminal(stdout)) {
        return report("refusing to write the disc stream to a terminal; use -o OUT or redirect "
                      "standard output");
    }

    Image image;
    Layout layout;
    Explanation explanation;
    if (const auto status = open_for_reading(cue_sheet, image, layout, &explanation)) {
        if (const auto &short_file = explanation.short_data_file) {
            report("read failed at offset " + offset_text(short_file->stream_end) +
                   ", where the data of " + short_file->name +
                   " ends: the library reads nothing of an image whose data file is this short, "
                   "so nothing was written");
        }
        return *status;
    }
    std::vector<unsigned char> wav_info; // the LIST chunk of --wav
    if (options.track) {
        if (*options.track > layout.tracks.size()) {
            return report("there is no track " + std::to_string(*options.track) + " in " +
                          cue_sheet + ", it has " + std::to_string(layout.tracks.size()));
        }
        const Track &track = layout.tracks[*options.track - 1];
        // The disc stream reads audio as zeros: a track's samples or stored
        // sectors are what a read of an audio track means.
        if (track.type == KOVRA_TRACK_TYPE_AUDIO && !options.raw && !options.wav) {
            return usage_error(syntax, "track " + std::to_string(*options.track) + " of " +
                                           cue_sheet +
                                           " is an AUDIO track, which the disc stream reads as "
                                           "zeros; use --wav for a WAV file of its samples or "
                                           "--raw for its stored sectors");
        }
        if (options.wav && track.type != KOVRA_TRACK_TYPE_AUDIO) {
            return report("track " + std::to_string(*options.track) + " of " + cue_sheet +
                          " is a " + std::string(track_type_name(track.type)) +
                          " track; --wav writes audio tracks only");
        }
        if (options.wav) {
            SheetMetadata metadata;
            Error error;
            if (!image.read_metadata(layout.tracks.size(), metadata, error)) {
                return report("the metadata of " + cue_sheet +
                              " cannot be read: " + error.innermost());
            }
            wav_info = wav_info_chunk(metadata, *options.track - 1);
        }
        // From INDEX 01 to the end of the track's own sectors: a data
        // track's file system, whichever form the disc is stored in.
        const uint64_t pregap = std::min(track.pregap, track.own_sectors);
        options.offset = track.index_01_sector() * sector_size;
        options.size = (track.own_sectors - pregap) * sector_size;
    }
    const uint64_t offset = options.offset.value_or(0);
    if (offset > layout.media_size) {
        return report("the offset " + std::to_string(offset) +
                      " lies beyond the end of the disc stream (" +
                      counted(layout.media_size, "byte", "bytes") + ")");
    }
    const uint64_t available = layout.media_size - offset;
    if (options.size && *options.size > available) {
        return report("the disc stream holds only " + counted(available, "byte", "bytes") +
                      " from offset " + std::to_string(offset) + ", not " +
                      std::to_string(*options.size));
    }
    const uint64_t size = options.size.value_or(available);

    // A file of the image is refused as standard output as well as OUT: a
    // shell that appends (>>) has not destroyed it yet.
    OutputFile output;
    int descriptor = standard_output_descriptor();
    if (to_standard_output) {
        if (const auto status = descriptor_identity(descriptor)) {
            if (const auto input = image_file_at(*status, cue_sheet, layout)) {
                return report("standard output is " + *input +
                              ", a file of the image itself; refusing to write into it");
            }
        }
    } else {
        if (const auto input = image_file_at(options.output, cue_sheet, layout)) {
            return report(options.output + " is a file of the image itself; refusing to "
                                           "overwrite it");
        }
        if (!output.create(options.output)) {
            return report("cannot create " + options.output + ": " + std::strerror(errno));
        }
        descriptor = output.descriptor();
    }
    // OUT takes its name, or the partial one, once the data is written.
    const auto finish = [&](const std::optional<Failure> &failure, uint64_t written,
                            const std::vector<std::string> &hints, auto &source) {
        int status = exit_success;
        if (to_standard_output) {
            status = failure ? report(*failure) : exit_success;
        } else {
            status = finish_output(output, failure, written, cue_sheet, layout);
        }
        print_hints(hints);
        warn_about_recovered_reads();
        return status == exit_success ? source.print_digests(to_standard_output ? stderr : stdout)
                                      : status;
    };
    const auto add_digests = [&](auto &source) {
        if (options.sha256) {
            source.add_digest("SHA256");
        }
        if (options.md5) {
            source.add_digest("MD5");
        }
    };
    if (options.raw || options.wav) {
        const auto index = static_cast<int>(*options.track - 1);
        TrackCopier copier(image, layout, index,
                           options.wav ? TrackForm::samples : TrackForm::stored,
                           options.gaps.value_or(Gaps::own), descriptor, options.output);
        copier.set_wav_info(std::move(wav_info));
        add_digests(copier);
        ProgressBar progress(copier.size(), options.progress && ProgressBar::terminal());
        const auto failure = copier.run(progress);
        return finish(failure, copier.written(), {}, copier);
    }
    Reader reader(image, layout, descriptor, options.output);
    add_digests(reader);
    ProgressBar progress(size, options.progress && ProgressBar::terminal());
    const auto failure = reader.run(offset, size, progress);
    return finish(failure, reader.written(), reader.hints(), reader);
}

} // namespace kovra_tool
