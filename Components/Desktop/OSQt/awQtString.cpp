/*
 * Carries text between wide C strings, IString and QString, leaving the character conversion to
 * Qt, and formats byte counts and reads numbers for the user. Text leaving a QString for an
 * IString, or for a buffer of limited size, goes through toIString; the unlimited getWCString
 * writes straight into the caller's buffer.
 */
#include "awQtString.h"

#include "awNumberFormatter.h"

#include <QLocale>

#include <vector>

namespace awQtString {

QString fromWCString(const wchar_t* text)
{
    if (!text)
        return QString();
    return QString::fromWCharArray(text);
}

QString fromWCString(const wchar_t* text, int length)
{
    if (!text || length <= 0)
        return QString();
    return QString::fromWCharArray(text, length);
}

QString fromIString(const awString::IString& text)
{
    return QString::fromWCharArray(text.asWChar(), static_cast<qsizetype>(text.length()));
}

awString::IString toIString(const QString& text)
{
    // size() counts UTF-16 units, so it is enough for any wchar_t width. A character outside the
    // basic plane is two units but one 32-bit wchar_t, so n can be less than size().
    std::vector<wchar_t> wide(static_cast<std::size_t>(text.size()) + 1, L'\0');
    const qsizetype n = text.toWCharArray(wide.data());
    wide[static_cast<std::size_t>(n)] = L'\0';
    return awString::IString(wide.data());
}

void getIString(const QString& text, awString::IString& out) { out = toIString(text); }

void getWCString(const QString& text, wchar_t* buffer)
{
    const qsizetype n = text.toWCharArray(buffer);
    buffer[n] = L'\0';
}

void getWCString(const QString& text, wchar_t* buffer, int maxLength)
{
    if (maxLength <= 0) {
        buffer[0] = L'\0';
        return;
    }
    const awString::IString all = toIString(text);
    const std::uint32_t n = all.length() < static_cast<std::uint32_t>(maxLength) ? all.length() : static_cast<std::uint32_t>(maxLength);
    for (std::uint32_t i = 0; i < n; ++i)
        buffer[i] = all[i];
    buffer[n] = L'\0';
}

QString stringAsFormattedByteSize(std::uint32_t bytes) { return fromIString(awNumberFormatter::formattedByteSize(bytes)); }

float localizedFloatValue(const QString& text)
{
    const QLocale locale;
    const QString trimmed = text.trimmed().left(64);  // no number is longer
    // A scanner reads as far as it can: take the longest prefix the locale reads as a number.
    for (qsizetype n = trimmed.size(); n > 0; --n) {
        // With a decimal point locale, "12.5abc" fails at lengths 7, 6 and 5 and gives 12.5 at
        // length 4.
        bool ok = false;
        const float value = locale.toFloat(QStringView(trimmed).left(n), &ok);
        if (ok)
            return value;
    }
    return 0.0f;
}

}  // namespace awQtString
