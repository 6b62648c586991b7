#pragma once
// Where a span of a spline crosses a plane: a safeguarded Newton iteration in the parameter that
// hands over to the kernel's Brent root finder once the plane function changes sign.

#include "agSpline.h"

// The most evaluations ag_x_esp_pln_it makes.
constexpr int AG_X_ESP_PLN_MAX_EVALUATIONS = 17;

// The zero of g(t) = (P0 - X(t)) . N on the current span [ta, tb] of bs (marked by its node; a
// power-basis spline on its knots, or [0, 1] for AG_POWER01), from *t, within tol of g. The 15th
// evaluation is at tb and the 16th at ta; a Newton step below ta from ta jumps to tb (and above
// tb from tb to ta), one from inside is halved and clamped; from the 6th evaluation on a change
// of sign of g hands the last two parameters to ag_zeroin2. Answers the evaluations made (1 to 17)
// with *t the parameter and X the point there, or 0 (also for a tangent parallel to the plane,
// |X' . N| below AG_tol_machsqrt, or dim outside 1 to 16) with *t unchanged and X the point at *t
// or where the tangent ran parallel. The spline's current node is as on entry.
int ag_x_esp_pln_it(ag_spline* bs, double* t, const double* P0, const double* N, double* X, double tol);
