#pragma once
// The text written so far to a temporary stream (std::tmpfile), for tests of the dumps and
// diagnostics the toolkit writes to C streams.

#include <cstdio>
#include <string>

namespace awUITest {

// Flushes the stream, reads it whole from the start and leaves it at its end.
std::string streamText(std::FILE* stream);

} // namespace awUITest
