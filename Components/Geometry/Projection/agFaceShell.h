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

// ---- Shells and faces built, flipped and transposed.

// A new shell (no neighbours, no owner) around the ring of faces, outer from ag_sh_set_outer;
// null for a null ring.
AG_SHELL* ag_sh_face(AG_FACE* face0);
// Toggles every face's flipnorm and negates outer; a shell without faces stays as it is.
AG_SHELL* ag_sh_flipnrm(AG_SHELL* shell);
// A new face (flipnorm 0, ftype 0) taking srf itself, bounded by the surface's whole domain
// (ag_bld_srf_bnd with edges); end knots that are not full are made full over the own domain
// first, a periodic form in that direction becoming closed. Null for null.
AG_FACE* ag_face_srf(ag_surface* srf);
// Swaps the face's u and v (which reverses its normal): the surface transposed, every loop
// reversed, every pedge reversed (with its revedge toggled where the tedge reaches a 3-D edge) and
// its points and valid boxes swapped in (u, v), gcon reset on the tedges and their twins, the
// edges re-parameterised.
void ag_face_trns(AG_FACE* face);
// Prepares the face's tedges (ag_set_face_mono; its status into *err ends the work), then for every
// tedge reaching a 3-D edge: a twinless revedge 1 edge is reversed to revedge 0, the edge is
// shifted to start at 0, and the tedge's and its twin's pedges are shifted to start at 0 (revedge
// 0) or end at 0 (revedge 1).
void ag_face_re_par(AG_FACE* face, int* err);

// ---- Copies.

// Copies of the boundaries of the ring from first (each tedge with a copy of its pedge, no twin,
// the same tolerances and flags; a 2-D box when valid), owned by face. The 3-D edge: a copy of the
// tedge's own; with edges set, when it has none, a copy of the twin's edge when the twin lies in
// another face (or in none). The first copy, null for null.
AG_BOUNDARY* ag_bnd_list_copy(AG_BOUNDARY* first, AG_FACE* face, int edges);
// A deep copy of the face (surface, boundaries as ag_bnd_list_copy, a valid box), no neighbours and
// no owner; twins inside the face are paired in the copy, twins in other faces are not. Null for
// null or a failed allocation.
AG_FACE* ag_face_copy(AG_FACE* face, int edges);
// A deep copy of the shell and its faces (each as ag_face_copy without twins' edges) with the same
// owner and outer, not linked to the owner; every twin pair inside the shell is paired in the copy.
// A tedge whose twin lies outside the shell gets a copy of the twin's edge, no twin and gcon -1.
// Null for null or a failed allocation.
AG_SHELL* ag_sh_copy(AG_SHELL* shell);
