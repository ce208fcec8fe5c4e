// SPDX-License-Identifier: MIT
// Files that cannot be cue sheets, refused before the library reads them.
#include "sheet_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform.h"
#include "settings.h"

namespace kovra_tool {

namespace {

constexpr size_t first_block = 4096;

// The cue sheet beside a data file, named like it with .cue (or .CUE), when
// one exists.
std::optional<std::string> cue_sheet_beside(const std::string &path) {
    const size_t slash = path.find_last_of(cue_sheet_separators);
    const size_t dot = path.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
            ? path.substr(0, dot)
            : path;
    for (const char *extension : {".cue", ".CUE"}) {
        const std::string candidate = stem + extension;
        if (candidate != path && ProbedFile(candidate).is_regular()) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> refuse_as_cue_sheet(const std::string &path) {
    ProbedFile file(path);
    if (file.error() != 0) {
        return "cannot open " + path + ": " + std::strerror(file.error());
    }
    if (!file.is_regular()) {
        return path + " is not a regular file, so it cannot be a cue sheet";
    }
    // The first block tells a disc image (or UTF-16 text) from a cue sheet
    // better than the size: it is read first.
    char block[first_block];
    const int64_t size = file.read(block, sizeof(block));
    if (size < 0) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    const std::string_view start(block, static_cast<size_t>(size));
    // The lenient reading decodes UTF-16 text.
    const bool utf16 = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
    if (utf16 && settings().strict) {
        return path + " is UTF-16 text; kovra reads cue sheets written in UTF-8 or in the "
                      "codepage that --codepage names";
    }
    if (!utf16 && std::find(start.begin(), start.end(), '\0') != start.end()) {
        std::string line = path + " looks like a disc image, not a cue sheet";
        if (const auto sheet = cue_sheet_beside(path)) {
            line += "; did you mean " + *sheet + "?";
        }
        return line;
    }
    if (file.size() > maximum_cue_sheet_size) {
        return path + " is " + std::to_string(file.size()) +
               " bytes long, too large for a cue sheet (at most " +
               std::to_string(maximum_cue_sheet_size / (1024 * 1024)) +
               " MiB); give the cue sheet that names the image's data files";
    }
    return std::nullopt;
}

} // namespace kovra_tool
