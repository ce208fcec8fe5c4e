// SPDX-License-Identifier: MIT
// The doubly linked list and its elements: linking, unlinking, freeing values.
#include <gtest/gtest.h>

#include <functional>

#include "mossel/mossel_list.h"
#include "mossel_test_entry.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"

namespace {

// Exercises a doubly linked list both through its calls and by reading its fields directly. The
// fixture provides an empty list and four entries; make_element wraps an entry in an unlinked
// element, prepending hands that element to the list, and ids walks the result while checking
// links, ends and count. Values freed through test_entry_free are recorded in the shared calls
// object, which SetUp clears so that a test sees its own frees. Calls return 1 on success and -1
// on failure, and failures are compared by domain, code and backtrace text.
struct MosselList : testing::Test {
    mossel_list *list = nullptr;
    test_entry values[4] = {{0}, {1}, {2}, {3}};

    void SetUp() override {
        calls.clear();
        // initialize refuses a handle that is not null, which is why list starts as nullptr.
        // ASSERT keeps the test body from running with a null list.
        ASSERT_EQ(mossel_list_initialize(&list, nullptr), 1);
    }
    // No free function is passed, so the elements go and the fixture's entries are left alone. The
    // result must be 1 even after a test that freed the list itself, because freeing a handle that
    // holds null succeeds.
    void TearDown() override { EXPECT_EQ(mossel_list_free(&list, nullptr, nullptr), 1); }

    // A new unlinked element holding value.
    mossel_list_element *make_element(test_entry *value) {
        // EXPECT is used because ASSERT needs a function returning void. The caller owns the
        // element until it is prepended and must free it if that does not happen. value may be
        // null.
        mossel_list_element *element = nullptr;
        EXPECT_EQ(mossel_list_element_initialize(&element, nullptr), 1);
        EXPECT_EQ(mossel_list_element_set_value(element, value, nullptr), 1);
        return element;
    }

    // The values front to back, checking the backward links and the ends on the way.
    std::vector<int> ids() {
        // The walk follows next_element and compares previous_element with the element visited
        // before, so a link updated in one direction alone is noticed. With 0 and 1 linked,
        // element 1 must point back to element 0 and last_element must be element 1. On an empty
        // list previous stays null, and so must last_element. Values are dereferenced, so linked
        // elements must hold an entry.
        std::vector<int> found;
        mossel_list_element *previous = nullptr;
        for (mossel_list_element *element = list->first_element; element != nullptr;
             element = element->next_element) {
            EXPECT_EQ(element->previous_element, previous);
            found.push_back(static_cast<test_entry *>(element->value)->id);
            previous = element;
        }
        EXPECT_EQ(list->last_element, previous);
        EXPECT_EQ(list->number_of_elements, static_cast<int32_t>(found.size()));
        return found;
    }
};

TEST_F(MosselList, PrependLinksAtTheFront) {
    // Entry 1 goes in first, so that prepending entry 0 afterwards gives the order 0, 1. While one
    // element is linked, both ends must be that element.
    mossel_list_element *first = make_element(&values[1]);
    ASSERT_EQ(mossel_list_prepend_element(list, first, nullptr), 1);
    EXPECT_EQ(list->first_element, first);
    EXPECT_EQ(list->last_element, first);
    EXPECT_EQ(ids(), (std::vector<int>{1}));

    ASSERT_EQ(mossel_list_prepend_element(list, make_element(&values[0]), nullptr), 1);
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
    mossel_list_element *element = nullptr;
    ASSERT_EQ(mossel_list_get_last_element(list, &element, nullptr), 1);
    EXPECT_EQ(element, first);
    ASSERT_EQ(mossel_list_get_first_element(list, &element, nullptr), 1);
    test_entry *value = nullptr;
    ASSERT_EQ(mossel_list_element_get_value(element, &value, nullptr), 1);
    EXPECT_EQ(value, &values[0]);
}

TEST_F(MosselList, GetFirstElementOfAnEmptyListGivesNull) {
    mossel_list_element *element = make_element(nullptr);
    // found starts as a non-null pointer: a getter that reported success without writing its
    // output would leave element in it and fail the null check.
    mossel_list_element *found = element;
    EXPECT_EQ(mossel_list_get_first_element(list, &found, nullptr), 1);
    EXPECT_EQ(found, nullptr);
    found = element;
    EXPECT_EQ(mossel_list_get_last_element(list, &found, nullptr), 1);
    EXPECT_EQ(found, nullptr);
    mossel_list_element_free(&element, nullptr, nullptr);
}

TEST_F(MosselList, RemoveUnlinksFromAnyPosition) {
    // The rows cover the front, which has no previous element, the middle, which has both
    // neighbours, and the back, which has no next one. Removing 1 from 0, 1, 2 must join 0 and 2
    // in both directions, which ids checks.
    const struct {
        int removed; // id of the element to remove from 0, 1, 2
        std::vector<int> remaining;
    } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.removed);
        mossel_list_element *elements[3];
        for (int id = 2; id >= 0; id--) {
            elements[id] = make_element(&values[id]);
            ASSERT_EQ(mossel_list_prepend_element(list, elements[id], nullptr), 1);
        }
        mossel_list_element *removed = elements[test.removed];
        ASSERT_EQ(mossel_list_remove_element(list, removed, nullptr), 1);
        EXPECT_EQ(ids(), test.remaining);
        // The cleared links are what allow the element to be freed below, since an element that is
        // still linked is refused.
        EXPECT_EQ(removed->previous_element, nullptr);
        EXPECT_EQ(removed->next_element, nullptr);
        EXPECT_EQ(removed->value, &values[test.removed]); // keeps its value
        EXPECT_EQ(mossel_list_element_free(&removed, nullptr, nullptr), 1);
        ASSERT_EQ(mossel_internal_list_empty(list, nullptr, nullptr), 1);
        EXPECT_EQ(ids(), std::vector<int>{});
    }
}

TEST_F(MosselList, RemovingTheOnlyElementLeavesBothEndsNull) {
    mossel_list_element *element = make_element(&values[0]);
    ASSERT_EQ(mossel_list_prepend_element(list, element, nullptr), 1);
    ASSERT_EQ(mossel_list_remove_element(list, element, nullptr), 1);
    EXPECT_EQ(list->first_element, nullptr);
    EXPECT_EQ(list->last_element, nullptr);
    EXPECT_EQ(list->number_of_elements, 0);
    EXPECT_EQ(element->value, &values[0]);
    mossel_list_element_free(&element, nullptr, nullptr);
}

TEST_F(MosselList, ALinkedElementIsNotFreed) {
    // second ends up at the back, with a previous element but no next one, so a single link is
    // enough for the free to be refused.
    mossel_list_element *second = make_element(&values[1]);
    ASSERT_EQ(mossel_list_prepend_element(list, second, nullptr), 1);
    ASSERT_EQ(mossel_list_prepend_element(list, make_element(&values[0]), nullptr), 1);
    mossel_list_element *kept = second;
    scoped_error error;
    // The refusal has to come before the value is touched: test_entry_free is supplied, yet
    // calls.freed stays empty, the handle is kept and both elements remain linked.
    EXPECT_EQ(mossel_list_element_free(&second, test_entry_free, &error), -1);
    EXPECT_EQ(error.get()->domain, 'r');
    EXPECT_EQ(error.get()->code, 2);
    EXPECT_EQ(error_backtrace(error.get()),
              "mossel_list_element_free: list element part of a list.");
    EXPECT_EQ(second, kept);
    EXPECT_TRUE(calls.freed.empty());
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(MosselList, FreeFreesEveryValueAndReportsAFailingOne) {
    // Entry 1 has 2 and 3 behind it, so their ids in calls.freed show that freeing goes on past a
    // failure.
    values[1].fail_free = true;
    for (int id = 3; id >= 0; id--)
        ASSERT_EQ(mossel_list_prepend_element(list, make_element(&values[id]), nullptr), 1);
    scoped_error error;
    // The list is gone and its handle null even though the result is -1, so a failure here does
    // not mean that the list can still be used.
    EXPECT_EQ(mossel_list_free(&list, test_entry_free, &error), -1);
    EXPECT_EQ(list, nullptr);
    // The elements after the failing one are freed as well (the sanitizer
    // build reports any element left behind).
    EXPECT_EQ(calls.freed, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(error.get()->domain, 'r');
    EXPECT_EQ(error.get()->code, 5);
    // The backtrace runs from the innermost failure outwards. The number after "list element" is a
    // position, which equals the entry's id here because the ids run from 0 in list order.
    EXPECT_EQ(error_backtrace(error.get()), "test_entry_free: unable to free entry 1.\n"
                                            "mossel_list_element_free: unable to free value.\n"
                                            "mossel_internal_list_empty: unable to free list "
                                            "element: 1.\n"
                                            "mossel_list_free: unable to empty list.");
}

TEST_F(MosselList, EmptyStopsAtTheFirstFailureAndKeepsTheRest) {
    values[1].fail_free = true;
    for (int id = 2; id >= 0; id--)
        ASSERT_EQ(mossel_list_prepend_element(list, make_element(&values[id]), nullptr), 1);
    scoped_error error;
    EXPECT_EQ(mossel_internal_list_empty(list, test_entry_free, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "test_entry_free: unable to free entry 1.\n"
                                            "mossel_list_element_free: unable to free value.\n"
                                            "mossel_internal_list_empty: unable to free list "
                                            "element: 1.");
    // Id 1 is recorded although its free failed, so calls.freed lists attempts and not successes.
    EXPECT_EQ(calls.freed, (std::vector<int>{0, 1}));
    // The failing element has left the list, so a second empty goes on with entry 2 instead of
    // failing on entry 1 again.
    EXPECT_EQ(ids(), (std::vector<int>{2}));
    ASSERT_EQ(mossel_internal_list_empty(list, test_entry_free, nullptr), 1);
    EXPECT_EQ(ids(), std::vector<int>{});
}

TEST_F(MosselList, ElementAccessors) {
    mossel_list_element *element = make_element(&values[0]);
    mossel_list_element *previous = make_element(nullptr);
    mossel_list_element *next = make_element(nullptr);
    EXPECT_EQ(mossel_list_element_set_elements(element, previous, next, nullptr), 1);
    mossel_list_element *got_previous = nullptr;
    mossel_list_element *got_next = nullptr;
    EXPECT_EQ(mossel_list_element_get_elements(element, &got_previous, &got_next, nullptr), 1);
    EXPECT_EQ(got_previous, previous);
    EXPECT_EQ(got_next, next);
    // The neighbours are stored the other way round, so pointers left over from set_elements or
    // from the earlier getter would fail the checks below.
    EXPECT_EQ(mossel_list_element_set_previous_element(element, next, nullptr), 1);
    EXPECT_EQ(mossel_list_element_set_next_element(element, previous, nullptr), 1);
    EXPECT_EQ(mossel_list_element_get_previous_element(element, &got_previous, nullptr), 1);
    EXPECT_EQ(mossel_list_element_get_next_element(element, &got_next, nullptr), 1);
    EXPECT_EQ(got_previous, next);
    EXPECT_EQ(got_next, previous);
    void *value = nullptr;
    EXPECT_EQ(mossel_list_element_get_value(element, &value, nullptr), 1);
    EXPECT_EQ(value, &values[0]);

    // A linked element is refused by free, so its links have to be null first.
    EXPECT_EQ(mossel_list_element_set_elements(element, nullptr, nullptr, nullptr), 1);
    // Frees the value through the function as well as the element, and clears the handle. The
    // second free below is therefore given a null element and still succeeds.
    EXPECT_EQ(mossel_list_element_free(&element, test_entry_free, nullptr), 1);
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(calls.freed, (std::vector<int>{0}));
    EXPECT_EQ(mossel_list_element_free(&element, test_entry_free, nullptr), 1); // holds null
    mossel_list_element_free(&previous, nullptr, nullptr);
    mossel_list_element_free(&next, nullptr, nullptr);
}

TEST_F(MosselList, RefusedArguments) {
    mossel_list_element *element = make_element(nullptr);
    mossel_list_element *other = nullptr;
    void *value = nullptr;
    // Rows pair a call with the error it must give. In this table a null list, element or output
    // pointer gives domain 'a' with code 1, and a handle that already holds an object gives 'r'
    // with code 2. The other arguments are acceptable, so one reason for refusal is tested at a
    // time.
    const struct {
        std::function<int(tesk_error **)> call;
        expected_error expected;
    } cases[] = {
        {[](tesk_error **e) { return mossel_list_initialize(nullptr, e); },
         {'a', 1, "mossel_list_initialize: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_initialize(&list, e); },
         {'r', 2, "mossel_list_initialize: invalid list value already set."}},
        {[](tesk_error **e) { return mossel_list_free(nullptr, nullptr, e); },
         {'a', 1, "mossel_list_free: invalid list."}},
        {[](tesk_error **e) { return mossel_internal_list_empty(nullptr, nullptr, e); },
         {'a', 1, "mossel_internal_list_empty: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_get_first_element(nullptr, &other, e); },
         {'a', 1, "mossel_list_get_first_element: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_get_first_element(list, nullptr, e); },
         {'a', 1, "mossel_list_get_first_element: invalid element."}},
        {[&](tesk_error **e) { return mossel_list_get_last_element(nullptr, &other, e); },
         {'a', 1, "mossel_list_get_last_element: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_get_last_element(list, nullptr, e); },
         {'a', 1, "mossel_list_get_last_element: invalid element."}},
        {[&](tesk_error **e) {
             return mossel_internal_list_set_first_element(nullptr, element, e);
         },
         {'a', 1, "mossel_internal_list_set_first_element: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_prepend_element(nullptr, element, e); },
         {'a', 1, "mossel_list_prepend_element: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_prepend_element(list, nullptr, e); },
         {'a', 1, "mossel_list_prepend_element: invalid list element."}},
        {[&](tesk_error **e) { return mossel_list_remove_element(nullptr, element, e); },
         {'a', 1, "mossel_list_remove_element: invalid list."}},
        {[&](tesk_error **e) { return mossel_list_remove_element(list, nullptr, e); },
         {'a', 1, "mossel_list_remove_element: invalid list element."}},
        {[](tesk_error **e) { return mossel_list_element_initialize(nullptr, e); },
         {'a', 1, "mossel_list_element_initialize: invalid list element."}},
        {[&](tesk_error **e) { return mossel_list_element_initialize(&element, e); },
         {'r', 2, "mossel_list_element_initialize: invalid element value already set."}},
        {[](tesk_error **e) { return mossel_list_element_free(nullptr, nullptr, e); },
         {'a', 1, "mossel_list_element_free: invalid list element."}},
        {[&](tesk_error **e) { return mossel_list_element_get_value(nullptr, &value, e); },
         {'a', 1, "mossel_list_element_get_value: invalid list element."}},
        {[&](tesk_error **e) {
             // get_value is called with test_entry ** as well as void ** in these tests, so the
             // cast states which pointer type the null stands for.
             return mossel_list_element_get_value(element, static_cast<void **>(nullptr), e);
         },
         {'a', 1, "mossel_list_element_get_value: invalid value."}},
        {[&](tesk_error **e) { return mossel_list_element_set_value(nullptr, value, e); },
         {'a', 1, "mossel_list_element_set_value: invalid list element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_get_previous_element(nullptr, &other, e);
         },
         {'a', 1, "mossel_list_element_get_previous_element: invalid list element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_get_previous_element(element, nullptr, e);
         },
         {'a', 1, "mossel_list_element_get_previous_element: invalid previous element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_set_previous_element(nullptr, other, e);
         },
         {'a', 1, "mossel_list_element_set_previous_element: invalid list element."}},
        {[&](tesk_error **e) { return mossel_list_element_get_next_element(nullptr, &other, e); },
         {'a', 1, "mossel_list_element_get_next_element: invalid list element."}},
        {[&](tesk_error **e) { return mossel_list_element_get_next_element(element, nullptr, e); },
         {'a', 1, "mossel_list_element_get_next_element: invalid next element."}},
        {[&](tesk_error **e) { return mossel_list_element_set_next_element(nullptr, other, e); },
         {'a', 1, "mossel_list_element_set_next_element: invalid list element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_get_elements(nullptr, &other, &other, e);
         },
         {'a', 1, "mossel_list_element_get_elements: invalid list element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_get_elements(element, nullptr, &other, e);
         },
         {'a', 1, "mossel_list_element_get_elements: invalid previous element."}},
        {[&](tesk_error **e) {
             return mossel_list_element_get_elements(element, &other, nullptr, e);
         },
         {'a', 1, "mossel_list_element_get_elements: invalid next element."}},
        {[&](tesk_error **e) { return mossel_list_element_set_elements(nullptr, other, other, e); },
         {'a', 1, "mossel_list_element_set_elements: invalid list element."}},
    };
    for (const auto &test : cases) {
        // A fresh error per row, as the backtrace must hold the message of this call alone.
        scoped_error error;
        EXPECT_EQ(test.call(&error), -1) << test.expected.backtrace;
        ASSERT_NE(error.get(), nullptr) << test.expected.backtrace;
        EXPECT_EQ(error.get()->domain, test.expected.domain) << test.expected.backtrace;
        EXPECT_EQ(error.get()->code, test.expected.code) << test.expected.backtrace;
        EXPECT_EQ(error_backtrace(error.get()), test.expected.backtrace);
    }
    mossel_list_element_free(&element, nullptr, nullptr);
}

TEST(MosselListAllocation, EveryFailureIsAMemoryErrorAndLeaksNothing) {
    const int allocations = for_each_allocation_failure([] {
        mossel_list *list = nullptr;
        mossel_list_element *element = nullptr;
        scoped_error error;
        // The chain stops at the first failure, so the error holds one message and no later call
        // runs with a null list or element.
        bool succeeded = mossel_list_initialize(&list, &error) == 1 &&
                         mossel_list_element_initialize(&element, &error) == 1 &&
                         mossel_list_prepend_element(list, element, &error) == 1;
        if (!succeeded) {
            // Holds for both places of failure: without a list the element is not attempted, and a
            // failed creation leaves the handle null.
            EXPECT_EQ(element, nullptr);
            EXPECT_EQ(error.get()->domain, 'm');
            EXPECT_EQ(error.get()->code, 1);
            const std::string backtrace = error_backtrace(error.get());
            EXPECT_TRUE(backtrace == "mossel_list_initialize: unable to create list." ||
                        backtrace == "mossel_list_element_initialize: unable to create list "
                                     "element.")
                << backtrace;
        }
        // On success the linked element goes with the list. After a failed initialize list is
        // null, which free accepts.
        mossel_list_free(&list, nullptr, nullptr);
        return succeeded;
    });
    // One allocation for the list and one for the element. Linking needs none, which is why no
    // message from prepend is accepted above.
    EXPECT_EQ(allocations, 2);
}

} // namespace
