// What the tool needs of its host beyond standard C++: its arguments as
// UTF-8, terminals, the output file, file identity and size, capturing what
// the library prints, and the host's path separators. One implementation per
// host: platform_posix.cpp and platform_win32.cpp.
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

// Creates or truncates the file at path (UTF-8) for writing bytes unchanged
// (with write_all of output.h); returns its descriptor, or -1 with errno set.
int create_output_file(const std::string &path);

// The descriptor of standard output.
int standard_output_descriptor();

// Closes a descriptor of create_output_file; false with errno set.
bool close_output_file(int descriptor);

// Whether the two names (UTF-8) name one and the same existing file.
bool is_same_file(const std::string &first, const std::string &second);

// The size of the file at path (UTF-8), when it can be examined.
std::optional<uint64_t> file_size(const std::string &path);

// What write prints on a stream that it is handed, as text.
std::string capture_stream(const std::function<void(FILE *)> &write);

// A path as the host writes it: on Windows '/' becomes '\', which is the
// only separator that the library knows there.
std::string native_path(std::string_view path);

// The separators of the library on this host: where the directory of a cue
// sheet ends, and where the directory part of a data file's name ends.
extern const std::string_view cue_sheet_separators;
extern const std::string_view data_file_name_separators;

} // namespace kovra_tool
