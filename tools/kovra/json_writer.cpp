// A small writer of indented JSON text.
#include "json_writer.h"

#include <cstdio>

namespace kovra_tool {

namespace {

// The length of the UTF-8 sequence at the start of bytes, or 0 when it is not
// a well-formed one (overlong forms, surrogates and values above U+10FFFF
// included).
size_t utf8_sequence_length(std::string_view bytes) {
    // Reads byte 0 unchecked, so bytes must not be empty. The cast matters because plain char may
    // be signed, which would make bytes from 0x80 up compare as negative.
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    // Bounds for the second byte only. Some leads narrow them: E0 80 80 is overlong and fails
    // against 0xA0, while ED A0 80 would be the surrogate U+D800 and fails against 0x9F.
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
    // The size test must come first, since it keeps byte(1) and the loop below inside a truncated
    // sequence.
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

} // namespace

std::string json_escape(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (size_t index = 0; index < value.size();) {
        const auto byte = static_cast<unsigned char>(value[index]);
        if (byte >= 0x80) {
            const size_t length = utf8_sequence_length(value.substr(index));
            if (length == 0) {
                result += "\\ufffd";
                index++;
            } else {
                result.append(value.substr(index, length));
                index += length;
            }
            continue;
        }
        index++;
        switch (byte) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\b':
            result += "\\b";
            break;
        case '\f':
            result += "\\f";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof(escape), "\\u%04x", byte);
                result += escape;
            } else {
                result += static_cast<char>(byte);
            }
        }
    }
    return result;
}

void JsonWriter::newline() {
    text_ += '\n';
    // empty_ holds one flag per open container, so its size is the nesting depth.
    text_.append(2 * empty_.size(), ' ');
}

// Runs before each key or value to place the comma and line break. A value after a key gets
// neither, as it stays on the key's line; nor does the outermost value.
void JsonWriter::begin_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back()) {
            text_ += ',';
        }
        empty_.back() = false;
        newline();
    }
}

void JsonWriter::open(char bracket) {
    // Must precede the push, so that the comma and indentation are those of the enclosing
    // container.
    begin_value();
    text_ += bracket;
    empty_.push_back(true);
}

void JsonWriter::close(char bracket) {
    const bool was_empty = empty_.back();
    // Popped before newline() so that the bracket lines up with the line that opened it. An empty
    // container stays on one line, as [] or {}. Needs a matching open().
    empty_.pop_back();
    if (!was_empty) {
        newline();
    }
    text_ += bracket;
}

void JsonWriter::begin_object() {
    open('{');
}
void JsonWriter::end_object() {
    close('}');
}
void JsonWriter::begin_array() {
    open('[');
}
void JsonWriter::end_array() {
    close(']');
}

void JsonWriter::key(std::string_view name) {
    begin_value();
    text_ += '"';
    text_ += json_escape(name);
    text_ += "\": ";
    // Set last, because begin_value() above would clear it; the next value consumes it.
    after_key_ = true;
}

void JsonWriter::string(std::string_view value) {
    begin_value();
    text_ += '"';
    text_ += json_escape(value);
    text_ += '"';
}

void JsonWriter::number(uint64_t value) {
    begin_value();
    text_ += std::to_string(value);
}

void JsonWriter::number(int64_t value) {
    begin_value();
    text_ += std::to_string(value);
}

void JsonWriter::null() {
    begin_value();
    text_ += "null";
}

} // namespace kovra_tool
