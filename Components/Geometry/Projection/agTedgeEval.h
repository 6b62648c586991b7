#pragma once
// The point and derivatives of a trimmed edge (tedge), computed from whichever of its curves is
// exact: its 3-D edge, its own parameter-space curve (pcurve) on its face's surface, its twin's
// pcurve on the twin's surface, the edge projected onto either surface, or the meeting curve of
// the two faces' surfaces.

#include "agSpline.h"
#include "agTopology.h"

// The error number ag_eval_te reports through ag_error (module 904, level 2) when the 3-D edge is
// missing (a singular tedge), cannot be evaluated or has a zero tangent at t.
constexpr int AG_EVAL_TE_ERR_TANGENT = 1107;
// The largest nd ag_eval_te serves (the projections evaluate nd + 1 orders).
constexpr int AG_EVAL_TE_MAX_DERIVATIVES = 2;

// The tedge's point and nd derivatives at t into list (dim 3, nd + 1 entries; null: the point
// alone into a scratch entry, nd 0), by kind:
//   1  the 3-D edge at t;
//   2  the tedge's pcurve mapped through its face's surface (3 the twin's, on the twin's face);
//   4  the 3-D edge projected normally onto the tedge's surface (5 onto the twin's);
//   6  the meeting curve of both faces' surfaces in the plane normal to the edge at t; when its
//      derivatives cannot be formed the tedge is evaluated again as the kind it has when its edge
//      counts as tangent-continuous (gcon 1 for that one derivation, then restored), 4 unless a
//      curve is exact;
//   0  the kind derived from the tolerances, used negated.
// t is a parameter of the 3-D edge, except for a positive 2 or 3, where it is one of the pcurve
// used (the derivatives are then by that parameter, else by the edge's). For the kinds that go
// through a pcurve its parameter s is found where the pcurve's surface point lies in the plane
// through the edge point normal to the edge.
// Optional outputs: (u, v) of the point on the tedge's surface (uv) and on the twin's (uv_tw), the
// pcurve parameters of the tedge (s) and of the twin (s_tw), each found when the tedge (twin) has
// a pcurve; for a positive 2 or 3 the other side's outputs are not written.
// *status 0; 3 for nd above 2, a kind outside 1..6 or a tedge without the curve, face or twin the
// kind needs (nothing written); 1 when the derivatives could not be formed (the point is written).
// *err is set through ag_error (AG_EVAL_TE_ERR_TANGENT) when the 3-D edge the kind needs is
// missing, fails to evaluate or has a zero tangent; the evaluation then stops with the outputs
// partly filled.
void ag_eval_te(double t, int nd, AG_TEDGE* te, int kind, ag_cpoint* list, double* uv, double* uv_tw, double* s,
                double* s_tw, int* status, int* err);

// How often a meeting-curve evaluation fell back to the projection since start (for tests and
// benchmarks).
extern long ag__eval_te_fallbacks;
