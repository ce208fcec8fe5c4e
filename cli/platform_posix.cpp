// The tool's host services on POSIX hosts. Only POSIX code belongs in this
// file.
#include "platform.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra_tool {

// Names from the command line and from cue sheets are UTF-8 already.
void prepare_process(int &, char **&) {}

bool is_terminal(FILE *stream) {
    return isatty(fileno(stream)) == 1;
}

int create_output_file(const std::string &path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int standard_output_descriptor() {
    return STDOUT_FILENO;
}

bool close_output_file(int descriptor) {
    return close(descriptor) == 0;
}

bool is_same_file(const std::string &first, const std::string &second) {
    struct stat first_status {};
    struct stat second_status {};
    return stat(first.c_str(), &first_status) == 0 && stat(second.c_str(), &second_status) == 0 &&
           first_status.st_dev == second_status.st_dev &&
           first_status.st_ino == second_status.st_ino;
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

std::string native_path(std::string_view path) {
    return std::string(path);
}

// Cue sheets written on Windows name their data files with backslashes.
const std::string_view cue_sheet_separators = "/";
const std::string_view data_file_name_separators = "/\\";

} // namespace kovra_tool
