#pragma once
// Curve-surface intersection: where an AG_CURVE comes within the header's eps of an ag_surface,
// as a ring of ag_csxd records on the header, sorted by curve parameter and merged. Planes,
// cylinders, cones, spheres and tori go span by span to the closed forms; every other surface is
// subdivided together with the curve (a curve tree against a patch-array tree) down to pairs of one
// Bezier span and one Bezier patch, which the span-patch intersection solves. Box rejection comes
// first at every level. Single-threaded: cursors, trees and cached records change on the way.

#include "Intersection/agScvTree.h"
#include "agIntersect.h"
#include "agSpaTree.h"

// The driver's statuses.
enum : int {
    AG_XCS_OK = 0,
    AG_XCS_ANALYTIC_FAILED = 1, // a span of the closed forms failed; the other spans' records stay
    AG_XCS_GENERAL_FAILED = 2,  // the subdivision stopped on a failure; the records found before stay
};

// ag_x_crv_srf_dat without tree holders.
void ag_x_crv_srf_eps(AG_XCS_HEADER* hdr, int* status);
// The driver. hdr's eps, crv and srf are set; its ring is empty or holds records that take part
// in the merging. crv_tree and srf_tree (either may be null) are holders for the general path's
// trees: a held tree is reused, an empty holder receives the tree built, which then belongs to the
// caller (ag_scv_tr_del, ag_spa_tr_del after resetting the use counts). *status one of AG_XCS_*.
// Provisional side codes are made definite; a touching record on the domain's edge gets code 2 on
// the side where the curve leaves the domain; the curve's ends get -2.
void ag_x_crv_srf_dat(AG_XCS_HEADER* hdr, int* status, ag_scv_tr** crv_tree, ag_spa_tr** srf_tree);
// The closed forms for one spline of the curve, span by span (spans whose boxes miss the surface's
// box by more than eps + AG_tol_dist are skipped). *flag 1 when a span failed, else 0. The spline's
// cursor ends on node0. 0.
int ag_x_bs_srf_spec_eps(ag_spline* bs, AG_XCS_HEADER* hdr, int* flag);
// The general path: the subdivision of the curve tree against the patch tree, each pair of one
// span and one patch solved by ag_x_ply_biply_eps and merged into hdr. A tree is deleted at the end
// unless its keep is above 0; a holder receives the tree when its keep is above 0, else null.
// *status (0 on entry) non-zero stops the work: the records merged before stay, and whatever the
// stopped step held is freed.
void ag_crvsrf_x_eps(AG_XCS_HEADER* hdr, ag_scv_tr** crv_tree, ag_spa_tr** srf_tree, int keep_crv, int keep_srf,
                     int* status);
