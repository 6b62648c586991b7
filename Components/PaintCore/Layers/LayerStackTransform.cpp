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
    // Unturned, the turn about the centre is the identity: the centre does not move the point.
    // Adding it here, as a transform whose centre was left set when its rotation went back to 0
    // would, put the point a whole centre away from where the display draws it (and from where
    // the smallest rotation puts it).
    if (rotation == 0.0f) {
        x = x - offsetX;
        y = y - offsetY;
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
    // The forward mapping undone; unturned, the centre plays no part (see XformCoords).
    if (rotation == 0.0f) {
        x += offsetX;
        y += offsetY;
    } else {
        x -= centerX;
        y -= centerY;
        if (!noRotation) {
            const float rx = x * negCosine - y * negSine;
            const float ry = y * negCosine + x * negSine;
            x = rx;
            y = ry;
        }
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
    tile.x = PaintCoreMath::roundHalfAway(x);
    tile.y = PaintCoreMath::roundHalfAway(y);
    tile.nx = PaintCoreMath::roundHalfAway(nx);
    tile.ny = PaintCoreMath::roundHalfAway(ny);
}
