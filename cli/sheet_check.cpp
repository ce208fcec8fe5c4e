// Files that cannot be cue sheets, refused before the library reads them.
#include "sheet_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra_tool {

namespace {

constexpr size_t first_block = 4096;

// Closes a descriptor at the end of its scope.
struct Descriptor {
    int value;
    ~Descriptor() {
        if (value >= 0) {
            close(value);
        }
    }
};

// The cue sheet beside a data file, named like it with .cue (or .CUE), when
// one exists.
std::optional<std::string> cue_sheet_beside(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
            ? path.substr(0, dot)
            : path;
    for (const char *extension : {".cue", ".CUE"}) {
        const std::string candidate = stem + extension;
        struct stat status {};
        if (candidate != path && stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> refuse_as_cue_sheet(const std::string &path) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.value < 0) {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    struct stat status {};
    if (fstat(file.value, &status) != 0) {
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return "cannot open " + path + ": " + std::strerror(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return path + " is not a regular file, so it cannot be a cue sheet";
    }
    // The first block tells a disc image (or UTF-16 text) from a cue sheet
    // better than the size: it is read first.
    char block[first_block];
    ssize_t size = 0;
    do {
        size = read(file.value, block, sizeof(block));
    } while (size < 0 && errno == EINTR);
    if (size < 0) {
        return "cannot read " + path + ": " + std::strerror(errno);
    }
    const std::string_view start(block, static_cast<size_t>(size));
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
        return path + " is UTF-16 text; kovra reads cue sheets written in UTF-8 or in the "
                      "codepage that --codepage names";
    }
    if (std::find(start.begin(), start.end(), '\0') != start.end()) {
        std::string line = path + " looks like a disc image, not a cue sheet";
        if (const auto sheet = cue_sheet_beside(path)) {
            line += "; did you mean " + *sheet + "?";
        }
        return line;
    }
    if (static_cast<uint64_t>(status.st_size) > maximum_cue_sheet_size) {
        return path + " is " + std::to_string(status.st_size) +
               " bytes long, too large for a cue sheet (at most " +
               std::to_string(maximum_cue_sheet_size / (1024 * 1024)) +
               " MiB); give the cue sheet that names the image's data files";
    }
    return std::nullopt;
}

} // namespace kovra_tool
