// SPDX-License-Identifier: MIT
// A small writer of indented JSON text.
#include "json_writer.h"

#include <cstdio>

#include "text.h"

namespace kovra_tool {

// Builds indented JSON in one string, guided by a stack of flags, one per open object or array,
// that tells whether it has no member yet. Keys, values and opening brackets first pass through
// begin_value, which places the comma and the line break. Callers therefore write in document
// order, with a key before each object member's value and one end call per begin call; nothing
// here checks that order. Names and strings go through json_escape, which copies UTF-8 sequences
// whole and escapes quotes, backslashes and control characters.
std::string json_escape(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (size_t index = 0; index < value.size();) {
        const auto byte = static_cast<unsigned char>(value[index]);
        if (byte >= 0x80) {
            const size_t length = utf8_sequence_length(value.substr(index));
            if (length == 0) {
                result += "\\ufffd";
                // Only one byte is skipped, so a valid character right after a bad byte is still
                // kept.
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
    text_.append(2 * empty_.size(), ' ');
}

void JsonWriter::begin_value() {
    // A value after its key stays on the key's line, and the key has already placed the comma.
    // Clearing the flag lets the next member get its own.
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
    begin_value();
    text_ += bracket;
    empty_.push_back(true);
}

void JsonWriter::close(char bracket) {
    // Needs an open object or array, since back() on an empty vector is undefined. The flag is
    // popped before the line break so that the bracket lines up with the parent's members; an
    // empty container closes on the same line, as {} or [].
    const bool was_empty = empty_.back();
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

void JsonWriter::boolean(bool value) {
    begin_value();
    text_ += value ? "true" : "false";
}

void JsonWriter::null() {
    begin_value();
    text_ += "null";
}

} // namespace kovra_tool
