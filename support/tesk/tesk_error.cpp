// SPDX-License-Identifier: MIT
// Creating, growing and freeing error objects.
//
// Message buffers grow in steps of 64 characters and must stay below 4096
// characters: a message that needs more leaves its slot empty, so a failure
// deep in the call chain never makes the error object itself fail.
#include "tesk/tesk_error.h"

#include <cstring>

#include "tesk/tesk_memory.h"

namespace {

constexpr size_t capacity_step = 64;
// ASCII, widened where it is written: the wide type differs between hosts.
constexpr char system_joint[] = " with error: ";
constexpr size_t system_joint_length = sizeof(system_joint) - 1;
constexpr size_t system_text_capacity = 512;
constexpr size_t system_extra_capacity = 525;

// Adds an empty slot set with domain and code; returns its index, or -1
// when an array cannot grow.
int32_t add_message_slot(tesk_error *error, tesk_error_message_code code) {
    const auto count = static_cast<size_t>(error->number_of_messages) + 1;
    auto *messages = tesk_memory_reallocate_array(error->messages, count);
    if (messages == nullptr) return -1;
    error->messages = messages;
    auto *sizes = tesk_memory_reallocate_array(error->sizes, count);
    if (sizes == nullptr) return -1;
    error->sizes = sizes;
    auto *codes = tesk_memory_reallocate_array(error->codes, count);
    if (codes == nullptr) return -1;
    error->codes = codes;
    const int32_t index = error->number_of_messages++;
    error->messages[index] = nullptr;
    error->sizes[index] = 0;
    error->codes[index] = code;
    return index;
}

// Formats the message into a buffer of the growing capacity; on success
// stores it in the slot and returns the capacity used, else returns 0 with
// the slot left empty.
size_t format_message(tesk_error *error, int32_t index, const char *format,
                      std::span<const tesk_format_argument> arguments) {
    const size_t format_length = std::strlen(format);
    size_t capacity = capacity_step;
    if (format_length > capacity_step)
        capacity = (format_length / capacity_step + 1) * capacity_step;

    tesk_buffer<kovra_wide_char_t> buffer;
    for (;;) {
        auto *grown = tesk_memory_reallocate_array(buffer.get(), capacity);
        if (grown == nullptr) return 0;
        buffer.release();
        buffer.reset(grown);

        const int64_t result = tesk_format(buffer.get(), capacity, format, arguments);
        bool printed = true;
        if (result < 0) {
            capacity += capacity_step;
            printed = false;
        } else if (static_cast<size_t>(result) >= capacity || buffer.get()[result] != 0) {
            capacity = static_cast<size_t>(result) + 1;
            printed = false;
        }
        if (capacity >= TESK_ERROR_MAXIMUM_MESSAGE_CAPACITY) return 0;
        if (printed) {
            error->messages[index] = buffer.release();
            error->sizes[index] = static_cast<size_t>(result) + 1;
            return capacity;
        }
    }
}

// Adds a slot to *error (creating the error) and formats the message into it.
// Returns the slot's index and the capacity used, or -1 when no slot was added.
int32_t set_message(tesk_error **error, int32_t domain, int32_t code, const char *format,
                    std::span<const tesk_format_argument> arguments, size_t &capacity) {
    capacity = 0;
    if (error == nullptr || format == nullptr) return -1;
    if (std::strlen(format) >= TESK_ERROR_MAXIMUM_MESSAGE_CAPACITY) return -1;
    if (*error == nullptr) {
        *error = tesk_memory_new<tesk_error>();
        if (*error == nullptr) return -1;
        (*error)->domain = domain;
        (*error)->code = code;
    }
    const int32_t index = add_message_slot(*error, {domain, code});
    if (index < 0) return -1;
    capacity = format_message(*error, index, format, arguments);
    return index;
}

void discard_message(tesk_error *error, int32_t index) {
    tesk_memory_free(error->messages[index]);
    error->messages[index] = nullptr;
    error->sizes[index] = 0;
}

} // namespace

void tesk_error_set_arguments(tesk_error **error, int32_t domain, int32_t code, const char *format,
                              std::span<const tesk_format_argument> arguments) {
    size_t capacity = 0;
    set_message(error, domain, code, format, arguments, capacity);
}

void tesk_error_set_system_arguments(tesk_error **error, int32_t domain, int32_t code,
                                     uint32_t system_error_code, const char *format,
                                     std::span<const tesk_format_argument> arguments) {
    size_t capacity = 0;
    const int32_t index = set_message(error, domain, code, format, arguments, capacity);
    if (index < 0) return;
    tesk_error *record = *error;
    // The number stays even when its message could not be kept.
    if (record->has_system_error_code == 0) {
        record->system_error_code = system_error_code;
        record->has_system_error_code = 1;
    }
    if (capacity == 0) return;

    // The system text takes the place of the message's final full stop.
    size_t length = record->sizes[index] - 1;
    if (length > 0 && record->messages[index][length - 1] == u'.') length--;

    auto *message =
        tesk_memory_reallocate_array(record->messages[index], capacity + system_extra_capacity);
    if (message == nullptr) {
        discard_message(record, index);
        return;
    }
    record->messages[index] = message;
    for (size_t joint = 0; joint < system_joint_length; joint++) {
        message[length++] = static_cast<kovra_wide_char_t>(system_joint[joint]);
    }

    kovra_wide_char_t text[system_text_capacity];
    int64_t text_length = tesk_system_error_text(system_error_code, text, system_text_capacity);
    if (text_length < 0) text_length = 0;
    if (capacity + static_cast<size_t>(text_length) >= TESK_ERROR_MAXIMUM_MESSAGE_CAPACITY) {
        discard_message(record, index);
        return;
    }
    std::memcpy(message + length, text, static_cast<size_t>(text_length) * sizeof(text[0]));
    length += static_cast<size_t>(text_length);
    message[length] = 0;
    record->sizes[index] = length + 1;
}

int tesk_error_get_system_error_code(const tesk_error *error, uint32_t *system_error_code) {
    if (error == nullptr || system_error_code == nullptr) return -1;
    if (error->has_system_error_code == 0) return 0;
    *system_error_code = error->system_error_code;
    return 1;
}

int tesk_error_get_message_code(const tesk_error *error, int32_t index, int32_t *domain,
                                int32_t *code) {
    if (error == nullptr || domain == nullptr || code == nullptr) return -1;
    if (index < 0 || index >= error->number_of_messages || error->codes == nullptr) return -1;
    *domain = error->codes[index].domain;
    *code = error->codes[index].code;
    return 1;
}

void tesk_error_free(tesk_error **error) {
    if (error == nullptr || *error == nullptr) return;
    tesk_error *record = *error;
    if (record->messages != nullptr) {
        for (int32_t index = 0; index < record->number_of_messages; index++) {
            tesk_memory_free(record->messages[index]);
        }
    }
    tesk_memory_free(record->messages);
    tesk_memory_free(record->sizes);
    tesk_memory_free(record->codes);
    tesk_memory_delete(record);
    *error = nullptr;
}

void tesk_error_append(tesk_error **error, tesk_error **source) {
    if (source == nullptr || *source == nullptr) return;
    if (error != nullptr && *error == nullptr) {
        *error = *source;
        *source = nullptr;
        return;
    }
    if (error != nullptr) {
        tesk_error *record = *source;
        if ((*error)->has_system_error_code == 0 && record->has_system_error_code != 0) {
            (*error)->system_error_code = record->system_error_code;
            (*error)->has_system_error_code = 1;
        }
        for (int32_t index = 0; index < record->number_of_messages; index++) {
            const int32_t slot = add_message_slot(*error, record->codes[index]);
            if (slot < 0) break;
            (*error)->messages[slot] = record->messages[index];
            (*error)->sizes[slot] = record->sizes[index];
            record->messages[index] = nullptr;
        }
    }
    tesk_error_free(source);
}
