// SPDX-License-Identifier: MIT
// Finding the stored bytes that lie outside every track's own extent.
#include "outside_tracks.h"

#include <algorithm>

#include "text.h"

namespace kovra_tool {

namespace {

// The bytes of a data file that a track's extent holds, and the track.
struct Held {
    uint64_t begin = 0;
    uint64_t end = 0;
    size_t track = 0;
};

std::string run_in_words(const Layout &layout, const DataFile &file, uint64_t begin, uint64_t end,
                         const Held *before) {
    const uint64_t size = end - begin;
    const uint32_t sector =
        before == nullptr ? 0 : stored_sector_size(layout.tracks[before->track].type);
    const std::string amount = sector != 0 && size % sector == 0
                                   ? counted(size / sector, "stored sector", "stored sectors")
                                   : counted(size, "byte", "bytes");
    return amount + " of " + printable(file.name) + " (bytes " + std::to_string(begin) + " to " +
           std::to_string(end - 1) + ", " +
           (before == nullptr ? std::string("before its first track")
                              : "after track " + std::to_string(before->track + 1)) +
           ")";
}

} // namespace

std::vector<std::string> runs_outside_tracks(const Layout &layout) {
    std::vector<std::string> runs;
    for (size_t index = 0; index < layout.data_files.size(); index++) {
        const DataFile &file = layout.data_files[index];
        if (!file.sector_bytes || file.decoded_codec != 0) continue;
        std::vector<Held> held;
        for (size_t at = 0; at < layout.tracks.size(); at++) {
            const Track &track = layout.tracks[at];
            const uint64_t size = stored_sector_size(track.type);
            if (track.has_extent && track.own_sectors > 0 &&
                static_cast<size_t>(track.data_file_index) == index) {
                const uint64_t begin = track.extent_data_file_sector() * size;
                held.push_back({begin, begin + track.own_sectors * size, at});
            }
        }
        std::sort(held.begin(), held.end(),
                  [](const Held &a, const Held &b) { return a.begin < b.begin; });
        uint64_t next = 0; // the first byte that no extent before holds
        const Held *before = nullptr;
        for (const Held &extent : held) {
            if (extent.begin > next) {
                runs.push_back(run_in_words(layout, file, next, extent.begin, before));
            }
            if (extent.end >= next) {
                next = extent.end;
                before = &extent;
            }
        }
        if (*file.sector_bytes > next) {
            runs.push_back(run_in_words(layout, file, next, *file.sector_bytes, before));
        }
    }
    return runs;
}

} // namespace kovra_tool
