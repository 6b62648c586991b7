/*
 * Turns attribute text into booleans, integers and floating-point numbers, and values back into
 * text. The integer readers share two wrappers over the C library's wide-character parsers, which
 * report whether digits were found; the callers then pick the default, a clamped value or a
 * narrowing cast. Floating-point text is first rewritten by CanonicalizeFloatingPointNumber, so
 * that differing separators end up as a single '.'. Integer parsing stops at the first character
 * that does not fit, so "12px" reads as 12. No state is kept between calls.
 */
#include "awXMLConvert.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <cstdint>
#include <string>

namespace awXML {

namespace {

// Folds A to Z only, so name tests do not depend on the locale and letters outside ASCII must
// match exactly.
wchar_t foldAsciiCase(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool containsHexMarker(const wchar_t* s)
{
    // Testing both characters of the pair keeps the look-ahead inside the terminated text; empty
    // and one-character texts give false.
    for (; s[0] && s[1]; ++s)
        if (s[0] == L'0' && (s[1] == L'x' || s[1] == L'X'))
            return true;
    return false;
}

// Signs and exponent letters belong to the number, so "1.5e3" survives canonicalization unchanged.
// '.' and ',' are left out because the caller decides which of them is the decimal separator.
bool isNumberCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'e' || c == L'E';
}

awString::IString fromAscii(const char* text)
{
    return awString::IString(text, awString::eUTF8);
}

// wcstoll/wcstoull over the text; false when no digits were read.
bool readSigned(const awString::IString& text, int base, long long& out)
{
    const wchar_t* start = text.asWChar();
    wchar_t* end = nullptr;
    errno = 0;
    // Text beyond long long saturates at its limits, which still lie outside the range of int, so
    // the clamps in the callers catch it.
    out = std::wcstoll(start, &end, base);
    return end != start;
}

bool readUnsigned(const awString::IString& text, int base, unsigned long long& out)
{
    const wchar_t* start = text.asWChar();
    wchar_t* end = nullptr;
    errno = 0;
    out = std::wcstoull(start, &end, base);
    return end != start;
}

} // namespace

bool StringIs(const awString::IString& text, const wchar_t* name)
{
    // A null name matches empty text only.
    if (!name)
        return text.length() == 0;
    const wchar_t* a = text.asWChar();
    for (; *a && *name; ++a, ++name)
        if (foldAsciiCase(*a) != foldAsciiCase(*name))
            return false;
    // The loop ends with the shorter text, so both must be at their end here; otherwise "col"
    // would equal "color".
    return *a == 0 && *name == 0;
}

bool StringToBoolean(const awString::IString& text, bool defaultValue)
{
    // Unrecognized text yields the default: "0" is true when the default is true, and "1" is false
    // when it is false.
    if (defaultValue)
        return !(StringIs(text, L"false") || StringIs(text, L"no"));
    return StringIs(text, L"true") || StringIs(text, L"yes");
}

int StringToInteger(const awString::IString& text, int defaultValue)
{
    long long v;
    if (!readSigned(text, 10, v))
        return defaultValue;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

unsigned int StringToUnsignedInteger(const awString::IString& text, unsigned int defaultValue)
{
    // Like "%u", a leading minus sign negates in unsigned arithmetic.
    long long v;
    if (!readSigned(text, 10, v))
        return defaultValue;
    if (v > static_cast<long long>(UINT_MAX))
        return UINT_MAX;
    if (v < -static_cast<long long>(UINT_MAX))
        return 0;
    // Negative values wrap modulo 2^N: with a 32-bit unsigned int, "-1" becomes 4294967295.
    return static_cast<unsigned int>(v);
}

long StringToLongInteger(const awString::IString& text, long defaultValue)
{
    long long v;
    if (!readSigned(text, 10, v))
        return defaultValue;
    return static_cast<long>(v);
}

unsigned long StringToUnsignedLongInteger(const awString::IString& text, unsigned long defaultValue)
{
    // Base 16 lets the parser step over the prefix itself, so "0x1F" gives 31.
    const int base = containsHexMarker(text.asWChar()) ? 16 : 10;
    unsigned long long v;
    if (!readUnsigned(text, base, v))
        return defaultValue;
    return static_cast<unsigned long>(v);
}

unsigned char StringToByte(const awString::IString& text, unsigned char defaultValue)
{
    const int base = containsHexMarker(text.asWChar()) ? 16 : 10;
    unsigned long long v;
    // Numbers that do not fit give the default instead of being clamped: "0xFF" gives 255, "256"
    // the default. "-1" wraps to a huge unsigned value and is refused by the same test.
    if (!readUnsigned(text, base, v) || v > 255)
        return defaultValue;
    return static_cast<unsigned char>(v);
}

awString::IString CanonicalizeFloatingPointNumber(const awString::IString& text)
{
    const std::uint32_t n = text.length();
    std::wstring reversed;
    reversed.reserve(n);
    bool haveSeparator = false;
    // Scanning from the end makes the last separator the decimal one. For "1.234,5" it stores 5,
    // turns ',' into '.', stores 4, 3, 2, drops the earlier '.', and stores 1; reversed again,
    // that is "1234.5".
    for (std::uint32_t i = n; i-- > 0;) {
        const wchar_t c = text[i];
        if (isNumberCharacter(c)) {
            reversed.push_back(c);
        } else if (!haveSeparator) {
            // Blanks are skipped without claiming the separator, so "12 " gives "12" and not
            // "12.".
            if (std::iswspace(static_cast<wint_t>(c)))
                continue;
            haveSeparator = true;
            reversed.push_back(L'.');
        }
    }
    return awString::IString(std::wstring(reversed.rbegin(), reversed.rend()).c_str());
}

float StringToFloat(const awString::IString& text, float defaultValue)
{
    const awString::IString canonical = CanonicalizeFloatingPointNumber(text);
    float v = 0.0f;
    // On empty text swscanf returns EOF, which is also not 1, so the default is returned.
    if (std::swscanf(canonical.asWChar(), L"%f", &v) != 1)
        return defaultValue;
    return v;
}

double StringToDouble(const awString::IString& text, double defaultValue)
{
    const awString::IString canonical = CanonicalizeFloatingPointNumber(text);
    const wchar_t* start = canonical.asWChar();
    wchar_t* end = nullptr;
    const double v = std::wcstod(start, &end);
    if (end == start)
        return defaultValue;
    return v;
}

awString::IString BooleanToString(bool value)
{
    return awString::IString(value ? L"true" : L"false");
}

awString::IString IntegerToString(int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return fromAscii(buffer);
}

awString::IString UnsignedIntegerToString(unsigned int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return fromAscii(buffer);
}

awString::IString FloatToString(float value, int precision)
{
    // Large values need more than 64 characters in fixed notation; snprintf cuts them safely.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, static_cast<double>(value));
    return fromAscii(buffer);
}

awString::IString UnescapeAmpersands(const awString::IString& text)
{
    static const wchar_t kReference[] = L"&#38;";
    const std::uint32_t n = text.length();
    std::wstring out;
    out.reserve(n);
    const wchar_t* s = text.asWChar();
    for (std::uint32_t i = 0; i < n;) {
        // The comparison stops at the terminator, so a reference cut short at the end of the text
        // is copied as it is. Output is not scanned again: "&#38;#38;" becomes "&#38;", one level
        // of escaping removed.
        if (std::wcsncmp(s + i, kReference, 5) == 0) {
            out.push_back(L'&');
            i += 5;
        } else {
            out.push_back(s[i++]);
        }
    }
    return awString::IString(out.c_str());
}

} // namespace awXML
