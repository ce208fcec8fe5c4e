// SPDX-License-Identifier: MIT
// Initialize and free of the disc layout's plain records (sector ranges,
// track values, the IO handle): records without owned parts, created zeroed.
// `name` is how the messages call the record ("sector range").
#pragma once

#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"

// Creates a zeroed record into *record, which must hold null. Returns 1 or -1.
template <typename Record>
int kovra_plain_record_initialize(Record **record, const char *function, const char *name,
                                  tesk_error **error) {
    if (record == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid %s.", function, name);
    }
    if (*record != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid %s value already set.", function, name);
    }
    *record = tesk_memory_new<Record>();
    if (*record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create %s.", function, name);
    }
    return 1;
}

// Frees *record (null accepted) and sets it to null. Returns 1, or -1 when
// record itself is null.
template <typename Record>
int kovra_plain_record_free(Record **record, const char *function, const char *name,
                            tesk_error **error) {
    if (record == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid %s.", function, name);
    }
    tesk_memory_delete(*record);
    *record = nullptr;
    return 1;
}
