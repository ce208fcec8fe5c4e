// SPDX-License-Identifier: MIT
// The tables of the EDC computed at compile time: table k maps a byte to its
// contribution to the CRC register after k more bytes have passed through
// it, so that N tables take N bytes per step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The reflected form of 0x8001801B: bit i of the polynomial is bit 31 - i.
inline constexpr uint32_t kovra_sector_edc_polynomial = 0xD8018001;

using kovra_sector_edc_table = std::array<uint32_t, 256>;

template <size_t count>
constexpr std::array<kovra_sector_edc_table, count> kovra_make_edc_tables() {
    std::array<kovra_sector_edc_table, count> tables{};
    for (uint32_t value = 0; value < 256; value++) {
        uint32_t register_value = value;
        for (int bit = 0; bit < 8; bit++) {
            register_value = (register_value >> 1) ^
                             ((register_value & 1) != 0 ? kovra_sector_edc_polynomial : 0);
        }
        tables[0][value] = register_value;
    }
    for (size_t k = 1; k < count; k++) {
        for (uint32_t value = 0; value < 256; value++) {
            const uint32_t previous = tables[k - 1][value];
            tables[k][value] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}
