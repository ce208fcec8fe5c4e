// SPDX-License-Identifier: MIT
// The library-wide codepage.
#include "glent/glent_codepage.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

constexpr std::array<int32_t, 14> single_values = {
    GLENT_CODEPAGE_UTF8, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1256, 1257, 1258};
constexpr std::array<int32_t, 3> other_values = {20127, 20866, 21866};

// Relaxed atomic so that a conversion on one thread never tears a value that
// another thread sets; callers still set it before using handles.
std::atomic<int32_t> library_codepage{1252};

} // namespace

bool glent_codepage_is_supported(int32_t codepage) {
    if (std::ranges::find(single_values, codepage) != single_values.end()) return true;
    if (std::ranges::find(other_values, codepage) != other_values.end()) return true;
    // ISO 8859: every part but 12 (28602), which was never published.
    return codepage >= 28591 && codepage <= 28606 && codepage != 28602;
}

int glent_codepage_get(int32_t *codepage, tesk_error **error) {
    static constexpr char function[] = "glent_codepage_get";
    if (codepage == nullptr) {
        return tesk_error_invalid_argument(error, "%s: invalid codepage.", function);
    }
    *codepage = library_codepage.load(std::memory_order_relaxed);
    return 1;
}

int glent_codepage_set(int32_t codepage, tesk_error **error) {
    static constexpr char function[] = "glent_codepage_set";
    if (!glent_codepage_is_supported(codepage)) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE, "%s: unsupported codepage.",
                                function);
    }
    library_codepage.store(codepage, std::memory_order_relaxed);
    return 1;
}
