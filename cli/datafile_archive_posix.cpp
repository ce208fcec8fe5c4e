// SPDX-License-Identifier: MIT
// A datafile opened, and read from a ZIP archive with libarchive (loaded when
// an archive is read), on POSIX hosts. Only their code belongs here.
#include <cctype>
#include <cstring>
#include <memory>

#include "datafile.h"
#include "datafile_libraries.h"

namespace kovra_tool {

namespace {

struct ArchiveCloser {
    const ArchiveFunctions *functions;
    void operator()(archive *reader) const { functions->read_free(reader); }
};

std::string archive_error(const ArchiveFunctions &functions, archive *reader) {
    const char *text = functions.error_string(reader);
    return text != nullptr ? text : "unknown error";
}

bool has_datafile_name(std::string name) {
    for (char &letter : name)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const auto ends_with = [&](const char *suffix) {
        const size_t length = std::strlen(suffix);
        return name.size() >= length && name.compare(name.size() - length, length, suffix) == 0;
    };
    return ends_with(".dat") || ends_with(".xml");
}

} // namespace

FILE *open_datafile(const std::string &path) {
    return std::fopen(path.c_str(), "rb");
}

bool read_zipped_datafile(const std::string &path, std::string &text, std::string &message) {
    std::string failure;
    const ArchiveFunctions *functions = archive_functions(failure);
    if (functions == nullptr) {
        message = path + ": " + failure;
        return false;
    }
    const ArchiveFunctions &zip = *functions;
    std::unique_ptr<archive, ArchiveCloser> reader(zip.read_new(), ArchiveCloser{functions});
    if (reader == nullptr) {
        message = path + ": cannot set up the archive reader";
        return false;
    }
    zip.support_zip(reader.get());
    if (zip.open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) {
        message = path + ": cannot open the archive: " + archive_error(zip, reader.get());
        return false;
    }
    std::string found;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = zip.next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char *name = zip.entry_pathname(entry);
        if (zip.entry_filetype(entry) != AE_IFREG || name == nullptr || !has_datafile_name(name)) {
            continue;
        }
        if (!found.empty()) {
            message = path + ": the archive holds more than one datafile (" + found + " and " +
                      name + ")";
            return false;
        }
        found = name;
        char block[1 << 16];
        la_ssize_t read = 0;
        while ((read = zip.read_data(reader.get(), block, sizeof(block))) > 0) {
            text.append(block, static_cast<size_t>(read));
        }
        if (read < 0) {
            message = path + ": cannot read " + found +
                      " from the archive: " + archive_error(zip, reader.get());
            return false;
        }
    }
    if (status != ARCHIVE_EOF) {
        message = path + ": the archive is damaged: " + archive_error(zip, reader.get());
        return false;
    }
    if (found.empty()) {
        message = path + ": the archive holds no datafile (a .dat or .xml file)";
        return false;
    }
    return true;
}

} // namespace kovra_tool
