// SPDX-License-Identifier: MIT
// The range list: ranges [start, end) in ascending order of start, built on
// mossel_list_element records whose values are mossel_range_list_value
// records. Inserting a range merges it into the range it overlaps or touches
// and into that range's immediate neighbours only; ranges further away that
// the new range also reaches stay separate. Each range may carry a caller
// value, merged along with the range.
//
// Every function returns 1 on success and -1 on error, with the error set.
#pragma once

#include <cstdint>

#include "mossel/mossel_function.h"
#include "mossel/mossel_list_element.h"
#include "mossel/mossel_range_list_value.h"
#include "tesk/tesk_error.h"

struct mossel_range_list {
    int32_t number_of_elements;         // elements in the list
    mossel_list_element *first_element; // the element with the lowest start, or null
    mossel_list_element *last_element;  // the element with the highest start, or null
};

// Creates an empty range list in *range_list, which must hold null.
int mossel_range_list_initialize(mossel_range_list **range_list, tesk_error **error);

// Empties the range list (see mossel_range_list_empty), releases it and sets
// *range_list to null, also when emptying fails; a pointer holding null gives 1.
int mossel_range_list_free(mossel_range_list **range_list, mossel_free_function value_free_function,
                           tesk_error **error);

// Frees every element and range value, and the caller's values with
// value_free_function. A failing free does not stop the others; the result is
// then -1.
int mossel_range_list_empty(mossel_range_list *range_list, mossel_free_function value_free_function,
                            tesk_error **error);

// Inserts the range [range_start, range_start + range_size); start and size
// may not exceed INT64_MAX. Touching ranges merge. value (may be null) belongs
// to the list from then on: it is stored with a new range, taken by a range
// without a value, or merged into the range's value with value_merge_function
// and then released with value_free_function (both are then required). On
// error a value that was neither stored nor merged stays the caller's; a range
// may be left partly recorded, the list stays linked.
int mossel_range_list_insert_range(mossel_range_list *range_list, uint64_t range_start,
                                   uint64_t range_size, void *value,
                                   mossel_free_function value_free_function,
                                   mossel_merge_function value_merge_function, tesk_error **error);

// Links a new element holding range_list_value in after element (null: at the
// front). On error the range value stays the caller's.
int mossel_range_list_insert_value(mossel_range_list *range_list, mossel_list_element *element,
                                   mossel_range_list_value *range_list_value, tesk_error **error);

// Links the unlinked element in after range_list_element (null: at the front).
int mossel_range_list_insert_element(mossel_range_list *range_list,
                                     mossel_list_element *range_list_element,
                                     mossel_list_element *element, tesk_error **error);

// Links element in front of the first element and makes it the first element;
// neither the last element nor the count changes.
int mossel_range_list_set_first_element(mossel_range_list *range_list, mossel_list_element *element,
                                        tesk_error **error);

// Unlinks element; neither it nor its range value is freed.
int mossel_range_list_remove_element(mossel_range_list *range_list, mossel_list_element *element,
                                     tesk_error **error);
