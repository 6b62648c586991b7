#pragma once
// Analytic surface recognition: a surface's declared analytic type (stype PLANE, CYLINDER, CONE,
// SPHERE, TORUS, SRF_REV, PLNQUAD) is checked against its control net and, when it holds, the
// analytic description (frame, axis, centres, radii, orientation) is made as a properties record.
// ag_get_srf_type and ag_get_srf_pro cache the records on the surface's sub-structure list (kinds
// 32 to 37), which owns them: clearing the list is all it takes to drop them. A surface whose
// declaration does not hold is treated as having no special type; it is never reclassified.
// Points and vectors have three doubles. Not thread-safe (the surface's cursor and list are
// written).

#include "agConic.h"
#include "agSpline.h"
#include "agSubStr.h"
#include "agSurface.h"

// Sub-structure kinds of the records.
enum : int {
    AG_SUB_STR_PRO_PLN = 32, // PLANE and PLNQUAD
    AG_SUB_STR_PRO_CYL = 33,
    AG_SUB_STR_PRO_CNE = 34,
    AG_SUB_STR_PRO_SPH = 35,
    AG_SUB_STR_PRO_TOR = 36,
    AG_SUB_STR_PRO_SRV = AG_SUB_STR_SRF_REV, // 37
};

// The most conic span records a record keeps for one curve; a view curve of more spans is not
// recognised.
constexpr int AG_PRO_MAX_SPANS = 5;

// A row (u) or column (v) of a surface's control net seen as a B-spline curve without copying
// anything: bs is a spline record whose chain (built in nodes, count of them, one per node of the
// row or column) refers to the surface's own control points and knots. ctype CIRCLE, dim 3, the
// degree, span count and form of that direction of the surface, rat the surface's point form (1
// or -1 when either direction is rational, -1 when either is homogeneous), no sub-structures;
// node0 and noden stand at the surface's node0 and noden columns (rows), the cursor on node0. Its
// box lives in box_min and box_max. Valid while the surface's points and knots are unchanged; not
// to be handed to ag_delete (nothing in it is the kernel's to free).
struct ag_pro_view {
    ag_spline bs;
    ag_mmbox box;
    double box_min[3];
    double box_max[3];
    ag_cnode* nodes;
    int count;
};

// Fills view from the row (direction 0) or column (otherwise) of the surface through node, its
// chain built in nodes (count of them, at least the nodes of that row or column). 1, or 0 for a
// surface of another dim than 3, a grid without knots there, or too few nodes.
int ag_pro_row_crv(ag_surface* srf, ag_snode* node, int direction, ag_cnode* nodes, int count, ag_pro_view* view);
// The number of nodes of the surface's rows (direction 0) or columns (otherwise); 0 for null.
int ag_pro_view_count(const ag_surface* srf, int direction);

// PLANE (1) and PLNQUAD (21), kind 32. For PLNQUAD du, dv and the products are 0.
struct ag_pro_pln {
    ag_surface* srf;
    int one;  // always 1
    int prll; // 1 when the corner points form a parallelogram
    double P[3];
    double du[3];
    double dv[3];
    double N[3];
    double dudu;
    double dvdv;
    double dudv;
    double det; // dudv^2 - dudu dvdv
};

// CYLINDER (2), kind 33.
struct ag_pro_cyl {
    ag_surface* srf;
    int dir;      // 1 the circles run in v and the rulings in u; 2 the circles run in u
    int orient;   // +1 the normal points away from the axis, -1 towards it
    int nsp;      // spans of the circle
    double C0[3]; // centre of the circle at node0's edge
    double C1[3]; // C0 plus the axis vector
    double axis[3];
    double r;
    double h;
    ag_conic_sp sp[AG_PRO_MAX_SPANS];
};

// CONE (3), kind 34. code: 0 circles in u, small end at node0's row; 2 circles in u, small end at
// the far row; 3 circles in v, small end at node0's column; 1 circles in v, small end at the far
// column. C0, r0 the small end; axis from the small end to the large end.
struct ag_pro_cne {
    ag_surface* srf;
    int code;
    int orient;
    int nsp; // spans of the larger end circle
    double C0[3];
    double C1[3];
    double axis[3];
    double r0;
    double r1;
    double h;
    ag_conic_sp sp[AG_PRO_MAX_SPANS];
};

// SPHERE (4), kind 35.
struct ag_pro_sph {
    ag_surface* srf;
    int dir; // 1 the v column curves are great circles (axis from the u circles); 2 the u row curves are
    int orient;
    int nspu;
    int nspv;
    double C[3];
    double axis[3];
    double ref[3]; // unit, perpendicular to the axis
    double Cu[3];
    double Cv[3];
    double r;
    double ru;
    double rv;
    ag_conic_sp spu[AG_PRO_MAX_SPANS];
    ag_conic_sp spv[AG_PRO_MAX_SPANS];
};

// TORUS (5), kind 36.
struct ag_pro_tor {
    ag_surface* srf;
    int dir; // 1 the u row curves are the circles about the axis; 2 the v column curves are
    int orient;
    int nspu;
    int nspv;
    double C[3];
    double axis[3];
    double R;      // major radius
    double r;      // minor radius
    double ref[3]; // unit, from the centre towards the tube circle's centre
    double Cu[3];
    double Cv[3];
    double ru;
    double rv;
    ag_conic_sp spu[AG_PRO_MAX_SPANS];
    ag_conic_sp spv[AG_PRO_MAX_SPANS];
};

// SRF_REV (6), kind 37. Its two views' node arrays come from the allocation hook and are the
// record's: ag_pro_srv_clr frees them (ag_db_pro_srv with the record, the kind's destroyer).
struct ag_pro_srv {
    ag_surface* srf;
    int dir;    // 1 the u row curves are the circles of revolution; 2 the v column curves are
    int unused; // not set by the recognition
    int nsp;
    double C[3];
    double axis[3]; // the circle's plane normal
    double ref[3];  // unit, perpendicular to the axis
    double r;
    ag_pro_view uview;
    ag_pro_view vview;
    ag_conic_sp sp[AG_PRO_MAX_SPANS];
};

// The out record of ag_pro_srf: the declared type, then room for the largest record.
struct ag_pro_any {
    int type;
    union {
        ag_pro_pln pln;
        ag_pro_cyl cyl;
        ag_pro_cne cne;
        ag_pro_sph sph;
        ag_pro_tor tor;
        ag_pro_srv srv;
    };
};

// The effective analytic type: 0 with pre-computed patch data; for 1 to 6 and 21 the declared
// code when its record is cached or can be made (then cached), else 0; other codes as declared;
// 0 for null.
int ag_get_srf_type(ag_surface* srf);
// The cached record of the declared type (cast by the type), made and cached on first request;
// null when the type has no record or the declaration does not hold. *err is set to 0.
void* ag_get_srf_pro(ag_surface* srf, int* err);
// The declared type into out->type and its record filled, not cached: 1 when the declaration
// holds, else 0 (also for null arguments and other types). A SRF_REV record filled here owns its
// view arrays: release them with ag_pro_srv_clr (also after a 0, harmless then).
int ag_pro_srf(ag_surface* srf, ag_pro_any* out);
// 1 and the record filled when the surface is of that declared type and the test passes; 0
// otherwise (the record may be partly written; ag_set_pro_srv leaves no view arrays behind then).
int ag_set_pro_pln(ag_surface* srf, ag_pro_pln* pro);
int ag_set_pro_cyl(ag_surface* srf, ag_pro_cyl* pro);
int ag_set_pro_cne(ag_surface* srf, ag_pro_cne* pro);
int ag_set_pro_sph(ag_surface* srf, ag_pro_sph* pro);
int ag_set_pro_tor(ag_surface* srf, ag_pro_tor* pro);
int ag_set_pro_srv(ag_surface* srf, ag_pro_srv* pro);
// Frees the revolution record's view arrays and empties its views.
void ag_pro_srv_clr(ag_pro_srv* pro);
// Kind 37's destroyer: the view arrays and the record; clears the caller's pointer.
void ag_db_pro_srv(ag_pro_srv** pro);
