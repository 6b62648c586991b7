/*
 * Picks a position for a window by trying candidates in order of preference: the ruled place, the
 * places around the pane, a grid over the work area, and last a clamp that ignores the obstacles.
 * isClear decides all but the last. Only the position changes, never the size.
 */
#include "awClearPlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The room left between the window and the pane it goes beside, in pixels.
constexpr int kGap = 8;

bool overlaps(const awRect& a, const awRect& b)
{
    // The strict comparisons let edges touch: a rectangle ending at x 100 does not overlap one
    // starting there.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const awRect& inner, const awRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool isClear(const awRect& window, const awRect& work, const std::vector<awRect>& keepClear)
{
    return inside(window, work) &&
           std::none_of(keepClear.begin(), keepClear.end(), [&](const awRect& r) { return overlaps(window, r); });
}

} // namespace

awRect awClearPlace::place(const awRect& work, const awRect& ruled, const awRect& pane, const std::vector<awRect>& keepClear)
{
    if (isClear(ruled, work, keepClear))
        return ruled;
    const std::int32_t w = ruled.width, h = ruled.height;
    std::vector<awRect> beside;
    if (pane.width > 0 && pane.height > 0) {
        const awRect left{pane.x - kGap - w, pane.y, w, h};
        const awRect right{pane.x + pane.width + kGap, pane.y, w, h};
        // Compares doubled centres to avoid halving: a pane at 600 of width 200 gives 1400 against
        // 1000 for a work area from 0 to 1000, so the left side is tried first.
        const bool paneOnTheRight = 2 * pane.x + pane.width > 2 * work.x + work.width;
        beside.push_back(paneOnTheRight ? left : right);
        beside.push_back(paneOnTheRight ? right : left);
        beside.push_back(awRect{pane.x, pane.y + pane.height + kGap, w, h});
        beside.push_back(awRect{pane.x, pane.y - kGap - h, w, h});
    }
    for (const awRect& place : beside)
        if (isClear(place, work, keepClear))
            return place;
    // The nearest clear place on a grid of the work area.
    const awRect& wanted = beside.empty() ? ruled : beside.front();
    constexpr std::int32_t kStep = 8;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    awRect found = ruled;
    for (std::int32_t y = work.y; y + h <= work.y + work.height; y += kStep)
        for (std::int32_t x = work.x; x + w <= work.x + work.width; x += kStep) {
            const awRect place{x, y, w, h};
            const std::int64_t dx = x - wanted.x, dy = y - wanted.y, d = dx * dx + dy * dy;
            // On equal distances the first place found stays, the upper one, then the left one.
            if (d < best && isClear(place, work, keepClear)) {
                best = d;
                found = place;
            }
        }
    if (best != std::numeric_limits<std::int64_t>::max())
        return found;
    // The max comes last, so a window larger than the work area lines up with its left and top
    // edges.
    found.x = std::max(work.x, std::min(ruled.x, work.x + work.width - w));
    found.y = std::max(work.y, std::min(ruled.y, work.y + work.height - h));
    return found;
}
