// SPDX-License-Identifier: MIT
// Plain words for the library's failures and warnings about lossy layouts.
#include "diagnosis.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "settings.h"
#include "syntax_error.h"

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

// The first track of the layout whose type has no stored sector size.
std::optional<size_t> track_without_sector_size(const Layout &layout) {
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        if (stored_sector_size(layout.tracks[index].type) == 0) {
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

Explanation explain_failure(const std::string &cue_sheet, const Layout &layout,
                            const Error &error) {
    Explanation explanation;
    // The disc stream cannot be sized when a data file ends before a track
    // placed in it starts.
    if (error.is(KOVRA_ERROR_DOMAIN_RUNTIME, KOVRA_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS)) {
        explanation.short_data_file = find_short_data_file(layout);
        if (explanation.short_data_file) {
            explanation.hints.push_back(explanation.short_data_file->description);
        }
    }
    // A track of a type that the library does not know has no stored sector size.
    if (error.is(KOVRA_ERROR_DOMAIN_RUNTIME, KOVRA_RUNTIME_ERROR_VALUE_MISSING)) {
        if (const auto index = track_without_sector_size(layout)) {
            const auto keyword = track_type_keyword(cue_sheet, *index);
            explanation.hints.push_back(
                track_name(*index) +
                (keyword ? " has the type " + *keyword + ", which" : " has a type that") +
                " kovra does not know, so the size of its sectors in the data file is unknown");
        }
    }
    return explanation;
}

bool names_not_decoded(const Image &image, const Error &error) {
    // The names of data files are decoded as the cue sheet is read: a byte
    // sequence that the codepage does not have is an unsupported value to the
    // decoder. The path itself reaches the library as UTF-16 whenever it is
    // UTF-8, and the tool asks for no other unsupported value.
    return image.opened_by_wide_path() && !image.syntax_error() &&
           (error.is(KOVRA_ERROR_DOMAIN_ARGUMENTS, KOVRA_ARGUMENT_ERROR_UNSUPPORTED_VALUE) ||
            error.domain() == KOVRA_ERROR_DOMAIN_CONVERSION);
}

CueSheetExplanation explain_cue_sheet_failure(const Image &image, const Error &error,
                                              const std::string &codepage_hint) {
    CueSheetExplanation explanation;
    if (const auto place = image.syntax_error()) {
        SyntaxErrorReport report = describe_syntax_error(image.cue_sheet(), *place);
        explanation.line = std::move(report.line);
        explanation.hints = std::move(report.hints);
        return explanation;
    }
    if (names_not_decoded(image, error)) {
        const std::string &codepage = settings().codepage;
        explanation.cause = codepage.empty() ? "a name in it is not UTF-8 (" +
                                                   cause_in_words(error) + "); " + codepage_hint
                                             : "a name in it is not text in codepage " + codepage +
                                                   " (" + cause_in_words(error) + ")";
    }
    return explanation;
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
