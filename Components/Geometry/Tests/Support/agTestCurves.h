#pragma once
// Curves the tests and benchmarks share.

#include "agSpline.h"

// A French curve's kind of guide: a closed, clamped rational cubic of 50 spans on [0, 50] round a
// wavy loop of radius about 100, its weights between 0.5 and 1.5 (the first and last control points
// and weights equal). Null when building fails.
ag_spline* agTestFrenchCurveSpline();
