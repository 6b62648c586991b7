#pragma once
// Where a trimmed edge (tedge) meets a trimmed face: the steps that turn raw contacts into finished
// ag_tefxdp points (records to points, refinement onto both objects, snapping to edge ends,
// merging), the contacts of the tedge's 3-D edge with the face's boundary tedges and their merge
// into the surface contacts. Every step works on a holder of the tedge and the first point of a
// circular ag_tefxdp list, changed in place.
//
// Single-threaded per call: the steps write the current-node cursors of the curves and surfaces
// they evaluate.

#include "agIntersect.h"
#include "agTopology.h"

struct ag_tefx_work {
    AG_TEDGE* te;
    ag_tefxdp* list; // first point, or null
};

// The error number the boundary intersection reports (module 904, level 2), with the sub-number of
// the failing step: 1 to 3 a face normal (the intersected face's, the tedge's own, the twin's),
// 4 the curve-curve intersection or the distance iteration, 5 the tedge's evaluation, 6 the
// boundary tedge's.
constexpr int AG_TE_BND_ERR = 4347;

// True while a face datum's bte is the marker "not yet classified" (set by ag_tefxdp_from_csxd,
// cleared by the refinement); the marker is no tedge and is never dereferenced.
bool ag_tefxd_bte_pending(const ag_tefxd* d);

// Replaces the holder's list by one point per record of hdr (the header keeps its records): stat
// -999, P the curve point, t, mark 0; one datum on face with the record's (u, v), tangency classes
// 11111 and the side codes: 1 and -1 kept (doubled when parallel, negated when the face's flipnorm
// is set), 0 becomes 3, anything else 0.
void ag_tefxdp_from_csxd(ag_tefx_work* w, const AG_XCS_HEADER* hdr, AG_FACE* face);
// Refines every point onto the tedge and its datum's face surface and fills (u, v) on the tedge's
// own and twin's face, the pcurve parameters and the tangency classes of the faces. *status 0;
// *err set through the evaluations stops the walk (the points refined so far keep their values).
void ag_tefxdp_refine(ag_tefx_work* w, int* status, int* err);
// Snaps points to the ends of the tedge's 3-D edge (within 1000 AG_tol_knot and AG_tol_dist) or of
// their boundary tedge's edge, then removes duplicates by the survivor rule.
void ag_tefxdp_snap(ag_tefx_work* w);
// Merges consecutive coincident points (their face data gathered in the survivor).
void ag_tefxdp_merge(ag_tefx_work* w);
// Merges the face data of each point that lie within AG_tol_dist in (u, v).
void ag_tefxd_merge(ag_tefx_work* w);

// The contacts of the tedge's 3-D edge (its twin's when it has none of its own) with the 3-D edges
// of every boundary tedge of face, within eps, as points in increasing t into *list (null when
// none); each datum names the boundary tedge met (bte, bt) with side code 4 where the edges run
// together and 100 elsewhere. Without an edge nothing is written to *list. *status 0; on failure
// *err is set through ag_error(AG_TE_BND_ERR, n, 904, 2), *status is 0 (n 1 to 3) or 2 (n 4 to 6)
// and *list is not written.
void ag_x_te_bnd_eps(AG_TEDGE* te, AG_FACE* face, double eps, ag_tefxdp** list, int* status, int* err);

// Classifies every face datum against its face's boundary within tol (ag_act_pt_face): bdist the
// boundary distance, bte and bt the nearest boundary tedge for the states on the boundary (1, -1),
// null otherwise; stat = max(stat, state - 4). Of several data, those without bte go when one has it.
void ag_tefxdp_classify(ag_tefx_work* w, double tol);
// Merges the boundary contacts of te with face (ag_x_te_bnd_eps) into the holder's list: a boundary
// point at a surface point's place takes it over with the surface datum's codes other than 4, the
// others go in by t; neighbours at one place are reduced to one, the runs between points whose
// middle lies outside the face get code 0, and the codes at the ends of an open edge become 0. A
// non-zero status of the boundary intersection is handed to *status (nothing merged); *err stops.
void ag_tefxdp_add_bnd(ag_tefx_work* w, AG_FACE* face, AG_TEDGE* te, double eps, int* status, int* err);

// Where the tedge's 3-D curve meets the face inside its boundaries within eps (raised to
// AG_tol_dist): points in increasing t into *list (null when none), each with stat 0 and mark 0
// and one datum or more on the face; the caller frees the list with ag_db_tefxdpl. A straight
// segment against a planar face goes by its end contacts and the plane; a tedge collapsed to a
// point by the branches of the two surfaces at the collapse. *status 0; 1 te or face null; for a
// collapsed tedge 91 the face has no surface, 92 its closest point or classification failed, 93
// the branches could not be formed. *err set (through ag_error or the iterations) leaves *list null;
// a collapsed tedge whose pedge is not the line along its side reports 7396.
void ag_x_te_face_eps(AG_TEDGE* te, AG_FACE* face, double eps, ag_tefxdp** list, int* status, int* err);
