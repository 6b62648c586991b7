/*
 * Wraps plain values in dictionary value objects and unwraps them again, so that the file actions
 * can store their fields by key. Each put creates a new value object and keeps no pointer to it.
 */
#include "TpFileActionProperties.h"

#include "awDictionary.h"
#include "awNumberValue.h"
#include "awStringValue.h"

namespace TpFileActionProperties {

void putBool(awDictionary* d, const wchar_t* key, bool value) { d->setValueForKey(key, new awNumberValue(value)); }
void putInt(awDictionary* d, const wchar_t* key, std::int32_t value)
{
    d->setValueForKey(key, new awNumberValue(value));
}
void putFloat(awDictionary* d, const wchar_t* key, float value) { d->setValueForKey(key, new awNumberValue(value)); }
void putString(awDictionary* d, const wchar_t* key, const awString::IString& value)
{
    d->setValueForKey(key, new awStringValue(value));
}

// The field comes in by reference so that its present value serves as the default: a distance of 1
// is still 1 after reading a dictionary without that key.
void getBool(const awDictionary* d, const wchar_t* key, bool& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = v->booleanValue();
}
void getInt(const awDictionary* d, const wchar_t* key, std::int32_t& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = v->intValue();
}
void getFloat(const awDictionary* d, const wchar_t* key, float& field)
{
    if (awNumberValue* v = d->numberValueForKey(key))
        field = v->floatValue();
}

} // namespace TpFileActionProperties
