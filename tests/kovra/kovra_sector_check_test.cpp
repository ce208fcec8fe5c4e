// SPDX-License-Identifier: MIT
// The error codes of raw sectors and the check of one raw sector: which
// damage each check finds, form 2 sectors without EDC, empty mode 0 sectors,
// and the refusals.
#include <gtest/gtest.h>

#include <kovra.h>

#include <string>
#include <vector>

#include "kovra/kovra_sector_codes.h"
#include "helpers/disc_image.h"
#include "helpers/error_text.h"
#include "helpers/handle_owner.h"

namespace {

// GF(2^8) product by shifts, independent of the tables of the encoder.
uint8_t multiply(uint8_t a, uint8_t b) {
    // Addition in this field is xor, so partial products are collected without carries.
    unsigned product = 0;
    // Wider than a byte so that the bit shifted out at 0x100 can still be seen and reduced.
    unsigned value = a;
    for (; b != 0; b >>= 1) {
        if ((b & 1) != 0) product ^= value;
        value <<= 1;
        // Subtracts the field polynomial to return to eight bits. For 0x80 times 2 the shift gives
        // 0x100, the xor gives 0x1D, and that is the product.
        if ((value & 0x100) != 0) value ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

// Both parity checks of one vector: the sum of its symbols and the sum of
// symbol i times a^(n-1-i) vanish.
bool vector_is_codeword(const std::vector<uint8_t> &symbols) {
    // Expects the symbols in codeword order with the parity last. The plain sum alone wouldn't
    // notice two swapped symbols; the weighted one does.
    uint8_t plain = 0;
    uint8_t weighted = 0;
    uint8_t power = 1; // a^(n-1-i), from i = n-1 down
    // Walks from the last symbol, whose weight is 1, to the first, doubling the weight each step.
    // For {1, 3, 2} the plain sum runs 2, 1, 0 and the weighted sum 2, 2^6 = 4, 4^4 = 0, so it is
    // a codeword. Testing before the decrement ends the unsigned loop at index 0 and lets an empty
    // vector pass.
    for (size_t i = symbols.size(); i-- > 0;) {
        plain ^= symbols[i];
        weighted ^= multiply(symbols[i], power);
        power = multiply(power, 2);
    }
    return plain == 0 && weighted == 0;
}

TEST(KovraSectorCodes, EdcIsTheSectorCrc) {
    // The nine digits are the customary check input for CRCs, so the expected value ties the
    // function to the CD-ROM EDC and not merely to itself.
    const std::string digits = "123456789";
    EXPECT_EQ(kovra_sector_edc(reinterpret_cast<const uint8_t *>(digits.data()), digits.size()),
              0x6EC2EDC4u);
    // A null pointer is fine as long as the length is zero.
    EXPECT_EQ(kovra_sector_edc(nullptr, 0), 0u);
    // Every length, so that the eight-byte steps and the tail agree.
    std::vector<uint8_t> bytes(2304);
    for (size_t index = 0; index < bytes.size(); index++)
        bytes[index] = static_cast<uint8_t>(index % 256);
    EXPECT_EQ(kovra_sector_edc(bytes.data(), bytes.size()), 0xF91B6B68u);
    // Lengths 0 to 19 cover input shorter than one eight-byte step, exactly one and two steps, and
    // tails after each.
    for (size_t length = 0; length < 20; length++) {
        // The reference works bit by bit, lowest bit first, starting from 0 and with no final
        // inversion. Leading zero bytes therefore leave no trace: lengths 0 and 1 both give 0, as
        // the first byte is 0.
        uint32_t bitwise = 0;
        for (size_t index = 0; index < length; index++) {
            bitwise ^= bytes[index];
            for (int bit = 0; bit < 8; bit++)
                bitwise = (bitwise >> 1) ^ ((bitwise & 1) != 0 ? 0xD8018001u : 0u);
        }
        EXPECT_EQ(kovra_sector_edc(bytes.data(), length), bitwise) << length;
    }
}

TEST(KovraSectorCodes, ParityMakesEveryPAndQVectorACodeword) {
    const std::vector<uint8_t> sector = coded_mode1_sector(4321);
    // Parity is computed over 16-bit words that start at byte 12, behind the sync, with the low
    // and high byte planes coded separately. Word 0 is bytes 12 and 13, word 1118 starts at byte
    // 2248.
    const auto byte_of = [&](size_t word, unsigned plane) { return sector[12 + 2 * word + plane]; };
    for (unsigned plane = 0; plane < 2; plane++) {
        // The first 1118 words form 26 rows of 43. A P vector is one column: 24 rows of content,
        // then two rows of parity, which begin at word 1032, byte 2076.
        for (size_t column = 0; column < 43; column++) {
            std::vector<uint8_t> vector;
            for (size_t m = 0; m < 26; m++)
                vector.push_back(byte_of(43 * m + column, plane));
            EXPECT_TRUE(vector_is_codeword(vector)) << "P column " << column;
        }
        // A Q vector steps one row down and one column right each time, 44 words, and wraps at
        // 1118: on diagonal 25 the second word is (44 + 1075) % 1118 = 1. It passes through the P
        // parity too, so Q has to be computed after P. Its own two parity words lie outside the
        // wrapped area, at 1118 and 1144 plus the diagonal.
        for (size_t diagonal = 0; diagonal < 26; diagonal++) {
            std::vector<uint8_t> vector;
            for (size_t m = 0; m < 43; m++)
                vector.push_back(byte_of((44 * m + 43 * diagonal) % 1118, plane));
            vector.push_back(byte_of(1118 + diagonal, plane));
            vector.push_back(byte_of(1144 + diagonal, plane));
            EXPECT_TRUE(vector_is_codeword(vector)) << "Q diagonal " << diagonal;
        }
    }
}

// Passes no error object, so it suits calls that are expected to return 0 or 1.
int check(const std::vector<uint8_t> &sector, uint8_t type, int *result) {
    return kovra_sector_check(sector.data(), sector.size(), type, result, nullptr);
}

struct damage {
    const char *label;
    size_t byte;
    // Zero leaves the sector as it was, which is how the clean case is written.
    uint8_t value; // xor-ed into the byte
    int expected;
};

TEST(KovraSectorCheck, Mode1DamageIsFoundByTheRightCheck) {
    // One damaged byte often breaks several codes, and the first failing check is the one
    // reported, in the order sync, header, EDC, P, Q. Byte 1000 upsets EDC and both parities but
    // counts as EDC. Byte 2070 lies behind the EDC range, so P finds it. Bytes from 2248 on belong
    // to Q alone. The changed address digit is still BCD, so the header check lets it through and
    // EDC catches it.
    const damage cases[] = {
        {"clean", 0, 0, KOVRA_SECTOR_CHECK_PASSED},
        {"sync", 5, 0x01, KOVRA_SECTOR_CHECK_SYNC},
        {"last sync byte", 11, 0x80, KOVRA_SECTOR_CHECK_SYNC},
        {"frames 02 made 0F, not BCD", 14, 0x0D, KOVRA_SECTOR_CHECK_HEADER},
        {"mode 3", 15, 0x02, KOVRA_SECTOR_CHECK_HEADER},
        {"user data bit", 1000, 0x10, KOVRA_SECTOR_CHECK_EDC},
        {"address digit", 13, 0x01, KOVRA_SECTOR_CHECK_EDC},
        {"EDC byte", 2066, 0x01, KOVRA_SECTOR_CHECK_EDC},
        {"reserved byte", 2070, 0x01, KOVRA_SECTOR_CHECK_ECC_P},
        {"P parity byte", 2100, 0x40, KOVRA_SECTOR_CHECK_ECC_P},
        {"last P parity byte", 2247, 0x01, KOVRA_SECTOR_CHECK_ECC_P},
        {"Q parity byte", 2248, 0x01, KOVRA_SECTOR_CHECK_ECC_Q},
        {"last Q parity byte", 2351, 0x80, KOVRA_SECTOR_CHECK_ECC_Q},
    };
    for (const damage &entry : cases) {
        std::vector<uint8_t> sector = coded_mode1_sector(77);
        sector[entry.byte] ^= entry.value;
        int result = -1;
        // A damaged sector is an answer and not a failure: the call returns 0 and names the check,
        // while -1 is kept for refused arguments.
        EXPECT_EQ(check(sector, KOVRA_TRACK_TYPE_MODE1_2352, &result),
                  entry.expected == KOVRA_SECTOR_CHECK_PASSED ? 1 : 0)
            << entry.label;
        EXPECT_EQ(result, entry.expected) << entry.label;
    }
}

TEST(KovraSectorCheck, Mode2FormsAndTheirEdc) {
    struct mode2_case {
        const char *label;
        int form;
        bool with_edc;
        size_t byte; // damaged when value is not 0
        uint8_t value;
        int expected;
    };
    // Without EDC nothing covers the user data of a form 2 sector, so the same damage at byte 2300
    // that fails with EDC passes here. The mode 1 case comes from 0x02 ^ 0x03 = 0x01 in the mode
    // byte.
    const mode2_case cases[] = {
        {"form 1", 1, true, 0, 0, KOVRA_SECTOR_CHECK_PASSED},
        {"form 2 with EDC", 2, true, 0, 0, KOVRA_SECTOR_CHECK_PASSED},
        {"form 2 without EDC", 2, false, 0, 0, KOVRA_SECTOR_CHECK_PASSED},
        {"form 1 user data", 1, true, 500, 0x01, KOVRA_SECTOR_CHECK_EDC},
        {"form 1 EDC byte", 1, true, 2073, 0x01, KOVRA_SECTOR_CHECK_EDC},
        {"form 2 user data", 2, true, 2300, 0x01, KOVRA_SECTOR_CHECK_EDC},
        {"form 2 without EDC, user data", 2, false, 2300, 0x01, KOVRA_SECTOR_CHECK_PASSED},
        {"sub-header differs from its copy", 1, true, 22, 0x01, KOVRA_SECTOR_CHECK_SUB_HEADER},
        {"channel 32", 1, true, 17, 0x20, KOVRA_SECTOR_CHECK_SUB_HEADER},
        {"form 2 taken for form 1", 2, true, 18, 0x20, KOVRA_SECTOR_CHECK_EDC},
        {"sync", 1, true, 0, 0x01, KOVRA_SECTOR_CHECK_SYNC},
        {"mode 1 header", 1, true, 15, 0x03, KOVRA_SECTOR_CHECK_HEADER},
    };
    for (const mode2_case &entry : cases) {
        std::vector<uint8_t> sector = coded_mode2_sector(200, entry.form, entry.with_edc);
        sector[entry.byte] ^= entry.value;
        // Byte 18 holds the form bit 0x20. Changing it in both copies keeps the sub-header
        // consistent, so the sector is judged as form 1 and fails on EDC rather than on the
        // sub-header.
        if (entry.byte == 18) sector[22] ^= entry.value;
        const int passes = entry.expected == KOVRA_SECTOR_CHECK_PASSED ? 1 : 0;
        // Both 2352-byte types have to reach the same verdict on the same bytes.
        for (const uint8_t type : {KOVRA_TRACK_TYPE_MODE2_2352, KOVRA_TRACK_TYPE_CDI_2352}) {
            int result = -1;
            EXPECT_EQ(check(sector, type, &result), passes) << entry.label;
            EXPECT_EQ(result, entry.expected) << entry.label;
        }
        // The same sector without sync and header, as MODE2/2336 stores it.
        if (entry.byte < 16) continue;
        // Only rows with a byte of 16 or above get here. Cutting 16 bytes leaves 2336, and damage
        // at byte 500 now sits at 484, yet the verdict must stay the same although the address is
        // no longer there.
        const std::vector<uint8_t> body(sector.begin() + 16, sector.end());
        for (const uint8_t type : {KOVRA_TRACK_TYPE_MODE2_2336, KOVRA_TRACK_TYPE_CDI_2336}) {
            int result = -1;
            EXPECT_EQ(check(body, type, &result), passes) << entry.label << " (2336)";
            EXPECT_EQ(result, entry.expected) << entry.label << " (2336)";
        }
    }
}

TEST(KovraSectorCheck, EmptyMode0SectorPasses) {
    std::vector<uint8_t> sector = coded_mode1_sector(3);
    // Clears the mode byte at 15 and everything behind it, EDC and parity included, but keeps sync
    // and address, which are still checked.
    std::fill(sector.begin() + 15, sector.end(), 0);
    for (const uint8_t type : {KOVRA_TRACK_TYPE_MODE1_2352, KOVRA_TRACK_TYPE_MODE2_2352}) {
        int result = -1;
        EXPECT_EQ(check(sector, type, &result), 1);
        EXPECT_EQ(result, KOVRA_SECTOR_CHECK_PASSED);
    }
    // Mode 0 with data is no empty sector.
    sector[1000] = 1;
    // One non-zero byte turns the sector into a header fault, not an EDC fault: mode 0 is accepted
    // only when the rest is empty.
    int result = -1;
    EXPECT_EQ(check(sector, KOVRA_TRACK_TYPE_MODE1_2352, &result), 0);
    EXPECT_EQ(result, KOVRA_SECTOR_CHECK_HEADER);
}

TEST(KovraSectorCheck, Refusals) {
    const std::vector<uint8_t> sector = coded_mode1_sector(0);
    // A marker value: refused calls must leave the caller's result untouched, which is checked
    // after each case.
    int result = 7;
    struct refusal {
        const char *label;
        const void *data;
        size_t size;
        uint8_t type;
        int *check;
        const char *message;
    };
    // Each row has one unacceptable argument. The short case understates the size of a full
    // sector, so the pointer stays valid. MODE1/2048 is refused by type even though its size fits,
    // because such sectors hold user data without codes to check.
    const refusal cases[] = {
        {"no data", nullptr, 2352, KOVRA_TRACK_TYPE_MODE1_2352, &result,
         "kovra_sector_check: invalid sector data."},
        {"short", sector.data(), 2351, KOVRA_TRACK_TYPE_MODE1_2352, &result,
         "kovra_sector_check: invalid sector data size: 2351 for the track type."},
        {"2352 bytes as MODE2/2336", sector.data(), 2352, KOVRA_TRACK_TYPE_MODE2_2336, &result,
         "kovra_sector_check: invalid sector data size: 2352 for the track type."},
        {"audio", sector.data(), 2352, KOVRA_TRACK_TYPE_AUDIO, &result,
         "kovra_sector_check: unsupported track type: 1."},
        {"no error codes", sector.data(), 2048, KOVRA_TRACK_TYPE_MODE1_2048, &result,
         "kovra_sector_check: unsupported track type: 3."},
        {"no check", sector.data(), 2352, KOVRA_TRACK_TYPE_MODE1_2352, nullptr,
         "kovra_sector_check: invalid check."},
    };
    for (const refusal &entry : cases) {
        scoped_error error;
        EXPECT_EQ(kovra_sector_check(entry.data, entry.size, entry.type, entry.check, out(error)),
                  -1)
            << entry.label;
        // The message text is compared exactly, including the rejected size or type number, so
        // rewording it in the library breaks this test.
        EXPECT_EQ(error_message(error.get(), 0), entry.message) << entry.label;
        EXPECT_EQ(result, 7) << entry.label;
    }
}

} // namespace
