// SPDX-License-Identifier: MIT
// The tool's host services on POSIX hosts. Only POSIX code belongs in this
// file.
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <langinfo.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kovra_tool {

namespace {

bool output_closed = false;

} // namespace

// Names from the command line and from cue sheets are UTF-8 already. A
// standard descriptor that the caller closed is filled with /dev/null opened
// for reading, so that no file the tool opens takes its place (a cue sheet as
// standard output, an output file as standard error) and writes to it fail.
// A file size limit fails a write with EFBIG, reported as any full disk,
// instead of ending the tool with SIGXFSZ.
void prepare_process(int &, char **&) {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        if (descriptor == STDOUT_FILENO) {
            output_closed = true;
        }
        const int filler = open("/dev/null", O_RDONLY);
        if (filler >= 0 && filler != descriptor) {
            dup2(filler, descriptor);
            close(filler);
        }
    }
    signal(SIGXFSZ, SIG_IGN);
}

bool standard_output_closed() {
    return output_closed;
}

unsigned usable_cores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&cores));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool is_terminal(FILE *stream) {
    return isatty(fileno(stream)) == 1;
}

size_t terminal_columns(FILE *stream) {
    struct winsize size {};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int standard_output_descriptor() {
    return STDOUT_FILENO;
}

namespace {

FileIdentity identity_of(const struct stat &status) {
    // volume_known keeps its default of true, so two identities made here are equal only when both
    // device and inode agree.
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string &path) {
    struct stat status {};
    // stat follows symbolic links, so a link and its target yield the same identity.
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
    // A failed open skips fstat, which keeps errno as open left it. When fstat fails instead, the
    // descriptor stays open for the destructor to close.
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
        error_ = errno;
    } else if (S_ISDIR(status.st_mode)) {
        // A directory opens for reading without an error here, so the errno value is supplied by
        // hand.
        error_ = EISDIR;
    } else {
        regular_ = S_ISREG(status.st_mode);
        // st_size is taken for FIFOs and devices too, so check is_regular() before relying on
        // size().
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
        // A signal that arrives before any data is not a failure, so the read is repeated.
        // O_NONBLOCK is still set: a FIFO with a writer but no data gives -1 with EAGAIN instead
        // of waiting.
        count = ::read(descriptor_, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

std::string library_path(const std::string &path) {
    if (path.starts_with('/')) {
        return path;
    }
    std::string directory(256, '\0');
    while (getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE) {
            return path;
        }
        directory.resize(directory.size() * 2);
    }
    directory.resize(std::char_traits<char>::length(directory.c_str()));
    return directory + (directory.ends_with('/') ? "" : "/") + path;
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
    // text and size become final once the stream is closed, so the string is built after this. The
    // buffer belongs to the caller and needs free.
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
    // A null result means that the environment names a locale the host lacks. Otherwise
    // nl_langinfo reports the codeset of the locale just selected.
    if (selected == nullptr || std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

int character_cells(char32_t character) {
    // wcwidth follows LC_CTYPE, so use_utf8_character_types() has to run first for characters
    // outside ASCII.
    return wcwidth(static_cast<wchar_t>(character));
}

// Cue sheets written on Windows name their data files with backslashes.
const std::string_view cue_sheet_separators = "/";
const std::string_view data_file_name_separators = "/\\";

} // namespace kovra_tool
