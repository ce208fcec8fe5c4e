// SPDX-License-Identifier: MIT
// kovra extract: every track of a disc in one go, data tracks as ISO images
// and audio tracks as WAV files, or every track file as stored.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <kovra.h>

#include "command_line.h"
#include "flac_encoder.h"
#include "image_files.h"
#include "open_image.h"
#include "sheet_metadata.h"
#include "title_names.h"
#include "track_gaps.h"
#include "track_job.h"
#include "track_tags.h"
#include "wav_info.h"

namespace kovra_tool {

namespace {

constexpr std::string_view extract_usage = R"(Usage: kovra extract [OPTION]... SHEET.cue...
Write every track of a disc image: data tracks as 'NAME (Track N).iso', their
2048-byte user data from INDEX 01 to the end of their own sectors, audio
tracks as 'NAME (Track N).wav' (16-bit stereo PCM at 44100 Hz); NAME is the
cue sheet's name without .cue, N has two digits on a disc of 10 tracks or
more. WAV files carry the cue sheet's track title, performer, album (the
disc's title), comment (REM COMMENT) and track number in a LIST/INFO chunk
when the sheet gives any of the texts; FLAC files carry the title, performer,
album, track number, ISRC, REM DATE and REM GENRE as Vorbis comments.
)";

constexpr std::string_view extract_own_options =
    R"(  -d, --directory=DIR  write the files into DIR (default: the current
                       directory)
      --raw            write every track's file as stored, 'NAME (Track N).bin'
      --flac           write audio tracks as FLAC files, 'NAME (Track N).flac'
      --names=HOW      how the track files are named: dump (the default:
                       'NAME (Track N).EXT') or title ('NN - TITLE.EXT' after
                       the track's TITLE, the characters that file systems
                       refuse replaced by '_', within 242 bytes, a repeated
                       title numbered 'NN - TITLE (2).EXT'; a track without
                       a title keeps the default name)
      --gaps=WHERE     for WAV, FLAC and raw files: where pregaps go: own (the
                       default: with their own track, as dump databases cut
                       tracks), previous (at the end of the track before, as
                       audio rippers do) or none (left out)
      --keep-going     copy a damaged data sector as stored and report it,
                       instead of stopping
      --no-progress    do not show the progress bars
)";

constexpr std::string_view extract_notes =
    R"(A data track whose sectors the disc stream cannot convert (CDG, MODE2/2324,
CD-i) is written as stored. Every file is written under a temporary name
beside it and takes its name when it is complete; no file of the image is
written over. Every data sector with error codes is checked as it is copied
(pregaps are copied as they are); a damaged one stops the extraction with
its track and sector named, unless --keep-going (in an ISO image the
sector's user data is then taken as stored, where its type keeps it, even
when the disc stream cannot convert it). The paths written are
listed on standard output. With several cue sheets each is extracted in
turn; the exit status is the worst of them: 0 on success, 1 when an image
cannot be opened, read or written or has a damaged sector, 2 on a usage
error.
)";

enum : int { option_raw = 1100, option_gaps, option_flac, option_names };

constexpr option extract_options[] = {
    {"directory", required_argument, nullptr, 'd'},
    {"raw", no_argument, nullptr, option_raw},
    {"flac", no_argument, nullptr, option_flac},
    {"gaps", required_argument, nullptr, option_gaps},
    {"names", required_argument, nullptr, option_names},
    {"keep-going", no_argument, nullptr, option_keep_going},
    {"no-progress", no_argument, nullptr, option_no_progress},
};

struct ExtractOptions {
    JobOptions job;
    bool raw = false;
    bool flac = false;
    Gaps gaps = Gaps::own;
    bool title_names = false; // --names title
};

// The form of track in the output and its file's extension.
TrackForm form_of(const Track &track, const ExtractOptions &options, std::string &extension) {
    const bool raw = options.raw;
    if (!raw && track.type == KOVRA_TRACK_TYPE_AUDIO) {
        extension = options.flac ? "flac" : "wav";
        return TrackForm::samples;
    }
    if (!raw && user_data_offset(track.type)) {
        extension = "iso";
        return TrackForm::user_data;
    }
    extension = "bin";
    return TrackForm::stored;
}

// An audio track as a FLAC file: its WAV file is written to an unnamed
// temporary file (its extent, gaps and checks as for a WAV file), then
// encoded into the output.
std::optional<Failure> write_flac_track(TrackJob &job, int index, Gaps gaps,
                                        const std::string &path,
                                        const std::vector<VorbisComment> &comments) {
    return job.write_file(path, [&](int descriptor, bool progress) -> std::optional<Failure> {
        const std::unique_ptr<FILE, int (*)(FILE *)> wav(std::tmpfile(), &std::fclose);
        if (!wav) {
            return Failure{
                "cannot create a temporary file for " + path + ": " + std::strerror(errno), {}};
        }
        if (auto failure = job.copy_track(index, TrackForm::samples, gaps, fileno(wav.get()), path,
                                          progress)) {
            return failure;
        }
        if (const auto problem = encode_flac(fileno(wav.get()), descriptor, comments)) {
            return Failure{"cannot write " + path + ": " + *problem, {}};
        }
        return std::nullopt;
    });
}

int extract_one(const std::string &cue_sheet, const ExtractOptions &options) {
    if (options.flac && !flac_encoder_available()) {
        return report("extract --flac: this build of kovra writes no FLAC files (it was built "
                      "without libsndfile)");
    }
    Image image;
    Layout layout;
    if (const auto status = open_job_image(cue_sheet, image, layout, nullptr)) {
        return *status;
    }
    SheetMetadata metadata;
    Error error;
    if (!image.read_metadata(layout.tracks.size(), metadata, error)) {
        return report("the metadata of " + cue_sheet + " cannot be read: " + error.innermost());
    }
    const std::string stem = sheet_stem(cue_sheet);
    std::vector<TrackForm> forms;
    std::vector<std::string> extensions;
    std::vector<std::vector<unsigned char>> wav_infos;
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        const Track &track = layout.tracks[index];
        if (stored_sector_size(track.type) == 0) {
            return report("track " + std::to_string(index + 1) + " of " + cue_sheet +
                          " has no stored sector size; it cannot be extracted");
        }
        extensions.emplace_back();
        forms.push_back(form_of(track, options, extensions.back()));
        wav_infos.push_back(forms.back() == TrackForm::samples ? wav_info_chunk(metadata, index)
                                                               : std::vector<unsigned char>());
    }
    std::vector<std::string> names;
    if (options.title_names) {
        names = title_file_names(stem, metadata, extensions);
    } else {
        for (size_t index = 0; index < extensions.size(); index++) {
            names.push_back(track_file_name(stem, index + 1, extensions.size(), extensions[index]));
        }
    }
    std::vector<std::string> paths;
    for (const std::string &name : names) {
        paths.push_back(path_in(options.job.directory, name));
    }
    TrackJob job(image, layout, cue_sheet, options.job);
    job.set_wav_infos(std::move(wav_infos));
    std::optional<Failure> failure = job.check_outputs(paths);
    if (!failure && !options.flac) {
        failure = job.write_track_files(paths, forms, options.gaps);
    }
    for (size_t index = 0; options.flac && !failure && index < paths.size(); index++) {
        failure = forms[index] == TrackForm::samples
                      ? write_flac_track(job, static_cast<int>(index), options.gaps, paths[index],
                                         vorbis_comments(track_tags(metadata, index)))
                      : job.write_file(paths[index], [&](int descriptor, bool progress) {
                            return job.copy_track(static_cast<int>(index), forms[index],
                                                  options.gaps, descriptor, paths[index], progress);
                        });
    }
    return finish_job(job, cue_sheet, failure);
}

} // namespace

int run_extract(int argc, char **argv) {
    static const CommandSyntax syntax{"extract",     extract_usage, extract_own_options,
                                      extract_notes, "d:",          extract_options};
    ExtractOptions options;
    std::vector<std::string> cue_sheets;
    const auto handle = [&](int id, const char *argument) -> std::string {
        std::string problem;
        if (apply_job_option(id, argument, options.job, problem)) {
            return problem;
        }
        if (id == option_raw || id == option_flac) {
            (id == option_raw ? options.raw : options.flac) = true;
            return options.raw && options.flac ? "--raw and --flac cannot be given together"
                                               : std::string();
        }
        if (id == option_names) {
            const std::string_view how = argument;
            if (how != "title" && how != "dump") {
                return "invalid value '" + std::string(how) + "' for --names; use dump or title";
            }
            options.title_names = how == "title";
            return {};
        }
        return parse_gaps(argument, options.gaps);
    };
    if (const auto status = parse_command_line(syntax, argc, argv, handle, cue_sheets)) {
        return *status;
    }
    return run_each_sheet(
        cue_sheets, [&](const std::string &cue_sheet) { return extract_one(cue_sheet, options); });
}

} // namespace kovra_tool
