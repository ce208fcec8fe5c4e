// SPDX-License-Identifier: MIT
// Component resolution and assembly of full paths, for narrow and wide paths.
//
// Dropped and removed components are cleared in their split string (null,
// size 0), so that assembly writes exactly the components still set. A ".."
// removes the last kept path component; before any is kept it removes the
// last remaining component of the current directory of a relative path.
#include "trevan/trevan_path_resolve.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sklint/sklint_split_string.h"
#include "tesk/tesk_memory.h"

namespace {

// Builds a full path in three stages: the path and, if given, the current directory are split into
// components, the path's components are walked once to settle the special ones, and what remains
// is measured and then written behind the prefix. The split strings are the only working state:
// the walk clears slots in them, and both the measuring and the writing pass skip cleared slots.
// Those two passes must agree exactly, because the first sizes the buffer that the second fills
// without bounds checks. The overloads at the top pair each character type with its narrow or wide
// split functions, so that the templates can serve both. The argument checks stand apart, for
// callers to run before any work is done.
int split(const char *string, size_t size, char delimiter, sklint_narrow_split_string **result,
          tesk_error **error) {
    return sklint_narrow_string_split(string, size, delimiter, result, error);
}
int split(const kovra_wide_char_t *string, size_t size, kovra_wide_char_t delimiter,
          sklint_wide_split_string **result, tesk_error **error) {
    return sklint_wide_string_split(string, size, delimiter, result, error);
}
int get_number_of_segments(sklint_narrow_split_string *split_string, int32_t *number,
                           tesk_error **error) {
    return sklint_narrow_split_string_get_number_of_segments(split_string, number, error);
}
int get_number_of_segments(sklint_wide_split_string *split_string, int32_t *number,
                           tesk_error **error) {
    return sklint_wide_split_string_get_number_of_segments(split_string, number, error);
}
int get_segment(sklint_narrow_split_string *split_string, int32_t index, char **segment,
                size_t *size, tesk_error **error) {
    return sklint_narrow_split_string_get_segment_by_index(split_string, index, segment, size,
                                                           error);
}
int get_segment(sklint_wide_split_string *split_string, int32_t index, kovra_wide_char_t **segment,
                size_t *size, tesk_error **error) {
    return sklint_wide_split_string_get_segment_by_index(split_string, index, segment, size, error);
}
// The slot is emptied in place and not taken out, so the indices and the segment count that
// trevan_path_resolve read beforehand stay valid while it clears.
int clear_segment(sklint_narrow_split_string *split_string, int32_t index, tesk_error **error) {
    return sklint_narrow_split_string_set_segment_by_index(split_string, index, nullptr, 0, error);
}
int clear_segment(sklint_wide_split_string *split_string, int32_t index, tesk_error **error) {
    return sklint_wide_split_string_set_segment_by_index(split_string, index, nullptr, 0, error);
}

// The character width selects the matching free function at compile time. That function takes the
// address of a pointer, which here is the operator's own parameter, so the pointer inside the
// unique_ptr is left alone. A failure to free is not reported, since no error object is passed.
template <typename Character>
struct split_string_deleter {
    void operator()(sklint_split_string<Character> *split_string) const {
        if constexpr (sizeof(Character) == 1) {
            sklint_narrow_split_string_free(&split_string, nullptr);
        } else {
            sklint_wide_split_string_free(&split_string, nullptr);
        }
    }
};
// Owns a split string through the many early returns of trevan_path_resolve. It may hold null,
// which stands for a string without components.
template <typename Character>
using split_string_owner =
    std::unique_ptr<sklint_split_string<Character>, split_string_deleter<Character>>;

// Characters of a segment up to its terminator; a segment may hold an
// earlier terminator than its size says.
template <typename Character>
size_t segment_length(const Character *segment, size_t size) {
    // Size 0 has to be caught here, because size - 1 below would wrap around to the largest
    // size_t.
    if (segment == nullptr || size == 0) return 0;
    size_t length = 0;
    // The last position counted by size belongs to the terminator and is not examined. For "ab"
    // with size 3 the loop looks at indices 0 and 1 and gives 2; with size 1 it does not run and
    // gives 0.
    while (length < size - 1 && segment[length] != 0)
        length++;
    return length;
}

// False for a cleared slot and for the empty segment that a leading or doubled separator produces,
// so neither adds a stray separator to the result.
template <typename Character>
bool is_component(const Character *segment, size_t size) {
    return segment_length(segment, size) > 0;
}

// Adds the length of every set component plus one separator each.
template <typename Character>
int add_components(const char *function, sklint_split_string<Character> *split_string,
                   const char *what, size_t &total, tesk_error **error) {
    // No split string means no components, which is a success that leaves the total as it was.
    if (split_string == nullptr) return 1;
    for (int32_t index = 0; index < split_string->number_of_segments; index++) {
        Character *segment = nullptr;
        size_t size = 0;
        if (get_segment(split_string, index, &segment, &size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve %s string segment: %d.", function, what,
                                    index);
        }
        // The extra 1 is the separator that write_components puts after each component. Components
        // "a" and "bc" add 2 + 3 = 5, which matches the output "a\bc\".
        if (is_component(segment, size)) total += segment_length(segment, size) + 1;
    }
    return 1;
}

// Writes what add_components counted, and has to use the same tests: a component written here but
// not counted there would run past the end of the buffer. The slots are read directly from the
// split string, so this pass has no failure to report. Returns the position after the last
// separator, where the next list continues.
template <typename Character>
Character *write_components(sklint_split_string<Character> *split_string, Character separator,
                            Character *output) {
    // Returning the position unchanged lets the caller chain the directory and the path without
    // asking whether either exists.
    if (split_string == nullptr) return output;
    for (int32_t index = 0; index < split_string->number_of_segments; index++) {
        const auto slot = static_cast<size_t>(index);
        const Character *segment = split_string->segments[slot];
        const size_t size = split_string->segment_sizes[slot];
        if (!is_component(segment, size)) continue;
        const size_t length = segment_length(segment, size);
        // The length counts characters while memcpy counts bytes, hence the factor for wide
        // characters. No terminator is copied; the separator takes its place.
        std::memcpy(output, segment, length * sizeof(Character));
        output += length;
        *output++ = separator;
    }
    return output;
}

} // namespace

// Only checks and writes nothing to the outputs, so the caller still has to reset the size itself.
// The order decides which message is reported when several arguments are invalid at once.
template <typename Character>
int trevan_path_check_full_path_arguments(const char *function, const Character *path,
                                          size_t path_length, Character **full_path,
                                          size_t *full_path_size, tesk_error **error) {
    if (path == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid path.", function);
    }
    if (path_length == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS,
                                "%s: invalid path length is zero.", function);
    }
    // path_length leaves out the terminator. The limit keeps a later path_length + 1 from
    // overflowing.
    if (path_length >= static_cast<size_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid path length value exceeds maximum.", function);
    }
    if (full_path == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid full path.", function);
    }
    // A value already set is refused because the resolution overwrites the pointer without freeing
    // it, which would lose a buffer the caller still owns.
    if (*full_path != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid full path value already set.", function);
    }
    if (full_path_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid full path size.", function);
    }
    return 1;
}

// The same contract as for a full path: the directory pointer has to exist and hold null, and the
// size is left for the caller to reset once the checks have passed.
template <typename Character>
int trevan_path_check_current_working_directory_arguments(const char *function,
                                                          Character **current_working_directory,
                                                          size_t *current_working_directory_size,
                                                          tesk_error **error) {
    if (current_working_directory == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid current working directory.",
                                           function);
    }
    if (*current_working_directory != nullptr) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
            "%s: invalid current working directory value already set.", function);
    }
    if (current_working_directory_size == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid current working directory size.",
                                           function);
    }
    return 1;
}

// Expects function and both output pointers to be valid, as the argument checks ensure. The
// outputs are reset first and set again only after the last step that can fail, so each error
// return leaves them null and 0. On success the caller owns the buffer in *full_path.
template <typename Character>
int trevan_path_resolve(const char *function, const trevan_path_assembly<Character> &assembly,
                        Character **full_path, size_t *full_path_size, tesk_error **error) {
    *full_path = nullptr;
    *full_path_size = 0;

    // Stays null when the assembly has no current directory. The directory is split whenever one
    // is given, but its components are counted and written only for a relative path.
    split_string_owner<Character> directory;
    if (assembly.current_directory != nullptr) {
        sklint_split_string<Character> *created = nullptr;
        if (split(assembly.current_directory, assembly.current_directory_size, assembly.separator,
                  &created, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to split current directory.", function);
        }
        directory.reset(created);
    }
    split_string_owner<Character> path;
    {
        sklint_split_string<Character> *created = nullptr;
        if (split(assembly.path_part, assembly.path_part_size, assembly.separator, &created,
                  error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to split path.", function);
        }
        path.reset(created);
    }
    // A path part that holds nothing has no split string and so no segments.
    int32_t number_of_segments = 0;
    if (get_number_of_segments(path.get(), &number_of_segments, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of path string segments.", function);
    }
    int32_t number_of_directory_segments = 0;
    // The null test keeps the count at 0 when there is no directory to ask.
    if (directory != nullptr &&
        get_number_of_segments(directory.get(), &number_of_directory_segments, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of current directory string "
                                "segments.",
                                function);
    }

    // The index of the path component that the next ".." removes; -1 says that no component has
    // been kept so far, which sends a ".." to the current directory instead.
    int32_t last_kept = -1;
    // Moves only downwards over the whole walk, so several leading ".." take the directory's
    // components off one after another from its end.
    int32_t directory_index = number_of_directory_segments - 1;
    for (int32_t index = 0; index < number_of_segments; index++) {
        Character *segment = nullptr;
        size_t size = 0;
        if (get_segment(path.get(), index, &segment, &size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve path string segment: %d.", function,
                                    index);
        }
        // Clearing touches only the current index or earlier ones, so a segment not yet visited
        // has to be set; null here means that the split string is not as expected.
        if (segment == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_MISSING,
                                    "%s: missing path string segment: %d.", function, index);
        }
        // The special names are recognized by exact length, so "..." and ".a" count as ordinary
        // components and are kept.
        const size_t length = segment_length(segment, size);
        const bool is_dot = length == 1 && segment[0] == '.';
        const bool is_dot_dot = length == 2 && segment[0] == '.' && segment[1] == '.';
        if (length != 0 && !is_dot && !is_dot_dot) {
            last_kept = index;
            continue;
        }
        // Empty, "." and ".." segments never appear in the result, so the slot is cleared before a
        // ".." goes on to remove something else.
        if (clear_segment(path.get(), index, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to set path string segment: %d.", function, index);
        }
        if (!is_dot_dot) continue;

        if (last_kept < 0) {
            // With nothing above to remove, the ".." is simply dropped. For an absolute "\..\x"
            // the walk clears the empty first segment and the "..", and keeps only "x".
            if (!assembly.is_relative || number_of_directory_segments == 0) continue;
            // Remove the current directory's last remaining component.
            for (; directory_index >= 0; directory_index--) {
                Character *component = nullptr;
                size_t component_size = 0;
                if (get_segment(directory.get(), directory_index, &component, &component_size,
                                error) != 1) {
                    return tesk_error_raise(
                        error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                        "%s: unable to retrieve current directory string segment: %d.", function,
                        directory_index);
                }
                // Passes over empty segments, such as the one a trailing separator leaves, so that
                // one ".." takes off one real component.
                if (is_component(component, component_size)) break;
            }
            // A directory that had segments but has no component left is reported as an error,
            // unlike the directory without any segments above, where the ".." is dropped.
            if (directory_index < 0) {
                return tesk_error_raise(
                    error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                    "%s: unable to retrieve current directory string segment: %d.", function,
                    directory_index);
            }
            if (clear_segment(directory.get(), directory_index, error) != 1) {
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                        TESK_RUNTIME_ERROR_SET_FAILED,
                                        "%s: unable to set current directory string segment: %d.",
                                        function, directory_index);
            }
            // Steps below the slot just cleared, so the next ".." starts its search at the one
            // before.
            directory_index--;
            continue;
        }

        // Here a path component is taken back. For "a\b\..\..\c" the first ".." clears "b" at
        // index 1 and moves last_kept to 0, the second clears "a" at index 0, and "c" alone
        // remains.
        Character *kept = nullptr;
        size_t kept_size = 0;
        if (get_segment(path.get(), last_kept, &kept, &kept_size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve last used path string segment: %d.",
                                    function, last_kept);
        }
        if (kept == nullptr) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                "%s: missing last used path string string segment: %d.", function, last_kept);
        }
        if (clear_segment(path.get(), last_kept, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to set path string segment: %d.", function,
                                    last_kept);
        }
        // Back to the nearest earlier kept segment, or to the first segment.
        int32_t earlier = last_kept - 1;
        // A null test is enough to find a kept segment, because the slots before last_kept have
        // been walked already and those not kept were cleared.
        for (; earlier >= 0; earlier--) {
            Character *previous = nullptr;
            size_t previous_size = 0;
            if (get_segment(path.get(), earlier, &previous, &previous_size, error) != 1) {
                return tesk_error_raise(
                    error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                    "%s: unable to retrieve path string segment: %d.", function, earlier);
            }
            if (previous != nullptr) break;
        }
        last_kept = earlier >= 0 ? earlier : 0;
    }

    size_t prefix_length = 0;
    for (const auto &part : assembly.prefix)
        prefix_length += part.size();
    size_t total = prefix_length;
    // The directory takes part under the same condition as in the writing step below; changing one
    // without the other would make the size wrong.
    if (assembly.is_relative &&
        add_components(function, directory.get(), "current directory", total, error) != 1) {
        return -1;
    }
    if (add_components(function, path.get(), "path", total, error) != 1) return -1;
    // Without a prefix and without components there is no character to turn into the terminator,
    // and size - 1 further down would wrap around.
    if (total == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of path string segments.", function);
    }
    // The trailing separator becomes the terminator; a bare root keeps its separator.
    const bool keeps_separator = assembly.keeps_root_separator && total == prefix_length;
    // Prefix "\\?\C:\" with components "a" and "b" gives 7 + 2 + 2 = 11, which is room for the 10
    // characters of "\\?\C:\a\b" and the terminator. A prefix "/" alone gives 1, and would end up
    // as an empty string if the kept separator did not raise the size to 2.
    const size_t size = keeps_separator ? total + 1 : total;

    // The buffer frees itself on an early return; release() at the end hands it to the caller.
    tesk_buffer<Character> result(tesk_memory_allocate_array<Character>(size));
    if (result == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create full path.", function);
    }
    Character *output = result.get();
    // The order of the prefix entries is the order in the result, and an unused entry is an empty
    // view that copies nothing.
    for (const auto &part : assembly.prefix) {
        output = std::copy(part.begin(), part.end(), output);
    }
    if (assembly.is_relative)
        output = write_components(directory.get(), assembly.separator, output);
    write_components(path.get(), assembly.separator, output);
    // Overwrites the separator after the last component, or fills the extra place behind a kept
    // root separator.
    result.get()[size - 1] = 0;

    *full_path = result.release();
    *full_path_size = size;
    return 1;
}

// The templates are only declared in the header, so other source files link against these
// instantiations. Another character type would need its own set here, along with overloads of the
// split functions.
template int trevan_path_check_current_working_directory_arguments<char>(const char *, char **,
                                                                         size_t *, tesk_error **);
template int trevan_path_check_current_working_directory_arguments<kovra_wide_char_t>(
    const char *, kovra_wide_char_t **, size_t *, tesk_error **);
template int trevan_path_check_full_path_arguments<char>(const char *, const char *, size_t,
                                                         char **, size_t *, tesk_error **);
template int trevan_path_check_full_path_arguments<kovra_wide_char_t>(const char *,
                                                                      const kovra_wide_char_t *,
                                                                      size_t, kovra_wide_char_t **,
                                                                      size_t *, tesk_error **);
template int trevan_path_resolve<char>(const char *, const trevan_path_assembly<char> &, char **,
                                       size_t *, tesk_error **);
template int trevan_path_resolve<kovra_wide_char_t>(const char *,
                                                    const trevan_path_assembly<kovra_wide_char_t> &,
                                                    kovra_wide_char_t **, size_t *, tesk_error **);
