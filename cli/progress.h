// SPDX-License-Identifier: MIT
// A one-line progress bar on standard error: bytes done, percent and rate.
// It draws only when enabled (standard error is a terminal and the user did
// not turn it off, with --no-progress or --quiet), at most four times a
// second, and fits the terminal's width.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kovra_tool {

class ProgressBar {
  public:
    ProgressBar(uint64_t total, bool enabled);
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;
    ~ProgressBar() { finish(); }

    void update(uint64_t done);
    // Draws the last state and ends the line, so that messages that follow
    // start on a line of their own.
    void finish();
    // Wipes the line, so that a message can take it; the next update draws
    // the bar again.
    void clear();

    // Whether standard error is a terminal.
    static bool terminal();

  private:
    void draw();

    using clock = std::chrono::steady_clock;
    uint64_t total_;
    uint64_t done_ = 0;
    uint64_t drawn_done_ = 0; // what the line on the terminal shows
    size_t drawn_length_ = 0; // its length, without the blanks that wiped a longer one
    bool enabled_;
    bool drawn_ = false;
    clock::time_point start_ = clock::now();
    clock::time_point last_draw_{};
};

} // namespace kovra_tool
