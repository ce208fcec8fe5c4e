// SPDX-License-Identifier: MIT
// A datafile's XML read with Windows' own XmlLite (xmllite.dll from the
// system's directory, loaded when a datafile is read) over a memory stream of
// shlwapi. The document's DTD is parsed rather than refused, as the
// databases' datafiles declare one, but no resolver is set, so nothing is
// read from outside the document. Only Windows' code belongs here.
#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "datafile_xml.h"
#include "text.h"

namespace kovra_tool {

namespace {

using CreateXmlReaderFunction = HRESULT(WINAPI *)(REFIID, void **, IMalloc *);

struct Releaser {
    void operator()(IUnknown *object) const { object->Release(); }
};
template <typename Interface>
using ComPointer = std::unique_ptr<Interface, Releaser>;

// CreateXmlReader, loaded once for the process; null with why in failure.
CreateXmlReaderFunction create_xml_reader(std::string &failure) {
    static const auto loaded = [] {
        std::pair<CreateXmlReaderFunction, std::string> result{nullptr, ""};
        HMODULE library = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) {
            result.second = "cannot load xmllite.dll";
        } else {
            result.first = reinterpret_cast<CreateXmlReaderFunction>(
                reinterpret_cast<void *>(GetProcAddress(library, "CreateXmlReader")));
            if (result.first == nullptr)
                result.second = "cannot load CreateXmlReader of xmllite.dll";
        }
        return result;
    }();
    failure = loaded.second;
    return loaded.first;
}

// XmlLite's faults in words; those that mean the document ended too early
// are marked.
struct FaultText {
    HRESULT code;
    const char *text;
    bool truncated;
};
constexpr FaultText fault_texts[] = {
    {static_cast<HRESULT>(MX_E_INPUTEND), "unexpected end of input", true},
    {static_cast<HRESULT>(WC_E_QUOTE), "a quote is missing", false},
    {static_cast<HRESULT>(WC_E_GREATERTHAN), "'>' is missing", false},
    {static_cast<HRESULT>(WC_E_EQUAL), "'=' is missing", false},
    {static_cast<HRESULT>(WC_E_WHITESPACE), "a space is missing", false},
    {static_cast<HRESULT>(WC_E_NAMECHARACTER), "not a character of a name", false},
    {static_cast<HRESULT>(WC_E_SYNTAX), "syntax error", false},
    {static_cast<HRESULT>(MX_E_ENCODING), "not in the encoding that it declares", false},
    {static_cast<HRESULT>(XML_E_INVALIDENCODING), "not in the encoding that it declares", false},
    {static_cast<HRESULT>(WC_E_ELEMENTMATCH), "mismatched tag", false},
    {static_cast<HRESULT>(WC_E_UNIQUEATTRIBUTE), "duplicate attribute", false},
    {static_cast<HRESULT>(WC_E_UNDECLAREDENTITY), "undefined entity", false},
    {static_cast<HRESULT>(WC_E_ROOTELEMENT), "junk after document element", false},
    {static_cast<HRESULT>(WC_E_XMLCHARACTER), "not a character of XML", false},
};

// Whether line is the last of text and ends it unfinished: where a
// download that stopped early breaks off.
bool breaks_off_on(const std::string &text, unsigned long line) {
    const auto lines = static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n')) + 1;
    return line == lines && !text.empty() && text.back() != '>';
}

std::string utf8(const WCHAR *text, UINT length) {
    return utf8_from_utf16(WideStringView(text, length));
}

// The qualified name and value of the node that reader is at.
bool node_texts(IXmlReader &reader, std::string *name, std::string *value) {
    const WCHAR *text = nullptr;
    UINT length = 0;
    if (name != nullptr) {
        if (FAILED(reader.GetQualifiedName(&text, &length))) return false;
        *name = utf8(text, length);
    }
    if (value != nullptr) {
        if (FAILED(reader.GetValue(&text, &length))) return false;
        *value = utf8(text, length);
    }
    return true;
}

unsigned long line_of(IXmlReader &reader) {
    UINT line = 0;
    return SUCCEEDED(reader.GetLineNumber(&line)) && line > 0 ? line : 1;
}

// Feeds an element's start, with its attributes, to elements; an empty
// element ends at once, and says so in empty. S_OK, or the reader's fault.
HRESULT start_element(IXmlReader &reader, DatafileElements &elements, bool &stopped, bool &empty) {
    const unsigned long line = line_of(reader);
    empty = reader.IsEmptyElement() != FALSE;
    std::string element;
    if (!node_texts(reader, &element, nullptr)) return E_FAIL;
    std::vector<std::pair<std::string, std::string>> texts;
    HRESULT status = reader.MoveToFirstAttribute();
    while (status == S_OK) {
        std::pair<std::string, std::string> &attribute = texts.emplace_back();
        if (!node_texts(reader, &attribute.first, &attribute.second)) return E_FAIL;
        status = reader.MoveToNextAttribute();
    }
    if (FAILED(status)) return status;
    std::vector<XmlAttribute> attributes;
    for (const auto &[name, value] : texts) {
        attributes.push_back({name, value});
    }
    stopped = !elements.start(element, attributes, line);
    if (!stopped && empty) elements.end();
    return S_OK;
}

} // namespace

bool read_xml_elements(const std::string &text, const std::string &file, DatafileElements &elements,
                       std::string &message) {
    std::string failure;
    const CreateXmlReaderFunction create = create_xml_reader(failure);
    if (create == nullptr) {
        message = file + ": " + failure;
        return false;
    }
    if (text.size() > UINT_MAX) {
        message = file + ": the datafile is too large for the XML reader";
        return false;
    }
    ComPointer<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE *>(text.data()),
                                                 static_cast<UINT>(text.size())));
    IXmlReader *created = nullptr;
    if (stream == nullptr ||
        FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void **>(&created), nullptr))) {
        message = file + ": cannot set up the XML reader";
        return false;
    }
    ComPointer<IXmlReader> reader(created);
    if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse)) ||
        FAILED(reader->SetInput(stream.get()))) {
        message = file + ": cannot set up the XML reader";
        return false;
    }
    // Open elements, to tell a document that ends inside one. Every node
    // takes at least a byte of the document: a reader that returns more
    // nodes than that is stuck at the end of its input (Wine's returns
    // whitespace there for ever).
    int open = 0;
    size_t nodes = 0;
    bool seen = false;
    bool stopped = false;
    XmlNodeType type = XmlNodeType_None;
    HRESULT status = S_OK;
    while (!stopped && (status = reader->Read(&type)) == S_OK) {
        if (++nodes > text.size()) {
            status = static_cast<HRESULT>(MX_E_INPUTEND);
            break;
        }
        if (type == XmlNodeType_Element) {
            bool empty = false;
            status = start_element(*reader, elements, stopped, empty);
            if (FAILED(status)) break;
            seen = true;
            if (!empty) open++;
        } else if (type == XmlNodeType_EndElement) {
            elements.end();
            open--;
        } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                   type == XmlNodeType_Whitespace) {
            std::string value;
            if (!node_texts(*reader, nullptr, &value)) {
                status = E_FAIL;
                break;
            }
            elements.text(value);
        }
    }
    if (!elements.error().empty()) {
        message = elements.error();
        return false;
    }
    if (FAILED(status)) {
        const FaultText *known = nullptr;
        for (const FaultText &fault : fault_texts) {
            if (fault.code == status) known = &fault;
        }
        char code[16];
        std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(status));
        const unsigned long line = line_of(*reader);
        message = xml_fault(file, line,
                            (known != nullptr && known->truncated) || breaks_off_on(text, line),
                            known != nullptr ? known->text : std::string("XmlLite error ") + code);
        return false;
    }
    if (!seen || open > 0) {
        message = xml_fault(file, line_of(*reader), true,
                            seen ? "an element is not closed" : "no element found");
        return false;
    }
    return true;
}

} // namespace kovra_tool
