#pragma once
// The point where the meeting curve of two surfaces crosses a plane: both surface points are moved
// at once onto the line where their tangent planes meet, at its crossing with the plane.

#include "agSurfaceAlgebra.h"

// The most iterations of the surface-surface-plane iteration.
constexpr int AG_X_SSPL_MAX_ITERATIONS = 17;

// From the records' uv (each confined to its record's aux box, a two-dimensional ag_mmbox, or to
// the knot domain): per iteration both surfaces are evaluated (power-basis kinds with
// ag_eval_bipow), R is the crossing of the plane through P normal to N with the line of the two
// tangent planes (through the point of that line nearest A's point), and each uv steps towards R
// in its tangent plane (ag_set_duv). Answers the iteration count (1 to 17) once R lies within tol
// of both points evaluated in that iteration; 0 when it did not converge, a surface normal
// vanishes or an evaluation fails; -1 when the tangent planes are parallel (their meeting line has
// no direction, or it lies within AG_tol_machsqrt of A's normal plane); -2 when that line runs
// parallel to the given plane; -3 when a parameter step cannot be formed. The records hold the
// last iterate (their N the unit normals), R the last crossing.
int ag_x_sspl_it(ag_srfdata* sdA, ag_srfdata* sdB, const double* P, const double* N, double* R, double tol);
