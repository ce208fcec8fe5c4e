// SPDX-License-Identifier: MIT
// Positions that no disc has, in a cue sheet that the exact reading takes.
#include "position_check.h"

#include <string_view>

#include "platform.h"
#include "sheet_check.h"

namespace kovra_tool {

namespace {

bool is_digit(char character) {
    return character >= '0' && character <= '9';
}

int pair(std::string_view text, size_t index) {
    return (text[index] - '0') * 10 + (text[index + 1] - '0');
}

} // namespace

std::vector<std::string> position_warnings(const std::string &path) {
    std::vector<std::string> warnings;
    ProbedFile file(path);
    if (file.error() != 0 || !file.is_regular() || file.size() > maximum_cue_sheet_size) {
        return warnings;
    }
    std::string text(static_cast<size_t>(file.size()), '\0');
    const int64_t read = file.read(text.data(), text.size());
    if (read < 0) {
        return warnings;
    }
    text.resize(static_cast<size_t>(read));
    // The scanner's form: two digits, a colon, two digits, a colon, two digits.
    size_t line = 1;
    for (size_t index = 0; index + 8 <= text.size(); index++) {
        if (text[index] == '\n') {
            line++;
            continue;
        }
        const std::string_view candidate(text.data() + index, 8);
        bool msf = candidate[2] == ':' && candidate[5] == ':';
        for (const size_t digit : {0U, 1U, 3U, 4U, 6U, 7U}) {
            msf = msf && is_digit(candidate[digit]);
        }
        if (!msf || (index > 0 && (is_digit(text[index - 1]) || text[index - 1] == ':'))) {
            continue;
        }
        const int seconds = pair(candidate, 3);
        const int frames = pair(candidate, 6);
        if (seconds >= 60 || frames >= 75) {
            const int sector = (pair(candidate, 0) * 60 + seconds) * 75 + frames;
            warnings.push_back(
                path + ":" + std::to_string(line) + ": the position " + std::string(candidate) +
                " has " + (frames >= 75 ? "frames of 75" : "seconds of 60") +
                " or more; the exact reading takes it as sector " + std::to_string(sector));
        }
        index += 7;
    }
    return warnings;
}

} // namespace kovra_tool
