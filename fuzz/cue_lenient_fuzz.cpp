// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the lenient reading of a cue sheet: the rewrite
// into the exact form, then the parse of what it wrote. The rewritten text
// must end in its two zero bytes, and a rewrite of it must succeed too. (On
// some damaged sheets a second rewrite still finds a statement to move or
// merge, so its text is not compared with the first.)
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <kovra.h>

#include "kovra/cue/cue_lenient_text.h"
#include "kovra/cue/cue_parser.h"
#include "tesk/tesk_memory.h"

namespace {

void ignore_warning(void *, int32_t, const char *) {}

// Owns what a rewrite gives.
struct rewritten_text {
    cue_lenient_text text{};
    ~rewritten_text() {
        tesk_memory_free(text.text);
        tesk_memory_free(text.data_file_gaps);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const cue_lenient_warning_sink sink{ignore_warning, nullptr};
    rewritten_text first;
    tesk_error *error = nullptr;
    if (cue_lenient_text_rewrite(data, size, &first.text, sink, &error) != 1) {
        tesk_error_free(&error);
        return 0;
    }
    const cue_lenient_text &text = first.text;
    if (text.size < 2 || text.text[text.size - 1] != 0 || text.text[text.size - 2] != 0) {
        std::abort();
    }
    rewritten_text second;
    if (cue_lenient_text_rewrite(text.text, text.size - 2, &second.text, sink, &error) != 1) {
        std::abort();
    }

    kovra_handle_t *handle = nullptr;
    if (kovra_handle_initialize(&handle, nullptr) != 1) return 0;
    cue_parser_parse_buffer(handle, first.text.text, first.text.size, &error);
    tesk_error_free(&error);
    kovra_handle_free(&handle, nullptr);
    return 0;
}
