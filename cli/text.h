// Text as the tool writes it: UTF-8 sequences, and names made safe to show on
// a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovra_tool {

// The length of the UTF-8 sequence at the start of bytes, or 0 when it is not
// a well-formed one (overlong forms, surrogates and values above U+10FFFF
// included).
size_t utf8_sequence_length(std::string_view bytes);

// text with every byte that a terminal could take as a control written as an
// escape: C0 controls and DEL as \xHH, C1 controls (U+0080 to U+009F) as
// \u00HH, and bytes that are not UTF-8 as \xHH. Names from a cue sheet pass
// through it before they reach a terminal.
std::string printable(std::string_view text);

} // namespace kovra_tool
