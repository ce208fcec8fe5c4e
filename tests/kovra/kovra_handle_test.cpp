// SPDX-License-Identifier: MIT
// The handle: its defaults and settings, and the sessions, lead-outs and
// tracks of its disc layout through the exported functions.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cstdint>
#include <string>
#include <thread>

#include "kovra/kovra_handle.h"
#include "helpers/error_text.h"
#include "helpers/fault_injection.h"
#include "helpers/handle_owner.h"
#include "helpers/wide_text.h"

namespace {

// Exercises a handle through the exported functions: its defaults, settings, abort flag and the
// lists of sessions, lead-outs and tracks. A test usually takes its handle from handle_owner,
// appends or sets values and reads them back. Failures are compared with the full backtrace,
// innermost message first, and the state is read again to show that it did not change. Some checks
// reach into the handle's io_handle directly, and the last test repeats the whole build-up with
// failing allocations.
kovra_error_t **wrap(scoped_error &error) {
    return reinterpret_cast<kovra_error_t **>(&error);
}

// Compares domain, code and the complete text, so an extra or missing message at any level fails
// the check. The ASSERT returns from this helper only, and the calling test continues.
void expect_error(const scoped_error &error, char domain, int code, const std::string &backtrace) {
    ASSERT_NE(error.get(), nullptr) << backtrace;
    EXPECT_EQ(error.get()->domain, domain) << backtrace;
    EXPECT_EQ(error.get()->code, code) << backtrace;
    EXPECT_EQ(error_backtrace(error.get()), backtrace);
}

TEST(Handle, NewHandleDefaults) {
    handle_owner owner;
    // These outputs start at values that differ from the expected defaults, so a call that returns
    // 1 without writing is noticed.
    int32_t sessions = -1, lead_outs = -1, tracks = -1, data_files = -1;
    uint64_t media_size = 1, sectors = 1;
    uint32_t bytes_per_sector = 0;
    int codepage = 0;
    ASSERT_EQ(kovra_handle_get_number_of_sessions(owner.handle, &sessions, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_lead_outs(owner.handle, &lead_outs, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &tracks, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_data_files(owner.handle, &data_files, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_media_size(owner.handle, &media_size, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_sectors(owner.handle, &sectors, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_bytes_per_sector(owner.handle, &bytes_per_sector, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_ascii_codepage(owner.handle, &codepage, nullptr), 1);
    // Each count should be 0, so one sum covers the four; had the calls written nothing, it would
    // be -4.
    EXPECT_EQ(sessions + lead_outs + tracks + data_files, 0);
    EXPECT_EQ(media_size + sectors, 0u);
    EXPECT_EQ(bytes_per_sector, 2048u);
    EXPECT_EQ(codepage, 1252);
    EXPECT_EQ(owner.handle->maximum_number_of_open_handles, 0);
    // The IO handle exists from the start and holds the abort flag. The three pointers after it
    // stay null on a handle that has opened nothing.
    EXPECT_EQ(owner.handle->io_handle->abort.load(), 0);
    EXPECT_EQ(owner.handle->toc_file_io_handle, nullptr);
    EXPECT_EQ(owner.handle->data_file_io_pool, nullptr);
    EXPECT_EQ(owner.handle->basename, nullptr);

    scoped_error error;
    kovra_handle_t *kept = owner.handle;
    // A second initialize must not replace the handle, since the first one could then no longer be
    // freed.
    EXPECT_EQ(kovra_handle_initialize(&owner.handle, wrap(error)), -1);
    EXPECT_EQ(owner.handle, kept);
    expect_error(error, 'r', 2, "kovra_handle_initialize: invalid handle value already set.");
}

TEST(Handle, FreeAcceptsNullAndNullsThePointer) {
    kovra_handle_t *handle = nullptr;
    // A pointer that is null counts as already freed and gives 1. Passing null as the address of
    // the pointer, as at the end of this test, is an error.
    EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1);
    ASSERT_EQ(kovra_handle_initialize(&handle, nullptr), 1);
    // Gives the free a track and a data file to release along with the handle.
    ASSERT_EQ(kovra_handle_append_track(handle, 0, 10, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0, nullptr),
              1);
    ASSERT_EQ(kovra_handle_append_data_file(handle, "a.bin", 5, 1, nullptr), 1);
    EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1);
    EXPECT_EQ(handle, nullptr);

    scoped_error error;
    EXPECT_EQ(kovra_handle_free(nullptr, wrap(error)), -1);
    expect_error(error, 'a', 1, "kovra_handle_free: invalid handle.");
}

TEST(Handle, AsciiCodepageAndBytesPerSectorSettings) {
    handle_owner owner;
    int codepage = 0;
    // 1252 comes last on purpose: the refused values below must leave it in place.
    for (int accepted : {20127, 1255, 874, 932, 936, 949, 950, 1250, 1258, 1252}) {
        EXPECT_EQ(kovra_handle_set_ascii_codepage(owner.handle, accepted, nullptr), 1) << accepted;
        ASSERT_EQ(kovra_handle_get_ascii_codepage(owner.handle, &codepage, nullptr), 1);
        EXPECT_EQ(codepage, accepted);
    }
    // 1249 and 1259 lie just outside the accepted run from 1250 to 1258. 65001, the Windows number
    // for UTF-8, is refused, and so is 0, which kovra_set_codepage accepts for narrow file names.
    for (int refused : {0, 437, 1249, 1259, 65001, 28591, -1}) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_set_ascii_codepage(owner.handle, refused, wrap(error)), -1);
        expect_error(error, 'a', 8, "kovra_handle_set_ascii_codepage: unsupported ASCII codepage.");
        ASSERT_EQ(kovra_handle_get_ascii_codepage(owner.handle, &codepage, nullptr), 1);
        EXPECT_EQ(codepage, 1252);
    }

    uint32_t bytes_per_sector = 0;
    // 2352 is the size of a raw CD sector, yet it is refused here like the others; 2048, the
    // default, is accepted.
    for (uint32_t refused : {2352u, 512u, 0u}) {
        scoped_error error;
        EXPECT_EQ(kovra_handle_set_bytes_per_sector(owner.handle, refused, wrap(error)), -1);
        expect_error(error, 'a', 8,
                     "kovra_handle_set_bytes_per_sector: unsupported bytes per sector.");
    }
    EXPECT_EQ(kovra_handle_set_bytes_per_sector(owner.handle, 2048, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_bytes_per_sector(owner.handle, &bytes_per_sector, nullptr), 1);
    EXPECT_EQ(bytes_per_sector, 2048u);
}

TEST(Handle, SignalAbortFromAnotherThread) {
    handle_owner owner;
    // The lambda refers to owner, so the thread has to be joined before owner is destroyed.
    std::thread signaller([&] { EXPECT_EQ(kovra_handle_signal_abort(owner.handle, nullptr), 1); });
    // Once the join returns, the signal has been given, and the load below cannot run too early.
    signaller.join();
    EXPECT_EQ(owner.handle->io_handle->abort.load(), 1);
}

TEST(Handle, ChecksOfHandleIoHandleAndOutParameters) {
    handle_owner owner;
    int codepage = 0;
    uint32_t bytes_per_sector = 0;
    uint64_t value = 0;
    const struct {
        std::string function;
        // One signature covers all the functions, and each lambda picks the arguments it needs.
        // The bool tells a getter whether to pass its output pointer or null.
        int (*call)(kovra_handle_t *, bool, int *, uint32_t *, uint64_t *, kovra_error_t **);
        std::string out_message; // empty where the function has no out-parameter
    } cases[] = {
        {"kovra_handle_signal_abort",
         [](kovra_handle_t *h, bool, int *, uint32_t *, uint64_t *, kovra_error_t **e) {
             return kovra_handle_signal_abort(h, e);
         },
         ""},
        {"kovra_handle_get_ascii_codepage",
         [](kovra_handle_t *h, bool out, int *c, uint32_t *, uint64_t *, kovra_error_t **e) {
             return kovra_handle_get_ascii_codepage(h, out ? c : nullptr, e);
         },
         "invalid ASCII codepage."},
        {"kovra_handle_set_ascii_codepage",
         [](kovra_handle_t *h, bool, int *, uint32_t *, uint64_t *, kovra_error_t **e) {
             return kovra_handle_set_ascii_codepage(h, 1252, e);
         },
         ""},
        {"kovra_handle_get_bytes_per_sector",
         [](kovra_handle_t *h, bool out, int *, uint32_t *b, uint64_t *, kovra_error_t **e) {
             return kovra_handle_get_bytes_per_sector(h, out ? b : nullptr, e);
         },
         "invalid bytes per sector."},
        {"kovra_handle_set_bytes_per_sector",
         [](kovra_handle_t *h, bool, int *, uint32_t *, uint64_t *, kovra_error_t **e) {
             return kovra_handle_set_bytes_per_sector(h, 2048, e);
         },
         ""},
    };
    for (const auto &test : cases) {
        scoped_error no_handle;
        // The output pointers are valid in this call, so the null handle is the only thing wrong.
        EXPECT_EQ(test.call(nullptr, true, &codepage, &bytes_per_sector, &value, wrap(no_handle)),
                  -1);
        expect_error(no_handle, 'a', 1, test.function + ": invalid handle.");

        kovra_io_handle *io_handle = owner.handle->io_handle;
        // Taken out for one call to produce a handle without its IO handle. The call also passes
        // false, so a getter lacks its output pointer as well; the expected message shows that the
        // IO handle is checked first.
        owner.handle->io_handle = nullptr;
        scoped_error missing;
        EXPECT_EQ(
            test.call(owner.handle, false, &codepage, &bytes_per_sector, &value, wrap(missing)),
            -1);
        // Put back right after the call, because the next calls need it and the handle must have
        // it again when it is freed.
        owner.handle->io_handle = io_handle;
        expect_error(missing, 'r', 1, test.function + ": invalid handle - missing IO handle.");

        // A function without an output pointer has nothing left to check.
        if (test.out_message.empty()) continue;
        scoped_error out;
        EXPECT_EQ(test.call(owner.handle, false, &codepage, &bytes_per_sector, &value, wrap(out)),
                  -1);
        expect_error(out, 'a', 1, test.function + ": " + test.out_message);
    }
    scoped_error media, sectors;
    // These two are outside the table because only their null output pointer is tested here.
    EXPECT_EQ(kovra_handle_get_media_size(owner.handle, nullptr, wrap(media)), -1);
    EXPECT_EQ(kovra_handle_get_number_of_sectors(owner.handle, nullptr, wrap(sectors)), -1);
    expect_error(media, 'a', 1, "kovra_handle_get_media_size: invalid media size.");
    expect_error(sectors, 'a', 1, "kovra_handle_get_number_of_sectors: invalid number of sectors.");
}

TEST(Handle, AppendedLayoutReadsBackInOrder) {
    handle_owner owner;
    // A session of 0 sectors is accepted and counted like any other.
    ASSERT_EQ(kovra_handle_append_session(owner.handle, 0, 0, nullptr), 1);
    ASSERT_EQ(kovra_handle_append_session(owner.handle, 11400, 300, nullptr), 1);
    ASSERT_EQ(kovra_handle_append_lead_out(owner.handle, 6750, 6750, nullptr), 1);
    ASSERT_EQ(kovra_handle_append_track(owner.handle, 0, 4500, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0,
                                        nullptr),
              1);
    ASSERT_EQ(
        kovra_handle_append_track(owner.handle, 4650, 0, KOVRA_TRACK_TYPE_AUDIO, 1, 150, nullptr),
        1);
    int32_t sessions = 0, lead_outs = 0, tracks = 0;
    ASSERT_EQ(kovra_handle_get_number_of_sessions(owner.handle, &sessions, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_lead_outs(owner.handle, &lead_outs, nullptr), 1);
    ASSERT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &tracks, nullptr), 1);
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(lead_outs, 1);
    EXPECT_EQ(tracks, 2);

    // The same variables are used for the session, the lead-out and the track, so each get has to
    // overwrite the values of the one before.
    uint64_t start = 0, count = 0, data_file_start = 0;
    ASSERT_EQ(kovra_handle_get_session(owner.handle, 1, &start, &count, nullptr), 1);
    EXPECT_EQ(start, 11400u);
    EXPECT_EQ(count, 300u);
    ASSERT_EQ(kovra_handle_get_lead_out(owner.handle, 0, &start, &count, nullptr), 1);
    EXPECT_EQ(start, 6750u);
    EXPECT_EQ(count, 6750u);
    uint8_t type = 0;
    int32_t index = 0;
    // Reads the second track, which differs from the first in each of its five values, so a mix-up
    // of entries would show.
    ASSERT_EQ(kovra_handle_get_track(owner.handle, 1, &start, &count, &type, &index,
                                     &data_file_start, nullptr),
              1);
    EXPECT_EQ(start, 4650u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(type, KOVRA_TRACK_TYPE_AUDIO);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(data_file_start, 150u);
}

TEST(Handle, GetByIndexOutOfRangeCarriesTheArrayError) {
    handle_owner owner;
    ASSERT_EQ(kovra_handle_append_session(owner.handle, 0, 10, nullptr), 1);
    ASSERT_EQ(kovra_handle_append_lead_out(owner.handle, 10, 10, nullptr), 1);
    ASSERT_EQ(kovra_handle_append_track(owner.handle, 0, 10, 1, 0, 0, nullptr), 1);
    // Outputs start at 7, so that any write by a failing call changes the sums checked below.
    uint64_t start = 7, count = 7, data_file_start = 7;
    uint8_t type = 7;
    int32_t data_file_index = 7;
    const struct {
        // The %d is a placeholder that the loop replaces with the index it tries.
        std::string message;
        int (*get)(kovra_handle_t *, int32_t, uint64_t *, uint64_t *, uint8_t *, int32_t *,
                   uint64_t *, kovra_error_t **);
    } cases[] = {
        {"kovra_handle_get_session: unable to retrieve session sector range: %d from array.",
         [](kovra_handle_t *h, int32_t i, uint64_t *s, uint64_t *n, uint8_t *, int32_t *,
            uint64_t *, kovra_error_t **e) { return kovra_handle_get_session(h, i, s, n, e); }},
        {"kovra_handle_get_lead_out: unable to retrieve lead-out sector range: %d from array.",
         [](kovra_handle_t *h, int32_t i, uint64_t *s, uint64_t *n, uint8_t *, int32_t *,
            uint64_t *, kovra_error_t **e) { return kovra_handle_get_lead_out(h, i, s, n, e); }},
        {"kovra_handle_get_track: unable to retrieve track value: %d from array.",
         [](kovra_handle_t *h, int32_t i, uint64_t *s, uint64_t *n, uint8_t *t, int32_t *d,
            uint64_t *f,
            kovra_error_t **e) { return kovra_handle_get_track(h, i, s, n, t, d, f, e); }},
    };
    for (const auto &test : cases) {
        // With one entry in each list, 1 is just past the end and -1 is below the start.
        for (int32_t index : {1, -1}) {
            scoped_error error;
            EXPECT_EQ(test.get(owner.handle, index, &start, &count, &type, &data_file_index,
                               &data_file_start, wrap(error)),
                      -1);
            ASSERT_NE(error.get(), nullptr);
            EXPECT_EQ(error.get()->domain, 'a');
            EXPECT_EQ(error.get()->code, 7);
            // Two messages are expected: the array's own and the one of the called function above
            // it.
            ASSERT_EQ(error.get()->number_of_messages, 2);
            std::string expected = test.message;
            expected.replace(expected.find("%d"), 2, std::to_string(index));
            EXPECT_EQ(error_message(error.get(), 1), expected);
            // The array's message is checked only for this phrase, so the rest of its wording may
            // vary.
            EXPECT_NE(error_message(error.get(), 0).find("out of bounds"), std::string::npos);
        }
    }
    // Four outputs of 7 make 28, so none of the six failed calls has written to them.
    EXPECT_EQ(start + count + type + data_file_start, 28u);
    EXPECT_EQ(data_file_index, 7);

    scoped_error range_error, track_error;
    // Index 0 is valid, so the lookup succeeds and the null count pointer is what fails.
    EXPECT_EQ(kovra_handle_get_session(owner.handle, 0, &start, nullptr, wrap(range_error)), -1);
    expect_error(range_error, 'a', 1,
                 "kovra_sector_range_get: invalid number of sectors.\n"
                 "kovra_handle_get_session: unable to retrieve sector range.");
    EXPECT_EQ(kovra_handle_get_track(owner.handle, 0, &start, &count, nullptr, &data_file_index,
                                     &data_file_start, wrap(track_error)),
              -1);
    expect_error(track_error, 'a', 1,
                 "kovra_track_value_get: invalid type.\n"
                 "kovra_handle_get_track: unable to retrieve track value.");
    // The range and track calls found their entries but still wrote nothing. Had start been
    // written before the check, the session's start of 0 would have turned 28 into 21.
    EXPECT_EQ(start + count + type + data_file_start, 28u);
}

TEST(Handle, RefusedAppendsLeaveTheLayoutUnchanged) {
    handle_owner owner;
    ASSERT_EQ(kovra_handle_append_track(owner.handle, 0, 10, 1, 0, 0, nullptr), 1);
    // This is 2 to the power of 63, one more than the largest signed 64-bit value, and so the
    // smallest number beyond that limit.
    const uint64_t too_large = static_cast<uint64_t>(INT64_MAX) + 1;

    scoped_error track_error;
    // The sectors and data file values are fine, which leaves type 11 as the reason for the
    // refusal.
    EXPECT_EQ(kovra_handle_append_track(owner.handle, 10, 10, 11, 0, 0, wrap(track_error)), -1);
    expect_error(track_error, 'a', 8,
                 "kovra_track_value_set: unsupported type.\n"
                 "kovra_handle_append_track: unable to set track value.");
    int32_t count = 0;
    ASSERT_EQ(kovra_handle_get_number_of_tracks(owner.handle, &count, nullptr), 1);
    // The track appended at the start is still the only one.
    EXPECT_EQ(count, 1);

    scoped_error session_error, lead_out_error;
    // The excess is in the start sector here and in the number of sectors in the next call, so
    // each has its own message.
    EXPECT_EQ(kovra_handle_append_session(owner.handle, too_large, 0, wrap(session_error)), -1);
    EXPECT_EQ(kovra_handle_append_lead_out(owner.handle, 0, too_large, wrap(lead_out_error)), -1);
    expect_error(session_error, 'a', 4,
                 "kovra_sector_range_set: invalid start sector value exceeds maximum.\n"
                 "kovra_handle_append_session: unable to set sector range.");
    expect_error(lead_out_error, 'a', 4,
                 "kovra_sector_range_set: invalid number of sectors value exceeds maximum.\n"
                 "kovra_handle_append_lead_out: unable to set sector range.");
    ASSERT_EQ(kovra_handle_get_number_of_sessions(owner.handle, &count, nullptr), 1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(kovra_handle_get_number_of_lead_outs(owner.handle, &count, nullptr), 1);
    EXPECT_EQ(count, 0);

    scoped_error no_handle;
    EXPECT_EQ(kovra_handle_append_session(nullptr, 0, 0, wrap(no_handle)), -1);
    expect_error(no_handle, 'a', 1, "kovra_handle_append_session: invalid handle.");
}

// Every allocation of creating a handle and growing its layout (the 17th track
// makes the tracks array re-allocate) may fail: the failing call reports it,
// the layout keeps its earlier entries and freeing the handle leaks nothing.
TEST(Handle, AllocationFailuresLeakNothing) {
    const int allocations = for_each_allocation_failure([] {
        kovra_handle_t *handle = nullptr;
        // When the handle itself cannot be created, the pointer must stay null. There is then
        // nothing to free, and the run ends here.
        if (kovra_handle_initialize(&handle, nullptr) != 1) {
            EXPECT_EQ(handle, nullptr);
            return false;
        }
        // The && chain stops at the first failing append, so the later ones are not tried, but the
        // handle is still freed below.
        bool succeeded =
            kovra_handle_append_session(handle, 0, 0, nullptr) == 1 &&
            kovra_handle_append_lead_out(handle, 100, 10, nullptr) == 1 &&
            kovra_handle_append_data_file(handle, "disc.bin", 8, 1, nullptr) == 1 &&
            kovra_handle_append_data_file_wide(handle, WIDE("disc.bin"), 8, 1, nullptr) == 1;
        // Skipped if an append above failed, and left after the first track that fails.
        for (int32_t index = 0; succeeded && index < 17; index++) {
            succeeded = kovra_handle_append_track(handle, static_cast<uint64_t>(index) * 10, 10,
                                                  KOVRA_TRACK_TYPE_MODE1_2352, 0, 0, nullptr) == 1;
            int32_t tracks = -1;
            EXPECT_EQ(kovra_handle_get_number_of_tracks(handle, &tracks, nullptr), 1);
            // After a success the count is one more than the index. After a failure it equals the
            // index: if the 17th append, index 16, fails, the 16 earlier tracks remain.
            EXPECT_EQ(tracks, succeeded ? index + 1 : index);
        }
        // Reached after success and failure alike, so a partly built layout is released in the
        // same way as a full one.
        EXPECT_EQ(kovra_handle_free(&handle, nullptr), 1);
        return succeeded;
    });
    // A lower limit, so that the test cannot pass when hardly any allocation was counted.
    EXPECT_GT(allocations, 17);
}

} // namespace
