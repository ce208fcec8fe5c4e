// SPDX-License-Identifier: MIT
// A one-line progress bar on standard error.
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform.h"

#include "settings.h"

namespace kovra_tool {

namespace {

// A few updates a second: more only costs the terminal's time.
constexpr auto redraw_interval = std::chrono::milliseconds(250);
constexpr size_t maximum_bar_width = 30;
constexpr size_t minimum_bar_width = 10;
constexpr size_t default_columns = 80; // where the terminal does not tell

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
    const double fraction =
        total_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(total_);
    const double seconds = std::chrono::duration<double>(clock::now() - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    const std::string percent = std::to_string(static_cast<int>(fraction * 100.0)) + "%";
    const std::string figures = percent + "  " + human_size(static_cast<double>(done_)) + " / " +
                                human_size(static_cast<double>(total_)) + "  " + human_size(rate) +
                                "/s";
    // The line stays off the terminal's last column, where some terminals
    // wrap; the bar shrinks first, then the figures go.
    const size_t columns = terminal_columns(stderr);
    const size_t room = (columns == 0 ? default_columns : columns) - 1;
    std::string line;
    if (figures.size() + 3 + minimum_bar_width <= room) {
        const size_t width = std::min(maximum_bar_width, room - figures.size() - 3);
        const auto filled = static_cast<size_t>(fraction * static_cast<double>(width));
        line.reserve(width + 3 + figures.size());
        line += '[';
        line.append(filled, '#');
        line.append(width - filled, '-');
        line += "] ";
        line += figures;
    } else {
        line = figures.size() <= room ? figures : percent.substr(0, room);
    }
    // Blanks wipe what a longer earlier line left behind.
    const size_t length = line.size();
    if (length < drawn_length_) {
        line.append(std::min(drawn_length_, room) - length, ' ');
    }
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
    drawn_done_ = done_;
    drawn_length_ = length;
}

void ProgressBar::clear() {
    if (!enabled_ || !drawn_) {
        return;
    }
    std::fprintf(stderr, "\r%s\r", std::string(drawn_length_, ' ').c_str());
    std::fflush(stderr);
    drawn_ = false;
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
