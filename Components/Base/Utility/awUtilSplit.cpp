/*
 * Cuts narrow or wide text into pieces at a separator, and narrow text into lines. Both split
 * overloads use one template that moves a position forward and copies out each piece. The line
 * splitter has its own loop, since it also returns a last line when that is empty.
 */
#include "awUtilSplit.h"

#include "awStringCharClass.h"

namespace awUtil {

namespace {

// Walks positions instead of cutting a working copy: same pieces, linear time.
template <class Text, class Char>
aw::vector<Text> splitText(const Text& text, Char separator, bool skipEmpty, bool keepSeparators)
{
    aw::vector<Text> pieces;
    const std::uint32_t length = text.length();
    std::uint32_t pos = 0;
    // With keepSeparators, "a,,b" pushes "a" and stays at 1, pushes "," at 1 and again at 2, and
    // leaves "b" from 3 for the tail.
    while (pos < length) {
        const std::uint32_t found = text.find(separator, pos);
        if (found == Text::npos)
            break;
        if (found > pos) {
            pieces.push_back(text.substr(pos, found - pos));
            // With keepSeparators the separator stays and becomes a piece on the next turn.
            pos = keepSeparators ? found : found + 1;
        } else {
            if (keepSeparators)
                pieces.push_back(Text(separator));
            else if (!skipEmpty)
                pieces.push_back(Text());
            pos += 1;
        }
    }
    // After a final separator pos equals length, so "a,b," gives no empty third piece.
    if (pos < length)
        pieces.push_back(text.substr(pos));
    return pieces;
}

} // namespace

aw::vector<awString::CString> split(const awString::CString& text, char separator, bool skipEmpty,
                                    bool keepSeparators)
{
    return splitText(text, separator, skipEmpty, keepSeparators);
}

aw::vector<awString::IString> split(const awString::IString& text, wchar_t separator, bool skipEmpty,
                                    bool keepSeparators)
{
    return splitText(text, separator, skipEmpty, keepSeparators);
}

aw::vector<awString::CString> splitMultiLines(const awString::CString& text)
{
    aw::vector<awString::CString> lines;
    const std::uint32_t length = text.length();
    std::uint32_t start = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (awString::isNewLine(text[i])) {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // start equals length for an empty text or after a final line end; both add an empty line.
    lines.push_back(start < length ? text.substr(start) : awString::CString());
    return lines;
}

} // namespace awUtil
