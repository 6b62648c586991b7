#pragma once
// The store of curve-surface intersection records: every routine that finds where a curve meets a
// surface hands its records to ag_csxd_add_data, which keeps the header's ring sorted by curve
// parameter, reconciles the side codes of records at one place and merges duplicates. Also the
// end-of-curve codes, the normalisation of parameters on collapsed surface edges, the cleaning of a
// span-patch pair's ring and the thinning of a finished ring. The header's crv is an AG_CURVE and
// its srf an ag_surface. Nothing reports through ag_error; single-threaded (the curve's and the
// surface's cursors move).

#include "agIntersect.h"

struct ag_surface;
struct ag_spline;

// Adds the lone record rec to hdr's ring: its uv normalised on a collapsed edge, its side codes
// reconciled with those of every record at the same place (same t, or the two ends of a closed
// curve; u and v within 1% of the surface's ranges), then either merged into a duplicate (the
// closer record's point data kept, flags joined) or linked in order of ascending t. 1 when rec
// became a member of the ring, 0 when it was merged: the caller then frees it. The parameter window
// of the duplicate test, AG_tol_dist over the curve's speed, is capped at 1e-3 of the curve's
// parameter range (a vanishing derivative would otherwise merge meetings far apart).
int ag_csxd_add_data(ag_csxd* rec, AG_XCS_HEADER* hdr);

// Moves every record of the separate ring *ring into hdr (ag_csxd_add_data), freeing the merged
// ones; *ring is null on return.
void ag_csxd_mrg_eps(AG_XCS_HEADER* hdr, ag_csxd** ring);

// from = -2 on every record within AG_tol_knot of the curve's first knot, to = -2 on every record
// within it of the last (closed curves too). The ring's first record, null for an empty ring.
ag_csxd* ag_csxd_set_lr(AG_XCS_HEADER* hdr);

// When uv lies on a collapsed edge (ag_q_srf_singular_pt), the free parameter along that edge is
// set to the middle of its range (u on a collapsed v edge, else v), so that every record of one
// pole has one parameter pair. 1 on such an edge, else 0.
int ag_srf_sing_uv(const ag_surface* srf, double* uv);

// Cleans the ring *ring made by one Bezier span Bz against the Bezier patch (or surface) Bs: a
// record lying on an on-surface stretch between two others whose flags and distances bracket it
// goes, then neighbouring records whose midpoint lies on the surface within eps + AG_tol_dist
// merge. *ring is the first record afterwards.
void ag_ply_biply_clean(ag_spline* Bz, ag_surface* Bs, ag_csxd** ring, double eps);

// Thins a finished ring: of two coincident records (points within AG_tol_dist, parameters within
// 1% of the ranges) one goes, the one whose codes say an end or a domain edge staying; inner
// records with both codes 0 after a record whose to is 0 go; on a closed surface, a run of records
// at one t that holds a touching record gives its code-2 sides the definite side of the run.
void ag_thin_Hcs(AG_XCS_HEADER* hdr);
