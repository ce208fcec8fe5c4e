// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16, names made safe for a terminal, and their widths.
#include "text.h"

#include <cstdio>

#include "platform.h"

namespace kovra_tool {

// Walks text one sequence at a time to escape it, convert it or measure it. The loops over UTF-8
// ask for the length of the sequence at the current index, act on it and advance by that length; 0
// marks a malformed byte, which printable escapes, display_width counts as one cell and
// utf16_from_utf8 treats as failure. This length function reads the first byte unchecked, so its
// argument must not be empty.
size_t utf8_sequence_length(std::string_view bytes) {
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range is narrowed where the lead alone cannot rule out a bad value. ED
        // A0 80 would decode to the surrogate U+D800, and fails because A0 is above 9F; E0 80 80
        // is overlong, and fails because 80 is below A0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // ASCII bytes end up here too, so callers have to handle bytes below 0x80 before they take
        // 0 to mean malformed.
        return 0;
    }
    // The size is tested first, which keeps byte(1) and the loop below inside the view when a
    // sequence is cut short.
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t index = 2; index < length; index++) {
        if (byte(index) < 0x80 || byte(index) > 0xBF) {
            return 0;
        }
    }
    return length;
}

namespace {

// The bidirectional embedding, override and isolate controls (U+202A to
// U+202E, U+2066 to U+2069), which can make a name display as another: the
// code point of the UTF-8 sequence when it is one of them, else 0.
char32_t bidirectional_control(std::string_view sequence) {
    if (sequence.size() != 3 || static_cast<unsigned char>(sequence[0]) != 0xE2) {
        return 0;
    }
    const auto second = static_cast<unsigned char>(sequence[1]);
    const auto third = static_cast<unsigned char>(sequence[2]);
    const char32_t value = 0x2000 + ((second & 0x3Fu) << 6) + (third & 0x3Fu);
    return (value >= 0x202A && value <= 0x202E) || (value >= 0x2066 && value <= 0x2069) ? value : 0;
}

} // namespace

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    const auto escape = [&](const char *format, unsigned int value) {
        char code[8];
        std::snprintf(code, sizeof(code), format, value);
        result += code;
    };
    for (size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte == 0x7F) {
            escape("\\x%02x", byte);
            index++;
        } else if (byte < 0x80) {
            result += static_cast<char>(byte);
            index++;
        } else if (const size_t length = utf8_sequence_length(text.substr(index)); length == 0) {
            escape("\\x%02x", byte);
            index++;
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[index + 1]) < 0xA0) {
            escape("\\u%04x", static_cast<unsigned char>(text[index + 1]));
            index += 2;
        } else if (const char32_t control = bidirectional_control(text.substr(index, length))) {
            escape("\\u%04x", control);
            index += length;
        } else {
            result.append(text.substr(index, length));
            index += length;
        }
    }
    return result;
}

namespace {

// The code point of the well-formed UTF-8 sequence of length bytes at text.
char32_t decode_utf8(std::string_view text, size_t length) {
    // Indexed by sequence length, the mask strips the length marker from the lead byte. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    static constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = static_cast<unsigned char>(text[0]) & lead_bits[length];
    for (size_t index = 1; index < length; index++) {
        value = (value << 6) | (static_cast<unsigned char>(text[index]) & 0x3F);
    }
    return value;
}

// Adds the ASCII case that utf8_sequence_length leaves out; 0 still means malformed.
size_t sequence_length(std::string_view text) {
    return static_cast<unsigned char>(text[0]) < 0x80 ? 1 : utf8_sequence_length(text);
}

} // namespace

std::optional<WideString> utf16_from_utf8(std::string_view text) {
    WideString result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        const size_t length = sequence_length(text.substr(index));
        if (length == 0) {
            return std::nullopt;
        }
        const char32_t value = decode_utf8(text.substr(index), length);
        if (value >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, make D83D and its lower
            // ten, 0x200, make DE00.
            result += static_cast<kovra_wide_char_t>(0xD800 + ((value - 0x10000) >> 10));
            result += static_cast<kovra_wide_char_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            result += static_cast<kovra_wide_char_t>(value);
        }
        index += length;
    }
    return result;
}

std::string utf8_from_utf16(WideStringView text) {
    std::string result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size(); index++) {
        char32_t value = text[index];
        if (value >= 0xD800 && value <= 0xDBFF && index + 1 < text.size() &&
            text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            // The low surrogate is consumed here, on top of the loop's own step; otherwise it
            // would come round again as an unpaired one.
            index++;
        } else if (value >= 0xD800 && value <= 0xDFFF) {
            value = 0xFFFD;
        }
        if (value < 0x80) {
            result += static_cast<char>(value);
        } else if (value < 0x800) {
            result += static_cast<char>(0xC0 | (value >> 6));
            result += static_cast<char>(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            result += static_cast<char>(0xE0 | (value >> 12));
            result += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (value & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (value >> 18));
            result += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return result;
}

size_t display_width(std::string_view text) {
    size_t width = 0;
    for (size_t index = 0; index < text.size();) {
        const size_t length = sequence_length(text.substr(index));
        if (length == 0) {
            // Not UTF-8: shown as an escape by printable, one cell here.
            width++;
            index++;
            continue;
        }
        const int cells = character_cells(decode_utf8(text.substr(index), length));
        // A character that the host does not know still takes a cell.
        width += cells < 0 ? 1 : static_cast<size_t>(cells);
        index += length;
    }
    return width;
}

std::string counted(uint64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? singular : plural);
}

} // namespace kovra_tool
