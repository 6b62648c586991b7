#ifndef AW_STRING_UTF8IMPL_H
#define AW_STRING_UTF8IMPL_H

// Locale-independent UTF-8 decoding shared by the conversions and the wide formatter.
// Implementation only: not for other components.

#include <cstddef>

namespace awString::UTF8Impl {

// Decodes the sequence beginning at p (p < end). Returns its length in bytes (1 to 4) and stores
// the character, or returns 0 when the byte at p does not begin a valid complete sequence:
// stray continuation bytes, overlong forms, encoded surrogates, values above 0x10FFFF and
// sequences cut short by end or by a byte that is not a continuation are all invalid.
inline std::size_t decodeOne(const unsigned char* p, const unsigned char* end, wchar_t& out)
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        out = static_cast<wchar_t>(b0);
        return 1;
    }
    std::size_t len;
    char32_t c;
    char32_t minimum;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; c = b0 & 0x1Fu; minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; c = b0 & 0x0Fu; minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; c = b0 & 0x07u; minimum = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0u) != 0x80u)
            return 0;
        c = (c << 6) | (p[i] & 0x3Fu);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = static_cast<wchar_t>(c);
    return len;
}

} // namespace awString::UTF8Impl

#endif
