/*
 * Supplies the do-nothing events of the content handler base, the attribute helpers and the
 * destructors of the SAX interfaces. A derived handler overrides only the events it needs; the
 * others answer true, which lets the parse go on.
 */
#include "awXMLSAXContentHandler.h"

#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXLocator.h"

namespace awXML {

// Needs a body although the class is an interface, because the destructors of derived classes call
// it.
SAXAttributes::~SAXAttributes() = default;

awString::IString attributeValue(const SAXAttributes& attributes, const wchar_t* name)
{
    // The empty uri selects the lookup by local name; a non-empty one would find nothing in
    // SAXAttributesImpl.
    return attributes.getValueFromName(awString::IString(), awString::IString(name));
}

// Use this for free text: a value delivered as "A&#38;B" comes back as "A&B", while attributeValue
// returns it still escaped.
awString::IString attributeText(const SAXAttributes& attributes, const wchar_t* name)
{
    return UnescapeAmpersands(attributeValue(attributes, name));
}
SAXLocator::~SAXLocator() = default;

SAXContentHandler::SAXContentHandler() = default;
SAXContentHandler::~SAXContentHandler() = default;

bool SAXContentHandler::characters(const awString::IString&)
{
    return true;
}

bool SAXContentHandler::endDocument()
{
    return true;
}

bool SAXContentHandler::endElement(const awString::IString&, const awString::IString&,
                                   const awString::IString&)
{
    return true;
}

bool SAXContentHandler::endPrefixMapping(const awString::IString&)
{
    return true;
}

bool SAXContentHandler::ignorableWhitespace(const awString::IString&)
{
    return true;
}

bool SAXContentHandler::processingInstruction(const awString::IString&, const awString::IString&)
{
    return true;
}

bool SAXContentHandler::skippedEntity(const awString::IString&)
{
    return true;
}

bool SAXContentHandler::startDocument()
{
    return true;
}

// An element that a handler does not override for is accepted, and its children still arrive as
// events of their own.
bool SAXContentHandler::startElement(const awString::IString&, const awString::IString&,
                                     const awString::IString&, const SAXAttributes&)
{
    return true;
}

bool SAXContentHandler::startPrefixMapping(const awString::IString&, const awString::IString&)
{
    return true;
}

} // namespace awXML
