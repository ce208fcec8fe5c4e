// SPDX-License-Identifier: MIT
// The message formatter. Narrow strings are decoded as UTF-8; a byte that does
// not start a valid sequence becomes U+FFFD, so every input yields a message.
#include "tesk/tesk_format.h"

#include <cstring>
#include <string_view>

namespace {

// Appends characters to the buffer while counting the full output length.
class format_output {
  public:
    format_output(kovra_wide_char_t *buffer, size_t capacity)
        : buffer_(buffer), capacity_(capacity) {}

    // Writes a code point as UTF-16, with anything above U+FFFF as a surrogate pair. U+1F600
    // leaves 0xf600 after the subtraction; its upper bits give 0xd83d and its low ten bits 0xde00.
    void put(char32_t character) {
        if (character >= 0x10000) {
            character -= 0x10000;
            put_unit(static_cast<kovra_wide_char_t>(0xd800 + (character >> 10)));
            put_unit(static_cast<kovra_wide_char_t>(0xdc00 + (character & 0x3ff)));
        } else {
            put_unit(static_cast<kovra_wide_char_t>(character));
        }
    }
    void put_unit(kovra_wide_char_t unit) {
        // A unit beyond the capacity is dropped but still counted, so tesk_format can tell from
        // length() that the message did not fit, and the buffer is not overrun.
        if (length_ < capacity_) buffer_[length_] = unit;
        length_++;
    }
    size_t length() const { return length_; }

  private:
    kovra_wide_char_t *buffer_;
    size_t capacity_;
    size_t length_ = 0;
};

// Decodes one UTF-8 sequence at text; advances text. Invalid input gives U+FFFD
// and consumes one byte.
char32_t decode_utf8(const unsigned char *&text) {
    const unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    int continuation = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // Leads 0xc0 and 0xc1 could only begin overlong forms, and 0xf5 and above only values past
    // U+10FFFF, so the ranges leave them out along with stray continuation bytes.
    if (lead >= 0xc2 && lead <= 0xdf) {
        continuation = 1, value = lead & 0x1f, minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        continuation = 2, value = lead & 0x0f, minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        continuation = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0xfffd;
    }
    // The caller's pointer stays just after the lead until the whole sequence proves valid. The
    // string's terminator fails the continuation test, so a sequence cut short by the end is not
    // read past it.
    const unsigned char *cursor = text;
    for (int index = 0; index < continuation; index++, cursor++) {
        if ((*cursor & 0xc0) != 0x80) return 0xfffd;
        // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82 and ends as
        // 0x20ac, the euro sign.
        value = (value << 6) | (*cursor & 0x3f);
    }
    // Refuses overlong forms and surrogates that the lead ranges let through. E0 80 80 decodes to
    // 0, below 0x800, and yields three U+FFFD, because both remaining bytes are then invalid
    // leads.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return 0xfffd;
    }
    text = cursor;
    return value;
}

void put_narrow(format_output &output, const char *text) {
    if (text == nullptr) text = "(null)";
    const auto *cursor = reinterpret_cast<const unsigned char *>(text);
    while (*cursor != 0)
        output.put(decode_utf8(cursor));
}

void put_wide(format_output &output, const kovra_wide_char_t *text) {
    if (text == nullptr) {
        put_narrow(output, "(null)");
        return;
    }
    // The text is already UTF-16, so its units are copied without decoding; an unpaired surrogate
    // passes through unchanged.
    for (; *text != 0; text++)
        output.put_unit(*text);
}

// An argument that is not an integer leaves the magnitude at 0, so a missing argument or a string
// under "%d" prints "0".
void put_decimal(format_output &output, const tesk_format_argument &argument) {
    uint64_t magnitude = 0;
    if (argument.type == tesk_format_argument::kind::signed_integer) {
        if (argument.signed_integer < 0) {
            output.put('-');
            // Negating in unsigned arithmetic keeps INT64_MIN well defined: its magnitude, 2^63,
            // does not fit in int64_t.
            magnitude = 0 - static_cast<uint64_t>(argument.signed_integer);
        } else {
            magnitude = static_cast<uint64_t>(argument.signed_integer);
        }
    } else if (argument.type == tesk_format_argument::kind::unsigned_integer) {
        magnitude = argument.unsigned_integer;
    }
    // Twenty digits hold the largest uint64_t, 18446744073709551615. They are produced from the
    // lowest up and written out in reverse.
    char digits[20];
    int count = 0;
    // The body runs at least once, so zero still gives one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        output.put(static_cast<char32_t>(digits[--count]));
}

void put_hexadecimal(format_output &output, const tesk_format_argument &argument, int width) {
    // A negative value is shown as its 64-bit two's complement, so -1 gives sixteen "f" digits,
    // which exactly fill the array.
    uint64_t value = argument.type == tesk_format_argument::kind::signed_integer
                         ? static_cast<uint64_t>(argument.signed_integer)
                         : argument.unsigned_integer;
    char digits[16];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0x0f];
        value >>= 4;
    } while (value != 0);
    // The width is a minimum: 10 with width 2 becomes "0a", while 0x123 keeps its three digits.
    for (int pad = count; pad < width; pad++)
        output.put('0');
    while (count > 0)
        output.put(static_cast<char32_t>(digits[--count]));
}

// Puts one argument for a string conversion: the argument's own type decides
// how it is read.
void put_string(format_output &output, const tesk_format_argument &argument) {
    switch (argument.type) {
    case tesk_format_argument::kind::narrow:
        put_narrow(output, argument.narrow);
        break;
    case tesk_format_argument::kind::wide:
        put_wide(output, argument.wide);
        break;
    // A "%s" with no argument left writes nothing.
    case tesk_format_argument::kind::none:
        break;
    default:
        put_decimal(output, argument);
        break;
    }
}

size_t format_into(format_output &output, const char *format,
                   std::span<const tesk_format_argument> arguments) {
    size_t next_argument = 0;
    // Hands out the arguments in order, then empty ones once the span is used up, so a format with
    // too many conversions does not read past its end. Surplus arguments are ignored.
    auto take = [&]() -> tesk_format_argument {
        return next_argument < arguments.size() ? arguments[next_argument++]
                                                : tesk_format_argument();
    };
    const auto *cursor = reinterpret_cast<const unsigned char *>(format);
    while (*cursor != 0) {
        if (*cursor != '%') {
            output.put(decode_utf8(cursor));
            continue;
        }
        // Holds the text after the '%'. Each branch moves the cursor by the conversion's length
        // plus one for the '%', as in 5 for "%I64d".
        std::string_view rest(reinterpret_cast<const char *>(cursor) + 1);
        if (rest.starts_with('%')) {
            output.put('%');
            cursor += 2;
        } else if (rest.starts_with("ls") || rest.starts_with("S")) {
            put_string(output, take());
            cursor += rest.starts_with("ls") ? 3 : 2;
        } else if (rest.starts_with('s')) {
            put_string(output, take());
            cursor += 2;
        } else if (rest.starts_with("I64i") || rest.starts_with("I64d")) {
            put_decimal(output, take());
            cursor += 5;
        } else if (rest.starts_with("Id") || rest.starts_with("Ii")) {
            put_decimal(output, take());
            cursor += 3;
        } else if (rest.starts_with('d') || rest.starts_with('i') || rest.starts_with('u')) {
            put_decimal(output, take());
            cursor += 2;
        } else if (rest.starts_with("02x")) {
            put_hexadecimal(output, take(), 2);
            cursor += 4;
        } else if (rest.starts_with('x')) {
            put_hexadecimal(output, take(), 1);
            cursor += 2;
        } else {
            // An unknown conversion is written as it stands.
            output.put('%');
            // Only the '%' is consumed, so the characters after it are then copied as ordinary
            // text. A '%' at the very end is handled the same way.
            cursor++;
        }
    }
    return output.length();
}

} // namespace

int64_t tesk_format(kovra_wide_char_t *buffer, size_t capacity, const char *format,
                    std::span<const tesk_format_argument> arguments) {
    format_output output(buffer, capacity);
    const size_t length = format_into(output, format, arguments);
    // With capacity 4, "abc" returns 3 and is terminated, "abcd" returns 4 with no terminator, and
    // "abcde" returns -1 after its first four characters were stored.
    if (length > capacity) return -1;
    if (length < capacity) buffer[length] = 0;
    return static_cast<int64_t>(length);
}
