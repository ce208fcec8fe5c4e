// SPDX-License-Identifier: MIT
// Paths on Windows: full paths against the process's real current directory
// (and a drive's own one for a drive-relative path), the current directory
// operations, and the process's directory restored after every drive change.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/system_text.h"
#include "helpers/temporary_directory.h"
#include "helpers/wide_text.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_outcome.h"

namespace {

namespace fs = std::filesystem;

// Runs each test inside a fresh directory a\b of a temporary directory.
class TrevanWin32Path : public ::testing::Test {
  protected:
    // The starting directory is recorded before the move. The temporary directory itself already
    // exists, since root_ is built with the fixture before SetUp runs.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::create_directories(root_.path / "a" / "b");
        fs::current_path(root_.path / "a" / "b");
        directory_ = to_utf8(root_.path / "a" / "b");
        // Takes the first two characters, such as "C:", so the temporary directory has to lie on a
        // lettered drive and not on a share.
        drive_ = directory_.substr(0, 2);
    }
    // Windows does not delete a directory that is some process's current one. Members are
    // destroyed after TearDown, so the process has left the tree by the time root_ goes.
    void TearDown() override { fs::current_path(previous_); }

    temporary_directory root_;
    fs::path previous_;
    std::string directory_; // the current directory, as UTF-8
    std::string drive_;     // its drive letter and colon
};

outcome narrow_full_path(const std::string &text) {
    char *full_path = nullptr;
    // Set to a value that no failing call may leave behind: collect expects 0 after a failure.
    size_t size = 99;
    scoped_error error;
    const int result =
        trevan_path_get_full_path(text.c_str(), text.size(), &full_path, &size, &error);
    return collect(result, full_path, size, error.get());
}

outcome wide_full_path(const std::string &text) {
    // Character by character widening suits ASCII input only; names with other letters are tested
    // separately with WIDE text.
    const wide_string wide(text.begin(), text.end());
    kovra_wide_char_t *full_path = nullptr;
    size_t size = 99;
    scoped_error error;
    const int result =
        trevan_path_get_full_path_wide(wide.c_str(), wide.size(), &full_path, &size, &error);
    return collect(result, full_path, size, error.get());
}

TEST_F(TrevanWin32Path, FullPathsAgainstTheProcessDirectory) {
    const std::string parent = to_utf8(root_.path / "a");
    // One ".." more than the directory has components.
    std::string above_root;
    // The drive and root are not counted: C:\t\a\b has three names and so yields three "..\", to
    // which the line after the loop adds a fourth.
    for (const auto &component : fs::path(directory_).relative_path()) {
        (void)component;
        above_root += "..\\";
    }
    above_root += "..\\x";
    // Naming the current drive without a separator, as in "C:x", resolves in the current
    // directory, while "C:\p" starts at the root. The last two cases fail differently: "a\..\..\x"
    // runs out of its own names (code 1), above_root runs out of directory names (code 6).
    const struct {
        std::string path;
        outcome expected;
    } cases[] = {
        {"img.cue", path("\\\\?\\" + directory_ + "\\img.cue")},
        {".\\img.cue", path("\\\\?\\" + directory_ + "\\img.cue")},
        {"..\\img.cue", path("\\\\?\\" + parent + "\\img.cue")},
        {"\\img.cue", path("\\\\?\\" + drive_ + "\\img.cue")},
        {"x\\y\\..\\..\\z", path("\\\\?\\" + directory_ + "\\z")},
        {drive_ + "x", path("\\\\?\\" + directory_ + "\\x")},
        {drive_ + "\\p\\\\q\\", path("\\\\?\\" + drive_ + "\\p\\q")},
        {"\\\\?\\" + drive_ + "\\x\\..\\y", path("\\\\?\\" + drive_ + "\\y")},
        {"\\\\.\\PhysicalDrive0", path("\\\\.\\PhysicalDrive0")},
        {"\\\\server\\share\\x", path("\\\\?\\UNC\\server\\share\\x")},
        // A forward slash is no separator of these rules.
        {"sub/x.bin", path("\\\\?\\" + directory_ + "\\sub/x.bin")},
        {"a\\..\\..\\x",
         failure('r', 1,
                 "trevan_path_get_full_path: missing last used path string string segment: 0.")},
        {above_root, failure('r', 6,
                             "trevan_path_get_full_path: unable to retrieve current directory "
                             "string segment: -1.")},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(narrow_full_path(test.path), test.expected) << "narrow " << test.path;
        // The wide function reports its own name, so "_wide" goes in before the first ": ",
        // turning "trevan_path_get_full_path: missing" into "trevan_path_get_full_path_wide:
        // missing". One insertion is enough because each expected backtrace has a single line; a
        // success has an empty one and is left as it is.
        outcome wide_expected = test.expected;
        if (const auto at = wide_expected.backtrace.find(": "); at != std::string::npos)
            wide_expected.backtrace.insert(at, "_wide");
        EXPECT_EQ(wide_full_path(test.path), wide_expected) << "wide " << test.path;
        // Checked in each round, so a call that left the process elsewhere is reported with its
        // path instead of upsetting later cases unnoticed.
        EXPECT_EQ(fs::current_path(), root_.path / "a" / "b") << test.path;
    }
}

// A drive letter other than the current directory's, and whether the system
// knows it.
std::string other_drive(const std::string &drive, bool existing) {
    // Bit 0 stands for A, bit 1 for B and so on: drive C is present when the mask has the value 4
    // set.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Z'; letter >= 'A'; letter--) {
        const bool exists = (drives & (1u << (letter - 'A'))) != 0;
        // The current drive is left out whichever way existing is set; it is upper-cased first
        // because paths may spell it in lower case. The braces build a string of two characters,
        // such as "D:".
        if (exists == existing && std::toupper(drive[0]) != letter) return {letter, ':'};
    }
    // An empty string means that no letter fits, and callers test for it before they build a path.
    return {};
}

// The expected directory is set up by hand, then one relative path per character width and one
// absolute path are resolved on the other drive.
TEST_F(TrevanWin32Path, DriveRelativePathTakesThatDrivesDirectory) {
    const std::string other = other_drive(drive_, true);
    if (other.empty()) GTEST_SKIP() << "needs a second drive";
    // The system keeps the current directory of another drive in the
    // environment variable named "=" and the drive: the directory that the
    // test started in when it lies there, else the drive's root.
    const std::string started = to_utf8(previous_);
    // The added backslash makes the comparison one of whole drive roots. With other as "D:", a
    // start in D:\src keeps D:\src, and a start in C:\src keeps D:\.
    const std::string kept = started.starts_with(other + "\\") ? started : other + "\\";
    const std::string variable = "=" + other;
    ASSERT_NE(SetEnvironmentVariableA(variable.c_str(), kept.c_str()), 0);
    const std::string in_kept = "\\\\?\\" + (kept.ends_with("\\") ? kept : kept + "\\");
    EXPECT_EQ(narrow_full_path(other + "img.cue"), path(in_kept + "img.cue"));
    EXPECT_EQ(wide_full_path(other + "a\\..\\img.cue"), path(in_kept + "img.cue"));
    // A path from the drive's root has to ignore the directory kept for that drive.
    EXPECT_EQ(narrow_full_path(other + "\\x\\y"), path("\\\\?\\" + other + "\\x\\y"));
    EXPECT_EQ(fs::current_path(), root_.path / "a" / "b")
        << "the process's directory is back where it was";
    // A null value deletes the variable, so the setting does not reach later tests in the same
    // process.
    SetEnvironmentVariableA(variable.c_str(), nullptr);
}

// Resolving a path relative to a drive involves changing to that drive, so an unknown letter fails
// in the directory change, and the resolver adds its own line after it.
TEST_F(TrevanWin32Path, UnknownDriveFailsAndLeavesTheDirectory) {
    const std::string missing = other_drive(drive_, false);
    if (missing.empty()) GTEST_SKIP() << "every drive letter is in use";
    const outcome result = narrow_full_path(missing + "img.cue");
    EXPECT_EQ(result.domain, 'r');
    EXPECT_EQ(result.code, 7);
    // Only the start and the end are compared, because the system's message between them depends
    // on its language and on the error.
    EXPECT_TRUE(result.backtrace.starts_with(
        "trevan_path_change_directory: unable to change directory with error: "))
        << result.backtrace;
    EXPECT_TRUE(result.backtrace.ends_with(
        "\ntrevan_path_get_full_path: unable to change current working directory."))
        << result.backtrace;
    EXPECT_EQ(fs::current_path(), root_.path / "a" / "b");
}

TEST_F(TrevanWin32Path, AllocationFailuresLeaveTheDirectory) {
    // Another drive, when there is one, makes the resolution change directory.
    const std::string other = other_drive(drive_, true);
    // With a second drive D: this is "D:x\.\y\..\z". With none, the current drive stands in and
    // the checks still hold, though no change of drive is then exercised.
    const std::string name = (other.empty() ? drive_ : other) + "x\\.\\y\\..\\z";
    for_each_allocation_failure([&] {
        char *full_path = nullptr;
        size_t size = 0;
        const int result =
            trevan_path_get_full_path(name.c_str(), name.size(), &full_path, &size, nullptr);
        // Comes before the result is looked at: the directory has to be restored after failed runs
        // too, including one whose allocation fails after the process has moved.
        EXPECT_EQ(fs::current_path(), root_.path / "a" / "b");
        if (result != 1) {
            EXPECT_EQ(full_path, nullptr);
            EXPECT_EQ(size, 0u);
        }
        tesk_memory_free(full_path);
        // Tells the helper whether this run got through without a failure.
        return result == 1;
    });
}

TEST_F(TrevanWin32Path, CurrentWorkingDirectoryAndChange) {
    char *directory = nullptr;
    size_t size = 0;
    ASSERT_EQ(trevan_path_get_current_working_directory(&directory, &size, nullptr), 1);
    EXPECT_EQ(std::string(directory), directory_);
    EXPECT_EQ(size, directory_.size() + 1);
    scoped_error already;
    // The pointer still holds the first string, so the call is refused; that string must survive,
    // as it is freed below.
    EXPECT_EQ(trevan_path_get_current_working_directory(&directory, &size, &already), -1);
    EXPECT_EQ(error_backtrace(already.get()),
              "trevan_path_get_current_working_directory: invalid current working directory "
              "value already set.");
    tesk_memory_free(directory);

    ASSERT_EQ(trevan_path_change_directory("..", nullptr), 1);
    EXPECT_EQ(fs::current_path(), root_.path / "a");
    scoped_error error;
    // The lookup happens in a, which holds only b. Just the fixed start of the message is
    // compared, since the rest is the system's own wording.
    EXPECT_EQ(trevan_path_change_directory("missing", &error), -1);
    EXPECT_EQ(error.get()->code, 7);
    EXPECT_TRUE(error_backtrace(error.get())
                    .starts_with("trevan_path_change_directory: unable to change directory with "
                                 "error: "))
        << error_backtrace(error.get());
    scoped_error none;
    // A null name is refused by the argument check, so the backtrace is one fixed line with no
    // system message and can be compared whole.
    EXPECT_EQ(trevan_path_change_directory_wide(nullptr, &none), -1);
    EXPECT_EQ(error_backtrace(none.get()),
              "trevan_path_change_directory_wide: invalid directory name.");
}

TEST_F(TrevanWin32Path, WideFormsKeepNonAsciiNames) {
    // The directory is converted properly here instead of being widened by character, so this test
    // also holds when the temporary path has letters outside ASCII.
    const wide_string directory = to_utf16(root_.path / "a" / "b");
    // The first name is cancelled by the "..", so accented letters have to pass through both a
    // dropped segment and a kept one.
    const wide_string name = WIDE("d\u00e9j\u00e0\\..\\x\u00e9.bin");
    kovra_wide_char_t *full_path = nullptr;
    size_t size = 0;
    ASSERT_EQ(trevan_path_get_full_path_wide(name.c_str(), name.size(), &full_path, &size, nullptr),
              1);
    const wide_string expected = WIDE("\\\\?\\") + directory + WIDE("\\x\u00e9.bin");
    EXPECT_EQ(wide_string(full_path), expected);
    EXPECT_EQ(size, expected.size() + 1);
    tesk_memory_free(full_path);

    fs::create_directory(root_.path / "a" / "b" / L"\u00e9");
    ASSERT_EQ(trevan_path_change_directory_wide(WIDE("\u00e9"), nullptr), 1);
    kovra_wide_char_t *current = nullptr;
    ASSERT_EQ(trevan_path_get_current_working_directory_wide(&current, &size, nullptr), 1);
    EXPECT_EQ(wide_string(current), directory + WIDE("\\\u00e9"));
    // Adds the backslash, the single UTF-16 unit of the accented letter and the terminator.
    EXPECT_EQ(size, directory.size() + 3);
    tesk_memory_free(current);
}

} // namespace
