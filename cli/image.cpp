// SPDX-License-Identifier: MIT
// The disc image as the tool sees it: the handle, its layout and error texts.
#include "image.h"

#include <array>
#include <cstdio>

#include "captured_output.h"
#include "platform.h"
#include "settings.h"
#include "sheet_metadata.h"
#include "text.h"

namespace kovra_tool {

// Wraps the library's handle and error objects for the commands. Image::open comes first, since it
// creates the handle that the other methods of Image work on. read_layout copies what the
// library's getters report into the plain vectors of a Layout and stops at the first getter that
// fails. Failures travel in an Error, which turns the library's printed backtrace into text with
// one message per line. The free functions at the end turn type numbers, names and sector numbers
// into the text, sizes and paths that the tool uses.
std::string Error::backtrace() const {
    if (error_ == nullptr) {
        return {};
    }
    const std::string captured =
        capture_stream([this](FILE *stream) { kovra_error_backtrace_fprint(error_, stream); });
    // The system's text on Windows ends in a line break of its own (CR LF):
    // every line of the result holds one message.
    std::string result;
    // Drops a CR that stands before an LF, and an LF that would leave an empty line. "a\r\n\nb\n"
    // becomes "a\nb\n", from which the loop below takes the final line break. A CR elsewhere in
    // the text is kept.
    for (size_t index = 0; index < captured.size(); index++) {
        const char character = captured[index];
        const bool line_break_follows = index + 1 < captured.size() && captured[index + 1] == '\n';
        if ((character == '\r' && line_break_follows) ||
            (character == '\n' && (result.empty() || result.back() == '\n'))) {
            continue;
        }
        result += character;
    }
    while (!result.empty() && result.back() == '\n') {
        result.pop_back();
    }
    return result;
}

std::string Error::innermost() const {
    std::string text = backtrace();
    // With a single message find returns npos and substr takes the whole text. As backtrace drops
    // leading line breaks, the first line is empty only when there is no text at all.
    return text.substr(0, text.find('\n'));
}

bool Error::is(int32_t domain, int32_t code) const {
    return kovra_error_matches(error_, domain, code) == 1;
}

int32_t Error::domain() const {
    int32_t domain = 0;
    int32_t code = 0;
    return kovra_error_get_code(error_, &domain, &code) == 1 ? domain : 0;
}

std::optional<uint32_t> Error::system_error_code() const {
    uint32_t code = 0;
    if (kovra_error_get_system_error_code(error_, &code) != 1) {
        return std::nullopt;
    }
    return code;
}

Image::~Image() {
    // An error of the free is dropped, as a destructor has no caller to hand it to.
    kovra_handle_free(&handle_, nullptr);
}

bool Image::capture_warnings(const std::function<bool()> &step) {
    bool result = false;
    const std::string captured = capture_stream([&](FILE *stream) {
        kovra_notify_set_stream(stream, nullptr);
        result = step();
        // The library's later notices (of reads it recovered from) show
        // under --verbose.
        kovra_notify_set_stream(settings().verbose ? stderr : nullptr, nullptr);
    });
    // A warning about a line of the sheet names it as an editor does.
    constexpr std::string_view line_prefix = "line ";
    size_t start = 0;
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        if (end == std::string::npos) {
            end = captured.size();
        }
        std::string warning = captured.substr(start, end - start);
        const size_t colon = warning.find(':');
        if (warning.starts_with(line_prefix) && colon != std::string::npos) {
            warning = cue_sheet_ + ":" + warning.substr(line_prefix.size());
        }
        if (!warning.empty()) {
            reading_warnings_.push_back(std::move(warning));
        }
        start = end + 1;
    }
    return result;
}

bool Image::open(const std::string &cue_sheet, Error &error) {
    if (handle_ == nullptr && kovra_handle_initialize(&handle_, error.out()) != 1) {
        return false;
    }
    cue_sheet_ = cue_sheet;
    reading_warnings_.clear();
    const int reading = settings().strict ? KOVRA_READING_EXACT : KOVRA_READING_LENIENT;
    if (kovra_handle_set_reading(handle_, reading, error.out()) != 1) {
        return false;
    }
    // The wide form keeps the library-wide codepage, which --codepage sets
    // for the names in the cue sheet, away from the path. A path that is not
    // UTF-8 is left to the narrow form to refuse.
    const auto wide = utf16_from_utf8(cue_sheet);
    opened_by_wide_path_ = wide.has_value();
    bool result = false;
    // The library reports a syntax error on standard error too; the tool
    // says it in its own line and shows the library's under --verbose.
    library_lines_ = capture_standard_error([&] {
        result = capture_warnings([&] {
            return (wide ? kovra_handle_open_wide(handle_, wide->c_str(), KOVRA_OPEN_READ,
                                                  error.out())
                         : kovra_handle_open(handle_, cue_sheet.c_str(), KOVRA_OPEN_READ,
                                             error.out())) == 1;
        });
    });
    // Lines of the library that the tool does not put in its own words are
    // passed on.
    if (!syntax_error()) {
        write_error_text(library_lines_);
        library_lines_.clear();
    }
    return result;
}

std::optional<SyntaxErrorPlace> Image::syntax_error() const {
    SyntaxErrorPlace place;
    if (kovra_handle_get_syntax_error(handle_, &place.line, &place.column, &place.offset,
                                      &place.length, nullptr) != 1) {
        return std::nullopt;
    }
    return place;
}

int Image::positions_reading() const {
    int reading = KOVRA_POSITIONS_ABSOLUTE;
    kovra_handle_get_positions_reading(handle_, &reading, nullptr);
    return reading;
}

bool Image::open_data_files(Error &error) {
    return kovra_handle_set_maximum_number_of_open_handles(handle_, settings().max_open_files,
                                                           error.out()) == 1 &&
           capture_warnings(
               [&] { return kovra_handle_open_data_files(handle_, error.out()) == 1; });
}

namespace {

// A wide string of the library: its size, then the string into a buffer of
// that size.
template <typename SizeGetter, typename Getter>
bool read_wide(kovra_data_file_t *data_file, SizeGetter get_size, Getter get, std::string &text,
               Error &error) {
    size_t size = 0;
    if (get_size(data_file, &size, error.out()) != 1) {
        return false;
    }
    WideString wide(size == 0 ? 1 : size, 0);
    if (get(data_file, wide.data(), wide.size(), error.out()) != 1) {
        return false;
    }
    text = utf8_from_utf16(WideStringView(wide.c_str()));
    return true;
}

bool read_data_files(kovra_handle_t *handle, std::vector<DataFile> &data_files, Error &error) {
    int count = 0;
    if (kovra_handle_get_number_of_data_files(handle, &count, error.out()) != 1) {
        return false;
    }
    for (int index = 0; index < count; index++) {
        kovra_data_file_t *data_file = nullptr;
        if (kovra_handle_get_data_file(handle, index, &data_file, error.out()) != 1) {
            return false;
        }
        DataFile entry;
        // Wide, as the library holds them: the narrow forms would be in the
        // codepage of the cue sheet.
        const bool ok = read_wide(data_file, kovra_data_file_get_filename_size_wide,
                                  kovra_data_file_get_filename_wide, entry.name, error) &&
                        read_wide(data_file, kovra_data_file_get_path_size_wide,
                                  kovra_data_file_get_path_wide, entry.path, error) &&
                        kovra_data_file_get_type(data_file, &entry.type, error.out()) == 1;
        kovra_data_file_free(&data_file, nullptr);
        if (!ok) {
            return false;
        }
        uint64_t area_offset = 0;
        uint64_t area_size = 0;
        // Known only once the data files are open.
        if (kovra_handle_get_data_file_area(handle, index, &area_offset, &area_size, nullptr) ==
            1) {
            entry.sector_bytes = area_size;
            entry.sector_offset = area_offset;
        }
        if (kovra_handle_get_data_file_decoding(handle, index, &entry.decoded_codec,
                                                &entry.decoded_samples, nullptr) != 1) {
            entry.decoded_codec = 0;
        }
        entry.size = file_size(entry.path);
        entry.identity = file_identity(entry.path);
        data_files.push_back(std::move(entry));
    }
    return true;
}

// Sessions and lead-outs share their getters' form.
template <typename CountGetter, typename RangeGetter>
bool read_ranges(kovra_handle_t *handle, CountGetter get_count, RangeGetter get_range,
                 std::vector<SectorRange> &ranges, Error &error) {
    int count = 0;
    if (get_count(handle, &count, error.out()) != 1) {
        return false;
    }
    for (int index = 0; index < count; index++) {
        SectorRange range;
        if (get_range(handle, index, &range.start_sector, &range.number_of_sectors, error.out()) !=
            1) {
            return false;
        }
        ranges.push_back(range);
    }
    return true;
}

bool read_tracks(kovra_handle_t *handle, std::vector<Track> &tracks, Error &error) {
    int count = 0;
    if (kovra_handle_get_number_of_tracks(handle, &count, error.out()) != 1) {
        return false;
    }
    for (int index = 0; index < count; index++) {
        Track track;
        if (kovra_handle_get_track(handle, index, &track.start_sector, &track.number_of_sectors,
                                   &track.type, &track.data_file_index,
                                   &track.data_file_start_sector, error.out()) != 1 ||
            kovra_handle_get_track_pregap(handle, index, &track.pregap_sectors, error.out()) != 1) {
            return false;
        }
        // Known only once the data files are open.
        track.has_extent =
            kovra_handle_get_track_extent(handle, index, &track.first_sector, &track.own_sectors,
                                          &track.pregap, nullptr) == 1;
        tracks.push_back(track);
    }
    return true;
}

} // namespace

bool Image::read_layout(Layout &layout, Error &error) const {
    layout = Layout{};
    return read_data_files(handle_, layout.data_files, error) &&
           read_ranges(handle_, kovra_handle_get_number_of_sessions, kovra_handle_get_session,
                       layout.sessions, error) &&
           read_ranges(handle_, kovra_handle_get_number_of_lead_outs, kovra_handle_get_lead_out,
                       layout.lead_outs, error) &&
           read_tracks(handle_, layout.tracks, error) &&
           kovra_handle_get_number_of_sectors(handle_, &layout.number_of_sectors, error.out()) ==
               1 &&
           kovra_handle_get_media_size(handle_, &layout.media_size, error.out()) == 1;
}

bool Image::read_metadata(size_t number_of_tracks, SheetMetadata &metadata, Error &error) const {
    return read_sheet_metadata(handle_, number_of_tracks, metadata, error.out());
}

bool Image::seek(uint64_t offset, Error &error) {
    // Only a negative result is a failure; 0 is a success, as for a seek to the start. The library
    // takes a signed offset, so offset has to be below 2^63.
    return kovra_handle_seek_offset(handle_, static_cast<int64_t>(offset), SEEK_SET, error.out()) >=
           0;
}

int64_t Image::read(void *buffer, size_t size, Error &error) {
    return kovra_handle_read_buffer(handle_, buffer, size, error.out());
}

int64_t Image::read_extent_sectors(int track, uint64_t sector, void *buffer, size_t size,
                                   Error &error) {
    return kovra_handle_read_track_extent_sectors(handle_, track, sector, buffer, size,
                                                  error.out());
}

int64_t Image::read_extent_samples(int track, uint64_t sector, void *buffer, size_t size,
                                   Error &error) {
    return kovra_handle_read_track_extent_samples(handle_, track, sector, buffer, size,
                                                  error.out());
}

namespace {

struct TrackType {
    std::string_view name;
    uint32_t stored_sector_size;
};

// Indexed by the library's track type numbers.
constexpr std::array<TrackType, 11> track_types = {{{"UNDEFINED", 0},
                                                    {"AUDIO", 2352},
                                                    {"CDG", 2448},
                                                    {"MODE1/2048", 2048},
                                                    {"MODE1/2352", 2352},
                                                    {"MODE2/2048", 2048},
                                                    {"MODE2/2324", 2324},
                                                    {"MODE2/2336", 2336},
                                                    {"MODE2/2352", 2352},
                                                    {"CDI/2336", 2336},
                                                    {"CDI/2352", 2352}}};

} // namespace

std::string_view track_type_name(uint8_t type) {
    // The position in the table is the type number, so the order of its entries matters: type 4
    // gives "MODE1/2352", type 11 and above "UNKNOWN".
    return type < track_types.size() ? track_types[type].name : "UNKNOWN";
}

uint32_t stored_sector_size(uint8_t type) {
    // Type 5 gives 2048. Type 0 and numbers past the table give 0, so a caller has to check the
    // result before dividing by it.
    return type < track_types.size() ? track_types[type].stored_sector_size : 0;
}

std::string_view file_type_name(uint8_t type) {
    // Indexed by the type number as well: 4 gives "WAVE", 6 and above "UNKNOWN".
    static constexpr std::array<std::string_view, 6> names = {"UNDEFINED", "BINARY", "MOTOROLA",
                                                              "AIFF",      "WAVE",   "MP3"};
    return type < names.size() ? names[type] : "UNKNOWN";
}

std::string_view decoded_codec_name(int codec) {
    static constexpr std::array<std::string_view, 7> names = {
        "none", "FLAC", "Ogg Vorbis", "Ogg Opus", "MP3", "AIFF", "WAVE"};
    return codec >= 0 && static_cast<size_t>(codec) < names.size()
               ? names[static_cast<size_t>(codec)]
               : "unknown";
}

std::string msf(uint64_t sector) {
    char text[32];
    // A minute has 60 * 75 = 4500 sectors. Sector 20000 gives 4 minutes, 20000 / 75 % 60 = 26
    // seconds and 20000 % 75 = 50 frames: "04:26:50". Sector 0 is "00:00:00", with no lead-in
    // offset added. Minutes do not wrap and can take more than two digits, for which the buffer
    // has room.
    std::snprintf(text, sizeof(text), "%02llu:%02llu:%02llu",
                  static_cast<unsigned long long>(sector / (60 * 75)),
                  static_cast<unsigned long long>(sector / 75 % 60),
                  static_cast<unsigned long long>(sector % 75));
    return text;
}

} // namespace kovra_tool
