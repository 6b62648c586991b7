/*
 * Writes numbered, indented dump lines, remembers where each entity first appeared and turns
 * nested type names into readable ones. The line counter links the first two: writtenEntity
 * records its current value, so it must be called before the entity's line is printed.
 */
#include "awUIDumpFile.h"

#include "awStringCString.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

namespace awUI {

DumpFile::DumpFile(std::FILE* out) : m_out(out) {}

void DumpFile::printf(int level, char const* format, ...) const
{
    if (!m_out || !format)
        return;
    std::fprintf(m_out, "%05d: ", m_line);
    // Level 3 covers six positions, with bars at 0 and 4.
    for (int i = 0; i < 2 * level; ++i)
        std::fputc(i % 4 == 0 ? '|' : ' ', m_out);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(m_out, format, args);
    va_end(args);
    if (std::strchr(format, '\n'))
        ++m_line;
}

int DumpFile::writtenEntity(Entity const* entity) const
{
    if (int const* line = m_written.findValue(entity))
        return *line;
    m_written[entity] = m_line;
    return -1;
}

void demangleCppTypeidName(awString::CString& out, char const* typeName)
{
    // The raw name is the fallback, kept by the early returns below; joined replaces it only after
    // a complete parse.
    out = typeName;
    if (!typeName || typeName[0] != 'N')
        return;
    awString::CString joined;
    char const* p = typeName + 1;
    const char* const end = typeName + std::strlen(typeName);
    bool first = true;
    while (p < end && *p != 'E') {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return;
        long length = 0;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
            length = length * 10 + (*p - '0');
            // Checking after each digit stops a long digit run before length can overflow.
            if (length > end - typeName)
                return;
            ++p;
        }
        if (length == 0 || length > end - p)
            return;
        if (!first)
            joined.append("::");
        joined.append(p, static_cast<std::uint32_t>(length));
        p += length;
        first = false;
    }
    // The name must close right after its last component.
    if (first || p + 1 != end)
        return;
    out = joined;
}

} // namespace awUI
