#pragma once
// Property dictionaries and arrays written inline, for the tests of the actions' recorded
// properties.

#include "awArray.h"
#include "awDictionary.h"
#include "awNumberValue.h"

#include <initializer_list>
#include <utility>

namespace propertytest {

// A dictionary holding one reference for the caller, with the entries (which it retains).
inline awDictionary* dict(std::initializer_list<std::pair<const wchar_t*, awValue*>> entries)
{
    auto* d = new awDictionary;
    d->retain();
    for (const auto& [key, value] : entries)
        d->setValueForKey(key, value);
    return d;
}

// An array of the values as real numbers, for a dictionary to retain.
inline awArray* floats(std::initializer_list<float> values)
{
    auto* array = new awArray;
    for (float v : values)
        array->addValue(new awNumberValue(v));
    return array;
}

} // namespace propertytest
