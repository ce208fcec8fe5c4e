// SPDX-License-Identifier: MIT
// The tool's host services on POSIX hosts. Only POSIX code belongs in this
// file.
#include "platform.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra_tool {

// Names from the command line and from cue sheets are UTF-8 already.
void prepare_process(int &, char **&) {}

bool is_terminal(FILE *stream) {
    return isatty(fileno(stream)) == 1;
}

int standard_output_descriptor() {
    return STDOUT_FILENO;
}

namespace {

FileIdentity identity_of(const struct stat &status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return identity_of(status);
}

std::optional<FileIdentity> descriptor_identity(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return identity_of(status);
}

ProbedFile::ProbedFile(const std::string &path) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
        error_ = errno;
    } else if (S_ISDIR(status.st_mode)) {
        error_ = EISDIR;
    } else {
        regular_ = S_ISREG(status.st_mode);
        size_ = static_cast<uint64_t>(status.st_size);
    }
}

ProbedFile::~ProbedFile() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

int64_t ProbedFile::read(void *buffer, size_t size) {
    ssize_t count = 0;
    do {
        count = ::read(descriptor_, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

std::optional<uint64_t> file_size(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(status.st_size);
}

std::string capture_stream(const std::function<void(FILE *)> &write) {
    char *text = nullptr;
    size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    if (stream == nullptr) {
        return "(the error text could not be captured)";
    }
    write(stream);
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

std::string capture_standard_error(const std::function<void()> &run) {
    std::fflush(stderr);
    FILE *file = std::tmpfile();
    const int saved = file != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved < 0 || dup2(fileno(file), STDERR_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        if (file != nullptr) {
            std::fclose(file);
        }
        run();
        return {};
    }
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
        text.append(buffer, count);
    }
    std::fclose(file);
    return text;
}

std::string system_error_text(uint32_t system_error_code) {
    return std::strerror(static_cast<int>(system_error_code));
}

bool is_out_of_descriptors(uint32_t system_error_code) {
    return system_error_code == EMFILE || system_error_code == ENFILE;
}

std::string native_path(std::string_view path) {
    return std::string(path);
}

void use_utf8_character_types() {
    const char *selected = std::setlocale(LC_CTYPE, "");
    if (selected == nullptr || std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

int character_cells(char32_t character) {
    return wcwidth(static_cast<wchar_t>(character));
}

// Cue sheets written on Windows name their data files with backslashes.
const std::string_view cue_sheet_separators = "/";
const std::string_view data_file_name_separators = "/\\";

} // namespace kovra_tool
