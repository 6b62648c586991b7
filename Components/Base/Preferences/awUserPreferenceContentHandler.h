#pragma once

#include "awPersistentDataContentHandler.h"

class awPersistentDataMap;

// Reads the elements of a preference file into a map (not owned). Element and attribute names
// are compared ignoring case; an element of an unknown kind is skipped. A rect, date, colour or
// point value that does not begin with a number stops the parse.
class awUserPreferenceContentHandler : public awPersistentDataContentHandler {
public:
    explicit awUserPreferenceContentHandler(awPersistentDataMap& map);
    ~awUserPreferenceContentHandler() override;

    bool characters(const awString::IString& text) override;
    bool endDocument() override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;
    bool startDocument() override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;

private:
    awPersistentDataMap& m_map;
};
