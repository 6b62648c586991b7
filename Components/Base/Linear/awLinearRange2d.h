#pragma once
// An axis-aligned 2D box. A box whose minimum x is above its maximum x is inverted (empty):
// include() leaves it alone, so a box is started with set() before it is grown.

namespace awLinear {

struct Range2d {
    double minX = 1.0;
    double minY = 1.0;
    double maxX = 0.0;
    double maxY = 0.0;

    Range2d() = default;  // inverted
    constexpr Range2d(double x0, double y0, double x1, double y1) : minX(x0), minY(y0), maxX(x1), maxY(y1) {}

    bool isInverted() const { return minX > maxX; }
    // Both corners at the point.
    void set(double x, double y) { minX = maxX = x; minY = maxY = y; }
    // Grows the box to contain the point; an inverted box is left unchanged.
    void include(double x, double y);

    static const Range2d unitSquare;
};

}  // namespace awLinear
