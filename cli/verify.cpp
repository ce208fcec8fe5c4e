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
#include "table.h"
#include "text.h"
#include "track_check.h"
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
the last data file that are not a whole stored sector. Pregap sectors (INDEX
00 to INDEX 01) read as their own track's: audio as zeros, data unverified.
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
    // with their error codes instead of through the disc stream.
    Verifier(Image &image, const Layout &layout, bool check_error_codes)
        : image_(image), layout_(layout), tracks_(layout.tracks.size()),
          check_error_codes_(check_error_codes), buffer_(make_block_buffer()) {}

    // Reads every sector; false when the stream could not be walked at all.
    bool run(ProgressBar &progress, Error &error) {
        const uint64_t total = layout_.media_size / sector_size;
        size_t next_checked = next_checked_track(0);
        for (uint64_t sector = 0; sector < total;) {
            uint64_t count = std::min(sectors_per_block, total - sector);
            if (next_checked < layout_.tracks.size()) {
                const Track &checked = layout_.tracks[next_checked];
                if (sector >= checked.start_sector) {
                    sector = std::max(sector, check_track(next_checked, progress));
                    next_checked = next_checked_track(next_checked + 1);
                    continue;
                }
                count = std::min(count, checked.start_sector - sector);
            }
            if (!image_.seek(sector * sector_size, error)) {
                return false;
            }
            const auto size = static_cast<size_t>(count * sector_size);
            if (image_.read(buffer_.get(), size, error) == static_cast<int64_t>(size)) {
                for (uint64_t index = 0; index < count; index++) {
                    findings_of(sector + index).sectors++;
                }
            } else {
                check_each(sector, count);
            }
            sector += count;
            progress.update(sector * sector_size);
        }
        return true;
    }

    uint64_t failed_sectors() const {
        uint64_t failed = outside_.failed;
        for (const Findings &findings : tracks_) {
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
                     {"Result", false}});
        for (size_t index = 0; index < tracks_.size(); index++) {
            const Track &track = layout_.tracks[index];
            table.add({std::to_string(index + 1), std::string(track_type_name(track.type)),
                       std::to_string(track.start_sector), std::to_string(tracks_[index].sectors),
                       tracks_[index].result()});
        }
        if (outside_.sectors > 0) {
            table.add(
                {"-", "outside tracks", "", std::to_string(outside_.sectors), outside_.result()});
        }
        table.print(stream);
        print_failed_sectors(stream);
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
            tracks_[index].write_json(json);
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
    // The first track from index on whose sectors are checked with their
    // error codes; the number of tracks when there is none.
    size_t next_checked_track(size_t index) const {
        while (index < layout_.tracks.size() &&
               !(check_error_codes_ && has_error_codes(layout_.tracks[index].type) &&
                 layout_.tracks[index].number_of_sectors > 0)) {
            index++;
        }
        return index;
    }

    // Checks the raw sectors of a track up to the pregap of the next track,
    // which the disc stream reads as the next track's; returns the disc
    // sector after them.
    uint64_t check_track(size_t index, ProgressBar &progress) {
        Track track = layout_.tracks[index];
        if (index + 1 < layout_.tracks.size()) {
            const Track &next = layout_.tracks[index + 1];
            const uint64_t pregap = next.start_sector - next.pregap_sectors;
            const uint64_t end = track.start_sector + track.number_of_sectors;
            if (next.pregap_sectors != 0 && pregap < end &&
                next.start_sector > track.start_sector) {
                track.number_of_sectors = std::max(pregap, track.start_sector) - track.start_sector;
            }
        }
        Findings &findings = tracks_[index];
        findings.sectors += track.number_of_sectors;
        check_track_sectors(
            image_, static_cast<int>(index), track,
            [&](uint64_t sector, std::string reason) { findings.fail(sector, std::move(reason)); },
            [&](uint64_t sectors) {
                progress.update((track.start_sector + sectors) * sector_size);
            });
        return track.start_sector + track.number_of_sectors;
    }

    // Below the table: the sectors of each track that fail, and why.
    void print_failed_sectors(FILE *stream) const {
        for (size_t index = 0; index < tracks_.size(); index++) {
            const Findings &findings = tracks_[index];
            if (findings.failed == 0) {
                continue;
            }
            std::fprintf(stream, "\nTrack %zu, failed sectors:\n", index + 1);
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
    void check_each(uint64_t first, uint64_t count) {
        for (uint64_t sector = first; sector < first + count; sector++) {
            Error error;
            Findings &findings = findings_of(sector);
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

    Findings &findings_of(uint64_t sector) {
        const auto &tracks = layout_.tracks;
        // The last track that starts at or before the sector.
        const auto after = std::upper_bound(
            tracks.begin(), tracks.end(), sector,
            [](uint64_t value, const Track &track) { return value < track.start_sector; });
        if (after != tracks.begin()) {
            const auto index = static_cast<size_t>(after - tracks.begin()) - 1;
            if (sector < tracks[index].start_sector + tracks[index].number_of_sectors) {
                return tracks_[index];
            }
        }
        return outside_;
    }

    Image &image_;
    const Layout &layout_;
    std::vector<Findings> tracks_;
    Findings outside_;
    bool check_error_codes_;
    BlockBuffer buffer_;
};

// The whole report as one JSON object; the layout is empty when the image
// could not be opened.
void print_json(const std::string &cue_sheet, const Layout &layout, const Verifier *verifier,
                const std::vector<TrackHashes> &hashes, const std::vector<std::string> &warnings,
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
    const std::string text = json.text();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int run_verify(int argc, char **argv) {
    static const CommandSyntax syntax{"verify",     verify_usage, verify_own_options,
                                      verify_notes, "",           verify_options};
    bool show_progress = true;
    bool json = false;
    bool check_error_codes = true;
    bool hashes = false;
    std::string cue_sheet;
    const auto handle = [&](int id, const char *) {
        json = json || id == option_json;
        show_progress = show_progress && id != option_no_progress;
        check_error_codes = check_error_codes && id != option_no_edc;
        hashes = hashes || id == option_hashes;
        return std::string();
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheet)) {
        return *status;
    }

    Image image;
    Layout layout;
    Failure open_failure;
    if (const auto status = open_for_reading(cue_sheet, image, layout, nullptr, &open_failure)) {
        if (json) {
            print_json(cue_sheet, Layout{}, nullptr, {}, {}, open_failure);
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
                print_json(cue_sheet, layout, nullptr, {}, {}, failure);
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
        print_json(cue_sheet, layout, &verifier, track_hashes, warnings, std::nullopt);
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

} // namespace kovra_tool
