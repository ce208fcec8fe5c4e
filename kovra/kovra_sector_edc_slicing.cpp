// SPDX-License-Identifier: MIT
// The EDC by slicing-by-16: sixteen tables take sixteen bytes per step, for
// CPUs without carry-less multiplication and for the tails of the folding
// form.
#include "kovra/kovra_sector_check_path.h"
#include "kovra/kovra_sector_edc_tables.h"

namespace {

constexpr auto tables = kovra_make_edc_tables<16>();

uint32_t load_little_endian(const uint8_t *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The contribution of the four bytes of word, the first of them first, with
// first_table more bytes after them.
uint32_t word_step(uint32_t word, size_t first_table) {
    return tables[first_table][word & 0xFF] ^ tables[first_table - 1][(word >> 8) & 0xFF] ^
           tables[first_table - 2][(word >> 16) & 0xFF] ^ tables[first_table - 3][word >> 24];
}

} // namespace

uint32_t kovra_sector_edc_slicing(uint32_t edc, const uint8_t *data, size_t size) {
    for (; size >= 16; size -= 16, data += 16) {
        edc = word_step(load_little_endian(data) ^ edc, 15) ^
              word_step(load_little_endian(data + 4), 11) ^
              word_step(load_little_endian(data + 8), 7) ^
              word_step(load_little_endian(data + 12), 3);
    }
    for (; size > 0; size--, data++) {
        edc = (edc >> 8) ^ tables[0][(edc ^ *data) & 0xFF];
    }
    return edc;
}
