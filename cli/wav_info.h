// SPDX-License-Identifier: MIT
// The LIST/INFO chunk of an extracted WAV file: the track's tags as the
// title (INAM), performer (IART), album (IPRD), comment (ICMT) and track
// number (ITRK), each UTF-8 and terminated.
#pragma once

#include <cstddef>
#include <vector>

#include "sheet_metadata.h"

namespace kovra_tool {

// The whole chunk for track index (counted from 0), padded to an even size;
// empty when the sheet gives none of the texts, so that such a file stays
// as it was without tags.
std::vector<unsigned char> wav_info_chunk(const SheetMetadata &metadata, size_t index);

} // namespace kovra_tool
