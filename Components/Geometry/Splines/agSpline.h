#pragma once
// The B-spline curve records of the geometry kernel (a spline and its chain of nodes, a curve as a
// ring of splines, a curve-list element, a point-list entry), their builders and destroyers, and
// the knot and weight helpers the evaluators share. Records come from the allocation hooks and
// are freed by the destroyers, which clear the caller's pointer. Not thread-safe: a spline's
// span cursor and a curve's spline cursor are written by every lookup.

#include "agTypes.h"

#include <cstdint>

// Curve types (ctype).
enum : int {
    AG_CTYPE_GENERAL = 0,
    AG_LINE = 1,
    AG_PARABOLA = 2,
    AG_CIRCLE = 3,
    AG_ELLIPSE = 4,
    AG_HYPERBOLA = 5,
    AG_C2_CUBIC = 10,
    AG_POWER = 101,
    AG_POWER01 = 102,
    AG_BEZIER = 103,
    AG_BEZIER01 = 104,
    AG_POWER_STD = 105,
};

// Forms of splines and curves.
enum : int {
    AG_FORM_INVALID = -2, // not computed yet
    AG_FORM_BROKEN = -1,  // a curve whose splines do not join end to start
    AG_FORM_OPEN = 0,
    AG_FORM_CLOSED = 1,
    AG_FORM_PERIODIC = 2, // closed with periodic control data
};

// One node of a spline's chain. Pw: dim doubles plus the weight when the spline is rational, null
// left of node0. t: one double, shared by consecutive nodes with equal knots (multiplicity).
struct ag_cnode {
    ag_cnode* next;
    ag_cnode* prev;
    double* Pw;
    double* t;
};

// A B-spline of degree m with n spans: 2m + n - 1 nodes, node0 with m - 1 nodes on its left,
// noden n steps right of node0 with m - 1 on its right. next and prev ring the splines of one
// curve (a lone spline links to itself). rat: 0 polynomial, 1 real coordinates then the weight,
// -1 coordinates multiplied by the weight, then the weight. node: the span cursor.
struct ag_spline {
    std::int32_t type;
    ag_spline* next;
    ag_spline* prev;
    int ctype;
    int dim;
    int m;
    int n;
    int rat;
    int form;
    ag_cnode* node0;
    ag_cnode* noden;
    ag_cnode* node;
    ag_mmbox* box;
    void* sub_str; // head of the sub-structure list (agSubStr.h), freed with the spline
};

// A curve: nbs splines ringed from bs0, each domain starting where the previous one ends.
// bs: the spline cursor. Owns its splines and box.
struct ag_curve {
    std::int32_t type;
    int dim;
    int nbs;
    int form;
    ag_spline* bs0;
    ag_spline* bs;
    ag_mmbox* box;
};

// One element of a curve list (no class id); owns its curve.
struct AG_CRVS {
    AG_CRVS* next;
    AG_CRVS* prev;
    ag_ob* crv;
};

// A point-list entry: entry k of a list receives the k-th derivative in P (skipped when null).
struct ag_cpoint {
    ag_cpoint* next;
    ag_cpoint* prev;
    double* P;
};

// The largest degree the stream reads back and writes.
constexpr int AG_SPLINE_MAX_DEGREE = 32;
// The largest degree the builders make (degree raising goes beyond what the stream keeps; the
// binomial table reaches 65).
constexpr int AG_SPLINE_MAX_BUILD_DEGREE = 64;

// Doubles per control point.
inline int ag_bs_point_len(const ag_spline* bs) { return bs->dim + (bs->rat != 0 ? 1 : 0); }

// Nodes. ag_bld_cnd links the new node between prev and next (either may be null); null when
// allocation fails. ag_db_cnd unlinks and frees one node with its control point (count doubles)
// and its knot unless a neighbour shares it; ag_db_cnd_l frees the node's whole chain, every
// shared knot once. Both clear the caller's pointer.
ag_cnode* ag_bld_cnd(ag_cnode* next, ag_cnode* prev, double* Pw, double* t);
void ag_db_cnd(ag_cnode** node, int count);
void ag_db_cnd_l(ag_cnode** node, int count);

// Splines. Linked between prev and next (one missing is taken from the other's link; both null:
// a ring of one). ag_bld_bs_kn with knots non-zero numbers node0 .. noden 0, 1, .., n and fills
// the outer knots (continued for form 2, shared with the end nodes otherwise); without it every
// knot pointer is null. ag_bld_bs_won makes the record without nodes. Null when allocation fails.
ag_spline* ag_bld_bs(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form);
ag_spline* ag_bld_bs_kn(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form,
                        int knots);
ag_spline* ag_bld_bs_won(int dim, ag_spline* next, ag_spline* prev, int ctype, int m, int n, int rat, int form);
// An open spline from arrays: knots (n + 2m - 1 values or null for 0..n clamped), control points
// stride doubles apart (below 1: packed) with a weight after each when rational (then rat 1), or
// (i, 0, ..) when P is null. Error -1 for m outside 1 to AG_SPLINE_MAX_BUILD_DEGREE, -2 for n < 1, -3
// for knots descending, too short a domain or a run longer than m, -4 for dim < 1 or a failed
// allocation; null then.
ag_spline* ag_bs_array(int m, int n, const double* knots, int stride, const double* P, int dim, int rational,
                       int* error);
int ag_db_bs(ag_spline** bs);
// Links bs (not yet in a ring of others) between prev and next as the builders do.
void ag__link_bs(ag_spline* bs, ag_spline* next, ag_spline* prev);

// A spline with the model's degree, span count and knot values (runs merged by value within
// tolerance, not copied from the model's sharing) and unfilled control points; null when
// allocation fails or the model has no chain.
ag_spline* ag_bld_bskn(const ag_spline* model, int dim, ag_spline* next, ag_spline* prev, int ctype, int rat, int form,
                       double tolerance);
// Deletes every spline of the ring holding *bs without relinking; clears the caller's pointer.
// 0, or -1 when any deletion failed (the rest are still deleted).
int ag_db_bs_loop(ag_spline** bs);

// Length data of a spline: the tolerance its lengths were computed to, the total, and a ring of
// per-span records (the node starting the span, its length).
struct ag_lsp {
    ag_lsp* next;
    ag_lsp* prev;
    ag_cnode* node;
    double length;
};
struct ag_lbs {
    double tolerance;
    double length;
    ag_lsp* spans;
};
// A record with total 0 and no spans; null when allocation fails.
ag_lbs* ag_bld_lbs(double tolerance);
// A span record for node (length 0) linked after `after`, or a ring of one; null on failure.
ag_lsp* ag_bld_lsp(ag_lsp* after, ag_cnode* node);
// Frees the span ring and the record; clears the caller's pointer.
void ag_db_lbs(ag_lbs** record);

// While kinks are allowed the spline checks skip their tangent-continuity test. Off at start.
void ag__allow_kinks();
void ag__dont_allow_kinks();
int ag__kinks_allowed();

// The display hook: point count, then four doubles (x, y, z, w) per point, a span's Bezier points
// in order. Null at start: nothing in the application draws the kernel's curves.
extern int (*ag_display_hook)(int count, double* points);
// The hook's answer for the points, or -1 without a hook.
int ag_display_bez(int count, double* points);
// Hands each non-empty span to the hook as homogeneous Bezier points (a one-dimensional spline as
// its graph over the parameter). 0 when every span went and the hook answered 0 each time; -1
// without a hook, for a spline with dim, m or n below 1, a chain too short for a span, or a
// failed allocation.
int ag_display_bs(ag_spline* bs);

// The Bezier store: one-span splines kept per degree (0 to 32) and doubles per control point
// (dim + 1 when rational, up to 4), at most 10 each, bracketed by ag_lock / ag_unlock and
// bypassed when ag_lock is null. ag_Bez_get hands out a kept spline or builds one (degree 1 or
// more), on [0, 1] with an empty box when reused; null when building fails. ag_Bez_ret keeps the
// spline when there is room (its box goes to the box store), else deletes it; clears the
// caller's pointer; 0. ag_Bez_free empties the store (the clean-up it registers at set-up).
ag_spline* ag_Bez_get(int degree, int rational, int type, int dim);
int ag_Bez_ret(ag_spline** bs);
void ag_Bez_free();
int ag_Bez_free_ws();
// Beziers kept for a degree and index (for tests and diagnostics).
int ag_Bez_store_count(int degree, int index);

// Curves: an empty curve of form -2 (the caller sets nbs, bs0 and bs); ag_db_crv frees it with its
// splines.
ag_curve* ag_bld_crv(int dim);
int ag_db_crv(ag_curve** curve);

// Knots. ag_mlt_kn_bs: the length of the node's run of shared knot pointers (0 for a null node or
// knot). ag_set_bs_dup_kn gives target (same m and n) new knots with the source's values and
// sharing, overwriting (not freeing) its pointers; answers the last pointer given, null on failure.
int ag_mlt_kn_bs(const ag_cnode* node);
// The last node of the run that shares node's knot pointer, counting the run's nodes from node
// into *length.
ag_cnode* ag__knot_run_end(const ag_cnode* node, int* length);
double* ag_set_bs_dup_kn(const ag_spline* source, ag_spline* target);

// Weights: real rational (rat 1) to homogeneous (rat -1) and back. A weight of exactly 0 or 1 is
// left undivided on the way back.
void ag_bs_to_hom(ag_spline* bs);
ag_spline* ag_bs_to_real(ag_spline* bs);

// A polynomial spline made real rational (rat 1) with weights 1; a rational one is left as it is.
// Null, the spline unchanged, when a control point is missing or allocation fails.
ag_spline* ag_bs_make_rat(ag_spline* bs);

// The box of one rational Bezier span (degree m, dimension d, m + 1 homogeneous points of d + 1
// doubles) into min and max, splitting the polygon in halves where a weight's sign differs from
// the first one's. 0; -1 when the end weights are not of one sign; -2 past 64 nested splits.
int ag__SPLINE_rat_box(int m, int d, const double* Pw, double* min, double* max);

// The spline class's message tables, check (0 or the first failing test), check-and-print (100
// when any test failed, each printed) and compare (0 or the first difference).
struct ag_message_tables;
const ag_message_tables* ag__spline_messages();
int ag__spline_check(ag_ob* object);
int ag__spline_check_print(ag_ob* object, int indent);
int ag__spline_compare(ag_ob* a, ag_ob* b);
// The stream payload: write 0 or -1 (nothing written for bad fields, dim above 16 included);
// read 0 or -1 into a spline from create, which the caller deletes on failure.
int ag__spline_write(ag_ob* object, void* stream);
int ag__spline_read(void* stream, ag_ob* object);
// The print method: 0, or -1 for a chain too short for its degree and spans.
int ag__spline_print(ag_ob* object, int level);

// 1 when the spline carries pre-computed span data (agPrc.h).
int ag_q_bs_prc(const ag_spline* bs);
