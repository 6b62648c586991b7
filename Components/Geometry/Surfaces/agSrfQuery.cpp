// Surface queries (span counts, planarity, parallelograms) and setters (forms and flat types, the
// patch box, the surface data record).

#include "agSurfaceAlgebra.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

namespace {

// Counts the steps between neighbouring nodes where the knot value changes, so repeated knots add
// no span. Knots 0, 1, 1, 2 with n = 3 give 2.
int srfQuerySpans(const ag_surface* srf, bool alongU)
{
    if (!srf)
        return 0;
    const int n = alongU ? srf->nu : srf->nv;
    // A count of 0 or 1 is returned as it is, without looking at the knots.
    if (n <= 1)
        return n;
    int count = 0;
    const ag_snode* p = srf->node0;
    for (int i = 0; i < n && p; ++i) {
        const ag_snode* q = alongU ? p->unext : p->vnext;
        if (!q)
            break;
        const double* a = alongU ? p->u : p->v;
        const double* b = alongU ? q->u : q->v;
        if (a && b && *a != *b)
            ++count;
        p = q;
    }
    return count;
}

// Calls f with the real coordinates (dim of them, at most 16) of every control point of the grid;
// false when the grid is broken.
template <class F>
bool srfQueryEachPoint(const ag_surface* srf, F f)
{
    // A false result from f ends the walk but still returns true here; false is kept for a grid
    // that cannot be walked, so callers must keep f's own verdict themselves.
    const int dim = srf->dim;
    if (!srf->node0 || dim < 1 || dim > 16)
        return false;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    double p[16];
    const ag_snode* row = srf->node0;
    for (int j = 0; j < srf->nv + srf->mv; ++j, row = row->vnext) {
        if (!row)
            return false;
        const ag_snode* q = row;
        for (int i = 0; i < srf->nu + srf->mu; ++i, q = q->unext) {
            if (!q || !q->Pw)
                return false;
            // Negative ratu or ratv marks points stored multiplied by their weight, which follows
            // the coordinates: (2, 4, 6, 2) becomes (1, 2, 3). A zero weight counts as 1 to avoid
            // dividing by it.
            const double w = homogeneous && q->Pw[dim] != 0.0 ? q->Pw[dim] : 1.0;
            for (int k = 0; k < dim; ++k)
                p[k] = q->Pw[k] / w;
            if (!f(p))
                return true;
        }
    }
    return true;
}

// N must have unit length for tol to act as a distance. The first point off the plane stops the
// walk.
bool srfQueryOnPlane(const ag_surface* srf, double tol, const double* P, const double* N)
{
    if (srf->dim < 3)
        return false;
    bool on = true;
    const bool ok = srfQueryEachPoint(srf, [&](const double* p) {
        on = std::abs(ag_v_difdot(p, P, N, 3)) <= tol;
        return on;
    });
    // Both are needed: on is still true when a broken grid ends the walk before any point fails.
    return ok && on;
}

} // namespace

int ag_n_spu_in_srf(const ag_surface* srf) { return srfQuerySpans(srf, true); }
int ag_n_spv_in_srf(const ag_surface* srf) { return srfQuerySpans(srf, false); }

// Takes the plane through the middle point of the domain and tests the control points against it.
// A surface point is a weighted mean of the control points, so points in one plane keep the
// surface there.
int ag_q_srf_plnr(ag_surface* srf, double tol, double* P, double* N)
{
    double u0, u1, v0, v1;
    if (!P || !N || !ag__srf_domain(srf, &u0, &u1, &v0, &v1) || srf->dim != 3)
        return 0;
    if (ag_eval_srf_0_n(0.5 * (u0 + u1), 0.5 * (v0 + v1), srf, P, N) < 0)
        return 0;
    // Tested after the evaluation, so P and N are filled in even for a surface with a record,
    // though the answer is 0.
    if (ag_q_srf_prc(srf))
        return 0;
    return srfQueryOnPlane(srf, tol, P, N) ? 1 : 0;
}

// Same test against a plane given by the caller. With a record the control net proves nothing
// about the true surface, so the answer is 0.
int ag_q_srf_on_pln(const ag_surface* srf, double tol, const double* P, const double* N)
{
    if (!srf || !P || !N || ag_q_srf_prc(srf))
        return 0;
    return srfQueryOnPlane(srf, tol, P, N) ? 1 : 0;
}

// Compares the squared lengths of opposite sides of the first patch's corners. Sides of 2 and 1 in
// a rectangle give differences of 0, while bases of 3 and 2 give 9 - 4 = 5 and fail. It does not
// test that the corners are coplanar; ag_set_stype does that first.
int ag_q_pln_prll(const ag_surface* srf)
{
    const ag_snode* n0 = srf ? srf->node0 : nullptr;
    if (!n0 || !n0->unext || !n0->vnext || !n0->unext->vnext || !n0->Pw || !n0->unext->Pw || !n0->vnext->Pw ||
        !n0->unext->vnext->Pw)
        return 0;
    const int dim = srf->dim;
    const double* P00 = n0->Pw;
    const double* P10 = n0->unext->Pw;
    const double* P01 = n0->vnext->Pw;
    const double* P11 = n0->unext->vnext->Pw;
    const double a = ag_v_dist2(P10, P00, dim) - ag_v_dist2(P11, P01, dim);
    const double b = ag_v_dist2(P01, P00, dim) - ag_v_dist2(P11, P10, dim);
    return std::abs(a) <= AG_tol_dist && std::abs(b) <= AG_tol_dist ? 1 : 0;
}

namespace {

// The form in one direction (uFixed false: closed in v, from the iso-curves at vmin and vmax).
int srfQueryForm(ag_surface* srf, bool acrossV, const double* c00, const double* c01, const double* c10,
                 const double* c11)
{
    const int dim = srf->dim;
    // acrossV: S(umin, vmin) with S(umin, vmax) and S(umax, vmin) with S(umax, vmax).
    const bool ends = acrossV ? ag_q_dist2(c00, c01, AG_tol_dist2, dim) && ag_q_dist2(c10, c11, AG_tol_dist2, dim)
                              : ag_q_dist2(c00, c10, AG_tol_dist2, dim) && ag_q_dist2(c01, c11, AG_tol_dist2, dim);
    // The corner comparison is cheap and rules out most open surfaces before the two boundary
    // curves are built.
    if (!ends)
        return 0;
    const double lo = acrossV ? *srf->node0->v : *srf->node0->u;
    const double hi = acrossV ? *srf->noden->v : *srf->noden->u;
    ag_spline* a = acrossV ? ag_bs_srf_v(lo, srf, nullptr) : ag_bs_srf_u(lo, srf, nullptr);
    ag_spline* b = acrossV ? ag_bs_srf_v(hi, srf, nullptr) : ag_bs_srf_u(hi, srf, nullptr);
    int form = 0;
    if (a && b) {
        // One curve can be stored with different weights, so both are brought to the same end
        // weights before the comparison.
        if ((acrossV ? srf->ratu : srf->ratv) != 0) {
            ag_bs_wtab(a, 1.0, 1.0);
            ag_bs_wtab(b, 1.0, 1.0);
        }
        int flag = 0;
        form = ag_q_bs_same(a, b, AG_tol_dist, &flag) != 0 ? 1 : 0;
    }
    // Both curves were created here and are released whether or not they were compared.
    ag_db_bs(&a);
    ag_db_bs(&b);
    return form;
}

} // namespace

// Sets formu and formv by comparing opposite boundaries. A form of 2 is kept as found, and any
// other value is replaced by 0 or 1. On a result of -1 neither form has been touched.
int ag_set_formuv(ag_surface* srf)
{
    double u0, u1, v0, v1;
    if (!ag__srf_domain(srf, &u0, &u1, &v0, &v1) || srf->dim < 1)
        return -1;
    const int dim = srf->dim;
    agWorkVector<64> corners(4 * dim);
    if (!corners.data())
        return -1;
    // The first digit stands for the end in u, the second for the end in v.
    double* c00 = corners.data();
    double* c01 = c00 + dim;
    double* c10 = c01 + dim;
    double* c11 = c10 + dim;
    if (ag_eval_srf_0(u0, v0, srf, c00) < 0 || ag_eval_srf_0(u0, v1, srf, c01) < 0 ||
        ag_eval_srf_0(u1, v0, srf, c10) < 0 || ag_eval_srf_0(u1, v1, srf, c11) < 0)
        return -1;
    if (srf->formv != 2)
        srf->formv = srfQueryForm(srf, true, c00, c01, c10, c11);
    if (srf->formu != 2)
        srf->formu = srfQueryForm(srf, false, c00, c01, c10, c11);
    // Comes last because the type is only decided for a surface whose two forms are 0.
    ag_set_stype(srf);
    return 0;
}

// Classifies only a surface of unset type that is a single bilinear, non-rational, open patch in
// 3D; others keep the type they have, and null gives 0.
int ag_set_stype(ag_surface* srf)
{
    if (!srf || srf->stype != 0 || srf->mu != 1 || srf->mv != 1 || srf->nu != 1 || srf->nv != 1 || srf->ratu != 0 ||
        srf->ratv != 0 || srf->formu != 0 || srf->formv != 0 || srf->dim != 3)
        return srf ? srf->stype : 0;
    const ag_snode* n0 = srf->node0;
    if (!n0 || !n0->unext || !n0->vnext || !n0->unext->vnext || !n0->Pw || !n0->unext->Pw || !n0->vnext->Pw ||
        !n0->unext->vnext->Pw)
        return srf->stype;
    // The corners go round the outline, not row by row. Corners that are not coplanar leave the
    // type at 0.
    if (ag_q_copln_4pt(n0->Pw, n0->unext->Pw, n0->unext->vnext->Pw, n0->vnext->Pw))
        srf->stype = ag_q_pln_prll(srf) ? AG_PLANE : AG_PLNQUAD;
    return srf->stype;
}

// Boxes the control points of the patch at the current node, or asks the record. A box passed in
// is filled and returned; otherwise a new one is made, which the caller must release. Failure
// returns null and frees only a box made here.
ag_mmbox* ag_box_spsp(ag_surface* srf, ag_mmbox* box)
{
    if (!srf || !srf->node || srf->dim < 1)
        return nullptr;
    const int dim = srf->dim;
    if (ag_q_srf_prc(srf)) {
        ag_mmbox* out = box ? box : ag_bld_mmbox(dim);
        if (out && ag_srf_box_prc(srf, 1, out) == 0)
            return out;
        if (!box)
            ag_db_mmbox(&out, dim);
        return nullptr;
    }
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const ag_snode* row = srf->node;
    // The whole block of nodes is checked before anything is allocated, so the second walk needs
    // no tests.
    for (int j = 0; j <= srf->mv; ++j, row = row->vnext) {
        if (!row)
            return nullptr;
        const ag_snode* q = row;
        for (int i = 0; i <= srf->mu; ++i, q = q->unext)
            if (!q || !q->Pw)
                return nullptr;
    }
    agWorkVector<16> p(dim);
    ag_mmbox* out = box ? box : ag_bld_mmbox(dim);
    if (!out || !p.data()) {
        if (!box)
            ag_db_mmbox(&out, dim);
        return nullptr;
    }
    row = srf->node;
    bool first = true;
    for (int j = 0; j <= srf->mv; ++j, row = row->vnext) {
        const ag_snode* q = row;
        for (int i = 0; i <= srf->mu; ++i, q = q->unext) {
            const double w = homogeneous && q->Pw[dim] != 0.0 ? q->Pw[dim] : 1.0;
            for (int k = 0; k < dim; ++k)
                p.data()[k] = q->Pw[k] / w;
            // The null first operand starts the box from this point alone, whatever the box held
            // before.
            ag_box_V_join(first ? nullptr : out, p.data(), out, dim);
            first = false;
        }
    }
    return out;
}

// Stores the caller's addresses without copying, so the buffers must outlive the record. The grid
// node g00 and its u and v neighbours are pointed at the same P, Pu and Pv, so values written
// through either are seen by both.
ag_srfdata* ag_set_srfdat(ag_surface* srf, double* uv, double* P, double* Pu, double* Pv, double* N, ag_spoint* g00,
                          void* aux, ag_srfdata* record)
{
    if (!record)
        return nullptr;
    if (g00) {
        g00->P = P;
        if (g00->unext)
            g00->unext->P = Pu;
        if (g00->vnext)
            g00->vnext->P = Pv;
    }
    record->srf = srf;
    record->uv = uv;
    record->P = P;
    record->Pu = Pu;
    record->Pv = Pv;
    record->N = N;
    record->sp = g00;
    record->aux = aux;
    return record;
}

// Fills the record from the first corner and its two neighbours. On a parallelogram the partials
// are the same everywhere, so one such fill serves the whole plane. Returns 1 only when a unit
// normal was found.
int ag_srfd_init_pl(ag_srfdata* record)
{
    ag_surface* srf = record ? record->srf : nullptr;
    const ag_snode* n0 = srf ? srf->node0 : nullptr;
    if (!n0 || !n0->unext || !n0->vnext || !n0->Pw || !n0->unext->Pw || !n0->vnext->Pw || !n0->u || !n0->v ||
        !n0->unext->u || !n0->vnext->v || srf->dim != 3 || !record->P || !record->Pu || !record->Pv || !record->N)
        return 0;
    const double ua = *n0->u, va = *n0->v, ub = *n0->unext->u, vb = *n0->vnext->v;
    ag_V_copy(n0->Pw, record->P, 3);
    if (record->uv) {
        record->uv[0] = ua;
        record->uv[1] = va;
    }
    // Guards the divisions below. P and uv are already set by then, even though the result is 0.
    if (std::abs(ub - ua) < AG_tol_knot || std::abs(vb - va) < AG_tol_knot)
        return 0;
    for (int k = 0; k < 3; ++k) {
        // Edge vector over knot interval: an edge of (4, 0, 0) over u from 0 to 2 gives Pu = (2,
        // 0, 0).
        record->Pu[k] = (n0->unext->Pw[k] - n0->Pw[k]) / (ub - ua);
        record->Pv[k] = (n0->vnext->Pw[k] - n0->Pw[k]) / (vb - va);
    }
    ag_V_AxB(record->Pu, record->Pv, record->N);
    const double l = ag_v_len(record->N, 3);
    if (l > AG_tol_mach10) {
        ag_V_aA(1.0 / l, record->N, record->N, 3);
        return 1;
    }
    // Parallel or vanishing partials leave a zero normal instead of the noise of a tiny cross
    // product.
    ag_V_zero(record->N, 3);
    return 0;
}
