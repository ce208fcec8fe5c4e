// SPDX-License-Identifier: MIT
// Finding the cue sheets of a collection.
#include "sheet_collection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kovra_tool {

namespace {

bool is_cue_sheet_name(const std::filesystem::path &path) {
    std::string extension = path.extension().string();
    for (char &letter : extension) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return extension == ".cue";
}

} // namespace

std::vector<std::string> find_cue_sheets(const std::vector<std::string> &folders,
                                         std::vector<std::string> &problems) {
    namespace fs = std::filesystem;
    std::vector<std::string> sheets;
    for (const std::string &folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            problems.push_back("cannot read the folder " + folder + ": " +
                               (error ? error.message() : "not a folder"));
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator entry(
            folder, fs::directory_options::skip_permission_denied, error);
        const fs::recursive_directory_iterator end;
        for (; !error && entry != end; entry.increment(error)) {
            std::error_code type_error;
            if (entry->is_regular_file(type_error) && is_cue_sheet_name(entry->path())) {
                found.push_back(entry->path().string());
            }
        }
        if (error) {
            problems.push_back("cannot read the folder " + folder + ": " + error.message());
        }
        std::sort(found.begin(), found.end());
        sheets.insert(sheets.end(), found.begin(), found.end());
    }
    return sheets;
}

} // namespace kovra_tool
