// SPDX-License-Identifier: MIT
// The element of the doubly linked lists (mossel_list, mossel_range_list): two
// links and one untyped value. An element in no list has both links null.
//
// Every function returns 1 on success and -1 on error, with the error set.
#pragma once

#include <type_traits>

#include "mossel/mossel_function.h"
#include "tesk/tesk_error.h"

struct mossel_list_element {
    mossel_list_element *previous_element; // null for the first element and outside a list
    mossel_list_element *next_element;     // null for the last element and outside a list
    void *value;                           // the caller's; freed only through a value free function
};

// Creates an unlinked element without a value in *element, which must hold null.
int mossel_list_element_initialize(mossel_list_element **element, tesk_error **error);

// Releases an unlinked element and sets *element to null; a pointer holding
// null gives 1. An element with a link set is refused and left as it is. With
// value_free_function the value is freed first; when that fails the element is
// still released and the result is -1.
int mossel_list_element_free(mossel_list_element **element,
                             mossel_free_function value_free_function, tesk_error **error);

int mossel_list_element_get_value(const mossel_list_element *element, void **value,
                                  tesk_error **error);

// The same, for an out-parameter of the caller's value type.
template <typename T>
requires(!std::is_void_v<T>) int mossel_list_element_get_value(const mossel_list_element *element,
                                                               T **value, tesk_error **error) {
    void *untyped = nullptr;
    const int result =
        mossel_list_element_get_value(element, value == nullptr ? nullptr : &untyped, error);
    if (result == 1) *value = static_cast<T *>(untyped);
    return result;
}

// Stores value; the value there before is overwritten, not freed.
int mossel_list_element_set_value(mossel_list_element *element, void *value, tesk_error **error);

int mossel_list_element_get_previous_element(const mossel_list_element *element,
                                             mossel_list_element **previous_element,
                                             tesk_error **error);

int mossel_list_element_set_previous_element(mossel_list_element *element,
                                             mossel_list_element *previous_element,
                                             tesk_error **error);

int mossel_list_element_get_next_element(const mossel_list_element *element,
                                         mossel_list_element **next_element, tesk_error **error);

int mossel_list_element_set_next_element(mossel_list_element *element,
                                         mossel_list_element *next_element, tesk_error **error);

int mossel_list_element_get_elements(const mossel_list_element *element,
                                     mossel_list_element **previous_element,
                                     mossel_list_element **next_element, tesk_error **error);

int mossel_list_element_set_elements(mossel_list_element *element,
                                     mossel_list_element *previous_element,
                                     mossel_list_element *next_element, tesk_error **error);
