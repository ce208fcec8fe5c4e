// SPDX-License-Identifier: MIT
// Between the meaning of a Logiqx XML datafile (datafile_xml.cpp) and the
// host's XML reader, which feeds it the document's elements as it reads
// them: expat on POSIX hosts (datafile_xml_posix.cpp), Windows' own XmlLite
// on Windows (datafile_xml_win32.cpp). Either reader reads no external
// entity and no DTD from outside the document.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "datafile.h"

namespace kovra_tool {

struct XmlAttribute {
    std::string_view name;
    std::string_view value; // UTF-8
};

// The datafile that a document's elements describe. The document's root is
// <datafile>; its <game> (or <machine>) elements hold <rom> elements whose
// attributes give each file's name, size and hashes. Other elements (the
// header's fields, descriptions, disks, samples) are skipped.
class DatafileElements {
  public:
    // file is the datafile named in messages.
    DatafileElements(const std::string &file, Datafile &datafile);

    // An element starts on line. False once the document is found faulty:
    // the reader then stops and error() says why.
    bool start(std::string_view element, std::span<const XmlAttribute> attributes,
               unsigned long line);
    void end();
    // Character data of the element open last.
    void text(std::string_view text);

    // The first fault, "FILE:LINE: WHAT"; empty while there is none.
    const std::string &error() const { return error_; }

  private:
    void fail(unsigned long line, const std::string &message);
    void add_rom(std::span<const XmlAttribute> attributes, unsigned long line);

    const std::string &file_;
    Datafile &datafile_;
    std::string error_;
    int depth_ = 0;
    bool in_game_ = false;
    bool in_header_name_ = false;
    std::map<std::string, unsigned long, std::less<>> game_lines_; // name, line of its first game
};

// Reads the XML document text with the host's reader and feeds its elements
// to elements until the document ends or elements finds a fault. False with
// a message, "FILE:LINE: ...", for a document that is truncated or not
// well-formed, for a reader that cannot be set up, or with elements' error.
bool read_xml_elements(const std::string &text, const std::string &file, DatafileElements &elements,
                       std::string &message);

// The message of a document that is not well-formed: "FILE:LINE: the
// datafile is truncated (WHY)" when truncated, else "FILE:LINE: malformed
// XML: WHY".
std::string xml_fault(const std::string &file, unsigned long line, bool truncated,
                      std::string_view why);

} // namespace kovra_tool
