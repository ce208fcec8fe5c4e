// SPDX-License-Identifier: MIT
// The growable array: capacity steps, entry access, freeing entries, failures.
#include <gtest/gtest.h>

#include <functional>

#include "mossel/mossel_array.h"
#include "mossel_test_entry.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"

namespace {

// Checks an array of entry pointers that grows in steps of 16 slots, reading its counts and
// storage directly. The fixture supplies an empty array and append fills it. The array does not
// own its entries: they are released only through a free function passed to the call, here
// test_entry_free, which records the ids it is given in the shared calls object. SetUp clears that
// record, so a test sees its own frees. Refusals and injected allocation failures are checked by
// return value, error and unchanged array.
struct MosselArray : testing::Test {
    mossel_array *array = nullptr;
    test_entry entries[5] = {{0}, {1}, {2}, {3}, {4}};

    void SetUp() override {
        calls.clear();
        ASSERT_EQ(mossel_array_initialize(&array, 0, nullptr), 1);
    }
    // Passes no free function because the entries belong to the fixture or to the test's stack. A
    // test may free the array itself, since a pointer that holds null is accepted.
    void TearDown() override { mossel_array_free(&array, nullptr, nullptr); }

    // A failed ASSERT here returns from this helper and not from the test, which goes on with the
    // entry missing.
    void append(test_entry *entry) {
        int32_t index = -1;
        ASSERT_EQ(mossel_array_append_entry(array, &index, entry, nullptr), 1);
    }
};

TEST_F(MosselArray, CapacityIsTheCountRoundedDownTo16Plus16) {
    // The count is rounded down to a multiple of 16 and 16 is added: 15 gives 0 + 16 = 16, while
    // 16 gives 16 + 16 = 32. A new array thus has at least one spare slot.
    const struct {
        int32_t number_of_entries;
        int32_t capacity;
    } cases[] = {{0, 16}, {5, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}};
    for (const auto &test : cases) {
        mossel_array *created = nullptr;
        ASSERT_EQ(mossel_array_initialize(&created, test.number_of_entries, nullptr), 1);
        EXPECT_EQ(created->number_of_allocated_entries, test.capacity) << test.number_of_entries;
        EXPECT_EQ(created->number_of_entries, test.number_of_entries);
        // Runs to the capacity and not just to the count, so the spare slots have to be null as
        // well.
        for (int32_t index = 0; index < test.capacity; index++)
            EXPECT_EQ(created->entries[index], nullptr);
        EXPECT_EQ(mossel_array_free(&created, nullptr, nullptr), 1);
    }
}

TEST_F(MosselArray, InitializedEntriesReadAsNull) {
    mossel_array *created = nullptr;
    ASSERT_EQ(mossel_array_initialize(&created, 5, nullptr), 1);
    for (int32_t index = 0; index < 5; index++) {
        // Starts as a real entry, so the null seen afterwards must have been written by the call.
        test_entry *entry = &entries[0];
        EXPECT_EQ(mossel_array_get_entry_by_index(created, index, &entry, nullptr), 1);
        EXPECT_EQ(entry, nullptr);
    }
    mossel_array_free(&created, nullptr, nullptr);
}

TEST_F(MosselArray, AppendGrowsBy16SlotsOnThe17thAnd33rdEntry) {
    test_entry many[48];
    for (int32_t count = 1; count <= 48; count++) {
        int32_t index = -1;
        ASSERT_EQ(mossel_array_append_entry(array, &index, &many[count - 1], nullptr), 1);
        EXPECT_EQ(index, count - 1);
        EXPECT_EQ(array->number_of_entries, count);
        // Append grows when no slot is free, so 16 entries still fit in 16 slots, although
        // initializing with a count of 16 reserves 32. The 17th entry makes it 16 + 16 = 32 and
        // the 33rd makes it 32 + 16 = 48.
        EXPECT_EQ(array->number_of_allocated_entries, count <= 16   ? 16
                                                      : count <= 32 ? 32
                                                                    : 48)
            << "after append " << count;
    }
    // Growing keeps every entry in its place.
    for (int32_t index = 0; index < 48; index++) {
        test_entry *entry = nullptr;
        ASSERT_EQ(mossel_array_get_entry_by_index(array, index, &entry, nullptr), 1);
        EXPECT_EQ(entry, &many[index]);
    }
}

TEST_F(MosselArray, EmptyKeepsTheStorageSoAppendingDoesNotReallocate) {
    test_entry many[32];
    // 17 entries are enough to force one growth, to 32 slots.
    for (int32_t index = 0; index < 17; index++)
        append(&many[index]);
    void **storage = array->entries;
    ASSERT_EQ(mossel_array_empty(array, nullptr, nullptr), 1);
    EXPECT_EQ(array->number_of_entries, 0);
    EXPECT_EQ(array->number_of_allocated_entries, 32);

    tesk_memory_fail_at(1); // any allocation from here on would fail
    // Exactly fills the 32 slots that were kept; a 33rd append would have to allocate.
    for (int32_t index = 0; index < 32; index++)
        append(&many[index]);
    EXPECT_FALSE(tesk_memory_failure_injected());
    // Switches the injection off so that later allocations work again.
    tesk_memory_fail_at(0);
    EXPECT_EQ(array->entries, storage);
    EXPECT_EQ(array->number_of_allocated_entries, 32);
}

TEST_F(MosselArray, SetOverwritesWithoutFreeing) {
    append(&entries[0]);
    append(&entries[1]);
    EXPECT_EQ(mossel_array_set_entry_by_index(array, 0, &entries[2], nullptr), 1);
    // Null is a valid entry: the slot still counts, so the number of entries stays 2. Whoever
    // overwrites a slot remains responsible for the old entry.
    EXPECT_EQ(mossel_array_set_entry_by_index(array, 1, nullptr, nullptr), 1);
    test_entry *entry = nullptr;
    ASSERT_EQ(mossel_array_get_entry_by_index(array, 0, &entry, nullptr), 1);
    EXPECT_EQ(entry, &entries[2]);
    int32_t count = 0;
    ASSERT_EQ(mossel_array_get_number_of_entries(array, &count, nullptr), 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(calls.freed.empty());
}

TEST_F(MosselArray, ResizeGrowsWithNullEntriesAndShrinksThroughTheFreeFunction) {
    append(&entries[0]);
    // Growing from 1 to 20 entries needs no free function, since none is dropped. The capacity
    // follows the same rule as initialize: 16 + 16 = 32.
    ASSERT_EQ(mossel_internal_array_resize(array, 20, nullptr, nullptr), 1);
    EXPECT_EQ(array->number_of_entries, 20);
    EXPECT_EQ(array->number_of_allocated_entries, 32);
    EXPECT_EQ(array->entries[0], &entries[0]);
    for (int32_t index = 1; index < 32; index++)
        EXPECT_EQ(array->entries[index], nullptr);
    ASSERT_EQ(mossel_array_set_entry_by_index(array, 3, &entries[3], nullptr), 1);
    ASSERT_EQ(mossel_array_set_entry_by_index(array, 19, &entries[4], nullptr), 1);

    // Drops slots 2 to 19. Slots 3 and 19 hold the entries with ids 3 and 4 and the others are
    // null, which are skipped, so the free function sees two entries, in slot order.
    ASSERT_EQ(mossel_internal_array_resize(array, 2, test_entry_free, nullptr), 1);
    EXPECT_EQ(array->number_of_entries, 2);
    EXPECT_EQ(array->number_of_allocated_entries, 32); // storage never shrinks
    EXPECT_EQ(calls.freed, (std::vector<int>{3, 4}));
    // Dropped slots are nulled, so a freed entry cannot reappear when the count grows again within
    // the same storage.
    EXPECT_EQ(array->entries[3], nullptr);
    EXPECT_EQ(array->entries[19], nullptr);
    EXPECT_EQ(array->entries[0], &entries[0]);
}

// Entries 1 and 3 fail to be freed; slot 2 holds null and is skipped.
TEST_F(MosselArray, FailingEntryFreeStillNullsEverySlotAndReportsEachIndex) {
    const struct {
        const char *name;
        // Takes the address of the array pointer so that both calls fit one signature: free needs
        // it to null the pointer, while empty uses just the array.
        std::function<int(mossel_array **, tesk_error **)> release;
        const char *last_message;
    } cases[] = {
        {"free",
         [](mossel_array **a, tesk_error **e) { return mossel_array_free(a, test_entry_free, e); },
         "mossel_array_free: unable to clear array."},
        {"empty",
         [](mossel_array **a, tesk_error **e) {
             return mossel_array_empty(*a, test_entry_free, e);
         },
         "mossel_array_empty: unable to clear array."},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        test_entry failing[4] = {{10}, {11, true}, {12}, {13, true}};
        mossel_array *filled = nullptr;
        ASSERT_EQ(mossel_array_initialize(&filled, 0, nullptr), 1);
        // Slot 4 holds id 12, after the last failing entry, so the test shows that freeing goes on
        // past a failure. The cast gives the list a single element type, which nullptr alone would
        // not.
        for (test_entry *entry : {&failing[0], &failing[1], static_cast<test_entry *>(nullptr),
                                  &failing[3], &failing[2]}) {
            int32_t index = 0;
            ASSERT_EQ(mossel_array_append_entry(filled, &index, entry, nullptr), 1);
        }
        mossel_array *kept = filled;
        scoped_error error;
        EXPECT_EQ(test.release(&filled, &error), -1);
        EXPECT_EQ(calls.freed, (std::vector<int>{10, 11, 13, 12}));
        // A failing slot adds two lines, one with the entry's id and one with its slot: id 11 is
        // in slot 1 and id 13 in slot 3. The outer function then adds a single line for the whole
        // run.
        EXPECT_EQ(error_backtrace(error.get()),
                  std::string("test_entry_free: unable to free entry 11.\n"
                              "mossel_internal_array_clear: unable to free array entry: 1.\n"
                              "test_entry_free: unable to free entry 13.\n"
                              "mossel_internal_array_clear: unable to free array entry: 3.\n") +
                      test.last_message);
        // Free lets go of the array and nulls the pointer even when it returns -1, so the checks
        // below apply to empty.
        if (filled == nullptr) continue; // free released the array
        EXPECT_EQ(filled, kept);
        EXPECT_EQ(filled->number_of_entries, 0);
        for (int32_t index = 0; index < filled->number_of_allocated_entries; index++)
            EXPECT_EQ(filled->entries[index], nullptr);
        mossel_array_free(&filled, nullptr, nullptr);
    }
}

TEST_F(MosselArray, ShrinkingResizeReportsAFailingFreeAndStillShrinks) {
    test_entry failing{7, true};
    append(&entries[0]);
    append(&failing);
    scoped_error error;
    // A result of -1 does not mean that nothing happened: the count still drops to 0 and the slots
    // are nulled, so the call cannot be repeated to free the failed entry.
    EXPECT_EQ(mossel_internal_array_resize(array, 0, test_entry_free, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()),
              "test_entry_free: unable to free entry 7.\n"
              "mossel_internal_array_resize: unable to free array entry: 1.");
    EXPECT_EQ(array->number_of_entries, 0);
    EXPECT_EQ(array->entries[1], nullptr);
}

TEST_F(MosselArray, FreeWithoutFreeFunctionDropsTheEntries) {
    append(&entries[0]);
    EXPECT_EQ(mossel_array_free(&array, nullptr, nullptr), 1);
    EXPECT_EQ(array, nullptr);
    EXPECT_TRUE(calls.freed.empty());
    EXPECT_EQ(mossel_array_free(&array, nullptr, nullptr), 1); // holds null now
}

TEST_F(MosselArray, RefusedArguments) {
    append(&entries[0]);
    append(&entries[1]);
    // Has entries by its count but no storage, so index 0 passes as in range and the missing
    // storage is what gets refused.
    mossel_array without_storage{16, 2, nullptr};
    void *entry = nullptr;
    int32_t value = 0;
    // Each row pairs a call with the domain, code and backtrace it must give. In the last row the
    // count is already 2, so resizing to 2 drops nothing, yet a null free function is refused;
    // growing, as to 20 above, works without one.
    const struct {
        std::function<int(tesk_error **)> call;
        expected_error expected;
    } cases[] = {
        {[](tesk_error **e) { return mossel_array_initialize(nullptr, 0, e); },
         {'a', 1, "mossel_array_initialize: invalid array."}},
        {[&](tesk_error **e) { return mossel_array_initialize(&array, 0, e); },
         {'r', 2, "mossel_array_initialize: invalid array value already set."}},
        {[](tesk_error **e) {
             // A null pointer of its own, so the count is refused and not an array that is already
             // set.
             mossel_array *created = nullptr;
             return mossel_array_initialize(&created, -1, e);
         },
         {'a', 2, "mossel_array_initialize: invalid number of entries value less than zero."}},
        {[](tesk_error **e) {
             mossel_array *created = nullptr;
             // 2147483632 is a multiple of 16, so adding 16 gives 2147483648, one more than an
             // int32_t can hold.
             return mossel_array_initialize(&created, 2147483632, e);
         },
         {'r', 13,
          "mossel_array_initialize: invalid number of allocated entries value exceeds maximum."}},
        {[](tesk_error **e) { return mossel_array_free(nullptr, nullptr, e); },
         {'a', 1, "mossel_array_free: invalid array."}},
        {[](tesk_error **e) { return mossel_array_empty(nullptr, nullptr, e); },
         {'a', 1, "mossel_array_empty: invalid array."}},
        {[&](tesk_error **e) { return mossel_array_get_number_of_entries(nullptr, &value, e); },
         {'a', 1, "mossel_array_get_number_of_entries: invalid array."}},
        {[&](tesk_error **e) { return mossel_array_get_number_of_entries(array, nullptr, e); },
         {'a', 1, "mossel_array_get_number_of_entries: invalid number of entries."}},
        {[&](tesk_error **e) { return mossel_array_get_entry_by_index(nullptr, 0, &entry, e); },
         {'a', 1, "mossel_array_get_entry_by_index: invalid array."}},
        {[&](tesk_error **e) {
             return mossel_array_get_entry_by_index(&without_storage, 0, &entry, e);
         },
         {'r', 1, "mossel_array_get_entry_by_index: invalid array - missing entries."}},
        {[&](tesk_error **e) { return mossel_array_get_entry_by_index(array, -1, &entry, e); },
         {'a', 7, "mossel_array_get_entry_by_index: invalid entry index value out of bounds."}},
        {[&](tesk_error **e) { return mossel_array_get_entry_by_index(array, 2, &entry, e); },
         {'a', 7, "mossel_array_get_entry_by_index: invalid entry index value out of bounds."}},
        {[&](tesk_error **e) { return mossel_array_get_entry_by_index(array, 0, nullptr, e); },
         {'a', 1, "mossel_array_get_entry_by_index: invalid entry."}},
        {[&](tesk_error **e) { return mossel_array_set_entry_by_index(nullptr, 0, entry, e); },
         {'a', 1, "mossel_array_set_entry_by_index: invalid array."}},
        {[&](tesk_error **e) {
             return mossel_array_set_entry_by_index(&without_storage, 0, entry, e);
         },
         {'r', 1, "mossel_array_set_entry_by_index: invalid array - missing entries."}},
        {[&](tesk_error **e) { return mossel_array_set_entry_by_index(array, -1, entry, e); },
         {'a', 7, "mossel_array_set_entry_by_index: invalid entry index value out of bounds."}},
        {[&](tesk_error **e) { return mossel_array_set_entry_by_index(array, 2, entry, e); },
         {'a', 7, "mossel_array_set_entry_by_index: invalid entry index value out of bounds."}},
        {[&](tesk_error **e) { return mossel_array_append_entry(nullptr, &value, entry, e); },
         {'a', 1, "mossel_array_append_entry: invalid array."}},
        {[&](tesk_error **e) { return mossel_array_append_entry(array, nullptr, entry, e); },
         {'a', 1, "mossel_array_append_entry: invalid entry index."}},
        {[](tesk_error **e) { return mossel_internal_array_clear(nullptr, nullptr, e); },
         {'a', 1, "mossel_internal_array_clear: invalid array."}},
        {[](tesk_error **e) { return mossel_internal_array_resize(nullptr, 0, nullptr, e); },
         {'a', 1, "mossel_internal_array_resize: invalid array."}},
        {[&](tesk_error **e) { return mossel_internal_array_resize(array, -1, nullptr, e); },
         {'a', 2, "mossel_internal_array_resize: invalid number of entries value less than zero."}},
        {[&](tesk_error **e) {
             return mossel_internal_array_resize(array, 2147483632, nullptr, e);
         },
         {'r', 13,
          "mossel_internal_array_resize: invalid number of allocated entries value exceeds "
          "maximum."}},
        {[&](tesk_error **e) { return mossel_internal_array_resize(array, 2, nullptr, e); },
         {'a', 1, "mossel_internal_array_resize: invalid entry free function."}},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(&error), -1) << test.expected.backtrace;
        // Stops here on a missing error because the next lines read through the pointer.
        ASSERT_NE(error.get(), nullptr) << test.expected.backtrace;
        EXPECT_EQ(error.get()->domain, test.expected.domain) << test.expected.backtrace;
        EXPECT_EQ(error.get()->code, test.expected.code) << test.expected.backtrace;
        EXPECT_EQ(error_backtrace(error.get()), test.expected.backtrace);
    }
    // None of the refusals changed the array.
    EXPECT_EQ(array->number_of_entries, 2);
    EXPECT_EQ(array->entries[0], &entries[0]);
    EXPECT_EQ(array->entries[1], &entries[1]);
}

TEST_F(MosselArray, AppendThatCannotGrowLeavesTheArrayAsItWas) {
    test_entry many[17];
    // Fills the 16 slots, so that the next append has to allocate.
    for (int32_t index = 0; index < 16; index++)
        append(&many[index]);
    void **storage = array->entries;
    tesk_memory_fail_at(1);
    scoped_error error;
    int32_t index = -1;
    // The index is written although the append fails, so a caller has to go by the return value
    // and not by the index.
    EXPECT_EQ(mossel_array_append_entry(array, &index, &many[16], &error), -1);
    tesk_memory_fail_at(0);
    EXPECT_EQ(index, 16); // the would-be index
    EXPECT_EQ(error.get()->domain, 'm');
    EXPECT_EQ(error.get()->code, 1);
    EXPECT_EQ(error_backtrace(error.get()),
              "mossel_internal_array_resize: unable to resize array entries.\n"
              "mossel_array_append_entry: unable to resize array.");
    // The old storage stays in use after the failed growth, so the 16 entries remain reachable.
    EXPECT_EQ(array->entries, storage);
    EXPECT_EQ(array->number_of_entries, 16);
    EXPECT_EQ(array->number_of_allocated_entries, 16);
}

TEST(MosselArrayAllocation, EveryFailureIsAMemoryErrorAndLeaksNothing) {
    test_entry many[17];
    // The body may run several times, so the array and the error are local and start empty on each
    // run; it returns whether it got through without a failure.
    const int allocations = for_each_allocation_failure([&] {
        mossel_array *array = nullptr;
        scoped_error error;
        bool succeeded = mossel_array_initialize(&array, 0, &error) == 1;
        if (!succeeded) {
            EXPECT_EQ(array, nullptr);
            const std::string backtrace = error_backtrace(error.get());
            // Initialize makes two allocations, the record and then its storage, and either may be
            // the one that fails.
            EXPECT_TRUE(backtrace == "mossel_array_initialize: unable to create array." ||
                        backtrace == "mossel_array_initialize: unable to create array entries.")
                << backtrace;
        }
        // Testing succeeded first skips the loop when there is no array and stops it at the first
        // failed append, so the error is not passed to a further call.
        for (int32_t index = 0; succeeded && index < 17; index++) {
            int32_t appended = 0;
            succeeded = mossel_array_append_entry(array, &appended, &many[index], &error) == 1;
        }
        if (error.get() != nullptr) {
            EXPECT_EQ(error.get()->domain, 'm');
            EXPECT_EQ(error.get()->code, 1);
        }
        // Runs after success and failure alike: it accepts the null left by a failed initialize
        // and otherwise releases the array, which a failed append leaves intact.
        mossel_array_free(&array, nullptr, nullptr);
        return succeeded;
    });
    EXPECT_EQ(allocations, 3); // record, storage, growth on the 17th append
}

} // namespace
