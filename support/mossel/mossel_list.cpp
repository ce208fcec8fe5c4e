// SPDX-License-Identifier: MIT
// The doubly linked list.
#include "mossel/mossel_list.h"

#include "tesk/tesk_memory.h"

namespace {

// Keeps a doubly linked list through a head pointer, a tail pointer and a count that have to
// agree: prepending and removing relink the neighbours and adjust the count. Freeing and emptying
// share one loop, which detaches the front element completely before passing it to the element's
// own free function, because that function refuses an element with a link set. Callers make an
// element elsewhere, prepend it, and either take it back by removing it or lose it when the list
// is emptied. Null arguments are turned away before anything in the list changes.
int invalid_list(const char *function, tesk_error **error) {
    return tesk_error_invalid_argument(error, "%s: invalid list.", function);
}

// Unlinks and frees the elements front to back. Emptying stops at the first
// element that fails to be freed, leaving the rest in the list; freeing the
// list goes on to the end, since nothing would hold the rest afterwards.
int empty_elements(mossel_list *list, mossel_free_function value_free_function,
                   bool stop_at_failure, tesk_error **error) {
    // Both callers report under this name, so a message about a failing element while
    // mossel_list_free runs also names mossel_internal_list_empty.
    static constexpr char function[] = "mossel_internal_list_empty";
    int result = 1;
    // The count is read once because the loop body lowers it. Tested live, a list of 4 would stop
    // at pass 2 with the count at 2, leaving two elements behind.
    const int32_t passes = list->number_of_elements;
    for (int32_t pass = 0; pass < passes; pass++) {
        mossel_list_element *element = list->first_element;
        mossel_list_element *next = nullptr;
        if (mossel_list_element_get_next_element(element, &next, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve next element from list element: %d.",
                                    function, pass);
        }
        // The element leaves the list before it is freed, so the head, the count and the back link
        // of the new front stay consistent even when freeing its value fails.
        list->first_element = next;
        // This holds for the sole remaining element, whose next is null, so both ends become null
        // together.
        if (element == list->last_element) list->last_element = next;
        list->number_of_elements--;
        if (next != nullptr) next->previous_element = nullptr;
        // The front element has no previous link, so clearing this one is enough for
        // mossel_list_element_free to accept it.
        element->next_element = nullptr;

        if (mossel_list_element_free(&element, value_free_function, error) != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           "%s: unable to free list element: %d.", function, pass);
            // The failure is remembered, so a later pass that succeeds cannot turn the result back
            // into 1. The failed element is not put back.
            result = -1;
            if (stop_at_failure) break;
        }
    }
    return result;
}

} // namespace

int mossel_list_initialize(mossel_list **list, tesk_error **error) {
    static constexpr char function[] = "mossel_list_initialize";
    if (list == nullptr) return invalid_list(function, error);
    // A filled slot is refused, since overwriting it could lose the only pointer to an existing
    // list.
    if (*list != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid list value already set.", function);
    }
    *list = tesk_memory_new<mossel_list>();
    if (*list == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create list.", function);
    }
    return 1;
}

int mossel_list_free(mossel_list **list, mossel_free_function value_free_function,
                     tesk_error **error) {
    static constexpr char function[] = "mossel_list_free";
    if (list == nullptr) return invalid_list(function, error);
    if (*list == nullptr) return 1;
    // The local owner takes the list and the caller's pointer is cleared before emptying starts,
    // so a failure below cannot leave the caller holding a pointer to a released list.
    tesk_owner<mossel_list> record(*list);
    *list = nullptr;
    if (empty_elements(record.get(), value_free_function, false, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED, "%s: unable to empty list.",
                                function);
    }
    return 1;
}

int mossel_internal_list_empty(mossel_list *list, mossel_free_function value_free_function,
                               tesk_error **error) {
    static constexpr char function[] = "mossel_internal_list_empty";
    if (list == nullptr) return invalid_list(function, error);
    return empty_elements(list, value_free_function, true, error);
}

int mossel_list_get_first_element(const mossel_list *list, mossel_list_element **element,
                                  tesk_error **error) {
    static constexpr char function[] = "mossel_list_get_first_element";
    if (list == nullptr) return invalid_list(function, error);
    if (element == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid element.", function);
    }
    *element = list->first_element;
    return 1;
}

int mossel_list_get_last_element(const mossel_list *list, mossel_list_element **element,
                                 tesk_error **error) {
    static constexpr char function[] = "mossel_list_get_last_element";
    if (list == nullptr) return invalid_list(function, error);
    if (element == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid element.", function);
    }
    *element = list->last_element;
    return 1;
}

int mossel_internal_list_set_first_element(mossel_list *list, mossel_list_element *element,
                                           tesk_error **error) {
    static constexpr char function[] = "mossel_internal_list_set_first_element";
    if (list == nullptr) return invalid_list(function, error);
    // Only the links around the head are written. Whoever adds an element through here has to keep
    // the count and, for an empty list, last_element right, as mossel_list_prepend_element does.
    if (element != nullptr) element->next_element = list->first_element;
    if (list->first_element != nullptr) list->first_element->previous_element = element;
    list->first_element = element;
    return 1;
}

int mossel_list_prepend_element(mossel_list *list, mossel_list_element *element,
                                tesk_error **error) {
    static constexpr char function[] = "mossel_list_prepend_element";
    if (list == nullptr) return invalid_list(function, error);
    if (element == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid list element.", function);
    }
    // In an empty list the new element is also the last one. Otherwise the tail stays: prepending
    // C to A, B gives C, A, B with B still last.
    if (list->last_element == nullptr) list->last_element = element;
    if (mossel_internal_list_set_first_element(list, element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set first element.", function);
    }
    list->number_of_elements++;
    return 1;
}

int mossel_list_remove_element(mossel_list *list, mossel_list_element *element,
                               tesk_error **error) {
    static constexpr char function[] = "mossel_list_remove_element";
    if (list == nullptr) return invalid_list(function, error);
    if (element == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid list element.", function);
    }
    // Both links are copied before they are cleared below. Removing B from A, B, C joins A and C;
    // for a sole element both copies are null, so both ends become null.
    mossel_list_element *previous = element->previous_element;
    mossel_list_element *next = element->next_element;
    if (element == list->first_element) list->first_element = next;
    if (element == list->last_element) list->last_element = previous;
    if (next != nullptr) next->previous_element = previous;
    if (previous != nullptr) previous->next_element = next;
    // With its links cleared the element can be freed by mossel_list_element_free or prepended
    // again.
    element->previous_element = nullptr;
    element->next_element = nullptr;
    list->number_of_elements--;
    return 1;
}
