// SPDX-License-Identifier: MIT
// Output held back and printed later in order.
#include "captured_output.h"

#include "platform.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

thread_local CapturedOutput *current_capture = nullptr;

} // namespace

CapturedOutput::Scope::Scope(CapturedOutput &output) : previous_(current_capture) {
    current_capture = &output;
}

CapturedOutput::Scope::~Scope() {
    current_capture = previous_;
}

void CapturedOutput::output(const std::function<void(FILE *)> &write) {
    std::string text = capture_stream(write);
    if (!text.empty()) {
        pieces_.emplace_back(stdout, std::move(text));
    }
}

void CapturedOutput::error(std::string_view text) {
    // Consecutive lines for standard error share one piece.
    if (!pieces_.empty() && pieces_.back().first == stderr) {
        pieces_.back().second += text;
    } else {
        pieces_.emplace_back(stderr, std::string(text));
    }
}

void CapturedOutput::print() const {
    for (const auto &[stream, text] : pieces_) {
        // Standard output goes out before the lines on standard error that
        // follow it, as it would have unheld.
        if (stream == stderr) {
            flush_standard_output();
        }
        std::fwrite(text.data(), 1, text.size(), stream);
    }
}

CapturedOutput *CapturedOutput::current() {
    return current_capture;
}

void write_error_text(std::string_view text) {
    if (current_capture != nullptr) {
        current_capture->error(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

} // namespace kovra_tool
