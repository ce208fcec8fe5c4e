// Message digests: their text, on every host.
#include "digest.h"

namespace kovra_tool {

std::string Digest::hex() {
    unsigned char value[maximum_size];
    size_t size = 0;
    if (failed_ || !finish(value, size)) {
        return {};
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t index = 0; index < size; index++) {
        text += digits[value[index] >> 4];
        text += digits[value[index] & 0x0F];
    }
    return text;
}

} // namespace kovra_tool
