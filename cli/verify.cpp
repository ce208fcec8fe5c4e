// SPDX-License-Identifier: MIT
// kovra verify: reads the whole disc stream and reports, per track, whether
// every sector reads and converts, and whether the error codes of every raw
// data sector match.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "block.h"
#include "captured_output.h"
#include "command_line.h"
#include "datafile.h"
#include "datafile_match.h"
#include "datafile_report.h"
#include "diagnosis.h"
#include "extent_pass.h"
#include "image.h"
#include "json_writer.h"
#include "platform.h"
#include "progress.h"
#include "recovered_reads.h"
#include "settings.h"
#include "sheet_collection.h"
#include "side_by_side.h"
#include "table.h"
#include "text.h"
#include "track_check.h"
#include "track_digests.h"
#include "track_extent.h"
#include "track_hashes.h"
#include "verify_summary.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr std::string_view verify_usage = R"(Usage: kovra verify [OPTION]... SHEET.cue...
  or:  kovra verify -r [OPTION]... FOLDER...
Read the whole disc image without writing it anywhere and report, per track,
whether every sector reads from its data file and converts to its 2048 bytes
of user data, and whether every raw data sector (MODE1/2352, MODE2/2352,
MODE2/2336, CD-i) is sound: its sync pattern, header and XA sub-header, its
EDC, and in mode 1 the P and Q parity of its ECC; and that the header
addresses of a 2352-byte data track run in step with their positions (a
duplicated, missing or moved sector is out of step). A failing track names how
many sectors fail, the first of them and what is wrong with it, and the
sectors that fail are listed below the table. With --dat each disc's track
files are looked up in a dump database's datafile.
)";

constexpr std::string_view verify_own_options =
    R"(      --json           print exactly one JSON object on standard output
      --no-edc         check only that every sector reads and converts (the
                       sync pattern and the sub-header), not the error codes;
                       faster
      --hashes         also print the size, CRC32, MD5 and SHA-1 of each
                       track's stored bytes
      --dat FILE       find each disc's game in the datafile FILE (Logiqx
                       XML, plain or in a .zip) by its track files' sizes and
                       SHA-1 (or CRC32), and report each track as ok or
                       mismatch, the game's missing roms and whether the
                       sheet itself is the game's
  -r, --recursive      verify every cue sheet below the FOLDERs
  -j, --jobs N         check and hash on N threads (default: one per core);
                       the output is the same whatever N
      --no-progress    do not show the progress bar
)";

constexpr std::string_view verify_notes =
    R"(Sector numbers count in the disc stream. Warnings on standard error name what
the layout leaves out of the disc stream: a track of 0 sectors, a data file
that no track covers or that the stream reads only in part, trailing bytes of
the last data file that are not a whole stored sector. Each sector is
reported under the track whose own sectors hold it, from its first index
(INDEX 00 when it has one) to the next track's; the Start and Sectors
columns give them. Pregap sectors (INDEX 00 to INDEX 01) of a data track
that fail their checks are listed apart and leave the exit status alone:
stored pregaps are often written without error codes. The sector checks and
the digests of each track's file share one read. Several sheets end with a
summary: how many were verified, mismatched, unknown to the datafile or
failed to read.
Exit status: 0 when every sector passes, the layout has no warning and, with
--dat, every track of every sheet matches its game; 1 when a sector fails,
the layout has a warning, a disc does not match or is unknown, or an image
or the datafile cannot be read; 2 on a usage error.
)";

enum : int { option_json = 1000, option_no_progress, option_no_edc, option_hashes, option_dat };

constexpr option verify_options[] = {
    {"json", no_argument, nullptr, option_json},
    {"no-edc", no_argument, nullptr, option_no_edc},
    {"hashes", no_argument, nullptr, option_hashes},
    {"dat", required_argument, nullptr, option_dat},
    {"recursive", no_argument, nullptr, 'r'},
    {"jobs", required_argument, nullptr, 'j'},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

// Where a sheet's walk reports its progress: the bytes of the disc stream
// done so far.
using Progress = std::function<void(uint64_t done)>;

// Rounded down to whole sectors, so that a block read through the disc stream fits the buffer.
constexpr uint64_t sectors_per_block = block_size / sector_size;

// Failed sectors of one track, or of the sectors outside every track
// (lead-outs and gaps).
struct Findings {
    // Bounds the memory and the length of the report on a badly damaged image. Counting goes on
    // past it: with 25 failures, 20 are listed and the report ends with "and 5 more".
    static constexpr size_t listed_limit = 20;

    // Sectors checked, including those that failed. The callers raise it themselves; fail() does
    // not.
    uint64_t sectors = 0;
    uint64_t failed = 0;
    // Means something only while failed is above 0, because 0 is also a valid sector number.
    // write_json therefore writes null when nothing failed.
    uint64_t first_failed = 0;
    std::string first_message;
    std::vector<std::pair<uint64_t, std::string>> listed; // the first failed sectors

    void fail(uint64_t sector, std::string message) {
        if (listed.size() < listed_limit) {
            listed.emplace_back(sector, message);
        }
        if (failed++ == 0) {
            first_failed = sector;
            first_message = std::move(message);
        }
    }
    void write_json(JsonWriter &json) const {
        json.key("number_of_sectors");
        json.number(sectors);
        json.key("failed_sectors");
        json.number(failed);
        json.key("first_failed_sector");
        if (failed > 0) {
            json.number(first_failed);
        } else {
            json.null();
        }
        json.key("first_error");
        if (failed > 0) {
            json.string(first_message);
        } else {
            json.null();
        }
        json.key("failures");
        write_failures(json);
    }
    void write_failures(JsonWriter &json) const {
        json.begin_array();
        for (const auto &[sector, message] : listed) {
            json.begin_object();
            json.key("sector");
            json.number(sector);
            json.key("error");
            json.string(message);
            json.end_object();
        }
        json.end_array();
    }
    std::string result() const {
        if (failed == 0) {
            return "ok";
        }
        return counted(failed, "sector", "sectors") + " failed" + ", first " +
               std::to_string(first_failed) + ": " + first_message;
    }
};

class Verifier {
  public:
    // With check_error_codes the raw data tracks are checked sector by sector
    // with their error codes instead of through the disc stream; with
    // hashing every track's file is hashed in the same read. Each sector is
    // reported under the track whose own extent holds it.
    // The checks of a track that is not hashed read through image and the
    // readers, other handles of the same image, side by side.
    Verifier(Image &image, std::vector<Image *> readers, const Layout &layout,
             bool check_error_codes, bool hashing, unsigned threads)
        : image_(image), readers_(std::move(readers)), layout_(layout),
          tracks_(layout.tracks.size()), pregaps_(layout.tracks.size()),
          check_error_codes_(check_error_codes), hashing_(hashing), threads_(threads),
          hashes_(hashing ? layout.tracks.size() : 0), buffer_(make_block_buffer()) {}

    // The hashes of the track files when hashing, after run.
    const std::vector<TrackHashes> &hashes() const { return hashes_; }

    // Reads every sector; false when the stream could not be walked at all.
    bool run(const Progress &progress, Error &error) {
        const uint64_t total = layout_.media_size / sector_size;
        uint64_t sector = 0;
        for (size_t index = 0; index < layout_.tracks.size(); index++) {
            const Track &track = layout_.tracks[index];
            const uint64_t begin = std::min(total, std::max(sector, track.first_sector));
            const uint64_t end =
                std::min(total, std::max(begin, track.first_sector + track.own_sectors));
            if (!walk_stream(sector, begin, outside_, progress, error)) {
                return false;
            }
            const bool whole = begin == track.first_sector && end == begin + track.own_sectors;
            if (checked(track) || (hashing_ && whole)) {
                pass_extent(index, begin, end, whole, progress);
            } else if (!walk_stream(begin, end, tracks_[index], progress, error)) {
                return false;
            }
            if (hashing_ && !whole) {
                hash_track_file(index);
            }
            sector = end;
        }
        return walk_stream(sector, total, outside_, progress, error);
    }

    // Includes the failures outside the tracks, so the total agrees with the one that write_json
    // returns.
    uint64_t failed_sectors() const {
        uint64_t failed = outside_.failed;
        for (const Findings &findings : tracks_) {
            failed += findings.failed;
        }
        return failed;
    }

    // Pregap sectors that fail their checks: reported, but no failure of the
    // image, since stored pregaps are often written without error codes.
    uint64_t failed_pregap_sectors() const {
        uint64_t failed = 0;
        for (const Findings &findings : pregaps_) {
            failed += findings.failed;
        }
        return failed;
    }

    // Reads of the disc stream that failed as a block and then succeeded
    // sector by sector, and the offset of the first.
    uint64_t recovered_reads() const { return recovered_reads_; }
    uint64_t first_recovered() const { return first_recovered_; }

    // The per-track report, and the failed sectors below it.
    void print(FILE *stream) const {
        Table table({{"Track", true},
                     {"Type", false},
                     {"Start", true},
                     {"Sectors", true},
                     {"Pregap", true},
                     {"Result", false}});
        for (size_t index = 0; index < tracks_.size(); index++) {
            const Track &track = layout_.tracks[index];
            std::string result = tracks_[index].result();
            if (pregaps_[index].failed > 0) {
                result += "; " + counted(pregaps_[index].failed, "pregap sector fails its checks",
                                         "pregap sectors fail their checks");
            }
            table.add({std::to_string(index + 1), std::string(track_type_name(track.type)),
                       std::to_string(track.first_sector), std::to_string(tracks_[index].sectors),
                       std::to_string(track.pregap), result});
        }
        if (outside_.sectors > 0) {
            table.add({"-", "outside tracks", "", std::to_string(outside_.sectors), "",
                       outside_.result()});
        }
        table.print(stream);
        print_failed_sectors(stream, tracks_, "failed sectors");
        print_failed_sectors(stream, pregaps_,
                             "pregap sectors that fail their checks (stored pregaps are often "
                             "written without error codes; not a failure of the image)");
    }

    // The per-track report as members of a JSON object, with the tracks'
    // hashes when there are any; returns the number of failed sectors.
    uint64_t write_json(JsonWriter &json, const std::vector<TrackHashes> &hashes) const {
        json.key("tracks");
        json.begin_array();
        uint64_t failed = outside_.failed;
        for (size_t index = 0; index < tracks_.size(); index++) {
            const Track &track = layout_.tracks[index];
            json.begin_object();
            json.key("number");
            json.number(static_cast<uint64_t>(index + 1));
            json.key("type");
            json.number(static_cast<uint64_t>(track.type));
            json.key("type_name");
            json.string(track_type_name(track.type));
            json.key("start_sector");
            json.number(track.start_sector);
            write_extent_members(json, track);
            tracks_[index].write_json(json);
            json.key("pregap_failed_sectors");
            json.number(pregaps_[index].failed);
            json.key("pregap_failures");
            pregaps_[index].write_failures(json);
            if (index < hashes.size()) {
                json.key("hashes");
                write_track_hashes(json, hashes[index]);
            }
            json.end_object();
            failed += tracks_[index].failed;
        }
        json.end_array();
        // Lead-outs and gaps.
        json.key("outside_tracks");
        if (outside_.sectors > 0) {
            json.begin_object();
            outside_.write_json(json);
            json.end_object();
        } else {
            json.null();
        }
        return failed;
    }

  private:
    // Whether the sectors of a track are checked with their error codes.
    bool checked(const Track &track) const {
        return check_error_codes_ && has_error_codes(track.type) && track.own_sectors > 0;
    }

    // Reads the disc sectors begin .. end - 1 through the disc stream, each
    // counted in findings.
    bool walk_stream(uint64_t begin, uint64_t end, Findings &findings, const Progress &progress,
                     Error &error) {
        for (uint64_t sector = begin; sector < end;) {
            const uint64_t count = std::min(sectors_per_block, end - sector);
            if (!image_.seek(sector * sector_size, error)) {
                return false;
            }
            const auto size = static_cast<size_t>(count * sector_size);
            if (image_.read(buffer_.get(), size, error) == static_cast<int64_t>(size)) {
                findings.sectors += count;
            } else {
                check_each(sector, count, findings);
            }
            sector += count;
            progress(sector * sector_size);
        }
        return true;
    }

    // Reads the stored sectors of the disc sectors begin .. end - 1 of the
    // extent of track index once, checking them when the track is checked
    // and hashing them when they are the whole track file (whole): its
    // pregap's failing checks are findings of their own; an unreadable
    // sector is a failure of the track.
    void pass_extent(size_t index, uint64_t begin, uint64_t end, bool whole,
                     const Progress &progress) {
        const Track &track = layout_.tracks[index];
        const uint64_t pregap_end = track.first_sector + std::min(track.pregap, track.own_sectors);
        Findings &findings = tracks_[index];
        findings.sectors += end - begin;
        std::optional<TrackDigests> digests;
        if (hashing_ && whole) {
            digests.emplace(threads_ > 1);
        }
        ExtentPass pass;
        pass.threads = threads_;
        pass.readers = readers_;
        pass.check = checked(track);
        pass.digests = digests ? &*digests : nullptr;
        pass.failed = [&](uint64_t sector, std::string reason, bool unreadable) {
            (sector < pregap_end && !unreadable ? pregaps_[index] : findings)
                .fail(sector, std::move(reason));
        };
        pass.progress = [&](uint64_t sectors) { progress((begin + sectors) * sector_size); };
        std::string unread;
        run_extent_pass(image_, static_cast<int>(index), track, begin - track.first_sector,
                        end - begin, pass, unread);
        if (digests) {
            store_hashes(index, *digests, unread);
        }
    }

    // Hashes the file of track index, which the walk of the disc stream did
    // not read whole.
    void hash_track_file(size_t index) {
        const Track &track = layout_.tracks[index];
        TrackDigests digests(threads_ > 1);
        ExtentPass pass;
        pass.digests = &digests;
        pass.failed = [](uint64_t, std::string, bool) {};
        pass.progress = [](uint64_t) {};
        std::string unread;
        if (stored_sector_size(track.type) != 0) {
            run_extent_pass(image_, static_cast<int>(index), track, 0, track.own_sectors, pass,
                            unread);
        }
        store_hashes(index, digests, unread);
    }

    void store_hashes(size_t index, TrackDigests &digests, const std::string &unread) {
        const Track &track = layout_.tracks[index];
        const uint32_t stored_size = stored_sector_size(track.type);
        hashes_[index] = digests.finish(track.own_sectors * stored_size);
        if (stored_size == 0) {
            hashes_[index] = {};
            hashes_[index].failure = "the track's stored sector size is unknown";
        } else if (!unread.empty()) {
            hashes_[index] = {};
            hashes_[index].size = track.own_sectors * stored_size;
            hashes_[index].failure = unread;
        }
    }

    // Below the table: the sectors of each track that fail, and why.
    static void print_failed_sectors(FILE *stream, const std::vector<Findings> &tracks,
                                     const char *title) {
        for (size_t index = 0; index < tracks.size(); index++) {
            const Findings &findings = tracks[index];
            if (findings.failed == 0) {
                continue;
            }
            std::fprintf(stream, "\nTrack %zu, %s:\n", index + 1, title);
            for (const auto &[sector, message] : findings.listed) {
                std::fprintf(stream, "  %llu: %s\n", static_cast<unsigned long long>(sector),
                             printable(message).c_str());
            }
            if (findings.failed > findings.listed.size()) {
                std::fprintf(
                    stream, "  and %llu more\n",
                    static_cast<unsigned long long>(findings.failed - findings.listed.size()));
            }
        }
    }

    // A block failed: find out which of its sectors do. When none does, the
    // read is a recovered one.
    void check_each(uint64_t first, uint64_t count, Findings &findings) {
        bool any_failed = false;
        for (uint64_t sector = first; sector < first + count; sector++) {
            Error error;
            findings.sectors++;
            if (!image_.seek(sector * sector_size, error)) {
                findings.fail(sector, cause_in_words(error));
                any_failed = true;
                continue;
            }
            const int64_t read = image_.read(buffer_.get(), sector_size, error);
            if (read != static_cast<int64_t>(sector_size)) {
                findings.fail(sector, read < 0 ? cause_in_words(error) : "short read");
                any_failed = true;
            }
        }
        if (!any_failed && recovered_reads_++ == 0) {
            first_recovered_ = first * sector_size;
        }
    }

    Image &image_;
    std::vector<Image *> readers_;
    const Layout &layout_;
    std::vector<Findings> tracks_;
    std::vector<Findings> pregaps_; // pregap sectors that fail their checks
    Findings outside_;
    bool check_error_codes_;
    bool hashing_;
    unsigned threads_;
    std::vector<TrackHashes> hashes_; // one per track when hashing
    uint64_t recovered_reads_ = 0;
    uint64_t first_recovered_ = 0;
    // Shared by run() and check_each, which is possible because run() no longer needs the block's
    // contents once the read has failed.
    BlockBuffer buffer_;
};

// The whole report as one JSON object; the layout is empty when the image
// could not be opened.
std::string json_report(const std::string &cue_sheet, const Layout &layout,
                        const Verifier *verifier, const std::vector<TrackHashes> &hashes,
                        const std::vector<std::string> &warnings,
                        const std::optional<Failure> &failure, SheetOutcome outcome,
                        const GameMatch *match = nullptr) {
    JsonWriter json;
    json.begin_object();
    json.key("cue_sheet");
    json.string(cue_sheet);
    json.key("number_of_sectors");
    json.number(layout.media_size / sector_size);
    uint64_t failed = 0;
    if (verifier != nullptr) {
        failed = verifier->write_json(json, hashes);
    } else {
        json.key("tracks");
        json.begin_array();
        json.end_array();
        json.key("outside_tracks");
        json.null();
    }
    json.key("failed_sectors");
    json.number(failed);
    json.key("recovered_reads");
    json.number(verifier != nullptr ? verifier->recovered_reads() : 0);
    json.key("warnings");
    json.begin_array();
    for (const std::string &warning : warnings) {
        json.string(warning);
    }
    json.end_array();
    if (match != nullptr) {
        json.key("datafile");
        write_game_match(json, *match, hashes);
    }
    json.key("ok");
    json.boolean(verifier != nullptr && !failure && failed == 0 && warnings.empty() &&
                 failed_hashes(hashes) == 0 && (match == nullptr || match->ok()));
    json.key("outcome");
    json.string(outcome_name(outcome));
    write_failure_members(json, failure);
    json.end_object();
    return json.text();
}

} // namespace

namespace {

// What every sheet of one verify is checked for.
struct VerifyRun {
    bool json = false;
    bool show_progress = true;
    bool check_error_codes = true;
    bool hashes = false;
    unsigned threads = 1;                    // of the whole run
    unsigned sheet_threads = 1;              // of each sheet's checks and digests
    const DatafileIndex *datafile = nullptr; // with --dat
};

// One sheet of a run: opened, checked, and its report held back until the
// reports of the sheets before it are printed.
struct SheetReport {
    std::string cue_sheet;
    std::unique_ptr<Image> image;                // from its opening to the end of its check
    std::vector<std::unique_ptr<Image>> readers; // more handles, for its threads
    Layout layout;
    std::optional<int> open_status; // the exit status when it does not open
    CapturedOutput output;
    std::string json_text; // with --json: its object
    int status = exit_success;
    SheetOutcome outcome = SheetOutcome::failed_to_read;
};

// The progress line of a run: the bytes of the disc streams checked, counted
// on any thread, drawn only on the run's own thread (the others write
// nothing on standard error).
class RunProgress {
  public:
    explicit RunProgress(bool enabled) : enabled_(enabled) {}

    void start(uint64_t total) { bar_.emplace(total, enabled_); }
    void add(uint64_t bytes) {
        done_ += bytes;
        if (std::this_thread::get_id() == owner_) {
            draw();
        }
    }
    void draw() {
        if (bar_) bar_->update(done_);
    }
    void clear() {
        if (bar_) bar_->clear();
    }
    void finish() {
        if (bar_) bar_->finish();
    }

  private:
    bool enabled_;
    std::optional<ProgressBar> bar_;
    std::atomic<uint64_t> done_{0};
    std::thread::id owner_ = std::this_thread::get_id();
};

// The bytes of the disc streams of the sheets that open, for the progress bar
// of the whole run; opened again when they are verified. What the library
// says about them waits for then.
uint64_t run_size(const std::vector<std::string> &cue_sheets) {
    uint64_t total = 0;
    for (const std::string &cue_sheet : cue_sheets) {
        CapturedOutput unused;
        const CapturedOutput::Scope scope(unused);
        Image image;
        Layout layout;
        if (open_image(cue_sheet, true, image, layout).data_files_open) {
            total += layout.media_size;
        }
    }
    return total;
}

// The threads of -j N: 1 to 256.
std::string parse_threads(const char *argument, unsigned &threads) {
    const std::optional<uint64_t> value = parse_byte_count(argument);
    if (!value || *value < 1 || *value > 256) {
        return std::string("invalid number of threads '") + argument + "': 1 to 256";
    }
    threads = static_cast<unsigned>(*value);
    return "";
}

// Whether the checks of a track of the layout take long enough (a
// millisecond or so) to be worth opening more handles for more threads.
bool worth_more_threads(const Layout &layout) {
    constexpr uint64_t sectors_worth_threads = 1024;
    return std::any_of(layout.tracks.begin(), layout.tracks.end(), [](const Track &track) {
        return has_error_codes(track.type) && track.own_sectors >= sectors_worth_threads;
    });
}

// Opens the sheet, on the run's thread: the opening captures what the
// library writes, which is not safe on several threads at once.
void open_sheet(SheetReport &sheet, const VerifyRun &run) {
    const CapturedOutput::Scope scope(sheet.output);
    sheet.image = std::make_unique<Image>();
    Failure failure;
    sheet.open_status =
        open_for_reading(sheet.cue_sheet, *sheet.image, sheet.layout, nullptr, &failure);
    if (sheet.open_status) {
        sheet.status = *sheet.open_status;
        sheet.image.reset();
        if (run.json) {
            sheet.json_text = json_report(sheet.cue_sheet, Layout{}, nullptr, {}, {}, failure,
                                          SheetOutcome::failed_to_read);
        }
        return;
    }
    // Each further thread of a sheet large enough to share reads through a
    // handle of its own; what the library says while they open was said
    // above, and a handle that does not open leaves its thread out.
    if (!worth_more_threads(sheet.layout)) {
        return;
    }
    CapturedOutput repeated;
    const CapturedOutput::Scope quiet(repeated);
    for (unsigned thread = 1; thread < run.sheet_threads; thread++) {
        auto reader = std::make_unique<Image>();
        Layout layout;
        if (!open_image(sheet.cue_sheet, true, *reader, layout).data_files_open ||
            layout.tracks.size() != sheet.layout.tracks.size()) {
            break;
        }
        sheet.readers.push_back(std::move(reader));
    }
}

// The sheet's failure lines on standard error and its exit status, after
// its report.
int finish_one(const std::string &cue_sheet, const VerifyRun &run, uint64_t failed, size_t unhashed,
               const std::vector<std::string> &warnings, const GameMatch *match) {
    const std::string mismatch = match != nullptr ? game_match_failure(*match, cue_sheet) : "";
    if (failed == 0 && warnings.empty() && unhashed == 0 && mismatch.empty()) {
        return exit_success;
    }
    if (failed > 0) {
        std::string line = counted(failed, "sector", "sectors") + " of " + cue_sheet +
                           " cannot be read or converted";
        if (run.check_error_codes) {
            line += failed == 1 ? " or fails its checks" : " or fail their checks";
        }
        report(line);
    }
    if (unhashed > 0) {
        report("the stored bytes of " + counted(unhashed, "track", "tracks") + " of " + cue_sheet +
               " cannot be read for their hashes");
    }
    if (!mismatch.empty()) {
        report(mismatch);
    }
    if (!warnings.empty()) {
        report("the layout of " + cue_sheet + " has " +
               counted(warnings.size(), "warning", "warnings") +
               (settings().quiet ? "" : ", see above"));
    }
    return exit_failure;
}

// Verifies an open sheet and writes its report into its capture.
int check_sheet(SheetReport &sheet, const VerifyRun &run, RunProgress &progress) {
    const std::string &cue_sheet = sheet.cue_sheet;
    const Layout &layout = sheet.layout;
    const bool hashing = run.hashes || run.datafile != nullptr;
    Error error;
    std::vector<Image *> readers;
    for (const auto &reader : sheet.readers) {
        readers.push_back(reader.get());
    }
    Verifier verifier(*sheet.image, std::move(readers), layout, run.check_error_codes, hashing,
                      run.sheet_threads);
    uint64_t counted_done = 0;
    const bool walked = verifier.run(
        [&](uint64_t done) {
            progress.add(done - counted_done);
            counted_done = done;
        },
        error);
    // What a sheet that stops early leaves out still counts as done.
    progress.add(layout.media_size - std::min(layout.media_size, counted_done));
    if (!walked) {
        const Failure failure = describe("cannot walk the disc stream of " + cue_sheet, error);
        if (run.json) {
            sheet.json_text = json_report(cue_sheet, layout, nullptr, {}, {}, failure,
                                          SheetOutcome::failed_to_read);
        }
        return report(failure);
    }
    // A warning about the layout is a finding as well; the warnings came
    // before the walk.
    const std::vector<std::string> warnings = layout_warnings(layout);
    const std::vector<TrackHashes> &track_hashes = verifier.hashes();
    const size_t unhashed = failed_hashes(track_hashes);
    const uint64_t total = layout.media_size / sector_size;
    const uint64_t failed = verifier.failed_sectors();
    std::optional<GameMatch> match;
    if (run.datafile != nullptr) {
        match = run.datafile->match(track_hashes, cue_sheet);
    }
    if (unhashed > 0) {
        sheet.outcome = SheetOutcome::failed_to_read;
    } else if (match && match->game == nullptr) {
        sheet.outcome = SheetOutcome::unknown;
    } else if (failed > 0 || !warnings.empty() || (match && !match->ok())) {
        sheet.outcome = SheetOutcome::mismatched;
    } else {
        sheet.outcome = SheetOutcome::verified;
    }
    if (run.json) {
        sheet.json_text = json_report(cue_sheet, layout, &verifier, track_hashes, warnings,
                                      std::nullopt, sheet.outcome, match ? &*match : nullptr);
    } else {
        sheet.output.output([&](FILE *out) {
            std::fprintf(out, "Verified %s: %s\n", printable(cue_sheet).c_str(),
                         counted(total, "sector", "sectors").c_str());
            verifier.print(out);
            if (failed == 0) {
                std::fputs(run.check_error_codes
                               ? "Every sector reads and converts, and every raw data sector is "
                                 "sound.\n"
                               : "Every sector reads and converts.\n",
                           out);
            } else {
                std::fprintf(out, "%llu of %s failed.\n", static_cast<unsigned long long>(failed),
                             counted(total, "sector", "sectors").c_str());
            }
            if (const uint64_t recovered = verifier.recovered_reads()) {
                std::fprintf(out, "%s failed and then succeeded sector by sector.\n",
                             counted(recovered, "read", "reads").c_str());
            }
            if (run.hashes) {
                print_track_hashes(out, layout, track_hashes);
            }
            if (match) {
                print_game_match(out, *match, track_hashes);
            }
        });
    }
    if (verifier.recovered_reads() > 0) {
        print_warnings(
            {recovered_reads_warning(verifier.recovered_reads(), verifier.first_recovered())});
    }
    if (match) print_warnings(game_match_warnings(*match, cue_sheet));
    return finish_one(cue_sheet, run, failed, unhashed, warnings, match ? &*match : nullptr);
}

void check_open_sheet(SheetReport &sheet, const VerifyRun &run, RunProgress &progress) {
    const CapturedOutput::Scope scope(sheet.output);
    if (!sheet.open_status) {
        sheet.status = check_sheet(sheet, run, progress);
    }
    sheet.image.reset();
    sheet.readers.clear();
    sheet.layout = {};
}

// The reports of the sheets in their order: as text each after the one
// before, then the summary of several; or as JSON, one object, or an array of
// them for several (each object gives its sheet's outcome, so the summary is
// not repeated in a record of another shape).
int verify_sheets(const std::vector<std::string> &cue_sheets, bool several, VerifyRun &run) {
    std::vector<SheetReport> sheets(cue_sheets.size());
    for (size_t index = 0; index < sheets.size(); index++) {
        sheets[index].cue_sheet = cue_sheets[index];
    }
    // Many small sheets each take a thread of their own, one large sheet
    // takes them all.
    const size_t side_by_side = std::min<size_t>(run.threads, sheets.size());
    run.sheet_threads = std::max(1u, static_cast<unsigned>(run.threads / side_by_side));
    RunProgress progress(run.show_progress && ProgressBar::terminal());
    if (several) {
        progress.start(ProgressBar::terminal() && run.show_progress ? run_size(cue_sheets) : 0);
    }
    VerifySummary summary;
    int status = exit_success;
    std::vector<std::string> objects;
    SideBySide jobs;
    jobs.prepare = [&](size_t index) {
        open_sheet(sheets[index], run);
        if (!several && !sheets[index].open_status) {
            progress.start(sheets[index].layout.media_size);
        }
    };
    jobs.work = [&](size_t index) {
        check_open_sheet(sheets[index], run, progress);
        if (!several) {
            progress.finish();
        }
    };
    jobs.finish = [&](size_t index) {
        SheetReport &sheet = sheets[index];
        progress.clear();
        if (!run.json && index > 0) {
            std::printf("\n");
        }
        sheet.output.print();
        flush_standard_output();
        sheet.output = {};
        status = std::max(status, sheet.status);
        summary.add(sheet.cue_sheet, sheet.outcome);
        // Each object ends with its line end.
        if (!sheet.json_text.empty()) {
            sheet.json_text.pop_back();
            objects.push_back(std::move(sheet.json_text));
        }
        progress.draw();
    };
    jobs.wait = [&] { progress.draw(); };
    run_side_by_side(sheets.size(), static_cast<unsigned>(side_by_side), jobs);
    progress.finish();
    if (run.json) {
        std::string output;
        for (const std::string &object : objects) {
            output += (output.empty() ? "" : ",\n") + object;
        }
        if (several) {
            output = "[" + output + "]";
        }
        output += "\n";
        std::fwrite(output.data(), 1, output.size(), stdout);
    } else if (several) {
        summary.print(stdout);
    }
    flush_standard_output();
    return status;
}

} // namespace

int run_verify(int argc, char **argv) {
    static const CommandSyntax syntax{"verify",     verify_usage, verify_own_options,
                                      verify_notes, "rj:",        verify_options};
    VerifyRun run;
    run.threads = std::clamp(usable_cores(), 1u, 256u);
    bool recursive = false;
    std::string datafile_path;
    std::vector<std::string> operands;
    const auto handle = [&](int id, const char *argument) {
        run.json = run.json || id == option_json;
        run.show_progress = run.show_progress && id != option_no_progress;
        run.check_error_codes = run.check_error_codes && id != option_no_edc;
        run.hashes = run.hashes || id == option_hashes;
        recursive = recursive || id == 'r';
        if (id == option_dat) datafile_path = argument;
        return id == 'j' ? parse_threads(argument, run.threads) : std::string();
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, operands)) {
        return *status;
    }
    // The datafile is read before any image: a datafile that cannot be used
    // stops the command before it writes anything.
    Datafile datafile;
    std::optional<DatafileIndex> index;
    if (!datafile_path.empty()) {
#if KOVRA_TOOL_DATAFILES
        std::string problem;
        if (!read_datafile(datafile_path, datafile, problem)) {
            return report(problem);
        }
        index.emplace(datafile);
        run.datafile = &*index;
#else
        return report("this build of kovra reads no datafiles (--dat): it was built without "
                      "expat and libarchive");
#endif
    }
    std::vector<std::string> cue_sheets = operands;
    int status = exit_success;
    if (recursive) {
        std::vector<std::string> problems;
        cue_sheets = find_cue_sheets(operands, problems);
        for (const std::string &problem : problems) {
            status = report(problem);
        }
        if (cue_sheets.empty()) {
            return report("no cue sheet below " +
                          (operands.size() == 1 ? operands.front() : std::string("the folders")));
        }
    }
    return std::max(status, verify_sheets(cue_sheets, recursive || cue_sheets.size() > 1, run));
}

} // namespace kovra_tool
