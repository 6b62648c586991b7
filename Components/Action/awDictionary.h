#pragma once
// A map from wide-string keys to values, in ascending key order (code unit by code unit, so
// case-sensitive, and a key that is a prefix of another comes first). Null values are allowed.
// The dictionary holds one reference on every non-null value and releases them when it goes.

#include "awValue.h"

#include <map>

class awArray;
class awNumberValue;

class awDictionary : public awValue {
    using Map = std::map<awString::IString, awValue*>;

public:
    // Walks the entries in key order. Holds no references; valid while the dictionary is
    // not changed.
    class Enumerator {
    public:
        // False at the end; else the next entry's key and value.
        bool next(awString::IString& key, awValue*& value);

    private:
        friend class awDictionary;
        Enumerator(Map::const_iterator at, Map::const_iterator end) : m_at(at), m_end(end) {}
        Map::const_iterator m_at;
        Map::const_iterator m_end;
    };

    awDictionary() = default;

    // Retains value (unless null) before releasing what the key held, so storing the value
    // already there leaves its count as it was. A null value keeps the key.
    void setValueForKey(const awString::IString& key, awValue* value);
    // Null when the key is absent (or holds null).
    awValue* valueForKey(const awString::IString& key) const;
    // The value when it is of that class, else null.
    awArray* arrayForKey(const awString::IString& key) const;
    awDictionary* dictionaryForKey(const awString::IString& key) const;
    awNumberValue* numberValueForKey(const awString::IString& key) const;
    // The value's stringValue() whatever its class; empty when absent or null.
    awString::IString stringValueForKey(const awString::IString& key) const;

    unsigned count() const { return static_cast<unsigned>(m_map.size()); }
    Enumerator enumerator() const { return Enumerator(m_map.begin(), m_map.end()); }

    // "awDictionary %p {%d entries}".
    awString::IString stringValue() const override;

protected:
    ~awDictionary() override;

private:
    Map m_map;
};
