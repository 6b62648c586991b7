#pragma once
// Where a floating window first goes so that it hides nothing a person needs: the rule on plain
// rectangles, in pixels with y growing downwards (the platform's window geometry), so that it is
// tested without a window system. Stateless; any thread.

#include "awRect.h"

#include <vector>

namespace awClearPlace {
// ruled: the window's frame at the place its own rule gives, kept when it lies on the work area
// clear of every rectangle of keepClear (the menu bar, the tool strip, the pads, the lagoon, the
// panes, the other windows); else beside pane (empty when no pane is shown) with the top edges
// level, on the side towards the middle of the work area first, then the other side, below it
// and above it; else the clear place nearest to the first of those. Without any clear place:
// ruled, moved onto the work area.
awRect place(const awRect& work, const awRect& ruled, const awRect& pane, const std::vector<awRect>& keepClear);
} // namespace awClearPlace
