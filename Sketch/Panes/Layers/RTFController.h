#pragma once
// The text of a text layer as a string in a subset of the Rich Text Format (version 1): the
// operation that adds a text layer carries its text this way, and the recorded text edit keeps
// the old and the new text so. Runs keep their font, size, colour, bold, italic, underline,
// strike and character set. Bytes of a run are in the code page of its font's character set
// (converted with iconv); text a code page cannot hold travels as "\uN?" code points.
//
// The reader is a byte loop over a stack of group states with a keyword table, extended to
// collect fonts, colours and runs; every parse starts from a clean state, and every write from
// empty font and colour lists, so one string never changes the next. All of it in memory.
// Main thread only; not re-entrant.

#include "awStringIString.h"

#include <string>

class LayerTextObj;

class RTFController {
public:
    // What a parse ended with: 0 at the end with the braces balanced, else the first fault.
    enum ParseResult {
        eParseOK = 0,
        eParseUnmatchedClose = 1,   // a "}" without an open group
        eParseNoMemory = 2,         // no memory for a group entry
        eParseOpenGroups = 3,       // the end inside open groups
        eParseBadHex = 4,           // a byte that is not a hexadecimal digit after "\'"
        eParseBadProperty = 5,      // a property the handling does not know
        eParseBadInputState = 6,    // an unknown input state
        eParseEndAfterBackslash = 7 // the end right after a backslash or a "-"
    };

    static RTFController& theOne();

    // The RTF text of the object (no text object: an empty string).
    awString::IString GetRTFStringFromTextObject(const LayerTextObj* text);
    // A new text object for the caller (no holders yet), built from what was read even when the
    // string is damaged; lastParseResult() tells.
    LayerTextObj* GetTextObjectFromRTFString(const awString::IString& rtf);
    int lastParseResult() const { return m_lastParseResult; }

    // The same on bytes, for callers that hold them so.
    static std::string writeBytes(const LayerTextObj* text);
    static LayerTextObj* readBytes(const std::string& rtf, int* parseResult = nullptr);

private:
    int m_lastParseResult = eParseOK;
};
