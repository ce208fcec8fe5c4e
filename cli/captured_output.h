// SPDX-License-Identifier: MIT
// Output held back: what a report writes on standard output and standard
// error, kept in the order written and printed later in one go, so that
// reports made side by side on several threads print as one after another
// would. While a capture is current on a thread, the failure, hint and
// warning lines of that thread (message.h) go into it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra_tool {

class CapturedOutput {
  public:
    // Makes a capture current on this thread for the scope's life.
    class Scope {
      public:
        explicit Scope(CapturedOutput &output);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        ~Scope();

      private:
        CapturedOutput *previous_;
    };

    // What write prints on the stream it is handed, kept as standard output.
    void output(const std::function<void(FILE *)> &write);
    void error(std::string_view text);

    // Writes the pieces on standard output and standard error, in order.
    void print() const;

    // The capture current on this thread, or null.
    static CapturedOutput *current();

  private:
    std::vector<std::pair<FILE *, std::string>> pieces_; // stream, text
};

// Text for standard error: into this thread's capture when there is one.
void write_error_text(std::string_view text);

} // namespace kovra_tool
