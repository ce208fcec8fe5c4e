// UTF-8 sequences and names made safe for a terminal.
#include "text.h"

#include <cstdio>

namespace kovra_tool {

// The length of the UTF-8 sequence at the start of bytes, or 0 when it is not
// a well-formed one (overlong forms, surrogates and values above U+10FFFF
// included).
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
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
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
        } else {
            result.append(text.substr(index, length));
            index += length;
        }
    }
    return result;
}

} // namespace kovra_tool
