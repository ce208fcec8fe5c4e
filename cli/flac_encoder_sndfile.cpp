// SPDX-License-Identifier: MIT
// The FLAC encoder over libsndfile, and the Vorbis comments of its files
// through libFLAC's metadata interface: the only file of the tool that calls
// either. libsndfile's own tags lack ISRC, so every comment is written by
// libFLAC, after the encoding.
#include "flac_encoder.h"

#include <FLAC/metadata.h>
#include <sndfile.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "output.h"

namespace kovra_tool {

namespace {

struct SoundCloser {
    void operator()(SNDFILE *sound) const { sf_close(sound); }
};
using Sound = std::unique_ptr<SNDFILE, SoundCloser>;

struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain *chain) const { FLAC__metadata_chain_delete(chain); }
};
struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator *iterator) const {
        FLAC__metadata_iterator_delete(iterator);
    }
};

std::optional<std::string> encode_samples(int wav_descriptor, int flac_descriptor) {
    if (lseek(wav_descriptor, 0, SEEK_SET) != 0) {
        return std::string("cannot read back the samples");
    }
    SF_INFO input_info{};
    const Sound input(sf_open_fd(wav_descriptor, SFM_READ, &input_info, SF_FALSE));
    if (!input) {
        return std::string("cannot read back the samples: ") + sf_strerror(nullptr);
    }
    SF_INFO output_info{};
    output_info.samplerate = input_info.samplerate;
    output_info.channels = input_info.channels;
    output_info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    const Sound output(sf_open_fd(flac_descriptor, SFM_WRITE, &output_info, SF_FALSE));
    if (!output) {
        return std::string("cannot write FLAC: ") + sf_strerror(nullptr);
    }
    std::vector<short> block(static_cast<size_t>(588 * 64 * input_info.channels));
    const sf_count_t frames = static_cast<sf_count_t>(block.size()) / input_info.channels;
    for (;;) {
        const sf_count_t count = sf_readf_short(input.get(), block.data(), frames);
        if (count < 0 || (count == 0 && sf_error(input.get()) != SF_ERR_NO_ERROR)) {
            return std::string("cannot read back the samples: ") + sf_strerror(input.get());
        }
        if (count == 0) break;
        if (sf_writef_short(output.get(), block.data(), count) != count) {
            return std::string("cannot write FLAC: ") + sf_strerror(output.get());
        }
    }
    return std::nullopt;
}

// The encoded file, read through stdio.
constexpr FLAC__IOCallbacks encoded_file = {
    [](void *data, size_t size, size_t count, FLAC__IOHandle file) {
        return std::fread(data, size, count, static_cast<FILE *>(file));
    },
    nullptr,
    [](FLAC__IOHandle file, FLAC__int64 offset, int whence) {
        return fseeko(static_cast<FILE *>(file), static_cast<off_t>(offset), whence);
    },
    [](FLAC__IOHandle file) { return static_cast<FLAC__int64>(ftello(static_cast<FILE *>(file))); },
    [](FLAC__IOHandle file) { return std::feof(static_cast<FILE *>(file)); },
    nullptr,
};

struct Destination {
    int descriptor;
    int error = 0; // errno of the write that failed
};

// The tagged file, written in order to the output's descriptor.
constexpr FLAC__IOCallbacks tagged_file = {
    nullptr,
    [](const void *data, size_t size, size_t count, FLAC__IOHandle handle) -> size_t {
        auto *destination = static_cast<Destination *>(handle);
        if (!write_all(destination->descriptor, static_cast<const unsigned char *>(data),
                       size * count)) {
            destination->error = errno;
            return 0;
        }
        return count;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The chain's VORBIS_COMMENT block, inserted after STREAMINFO if it has none.
FLAC__StreamMetadata *comment_block(FLAC__Metadata_Chain *chain) {
    const std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter> iterator(
        FLAC__metadata_iterator_new());
    if (!iterator) return nullptr;
    FLAC__metadata_iterator_init(iterator.get(), chain);
    do {
        if (FLAC__metadata_iterator_get_block_type(iterator.get()) ==
            FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            return FLAC__metadata_iterator_get_block(iterator.get());
        }
    } while (FLAC__metadata_iterator_next(iterator.get()));
    FLAC__metadata_iterator_init(iterator.get(), chain);
    FLAC__StreamMetadata *block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (block != nullptr && !FLAC__metadata_iterator_insert_block_after(iterator.get(), block)) {
        FLAC__metadata_object_delete(block);
        return nullptr;
    }
    return block;
}

// Writes the encoded file with comments added to its metadata to
// flac_descriptor.
std::optional<std::string> write_tagged(FILE *encoded, const std::vector<VorbisComment> &comments,
                                        int flac_descriptor) {
    const std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter> chain(FLAC__metadata_chain_new());
    if (!chain) return std::string("cannot tag FLAC: out of memory");
    const auto failure = [&](const char *what) {
        return std::string(what) + ": " +
               FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain.get())];
    };
    if (fseeko(encoded, 0, SEEK_SET) != 0 ||
        !FLAC__metadata_chain_read_with_callbacks(chain.get(), encoded, encoded_file)) {
        return failure("cannot read back the encoded FLAC");
    }
    FLAC__StreamMetadata *block = comment_block(chain.get());
    if (block == nullptr) return std::string("cannot tag FLAC: out of memory");
    for (const VorbisComment &comment : comments) {
        std::string text = std::string(comment.name) + "=" + comment.value;
        const FLAC__StreamMetadata_VorbisComment_Entry entry = {
            static_cast<FLAC__uint32>(text.size()), reinterpret_cast<FLAC__byte *>(text.data())};
        if (!FLAC__metadata_object_vorbiscomment_append_comment(block, entry, true)) {
            return "cannot tag FLAC with " + std::string(comment.name) +
                   ": the value is not UTF-8 or memory ran out";
        }
    }
    Destination destination{flac_descriptor};
    if (!FLAC__metadata_chain_write_with_callbacks_and_tempfile(
            chain.get(), false, encoded, encoded_file, &destination, tagged_file)) {
        if (destination.error != 0) return std::string(std::strerror(destination.error));
        return failure("cannot write FLAC");
    }
    return std::nullopt;
}

} // namespace

bool flac_encoder_available() {
    return true;
}

std::optional<std::string> encode_flac(int wav_descriptor, int flac_descriptor,
                                       const std::vector<VorbisComment> &comments) {
    if (comments.empty()) return encode_samples(wav_descriptor, flac_descriptor);
    // libsndfile leaves no padding for the comments to grow into: the samples
    // are encoded into a temporary file, which libFLAC then writes out
    // behind the tagged metadata.
    const std::unique_ptr<FILE, int (*)(FILE *)> encoded(std::tmpfile(), &std::fclose);
    if (!encoded) {
        return std::string("cannot create a temporary file: ") + std::strerror(errno);
    }
    if (auto problem = encode_samples(wav_descriptor, fileno(encoded.get()))) return problem;
    return write_tagged(encoded.get(), comments, flac_descriptor);
}

} // namespace kovra_tool
