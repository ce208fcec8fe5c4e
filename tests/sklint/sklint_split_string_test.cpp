// SPDX-License-Identifier: MIT
// Split strings: segment sizes, embedded terminators, the last character rule,
// the bounds of set segment, and both widths alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sklint/sklint_split_string.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/wide_text.h"

namespace {

// The size counts the terminator, so a plain "a" is {"a", 2}. The text stops at the first zero, so
// a size above text length plus one shows an embedded terminator, as in {"ab", 6}.
struct segment_view {
    std::string text; // the segment read as a terminated string
    size_t size;

    bool operator==(const segment_view &) const = default;
};

// Used by the test library to print a mismatch, for example "a"/2. It has to stay in the same
// namespace as segment_view to be found by argument lookup.
std::ostream &operator<<(std::ostream &stream, const segment_view &segment) {
    return stream << '"' << segment.text << "\"/" << segment.size;
}

// Splits the first size characters of text (as narrow or wide) at '\' and
// reads the segments back as narrow strings.
template <typename Character>
std::vector<segment_view> split(const std::string &text, size_t size, bool &created) {
    // Built from iterators, so zeros inside text are copied too. The size may exceed the length by
    // one at most: "a\b" has three characters, and size 4 takes in the terminator that the string
    // object keeps behind them.
    std::basic_string<Character> string(text.begin(), text.end());
    sklint_split_string<Character> *split_string = nullptr;
    scoped_error error;
    int result = 0;
    // Only the branch for the chosen width is instantiated, so the pointer types need to fit just
    // one of the two function families.
    if constexpr (sizeof(Character) == 1) {
        result = sklint_narrow_string_split(string.data(), size, '\\', &split_string, &error);
    } else {
        result = sklint_wide_string_split(string.data(), size, WIDE('\\'), &split_string, &error);
    }
    EXPECT_EQ(result, 1) << error_backtrace(error.get());
    // Reported apart from the segments, because an empty vector alone can't tell "no object made"
    // from "an object with no segments".
    created = split_string != nullptr;
    std::vector<segment_view> segments;
    if (split_string == nullptr) return segments;
    for (int32_t index = 0; index < split_string->number_of_segments; index++) {
        // Reading up to the zero works only if the split left a terminator inside each segment; a
        // delimiter left in place would show up as extra text.
        const Character *segment = split_string->segments[index];
        std::string narrow;
        for (; *segment != 0; segment++)
            narrow += static_cast<char>(*segment);
        // The size comes from the split string and isn't worked out from the text, so a wrong
        // stored size fails the comparison even when the text is right.
        segments.push_back({narrow, split_string->segment_sizes[index]});
    }
    // Compared with a fresh conversion of text, which would reveal terminators written into the
    // caller's buffer instead of into the copy.
    EXPECT_EQ(string, std::basic_string<Character>(text.begin(), text.end()))
        << "the caller's string is unchanged";
    // EXPECT and not ASSERT here, since the ASSERT macros return without a value and can't be used
    // in a function that returns one.
    if constexpr (sizeof(Character) == 1) {
        EXPECT_EQ(sklint_narrow_split_string_free(&split_string, nullptr), 1);
    } else {
        EXPECT_EQ(sklint_wide_split_string_free(&split_string, nullptr), 1);
    }
    EXPECT_EQ(split_string, nullptr);
    return segments;
}

TEST(SklintSplitString, SegmentsOfBothWidths) {
    using namespace std::string_literals;
    // Each size tells how much of the text is handed over, terminator included where it fits. In
    // the last case the scan stops at the zero at index 3, so the delimiter at index 4 doesn't
    // split, and the second segment covers indexes 2 to 6, which is 5 characters.
    const struct {
        std::string text;
        size_t size;
        std::vector<segment_view> expected;
    } cases[] = {
        {"a\\b", 4, {{"a", 2}, {"b", 2}}},
        {"a\\", 3, {{"a", 2}, {"", 1}}},
        {"\\a", 3, {{"", 1}, {"a", 2}}},
        {"a\\\\b", 5, {{"a", 2}, {"", 1}, {"b", 2}}},
        {"abc", 4, {{"abc", 4}}},
        // The last character inside the size is always replaced by the terminator.
        {"ab", 2, {{"a", 2}}},
        {"a\\b", 3, {{"a", 2}, {"", 1}}},
        // An embedded terminator ends the scan; the segment still runs to the end.
        {"ab\0cd\0"s, 6, {{"ab", 6}}},
        {"a\\b\0\\c"s, 7, {{"a", 2}, {"b", 5}}},
    };
    for (const auto &test : cases) {
        // Starts false, so the checks below pass only if split reports an object.
        bool created = false;
        EXPECT_EQ(split<char>(test.text, test.size, created), test.expected)
            << "narrow " << test.text;
        EXPECT_TRUE(created);
        EXPECT_EQ(split<kovra_wide_char_t>(test.text, test.size, created), test.expected)
            << "wide " << test.text;
        EXPECT_TRUE(created);
    }
}

TEST(SklintSplitString, EmptyStringCreatesNothing) {
    using namespace std::string_literals;
    // Two ways to be empty: a size of 0, and a terminator as first character whatever follows it.
    // The s suffix keeps the characters behind that zero. Both must succeed, since split itself
    // expects a result of 1.
    for (const auto &[text, size] :
         {std::pair{"abc"s, size_t{0}}, std::pair{"\0abc"s, size_t{5}}}) {
        bool created = true;
        EXPECT_TRUE(split<char>(text, size, created).empty());
        EXPECT_FALSE(created);
        // Set back to true because the narrow call has just cleared it; otherwise the wide check
        // would pass on the old value.
        created = true;
        EXPECT_TRUE(split<kovra_wide_char_t>(text, size, created).empty());
        EXPECT_FALSE(created);
    }
}

TEST(SklintSplitString, CopyHoldsTerminatorsInPlaceOfDelimiters) {
    sklint_narrow_split_string *split_string = nullptr;
    ASSERT_EQ(sklint_narrow_string_split("a\\b", 4, '\\', &split_string, nullptr), 1);
    char *copy = nullptr;
    size_t copy_size = 0;
    ASSERT_EQ(sklint_narrow_split_string_get_string(split_string, &copy, &copy_size, nullptr), 1);
    // Both strings are built with a length, so the zeros at indexes 1 and 3 are compared as well;
    // a comparison of terminated strings would stop after "a".
    EXPECT_EQ(std::string(copy, copy_size), std::string("a\0b\0", 4));
    EXPECT_EQ(copy_size, 4u);
    char *segment = nullptr;
    size_t segment_size = 0;
    ASSERT_EQ(sklint_narrow_split_string_get_segment_by_index(split_string, 1, &segment,
                                                              &segment_size, nullptr),
              1);
    // The segment is a pointer into the copy and not a string of its own: "a" and its terminator
    // take two characters, so segment 1 starts at offset 2. Neither pointer may be used after the
    // free below.
    EXPECT_EQ(segment, copy + 2);
    EXPECT_EQ(segment_size, 2u);
    sklint_narrow_split_string_free(&split_string, nullptr);
}

TEST(SklintSplitString, RefusedArguments) {
    sklint_narrow_split_string *existing = nullptr;
    // Three characters and two segments set the limits for the cases below: indexes 0 and 1 are
    // valid, and segments must lie within offsets 0 to 3 of the copy.
    ASSERT_EQ(sklint_narrow_split_string_initialize(&existing, "ab", 3, 2, nullptr), 1);
    char *copy = existing->string;
    sklint_narrow_split_string *none = nullptr;
    char *out = nullptr;
    size_t size = 0;
    int32_t count = 0;

    const struct {
        const char *message;
        int domain;
        int code;
        // The lambdas capture nothing, so they convert to plain function pointers; the shared
        // split string and its copy reach them as arguments.
        int (*call)(sklint_narrow_split_string *, char *, tesk_error **);
    } cases[] = {
        {"sklint_narrow_string_split: invalid string.", 'a', 1,
         [](sklint_narrow_split_string *, char *, tesk_error **e) {
             sklint_narrow_split_string *s = nullptr;
             return sklint_narrow_string_split(nullptr, 1, '\\', &s, e);
         }},
        {"sklint_narrow_string_split: invalid string size value exceeds maximum.", 'a', 4,
         [](sklint_narrow_split_string *, char *, tesk_error **e) {
             // A fresh null slot, so that the size is the only thing wrong with the call and the
             // "already set" check can't answer first.
             sklint_narrow_split_string *s = nullptr;
             return sklint_narrow_string_split("a", SIZE_MAX, '\\', &s, e);
         }},
        {"sklint_narrow_string_split: invalid split string.", 'a', 1,
         [](sklint_narrow_split_string *, char *, tesk_error **e) {
             return sklint_narrow_string_split("a", 2, '\\', nullptr, e);
         }},
        {"sklint_narrow_string_split: invalid split string already set.", 'r', 2,
         [](sklint_narrow_split_string *s, char *, tesk_error **e) {
             // The address is that of the lambda's own parameter, so the slot is set but the
             // test's existing pointer can't be changed through it.
             return sklint_narrow_string_split("a", 2, '\\', &s, e);
         }},
        {"sklint_narrow_split_string_initialize: invalid split string value already set.", 'r', 2,
         [](sklint_narrow_split_string *s, char *, tesk_error **e) {
             return sklint_narrow_split_string_initialize(&s, "a", 2, 1, e);
         }},
        {"sklint_narrow_split_string_initialize: invalid number of segments less than zero.", 'a',
         2,
         [](sklint_narrow_split_string *, char *, tesk_error **e) {
             sklint_narrow_split_string *s = nullptr;
             return sklint_narrow_split_string_initialize(&s, "a", 2, -1, e);
         }},
        {"sklint_narrow_split_string_get_segment_by_index: invalid segment index value out of "
         "bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *, tesk_error **e) {
             char *segment = nullptr;
             size_t segment_size = 0;
             // Index 2 is the first one past the two segments.
             return sklint_narrow_split_string_get_segment_by_index(s, 2, &segment, &segment_size,
                                                                    e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid segment index value out of "
         "bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *c, tesk_error **e) {
             return sklint_narrow_split_string_set_segment_by_index(s, -1, c, 1, e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid string segment size value "
         "exceeds maximum.",
         'a', 4,
         [](sklint_narrow_split_string *s, char *c, tesk_error **e) {
             return sklint_narrow_split_string_set_segment_by_index(s, 0, c, SIZE_MAX, e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid string segment size value out "
         "of bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *, tesk_error **e) {
             // Null is refused only with a size above 0; null with 0 clears a segment, as checked
             // after the loop.
             return sklint_narrow_split_string_set_segment_by_index(s, 0, nullptr, 1, e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid string segment value out of "
         "bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *c, tesk_error **e) {
             // Offset 3 is the end of the three-character copy, and is refused as a start even for
             // a segment of size 0.
             return sklint_narrow_split_string_set_segment_by_index(s, 0, c + 3, 0, e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid string segment value out of "
         "bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *c, tesk_error **e) {
             // The start is inside the copy but the end isn't: 1 + 3 = 4, past the 3 characters
             // held.
             return sklint_narrow_split_string_set_segment_by_index(s, 0, c + 1, 3, e);
         }},
        {"sklint_narrow_split_string_set_segment_by_index: invalid string segment value out of "
         "bounds.",
         'a', 7,
         [](sklint_narrow_split_string *s, char *c, tesk_error **e) {
             return sklint_narrow_split_string_set_segment_by_index(s, 0, c - 1, 1, e);
         }},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(existing, copy, &error), -1) << test.message;
        // Has to stop the test, because the next lines read through the pointer.
        ASSERT_NE(error.get(), nullptr) << test.message;
        EXPECT_EQ(error.get()->domain, test.domain) << test.message;
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        // The whole backtrace must equal the message, so a refusal that added a second message
        // would fail here.
        EXPECT_EQ(error_backtrace(error.get()), test.message);
    }

    // The whole copy, and clearing with null and 0, are accepted.
    EXPECT_EQ(sklint_narrow_split_string_set_segment_by_index(existing, 1, copy, 3, nullptr), 1);
    EXPECT_EQ(sklint_narrow_split_string_set_segment_by_index(existing, 1, nullptr, 0, nullptr), 1);
    EXPECT_EQ(sklint_narrow_split_string_get_string(none, &out, &size, nullptr), -1);
    EXPECT_EQ(sklint_narrow_split_string_get_string(existing, nullptr, &size, nullptr), -1);
    EXPECT_EQ(sklint_narrow_split_string_get_string(existing, &out, nullptr, nullptr), -1);
    // Still 2 after segment 1 was cleared: clearing empties the entry and doesn't remove it.
    EXPECT_EQ(sklint_narrow_split_string_get_number_of_segments(existing, &count, nullptr), 1);
    EXPECT_EQ(count, 2);
    // A null address for the slot is an error, while a valid slot that holds null is accepted, so
    // freeing twice through one slot does no harm.
    EXPECT_EQ(sklint_narrow_split_string_free(nullptr, nullptr), -1);
    EXPECT_EQ(sklint_narrow_split_string_free(&none, nullptr), 1);
    sklint_narrow_split_string_free(&existing, nullptr);
}

TEST(SklintSplitString, AllocationFailuresFreeEverything) {
    for_each_allocation_failure([] {
        sklint_wide_split_string *split_string = nullptr;
        scoped_error error;
        // Size 7 counts the six characters and the terminator, giving segments of 3, 3 and 1. The
        // trailing delimiter adds the empty last one.
        const int result =
            sklint_wide_string_split(WIDE("ab\\cd\\"), 7, WIDE('\\'), &split_string, &error);
        // The result alone isn't enough, because a split can return 1 and leave the slot null, as
        // it does for an empty string.
        const bool succeeded = result == 1 && split_string != nullptr;
        if (!succeeded) {
            // After a failure the slot must still be null, so the caller is never left with a
            // half-built object.
            EXPECT_EQ(split_string, nullptr);
            // Searched for and not compared whole, as messages from the failed inner calls may
            // stand in the backtrace too.
            EXPECT_NE(error_backtrace(error.get())
                          .find("sklint_wide_string_split: unable to "
                                "intialize split string."),
                      std::string::npos);
        }
        sklint_wide_split_string_free(&split_string, nullptr);
        return succeeded;
    });
}

} // namespace
