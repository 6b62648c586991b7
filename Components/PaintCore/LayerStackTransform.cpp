/*
 * Maps points through a scale, an offset and a rotation and back again, and tiles through scale
 * and offset alone. RegenMatrix derives the inverse scales, sines and cosines that the point
 * mappings read, so it must run after scale or rotation changes. The inverse mapping undoes the
 * forward steps in reverse order.
 */
#include "LayerStackTransform.h"

#include "PaintCoreMath.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kUnitScaleTolerance = 0.000001f;

bool nearOne(float v) { return std::fabs(v - 1.0f) < kUnitScaleTolerance; }

} // namespace

void LayerStackTransform::RegenMatrix()
{
    // A zero scale has no inverse; storing 0 makes InvXformCoords give 0 on that axis instead of
    // dividing by zero.
    invScaleX = scaleX != 0.0f ? 1.0f / scaleX : 0.0f;
    invScaleY = scaleY != 0.0f ? 1.0f / scaleY : 0.0f;
    // Half turns in single precision, widened: the stored sines match those of the transforms
    // saved with documents, bit for bit.
    const double t = static_cast<double>(rotation / 360.0f * 2.0f);
    sine = static_cast<float>(std::sin(t * std::numbers::pi));
    cosine = static_cast<float>(std::cos(t * std::numbers::pi));
    negSine = static_cast<float>(std::sin(t * -std::numbers::pi));
    negCosine = cosine;
}

bool LayerStackTransform::isUnitScale() const { return nearOne(scaleX) && nearOne(scaleY); }

bool LayerStackTransform::isUnitInverseScale() const { return nearOne(invScaleX) && nearOne(invScaleY); }

void LayerStackTransform::XformCoords(float& x, float& y, ScaleStrategy, bool noRotation) const
{
    if (!isUnitScale()) {
        x = scaleX * x;
        y = scaleY * y;
    }
    // Unrotated, the centre is a plain shift; otherwise it is the pivot. With scaleX 2, offsetX 5
    // and centerX 100, an unrotated x of 10 gives 20 - 5 + 100 = 115.
    if (rotation == 0.0f) {
        x = x - offsetX + centerX;
        y = y - offsetY + centerY;
        return;
    }
    x = x - offsetX - centerX;
    y = y - offsetY - centerY;
    if (!noRotation) {
        const float rx = x * cosine - y * sine;
        const float ry = y * cosine + x * sine;
        x = rx;
        y = ry;
    }
    x += centerX;
    y += centerY;
}

void LayerStackTransform::InvXformCoords(float& x, float& y, ScaleStrategy, bool noRotation) const
{
    x -= centerX;
    y -= centerY;
    if (!noRotation && rotation != 0.0f) {
        const float rx = x * negCosine - y * negSine;
        const float ry = y * negCosine + x * negSine;
        x = rx;
        y = ry;
    }
    // Must branch as XformCoords does, or points do not return: 115 - 100 + 5 = 20, then halved to
    // 10.
    if (rotation == 0.0f) {
        x += offsetX;
        y += offsetY;
    } else {
        x = x + centerX + offsetX;
        y = y + centerY + offsetY;
    }
    if (!isUnitInverseScale()) {
        x = invScaleX * x;
        y = invScaleY * y;
    }
}

void LayerStackTransform::XformTile(ilTile& tile, ScaleStrategy strategy, bool) const
{
    float x = static_cast<float>(tile.x), y = static_cast<float>(tile.y);
    float nx = static_cast<float>(tile.nx), ny = static_cast<float>(tile.ny);
    if (strategy == eScaleAlways || (strategy == eScaleReduceOnly && scaleX < 1.0f)) {
        x *= scaleX;
        nx *= scaleX;
        y *= scaleY;
        ny *= scaleY;
    }
    x -= offsetX;
    y -= offsetY;
    // Origin and size are rounded separately: at scale 0.5 without offset, x 3 and nx 5 become 2
    // and 3.
    tile.x = PaintCoreMath::roundHalfAway(x);
    tile.y = PaintCoreMath::roundHalfAway(y);
    tile.nx = PaintCoreMath::roundHalfAway(nx);
    tile.ny = PaintCoreMath::roundHalfAway(ny);
}
