// SPDX-License-Identifier: MIT
#include "helpers/error_text.h"

#include <vector>

std::string error_message(tesk_error *error, int index) {
    if (error == nullptr || index < 0 || index >= error->number_of_messages ||
        error->messages[index] == nullptr) {
        return {};
    }
    // Print just this slot through a one-slot view of the record.
    tesk_error view = *error;
    view.messages = &error->messages[index];
    view.sizes = &error->sizes[index];
    view.number_of_messages = 1;
    std::vector<char> text(error->sizes[index] * 4 + 1);
    if (tesk_error_sprint(&view, text.data(), text.size()) < 0) return {};
    return text.data();
}

std::string error_backtrace(tesk_error *error) {
    std::string text;
    if (error == nullptr) return text;
    for (int index = 0; index < error->number_of_messages; index++) {
        if (!text.empty()) text += '\n';
        text += error_message(error, index);
    }
    return text;
}
