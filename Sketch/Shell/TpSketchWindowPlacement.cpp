/*
 * Chooses the opening window frame from plain rectangles, keeping no state. Both public calls rest
 * on areaHolding, which picks the work area carrying enough of the kept frame's top band: sUsable
 * reports whether there is one, and sFrameAtStart shrinks and shifts the frame into it or falls
 * back to the first work area.
 */
#include "TpSketchWindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isEmpty(const awRect& r) { return r.width <= 0 || r.height <= 0; }

// Pixels the two rectangles share, in 64 bits: frames from a damaged file may lie anywhere.
std::int64_t overlap(const awRect& a, const awRect& b)
{
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(a.x) + a.width, std::int64_t(b.x) + b.width);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(a.y) + a.height, std::int64_t(b.y) + b.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// The work area the kept frame's top band lies on most, or null.
const awRect* areaHolding(const std::vector<awRect>& workAreas, const awRect& kept)
{
    if (isEmpty(kept) || kept.width < TpSketchWindowPlacement::kSmallestSide ||
        kept.height < TpSketchWindowPlacement::kSmallestSide)
        return nullptr;
    const awRect band{kept.x, kept.y, kept.width, std::min(kept.height, TpSketchWindowPlacement::kReachableBand)};
    const awRect* best = nullptr;
    std::int64_t bestShare = 0;
    for (const awRect& area : workAreas) {
        const std::int64_t share = overlap(band, area);
        // Strictly greater, so on a tie the earlier area stays chosen.
        if (share > bestShare) {
            best = &area;
            bestShare = share;
        }
    }
    // A sliver is not reachable: at least the band's height square, or all of a narrower band.
    const std::int64_t needed = std::int64_t(band.height) * std::min(band.width, band.height);
    // The size test above leaves a band 40 high and at least 200 wide, so 40 × 40 = 1600 pixels
    // are needed: 40 columns at full height, or 80 when half the band is off the area.
    return bestShare >= needed ? best : nullptr;
}

} // namespace

bool TpSketchWindowPlacement::sUsable(const std::vector<awRect>& workAreas, const awRect& kept)
{
    return areaHolding(workAreas, kept) != nullptr;
}

awRect TpSketchWindowPlacement::sFrameAtStart(const std::vector<awRect>& workAreas, const awRect& kept)
{
    // With no area to measure against, the kept frame is returned unchecked, even one below
    // kSmallestSide.
    if (workAreas.empty() || isEmpty(workAreas.front()))
        return isEmpty(kept) ? awRect{} : kept;
    const awRect* area = areaHolding(workAreas, kept);
    if (area == nullptr)
        return workAreas.front();
    awRect frame = kept;
    frame.width = std::min(frame.width, area->width);
    frame.height = std::min(frame.height, area->height);
    // The sides must be reduced first: that keeps maxX at or above area->x, as std::clamp
    // requires. With an area from 0 to 1920, a frame 800 wide at 1800 gets maxX 1120 and moves
    // there.
    const std::int64_t maxX = std::int64_t(area->x) + area->width - frame.width;
    const std::int64_t maxY = std::int64_t(area->y) + area->height - frame.height;
    frame.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(frame.x, area->x, maxX));
    frame.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(frame.y, area->y, maxY));
    return frame;
}
