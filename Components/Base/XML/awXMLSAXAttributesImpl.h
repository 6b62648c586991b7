#pragma once

#include "awXMLSAXAttributes.h"

#include "awVector.h"

namespace awXML {

// The attributes of one start tag, decoded from UTF-8; built on the stack for one event.
class SAXAttributesImpl final : public SAXAttributes {
public:
    // pairs: the parser's null-ended list of name and value pairs (UTF-8), or null.
    explicit SAXAttributesImpl(const unsigned char** pairs);
    ~SAXAttributesImpl() override;

    int getIndexFromName(const awString::IString& uri, const awString::IString& localName) const override;
    int getIndexFromQName(const awString::IString& qName) const override;
    int getLength() const override { return m_names.size(); }
    awString::IString getLocalName(int index) const override;
    awString::IString getQName(int index) const override;
    awString::IString getType(int index) const override;
    awString::IString getTypeFromName(const awString::IString& uri,
                                      const awString::IString& localName) const override;
    awString::IString getTypeFromQName(const awString::IString& qName) const override;
    awString::IString getURI(int index) const override;
    awString::IString getValue(int index) const override;
    awString::IString getValueFromName(const awString::IString& uri,
                                       const awString::IString& localName) const override;
    awString::IString getValueFromQName(const awString::IString& qName) const override;

private:
    aw::vector<awString::IString> m_names;
    aw::vector<awString::IString> m_values;
};

} // namespace awXML
