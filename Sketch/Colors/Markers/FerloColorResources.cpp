/*
 * Turns two kinds of XML text, a colour catalogue and a list of colour groups, into a map keyed by
 * colour number and a vector in document order. parse() lends a handler to a SAX reader, which
 * reports start tags, text and end tags to it. Between those calls each handler remembers its
 * place (a number or an index), and that place decides which entry a piece of text belongs to.
 * readColors and readGroups build a fresh handler per call, so nothing carries over from one text
 * to the next. loadResource only fetches text by name; passing it on to a reader is left to the
 * caller.
 */
#include "FerloColorResources.h"

#include "awResourceManager.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"
#include "awXMLSAXXMLReader.h"

#include <memory>

using awString::IString;

const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_NODE_TAG = L"Color";
const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_NUMBER_ATTRIBUTE_TAG = L"Number";
const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_NAME_ATTRIBUTE_TAG = L"Name";
const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_RED_ATTRIBUTE_TAG = L"R";
const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_GREEN_ATTRIBUTE_TAG = L"G";
const wchar_t* const FerloColorPresetsXMLContentHandler::COLOR_BLUE_ATTRIBUTE_TAG = L"B";
const wchar_t* const FerloColorPresetsXMLContentHandler::COMPLEMENTARY_NODE_TAG = L"Complementary";

const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_NODE_TAG = L"ColorGroup";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_NAME_ATTRIBUTE_TAG = L"Name";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_CATEGORY_ATTRIBUTE_TAG = L"Category";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_RED_ATTRIBUTE_TAG = L"R";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_GREEN_ATTRIBUTE_TAG = L"G";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLORGROUP_BLUE_ATTRIBUTE_TAG = L"B";
const wchar_t* const FerloColorGroupPresetsXMLContentHandler::COLOR_NODE_TAG = L"Color";

namespace {

bool is(const IString& name, const wchar_t* tag) { return name == IString(tag); }

// The name, the category (or number) and the three bytes of a start tag, in document order;
// a later duplicate of an attribute wins, a missing byte is 0.
struct TagValues {
    IString first, second;
    unsigned char red = 0, green = 0, blue = 0;
};

// The order of the name arguments decides what first and second mean: the catalogue passes Number
// then Name, the groups pass Name then Category. A catalogue tag with Number="12" and Name="Sky"
// gives first "12", second "Sky" and three zero bytes.
TagValues readTag(const awXML::SAXAttributes& attributes, const wchar_t* firstName, const wchar_t* secondName,
                  const wchar_t* redName, const wchar_t* greenName, const wchar_t* blueName)
{
    TagValues values;
    for (int i = 0; i < attributes.getLength(); ++i) {
        const IString name = attributes.getLocalName(i);
        const IString value = attributes.getValue(i);
        if (is(name, firstName))
            values.first = value;
        else if (is(name, secondName))
            values.second = value;
        else if (is(name, redName))
            values.red = awXML::StringToByte(value, 0);
        else if (is(name, greenName))
            values.green = awXML::StringToByte(value, 0);
        else if (is(name, blueName))
            values.blue = awXML::StringToByte(value, 0);
    }
    return values;
}

template <class Handler>
bool parse(const IString& text, Handler& handler)
{
    // Empty text leaves the handler untouched and counts as not whole, so the caller gets an empty
    // result with the flag false.
    if (text.length() == 0)
        return false;
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    reader->contentHandler = &handler;
    const bool whole = reader->parseString(text); // what came before a fault stays
    // The handler belongs to the caller, so the reader's pointer to it is dropped before the
    // reader is destroyed.
    reader->contentHandler = nullptr;
    return whole;
}

} // namespace

// --- The catalogue

bool FerloColorPresetsXMLContentHandler::startElement(const IString&, const IString& localName, const IString&,
                                                      const awXML::SAXAttributes& attributes)
{
    if (is(localName, COLOR_NODE_TAG)) {
        const TagValues values = readTag(attributes, COLOR_NUMBER_ATTRIBUTE_TAG, COLOR_NAME_ATTRIBUTE_TAG,
                                         COLOR_RED_ATTRIBUTE_TAG, COLOR_GREEN_ATTRIBUTE_TAG, COLOR_BLUE_ATTRIBUTE_TAG);
        // A repeated number finds the earlier entry, and the assignment below replaces all of it,
        // complementaries included: the last Color with a number wins.
        Color& color = m_colors[values.first];
        color = Color{values.first, values.second, values.red, values.green, values.blue, {}};
        m_inColor = true;
        m_currentNumber = values.first;
        m_currentComplementary = kNone;
    } else if (is(localName, COMPLEMENTARY_NODE_TAG) && m_inColor) {
        std::vector<Complementary>& list = m_colors[m_currentNumber].complementaries;
        list.push_back(Complementary{});
        // An index stays valid when a later push_back moves the list's storage; a pointer to the
        // element would not.
        m_currentComplementary = list.size() - 1;
    }
    return true;
}

bool FerloColorPresetsXMLContentHandler::characters(const IString& text)
{
    // Text outside a Complementary, such as the line breaks between tags, is dropped here.
    if (m_inColor && m_currentComplementary != kNone) {
        std::vector<Complementary>& list = m_colors[m_currentNumber].complementaries;
        if (m_currentComplementary < list.size())
            list[m_currentComplementary].number = text;
    }
    return true;
}

bool FerloColorPresetsXMLContentHandler::endElement(const IString&, const IString& localName, const IString&)
{
    if (is(localName, COLOR_NODE_TAG)) {
        // m_currentNumber may stay stale, since it is used only while m_inColor is set.
        m_inColor = false;
        m_currentComplementary = kNone;
    } else if (is(localName, COMPLEMENTARY_NODE_TAG)) {
        m_currentComplementary = kNone;
    }
    return true;
}

// --- The colour groups

bool FerloColorGroupPresetsXMLContentHandler::startElement(const IString&, const IString& localName, const IString&,
                                                           const awXML::SAXAttributes& attributes)
{
    if (is(localName, COLORGROUP_NODE_TAG)) {
        const TagValues values =
            readTag(attributes, COLORGROUP_NAME_ATTRIBUTE_TAG, COLORGROUP_CATEGORY_ATTRIBUTE_TAG,
                    COLORGROUP_RED_ATTRIBUTE_TAG, COLORGROUP_GREEN_ATTRIBUTE_TAG, COLORGROUP_BLUE_ATTRIBUTE_TAG);
        // Groups are appended without a lookup, so two with the same name both stay, unlike
        // colours in the catalogue.
        m_groups.push_back(ColorGroup{values.first, values.second, values.red, values.green, values.blue, {}});
        m_currentGroup = m_groups.size() - 1;
        m_currentColor = kNone;
    } else if (is(localName, COLOR_NODE_TAG) && m_currentGroup != kNone) {
        std::vector<ColorGroupItem>& list = m_groups[m_currentGroup].colors;
        // A Color inside a group is only a reference: its attributes are not read, and its text
        // becomes the number. A group holding Colors with the texts 12 and 15 ends with two items,
        // "12" and "15", in that order.
        list.push_back(ColorGroupItem{});
        m_currentColor = list.size() - 1;
    }
    return true;
}

bool FerloColorGroupPresetsXMLContentHandler::characters(const IString& text)
{
    if (m_currentGroup != kNone && m_currentColor != kNone)
        m_groups[m_currentGroup].colors[m_currentColor].number = text;
    return true;
}

bool FerloColorGroupPresetsXMLContentHandler::endElement(const IString&, const IString& localName, const IString&)
{
    if (is(localName, COLORGROUP_NODE_TAG)) {
        // With no current group, a Color found between groups is ignored; the colour index goes
        // too, as it has meaning only within its group's list.
        m_currentGroup = kNone;
        m_currentColor = kNone;
    } else if (is(localName, COLOR_NODE_TAG)) {
        m_currentColor = kNone;
    }
    return true;
}

// --- Files

namespace FerloColorResources {

const IString& colorsFileName()
{
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference.
    static const IString name(L"FerloColors.xml");
    return name;
}

const IString& groupsFileName()
{
    static const IString name(L"FerloColorGroups_Pro.xml");
    return name;
}

// The result is returned even when the parse fails, holding the colours read up to the fault;
// whole tells the two cases apart and may be null.
FerloColorMap readColors(const IString& text, bool* whole)
{
    FerloColorPresetsXMLContentHandler handler;
    const bool read = parse(text, handler);
    if (whole)
        *whole = read;
    return handler.getColors();
}

std::vector<ColorGroup> readGroups(const IString& text, bool* whole)
{
    FerloColorGroupPresetsXMLContentHandler handler;
    const bool read = parse(text, handler);
    if (whole)
        *whole = read;
    return handler.getGroups();
}

IString loadResource(const IString& name)
{
    // The manager is created on first use and tested again afterwards; if there is still none, the
    // caller gets a default IString, not an error.
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->loadText(name) : IString();
}

} // namespace FerloColorResources
