#pragma once

#include "awStringIString.h"

// Conversions between attribute text and values, shared by every XML reader and writer.
namespace awXML {

// True when text equals name ignoring the case of ASCII letters; used for every element and
// attribute name test.
bool StringIs(const awString::IString& text, const wchar_t* name);

// With defaultValue true, false only for "false" or "no"; with false, true only for "true" or
// "yes" (any case).
bool StringToBoolean(const awString::IString& text, bool defaultValue);
// Decimal number at the start of text (leading blanks and a sign allowed); the default when none.
// Numbers beyond the type's range are clamped to it.
int StringToInteger(const awString::IString& text, int defaultValue);
unsigned int StringToUnsignedInteger(const awString::IString& text, unsigned int defaultValue);
long StringToLongInteger(const awString::IString& text, long defaultValue);
// Base 16 when text holds "0x" or "0X" anywhere, else base 10.
unsigned long StringToUnsignedLongInteger(const awString::IString& text, unsigned long defaultValue);
// As StringToUnsignedLongInteger; the default also for numbers above 255.
unsigned char StringToByte(const awString::IString& text, unsigned char defaultValue);
// The canonical form of text read as a number (so "2,5" is 2.5); the default when none.
float StringToFloat(const awString::IString& text, float defaultValue);
double StringToDouble(const awString::IString& text, double defaultValue);
// Takes the last character of text that is not a digit, sign, exponent letter or blank as the
// decimal separator (made '.') and drops every other such character: "1.234,5" gives "1234.5",
// "1 234.5" gives "1234.5", "12abc" gives "12.".
awString::IString CanonicalizeFloatingPointNumber(const awString::IString& text);

awString::IString BooleanToString(bool value);                  // "true" or "false"
awString::IString IntegerToString(int value);                   // "%d"
awString::IString UnsignedIntegerToString(unsigned int value);  // "%u"
awString::IString FloatToString(float value, int precision);    // "%.*f"

// Attribute values deliver each ampersand as the five characters "&#38;"; this turns exactly
// those back into "&" and leaves every other text, "#38;" alone included, as it is.
awString::IString UnescapeAmpersands(const awString::IString& text);

} // namespace awXML
