// SPDX-License-Identifier: MIT
// A track's own extent as JSON members.
#include "track_extent.h"

#include <utility>

namespace kovra_tool {

void write_extent_members(JsonWriter &json, const Track &track) {
    for (const auto &[name, value] : {std::pair{"first_sector", track.first_sector},
                                      {"own_sectors", track.own_sectors},
                                      {"pregap", track.pregap}}) {
        json.key(name);
        if (track.has_extent) {
            json.number(value);
        } else {
            json.null();
        }
    }
}

} // namespace kovra_tool
