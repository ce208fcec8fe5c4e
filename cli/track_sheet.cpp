// SPDX-License-Identifier: MIT
// Writing cue sheets of a disc's tracks.
#include "track_sheet.h"

#include <cstdio>

namespace kovra_tool {

namespace {

constexpr char line_end[] = "\r\n";

void add_line(std::string &sheet, std::string_view indentation, std::string_view line) {
    sheet += indentation;
    sheet += line;
    sheet += line_end;
}

std::string file_line(const std::string &name) {
    return "FILE \"" + name + "\" BINARY";
}

// The TRACK statement of track index, its kept lines, and its INDEX lines
// for an extent that begins at sector start of its data file.
void add_track(std::string &sheet, const Layout &layout, const SheetLines &lines, size_t index,
               uint64_t start) {
    const Track &track = layout.tracks[index];
    char number[16];
    std::snprintf(number, sizeof(number), "%02zu", index + 1);
    add_line(sheet, "  ",
             "TRACK " + std::string(number) + " " + std::string(track_type_name(track.type)));
    // Kept lines belong to the tracks only when the sheet and the layout
    // count the same tracks.
    if (lines.tracks.size() == layout.tracks.size()) {
        for (const std::string &line : lines.tracks[index]) {
            add_line(sheet, "    ", line);
        }
    }
    const uint64_t pregap = std::min(track.pregap, track.own_sectors);
    if (pregap > 0) {
        add_line(sheet, "    ", "INDEX 00 " + msf(start));
    }
    add_line(sheet, "    ", "INDEX 01 " + msf(start + pregap));
}

std::string disc_lines(const SheetLines &lines) {
    std::string sheet;
    for (const std::string &line : lines.disc) {
        add_line(sheet, "", line);
    }
    return sheet;
}

} // namespace

std::string per_file_sheet(const Layout &layout, const SheetLines &lines,
                           const std::vector<std::string> &file_names) {
    std::string sheet = disc_lines(lines);
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        add_line(sheet, "", file_line(file_names[index]));
        add_track(sheet, layout, lines, index, 0);
    }
    return sheet;
}

std::string single_file_sheet(const Layout &layout, const SheetLines &lines,
                              const std::string &file_name) {
    std::string sheet = disc_lines(lines);
    add_line(sheet, "", file_line(file_name));
    uint64_t start = 0;
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        add_track(sheet, layout, lines, index, start);
        start += layout.tracks[index].own_sectors;
    }
    return sheet;
}

} // namespace kovra_tool
