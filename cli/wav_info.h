// SPDX-License-Identifier: MIT
// The LIST/INFO chunk of an extracted WAV file: the track's title (INAM),
// performer (IART, else the disc's), the disc's title as the album (IPRD),
// the COMMENT remark (ICMT, the track's else the disc's) and the track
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
