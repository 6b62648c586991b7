#pragma once
// The canvas pixel under each pixel centre of a display: the display's pixel (i, j) (rows from
// the bottom) has its centre (i + 0.5, j + 0.5) taken back through an affine map to the canvas
// ({a, b, c, d, tx, ty}: x' = a x + c y + tx, y' = b x + d y + ty) and floored. Walked in 32.32
// fixed point from each row's first centre (an arithmetic shift floors negative positions too),
// as the viewers pick the canvas pixels they draw.

#include <cmath>
#include <cstdint>

// The inverse of the affine map m ({a, b, c, d, tx, ty}, as ViewPixelWalk takes them) into back;
// false, leaving back alone, when m's determinant is too near 0.
inline bool ViewAffineInverse(const double m[6], double back[6])
{
    const double det = m[0] * m[3] - m[2] * m[1];
    if (!(std::fabs(det) > 1e-12))
        return false;
    back[0] = m[3] / det;
    back[1] = -m[1] / det;
    back[2] = -m[2] / det;
    back[3] = m[0] / det;
    back[4] = (m[2] * m[5] - m[3] * m[4]) / det;
    back[5] = (m[1] * m[4] - m[0] * m[5]) / det;
    return true;
}

// visit(i, j, canvasX, canvasY) for every pixel of columns left to right - 1 of rows first to
// last - 1; nothing when the map is not finite or too large.
template <class Visit>
void ViewPixelWalk(const double back[6], int left, int right, int first, int last, Visit visit)
{
    constexpr double kOne = 4294967296.0;
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(back[k]) || std::fabs(back[k]) > 1e9)
            return;
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
    const std::int64_t stepX = fixed(back[0]), stepY = fixed(back[1]);
    for (int j = first; j < last; ++j) {
        std::int64_t fx = fixed(back[0] * (left + 0.5) + back[2] * (j + 0.5) + back[4]);
        std::int64_t fy = fixed(back[1] * (left + 0.5) + back[3] * (j + 0.5) + back[5]);
        for (int i = left; i < right; ++i, fx += stepX, fy += stepY)
            visit(i, j, static_cast<int>(fx >> 32), static_cast<int>(fy >> 32));
    }
}
