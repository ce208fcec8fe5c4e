// SPDX-License-Identifier: MIT
// Loading expat and libarchive by the names of the files that their
// development links point to.
#include "datafile_libraries.h"

#include "dynamic_symbol.h"

#include <dlfcn.h>

namespace kovra_tool {

namespace {

template <typename Functions>
struct Loaded {
    Functions functions;
    std::string failure; // empty once every function is loaded
};

// Opens the library and loads every function with fill; the library stays
// loaded until the process ends.
template <typename Functions, typename Fill>
Loaded<Functions> load_library(const char *name, const Fill &fill) {
    Loaded<Functions> loaded;
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *message = dlerror();
        loaded.failure = std::string("cannot load ") + name + ": " +
                         (message != nullptr ? message : "unknown error");
    } else if (!fill(library, loaded.functions)) {
        loaded.failure = std::string("cannot load the functions of ") + name;
    }
    return loaded;
}

template <typename Functions>
const Functions *result(const Loaded<Functions> &loaded, std::string &failure) {
    if (!loaded.failure.empty()) {
        failure = loaded.failure;
        return nullptr;
    }
    return &loaded.functions;
}

} // namespace

const ExpatFunctions *expat_functions(std::string &failure) {
    static const Loaded<ExpatFunctions> loaded = load_library<ExpatFunctions>(
        KOVRA_TOOL_EXPAT_LIBRARY, [](void *library, ExpatFunctions &f) {
            return load_symbol(library, "XML_ParserCreate", f.parser_create) &&
                   load_symbol(library, "XML_ParserFree", f.parser_free) &&
                   load_symbol(library, "XML_SetUserData", f.set_user_data) &&
                   load_symbol(library, "XML_SetElementHandler", f.set_element_handler) &&
                   load_symbol(library, "XML_SetCharacterDataHandler",
                               f.set_character_data_handler) &&
                   load_symbol(library, "XML_Parse", f.parse) &&
                   load_symbol(library, "XML_StopParser", f.stop_parser) &&
                   load_symbol(library, "XML_GetErrorCode", f.error_code) &&
                   load_symbol(library, "XML_ErrorString", f.error_string) &&
                   load_symbol(library, "XML_GetCurrentLineNumber", f.current_line);
        });
    return result(loaded, failure);
}

const ArchiveFunctions *archive_functions(std::string &failure) {
    static const Loaded<ArchiveFunctions> loaded = load_library<ArchiveFunctions>(
        KOVRA_TOOL_ARCHIVE_LIBRARY, [](void *library, ArchiveFunctions &f) {
            return load_symbol(library, "archive_read_new", f.read_new) &&
                   load_symbol(library, "archive_read_free", f.read_free) &&
                   load_symbol(library, "archive_read_support_format_zip", f.support_zip) &&
                   load_symbol(library, "archive_read_open_filename", f.open_filename) &&
                   load_symbol(library, "archive_read_next_header", f.next_header) &&
                   load_symbol(library, "archive_read_data", f.read_data) &&
                   load_symbol(library, "archive_error_string", f.error_string) &&
                   load_symbol(library, "archive_entry_pathname", f.entry_pathname) &&
                   load_symbol(library, "archive_entry_filetype", f.entry_filetype);
        });
    return result(loaded, failure);
}

} // namespace kovra_tool
