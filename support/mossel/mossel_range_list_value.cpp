// SPDX-License-Identifier: MIT
// The range value of a range list element.
#include "mossel/mossel_range_list_value.h"

#include "tesk/tesk_memory.h"

// Manages the records held by range list elements, each pairing a range with an opaque caller
// value. A record starts zeroed, can absorb another record through merge and ends in free. The
// caller value follows its pointer: merge either moves it to the destination or leaves it in the
// source, and free hands whatever the record still holds to the callback.
int mossel_range_list_value_initialize(mossel_range_list_value **range_list_value,
                                       tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_value_initialize";
    if (range_list_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid range list value.", function);
    }
    if (*range_list_value != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid range list value value already set.", function);
    }
    *range_list_value = tesk_memory_new<mossel_range_list_value>();
    if (*range_list_value == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create range list value.", function);
    }
    return 1;
}

// The caller's pointer is cleared before the callback runs. Without a callback the value is left
// alone, which suits a value owned elsewhere.
int mossel_range_list_value_free(mossel_range_list_value **range_list_value,
                                 mossel_free_function value_free_function, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_value_free";
    if (range_list_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid range list value.", function);
    }
    if (*range_list_value == nullptr) return 1;
    // The owner releases the record on both return paths, after the callback has worked on the
    // field inside it.
    tesk_owner<mossel_range_list_value> record(*range_list_value);
    *range_list_value = nullptr;
    // The callback receives the address of the field, and runs even when the field holds null.
    if (value_free_function && value_free_function(&record->value, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED, "%s: unable to free value.",
                                function);
    }
    return 1;
}

// Values are folded before the bounds are widened, so a failing merge function leaves the
// destination's start, end and size as they were.
int mossel_range_list_value_merge(mossel_range_list_value *destination_range_list_value,
                                  mossel_range_list_value *source_range_list_value,
                                  mossel_merge_function value_merge_function, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_value_merge";
    if (destination_range_list_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid destination range list value.",
                                           function);
    }
    if (source_range_list_value == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid source range list value.", function);
    }
    mossel_range_list_value &destination = *destination_range_list_value;
    mossel_range_list_value &source = *source_range_list_value;
    if (source.value != nullptr) {
        if (destination.value == nullptr) {
            // The source gives its value up, so that freeing it does not release it.
            destination.value = source.value;
            source.value = nullptr;
        } else {
            if (!value_merge_function) {
                return tesk_error_invalid_argument(error, "%s: invalid value merge function.",
                                                   function);
            }
            if (value_merge_function(destination.value, source.value, error) != 1) {
                return tesk_error_raise(
                    error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                    "%s: unable to merge source with destination value.", function);
            }
        }
    }
    // Size grows by as much as each bound moves, which keeps it equal to end - start. Merging [5,
    // 30) into [10, 20): size 10 gains 5 for the start and 10 for the end, giving 25.
    if (source.start < destination.start) {
        destination.size += destination.start - source.start;
        destination.start = source.start;
    }
    if (destination.end < source.end) {
        destination.size += source.end - destination.end;
        destination.end = source.end;
    }
    return 1;
}
