// SPDX-License-Identifier: MIT
// kovra split: one BIN per track, each its track file as dump databases cut
// it, and a cue sheet for them in the per-file form that they ship.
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

constexpr std::string_view split_usage = R"(Usage: kovra split [OPTION]... SHEET.cue...
Write one BIN per track, 'NAME (Track N).bin' (N with two digits on a disc of
10 tracks or more, NAME the cue sheet's name without .cue), each holding the
track's file as dump databases cut it: its stored sectors from its first
index (INDEX 00 when it has one) to the next track's. Then write NAME.cue
for them, one FILE per track, with CRLF line ends, keeping the sheet's
CATALOG, FLAGS, ISRC, PERFORMER, SONGWRITER, TITLE and REM lines.
)";

constexpr std::string_view split_own_options =
    R"(  -d, --directory=DIR  write the files into DIR (default: the current
                       directory)
      --keep-going     copy a damaged data sector as stored and report it,
                       and leave out stored bytes outside every track,
                       instead of stopping
      --no-progress    do not show the progress bars
)";

constexpr std::string_view split_notes =
    R"(Every file is written under a temporary name beside it and takes its name
when it is complete; the cue sheet comes last. No file of the image is
written over. Every data sector with error codes is checked as it is copied
(its pregap's are copied as they are); a damaged one stops the split with
its track and sector named, unless --keep-going. Stored bytes that no
track's own sectors hold (a lead-out stored between sessions, the part of
a sector at the end of a data file) have no place in the track files: they
are named, and stop the split before anything is written unless
--keep-going. The paths written are listed on standard output. With
several cue sheets each is split in turn; the exit status is the worst of
them: 0 on success, 1 when an image cannot be opened, read or written or
has a damaged sector, 2 on a usage error.
)";

constexpr option split_options[] = {
    {"directory", required_argument, nullptr, 'd'},
    {"keep-going", no_argument, nullptr, option_keep_going},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

int split_one(const std::string &cue_sheet, const JobOptions &options) {
    Image image;
    Layout layout;
    SheetLines lines;
    if (const auto status = open_job_image(cue_sheet, image, layout, &lines)) {
        return *status;
    }
    const std::string stem = sheet_stem(cue_sheet);
    if (!quotable_in_sheet(stem)) {
        return report("cannot name track files after " + cue_sheet +
                      ": a cue sheet cannot quote a name with '\"' or a control character in it");
    }
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        if (stored_sector_size(layout.tracks[index].type) == 0) {
            return report("track " + std::to_string(index + 1) + " of " + cue_sheet +
                          " has no stored sector size; it cannot be split");
        }
        names.push_back(track_file_name(stem, index + 1, layout.tracks.size(), "bin"));
        paths.push_back(path_in(options.directory, names.back()));
    }
    const std::string sheet_path = path_in(options.directory, stem + ".cue");
    TrackJob job(image, layout, cue_sheet, options);
    paths.push_back(sheet_path);
    std::optional<Failure> failure = job.check_outputs(paths);
    paths.pop_back();
    if (!failure) {
        failure = job.leave_out_bytes_outside_tracks("the track files");
    }
    if (!failure) {
        failure = job.write_track_files(
            paths, std::vector<TrackForm>(paths.size(), TrackForm::stored), Gaps::own);
    }
    if (!failure) {
        failure = job.write_text(sheet_path, per_file_sheet(layout, lines, names));
    }
    return finish_job(job, cue_sheet, failure);
}

} // namespace

int run_split(int argc, char **argv) {
    static const CommandSyntax syntax{"split",     split_usage, split_own_options,
                                      split_notes, "d:",        split_options};
    JobOptions options;
    std::vector<std::string> cue_sheets;
    const auto handle = [&](int id, const char *argument) {
        std::string problem;
        apply_job_option(id, argument, options, problem);
        return problem;
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheets)) {
        return *status;
    }
    return run_each_sheet(
        cue_sheets, [&](const std::string &cue_sheet) { return split_one(cue_sheet, options); });
}

} // namespace kovra_tool
