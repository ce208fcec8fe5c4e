// kovra verify: reads the whole disc stream and reports, per track, whether
// every sector reads and converts, and whether the error codes of every raw
// data sector match.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "diagnosis.h"
#include "image.h"
#include "progress.h"
#include "table.h"
#include "text.h"
#include "track_check.h"
#include "track_hashes.h"

namespace kovra_tool {

namespace {

constexpr std::string_view verify_help = R"(Usage: kovra verify [OPTION]... SHEET.cue
Read the whole disc image without writing it anywhere and report, per track,
whether every sector reads from its data file and converts to its 2048 bytes
of user data, and whether every raw data sector (MODE1/2352, MODE2/2352,
MODE2/2336, CD-i) is sound: its sync pattern, header and XA sub-header, its
EDC, and in mode 1 the P and Q parity of its ECC. A failing track names how
many sectors fail, the first of them and what is wrong with it, and the
sectors that fail are listed below the table.

      --no-edc       check only that every sector reads and converts (the
                     sync pattern and the sub-header), not the error codes;
                     faster
      --hashes       also print the size, CRC32, MD5 and SHA-1 of each
                     track's stored bytes
      --no-progress  do not show the progress bar
  -h, --help         show this help
  -V, --version      show the version

Sector numbers count in the disc stream, from the start of the first data
file. Warnings on standard error name what the layout leaves out of the disc
stream: a track of 0 sectors, a data file that no track covers, trailing
bytes of the last data file that are not a whole stored sector.
Exit status: 0 when every sector passes and the layout has no warning, 1
when a sector fails, the layout has a warning or the image cannot be opened, 2
on a usage error.
)";

enum : int { option_no_progress = 1000, option_no_edc, option_hashes };

constexpr option verify_options[] = {
    {"no-edc", no_argument, nullptr, option_no_edc},
    {"hashes", no_argument, nullptr, option_hashes},
    {"no-progress", no_argument, nullptr, option_no_progress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr uint64_t sectors_per_block = 2048;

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
    std::string result() const {
        if (failed == 0) {
            return "ok";
        }
        return std::to_string(failed) + (failed == 1 ? " sector failed" : " sectors failed") +
               ", first " + std::to_string(first_failed) + ": " + first_message;
    }
};

class Verifier {
  public:
    // With check_error_codes the raw data tracks are checked sector by sector
    // with their error codes instead of through the disc stream.
    Verifier(Image &image, const Layout &layout, bool check_error_codes)
        : image_(image), layout_(layout), tracks_(layout.tracks.size()),
          check_error_codes_(check_error_codes),
          buffer_(new unsigned char[sectors_per_block * sector_size]) {}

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

    // The per-track report; returns the number of failed sectors.
    uint64_t print(FILE *stream) const {
        Table table({{"Track", true},
                     {"Type", false},
                     {"Start", true},
                     {"Sectors", true},
                     {"Result", false}});
        uint64_t failed = outside_.failed;
        for (size_t index = 0; index < tracks_.size(); index++) {
            const Track &track = layout_.tracks[index];
            table.add({std::to_string(index + 1), std::string(track_type_name(track.type)),
                       std::to_string(track.start_sector), std::to_string(tracks_[index].sectors),
                       tracks_[index].result()});
            failed += tracks_[index].failed;
        }
        if (outside_.sectors > 0) {
            table.add(
                {"-", "outside tracks", "", std::to_string(outside_.sectors), outside_.result()});
        }
        table.print(stream);
        print_failed_sectors(stream);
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

    // Checks the raw sectors of a track; returns the disc sector after it.
    uint64_t check_track(size_t index, ProgressBar &progress) {
        const Track &track = layout_.tracks[index];
        Findings &findings = tracks_[index];
        findings.sectors = track.number_of_sectors;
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
                findings.fail(sector, error.innermost());
                continue;
            }
            const int64_t read = image_.read(buffer_.get(), sector_size, error);
            if (read != static_cast<int64_t>(sector_size)) {
                findings.fail(sector, read < 0 ? error.innermost() : "short read");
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
    std::unique_ptr<unsigned char[]> buffer_;
};

} // namespace

int run_verify(int argc, char **argv) {
    static const CommandSyntax syntax{"verify", verify_help, "hV", verify_options};
    bool show_progress = true;
    bool check_error_codes = true;
    bool hashes = false;
    std::string cue_sheet;
    const auto handle = [&](int id, const char *) {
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
    if (const auto status = open_for_reading(cue_sheet, image, layout)) return *status;
    Error error;
    Verifier verifier(image, layout, check_error_codes);
    {
        ProgressBar progress(layout.media_size, show_progress && ProgressBar::terminal());
        if (!verifier.run(progress, error)) {
            progress.finish();
            return report("cannot walk the disc stream of " + cue_sheet, error);
        }
    }
    const uint64_t total = layout.media_size / sector_size;
    std::printf("Verified %s: %llu sectors\n", printable(cue_sheet).c_str(),
                static_cast<unsigned long long>(total));
    const uint64_t failed = verifier.print(stdout);
    if (failed == 0) {
        std::printf(check_error_codes
                        ? "Every sector reads and converts, and every raw data sector is sound.\n"
                        : "Every sector reads and converts.\n");
    } else {
        std::printf("%llu of %llu sectors failed.\n", static_cast<unsigned long long>(failed),
                    static_cast<unsigned long long>(total));
    }
    size_t unhashed = 0;
    if (hashes) {
        std::fflush(stdout);
        const std::vector<TrackHashes> track_hashes = hash_tracks(image, layout, show_progress);
        print_track_hashes(stdout, layout, track_hashes);
        unhashed = failed_hashes(track_hashes);
    }
    // A warning about the layout is a finding as well; the warnings came
    // before the walk.
    const size_t warnings = layout_warnings(layout).size();
    if (failed == 0 && warnings == 0 && unhashed == 0) {
        return exit_success;
    }
    std::fflush(stdout);
    if (failed > 0) {
        report(std::to_string(failed) + (failed == 1 ? " sector of " : " sectors of ") + cue_sheet +
               (check_error_codes ? " cannot be read or converted or fail their checks"
                                  : " cannot be read or converted"));
    }
    if (unhashed > 0) {
        report("the stored bytes of " + std::to_string(unhashed) +
               (unhashed == 1 ? " track" : " tracks") + " of " + cue_sheet +
               " cannot be read for their hashes");
    }
    if (warnings > 0) {
        report("the layout of " + cue_sheet + " has " + std::to_string(warnings) +
               (warnings == 1 ? " warning" : " warnings") + ", see above");
    }
    return exit_failure;
}

} // namespace kovra_tool
