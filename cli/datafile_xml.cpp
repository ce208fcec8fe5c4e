// SPDX-License-Identifier: MIT
// The Logiqx XML form of a datafile: what its elements mean, whichever
// reader of the host reads them.
#include "datafile_xml.h"

#include <cctype>
#include <cstdlib>

namespace kovra_tool {

namespace {

const std::string_view *attribute(std::span<const XmlAttribute> attributes, std::string_view name) {
    for (const XmlAttribute &attribute : attributes) {
        if (attribute.name == name) return &attribute.value;
    }
    return nullptr;
}

// A hash attribute in lower case; false when it is not digits hexadecimal
// of the length.
bool read_hash(const std::string_view *value, size_t digits, std::string &hash) {
    if (value == nullptr) return true;
    std::string text(*value);
    if (text.size() != digits) return false;
    for (char &digit : text) {
        if (!std::isxdigit(static_cast<unsigned char>(digit))) return false;
        digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    }
    hash = std::move(text);
    return true;
}

// A size in decimal digits.
bool read_size(const std::string_view *value, uint64_t &size) {
    if (value == nullptr || value->empty() || value->front() == '-') return false;
    const std::string text(*value);
    char *end = nullptr;
    size = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

// clrmamepro's text form starts with a "clrmamepro (" block.
bool is_clrmamepro_text(const std::string &text) {
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return start != std::string::npos && text.compare(start, 10, "clrmamepro") == 0;
}

} // namespace

DatafileElements::DatafileElements(const std::string &file, Datafile &datafile)
    : file_(file), datafile_(datafile) {}

void DatafileElements::fail(unsigned long line, const std::string &message) {
    if (error_.empty()) error_ = file_ + ":" + std::to_string(line) + ": " + message;
}

void DatafileElements::add_rom(std::span<const XmlAttribute> attributes, unsigned long line) {
    DatafileGame &game = datafile_.games.back();
    DatafileRom rom;
    const std::string_view *name = attribute(attributes, "name");
    if (name == nullptr || name->empty()) {
        fail(line, "a rom of game \"" + game.name + "\" has no name");
        return;
    }
    rom.name = *name;
    if (!read_size(attribute(attributes, "size"), rom.size)) {
        fail(line, "rom \"" + rom.name + "\" of game \"" + game.name + "\" has no valid size");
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
            fail(line, "rom \"" + rom.name + "\" of game \"" + game.name + "\" has an invalid " +
                           hash.attribute + " value");
            return;
        }
    }
    if (rom.crc32.empty() && rom.sha1.empty()) {
        fail(line, "rom \"" + rom.name + "\" of game \"" + game.name +
                       "\" has no hashes (neither crc nor sha1)");
        return;
    }
    game.roms.push_back(std::move(rom));
}

bool DatafileElements::start(std::string_view element, std::span<const XmlAttribute> attributes,
                             unsigned long line) {
    depth_++;
    if (depth_ == 1) {
        if (element != "datafile") {
            fail(line, "the root element is <" + std::string(element) +
                           ">, not the <datafile> of a Logiqx XML datafile");
        }
    } else if (depth_ == 2 && (element == "game" || element == "machine")) {
        const std::string_view *name = attribute(attributes, "name");
        if (name == nullptr || name->empty()) {
            fail(line, "a <" + std::string(element) + "> has no name");
            return false;
        }
        const auto [at, added] = game_lines_.emplace(std::string(*name), line);
        if (!added) {
            fail(line, "two games are named \"" + std::string(*name) + "\" (the first on line " +
                           std::to_string(at->second) + ")");
            return false;
        }
        datafile_.games.push_back({std::string(*name), {}});
        in_game_ = true;
    } else if (depth_ == 3 && in_game_ && element == "rom") {
        add_rom(attributes, line);
    } else if (depth_ == 3 && element == "name" && datafile_.games.empty()) {
        in_header_name_ = true;
    }
    return error_.empty();
}

void DatafileElements::end() {
    if (depth_ == 2) in_game_ = false;
    in_header_name_ = false;
    depth_--;
}

void DatafileElements::text(std::string_view text) {
    if (in_header_name_) datafile_.name.append(text);
}

std::string xml_fault(const std::string &file, unsigned long line, bool truncated,
                      std::string_view why) {
    const std::string place = file + ":" + std::to_string(line) + ": ";
    return truncated ? place + "the datafile is truncated (" + std::string(why) + ")"
                     : place + "malformed XML: " + std::string(why);
}

bool parse_datafile(const std::string &text, const std::string &name, Datafile &datafile,
                    std::string &message) {
    if (is_clrmamepro_text(text)) {
        message = name + ": a datafile in clrmamepro's text form; kovra reads the Logiqx XML form "
                         "(the databases offer both)";
        return false;
    }
    Datafile parsed;
    DatafileElements elements(name, parsed);
    if (!read_xml_elements(text, name, elements, message)) return false;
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
