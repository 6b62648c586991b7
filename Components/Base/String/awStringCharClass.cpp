#include "awStringCharClass.h"

#include <cctype>
#include <cwctype>

namespace awString {

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isSpace(wchar_t c)
{
    // ASCII by the fixed C table so that the answer for the common case does not depend on the
    // locale; the rest (no-break space, ideographic space...) by the current locale.
    if (c >= 0 && c <= 127)
        return c == L' ' || (c >= L'\t' && c <= L'\r');
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

bool isNewLine(char c)
{
    return c == '\n' || c == '\r';
}

bool isNewLine(wchar_t c)
{
    return c == L'\n' || c == L'\r';
}

wchar_t toUpper(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

wchar_t toLower(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

char toLower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace awString
