/*
 * Finds the hot spot holding a point in one pass over the spots in the order added. A spot must
 * first hold the point; then the squared distance to its centre is compared with the best so far,
 * which settles overlaps. Circles and rectangles share squaredDistance, so their distances compare
 * directly and no square root is needed.
 */
#include "awHotRegion.h"

#include <limits>

namespace {
// Squares in 64 bits: a 32-bit square of a distance past 46340 would wrap and let a far point in.
std::uint64_t squaredDistance(std::int64_t x0, std::int64_t y0, std::int64_t x, std::int64_t y)
{
    const std::uint64_t dx = static_cast<std::uint64_t>(x0 > x ? x0 - x : x - x0);
    const std::uint64_t dy = static_cast<std::uint64_t>(y0 > y ? y0 - y : y - y0);
    // A difference of up to 0xFFFFFFFF has a square that fits 64 bits; a larger one would wrap.
    if (dx > 0xFFFFFFFFu || dy > 0xFFFFFFFFu)
        return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t sx = dx * dx, sy = dy * dy;
    // Beyond 2^63 no spot can hold the point anyway; saturate rather than wrap.
    return sx > std::numeric_limits<std::uint64_t>::max() - sy ? std::numeric_limits<std::uint64_t>::max() : sx + sy;
}
} // namespace

awHotSpot::awHotSpot(std::uint32_t id_, int x_, int y_, unsigned radius)
    : x(x_), y(y_), squaredRadius(static_cast<std::uint64_t>(radius) * radius), circular(true), id(id_)
{
}

awHotSpot::awHotSpot(std::uint32_t id_, int x_, int y_, int width_, int height_)
    : x(x_), y(y_), width(width_), height(height_), circular(false), id(id_)
{
}

awHotRegion::~awHotRegion() = default;

void awHotRegion::addHotSpot(std::uint32_t id, int x, int y, unsigned radius) { m_spots.emplace_back(id, x, y, radius); }

void awHotRegion::addHotSpot(std::uint32_t id, int x, int y, int width, int height)
{
    m_spots.emplace_back(id, x, y, width, height);
}

std::uint32_t awHotRegion::whichHotSpot(int x, int y) const
{
    std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
    std::uint32_t result = kNone;
    for (const awHotSpot& spot : m_spots) {
        std::uint64_t d = 0;
        if (spot.circular) {
            d = squaredDistance(spot.x, spot.y, x, y);
            // Radius 25 is kept as 625: a point 15 across and 20 up gives 225 + 400 = 625 and is
            // inside, 16 across gives 656 and is not.
            if (d > spot.squaredRadius)
                continue;
        } else {
            // Widened before adding, since a corner near the int limit plus the width could
            // overflow.
            const std::int64_t x1 = static_cast<std::int64_t>(spot.x) + spot.width;
            const std::int64_t y1 = static_cast<std::int64_t>(spot.y) + spot.height;
            // Strict on both sides: x 10 with width 4 holds 11 to 13, and a width of 1 or less
            // holds nothing.
            if (!(spot.x < x && x < x1 && spot.y < y && y < y1))
                continue;
            d = squaredDistance(static_cast<std::int64_t>(spot.x) + spot.width / 2, static_cast<std::int64_t>(spot.y) + spot.height / 2, x, y);
        }
        // Strictly less, so an equal distance leaves the earlier spot chosen.
        if (d < best) {
            best = d;
            result = spot.id;
        }
    }
    return result;
}
