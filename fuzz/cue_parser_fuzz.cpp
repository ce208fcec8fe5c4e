// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the cue sheet parse entry, as a cue sheet file of
// those bytes would reach it: in an exactly sized buffer followed by its two
// zero bytes, so that any read outside it is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include <kovra.h>

#include "kovra/cue/cue_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const size_t buffer_size = size + 2;
    const auto buffer = std::make_unique<uint8_t[]>(buffer_size);
    if (size > 0) std::memcpy(buffer.get(), data, size);

    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    tesk_error *error = nullptr;
    cue_parser_parse_buffer(handle, buffer.get(), buffer_size, &error);
    tesk_error_free(&error);
    kovra_handle_free(&handle, nullptr);
    return 0;
}
