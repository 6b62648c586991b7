#pragma once
// Whole-object operations on faces and shells: the continuity class of a tedge with its twin and
// its reset, shells around faces and faces around surfaces, flipped normals, transposed faces,
// re-parameterised edges, and deep copies of faces and shells with their twin links rebuilt.

#include "agTopology.h"

// ---- Continuity across an edge.

// The continuity class of the tedge and its twin, stored in both: a stored value other than -1 is
// answered as it is; else 0 when the two faces' unit normals are not parallel (|N1 . N2| below
// 1 - AG_tol_dist) at the edge's start, its end or its middle, 1 when they are at all three, -1
// without twin, 3-D edge, boundary, face or surface, or when an evaluation or a projection fails.
// *err is cleared when a class is computed and filled by the point-on test of the middle point.
int ag_gcon_of_te(AG_TEDGE* te, int* err);
// Unit normals evaluated by ag_gcon_of_te since the last reset (tests and benchmarks).
extern long ag__gcon_normals;

// For every tedge of every boundary of the face (a missing next or te0 ends the walk): mode 2 sets
// gcon -1 unless it is -2; mode 1 sets -1 on tedges without twin; any other mode sets -1 on the
// tedge and its twin.
void ag_reset_face_gcon(AG_FACE* face, int mode);

// The parameters (in/out) of the point of srf nearest M by at most 17 steps in the tangent plane
// from uv, each clamped to the knot domain: 1 when a step's foot came within 1e-2 AG_tol_dist of
// the surface point, else 0 (also for a degenerate normal or step).
int ag_te_srf_proj(double* uv, const double* M, ag_surface* srf);
