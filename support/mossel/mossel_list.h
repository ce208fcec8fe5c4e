// SPDX-License-Identifier: MIT
// The doubly linked list of mossel_list_element records. The list never makes
// elements for its callers: they create an element, set its value and prepend
// it; they remove it and free it themselves. Only emptying or freeing the list
// frees elements, and their values only through a value free function.
//
// Every function returns 1 on success and -1 on error, with the error set.
#pragma once

#include <cstdint>

#include "mossel/mossel_function.h"
#include "mossel/mossel_list_element.h"
#include "tesk/tesk_error.h"

struct mossel_list {
    int32_t number_of_elements;         // elements linked in the list
    mossel_list_element *first_element; // null when the list is empty
    mossel_list_element *last_element;  // null when the list is empty
};

// Creates an empty list in *list, which must hold null.
int mossel_list_initialize(mossel_list **list, tesk_error **error);

// Sets *list to null, frees every element (and its value, with
// value_free_function) and releases the list; a pointer holding null gives 1.
// A failing value free does not stop the others: every element and the list
// are released, and the result is -1.
int mossel_list_free(mossel_list **list, mossel_free_function value_free_function,
                     tesk_error **error);

// Frees the elements front to back (their values with value_free_function).
// The first failure stops it with -1; the elements after it stay in the list.
int mossel_internal_list_empty(mossel_list *list, mossel_free_function value_free_function,
                               tesk_error **error);

// Writes the first (last) element to *element; null for an empty list.
int mossel_list_get_first_element(const mossel_list *list, mossel_list_element **element,
                                  tesk_error **error);
int mossel_list_get_last_element(const mossel_list *list, mossel_list_element **element,
                                 tesk_error **error);

// Links element in front of the first element (element may be null) and makes
// it the first element; neither the last element nor the count changes.
int mossel_internal_list_set_first_element(mossel_list *list, mossel_list_element *element,
                                           tesk_error **error);

// Links an unlinked element in at the front. Whether the element is in a list
// already is not tested.
int mossel_list_prepend_element(mossel_list *list, mossel_list_element *element,
                                tesk_error **error);

// Unlinks an element of this list; it is not freed and keeps its value.
// Whether the element is in this list is not tested.
int mossel_list_remove_element(mossel_list *list, mossel_list_element *element, tesk_error **error);
