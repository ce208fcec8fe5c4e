// SPDX-License-Identifier: MIT
// The message formatter: printf-style formats with the conversions "%s"
// (narrow, UTF-8 string), "%ls" (UTF-16 string), "%d", "%I64i", "%Id" (signed
// integers), "%02x" (hexadecimal, at least two digits) and "%%". Arguments
// carry their own type, so a conversion never reads a value of another type.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include <kovra/types.h>

struct tesk_format_argument {
    enum class kind { none, narrow, wide, signed_integer, unsigned_integer };

    kind type = kind::none;
    union {
        const char *narrow;
        const kovra_wide_char_t *wide;
        int64_t signed_integer;
        uint64_t unsigned_integer;
    };

    constexpr tesk_format_argument() : narrow(nullptr) {}
    constexpr tesk_format_argument(const char *value) : type(kind::narrow), narrow(value) {}
    constexpr tesk_format_argument(char *value) : type(kind::narrow), narrow(value) {}
    constexpr tesk_format_argument(const kovra_wide_char_t *value)
        : type(kind::wide), wide(value) {}
    constexpr tesk_format_argument(kovra_wide_char_t *value) : type(kind::wide), wide(value) {}
    template <std::signed_integral T>
    constexpr tesk_format_argument(T value) : type(kind::signed_integer), signed_integer(value) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, kovra_wide_char_t>) constexpr tesk_format_argument(T value)
        : type(kind::unsigned_integer), unsigned_integer(value) {}
};

// Formats into buffer, which holds capacity characters. Behaves as the bounded
// wide print the error object relies on: returns the full length when it is
// below capacity (terminated), the length unterminated when it equals
// capacity, and -1 when the output does not fit.
int64_t tesk_format(kovra_wide_char_t *buffer, size_t capacity, const char *format,
                    std::span<const tesk_format_argument> arguments);
