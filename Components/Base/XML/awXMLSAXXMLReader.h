#pragma once

#include "awStringIString.h"

namespace awXML {

class SAXContentHandler;
class SAXErrorHandler;

// Runs the XML parser over a file or a text and turns what it finds into calls on contentHandler
// (which must be set before parsing) and errorHandler (may be null). Neither handler is owned.
// Only the five predefined entities are known; comments and document type declarations are not
// reported. In attribute values an ampersand arrives as the five characters "&#38;" (see
// awXML::UnescapeAmpersands). A reader can parse again; separate readers may run on separate
// threads, one reader on one thread at a time.
class SAXXMLReader {
public:
    virtual ~SAXXMLReader();

    // Parses the file at path (a local path). True when the document was well formed and no
    // handler stopped the parse; false without any handler call when the file cannot be opened.
    virtual bool parseURL(const awString::IString& path) = 0;
    // Parses text held in memory, the same way.
    virtual bool parseString(const awString::IString& text) = 0;

    // A new reader; the caller deletes it.
    static SAXXMLReader* createInstance();

    SAXContentHandler* contentHandler = nullptr;
    SAXErrorHandler* errorHandler = nullptr;

protected:
    SAXXMLReader() = default;
};

} // namespace awXML
