// kovra verify: reads the whole disc stream and reports, per track, whether
// every sector reads and converts.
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

namespace kovra_tool {

namespace {

constexpr std::string_view verify_help = R"(Usage: kovra verify [OPTION]... SHEET.cue
Read the whole disc stream of a disc image without writing it anywhere and
report, per track, whether every sector reads from its data file and converts
to its 2048 bytes of user data (sync pattern and sub-header checks).

      --no-progress  do not show the progress bar
  -h, --help         show this help
  -V, --version      show the version

Warnings on standard error name what the layout leaves out of the disc stream:
a track of 0 sectors, a data file that no track covers or that the stream
reads only in part, trailing bytes of the last data file that are not a whole
stored sector. Pregap sectors (INDEX 00 to INDEX 01) read as their own track's:
audio as zeros, data unverified.
Exit status: 0 when every sector converts and the layout has no warning, 1
when a sector fails, the layout has a warning or the image cannot be opened, 2
on a usage error.
)";

enum : int { option_no_progress = 1000 };

constexpr option verify_options[] = {
    {"no-progress", no_argument, nullptr, option_no_progress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

constexpr uint64_t sectors_per_block = 2048;

// Failed sectors of one track, or of the sectors outside every track
// (lead-outs and gaps).
struct Findings {
    uint64_t sectors = 0;
    uint64_t failed = 0;
    uint64_t first_failed = 0;
    std::string first_message;

    void fail(uint64_t sector, std::string message) {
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
    Verifier(Image &image, const Layout &layout)
        : image_(image), layout_(layout), tracks_(layout.tracks.size()),
          buffer_(new unsigned char[sectors_per_block * sector_size]) {}

    // Reads every sector; false when the stream could not be walked at all.
    bool run(ProgressBar &progress, Error &error) {
        const uint64_t total = layout_.media_size / sector_size;
        for (uint64_t sector = 0; sector < total; sector += sectors_per_block) {
            const uint64_t count = std::min(sectors_per_block, total - sector);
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
            progress.update((sector + count) * sector_size);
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
        return failed;
    }

  private:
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
    std::unique_ptr<unsigned char[]> buffer_;
};

} // namespace

int run_verify(int argc, char **argv) {
    static const CommandSyntax syntax{"verify", verify_help, "hV", verify_options};
    bool show_progress = true;
    std::string cue_sheet;
    const auto handle = [&](int, const char *) {
        show_progress = false;
        return std::string();
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheet)) {
        return *status;
    }

    Image image;
    Layout layout;
    if (const auto status = open_for_reading(cue_sheet, image, layout)) return *status;
    Error error;
    Verifier verifier(image, layout);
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
        std::printf("Every sector reads and converts.\n");
    } else {
        std::printf("%llu of %llu sectors failed.\n", static_cast<unsigned long long>(failed),
                    static_cast<unsigned long long>(total));
    }
    // A warning about the layout is a finding as well; the warnings came
    // before the walk.
    const size_t warnings = layout_warnings(layout).size();
    if (failed == 0 && warnings == 0) {
        return exit_success;
    }
    std::fflush(stdout);
    if (failed > 0) {
        report(std::to_string(failed) + (failed == 1 ? " sector of " : " sectors of ") + cue_sheet +
               " cannot be read or converted");
    }
    if (warnings > 0) {
        report("the layout of " + cue_sheet + " has " + std::to_string(warnings) +
               (warnings == 1 ? " warning" : " warnings") + ", see above");
    }
    return exit_failure;
}

} // namespace kovra_tool
