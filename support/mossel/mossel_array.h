// SPDX-License-Identifier: MIT
// The growable array of untyped entry pointers. Its capacity grows in steps of
// 16 slots and never shrinks. The array stores pointers only: it frees an entry
// only by passing it to the entry free function its caller gives to free,
// empty, clear or a shrinking resize.
//
// Entries are void *: any record pointer converts to it when set or appended,
// and the typed getter hands it back as the caller's record type.
//
// Every function returns 1 on success and -1 on error, with the error set.
#pragma once

#include <cstdint>
#include <type_traits>

#include "mossel/mossel_function.h"
#include "tesk/tesk_error.h"

struct mossel_array {
    int32_t number_of_allocated_entries; // capacity of entries, a multiple of 16
    int32_t number_of_entries;           // entries in use, 0 to number_of_allocated_entries
    void **entries;                      // every slot at or beyond number_of_entries is null
};

// Creates an array of number_of_entries null entries in *array, which must
// hold null. On error *array stays null.
int mossel_array_initialize(mossel_array **array, int32_t number_of_entries, tesk_error **error);

// Sets *array to null, passes every non-null entry to entry_free_function (when
// one is given; without one the entries are dropped) and releases the array. A
// pointer holding null gives 1. The array is released even when an entry free
// fails; the result is then -1.
int mossel_array_free(mossel_array **array, mossel_free_function entry_free_function,
                      tesk_error **error);

// Frees the entries as mossel_array_free does and sets the number of entries
// to 0, also when a free fails; the storage stays allocated.
int mossel_array_empty(mossel_array *array, mossel_free_function entry_free_function,
                       tesk_error **error);

int mossel_array_get_number_of_entries(const mossel_array *array, int32_t *number_of_entries,
                                       tesk_error **error);

// Writes the entry at entry_index (possibly null) to *entry.
int mossel_array_get_entry_by_index(const mossel_array *array, int32_t entry_index, void **entry,
                                    tesk_error **error);

// The same, for an out-parameter of the caller's record type.
template <typename T>
requires(!std::is_void_v<T>) int mossel_array_get_entry_by_index(const mossel_array *array,
                                                                 int32_t entry_index, T **entry,
                                                                 tesk_error **error) {
    void *untyped = nullptr;
    const int result = mossel_array_get_entry_by_index(
        array, entry_index, entry == nullptr ? nullptr : &untyped, error);
    if (result == 1) *entry = static_cast<T *>(untyped);
    return result;
}

// Stores entry at entry_index; the entry there before is overwritten, not freed.
int mossel_array_set_entry_by_index(mossel_array *array, int32_t entry_index, void *entry,
                                    tesk_error **error);

// Stores entry after the last entry and writes its index to *entry_index. On
// error the entry is not stored (*entry_index has the would-be index).
int mossel_array_append_entry(mossel_array *array, int32_t *entry_index, void *entry,
                              tesk_error **error);

// Passes every non-null entry in use to entry_free_function (when one is given)
// and nulls every slot, also when a free fails; the number of entries stays.
int mossel_internal_array_clear(mossel_array *array, mossel_free_function entry_free_function,
                                tesk_error **error);

// Sets the number of entries in use. Growing beyond the capacity re-allocates
// the storage (a failure leaves the array as it was); new entries are null.
// Shrinking, or keeping the size, requires entry_free_function, which is given
// every non-null entry that drops out.
int mossel_internal_array_resize(mossel_array *array, int32_t number_of_entries,
                                 mossel_free_function entry_free_function, tesk_error **error);
