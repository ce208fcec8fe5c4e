// SPDX-License-Identifier: MIT
// Paths on every host: the argument checks of the full path, and the Windows
// rules against a supplied current directory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/wide_text.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_outcome.h"
#include "trevan/trevan_windows_path.h"

namespace {

namespace fs = std::filesystem;

template <typename Character>
outcome windows_full_path(const std::string &text, const std::string &directory) {
    // Each byte becomes one character, which holds for the ASCII paths of the table in both
    // instantiations.
    const std::basic_string<Character> wide_path(text.begin(), text.end());
    const std::basic_string<Character> wide_directory(directory.begin(), directory.end());
    Character *full_path = nullptr;
    size_t size = 99;
    scoped_error error;
    // The first argument is the name that error messages start with, so both character types
    // report the same function. The path's length excludes its terminator while the directory's
    // size includes it: "C:\work\disc" is passed as 13.
    const int result = trevan_windows_path_get_full_path(
        "trevan_path_get_full_path", wide_path.c_str(), wide_path.size(),
        directory.empty() ? nullptr : wide_directory.c_str(), wide_directory.size() + 1, &full_path,
        &size, &error);
    return collect(result, full_path, size, error.get());
}

// Since the current directory is an argument, drive and share rules can be checked on a host that
// has neither.
TEST(TrevanWindowsPath, FullPathsFromASuppliedCurrentDirectory) {
    const std::string work = "C:\\work\\disc";
    const std::string unc = "\\\\server\\share\\dir";
    const std::string missing_segment =
        "trevan_path_get_full_path: missing last used path string string segment: 0.";
    // A path part with nothing to split has no split string to count.
    const outcome nothing_to_split =
        failure('a', 1,
                "sklint_narrow_split_string_get_number_of_segments: invalid split string.\n"
                "trevan_path_get_full_path: unable to retrieve number of path string segments.");
    const struct {
        std::string path;
        std::string directory;
        outcome expected;
    } cases[] = {
        {"img.cue", work, path("\\\\?\\C:\\work\\disc\\img.cue")},
        {"..\\img.cue", work, path("\\\\?\\C:\\work\\img.cue")},
        {".\\a\\..\\img.cue", work, path("\\\\?\\C:\\work\\disc\\img.cue")},
        {"\\img.cue", work, path("\\\\?\\C:\\img.cue")},
        {"D:\\x\\y.bin", work, path("\\\\?\\D:\\x\\y.bin")},
        {"\\\\server\\share\\x\\y.bin", work, path("\\\\?\\UNC\\server\\share\\x\\y.bin")},
        {"\\\\.\\PhysicalDrive0", work, path("\\\\.\\PhysicalDrive0")},
        {"\\\\?\\C:\\x\\..\\y", work, path("\\\\?\\C:\\y")},
        // Drive-relative: the directory handed in is that drive's.
        {"C:img.cue", "C:\\other", path("\\\\?\\C:\\other\\img.cue")},
        {"\\img.cue", unc, path("\\\\?\\UNC\\server\\share\\img.cue")},
        {"a\\b", unc, path("\\\\?\\UNC\\server\\share\\dir\\a\\b")},
        {"..\\..\\x", "C:\\a",
         failure('r', 6,
                 "trevan_path_get_full_path: unable to retrieve current directory string "
                 "segment: -1.")},
        {"..\\x", "C:\\", path("\\\\?\\C:\\x")},
        {"C:\\..\\x", work, path("\\\\?\\C:\\x")},
        {"a\\..\\..\\x", work, failure('r', 1, missing_segment)},
        {"x\\y\\..\\..\\z", work, path("\\\\?\\C:\\work\\disc\\z")},
        {"C:\\a\\\\b\\", work, path("\\\\?\\C:\\a\\b")},
        {"img.cue",
         "\\\\.\\X:", failure('a', 8, "trevan_path_get_full_path: unsupported current directory.")},
        {"\\img.cue",
         "\\\\.\\X:", failure('a', 8, "trevan_path_get_full_path: unsupported current directory.")},
        {"\\\\server", work,
         failure('r', 1, "trevan_path_get_full_path: invalid path - missing share name.")},
        {"C:", work, nothing_to_split},
        {"\\\\server\\share", work, nothing_to_split},
        {"\\\\?\\", work, nothing_to_split},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(windows_full_path<char>(test.path, test.directory), test.expected)
            << "narrow " << test.path << " in " << test.directory;
        // Only the split string helper has the character type in its name, so "sklint_narrow_..."
        // becomes "sklint_wide_..." in the nothing_to_split cases. Other backtraces do not contain
        // the word and are compared unchanged.
        outcome wide_expected = test.expected;
        if (const auto at = wide_expected.backtrace.find("narrow"); at != std::string::npos)
            wide_expected.backtrace.replace(at, 6, "wide");
        EXPECT_EQ(windows_full_path<kovra_wide_char_t>(test.path, test.directory), wide_expected)
            << "wide " << test.path << " in " << test.directory;
    }
}

// The type does not follow from the first characters alone: "a\" counts as absolute with its part
// at 0, and "1:x" is plain relative because a digit is no drive letter.
TEST(TrevanWindowsPath, Classification) {
    const struct {
        std::string path;
        trevan_windows_path_type type;
        bool has_drive_letter;
        size_t part_start;
    } cases[] = {
        {"a\\", trevan_windows_path_type::absolute, false, 0},
        {"C:\\x", trevan_windows_path_type::absolute, true, 3},
        {"c:x", trevan_windows_path_type::relative, true, 2},
        {"1:x", trevan_windows_path_type::relative, false, 0},
        {"\\x", trevan_windows_path_type::absolute, false, 0},
        {"\\\\.\\C:", trevan_windows_path_type::device, false, 4},
        {"\\\\?\\C:\\x", trevan_windows_path_type::extended_length, false, 4},
        {"\\\\s\\t\\u", trevan_windows_path_type::unc, false, 5},
    };
    for (const auto &test : cases) {
        trevan_windows_path_classification classification;
        // A failed call ends the test here, as the fields compared below would not hold a result.
        ASSERT_EQ(trevan_windows_path_classify("f", test.path.c_str(), test.path.size(),
                                               &classification, nullptr),
                  1);
        EXPECT_EQ(classification.type, test.type) << test.path;
        EXPECT_EQ(classification.has_drive_letter, test.has_drive_letter) << test.path;
        EXPECT_EQ(classification.part_start, test.part_start) << test.path;
    }
}

TEST(TrevanPath, RefusedArguments) {
    // Only its being non-null matters; the byte is never read here.
    char *existing = static_cast<char *>(tesk_memory_allocate(1));
    char *none = nullptr;
    size_t size = 0;
    // Each case spoils one argument and keeps the others valid, so the message shows which check
    // refused the call. The length SIZE_MAX goes with a one-character string, so it has to be
    // refused before the path is read.
    const struct {
        const char *path;
        size_t length;
        char **full_path;
        size_t *size;
        int domain;
        int code;
        const char *message;
    } cases[] = {
        {nullptr, 1, &none, &size, 'a', 1, "trevan_path_get_full_path: invalid path."},
        {"x", 0, &none, &size, 'a', 3, "trevan_path_get_full_path: invalid path length is zero."},
        {"x", SIZE_MAX, &none, &size, 'a', 4,
         "trevan_path_get_full_path: invalid path length value exceeds maximum."},
        {"x", 1, nullptr, &size, 'a', 1, "trevan_path_get_full_path: invalid full path."},
        {"x", 1, &existing, &size, 'r', 2,
         "trevan_path_get_full_path: invalid full path value already set."},
        {"x", 1, &none, nullptr, 'a', 1, "trevan_path_get_full_path: invalid full path size."},
    };
    for (const auto &test : cases) {
        // A new error for each case keeps the backtrace to a single message. The variable none is
        // shared, however: were a call to fill it, later cases would be refused for a value
        // already set.
        scoped_error error;
        EXPECT_EQ(
            trevan_path_get_full_path(test.path, test.length, test.full_path, test.size, &error),
            -1);
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, test.domain);
        EXPECT_EQ(error.get()->code, test.code);
        EXPECT_EQ(error_backtrace(error.get()), test.message);
    }
    // The refused call did not take the buffer over, so it is still the test's to free.
    tesk_memory_free(existing);
}

} // namespace
