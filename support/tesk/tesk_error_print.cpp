// SPDX-License-Identifier: MIT
// Printing error messages, narrow: the UTF-16 messages are written as UTF-8.
#include <climits>
#include <cstring>

#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"

namespace {

// Encodes a UTF-16 string as UTF-8 into output (room for capacity bytes, no
// terminator written); returns the full encoded length. A lone surrogate is
// written as U+FFFD.
size_t encode_utf8(const kovra_wide_char_t *text, char *output, size_t capacity) {
    size_t length = 0;
    // Bytes past capacity are counted but not stored, so the returned length tells the caller how
    // large a buffer the whole text needs.
    auto put = [&](uint32_t byte) {
        if (length < capacity) output[length] = static_cast<char>(byte);
        length++;
    };
    for (; *text != 0; text++) {
        uint32_t character = *text;
        // Reading text[1] stays within the string: after a high surrogate at the very end it is
        // the terminator, which fails the range test. The pair d83d de00 gives 0x10000 + (0x3d <<
        // 10) + 0x200 = 0x1f600, and the extra increment skips its second half.
        if (character >= 0xd800 && character <= 0xdbff && text[1] >= 0xdc00 && text[1] <= 0xdfff) {
            character = 0x10000 + ((character - 0xd800) << 10) + (text[1] - 0xdc00);
            text++;
        } else if (character >= 0xd800 && character <= 0xdfff) {
            character = 0xfffd;
        }
        if (character < 0x80) {
            put(character);
        } else if (character < 0x800) {
            put(0xc0 | (character >> 6));
            put(0x80 | (character & 0x3f));
        } else if (character < 0x10000) {
            // For example, 0x20ac becomes the bytes e2 82 ac.
            put(0xe0 | (character >> 12));
            put(0x80 | ((character >> 6) & 0x3f));
            put(0x80 | (character & 0x3f));
        } else {
            put(0xf0 | (character >> 18));
            put(0x80 | ((character >> 12) & 0x3f));
            put(0x80 | ((character >> 6) & 0x3f));
            put(0x80 | (character & 0x3f));
        }
    }
    return length;
}

// Writes one message and a newline; returns the bytes written or -1.
int64_t print_line(const kovra_wide_char_t *message, FILE *stream) {
    char small[256];
    // The first pass both encodes and measures. A 300-byte text overruns the 256 bytes here, so it
    // is encoded again into a heap buffer of exactly 300; no terminator is needed because fwrite
    // is given the length.
    const size_t length = encode_utf8(message, small, sizeof(small));
    char *text = small;
    tesk_buffer<char> large;
    if (length > sizeof(small)) {
        large.reset(static_cast<char *>(tesk_memory_allocate(length)));
        if (large == nullptr) return -1;
        encode_utf8(message, large.get(), length);
        text = large.get();
    }
    const bool written =
        std::fwrite(text, 1, length, stream) == length && std::fputc('\n', stream) != EOF;
    return written ? static_cast<int64_t>(length) + 1 : -1;
}

// The newest message, or null when there is none.
const kovra_wide_char_t *newest_message(const tesk_error *error) {
    // Messages are stored innermost first, so the last slot belongs to the outermost function that
    // reported. An empty last slot also gives null; older messages are not tried.
    if (error->number_of_messages <= 0) return nullptr;
    return error->messages[error->number_of_messages - 1];
}

} // namespace

int tesk_error_fprint(tesk_error *error, FILE *stream) {
    if (error == nullptr || error->messages == nullptr || stream == nullptr) return -1;
    const kovra_wide_char_t *message = newest_message(error);
    if (message == nullptr) return 0;
    const int64_t written = print_line(message, stream);
    return written > INT_MAX ? -1 : static_cast<int>(written);
}

int tesk_error_sprint(tesk_error *error, char *string, size_t size) {
    if (error == nullptr || error->messages == nullptr || string == nullptr) return -1;
    // The result is an int, so larger sizes are refused up front and the casts below cannot
    // overflow.
    if (size > INT_MAX) return -1;
    const kovra_wide_char_t *message = newest_message(error);
    if (message == nullptr) return 0;
    const size_t length = encode_utf8(message, string, size);
    // Equality fails too, since the terminator needs one more byte: a 10-byte message needs a size
    // of at least 11.
    if (length >= size) return -1;
    string[length] = 0;
    return static_cast<int>(length);
}

int tesk_error_backtrace_fprint(tesk_error *error, FILE *stream) {
    if (error == nullptr || error->messages == nullptr || stream == nullptr) return -1;
    int64_t total = 0;
    for (int32_t index = 0; index < error->number_of_messages; index++) {
        if (error->messages[index] == nullptr) continue;
        const int64_t written = print_line(error->messages[index], stream);
        // Lines already written stay in the stream when a later one fails.
        if (written < 0) return -1;
        total += written;
    }
    return total > INT_MAX ? -1 : static_cast<int>(total);
}

int tesk_error_backtrace_sprint(tesk_error *error, char *string, size_t size) {
    if (error == nullptr || error->messages == nullptr || error->sizes == nullptr ||
        string == nullptr) {
        return -1;
    }
    if (size > INT_MAX) return -1;
    size_t used = 0;
    for (int32_t index = 0; index < error->number_of_messages; index++) {
        if (error->messages[index] == nullptr) continue;
        // Messages are joined without a separator, each starting where the last one ended.
        used += encode_utf8(error->messages[index], string + used, size - used);
        // Keeps used below size for the next round, so that size - used cannot wrap around.
        if (used >= size) return -1;
    }
    if (used >= size) return -1;
    string[used] = 0;
    // Counts the terminator, unlike the result of tesk_error_sprint.
    return static_cast<int>(used + 1);
}
