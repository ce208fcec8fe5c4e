// SPDX-License-Identifier: MIT
// Runs the tool's info and verify commands in-process on an argument vector
// and a cue sheet from the input: the option checks, the checks of the sheet
// before the library reads it, and the reports on what it holds.
//
// The input is the argument elements, each ended by a zero byte, then a
// second zero byte and the bytes of the cue sheet. The first element names
// the command ("verify", anything else runs info). The sheet is written to a
// file of its own in a temporary directory that also holds a few data files
// (below), and the vector ends with "--" and the sheet's path. The commands
// run with that directory as the working directory, and the input's
// elements have each "/" made "_" and each ".." made "._", so that an
// operand of the input (a further sheet, or a folder that verify -r walks)
// names nothing outside it: no file outside the directory is opened, none is
// written. verify reads every sector that the sheet lays out, and a sheet can
// lay out an hour past its small data files, which takes seconds under the
// sanitizers: a sheet whose lenient reading lays out more than
// largest_verified_stream sectors runs info instead.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <kovra.h>

#include "command_line.h"
#include "helpers/disc_image.h"
#include "settings.h"

namespace {

constexpr size_t maximum_elements = 64;
constexpr uint64_t largest_verified_stream = 20000; // sectors, about 40 MB

std::string directory;
std::string working_directory; // the process's own, restored after each run

std::string sheet_path() {
    return directory + "/disc.cue";
}

// The data files that sheets can name: d.bin holds MODE1/2352 sectors with
// their error codes whose header addresses run 0, 1, 2, 3, 3, 5 (a sector out
// of step), x.bin MODE2/2352 sectors of both forms, a.bin audio.
const char *const data_files[] = {"d.bin", "x.bin", "a.bin"};

std::vector<uint8_t> data_file_bytes(size_t index) {
    std::vector<uint8_t> bytes;
    if (index == 0) {
        for (const uint64_t sector : {0u, 1u, 2u, 3u, 3u, 5u})
            append(bytes, coded_mode1_sector(sector));
    } else if (index == 1) {
        for (uint64_t sector = 0; sector < 4; sector++)
            append(bytes, coded_mode2_sector(sector, 1 + static_cast<int>(sector % 2)));
    } else {
        append(bytes, stored_sectors(sector_kind::audio, 0, 4));
    }
    return bytes;
}

// An element of the input confined to the directory (see above).
std::string confined(std::string element) {
    std::replace(element.begin(), element.end(), '/', '_');
    for (size_t at = element.find(".."); at != std::string::npos; at = element.find("..", at)) {
        element[at + 1] = '_';
    }
    return element;
}

// The number of sectors of the stream that the sheet at path lays out, read
// leniently as the tool reads it by default; 0 when it or its data files
// cannot be opened (verify then stops at the open).
uint64_t stream_sectors(const std::string &path) {
    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    uint64_t size = 0;
    if (kovra_handle_set_reading(handle, KOVRA_READING_LENIENT, nullptr) != 1 ||
        kovra_handle_open(handle, path.c_str(), KOVRA_ACCESS_FLAG_READ, nullptr) != 1 ||
        kovra_handle_open_data_files(handle, nullptr) != 1 ||
        kovra_handle_get_media_size(handle, &size, nullptr) != 1) {
        size = 0;
    }
    kovra_handle_close(handle, nullptr);
    kovra_handle_free(&handle, nullptr);
    return size / 2048;
}

void remove_directory() {
    for (const char *name : data_files)
        unlink((directory + "/" + name).c_str());
    unlink(sheet_path().c_str());
    rmdir(directory.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char name[] = "/tmp/kovra-tool-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    directory = name;
    std::atexit(remove_directory);
    std::vector<char> here(4096);
    if (getcwd(here.data(), here.size()) == nullptr) std::abort();
    working_directory = here.data();
    for (size_t index = 0; index < std::size(data_files); index++) {
        const std::vector<uint8_t> bytes = data_file_bytes(index);
        std::ofstream(directory + "/" + data_files[index], std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t end_of_arguments = input.find(std::string("\0\0", 2));
    const std::string arguments = input.substr(0, end_of_arguments);
    const std::string sheet =
        end_of_arguments == std::string::npos ? std::string() : input.substr(end_of_arguments + 2);

    std::vector<std::string> elements;
    for (size_t start = 0; start <= arguments.size() && elements.size() < maximum_elements;) {
        const size_t end = std::min(arguments.find('\0', start), arguments.size());
        elements.push_back(confined(arguments.substr(start, end - start)));
        start = end + 1;
    }
    {
        std::ofstream file(sheet_path(), std::ios::binary | std::ios::trunc);
        file << sheet;
    }
    const bool verify = !elements.empty() && elements.front() == "verify" &&
                        stream_sectors(sheet_path()) <= largest_verified_stream;
    std::vector<std::string> vector = {verify ? "verify" : "info"};
    vector.insert(vector.end(), elements.begin() + (elements.empty() ? 0 : 1), elements.end());
    vector.push_back("--");
    vector.push_back(sheet_path());

    std::vector<char *> argv;
    for (std::string &element : vector)
        argv.push_back(element.data());
    argv.push_back(nullptr);

    // What one run leaves in the process-wide state, the next finds reset.
    kovra_tool::settings() = kovra_tool::Settings{};
    kovra_set_codepage(0, nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    if (chdir(directory.c_str()) != 0) std::abort();
    if (verify) {
        kovra_tool::run_verify(argc, argv.data());
    } else {
        kovra_tool::run_info(argc, argv.data());
    }
    if (chdir(working_directory.c_str()) != 0) std::abort();
    return 0;
}
