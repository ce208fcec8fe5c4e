// SPDX-License-Identifier: MIT
// The codepages that --codepage names: by number (1252), as cpNNN or
// windows-NNN, or by a common name (utf-8, iso-8859-2, koi8-r, shift_jis).
#pragma once

#include <optional>
#include <string_view>

namespace kovra_tool {

// The library's number for a codepage name (0 for UTF-8), or nothing for a
// name the tool does not know. Whether the library supports the number is
// the library's to say.
std::optional<int> codepage_number(std::string_view name);

} // namespace kovra_tool
