// SPDX-License-Identifier: MIT
// What split, merge and extract share: each writes files of one image, every
// file through a temporary file renamed when it is complete (as read -o
// does), never over a file of the image, with a progress bar on a terminal,
// and checks every data sector as it copies it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "message.h"
#include "sheet_lines.h"
#include "track_copy.h"

namespace kovra_tool {

// The options that the copy commands share.
struct JobOptions {
    std::string directory; // where the files go; empty for the current directory
    bool keep_going = false;
    bool progress = true;
};

// Ids of the shared options; the commands number their own from 1100.
enum : int { option_keep_going = 1000, option_no_progress };

// Applies a shared option (-d, --keep-going, --no-progress): true when id is
// one, with a problem with its argument in problem.
bool apply_job_option(int id, const char *argument, JobOptions &options, std::string &problem);

// Opens the image of a job and, when lines is given, reads the kept lines of
// its cue sheet, reporting a failure. Returns the exit status on failure.
std::optional<int> open_job_image(const std::string &cue_sheet, Image &image, Layout &layout,
                                  SheetLines *lines);

class TrackJob {
  public:
    // A damaged sector stops the job unless keep_going, when it is copied as
    // stored and reported.
    TrackJob(Image &image, const Layout &layout, std::string cue_sheet, const JobOptions &options);

    // Refuses the paths of a job before anything is written when one of
    // them is a file of the image or two are the same.
    std::optional<Failure> check_outputs(const std::vector<std::string> &paths) const;

    // Names the stored bytes of the image that no track's own extent holds,
    // which the files (what names them in messages) leave out: they stop
    // the job before anything is written unless keep_going, when they are
    // reported as left out.
    std::optional<Failure> leave_out_bytes_outside_tracks(const std::string &files);

    // Writes the file at path: fill writes its bytes to the descriptor that
    // it is given (its progress bar enabled as the job says) and returns the
    // failure that stops it. The file takes its name only when fill and the
    // close succeed; a file of the image is refused.
    using Fill = std::function<std::optional<Failure>(int descriptor, bool progress)>;
    std::optional<Failure> write_file(const std::string &path, const Fill &fill);

    // Copies the file of track index in form with gaps to descriptor, its
    // data sectors checked.
    std::optional<Failure> copy_track(int index, TrackForm form, Gaps gaps, int descriptor,
                                      const std::string &path, bool progress);

    // Writes the file of every track, track i to paths[i] in forms[i].
    std::optional<Failure> write_track_files(const std::vector<std::string> &paths,
                                             const std::vector<TrackForm> &forms, Gaps gaps);

    // The LIST chunk of each track's WAV file, by track (none when empty or
    // missing).
    void set_wav_infos(std::vector<std::vector<unsigned char>> chunks) {
        wav_infos_ = std::move(chunks);
    }

    // Writes the file at path holding text.
    std::optional<Failure> write_text(const std::string &path, const std::string &text);

    // The bytes outside every track left out under keep_going, one line each.
    const std::vector<std::string> &left_out() const { return left_out_; }
    // The damaged sectors copied as stored under keep_going, one line each.
    const std::vector<std::string> &damaged() const { return damaged_; }
    // The paths written, in order.
    const std::vector<std::string> &written() const { return written_; }

  private:
    // Whether a damaged sector of a file in form is kept, as stored.
    bool check(int index, TrackForm form, uint64_t disc_sector, const std::string &damage);

    Image &image_;
    const Layout &layout_;
    std::string cue_sheet_;
    bool keep_going_;
    bool progress_;
    std::vector<std::string> left_out_;
    std::vector<std::string> damaged_;
    std::vector<std::string> written_;
    std::vector<std::vector<unsigned char>> wav_infos_;
};

// The path of a file named name in directory (the current directory when
// it is empty), with the host's separators.
std::string path_in(const std::string &directory, const std::string &name);

// Runs a job's command over each of its cue sheets, with run_one, which
// reports its failures itself; the exit status is the worst of them.
int run_each_sheet(const std::vector<std::string> &cue_sheets,
                   const std::function<int(const std::string &cue_sheet)> &run_one);

// Reports what a finished job did: the bytes outside every track that it
// left out, its damaged sectors copied as stored (a failure: exit status 1)
// and the paths that it wrote, one a line on standard output; returns the
// exit status.
int finish_job(const TrackJob &job, const std::string &cue_sheet,
               const std::optional<Failure> &failure);

} // namespace kovra_tool
