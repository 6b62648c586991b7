#ifndef AW_STRING_CHARCLASS_H
#define AW_STRING_CHARCLASS_H

// Character classes used by the strip, split and line functions. The locale meant is the calling
// thread's current locale.

namespace awString {

// '0' to '9' only, whatever the locale.
bool isDigit(wchar_t c);
// White space by the byte's class; bytes of 0x80 and above are classed by the current locale.
bool isSpace(char c);
// White space: values up to 127 by the default (C) table, larger ones by the current locale.
bool isSpace(wchar_t c);
// '\n' and '\r'.
bool isNewLine(char c);
bool isNewLine(wchar_t c);

// Case mappings of the current locale; characters without a mapping come back unchanged.
wchar_t toUpper(wchar_t c);
wchar_t toLower(wchar_t c);
char toLower(char c);

} // namespace awString

#endif
