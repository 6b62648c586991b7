// Pre-computed patch data: sampling boxes, cakes, singular edges and iso-curves.

#include "agSrfPrc.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agSpline.h"
#include "agSubStr.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Capacity of the stack buffers that receive one sample. The public sampling functions refuse a
// larger n, and the distance and pole code tests srf->dim against it, so raising a dimension limit
// means changing this constant first.
constexpr int kSrfPrcMaxValues = 16;

// Keeps the sampled function together with its surface, value count and caller data, so the edge
// and grid samplers work the same for a callback and for the plain surface point.
struct SrfBoxFn {
    ag_surface* srf;
    int n;
    ag_srf_box_fn fn;
    void* data;
};

// Brings two opposite status conventions to one bool: a callback reports success as non-zero,
// while ag_eval_srf_0 reports failure as a negative number. With a null fn the surface point is
// written, so n has to be the surface's dimension.
bool srfPrcSample(const SrfBoxFn& f, double u, double v, double* out)
{
    if (f.fn)
        return f.fn(f.srf, u, v, f.data, out) != 0;
    return ag_eval_srf_0(u, v, f.srf, out) >= 0;
}

// Tests the accumulated box and not the latest sample. As the samplers only ever enlarge the box,
// a limit once crossed stays crossed. The comparisons are strict: a box that just touches a limit
// passes. Each array may be null on its own, because ag_srf_sub_boxf hands over a limits structure
// even when its caller gave no limits.
bool srfPrcCrossed(const ag_mmbox* box, int n, const ag_srf_box_limits* limits)
{
    if (!limits)
        return false;
    for (int j = 0; j < n; ++j) {
        if (limits->lower && limits->lower[j] && limits->lowerLimit && limits->lowerLimit[j] > box->min[j])
            return true;
        if (limits->upper && limits->upper[j] && limits->upperLimit && box->max[j] > limits->upperLimit[j])
            return true;
    }
    return false;
}

// Walks one edge in increasing parameter, whichever edge it is, and joins each sample to the box.
// The box must already hold valid values, since nothing here resets it.
int srfPrcIniE(const SrfBoxFn& f, int edge, double umin, double vmin, double umax, double vmax, int intervals,
               int ends, ag_mmbox* box, int check, const ag_srf_box_limits* limits)
{
    // Edges 0 and 2 run along u at a fixed v; edges 1 and 3 run along v at a fixed u.
    const bool alongU = edge == 0 || edge == 2;
    const double start = alongU ? umin : vmin, end = alongU ? umax : vmax;
    const double fixed = edge == 0 ? vmin : edge == 1 ? umax
                                        : edge == 2   ? vmax
                                                      : umin;
    double value[kSrfPrcMaxValues];
    for (int i = 0; i <= intervals; ++i) {
        if (i == 0 && (ends == 1 || ends == 3))
            continue;
        if (i == intervals && (ends == 0 || ends == 3))
            continue;
        // The weighted mean places the samples evenly. From 0 to 3 with 6 intervals, i = 2 gives
        // (4 * 0 + 2 * 3) / 6 = 1.
        const double s = ((intervals - i) * start + i * end) / intervals;
        // A failed sample is skipped and the walk goes on, so the box then says nothing about that
        // point.
        if (!srfPrcSample(f, alongU ? s : fixed, alongU ? fixed : s, value))
            continue;
        ag_box_V_join(box, value, box, f.n);
        if (check && srfPrcCrossed(box, f.n, limits))
            return 1;
    }
    return 0;
}

// Refines a box by the points that a grid of N intervals adds to one of N / 2, and reports how far
// the box had to grow for them.
int srfPrcPwr2(const SrfBoxFn& f, double umin, double vmin, double umax, double vmax, int N, ag_mmbox* box,
               double* growth, int check, const ag_srf_box_limits* limits)
{
    // The corners as they stood before this grid; growth is measured against them afterwards.
    double lo[kSrfPrcMaxValues], hi[kSrfPrcMaxValues], value[kSrfPrcMaxValues];
    ag_V_copy(box->min, lo, f.n);
    ag_V_copy(box->max, hi, f.n);
    int result = 0;
    for (int i = 0; i <= N && !result; ++i) {
        const double v = ((N - i) * vmin + i * vmax) / N;
        // Even rows take only the odd columns, odd rows take every column. For N = 4 that is 2 + 5
        // + 2 + 5 + 2 = 16 of the 25 points; the 9 left out have both indices even and form the
        // grid of 2.
        for (int e = (i % 2) ? 0 : 1; e <= N; e += (i % 2) ? 1 : 2) {
            const double u = ((N - e) * umin + e * umax) / N;
            if (!srfPrcSample(f, u, v, value))
                continue;
            ag_box_V_join(box, value, box, f.n);
            if (check && srfPrcCrossed(box, f.n, limits)) {
                result = 1;
                break;
            }
        }
    }
    // The largest outward move of any corner coordinate, 0 when all new samples fell inside. It is
    // also set when a limit ended the sampling early, and then covers only the samples taken so
    // far.
    double g = 0.0;
    for (int j = 0; j < f.n; ++j)
        g = std::max({g, lo[j] - box->min[j], box->max[j] - hi[j]});
    if (growth)
        *growth = g;
    return result;
}

void srfPrcWiden(ag_mmbox* box, int n, double by)
{
    for (int j = 0; j < n; ++j) {
        box->min[j] -= by;
        box->max[j] += by;
    }
}

// The patch's box from the node: to the u of the next column and the v of the next row.
bool srfPrcPatchBox(ag_surface* srf, ag_snode* node, ag_mmbox* box)
{
    // The patch ends are read from the neighbouring nodes, so the last node of a row or column has
    // no patch and is refused.
    if (!node || !node->unext || !node->vnext || !node->u || !node->v || !node->unext->u || !node->vnext->v)
        return false;
    return ag_srf_sub_boxf(srf, *node->u, *node->v, *node->unext->u, *node->vnext->v, srf->dim, nullptr, nullptr,
                           AG_tol_dist, box, 0, nullptr, nullptr, nullptr, nullptr) == 0;
}

// The partials of the surface in the packed order of ag_eval_bisp: the record's evaluator, or the
// control net when the record has none.
int srfPrcEvalPacked(double u, double v, int nu, int nv, ag_surface* srf, double** out)
{
    // Shared by the iso-curve evaluator for both kinds of surface, so a record that lacks only
    // eval still gives working curves.
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (record && record->ops && record->ops->eval)
        return record->ops->eval(u, v, nu, nv, srf, out);
    // The span holding (u, v) has to be located before ag_eval_bisp evaluates on the net.
    ag_find_snode(u, v, srf);
    return ag_eval_bisp(u, v, nu, nv, srf, out);
}

} // namespace

// Checked entry to the edge sampler. Unusable arguments return 0 and leave the box untouched. The
// box is extended, not started, so the caller must fill it first.
int ag_srf_box_ini_e(ag_surface* srf, int edge, double umin, double vmin, double umax, double vmax, int intervals,
                     int ends, int n, ag_srf_box_fn fn, void* data, ag_mmbox* box, int check,
                     const ag_srf_box_limits* limits)
{
    if (!srf || !box || intervals < 1 || n < 1 || n > kSrfPrcMaxValues)
        return 0;
    return srfPrcIniE(SrfBoxFn{srf, n, fn, data}, edge, umin, vmin, umax, vmax, intervals, ends, box, check, limits);
}

// Checked entry to the grid sampler, under the same rules as the edge entry: the box must be
// filled beforehand, and growth may be null.
int ag_srf_box_pwr_2(ag_surface* srf, double umin, double vmin, double umax, double vmax, int N, int n,
                     ag_srf_box_fn fn, void* data, ag_mmbox* box, double* growth, int check,
                     const ag_srf_box_limits* limits)
{
    if (!srf || !box || N < 1 || n < 1 || n > kSrfPrcMaxValues)
        return 0;
    return srfPrcPwr2(SrfBoxFn{srf, n, fn, data}, umin, vmin, umax, vmax, N, box, growth, check, limits);
}

// Starts the box at the centre point, then extends it along the edges and over one or two grids
// until it stops growing much. Limits are tested on the bare samples, so after a result of 0 the
// padding may still carry the box past a limit. After a result of 1 the box is partial and
// unpadded.
int ag_srf_sub_boxf(ag_surface* srf, double umin, double vmin, double umax, double vmax, int n, ag_srf_box_fn fn,
                    void* data, double tol, ag_mmbox* box, int check, const int* lower, const int* upper,
                    const double* lowerLimit, const double* upperLimit)
{
    if (!srf || !box || n < 1 || n > kSrfPrcMaxValues)
        return 0;
    const SrfBoxFn f{srf, n, fn, data};
    const ag_srf_box_limits limits{lower, upper, lowerLimit, upperLimit};
    double value[kSrfPrcMaxValues];
    // Gives the box defined starting numbers even when the centre cannot be evaluated.
    ag_V_zero(value, n);
    srfPrcSample(f, 0.5 * (umin + umax), 0.5 * (vmin + vmax), value);
    ag_V_copy(value, box->min, n);
    ag_V_copy(value, box->max, n);
    if (check && srfPrcCrossed(box, n, &limits))
        return 1;
    // The edges at constant v take both their ends and the other two take neither, so each corner
    // is sampled once. With 6 intervals the midpoint of each edge is a sample too; together with
    // the centre this covers the grid of 2 that the grid of 4 leaves out.
    const int ends[4] = {2, 3, 2, 3};
    for (int edge = 0; edge < 4; ++edge)
        if (srfPrcIniE(f, edge, umin, vmin, umax, vmax, 6, ends[edge], box, check, &limits))
            return 1;
    for (int N : {4, 8}) {
        double g = 0.0;
        if (srfPrcPwr2(f, umin, vmin, umax, vmax, N, box, &g, check, &limits))
            return 1;
        // Small growth means the samples have settled. With tol 0.01, growth of 0.003 is accepted
        // and pads by 0.003, while growth of 0.0002 pads by the minimum of 0.001. Growth above
        // 0.005 goes on to the grid of 8, which measures anew against the box of the grid of 4.
        if (g <= 0.5 * tol) {
            srfPrcWiden(box, n, std::max(g, 0.1 * tol));
            return 0;
        }
        // No finer grid follows, so the padding is doubled instead: growth of 0.02 widens each
        // side by 0.04.
        if (N == 8)
            srfPrcWiden(box, n, 2.0 * g);
    }
    return 0;
}

// Boxes the surface patch by patch through ag_srf_sub_boxf and joins the results. Mode 1 stops
// after the single patch at the current node, or at node0 when no current node is set.
int ag_srf_box_gen(ag_surface* srf, int mode, ag_mmbox* box)
{
    if (!srf || !box || !srf->node0 || !srf->noden || !srf->noden->u || !srf->noden->v)
        return 0;
    ag_mmbox* patch = ag_bld_mmbox(srf->dim);
    if (!patch)
        return 0;
    // The end of the domain is recognised by the address of its knot, not by its value, which
    // relies on nodes of the same column or row sharing one knot address.
    const double* uEnd = srf->noden->u;
    const double* vEnd = srf->noden->v;
    bool first = true;
    ag_snode* rowStart = mode == 1 && srf->node ? srf->node : srf->node0;
    for (ag_snode* row = rowStart; row && row->v != vEnd;) {
        for (ag_snode* p = row; p && p->u != uEnd;) {
            if (srfPrcPatchBox(srf, p, patch)) {
                // The caller's box may hold anything on entry, so the first patch overwrites it
                // and only later ones are joined.
                if (first)
                    ag_box_copy(patch, box, srf->dim);
                else
                    ag_box_box_join(box, patch, box, srf->dim);
                first = false;
            }
            if (mode == 1)
                break;
            ag_snode* next = p->unext;
            // Moves to the last node of a repeated knot, because a patch spans from a node to its
            // neighbour. With knot addresses A, B, B, C the step from A lands on the second B,
            // whose patch is B to C; the first B would give an empty one.
            while (next && next->unext && next->u == next->unext->u && next->u != uEnd)
                next = next->unext;
            p = next;
        }
        if (mode == 1)
            break;
        ag_snode* above = row->vnext;
        // The same skip over repeated knots, between rows.
        while (above && above->vnext && above->v == above->vnext->v && above->v != vEnd)
            above = above->vnext;
        row = above;
    }
    ag_db_mmbox(&patch, srf->dim);
    return 0;
}

int ag_srf_box_prc(ag_surface* srf, int mode, ag_mmbox* box)
{
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (record && record->ops && record->ops->box)
        return record->ops->box(srf, mode, box);
    return ag_srf_box_gen(srf, mode, box);
}

// Gives the coordinates of the surface point in the frame built by ag_cake_prc_Bez, reading its 18
// numbers by fixed offsets; the two layouts must change together. The dual axes make the first two
// values true coordinates even when x and y are not perpendicular.
int ag_eval_srf_cake(ag_surface* srf, double u, double v, void* data, double* out)
{
    const double* d = static_cast<const double*>(data);
    const double *origin = d, *normal = d + 9, *dualX = d + 12, *dualY = d + 15;
    double P[3] = {0, 0, 0};
    ag_eval_srf_0(u, v, srf, P);
    out[0] = ag_v_difdot(P, origin, dualX, 3);
    out[1] = ag_v_difdot(P, origin, dualY, 3);
    out[2] = ag_v_difdot(P, origin, normal, 3);
    return 1;
}

// Yields the cosine and the squared sine of the angle between the surface normal and the axis; at
// 30 degrees these are 0.866 and 0.25. Where no normal exists it reports a right angle, 0 and 1,
// which crosses both limits set in ag_cake_prc_Bez.
int ag_eval_srf_ang(ag_surface* srf, double u, double v, void* data, double* out)
{
    const double* axis = static_cast<const double*>(data);
    double N[3];
    if (ag_eval_srf_0_n(u, v, srf, nullptr, N) < 0) {
        out[0] = 0.0;
        out[1] = 1.0;
        return 1;
    }
    const double c = ag_v_dot(N, axis, 3);
    out[0] = c;
    out[1] = std::max(0.0, 1.0 - c * c);
    return 1;
}

// Distance from the surface point to a reference point of srf->dim values. Failure returns 0, so
// the samplers skip the point and ignore the 0.0 written.
int ag_eval_srf_dist(ag_surface* srf, double u, double v, void* data, double* out)
{
    const double* ref = static_cast<const double*>(data);
    double P[kSrfPrcMaxValues];
    if (srf->dim > kSrfPrcMaxValues || ag_eval_srf_0(u, v, srf, P) < 0) {
        out[0] = 0.0;
        return 0;
    }
    out[0] = ag_v_dist(P, ref, srf->dim);
    return 1;
}

// Builds a slab around the patch from a skew frame at its middle, with the partials there as
// in-plane axes, then measures the patch in that frame and how far its normal turns.
int ag_cake_prc_Bez(ag_surface* srf, ag_cake* cake)
{
    if (!srf || !cake || srf->dim != 3 || !srf->node0 || !srf->noden)
        return 2;
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (record && record->ops && record->ops->cake)
        return record->ops->cake(srf, cake);
    double ud[2], vd[2];
    ag_dom_def_srf(srf, ud, vd);
    // The frame: origin, x axis, y axis, normal, dual x, dual y.
    double frame[18];
    double *origin = frame, *x = frame + 3, *y = frame + 6, *n = frame + 9, *dx = frame + 12, *dy = frame + 15;
    double Pu[3], Pv[3];
    if (ag_eval_srf_1(0.5 * (ud[0] + ud[1]), 0.5 * (vd[0] + vd[1]), srf, origin, Pu, Pv) < 0)
        return 2;
    const double m = 0.001 * AG_tol_dist;
    const double lu = ag_v_len(Pu, 3), lv = ag_v_len(Pv, 3);
    // A vanishing partial gives no axis direction. The later test on ln does the same for parallel
    // partials, since ln is the sine of the angle between x and y.
    if (lu < m || lv < m)
        return 2;
    ag_V_aA(1.0 / lu, Pu, x, 3);
    ag_V_aA(1.0 / lv, Pv, y, 3);
    ag_V_AxB(x, y, n);
    const double ln = ag_v_len(n, 3);
    if (ln < m)
        return 2;
    ag_V_aA(1.0 / ln, n, n, 3);
    // The dual x is perpendicular to y and n and scaled so that its product with x is 1. For x =
    // (1, 0, 0) and y = (0.6, 0.8, 0) it is (1, -0.75, 0) and the dual y is (0, 1.25, 0); the
    // point 2x + 3y = (3.8, 2.4, 0) then measures 2 and 3.
    ag_V_AxB(n, y, dx);
    ag_V_aA(1.0 / ag_v_dot(dx, x, 3), dx, dx, 3);
    ag_V_AxB(n, x, dy);
    ag_V_aA(1.0 / ag_v_dot(dy, y, 3), dy, dy, 3);
    double extent = 0.0;
    if (ag_mmbox* sbox = ag_box(reinterpret_cast<ag_ob*>(srf)))
        for (int k = 0; k < 3; ++k)
            extent = std::max(extent, sbox->max[k] - sbox->min[k]);
    ag_mmbox* box = ag_bld_mmbox(3);
    if (!box)
        return 2;
    // The sampling tolerance follows the size of the surface: an extent of 50 gives 5, so growth
    // up to 2.5 is accepted and the padding is at least 0.5.
    ag_srf_sub_boxf(srf, ud[0], vd[0], ud[1], vd[1], 3, ag_eval_srf_cake, frame, std::max(AG_tol_dist, 0.1 * extent),
                    box, 0, nullptr, nullptr, nullptr, nullptr);
    // Copied out now because the next sampling reuses the same box for its two values.
    const double xmin = box->min[0], xmax = box->max[0], ymin = box->min[1], ymax = box->max[1];
    const double zmin = box->min[2], zmax = box->max[2];
    // The cosine has only a lower limit and the squared sine only an upper one. Both correspond to
    // 30 degrees, so sampling stops once a normal leans further than that from the middle one.
    const int lower[2] = {1, 0}, upper[2] = {0, 1};
    const double lowerLimit[2] = {0.8660254037844386, 0.0}, upperLimit[2] = {0.0, 0.25};
    const int crossed = ag_srf_sub_boxf(srf, ud[0], vd[0], ud[1], vd[1], 2, ag_eval_srf_ang, n, 0.001, box, 1, lower,
                                        upper, lowerLimit, upperLimit);
    // The padded bound of the squared sine, or 1.0, its largest possible value, when the normals
    // spread too far.
    const double cone = crossed ? 1.0 : box->max[1];
    ag_db_mmbox(&box, 3);
    ag_V_ApbBpcC(origin, xmin, x, ymin, y, cake->corner, 3);
    // Lifts the corner to mid-height, and thick is then half the height: for z from -1 to 3 the
    // lift is 1 and thick is 2.
    ag_V_peq(0.5 * (zmin + zmax), n, cake->corner, 3);
    ag_V_copy(x, cake->e1, 3);
    ag_V_copy(y, cake->e2, 3);
    ag_V_copy(n, cake->n, 3);
    cake->w1 = xmax - xmin;
    cake->w2 = ymax - ymin;
    cake->thick = 0.5 * (zmax - zmin);
    cake->flat = cone;
    return 0;
}

// Finds edges that collapse to a point by measuring how far each strays from its first corner.
int ag_set_pole_prc(ag_surface* srf)
{
    if (!srf || !srf->node0 || !srf->noden || srf->dim > kSrfPrcMaxValues)
        return 0;
    double tol = 10.0 * AG_tol_dist;
    if (srf->box && ag_q_box_valid(srf->box)) {
        double largest = 0.0;
        for (int k = 0; k < srf->dim; ++k)
            largest = std::max(largest, srf->box->max[k] - srf->box->min[k]);
        // The tolerance grows with surfaces larger than 10: a size of 50 gives 50 * AG_tol_dist,
        // while smaller ones keep 10 * AG_tol_dist.
        if (largest > 10.0)
            tol = largest * AG_tol_dist;
    }
    srf->poleu = srf->polev = 0;
    double ud[2], vd[2];
    ag_dom_def_srf(srf, ud, vd);
    // The starting corner of each edge as the edge sampler walks it. It is the reference point, so
    // the sampler is told to leave the first point out.
    const double corners[4][2] = {{ud[0], vd[0]}, {ud[1], vd[0]}, {ud[0], vd[1]}, {ud[0], vd[0]}};
    ag_mmbox* box = ag_bld_mmbox(1);
    if (!box)
        return 0;
    const int upper[1] = {1};
    const double upperLimit[1] = {tol};
    const ag_srf_box_limits limits{nullptr, upper, nullptr, upperLimit};
    for (int edge = 0; edge < 4; ++edge) {
        double corner[kSrfPrcMaxValues];
        if (ag_eval_srf_0(corners[edge][0], corners[edge][1], srf, corner) < 0)
            continue;
        // Each edge starts afresh from distance 0, the value at its own corner.
        box->min[0] = box->max[0] = 0.0;
        // A crossed limit means some point lies further than tol from the corner, so the edge is
        // not a pole.
        if (ag_srf_box_ini_e(srf, edge, ud[0], vd[0], ud[1], vd[1], 10, 1, 1, ag_eval_srf_dist, corner, box, 1,
                             &limits))
            continue;
        switch (edge) {
        case 0:
            srf->polev = 1;
            break;
        case 1:
            srf->poleu = 2;
            break;
        case 2:
            // 1 marks the low end, 2 the high end and 3 both. This relies on the order of the
            // edges: v sets its low end first, u its high end first.
            srf->polev = srf->polev == 1 ? 3 : 2;
            break;
        default:
            srf->poleu = srf->poleu == 2 ? 3 : 1;
            break;
        }
    }
    ag_db_mmbox(&box, 1);
    return 0;
}

// Evaluates the curve as the surface with one parameter held. For direction 0 the curve parameter
// is v, so all nd derivatives are asked in v and none in u; direction 1 is the mirror case.
int ag_srf_prc_bs_ev(double t, int nd, ag_spline* bs, double** out)
{
    ag_prc_bs* record = ag_get_prc_bs(bs);
    if (!record || !record->data)
        return 2;
    const auto* iso = static_cast<const ag_srf_prc_iso*>(record->data);
    if (iso->direction == 0)
        srfPrcEvalPacked(iso->t, t, 0, nd, iso->srf, out);
    else
        srfPrcEvalPacked(t, iso->t, nd, 0, iso->srf, out);
    return 0;
}

// Frees the block with the size used to allocate it in ag_srf_prc_bs and clears the pointer, so a
// second call does nothing.
void ag_srf_prc_bs_db(ag_prc_bs* record)
{
    if (record && record->data) {
        auto* iso = static_cast<ag_srf_prc_iso*>(record->data);
        ag_dal(iso, sizeof(ag_srf_prc_iso));
        record->data = nullptr;
    }
}

// Builds a curve whose evaluation goes back to the surface. It keeps the address of srf, so the
// surface must outlive the curve. A null return means no curve; if only the span data cannot be
// attached, the curve comes back without it.
ag_spline* ag_srf_prc_bs(ag_surface* srf, ag_spline* bs, int direction, double t)
{
    if (!srf)
        return nullptr;
    ag_srf_prc* record = ag_get_srf_prc(srf);
    if (record && record->ops && record->ops->iso)
        return record->ops->iso(srf, bs, direction, t);
    if (!bs) {
        // From the control net alone: the list is set aside so the builder sees no record.
        void* list = srf->sub_str;
        srf->sub_str = nullptr;
        bs = direction == 0 ? ag_bs_srf_u(t, srf, nullptr) : ag_bs_srf_v(t, srf, nullptr);
        // Restored before the null test, so the surface gets its list back on failure too.
        srf->sub_str = list;
        if (!bs)
            return nullptr;
    } else {
        // A reused spline drops its old attached data first, so it does not end up with two sets
        // of span data.
        ag_sub_str_clr(&bs->sub_str);
    }
    auto* iso = static_cast<ag_srf_prc_iso*>(ag_al_mem(sizeof(ag_srf_prc_iso)));
    if (!iso)
        return bs;
    *iso = ag_srf_prc_iso{direction, t, srf};
    ag_prc_bs* span = ag_prc_bs_bld(bs, 0, 0, nullptr, iso, ag_srf_prc_bs_ev, ag_srf_prc_bs_db);
    if (!span || !ag_sub_str_add(&bs->sub_str, span, AG_SUB_STR_BS_PRC, static_cast<int>(sizeof(ag_prc_bs)), 1)) {
        // Once a span exists it holds iso and its destroy callback, so it is released as a whole;
        // iso is freed directly only when no span was made.
        if (span)
            ag_bs_db_prc(&span);
        else
            ag_dal(iso, sizeof(ag_srf_prc_iso));
        return bs;
    }
    ag_bs_prc_lin(bs);
    ag_box(reinterpret_cast<ag_ob*>(bs));
    return bs;
}
