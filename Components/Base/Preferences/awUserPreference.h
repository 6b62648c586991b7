#pragma once

#include "PaintColor.h"
#include "awPersistentData.h"
#include "awPersistentDataMap.h"
#include "awPoint.h"
#include "awRect.h"
#include "awTimeOfDay.h"

#include <cstdint>

namespace awDebugTools {
class awDebugOutput;
}

// A typed, named user preference. Its owner declares it once with a key (an English phrase such
// as "Undo Queue Size") and a default and gets a pointer to the live value, which it reads and
// writes directly for the life of the process:
//
//     int* queueSize = awUserPreferenceInt::sCreate(L"Undo Queue Size", 30);
//
// All preferences live in one process-wide map, written to and read from "userPreferences.xml"
// by awUserPreferenceIO. A value read from the file wins over the declared default. Main thread
// only; the values take no locks.
class awUserPreference : public awPersistentData {
public:
    explicit awUserPreference(const awString::IString& key);
    ~awUserPreference() override;

    // The value becomes the default.
    void reset() override = 0;
    // The value and the default as they are written in the file.
    virtual awString::IString asString() const = 0;
    virtual awString::IString defaultAsString() const = 0;
    // The element name of the kind in the file ("bool", "int", ...).
    virtual awString::IString typeName() const = 0;

    // The process-wide map, made on first use and destroyed with its entries at exit.
    static awPersistentDataMap& sPreferenceMap();
    // Resets the entry of the global map under key; nothing when there is none.
    static void reset(const awString::IString& key);
    // Writes the map to output (when it is enabled): one line per entry in a section
    // "User Preferences".
    static void sDump(const awPersistentDataMap& map, awDebugTools::awDebugOutput& output);

protected:
    // Keeps an entry that a map no longer holds alive until exit: its owner still points into it.
    static void sKeepDisplaced(awPersistentData* entry);
};

// How each kind's value is written and read in the file.
namespace awUserPreferenceText {
awString::IString format(bool value);
awString::IString format(const awString::IString& value);
awString::IString format(std::uint32_t value);
awString::IString format(std::int32_t value);
awString::IString format(float value);
awString::IString format(const awRect& value);
awString::IString format(const awTimeOfDay& value);
awString::IString format(const PaintColor& value);
awString::IString format(const awPoint& value);
}

// The value and default of one kind. T is one of bool, awString::IString, std::uint32_t,
// std::int32_t, float, awRect, awTimeOfDay, PaintColor, awPoint; use the names below.
template <class T>
class awTypedUserPreference : public awUserPreference {
public:
    // The element name of the kind.
    static const wchar_t* const sm_tag;
    // The texts of a bool value, "true" and "false" (defined for bool only).
    static const wchar_t* const sm_true;
    static const wchar_t* const sm_false;

    awTypedUserPreference(const awString::IString& key, const T& value, const T& defaultValue)
        : awUserPreference(key), m_value(value), m_default(defaultValue)
    {
    }

    // sCreateWithMap on the global map.
    static T* sCreate(const awString::IString& key, const T& defaultValue)
    {
        return sCreateWithMap(key, defaultValue, sPreferenceMap());
    }
    // An entry of this kind under key keeps its value and takes defaultValue as its default;
    // otherwise a new entry with value and default defaultValue goes under key (an entry of
    // another kind there leaves the map but stays alive). Never null; valid until exit.
    static T* sCreateWithMap(const awString::IString& key, const T& defaultValue, awPersistentDataMap& map)
    {
        awPersistentData*& slot = map[key];
        if (auto* same = dynamic_cast<awTypedUserPreference*>(slot)) {
            same->m_default = defaultValue;
            return &same->m_value;
        }
        if (slot)
            sKeepDisplaced(slot);
        auto* entry = new awTypedUserPreference(key, defaultValue, defaultValue);
        slot = entry;
        return &entry->m_value;
    }
    // The live value under key in the global map; an entry with a default-made value (false, 0,
    // empty) is put there first when there is none of this kind.
    static T* sGet(const awString::IString& key) { return sCreateWithMapIfAbsent(key, T()); }

    void reset() override { m_value = m_default; }
    awString::IString asString() const override { return awUserPreferenceText::format(m_value); }
    awString::IString defaultAsString() const override { return awUserPreferenceText::format(m_default); }
    awString::IString typeName() const override { return awString::IString(sm_tag); }

    T& value() { return m_value; }
    const T& value() const { return m_value; }
    const T& defaultValue() const { return m_default; }

private:
    static T* sCreateWithMapIfAbsent(const awString::IString& key, const T& defaultValue)
    {
        awPersistentDataMap& map = sPreferenceMap();
        if (auto* same = dynamic_cast<awTypedUserPreference*>(map[key]))
            return &same->m_value;
        return sCreateWithMap(key, defaultValue, map);
    }

    T m_value;
    T m_default;
};

template <> const wchar_t* const awTypedUserPreference<bool>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<awString::IString>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<std::uint32_t>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<std::int32_t>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<float>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<awRect>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<awTimeOfDay>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<PaintColor>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<awPoint>::sm_tag;
template <> const wchar_t* const awTypedUserPreference<bool>::sm_true;
template <> const wchar_t* const awTypedUserPreference<bool>::sm_false;

// The nine kinds, with their element names in the file.
typedef awTypedUserPreference<bool> awUserPreferenceBool;                 // "bool": "true"/"false"
typedef awTypedUserPreference<awString::IString> awUserPreferenceString;  // "string": the text
typedef awTypedUserPreference<std::uint32_t> awUserPreferenceUInt;        // "uint": "%u"
typedef awTypedUserPreference<std::int32_t> awUserPreferenceInt;          // "int": "%d"
typedef awTypedUserPreference<float> awUserPreferenceFloat;               // "float": "%f"
typedef awTypedUserPreference<awRect> awUserPreferenceRect;               // "rect": "%d,%d,%d,%d"
typedef awTypedUserPreference<awTimeOfDay> awUserPreferenceDate;          // "date": "2026-03-07:09:05:00"
typedef awTypedUserPreference<PaintColor> awUserPreferenceColor;          // "color": "%f,%f,%f,%f"
typedef awTypedUserPreference<awPoint> awUserPreferencePoint;             // "point": "%d,%d"
