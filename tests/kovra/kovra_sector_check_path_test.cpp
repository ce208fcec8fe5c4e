// SPDX-License-Identifier: MIT
// Every code path of the sector check that this CPU offers gives the results
// of the reference path: the EDC of every length, and the whole check of
// random sectors of each kind with every single-bit and single-byte damage.
// KOVRA_SECTOR_CHECK_PATH=NAME restricts the tests to one path (which the CPU
// must then offer), so that a machine can be made to run a slower one.
#include <gtest/gtest.h>

#include <kovra.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_codes.h"
#include "helpers/disc_image.h"

namespace {

// The paths under test: the forced one, or every one the CPU offers but the
// reference.
std::vector<const kovra_sector_check_path *> paths_under_test() {
    size_t count = 0;
    const kovra_sector_check_path *paths = kovra_sector_check_paths(&count);
    const char *variable = std::getenv("KOVRA_SECTOR_CHECK_PATH");
    const std::string forced = variable != nullptr ? variable : "";
    std::vector<const kovra_sector_check_path *> chosen;
    for (size_t index = 1; index < count; index++) {
        if (!forced.empty() && forced != paths[index].name) continue;
        if (!forced.empty()) {
            EXPECT_TRUE(paths[index].available()) << paths[index].name << " is not offered";
        }
        if (paths[index].available()) chosen.push_back(&paths[index]);
    }
    if (!forced.empty()) {
        EXPECT_EQ(chosen.size(), 1u) << "no path named " << forced;
    }
    return chosen;
}

// Restores the fastest path when a test ends.
class KovraSectorCheckPath : public testing::Test {
  protected:
    void TearDown() override {
        size_t count = 0;
        const kovra_sector_check_path *paths = kovra_sector_check_paths(&count);
        for (size_t index = count; index-- > 0;) {
            if (paths[index].available()) {
                kovra_sector_check_select_path(paths[index].name);
                break;
            }
        }
    }
};

TEST_F(KovraSectorCheckPath, EdcOfEveryLengthEqualsTheReference) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(2400);
    for (uint8_t &byte : bytes)
        byte = static_cast<uint8_t>(random());
    for (const kovra_sector_check_path *path : paths_under_test()) {
        for (size_t length = 0; length <= bytes.size(); length++) {
            // Unaligned starts as well as aligned ones.
            const size_t start = length % 7;
            if (start + length > bytes.size()) continue;
            ASSERT_EQ(path->edc(bytes.data() + start, length),
                      kovra_sector_edc(bytes.data() + start, length))
                << path->name << " at length " << length;
        }
    }
}

struct sector_kind_case {
    const char *label;
    uint8_t track_type;
    int form; // 0 for mode 1
    size_t size;
};

constexpr sector_kind_case kinds[] = {
    {"MODE1/2352", KOVRA_TRACK_TYPE_MODE1_2352, 0, 2352},
    {"MODE2/2352 form 1", KOVRA_TRACK_TYPE_MODE2_2352, 1, 2352},
    {"MODE2/2352 form 2", KOVRA_TRACK_TYPE_MODE2_2352, 2, 2352},
    {"MODE2/2336 form 1", KOVRA_TRACK_TYPE_MODE2_2336, 1, 2336},
    {"MODE2/2336 form 2", KOVRA_TRACK_TYPE_MODE2_2336, 2, 2336},
};

// A valid sector of the kind with random user data.
std::vector<uint8_t> random_sector(const sector_kind_case &kind, std::mt19937 &random) {
    std::vector<uint8_t> sector = kind.form == 0 ? coded_mode1_sector(random() % 300000)
                                                 : coded_mode2_sector(random() % 300000, kind.form);
    if (kind.form == 0) {
        for (size_t index = 16; index < 2064; index++)
            sector[index] = static_cast<uint8_t>(random());
        set_mode1_error_codes(sector);
    } else {
        const size_t end = kind.form == 1 ? 2072 : 2348;
        for (size_t index = 24; index < end; index++)
            sector[index] = static_cast<uint8_t>(random());
        const uint32_t edc = kovra_sector_edc(sector.data() + 16, end - 16);
        for (size_t byte = 0; byte < 4; byte++)
            sector[end + byte] = static_cast<uint8_t>(edc >> (8 * byte));
    }
    if (kind.size == 2336) sector.erase(sector.begin(), sector.begin() + 16);
    return sector;
}

int check_on(const char *path, const std::vector<uint8_t> &sector, uint8_t type) {
    EXPECT_EQ(kovra_sector_check_select_path(path), 1) << path;
    int result = -1;
    EXPECT_GE(kovra_sector_check(sector.data(), sector.size(), type, &result, nullptr), 0);
    return result;
}

TEST_F(KovraSectorCheckPath, EveryDamageIsJudgedAsByTheReference) {
    const std::vector<const kovra_sector_check_path *> paths = paths_under_test();
    std::mt19937 random(2024);
    for (const sector_kind_case &kind : kinds) {
        for (int sample = 0; sample < 2; sample++) {
            const std::vector<uint8_t> clean = random_sector(kind, random);
            ASSERT_EQ(check_on("reference", clean, kind.track_type), KOVRA_SECTOR_CHECK_PASSED)
                << kind.label;
            // Every damage of one bit, then of one byte by a random non-zero value.
            std::vector<std::vector<uint8_t>> damaged;
            for (size_t byte = 0; byte < clean.size(); byte++) {
                for (int bit = 0; bit < 9; bit++) {
                    std::vector<uint8_t> sector = clean;
                    sector[byte] ^= bit < 8 ? static_cast<uint8_t>(1u << bit)
                                            : static_cast<uint8_t>(1 + random() % 255);
                    damaged.push_back(std::move(sector));
                }
            }
            std::vector<int> expected;
            for (const auto &sector : damaged)
                expected.push_back(check_on("reference", sector, kind.track_type));
            for (const kovra_sector_check_path *path : paths) {
                ASSERT_EQ(check_on(path->name, clean, kind.track_type), KOVRA_SECTOR_CHECK_PASSED)
                    << path->name << " " << kind.label;
                for (size_t index = 0; index < damaged.size(); index++) {
                    ASSERT_EQ(check_on(path->name, damaged[index], kind.track_type),
                              expected[index])
                        << path->name << " " << kind.label << " byte " << index / 9 << " damage "
                        << index % 9;
                }
            }
        }
    }
}

TEST_F(KovraSectorCheckPath, RandomSectorsAndRandomBytesAreJudgedAsByTheReference) {
    const std::vector<const kovra_sector_check_path *> paths = paths_under_test();
    std::mt19937 random(7);
    for (const sector_kind_case &kind : kinds) {
        for (int sample = 0; sample < 200; sample++) {
            std::vector<uint8_t> sector = random_sector(kind, random);
            // Some with a few random bytes damaged, some with the parity areas
            // of a mode 1 sector filled at random.
            const int damages = sample % 4;
            for (int k = 0; k < damages; k++)
                sector[random() % sector.size()] ^= static_cast<uint8_t>(random());
            if (kind.form == 0 && sample % 5 == 0) {
                for (size_t index = kovra_sector_ecc_p_offset; index < 2352; index++)
                    sector[index] = static_cast<uint8_t>(random());
            }
            const int expected = check_on("reference", sector, kind.track_type);
            for (const kovra_sector_check_path *path : paths) {
                ASSERT_EQ(check_on(path->name, sector, kind.track_type), expected)
                    << path->name << " " << kind.label << " sample " << sample;
            }
        }
    }
}

TEST_F(KovraSectorCheckPath, NamesThatTheCpuLacksOrThatDoNotExist) {
    EXPECT_EQ(kovra_sector_check_select_path("reference"), 1);
    EXPECT_EQ(kovra_sector_check_active_path()->name, std::string("reference"));
    EXPECT_EQ(kovra_sector_check_select_path("no such path"), -1);
    EXPECT_EQ(kovra_sector_check_active_path()->name, std::string("reference"));
}

} // namespace
