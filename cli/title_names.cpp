// SPDX-License-Identifier: MIT
// Track file names made from the tracks' titles.
#include "title_names.h"

#include <cstdio>
#include <map>
#include <string_view>

#include "image_files.h"

namespace kovra_tool {

namespace {

// The longest file name that common file systems take is 255 bytes; the
// temporary file that is written beside the name adds ".kovra-XXXXXX".
constexpr size_t longest_name = 255 - 13;

bool refused(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f ||
           std::string_view(R"(/\:*?"<>|)").find(static_cast<char>(byte)) != std::string_view::npos;
}

void trim(std::string &text) {
    const auto kept = [](char byte) { return byte != ' ' && byte != '.'; };
    while (!text.empty() && !kept(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && !kept(text[first]))
        first++;
    text.erase(0, first);
}

std::string safe_title(const std::string &title) {
    std::string safe = title;
    for (char &byte : safe) {
        if (refused(static_cast<unsigned char>(byte))) byte = '_';
    }
    trim(safe);
    return safe;
}

// "NN - TITLE SUFFIX.EXTENSION", the title cut between UTF-8 characters to
// keep the name within longest_name.
std::string title_name(size_t number, std::string title, const std::string &suffix,
                       const std::string &extension) {
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%02zu - ", number);
    const size_t fixed = std::string_view(digits).size() + suffix.size() + 1 + extension.size();
    if (fixed + title.size() > longest_name) {
        size_t size = longest_name > fixed ? longest_name - fixed : 0;
        while (size > 0 && (static_cast<unsigned char>(title[size]) & 0xc0) == 0x80)
            size--;
        title.resize(size);
        trim(title);
    }
    return digits + title + suffix + "." + extension;
}

} // namespace

std::vector<std::string> title_file_names(const std::string &stem, const SheetMetadata &metadata,
                                          const std::vector<std::string> &extensions) {
    std::vector<std::string> names;
    std::map<std::string, size_t> copies; // the tracks of each title so far
    for (size_t index = 0; index < extensions.size(); index++) {
        const auto &title = index < metadata.tracks.size()
                                ? metadata.tracks[index].texts[KOVRA_TEXT_TITLE]
                                : std::nullopt;
        const std::string safe = title ? safe_title(*title) : std::string();
        if (safe.empty()) {
            names.push_back(track_file_name(stem, index + 1, extensions.size(), extensions[index]));
            continue;
        }
        // The track numbers keep the names apart; the copy numbers tell the
        // tracks of one title apart, as a user browsing by title sees them.
        const size_t copy = ++copies[safe];
        names.push_back(title_name(index + 1, safe,
                                   copy > 1 ? " (" + std::to_string(copy) + ")" : std::string(),
                                   extensions[index]));
    }
    return names;
}

} // namespace kovra_tool
