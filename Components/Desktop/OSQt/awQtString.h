#pragma once
// The bridge between the system's text types and QString. Every call from portable code into Qt
// that carries text goes through these. Wide characters are 32-bit code points; a value that is
// not a Unicode scalar value becomes U+FFFD on the way into a QString. Reentrant.

#include "awStringIString.h"

#include <QString>

#include <cstdint>

namespace awQtString {

QString fromWCString(const wchar_t* text);                   // NUL-terminated; null gives ""
QString fromWCString(const wchar_t* text, int length);
QString fromIString(const awString::IString& text);

awString::IString toIString(const QString& text);
void getIString(const QString& text, awString::IString& out);
// Copies the text and a terminating NUL into buffer, which must hold size() + 1 characters.
void getWCString(const QString& text, wchar_t* buffer);
// Copies at most maxLength characters and the NUL: buffer holds maxLength + 1 characters.
void getWCString(const QString& text, wchar_t* buffer, int maxLength);

// The byte count as KB, MB or GB with the user's decimal separator (awNumberFormatter).
QString stringAsFormattedByteSize(std::uint32_t bytes);
// The number at the start of the text read in the user's locale (leading blanks skipped, the
// longest readable prefix taken); 0 when none can be read.
float localizedFloatValue(const QString& text);

}  // namespace awQtString
