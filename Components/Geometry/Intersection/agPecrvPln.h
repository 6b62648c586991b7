#pragma once
// Where the image on a surface of a curve in the surface's parameter plane (a pcurve, such as a
// trimmed edge's) crosses a plane: the safeguarded Newton iteration of the spline-plane crossing,
// run over the pcurve's whole domain, with one wrap at its ends when the pcurve is closed.

#include "agSpline.h"
#include "agSurface.h"

// The zero of g(t) = (P0 - S(c(t))) . N over the pcurve's domain [ta, tb] (c: pcrv, dim 2; S: srf,
// dim 3; N not normalised), from *t, within tol of g. The 15th evaluation is at tb and the 16th at
// ta; a Newton step below ta from ta wraps once to tb on a closed pcurve (above tb from tb to ta)
// and fails on an open one or at a second wrap; one from inside is clamped to the end; a
// converged step is clamped into [ta, tb]; from the 6th evaluation on a change of sign of g hands
// the bracket to ag_zeroin2. Answers the evaluations made (1 to 17), or 0 on failure (also for a
// tangent parallel to the plane, |X' . N| below AG_tol_machsqrt). *t, uv (2 doubles) and S (3)
// hold the last parameter reached and its points.
int ag_x_pecrv_pln_it(ag_surface* srf, ag_curve* pcrv, double* t, const double* P0, const double* N, double* uv,
                      double* S, double tol);
