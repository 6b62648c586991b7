/*
 * Formats printf-style arguments into the string's storage by giving a shared retry loop a
 * callback that fills each buffer it offers.
 */
#include "awStringCStringImpl.h"

#include "awStringFormat.h"
#include "awStringFormatImpl.h"

namespace awString {

bool CStringImpl::doFormat(const char* format, std::va_list args, std::uint32_t initialSize)
{
    if (!format)
        return false;
    return FormatImpl::formatWithRetries(m_text, initialSize, [&](char* buffer, std::size_t size) {
        // Every attempt reads the arguments from the start.
        std::va_list attempt;
        // Reading a va_list uses it up, so args itself must stay untouched for later attempts.
        va_copy(attempt, args);
        const int n = AL_vsnprintf(buffer, size, format, attempt);
        va_end(attempt);
        return n;
    });
}

} // namespace awString
