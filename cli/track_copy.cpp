// SPDX-License-Identifier: MIT
// Writing one track as stored or as a WAV file.
#include "track_copy.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "command_line.h"
#include "output.h"
#include "write_failure.h"

namespace kovra_tool {

namespace {

constexpr uint32_t sample_rate = 44100;
constexpr uint16_t channels = 2;
constexpr uint16_t bits_per_sample = 16;
constexpr size_t wav_header_size = 44;

// The RIFF header of a WAV file whose data chunk holds data_size bytes of
// CD audio.
std::array<unsigned char, wav_header_size> wav_header(uint32_t data_size) {
    std::array<unsigned char, wav_header_size> header{};
    size_t at = 0;
    const auto text = [&](const char *four) {
        std::memcpy(header.data() + at, four, 4);
        at += 4;
    };
    const auto number = [&](uint32_t value, size_t bytes) {
        for (size_t byte = 0; byte < bytes; byte++) {
            header[at++] = static_cast<unsigned char>(value >> (8 * byte));
        }
    };
    constexpr uint16_t block_align = channels * bits_per_sample / 8;
    text("RIFF");
    number(static_cast<uint32_t>(wav_header_size - 8) + data_size, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2); // PCM
    number(channels, 2);
    number(sample_rate, 4);
    number(sample_rate * block_align, 4);
    number(block_align, 2);
    number(bits_per_sample, 2);
    text("data");
    number(data_size, 4);
    return header;
}

} // namespace

TrackCopier::TrackCopier(Image &image, int index, const Track &track, TrackForm form,
                         int descriptor, std::string output)
    : image_(image), index_(index), track_(track), form_(form), descriptor_(descriptor),
      output_(std::move(output)) {}

uint64_t TrackCopier::size() const {
    const uint64_t data = track_.number_of_sectors * stored_sector_size(track_.type);
    return form_ == TrackForm::samples ? wav_header_size + data : data;
}

bool TrackCopier::deliver(const unsigned char *data, size_t size) {
    for (const auto &digest : digests_) {
        digest->update(data, size);
    }
    if (!write_all(descriptor_, data, size)) {
        return false;
    }
    written_ += size;
    return true;
}

Failure TrackCopier::fail(ProgressBar &progress, const std::string &what) {
    progress.finish();
    return Failure{what, {}};
}

std::optional<Failure> TrackCopier::run(ProgressBar &progress) {
    for (const auto &digest : digests_) {
        if (!digest->valid()) {
            return fail(progress, digest->setup_failure());
        }
    }
    const uint32_t stored_size = stored_sector_size(track_.type);
    const std::string track_name = "track " + std::to_string(index_ + 1);
    uint64_t header_size = 0;
    if (form_ == TrackForm::samples) {
        const uint64_t data_size = size() - wav_header_size;
        if (data_size > UINT32_MAX - (wav_header_size - 8)) {
            return fail(progress, track_name + " holds more samples than a WAV file can");
        }
        const auto header = wav_header(static_cast<uint32_t>(data_size));
        if (!deliver(header.data(), header.size())) {
            return fail(progress, write_failure(output_, errno));
        }
        header_size = header.size();
    }
    int write_errno = 0;
    std::string failure;
    TrackWalker walker(image_, stored_size);
    walker.walk(
        index_, track_.number_of_sectors, form_,
        [&](uint64_t, const unsigned char *data, uint64_t count) {
            if (!deliver(data, static_cast<size_t>(count * stored_size))) {
                write_errno = errno;
                return false;
            }
            return true;
        },
        [&](uint64_t sector, const std::string &message) {
            failure = "read failed at sector " + std::to_string(sector) + " of " + track_name +
                      " (disc sector " + std::to_string(track_.start_sector + sector) +
                      "): " + message;
            return false;
        },
        [&](uint64_t sectors) { progress.update(header_size + sectors * stored_size); });
    if (write_errno != 0) {
        return fail(progress, write_failure(output_, write_errno));
    }
    if (!failure.empty()) {
        return fail(progress, failure);
    }
    progress.finish();
    return std::nullopt;
}

} // namespace kovra_tool
