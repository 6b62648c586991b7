/*
 * Clips one rectangle to another by taking the larger origin and the smaller end per axis: x
 * ranges 0 to 10 and 6 to 20 give x 6, w 4.
 */
#include "awTiledImageRect.h"

#include <algorithm>

namespace awTiledImage {

Rect intersectRect(const Rect& a, const Rect& b)
{
    if (a.empty() || b.empty())
        return Rect::Empty;
    const std::int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const std::int64_t x1 = std::min(a.right(), b.right()), y1 = std::min(a.top(), b.top());
    if (x1 <= x0 || y1 <= y0)
        return Rect::Empty;
    return Rect(x0, y0, static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0));
}

} // namespace awTiledImage
