// SPDX-License-Identifier: MIT
// Where a data file of the cue sheet is found: in the cue sheet's directory by
// the final component of its name, else by the name's folders kept below that
// directory, else by the final component without regard to case. The
// fallbacks never leave the cue sheet's directory: a name with a ".."
// component or an absolute one is looked for only by its final component.
#include "kovra/kovra_handle_data_file_lookup.h"

#include <cstdio>
#include <cstring>

#include "fennic/fennic_directory.h"
#include "fennic/fennic_file.h"
#include "kovra/kovra_handle_reading.h"
#include "trevan/trevan_path.h"
#include "trevan/trevan_path_join.h"
#include "yarrel/yarrel_utf8_string.h"

namespace {

constexpr char function[] = "kovra_handle_find_data_file";

bool is_separator(kovra_wide_char_t character) {
    return character == u'\\' || character == u'/' || character == TREVAN_PATH_SEPARATOR;
}

// The final component of a name from the cue sheet: what follows the last
// separator. Cue sheets written on Windows separate with backslashes, so
// those count on every host.
size_t final_component_offset(const kovra_wide_char_t *name, size_t length) {
    size_t offset = 0;
    for (size_t index = 0; index < length; index++) {
        if (is_separator(name[index])) offset = index + 1;
    }
    return offset;
}

// True for a name whose folders may be kept below the cue sheet's directory:
// relative, without an empty, "." or ".." component.
bool stays_below(const kovra_wide_char_t *name, size_t length) {
    if (length == 0 || is_separator(name[0])) return false;
    if (length >= 2 && name[1] == u':') return false;
    size_t start = 0;
    for (size_t index = 0; index <= length; index++) {
        if (index < length && !is_separator(name[index])) continue;
        const size_t component = index - start;
        if (component == 0) return false;
        if (name[start] == u'.' && (component == 1 || (component == 2 && name[start + 1] == u'.')))
            return false;
        start = index + 1;
    }
    return true;
}

// The name joined to the cue sheet's directory. The first lookup joins as
// it always has, a separator after the directory's own; the fallbacks join
// with one separator.
enum class joining { first_lookup, fallback };

int join(kovra_handle *handle, const kovra_wide_char_t *name, size_t length,
         tesk_buffer<kovra_wide_char_t> &path, tesk_error **error,
         joining form = joining::fallback) {
    kovra_wide_char_t *joined = nullptr;
    size_t joined_size = 0;
    if (handle->basename == nullptr) {
        joined = tesk_memory_allocate_array<kovra_wide_char_t>(length + 1);
        if (joined == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create data file location.", function);
        }
        std::memcpy(joined, name, length * sizeof(kovra_wide_char_t));
        joined[length] = 0;
        path.reset(joined);
        return 1;
    }
    size_t directory_length = handle->basename_size - 1;
    if (form == joining::fallback && directory_length > 1 &&
        is_separator(handle->basename[directory_length - 1])) {
        directory_length -= 1;
    }
    if (trevan_path_join_wide(&joined, &joined_size, handle->basename, directory_length, name,
                              length, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create data file location.", function);
    }
    path.reset(joined);
    return 1;
}

// A wide string as UTF-8 for a warning, control characters shown as '?';
// null when memory runs out.
tesk_buffer<char> warning_text(const kovra_wide_char_t *wide) {
    size_t length = 0;
    while (wide[length] != 0)
        length++;
    size_t size = 0;
    tesk_buffer<char> text;
    if (yarrel_utf8_string_size_from_utf16(wide, length + 1, &size, nullptr) != 1) return text;
    text.reset(tesk_memory_allocate_array<char>(size));
    if (text == nullptr ||
        yarrel_utf8_string_copy_from_utf16(reinterpret_cast<uint8_t *>(text.get()), size, wide,
                                           length + 1, nullptr) != 1) {
        text.reset();
        return text;
    }
    for (char *byte = text.get(); *byte != 0; byte++) {
        if (static_cast<unsigned char>(*byte) < 0x20 || *byte == 0x7F) *byte = '?';
    }
    return text;
}

// Warns that the data file name was found at path, as how says. Returns 1,
// or -1 when memory runs out.
int warn_found(kovra_handle *handle, const kovra_wide_char_t *name,
               const tesk_buffer<kovra_wide_char_t> &path, const char *how, tesk_error **error) {
    const tesk_buffer<char> name_text = warning_text(name);
    const tesk_buffer<char> path_text = warning_text(path.get());
    if (name_text == nullptr || path_text == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create warning.", function);
    }
    // Names are long at most a few thousand bytes; a longer one is cut.
    char message[4096];
    std::snprintf(message, sizeof(message), "the data file %s found as %s (%s)", name_text.get(),
                  path_text.get(), how);
    kovra_handle_warn(handle, message);
    return 1;
}

// 1 when a file exists at path; 0 when none does or the system cannot say
// (the open then reports why), -1 when memory runs out.
int probe(const kovra_wide_char_t *path, tesk_error **error) {
    tesk_error *failure = nullptr;
    const int exists = fennic_file_exists_wide(path, &failure);
    if (exists != -1) return exists;
    const bool out_of_memory = failure == nullptr || failure->domain == TESK_ERROR_DOMAIN_MEMORY;
    tesk_error_free(&failure);
    if (!out_of_memory) return 0;
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                            "%s: unable to determine whether the data file exists.", function);
}

} // namespace

int kovra_handle_first_data_file_path(kovra_handle *handle,
                                      const kovra_data_file_descriptor *descriptor,
                                      tesk_buffer<kovra_wide_char_t> &path, tesk_error **error) {
    const kovra_wide_char_t *name = descriptor->name;
    const size_t length = descriptor->name_size - 1;
    if (descriptor->name_set != 0) {
        path.reset(tesk_memory_allocate_array<kovra_wide_char_t>(length + 1));
        if (path == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to create data file location.", function);
        }
        std::memcpy(path.get(), name, length * sizeof(kovra_wide_char_t));
        return 1;
    }
    const size_t final_offset = final_component_offset(name, length);
    return join(handle, name + final_offset, length - final_offset, path, error,
                joining::first_lookup);
}

int kovra_handle_find_data_file(kovra_handle *handle, const kovra_data_file_descriptor *descriptor,
                                tesk_buffer<kovra_wide_char_t> &path, tesk_error **error) {
    if (kovra_handle_first_data_file_path(handle, descriptor, path, error) != 1) return -1;
    if (descriptor->name_set != 0) return 1;
    const kovra_wide_char_t *name = descriptor->name;
    const size_t length = descriptor->name_size - 1;
    const size_t final_offset = final_component_offset(name, length);
    // The first lookup's path stays when no fallback finds a file: its open
    // then reports what the system says of it.
    const int exists = probe(path.get(), error);
    if (exists != 0) return exists;

    if (final_offset > 0 && stays_below(name, length)) {
        tesk_buffer<kovra_wide_char_t> below;
        if (join(handle, name, length, below, error) != 1) return -1;
        for (kovra_wide_char_t *character = below.get(); *character != 0; character++) {
            if (is_separator(*character)) *character = TREVAN_PATH_SEPARATOR;
        }
        const int below_exists = probe(below.get(), error);
        if (below_exists == -1) return -1;
        if (below_exists == 1) {
            path = std::move(below);
            return warn_found(handle, name, path, "its folder kept", error);
        }
    }
    kovra_wide_char_t *entry = nullptr;
    size_t entry_size = 0;
    const size_t directory_length = handle->basename == nullptr ? 0 : handle->basename_size - 1;
    const int found =
        fennic_directory_find_ignoring_case(handle->basename, directory_length, name + final_offset,
                                            length - final_offset, &entry, &entry_size, error);
    if (found == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to search the cue sheet's directory.", function);
    }
    if (found == 1) {
        const tesk_buffer<kovra_wide_char_t> entry_owner(entry);
        tesk_buffer<kovra_wide_char_t> matched;
        if (join(handle, entry, entry_size - 1, matched, error) != 1) return -1;
        path = std::move(matched);
        return warn_found(handle, name, path, "its name matched without regard to case", error);
    }
    return 1;
}
