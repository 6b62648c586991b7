#pragma once

#include "awStringIString.h"

namespace awXML {

// The attributes of one start tag, valid for the duration of the startElement event that
// delivers them. Indices are in the order of the tag.
class SAXAttributes {
public:
    virtual ~SAXAttributes();

    virtual int getIndexFromName(const awString::IString& uri, const awString::IString& localName) const = 0;
    virtual int getIndexFromQName(const awString::IString& qName) const = 0;
    virtual int getLength() const = 0;
    virtual awString::IString getLocalName(int index) const = 0;
    virtual awString::IString getQName(int index) const = 0;
    virtual awString::IString getType(int index) const = 0;
    virtual awString::IString getTypeFromName(const awString::IString& uri,
                                              const awString::IString& localName) const = 0;
    virtual awString::IString getTypeFromQName(const awString::IString& qName) const = 0;
    virtual awString::IString getURI(int index) const = 0;
    virtual awString::IString getValue(int index) const = 0;
    // With an empty uri: the value of the first attribute whose name equals localName ignoring
    // case; empty when none matches (a present but empty value reads the same as a missing one).
    virtual awString::IString getValueFromName(const awString::IString& uri,
                                               const awString::IString& localName) const = 0;
    virtual awString::IString getValueFromQName(const awString::IString& qName) const = 0;
};

// The value of the attribute named name (no namespace, case ignored); empty when absent.
awString::IString attributeValue(const SAXAttributes& attributes, const wchar_t* name);
// The same as it was written: the reader hands ampersands over escaped, and this restores them.
awString::IString attributeText(const SAXAttributes& attributes, const wchar_t* name);

} // namespace awXML
