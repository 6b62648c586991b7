/*
 * Copies a text style field by field, cutting the font name to at most kFontNameBytes - 1
 * characters and leaving a self-copy untouched.
 */
#include "TxtStyle.h"

#include <cstring>

void TxtStyle::copyFrom(const TxtStyle& other)
{
    if (this == &other)
        return;
    std::memset(fontName, 0, sizeof(fontName));
    std::strncpy(fontName, other.fontName, kFontNameBytes - 1);
    size = other.size;
    for (int i = 0; i < 4; ++i)
        color[i] = other.color[i];
    bold = other.bold;
    italic = other.italic;
    underline = other.underline;
    strikethrough = other.strikethrough;
    charSet = other.charSet;
}
