// SPDX-License-Identifier: MIT
// Plain words for the library's failures and warnings about lossy layouts.
#include "diagnosis.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "settings.h"

namespace kovra_tool {

namespace {

std::string track_name(size_t index) {
    return "track " + std::to_string(index + 1);
}

std::string data_file_name(const Layout &layout, const Track &track) {
    const auto index = static_cast<size_t>(track.data_file_index);
    return index < layout.data_files.size() ? layout.data_files[index].name : "?";
}

// The size of the track's data file (of the bytes that hold its sectors) and
// of its stored sectors, when both are known.
struct Storage {
    uint64_t file_size;
    uint32_t sector_size;
    uint64_t start; // the byte of the data file where the track starts
};

std::optional<Storage> storage_of(const Layout &layout, const Track &track) {
    const auto index = static_cast<size_t>(track.data_file_index);
    const uint32_t sector_size = stored_sector_size(track.type);
    if (track.data_file_index < 0 || index >= layout.data_files.size() ||
        !layout.data_files[index].size || sector_size == 0) {
        return std::nullopt;
    }
    const DataFile &data_file = layout.data_files[index];
    return Storage{data_file.sector_bytes.value_or(*data_file.size), sector_size,
                   track.data_file_start_sector * sector_size};
}

// The whole stored sectors of a data file, and how many of them the disc
// stream reads.
struct PartInStream {
    uint64_t stored;
    uint64_t read;
};

// A data file of which the disc stream reads only a part: each of its tracks
// with the sectors after it up to where the next track's data begins (that
// track's start in the same data file, else the start of its own data file)
// or the stream ends. Nothing when the stream reads it whole or its size is
// unknown. Its stored sectors have the size of those of its last track.
std::optional<PartInStream> part_in_stream(const Layout &layout, size_t file) {
    const auto &tracks = layout.tracks;
    std::optional<Storage> storage;
    uint64_t read = 0;
    for (size_t index = 0; index < tracks.size(); index++) {
        const Track &track = tracks[index];
        if (static_cast<size_t>(track.data_file_index) != file) {
            continue;
        }
        storage = storage_of(layout, track);
        uint64_t limit = layout.number_of_sectors;
        if (index + 1 < tracks.size()) {
            const Track &next = tracks[index + 1];
            limit = next.data_file_index == track.data_file_index
                        ? next.start_sector
                        : next.start_sector - next.data_file_start_sector;
        }
        const uint64_t after = limit > track.start_sector ? limit - track.start_sector : 0;
        read =
            std::max(read, track.data_file_start_sector + std::max(track.number_of_sectors, after));
    }
    if (!storage) {
        return std::nullopt;
    }
    const uint64_t stored = storage->file_size / storage->sector_size;
    if (stored <= read) {
        return std::nullopt;
    }
    return PartInStream{stored, read};
}

// The keyword after "TRACK NN" on the track's line of the cue sheet, or
// nothing when the cue sheet cannot be read again or has no such line.
std::optional<std::string> track_type_keyword(const std::string &cue_sheet, size_t track_index) {
    std::ifstream stream(cue_sheet, std::ios::binary);
    std::string line;
    size_t tracks = 0;
    while (std::getline(stream, line)) {
        std::istringstream words(line);
        std::string keyword, number, type;
        words >> keyword >> number >> type;
        std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                       [](unsigned char letter) { return std::toupper(letter); });
        if (keyword != "TRACK") {
            continue;
        }
        if (tracks++ == track_index) {
            return type.empty() ? std::nullopt : std::optional<std::string>(type);
        }
    }
    return std::nullopt;
}

// The library names a track without a stored sector size by its index:
// "invalid track value: N - missing bytes per sector".
std::optional<size_t> track_without_sector_size(const std::string &backtrace) {
    static constexpr std::string_view before = "invalid track value: ";
    static constexpr std::string_view after = " - missing bytes per sector";
    for (size_t at = backtrace.find(before); at != std::string::npos;
         at = backtrace.find(before, at + 1)) {
        size_t end = at + before.size();
        size_t index = 0;
        const size_t digits = end;
        while (end < backtrace.size() && std::isdigit(static_cast<unsigned char>(backtrace[end]))) {
            index = index * 10 + static_cast<size_t>(backtrace[end] - '0');
            end++;
        }
        if (end > digits && backtrace.compare(end, after.size(), after) == 0) {
            return index;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ShortDataFile> find_short_data_file(const Layout &layout) {
    const auto &tracks = layout.tracks;
    for (size_t index = 0; index < tracks.size(); index++) {
        const Track &track = tracks[index];
        const auto storage = storage_of(layout, track);
        if (!storage || storage->start < storage->file_size) {
            continue;
        }
        ShortDataFile result;
        result.name = data_file_name(layout, track);
        const std::string size = std::to_string(storage->file_size);
        std::string text =
            "the data file " + result.name + " is too short: its data ends at byte " + size;
        // The track inside which the data ends: the last one before in the same file
        // that starts before the end.
        std::optional<size_t> cut;
        for (size_t before = index; before-- > 0;) {
            const auto earlier = storage_of(layout, tracks[before]);
            if (tracks[before].data_file_index == track.data_file_index && earlier &&
                earlier->start < storage->file_size) {
                cut = before;
                break;
            }
        }
        if (cut) {
            const auto earlier = *storage_of(layout, tracks[*cut]);
            const uint64_t whole = storage->file_size / earlier.sector_size;
            text += storage->file_size % earlier.sector_size != 0
                        ? ", inside stored sector " + std::to_string(whole)
                        : ", after stored sector " + std::to_string(whole - 1);
            text +=
                " (" + std::to_string(earlier.sector_size) + " bytes each) in " + track_name(*cut);
            result.stream_end = (tracks[*cut].start_sector +
                                 (storage->file_size - earlier.start) / earlier.sector_size) *
                                sector_size;
        } else {
            // The data ends before any track of the file: none of the file is read.
            result.stream_end = track.start_sector * sector_size;
        }
        text += ", but " + track_name(index) +
                (storage->start == storage->file_size ? " starts there" : " starts beyond it") +
                ", at stored sector " + std::to_string(track.data_file_start_sector) + " (byte " +
                std::to_string(storage->start) + ")";
        result.description = std::move(text);
        return result;
    }
    return std::nullopt;
}

Explanation explain_failure(const std::string &cue_sheet, const Error &error) {
    Explanation explanation;
    const std::string backtrace = error.backtrace();
    if (backtrace.find("number of sectors value out of bounds") != std::string::npos) {
        // The layout as the cue sheet alone gives it, with the sizes of the files.
        Image image;
        Layout layout;
        Error ignored;
        if (image.open(cue_sheet, ignored) && image.read_layout(layout, ignored)) {
            explanation.short_data_file = find_short_data_file(layout);
            if (explanation.short_data_file) {
                explanation.hints.push_back(explanation.short_data_file->description);
            }
        }
    }
    if (const auto index = track_without_sector_size(backtrace)) {
        const auto keyword = track_type_keyword(cue_sheet, *index);
        explanation.hints.push_back(
            track_name(*index) +
            (keyword ? " has the type " + *keyword + ", which" : " has a type that") +
            " kovra does not know, so the size of its sectors in the data file is unknown");
    }
    return explanation;
}

bool names_not_decoded(const Error &error) {
    // The names of data files are decoded as their descriptors are made.
    return error.backtrace().find("kovra_data_file_descriptor_set_name:") != std::string::npos;
}

std::optional<std::string> explain_cue_sheet_failure(const Error &error,
                                                     const std::string &codepage_hint) {
    if (names_not_decoded(error)) {
        const std::string &codepage = settings().codepage;
        if (codepage.empty()) {
            return "a name in it is not UTF-8 (" + cause_in_words(error) + "); " + codepage_hint;
        }
        return "a name in it is not text in codepage " + codepage + " (" + cause_in_words(error) +
               ")";
    }
    // The parser names the token on standard error itself.
    if (error.innermost() == "kovra_handle_open_read: unable to parse file data.") {
        return std::string("syntax error, at the token named above");
    }
    return std::nullopt;
}

std::vector<std::string> layout_warnings(const Layout &layout) {
    std::vector<std::string> warnings;
    const auto &tracks = layout.tracks;
    bool unexplained = false;
    for (size_t index = 0; index < tracks.size(); index++) {
        if (tracks[index].number_of_sectors != 0) {
            continue;
        }
        std::string text = track_name(index) + " has 0 sectors";
        const auto storage = storage_of(layout, tracks[index]);
        if (storage && storage->start >= storage->file_size) {
            text += ": the data file " + data_file_name(layout, tracks[index]) + " ends at byte " +
                    std::to_string(storage->file_size) +
                    (storage->start == storage->file_size ? ", where the track starts"
                                                          : ", before the track starts");
        } else {
            unexplained = true;
        }
        warnings.push_back(std::move(text));
    }
    for (size_t file = 0; file < layout.data_files.size(); file++) {
        const bool covered = std::any_of(tracks.begin(), tracks.end(), [&](const Track &track) {
            return static_cast<size_t>(track.data_file_index) == file &&
                   track.number_of_sectors > 0;
        });
        const DataFile &data_file = layout.data_files[file];
        if (!covered && data_file.size != uint64_t{0}) {
            warnings.push_back("the data file " + data_file.name + " holds no sector of any track");
            unexplained = true;
        } else if (const auto part = part_in_stream(layout, file)) {
            warnings.push_back("only " + std::to_string(part->read) + " of the " +
                               std::to_string(part->stored) + " stored sectors of the data file " +
                               data_file.name + " are in the disc stream");
        }
    }
    if (unexplained && layout.data_files.size() > 1) {
        warnings.push_back("positions in this cue sheet seem to restart in each FILE; kovra "
                           "counts them from the start of the first data file");
    }
    // The last track runs to the end of the disc stream, which the library
    // sizes by the whole stored sectors of the last data file.
    if (!tracks.empty() && !layout.data_files.empty() &&
        static_cast<size_t>(tracks.back().data_file_index) == layout.data_files.size() - 1 &&
        layout.number_of_sectors >= tracks.back().start_sector) {
        const Track &last = tracks.back();
        if (const auto storage = storage_of(layout, last)) {
            const uint64_t end = storage->start + (layout.number_of_sectors - last.start_sector) *
                                                      storage->sector_size;
            if (storage->file_size > end && storage->file_size - end < storage->sector_size) {
                warnings.push_back("the last " + std::to_string(storage->file_size - end) +
                                   " bytes of the data file " + data_file_name(layout, last) +
                                   " are not a whole stored sector (" +
                                   std::to_string(storage->sector_size) +
                                   " bytes) and are not read");
            }
        }
    }
    return warnings;
}

} // namespace kovra_tool
