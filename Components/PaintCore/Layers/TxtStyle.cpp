#include "TxtStyle.h"

#include <cstring>

void TxtStyle::copyFrom(const TxtStyle& other)
{
    if (this == &other)
        return;
    // The source may fill its whole array without a terminator (a name read from a file).
    const std::size_t n = strnlen(other.fontName, kFontNameBytes - 1);
    std::memmove(fontName, other.fontName, n);
    std::memset(fontName + n, 0, sizeof(fontName) - n);
    size = other.size;
    for (int i = 0; i < 4; ++i)
        color[i] = other.color[i];
    bold = other.bold;
    italic = other.italic;
    underline = other.underline;
    strikethrough = other.strikethrough;
    charSet = other.charSet;
}
