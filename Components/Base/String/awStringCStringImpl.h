#ifndef AW_STRING_CSTRINGIMPL_H
#define AW_STRING_CSTRINGIMPL_H

// The storage behind a CString handle. Implementation only.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace awString {

class CStringImpl {
public:
    // Replaces m_text by the formatted text; true when replaced. An empty result, a formatter
    // failure or a result beyond the 1 MB cap leave the text unchanged and return false.
    bool doFormat(const char* format, std::va_list args, std::uint32_t initialSize);

    std::string m_text;
};

} // namespace awString

#endif
