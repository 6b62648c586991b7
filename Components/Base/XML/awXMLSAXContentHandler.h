#pragma once

#include "awStringIString.h"

namespace awXML {

class SAXAttributes;

// Base of every content handler. Each event answers true to go on or false to stop the parse,
// which then fails; a handler that refuses data may first put the reason in errorMessage, which
// a following fatal-error report prints instead of the parser's text. The base events do nothing
// and answer true. Names arrive as written in the document (no namespace processing): handlers
// test localName with awXML::StringIs and ignore uri and qName, which are always empty.
// Used by one thread at a time.
class SAXContentHandler {
public:
    SAXContentHandler();
    virtual ~SAXContentHandler();

    virtual bool characters(const awString::IString& text);
    virtual bool endDocument();
    virtual bool endElement(const awString::IString& uri, const awString::IString& localName,
                            const awString::IString& qName);
    virtual bool endPrefixMapping(const awString::IString& prefix);
    virtual bool ignorableWhitespace(const awString::IString& text);
    virtual bool processingInstruction(const awString::IString& target, const awString::IString& data);
    virtual bool skippedEntity(const awString::IString& name);
    virtual bool startDocument();
    virtual bool startElement(const awString::IString& uri, const awString::IString& localName,
                              const awString::IString& qName, const SAXAttributes& attributes);
    virtual bool startPrefixMapping(const awString::IString& prefix, const awString::IString& uri);

    // Why the handler stopped the parse; empty unless a handler set it.
    awString::IString errorMessage;
};

} // namespace awXML
