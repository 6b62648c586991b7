/*
 * Holds the process-wide preference map and turns preference values into text. The format
 * overloads, one for each kind of value, produce the strings that appear in the preference file
 * and in the debug dump, while the sm_tag constants name the kinds. Entries pushed out of a map go
 * to a separate list that deletes them at exit, because their owners may still hold pointers to
 * the values.
 */
#include "awUserPreference.h"

#include "awDebugOutput.h"
#include "awVector.h"
#include "awXMLConvert.h"

#include <cstdio>
#include <memory>

// These names are the element names in the preference file, as in <bool name=...>, so changing one
// would stop files already saved from matching.
template <> const wchar_t* const awTypedUserPreference<bool>::sm_tag = L"bool";
template <> const wchar_t* const awTypedUserPreference<awString::IString>::sm_tag = L"string";
template <> const wchar_t* const awTypedUserPreference<std::uint32_t>::sm_tag = L"uint";
template <> const wchar_t* const awTypedUserPreference<std::int32_t>::sm_tag = L"int";
template <> const wchar_t* const awTypedUserPreference<float>::sm_tag = L"float";
template <> const wchar_t* const awTypedUserPreference<awRect>::sm_tag = L"rect";
template <> const wchar_t* const awTypedUserPreference<awTimeOfDay>::sm_tag = L"date";
template <> const wchar_t* const awTypedUserPreference<PaintColor>::sm_tag = L"color";
template <> const wchar_t* const awTypedUserPreference<awPoint>::sm_tag = L"point";
template <> const wchar_t* const awTypedUserPreference<bool>::sm_true = L"true";
template <> const wchar_t* const awTypedUserPreference<bool>::sm_false = L"false";

namespace {

// Entries that left a map while their owners still point at their values. Deleted at exit only.
struct DisplacedPreferences {
    // Owned through plain pointers and deleted in the destructor.
    aw::vector<awPersistentData*> entries;
    ~DisplacedPreferences()
    {
        for (awPersistentData* e : entries)
            delete e;
    }
};

DisplacedPreferences& displacedPreferences()
{
    static DisplacedPreferences kept;
    return kept;
}

awString::IString fromNarrow(const char* text)
{
    return awString::IString(text, awString::eUTF8);
}

} // namespace

awUserPreference::awUserPreference(const awString::IString& key) : awPersistentData(key)
{
}

awUserPreference::~awUserPreference() = default;

awPersistentDataMap& awUserPreference::sPreferenceMap()
{
    static awPersistentDataMap map;
    return map;
}

// Takes over ownership. The caller must already have removed the entry from its map, or the map
// and this list would both delete it.
void awUserPreference::sKeepDisplaced(awPersistentData* entry)
{
    displacedPreferences().entries.push_back(entry);
}

void awUserPreference::reset(const awString::IString& key)
{
    awPersistentDataMap& map = sPreferenceMap();
    // The lookup yields the address of the slot, or null for an unknown key. The slot itself may
    // hold null, hence the two tests below.
    awPersistentData** entry = map.findValue(key);
    if (entry && *entry)
        (*entry)->reset();
}

void awUserPreference::sDump(const awPersistentDataMap& map, awDebugTools::awDebugOutput& output)
{
    // Returns before any value is formatted, so a dump on a disabled channel costs almost nothing.
    if (!output.isEnabled())
        return;
    output.section("User Preferences");
    for (const auto& entry : map) {
        const awString::IString& key = entry.first;
        // The cast gives null both for a null entry and for an entry that is not a preference, so
        // the two are printed alike as NULL.
        const awUserPreference* pref = dynamic_cast<const awUserPreference*>(entry.second);
        if (pref)
            output.printf("%s (%s) = %s\n", key.asUTF8(), pref->typeName().asUTF8(),
                          pref->asString().asUTF8());
        else
            output.printf("%s = NULL\n", key.asUTF8());
    }
    output.endSection();
}

namespace awUserPreferenceText {

awString::IString format(bool value)
{
    return awString::IString(value ? awUserPreferenceBool::sm_true : awUserPreferenceBool::sm_false);
}

awString::IString format(const awString::IString& value)
{
    // Passed on unescaped: markup characters are a matter for whoever writes the XML.
    return value;
}

awString::IString format(std::uint32_t value)
{
    return awXML::UnsignedIntegerToString(value);
}

awString::IString format(std::int32_t value)
{
    return awXML::IntegerToString(value);
}

awString::IString format(float value)
{
    // Six decimals, so 0.1 becomes "0.100000".
    return awXML::FloatToString(value, 6);
}

awString::IString format(const awRect& value)
{
    // Ample: four 32-bit numbers of at most 11 characters, three commas and the terminator need 48
    // bytes.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d", static_cast<int>(value.x),
                  static_cast<int>(value.y), static_cast<int>(value.width), static_cast<int>(value.height));
    return fromNarrow(buffer);
}

awString::IString format(const awTimeOfDay& value)
{
    // In this pattern %M is the month and %N the minute, unlike strftime. 7 March 2026, 9:05,
    // gives "2026-03-07:09:05:00".
    return value.asString(awString::IString(L"%Y-%M-%D:%H:%N:%S"));
}

awString::IString format(const PaintColor& value)
{
    // Components are 0 to 1; a stray huge value is cut by the buffer, never overflows it.
    char buffer[128];
    // Red, green, blue, alpha in that order, six decimals each: a component of 0.25 becomes
    // "0.250000".
    std::snprintf(buffer, sizeof buffer, "%f,%f,%f,%f", static_cast<double>(value.r),
                  static_cast<double>(value.g), static_cast<double>(value.b), static_cast<double>(value.a));
    return fromNarrow(buffer);
}

awString::IString format(const awPoint& value)
{
    char buffer[128];
    // The x coordinate comes first, so {-5, 6} gives "-5,6"; the longest pair needs 24 bytes.
    std::snprintf(buffer, sizeof buffer, "%d,%d", static_cast<int>(value.x), static_cast<int>(value.y));
    return fromNarrow(buffer);
}

} // namespace awUserPreferenceText
