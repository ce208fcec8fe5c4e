// SPDX-License-Identifier: MIT
// The growable array of untyped entry pointers.
#include "mossel/mossel_array.h"

#include <algorithm>
#include <cstddef>

#include "tesk/tesk_memory.h"

namespace {

// The capacity for number_of_entries (at least 0): the number rounded down to a
// multiple of 16, plus 16, so always more than the number itself. Appending one
// entry at a time therefore grows the storage by 16 slots, not geometrically.
int compute_capacity(int32_t number_of_entries, int32_t *capacity, const char *function,
                     tesk_error **error) {
    // Masking clears the low four bits: 0 and 15 both give 16 slots, 16 gives 32. The sum is done
    // in 64 bits because near the top of the range it passes INT32_MAX: 2147483647 rounds down to
    // 2147483632, and adding 16 gives 2147483648, which the next check rejects.
    const int64_t slots = (static_cast<int64_t>(number_of_entries) & ~int64_t{15}) + 16;
    if (slots > INT32_MAX) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
            "%s: invalid number of allocated entries value exceeds maximum.", function);
    }
    // Bounds the storage in bytes. With 8-byte pointers a count that fits int32_t cannot reach
    // this limit; with 4-byte pointers it is 536870911 slots, so this check then rejects before
    // the one above would.
    if (static_cast<uint64_t>(slots) > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(void *)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid entries size value exceeds maximum.", function);
    }
    *capacity = static_cast<int32_t>(slots);
    return 1;
}

// Passes the non-null entries of [first, last) to entry_free_function, when one
// is given, and nulls their slots whatever the free returns. Returns -1 when a
// free failed, after reporting the index of each failing entry.
int free_entries(mossel_array *array, int32_t first, int32_t last,
                 mossel_free_function entry_free_function, const char *function,
                 tesk_error **error) {
    // A failure is remembered while the loop goes on, so one entry that cannot be freed does not
    // keep the later ones from being freed.
    int result = 1;
    for (int32_t index = first; index < last; index++) {
        // A reference, so the free function receives the address of the array's own slot rather
        // than of a copy.
        void *&slot = array->entries[index];
        if (slot == nullptr) continue;
        if (entry_free_function && entry_free_function(&slot, error) != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           "%s: unable to free array entry: %d.", function, index);
            result = -1;
        }
        // Nulling even after a failed free stops a later clear from passing the same pointer
        // again. It also keeps dropped slots null, which resize counts on when it grows within the
        // capacity.
        slot = nullptr;
    }
    return result;
}

} // namespace

int mossel_array_initialize(mossel_array **array, int32_t number_of_entries, tesk_error **error) {
    static constexpr char function[] = "mossel_array_initialize";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    // Overwriting a pointer that is already set would lose the array it refers to, so the caller
    // has to start from null.
    if (*array != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid array value already set.", function);
    }
    // Zero is accepted and still allocates 16 slots, so the first 16 appends need no
    // re-allocation.
    if (number_of_entries < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
                                "%s: invalid number of entries value less than zero.", function);
    }
    int32_t capacity = 0;
    if (compute_capacity(number_of_entries, &capacity, function, error) != 1) return -1;

    tesk_owner<mossel_array> record(tesk_memory_new<mossel_array>());
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create array.", function);
    }
    record->entries = tesk_memory_allocate_array<void *>(static_cast<size_t>(capacity));
    if (record->entries == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create array entries.", function);
    }
    // The record is filled in completely before it is handed over, so the caller sees either a
    // usable array or an unchanged null.
    record->number_of_allocated_entries = capacity;
    record->number_of_entries = number_of_entries;
    *array = record.release();
    return 1;
}

int mossel_array_free(mossel_array **array, mossel_free_function entry_free_function,
                      tesk_error **error) {
    static constexpr char function[] = "mossel_array_free";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    if (*array == nullptr) return 1;
    // Ownership moves to the local record and the caller's pointer is nulled before any entry is
    // freed. Whatever the entry frees return, the caller is not left holding a pointer to a
    // released array.
    tesk_owner<mossel_array> record(*array);
    *array = nullptr;

    int result = 1;
    if (mossel_internal_array_clear(record.get(), entry_free_function, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to clear array.", function);
        result = -1;
    }
    // The slot storage is a separate allocation from the record. It goes after the clear, which
    // still reads the slots, and before the record that points to it.
    tesk_memory_free(record->entries);
    return result;
}

int mossel_array_empty(mossel_array *array, mossel_free_function entry_free_function,
                       tesk_error **error) {
    static constexpr char function[] = "mossel_array_empty";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    int result = 1;
    if (mossel_internal_array_clear(array, entry_free_function, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to clear array.", function);
        result = -1;
    }
    // Clearing nulls the slots but leaves the count, so the count is reset here. The capacity is
    // untouched, and later appends reuse the slots from index 0.
    array->number_of_entries = 0;
    return result;
}

int mossel_array_get_number_of_entries(const mossel_array *array, int32_t *number_of_entries,
                                       tesk_error **error) {
    static constexpr char function[] = "mossel_array_get_number_of_entries";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    if (number_of_entries == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of entries.", function);
    }
    *number_of_entries = array->number_of_entries;
    return 1;
}

namespace {

// The checks that get and set entry share: the array, its storage, the index.
int check_entry_access(const mossel_array *array, int32_t entry_index, const char *function,
                       tesk_error **error) {
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    if (array->entries == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid array - missing entries.", function);
    }
    // The bound is the number of entries in use, not the capacity. An array created with 3 entries
    // has 16 slots but accepts only indexes 0 to 2.
    if (entry_index < 0 || entry_index >= array->number_of_entries) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS,
                                "%s: invalid entry index value out of bounds.", function);
    }
    return 1;
}

} // namespace

int mossel_array_get_entry_by_index(const mossel_array *array, int32_t entry_index, void **entry,
                                    tesk_error **error) {
    static constexpr char function[] = "mossel_array_get_entry_by_index";
    if (check_entry_access(array, entry_index, function, error) != 1) return -1;
    // The typed getter in the header passes null on when its own out-parameter is null, so this
    // check reports that case too.
    if (entry == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid entry.", function);
    }
    *entry = array->entries[entry_index];
    return 1;
}

// Null is a valid entry: storing it empties the slot without changing the count or moving other
// entries. A caller that still needs the old entry, or must free it, has to get it before this
// call.
int mossel_array_set_entry_by_index(mossel_array *array, int32_t entry_index, void *entry,
                                    tesk_error **error) {
    static constexpr char function[] = "mossel_array_set_entry_by_index";
    if (check_entry_access(array, entry_index, function, error) != 1) return -1;
    array->entries[entry_index] = entry;
    return 1;
}

int mossel_array_append_entry(mossel_array *array, int32_t *entry_index, void *entry,
                              tesk_error **error) {
    static constexpr char function[] = "mossel_array_append_entry";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    if (entry_index == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid entry index.", function);
    }
    // The current count is the index of the new entry. With 16 entries in 16 slots the index is
    // 16, and the resize to 17 raises the capacity to 32.
    const int32_t index = array->number_of_entries;
    *entry_index = index;
    // No free function is needed because the count grows by one, so resize returns before its
    // shrinking branch, which demands one. The addition cannot overflow: the capacity limit holds
    // the count to at most 2147483632.
    if (mossel_internal_array_resize(array, index + 1, nullptr, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_RESIZE_FAILED,
                                "%s: unable to resize array.", function);
    }
    // Stored only after the resize, which may have moved the storage and replaced array->entries.
    array->entries[index] = entry;
    return 1;
}

int mossel_internal_array_clear(mossel_array *array, mossel_free_function entry_free_function,
                                tesk_error **error) {
    static constexpr char function[] = "mossel_internal_array_clear";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    // An array without storage has nothing to free and counts as cleared.
    if (array->entries == nullptr) return 1;
    return free_entries(array, 0, array->number_of_entries, entry_free_function, function, error);
}

// Takes one of three paths. With 5 entries in 16 slots, a resize to 20 re-allocates to 32 slots, a
// resize to 9 only raises the count, and a resize to 2 frees the entries at indexes 2 to 4.
int mossel_internal_array_resize(mossel_array *array, int32_t number_of_entries,
                                 mossel_free_function entry_free_function, tesk_error **error) {
    static constexpr char function[] = "mossel_internal_array_resize";
    if (array == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid array.", function);
    }
    if (number_of_entries < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
                                "%s: invalid number of entries value less than zero.", function);
    }
    if (number_of_entries > array->number_of_allocated_entries) {
        int32_t capacity = 0;
        if (compute_capacity(number_of_entries, &capacity, function, error) != 1) return -1;
        // The new pointer is kept in a local until it is known to be non-null, since assigning a
        // failed result straight to array->entries would lose the existing storage.
        void **entries =
            tesk_memory_reallocate_array(array->entries, static_cast<size_t>(capacity));
        if (entries == nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                    "%s: unable to resize array entries.", function);
        }
        // Only the added slots need nulling, for instance 16 to 31 when growing from 16 to 32, as
        // those below were null or in use before. The start comes from the old capacity, so that
        // field must be updated after this line.
        std::fill(entries + array->number_of_allocated_entries, entries + capacity, nullptr);
        array->entries = entries;
        array->number_of_allocated_entries = capacity;
        array->number_of_entries = number_of_entries;
        return 1;
    }
    // Slots beyond the entries in use are null already.
    if (number_of_entries > array->number_of_entries) {
        array->number_of_entries = number_of_entries;
        return 1;
    }
    // Keeping the same count also ends up here, so such a call without a free function fails
    // although no entry would drop out.
    if (!entry_free_function) {
        return tesk_error_invalid_argument(error, "%s: invalid entry free function.", function);
    }
    const int result = free_entries(array, number_of_entries, array->number_of_entries,
                                    entry_free_function, function, error);
    // The count drops even when a free failed, because the slots past it are already null. The
    // failure is still reported through the result.
    array->number_of_entries = number_of_entries;
    return result;
}
