/*
 * Reads files into memory and spots names that climb out of their folder; the two functions share
 * no state.
 */
#include "awDesktopFileImpl.h"

#include <cerrno>
#include <cstdio>

namespace awDesktopFileImpl {

bool readWholeFile(const char* path, std::vector<std::uint8_t>& out, int* error)
{
    out.clear();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        if (error)
            *error = errno;
        return false;
    }
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    // fclose may change errno, so the read's error is saved before it.
    const int readErrno = errno;
    std::fclose(f);
    if (failed) {
        out.clear();
        if (error)
            *error = readErrno;
        return false;
    }
    return true;
}

bool hasParentStep(const std::string& name, const char* separators)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of(separators, start);
        const std::size_t stop = end == std::string::npos ? name.size() : end;
        // Only a whole step counts: "a/../b" has the steps "a", ".." and "b" and answers true,
        // "a..b" is one step of four characters and answers false.
        if (stop - start == 2 && name.compare(start, 2, "..") == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace awDesktopFileImpl
