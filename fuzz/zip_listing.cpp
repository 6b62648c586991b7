// The ZIP directory reader over any bytes, through the public listing as callers use it before
// anything is extracted: it must answer without reading past the file, and the safety check must
// take every name it lists. The bytes are handed over as an in-memory file (memfd), so no disk
// file is written per input.

#include "awZIPFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = ::memfd_create("zip_listing", MFD_CLOEXEC);
    static const awString::IString path(("/proc/self/fd/" + std::to_string(fd)).c_str(), awString::eUTF8);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();

    std::vector<awZIPFile::Entry> entries;
    if (!awZIPFile::listEntries(path, entries))
        return 0;
    for (const awZIPFile::Entry& entry : entries)
        (void)awZIPFile::isUnsafeEntry(entry);
    return 0;
}
