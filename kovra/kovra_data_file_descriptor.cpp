// SPDX-License-Identifier: MIT
// The data file descriptor record and the narrow and wide forms of its name.
#include "kovra/kovra_data_file_descriptor.h"

#include <algorithm>
#include <cstdint>

#include "glent/glent_codepage.h"
#include "tesk/tesk_memory.h"
#include "yarrel/yarrel_narrow_string.h"

namespace {

// Leaves room for the terminator: the largest accepted length plus one is still INT64_MAX, so
// name_length + 1 cannot wrap.
constexpr size_t maximum_length = static_cast<size_t>(INT64_MAX) - 1;

// The narrow size of the stored name under the current library-wide codepage.
int stored_name_narrow_size(const kovra_data_file_descriptor *data_file_descriptor,
                            int32_t *codepage, size_t *narrow_size, tesk_error **error) {
    // The codepage goes back to the caller along with the size, so that a conversion that follows
    // uses the same codepage the size was measured with, even if the library-wide setting changes
    // in between.
    if (glent_codepage_get(codepage, error) != 1) return -1;
    return yarrel_narrow_string_size_from_utf16(
        *codepage, data_file_descriptor->name, data_file_descriptor->name_size, narrow_size, error);
}

// Replaces the stored name; the previous one is freed only now, so a set
// that fails before this point keeps it.
void replace_name(kovra_data_file_descriptor *data_file_descriptor,
                  tesk_buffer<kovra_wide_char_t> name, size_t name_size) {
    // Callers must have built the new name completely before they get here, since the old one is
    // gone after this line. That order also lets a caller pass the descriptor's own name as input,
    // because it has been copied by then. The buffer is released into the descriptor, which owns
    // it from now on, and name and name_size are replaced together so they always match.
    tesk_memory_free(data_file_descriptor->name);
    data_file_descriptor->name = name.release();
    data_file_descriptor->name_size = name_size;
}

// Takes a const void pointer so that it serves both the functions that get a descriptor and those
// that get the address of a descriptor pointer.
int check_descriptor(const void *data_file_descriptor, const char *function, tesk_error **error) {
    if (data_file_descriptor == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid data file descriptor.", function);
    }
    return 1;
}

// Reads through the descriptor, so check_descriptor has to pass first. The getters use it to make
// a descriptor without a name an error instead of an empty result.
int check_name_present(const kovra_data_file_descriptor *data_file_descriptor, const char *function,
                       tesk_error **error) {
    if (data_file_descriptor->name == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid data file descriptor - missing name.", function);
    }
    return 1;
}

// The message is used as the format string and function fills it, so each message passed in must
// contain exactly one "%s".
int check_pointer(const void *pointer, const char *message, const char *function,
                  tesk_error **error) {
    if (pointer == nullptr) {
        return tesk_error_invalid_argument(error, message, function);
    }
    return 1;
}

// The maximum itself is accepted, and so is 0, which sets an empty name rather than removing the
// name.
int check_name_length(size_t name_length, const char *function, tesk_error **error) {
    if (name_length > maximum_length) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid name length value exceeds maximum.", function);
    }
    return 1;
}

} // namespace

// A pointer that already holds a descriptor is refused, because overwriting it would lose the only
// reference to that descriptor. After a failed allocation *data_file_descriptor is null again, so
// the call can be repeated.
int kovra_data_file_descriptor_initialize(kovra_data_file_descriptor **data_file_descriptor,
                                          tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_initialize";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (*data_file_descriptor != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid data file descriptor value already set.", function);
    }
    *data_file_descriptor = tesk_memory_new<kovra_data_file_descriptor>();
    if (*data_file_descriptor == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create data file descriptor.", function);
    }
    return 1;
}

int kovra_data_file_descriptor_free(kovra_data_file_descriptor **data_file_descriptor,
                                    tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_free";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (*data_file_descriptor != nullptr) {
        tesk_memory_free((*data_file_descriptor)->name);
        tesk_memory_free((*data_file_descriptor)->path);
        tesk_memory_delete(*data_file_descriptor);
        *data_file_descriptor = nullptr;
    }
    return 1;
}

void kovra_data_file_descriptor_set_path(kovra_data_file_descriptor *data_file_descriptor,
                                         tesk_buffer<kovra_wide_char_t> path) {
    tesk_memory_free(data_file_descriptor->path);
    data_file_descriptor->path = path.release();
}

// Measures the name anew on each call, as the result depends on the codepage in force. A stored
// "é" takes 3 bytes with UTF-8, two and the terminator, but 2 bytes in a single-byte codepage that
// has the letter.
int kovra_data_file_descriptor_get_name_size(const kovra_data_file_descriptor *data_file_descriptor,
                                             size_t *name_size, tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_get_name_size";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_name_present(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name_size, "%s: invalid name size.", function, error) != 1) return -1;
    int32_t codepage = 0;
    if (stored_name_narrow_size(data_file_descriptor, &codepage, name_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine name size.", function);
    }
    return 1;
}

// Measures the name again instead of relying on a size the caller asked for earlier: if the
// codepage changed since then, the buffer may now be too small, and that is reported before
// anything is written.
int kovra_data_file_descriptor_get_name(const kovra_data_file_descriptor *data_file_descriptor,
                                        char *name, size_t name_size, tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_get_name";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_name_present(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name, "%s: invalid name.", function, error) != 1) return -1;
    int32_t codepage = 0;
    size_t narrow_size = 0;
    if (stored_name_narrow_size(data_file_descriptor, &codepage, &narrow_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to determine narrow name size.", function);
    }
    if (name_size < narrow_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: name too small.",
                                function);
    }
    // Passes the measured size rather than the caller's name_size, so a larger buffer makes no
    // difference to the conversion.
    if (yarrel_narrow_string_copy_from_utf16(codepage, reinterpret_cast<uint8_t *>(name),
                                             narrow_size, data_file_descriptor->name,
                                             data_file_descriptor->name_size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                "%s: unable to set name.", function);
    }
    return 1;
}

// Converts into a new string first and swaps it in last, so each return of -1 happens while the
// old name is still in place. It does not touch name_set; that flag is left to the caller.
int kovra_data_file_descriptor_set_name(kovra_data_file_descriptor *data_file_descriptor,
                                        const char *name, size_t name_length, tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_set_name";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name, "%s: invalid name.", function, error) != 1) return -1;
    if (check_name_length(name_length, function, error) != 1) return -1;

    // Only the name_length bytes are converted, so the caller's string need
    // not be terminated at its length.
    static constexpr yarrel_narrow_conversion_messages messages = {
        "%s: unable to determine name size.", "%s: unable to create name.",
        "%s: unable to set name."};
    int32_t codepage = 0;
    // Fetched before the conversion and passed on, so the whole name is converted with one
    // codepage. A failure here is reported with the same text as a failure to determine the size.
    if (glent_codepage_get(&codepage, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_CONVERSION, TESK_CONVERSION_ERROR_GENERIC,
                                messages.size_failed, function);
    }
    kovra_wide_char_t *converted = nullptr;
    size_t wide_size = 0;
    // Gets function and the messages to report with, so no further error is raised here when it
    // fails.
    if (yarrel_utf16_string_create_from_narrow(function, messages, codepage,
                                               reinterpret_cast<const uint8_t *>(name), name_length,
                                               &converted, &wide_size, error) != 1) {
        return -1;
    }
    // Takes ownership of the converted string, which until now was held by a bare pointer, so that
    // it can be handed to replace_name.
    tesk_buffer<kovra_wide_char_t> wide(converted);
    replace_name(data_file_descriptor, std::move(wide), wide_size);
    return 1;
}

// Needs no conversion, so the codepage plays no part: the stored size is the answer and already
// counts the terminator.
int kovra_data_file_descriptor_get_name_size_wide(
    const kovra_data_file_descriptor *data_file_descriptor, size_t *name_size, tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_get_name_size_wide";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_name_present(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name_size, "%s: invalid name size.", function, error) != 1) return -1;
    *name_size = data_file_descriptor->name_size;
    return 1;
}

int kovra_data_file_descriptor_get_name_wide(const kovra_data_file_descriptor *data_file_descriptor,
                                             kovra_wide_char_t *name, size_t name_size,
                                             tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_get_name_wide";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_name_present(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name, "%s: invalid name.", function, error) != 1) return -1;
    // Both sizes count characters, not bytes. A name of five characters needs a name_size of at
    // least 6.
    if (name_size < data_file_descriptor->name_size) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL, "%s: name too small.",
                                function);
    }
    std::copy_n(data_file_descriptor->name, data_file_descriptor->name_size, name);
    // The stored size includes the terminator, so it is at least 1 for a name that is present and
    // the index cannot wrap. Writing the zero explicitly ends the result at that size whatever the
    // copied last character was.
    name[data_file_descriptor->name_size - 1] = 0;
    return 1;
}

// Copies the characters as they are, without conversion or a search for a terminator, so
// name_length alone decides how much is read. As in the narrow setter, the stored name is replaced
// only after everything that can fail is done.
int kovra_data_file_descriptor_set_name_wide(kovra_data_file_descriptor *data_file_descriptor,
                                             const kovra_wide_char_t *name, size_t name_length,
                                             tesk_error **error) {
    static constexpr char function[] = "kovra_data_file_descriptor_set_name_wide";
    if (check_descriptor(data_file_descriptor, function, error) != 1) return -1;
    if (check_pointer(name, "%s: invalid name.", function, error) != 1) return -1;
    if (check_name_length(name_length, function, error) != 1) return -1;
    // One extra character for the terminator. For a name_length of 5, six are allocated, the zero
    // goes to index 5 and name_size becomes 6. For 0, the buffer holds just the zero and name_size
    // is 1.
    tesk_buffer<kovra_wide_char_t> wide(
        tesk_memory_allocate_array<kovra_wide_char_t>(name_length + 1));
    if (wide == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create name.", function);
    }
    std::copy_n(name, name_length, wide.get());
    wide.get()[name_length] = 0;
    replace_name(data_file_descriptor, std::move(wide), name_length + 1);
    return 1;
}
