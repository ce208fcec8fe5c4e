// SPDX-License-Identifier: MIT
// kovra verify: reads the whole disc stream and reports, per track, whether
// every sector reads and converts, and whether the error codes of every raw
// data sector match.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block.h"
#include "command_line.h"
#include "diagnosis.h"
#include "image.h"
#include "json_writer.h"
#include "progress.h"
#include "sheet_reports.h"
#include "table.h"
#include "text.h"
#include "track_check.h"
#include "track_extent.h"
#include "track_hashes.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr std::string_view verify_usage = R"(Usage: kovra verify [OPTION]... SHEET.cue
Read the whole disc image without writing it anywhere and report, per track,
whether every sector reads from its data file and converts to its 2048 bytes
of user data, and whether every raw data sector (MODE1/2352, MODE2/2352,
MODE2/2336, CD-i) is sound: its sync pattern, header and XA sub-header, its
EDC, and in mode 1 the P and Q parity of its ECC; and that the header
addresses of a 2352-byte data track run in step with their positions (a
duplicated, missing or moved sector is out of step). A failing track names how
many sectors fail, the first of them and what is wrong with it, and the
sectors that fail are listed below the table.
)";

constexpr std::string_view verify_own_options =
    R"(      --json           print exactly one JSON object on standard output
      --no-edc         check only that every sector reads and converts (the
                       sync pattern and the sub-header), not the error codes;
                       faster
      --hashes         also print the size, CRC32, MD5 and SHA-1 of each
                       track's stored bytes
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
stored pregaps are often written without error codes.
Exit status: 0 when every sector passes and the layout has no warning, 1
when a sector fails, the layout has a warning or the image cannot be opened, 2
on a usage error.
)";

enum : int { option_json = 1000, option_no_progress, option_no_edc, option_hashes };

constexpr option verify_options[] = {
    {"json", no_argument, nullptr, option_json},
    {"no-edc", no_argument, nullptr, option_no_edc},
    {"hashes", no_argument, nullptr, option_hashes},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

constexpr uint64_t sectors_per_block = block_size / sector_size;

// Failed sectors of one track, or of the sectors outside every track
// (lead-outs and gaps).
struct Findings {
    static constexpr size_t listed_limit = 20;

    uint64_t sectors = 0;
    uint64_t failed = 0;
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
    // with their error codes instead of through the disc stream. Each sector
    // is reported under the track whose own extent holds it.
    Verifier(Image &image, const Layout &layout, bool check_error_codes)
        : image_(image), layout_(layout), tracks_(layout.tracks.size()),
          pregaps_(layout.tracks.size()), check_error_codes_(check_error_codes),
          buffer_(make_block_buffer()) {}

    // Reads every sector; false when the stream could not be walked at all.
    bool run(ProgressBar &progress, Error &error) {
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
            if (checked(track)) {
                check_extent(index, begin, end, progress);
            } else if (!walk_stream(begin, end, tracks_[index], progress, error)) {
                return false;
            }
            sector = end;
        }
        return walk_stream(sector, total, outside_, progress, error);
    }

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
    bool walk_stream(uint64_t begin, uint64_t end, Findings &findings, ProgressBar &progress,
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
            progress.update(sector * sector_size);
        }
        return true;
    }

    // Checks the raw sectors of the disc sectors begin .. end - 1 of the
    // extent of track index: its pregap's failing checks are findings of
    // their own; an unreadable sector is a failure of the track.
    void check_extent(size_t index, uint64_t begin, uint64_t end, ProgressBar &progress) {
        const Track &track = layout_.tracks[index];
        const uint64_t pregap_end = track.first_sector + std::min(track.pregap, track.own_sectors);
        Findings &findings = tracks_[index];
        findings.sectors += end - begin;
        check_track_sectors(
            image_, static_cast<int>(index), track, begin - track.first_sector, end - begin,
            [&](uint64_t sector, std::string reason, bool unreadable) {
                (sector < pregap_end && !unreadable ? pregaps_[index] : findings)
                    .fail(sector, std::move(reason));
            },
            [&](uint64_t sectors) { progress.update((begin + sectors) * sector_size); });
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

    // A block failed: find out which of its sectors do.
    void check_each(uint64_t first, uint64_t count, Findings &findings) {
        for (uint64_t sector = first; sector < first + count; sector++) {
            Error error;
            findings.sectors++;
            if (!image_.seek(sector * sector_size, error)) {
                findings.fail(sector, cause_in_words(error));
                continue;
            }
            const int64_t read = image_.read(buffer_.get(), sector_size, error);
            if (read != static_cast<int64_t>(sector_size)) {
                findings.fail(sector, read < 0 ? cause_in_words(error) : "short read");
            }
        }
    }

    Image &image_;
    const Layout &layout_;
    std::vector<Findings> tracks_;
    std::vector<Findings> pregaps_; // pregap sectors that fail their checks
    Findings outside_;
    bool check_error_codes_;
    BlockBuffer buffer_;
};

// The whole report as one JSON object; the layout is empty when the image
// could not be opened.
std::string json_report(const std::string &cue_sheet, const Layout &layout,
                        const Verifier *verifier, const std::vector<TrackHashes> &hashes,
                        const std::vector<std::string> &warnings,
                        const std::optional<Failure> &failure) {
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
    json.key("warnings");
    json.begin_array();
    for (const std::string &warning : warnings) {
        json.string(warning);
    }
    json.end_array();
    json.key("ok");
    json.boolean(verifier != nullptr && !failure && failed == 0 && warnings.empty() &&
                 failed_hashes(hashes) == 0);
    write_failure_members(json, failure);
    json.end_object();
    return json.text();
}

} // namespace

namespace {

// The report of one cue sheet: printed as text, or as JSON in json_text.
int verify_one(const std::string &cue_sheet, bool json, bool show_progress, bool check_error_codes,
               bool hashes, std::string &json_text);

} // namespace

int run_verify(int argc, char **argv) {
    static const CommandSyntax syntax{"verify",     verify_usage, verify_own_options,
                                      verify_notes, "",           verify_options};
    bool show_progress = true;
    bool json = false;
    bool check_error_codes = true;
    bool hashes = false;
    std::vector<std::string> cue_sheets;
    const auto handle = [&](int id, const char *) {
        json = json || id == option_json;
        show_progress = show_progress && id != option_no_progress;
        check_error_codes = check_error_codes && id != option_no_edc;
        hashes = hashes || id == option_hashes;
        return std::string();
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheets)) {
        return *status;
    }
    return report_each_sheet(
        cue_sheets, json, [&](const std::string &cue_sheet, std::string &json_text) {
            return verify_one(cue_sheet, json, show_progress, check_error_codes, hashes, json_text);
        });
}

namespace {

int verify_one(const std::string &cue_sheet, bool json, bool show_progress, bool check_error_codes,
               bool hashes, std::string &json_text) {

    Image image;
    Layout layout;
    Failure open_failure;
    if (const auto status = open_for_reading(cue_sheet, image, layout, nullptr, &open_failure)) {
        if (json) {
            json_text = json_report(cue_sheet, Layout{}, nullptr, {}, {}, open_failure);
        }
        return *status;
    }
    Error error;
    Verifier verifier(image, layout, check_error_codes);
    {
        ProgressBar progress(layout.media_size, show_progress && ProgressBar::terminal());
        if (!verifier.run(progress, error)) {
            progress.finish();
            const Failure failure = describe("cannot walk the disc stream of " + cue_sheet, error);
            if (json) {
                json_text = json_report(cue_sheet, layout, nullptr, {}, {}, failure);
            }
            return report(failure);
        }
    }
    // A warning about the layout is a finding as well; the warnings came
    // before the walk.
    const std::vector<std::string> warnings = layout_warnings(layout);
    std::vector<TrackHashes> track_hashes;
    if (hashes) {
        flush_standard_output();
        track_hashes = hash_tracks(image, layout, show_progress);
    }
    const size_t unhashed = failed_hashes(track_hashes);
    const uint64_t total = layout.media_size / sector_size;
    const uint64_t failed = verifier.failed_sectors();
    if (json) {
        json_text = json_report(cue_sheet, layout, &verifier, track_hashes, warnings, std::nullopt);
    } else {
        std::printf("Verified %s: %s\n", printable(cue_sheet).c_str(),
                    counted(total, "sector", "sectors").c_str());
        verifier.print(stdout);
        if (failed == 0) {
            std::printf(check_error_codes
                            ? "Every sector reads and converts, and every raw data sector is "
                              "sound.\n"
                            : "Every sector reads and converts.\n");
        } else {
            std::printf("%llu of %s failed.\n", static_cast<unsigned long long>(failed),
                        counted(total, "sector", "sectors").c_str());
        }
        if (hashes) {
            print_track_hashes(stdout, layout, track_hashes);
        }
    }
    if (failed == 0 && warnings.empty() && unhashed == 0) {
        return exit_success;
    }
    flush_standard_output();
    if (failed > 0) {
        std::string line = counted(failed, "sector", "sectors") + " of " + cue_sheet +
                           " cannot be read or converted";
        if (check_error_codes) {
            line += failed == 1 ? " or fails its checks" : " or fail their checks";
        }
        report(line);
    }
    if (unhashed > 0) {
        report("the stored bytes of " + counted(unhashed, "track", "tracks") + " of " + cue_sheet +
               " cannot be read for their hashes");
    }
    if (!warnings.empty()) {
        report("the layout of " + cue_sheet + " has " +
               counted(warnings.size(), "warning", "warnings") +
               (settings().quiet ? "" : ", see above"));
    }
    return exit_failure;
}

} // namespace

} // namespace kovra_tool
