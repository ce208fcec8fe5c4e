// SPDX-License-Identifier: MIT
// Jobs run side by side on worker threads, their results taken in order on
// the calling thread: what verify does with several sheets. Each job is
// prepared on the calling thread (where a step that is not safe on several
// threads at once, such as opening a sheet, belongs), worked on a worker,
// and finished on the calling thread once it and every job before it are
// done, so that what the finishes print comes out as a run one after
// another would print it.
#pragma once

#include <cstddef>
#include <functional>

namespace kovra_tool {

struct SideBySide {
    std::function<void(size_t job)> prepare; // on the calling thread, in order
    std::function<void(size_t job)> work;    // on a worker
    std::function<void(size_t job)> finish;  // on the calling thread, in order
    // On the calling thread a few times a second while it waits for a job.
    std::function<void()> wait;
};

// Runs count jobs on up to threads workers; with one thread (or when no
// thread can be started) each job is prepared, worked and finished in turn
// on the calling thread. At most one job per worker and two more are
// prepared ahead of the oldest unfinished one.
void run_side_by_side(size_t count, unsigned threads, const SideBySide &jobs);

} // namespace kovra_tool
