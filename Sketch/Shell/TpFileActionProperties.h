#pragma once
// The property reads and writes the file actions share. A number key that is absent leaves the
// field as it was.

#include "awStringIString.h"

#include <cstdint>

class awDictionary;

namespace TpFileActionProperties {
void putBool(awDictionary* d, const wchar_t* key, bool value);
void putInt(awDictionary* d, const wchar_t* key, std::int32_t value);
void putFloat(awDictionary* d, const wchar_t* key, float value);
void putString(awDictionary* d, const wchar_t* key, const awString::IString& value);
void getBool(const awDictionary* d, const wchar_t* key, bool& field);
void getInt(const awDictionary* d, const wchar_t* key, std::int32_t& field);
void getFloat(const awDictionary* d, const wchar_t* key, float& field);
} // namespace TpFileActionProperties
