// SPDX-License-Identifier: MIT
// The Logiqx XML form of a datafile, parsed with expat. The document's root
// is <datafile>; its <game> (or <machine>) elements hold <rom> elements whose
// attributes give each file's name, size and hashes. Other elements (the
// header's fields, descriptions, disks, samples) are skipped. expat reads no
// external entity and no DTD from outside the document.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>

#include "datafile.h"
#include "datafile_libraries.h"

namespace kovra_tool {

namespace {

struct ParserState {
    const ExpatFunctions *xml = nullptr;
    XML_Parser parser = nullptr;
    const std::string *file = nullptr;
    Datafile *datafile = nullptr;
    std::string error; // the first fault; the parser is stopped when it is set
    int depth = 0;
    bool in_game = false;
    bool in_header_name = false;
    std::map<std::string, unsigned long> game_lines; // name, line of its first game

    void fail(std::string message) {
        if (!error.empty()) return;
        error = *file + ":" + std::to_string(xml->current_line(parser)) + ": " + message;
        xml->stop_parser(parser, XML_FALSE);
    }
};

const char *attribute(const XML_Char **attributes, std::string_view name) {
    for (size_t index = 0; attributes[index] != nullptr; index += 2) {
        if (name == attributes[index]) return attributes[index + 1];
    }
    return nullptr;
}

// A hash attribute in lower case; false when it is not digits hexadecimal
// of the length.
bool read_hash(const char *value, size_t digits, std::string &hash) {
    if (value == nullptr) return true;
    std::string text = value;
    if (text.size() != digits) return false;
    for (char &digit : text) {
        if (!std::isxdigit(static_cast<unsigned char>(digit))) return false;
        digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    }
    hash = std::move(text);
    return true;
}

void add_rom(ParserState &state, const XML_Char **attributes) {
    DatafileGame &game = state.datafile->games.back();
    DatafileRom rom;
    const char *name = attribute(attributes, "name");
    if (name == nullptr || *name == '\0') {
        state.fail("a rom of game \"" + game.name + "\" has no name");
        return;
    }
    rom.name = name;
    const char *size = attribute(attributes, "size");
    char *end = nullptr;
    if (size == nullptr || *size == '\0' || *size == '-' ||
        (rom.size = std::strtoull(size, &end, 10), *end != '\0')) {
        state.fail("rom \"" + rom.name + "\" of game \"" + game.name + "\" has no valid size");
        return;
    }
    const struct {
        const char *attribute;
        size_t digits;
        std::string *hash;
    } hashes[] = {{"crc", 8, &rom.crc32},
                  {"md5", 32, &rom.md5},
                  {"sha1", 40, &rom.sha1},
                  {"sha256", 64, &rom.sha256}};
    for (const auto &hash : hashes) {
        if (!read_hash(attribute(attributes, hash.attribute), hash.digits, *hash.hash)) {
            state.fail("rom \"" + rom.name + "\" of game \"" + game.name + "\" has an invalid " +
                       hash.attribute + " value");
            return;
        }
    }
    if (rom.crc32.empty() && rom.sha1.empty()) {
        state.fail("rom \"" + rom.name + "\" of game \"" + game.name +
                   "\" has no hashes (neither crc nor sha1)");
        return;
    }
    game.roms.push_back(std::move(rom));
}

void XMLCALL start_element(void *data, const XML_Char *element, const XML_Char **attributes) {
    auto &state = *static_cast<ParserState *>(data);
    const std::string_view name = element;
    state.depth++;
    if (state.depth == 1) {
        if (name != "datafile") {
            state.fail("the root element is <" + std::string(name) +
                       ">, not the <datafile> of a Logiqx XML datafile");
        }
        return;
    }
    if (state.depth == 2 && (name == "game" || name == "machine")) {
        const char *game_name = attribute(attributes, "name");
        if (game_name == nullptr || *game_name == '\0') {
            state.fail("a <" + std::string(name) + "> has no name");
            return;
        }
        const unsigned long line = state.xml->current_line(state.parser);
        const auto [at, added] = state.game_lines.emplace(game_name, line);
        if (!added) {
            state.fail("two games are named \"" + std::string(game_name) +
                       "\" (the first on line " + std::to_string(at->second) + ")");
            return;
        }
        state.datafile->games.push_back({game_name, {}});
        state.in_game = true;
    } else if (state.depth == 3 && state.in_game && name == "rom") {
        add_rom(state, attributes);
    } else if (state.depth == 3 && name == "name" && state.datafile->games.empty()) {
        state.in_header_name = true;
    }
}

void XMLCALL end_element(void *data, const XML_Char *) {
    auto &state = *static_cast<ParserState *>(data);
    if (state.depth == 2) state.in_game = false;
    state.in_header_name = false;
    state.depth--;
}

void XMLCALL character_data(void *data, const XML_Char *text, int length) {
    auto &state = *static_cast<ParserState *>(data);
    if (state.in_header_name) state.datafile->name.append(text, static_cast<size_t>(length));
}

// clrmamepro's text form starts with a "clrmamepro (" block.
bool is_clrmamepro_text(const std::string &text) {
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return start != std::string::npos && text.compare(start, 10, "clrmamepro") == 0;
}

// expat's faults that mean the document ended too early.
bool ends_too_early(XML_Error code) {
    return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
           code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

} // namespace

bool parse_datafile(const std::string &text, const std::string &name, Datafile &datafile,
                    std::string &message) {
    if (is_clrmamepro_text(text)) {
        message = name + ": a datafile in clrmamepro's text form; kovra reads the Logiqx XML form "
                         "(the databases offer both)";
        return false;
    }
    std::string failure;
    const ExpatFunctions *xml = expat_functions(failure);
    if (xml == nullptr) {
        message = name + ": " + failure;
        return false;
    }
    Datafile parsed;
    ParserState state;
    state.xml = xml;
    state.parser = xml->parser_create("UTF-8");
    if (state.parser == nullptr) {
        message = name + ": cannot set up the XML parser";
        return false;
    }
    state.file = &name;
    state.datafile = &parsed;
    xml->set_user_data(state.parser, &state);
    xml->set_element_handler(state.parser, start_element, end_element);
    xml->set_character_data_handler(state.parser, character_data);
    // Parsed in pieces: XML_Parse takes an int length.
    constexpr size_t piece = size_t{1} << 24;
    XML_Status status = XML_STATUS_OK;
    size_t done = 0;
    do {
        const size_t length = std::min(piece, text.size() - done);
        const bool last = done + length == text.size();
        status = xml->parse(state.parser, text.data() + done, static_cast<int>(length),
                            last ? XML_TRUE : XML_FALSE);
        done += length;
    } while (status == XML_STATUS_OK && done < text.size());
    if (status != XML_STATUS_OK && state.error.empty()) {
        const XML_Error code = xml->error_code(state.parser);
        const std::string line = std::to_string(state.xml->current_line(state.parser));
        state.error = ends_too_early(code)
                          ? name + ":" + line + ": the datafile is truncated (" +
                                xml->error_string(code) + ")"
                          : name + ":" + line + ": malformed XML: " + xml->error_string(code);
    }
    xml->parser_free(state.parser);
    if (!state.error.empty()) {
        message = state.error;
        return false;
    }
    if (parsed.games.empty()) {
        message = name + ": the datafile lists no game";
        return false;
    }
    datafile = std::move(parsed);
    return true;
}

bool read_datafile(const std::string &path, Datafile &datafile, std::string &message) {
    std::string text;
    return read_datafile_text(path, text, message) && parse_datafile(text, path, datafile, message);
}

} // namespace kovra_tool
