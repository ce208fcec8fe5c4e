// SPDX-License-Identifier: MIT
// The range list.
//
// Insert range compares the new range with the last range first, so that
// ranges inserted in ascending order (sequential reads) cost one comparison
// and no walk. A range that lies before the last one is looked for from the
// back when its end lies above half the last range's end, else from the front.
// The range it lands on absorbs it and merges with that range's immediate
// neighbours; a range that touches nothing is linked in as a new element.
#include "mossel/mossel_range_list.h"

#include "tesk/tesk_memory.h"

namespace {

// Keeps ranges in ascending order in a doubly linked list and joins new ones to those they overlap
// or touch. mossel_range_list_insert_range checks its numbers, packs them into an insertion and
// runs it; that finds the place by comparing range ends, then either lets an existing range absorb
// the new one or links in a new element. Absorbing can swallow a neighbour, which is unlinked and
// freed. The searches depend on the ascending order, while the functions that insert values or
// elements directly link them where they are told without comparing ranges.
int invalid_range_list(const char *function, tesk_error **error) {
    return tesk_error_invalid_argument(error, "%s: invalid range list.", function);
}

// How a new range [start, end) meets an existing one. Every comparison is
// inclusive, so that touching ranges count as overlapping.
enum class overlap { none, starts_inside, ends_inside, covers };

// The tests run in order and the first match wins. Against [10, 20), a new [15, 30) starts inside,
// [5, 12) ends inside, [5, 30) covers and [22, 30) gives none. A new [20, 30) only touches, yet
// counts as starting inside. A range wholly within, such as [12, 18), also reports starts_inside.
overlap find_overlap(const mossel_range_list_value &range, uint64_t start, uint64_t end) {
    if (range.start <= start && start <= range.end) return overlap::starts_inside;
    if (range.start <= end && end <= range.end) return overlap::ends_inside;
    // Strict comparisons are enough here, because a shared start or a shared end has already
    // matched one of the tests above.
    if (start < range.start && end > range.end) return overlap::covers;
    return overlap::none;
}

enum class side { previous, next };

// One call of insert range: the new range, the caller's value and operations.
struct insertion {
    // Messages from all the helpers below use the public function's name, so the caller sees the
    // call it made.
    static constexpr char function[] = "mossel_range_list_insert_range";

    mossel_range_list *list;
    uint64_t start;
    // The first offset after the range. It equals start + size, which the caller has to ensure
    // when filling the struct.
    uint64_t end;
    uint64_t size;
    // A copy of the caller's pointer. Once an insertion succeeds, a non-null value is either held
    // by a range or has been merged and freed.
    void *value;
    mossel_free_function value_free_function;
    mossel_merge_function value_merge_function;
    tesk_error **error;

    // Picks the cheapest way to the right place. Results of 1 and -1 from the chosen path are
    // passed on unchanged.
    int run() {
        mossel_list_element *last = list->last_element;
        // With nothing to compare against, the new range becomes the first element.
        if (list->number_of_elements == 0 || last == nullptr) return create_range(nullptr);
        const int32_t last_index = list->number_of_elements - 1;
        mossel_range_list_value *last_range = range_of(last, last_index);
        if (last_range == nullptr) return -1;
        // The last range is tested here once, so neither search below needs to look at it again.
        if (const overlap kind = find_overlap(*last_range, start, end); kind != overlap::none) {
            return absorb(last, last_range, last_index, kind);
        }
        // Without overlap, a larger end means the whole new range lies behind the last one: had it
        // started at or before that range's end, it would have matched above.
        if (end > last_range->end) return create_range(last);
        // A guess at the nearer end of the list, based on offsets and not on element counts. With
        // a last range of [800, 1000) the limit is 500: a new [600, 650) is sought from the back,
        // a new [100, 200) from the front. Either direction finds the same gap in an ordered list.
        if (end > (last_range->end >> 1)) return search_backwards(last, last_index);
        return search_forwards(last);
    }

    // From the element before the last down to the first.
    int search_backwards(mossel_list_element *last, int32_t last_index) {
        // The index follows the element only for use in error messages and when merging
        // neighbours; the walk itself is steered by the links.
        int32_t index = last_index - 1;
        for (mossel_list_element *element = last->previous_element; element != nullptr;
             element = element->previous_element, index--) {
            mossel_range_list_value *range = range_of(element, index);
            if (range == nullptr) return -1;
            if (const overlap kind = find_overlap(*range, start, end); kind != overlap::none) {
                return absorb(element, range, index, kind);
            }
            // The first range from the back that ends before the new one is its predecessor. With
            // [0, 10), [40, 50) and [90, 100), a new [60, 70) passes over the last range in run
            // and stops at [40, 50), after which it is linked.
            if (end > range->end) return create_range(element);
        }
        // Every earlier range lies behind the new one, so it goes to the front. This also covers a
        // list whose only range is the last one.
        return create_range(nullptr);
    }

    // From the first element up to the element before the last.
    int search_forwards(mossel_list_element *last) {
        int32_t index = 0;
        // The walk stops short of the last element, which run has already found not to overlap and
        // to lie behind the new range.
        for (mossel_list_element *element = list->first_element;
             element != nullptr && element != last; element = element->next_element, index++) {
            mossel_range_list_value *range = range_of(element, index);
            if (range == nullptr) return -1;
            if (const overlap kind = find_overlap(*range, start, end); kind != overlap::none) {
                return absorb(element, range, index, kind);
            }
            // The first range that ends later lies wholly behind the new one, so the new one goes
            // just before it. For the first element the previous link is null, which create_range
            // takes as the front.
            if (end < range->end) return create_range(element->previous_element);
        }
        // The new range lies behind all the ranges walked and before the last one, so it goes
        // between the last two. When the last range is the only one, its previous link is null and
        // the new range goes to the front.
        return create_range(last->previous_element);
    }

    // The range value of the element at list position index.
    mossel_range_list_value *range_of(const mossel_list_element *element, int32_t index) {
        auto *range = static_cast<mossel_range_list_value *>(element->value);
        // An element without a range cannot be compared, so the insertion fails instead of
        // skipping it. Callers need only return -1, as the error is set here.
        if (range == nullptr) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                           "%s: missing range list value element: %d.", function, index);
        }
        return range;
    }

    // The range at position index takes in the new range, merges with the
    // neighbours that it may now touch, then takes the caller's value.
    int absorb(mossel_list_element *element, mossel_range_list_value *range, int32_t index,
               overlap kind) {
        switch (kind) {
        case overlap::starts_inside:
            // Only the part beyond the old end is added. [10, 20) taking in [15, 30) grows by 30 -
            // 20 = 10, giving [10, 30) with size 20. A new range that fits inside adds nothing.
            if (end > range->end) {
                range->size += end - range->end;
                range->end = end;
            }
            // Only the end can have moved, so only the next range can have come within reach.
            if (merge_neighbour(element, range, index, side::next) != 1) return -1;
            break;
        case overlap::ends_inside:
            // The mirror case: [10, 20) taking in [5, 12) grows by 10 - 5 = 5 at the front, giving
            // [5, 20) with size 15.
            if (start < range->start) {
                range->size += range->start - start;
                range->start = start;
            }
            if (merge_neighbour(element, range, index, side::previous) != 1) return -1;
            break;
        case overlap::covers:
            // The new range is larger on both sides, so its bounds and size replace the old ones
            // outright.
            range->start = start;
            range->end = end;
            range->size = size;
            // Both ends have moved, so both sides are examined. Merging the previous neighbour
            // lowers index through the reference, which keeps the next neighbour's number correct:
            // a range at 3 moves to 2, and its next neighbour is then at 3.
            if (merge_neighbour(element, range, index, side::previous) != 1) return -1;
            if (merge_neighbour(element, range, index, side::next) != 1) return -1;
            break;
        case overlap::none:
            break;
        }
        // The caller's value comes last, after the range has its new bounds and any value folding
        // from a neighbour is done. An error before this point leaves the caller's value
        // untouched.
        return take_value(range);
    }

    // Merges the neighbour on the given side into range when the two touch,
    // then unlinks and frees it. Only this one neighbour is examined. Merging
    // the previous neighbour moves the range one position forwards.
    int merge_neighbour(mossel_list_element *element, mossel_range_list_value *range,
                        int32_t &index, side which) {
        const bool previous = which == side::previous;
        mossel_list_element *neighbour =
            previous ? element->previous_element : element->next_element;
        // At the end of the list there is nothing to merge, which is a success.
        if (neighbour == nullptr) return 1;
        const int32_t neighbour_index = previous ? index - 1 : index + 1;
        mossel_range_list_value *neighbour_range = range_of(neighbour, neighbour_index);
        if (neighbour_range == nullptr) return -1;
        // Only a real gap ends the work. For a range [10, 20), a previous [0, 10) touches and is
        // merged because 10 > 10 is false, while a previous [0, 9) stays separate.
        if (previous ? range->start > neighbour_range->end : neighbour_range->start > range->end) {
            return 1;
        }
        // The merge runs while the neighbour is still linked, so if it fails the list keeps both
        // elements.
        if (mossel_range_list_value_merge(range, neighbour_range, value_merge_function, error) !=
            1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    previous ? "%s: unable to merge range list value with previous."
                                             : "%s: unable to merge range list value with next.",
                                    function);
        }
        // Unlinking has to come before the free below, which refuses an element that still has
        // links. It also updates the list's ends and count.
        if (mossel_range_list_remove_element(list, neighbour, error) != 1) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_REMOVE_FAILED,
                "%s: unable to remove list element: %d.", function, neighbour_index);
        }
        // No value free function is passed, because the element's value is the range record. The
        // local neighbour_range still points to that record, which is freed next with its own
        // function.
        if (mossel_list_element_free(&neighbour, nullptr, error) != 1) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                "%s: unable to free list element: %d.", function, neighbour_index);
        }
        if (mossel_range_list_value_free(&neighbour_range, value_free_function, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                    previous ? "%s: unable to free previous range list value: %d."
                                             : "%s: unable to free next range list value: %d.",
                                    function, neighbour_index);
        }
        // One element fewer now stands before the range. Removing the next neighbour leaves its
        // position as it was.
        if (previous) index--;
        return 1;
    }

    // The caller's value goes to the range that absorbed the new range.
    int take_value(mossel_range_list_value *range) {
        // Without a value only the bounds matter, and the range keeps whatever value it had.
        if (value == nullptr) return 1;
        // An empty place takes the pointer over directly, so neither operation is needed and both
        // may be none. They are required only when two values meet.
        if (range->value == nullptr) {
            range->value = value;
            return 1;
        }
        // Both operations are checked before either is used, so a missing one is reported while
        // the two values are still unmerged.
        if (!value_free_function) {
            return tesk_error_invalid_argument(error, "%s: invalid value free function.", function);
        }
        if (!value_merge_function) {
            return tesk_error_invalid_argument(error, "%s: invalid value merge function.",
                                               function);
        }
        // The range's value is the destination and survives; the caller's value is only the
        // source.
        if (value_merge_function(range->value, value, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to merge value.", function);
        }
        // The source has been folded in and is no longer needed. The address passed is that of
        // this struct's copy, so the caller's own pointer variable is not set to null and must not
        // be used after success.
        if (value_free_function(&value, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to free value.", function);
        }
        return 1;
    }

    // Links the new range in after element (null: at the front). It touches
    // neither neighbour, so it is not merged.
    int create_range(mossel_list_element *element) {
        // Must start as null, like the slots of the other initialize functions here.
        mossel_range_list_value *range = nullptr;
        if (mossel_range_list_value_initialize(&range, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                    "%s: unable to create range list value.", function);
        }
        *range = {start, end, size, value};
        if (mossel_range_list_insert_value(list, element, range, error) != 1) {
            // Freed without a value free function: the caller's value stays the caller's.
            mossel_range_list_value_free(&range, nullptr, error);
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                "%s: unable to insert range list value in range list.", function);
        }
        return 1;
    }
};

} // namespace

int mossel_range_list_initialize(mossel_range_list **range_list, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_initialize";
    if (range_list == nullptr) return invalid_range_list(function, error);
    // A filled slot is refused so that an existing range list is not dropped without being freed.
    if (*range_list != nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: invalid range list value already set.", function);
    }
    *range_list = tesk_memory_new<mossel_range_list>();
    if (*range_list == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_MEMORY, TESK_MEMORY_ERROR_INSUFFICIENT,
                                "%s: unable to create range list.", function);
    }
    return 1;
}

int mossel_range_list_free(mossel_range_list **range_list, mossel_free_function value_free_function,
                           tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_free";
    if (range_list == nullptr) return invalid_range_list(function, error);
    if (*range_list == nullptr) return 1;
    // The caller's pointer is cleared and the record owned locally before emptying, so the list
    // itself is released whether or not every range could be freed.
    tesk_owner<mossel_range_list> record(*range_list);
    *range_list = nullptr;
    if (mossel_range_list_empty(record.get(), value_free_function, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                                "%s: unable to empty range list.", function);
    }
    return 1;
}

int mossel_range_list_empty(mossel_range_list *range_list, mossel_free_function value_free_function,
                            tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_empty";
    if (range_list == nullptr) return invalid_range_list(function, error);
    int result = 1;
    // Fixed before the loop, as the body lowers the count on each pass and a live test would stop
    // about halfway.
    const int32_t passes = range_list->number_of_elements;
    for (int32_t pass = 0; pass < passes; pass++) {
        mossel_list_element *element = range_list->first_element;
        mossel_list_element *next = nullptr;
        if (mossel_list_element_get_next_element(element, &next, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                    "%s: unable to retrieve next element from list element: %d.",
                                    function, pass);
        }
        // The front element is fully detached before anything is freed. A failure further down
        // therefore leaves a valid, shorter list, and the loop can go on with the next element.
        range_list->first_element = next;
        if (element == range_list->last_element) range_list->last_element = next;
        range_list->number_of_elements--;
        if (next != nullptr) next->previous_element = nullptr;
        element->next_element = nullptr;

        auto *range = static_cast<mossel_range_list_value *>(element->value);
        // The range record goes first, with the caller's function for the value inside it. A
        // failure is noted but does not end the loop, so the remaining ranges still get their
        // turn.
        if (mossel_range_list_value_free(&range, value_free_function, error) != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           "%s: unable to free range list value: %d.", function, pass);
            result = -1;
        }
        // The element still holds the old address of the range, but with no free function passed
        // that address is not used.
        if (mossel_list_element_free(&element, nullptr, error) != 1) {
            tesk_error_set(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_FINALIZE_FAILED,
                           "%s: unable to free list element: %d.", function, pass);
            result = -1;
        }
    }
    return result;
}

int mossel_range_list_insert_range(mossel_range_list *range_list, uint64_t range_start,
                                   uint64_t range_size, void *value,
                                   mossel_free_function value_free_function,
                                   mossel_merge_function value_merge_function, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_insert_range";
    if (range_list == nullptr) return invalid_range_list(function, error);
    // With start and size each at most INT64_MAX, their sum is at most 2^64 - 2, so the end
    // computed below cannot wrap around in uint64_t. A wrapped end would lie before the start and
    // break every comparison.
    if (range_start > static_cast<uint64_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid range start value exceeds maximum.", function);
    }
    if (range_size > static_cast<uint64_t>(INT64_MAX)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM,
                                "%s: invalid range size value exceeds maximum.", function);
    }
    // A size of 0 is accepted: start and end are then equal, and the range is absorbed where it
    // touches another or stored as an element of its own otherwise.
    insertion run{range_list, range_start,         range_start + range_size, range_size,
                  value,      value_free_function, value_merge_function,     error};
    return run.run();
}

int mossel_range_list_insert_value(mossel_range_list *range_list, mossel_list_element *element,
                                   mossel_range_list_value *range_list_value, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_insert_value";
    if (range_list == nullptr) return invalid_range_list(function, error);
    // The element is made here, so it has to be released here if linking fails.
    mossel_list_element *new_element = nullptr;
    if (mossel_list_element_initialize(&new_element, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_INITIALIZE_FAILED,
                                "%s: unable to create list element.", function);
    }
    new_element->value = range_list_value;
    if (mossel_range_list_insert_element(range_list, element, new_element, error) != 1) {
        // Freeing without a value function leaves range_list_value with the caller, which
        // create_range relies on when it frees the range itself. The free is accepted because a
        // refused insertion leaves the new element unlinked.
        mossel_list_element_free(&new_element, nullptr, error);
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_APPEND_FAILED,
                                "%s: unable to insert list element in range list.", function);
    }
    return 1;
}

int mossel_range_list_insert_element(mossel_range_list *range_list,
                                     mossel_list_element *range_list_element,
                                     mossel_list_element *element, tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_insert_element";
    if (range_list == nullptr) return invalid_range_list(function, error);
    mossel_list_element *previous = nullptr;
    mossel_list_element *next = nullptr;
    // This call also rejects a null element, so the links can be used below without a separate
    // test.
    if (mossel_list_element_get_elements(element, &previous, &next, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve previous and next element from list "
                                "element.",
                                function);
    }
    // The only element of a list has no links either; linking it in again
    // would make it its own neighbour.
    if (previous != nullptr || next != nullptr || element == range_list->first_element) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                TESK_RUNTIME_ERROR_VALUE_ALREADY_SET,
                                "%s: list element already part of a list.", function);
    }
    // The first element needs both ends set, and the position argument is not looked at. Ends that
    // are set while the count is 0 mean the list is inconsistent, so it is refused before being
    // changed.
    if (range_list->number_of_elements == 0) {
        if (range_list->first_element != nullptr) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                "%s: invalid range list - first element already set.", function);
        }
        if (range_list->last_element != nullptr) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME,
                                    TESK_RUNTIME_ERROR_VALUE_MISSING,
                                    "%s: invalid range list - last element already set.", function);
        }
        range_list->first_element = element;
        range_list->last_element = element;
        range_list->number_of_elements = 1;
        return 1;
    }
    if (range_list->first_element == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid range list - missing first element.", function);
    }
    if (range_list->last_element == nullptr) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                                "%s: invalid range list - missing last element.", function);
    }
    // A null position means the front. The element's previous link is already null from the check
    // above, and last_element stays, since the list is not empty.
    if (range_list_element == nullptr) {
        if (mossel_range_list_set_first_element(range_list, element, error) != 1) {
            return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_SET_FAILED,
                                    "%s: unable to set first element.", function);
        }
    } else {
        mossel_list_element *after = range_list_element->next_element;
        const bool at_end = range_list_element == range_list->last_element;
        // Checked before any link changes, so that a refused element stays unlinked.
        if (!at_end && after == nullptr) {
            return tesk_error_raise(
                error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_VALUE_MISSING,
                "%s: invalid range list element - missing next element.", function);
        }
        // The new element gets its own links first, from the saved successor. Inserting X after A
        // in A, B gives X the links A and B, then B points back to X and A forward to X.
        element->previous_element = range_list_element;
        element->next_element = after;
        // Behind the last element there is no successor to relink, so the tail moves to the new
        // element instead.
        if (at_end) {
            range_list->last_element = element;
        } else {
            after->previous_element = element;
        }
        range_list_element->next_element = element;
    }
    // Reached by both the front and the middle or end path; the empty-list path set the count
    // itself.
    range_list->number_of_elements++;
    return 1;
}

int mossel_range_list_set_first_element(mossel_range_list *range_list, mossel_list_element *element,
                                        tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_set_first_element";
    if (range_list == nullptr) return invalid_range_list(function, error);
    // Neither the count nor last_element is touched, so a caller that adds an element has to
    // handle them. The insertion above does so by using this only on a filled list and raising the
    // count afterwards.
    if (element != nullptr) element->next_element = range_list->first_element;
    if (range_list->first_element != nullptr) range_list->first_element->previous_element = element;
    range_list->first_element = element;
    return 1;
}

int mossel_range_list_remove_element(mossel_range_list *range_list, mossel_list_element *element,
                                     tesk_error **error) {
    static constexpr char function[] = "mossel_range_list_remove_element";
    if (range_list == nullptr) return invalid_range_list(function, error);
    mossel_list_element *previous = nullptr;
    mossel_list_element *next = nullptr;
    if (mossel_list_element_get_elements(element, &previous, &next, error) != 1) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_RUNTIME, TESK_RUNTIME_ERROR_GET_FAILED,
                                "%s: unable to retrieve previous and next element from list "
                                "element.",
                                function);
    }
    // Each end is moved only if it was this element. Taking out the sole element sets both to
    // null, as both saved links are null. Membership is not tested, so the element must belong to
    // this list or the count goes wrong.
    if (element == range_list->first_element) range_list->first_element = next;
    if (element == range_list->last_element) range_list->last_element = previous;
    if (next != nullptr) next->previous_element = previous;
    if (previous != nullptr) previous->next_element = next;
    // Cleared links mark the element as free to be released or inserted again. merge_neighbour
    // depends on this when it frees the element right after removing it.
    element->previous_element = nullptr;
    element->next_element = nullptr;
    range_list->number_of_elements--;
    return 1;
}
