/*
 * Grows a box point by point and holds the shared unit square.
 */
#include "awLinearRange2d.h"

namespace awLinear {

const Range2d Range2d::unitSquare(0.0, 0.0, 1.0, 1.0);

void Range2d::include(double x, double y)
{
    // Without this, adding (5, 5) to the default box would span 1 to 5, keeping a corner nobody
    // set.
    if (isInverted())
        return;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
}

}  // namespace awLinear
