// SPDX-License-Identifier: MIT
// Message digests: their text and their lines, on every host.
#include "digest.h"

#include <cstdio>

#include "command_line.h"
#include "text.h"

namespace kovra_tool {

// Puts digests into text: the message for a failed setup, the value in hexadecimal and the output
// lines. An empty string from hex() means failure, and print_digest_lines stops at the first one,
// leaving the lines of earlier digests already written.
std::string Digest::setup_failure() const {
    const std::string &reason = load_failure();
    return "cannot set up the " + name_ + " digest" + (reason.empty() ? "" : ": " + reason);
}

std::string Digest::hex() {
    unsigned char value[maximum_size];
    size_t size = 0;
    // failed_ is tested first, so finish does not run on a digest that has already failed.
    if (failed_ || !finish(value, size)) {
        return {};
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t index = 0; index < size; index++) {
        // The high four bits come first: 0x3A becomes "3a".
        text += digits[value[index] >> 4];
        text += digits[value[index] & 0x0F];
    }
    return text;
}

int print_digest_lines(FILE *stream, const std::vector<std::unique_ptr<Digest>> &digests,
                       const std::string &output_name) {
    for (const auto &digest : digests) {
        const std::string hex = digest->hex();
        if (hex.empty()) {
            return report("cannot compute the " + digest->name() + " digest");
        }
        std::fprintf(stream, "%s (%s) = %s\n", digest->name().c_str(),
                     printable(output_name).c_str(), hex.c_str());
    }
    return exit_success;
}

} // namespace kovra_tool
