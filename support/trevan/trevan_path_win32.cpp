// SPDX-License-Identifier: MIT
// Paths on Windows: SetCurrentDirectoryA/W, GetCurrentDirectoryA/W, and full
// paths by the Windows path rules completed from the current directory. The
// narrow forms take and give names in the system's ANSI codepage, the wide
// forms UTF-16. Only Win32 code belongs in this file.
//
// A path that begins with a drive letter and a colon is completed from that
// drive's own current directory: the process's current directory is changed
// to the drive (the system then takes the directory it keeps for it), read,
// and changed back at once. The library's own resolutions take turns at the
// current directory, so handles used on several threads never complete a
// name from another's drive; code outside the library that uses the current
// directory meanwhile still sees the drive's.
#include <windows.h>

#include <mutex>

#include "tesk/tesk_memory.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_resolve.h"
#include "trevan/trevan_windows_path.h"

namespace {

DWORD system_get_current_directory(DWORD size, char *buffer) {
    return GetCurrentDirectoryA(size, buffer);
}
DWORD system_get_current_directory(DWORD size, kovra_wide_char_t *buffer) {
    return GetCurrentDirectoryW(size, buffer);
}
BOOL system_set_current_directory(const char *name) {
    return SetCurrentDirectoryA(name);
}
BOOL system_set_current_directory(const kovra_wide_char_t *name) {
    return SetCurrentDirectoryW(name);
}

template <typename Character>
int change_directory(const char *function, const Character *directory_name, tesk_error **error) {
    if (directory_name == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid directory name.", function);
    }
    if (system_set_current_directory(directory_name) == 0) {
        return tesk_error_raise_system(error, TESK_ERROR_DOMAIN_RUNTIME,
                                       TESK_RUNTIME_ERROR_SET_FAILED, GetLastError(),
                                       "%s: unable to change directory.", function);
    }
    return 1;
}

// The current directory: its size asked first, then read into a buffer of
// that size. A directory changed between the two calls fails the read.
template <typename Character>
int get_current_directory(const char *function, Character **current_working_directory,
                          size_t *current_working_directory_size, tesk_error **error) {
    if (trevan_path_check_current_working_directory_arguments(
            function, current_working_directory, current_working_directory_size, error) != 1) {
        return -1;
    }
    *current_working_directory_size = 0;
    const DWORD size = system_get_current_directory(0, static_cast<Character *>(nullptr));
    if (size == 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve current working directory size.", function);
    }
    tesk_buffer<Character> directory(tesk_memory_allocate_array<Character>(size));
    if (directory == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create current working directory.", function);
    }
    if (system_get_current_directory(size, directory.get()) != size - 1) {
        return tesk_error_raise_system(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED, GetLastError(),
            "%s: unable to retrieve current working directory.", function);
    }
    *current_working_directory = directory.release();
    *current_working_directory_size = size;
    return 1;
}

int current_working_directory(char **directory, size_t *size, tesk_error **error) {
    return trevan_path_get_current_working_directory(directory, size, error);
}
int current_working_directory(kovra_wide_char_t **directory, size_t *size, tesk_error **error) {
    return trevan_path_get_current_working_directory_wide(directory, size, error);
}
int set_current_directory(const char *directory, tesk_error **error) {
    return trevan_path_change_directory(directory, error);
}
int set_current_directory(const kovra_wide_char_t *directory, tesk_error **error) {
    return trevan_path_change_directory_wide(directory, error);
}

// Reads the current directory that completes path: the process's, or for a
// path with a drive letter that of its drive.
template <typename Character>
int read_current_directory_for(const char *function, const Character *path,
                               const trevan_windows_path_classification &classification,
                               tesk_buffer<Character> &directory, size_t &directory_size,
                               tesk_error **error) {
    tesk_buffer<Character> kept;
    if (classification.has_drive_letter) {
        Character *current = nullptr;
        size_t current_size = 0;
        if (current_working_directory(&current, &current_size, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve current working directory.", function);
        }
        kept.reset(current);
        tesk_buffer<Character> volume(tesk_memory_allocate_array<Character>(3));
        if (volume == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create change volume name.", function);
        }
        volume.get()[0] = path[0];
        volume.get()[1] = ':';
        if (set_current_directory(volume.get(), error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to change current working directory.", function);
        }
    }
    Character *current = nullptr;
    size_t current_size = 0;
    const int read = current_working_directory(&current, &current_size, error);
    directory.reset(current);
    // The process's own directory comes back also when the read failed.
    if (kept != nullptr && set_current_directory(kept.get(), error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to change current working directory.", function);
    }
    if (read != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve current directory.", function);
    }
    directory_size = current_size;
    return 1;
}

// Held while a resolution reads (and for a drive, changes) the current directory.
std::mutex current_directory_turn;

template <typename Character>
int get_full_path(const char *function, const Character *path, size_t path_length,
                  Character **full_path, size_t *full_path_size, tesk_error **error) {
    if (trevan_path_check_full_path_arguments(function, path, path_length, full_path,
                                              full_path_size, error) != 1) {
        return -1;
    }
    *full_path_size = 0;
    trevan_windows_path_classification classification;
    if (trevan_windows_path_classify(function, path, path_length, &classification, error) != 1) {
        return -1;
    }
    tesk_buffer<Character> directory;
    size_t directory_size = 0;
    if (classification.type == trevan_windows_path_type::absolute ||
        classification.type == trevan_windows_path_type::relative) {
        const std::lock_guard turn(current_directory_turn);
        if (read_current_directory_for(function, path, classification, directory, directory_size,
                                       error) != 1) {
            return -1;
        }
    }
    return trevan_windows_path_get_full_path(function, path, path_length, directory.get(),
                                             directory_size, full_path, full_path_size, error);
}

} // namespace

int trevan_path_change_directory(const char *directory_name, tesk_error **error) {
    return change_directory("trevan_path_change_directory", directory_name, error);
}

int trevan_path_change_directory_wide(const kovra_wide_char_t *directory_name, tesk_error **error) {
    return change_directory("trevan_path_change_directory_wide", directory_name, error);
}

int trevan_path_get_current_working_directory(char **current_working_directory,
                                              size_t *current_working_directory_size,
                                              tesk_error **error) {
    return get_current_directory("trevan_path_get_current_working_directory",
                                 current_working_directory, current_working_directory_size, error);
}

int trevan_path_get_current_working_directory_wide(kovra_wide_char_t **current_working_directory,
                                                   size_t *current_working_directory_size,
                                                   tesk_error **error) {
    return get_current_directory("trevan_path_get_current_working_directory_wide",
                                 current_working_directory, current_working_directory_size, error);
}

int trevan_path_get_full_path(const char *path, size_t path_length, char **full_path,
                              size_t *full_path_size, tesk_error **error) {
    return get_full_path("trevan_path_get_full_path", path, path_length, full_path, full_path_size,
                         error);
}

int trevan_path_get_full_path_wide(const kovra_wide_char_t *path, size_t path_length,
                                   kovra_wide_char_t **full_path, size_t *full_path_size,
                                   tesk_error **error) {
    return get_full_path("trevan_path_get_full_path_wide", path, path_length, full_path,
                         full_path_size, error);
}
