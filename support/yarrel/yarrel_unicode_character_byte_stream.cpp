// SPDX-License-Identifier: MIT
// Unicode characters in codepage byte streams. The single-byte codepages are
// handled here; the one-or-two-byte codepages by their own functions.
#include <algorithm>

#include "yarrel/yarrel_argument_checks.h"
#include "yarrel/yarrel_codepage.h"
#include "yarrel/yarrel_codepage_tables.h"
#include "yarrel/yarrel_codepage_windows_932.h"
#include "yarrel/yarrel_codepage_windows_936.h"
#include "yarrel/yarrel_codepage_windows_949.h"
#include "yarrel/yarrel_codepage_windows_950.h"
#include "yarrel/yarrel_unicode_character.h"

namespace {

// Converts one character between a 32-bit value and the bytes of a codepage chosen by number at
// run time. The public functions have find_codepage resolve the number to a supported_codepage,
// whose double_byte pointer decides the path. If it is set, the work goes to that codepage's own
// function, and a failure there is raised again as a runtime error. If it is null, exactly one
// byte is decoded or encoded here, by arithmetic or through a table.
constexpr uint32_t replacement_character = 0xFFFD;

// A one-or-two-byte codepage and the functions that convert its characters.
struct double_byte_codepage {
    int32_t codepage;
    // These functions take no codepage argument and have the same signatures in every row, so the
    // compiler would not notice a row that pairs a number with another codepage's functions. Any
    // result other than 1 counts as failure.
    int (*size_to_byte_stream)(uint32_t, size_t *, tesk_error **);
    int (*copy_from_byte_stream)(uint32_t *, const uint8_t *, size_t, size_t *, tesk_error **);
    int (*copy_to_byte_stream)(uint32_t, uint8_t *, size_t, size_t *, tesk_error **);
};

// Constant data with static lifetime, so the row pointers that find_codepage hands out stay valid.
constexpr double_byte_codepage double_byte_codepages[] = {
    {YARREL_CODEPAGE_WINDOWS_932, yarrel_codepage_windows_932_unicode_character_size_to_byte_stream,
     yarrel_codepage_windows_932_copy_from_byte_stream,
     yarrel_codepage_windows_932_copy_to_byte_stream},
    {YARREL_CODEPAGE_WINDOWS_936, yarrel_codepage_windows_936_unicode_character_size_to_byte_stream,
     yarrel_codepage_windows_936_copy_from_byte_stream,
     yarrel_codepage_windows_936_copy_to_byte_stream},
    {YARREL_CODEPAGE_WINDOWS_949, yarrel_codepage_windows_949_unicode_character_size_to_byte_stream,
     yarrel_codepage_windows_949_copy_from_byte_stream,
     yarrel_codepage_windows_949_copy_to_byte_stream},
    {YARREL_CODEPAGE_WINDOWS_950, yarrel_codepage_windows_950_unicode_character_size_to_byte_stream,
     yarrel_codepage_windows_950_copy_from_byte_stream,
     yarrel_codepage_windows_950_copy_to_byte_stream},
};

// A single-byte codepage: computed when it has no table.
struct single_byte_codepage {
    // Kept beside the table because decode_single_byte and encode_single_byte pick the computed
    // codepages by this number.
    int32_t codepage;
    // Null for ASCII, ISO 8859-1 and ISO 8859-11, and also when a two-byte codepage was found.
    const yarrel_codepage_single_byte_table *table;
};

// A supported codepage: a two-byte one with its functions, or a single-byte one.
struct supported_codepage {
    const double_byte_codepage *double_byte; // null for a single-byte codepage
    single_byte_codepage single_byte;
};

// Finds the codepage, or reports it as unsupported. Returns 1 or -1.
int find_codepage(const char *function, int32_t codepage, supported_codepage *found,
                  tesk_error **error) {
    const auto double_byte =
        std::ranges::find(double_byte_codepages, codepage, &double_byte_codepage::codepage);
    // Searching a built-in array yields a plain pointer, which can be stored in the result as it
    // is.
    if (double_byte != std::ranges::end(double_byte_codepages)) {
        *found = {double_byte, {codepage, nullptr}};
        return 1;
    }
    // A codepage named here needs its own case in both decode_single_byte and encode_single_byte;
    // without one, their default path would go through the null table.
    if (codepage == YARREL_CODEPAGE_ASCII || codepage == YARREL_CODEPAGE_ISO_8859_1 ||
        codepage == YARREL_CODEPAGE_ISO_8859_11) {
        *found = {nullptr, {codepage, nullptr}};
        return 1;
    }
    const auto table = std::ranges::find(yarrel_codepage_single_byte_tables, codepage,
                                         &yarrel_codepage_single_byte_table::codepage);
    if (table != yarrel_codepage_single_byte_tables.end()) {
        *found = {nullptr, {codepage, &*table}};
        return 1;
    }
    // *found is not assigned on this path, so callers must stop when the result is not 1.
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                            TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported codepage: %d.",
                            function, codepage);
}

// The room check of a single-byte codepage's one byte.
int check_single_byte_room(const char *function, size_t byte_stream_size, size_t byte_stream_index,
                           tesk_error **error) {
    // An index equal to the size is already too far: a stream of 4 bytes has room at 0 to 3.
    if (byte_stream_index >= byte_stream_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: byte stream too small.",
                                function);
    }
    return 1;
}

// ISO/IEC 8859-11 is ISO/IEC 8859-1 up to 0xA0 and the Thai block, moved down
// by 0x0D60, above it, with two gaps.
bool is_iso_8859_11_thai_byte(uint32_t byte) {
    // The gaps are 0xDB to 0xDE and 0xFC to 0xFF. The parameter is wider than a byte so that the
    // encoder can pass a difference uncut; narrowed to 8 bits, 0x1A1 would pass as 0xA1.
    return (byte >= 0xA1 && byte <= 0xDA) || (byte >= 0xDF && byte <= 0xFB);
}
// Byte 0xA1 becomes 0xA1 + 0x0D60 = U+0E01, and 0xFB becomes U+0E5B.
constexpr uint32_t iso_8859_11_thai_offset = 0x0D60;

// Has no error result: a byte without a character gives U+FFFD. Bytes below 0x80 stand for
// themselves in each codepage handled here.
uint32_t decode_single_byte(const single_byte_codepage &codepage, uint8_t byte) {
    if (byte < 0x80) return byte;
    switch (codepage.codepage) {
    case YARREL_CODEPAGE_ASCII:
        return replacement_character;
    case YARREL_CODEPAGE_ISO_8859_1:
        return byte;
    case YARREL_CODEPAGE_ISO_8859_11:
        if (byte <= 0xA0) return byte;
        return is_iso_8859_11_thai_byte(byte) ? byte + iso_8859_11_thai_offset
                                              : replacement_character;
    default:
        // The table begins at byte 0x80, so 0x80 reads entry 0 and 0xFF entry 127. The early
        // return for lower bytes keeps this unsigned subtraction from wrapping.
        return codepage.table->characters[byte - 0x80u];
    }
}

// The reverse of decode_single_byte. A character that the codepage lacks becomes the substitute
// byte, and the caller gets no sign of it in the return value.
uint8_t encode_single_byte(const single_byte_codepage &codepage, uint32_t character) {
    if (character < 0x80) return static_cast<uint8_t>(character);
    switch (codepage.codepage) {
    case YARREL_CODEPAGE_ASCII:
        return YARREL_CODEPAGE_SUBSTITUTE_BYTE;
    case YARREL_CODEPAGE_ISO_8859_1:
        return character <= 0xFF ? static_cast<uint8_t>(character)
                                 : YARREL_CODEPAGE_SUBSTITUTE_BYTE;
    case YARREL_CODEPAGE_ISO_8859_11:
        if (character <= 0xA0) return static_cast<uint8_t>(character);
        // The first test keeps the subtraction from wrapping. U+0E01 gives 0xA1, a Thai byte and
        // so the result; U+0E3B gives 0xDB, which lies in a gap and ends as the substitute.
        if (character > iso_8859_11_thai_offset &&
            is_iso_8859_11_thai_byte(character - iso_8859_11_thai_offset)) {
            return static_cast<uint8_t>(character - iso_8859_11_thai_offset);
        }
        return YARREL_CODEPAGE_SUBSTITUTE_BYTE;
    default:
        break;
    }
    // The table's bytes are ordered by their character.
    const yarrel_codepage_single_byte_table &table = *codepage.table;
    const auto character_of = [&table](uint8_t byte) -> uint32_t {
        return table.characters[byte - 0x80u];
    };
    // The list holds bytes, so character_of turns each into its character for the comparison. The
    // search stops at the first character not below the one sought, which may be a larger one,
    // hence the equality test. The end is tested first because it cannot be dereferenced.
    const auto found = std::ranges::lower_bound(table.bytes, character, {}, character_of);
    if (found == table.bytes.end() || character_of(*found) != character) {
        return YARREL_CODEPAGE_SUBSTITUTE_BYTE;
    }
    return *found;
}

} // namespace

// The codepage is checked before the pointer here, but last in the two copy functions, so which
// error is raised differs when several arguments are bad.
int yarrel_unicode_character_size_to_byte_stream(uint32_t unicode_character, int32_t codepage,
                                                 size_t *byte_stream_character_size,
                                                 tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_size_to_byte_stream";
    supported_codepage found{};
    if (find_codepage(function, codepage, &found, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_character_size,
                                      "%s: invalid byte stream character size.", error) != 1) {
        return -1;
    }
    // The character does not matter: one that cannot be encoded still takes a byte, the
    // substitute.
    if (found.double_byte == nullptr) {
        *byte_stream_character_size += 1;
        return 1;
    }
    // Receives the caller's running total, so a codepage's function must add to it, as the
    // single-byte path does.
    if (found.double_byte->size_to_byte_stream(unicode_character, byte_stream_character_size,
                                               error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine byte stream character size.", function);
    }
    return 1;
}

int yarrel_unicode_character_copy_from_byte_stream(uint32_t *unicode_character,
                                                   const uint8_t *byte_stream,
                                                   size_t byte_stream_size,
                                                   size_t *byte_stream_index, int32_t codepage,
                                                   tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_from_byte_stream";
    supported_codepage found{};
    if (yarrel_internal_check_pointer(function, unicode_character, "%s: invalid Unicode character.",
                                      error) != 1 ||
        yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_index, "%s: invalid byte stream index.",
                                      error) != 1 ||
        find_codepage(function, codepage, &found, error) != 1) {
        return -1;
    }
    // Both outcomes return inside this block. A two-byte codepage has no single-byte table, so
    // falling through would use a null pointer for bytes from 0x80 up.
    if (found.double_byte != nullptr) {
        if (found.double_byte->copy_from_byte_stream(
                unicode_character, byte_stream, byte_stream_size, byte_stream_index, error) != 1) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                "%s: unable to copy Unicode character from byte stream.", function);
        }
        return 1;
    }
    // Runs before either output is touched, so on the single-byte path a failure leaves character
    // and index as they were.
    if (check_single_byte_room(function, byte_stream_size, *byte_stream_index, error) != 1) {
        return -1;
    }
    *unicode_character = decode_single_byte(found.single_byte, byte_stream[*byte_stream_index]);
    *byte_stream_index += 1;
    return 1;
}

int yarrel_unicode_character_copy_to_byte_stream(uint32_t unicode_character, uint8_t *byte_stream,
                                                 size_t byte_stream_size, size_t *byte_stream_index,
                                                 int32_t codepage, tesk_error **error) {
    static constexpr char function[] = "yarrel_unicode_character_copy_to_byte_stream";
    supported_codepage found{};
    if (yarrel_internal_check_byte_stream(function, byte_stream, byte_stream_size, error) != 1 ||
        yarrel_internal_check_pointer(function, byte_stream_index, "%s: invalid byte stream index.",
                                      error) != 1 ||
        find_codepage(function, codepage, &found, error) != 1) {
        return -1;
    }
    if (found.double_byte != nullptr) {
        if (found.double_byte->copy_to_byte_stream(unicode_character, byte_stream, byte_stream_size,
                                                   byte_stream_index, error) != 1) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_COPY_FAILED,
                "%s: unable to copy Unicode character to byte stream.", function);
        }
        return 1;
    }
    // Room is the last thing that can fail for a single-byte codepage; after it, one byte is
    // stored and the index moves by one, the same amount that the size function adds.
    if (check_single_byte_room(function, byte_stream_size, *byte_stream_index, error) != 1) {
        return -1;
    }
    byte_stream[*byte_stream_index] = encode_single_byte(found.single_byte, unicode_character);
    *byte_stream_index += 1;
    return 1;
}
