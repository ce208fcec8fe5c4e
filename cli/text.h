// SPDX-License-Identifier: MIT
// Text as the tool writes it: UTF-8 sequences, UTF-16 for the library's wide
// functions, names made safe to show on a terminal, and their widths there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <kovra/types.h>

namespace kovra_tool {

// A string of the library's wide characters, UTF-16 on every host.
using WideString = std::basic_string<kovra_wide_char_t>;
using WideStringView = std::basic_string_view<kovra_wide_char_t>;

// The length of the UTF-8 sequence at the start of bytes, or 0 when it is not
// a well-formed one (overlong forms, surrogates and values above U+10FFFF
// included).
size_t utf8_sequence_length(std::string_view bytes);

// text with every byte that a terminal could take as a control written as an
// escape: C0 controls and DEL as \xHH, C1 controls (U+0080 to U+009F) as
// \u00HH, the bidirectional controls U+202A-U+202E and U+2066-U+2069 as
// \uHHHH, and bytes that are not UTF-8 as \xHH. Names from a cue sheet pass
// through it before they reach a terminal.
std::string printable(std::string_view text);

// UTF-8 as UTF-16; nothing when text is not UTF-8.
std::optional<WideString> utf16_from_utf8(std::string_view text);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(WideStringView text);

// The terminal cells that UTF-8 text takes (character_cells of platform.h):
// two for most CJK characters, none for combining marks. Needs
// use_utf8_character_types on POSIX hosts.
size_t display_width(std::string_view text);

// A count with its noun in the number that the count takes: "1 sector",
// "0 sectors", "2 sectors".
std::string counted(uint64_t count, std::string_view singular, std::string_view plural);

} // namespace kovra_tool
