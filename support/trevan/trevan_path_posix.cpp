// SPDX-License-Identifier: MIT
// Paths on POSIX hosts: chdir(2), getcwd(3), and full paths that are
// absolute when they begin with '/' and relative to getcwd() otherwise, with
// no volume and no prefix. Only POSIX code belongs in this file.
#include "trevan/trevan_path.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fennic/fennic_system_name.h"
#include "tesk/tesk_memory.h"
#include "trevan/trevan_path_resolve.h"

namespace {

// The current directory as getcwd() gives it, in a buffer that grows until it fits.
int get_current_directory(const char *function, char **current_working_directory,
                          size_t *current_working_directory_size, tesk_error **error) {
    // Capacities run 256, 512, 1024 and so on. A buffer that proves too small is freed at the end
    // of its round, before the next one is allocated.
    for (size_t capacity = 256;; capacity *= 2) {
        tesk_buffer<char> buffer(tesk_memory_allocate_array<char>(capacity));
        if (buffer == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create current working directory.", function);
        }
        // The reported size is that of the text with its terminator, not the capacity: "/home"
        // gives 6 although the block holds 256. Releasing the buffer passes it to the caller.
        if (getcwd(buffer.get(), capacity) != nullptr) {
            *current_working_directory_size = std::strlen(buffer.get()) + 1;
            *current_working_directory = buffer.release();
            return 1;
        }
        // Only ERANGE means that a larger buffer can help; another error, such as a removed
        // directory, ends the search at once. The capacity limit keeps the doubling from going
        // beyond INT64_MAX.
        if (errno != ERANGE || capacity > static_cast<size_t>(INT64_MAX) / 2) {
            return tesk_error_raise_system(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                static_cast<uint32_t>(errno), "%s: unable to retrieve current working directory.",
                function);
        }
    }
}

// The current directory as a UTF-16 string.
int get_current_directory(const char *function, kovra_wide_char_t **current_working_directory,
                          size_t *current_working_directory_size, tesk_error **error) {
    // The char pointer selects the narrow overload above, so this call is not recursive.
    char *narrow = nullptr;
    size_t narrow_size = 0;
    if (get_current_directory(function, &narrow, &narrow_size, error) != 1) return -1;
    // Taken over right after the call succeeds, so the narrow copy is freed whether or not the
    // conversion works.
    const tesk_buffer<char> owned(narrow);
    // The size counts the terminator but the conversion takes a length, hence the minus one.
    if (fennic_system_name_to_wide(narrow, narrow_size - 1, current_working_directory,
                                   current_working_directory_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to convert current working directory.", function);
    }
    return 1;
}

// Resolves path against current_directory (read only for a relative path).
template <typename Character>
int get_full_path(const char *function, const Character *path, size_t path_length,
                  const Character *current_directory, size_t current_directory_size,
                  Character **full_path, size_t *full_path_size, tesk_error **error) {
    // A single character without a terminator, which is why its length is given explicitly as 1
    // below.
    static constexpr Character root[] = {'/'};
    trevan_path_assembly<Character> assembly = {};
    assembly.prefix[0] = {root, 1};
    assembly.separator = '/';
    assembly.keeps_root_separator = true;
    // The first character alone decides: "/a" is absolute, while "a", "./a" and "../a" are
    // relative.
    assembly.is_relative = path[0] != '/';
    if (assembly.is_relative) {
        // The root prefix already supplies the leading '/', so it is skipped here: "/home" with
        // size 6 is passed on as "home" with size 5.
        const size_t start = current_directory[0] == '/' ? 1 : 0;
        // When the current directory is the root itself, only the terminator remains after the
        // skip (1 + 1 is not below 2), and the assembly's directory fields stay empty.
        if (start + 1 < current_directory_size) {
            assembly.current_directory = current_directory + start;
            assembly.current_directory_size = current_directory_size - start;
        }
    }
    // The path is passed whole, including the leading '/' of an absolute one, and its size counts
    // the terminator.
    assembly.path_part = path;
    assembly.path_part_size = path_length + 1;
    return trevan_path_resolve(function, assembly, full_path, full_path_size, error);
}

// Shared body of the narrow and wide entry points. Character follows from the path's type and in
// turn selects the matching get_current_directory overload.
template <typename Character>
int get_full_path_of(const char *function, const Character *path, size_t path_length,
                     Character **full_path, size_t *full_path_size, tesk_error **error) {
    // Has to come first, because the lines below write through full_path_size and read path[0].
    if (trevan_path_check_full_path_arguments(function, path, path_length, full_path,
                                              full_path_size, error) != 1) {
        return -1;
    }
    *full_path_size = 0;
    // Declared at this level so that the directory outlives the call to get_full_path, whose
    // assembly points into it rather than copying it.
    tesk_buffer<Character> directory;
    size_t directory_size = 0;
    // An absolute path does not ask for the current directory, so it still resolves when that
    // directory cannot be read; the directory is then null with size 0.
    if (path[0] != '/') {
        Character *current = nullptr;
        if (get_current_directory(function, &current, &directory_size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve current directory.", function);
        }
        directory.reset(current);
    }
    return get_full_path(function, path, path_length, directory.get(), directory_size, full_path,
                         full_path_size, error);
}

} // namespace

int trevan_path_change_directory(const char *directory_name, tesk_error **error) {
    static constexpr char function[] = "trevan_path_change_directory";
    if (directory_name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid directory name.", function);
    }
    // The current directory belongs to the whole process, so this changes how relative paths
    // resolve in its other threads too.
    if (chdir(directory_name) != 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_RUNTIME,
                                       TESK_RUNTIME_ERROR_SET_FAILED, static_cast<uint32_t>(errno),
                                       "%s: unable to change directory.", function);
    }
    return 1;
}

int trevan_path_change_directory_wide(const kovra_wide_char_t *directory_name, tesk_error **error) {
    static constexpr char function[] = "trevan_path_change_directory_wide";
    if (directory_name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid directory name.", function);
    }
    char *narrow = nullptr;
    // The wide name carries no length of its own, so it is measured up to its terminator.
    if (fennic_system_name_from_wide(directory_name,
                                     std::char_traits<kovra_wide_char_t>::length(directory_name),
                                     &narrow, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to convert directory name.", function);
    }
    // Frees the converted name on both returns below. On failure errno is read while the error's
    // arguments are built, before this owner's free could change it.
    const tesk_buffer<char> owned(narrow);
    if (chdir(narrow) != 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_RUNTIME,
                                       TESK_RUNTIME_ERROR_SET_FAILED, static_cast<uint32_t>(errno),
                                       "%s: unable to change directory.", function);
    }
    return 1;
}

int trevan_path_get_current_working_directory(char **current_working_directory,
                                              size_t *current_working_directory_size,
                                              tesk_error **error) {
    static constexpr char function[] = "trevan_path_get_current_working_directory";
    // The size is cleared only after this check has accepted the pointers, so a null one is
    // reported instead of written through.
    if (trevan_path_check_current_working_directory_arguments(
            function, current_working_directory, current_working_directory_size, error) != 1) {
        return -1;
    }
    *current_working_directory_size = 0;
    return get_current_directory(function, current_working_directory,
                                 current_working_directory_size, error);
}

int trevan_path_get_current_working_directory_wide(kovra_wide_char_t **current_working_directory,
                                                   size_t *current_working_directory_size,
                                                   tesk_error **error) {
    static constexpr char function[] = "trevan_path_get_current_working_directory_wide";
    if (trevan_path_check_current_working_directory_arguments(
            function, current_working_directory, current_working_directory_size, error) != 1) {
        return -1;
    }
    *current_working_directory_size = 0;
    // The wide output pointer selects the overload that reads the narrow directory and converts
    // it.
    return get_current_directory(function, current_working_directory,
                                 current_working_directory_size, error);
}

int trevan_path_get_full_path(const char *path, size_t path_length, char **full_path,
                              size_t *full_path_size, tesk_error **error) {
    // The public name is passed down so that errors raised in the shared code name the function
    // the caller used.
    return get_full_path_of("trevan_path_get_full_path", path, path_length, full_path,
                            full_path_size, error);
}

int trevan_path_get_full_path_wide(const kovra_wide_char_t *path, size_t path_length,
                                   kovra_wide_char_t **full_path, size_t *full_path_size,
                                   tesk_error **error) {
    return get_full_path_of("trevan_path_get_full_path_wide", path, path_length, full_path,
                            full_path_size, error);
}
