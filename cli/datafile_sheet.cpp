// SPDX-License-Identifier: MIT
// The cue sheet's own file compared with the sheet roms of its game. A sheet
// that differs only in its line ends is told apart, as sheets pass between
// systems that write lines differently.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "datafile_match.h"
#include "sheet_lines.h"
#include "track_digests.h"

namespace kovra_tool {

namespace {

TrackHashes hashes_of(const std::string &text) {
    TrackDigests digests(false);
    digests.update(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    return digests.finish(text.size());
}

// text with every line ended by end (lines end at CR LF, LF or CR).
std::string with_line_ends(const std::string &text, std::string_view end) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (size_t index = 0; index < text.size(); index++) {
        if (text[index] == '\r' || text[index] == '\n') {
            if (text[index] == '\r' && index + 1 < text.size() && text[index + 1] == '\n') index++;
            result += end;
        } else {
            result += text[index];
        }
    }
    return result;
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view file_name(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace

SheetMatch match_sheet(const DatafileGame &game, const std::string &cue_sheet) {
    SheetMatch result;
    std::vector<const DatafileRom *> roms;
    for (const DatafileRom &rom : game.roms) {
        if (is_sheet_rom(rom)) roms.push_back(&rom);
    }
    if (roms.empty()) return result;
    const auto named = std::find_if(roms.begin(), roms.end(), [&](const DatafileRom *rom) {
        return same_name(file_name(rom->name), file_name(cue_sheet));
    });
    result.rom = named != roms.end() ? *named : roms.front();
    const std::optional<std::string> text = read_sheet_text(cue_sheet);
    if (!text) {
        result.verdict = SheetVerdict::unread;
        result.hashes.failure = std::strerror(errno);
        return result;
    }
    result.hashes = hashes_of(*text);
    if (!result.hashes.ok()) {
        result.verdict = SheetVerdict::unread;
        return result;
    }
    const auto matched = [&](const TrackHashes &hashes) {
        return std::find_if(roms.begin(), roms.end(),
                            [&](const DatafileRom *rom) { return rom_matches(*rom, hashes); });
    };
    if (const auto at = matched(result.hashes); at != roms.end()) {
        result.verdict = SheetVerdict::ok;
        result.rom = *at;
        return result;
    }
    result.verdict = SheetVerdict::mismatch;
    for (const std::string_view end : {"\r\n", "\n"}) {
        const std::string other = with_line_ends(*text, end);
        if (other == *text) continue;
        if (const auto at = matched(hashes_of(other)); at != roms.end()) {
            result.rom = *at;
            result.only_line_ends = true;
            break;
        }
    }
    return result;
}

} // namespace kovra_tool
