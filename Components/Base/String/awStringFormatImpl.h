#ifndef AW_STRING_FORMATIMPL_H
#define AW_STRING_FORMATIMPL_H

// Buffer policy of the formatting loops of CStringImpl and IStringImpl. Implementation only.

#include <algorithm>
#include <cstddef>

namespace awString::FormatImpl {

// Largest formatting buffer in bytes. A result that needs more fails instead of growing further.
constexpr std::size_t kMaxBufferBytes = std::size_t(1) << 20;

// Size of the next attempt after an overflow, in characters: at least 1024 more, doubling so that
// a long result costs few attempts, never above maxChars.
inline std::size_t grownSize(std::size_t size, std::size_t maxChars)
{
    return std::min(maxChars, std::max(size + 1024, size * 2));
}

// The first attempt's size: at least 2, since a result must fit in size - 2 characters.
inline std::size_t initialSize(std::size_t requested, std::size_t maxChars)
{
    return std::clamp<std::size_t>(requested, 2, maxChars);
}

} // namespace awString::FormatImpl

#endif
