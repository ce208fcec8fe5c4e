// SPDX-License-Identifier: MIT
// A datafile's XML read with expat, loaded when a datafile is read. Only
// the POSIX hosts' reader belongs here.
#include <algorithm>
#include <vector>

#include "datafile_libraries.h"
#include "datafile_xml.h"

namespace kovra_tool {

namespace {

struct ReaderState {
    const ExpatFunctions *xml = nullptr;
    XML_Parser parser = nullptr;
    DatafileElements *elements = nullptr;
    std::vector<XmlAttribute> attributes; // of the element that starts, reused
};

void XMLCALL start_element(void *data, const XML_Char *element, const XML_Char **attributes) {
    auto &state = *static_cast<ReaderState *>(data);
    state.attributes.clear();
    for (size_t index = 0; attributes[index] != nullptr; index += 2) {
        state.attributes.push_back({attributes[index], attributes[index + 1]});
    }
    if (!state.elements->start(element, state.attributes, state.xml->current_line(state.parser))) {
        state.xml->stop_parser(state.parser, XML_FALSE);
    }
}

void XMLCALL end_element(void *data, const XML_Char *) {
    static_cast<ReaderState *>(data)->elements->end();
}

void XMLCALL character_data(void *data, const XML_Char *text, int length) {
    static_cast<ReaderState *>(data)->elements->text({text, static_cast<size_t>(length)});
}

// expat's faults that mean the document ended too early.
bool ends_too_early(XML_Error code) {
    return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
           code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

} // namespace

bool read_xml_elements(const std::string &text, const std::string &file, DatafileElements &elements,
                       std::string &message) {
    std::string failure;
    const ExpatFunctions *xml = expat_functions(failure);
    if (xml == nullptr) {
        message = file + ": " + failure;
        return false;
    }
    ReaderState state;
    state.xml = xml;
    state.parser = xml->parser_create("UTF-8");
    if (state.parser == nullptr) {
        message = file + ": cannot set up the XML parser";
        return false;
    }
    state.elements = &elements;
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
    if (!elements.error().empty()) {
        message = elements.error();
    } else if (status != XML_STATUS_OK) {
        const XML_Error code = xml->error_code(state.parser);
        message = xml_fault(file, xml->current_line(state.parser), ends_too_early(code),
                            xml->error_string(code));
    }
    xml->parser_free(state.parser);
    return elements.error().empty() && status == XML_STATUS_OK;
}

} // namespace kovra_tool
