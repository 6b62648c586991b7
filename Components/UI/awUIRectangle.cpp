/*
 * Rectangle arithmetic on an origin and a size, with far edges worked out as origin plus size when
 * needed. The combining operations write their result to out and answer whether it is non-empty.
 */
#include "awUIRectangle.h"

#include "awLinearTolerance.h"
#include "awUIDumpFile.h"

#include <algorithm>
#include <cmath>

namespace awUI {

int round(double v)
{
    return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

namespace {

bool bothBelowTolerance(double width, double height)
{
    return std::fabs(width) < awLinear::epsilonTol && std::fabs(height) < awLinear::epsilonTol;
}

} // namespace

bool Rectangle::isEmpty() const
{
    return bothBelowTolerance(width(), height());
}

bool Rectangle::contains(awLinear::Point2 const& p) const
{
    // The half-open test gives a shared edge to one neighbour: of rectangles spanning 0 to 10 and
    // 10 to 20, x = 10 belongs to the second.
    return x() <= p.x && p.x < x() + width() && y() <= p.y && p.y < y() + height();
}

bool Rectangle::contains(Rectangle const& other) const
{
    return contains(other.getOrigin()) &&
           contains(awLinear::Point2(other.x() + other.width(), other.y() + other.height()));
}

bool Rectangle::intersect(Rectangle const& b, Rectangle& out) const
{
    // Using >= makes rectangles that merely touch count as apart.
    if (x() >= b.x() + b.width() || b.x() >= x() + width() || y() >= b.y() + b.height() || b.y() >= y() + height())
        return false;
    const double ox = std::max(x(), b.x());
    const double oy = std::max(y(), b.y());
    // Spans 0 to 10 and 6 to 20 give origin 6 and width 10 - 6 = 4. The values are computed before
    // out is written, so out may be one of the operands.
    out.set(ox, oy, std::min(x() + width(), b.x() + b.width()) - ox, std::min(y() + height(), b.y() + b.height()) - oy);
    return !out.isEmpty();
}

bool Rectangle::unionRect(Rectangle const& b, Rectangle& out) const
{
    const double ox = std::min(x(), b.x());
    const double oy = std::min(y(), b.y());
    // A gap between the two is included: spans 0 to 10 and 20 to 25 give a width of 25.
    out.set(ox, oy, std::max(x() + width(), b.x() + b.width()) - ox, std::max(y() + height(), b.y() + b.height()) - oy);
    return !out.isEmpty();
}

void Rectangle::dump(DumpFile& file, int level, char const* name) const
{
    const void* address = this;
    if (name)
        file.printf(level, "Rectangle %p %s:\n", address, name);
    else
        file.printf(level, "Rectangle %p:\n", address);
    file.printf(level + 1, "Origin = (%f, %f)\n", x(), y());
    file.printf(level + 1, "Size = (%f, %f)\n", width(), height());
}

} // namespace awUI
