#pragma once
// File and name helpers shared by the resource manager, the picture reader and the zip archives.
// Implementation only: not for other components. Reentrant.

#include <cstdint>
#include <string>
#include <vector>

namespace awDesktopFileImpl {

// Reads the whole file at path (UTF-8) into out, replacing its content. False when the file
// cannot be opened or read, with the system's errno in *error when error is not null.
bool readWholeFile(const char* path, std::vector<std::uint8_t>& out, int* error = nullptr);

// True when one of the name's steps, split at any of the separator characters, is "..": the
// name could reach above the folder it is resolved in.
bool hasParentStep(const std::string& name, const char* separators);

}  // namespace awDesktopFileImpl
