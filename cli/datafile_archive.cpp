// SPDX-License-Identifier: MIT
// The bytes of a datafile: the file itself, or the one .dat or .xml file in
// a ZIP archive, told apart by the archive's signature rather than by the
// file's name.
#include <cerrno>
#include <cstring>
#include <memory>

#include "datafile.h"

namespace kovra_tool {

namespace {

constexpr char zip_signature[] = "PK\x03\x04";

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};

} // namespace

bool read_datafile_text(const std::string &path, std::string &text, std::string &message) {
    std::unique_ptr<FILE, FileCloser> file(open_datafile(path));
    if (file == nullptr) {
        message = "cannot open the datafile " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string bytes;
    char block[1 << 16];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof(block), file.get())) > 0)
        bytes.append(block, read);
    if (std::ferror(file.get()) != 0) {
        message = "cannot read the datafile " + path + ": " + std::strerror(errno);
        return false;
    }
    if (bytes.compare(0, 4, zip_signature) == 0) return read_zipped_datafile(path, text, message);
    text = std::move(bytes);
    return true;
}

} // namespace kovra_tool
