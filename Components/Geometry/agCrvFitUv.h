#pragma once
// Parameter-space curves mapped through surfaces into model space.

#include "agTypes.h"

struct ag_spline;
struct ag_surface;
struct ag_curve;

// The model-space image of a (u, v) B-spline on srf, offset along the normal by offset, within
// tol. error: 0 none, 1 the extreme points of the B-spline could not be found, 2 a span could not
// be fitted or nothing was produced (the result is then null). A null B-spline, or one whose form
// is negative, gives null with error 0. For now no span is fitted: every other B-spline gives
// null with error 2.
ag_curve* ag_crv_fit_bs_uv(ag_spline* bs, ag_surface* srf, double tol, double offset, int* error);
