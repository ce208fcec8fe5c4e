// SPDX-License-Identifier: MIT
// What the tool needs of its host beyond standard C++: its arguments as
// UTF-8, terminals, file identity, size and probing, capturing what the
// library prints, character widths and the host's path separators. One
// implementation per host: platform_posix.cpp and platform_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovra_tool {

// Prepares the process before anything is read or written: on Windows the
// arguments become UTF-8 (from the wide command line), the standard streams
// binary, and a console shows UTF-8. argv then stays valid until exit.
void prepare_process(int &argc, char **&argv);

// Whether a standard stream is a terminal.
bool is_terminal(FILE *stream);

// The cores that the process may run on (fewer than the host has when it
// is confined to some of them); at least 1.
unsigned usable_cores();

// The width of the terminal that stream shows on, in cells; 0 when it is
// not known.
size_t terminal_columns(FILE *stream);

// The descriptor of standard output.
int standard_output_descriptor();

// Whether the caller started the tool with standard output closed.
bool standard_output_closed();

// What tells a file apart from every other: its device and inode on POSIX
// hosts, its volume and file index on Windows. A volume that the system
// cannot tell (Wine's standard handles over a host's file) leaves the index
// alone to decide.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool volume_known = true;
    bool operator==(const FileIdentity &other) const {
        return index == other.index &&
               (!volume_known || !other.volume_known || volume == other.volume);
    }
};

// The identity of the existing file at path (UTF-8), or of the file that a
// descriptor has open; nothing when it cannot be examined.
std::optional<FileIdentity> file_identity(const std::string &path);
std::optional<FileIdentity> descriptor_identity(int descriptor);

// A file opened for reading without waiting for anything (the writer of a
// FIFO, the other end of a pipe), to be examined and read from its start.
class ProbedFile {
  public:
    explicit ProbedFile(const std::string &path);
    ProbedFile(const ProbedFile &) = delete;
    ProbedFile &operator=(const ProbedFile &) = delete;
    ~ProbedFile();

    // 0 when the file opened; else the errno value of the failure, EISDIR
    // for a directory.
    int error() const { return error_; }
    // Whether it is a regular file (on Windows: a file on a disk).
    bool is_regular() const { return regular_; }
    // The size of a regular file when it was opened.
    uint64_t size() const { return size_; }
    // Reads up to size bytes; the count, or -1 with errno set.
    int64_t read(void *buffer, size_t size);

  private:
    int descriptor_ = -1;
    int error_ = 0;
    bool regular_ = false;
    uint64_t size_ = 0;
};

// The path as the library opens it: on POSIX hosts a relative path joined to
// the current directory, which may make it too long for the system (the
// library's messages then lose the system's cause); on Windows, where the
// library's \\?\ paths have no such limit, the path itself.
std::string library_path(const std::string &path);

// The size of the file at path (UTF-8), when it can be examined.
std::optional<uint64_t> file_size(const std::string &path);

// What write prints on a stream that it is handed, as text.
std::string capture_stream(const std::function<void(FILE *)> &write);

// What run writes on standard error (the library's own lines), kept from the
// terminal and returned as text; when standard error cannot be redirected,
// run writes there as usual and nothing is returned.
std::string capture_standard_error(const std::function<void()> &run);

// The system's text for one of its error numbers (errno on POSIX hosts,
// GetLastError on Windows), and whether the number says that the process is
// out of file descriptors or handles.
std::string system_error_text(uint32_t system_error_code);
bool is_out_of_descriptors(uint32_t system_error_code);

// A path as the host writes it: on Windows '/' becomes '\', which is the
// only separator that the library knows there.
std::string native_path(std::string_view path);

// The user's character types when they are UTF-8, else those of UTF-8: the
// tool writes UTF-8 whatever the locale, and measures it as such (on
// Windows, where the tool measures it itself, nothing to do).
void use_utf8_character_types();

// The terminal cells that one character takes: two for most East Asian
// wide characters, none for combining marks, -1 for one not known (wcwidth
// on POSIX hosts).
int character_cells(char32_t character);

// The separators of the library on this host: where the directory of a cue
// sheet ends, and where the directory part of a data file's name ends.
extern const std::string_view cue_sheet_separators;
extern const std::string_view data_file_name_separators;

} // namespace kovra_tool
