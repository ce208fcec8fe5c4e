// SPDX-License-Identifier: MIT
// A function of a library opened with dlopen(3), with the type of the
// function that its header declares. For POSIX hosts only.
#pragma once

#include <dlfcn.h>

namespace kovra_tool {

// Loads symbol from library into function; false when it is missing.
template <typename Function>
bool load_symbol(void *library, const char *symbol, Function &function) {
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

} // namespace kovra_tool
