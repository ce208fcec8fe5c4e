// SPDX-License-Identifier: MIT
// Split strings, narrow and wide: one template implementation, instantiated
// for both widths behind the named functions.
#include "sklint/sklint_split_string.h"

#include <cstring>
#include <memory>

#include "tesk/tesk_memory.h"

namespace {

// Splits a counted character string at a delimiter into segments that point into one private copy.
// string_split scans the input to count the segments, has split_string_initialize make the copy
// and the arrays, then scans the copy, overwriting the delimiters it stops at with terminators and
// recording each segment through split_string_set_segment. Segments therefore own no memory and
// last only as long as their split string, which split_string_owner releases on failure and in
// split_string_free. Sizes count characters, not bytes.
template <typename Character>
struct names;

// The primary template is declared but not defined, so using the implementation with another
// character type fails to compile. The strings are the public names, so that errors raised in a
// template name the function for that width.
template <>
struct names<char> {
    static constexpr char split[] = "sklint_narrow_string_split";
    static constexpr char initialize[] = "sklint_narrow_split_string_initialize";
    static constexpr char free[] = "sklint_narrow_split_string_free";
    static constexpr char get_string[] = "sklint_narrow_split_string_get_string";
    static constexpr char get_number_of_segments[] =
        "sklint_narrow_split_string_get_number_of_segments";
    static constexpr char get_segment[] = "sklint_narrow_split_string_get_segment_by_index";
    static constexpr char set_segment[] = "sklint_narrow_split_string_set_segment_by_index";
};

// The members must match those of the narrow set, since the templates look them up by the same
// names for either width.
template <>
struct names<kovra_wide_char_t> {
    static constexpr char split[] = "sklint_wide_string_split";
    static constexpr char initialize[] = "sklint_wide_split_string_initialize";
    static constexpr char free[] = "sklint_wide_split_string_free";
    static constexpr char get_string[] = "sklint_wide_split_string_get_string";
    static constexpr char get_number_of_segments[] =
        "sklint_wide_split_string_get_number_of_segments";
    static constexpr char get_segment[] = "sklint_wide_split_string_get_segment_by_index";
    static constexpr char set_segment[] = "sklint_wide_split_string_set_segment_by_index";
};

// Bounds the sizes that string_split and split_string_set_segment accept. Where size_t has 32 bits
// the cast yields SIZE_MAX, and neither check can then fail.
constexpr size_t maximum_size = static_cast<size_t>(INT64_MAX);

// Releases a split string in whatever state it has reached, including one whose arrays are not all
// allocated yet. The entries of segments are not freed, because they point into string. unique_ptr
// does not call its deleter for a null pointer, so split_string needs no check.
template <typename Character>
struct split_string_deleter {
    void operator()(sklint_split_string<Character> *split_string) const {
        tesk_memory_free(split_string->string);
        tesk_memory_free(split_string->segments);
        tesk_memory_free(split_string->segment_sizes);
        tesk_memory_delete(split_string);
    }
};

// Holds the object until release() hands it out, so an early return in between frees what was
// built.
template <typename Character>
using split_string_owner =
    std::unique_ptr<sklint_split_string<Character>, split_string_deleter<Character>>;

// Builds the copy and two parallel arrays with one entry per segment, to be filled through
// split_string_set_segment. The output is written only at the end, so on a failed allocation
// *split_string is still null. A null string or a size of 0 gives an object without a copy, and 0
// segments gives one without arrays.
template <typename Character>
int split_string_initialize(sklint_split_string<Character> **split_string, const Character *string,
                            size_t string_size, int32_t number_of_segments, tesk_error **error) {
    static constexpr const char *function = names<Character>::initialize;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    // Refusing a pointer already in use keeps an existing split string from being overwritten and
    // leaked.
    if (*split_string != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid split string value already set.", function);
    }
    if (number_of_segments < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
                                "%s: invalid number of segments less than zero.", function);
    }
    split_string_owner<Character> record(tesk_memory_new<sklint_split_string<Character>>());
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create split string.", function);
    }
    // The test of string_size also keeps string_size - 1 from wrapping. For "abc" with size 4,
    // three characters are copied and index 3 gets the terminator; with size 3 the terminator
    // replaces the c.
    if (string != nullptr && string_size > 0) {
        record->string = tesk_memory_allocate_array<Character>(string_size);
        if (record->string == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create string.", function);
        }
        // The copy is terminated at size - 1 whatever the caller's string holds there.
        std::memcpy(record->string, string, (string_size - 1) * sizeof(Character));
        record->string[string_size - 1] = 0;
        // Recorded only when there is a copy, so a null string leaves size 0 whatever size came
        // with it.
        record->string_size = string_size;
    }
    if (number_of_segments > 0) {
        const auto count = static_cast<size_t>(number_of_segments);
        record->segments = tesk_memory_allocate_array<Character *>(count);
        if (record->segments == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create segments.", function);
        }
        record->segment_sizes = tesk_memory_allocate_array<size_t>(count);
        if (record->segment_sizes == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create segment sizes.", function);
        }
    }
    // Matches the length of both arrays, which the index checks of the segment functions rely on.
    record->number_of_segments = number_of_segments;
    *split_string = record.release();
    return 1;
}

// Ownership moves to a local owner whose destructor does the releasing on return. A pointer that
// already holds null is accepted, so a second call has no effect.
template <typename Character>
int split_string_free(sklint_split_string<Character> **split_string, tesk_error **error) {
    static constexpr const char *function = names<Character>::free;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    split_string_owner<Character> record(*split_string);
    *split_string = nullptr;
    return 1;
}

// Hands out the internal buffer, not a copy: the caller must not free it, and writes through it
// show up in the segments too. The outputs are null and 0 when the split string was made without a
// string.
template <typename Character>
int split_string_get_string(sklint_split_string<Character> *split_string, Character **string,
                            size_t *string_size, tesk_error **error) {
    static constexpr const char *function = names<Character>::get_string;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    if (string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid string.", function);
    }
    if (string_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid string size.", function);
    }
    *string = split_string->string;
    *string_size = split_string->string_size;
    return 1;
}

template <typename Character>
int split_string_get_number_of_segments(sklint_split_string<Character> *split_string,
                                        int32_t *number_of_segments, tesk_error **error) {
    static constexpr const char *function = names<Character>::get_number_of_segments;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    if (number_of_segments == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of segments.", function);
    }
    *number_of_segments = split_string->number_of_segments;
    return 1;
}

// Returns the recorded pointer and size without looking at the text. Segments made by string_split
// count their terminator, so an empty one has size 1. On error both outputs are left untouched.
template <typename Character>
int split_string_get_segment(sklint_split_string<Character> *split_string, int32_t segment_index,
                             Character **string_segment, size_t *string_segment_size,
                             tesk_error **error) {
    static constexpr const char *function = names<Character>::get_segment;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    if (segment_index < 0 || segment_index >= split_string->number_of_segments) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid segment index value out of bounds.", function);
    }
    if (string_segment == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid string segment.", function);
    }
    if (string_segment_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid string segment size.", function);
    }
    // Converted only after the range check, so a negative index cannot turn into a huge one.
    const auto index = static_cast<size_t>(segment_index);
    *string_segment = split_string->segments[index];
    *string_segment_size = split_string->segment_sizes[index];
    return 1;
}

// Records where a segment lies without copying it, so a pointer that is not null must lead into
// this object's own string, as obtained from split_string_get_string. Text in another buffer is
// rejected. Terminators are for the caller to write, as string_split does before calling.
template <typename Character>
int split_string_set_segment(sklint_split_string<Character> *split_string, int32_t segment_index,
                             Character *string_segment, size_t string_segment_size,
                             tesk_error **error) {
    static constexpr const char *function = names<Character>::set_segment;
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    if (segment_index < 0 || segment_index >= split_string->number_of_segments) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid segment index value out of bounds.", function);
    }
    if (string_segment_size > maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid string segment size value exceeds maximum.", function);
    }
    // Null with size 0 clears the entry; null with another size is rejected, since that size would
    // describe no memory.
    if (string_segment == nullptr) {
        if (string_segment_size != 0) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                "%s: invalid string segment size value out of bounds.", function);
        }
    } else {
        // Compared as addresses: the segment must start inside the copy and end within it.
        const auto start = reinterpret_cast<uintptr_t>(split_string->string);
        // Integers are compared because the order of pointers into different objects is
        // unspecified in C++.
        const auto segment = reinterpret_cast<uintptr_t>(string_segment);
        const size_t size = split_string->string_size;
        // For a segment below start the unsigned subtraction wraps, which is well defined, and the
        // segment < start test rejects that case.
        const size_t offset = (segment - start) / sizeof(Character);
        // The offset is tested before size - offset is formed, so the difference cannot wrap, and
        // comparing with the remainder avoids a sum that could overflow. With string size 6 and
        // offset 4, a segment size of 2 passes and 3 fails.
        if (split_string->string == nullptr || segment < start || offset >= size ||
            string_segment_size > size - offset) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                    TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                    "%s: invalid string segment value out of bounds.", function);
        }
    }
    const auto index = static_cast<size_t>(segment_index);
    split_string->segments[index] = string_segment;
    split_string->segment_sizes[index] = string_segment_size;
    return 1;
}

// Scans one segment from position: stops at end, at a terminator or at the
// delimiter, and returns where it stopped.
template <typename Character>
size_t scan_segment(const Character *string, size_t position, size_t end, Character delimiter) {
    // The bound is tested first, so the character at end is not read. A position already at a stop
    // is returned unchanged, which is how adjacent delimiters give empty segments.
    while (position < end && string[position] != 0 && string[position] != delimiter)
        position++;
    return position;
}

// Tells why scan_segment stopped: true means another segment follows, perhaps an empty one; false
// means this segment is the last. Because of the test for 0, a delimiter of 0 never counts and
// such a split gives one segment.
template <typename Character>
bool stopped_at_delimiter(const Character *string, size_t position, size_t end,
                          Character delimiter) {
    return position < end && string[position] != 0 && string[position] == delimiter;
}

// Works in two passes, since the arrays need their length before a segment can be recorded. For
// "a,b" with size 4, end is 3: the first pass stops at 1 on the comma and at 3 on end, counting 2
// segments. The second records offsets 0 and 2, each with size 2.
template <typename Character>
int string_split(const Character *string, size_t string_size, Character delimiter,
                 sklint_split_string<Character> **split_string, tesk_error **error) {
    static constexpr const char *function = names<Character>::split;
    if (string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid string.", function);
    }
    if (string_size > maximum_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid string size value exceeds maximum.", function);
    }
    if (split_string == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid split string.", function);
    }
    if (*split_string != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid split string already set.", function);
    }
    // Empty input succeeds without creating anything, so callers must test the pointer as well as
    // the result.
    if (string_size == 0 || string[0] == 0) return 1;

    // The last character inside the size is taken as the terminator.
    const size_t end = string_size - 1;
    int32_t number_of_segments = 0;
    // The increment steps over the delimiter just found. With "a," and size 3 the scan resumes at
    // 2, which is end, and counts an empty second segment. With size 2 the comma sits in the
    // terminator's place and there is one segment.
    for (size_t position = 0;; position++) {
        position = scan_segment(string, position, end, delimiter);
        // Checked before the increment, because signed overflow is undefined behaviour.
        if (number_of_segments == INT32_MAX) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                "%s: invalid number of segments value exceeds maximum.", function);
        }
        number_of_segments++;
        if (!stopped_at_delimiter(string, position, end, delimiter)) break;
    }

    sklint_split_string<Character> *created = nullptr;
    if (split_string_initialize(&created, string, string_size, number_of_segments, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to intialize split string.", function);
    }
    // From here the owner frees the object on a failure; the caller's pointer is set only once all
    // segments are recorded.
    split_string_owner<Character> result(created);
    Character *copy = nullptr;
    size_t copy_size = 0;
    // The second pass writes terminators, so it needs the writable copy. Below end the copy equals
    // the input, so the scan finds the same boundaries as the counting pass.
    if (split_string_get_string(result.get(), &copy, &copy_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve split string.", function);
    }
    size_t position = 0;
    for (int32_t index = 0; index < number_of_segments; index++) {
        const size_t start = position;
        position = scan_segment(copy, position, end, delimiter);
        size_t segment_size = 0;
        if (stopped_at_delimiter(copy, position, end, delimiter)) {
            // The write falls behind the scan and leaves later segments intact. position must then
            // move on, or the next scan would stop at once on this zero.
            copy[position] = 0;
            segment_size = position - start + 1;
            position++;
        } else {
            // The last segment runs to the end of the copy, even past an earlier terminator.
            copy[end] = 0;
            // For "ab", a zero, "cd" and a final zero, size 6, the scan stops at 2 but the size is
            // 5 - 0 + 1 = 6, so the text after the inner zero stays within the segment.
            segment_size = end - start + 1;
        }
        // start is at most end, so even an empty last segment passes the bounds check: for "a,"
        // with size 3 it has offset 2 and size 1.
        if (split_string_set_segment(result.get(), index, copy + start, segment_size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to set split string segment: %d.", function, index);
        }
    }
    *split_string = result.release();
    return 1;
}

} // namespace

// The caller owns the result and releases it with sklint_narrow_split_string_free. The input is
// neither changed nor referred to afterwards.
int sklint_narrow_string_split(const char *string, size_t string_size, char delimiter,
                               sklint_narrow_split_string **split_string, tesk_error **error) {
    return string_split(string, string_size, delimiter, split_string, error);
}

// The delimiter is one kovra_wide_char_t unit, so a sequence of several units cannot act as a
// separator.
int sklint_wide_string_split(const kovra_wide_char_t *string, size_t string_size,
                             kovra_wide_char_t delimiter, sklint_wide_split_string **split_string,
                             tesk_error **error) {
    return string_split(string, string_size, delimiter, split_string, error);
}

// For callers that choose the segments themselves: create the object, fetch its string, then set
// each segment with a pointer into that string.
int sklint_narrow_split_string_initialize(sklint_narrow_split_string **split_string,
                                          const char *string, size_t string_size,
                                          int32_t number_of_segments, tesk_error **error) {
    return split_string_initialize(split_string, string, string_size, number_of_segments, error);
}

int sklint_wide_split_string_initialize(sklint_wide_split_string **split_string,
                                        const kovra_wide_char_t *string, size_t string_size,
                                        int32_t number_of_segments, tesk_error **error) {
    return split_string_initialize(split_string, string, string_size, number_of_segments, error);
}

// Strings and segments obtained from the split string must not be used after this call.
int sklint_narrow_split_string_free(sklint_narrow_split_string **split_string, tesk_error **error) {
    return split_string_free(split_string, error);
}

int sklint_wide_split_string_free(sklint_wide_split_string **split_string, tesk_error **error) {
    return split_string_free(split_string, error);
}

// After a split the buffer holds zeros where the delimiters were, so reading it as a C string
// shows only the first segment, while string_size still covers the whole copy.
int sklint_narrow_split_string_get_string(sklint_narrow_split_string *split_string, char **string,
                                          size_t *string_size, tesk_error **error) {
    return split_string_get_string(split_string, string, string_size, error);
}

int sklint_wide_split_string_get_string(sklint_wide_split_string *split_string,
                                        kovra_wide_char_t **string, size_t *string_size,
                                        tesk_error **error) {
    return split_string_get_string(split_string, string, string_size, error);
}

// A split that created an object has at least one segment; "a,,b" with size 5 gives 3, the middle
// one empty.
int sklint_narrow_split_string_get_number_of_segments(sklint_narrow_split_string *split_string,
                                                      int32_t *number_of_segments,
                                                      tesk_error **error) {
    return split_string_get_number_of_segments(split_string, number_of_segments, error);
}

// The null left by splitting an empty string gives -1 here, not a count of 0.
int sklint_wide_split_string_get_number_of_segments(sklint_wide_split_string *split_string,
                                                    int32_t *number_of_segments,
                                                    tesk_error **error) {
    return split_string_get_number_of_segments(split_string, number_of_segments, error);
}

// Edits made through string_segment change the split string's own copy.
int sklint_narrow_split_string_get_segment_by_index(sklint_narrow_split_string *split_string,
                                                    int32_t segment_index, char **string_segment,
                                                    size_t *string_segment_size,
                                                    tesk_error **error) {
    return split_string_get_segment(split_string, segment_index, string_segment,
                                    string_segment_size, error);
}

// For a segment made by splitting, subtract 1 from the size to leave out the terminator, and
// multiply by sizeof(kovra_wide_char_t) to get bytes.
int sklint_wide_split_string_get_segment_by_index(sklint_wide_split_string *split_string,
                                                  int32_t segment_index,
                                                  kovra_wide_char_t **string_segment,
                                                  size_t *string_segment_size, tesk_error **error) {
    return split_string_get_segment(split_string, segment_index, string_segment,
                                    string_segment_size, error);
}

// Replaces the entry only; the text of the earlier segment stays in the copy and nothing is freed.
int sklint_narrow_split_string_set_segment_by_index(sklint_narrow_split_string *split_string,
                                                    int32_t segment_index, char *string_segment,
                                                    size_t string_segment_size,
                                                    tesk_error **error) {
    return split_string_set_segment(split_string, segment_index, string_segment,
                                    string_segment_size, error);
}

// The bounds check turns the address difference into whole wide characters, so string_segment_size
// must be given in characters too.
int sklint_wide_split_string_set_segment_by_index(sklint_wide_split_string *split_string,
                                                  int32_t segment_index,
                                                  kovra_wide_char_t *string_segment,
                                                  size_t string_segment_size, tesk_error **error) {
    return split_string_set_segment(split_string, segment_index, string_segment,
                                    string_segment_size, error);
}
