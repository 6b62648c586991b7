#pragma once
// The iso-parameter curves of a trimmed face: the surface curve u = c (or v = c) cut to the
// stretches that lie inside the face's boundaries, one exact B-spline piece per stretch.

#include "agTopology.h"

// A new 3-D curve along v of the pieces of the surface curve u = c inside the face whose first
// boundary is bnd, in increasing v: each piece keeps the surface's v knots and multiplicities
// between its ends (a stretch end within AG_tol_knot of a knot is that knot), its control points
// evaluated at c (copied from the surface's column when c is a knot of full multiplicity), and is
// trimmed to the stretch unless both ends are knots of full multiplicity. c within AG_tol_knot of
// a u knot is that knot. A rational surface gives rational pieces in real form (weights after the
// coordinates) when its v direction is rational. Null when c lies outside the u domain, the
// line meets the boundaries fewer than twice, every stretch is shorter than AG_tol_knot, a degree
// exceeds 32, or the line walk failed (*status then set by it; otherwise untouched).
ag_curve* ag_crv_uface(double u, ag_surface* srf, AG_BOUNDARY* bnd, int* status);
// The same along u at v = c.
ag_curve* ag_crv_vface(double v, ag_surface* srf, AG_BOUNDARY* bnd, int* status);
