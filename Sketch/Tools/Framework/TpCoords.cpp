/*
 * Maps points and tile boxes between layer stack and screen, and turns points about a centre. The
 * integer and tile overloads go through the float overload, which hands the work to PaintCore for
 * the current slot, so a change there reaches all three. Arguments are changed in place.
 */
#include "TpCoords.h"

#include "PaintManager.h"

#include <algorithm>
#include <cmath>

void TpCoords::convertToScreenCoords(float& x, float& y)
{
    PaintCore.LayerStackToScreenCoords(x, y, PaintManager::kCurrentSlot);
}

void TpCoords::convertToScreenCoords(int& x, int& y)
{
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    convertToScreenCoords(fx, fy);
    x = static_cast<int>(fx);
    y = static_cast<int>(fy);
}

void TpCoords::convertToScreenCoords(ilTile& tile)
{
    const LayerStackTransform* t = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    const float x0 = static_cast<float>(tile.x), y0 = static_cast<float>(tile.y);
    // The far corner is the last pixel inside the tile, hence the - 1 here and the + 1.0f when the
    // size is rebuilt: x 10 with nx 5 spans 10 to 14, and unscaled 14 - 10 + 1 is 5 again.
    const float x1 = static_cast<float>(tile.x + tile.nx - 1), y1 = static_cast<float>(tile.y + tile.ny - 1);
    float minX, minY, maxX, maxY;
    if (t == nullptr || t->rotation == 0.0f) {
        float ax = x0, ay = y0, bx = x1, by = y1;
        convertToScreenCoords(ax, ay);
        convertToScreenCoords(bx, by);
        minX = ax, minY = ay, maxX = bx, maxY = by;
    } else {
        float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
        for (int i = 0; i < 4; ++i)
            convertToScreenCoords(xs[i], ys[i]);
        minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    }
    tile = ilTile(static_cast<int>(minX), static_cast<int>(minY), 0, static_cast<int>(maxX - minX + 1.0f),
                  static_cast<int>(maxY - minY + 1.0f), 1);
}

void TpCoords::convertToLayerStackCoords(float& x, float& y)
{
    PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
}

void TpCoords::rotatePoint(Point& point, float degrees, Point centre)
{
    if (degrees == 0.0f)
        return;
    // Pi / 180 cut to 14 decimals: the turns recorded with it replay to the same points.
    constexpr double kDegrees = 0.01745329251994;
    // The negated angle makes positive turns clockwise: 90 degrees about the origin takes (1, 0)
    // to about (0, -1).
    const float s = static_cast<float>(std::sin(-kDegrees * degrees));
    const float c = static_cast<float>(std::cos(kDegrees * degrees));
    // Both offsets are taken before point.x is overwritten, because the new y still needs the old
    // x.
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    point.x = dx * c - dy * s + centre.x;
    point.y = dy * c + dx * s + centre.y;
}
