// SPDX-License-Identifier: MIT
// Hashing the stored bytes of each track's file: its own extent, from its
// first index to the next track's, as dump databases cut tracks.
#include "track_hashes.h"

#include <algorithm>

#include "progress.h"
#include "table.h"
#include "track_digests.h"
#include "track_walk.h"

namespace kovra_tool {

namespace {

TrackHashes hash_track(Image &image, int index, const Track &track, uint32_t stored_size,
                       ProgressBar &progress, uint64_t done_before) {
    TrackDigests digests(false);
    std::string unread;
    TrackWalker walker(image, stored_size);
    walker.walk(
        index, 0, track.own_sectors, TrackForm::stored,
        [&](uint64_t, const unsigned char *data, uint64_t count) {
            digests.update(data, static_cast<size_t>(count * stored_size));
            return true;
        },
        [&](uint64_t sector, const std::string &message) {
            unread = unreadable_sector_of_file(track, sector, message);
            return false;
        },
        [&](uint64_t sectors) { progress.update(done_before + sectors * stored_size); });
    TrackHashes hashes = digests.finish(track.own_sectors * stored_size);
    if (!unread.empty()) {
        hashes = {};
        hashes.size = track.own_sectors * stored_size;
        hashes.failure = unread;
    }
    return hashes;
}

} // namespace

std::string unreadable_sector_of_file(const Track &track, uint64_t sector,
                                      const std::string &message) {
    return "sector " + std::to_string(sector) + " of the track's file (disc sector " +
           std::to_string(track.first_sector + sector) + ") cannot be read: " + message;
}

std::vector<TrackHashes> hash_tracks(Image &image, const Layout &layout, bool show_progress) {
    uint64_t total = 0;
    for (const Track &track : layout.tracks) {
        total += track.own_sectors * stored_sector_size(track.type);
    }
    ProgressBar progress(total, show_progress && ProgressBar::terminal());
    std::vector<TrackHashes> hashes;
    uint64_t done = 0;
    for (size_t index = 0; index < layout.tracks.size(); index++) {
        const Track &track = layout.tracks[index];
        const uint32_t stored_size = stored_sector_size(track.type);
        if (stored_size == 0) {
            hashes.push_back({0, "", "", "", "", "the track's stored sector size is unknown"});
            continue;
        }
        hashes.push_back(
            hash_track(image, static_cast<int>(index), track, stored_size, progress, done));
        done += track.own_sectors * stored_size;
    }
    progress.finish();
    return hashes;
}

void print_track_hashes(FILE *stream, const Layout &layout,
                        const std::vector<TrackHashes> &hashes) {
    std::fprintf(stream, "\nHashes of the stored bytes:\n");
    Table table({{"Track", true},
                 {"Type", false},
                 {"Size", true},
                 {"CRC32", false},
                 {"MD5", false},
                 {"SHA-1", false}});
    for (size_t index = 0; index < hashes.size(); index++) {
        const TrackHashes &entry = hashes[index];
        // A failed track shows "-" for CRC32 and MD5 and puts its reason in the last column, where
        // a long text does not push other columns apart.
        table.add({std::to_string(index + 1),
                   std::string(track_type_name(layout.tracks[index].type)),
                   std::to_string(entry.size), entry.ok() ? entry.crc32 : "-",
                   entry.ok() ? entry.md5 : "-", entry.ok() ? entry.sha1 : entry.failure});
    }
    table.print(stream);
}

void write_track_hashes(JsonWriter &json, const TrackHashes &hashes) {
    json.begin_object();
    json.key("size");
    json.number(hashes.size);
    for (const auto &[name, value] : {std::pair{"crc32", &hashes.crc32},
                                      {"md5", &hashes.md5},
                                      {"sha1", &hashes.sha1},
                                      {"sha256", &hashes.sha256}}) {
        json.key(name);
        if (hashes.ok()) {
            json.string(*value);
        } else {
            json.null();
        }
    }
    json.key("error");
    if (hashes.ok()) {
        json.null();
    } else {
        json.string(hashes.failure);
    }
    json.end_object();
}

size_t failed_hashes(const std::vector<TrackHashes> &hashes) {
    return static_cast<size_t>(std::count_if(hashes.begin(), hashes.end(),
                                             [](const TrackHashes &entry) { return !entry.ok(); }));
}

} // namespace kovra_tool
