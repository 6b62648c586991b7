#pragma once
// Whether a trimmed edge is singular: its pcurve runs along one side of the surface's domain that
// the surface collapses to a single point (a pole).

#include "agTopology.h"

// The side code: 0 not singular, 1 the side v = vmin, 2 u = umax, 3 v = vmax, 4 u = umin. Only a
// twinless tedge without its own edge whose pedge is a straight line in (u, v) (one spline of
// degree 1, one span, dim 2) can be singular; a constant-u line is tested on the u sides only. With
// endCheck set the line's parameter must follow the side counter-clockwise (bottom and right with
// the surface parameter, top and left against it). pole (may be null) receives the 3-D point the
// edge collapses to; the surface's cursor is reset to node0 first.
int ag_q_te_sing(AG_TEDGE* te, int endCheck, double* pole);
