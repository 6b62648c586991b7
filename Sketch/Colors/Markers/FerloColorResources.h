#pragma once
// The marker colour catalogue and its colour groups, two read-only XML files among the
// program's resources:
//   "FerloColors.xml":            <Color Number= Name= R= G= B=><Complementary>number</Complementary>…</Color>
//   "FerloColorGroups_Pro.xml":   <ColorGroup Name= Category= R= G= B=><Color>number</Color>…</ColorGroup>
// Element and attribute names match exactly, case and all. Colour bytes read in base 16 with a
// "0x" anywhere in them, else base 10; above 255, negative, without digits or missing: 0.
// Numbers are taken exactly as written (no trimming). A file that stops being well-formed keeps
// what came before the fault; elements outside their parent are ignored. Main thread only.

#include "awStringIString.h"
#include "awXMLSAXContentHandler.h"

#include <cstddef>
#include <map>
#include <vector>

struct Complementary {
    awString::IString number;
};

struct Color {
    awString::IString number;
    awString::IString name;
    unsigned char red = 0, green = 0, blue = 0;
    std::vector<Complementary> complementaries;
};

struct ColorGroupItem {
    awString::IString number;
};

struct ColorGroup {
    awString::IString name;
    awString::IString category;
    unsigned char red = 0, green = 0, blue = 0;
    std::vector<ColorGroupItem> colors;
};

// The catalogue by colour number.
using FerloColorMap = std::map<awString::IString, Color>;

class FerloColorPresetsXMLContentHandler : public awXML::SAXContentHandler {
public:
    static const wchar_t* const COLOR_NODE_TAG;
    static const wchar_t* const COLOR_NUMBER_ATTRIBUTE_TAG;
    static const wchar_t* const COLOR_NAME_ATTRIBUTE_TAG;
    static const wchar_t* const COLOR_RED_ATTRIBUTE_TAG;
    static const wchar_t* const COLOR_GREEN_ATTRIBUTE_TAG;
    static const wchar_t* const COLOR_BLUE_ATTRIBUTE_TAG;
    static const wchar_t* const COMPLEMENTARY_NODE_TAG;

    bool characters(const awString::IString& text) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;

    FerloColorMap getColors() const { return m_colors; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    FerloColorMap m_colors;
    // The colour being read and its complementary number being read, by key and position:
    // entries of a map that grows and lists that grow are never held by pointer.
    bool m_inColor = false;
    awString::IString m_currentNumber;
    std::size_t m_currentComplementary = kNone;
};

class FerloColorGroupPresetsXMLContentHandler : public awXML::SAXContentHandler {
public:
    static const wchar_t* const COLORGROUP_NODE_TAG;
    static const wchar_t* const COLORGROUP_NAME_ATTRIBUTE_TAG;
    static const wchar_t* const COLORGROUP_CATEGORY_ATTRIBUTE_TAG;
    static const wchar_t* const COLORGROUP_RED_ATTRIBUTE_TAG;
    static const wchar_t* const COLORGROUP_GREEN_ATTRIBUTE_TAG;
    static const wchar_t* const COLORGROUP_BLUE_ATTRIBUTE_TAG;
    static const wchar_t* const COLOR_NODE_TAG;

    bool characters(const awString::IString& text) override;
    bool endElement(const awString::IString& uri, const awString::IString& localName,
                    const awString::IString& qName) override;
    bool startElement(const awString::IString& uri, const awString::IString& localName,
                      const awString::IString& qName, const awXML::SAXAttributes& attributes) override;

    std::vector<ColorGroup> getGroups() const { return m_groups; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::vector<ColorGroup> m_groups;
    std::size_t m_currentGroup = kNone;
    std::size_t m_currentColor = kNone;
};

namespace FerloColorResources {
// "FerloColors.xml" and "FerloColorGroups_Pro.xml".
const awString::IString& colorsFileName();
const awString::IString& groupsFileName();

// Parse the text of a file (empty for a missing one). whole, when given, tells whether the text
// was there and well-formed to its end (else only what came before the fault was read).
FerloColorMap readColors(const awString::IString& text, bool* whole = nullptr);
std::vector<ColorGroup> readGroups(const awString::IString& text, bool* whole = nullptr);
// The text of a resource, through the resource manager (made when there is none yet).
awString::IString loadResource(const awString::IString& name);
} // namespace FerloColorResources
