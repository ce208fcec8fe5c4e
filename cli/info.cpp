// SPDX-License-Identifier: MIT
// kovra info: the layout of a disc image as text or as one JSON object.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "diagnosis.h"
#include "image.h"
#include "json_writer.h"
#include "sheet_metadata.h"
#include "sheet_reports.h"
#include "table.h"
#include "text.h"
#include "track_extent.h"
#include "track_hashes.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr std::string_view info_usage = R"(Usage: kovra info [OPTION]... SHEET.cue
Show the layout of a disc image: its data files, sessions, tracks and
lead-outs, and the size of its disc stream of 2048-byte sectors; and what the
cue sheet says beyond the layout: the disc's title and performer, each track's
ISRC, flags and title (in --json every CD-TEXT value, CATALOG, CDTEXTFILE,
INDEX and remark).
)";

constexpr std::string_view info_own_options =
    R"(      --json           print exactly one JSON object on standard output
      --hashes         also read every track's stored bytes and show their
                       size, CRC32, MD5 and SHA-1 (in --json as the member
                       "hashes" of each track)
      --no-progress    do not show the progress bar of --hashes
      --no-data-files  show the layout straight from the cue sheet without
                       opening the data files; the last track and the last
                       session then have no length yet and the disc stream's
                       size is 0
)";

constexpr std::string_view info_notes =
    R"(Sector numbers and MSF positions are those of the disc stream. With several
FILEs the cue sheet's positions count from the start of the first data file,
or from the start of each FILE's own data file when only that fits the sizes
of the data files; the "Positions" line (the "positions" member of --json:
"absolute" or "per-file") names the reading. Without the data files the
positions are read from the start of the first data file. A track of 0
sectors, a data file that no track covers or that the disc stream reads only
in part, and trailing bytes of the last data file that are not a whole stored
sector, are warned about on standard error (and listed in the "warnings"
member of --json), after what the lenient reading assumed.
Exit status: 0 on success, warnings included; 1 when the cue sheet or a data
file cannot be opened (the layout that could be read is still shown, and with
--json the "message" member holds the failure and "error" the library's
messages); 2 on a usage error.
)";

// The numbers start above the range of a character, so that an option with only a long name cannot
// be mistaken for a short option's letter. run_info compares them in its option handler.
enum : int { option_json = 1000, option_no_data_files, option_hashes, option_no_progress };

constexpr option info_options[] = {
    {"json", no_argument, nullptr, option_json},
    {"no-data-files", no_argument, nullptr, option_no_data_files},
    {"hashes", no_argument, nullptr, option_hashes},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

// Writes the key and its array even when ranges is empty, so a reader of the JSON finds the member
// in each case.
void write_range_list(JsonWriter &json, std::string_view name,
                      const std::vector<SectorRange> &ranges) {
    json.key(name);
    json.begin_array();
    for (const SectorRange &range : ranges) {
        json.begin_object();
        json.key("start_sector");
        json.number(range.start_sector);
        json.key("number_of_sectors");
        json.number(range.number_of_sectors);
        json.end_object();
    }
    json.end_array();
}

// How the library read the positions of the cue sheet, as it says: with
// several data files, the layout as parsed (positions from the start of the
// first data file) is laid out anew per data file when only that fits the
// data files.
enum class Positions { absolute, per_file };

Positions positions_of(const Image &image) {
    return image.positions_reading() == KOVRA_POSITIONS_PER_DATA_FILE ? Positions::per_file
                                                                      : Positions::absolute;
}

std::string write_json(const std::string &cue_sheet, const Layout &layout,
                       const SheetMetadata &metadata, Positions positions,
                       const std::vector<std::string> &warnings,
                       const std::optional<Failure> &failure,
                       const std::vector<TrackHashes> &hashes) {
    JsonWriter json;
    json.begin_object();
    json.key("cue_sheet");
    json.string(cue_sheet);
    json.key("positions");
    json.string(positions == Positions::per_file ? "per-file" : "absolute");
    json.key("disc");
    json.begin_object();
    write_disc_metadata(json, metadata);
    json.end_object();
    json.key("data_files");
    json.begin_array();
    for (size_t index = 0; index < layout.data_files.size(); index++) {
        const DataFile &data_file = layout.data_files[index];
        json.begin_object();
        json.key("index");
        json.number(static_cast<uint64_t>(index));
        json.key("name");
        json.string(data_file.name);
        json.key("type");
        json.number(static_cast<uint64_t>(data_file.type));
        json.key("type_name");
        json.string(file_type_name(data_file.type));
        json.key("path");
        json.string(data_file.path);
        json.key("size");
        if (data_file.size) {
            json.number(*data_file.size);
        } else {
            json.null();
        }
        json.key("decoded");
        if (data_file.decoded_codec != 0) {
            json.begin_object();
            json.key("codec");
            json.string(decoded_codec_name(data_file.decoded_codec));
            json.key("samples");
            json.number(data_file.decoded_samples);
            json.end_object();
        } else {
            json.null();
        }
        json.end_object();
    }
    json.end_array();
    write_range_list(json, "sessions", layout.sessions);
    write_range_list(json, "lead_outs", layout.lead_outs);
    json.key("tracks");
    json.begin_array();
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        const Track &track = layout.tracks[index];
        json.begin_object();
        json.key("number");
        json.number(static_cast<uint64_t>(index + 1));
        json.key("start_sector");
        json.number(track.start_sector);
        json.key("number_of_sectors");
        json.number(track.number_of_sectors);
        json.key("type");
        json.number(static_cast<uint64_t>(track.type));
        json.key("type_name");
        json.string(track_type_name(track.type));
        json.key("msf");
        json.string(msf(track.start_sector));
        json.key("data_file_index");
        json.number(static_cast<int64_t>(track.data_file_index));
        json.key("data_file_start_sector");
        json.number(track.data_file_start_sector);
        write_extent_members(json, track);
        if (index < metadata.tracks.size()) write_track_metadata(json, metadata.tracks[index]);
        if (index < hashes.size()) {
            json.key("hashes");
            write_track_hashes(json, hashes[index]);
        }
        json.end_object();
    }
    json.end_array();
    json.key("bytes_per_sector");
    json.number(sector_size);
    json.key("number_of_sectors");
    json.number(layout.number_of_sectors);
    json.key("media_size");
    json.number(layout.media_size);
    json.key("warnings");
    json.begin_array();
    for (const std::string &warning : warnings) {
        json.string(warning);
    }
    json.end_array();
    write_failure_members(json, failure);
    json.end_object();
    return json.text();
}

void print_ranges(std::string_view title, std::string_view heading,
                  const std::vector<SectorRange> &ranges) {
    // The precision passes the length of the view, which need not end in a zero character. The
    // line is left open: "none" completes it, or a line break before the table.
    std::printf("\n%.*s:", static_cast<int>(title.size()), title.data());
    if (ranges.empty()) {
        std::printf(" none\n");
        return;
    }
    std::printf("\n");
    Table table({{std::string(heading), true}, {"Start", true}, {"Sectors", true}});
    for (size_t index = 0; index < ranges.size(); index++) {
        // Sessions and lead-outs are counted from 1 for display, like the tracks.
        table.add({std::to_string(index + 1), std::to_string(ranges[index].start_sector),
                   std::to_string(ranges[index].number_of_sectors)});
    }
    table.print(stdout);
}

// The data files of encoded audio: their codec and decoded length, in
// samples and as the MSF of the sectors they fill.
void print_decoded(const std::vector<DataFile> &data_files) {
    Table table({{"Index", true}, {"Codec", false}, {"Samples", true}, {"Length", false}});
    bool any = false;
    for (size_t index = 0; index < data_files.size(); index++) {
        const DataFile &data_file = data_files[index];
        if (data_file.decoded_codec == 0) continue;
        any = true;
        table.add({std::to_string(index), std::string(decoded_codec_name(data_file.decoded_codec)),
                   std::to_string(data_file.decoded_samples),
                   msf((data_file.decoded_samples + 587) / 588)});
    }
    if (!any) return;
    std::printf("\nDecoded data files (16-bit stereo at 44100 Hz, 588 samples a sector):\n");
    table.print(stdout);
}

// The track table's columns of the sheet's metadata that some track has: its
// ISRC, its FLAGS and its title.
struct MetadataColumns {
    bool isrc = false;
    bool flags = false;
    bool title = false;
};

MetadataColumns metadata_columns(const SheetMetadata &metadata) {
    MetadataColumns columns;
    for (const TrackMetadata &track : metadata.tracks) {
        columns.isrc = columns.isrc || track.isrc.has_value();
        columns.flags = columns.flags || !track.flags.empty();
        columns.title = columns.title || track.texts[KOVRA_TEXT_TITLE].has_value();
    }
    return columns;
}

void print_text(const std::string &cue_sheet, const Layout &layout, const SheetMetadata &metadata,
                Positions positions, bool data_files_open) {
    std::printf("Cue sheet: %s\nPositions: %s\n", printable(cue_sheet).c_str(),
                positions == Positions::per_file
                    ? "per data file, from the start of each FILE's data file"
                    : "absolute, from the start of the first data file");
    for (const auto &[type, label] :
         {std::pair{KOVRA_TEXT_TITLE, "Title"}, std::pair{KOVRA_TEXT_PERFORMER, "Performer"}}) {
        if (const auto &text = metadata.texts[type]) {
            std::printf("%s: %s\n", label, printable(*text).c_str());
        }
    }
    std::printf("\nData files:");
    if (layout.data_files.empty()) {
        std::printf(" none\n");
    } else {
        std::printf("\n");
        Table table(
            {{"Index", true}, {"Type", false}, {"Size", true}, {"Name", false}, {"Path", false}});
        for (size_t index = 0; index < layout.data_files.size(); index++) {
            const DataFile &data_file = layout.data_files[index];
            table.add({std::to_string(index), std::string(file_type_name(data_file.type)),
                       data_file.size ? std::to_string(*data_file.size) : "missing", data_file.name,
                       data_file.path});
        }
        table.print(stdout);
        print_decoded(layout.data_files);
    }
    print_ranges("Sessions", "Session", layout.sessions);
    std::printf("\nTracks:");
    if (layout.tracks.empty()) {
        std::printf(" none\n");
    } else {
        std::printf("\n");
        std::vector<Table::Column> headings = {
            {"Track", true},      {"Type", false},  {"Start", true},
            {"Sectors", true},    {"MSF", false},   {"Data file", true},
            {"File start", true}, {"Pregap", true}, {"Own sectors", true}};
        const MetadataColumns columns = metadata_columns(metadata);
        if (columns.isrc) headings.push_back({"ISRC", false});
        if (columns.flags) headings.push_back({"Flags", false});
        if (columns.title) headings.push_back({"Title", false});
        Table table(std::move(headings));
        for (size_t index = 0; index < layout.tracks.size(); index++) {
            const Track &track = layout.tracks[index];
            const auto extent_value = [&](uint64_t value) {
                return track.has_extent ? std::to_string(value) : std::string("-");
            };
            std::vector<std::string> row = {std::to_string(index + 1),
                                            std::string(track_type_name(track.type)),
                                            std::to_string(track.start_sector),
                                            std::to_string(track.number_of_sectors),
                                            msf(track.start_sector),
                                            std::to_string(track.data_file_index),
                                            std::to_string(track.data_file_start_sector),
                                            extent_value(track.pregap),
                                            extent_value(track.own_sectors)};
            const TrackMetadata none;
            const TrackMetadata &sheet =
                index < metadata.tracks.size() ? metadata.tracks[index] : none;
            if (columns.isrc) row.push_back(sheet.isrc.value_or(""));
            if (columns.flags) row.push_back(flags_text(sheet));
            if (columns.title) row.push_back(sheet.texts[KOVRA_TEXT_TITLE].value_or(""));
            table.add(std::move(row));
        }
        table.print(stdout);
    }
    print_ranges("Lead-outs", "Lead-out", layout.lead_outs);
    if (data_files_open) {
        std::printf("\nDisc stream: %s of %llu bytes, %s\n",
                    counted(layout.number_of_sectors, "sector", "sectors").c_str(),
                    static_cast<unsigned long long>(sector_size),
                    counted(layout.media_size, "byte", "bytes").c_str());
    } else {
        std::printf("\nDisc stream: unknown, the data files are not open\n");
    }
}

} // namespace

namespace {

// The report of one cue sheet: printed as text, or as JSON in json_text.
int info_one(const std::string &cue_sheet, bool json, bool open_data_files, bool hashes,
             bool show_progress, std::string &json_text);

} // namespace

int run_info(int argc, char **argv) {
    static const CommandSyntax syntax{"info",     info_usage, info_own_options,
                                      info_notes, "",         info_options};
    bool json = false;
    bool open_data_files = true;
    bool hashes = false;
    bool show_progress = true;
    std::vector<std::string> cue_sheets;
    const auto handle = [&](int id, const char *) {
        json = json || id == option_json;
        open_data_files = open_data_files && id != option_no_data_files;
        hashes = hashes || id == option_hashes;
        show_progress = show_progress && id != option_no_progress;
        return std::string();
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheets)) {
        return *status;
    }
    if (hashes && !open_data_files) {
        return usage_error(syntax, "--hashes reads the data files, which --no-data-files leaves "
                                   "closed");
    }
    return report_each_sheet(
        cue_sheets, json, [&](const std::string &cue_sheet, std::string &json_text) {
            return info_one(cue_sheet, json, open_data_files, hashes, show_progress, json_text);
        });
}

namespace {

int info_one(const std::string &cue_sheet, bool json, bool open_data_files, bool hashes,
             bool show_progress, std::string &json_text) {

    Image image;
    Layout layout;
    // The layout of a cue sheet that failed to open is incomplete: none is shown.
    const Opening opening = open_image(cue_sheet, open_data_files, image, layout);
    // Lengths are known, and can be judged, only with the data files open.
    // What the reading assumed comes first, then what the layout shows.
    std::vector<std::string> warnings = image.reading_warnings();
    if (opening.data_files_open) {
        const std::vector<std::string> shown = layout_warnings(layout);
        warnings.insert(warnings.end(), shown.begin(), shown.end());
    }
    const Positions positions = opening.data_files_open ? positions_of(image) : Positions::absolute;
    SheetMetadata metadata;
    Error metadata_error;
    if (opening.cue_sheet_open &&
        !image.read_metadata(layout.tracks.size(), metadata, metadata_error)) {
        warnings.push_back("the cue sheet's metadata cannot be read: " +
                           metadata_error.innermost());
    }

    std::vector<TrackHashes> track_hashes;
    if (hashes && !opening.failure) {
        track_hashes = hash_tracks(image, layout, show_progress);
    }
    const size_t unhashed = failed_hashes(track_hashes);

    if (json) {
        json_text = write_json(cue_sheet, layout, metadata, positions, warnings, opening.failure,
                               track_hashes);
    } else if (opening.cue_sheet_open) {
        print_text(cue_sheet, layout, metadata, positions, opening.data_files_open);
        if (!track_hashes.empty()) {
            print_track_hashes(stdout, layout, track_hashes);
        }
    }
    // The layout comes before the messages on a terminal that shows both streams.
    flush_standard_output();
    print_warnings(warnings);
    if (!opening.failure && unhashed == 0) {
        return exit_success;
    }
    if (!opening.failure) {
        return report("the stored bytes of " + counted(unhashed, "track", "tracks") + " of " +
                      cue_sheet + " cannot be read for their hashes");
    }
    report(*opening.failure);
    print_hints(opening.explanation.hints);
    return exit_failure;
}

} // namespace

} // namespace kovra_tool
