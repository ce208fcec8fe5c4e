// SPDX-License-Identifier: MIT
// A datafile opened on Windows by its wide name. Windows offers no reader of
// ZIP archives to a program like this one, so a zipped datafile is refused.
// Only Windows' code belongs here.
#include <cerrno>
#include <optional>

#include "datafile.h"
#include "text.h"

namespace kovra_tool {

FILE *open_datafile(const std::string &path) {
    const std::optional<WideString> name = utf16_from_utf8(path);
    if (!name) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(name->c_str(), L"rb");
}

bool read_zipped_datafile(const std::string &path, std::string &, std::string &message) {
    message = path + ": a zipped datafile; kovra for Windows reads no ZIP archives: give it the "
                     ".dat file unzipped";
    return false;
}

} // namespace kovra_tool
