// SPDX-License-Identifier: MIT
// The range list: placing and merging ranges, their values, freeing, failures.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "mossel/mossel_range_list.h"
#include "mossel_test_entry.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"

namespace {

// Exercises a list of half-open ranges that joins touching or overlapping ranges on insert and can
// carry a caller's value with a range. The tables give ranges as start and end, while the insert
// call takes a start and a size, so the fixture's helpers convert. Storage has three levels: a
// list element holds a range value, which holds the caller's entry. ranges_of reads the ranges
// back while checking the structure, and value_at fetches an entry. Merges and frees of entries
// are recorded in the shared calls object, which must be cleared before its contents are compared.
struct range {
    uint64_t start;
    uint64_t end;
    bool operator==(const range &) const = default;
};

// GoogleTest finds this operator when it prints a failed comparison, so ranges show up as [0,10)
// and not as raw bytes.
std::ostream &operator<<(std::ostream &stream, const range &value) {
    return stream << '[' << value.start << ',' << value.end << ')';
}

// The ranges front to back, checking links, ends, count and sizes on the way.
std::vector<range> ranges_of(const mossel_range_list *list) {
    // The range value of each visited element is dereferenced, so this cannot be used on a list
    // with an element that lacks one. Order and overlap are not checked here; they are left to the
    // comparison with the expected ranges.
    std::vector<range> found;
    mossel_list_element *previous = nullptr;
    for (mossel_list_element *element = list->first_element; element != nullptr;
         element = element->next_element) {
        EXPECT_EQ(element->previous_element, previous);
        const auto *value = static_cast<const mossel_range_list_value *>(element->value);
        EXPECT_EQ(value->size, value->end - value->start);
        found.push_back({value->start, value->end});
        previous = element;
    }
    EXPECT_EQ(list->last_element, previous);
    EXPECT_EQ(list->number_of_elements, static_cast<int32_t>(found.size()));
    return found;
}

// The caller value of the range at position index.
test_entry *value_at(const mossel_range_list *list, int index) {
    // There is no bound check: index must be below the number of elements. The element's value is
    // the range value, whose own value member is the entry given on insert, or null for a range
    // without one.
    mossel_list_element *element = list->first_element;
    while (index-- > 0)
        element = element->next_element;
    return static_cast<test_entry *>(static_cast<mossel_range_list_value *>(element->value)->value);
}

struct MosselRangeList : testing::Test {
    mossel_range_list *list = nullptr;

    void SetUp() override {
        calls.clear();
        ASSERT_EQ(mossel_range_list_initialize(&list, nullptr), 1);
    }
    // Without a free function the entries are left alone. That matters because many of them are
    // locals of the test body, which no longer exist when TearDown runs.
    void TearDown() override { mossel_range_list_free(&list, nullptr, nullptr); }

    // Inserts ranges given as [start, end) without values.
    void insert(std::initializer_list<range> inserted) {
        // The ranges go in one after another, so their order can decide the outcome. A failed
        // ASSERT returns from this helper and not from the test that called it.
        for (const range &value : inserted) {
            ASSERT_EQ(mossel_range_list_insert_range(list, value.start, value.end - value.start,
                                                     nullptr, nullptr, nullptr, nullptr),
                      1)
                << value;
        }
    }

    int insert_value(uint64_t start, uint64_t end, test_entry *value, tesk_error **error,
                     bool with_free = true, bool with_merge = true) {
        // Passing false for a flag hands the list a null function, which lets a test show when
        // that function is needed. The result is returned unchecked so that a test can expect -1.
        mossel_free_function free_function = nullptr;
        if (with_free) free_function = test_entry_free;
        mossel_merge_function merge_function = nullptr;
        if (with_merge) merge_function = test_entry_merge;
        return mossel_range_list_insert_range(list, start, end - start, value, free_function,
                                              merge_function, error);
    }
};

TEST_F(MosselRangeList, PlacingAndMerging) {
    // The walk starts at the front or the back, depending on how the new range compares with half
    // the end of the last one. With [0,10), [40,50), [80,90) that half is 45, so [20,30) is placed
    // walking forwards and [60,70) walking backwards. Two rows named as walking backwards have a
    // start below the half and an end above it: [15,35) against 30 and [5,25) against 21.
    const struct {
        const char *name;
        // Inserted in this order, so later ranges meet the result of earlier ones. In the gap row
        // [0,10) and [10,20) become [0,20), and [30,40) stays apart. Then [20,30) joins the last
        // range to give [20,40), which touches its previous neighbour and ends as [0,40).
        std::vector<range> inserted;
        // Inserting [5,45) into [0,10), [20,30), [40,50) widens the last range to [5,50) and takes
        // in [20,30), while [0,10) stays a range of its own. A range of size 0 is stored when it
        // lies apart, such as [15,15), and dropped when it lies inside another or on its edge. The
        // last row combines the largest start and size; their sum, 2^64 - 2, still fits in
        // uint64_t.
        std::vector<range> expected;
    } cases[] = {
        {"into an empty list", {{0, 10}}, {{0, 10}}},
        {"touching the end merges", {{0, 10}, {10, 20}}, {{0, 20}}},
        {"touching the start merges", {{10, 20}, {0, 10}}, {{0, 20}}},
        {"apart stays apart", {{0, 20}, {30, 40}}, {{0, 20}, {30, 40}}},
        {"filling a gap joins the last range and its previous neighbour",
         {{0, 10}, {10, 20}, {30, 40}, {20, 30}},
         {{0, 40}}},
        {"overlapping the end extends", {{0, 10}, {5, 15}}, {{0, 15}}},
        {"inside changes nothing", {{0, 10}, {2, 8}}, {{0, 10}}},
        {"covering the last range", {{10, 20}, {5, 25}}, {{5, 25}}},
        {"covering the last range reaches its previous neighbour",
         {{0, 10}, {20, 30}, {10, 40}},
         {{0, 40}}},
        {"before every range, walking backwards",
         {{60, 70}, {80, 90}, {50, 55}},
         {{50, 55}, {60, 70}, {80, 90}}},
        {"before every range, walking forwards",
         {{60, 70}, {80, 90}, {10, 15}},
         {{10, 15}, {60, 70}, {80, 90}}},
        {"between ranges, walking forwards",
         {{0, 10}, {40, 50}, {80, 90}, {20, 30}},
         {{0, 10}, {20, 30}, {40, 50}, {80, 90}}},
        {"between ranges, walking backwards",
         {{0, 10}, {40, 50}, {80, 90}, {60, 70}},
         {{0, 10}, {40, 50}, {60, 70}, {80, 90}}},
        {"starting inside a range found walking forwards merges its next neighbour",
         {{0, 10}, {20, 30}, {100, 110}, {5, 25}},
         {{0, 30}, {100, 110}}},
        {"ending inside a range found walking backwards merges its previous neighbour",
         {{0, 10}, {20, 30}, {40, 42}, {5, 25}},
         {{0, 30}, {40, 42}}},
        {"covering a range found walking backwards",
         {{0, 10}, {20, 30}, {50, 60}, {15, 35}},
         {{0, 10}, {15, 35}, {50, 60}}},
        {"only one neighbour is merged",
         {{0, 10}, {20, 30}, {40, 50}, {5, 45}},
         {{0, 10}, {5, 50}}},
        {"size 0 into an empty list", {{5, 5}}, {{5, 5}}},
        {"size 0 apart is stored", {{0, 10}, {20, 20}}, {{0, 10}, {20, 20}}},
        {"size 0 between ranges is stored",
         {{0, 10}, {20, 30}, {15, 15}},
         {{0, 10}, {15, 15}, {20, 30}}},
        {"size 0 inside changes nothing", {{0, 10}, {5, 5}}, {{0, 10}}},
        {"size 0 at the end changes nothing", {{0, 10}, {10, 10}}, {{0, 10}}},
        {"size 0 at the start changes nothing", {{0, 10}, {20, 30}, {20, 20}}, {{0, 10}, {20, 30}}},
        {"at the largest start and size",
         {{INT64_MAX, uint64_t{INT64_MAX} * 2}},
         {{INT64_MAX, uint64_t{INT64_MAX} * 2}}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // insert takes an initializer list, which a vector does not convert to, so the ranges are
        // passed one by one.
        for (const range &value : test.inserted)
            insert({value});
        EXPECT_EQ(ranges_of(list), test.expected);
        // Clears the list for the next row, which also shows that an emptied list can be filled
        // again.
        ASSERT_EQ(mossel_range_list_empty(list, nullptr, nullptr), 1);
        EXPECT_EQ(ranges_of(list), std::vector<range>{});
    }
}

// An element without a range value is a tripwire: a walk that reaches it
// fails, so these inserts succeed only when the walk starts from the side
// that reaches the new range's place first.
TEST_F(MosselRangeList, TheWalkStartsFromTheBackOnlyAboveHalfTheLastEnd) {
    // The last end of 90 gives a half of 45. [65,75) lies above it, so the walk meets [80,90) and
    // then [60,70), and does not get to the element without a value at the front. [12,15) lies
    // below it, so the walk passes [0,10) and stops at [20,30), just before the one in third
    // place.
    const struct {
        const char *name;
        std::vector<std::optional<range>> elements;
        range inserted;
        std::vector<std::optional<range>> expected;
    } cases[] = {
        {"from the back",
         {std::nullopt, range{20, 30}, range{60, 70}, range{80, 90}},
         {65, 75},
         {std::nullopt, range{20, 30}, range{60, 75}, range{80, 90}}},
        {"from the front",
         {range{0, 10}, range{20, 30}, std::nullopt, range{80, 90}},
         {12, 15},
         {range{0, 10}, range{12, 15}, range{20, 30}, std::nullopt, range{80, 90}}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        for (const auto &element : test.elements) {
            // Stays null for a nullopt entry, which is what makes that element the tripwire.
            mossel_range_list_value *value = nullptr;
            if (element) {
                // Allocated by the library and not a local, because the list frees the range
                // values it holds when it is emptied.
                ASSERT_EQ(mossel_range_list_value_initialize(&value, nullptr), 1);
                *value = {element->start, element->end, element->end - element->start, nullptr};
            }
            // Inserting after last_element appends, so the elements keep the order of the table.
            // For the first one last_element is null, which stands for the front.
            ASSERT_EQ(mossel_range_list_insert_value(list, list->last_element, value, nullptr), 1);
        }
        scoped_error error;
        EXPECT_EQ(mossel_range_list_insert_range(list, test.inserted.start,
                                                 test.inserted.end - test.inserted.start, nullptr,
                                                 nullptr, nullptr, &error),
                  1)
            << error_backtrace(error.get());
        // ranges_of would dereference the missing range value, so the elements are read here, with
        // nullopt standing for a null one.
        std::vector<std::optional<range>> found;
        for (mossel_list_element *element = list->first_element; element != nullptr;
             element = element->next_element) {
            const auto *value = static_cast<const mossel_range_list_value *>(element->value);
            found.push_back(value == nullptr ? std::nullopt
                                             : std::optional<range>({value->start, value->end}));
        }
        EXPECT_EQ(found, test.expected);
        ASSERT_EQ(mossel_range_list_empty(list, nullptr, nullptr), 1);
    }
}

TEST_F(MosselRangeList, TooLargeStartOrSizeIsRefusedBeforeAnythingChanges) {
    insert({{0, 10}});
    // Start and size are limited separately, to INT64_MAX each. A row has one of them one too
    // large and the other acceptable, so the message shows which limit was hit.
    const struct {
        uint64_t start;
        uint64_t size;
        const char *message;
    } cases[] = {
        {uint64_t{INT64_MAX} + 1, 1,
         "mossel_range_list_insert_range: invalid range start value exceeds maximum."},
        {5, uint64_t{INT64_MAX} + 1,
         "mossel_range_list_insert_range: invalid range size value exceeds maximum."},
    };
    for (const auto &test : cases) {
        // The second row starts inside [0,10), which has no value and would take this one if the
        // insert went ahead. value_at giving null shows that it did not.
        test_entry value{1};
        scoped_error error;
        EXPECT_EQ(mossel_range_list_insert_range(list, test.start, test.size, &value,
                                                 test_entry_free, test_entry_merge, &error),
                  -1);
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, 4);
        EXPECT_EQ(error_backtrace(error.get()), test.message);
        EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 10}}));
        EXPECT_EQ(value_at(list, 0), nullptr);
    }
}

TEST_F(MosselRangeList, ValueOfTheNewRange) {
    // The two ranges lie apart, so no two values meet and the null functions are accepted.
    test_entry a{1}, b{2};
    ASSERT_EQ(insert_value(0, 10, &a, nullptr, false, false), 1);
    ASSERT_EQ(insert_value(20, 30, &b, nullptr, false, false), 1);
    EXPECT_EQ(value_at(list, 0), &a);
    EXPECT_EQ(value_at(list, 1), &b);
}

TEST_F(MosselRangeList, ARangeWithoutValueTakesTheValueWithoutFunctions) {
    test_entry a{1};
    insert({{0, 10}});
    // [5,15) overlaps the stored range, which has no value yet, so a is taken over as it is. With
    // nothing to merge into or to free, the functions may be null.
    ASSERT_EQ(insert_value(5, 15, &a, nullptr, false, false), 1);
    EXPECT_EQ(value_at(list, 0), &a);
    EXPECT_TRUE(calls.freed.empty());
    EXPECT_TRUE(calls.merged.empty());
}

TEST_F(MosselRangeList, AValueOverAValueIsMergedThenFreed) {
    test_entry a{1}, b{2};
    ASSERT_EQ(insert_value(0, 10, &a, nullptr), 1);
    // The stored range keeps its own value and acts as the destination: b is merged into a,
    // recorded as the pair 1, 2, and b is freed after that.
    ASSERT_EQ(insert_value(5, 15, &b, nullptr), 1);
    EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 15}}));
    EXPECT_EQ(value_at(list, 0), &a);
    EXPECT_EQ(calls.merged, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(calls.freed, (std::vector<int>{2}));

    // Freeing the list releases the surviving value, so id 1 follows id 2 in the record. The
    // handle is null afterwards, which TearDown can pass on as it is.
    ASSERT_EQ(mossel_range_list_free(&list, test_entry_free, nullptr), 1);
    EXPECT_EQ(calls.freed, (std::vector<int>{2, 1}));
}

TEST_F(MosselRangeList, AValueOverAValueNeedsBothFunctions) {
    // The first two rows leave out one function, the third makes the merge fail, and the fourth
    // makes the free after a successful merge fail. The flags sit on different entries because the
    // merge fails by the destination, a, and the free by the new value, b.
    const struct {
        bool with_free;
        bool with_merge;
        bool fail_merge;
        bool fail_free;
        expected_error expected;
    } cases[] = {
        {false,
         true,
         false,
         false,
         {'a', 1, "mossel_range_list_insert_range: invalid value free function."}},
        {true,
         false,
         false,
         false,
         {'a', 1, "mossel_range_list_insert_range: invalid value merge function."}},
        {true,
         true,
         true,
         false,
         {'r', 7,
          "test_entry_merge: unable to merge.\n"
          "mossel_range_list_insert_range: unable to merge value."}},
        {true,
         true,
         false,
         true,
         {'r', 5,
          "test_entry_free: unable to free entry 2.\n"
          "mossel_range_list_insert_range: unable to free value."}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.expected.backtrace);
        calls.clear();
        test_entry a{1, false, test.fail_merge}, b{2, test.fail_free};
        // Both functions are passed here and no other value is present, so the settings of the row
        // take effect in the second insert.
        ASSERT_EQ(insert_value(0, 10, &a, nullptr), 1);
        scoped_error error;
        EXPECT_EQ(insert_value(5, 15, &b, &error, test.with_free, test.with_merge), -1);
        EXPECT_EQ(error.get()->domain, test.expected.domain);
        EXPECT_EQ(error.get()->code, test.expected.code);
        EXPECT_EQ(error_backtrace(error.get()), test.expected.backtrace);
        // The stored range keeps a in all four rows, including the last one, where the merge had
        // already been done.
        EXPECT_EQ(value_at(list, 0), &a);
        ASSERT_EQ(mossel_range_list_empty(list, nullptr, nullptr), 1);
    }
}

TEST_F(MosselRangeList, MergedNeighboursBringTheirValues) {
    // The inserted range carries no value, so the recorded calls come from joining neighbours. In
    // the first row [10,20) widens [20,30) to [10,30), which then takes in [0,10): id 2 is the
    // destination and id 1 the source. In the second row [5,25) widens [0,10) to [0,25), which
    // takes in [20,30), so id 1 is the destination.
    const struct {
        const char *name;
        std::vector<range> before;
        range inserted;
        std::vector<range> after;
        // Pairs of destination id and source id; the source is the one that is freed.
        std::vector<std::pair<int, int>> merged;
        std::vector<int> freed;
    } cases[] = {
        // [0,10) is id 1, [20,30) id 2, [100,110) id 3.
        {"previous neighbour", {{0, 10}, {20, 30}}, {10, 20}, {{0, 30}}, {{2, 1}}, {1}},
        {"next neighbour",
         {{0, 10}, {20, 30}, {100, 110}},
         {5, 25},
         {{0, 30}, {100, 110}},
         {{1, 2}},
         {2}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        test_entry values[3] = {{1}, {2}, {3}};
        // These ranges lie apart, so building the list records no merges or frees of its own.
        for (size_t index = 0; index < test.before.size(); index++) {
            ASSERT_EQ(insert_value(test.before[index].start, test.before[index].end, &values[index],
                                   nullptr),
                      1);
        }
        ASSERT_EQ(insert_value(test.inserted.start, test.inserted.end, nullptr, nullptr), 1);
        EXPECT_EQ(ranges_of(list), test.after);
        EXPECT_EQ(calls.merged, test.merged);
        EXPECT_EQ(calls.freed, test.freed);
        // The first id of the pair is the value that survives. Ids start at 1 and indexes at 0, so
        // for the pair 2, 1 the joined range must hold values[1].
        EXPECT_EQ(value_at(list, 0), &values[test.merged[0].first - 1]);
        ASSERT_EQ(mossel_range_list_empty(list, test_entry_free, nullptr), 1);
    }
}

TEST_F(MosselRangeList, ANeighbourValueMovesToARangeWithoutOne) {
    test_entry a{1};
    ASSERT_EQ(insert_value(0, 10, &a, nullptr), 1);
    ASSERT_EQ(insert_value(20, 30, nullptr, nullptr), 1);
    // [10,20) widens [20,30) to [10,30), which then takes in [0,10). The surviving range has no
    // value, so a moves over to it and the merge function is not called, although it was passed.
    ASSERT_EQ(insert_value(10, 20, nullptr, nullptr), 1);
    EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 30}}));
    EXPECT_EQ(value_at(list, 0), &a);
    EXPECT_TRUE(calls.merged.empty());
    EXPECT_TRUE(calls.freed.empty()); // freeing the merged range value kept the moved value
}

TEST_F(MosselRangeList, FailingNeighbourMerges) {
    // The rows stop at different steps of joining a neighbour: a missing merge function, a merge
    // that fails, and a free that fails after the merge succeeded. The number closing the free
    // messages is the position of the neighbour taken in: 0 for the previous one and 1 for the
    // next one.
    const struct {
        const char *name;
        std::vector<range> before;
        range inserted;
        bool with_merge;
        // Both flags are set on this entry, and its role decides which one counts. Id 1 is the
        // destination in the second row and fails the merge; in the third row it is the source and
        // fails the free. 0 matches no entry, as the ids start at 1.
        int failing_id; // free or merge fails for this value
        expected_error expected;
    } cases[] = {
        {"previous without merge function",
         {{0, 10}, {20, 30}},
         {10, 20},
         false,
         0,
         {'a', 1,
          "mossel_range_list_value_merge: invalid value merge function.\n"
          "mossel_range_list_insert_range: unable to merge range list value with previous."}},
        {"next failing merge",
         {{0, 10}, {20, 30}, {100, 110}},
         {5, 25},
         true,
         1,
         {'r', 7,
          "test_entry_merge: unable to merge.\n"
          "mossel_range_list_value_merge: unable to merge source with destination value.\n"
          "mossel_range_list_insert_range: unable to merge range list value with next."}},
        {"previous failing free",
         {{0, 10}, {20, 30}},
         {10, 20},
         true,
         1,
         {'r', 5,
          "test_entry_free: unable to free entry 1.\n"
          "mossel_range_list_value_free: unable to free value.\n"
          "mossel_range_list_insert_range: unable to free previous range list value: 0."}},
        {"next failing free",
         {{0, 10}, {20, 30}, {100, 110}},
         {5, 25},
         true,
         2,
         {'r', 5,
          "test_entry_free: unable to free entry 2.\n"
          "mossel_range_list_value_free: unable to free value.\n"
          "mossel_range_list_insert_range: unable to free next range list value: 1."}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        calls.clear();
        test_entry values[3] = {{1}, {2}, {3}};
        for (test_entry &value : values) {
            value.fail_free = value.id == test.failing_id;
            value.fail_merge = value.id == test.failing_id;
        }
        for (size_t index = 0; index < test.before.size(); index++) {
            ASSERT_EQ(insert_value(test.before[index].start, test.before[index].end, &values[index],
                                   nullptr),
                      1);
        }
        scoped_error error;
        // Without a value on the new range, widening the stored range calls neither function, so
        // the failure comes from the neighbour.
        EXPECT_EQ(insert_value(test.inserted.start, test.inserted.end, nullptr, &error, true,
                               test.with_merge),
                  -1);
        EXPECT_EQ(error.get()->domain, test.expected.domain);
        EXPECT_EQ(error.get()->code, test.expected.code);
        EXPECT_EQ(error_backtrace(error.get()), test.expected.backtrace);
        // Called for its checks of links, ends, count and sizes. The ranges it returns are
        // ignored, so this test does not settle which ones remain after a failure.
        ranges_of(list); // still linked
        // Without a free function the flagged entry cannot make this call fail as well.
        ASSERT_EQ(mossel_range_list_empty(list, nullptr, nullptr), 1);
    }
}

TEST_F(MosselRangeList, ARangeValueMissingFromAnElementIsReported) {
    // An element with a null range value gives the walk nothing to compare with, so the insert
    // must report it together with its position, 0.
    ASSERT_EQ(mossel_range_list_insert_value(list, nullptr, nullptr, nullptr), 1);
    scoped_error error;
    EXPECT_EQ(mossel_range_list_insert_range(list, 0, 10, nullptr, nullptr, nullptr, &error), -1);
    EXPECT_EQ(error.get()->domain, 'r');
    EXPECT_EQ(error.get()->code, 1);
    EXPECT_EQ(error_backtrace(error.get()),
              "mossel_range_list_insert_range: missing range list value element: 0.");
}

TEST_F(MosselRangeList, FreeReleasesEverythingAndReportsFailingValues) {
    // Entries 1 and 3 fail while entry 2 between them does not, so the list has to go on after a
    // failure and collect a second one.
    test_entry values[3] = {{1, true}, {2}, {3, true}};
    // The ranges are [0,5), [10,15) and [20,25). The gaps keep them from being joined, so three
    // values are stored.
    for (int index = 0; index < 3; index++)
        ASSERT_EQ(
            insert_value(uint64_t(index) * 10, uint64_t(index) * 10 + 5, &values[index], nullptr),
            1);
    scoped_error error;
    EXPECT_EQ(mossel_range_list_free(&list, test_entry_free, &error), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(calls.freed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(error.get()->domain, 'r');
    EXPECT_EQ(error.get()->code, 5);
    // Both failures end up in one backtrace, in list order, followed by a single closing message.
    // Entry numbers are ids starting at 1, while the range list value numbers are positions
    // starting at 0, hence entry 3 at position 2.
    EXPECT_EQ(error_backtrace(error.get()),
              "test_entry_free: unable to free entry 1.\n"
              "mossel_range_list_value_free: unable to free value.\n"
              "mossel_range_list_empty: unable to free range list value: 0.\n"
              "test_entry_free: unable to free entry 3.\n"
              "mossel_range_list_value_free: unable to free value.\n"
              "mossel_range_list_empty: unable to free range list value: 2.\n"
              "mossel_range_list_free: unable to empty range list.");
    EXPECT_EQ(mossel_range_list_free(&list, nullptr, nullptr), 1); // holds null now
}

TEST_F(MosselRangeList, InsertAndRemoveElements) {
    // These range values are locals, whereas the list frees the range values it holds. The four
    // elements therefore have to be removed again before TearDown.
    mossel_range_list_value values[4] = {
        {0, 1, 1, nullptr}, {1, 2, 1, nullptr}, {2, 3, 1, nullptr}, {3, 4, 1, nullptr}};
    // Front into the empty list, after the last, at the front, in the middle.
    ASSERT_EQ(mossel_range_list_insert_value(list, nullptr, &values[1], nullptr), 1);
    // The second argument is the element to insert after, and null stands for the front. The value
    // goes where it is told, without the search and joining done by insert_range, so touching
    // ranges such as [0,1) and [1,2) stay separate.
    ASSERT_EQ(mossel_range_list_insert_value(list, list->last_element, &values[3], nullptr), 1);
    ASSERT_EQ(mossel_range_list_insert_value(list, nullptr, &values[0], nullptr), 1);
    // The list holds the starts 0, 1 and 3 at this point, so inserting after its second element
    // puts [2,3) in its place.
    ASSERT_EQ(mossel_range_list_insert_value(list, list->first_element->next_element, &values[2],
                                             nullptr),
              1);
    EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));

    const struct {
        // A function and not a pointer, because the element must be looked up when its row runs:
        // earlier rows move the ends and free their elements.
        std::function<mossel_list_element *()> element;
        std::vector<range> remaining;
    } removals[] = {
        {[&] { return list->first_element->next_element; }, {{0, 1}, {2, 3}, {3, 4}}},
        {[&] { return list->last_element; }, {{0, 1}, {2, 3}}},
        {[&] { return list->first_element; }, {{2, 3}}},
        {[&] { return list->first_element; }, {}},
    };
    for (const auto &removal : removals) {
        mossel_list_element *element = removal.element();
        ASSERT_EQ(mossel_range_list_remove_element(list, element, nullptr), 1);
        EXPECT_EQ(ranges_of(list), removal.remaining);
        EXPECT_EQ(element->previous_element, nullptr);
        EXPECT_EQ(element->next_element, nullptr);
        EXPECT_NE(element->value, nullptr); // the range value stays with the element
        // Frees the element that the removal handed back. The range value is a local, so no free
        // function is passed for it.
        ASSERT_EQ(mossel_list_element_free(&element, nullptr, nullptr), 1);
    }
}

TEST_F(MosselRangeList, RefusedArguments) {
    mossel_range_list_value value{0, 10, 10, nullptr};
    ASSERT_EQ(mossel_range_list_insert_value(list, nullptr, &value, nullptr), 1);
    // The sole element has neither a previous nor a next one, so its links do not show that it is
    // in the list. Inserting it a second time must be refused all the same.
    mossel_list_element *only = list->first_element;
    mossel_list_element *unlinked = nullptr;
    ASSERT_EQ(mossel_list_element_initialize(&unlinked, nullptr), 1);
    // Not reachable from the list, but one link is set, which is enough to be refused as part of a
    // list.
    mossel_list_element linked{only, nullptr, nullptr};
    mossel_list_element stray{};
    // Four hand-made lists whose count and ends disagree. A count of 0 needs both ends null and
    // any other count needs both set; these break the rule at one end at a time, and an insert
    // must notice it before linking the element.
    mossel_range_list empty_with_first{0, &stray, nullptr};
    mossel_range_list empty_with_last{0, nullptr, &stray};
    mossel_range_list missing_first{1, nullptr, &stray};
    mossel_range_list missing_last{1, &stray, nullptr};
    // Empty range values that serve as the valid side in the rows where the other side is null.
    mossel_range_list_value destination{}, source{};
    // b goes into the destination and is set to fail the merge. With a in the source both sides
    // have a value, which is when a merge function is required.
    test_entry a{1}, b{2, false, true};
    mossel_range_list_value with_value{0, 1, 1, &b}, other_value{0, 1, 1, &a};
    // In the rows with more than one line of backtrace the outer call adds its message after that
    // of the call it relied on, while domain and code stay those of the inner failure.
    const struct {
        std::function<int(tesk_error **)> call;
        expected_error expected;
    } cases[] = {
        {[](tesk_error **e) { return mossel_range_list_initialize(nullptr, e); },
         {'a', 1, "mossel_range_list_initialize: invalid range list."}},
        {[&](tesk_error **e) { return mossel_range_list_initialize(&list, e); },
         {'r', 2, "mossel_range_list_initialize: invalid range list value already set."}},
        {[](tesk_error **e) { return mossel_range_list_free(nullptr, nullptr, e); },
         {'a', 1, "mossel_range_list_free: invalid range list."}},
        {[](tesk_error **e) { return mossel_range_list_empty(nullptr, nullptr, e); },
         {'a', 1, "mossel_range_list_empty: invalid range list."}},
        {[](tesk_error **e) {
             return mossel_range_list_insert_range(nullptr, 0, 1, nullptr, nullptr, nullptr, e);
         },
         {'a', 1, "mossel_range_list_insert_range: invalid range list."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_value(nullptr, nullptr, &value, e);
         },
         {'a', 1, "mossel_range_list_insert_value: invalid range list."}},
        {[&](tesk_error **e) {
             // value is a local that the valid list already holds, so a refused insert must leave
             // it with the caller and not free it.
             return mossel_range_list_insert_value(&empty_with_first, nullptr, &value, e);
         },
         {'r', 1,
          "mossel_range_list_insert_element: invalid range list - first element already set.\n"
          "mossel_range_list_insert_value: unable to insert list element in range list."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(nullptr, nullptr, unlinked, e);
         },
         {'a', 1, "mossel_range_list_insert_element: invalid range list."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(list, nullptr, nullptr, e);
         },
         {'a', 1,
          "mossel_list_element_get_elements: invalid list element.\n"
          "mossel_range_list_insert_element: unable to retrieve previous and next element from "
          "list element."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(list, nullptr, &linked, e);
         },
         {'r', 2, "mossel_range_list_insert_element: list element already part of a list."}},
        {[&](tesk_error **e) { return mossel_range_list_insert_element(list, nullptr, only, e); },
         {'r', 2, "mossel_range_list_insert_element: list element already part of a list."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(&empty_with_first, nullptr, unlinked, e);
         },
         {'r', 1,
          "mossel_range_list_insert_element: invalid range list - first element already set."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(&empty_with_last, nullptr, unlinked, e);
         },
         {'r', 1,
          "mossel_range_list_insert_element: invalid range list - last element already set."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(&missing_first, nullptr, unlinked, e);
         },
         {'r', 1, "mossel_range_list_insert_element: invalid range list - missing first element."}},
        {[&](tesk_error **e) {
             return mossel_range_list_insert_element(&missing_last, nullptr, unlinked, e);
         },
         {'r', 1, "mossel_range_list_insert_element: invalid range list - missing last element."}},
        {[&](tesk_error **e) {
             // stray is not the last element of list and has no next one either, so there is no
             // neighbour to link the new element to.
             return mossel_range_list_insert_element(list, &stray, unlinked, e);
         },
         {'r', 1,
          "mossel_range_list_insert_element: invalid range list element - missing next element."}},
        {[&](tesk_error **e) { return mossel_range_list_set_first_element(nullptr, unlinked, e); },
         {'a', 1, "mossel_range_list_set_first_element: invalid range list."}},
        {[&](tesk_error **e) { return mossel_range_list_remove_element(nullptr, only, e); },
         {'a', 1, "mossel_range_list_remove_element: invalid range list."}},
        {[&](tesk_error **e) { return mossel_range_list_remove_element(list, nullptr, e); },
         {'a', 1,
          "mossel_list_element_get_elements: invalid list element.\n"
          "mossel_range_list_remove_element: unable to retrieve previous and next element from "
          "list element."}},
        {[](tesk_error **e) { return mossel_range_list_value_initialize(nullptr, e); },
         {'a', 1, "mossel_range_list_value_initialize: invalid range list value."}},
        {[&](tesk_error **e) {
             // A local pointer to an existing range value is enough here, as the refusal depends
             // on the handle not being null.
             mossel_range_list_value *set = &value;
             return mossel_range_list_value_initialize(&set, e);
         },
         {'r', 2,
          "mossel_range_list_value_initialize: invalid range list value value already set."}},
        {[](tesk_error **e) { return mossel_range_list_value_free(nullptr, nullptr, e); },
         {'a', 1, "mossel_range_list_value_free: invalid range list value."}},
        {[&](tesk_error **e) {
             return mossel_range_list_value_merge(nullptr, &source, nullptr, e);
         },
         {'a', 1, "mossel_range_list_value_merge: invalid destination range list value."}},
        {[&](tesk_error **e) {
             return mossel_range_list_value_merge(&destination, nullptr, nullptr, e);
         },
         {'a', 1, "mossel_range_list_value_merge: invalid source range list value."}},
        {[&](tesk_error **e) {
             // The row after this one passes the same pair with a merge function and gets as far
             // as the merge itself, so the null function is the reason for the refusal here.
             return mossel_range_list_value_merge(&with_value, &other_value, nullptr, e);
         },
         {'a', 1, "mossel_range_list_value_merge: invalid value merge function."}},
        {[&](tesk_error **e) {
             return mossel_range_list_value_merge(&with_value, &other_value, test_entry_merge, e);
         },
         {'r', 7,
          "test_entry_merge: unable to merge.\n"
          "mossel_range_list_value_merge: unable to merge source with destination value."}},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(test.call(&error), -1) << test.expected.backtrace;
        ASSERT_NE(error.get(), nullptr) << test.expected.backtrace;
        EXPECT_EQ(error.get()->domain, test.expected.domain) << test.expected.backtrace;
        EXPECT_EQ(error.get()->code, test.expected.code) << test.expected.backtrace;
        EXPECT_EQ(error_backtrace(error.get()), test.expected.backtrace);
    }
    // None of the refusals changed the list or the unlinked element.
    EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 10}}));
    // Several rows tried to link this element. Its links must still be null, or the free below
    // would refuse it.
    EXPECT_EQ(unlinked->previous_element, nullptr);
    EXPECT_EQ(unlinked->next_element, nullptr);
    mossel_list_element_free(&unlinked, nullptr, nullptr);
    // The range value is the test's own: unlink it before the list frees it.
    list->first_element->value = nullptr;
}

TEST(MosselRangeListAllocation, EveryFailureIsAMemoryErrorAndLeavesTheListAsItWas) {
    calls.clear();
    // Given to [32,35), which touches none of the other ranges, so it is stored without a merge.
    // If a failed insert freed it, calls.freed would hold id 7.
    test_entry value{7};
    // New ranges into the empty list, after the last, at the front, between
    // two (with a value), and a merge that allocates nothing.
    const range inserted[] = {{20, 30}, {40, 50}, {0, 10}, {32, 35}, {10, 20}};
    const int allocations = for_each_allocation_failure([&] {
        mossel_range_list *list = nullptr;
        scoped_error error;
        bool succeeded = mossel_range_list_initialize(&list, &error) == 1;
        for (const range &next : inserted) {
            // After a failed initialize list is null, and ranges_of would dereference it. After a
            // failed insert, stopping keeps the error to that one failure.
            if (!succeeded) break;
            // Taken before the insert, so a range that was linked or widened before the failure
            // shows up as a difference.
            const std::vector<range> before = ranges_of(list);
            succeeded =
                mossel_range_list_insert_range(list, next.start, next.end - next.start,
                                               next.start == 32 ? &value : nullptr, test_entry_free,
                                               test_entry_merge, &error) == 1;
            if (!succeeded) {
                EXPECT_EQ(ranges_of(list), before);
            }
        }
        if (!succeeded) {
            EXPECT_EQ(error.get()->domain, 'm');
            EXPECT_EQ(error.get()->code, 1);
            const std::string backtrace = error_backtrace(error.get());
            // Memory can run out in three places: the list, a range value, and the element that is
            // to hold it. In the last case the range value already exists, and the insert still
            // has to leave the list unchanged.
            EXPECT_TRUE(
                backtrace == "mossel_range_list_initialize: unable to create range list." ||
                backtrace == "mossel_range_list_value_initialize: unable to create range list "
                             "value.\n"
                             "mossel_range_list_insert_range: unable to create range list value." ||
                backtrace == "mossel_list_element_initialize: unable to create list element.\n"
                             "mossel_range_list_insert_value: unable to create list element.\n"
                             "mossel_range_list_insert_range: unable to insert range list value "
                             "in range list.")
                << backtrace;
        } else {
            EXPECT_EQ(ranges_of(list), (std::vector<range>{{0, 30}, {32, 35}, {40, 50}}));
        }
        // No free function is passed, so the stored value is left alone and whatever calls.freed
        // holds afterwards came from the inserts.
        mossel_range_list_free(&list, nullptr, nullptr);
        return succeeded;
    });
    EXPECT_EQ(allocations, 9);        // the list, then a range value and an element per new range
    EXPECT_TRUE(calls.freed.empty()); // a value that was not stored stays the caller's
}

} // namespace
