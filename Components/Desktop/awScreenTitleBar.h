#pragma once
// Whether a window placed at a point would keep its title bar usable on a screen: the rule on
// plain rectangles, in pixels with y growing downwards (the platform's window geometry), so
// that it is tested without a window system. Stateless; any thread.

#include "awRect.h"

namespace awScreenTitleBar {
// frame: the window's frame (only its size counts) placed with its top-left corner at (x, y);
// titleBarHeight: the frame's height above its content; visible: the screen's area free of
// panels and docks. False when the frame's top lies above the visible part of it; otherwise
// true when that part is at least one title bar high and two title bars wide.
bool containsTitleBar(const awRect& frame, int titleBarHeight, int x, int y, const awRect& visible);
} // namespace awScreenTitleBar
