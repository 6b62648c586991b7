#pragma once
// Whole-file reads and writes for tests, through the C++ library rather than the code under test.

#include <string>

namespace awTest {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file with bytes, making missing parent folders first. False when it cannot.
bool writeFile(const std::string& path, const std::string& bytes);
// Something is at path: a file, a folder, or a symbolic link (even one whose target is missing).
bool exists(const std::string& path);

} // namespace awTest
