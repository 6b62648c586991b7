#pragma once
// The shape code's calls into the host's geometry kernel (PntHostCallbacks slots 41, 42, 50, 51,
// 55 and 56), each with the answer it takes when the host left the slot empty: an empty slot
// means "no shape" (no box, no copy, no segments, no points), never a failure. Arrays the host
// hands over are allocated with array new and belong to the caller. Main thread only.

#include "ilTile.h"

struct LineSeg;
struct ag_curve;
struct ag_spline;

namespace ShapeHost {

// Slot 41, the host's image-generator set-up, called at most once per process: the first call
// runs it, later ones do nothing.
void customizeImageGeneratorOnce();
// Lets the next customizeImageGeneratorOnce run the set-up again (for tests).
void forgetImageGeneratorSetUp();
// Slot 42: deletes *curve and clears the pointer (also when the slot is empty).
void deleteCurve(ag_curve*& curve);
// Slot 51: a new copy of curve; null for null or an empty slot.
ag_curve* copyCurve(ag_curve* curve);
// Slot 50: the curve's box, minimum (x0, y0) and maximum (x1, y1); false without one.
bool curveBox(ag_curve* curve, double& x0, double& y0, double& x1, double& y1);
// Slot 55: the curve's segments for tile, or null with count 0.
LineSeg* curveToLineSegments(ag_curve* curve, ilTile& tile, int& count);
// Slot 56: one B-spline piece as (x, y) float pairs, or null with count 0.
float* splineToPoints(ag_spline* piece, int& count);

// The tile of depth 1 from the corner (x0, y0) to the far corner (x1, y1), each truncated toward
// zero: x = (int)x0, width = (int)x1 + 1 - x, likewise for y. Every value is clamped into the int
// range first (NaN to 0), so a wild box never overflows a conversion; a far corner before the
// near one gives an empty tile.
ilTile grownBox(float x0, float y0, float x1, float y1);

} // namespace ShapeHost
