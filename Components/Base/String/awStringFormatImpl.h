#ifndef AW_STRING_FORMATIMPL_H
#define AW_STRING_FORMATIMPL_H

// The formatting loop shared by CStringImpl and IStringImpl. Implementation only.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace awString::FormatImpl {

// Largest formatting buffer in bytes. A result that needs more fails instead of growing further.
constexpr std::size_t kMaxBufferBytes = std::size_t(1) << 20;

// Formats through attempt(buffer, size), which writes at most size characters with their NUL and
// returns the count written or -1 as AL_vsnprintf and AL_vswprintf do (EOVERFLOW in errno when a
// larger buffer would hold the result). The buffer starts at initialSize characters (at least 2,
// since a result must fit in size - 2) and grows, by at least 1024 characters and by doubling so
// that a long result costs few attempts, only while the result overflows and only up to
// kMaxBufferBytes: any other failure would fail the same way again. A result above 0 replaces out
// (up to its first NUL) and gives true; an empty result or a failure leaves out as it was.
template <class Char, class Attempt>
bool formatWithRetries(std::basic_string<Char>& out, std::size_t initialSize, Attempt attempt)
{
    const std::size_t maxChars = kMaxBufferBytes / sizeof(Char);
    std::size_t size = std::clamp<std::size_t>(initialSize, 2, maxChars);
    std::vector<Char> buffer;
    for (;;) {
        buffer.resize(size);
        errno = 0;
        const int n = attempt(buffer.data(), size);
        const int error = errno;
        if (n > 0) {
            out.assign(buffer.data(), std::char_traits<Char>::length(buffer.data()));
            return true;
        }
        if (n == 0 || error != EOVERFLOW || size >= maxChars)
            return false;
        size = std::min(maxChars, std::max(size + 1024, size * 2));
    }
}

} // namespace awString::FormatImpl

#endif
