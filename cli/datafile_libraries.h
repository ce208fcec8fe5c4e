// SPDX-License-Identifier: MIT
// The libraries that read datafiles, expat (XML) and libarchive (ZIP),
// loaded with dlopen(3) when a datafile is read, so that the tool starts
// without them as it starts without libcrypto. Their own headers declare the
// functions, so each pointer has the type of the function it is loaded from.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <expat.h>

#include <string>

namespace kovra_tool {

struct ExpatFunctions {
    decltype(&XML_ParserCreate) parser_create = nullptr;
    decltype(&XML_ParserFree) parser_free = nullptr;
    decltype(&XML_SetUserData) set_user_data = nullptr;
    decltype(&XML_SetElementHandler) set_element_handler = nullptr;
    decltype(&XML_SetCharacterDataHandler) set_character_data_handler = nullptr;
    decltype(&XML_Parse) parse = nullptr;
    decltype(&XML_StopParser) stop_parser = nullptr;
    decltype(&XML_GetErrorCode) error_code = nullptr;
    decltype(&XML_ErrorString) error_string = nullptr;
    decltype(&XML_GetCurrentLineNumber) current_line = nullptr;
};

struct ArchiveFunctions {
    decltype(&archive_read_new) read_new = nullptr;
    decltype(&archive_read_free) read_free = nullptr;
    decltype(&archive_read_support_format_zip) support_zip = nullptr;
    decltype(&archive_read_open_filename) open_filename = nullptr;
    decltype(&archive_read_next_header) next_header = nullptr;
    decltype(&archive_read_data) read_data = nullptr;
    decltype(&archive_error_string) error_string = nullptr;
    decltype(&archive_entry_pathname) entry_pathname = nullptr;
    decltype(&archive_entry_filetype) entry_filetype = nullptr;
};

// The functions, loaded once for the process; null with the loader's message
// in failure when the library or one of its functions cannot be loaded.
const ExpatFunctions *expat_functions(std::string &failure);
const ArchiveFunctions *archive_functions(std::string &failure);

} // namespace kovra_tool
