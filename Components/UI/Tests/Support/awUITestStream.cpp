/*
 * Collects a stream's text in pieces of up to 512 bytes, appended by byte count so that zero bytes
 * survive.
 */
#include "awUITestStream.h"

namespace awUITest {

std::string streamText(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    return text;
}

} // namespace awUITest
