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
#include "json_writer.h"
#include "progress.h"
#include "table.h"
#include "text.h"

namespace kovra_tool {

namespace {

constexpr std::string_view verify_usage = R"(Usage: kovra verify [OPTION]... SHEET.cue
Read the whole disc stream of a disc image without writing it anywhere and
report, per track, whether every sector reads from its data file and converts
to its 2048 bytes of user data (sync pattern and sub-header checks).
)";

constexpr std::string_view verify_own_options =
    R"(      --json           print exactly one JSON object on standard output
      --no-progress    do not show the progress bar
)";

constexpr std::string_view verify_notes =
    R"(Warnings on standard error name what the layout leaves out of the disc stream:
a track of 0 sectors, a data file that no track covers, trailing bytes of the
last data file that are not a whole stored sector.
Exit status: 0 when every sector converts and the layout has no warning, 1
when a sector fails, the layout has a warning or the image cannot be opened, 2
on a usage error.
)";

enum : int { option_json = 1000, option_no_progress };

constexpr option verify_options[] = {
    {"json", no_argument, nullptr, option_json},
    {"no-progress", no_argument, nullptr, option_no_progress},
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

    uint64_t failed_sectors() const {
        uint64_t failed = outside_.failed;
        for (const Findings &findings : tracks_) {
            failed += findings.failed;
        }
        return failed;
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

    // The per-track report as members of a JSON object; returns the number
    // of failed sectors.
    uint64_t write_json(JsonWriter &json) const {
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
    std::unique_ptr<unsigned char[]> buffer_;
};

// The whole report as one JSON object; the layout is empty when the image
// could not be opened.
void print_json(const std::string &cue_sheet, const Layout &layout, const Verifier *verifier,
                const std::vector<std::string> &warnings, const std::optional<Failure> &failure) {
    JsonWriter json;
    json.begin_object();
    json.key("cue_sheet");
    json.string(cue_sheet);
    json.key("number_of_sectors");
    json.number(layout.media_size / sector_size);
    uint64_t failed = 0;
    if (verifier != nullptr) {
        failed = verifier->write_json(json);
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
    json.boolean(verifier != nullptr && !failure && failed == 0 && warnings.empty());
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
    std::string cue_sheet;
    const auto handle = [&](int id, const char *) {
        json = json || id == option_json;
        show_progress = show_progress && id != option_no_progress;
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
            print_json(cue_sheet, Layout{}, nullptr, {}, open_failure);
        }
        return *status;
    }
    Error error;
    Verifier verifier(image, layout);
    {
        ProgressBar progress(layout.media_size,
                             show_progress && !settings().quiet && ProgressBar::terminal());
        if (!verifier.run(progress, error)) {
            progress.finish();
            const Failure failure = describe("cannot walk the disc stream of " + cue_sheet, error);
            if (json) {
                print_json(cue_sheet, layout, nullptr, {}, failure);
            }
            return report(failure);
        }
    }
    // A warning about the layout is a finding as well; the warnings came
    // before the walk.
    const std::vector<std::string> warnings = layout_warnings(layout);
    const uint64_t total = layout.media_size / sector_size;
    uint64_t failed = 0;
    if (json) {
        print_json(cue_sheet, layout, &verifier, warnings, std::nullopt);
        failed = verifier.failed_sectors();
    } else {
        std::printf("Verified %s: %llu sectors\n", printable(cue_sheet).c_str(),
                    static_cast<unsigned long long>(total));
        failed = verifier.print(stdout);
        if (failed == 0) {
            std::printf("Every sector reads and converts.\n");
        } else {
            std::printf("%llu of %llu sectors failed.\n", static_cast<unsigned long long>(failed),
                        static_cast<unsigned long long>(total));
        }
    }
    if (failed == 0 && warnings.empty()) {
        return exit_success;
    }
    std::fflush(stdout);
    if (failed > 0) {
        report(std::to_string(failed) + (failed == 1 ? " sector of " : " sectors of ") + cue_sheet +
               " cannot be read or converted");
    }
    if (!warnings.empty()) {
        report("the layout of " + cue_sheet + " has " + std::to_string(warnings.size()) +
               (warnings.size() == 1 ? " warning" : " warnings") +
               (settings().quiet ? "" : ", see above"));
    }
    return exit_failure;
}

} // namespace kovra_tool
