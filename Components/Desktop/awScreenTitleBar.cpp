/*
 * Clips the placed frame to the visible area and judges whether the part left over still offers
 * enough of the title bar.
 */
#include "awScreenTitleBar.h"

#include <algorithm>
#include <cstdint>

bool awScreenTitleBar::containsTitleBar(const awRect& frame, int titleBarHeight, int x, int y, const awRect& visible)
{
    // 64-bit sums: a frame placed far out must not wrap around into the screen.
    const std::int64_t left = std::max<std::int64_t>(x, visible.x);
    const std::int64_t top = std::max<std::int64_t>(y, visible.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + std::max(frame.width, 0),
                                                      std::int64_t(visible.x) + std::max(visible.width, 0));
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + std::max(frame.height, 0),
                                                       std::int64_t(visible.y) + std::max(visible.height, 0));
    if (right <= left || bottom <= top)
        return false;
    // top is the larger of y and visible.y, so this holds exactly when the frame's top edge was
    // clipped away.
    if (y < top)
        return false;
    // With a title bar of 30, a part 50 wide fails, as 60 is needed.
    return bottom - top >= titleBarHeight && right - left >= 2 * std::int64_t(titleBarHeight);
}
