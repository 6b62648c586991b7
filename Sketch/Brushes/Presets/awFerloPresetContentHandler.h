#pragma once
// Rebuilds marker colour records while their file is parsed. A record without an "object"
// element is enabled with command id 0; a repeated name keeps the later values.

#include "awFerloPreset.h"
#include "awPersistentDataContentHandler.h"

class awFerloPresetContentHandler : public awPersistentDataContentHandler {
public:
    awFerloPresetContentHandler();

    bool startDocument() override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;

private:
    void resetScratch();

    awFerloPreset m_scratch;
    awString::IString m_name;
    awString::IString m_baseName;
    awString::IString m_groupName;
};
