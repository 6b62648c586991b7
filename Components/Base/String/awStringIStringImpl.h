#ifndef AW_STRING_ISTRINGIMPL_H
#define AW_STRING_ISTRINGIMPL_H

// The storage behind an IString handle: the wide text and its lazily built narrow copy.
// Implementation only.

#include "awStringEncoding.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace awString {

class IStringImpl {
public:
    // Narrow status values.
    enum : std::int32_t { eStatusUnknown = 0, eStatusLossless = 1, eStatusLossy = 2 };

    // Every change of m_text must call this: the narrow copy is then rebuilt on the next request.
    void textChanged()
    {
        m_stale = true;
        m_narrowStatus = eStatusUnknown;
    }

    // The narrow copy in the encoding (rebuilt if needed); report may be null.
    const std::string& narrow(Encoding encoding, bool* report);

    // Replaces the text by the conversion of length bytes of narrow text. A conversion that yields
    // nothing leaves the text as it was with report false.
    void convertFrom(const char* bytes, std::size_t length, Encoding encoding, bool* report);

    // Replaces the text by the formatted text; true when replaced. An empty result, a failure or a
    // result beyond the 1 MB cap leave the text unchanged and return false.
    bool doFormat(const wchar_t* format, std::va_list args, std::uint32_t initialSize);

    std::wstring m_text;
    bool m_stale = true;
    Encoding m_narrowEncoding = eMultibyte;
    std::string m_narrow;
    std::int32_t m_narrowStatus = eStatusUnknown;
};

} // namespace awString

#endif
