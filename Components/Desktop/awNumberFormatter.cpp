#include "awNumberFormatter.h"

#include "awStringCharClass.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

wchar_t sDecimalSeparator = 0;

// printf's "%.*f" without the C library's numeric locale: std::to_chars is locale-independent,
// rounds like printf in the "C" locale, and writes "inf" and "nan" the same way.
awString::IString fixed(double value, int precision, bool localized)
{
    if (precision < 0)
        precision = 6;
    if (precision > 100)
        precision = 100;
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc())
        return awString::IString();
    *result.ptr = '\0';
    awString::IString text(buffer, awString::eUTF8);
    if (localized) {
        const wchar_t sep = awNumberFormatter::decimalSeparator();
        if (sep != L'.') {
            const std::uint32_t dot = text.find(L'.');
            if (dot != awString::IString::npos)
                text[dot] = sep;
        }
    }
    return text;
}

}  // namespace

void awNumberFormatter::setDecimalSeparator(wchar_t separator) { sDecimalSeparator = separator; }

wchar_t awNumberFormatter::decimalSeparator()
{
    if (sDecimalSeparator)
        return sDecimalSeparator;
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0]) {
        wchar_t wide = 0;
        std::mbstate_t state{};
        if (std::mbrtowc(&wide, conv->decimal_point, std::strlen(conv->decimal_point), &state) > 0 && wide)
            return wide;
    }
    return L'.';
}

awString::IString awNumberFormatter::formatDecimal(double value, int precision, bool localized)
{
    return fixed(value, precision, localized);
}

awString::IString awNumberFormatter::formattedByteSize(std::uint64_t bytes)
{
    awString::IString text;
    if (bytes <= 1023999u) {
        const double kb = bytes / 1024.0;
        text = fixed(kb, kb < 100.0 ? 1 : 0, true);
        text.append(L" KB");
    } else if (bytes <= 1048575999u) {
        text = fixed(bytes / 1048576.0, 1, true);
        text.append(L" MB");
    } else {
        text = fixed(bytes / 1073741824.0, 1, true);
        text.append(L" GB");
    }
    return text;
}

awString::IString awNumberFormatter::formatByteSize(double value)
{
    // Files and memory pass 4 GiB: the count is 64-bit. Negative, NaN and values past 2^64 have
    // no such count and are clamped instead of converted out of range, which the language leaves
    // undefined.
    const double rounded = value + 0.5;
    std::uint64_t bytes = 0;
    if (rounded >= 18446744073709551616.0)
        bytes = UINT64_MAX;
    else if (rounded > 0.0)
        bytes = static_cast<std::uint64_t>(rounded);
    return formattedByteSize(bytes);
}

awString::IString awNumberFormatter::format(double value, bool localized) const
{
    if (kind == eByteSize)
        return formatByteSize(value);
    awString::IString text = formatDecimal(value, precision, localized);
    if (trimTrailingZeros && precision > 0 && text.length() > static_cast<std::uint32_t>(precision)) {
        // Only the decimals may lose zeros; when all of them go, so does the separator.
        const std::uint32_t firstDecimal = text.length() - static_cast<std::uint32_t>(precision);
        std::uint32_t end = text.length();
        while (end > firstDecimal && text[end - 1] == L'0')
            --end;
        if (end == firstDecimal && end > 0)
            --end;
        text.erase(end);
    }
    if (kind == eDegrees)
        text.append(L'\u00b0');
    else if (kind == ePercent)
        text.append(L'%');
    return text;
}

int wcsicmp(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return (a ? 1 : 0) - (b ? 1 : 0);
    for (;; ++a, ++b) {
        const wchar_t ca = awString::toLower(*a);
        const wchar_t cb = awString::toLower(*b);
        if (ca != cb || ca == 0)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
}
