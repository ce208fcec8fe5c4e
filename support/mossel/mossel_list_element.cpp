// SPDX-License-Identifier: MIT
// The element of the doubly linked lists.
#include "mossel/mossel_list_element.h"

#include "tesk/tesk_memory.h"

namespace {

// Creates, frees and gives access to the link-and-value records that lists are built from. An
// element starts unlinked, is given a value, is linked by a list, and must be unlinked again
// before it can be freed. The setters write only the element they are given and never the
// neighbour, so keeping both directions in step is up to the list code. Getters test the element
// and their outputs before writing, so a refused call leaves the outputs untouched.
int invalid_element(const char *function, tesk_error **error) {
    return tesk_error_invalid_argument(error, "%s: invalid list element.", function);
}

// The message is itself the format string and gets the function name as its one argument, so it
// must contain exactly one %s.
int invalid_output(const char *message, const char *function, tesk_error **error) {
    return tesk_error_invalid_argument(error, message, function);
}

} // namespace

int mossel_list_element_initialize(mossel_list_element **element, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_initialize";
    if (element == nullptr) return invalid_element(function, error);
    // The slot must start out null: an element already there could otherwise become unreachable.
    if (*element != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid element value already set.", function);
    }
    *element = tesk_memory_new<mossel_list_element>();
    if (*element == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create list element.", function);
    }
    return 1;
}

int mossel_list_element_free(mossel_list_element **element,
                             mossel_free_function value_free_function, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_free";
    if (element == nullptr) return invalid_element(function, error);
    // Nothing to free counts as success, so cleanup code may call this on a slot that was never
    // filled or was freed before.
    if (*element == nullptr) return 1;
    // The links are the only sign of membership the element carries. The sole element of a list
    // has neither, so it passes this test; list code therefore has to take it out of the list
    // before calling.
    if ((*element)->previous_element != nullptr || (*element)->next_element != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: list element part of a list.", function);
    }
    // Ownership moves to the local record and the caller's slot is cleared before the value is
    // freed, so the element is released on both returns below.
    tesk_owner<mossel_list_element> record(*element);
    *element = nullptr;
    // The function gets the address of the value slot, not the value itself, and can so set it to
    // null. With no function set the value is left alone, which lets a caller that kept its own
    // pointer free it separately.
    if (value_free_function && value_free_function(&record->value, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED, "%s: unable to free value.",
                                function);
    }
    return 1;
}

int mossel_list_element_get_value(const mossel_list_element *element, void **value,
                                  tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_get_value";
    if (element == nullptr) return invalid_element(function, error);
    if (value == nullptr) return invalid_output("%s: invalid value.", function, error);
    *value = element->value;
    return 1;
}

int mossel_list_element_set_value(mossel_list_element *element, void *value, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_set_value";
    if (element == nullptr) return invalid_element(function, error);
    // The old pointer is replaced without being freed, so a caller that owns it has to fetch it
    // first.
    element->value = value;
    return 1;
}

int mossel_list_element_get_previous_element(const mossel_list_element *element,
                                             mossel_list_element **previous_element,
                                             tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_get_previous_element";
    if (element == nullptr) return invalid_element(function, error);
    if (previous_element == nullptr) {
        return invalid_output("%s: invalid previous element.", function, error);
    }
    *previous_element = element->previous_element;
    return 1;
}

int mossel_list_element_set_previous_element(mossel_list_element *element,
                                             mossel_list_element *previous_element,
                                             tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_set_previous_element";
    if (element == nullptr) return invalid_element(function, error);
    // One direction only: the previous element's next link has to be set separately, or walking
    // the list forwards and backwards gives different results.
    element->previous_element = previous_element;
    return 1;
}

int mossel_list_element_get_next_element(const mossel_list_element *element,
                                         mossel_list_element **next_element, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_get_next_element";
    if (element == nullptr) return invalid_element(function, error);
    if (next_element == nullptr)
        return invalid_output("%s: invalid next element.", function, error);
    *next_element = element->next_element;
    return 1;
}

int mossel_list_element_set_next_element(mossel_list_element *element,
                                         mossel_list_element *next_element, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_set_next_element";
    if (element == nullptr) return invalid_element(function, error);
    // As with the previous link, the neighbour's matching link is left to the caller. Passing null
    // detaches this side.
    element->next_element = next_element;
    return 1;
}

int mossel_list_element_get_elements(const mossel_list_element *element,
                                     mossel_list_element **previous_element,
                                     mossel_list_element **next_element, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_get_elements";
    if (element == nullptr) return invalid_element(function, error);
    if (previous_element == nullptr) {
        return invalid_output("%s: invalid previous element.", function, error);
    }
    // Both outputs are tested before either is written, so a failure never leaves just one of them
    // filled in.
    if (next_element == nullptr)
        return invalid_output("%s: invalid next element.", function, error);
    *previous_element = element->previous_element;
    *next_element = element->next_element;
    return 1;
}

int mossel_list_element_set_elements(mossel_list_element *element,
                                     mossel_list_element *previous_element,
                                     mossel_list_element *next_element, tesk_error **error) {
    static constexpr char function[] = "mossel_list_element_set_elements";
    if (element == nullptr) return invalid_element(function, error);
    // Null is accepted for either link. Passing null for both makes the element count as unlinked
    // again, but does not update a list that still points to it.
    element->previous_element = previous_element;
    element->next_element = next_element;
    return 1;
}
