/*
 * Wraps the host's curve callbacks so that shape code can call them without testing for empty
 * slots. Each wrapper looks its slot up at the time of the call, and the only state kept here is
 * the flag that limits the image-generator set-up to one run.
 */
#include "ShapeHost.h"

#include "LineSeg.h"
#include "PntHostCallbacks.h"

#include <algorithm>
#include <cstdint>

namespace {

bool sm_generatorsCustomized = false;

// The value truncated toward zero, clamped into the int range; NaN gives 0.
std::int64_t truncatedInt(float v)
{
    // Only NaN differs from itself, and converting it to an integer would be undefined.
    if (!(v == v))
        return 0;
    const float lowest = -2147483648.0f; // exactly representable
    const float highest = 2147483520.0f; // the largest float below 2^31
    return static_cast<std::int64_t>(std::clamp(v, lowest, highest));
}

} // namespace

namespace ShapeHost {

void customizeImageGeneratorOnce()
{
    if (sm_generatorsCustomized)
        return;
    // Set before the call, so a nested call from the callback does nothing. It is set for an empty
    // slot too, so a callback installed later is not run.
    sm_generatorsCustomized = true;
    if (auto f = PntHostCallbacks::sGet().CustomizeImageGenerator)
        f();
}

void forgetImageGeneratorSetUp() { sm_generatorsCustomized = false; }

void deleteCurve(ag_curve*& curve)
{
    if (!curve)
        return;
    if (auto f = PntHostCallbacks::sGet().ag_delete) {
        // The host gets the address of a local pointer, so whatever it writes there does not reach
        // curve.
        ag_ob* object = reinterpret_cast<ag_ob*>(curve);
        f(&object);
    }
    curve = nullptr;
}

ag_curve* copyCurve(ag_curve* curve)
{
    auto f = PntHostCallbacks::sGet().ag_crv_copy;
    return curve && f ? f(curve, nullptr) : nullptr;
}

bool curveBox(ag_curve* curve, double& x0, double& y0, double& x1, double& y1)
{
    auto f = PntHostCallbacks::sGet().SID_AG_Box;
    const AgCurveBox* box = curve && f ? f(curve) : nullptr;
    // On failure the four outputs keep their former values.
    if (!box || !box->min || !box->max)
        return false;
    x0 = box->min[0];
    y0 = box->min[1];
    x1 = box->max[0];
    y1 = box->max[1];
    return true;
}

LineSeg* curveToLineSegments(ag_curve* curve, ilTile& tile, int& count)
{
    count = 0;
    auto f = PntHostCallbacks::sGet().CurveToLineSegments;
    if (!curve || !f)
        return nullptr;
    LineSeg* segments = f(curve, &tile, &count);
    // A bad count becomes 0 but the array is still returned, so the caller must delete it even
    // then.
    if (!segments || count < 0)
        count = 0;
    return segments;
}

float* splineToPoints(ag_spline* piece, int& count)
{
    count = 0;
    auto f = PntHostCallbacks::sGet().SplineToPoints;
    if (!piece || !f)
        return nullptr;
    float* points = f(piece, &count);
    if (!points || count < 0)
        count = 0;
    return points;
}

ilTile grownBox(float x0, float y0, float x1, float y1)
{
    const std::int64_t x = truncatedInt(x0);
    const std::int64_t y = truncatedInt(y0);
    // The 64-bit arithmetic keeps the difference of two extreme corners from overflowing before
    // the clamp. From 10 to 5 gives 5 + 1 - 10 = -4, hence width 0.
    const std::int64_t w = std::clamp<std::int64_t>(truncatedInt(x1) + 1 - x, 0, INT32_MAX);
    const std::int64_t h = std::clamp<std::int64_t>(truncatedInt(y1) + 1 - y, 0, INT32_MAX);
    return ilTile(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0, static_cast<std::int32_t>(w),
                  static_cast<std::int32_t>(h), 1);
}

} // namespace ShapeHost
