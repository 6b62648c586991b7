#pragma once
// The tensor-product B-spline surface records of the geometry kernel: a grid of nodes linked in u
// and in v, and the surface that owns it. Columns of the grid share one u knot pointer, rows one v
// knot pointer; equal neighbouring knots share one double, as on curves. Not thread-safe: a
// surface's patch cursor is written by every lookup and evaluation.

#include "agTypes.h"

#include <cstdint>

struct ag_spline;
struct ag_class_record;

// One node of a surface grid. Pw: the control point (dim doubles, then the weight when either
// direction is rational), null left of node0's column and below its row.
struct ag_snode {
    ag_snode* unext;
    ag_snode* uprev;
    ag_snode* vnext;
    ag_snode* vprev;
    double* Pw;
    double* u;
    double* v;
};

// A surface of degrees mu, mv with nu by nv patches: node0 is node (0, 0), mu - 1 columns right of
// the leftmost and mv - 1 rows above the bottom one; noden is node (nu, nv). node: the patch
// cursor, the lower-left node of the patch last found.
struct ag_surface {
    std::int32_t type;
    std::int32_t dim;
    std::int32_t stype;
    std::int32_t mu;
    std::int32_t mv;
    std::int32_t nu;
    std::int32_t nv;
    std::int32_t ratu;
    std::int32_t ratv;
    std::int32_t formu;
    std::int32_t formv;
    std::int32_t poleu;
    std::int32_t polev;
    ag_snode* node0;
    ag_snode* noden;
    ag_snode* node;
    ag_mmbox* box;
    void* sub_str;
};

// Surface types (stype).
enum : int {
    AG_SRF_GENERAL = 0,
    AG_PLANE = 1,
    AG_CYLINDER = 2,
    AG_CONE = 3,
    AG_SPHERE = 4,
    AG_TORUS = 5,
    AG_SRF_REV = 6,
    AG_SRF_TAB_CYL = 7,
    AG_SRF_RULED = 8,
    AG_SRF_GEN_QUAD = 9,
    AG_SRF_C2_CUBIC = 10,
    AG_PLNQUAD = 21,
    AG_TRISRF = 30,
    // 101 to 105 are the curve codes AG_POWER .. AG_POWER_STD of agSpline.h.
};

// Limits of the surface builders and of the stream: degrees 1 to 64 in each direction, dimension
// 1 to 16 in the stream; node counts are summed in 64 bits and must fit an int.
constexpr int AG_SURFACE_MAX_DEGREE = 64;

// Control point length: dim, plus the weight when either direction is rational.
inline int ag_srf_point_len(const ag_surface* srf) { return srf->dim + ((srf->ratu != 0 || srf->ratv != 0) ? 1 : 0); }

// Places srf->node on the patch holding (u, v), by the tie rules of the span lookup in each
// direction: a value inside the cursor's patch, its edges included, keeps it; a search to the
// right or up ends on the patch that ends at a knot value, one to the left or down on the patch
// that starts at it. Periodic parameters are wrapped by the caller. 1 inside the domain; 0
// outside it (the cursor on the nearest patch), for a null surface or a non-finite parameter.
int ag_find_snode(double u, double v, ag_surface* srf);

// ---- Builders (agSurface.cpp) ----
// A node with these fields; each given neighbour is linked back to it. Null when allocation fails.
ag_snode* ag_bld_snode(ag_snode* unext, ag_snode* uprev, ag_snode* vnext, ag_snode* vprev, double* Pw, double* u,
                       double* v);
// Called once per ag_bld_srf when set (null by default; nothing in the application sets it) with
// the counts of control points and nodes, the point length, and two out-blocks: (points × w)
// doubles and (nodes) node records. The builder then takes every point and node from the blocks
// in build order instead of allocating them; a null block leaves that kind to the allocator. The
// blocks stay the client's: such a client also sets ag_dal_mem to pass over addresses inside them.
extern void (*ag_bld_srf_pre_allocate)(int points, int nodes, int w, double** point_block, ag_snode** node_block);
// The whole grid with every control point allocated (not set) and null knots; node0 and node on
// node (0, 0), noden on (nu, nv). Null for degrees outside 1..64, span counts below 1, dim below
// 1, a grid whose node count does not fit an int, or a failed allocation (nothing left behind).
ag_surface* ag_bld_srf(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv, int formu, int formv);
// One patch on [0, 1] x [0, 1] with end knots of full multiplicity.
ag_surface* ag_bld_srf_Bez(int dim, int stype, int mu, int mv, int ratu, int ratv, int formu, int formv);
// Deletes through ag_delete and clears the caller's pointer; null.
ag_surface* ag_db_srf(ag_surface** srf);
// A spline with the surface's u (v) degree, spans, rational flag and form, knots copied with their
// sharing, points allocated but not set; dim 0 takes the surface's, negative gives null.
ag_spline* ag_bld_bs_srf_u(const ag_surface* srf, int dim);
ag_spline* ag_bld_bs_srf_v(const ag_surface* srf, int dim);
// The two-parameter display, then the four boundary curves; -1 when one failed.
int ag_display_srf(ag_surface* srf);

// ---- Knots (agSurface.cpp) ----
// Simple integer knots over the whole grid (0 and nu of full multiplicity; periodic forms count
// up from 1 - mu); the last knot pointer given, null when allocation failed.
double* ag_set_srf_sim_knu(ag_surface* srf);
double* ag_set_srf_sim_knv(ag_surface* srf);
// The source's knot values and sharing, as new doubles, into a target of the same grid shape.
double* ag_set_srf_dup_knu(const ag_surface* source, ag_surface* target);
double* ag_set_srf_dup_knv(const ag_surface* source, ag_surface* target);
// Multiplicity of the node's knot in direction 0 (u) or otherwise v; 0 for null or no knot.
int ag_mlt_kn_srf(const ag_snode* node, int direction);

// ---- Copies and forms (agSurface.cpp) ----
// Into target (same degrees, spans and grid) or a new surface (from the patch store for a clamped
// single patch); null for a null source or a failed allocation.
ag_surface* ag_srf_copy(ag_surface* source, ag_surface* target);
ag_surface* ag_srf_to_rat(ag_surface* srf);
int ag_srf_to_hom(ag_surface* srf);
int ag_srf_to_real(ag_surface* srf);
// Fills (building when missing) the box from the control points (real coordinates); null on failure.
ag_mmbox* ag_set_box_srf(ag_surface* srf);

// ---- Queries (agSurface.cpp) ----
int ag_q_biBez(const ag_surface* srf);
int ag_q_srf_mek_u(const ag_surface* srf);
int ag_q_srf_mek_v(const ag_surface* srf);
int ag_srf_mek_mult(const ag_surface* srf, int edge);
int ag_q_srf_sing(ag_surface* srf, int edge);
int ag_q_srf_sing_e(ag_surface* srf, int edge);
int ag_q_srf_sing_eps(const ag_surface* srf, int edge, double tol);
// 1 when the surface carries pre-computed patch data (agSrfPrc.h), else 0.
int ag_q_srf_prc(const ag_surface* srf);
// Walks steps along u (negative: uprev) and v; null when the grid runs out.
ag_snode* ag_srf_step(ag_snode* node, int du, int dv);
// Frees every node of a grid from its corner, row by row (a partial top row included), with the
// control points (w doubles each); the knots stay.
void ag__srf_free_nodes(ag_snode* corner, int w);
// Frees the grid and knots of a surface (its delete method's body); the record stays.
void ag__srf_free_grid(ag_surface* srf);
// The lower-left corner of the grid (from node0 along uprev, then vprev); null without node0.
ag_snode* ag_srf_corner(const ag_surface* srf);

// ---- Patch store (agSurface.cpp) ----
ag_surface* ag_get_bi_Bez(int mu, int mv, int ratu, int ratv, int dim);
void ag_ret_bi_Bez(ag_surface** srf);
void ag_bi_Bez_free();
int ag_bi_Bez_free_ws();
int ag_bi_Bez_store_count(int mu, int mv, int index);

// ---- Evaluation (agSurfaceEval.cpp) ----
// The patch at srf->node: result holds, for j = 0..nv and i = 0..min(nu, D - j) (D = max(nu, nv)),
// the partial of order i in u and j in v (null entries skipped). Points of any length; rational
// partials converted at every order. 0, or -1 for a broken patch or a zero weight.
int ag_eval_bisp(double u, double v, int nu, int nv, ag_surface* srf, double** result);
int ag_q_pln(const ag_surface* srf);
int ag_eval_pln(double u, double v, ag_surface* srf, double* point);
// Iso-curves: direction 0 u fixed (a curve along v), 1 v fixed; into target or a new spline.
ag_spline* ag_bs_srf_u_v(int direction, double x, ag_surface* srf, ag_spline* target);
ag_spline* ag_bs_srf_u(double u, ag_surface* srf, ag_spline* target);
ag_spline* ag_bs_srf_v(double v, ag_surface* srf, ag_spline* target);
// The surface's patch cursor placed for (u, v) as the class evaluation does (side 1 from above,
// 2 from below in u, 3 below in both, 4 below in v), periodic directions wrapped; the possibly
// shifted parameters are written back. -1 when the grid is broken, else 0.
int ag__srf_place(ag_surface* srf, double* u, double* v, int side);
// The knots of the 2m columns (alongU) or rows of the window around node, m - 1 before it to m
// after it, handed in order to put(i, knot pointer); false when the grid runs short (the knots
// before the gap have been handed).
template <class Put>
bool ag__srf_knot_window(const ag_snode* node, int m, bool alongU, Put put)
{
    const ag_snode* p = node;
    for (int i = 1; i < m; ++i) {
        p = alongU ? p->uprev : p->vprev;
        if (!p)
            return false;
    }
    for (int i = 0; i < 2 * m; ++i) {
        const double* k = p ? (alongU ? p->u : p->v) : nullptr;
        if (!k)
            return false;
        put(i, k);
        p = alongU ? p->unext : p->vnext;
    }
    return true;
}

// ---- Class (agSurfaceClass.cpp) ----
void ag__register_SURFACE_ID(ag_class_record** table);
