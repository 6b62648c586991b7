/*
 * Holds a start tag's attributes as two parallel lists, names and values, copied out of the
 * parser's array when the object is built. Lookups work by index or by a linear, case-insensitive
 * search on the local name. Qualified names, types and namespace URIs are not stored, so the
 * queries for them give fixed answers: empty text, or -1 for an index.
 */
#include "awXMLSAXAttributesImpl.h"

#include "awXMLConvert.h"

namespace awXML {

SAXAttributesImpl::SAXAttributesImpl(const unsigned char** pairs)
{
    if (!pairs)
        return;
    // Names sit at even positions, each followed by its value, and a null name ends the list.
    for (int i = 0; pairs[i]; i += 2) {
        m_names.push_back(awString::IString(reinterpret_cast<const char*>(pairs[i]), awString::eUTF8));
        const unsigned char* value = pairs[i + 1];
        // A null value is stored as empty text, which keeps both lists the same length so that one
        // index serves both.
        m_values.push_back(value ? awString::IString(reinterpret_cast<const char*>(value), awString::eUTF8)
                                 : awString::IString());
        // A null in the value position may be the end of the array; stepping on by two would read
        // past it.
        if (!value)
            break;
    }
}

SAXAttributesImpl::~SAXAttributesImpl() = default;

// Answers -1 even for an attribute that is present; use getValueFromName to find one by name.
int SAXAttributesImpl::getIndexFromName(const awString::IString&, const awString::IString&) const
{
    return -1;
}

int SAXAttributesImpl::getIndexFromQName(const awString::IString&) const
{
    return -1;
}

awString::IString SAXAttributesImpl::getLocalName(int index) const
{
    if (index < 0 || index >= m_names.size())
        return awString::IString();
    return m_names[index];
}

awString::IString SAXAttributesImpl::getQName(int) const
{
    return awString::IString();
}

awString::IString SAXAttributesImpl::getType(int) const
{
    return awString::IString();
}

awString::IString SAXAttributesImpl::getTypeFromName(const awString::IString&,
                                                     const awString::IString&) const
{
    return awString::IString();
}

awString::IString SAXAttributesImpl::getTypeFromQName(const awString::IString&) const
{
    return awString::IString();
}

awString::IString SAXAttributesImpl::getURI(int) const
{
    return awString::IString();
}

awString::IString SAXAttributesImpl::getValue(int index) const
{
    if (index < 0 || index >= m_values.size())
        return awString::IString();
    return m_values[index];
}

awString::IString SAXAttributesImpl::getValueFromName(const awString::IString& uri,
                                                      const awString::IString& localName) const
{
    // Attributes carry no namespace here, so asking for one cannot match.
    if (uri.length() != 0)
        return awString::IString();
    // With names that differ only in case, the first in tag order wins.
    for (int i = 0; i < m_names.size(); ++i)
        if (StringIs(m_names[i], localName.asWChar()))
            return m_values[i];
    return awString::IString();
}

awString::IString SAXAttributesImpl::getValueFromQName(const awString::IString&) const
{
    return awString::IString();
}

} // namespace awXML
