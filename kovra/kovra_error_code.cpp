// SPDX-License-Identifier: MIT
// The exported error code getters: the innermost failure's domain, code and
// system error number, and each message's domain and code, read from the
// error object.
#include <kovra/error_code.h>

#include "tesk/tesk_error.h"

// The public constants are the error object's own values.
constexpr int32_t same_values[][2] = {
    {KOVRA_ERROR_DOMAIN_ARGUMENTS, TESK_ERROR_DOMAIN_ARGUMENTS},
    {KOVRA_ERROR_DOMAIN_CONVERSION, TESK_ERROR_DOMAIN_CONVERSION},
    {KOVRA_ERROR_DOMAIN_INPUT, TESK_ERROR_DOMAIN_INPUT},
    {KOVRA_ERROR_DOMAIN_IO, TESK_ERROR_DOMAIN_IO},
    {KOVRA_ERROR_DOMAIN_MEMORY, TESK_ERROR_DOMAIN_MEMORY},
    {KOVRA_ERROR_DOMAIN_RUNTIME, TESK_ERROR_DOMAIN_RUNTIME},
    {KOVRA_ARGUMENT_ERROR_INVALID_VALUE, TESK_ARGUMENT_ERROR_INVALID_VALUE},
    {KOVRA_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO, TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO},
    {KOVRA_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS, TESK_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS},
    {KOVRA_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM, TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM},
    {KOVRA_ARGUMENT_ERROR_VALUE_TOO_SMALL, TESK_ARGUMENT_ERROR_VALUE_TOO_SMALL},
    {KOVRA_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS, TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS},
    {KOVRA_ARGUMENT_ERROR_UNSUPPORTED_VALUE, TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE},
    {KOVRA_CONVERSION_ERROR_GENERIC, TESK_CONVERSION_ERROR_GENERIC},
    {KOVRA_CONVERSION_ERROR_INPUT_FAILED, TESK_CONVERSION_ERROR_INPUT_FAILED},
    {KOVRA_CONVERSION_ERROR_OUTPUT_FAILED, TESK_CONVERSION_ERROR_OUTPUT_FAILED},
    {KOVRA_INPUT_ERROR_INVALID_DATA, TESK_INPUT_ERROR_INVALID_DATA},
    {KOVRA_IO_ERROR_GENERIC, TESK_IO_ERROR_GENERIC},
    {KOVRA_IO_ERROR_OPEN_FAILED, TESK_IO_ERROR_OPEN_FAILED},
    {KOVRA_IO_ERROR_CLOSE_FAILED, TESK_IO_ERROR_CLOSE_FAILED},
    {KOVRA_IO_ERROR_SEEK_FAILED, TESK_IO_ERROR_SEEK_FAILED},
    {KOVRA_IO_ERROR_READ_FAILED, TESK_IO_ERROR_READ_FAILED},
    {KOVRA_IO_ERROR_WRITE_FAILED, TESK_IO_ERROR_WRITE_FAILED},
    {KOVRA_IO_ERROR_ACCESS_DENIED, TESK_IO_ERROR_ACCESS_DENIED},
    {KOVRA_IO_ERROR_NO_SUCH_FILE, TESK_IO_ERROR_NO_SUCH_FILE},
    {KOVRA_IO_ERROR_IOCTL_FAILED, TESK_IO_ERROR_IOCTL_FAILED},
    {KOVRA_MEMORY_ERROR_INSUFFICIENT, TESK_MEMORY_ERROR_INSUFFICIENT},
    {KOVRA_MEMORY_ERROR_COPY_FAILED, TESK_MEMORY_ERROR_COPY_FAILED},
    {KOVRA_MEMORY_ERROR_SET_FAILED, TESK_MEMORY_ERROR_SET_FAILED},
    {KOVRA_RUNTIME_ERROR_VALUE_MISSING, TESK_RUNTIME_ERROR_VALUE_MISSING},
    {KOVRA_RUNTIME_ERROR_VALUE_ALREADY_SET, TESK_RUNTIME_ERROR_VALUE_ALREADY_SET},
    {KOVRA_RUNTIME_ERROR_INITIALIZE_FAILED, TESK_RUNTIME_ERROR_INITIALIZE_FAILED},
    {KOVRA_RUNTIME_ERROR_RESIZE_FAILED, TESK_RUNTIME_ERROR_RESIZE_FAILED},
    {KOVRA_RUNTIME_ERROR_FINALIZE_FAILED, TESK_RUNTIME_ERROR_FINALIZE_FAILED},
    {KOVRA_RUNTIME_ERROR_GET_FAILED, TESK_RUNTIME_ERROR_GET_FAILED},
    {KOVRA_RUNTIME_ERROR_SET_FAILED, TESK_RUNTIME_ERROR_SET_FAILED},
    {KOVRA_RUNTIME_ERROR_APPEND_FAILED, TESK_RUNTIME_ERROR_APPEND_FAILED},
    {KOVRA_RUNTIME_ERROR_COPY_FAILED, TESK_RUNTIME_ERROR_COPY_FAILED},
    {KOVRA_RUNTIME_ERROR_REMOVE_FAILED, TESK_RUNTIME_ERROR_REMOVE_FAILED},
    {KOVRA_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS, TESK_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS},
    {KOVRA_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM, TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM},
    {KOVRA_RUNTIME_ERROR_UNSUPPORTED_VALUE, TESK_RUNTIME_ERROR_UNSUPPORTED_VALUE},
};

constexpr bool all_same() {
    for (const auto &pair : same_values) {
        if (pair[0] != pair[1]) return false;
    }
    return true;
}
static_assert(all_same());

int kovra_error_get_code(kovra_error_t *error, int32_t *domain, int32_t *code) {
    const tesk_error *record = tesk_error_unwrap(error);
    if (record == nullptr || domain == nullptr || code == nullptr) return -1;
    *domain = record->domain;
    *code = record->code;
    return 1;
}

int kovra_error_matches(kovra_error_t *error, int32_t domain, int32_t code) {
    const tesk_error *record = tesk_error_unwrap(error);
    return record != nullptr && record->domain == domain && record->code == code ? 1 : 0;
}

int kovra_error_get_number_of_messages(kovra_error_t *error, int32_t *number_of_messages) {
    const tesk_error *record = tesk_error_unwrap(error);
    if (record == nullptr || number_of_messages == nullptr) return -1;
    *number_of_messages = record->number_of_messages;
    return 1;
}

int kovra_error_get_message_code(kovra_error_t *error, int32_t message_index, int32_t *domain,
                                 int32_t *code) {
    return tesk_error_get_message_code(tesk_error_unwrap(error), message_index, domain, code);
}

int kovra_error_get_system_error_code(kovra_error_t *error, uint32_t *system_error_code) {
    return tesk_error_get_system_error_code(tesk_error_unwrap(error), system_error_code);
}
