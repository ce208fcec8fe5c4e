// SPDX-License-Identifier: MIT
// A one-line progress bar on standard error.
#include "progress.h"

#include <cstdio>
#include <string>

#include "platform.h"

#include "settings.h"

namespace kovra_tool {

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr int bar_width = 30;

std::string human_size(double bytes) {
    static constexpr const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    size_t unit = 0;
    // 1536 bytes become 1.5 KiB. The bound on unit stops at the last entry, so larger values stay
    // in TiB.
    while (bytes >= 1024.0 && unit + 1 < std::size(units)) {
        bytes /= 1024.0;
        unit++;
    }
    char text[32];
    std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

} // namespace

// --quiet turns every bar off.
ProgressBar::ProgressBar(uint64_t total, bool enabled)
    : total_(total), enabled_(enabled && !settings().quiet) {}

bool ProgressBar::terminal() {
    return is_terminal(stderr);
}

void ProgressBar::update(uint64_t done) {
    // Stored before either return, so that finish() can draw the final count even when the last
    // update came too soon to be drawn.
    done_ = done;
    if (!enabled_) {
        return;
    }
    const auto now = clock::now();
    // The first update draws at once, as last_draw_ holds no real time until then.
    if (drawn_ && now - last_draw_ < redraw_interval) {
        return;
    }
    last_draw_ = now;
    draw();
}

void ProgressBar::draw() {
    // An empty total counts as complete, which avoids dividing by zero.
    const double fraction =
        total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_);
    // Rounds down: 50 of 200 bytes is 7.5 cells, drawn as 7 '#' and 23 '-'. done_ must not exceed
    // total_, or the count of '-' would turn negative before its conversion to size_t.
    const int filled = static_cast<int>(fraction * bar_width);
    const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
    // The average since the bar was constructed, not the current speed.
    const double rate = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(bar_width - filled), '-');
    // The trailing blanks wipe what a longer earlier line left behind.
    std::fprintf(stderr, "\r[%s] %3d%%  %s / %s  %s/s   ", bar.c_str(),
                 static_cast<int>(fraction * 100.0), human_size(static_cast<double>(done_)).c_str(),
                 human_size(static_cast<double>(total_)).c_str(), human_size(rate).c_str());
    std::fflush(stderr);
    drawn_ = true;
    drawn_done_ = done_;
}

void ProgressBar::finish() {
    if (!enabled_) {
        return;
    }
    if (!drawn_ || drawn_done_ != done_) {
        draw();
    }
    std::fputc('\n', stderr);
    // Makes a second call, such as the destructor's, do nothing, so the line ends once.
    enabled_ = false;
}

} // namespace kovra_tool
