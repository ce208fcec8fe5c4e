// SPDX-License-Identifier: MIT
// The pool of IO handles and its last-used list.
//
// While a maximum is set, every handle that the pool opened is in the list
// once, its back reference names its element, and number_of_open_handles
// equals the number of elements. Handles that were opened while no maximum
// was set, or behind the pool's back, are taken into the list when a maximum
// is set and when their entry is next read or seeked, so that setting a
// limit after the handles are open neither breaks reads nor leaves more
// files open than the limit allows.
#include "vorrel/vorrel_pool.h"

#include <memory>

#include "mossel/mossel_array.h"
#include "mossel/mossel_list.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_memory.h"
#include "vorrel/vorrel_handle.h"

namespace {

// Takes the name of the public function so that the message names the call the user made, not this
// helper.
int check_pool(const char *function, const vorrel_pool *pool, tesk_error **error) {
    if (pool == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid pool.", function);
    }
    return 1;
}

// For operations that may change the last-used list. Those that reach it through another pool
// function use the plain check and leave this one to the function they call.
int check_pool_and_list(const char *function, const vorrel_pool *pool, tesk_error **error) {
    if (check_pool(function, pool, error) != 1) return -1;
    if (pool->last_used_list == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid pool - missing last used list.", function);
    }
    return 1;
}

// Tests for null alone. A handle without a source record is caught by the vorrel_handle functions
// that the pool calls next.
int check_handle(const char *function, const vorrel_handle *handle, tesk_error **error) {
    if (handle == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid handle.", function);
    }
    return 1;
}

// An empty entry is a success with a null handle, because filling an entry and walking over the
// whole array both have to tell an empty entry from an error.
int get_entry(const char *function, vorrel_pool *pool, int entry, vorrel_handle **handle,
              tesk_error **error) {
    if (mossel_array_get_entry_by_index(pool->handles_array, entry, handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve handle: %d.", function, entry);
    }
    return 1;
}

// The variant for operations that need a handle to work on: an empty entry is an error, so after a
// result of 1 the caller may use *handle without a null test.
int get_filled_entry(const char *function, vorrel_pool *pool, int entry, vorrel_handle **handle,
                     tesk_error **error) {
    if (get_entry(function, pool, entry, handle, error) != 1) return -1;
    if (*handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid pool - missing handle for entry: %d.", function,
                                entry);
    }
    return 1;
}

// Called once the pool has closed a handle. The pool reopens with the stored flags, and a truncate
// bit left among them would erase what had been written: read, write and truncate become read and
// write, and the contents survive the reopening.
void clear_truncate(vorrel_handle *handle) {
    handle->access_flags &= ~VORREL_ACCESS_FLAG_TRUNCATE;
}

// Releases an element that is no longer linked, forgetting the handle's
// reference to it; the count follows the list.
void drop_element(vorrel_pool *pool, vorrel_handle *handle, mossel_list_element *element) {
    // Callers pass null when the element has not been given to a handle yet. The comparison keeps
    // a reference to some other element from being cleared by mistake.
    if (handle != nullptr && handle->pool_last_used_list_element == element) {
        handle->pool_last_used_list_element = nullptr;
    }
    // Errors of this step are not reported, so an error the caller already has in hand stays as it
    // is.
    mossel_list_element_free(&element, nullptr, nullptr);
    // The element has been counted until now, linked or not, so a caller must not lower the count
    // itself before coming here.
    pool->number_of_open_handles--;
}

// Takes the handle's element off the list and releases it.
int remove_from_list(const char *function, vorrel_pool *pool, vorrel_handle *handle,
                     tesk_error **error) {
    // The caller must have checked that the handle has an element; vorrel_pool_close does so
    // before calling.
    mossel_list_element *element = handle->pool_last_used_list_element;
    vorrel_handle *value = nullptr;
    // The value serves as a check that the element is in use. The work below goes by the element
    // itself, so no search through the list is needed.
    if (mossel_list_element_get_value(element, &value, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve value from last used list element.",
                                function);
    }
    if (value == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing last used list element value.", function);
    }
    if (mossel_list_remove_element(pool->last_used_list, element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_REMOVE_FAILED,
                                "%s: unable to remove last used list element from list.", function);
    }
    // The reference and the count change right after the unlinking and before the release that may
    // still fail. An error from that release therefore leaves both in agreement with the list.
    handle->pool_last_used_list_element = nullptr;
    pool->number_of_open_handles--;
    if (mossel_list_element_free(&element, nullptr, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to free last used list element.", function);
    }
    return 1;
}

// Closes the least recently used handle and releases its element.
int evict_least_recently_used(const char *function, vorrel_pool *pool, tesk_error **error) {
    // Used to bring the number of tracked handles down. Unlike the eviction inside the append
    // function, the element is released here and not passed on to another handle.
    mossel_list_element *element = nullptr;
    // Handles enter at the front and return there when they are used, so the last element belongs
    // to the one left unused the longest.
    if (mossel_list_get_last_element(pool->last_used_list, &element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve last list element from last used list.",
                                function);
    }
    vorrel_handle *handle = nullptr;
    if (mossel_list_element_get_value(element, &handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve value from last used list element.",
                                function);
    }
    if (handle == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing last used list element value.", function);
    }
    if (mossel_list_remove_element(pool->last_used_list, element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_REMOVE_FAILED,
                                "%s: unable to remove last used list element from list.", function);
    }
    // The result is kept and tested after the element is released. The element is already
    // unlinked, so returning straight away on a failed close would leak it and leave the count one
    // too high.
    const int closed = vorrel_handle_close(handle, error);
    drop_element(pool, handle, element);
    if (closed != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                "%s: unable to close handle.", function);
    }
    // Reached after a successful close, so the next opening of this handle finds its contents
    // intact.
    clear_truncate(handle);
    return 1;
}

// Opens a closed entry through the pool; with promote, a read or seek makes
// the entry the most recently used.
int prepare_entry(const char *function, vorrel_pool *pool, int entry, bool promote,
                  vorrel_handle **handle, tesk_error **error) {
    // The common first half of reading, seeking and asking for the size: find the handle, open it
    // if the pool or anyone else has closed it, then bring the last-used list up to date.
    if (check_pool(function, pool, error) != 1) return -1;
    if (get_filled_entry(function, pool, entry, handle, error) != 1) return -1;
    // The source is asked on each use, because a handle may be evicted by work on another entry or
    // closed by its owner between two calls.
    const int is_open = vorrel_handle_is_open(*handle, error);
    if (is_open == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if entry: %d is open.", function, entry);
    }
    if (is_open == 0) {
        int access_flags = 0;
        // The stored flags are those of the last open or those given to vorrel_pool_set_handle, so
        // an evicted handle returns with the access it had, less truncate.
        if (vorrel_handle_get_access_flags(*handle, &access_flags, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve access flags.", function);
        }
        // Opening through the pool and not on the handle directly is what makes room under the
        // limit and restores the position.
        if (vorrel_pool_open_handle(pool, *handle, access_flags, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                    "%s: unable to open entry: %d.", function, entry);
        }
    }
    // Without a maximum no order is kept. Without promote an open entry keeps its place, but one
    // that was just opened above has entered at the front anyway.
    if (!promote || pool->maximum_number_of_open_handles == 0) return 1;
    // Such a handle was opened with no maximum set or by someone outside the pool. Adding it may
    // close another handle if the limit has been reached.
    if ((*handle)->pool_last_used_list_element == nullptr) {
        // Open, but not tracked yet: counted from now on.
        if (vorrel_pool_append_handle_to_last_used_list(pool, *handle, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_APPEND_FAILED,
                                    "%s: unable to append handle to last used list.", function);
        }
        return 1;
    }
    // For a handle opened a moment ago this returns at once, since it is already first.
    if (vorrel_pool_move_handle_to_front_of_last_used_list(pool, *handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to move handle to front of last used list.", function);
    }
    return 1;
}

// Cleans up when vorrel_pool_initialize stops part way. The array is freed without a function for
// its values, because no handle can have been stored by then. vorrel_pool_free does not use this
// type, since it has handles to free and errors to report.
struct pool_deleter {
    void operator()(vorrel_pool *pool) const {
        mossel_array_free(&pool->handles_array, nullptr, nullptr);
        mossel_list_free(&pool->last_used_list, nullptr, nullptr);
        tesk_memory_delete(pool);
    }
};

} // namespace

// Creates the array and the list and gives the pool to the caller in the last step, so *pool stays
// null on failure. Zero handles are accepted, and a maximum of 0 means that there is no limit.
int vorrel_pool_initialize(vorrel_pool **pool, int number_of_handles,
                           int maximum_number_of_open_handles, tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_initialize";
    if (pool == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid pool.", function);
    }
    // An existing pool is not replaced, since its handles would be lost with the overwritten
    // pointer.
    if (*pool != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid pool value already set.", function);
    }
    if (number_of_handles < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
                                "%s: invalid number of handles value less than zero.", function);
    }
    if (maximum_number_of_open_handles < 0) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
            "%s: invalid maximum number of open handles value less than zero.", function);
    }
    // From here on an error return releases the record and whatever has been created in it.
    std::unique_ptr<vorrel_pool, pool_deleter> record(tesk_memory_new<vorrel_pool>());
    if (record == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create pool.", function);
    }
    if (mossel_array_initialize(&record->handles_array, number_of_handles, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create handles array.", function);
    }
    if (mossel_list_initialize(&record->last_used_list, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create last used list.", function);
    }
    // No handles are present yet, so the maximum can be stored directly. A later change has to go
    // through vorrel_pool_set_maximum_number_of_open_handles, which also brings the open handles
    // into line.
    record->maximum_number_of_open_handles = maximum_number_of_open_handles;
    *pool = record.release();
    return 1;
}

// Frees the handles along with the pool, so a caller must not use or free a handle that it has
// placed in an entry. A null pool is accepted and both parts are freed even if the first one
// fails.
int vorrel_pool_free(vorrel_pool **pool, tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_free";
    if (pool == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid pool.", function);
    }
    if (*pool == nullptr) return 1;
    // The caller's pointer is cleared before the work starts, so a result of -1 leaves nothing
    // that could be freed again.
    tesk_owner<vorrel_pool> record(*pool);
    *pool = nullptr;
    int result = 1;
    // Passing vorrel_handle_free closes any handle that is still open before it is released. The
    // list is not updated meanwhile, so its elements refer to freed handles until the list goes
    // too.
    if (mossel_array_free(&record->handles_array, vorrel_handle_free, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to free handles array.", function);
        result = -1;
    }
    // The handles are gone; the list's values are not looked at again.
    if (mossel_list_free(&record->last_used_list, nullptr, error) != 1) {
        tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                       "%s: unable to free last used list.", function);
        result = -1;
    }
    return result;
}

// Counts entries, not open handles, and an entry without a handle is included. The number is the
// bound for entry indexes.
int vorrel_pool_get_number_of_handles(vorrel_pool *pool, int *number_of_handles,
                                      tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_get_number_of_handles";
    if (check_pool(function, pool, error) != 1) return -1;
    if (number_of_handles == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid number of handles.", function);
    }
    // The count goes to a local first, so the caller's variable is unchanged on failure.
    int32_t number_of_entries = 0;
    if (mossel_array_get_number_of_entries(pool->handles_array, &number_of_entries, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of handles.", function);
    }
    *number_of_handles = number_of_entries;
    return 1;
}

// Puts a handle into an empty entry and passes its ownership to the pool. After an error the
// handle still belongs to the caller.
int vorrel_pool_set_handle(vorrel_pool *pool, int entry, vorrel_handle *handle, int access_flags,
                           tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_set_handle";
    if (check_pool_and_list(function, pool, error) != 1) return -1;
    // This first call on the handle also rejects a null handle and one without a source record, so
    // no separate test is needed.
    const int is_open = vorrel_handle_is_open(handle, error);
    if (is_open == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if handle is open.", function);
    }
    // A closed handle is given the flags with which the pool will open it on first use. For an
    // open handle the argument has no effect, because its source already has the access it was
    // opened with.
    if (is_open == 0 && vorrel_handle_set_access_flags(handle, access_flags, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to set access flags.", function);
    }
    vorrel_handle *existing = nullptr;
    if (get_entry(function, pool, entry, &existing, error) != 1) return -1;
    // An occupied entry is refused and not replaced, since the pool owns the handle in it and
    // would lose it.
    if (existing != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid handle entry: %d value already set.", function, entry);
    }
    // The pool owns its handles: one held in two entries would be freed twice.
    for (int32_t index = 0; index < pool->handles_array->number_of_entries; index++) {
        // The same pointer counts as the same handle; two handles over the same file are not
        // detected and may both be stored.
        if (pool->handles_array->entries[index] == handle) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                "%s: invalid handle - already set as entry: %d.", function, index);
        }
    }
    if (mossel_array_set_entry_by_index(pool->handles_array, entry, handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set handle: %d.", function, entry);
    }
    // A handle that arrives open counts against the limit at once, and storing it may close the
    // least recently used one. A closed handle enters the list when it is opened.
    if (is_open == 1 && pool->maximum_number_of_open_handles != 0 &&
        vorrel_pool_append_handle_to_last_used_list(pool, handle, error) != 1) {
        // Refused: the handle stays the caller's.
        mossel_array_set_entry_by_index(pool->handles_array, entry, nullptr, nullptr);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to append handle to last used list.", function);
    }
    return 1;
}

// Makes room, opens and restores the position, in that order. With a maximum of 2 and two handles
// open, the least recently used one is closed first, so a third is not open even for a moment.
int vorrel_pool_open_handle(vorrel_pool *pool, vorrel_handle *handle, int access_flags,
                            tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_open_handle";
    if (check_pool_and_list(function, pool, error) != 1) return -1;
    if (check_handle(function, handle, error) != 1) return -1;
    const int is_open = vorrel_handle_is_open(handle, error);
    if (is_open == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to determine if handle is open.", function);
    }
    // An open handle is left as it is: its flags, its position and its place in the list do not
    // change, and the access flags passed in are not used.
    if (is_open == 1) return 1;
    // The handle enters the list before it is open. If the opening below then fails, it stays
    // there as a closed member; a later attempt finds its element and moves it to the front
    // without counting it twice.
    if (pool->maximum_number_of_open_handles != 0 &&
        vorrel_pool_append_handle_to_last_used_list(pool, handle, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to append handle to last used list.", function);
    }
    // A successful open also stores the flags in the handle, which is where prepare_entry finds
    // them for the next opening.
    if (vorrel_handle_open(handle, access_flags, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_OPEN_FAILED,
                                "%s: unable to open handle.", function);
    }
    // A handle closed to make room continues where it stood.
    if (vorrel_handle_seek_offset(handle, handle->current_offset, 0, error) == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek offset.", function);
    }
    // The handle is now open and stands at its current offset: one that was evicted after reading
    // up to 4096 goes on at 4096.
    return 1;
}

// Puts a handle at the front of the list, either with a new element or, at the limit, with the
// element of the handle that has to go. It does not open the handle, so callers may use it before
// opening or for a handle that is already open.
int vorrel_pool_append_handle_to_last_used_list(vorrel_pool *pool, vorrel_handle *handle,
                                                tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_append_handle_to_last_used_list";
    if (check_pool_and_list(function, pool, error) != 1) return -1;
    if (check_handle(function, handle, error) != 1) return -1;
    // A handle is in the list once.
    if (handle->pool_last_used_list_element != nullptr) {
        // Adding it again would count one handle twice and leave its first element without a
        // reference, so a second append just renews its place.
        return vorrel_pool_move_handle_to_front_of_last_used_list(pool, handle, error);
    }
    mossel_list_element *element = nullptr;
    // With a maximum of 3, the third handle finds a count of 2 and gets a new element; the fourth
    // finds 3 and takes over an old one. A maximum of 0 never counts as full.
    const bool full = pool->maximum_number_of_open_handles != 0 &&
                      pool->number_of_open_handles >= pool->maximum_number_of_open_handles;
    if (full) {
        // The least recently used handle makes room; its element is reused.
        if (mossel_list_get_last_element(pool->last_used_list, &element, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve last list element from last used list.",
                                    function);
        }
        vorrel_handle *evicted = nullptr;
        if (mossel_list_element_get_value(element, &evicted, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve value from last used list element.",
                                    function);
        }
        // Unlinked before the close, so whatever the close returns, the element is outside the
        // list and can be reused or dropped.
        if (mossel_list_remove_element(pool->last_used_list, element, error) != 1) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_REMOVE_FAILED,
                "%s: unable to remove last list element from last used list.", function);
        }
        // An element without a handle has nothing to close and is simply reused.
        if (evicted != nullptr) {
            if (vorrel_handle_close(evicted, error) != 0) {
                // The eviction failed, so its element is not reused: it is released and the count
                // falls by one. The new handle has not been given an element and stays out of the
                // list.
                drop_element(pool, evicted, element);
                return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                        "%s: unable to close handle.", function);
            }
            // The element is about to belong to the new handle. If the old handle kept its
            // reference, its next use would move or release an element that is no longer its own.
            evicted->pool_last_used_list_element = nullptr;
            // Reopening the evicted handle later must not truncate its file again.
            clear_truncate(evicted);
        }
    } else {
        if (mossel_list_element_initialize(&element, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to create last used list element.", function);
        }
        // Counted as soon as it exists, so that drop_element, which lowers the count, suits both
        // errors below. At the limit the reused element is already in the count: one leaves, one
        // enters, and the number stays the same.
        pool->number_of_open_handles++;
    }
    if (mossel_list_element_set_value(element, handle, error) != 1) {
        // The handle does not refer to the element yet, so null is passed and just the element and
        // its count are undone.
        drop_element(pool, nullptr, element);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                "%s: unable to set value int last used list element.", function);
    }
    // Set before linking; if the linking fails, drop_element finds this reference and clears it
    // again.
    handle->pool_last_used_list_element = element;
    if (mossel_list_prepend_element(pool->last_used_list, element, error) != 1) {
        drop_element(pool, handle, element);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to prepend last used list element to list.", function);
    }
    return 1;
}

// Marks a tracked handle as the most recently used by unlinking its element and linking it in
// front. The element stays the same, so the back reference and the count remain valid.
int vorrel_pool_move_handle_to_front_of_last_used_list(vorrel_pool *pool, vorrel_handle *handle,
                                                       tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_move_handle_to_front_of_last_used_list";
    if (check_pool_and_list(function, pool, error) != 1) return -1;
    if (check_handle(function, handle, error) != 1) return -1;
    mossel_list_element *first = nullptr;
    if (mossel_list_get_first_element(pool->last_used_list, &first, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve first list element from last used list.",
                                function);
    }
    mossel_list_element *element = handle->pool_last_used_list_element;
    // An untracked handle is an error here and is not added; callers that may have one test the
    // reference first and append instead.
    if (element == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: missing last used list element.", function);
    }
    // Repeated use of one handle ends here, which spares the unlinking and linking for the
    // commonest pattern of reads.
    if (element == first) return 1;
    if (mossel_list_remove_element(pool->last_used_list, element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_REMOVE_FAILED,
                                "%s: unable to remove last used list element from list.", function);
    }
    if (mossel_list_prepend_element(pool->last_used_list, element, error) != 1) {
        // The element is in no list at this point, so it is released and the handle becomes
        // untracked though it may still be open. The next read or seek through the pool finds it
        // without an element and adds it again if a maximum is set.
        drop_element(pool, handle, element);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to prepend last used list element to list.", function);
    }
    return 1;
}

// Reads from an entry as if it were always open: prepare_entry reopens it when needed, at the
// offset where its last read or seek ended.
ssize_t vorrel_pool_read_buffer(vorrel_pool *pool, int entry, uint8_t *buffer, size_t size,
                                tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_read_buffer";
    vorrel_handle *handle = nullptr;
    if (prepare_entry(function, pool, entry, true, &handle, error) != 1) return -1;
    // Entries do not share a position. The bytes come from this handle's own current offset, and
    // the count may be smaller than the size or 0 at the end.
    const ssize_t count = vorrel_handle_read_buffer(handle, buffer, size, error);
    if (count < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_READ_FAILED,
                                "%s: unable to read from entry: %d.", function, entry);
    }
    return count;
}

// Moves the position of one entry. A closed entry is opened first, which also puts it back at its
// old offset, so a move relative to the current position (whence 1) starts from the right place.
int64_t vorrel_pool_seek_offset(vorrel_pool *pool, int entry, int64_t offset, int whence,
                                tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_seek_offset";
    vorrel_handle *handle = nullptr;
    if (prepare_entry(function, pool, entry, true, &handle, error) != 1) return -1;
    const int64_t result = vorrel_handle_seek_offset(handle, offset, whence, error);
    if (result == -1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_SEEK_FAILED,
                                "%s: unable to seek offset in entry: %d.", function, entry);
    }
    // The handle has stored this offset too, so the position outlasts an eviction that happens
    // before the next read.
    return result;
}

int vorrel_pool_get_size(vorrel_pool *pool, int entry, uint64_t *size, tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_get_size";
    vorrel_handle *handle = nullptr;
    // Passing false keeps an entry that is already open at its place in the list: asking for sizes
    // does not protect a handle from eviction. A closed entry is opened and may push another one
    // out.
    if (prepare_entry(function, pool, entry, false, &handle, error) != 1) return -1;
    if (vorrel_handle_get_size(handle, size, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve size of entry: %d.", function, entry);
    }
    return 1;
}

// Closes one entry and stops tracking it. The handle stays in its entry with its offset and flags,
// so a later read or seek opens it again. Success is 0, as for the handle's own close.
int vorrel_pool_close(vorrel_pool *pool, int entry, tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_close";
    if (check_pool(function, pool, error) != 1) return -1;
    vorrel_handle *handle = nullptr;
    if (get_filled_entry(function, pool, entry, &handle, error) != 1) return -1;
    // A handle the pool does not track is closed without touching the list.
    if (handle->pool_last_used_list_element != nullptr &&
        remove_from_list(function, pool, handle, error) != 1) {
        // The handle has not been closed at this point; the error comes before its source is
        // touched.
        return -1;
    }
    // The element is already gone, so a handle whose close fails no longer counts against the
    // limit. If it is still open, its next read or seek tracks it again.
    if (vorrel_handle_close(handle, error) != 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                                "%s: unable to close handle for entry: %d.", function, entry);
    }
    // The entry may be reopened with its stored flags, and that must not empty the file.
    clear_truncate(handle);
    return 0;
}

// Tries each entry even after a failure and returns 0 if none failed, so one bad handle does not
// keep the others open.
int vorrel_pool_close_all(vorrel_pool *pool, tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_close_all";
    if (check_pool(function, pool, error) != 1) return -1;
    int32_t number_of_entries = 0;
    if (mossel_array_get_number_of_entries(pool->handles_array, &number_of_entries, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of handles.", function);
    }
    int result = 0;
    for (int entry = 0; entry < number_of_entries; entry++) {
        vorrel_handle *handle = nullptr;
        if (get_entry(function, pool, entry, &handle, error) != 1) {
            result = -1;
            continue;
        }
        // Entries that were never filled are skipped, not treated as errors as they would be in
        // vorrel_pool_close.
        if (handle == nullptr) continue;
        const int is_open = vorrel_handle_is_open(handle, error);
        if (is_open == -1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                           "%s: unable to determine if entry: %d is open.", function, entry);
            result = -1;
            // A handle whose state is unknown is left alone, and the loop goes on with the next
            // entry.
            continue;
        }
        // A closed handle still in the list (its open failed) leaves it too.
        if (is_open == 0 && handle->pool_last_used_list_element == nullptr) continue;
        // Going through the pool's own close keeps the list and the count in step with the
        // handles; closing the handle directly would leave its element behind.
        if (vorrel_pool_close(pool, entry, error) != 0) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_CLOSE_FAILED,
                           "%s: unable to close handle: %d.", function, entry);
            result = -1;
        }
    }
    return result;
}

// Stores the new limit, takes untracked open handles into the list and then closes handles until
// the count fits. Handles closed here stay in their entries and are opened again on use.
int vorrel_pool_set_maximum_number_of_open_handles(vorrel_pool *pool,
                                                   int maximum_number_of_open_handles,
                                                   tesk_error **error) {
    static constexpr char function[] = "vorrel_pool_set_maximum_number_of_open_handles";
    if (check_pool(function, pool, error) != 1) return -1;
    if (maximum_number_of_open_handles < 0) {
        return tesk_error_raise(
            error, TESK_ERROR_DOMAIN_ARGUMENTS, TESK_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO,
            "%s: invalid maximum number of open handles value less than zero.", function);
    }
    // Stored before the handles are added, because the append function decides by this value
    // whether it has to evict.
    pool->maximum_number_of_open_handles = maximum_number_of_open_handles;
    // With the limit lifted nothing is closed. Elements already in the list stay there with their
    // count, and a maximum set later continues from them.
    if (maximum_number_of_open_handles == 0) return 1;

    // Handles opened while there was no limit are counted from now on.
    int32_t number_of_entries = 0;
    if (mossel_array_get_number_of_entries(pool->handles_array, &number_of_entries, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve number of handles.", function);
    }
    // Entries are added in index order, so higher indexes end up as more recently used. With a
    // maximum of 2 and four untracked open handles, entries 0 and 1 go in, entry 2 evicts 0 and
    // entry 3 evicts 1, which leaves 2 and 3 open.
    for (int entry = 0; entry < number_of_entries; entry++) {
        vorrel_handle *handle = nullptr;
        if (get_entry(function, pool, entry, &handle, error) != 1) return -1;
        // Handles that are already tracked are skipped, not appended again, since that would move
        // them to the front and replace the order of use by the order of entries.
        if (handle == nullptr || handle->pool_last_used_list_element != nullptr) continue;
        const int is_open = vorrel_handle_is_open(handle, error);
        if (is_open == -1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to determine if entry: %d is open.", function,
                                    entry);
        }
        // Closed handles are left out; they are counted when the pool opens them.
        if (is_open == 1 && vorrel_pool_append_handle_to_last_used_list(pool, handle, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_APPEND_FAILED,
                                    "%s: unable to append handle to last used list.", function);
        }
    }
    // An append at the limit swaps one handle for another and does not lower the count, so a
    // reduced maximum needs this loop: with five tracked and a new maximum of 2, it closes three.
    // The maximum is at least 1 here, so the list is not empty when a handle is taken from it.
    while (pool->number_of_open_handles > pool->maximum_number_of_open_handles) {
        // A failure ends the loop early. The new maximum stays in force, and handles above it may
        // still be open.
        if (evict_least_recently_used(function, pool, error) != 1) return -1;
    }
    return 1;
}
