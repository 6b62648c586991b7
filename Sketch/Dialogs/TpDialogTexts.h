#pragma once
// Texts the size dialogs share. Main thread (the resource manager's).

#include "awStringIString.h"

#include <string>

namespace TpDialogTexts {

// The localised "A value between %S and %S is required. The nearest value was substituted." with
// low and high (UTF-8) put in.
awString::IString sValueBetween(const std::string& low, const std::string& high);

} // namespace TpDialogTexts
