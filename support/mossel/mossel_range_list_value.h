// SPDX-License-Identifier: MIT
// The value of each element of a range list: one range [start, end) and the
// caller's value for it.
//
// Every function returns 1 on success and -1 on error, with the error set.
#pragma once

#include <cstdint>

#include "mossel/mossel_function.h"
#include "tesk/tesk_error.h"

struct mossel_range_list_value {
    uint64_t start; // first offset of the range
    uint64_t end;   // offset just past the range
    uint64_t size;  // end - start
    void *value;    // the caller's value for the range, or null
};

// Creates an all-zero range value in *range_list_value, which must hold null.
int mossel_range_list_value_initialize(mossel_range_list_value **range_list_value,
                                       tesk_error **error);

// Releases the range value and sets *range_list_value to null; a pointer
// holding null gives 1. With value_free_function the caller's value is freed
// first; when that fails the record is still released and the result is -1.
int mossel_range_list_value_free(mossel_range_list_value **range_list_value,
                                 mossel_free_function value_free_function, tesk_error **error);

// Widens the destination to the smallest range holding both (also when they
// are apart) and folds the source's value into it: a destination without a
// value takes the source's (the source then has none), otherwise
// value_merge_function is required and given both values.
int mossel_range_list_value_merge(mossel_range_list_value *destination_range_list_value,
                                  mossel_range_list_value *source_range_list_value,
                                  mossel_merge_function value_merge_function, tesk_error **error);
