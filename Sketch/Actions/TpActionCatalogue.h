#pragma once
// Registers the application's actions with the action factory, each under its name, so that a
// recording rebuilds them. Runs from a static initialiser; start-up and tests call sRegisterAll()
// as well, which also keeps this registry linked into the program. Registering again replaces
// nothing that differs.

#include "awStringCString.h"

#include <vector>

namespace TpActionCatalogue {

void sRegisterAll();
// The names registered here, in table order.
std::vector<awString::CString> sNames();

} // namespace TpActionCatalogue
