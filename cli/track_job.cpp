// SPDX-License-Identifier: MIT
// Writing the files of split, merge and extract.
#include "track_job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <kovra.h>

#include "image_files.h"
#include "open_image.h"
#include "output.h"
#include "output_file.h"
#include "outside_tracks.h"
#include "platform.h"
#include "progress.h"
#include "text.h"
#include "write_failure.h"

namespace kovra_tool {

bool apply_job_option(int id, const char *argument, JobOptions &options, std::string &problem) {
    switch (id) {
    case 'd':
        options.directory = argument;
        if (options.directory.empty()) problem = "the directory name is empty";
        return true;
    case option_keep_going:
        options.keep_going = true;
        return true;
    case option_no_progress:
        options.progress = false;
        return true;
    default:
        return false;
    }
}

std::optional<int> open_job_image(const std::string &cue_sheet, Image &image, Layout &layout,
                                  SheetLines *lines) {
    if (const auto status = open_for_reading(cue_sheet, image, layout)) {
        return status;
    }
    if (lines == nullptr) {
        return std::nullopt;
    }
    const auto text = read_sheet_text(cue_sheet);
    if (!text) {
        return report("cannot read " + cue_sheet + ": " + std::strerror(errno));
    }
    *lines = kept_sheet_lines(*text);
    return std::nullopt;
}

TrackJob::TrackJob(Image &image, const Layout &layout, std::string cue_sheet,
                   const JobOptions &options)
    : image_(image), layout_(layout), cue_sheet_(std::move(cue_sheet)),
      keep_going_(options.keep_going), progress_(options.progress) {}

std::optional<Failure> TrackJob::check_outputs(const std::vector<std::string> &paths) const {
    for (size_t index = 0; index < paths.size(); index++) {
        if (image_file_at(paths[index], cue_sheet_, layout_)) {
            return Failure{
                paths[index] + " is a file of the image itself; refusing to overwrite it", {}};
        }
        if (std::find(paths.begin(), paths.begin() + static_cast<ptrdiff_t>(index), paths[index]) !=
            paths.begin() + static_cast<ptrdiff_t>(index)) {
            return Failure{"two outputs would be named " + paths[index], {}};
        }
    }
    return std::nullopt;
}

std::optional<Failure> TrackJob::leave_out_bytes_outside_tracks(const std::string &files) {
    const std::vector<std::string> runs = runs_outside_tracks(layout_);
    if (runs.empty()) {
        return std::nullopt;
    }
    if (!keep_going_) {
        std::string line = "not in " + files + ": ";
        for (const std::string &run : runs) {
            line += run + (&run == &runs.back() ? "" : "; ");
        }
        return Failure{line + ", outside every track's own sectors; --keep-going writes " + files +
                           " without them",
                       {}};
    }
    for (const std::string &run : runs) {
        left_out_.push_back("left out of " + files + ": " + run +
                            ", outside every track's own sectors");
    }
    return std::nullopt;
}

std::optional<Failure> TrackJob::write_file(const std::string &path, const Fill &fill) {
    if (const auto input = image_file_at(path, cue_sheet_, layout_)) {
        return Failure{path + " is a file of the image itself; refusing to overwrite it", {}};
    }
    OutputFile output;
    if (!output.create(path)) {
        return Failure{"cannot create " + path + ": " + std::strerror(errno), {}};
    }
    if (auto failure = fill(output.descriptor(), progress_)) {
        output.discard();
        failure->line += "; " + path + " was not written";
        return failure;
    }
    if (!output.close_as(output.final_name())) {
        const int saved = errno;
        return Failure{"cannot write to " + path + ": " + std::strerror(saved) +
                           (output.in_place() ? "" : "; the data is in " + output.current_name()),
                       {}};
    }
    written_.push_back(path);
    return std::nullopt;
}

bool TrackJob::check(int index, TrackForm form, uint64_t disc_sector, const std::string &damage) {
    const Track &track = layout_.tracks[static_cast<size_t>(index)];
    // A pregap is often stored without valid error codes: it is copied as it is.
    if (disc_sector < track.index_01_sector()) {
        return true;
    }
    if (!keep_going_) {
        return false;
    }
    damaged_.push_back(
        "sector " + std::to_string(disc_sector - track.first_sector) + " of track " +
        std::to_string(index + 1) + " (disc sector " + std::to_string(disc_sector) +
        ") is damaged: " + damage +
        (form == TrackForm::user_data ? "; its user data copied as stored" : "; copied as stored"));
    return true;
}

std::optional<Failure> TrackJob::copy_track(int index, TrackForm form, Gaps gaps, int descriptor,
                                            const std::string &path, bool progress) {
    TrackCopier copier(image_, layout_, index, form, gaps, descriptor, path);
    if (static_cast<size_t>(index) < wav_infos_.size()) {
        copier.set_wav_info(wav_infos_[static_cast<size_t>(index)]);
    }
    ProgressBar bar(copier.size(), progress && ProgressBar::terminal());
    return copier.run(bar, [&](int piece, uint64_t disc_sector, const std::string &damage) {
        return check(piece, form, disc_sector, damage);
    });
}

std::optional<Failure> TrackJob::write_track_files(const std::vector<std::string> &paths,
                                                   const std::vector<TrackForm> &forms, Gaps gaps) {
    for (size_t index = 0; index < paths.size(); index++) {
        if (auto failure = write_file(paths[index], [&](int descriptor, bool progress) {
                return copy_track(static_cast<int>(index), forms[index], gaps, descriptor,
                                  paths[index], progress);
            })) {
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<Failure> TrackJob::write_text(const std::string &path, const std::string &text) {
    return write_file(path, [&](int descriptor, bool) -> std::optional<Failure> {
        if (!write_all(descriptor, reinterpret_cast<const unsigned char *>(text.data()),
                       text.size())) {
            return Failure{"cannot write to " + path + ": " + std::strerror(errno), {}};
        }
        return std::nullopt;
    });
}

std::string path_in(const std::string &directory, const std::string &name) {
    if (directory.empty()) {
        return name;
    }
    const bool separated = directory.find_last_of(cue_sheet_separators) == directory.size() - 1;
    return directory + (separated ? "" : native_path("/")) + name;
}

int run_each_sheet(const std::vector<std::string> &cue_sheets,
                   const std::function<int(const std::string &cue_sheet)> &run_one) {
    int status = exit_success;
    for (const std::string &cue_sheet : cue_sheets) {
        status = std::max(status, run_one(cue_sheet));
    }
    return status;
}

int finish_job(const TrackJob &job, const std::string &cue_sheet,
               const std::optional<Failure> &failure) {
    for (const std::string &path : job.written()) {
        std::printf("%s\n", printable(path).c_str());
    }
    flush_standard_output();
    for (const std::string &line : job.left_out()) {
        report(line);
    }
    for (const std::string &line : job.damaged()) {
        report(line);
    }
    if (failure) {
        return report(*failure);
    }
    if (!job.damaged().empty()) {
        return report(counted(job.damaged().size(), "damaged sector", "damaged sectors") + " of " +
                      cue_sheet + " copied as stored");
    }
    return exit_success;
}

} // namespace kovra_tool
