// SPDX-License-Identifier: MIT
// A track's own extent in the reports of info and verify.
#pragma once

#include "image.h"
#include "json_writer.h"

namespace kovra_tool {

// The members "first_sector", "own_sectors" and "pregap" of a track's JSON
// object; null each while the data files are not open.
void write_extent_members(JsonWriter &json, const Track &track);

} // namespace kovra_tool
