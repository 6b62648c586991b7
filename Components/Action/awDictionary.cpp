/*
 * Stores values in an ordered map that owns one reference per non-null value. The typed getters
 * and stringValueForKey all go through valueForKey, whose result is borrowed and lasts only while
 * the entry holds it.
 */
#include "awDictionary.h"

#include "awArray.h"
#include "awNumberValue.h"

awDictionary::~awDictionary()
{
    for (auto& entry : m_map)
        if (entry.second)
            entry.second->release();
}

bool awDictionary::Enumerator::next(awString::IString& key, awValue*& value)
{
    // Start and end were captured by enumerator(), so an empty map ends on the first call, leaving
    // key and value untouched.
    if (m_at == m_end)
        return false;
    key = m_at->first;
    value = m_at->second;
    ++m_at;
    return true;
}

void awDictionary::setValueForKey(const awString::IString& key, awValue* value)
{
    // The node comes first: should it throw bad_alloc, no count has moved yet.
    awValue*& slot = m_map.try_emplace(key, nullptr).first->second;
    if (value)
        value->retain();
    // The slot takes the new value before the old one is released, so the map never holds a
    // pointer whose reference is gone.
    awValue* previous = slot;
    slot = value;
    if (previous)
        previous->release();
}

awValue* awDictionary::valueForKey(const awString::IString& key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
}

awArray* awDictionary::arrayForKey(const awString::IString& key) const
{
    // The cast of null is null, so an absent key and a value of another class look alike.
    return dynamic_cast<awArray*>(valueForKey(key));
}

awDictionary* awDictionary::dictionaryForKey(const awString::IString& key) const
{
    return dynamic_cast<awDictionary*>(valueForKey(key));
}

awNumberValue* awDictionary::numberValueForKey(const awString::IString& key) const
{
    return dynamic_cast<awNumberValue*>(valueForKey(key));
}

awString::IString awDictionary::stringValueForKey(const awString::IString& key) const
{
    const awValue* value = valueForKey(key);
    return value ? value->stringValue() : awString::IString();
}

awString::IString awDictionary::stringValue() const
{
    awString::IString text;
    text.format("awDictionary %p {%d entries}", static_cast<const void*>(this), static_cast<int>(m_map.size()));
    return text;
}
