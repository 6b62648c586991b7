/*
 * Fills a preference map from the elements a SAX parser reports. The work sits in startElement:
 * the element name picks the kind, the value and default texts are converted, and declareAndSet
 * finds or makes the typed entry and sets its live value. The map belongs to the caller and
 * changes as each element arrives, so a parse that stops midway leaves the earlier entries set.
 * The other callbacks let the parse go on and ignore what they are given.
 */
#include "awUserPreferenceContentHandler.h"

#include "awPersistentDataIO.h"
#include "awUserPreference.h"
#include "awUserPreferenceIO.h"
#include "awXMLConvert.h"
#include "awXMLSAXAttributes.h"

#include <cwchar>

namespace {

// A scan converts nothing when the text holds something but does not begin with a number
// (swscanf answers 0); an empty text answers EOF and keeps the starting numbers.
bool scanned(int result)
{
    // A partial match counts as success: "10,20" scanned as a rect answers 2, and EOF is negative,
    // so it passes too.
    return result != 0;
}

// The assignment is needed because sCreateWithMap leaves the value of an existing entry alone and
// changes just its default. Such an entry keeps its address, so an owner that already holds the
// pointer sees the loaded value.
template <class T>
void declareAndSet(const awString::IString& key, const T& value, const T& defaultValue,
                   awPersistentDataMap& map)
{
    *awTypedUserPreference<T>::sCreateWithMap(key, defaultValue, map) = value;
}

// Missing trailing numbers become 0: "10,20" gives width 0 and height 0. The rect is written even
// when the scan fails, so callers must check the result before using it.
bool scanRect(const awString::IString& text, awRect& r)
{
    int x = 0, y = 0, w = 0, h = 0;
    const bool ok = scanned(std::swscanf(text.asWChar(), L"%d,%d,%d,%d", &x, &y, &w, &h));
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return ok;
}

bool scanPoint(const awString::IString& text, awPoint& p)
{
    int x = 0, y = 0;
    const bool ok = scanned(std::swscanf(text.asWChar(), L"%d,%d", &x, &y));
    p.x = x;
    p.y = y;
    return ok;
}

// Components that only rounding keeps off 0 or 1 are snapped; values outside 0 to 1 are limited.
float limitComponent(float c)
{
    // For example 0.00005 and -2 become 0, 0.99995 and 3 become 1, and 0.5 passes unchanged.
    if (c < 0.0001f)
        return 0.0f;
    if (c > 0.9999f)
        return 1.0f;
    return c;
}

// Alpha starts at 1, not 0, so a text with three components such as "0.5,0.25,0" still gives a
// fully opaque colour.
bool scanColor(const awString::IString& text, PaintColor& c)
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    const bool ok = scanned(std::swscanf(text.asWChar(), L"%f,%f,%f,%f", &r, &g, &b, &a));
    c.r = limitComponent(r);
    c.g = limitComponent(g);
    c.b = limitComponent(b);
    c.a = limitComponent(a);
    return ok;
}

} // namespace

awUserPreferenceContentHandler::awUserPreferenceContentHandler(awPersistentDataMap& map) : m_map(map)
{
}

awUserPreferenceContentHandler::~awUserPreferenceContentHandler() = default;

// Preferences are held in attributes alone, so text between the elements carries nothing to keep.
bool awUserPreferenceContentHandler::characters(const awString::IString&)
{
    return true;
}

bool awUserPreferenceContentHandler::endDocument()
{
    return true;
}

// An entry is complete once its start tag has been handled, so there is nothing left to finish
// here.
bool awUserPreferenceContentHandler::endElement(const awString::IString&, const awString::IString&,
                                                const awString::IString&)
{
    return true;
}

bool awUserPreferenceContentHandler::startDocument()
{
    return true;
}

bool awUserPreferenceContentHandler::startElement(const awString::IString&,
                                                  const awString::IString& localName,
                                                  const awString::IString&,
                                                  const awXML::SAXAttributes& attributes)
{
    using awXML::StringIs;
    // The root holds no preference; answering true lets the parse go on to its children.
    if (StringIs(localName, awUserPreferenceIO::sm_documentTag))
        return true;

    const awString::IString none;
    // The parser hands each ampersand of an attribute over as "&#38;". Keys are turned back too:
    // a key kept in that form would miss its owner's entry and grow by "#38;" at every save.
    const awString::IString key = awXML::UnescapeAmpersands(
        attributes.getValueFromName(none, awString::IString(awPersistentDataIO::sm_nameTag)));
    // Both texts stay as the parser gave them; just the string kind below turns its ampersands
    // back.
    const awString::IString valueText =
        attributes.getValueFromName(none, awString::IString(awPersistentDataIO::sm_valueTag));
    const awString::IString defaultText =
        attributes.getValueFromName(none, awString::IString(awPersistentDataIO::sm_defaultTag));

    if (StringIs(localName, awUserPreferenceBool::sm_tag)) {
        declareAndSet(key, awXML::StringToBoolean(valueText, false),
                      awXML::StringToBoolean(defaultText, false), m_map);
    } else if (StringIs(localName, awUserPreferenceUInt::sm_tag)) {
        // The type is spelled out so that the element name fixes the kind of entry, not whatever
        // type the converter returns. sCreateWithMap tells kinds apart by this type and would
        // displace an entry of another one.
        declareAndSet<std::uint32_t>(key, awXML::StringToUnsignedInteger(valueText, 0),
                                     awXML::StringToUnsignedInteger(defaultText, 0), m_map);
    } else if (StringIs(localName, awUserPreferenceInt::sm_tag)) {
        declareAndSet<std::int32_t>(key, awXML::StringToInteger(valueText, 0),
                                    awXML::StringToInteger(defaultText, 0), m_map);
    } else if (StringIs(localName, awUserPreferenceFloat::sm_tag)) {
        declareAndSet(key, awXML::StringToFloat(valueText, 0.0f), awXML::StringToFloat(defaultText, 0.0f),
                      m_map);
    } else if (StringIs(localName, awUserPreferenceRect::sm_tag)) {
        awRect value, defaultValue;
        // Both texts are scanned before the map is touched, so a bad default does not leave an
        // entry with half its data.
        if (!scanRect(valueText, value) || !scanRect(defaultText, defaultValue))
            return false;
        declareAndSet(key, value, defaultValue, m_map);
    } else if (StringIs(localName, awUserPreferenceDate::sm_tag)) {
        // The default starts from the numbers of the value, so a default that leaves fields out
        // takes them from the value.
        int f[6] = {2000, 1, 1, 0, 0, 0};
        // Fields that are not reached keep their starting numbers: "2026-03" gives 2026-03-01 at
        // 00:00:00.
        if (!scanned(std::swscanf(valueText.asWChar(), L"%4d-%2d-%2d:%2d:%2d:%2d", &f[0], &f[1], &f[2],
                                  &f[3], &f[4], &f[5])))
            return false;
        // Must be built before the next scan, which overwrites the same array.
        const awTimeOfDay value(f[0], f[1], f[2], f[3], f[4], f[5]);
        // With the value "2026-03-07:09:05:00", a default of "2025" becomes 2025-03-07 09:05:00,
        // and an empty default equals the value.
        if (!scanned(std::swscanf(defaultText.asWChar(), L"%4d-%2d-%2d:%2d:%2d:%2d", &f[0], &f[1], &f[2],
                                  &f[3], &f[4], &f[5])))
            return false;
        const awTimeOfDay defaultValue(f[0], f[1], f[2], f[3], f[4], f[5]);
        declareAndSet(key, value, defaultValue, m_map);
    } else if (StringIs(localName, awUserPreferenceString::sm_tag)) {
        // "Salt & Pepper" arrives as "Salt &#38; Pepper". Left like that, the text would grow at
        // every save just as a key would.
        declareAndSet(key, awXML::UnescapeAmpersands(valueText), awXML::UnescapeAmpersands(defaultText),
                      m_map);
    } else if (StringIs(localName, awUserPreferenceColor::sm_tag)) {
        PaintColor value, defaultValue;
        if (!scanColor(valueText, value) || !scanColor(defaultText, defaultValue))
            return false;
        declareAndSet(key, value, defaultValue, m_map);
    } else if (StringIs(localName, awUserPreferencePoint::sm_tag)) {
        awPoint value, defaultValue;
        if (!scanPoint(valueText, value) || !scanPoint(defaultText, defaultValue))
            return false;
        declareAndSet(key, value, defaultValue, m_map);
    }
    // An element of an unknown kind (from a newer version) is skipped.
    return true;
}
