#pragma once
// What a palette picture needs of the window that shows it: tooltip rectangles, in palette units
// (y up from the picture's bottom row), registered anew each time the picture is laid out.

#include "awStringIString.h"

class TpToolTipController {
public:
    virtual ~TpToolTipController() = default;
    virtual void addToolTip(int x, int y, int width, int height, const awString::IString& text) = 0;
    virtual void removeAllToolTips() = 0;
};
