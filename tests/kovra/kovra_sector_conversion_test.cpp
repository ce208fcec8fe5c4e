// SPDX-License-Identifier: MIT
// The IO handle record and the reduction of stored sectors to user data.
#include <gtest/gtest.h>

#include <kovra/definitions.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kovra/kovra_sector_conversion.h"
#include "helpers/error_text.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint8_t sync_field[12] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
                                    0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
constexpr uint8_t good_sub_header[8] = {0x01, 0x02, 0x08, 0x00, 0x01, 0x02, 0x08, 0x00};

// A stored sector of size bytes whose every byte differs from its neighbours
// and from the same position in other sectors.
bytes patterned_sector(size_t size, int seed) {
    bytes sector(size);
    for (size_t i = 0; i < size; i++)
        sector[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 31 + 1) & 0xff);
    return sector;
}

bytes mode1_sector(int seed) {
    bytes sector = patterned_sector(2352, seed);
    std::copy(std::begin(sync_field), std::end(sync_field), sector.begin());
    return sector;
}

bytes mode2_2352_sector(int seed) {
    bytes sector = mode1_sector(seed);
    std::copy(std::begin(good_sub_header), std::end(good_sub_header), sector.begin() + 16);
    return sector;
}

bytes mode2_2336_sector(int seed) {
    bytes sector = patterned_sector(2336, seed);
    std::copy(std::begin(good_sub_header), std::end(good_sub_header), sector.begin());
    return sector;
}

bytes join(std::initializer_list<bytes> sectors) {
    bytes data;
    for (const bytes &sector : sectors)
        data.insert(data.end(), sector.begin(), sector.end());
    return data;
}

bytes slice(const bytes &data, size_t first, size_t last) {
    return bytes(data.begin() + static_cast<ptrdiff_t>(first),
                 data.begin() + static_cast<ptrdiff_t>(last));
}

struct io_handle_owner {
    kovra_io_handle *io_handle = nullptr;
    io_handle_owner() { EXPECT_EQ(kovra_io_handle_initialize(&io_handle, nullptr), 1); }
    ~io_handle_owner() { kovra_io_handle_free(&io_handle, nullptr); }
};

// Runs the conversion into a buffer of exactly buffer_size bytes (so the
// sanitizer sees any write past it) over a copy of exactly data's size.
struct conversion {
    int64_t result;
    bytes output;
};
conversion convert(const bytes &data, uint32_t bytes_per_sector, uint8_t type, size_t buffer_size,
                   uint32_t sector_offset, tesk_error **error = nullptr) {
    io_handle_owner owner;
    const std::unique_ptr<uint8_t[]> exact_data(new uint8_t[data.size()]);
    std::copy(data.begin(), data.end(), exact_data.get());
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[buffer_size]);
    std::fill_n(buffer.get(), buffer_size, 0xee);
    const int64_t result = kovra_io_handle_copy_sector_data_to_buffer(
        owner.io_handle, exact_data.get(), data.size(), bytes_per_sector, type, buffer.get(),
        buffer_size, sector_offset, error);
    if (result < 0) return {result, {}};
    return {result, bytes(buffer.get(), buffer.get() + result)};
}

TEST(SectorDataConversion, DeliversTheUserDataOfEachStoredLayout) {
    const bytes m1[3] = {mode1_sector(1), mode1_sector(2), mode1_sector(3)};
    const bytes m2[2] = {mode2_2352_sector(4), mode2_2352_sector(5)};
    const bytes m2336[3] = {mode2_2336_sector(6), mode2_2336_sector(7), mode2_2336_sector(8)};
    bytes damaged_m1 = mode1_sector(9);
    damaged_m1[5] = 0x00;
    bytes second_m2 = mode2_2352_sector(10);
    second_m2[0] = 0x55;
    const bytes raw2448[2] = {patterned_sector(2448, 11), patterned_sector(2448, 12)};
    const bytes raw2336[2] = {patterned_sector(2336, 13), patterned_sector(2336, 14)};
    const bytes raw2324[2] = {patterned_sector(2324, 15), patterned_sector(2324, 16)};

    const struct {
        std::string name;
        bytes data;
        uint32_t bytes_per_sector;
        uint8_t type;
        size_t buffer_size;
        uint32_t sector_offset;
        bytes expected;
    } cases[] = {
        {"three MODE1/2352 sectors", join({m1[0], m1[1], m1[2]}), 2352, KOVRA_TRACK_TYPE_MODE1_2352,
         6144, 0, join({slice(m1[0], 16, 2064), slice(m1[1], 16, 2064), slice(m1[2], 16, 2064)})},
        {"MODE1/2352 from offset 100", m1[0], 2352, KOVRA_TRACK_TYPE_MODE1_2352, 10000, 100,
         slice(m1[0], 116, 2064)},
        {"MODE2/2352, buffer ends in the first sector", join({m2[0], second_m2}), 2352,
         KOVRA_TRACK_TYPE_MODE2_2352, 1000, 0, slice(m2[0], 24, 1024)},
        {"MODE2/2352 two sectors", join({m2[0], m2[1]}), 2352, KOVRA_TRACK_TYPE_MODE2_2352, 4096, 0,
         join({slice(m2[0], 24, 2072), slice(m2[1], 24, 2072)})},
        {"MODE2/2336 across a sector boundary", join({m2336[0], m2336[1], m2336[2]}), 2336,
         KOVRA_TRACK_TYPE_MODE2_2336, 100, 2000,
         join({slice(m2336[0], 2008, 2056), slice(m2336[1], 8, 60)})},
        {"AUDIO reads as zeros", join({m1[0], m1[1]}), 2352, KOVRA_TRACK_TYPE_AUDIO, 4096, 0,
         bytes(4096, 0)},
        {"undefined 2352 passes a damaged sync", join({damaged_m1, m1[1]}), 2352,
         KOVRA_TRACK_TYPE_UNDEFINED, 8192, 0,
         join({slice(damaged_m1, 16, 2064), slice(m1[1], 16, 2064)})},
        {"undefined 2448", join({raw2448[0], raw2448[1]}), 2448, KOVRA_TRACK_TYPE_UNDEFINED, 8192,
         10, join({slice(raw2448[0], 26, 2064), slice(raw2448[1], 16, 2064)})},
        {"undefined 2336", join({raw2336[0], raw2336[1]}), 2336, KOVRA_TRACK_TYPE_UNDEFINED, 8192,
         0, join({slice(raw2336[0], 8, 2056), slice(raw2336[1], 8, 2056)})},
        {"undefined 2324", join({raw2324[0], raw2324[1]}), 2324, KOVRA_TRACK_TYPE_UNDEFINED, 8192,
         0, join({slice(raw2324[0], 0, 2048), slice(raw2324[1], 0, 2048)})},
        {"undefined 2048", join({slice(raw2324[0], 0, 2048), slice(raw2324[1], 0, 2048)}), 2048,
         KOVRA_TRACK_TYPE_UNDEFINED, 8192, 0,
         join({slice(raw2324[0], 0, 2048), slice(raw2324[1], 0, 2048)})},
        {"a cut-off last sector ends the delivery", join({m1[0], slice(m1[1], 0, 100)}), 2352,
         KOVRA_TRACK_TYPE_MODE1_2352, 8192, 0,
         join({slice(m1[0], 16, 2064), slice(m1[1], 16, 100)})},
        {"a cut-off undefined 2448 sector", slice(raw2448[0], 0, 1000), 2448,
         KOVRA_TRACK_TYPE_UNDEFINED, 8192, 0, slice(raw2448[0], 16, 1000)},
        {"empty buffer", m1[0], 2352, KOVRA_TRACK_TYPE_MODE1_2352, 0, 0, bytes()},
    };
    for (const auto &test : cases) {
        scoped_error error;
        const conversion result = convert(test.data, test.bytes_per_sector, test.type,
                                          test.buffer_size, test.sector_offset, &error);
        EXPECT_EQ(result.result, static_cast<int64_t>(test.expected.size()))
            << test.name << "\n"
            << error_backtrace(error.get());
        EXPECT_TRUE(result.output == test.expected) << test.name;
    }
}

TEST(SectorDataConversion, UnverifiedSectorsDeliverTheUserDataOfTheirType) {
    // Pregap sectors: damaged framing, still delivered from where the type
    // keeps its user data.
    bytes m2 = mode2_2352_sector(20);
    m2[3] = 0x00;
    m2[16] = 0x7f;
    bytes m2336 = mode2_2336_sector(21);
    m2336[1] = 0x40;
    bytes m1 = mode1_sector(22);
    m1[0] = 0x42;
    const bytes second = mode2_2352_sector(23);
    const struct {
        std::string name;
        bytes data;
        uint32_t bytes_per_sector;
        uint8_t type;
        uint32_t sector_offset;
        bytes expected;
    } cases[] = {
        {"MODE2/2352 from byte 24", join({m2, second}), 2352, KOVRA_TRACK_TYPE_MODE2_2352, 0,
         join({slice(m2, 24, 2072), slice(second, 24, 2072)})},
        {"MODE2/2352 from an offset", m2, 2352, KOVRA_TRACK_TYPE_MODE2_2352, 48,
         slice(m2, 72, 2072)},
        {"MODE2/2336 from byte 8", m2336, 2336, KOVRA_TRACK_TYPE_MODE2_2336, 0,
         slice(m2336, 8, 2056)},
        {"MODE1/2352 from byte 16", m1, 2352, KOVRA_TRACK_TYPE_MODE1_2352, 0, slice(m1, 16, 2064)},
        {"AUDIO as zeros", m1, 2352, KOVRA_TRACK_TYPE_AUDIO, 0, bytes(2048, 0)},
    };
    for (const auto &test : cases) {
        io_handle_owner owner;
        bytes buffer(8192, 0xee);
        scoped_error error;
        const int64_t result = kovra_io_handle_copy_unverified_sector_data_to_buffer(
            owner.io_handle, test.data.data(), test.data.size(), test.bytes_per_sector, test.type,
            buffer.data(), buffer.size(), test.sector_offset, &error);
        ASSERT_EQ(result, static_cast<int64_t>(test.expected.size()))
            << test.name << "\n"
            << error_backtrace(error.get());
        EXPECT_TRUE(slice(buffer, 0, test.expected.size()) == test.expected) << test.name;
    }
}

TEST(SectorDataConversion, FramingFaults) {
    bytes damaged_sync = mode1_sector(1);
    damaged_sync[5] = 0xfe;
    bytes corrupt_2336 = mode2_2336_sector(2);
    const uint8_t corrupt[8] = {0x01, 0x02, 0x08, 0x00, 0x01, 0x02, 0x08, 0x01};
    std::copy(std::begin(corrupt), std::end(corrupt), corrupt_2336.begin());
    bytes channel_2336 = mode2_2336_sector(3);
    const uint8_t channel[8] = {0x00, 0x20, 0x08, 0x00, 0x00, 0x20, 0x08, 0x00};
    std::copy(std::begin(channel), std::end(channel), channel_2336.begin());
    bytes corrupt_2352 = mode2_2352_sector(4);
    corrupt_2352[18] = 0x09;

    const std::string sync = "unsupported sector synchronisation data.";
    const std::string sub_header = "unsupported or corrupt XA sub-header.";
    const std::string too_small = "sector data too small.";
    const struct {
        std::string name;
        bytes data;
        uint32_t bytes_per_sector;
        uint8_t type;
        char domain;
        int code;
        std::string message;
    } cases[] = {
        {"MODE1 damaged sync", damaged_sync, 2352, KOVRA_TRACK_TYPE_MODE1_2352, 'i', 4, sync},
        {"MODE2/2352 damaged sync", damaged_sync, 2352, KOVRA_TRACK_TYPE_MODE2_2352, 'i', 4, sync},
        {"sub-header copy differs", corrupt_2336, 2336, KOVRA_TRACK_TYPE_MODE2_2336, 'i', 4,
         sub_header},
        {"MODE2/2352 sub-header copy differs", corrupt_2352, 2352, KOVRA_TRACK_TYPE_MODE2_2352, 'i',
         4, sub_header},
        {"channel 32", channel_2336, 2336, KOVRA_TRACK_TYPE_MODE2_2336, 'i', 4,
         "unsupported XA sub-header channel number."},
        {"16 bytes where a sync is due", join({mode1_sector(5), slice(mode1_sector(6), 0, 16)}),
         2352, KOVRA_TRACK_TYPE_MODE1_2352, 'r', 12, too_small},
        {"sub-header cut off", join({mode2_2336_sector(7), slice(mode2_2336_sector(8), 0, 5)}),
         2336, KOVRA_TRACK_TYPE_MODE2_2336, 'r', 12, too_small},
        {"MODE2/2352 sub-header cut off", slice(mode2_2352_sector(9), 0, 20), 2352,
         KOVRA_TRACK_TYPE_MODE2_2352, 'r', 12, too_small},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(convert(test.data, test.bytes_per_sector, test.type, 8192, 0, &error).result, -1)
            << test.name;
        ASSERT_NE(error.get(), nullptr) << test.name;
        EXPECT_EQ(error.get()->domain, test.domain) << test.name;
        EXPECT_EQ(error.get()->code, test.code) << test.name;
        EXPECT_EQ(error_backtrace(error.get()),
                  "kovra_io_handle_copy_sector_data_to_buffer: " + test.message)
            << test.name;
    }
}

TEST(SectorDataConversion, BytesDeliveredBeforeAFaultStayInTheBuffer) {
    const bytes first = mode1_sector(1);
    bytes second = mode1_sector(2);
    second[11] = 0xff;
    const bytes data = join({first, second});
    io_handle_owner owner;
    bytes buffer(4096, 0xee);
    EXPECT_EQ(kovra_io_handle_copy_sector_data_to_buffer(owner.io_handle, data.data(), data.size(),
                                                         2352, KOVRA_TRACK_TYPE_MODE1_2352,
                                                         buffer.data(), buffer.size(), 0, nullptr),
              -1);
    EXPECT_TRUE(slice(buffer, 0, 2048) == slice(first, 16, 2064));
    EXPECT_TRUE(slice(buffer, 2048, 4096) == bytes(2048, 0xee));
}

TEST(SectorDataConversion, ArgumentChecksInOrder) {
    io_handle_owner owner;
    const bytes data = mode1_sector(1);
    bytes buffer(2048);
    const uint64_t too_large = static_cast<uint64_t>(INT64_MAX) + 1;
    const struct {
        kovra_io_handle *io_handle;
        const uint8_t *data;
        uint64_t data_size;
        uint8_t *buffer;
        uint64_t buffer_size;
        uint32_t sector_offset;
        char domain;
        int code;
        std::string message;
    } cases[] = {
        {nullptr, nullptr, too_large, nullptr, too_large, 5000, 'a', 1, "invalid IO handle."},
        {owner.io_handle, nullptr, too_large, nullptr, too_large, 5000, 'a', 1,
         "invalid sector data."},
        {owner.io_handle, data.data(), too_large, nullptr, too_large, 5000, 'r', 13,
         "invalid sector data size value exceeds maximum."},
        {owner.io_handle, data.data(), data.size(), nullptr, too_large, 5000, 'a', 1,
         "invalid buffer."},
        {owner.io_handle, data.data(), data.size(), buffer.data(), too_large, 5000, 'r', 13,
         "invalid buffer size value exceeds maximum."},
        {owner.io_handle, data.data(), data.size(), buffer.data(), buffer.size(), 2048, 'r', 12,
         "invalid sector offset value out of bounds."},
        {owner.io_handle, data.data(), 100, buffer.data(), buffer.size(), 100, 'r', 12,
         "invalid sector offset value out of bounds."},
    };
    for (const auto &test : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_io_handle_copy_sector_data_to_buffer(
                      test.io_handle, test.data, test.data_size, 2352, KOVRA_TRACK_TYPE_MODE1_2352,
                      test.buffer, test.buffer_size, test.sector_offset, &error),
                  -1);
        ASSERT_NE(error.get(), nullptr);
        EXPECT_EQ(error.get()->domain, test.domain) << test.message;
        EXPECT_EQ(error.get()->code, test.code) << test.message;
        EXPECT_EQ(error_backtrace(error.get()),
                  "kovra_io_handle_copy_sector_data_to_buffer: " + test.message);
    }
}

TEST(IoHandle, DefaultsAndClear) {
    kovra_io_handle *io_handle = nullptr;
    ASSERT_EQ(kovra_io_handle_initialize(&io_handle, nullptr), 1);
    EXPECT_EQ(io_handle->bytes_per_sector, 2048u);
    EXPECT_EQ(io_handle->ascii_codepage, 1252);
    EXPECT_EQ(io_handle->abort.load(), 0);

    scoped_error already_set;
    kovra_io_handle *kept = io_handle;
    EXPECT_EQ(kovra_io_handle_initialize(&io_handle, &already_set), -1);
    EXPECT_EQ(io_handle, kept);
    EXPECT_EQ(error_backtrace(already_set.get()),
              "kovra_io_handle_initialize: invalid IO handle value already set.");

    io_handle->bytes_per_sector = 512;
    io_handle->ascii_codepage = 1255;
    io_handle->abort.store(1);
    ASSERT_EQ(kovra_io_handle_clear(io_handle, nullptr), 1);
    EXPECT_EQ(io_handle->bytes_per_sector, 2048u);
    EXPECT_EQ(io_handle->ascii_codepage, 1252);
    EXPECT_EQ(io_handle->abort.load(), 0);

    EXPECT_EQ(kovra_io_handle_free(&io_handle, nullptr), 1);
    EXPECT_EQ(io_handle, nullptr);
    EXPECT_EQ(kovra_io_handle_free(&io_handle, nullptr), 1);

    scoped_error error;
    EXPECT_EQ(kovra_io_handle_clear(nullptr, &error), -1);
    EXPECT_EQ(error_backtrace(error.get()), "kovra_io_handle_clear: invalid IO handle.");
}

} // namespace
