#pragma once
// The brush library's texts through the application's string tables: the key itself until a
// resource manager is installed or when it has no translation.

#include "awStringIString.h"

namespace TpBrushText {

awString::IString localized(const awString::IString& key);
inline awString::IString localized(const wchar_t* key) { return localized(awString::IString(key)); }

} // namespace TpBrushText
