#pragma once
// Moving a file out of the way without ever replacing anything: a damaged user file is kept
// beside itself under the first free name of "<path><suffix>", "<path><suffix>-2", "-3", ... so
// that an older copy kept the same way, or whatever else holds one of those names (a folder, a
// FIFO), stays as it is. The name itself moves (a link stays a link, a FIFO a FIFO); nothing is
// opened. Each attempt is one atomic step that fails when the name is taken (a rename that does
// not replace, else a hard link and the removal of the old name), so two processes never take
// the same name. Paths are UTF-8. Thread-safe.

#include <string>

namespace awOS {

// How many names are tried: "<suffix>", then "<suffix>-2" up to "<suffix>-<kMoveAsideNames>".
constexpr int kMoveAsideNames = 100;

// Moves path to the first free name; that name, or empty when path was not moved: then
// errorNumber (when given) holds the system's cause, EEXIST when every name was taken.
std::string moveAsideToFreeName(const std::string& path, const std::string& suffix, int* errorNumber = nullptr);

} // namespace awOS
