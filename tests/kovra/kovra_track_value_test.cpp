// SPDX-License-Identifier: MIT
// Sector ranges and track values: the stored sector size of each track type,
// the checks of set in their order, and a failed set changing nothing.
#include <gtest/gtest.h>

#include <kovra/definitions.h>

#include <cstdint>
#include <string>

#include "kovra/kovra_sector_range.h"
#include "kovra/kovra_track_value.h"
#include "helpers/error_text.h"

namespace {

// Checks the track value and sector range records by calling their set, get, initialize and free
// functions and then reading the record fields directly. A successful set derives the end sector
// as start plus count, and for a track also a data file offset from the stored sector size.
// Refused calls return -1 and fill a scoped_error, whose backtrace is compared word for word. The
// constant is the highest start sector and sector count that set accepts, so adding 1 gives the
// first refused value.
constexpr uint64_t largest = static_cast<uint64_t>(INT64_MAX);

// Initialize refuses a pointer that already holds a record, so value has to begin as null. Do not
// copy an owner: both destructors would free the same record.
struct track_value_owner {
    kovra_track_value *value = nullptr;
    track_value_owner() { EXPECT_EQ(kovra_track_value_initialize(&value, nullptr), 1); }
    ~track_value_owner() { kovra_track_value_free(&value, nullptr); }
};

// Compares field by field because a byte comparison would also look at padding, whose content is
// unspecified. A field added to the record belongs here too, or RefusedSetsChangeNothing would not
// notice it changing.
bool same_record(const kovra_track_value &a, const kovra_track_value &b) {
    return a.start_sector == b.start_sector && a.end_sector == b.end_sector &&
           a.number_of_sectors == b.number_of_sectors && a.bytes_per_sector == b.bytes_per_sector &&
           a.type == b.type && a.data_file_index == b.data_file_index &&
           a.data_file_start_sector == b.data_file_start_sector &&
           a.data_file_offset == b.data_file_offset;
}

TEST(TrackValue, StoredSectorSizeAndOffsetFollowTheType) {
    const struct {
        uint8_t type;
        uint32_t bytes_per_sector;
    } cases[] = {
        {KOVRA_TRACK_TYPE_AUDIO, 2352},      {KOVRA_TRACK_TYPE_CDG, 2448},
        {KOVRA_TRACK_TYPE_MODE1_2048, 2048}, {KOVRA_TRACK_TYPE_MODE1_2352, 2352},
        {KOVRA_TRACK_TYPE_MODE2_2048, 2048}, {KOVRA_TRACK_TYPE_MODE2_2324, 2324},
        {KOVRA_TRACK_TYPE_MODE2_2336, 2336}, {KOVRA_TRACK_TYPE_MODE2_2352, 2352},
        {KOVRA_TRACK_TYPE_CDI_2336, 2336},   {KOVRA_TRACK_TYPE_CDI_2352, 2352},
    };
    for (const auto &test : cases) {
        // A new record for each case, since the sector size can survive a set and a leftover could
        // hide a missing update.
        track_value_owner track;
        // Sectors 150 up to but not including 450, with data file start sector 10; for the
        // 2352-byte audio type the offset becomes 10 * 2352 = 23520.
        ASSERT_EQ(kovra_track_value_set(track.value, 150, 300, test.type, 2, 10, nullptr), 1);
        EXPECT_EQ(track.value->bytes_per_sector, test.bytes_per_sector) << int{test.type};
        EXPECT_EQ(track.value->data_file_offset, 10 * uint64_t{test.bytes_per_sector});
        EXPECT_EQ(track.value->end_sector, 450u);

        uint64_t start = 0, count = 0, data_file_start = 0;
        uint8_t type = 0;
        int32_t index = -1;
        ASSERT_EQ(kovra_track_value_get(track.value, &start, &count, &type, &index,
                                        &data_file_start, nullptr),
                  1);
        EXPECT_EQ(start, 150u);
        EXPECT_EQ(count, 300u);
        EXPECT_EQ(type, test.type);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(data_file_start, 10u);
    }
    track_value_owner mode1;
    // An empty track is accepted: with a count of 0 the end equals the start, and the offset is
    // still 10 * 2048 = 20480.
    ASSERT_EQ(
        kovra_track_value_set(mode1.value, 10, 0, KOVRA_TRACK_TYPE_MODE1_2048, 0, 10, nullptr), 1);
    EXPECT_EQ(mode1.value->data_file_offset, 20480u);
    EXPECT_EQ(mode1.value->end_sector, 10u);
}

TEST(TrackValue, UndefinedTypeKeepsThePreviousSectorSize) {
    track_value_owner track;
    // A new record has sector size 0 and the undefined type does not set one, so the offset is 4 *
    // 0 = 0.
    ASSERT_EQ(kovra_track_value_set(track.value, 20, 5, KOVRA_TRACK_TYPE_UNDEFINED, 0, 4, nullptr),
              1);
    EXPECT_EQ(track.value->bytes_per_sector, 0u);
    EXPECT_EQ(track.value->data_file_offset, 0u);

    ASSERT_EQ(kovra_track_value_set(track.value, 20, 5, KOVRA_TRACK_TYPE_MODE1_2048, 0, 4, nullptr),
              1);
    // The type changes but the 2048 from the set before stays, so the offset is 3 * 2048 = 6144
    // and depends on the record's history.
    ASSERT_EQ(kovra_track_value_set(track.value, 20, 5, KOVRA_TRACK_TYPE_UNDEFINED, 0, 3, nullptr),
              1);
    EXPECT_EQ(track.value->bytes_per_sector, 2048u);
    EXPECT_EQ(track.value->data_file_offset, 3u * 2048);
    EXPECT_EQ(track.value->type, KOVRA_TRACK_TYPE_UNDEFINED);
}

TEST(TrackValue, RefusedSetsChangeNothing) {
    // Some rows break two rules at once to pin the order of the checks: type 255 with index -1
    // reports the type, and index -1 with an oversized data file start reports the index. In the
    // CDG row the start sector is the largest value, so the comparison with it cannot be what
    // refuses; (largest / 2448 + 1) * 2448 is just past the signed limit.
    const struct {
        uint64_t start, count;
        uint8_t type;
        int32_t index;
        uint64_t data_file_start;
        char domain;
        int code;
        std::string message;
    } cases[] = {
        {largest + 1, 1, 1, 0, 0, 'a', 4, "invalid start sector value exceeds maximum."},
        {1, largest + 1, 1, 0, 0, 'a', 4, "invalid number of sectors value exceeds maximum."},
        {1, 1, 11, 0, 0, 'a', 8, "unsupported type."},
        {1, 1, 255, -1, 0, 'a', 8, "unsupported type."},
        {1, 1, 1, -1, largest + 1, 'a', 2, "invalid data file index value less than zero."},
        {largest, 1, 1, 0, largest + 1, 'a', 4,
         "invalid data file start sector value exceeds maximum."},
        // The data file offset would not fit in a signed 64-bit seek position.
        {largest, 1, KOVRA_TRACK_TYPE_CDG, 0, largest / 2448 + 1, 'a', 4,
         "invalid data file start sector value exceeds maximum."},
        {100, 1, 1, 0, 101, 'r', 12, "data file start sector value out of bounds."},
    };
    for (const auto &test : cases) {
        track_value_owner track;
        // Fills the record first, with end 207 and offset 3 * 2352 = 7056, so that a refused set
        // that cleared or partly wrote it would show.
        ASSERT_EQ(
            kovra_track_value_set(track.value, 200, 7, KOVRA_TRACK_TYPE_MODE1_2352, 1, 3, nullptr),
            1);
        const kovra_track_value before = *track.value;
        scoped_error error;
        EXPECT_EQ(kovra_track_value_set(track.value, test.start, test.count, test.type, test.index,
                                        test.data_file_start, &error),
                  -1)
            << test.message;
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, test.domain);
        EXPECT_EQ(error.get()->code, test.code);
        EXPECT_EQ(error_backtrace(error.get()), "kovra_track_value_set: " + test.message);
        EXPECT_TRUE(same_record(*track.value, before)) << test.message;
    }
}

TEST(TrackValue, DataFileStartSectorMayEqualTheStartSector) {
    track_value_owner track;
    // Equality is the boundary: data file start 100 passes with start sector 100, while 101 with
    // 100 is refused above.
    EXPECT_EQ(kovra_track_value_set(track.value, 100, 1, 1, 0, 100, nullptr), 1);
    EXPECT_EQ(track.value->data_file_offset, 100u * 2352);

    track_value_owner unsized;
    // Type 0 accepts a data file start of largest, far above the limit in the CDG row. The end
    // sector is 2 * largest = 2^64 - 2, which still fits in uint64_t, so adding two accepted
    // values cannot wrap.
    EXPECT_EQ(kovra_track_value_set(unsized.value, largest, largest, 0, 0, largest, nullptr), 1);
    EXPECT_EQ(unsized.value->end_sector, 2 * largest);
}

TEST(TrackValue, GetChecksEveryOutParameterBeforeWriting) {
    track_value_owner track;
    // Nonzero values throughout, so that a stray write by get would show in the zeroed locals.
    ASSERT_EQ(kovra_track_value_set(track.value, 9, 8, 3, 7, 6, nullptr), 1);
    uint64_t start = 0, count = 0, data_file_start = 0;
    uint8_t type = 0;
    int32_t index = 0;
    const struct {
        uint64_t *start, *count;
        uint8_t *type;
        int32_t *index;
        uint64_t *data_file_start;
        std::string message;
    } cases[] = {
        {nullptr, &count, &type, &index, &data_file_start, "invalid start sector."},
        {&start, nullptr, &type, &index, &data_file_start, "invalid number of sectors."},
        {&start, &count, nullptr, &index, &data_file_start, "invalid type."},
        {&start, &count, &type, nullptr, &data_file_start, "invalid data file index."},
        {&start, &count, &type, &index, nullptr, "invalid data file start sector."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_track_value_get(track.value, test.start, test.count, test.type, test.index,
                                        test.data_file_start, &error),
                  -1);
        EXPECT_EQ(error_backtrace(error.get()), "kovra_track_value_get: " + test.message);
        EXPECT_EQ(error.get()->domain, 'a');
        // Written values would be 9, 8, 3, 7 and 6, which cannot cancel out, so a zero sum means
        // that nothing was written.
        EXPECT_EQ(start + count + type + static_cast<uint64_t>(index) + data_file_start, 0u);
    }
}

TEST(SectorRange, SetDerivesTheEndAndRefusesValuesAboveTheSignedRange) {
    kovra_sector_range *range = nullptr;
    ASSERT_EQ(kovra_sector_range_initialize(&range, nullptr), 1);
    ASSERT_EQ(kovra_sector_range_set(range, 5, 0, nullptr), 1);
    EXPECT_EQ(range->end_sector, 5u);
    ASSERT_EQ(kovra_sector_range_set(range, 150, 4500, nullptr), 1);
    EXPECT_EQ(range->end_sector, 4650u);

    const struct {
        uint64_t start, count;
        std::string message;
    } cases[] = {
        {largest + 1, 0, "invalid start sector value exceeds maximum."},
        {0, largest + 1, "invalid number of sectors value exceeds maximum."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_sector_range_set(range, test.start, test.count, &error), -1);
        EXPECT_EQ(error.get()->domain, 'a');
        EXPECT_EQ(error.get()->code, 4);
        EXPECT_EQ(error_backtrace(error.get()), "kovra_sector_range_set: " + test.message);
    }
    // Reads back the last accepted set after two refusals, which shows that neither changed the
    // record.
    uint64_t start = 0, count = 0;
    ASSERT_EQ(kovra_sector_range_get(range, &start, &count, nullptr), 1);
    EXPECT_EQ(start, 150u);
    EXPECT_EQ(count, 4500u);
    EXPECT_EQ(range->end_sector, 4650u);

    scoped_error error;
    EXPECT_EQ(kovra_sector_range_get(range, &start, nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "kovra_sector_range_get: invalid number of sectors.");
    ASSERT_EQ(kovra_sector_range_free(&range, nullptr), 1);
    EXPECT_EQ(range, nullptr);
}

TEST(LayoutRecords, InitializeRefusesAnOccupiedPointerAndFreeAcceptsNull) {
    kovra_sector_range *range = nullptr;
    kovra_track_value *track = nullptr;
    ASSERT_EQ(kovra_sector_range_initialize(&range, nullptr), 1);
    ASSERT_EQ(kovra_track_value_initialize(&track, nullptr), 1);
    EXPECT_EQ(track->bytes_per_sector, 0u);
    EXPECT_EQ(track->type, 0);

    scoped_error range_error, track_error;
    kovra_sector_range *kept_range = range;
    EXPECT_EQ(kovra_sector_range_initialize(&range, &range_error), -1);
    EXPECT_EQ(kovra_track_value_initialize(&track, &track_error), -1);
    EXPECT_EQ(range, kept_range);
    EXPECT_EQ(error_backtrace(range_error.get()),
              "kovra_sector_range_initialize: invalid sector range value already set.");
    // The doubled word is right: the record is called a track value, and the ending is "value
    // already set", as in the sector range message.
    EXPECT_EQ(error_backtrace(track_error.get()),
              "kovra_track_value_initialize: invalid track value value already set.");
    EXPECT_EQ(track_error.get()->domain, 'r');
    EXPECT_EQ(track_error.get()->code, 2);

    // The first round frees the records and nulls the pointers; the second passes the null
    // pointers again, which also succeeds.
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(kovra_sector_range_free(&range, nullptr), 1);
        EXPECT_EQ(kovra_track_value_free(&track, nullptr), 1);
        EXPECT_EQ(range, nullptr);
        EXPECT_EQ(track, nullptr);
    }
    scoped_error error;
    // A null address is refused, unlike the address of a null pointer in the loop above.
    EXPECT_EQ(kovra_track_value_free(nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "kovra_track_value_free: invalid track value.");
}

} // namespace
