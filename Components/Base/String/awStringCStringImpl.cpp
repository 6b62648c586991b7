#include "awStringCStringImpl.h"

#include "awStringFormat.h"
#include "awStringFormatImpl.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace awString {

bool CStringImpl::doFormat(const char* format, std::va_list args, std::uint32_t initialSize)
{
    if (!format)
        return false;
    const std::size_t maxChars = FormatImpl::kMaxBufferBytes;
    std::size_t size = FormatImpl::initialSize(initialSize, maxChars);
    std::vector<char> buffer;
    for (;;) {
        buffer.resize(size);
        std::va_list attempt;
        va_copy(attempt, args);
        errno = 0;
        const int n = AL_vsnprintf(buffer.data(), size, format, attempt);
        const int error = errno;
        va_end(attempt);
        if (n > 0) {
            m_text.assign(buffer.data(), std::strlen(buffer.data()));
            return true;
        }
        // Only an overflow is worth another attempt; anything else fails the same way again.
        if (n == 0 || error != EOVERFLOW || size >= maxChars)
            return false;
        size = FormatImpl::grownSize(size, maxChars);
    }
}

} // namespace awString
