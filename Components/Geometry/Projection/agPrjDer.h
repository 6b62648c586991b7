#pragma once
// Local analysis of curves: a curve written as the graph of a function in a plane frame, and the
// derivatives of a curve reparametrised through the foot-point map onto a second curve.

#include "agSpline.h"

// The largest order ag_der1_crv_xy forms.
constexpr int AG_DER1_CRV_XY_MAX_ORDER = 4;

// The curve (the point list Q, Q', .. of n derivatives) as the graph y(x) in the frame at P with
// axes q (x) and r (y): y and dy/dx .. d^n y/dx^n into y (n + 1 doubles), the derivatives of the
// inverse parameter t(x) into x when it is not null (x's point: the point's x coordinate). n above
// 4 is taken as 4 (orders 0 to 4 written), a negative n writes nothing. Keeps its scratch in
// static storage: main thread only.
void ag_der1_crv_xy(ag_cpoint* list, int n, const double* P, const double* q, const double* r, double* y, double* x,
                    int dim);
// The derivatives of curve A (A, A', A'') carried to the foot-point map onto curve B (B .. B'''),
// D = A - B, into the list out (n from 0 to 2; above 2 taken as 2). Variant 1 (A by the foot
// parameter): the point A, g A' with g = (|B'|^2 - D . B'') / (A' . B'), then g^2 A'' -
// ((2 U . B'' + D . B''' + W . B') / (A' . B')) A' with U = g A' - B', W = g^2 A'' - B''. Variant 2
// (no point): s A' with s = (A' . B') / (|B'|^2 - D . B''), then s B'' + s2 B' with s2 the
// second rate of the foot parameter. *status 0, or 1 when a denominator is exactly 0 (the
// entries from that order on are not written).
void ag_D_cv_prj_cv(ag_cpoint* A, ag_cpoint* B, ag_cpoint* out, int n, int dim, int variant, int* status);
