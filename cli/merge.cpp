// SPDX-License-Identifier: MIT
// kovra merge: the track files of a disc end to end in one BIN, with a cue
// sheet of one FILE for it.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "image_files.h"
#include "open_image.h"
#include "track_job.h"
#include "track_sheet.h"

namespace kovra_tool {

namespace {

constexpr std::string_view merge_usage = R"(Usage: kovra merge [OPTION]... SHEET.cue -o OUT.cue
Write the track files of a disc image end to end (each track's stored
sectors from its first index to the next track's) into OUT.bin beside
OUT.cue, and OUT.cue for it: one FILE, CRLF line ends, the sheet's CATALOG,
FLAGS, ISRC, PERFORMER, SONGWRITER, TITLE and REM lines kept.
)";

constexpr std::string_view merge_own_options =
    R"(  -o, --output=OUT.cue the cue sheet to write; the BIN takes its name
                       with .bin for .cue
      --keep-going     copy a damaged data sector as stored and report it,
                       and leave out stored bytes outside every track,
                       instead of stopping
      --no-progress    do not show the progress bars
)";

constexpr std::string_view merge_notes =
    R"(Both files are written under temporary names beside them and take their
names when they are complete, the cue sheet last; no file of the image is
written over. Every data sector with error codes is checked as it is copied
(pregaps are copied as they are); a damaged one stops the merge with its
track and sector named, unless --keep-going. Stored bytes that no track's
own sectors hold are named, and stop the merge before anything is written
unless --keep-going, which leaves them out. Tracks stored in sectors of
different sizes cannot share one BIN. The paths written are listed on
standard output. Exit status: 0 on success, 1 when the image cannot be
opened, read or written or has a damaged sector, 2 on a usage error.
)";

constexpr option merge_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"keep-going", no_argument, nullptr, option_keep_going},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

} // namespace

int run_merge(int argc, char **argv) {
    static const CommandSyntax syntax{"merge",     merge_usage, merge_own_options,
                                      merge_notes, "o:",        merge_options};
    std::string output;
    JobOptions options;
    std::string cue_sheet;
    const auto handle = [&](int id, const char *argument) -> std::string {
        if (id == 'o') {
            output = native_path(argument);
            return output.empty() ? "the output file name is empty" : "";
        }
        std::string problem;
        apply_job_option(id, argument, options, problem);
        return problem;
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheet)) {
        return *status;
    }
    if (output.empty()) {
        return usage_error(syntax, "missing -o OUT.cue");
    }
    const std::string stem = sheet_stem(output);
    const std::string bin_name = stem + ".bin";
    if (stem.empty() || !quotable_in_sheet(bin_name)) {
        return usage_error(syntax, "cannot name the BIN after '" + output + "'");
    }
    const std::string bin_path = sheet_directory(output) + bin_name;

    Image image;
    Layout layout;
    SheetLines lines;
    if (const auto status = open_job_image(cue_sheet, image, layout, &lines)) {
        return *status;
    }
    for (const Track &track : layout.tracks) {
        const uint32_t size = stored_sector_size(track.type);
        if (size == 0 || size != stored_sector_size(layout.tracks.front().type)) {
            return report("the tracks of " + cue_sheet +
                          " are not all stored in sectors of one known size; they cannot share "
                          "one BIN");
        }
    }
    TrackJob job(image, layout, cue_sheet, options);
    std::optional<Failure> failure = job.check_outputs({bin_path, output});
    if (!failure) {
        failure = job.leave_out_bytes_outside_tracks(bin_path);
    }
    if (!failure) {
        failure = job.write_file(bin_path, [&](int descriptor, bool progress) {
            std::optional<Failure> copy_failure;
            for (size_t index = 0; !copy_failure && index < layout.tracks.size(); index++) {
                copy_failure = job.copy_track(static_cast<int>(index), TrackForm::stored, Gaps::own,
                                              descriptor, bin_path, progress);
            }
            return copy_failure;
        });
    }
    if (!failure) {
        failure = job.write_text(output, single_file_sheet(layout, lines, bin_name));
    }
    return finish_job(job, cue_sheet, failure);
}

} // namespace kovra_tool
