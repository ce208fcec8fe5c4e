// SPDX-License-Identifier: MIT
// The files of an image and the names of track files.
#include "image_files.h"

#include <cstdio>
#include <vector>

namespace kovra_tool {

std::optional<std::string> image_file_at(const FileIdentity &output, const std::string &cue_sheet,
                                         const Layout &layout) {
    std::vector<std::string> inputs = {cue_sheet};
    for (const DataFile &data_file : layout.data_files) {
        inputs.push_back(data_file.path);
    }
    for (const std::string &input : inputs) {
        if (file_identity(input) == output) {
            return input;
        }
    }
    return std::nullopt;
}

std::optional<std::string> image_file_at(const std::string &path, const std::string &cue_sheet,
                                         const Layout &layout) {
    const auto output = file_identity(path);
    if (!output) {
        return std::nullopt;
    }
    return image_file_at(*output, cue_sheet, layout);
}

std::string sheet_directory(std::string_view cue_sheet) {
    const size_t separator = cue_sheet.find_last_of(cue_sheet_separators);
    return separator == std::string_view::npos ? std::string()
                                               : std::string(cue_sheet.substr(0, separator + 1));
}

std::string sheet_stem(std::string_view cue_sheet) {
    std::string_view name = cue_sheet.substr(sheet_directory(cue_sheet).size());
    if (name.size() > 4) {
        std::string suffix(name.substr(name.size() - 4));
        for (char &character : suffix) {
            if (character >= 'A' && character <= 'Z') character = static_cast<char>(character + 32);
        }
        if (suffix == ".cue") name.remove_suffix(4);
    }
    return std::string(name);
}

bool quotable_in_sheet(std::string_view name) {
    for (const char character : name) {
        if (character == '"' || static_cast<unsigned char>(character) < 0x20 ||
            character == '\x7f') {
            return false;
        }
    }
    return true;
}

std::string track_file_name(std::string_view stem, size_t number, size_t number_of_tracks,
                            std::string_view extension) {
    char digits[24];
    std::snprintf(digits, sizeof(digits), number_of_tracks >= 10 ? "%02zu" : "%zu", number);
    return std::string(stem) + " (Track " + digits + ")." + std::string(extension);
}

} // namespace kovra_tool
