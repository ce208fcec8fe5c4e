// SPDX-License-Identifier: MIT
// The Windows path rules, for narrow and wide paths.
#include "trevan/trevan_windows_path.h"

#include <string_view>

#include "trevan/trevan_path_resolve.h"

namespace {

// Applies the Windows rules to a path in two steps: classification finds the kind of path, its
// volume and where its components begin, and the full path step turns that into a prefix and
// component lists for trevan_path_resolve. What the path does not name itself, a volume or leading
// components, is taken from a current directory the caller passes in. Nothing here asks the system
// for anything, so the result depends on the arguments alone. Volumes and components are handed on
// as views into the caller's strings, and are copied only when the result is written.
template <typename Character>
constexpr Character extended_length_prefix[] = {'\\', '\\', '?', '\\'};
template <typename Character>
constexpr Character device_prefix[] = {'\\', '\\', '.', '\\'};
// Follows the extended-length prefix for a network volume, so that "\\server\share" becomes
// "\\?\UNC\server\share".
template <typename Character>
constexpr Character unc_prefix[] = {'U', 'N', 'C', '\\'};
template <typename Character>
constexpr Character backslash[] = {'\\'};

// The arrays carry no terminator, so the length has to be given. Taking a reference to exactly 4
// elements makes the compiler refuse an array of another size, such as the single backslash.
template <typename Character>
std::basic_string_view<Character> view(const Character (&characters)[4]) {
    return {characters, 4};
}

// Compares with the ASCII ranges only, so the answer does not depend on the locale and other wide
// letters are not drives.
template <typename Character>
bool is_drive_letter(Character character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// The server and share of a UNC name that begins with two backslashes: the
// volume runs from index 2 to the end of the share. Returns false when no
// backslash ends the server name.
template <typename Character>
bool find_share(const Character *name, size_t length, size_t &volume_end) {
    // For "\\server\share\x" the server ends at index 8 and the share at index 14, so the volume
    // is the 12 characters from index 2, "server\share". A name that stops after the server has no
    // share and fails.
    size_t server_end = 2;
    while (server_end < length && name[server_end] != '\\')
        server_end++;
    if (server_end >= length) return false;
    volume_end = server_end + 1;
    while (volume_end < length && name[volume_end] != '\\')
        volume_end++;
    return true;
}

} // namespace

// Expects a valid classification pointer and reads no further than path_length, so each index is
// guarded by a length test. The only failure is a network name without a share.
template <typename Character>
int trevan_windows_path_classify(const char *function, const Character *path, size_t path_length,
                                 trevan_windows_path_classification *classification,
                                 tesk_error **error) {
    auto &result = *classification;
    // Clears what the caller's structure held before, so that the branches set only what differs
    // from the empty state.
    result = {};
    if (path_length == 2 && path[1] == '\\') {
        result.type = trevan_windows_path_type::absolute;
    } else if (path_length >= 2 && path[1] == ':' && is_drive_letter(path[0])) {
        result.volume_length = 2;
        result.has_drive_letter = true;
        // "C:\x" starts at the root of the drive, with its components from index 3. "C:x" counts
        // from that drive's current directory, so it is relative although it names a volume, with
        // its components from index 2.
        if (path_length >= 3 && path[2] == '\\') {
            result.type = trevan_windows_path_type::absolute;
            result.part_start = 3;
        } else {
            result.type = trevan_windows_path_type::relative;
            result.part_start = 2;
        }
    } else if (path_length >= 2 && path[0] == '\\' && path[1] == '\\') {
        // Has to be tested before the network form, which begins with the same two backslashes and
        // would take "." or "?" for a server name. No volume is set: in "\\?\C:\a" the "C:" is
        // simply the first component.
        if (path_length >= 4 && (path[2] == '.' || path[2] == '?') && path[3] == '\\') {
            result.type = path[2] == '.' ? trevan_windows_path_type::device
                                         : trevan_windows_path_type::extended_length;
            result.part_start = 4;
        } else {
            size_t volume_end = 0;
            if (!find_share(path, path_length, volume_end)) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                        TESK_RUNTIME_ERROR_VALUE_MISSING,
                                        "%s: invalid path - missing share name.", function);
            }
            result.type = trevan_windows_path_type::unc;
            result.volume_start = 2;
            result.volume_length = volume_end - 2;
            result.is_unc_volume = true;
            // Points at the backslash behind the share, or at the end of the path. That backslash
            // yields an empty first component, which the resolution drops.
            result.part_start = volume_end;
        }
    } else if (path_length >= 1 && path[0] == '\\') {
        // A single leading backslash means the root of a volume the path does not name, so the
        // volume comes from the current directory later.
        result.type = trevan_windows_path_type::absolute;
    } else {
        result.type = trevan_windows_path_type::relative;
    }
    return 1;
}

// current_directory_size counts the terminator while path_length does not. The directory may be
// null for device, extended-length and network paths, which are complete in themselves.
template <typename Character>
int trevan_windows_path_get_full_path(const char *function, const Character *path,
                                      size_t path_length, const Character *current_directory,
                                      size_t current_directory_size, Character **full_path,
                                      size_t *full_path_size, tesk_error **error) {
    if (trevan_path_check_full_path_arguments(function, path, path_length, full_path,
                                              full_path_size, error) != 1) {
        return -1;
    }
    *full_path_size = 0;
    trevan_windows_path_classification classification;
    if (trevan_windows_path_classify(function, path, path_length, &classification, error) != 1) {
        return -1;
    }
    const bool uses_directory = classification.type == trevan_windows_path_type::absolute ||
                                classification.type == trevan_windows_path_type::relative;

    std::basic_string_view<Character> volume(path + classification.volume_start,
                                             classification.volume_length);
    bool is_unc_volume = classification.is_unc_volume;
    trevan_path_assembly<Character> assembly = {};
    assembly.separator = '\\';
    // An absolute path takes at most the volume from the current directory; only a relative one
    // takes its components too.
    assembly.is_relative = classification.type == trevan_windows_path_type::relative;

    if (uses_directory) {
        if (current_directory == nullptr || current_directory_size == 0) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve current directory.", function);
        }
        const Character *directory = current_directory;
        const size_t size = current_directory_size;
        const size_t length = size - 1;
        size_t components_start = 0;
        // The size includes the terminator, so 3 means at least two characters, and index 2 can be
        // read: for "C:" it holds the terminator, and the components start at 2.
        if (size >= 3) {
            if (directory[1] == ':' && is_drive_letter(directory[0])) {
                // A volume named by the path wins, and the directory's fills in only when there is
                // none. The start of the components is set either way, since the directory's
                // volume must not show up as a component.
                if (volume.empty()) volume = {directory, 2};
                components_start = directory[2] == '\\' ? 3 : 2;
            } else if (directory[0] == '\\' && directory[1] == '\\') {
                if (size >= 4 && directory[2] == '.' && directory[3] == '\\') {
                    return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                            TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                            "%s: unsupported current directory.", function);
                }
                size_t volume_end = 0;
                if (!find_share(directory, length, volume_end)) {
                    return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                            TESK_RUNTIME_ERROR_VALUE_MISSING,
                                            "%s: invalid path - missing share name.", function);
                }
                if (volume.empty()) {
                    volume = {directory + 2, volume_end - 2};
                    is_unc_volume = true;
                }
                // Steps over the backslash behind the share. When the directory is just the share,
                // the start equals the length and no components are left.
                components_start = volume_end < length ? volume_end + 1 : length;
            }
        }
        // For "C:\a\b" the size is 7 and the start 3, so "a\b" is passed with size 4. For "C:\"
        // start and length are both 3, and the directory stays null, meaning no components.
        if (components_start < length) {
            assembly.current_directory = directory + components_start;
            assembly.current_directory_size = size - components_start;
        }
    }

    assembly.prefix[0] = classification.type == trevan_windows_path_type::device
                             ? view(device_prefix<Character>)
                             : view(extended_length_prefix<Character>);
    if (is_unc_volume) assembly.prefix[1] = view(unc_prefix<Character>);
    // Without a volume the prefix already ends in its own backslash, so another one here would
    // double it.
    if (!volume.empty()) {
        assembly.prefix[2] = volume;
        assembly.prefix[3] = {backslash<Character>, 1};
    }
    // The added 1 counts the terminator, as the resolution expects sizes that include it.
    if (classification.part_start < path_length) {
        assembly.path_part = path + classification.part_start;
        assembly.path_part_size = path_length - classification.part_start + 1;
    } else {
        assembly.path_part = path + path_length;
    }
    // Path "..\x" with current directory "C:\a\b" arrives as prefix "\\?\", "C:", "\" and the
    // components "a", "b" and "..", "x". The ".." removes "b", and the result is "\\?\C:\a\x".
    return trevan_path_resolve(function, assembly, full_path, full_path_size, error);
}

// Both functions are instantiated here for the two character types, because their bodies are
// visible only in this source file.
template int trevan_windows_path_classify<char>(const char *, const char *, size_t,
                                                trevan_windows_path_classification *,
                                                tesk_error **);
template int trevan_windows_path_classify<kovra_wide_char_t>(const char *,
                                                             const kovra_wide_char_t *, size_t,
                                                             trevan_windows_path_classification *,
                                                             tesk_error **);
template int trevan_windows_path_get_full_path<char>(const char *, const char *, size_t,
                                                     const char *, size_t, char **, size_t *,
                                                     tesk_error **);
template int trevan_windows_path_get_full_path<kovra_wide_char_t>(const char *,
                                                                  const kovra_wide_char_t *, size_t,
                                                                  const kovra_wide_char_t *, size_t,
                                                                  kovra_wide_char_t **, size_t *,
                                                                  tesk_error **);
