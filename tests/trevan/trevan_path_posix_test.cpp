// SPDX-License-Identifier: MIT
// Paths on POSIX hosts: full paths against the real current directory, and
// the current directory operations.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/wide_text.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_outcome.h"

namespace {

namespace fs = std::filesystem;

// Runs each test inside a fresh directory a/b of a temporary directory.
class TrevanPosixPath : public ::testing::Test {
  protected:
    // The order matters: the real path is resolved before any expected text is built from it, and
    // the old directory is saved before the process moves.
    void SetUp() override {
        char pattern[] = "/tmp/trevan-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and holds the created name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Expected paths are compared as text with what the system reports, and that has symbolic
        // links resolved. Were /tmp a link, an unresolved root would fail each relative case.
        root_ = fs::canonical(pattern);
        fs::create_directories(root_ / "a" / "b");
        previous_ = fs::current_path();
        fs::current_path(root_ / "a" / "b");
    }
    // The process steps out first, so that it is not left inside a deleted directory when the next
    // test asks for the current one.
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    fs::path root_;
    fs::path previous_;
};

outcome posix_full_path(const std::string &text) {
    char *full_path = nullptr;
    // A nonzero start lets collect tell a size that the failing call reset to 0 from one it never
    // wrote.
    size_t size = 99;
    scoped_error error;
    const int result =
        trevan_path_get_full_path(text.c_str(), text.size(), &full_path, &size, &error);
    // Ownership of the string passes to collect, which frees it on success; the error stays with
    // scoped_error and is only read.
    return collect(result, full_path, size, error.get());
}

TEST_F(TrevanPosixPath, FullPaths) {
    const std::string directory = (root_ / "a" / "b").string();
    const std::string parent = (root_ / "a").string();
    // One ".." more than the directory has components.
    std::string above_root;
    // relative_path leaves out the root, so only names are counted: /tmp/t/a/b gives four "../"
    // here, and the line after the loop adds the fifth.
    for (const auto &component : fs::path(directory).relative_path()) {
        (void)component;
        above_root += "../";
    }
    above_root += "../x";
    // Leading ".." segments climb the current directory, while later ones cancel the path's own
    // names. In "a/../../x" the second ".." finds no name left and fails with code 1, though the
    // directory has parents. Climbing past the root fails with code 6 for a relative path, but an
    // absolute "/.." stays at "/".
    const struct {
        std::string path;
        outcome expected;
    } cases[] = {
        {"img.cue", path(directory + "/img.cue")},
        {"./img.cue", path(directory + "/img.cue")},
        {"../img.cue", path(parent + "/img.cue")},
        {".", path(directory)},
        {"a/../../x",
         failure('r', 1,
                 "trevan_path_get_full_path: missing last used path string string segment: 0.")},
        {"x/y/../../z", path(directory + "/z")},
        {"x//y/", path(directory + "/x/y")},
        {"/p//q/", path("/p/q")},
        {"/", path("/")},
        {"/..", path("/")},
        {"/p/./q/..", path("/p")},
        {above_root, failure('r', 6,
                             "trevan_path_get_full_path: unable to retrieve current directory "
                             "string segment: -1.")},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(posix_full_path(test.path), test.expected) << test.path;
    }
}

// POSIX lets a process delete the empty directory it stands in; asking for its name then fails. An
// absolute path must still resolve, which shows that it does not depend on that query.
TEST_F(TrevanPosixPath, RemovedCurrentDirectoryFailsRelativePathsOnly) {
    fs::remove(root_ / "a" / "b");
    EXPECT_EQ(posix_full_path("/p/q"), path("/p/q"));
    const outcome relative = posix_full_path("x");
    EXPECT_EQ(relative.domain, 'r');
    EXPECT_EQ(relative.code, 6);
    // The system's reason comes first and the resolver's own line follows, since a backtrace runs
    // from the innermost failure outwards. A substring search tolerates further text around these
    // two lines.
    EXPECT_NE(relative.backtrace.find("trevan_path_get_full_path: unable to retrieve current "
                                      "working directory with error: No such file or directory\n"
                                      "trevan_path_get_full_path: unable to retrieve current "
                                      "directory."),
              std::string::npos)
        << relative.backtrace;
}

TEST_F(TrevanPosixPath, CurrentWorkingDirectoryAndChange) {
    char *directory = nullptr;
    size_t size = 0;
    ASSERT_EQ(trevan_path_get_current_working_directory(&directory, &size, nullptr), 1);
    EXPECT_EQ(std::string(directory), (root_ / "a" / "b").string());
    EXPECT_EQ(size, std::string(directory).size() + 1);
    // The pointer still holds the first result, so this call must be refused and leave it alone:
    // the same string is freed right after.
    EXPECT_EQ(trevan_path_get_current_working_directory(&directory, &size, nullptr), -1)
        << "the pointer must hold null";
    tesk_memory_free(directory);

    ASSERT_EQ(trevan_path_change_directory("..", nullptr), 1);
    EXPECT_EQ(fs::current_path(), root_ / "a");
    scoped_error error;
    // The name is looked up in a, where the previous change led, and a holds only b.
    EXPECT_EQ(trevan_path_change_directory("missing", &error), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "trevan_path_change_directory: unable to change directory with error: No such file "
              "or directory");
    EXPECT_EQ(error.get()->code, 7);
}

TEST_F(TrevanPosixPath, WideFormsConvertThroughUtf8) {
    const std::string directory = (root_ / "a" / "b").string();
    const wide_string name = WIDE("d\u00e9j\u00e0/../x\u00e9.bin");
    kovra_wide_char_t *full_path = nullptr;
    size_t size = 0;
    ASSERT_EQ(trevan_path_get_full_path_wide(name.c_str(), name.size(), &full_path, &size, nullptr),
              1);
    const wide_string expected = WIDE("x\u00e9.bin");
    // Widening byte by byte is right for ASCII text only, which is enough for the temporary
    // directory's name.
    wide_string wide_directory(directory.begin(), directory.end());
    EXPECT_EQ(wide_string(full_path), wide_directory + WIDE("/") + expected);
    // Sizes count characters, not bytes: the directory, one separator, the name and the
    // terminator.
    EXPECT_EQ(size, wide_directory.size() + 1 + expected.size() + 1);
    tesk_memory_free(full_path);

    // These two bytes are the UTF-8 form of U+00E9, so the wide change below finds the directory
    // only if it converts its argument to UTF-8.
    fs::create_directory(root_ / "a" / "b" / "\xc3\xa9");
    ASSERT_EQ(trevan_path_change_directory_wide(WIDE("\u00e9"), nullptr), 1);
    kovra_wide_char_t *current = nullptr;
    ASSERT_EQ(trevan_path_get_current_working_directory_wide(&current, &size, nullptr), 1);
    EXPECT_EQ(wide_string(current), wide_directory + WIDE("/\u00e9"));
    // Three more than the directory: the slash, one wide character for the accented letter, and
    // the terminator. Counting UTF-8 bytes would give four.
    EXPECT_EQ(size, wide_directory.size() + 3);
    tesk_memory_free(current);
}

TEST_F(TrevanPosixPath, AllocationFailuresLeaveNothing) {
    // The callback returns whether the resolution succeeded. Each run starts from a null pointer
    // and a zero size, because a pointer already set would be refused.
    for_each_allocation_failure([] {
        char *full_path = nullptr;
        size_t size = 0;
        // The length 10 leaves out the terminator. The path mixes names, "." and "..", so that
        // failures can strike while segments are kept, skipped or cancelled.
        const int result = trevan_path_get_full_path("x/./y/../z", 10, &full_path, &size, nullptr);
        if (result != 1) {
            EXPECT_EQ(full_path, nullptr);
            EXPECT_EQ(size, 0u);
        }
        tesk_memory_free(full_path);
        return result == 1;
    });
}

} // namespace
