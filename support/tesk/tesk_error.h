// SPDX-License-Identifier: MIT
// The error object: a domain and code taken from the first failure, and one
// UTF-16 message per failing function of the call chain, innermost first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include <kovra/types.h>

#include "tesk/tesk_format.h"

// Error domains; the value is the domain's character.
enum tesk_error_domain : int32_t {
    TESK_ERROR_DOMAIN_ARGUMENTS = 'a',
    TESK_ERROR_DOMAIN_CONVERSION = 'c',
    TESK_ERROR_DOMAIN_INPUT = 'i',
    TESK_ERROR_DOMAIN_IO = 'I',
    TESK_ERROR_DOMAIN_MEMORY = 'm',
    TESK_ERROR_DOMAIN_RUNTIME = 'r',
};

enum tesk_argument_error : int32_t {
    TESK_ARGUMENT_ERROR_INVALID_VALUE = 1,
    TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO = 2,
    TESK_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS = 3,
    TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM = 4,
    TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL = 5,
    TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS = 7,
    TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE = 8,
};

enum tesk_conversion_error : int32_t {
    TESK_CONVERSION_ERROR_GENERIC = 0,
    TESK_CONVERSION_ERROR_INPUT_FAILED = 1,
    TESK_CONVERSION_ERROR_OUTPUT_FAILED = 2,
};

enum tesk_input_error : int32_t {
    TESK_INPUT_ERROR_INVALID_DATA = 4,
};

enum tesk_io_error : int32_t {
    TESK_IO_ERROR_GENERIC = 0,
    TESK_IO_ERROR_OPEN_FAILED = 1,
    TESK_IO_ERROR_CLOSE_FAILED = 2,
    TESK_IO_ERROR_SEEK_FAILED = 3,
    TESK_IO_ERROR_READ_FAILED = 4,
    TESK_IO_ERROR_WRITE_FAILED = 5,
    TESK_IO_ERROR_ACCESS_DENIED = 6,
    TESK_IO_ERROR_NO_SUCH_FILE = 7,
    TESK_IO_ERROR_IOCTL_FAILED = 8,
    TESK_IO_ERROR_FILE_CHANGED = 9, // a reopen found another file than the first open
};

enum tesk_memory_error : int32_t {
    TESK_MEMORY_ERROR_INSUFFICIENT = 1,
    TESK_MEMORY_ERROR_COPY_FAILED = 2,
    TESK_MEMORY_ERROR_SET_FAILED = 3,
};

enum tesk_runtime_error : int32_t {
    TESK_RUNTIME_ERROR_VALUE_MISSING = 1,
    TESK_RUNTIME_ERROR_VALUE_ALREADY_SET = 2,
    TESK_RUNTIME_ERROR_INITIALIZE_FAILED = 3,
    TESK_RUNTIME_ERROR_RESIZE_FAILED = 4,
    TESK_RUNTIME_ERROR_FINALIZE_FAILED = 5,
    TESK_RUNTIME_ERROR_GET_FAILED = 6,
    TESK_RUNTIME_ERROR_SET_FAILED = 7,
    TESK_RUNTIME_ERROR_APPEND_FAILED = 8,
    TESK_RUNTIME_ERROR_COPY_FAILED = 9,
    TESK_RUNTIME_ERROR_REMOVE_FAILED = 10,
    TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS = 12,
    TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM = 13,
    TESK_RUNTIME_ERROR_UNSUPPORTED_VALUE = 14,
};

// The domain and the code that one message was set with.
struct tesk_error_message_code {
    int32_t domain;
    int32_t code;
};

struct tesk_error {
    int32_t domain;                 // domain of the first failure
    int32_t code;                   // code of the first failure
    int32_t number_of_messages;     // number of message slots
    kovra_wide_char_t **messages;   // one message per slot, null for an empty slot
    size_t *sizes;                  // size of each message with its terminator, 0 when empty
    tesk_error_message_code *codes; // the domain and code that each message was set with
    uint32_t system_error_code;     // of the first failure that a system call reported
    uint8_t has_system_error_code;  // 1 once a message with the system's text was set
};

// Largest message capacity in characters; a message must stay below it.
inline constexpr size_t TESK_ERROR_MAXIMUM_MESSAGE_CAPACITY = 4096;

// The non-template cores of the two setters.
void tesk_error_set_arguments(tesk_error **error, int32_t domain, int32_t code, const char *format,
                              std::span<const tesk_format_argument> arguments);
void tesk_error_set_system_arguments(tesk_error **error, int32_t domain, int32_t code,
                                     uint32_t system_error_code, const char *format,
                                     std::span<const tesk_format_argument> arguments);

// Appends one message to *error, creating the error when *error is null. A
// null error or format does nothing. Never reports its own failure: the error
// is left as complete as it could be made.
template <typename... Arguments>
void tesk_error_set(tesk_error **error, int32_t domain, int32_t code, const char *format,
                    const Arguments &...arguments) {
    const tesk_format_argument values[sizeof...(Arguments) + 1] = {arguments...};
    tesk_error_set_arguments(error, domain, code, format, std::span(values, sizeof...(Arguments)));
}

// As tesk_error_set, then appends " with error: " and the system's text for
// system_error_code (an errno value on POSIX), in place of a final full stop.
template <typename... Arguments>
void tesk_error_set_system(tesk_error **error, int32_t domain, int32_t code,
                           uint32_t system_error_code, const char *format,
                           const Arguments &...arguments) {
    const tesk_format_argument values[sizeof...(Arguments) + 1] = {arguments...};
    tesk_error_set_system_arguments(error, domain, code, system_error_code, format,
                                    std::span(values, sizeof...(Arguments)));
}

// tesk_error_set, then -1: the one-line form of a failing check,
//   if (array == nullptr) return tesk_error_raise(error, ..., "%s: invalid array.", function);
template <typename... Arguments>
int tesk_error_raise(tesk_error **error, int32_t domain, int32_t code, const char *format,
                     const Arguments &...arguments) {
    tesk_error_set(error, domain, code, format, arguments...);
    return -1;
}

// arguments/1 (a null pointer or an invalid value), then -1: the most common
// failing check, if (name == nullptr) return tesk_error_invalid_argument(...);
template <typename... Arguments>
int tesk_error_invalid_argument(tesk_error **error, const char *format,
                                const Arguments &...arguments) {
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_INVALID_VALUE,
                            format, arguments...);
}

// tesk_error_set_system, then -1.
template <typename... Arguments>
int tesk_error_raise_system(tesk_error **error, int32_t domain, int32_t code,
                            uint32_t system_error_code, const char *format,
                            const Arguments &...arguments) {
    tesk_error_set_system(error, domain, code, system_error_code, format, arguments...);
    return -1;
}

// The system's error number of the first message set with its text; 1, 0
// when none was, -1 when error or system_error_code is null.
int tesk_error_get_system_error_code(const tesk_error *error, uint32_t *system_error_code);

// The domain and the code that message index (0 for the innermost) was set
// with; 1, or -1 when error, domain or code is null or there is no such message.
int tesk_error_get_message_code(const tesk_error *error, int32_t index, int32_t *domain,
                                int32_t *code);

// Frees the error and sets *error to null; null is accepted.
void tesk_error_free(tesk_error **error);

// Moves the messages of *source behind those of *error and frees *source, so
// that an error held back for a while joins the backtrace as if it had been
// set there. *error takes the domain and code of *source when it held no
// error; a null error only frees *source. Never reports its own failure.
void tesk_error_append(tesk_error **error, tesk_error **source);

// Printers; see kovra/error.h for their results.
int tesk_error_fprint(tesk_error *error, FILE *stream);
int tesk_error_sprint(tesk_error *error, char *string, size_t size);
int tesk_error_backtrace_fprint(tesk_error *error, FILE *stream);
int tesk_error_backtrace_sprint(tesk_error *error, char *string, size_t size);

// Writes the system's text for system_error_code into buffer (capacity
// characters, terminated); returns its length, or -1 when there is none.
// One implementation per platform.
int64_t tesk_system_error_text(uint32_t system_error_code, kovra_wide_char_t *buffer,
                               size_t capacity);

// The exported kovra_error_t is the tesk error.
inline tesk_error *tesk_error_unwrap(kovra_error_t *error) {
    return reinterpret_cast<tesk_error *>(error);
}
inline tesk_error **tesk_error_unwrap(kovra_error_t **error) {
    return reinterpret_cast<tesk_error **>(error);
}
