#pragma once
// Curves the tests and benchmarks share.

#include "agSpline.h"

// A French curve's kind of guide: a closed, clamped rational cubic of 50 spans on [0, 50] round a
// wavy loop of radius about 100, its weights between 0.5 and 1.5 (the first and last control points
// and weights equal). Null when building fails.
ag_spline* agTestFrenchCurveSpline();

struct ag_prc_bs;

// Pre-computed span data for tests: a circle arc radius (cos, sin)(rate t + phase) in the (x, y)
// plane, or (when line) the straight line (t - shift, 1), the third coordinate 0 when dim is 3.
// With fail set its evaluations fail.
struct agTestPrcCurve {
    bool line;
    double radius, rate, phase, shift;
    bool fail;
};
// Attaches the curve to bs as its pre-computed record (mode 1; the kernel frees the copy of the
// curve it keeps when the last record sharing it goes); the record, or null.
ag_prc_bs* agTestAttachPrc(ag_spline* bs, const agTestPrcCurve& curve);
// The record's evaluations and destructions of hook data since the last reset.
extern int agTestPrcEvaluations;
extern int agTestPrcDestroyed;
