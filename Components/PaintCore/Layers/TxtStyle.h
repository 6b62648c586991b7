#pragma once
// The style of one run of a text layer's text. 128 bytes of fixed-width fields, in the order the
// text-layer editor, the RTF writer and the layered file formats exchange them.

#include <cstdint>

struct TxtStyle {
    static constexpr int kFontNameBytes = 100; // at most 99 characters and the terminating NUL

    char fontName[kFontNameBytes] = "Arial"; // family name
    float size = 36.0f;                      // points (the RTF writer stores twice this, half-points)
    float color[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // R, G, B, A, 0 to 1
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::int32_t charSet = 0; // the font's RTF character-set number (0 ANSI, 2 symbol, 77 Mac Roman, 128 Shift-JIS)

    // Copies field by field; the font name up to 99 characters, always terminated.
    void copyFrom(const TxtStyle& other);
};

static_assert(sizeof(TxtStyle) == 128, "TxtStyle is exchanged as 128 bytes");
