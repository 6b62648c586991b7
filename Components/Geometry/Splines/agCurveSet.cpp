// Forms, types, end points, node filling and point lists of splines and curves.

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the cached form and type of splines and curves, reads their end points, fills control
// nodes and point lists, and measures signed area. Form queries compute on demand: the curve
// version classifies each spline it visits, then compares neighbouring ends fetched by the end
// point functions. A curve's splines are walked as a ring from bs0, whose prev is the last one.
// The walks for form and area also rely on nbs, so ag_set_nbs must run after splines are linked in
// or out. The end point and node filling functions move bs->node as they work.
ag_spline* lastSpline(const ag_curve* curve) { return curve->bs0->prev ? curve->bs0->prev : curve->bs0; }

// The real coordinates of a control point.
void realPoint(const ag_spline* bs, const double* Pw, double* P)
{
    ag_V_copy(Pw, P, bs->dim);
    // Only a negative rat stores coordinates multiplied by the weight: in 2D, (4, 6, 2) becomes
    // (2, 3). A zero weight leaves them undivided.
    if (bs->rat < 0 && Pw[bs->dim] != 0.0)
        ag_V_aA(1.0 / Pw[bs->dim], P, P, bs->dim);
}

} // namespace

void ag_set_form_bs_invalid(ag_spline* bs)
{
    if (bs)
        bs->form = AG_FORM_INVALID;
}

// The splines keep their own cached forms, so a changed spline must be invalidated separately or
// the curve's next classification reuses its old form.
void ag_set_form_crv_invalid(ag_curve* curve)
{
    if (curve)
        curve->form = AG_FORM_INVALID;
}

int ag_get_form_bs(ag_spline* bs)
{
    if (!bs)
        return AG_FORM_INVALID;
    if (bs->form == AG_FORM_INVALID)
        ag_set_form_bs(bs);
    return bs->form;
}

int ag_get_form_crv(ag_curve* curve)
{
    if (!curve)
        return AG_FORM_INVALID;
    if (curve->form == AG_FORM_INVALID)
        ag_set_form_crv(curve);
    return curve->form;
}

int ag_set_form_bs(ag_spline* bs)
{
    if (!bs)
        return AG_FORM_INVALID;
    // Comes before the cache test, so a single span of degree 1 or 2 is reset to open whatever
    // form was stored.
    if (ag_q_Bez(bs) && bs->m <= 2 && !ag_q_bs_prc(bs)) {
        bs->form = AG_FORM_OPEN;
        return bs->form;
    }
    if (bs->form != AG_FORM_INVALID)
        return bs->form;
    double dt = AG_tol_dist;
    double kt = AG_tol_knot;
    // Tolerances shrink with objects smaller than 1: a box diagonal of 0.01 gives a distance
    // tolerance of 0.01 * AG_tol_dist. Without a box, both stay unscaled.
    if (const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(bs))) {
        const double d = ag_v_dist(box->min, box->max, bs->dim);
        if (d < 1.0) {
            if (d < AG_tol_dist) {
                bs->form = AG_FORM_OPEN;
                return bs->form;
            }
            dt = AG_tol_dist * d;
        }
        double domain[2];
        if (ag_domain(reinterpret_cast<ag_ob*>(bs), domain) == 0 && domain[1] - domain[0] < 1.0)
            kt = AG_tol_knot * (domain[1] - domain[0]);
        // Scaling must not push a tolerance below AG_tol_mach, or rounding alone would separate
        // equal ends.
        dt = std::max(dt, AG_tol_mach);
        kt = std::max(kt, AG_tol_mach);
    }
    bs->form = ag_q_bsp(reinterpret_cast<ag_ob*>(bs), kt, dt);
    return bs->form;
}

int ag_set_form_crv(ag_curve* curve)
{
    if (!curve || curve->form >= AG_FORM_PERIODIC || !curve->bs0 || curve->dim < 1)
        return curve ? curve->form : AG_FORM_INVALID;
    // Lengths are compared squared throughout, so the scale factors below are squared too: a
    // diagonal of 0.1 multiplies dt2 by 0.01.
    double dt2 = AG_tol_dist2;
    double kt2 = AG_tol_knot2;
    bool tiny = false;
    const int dim = curve->dim;
    agWorkVector<16> boxMin(dim), boxMax(dim), end(dim), start(dim), first(dim);
    if (!boxMin.data() || !boxMax.data() || !end.data() || !start.data() || !first.data())
        return curve->form;
    if (ag_box_get(reinterpret_cast<ag_ob*>(curve), boxMin.data(), boxMax.data()) == 0) {
        const double d2 = ag_v_dist2(boxMin.data(), boxMax.data(), dim);
        if (d2 < 1.0) {
            // When the whole box is within tolerance, the ends would meet trivially; the flag
            // makes a curve of several splines open instead of closed.
            if (d2 < dt2)
                tiny = true;
            else
                dt2 *= d2;
        }
        const double length = *lastSpline(curve)->noden->t - *curve->bs0->node0->t;
        if (length * length < 1.0)
            kt2 *= length * length;
        dt2 = std::max(dt2, AG_tol_mach2);
        kt2 = std::max(kt2, AG_tol_mach2);
    }
    int result = curve->form;
    ag_spline* bs = curve->bs0;
    for (int guard = 0; bs; ++guard) {
        const int splineForm = ag_set_form_bs(bs);
        if (ag_set_pt_soe_bs(bs, 1, end.data()) != 0)
            return curve->form;
        ag_spline* next = bs->next;
        // The walk ends at the ring's return to bs0, at a null link, or once guard reaches nbs,
        // which bounds it on a ring that never comes back to bs0.
        if (next == curve->bs0 || !next || guard >= curve->nbs) {
            if (curve->nbs == 1) {
                result = splineForm;
            } else if (tiny) {
                result = AG_FORM_OPEN;
            } else {
                if (ag_set_pt_soe_bs(curve->bs0, 0, first.data()) != 0)
                    return curve->form;
                // Several splines yield only open or closed here; a single spline passes on its
                // own form, which may be more specific.
                result = ag_q_dist2(first.data(), end.data(), dt2, dim) ? AG_FORM_CLOSED : AG_FORM_OPEN;
            }
            break;
        }
        if (ag_set_pt_soe_bs(next, 0, start.data()) != 0)
            return curve->form;
        const double gap = *next->node0->t - *bs->noden->t;
        // A join fails on a jump in position or in parameter. The first failure marks the curve
        // broken, replacing whatever form was stored.
        if (!ag_q_dist2(end.data(), start.data(), dt2, dim) || gap * gap > kt2) {
            curve->form = AG_FORM_BROKEN;
            return curve->form;
        }
        bs = next;
    }
    // A form stored earlier survives a successful walk; only an invalid one takes the new result.
    if (curve->form == AG_FORM_INVALID)
        curve->form = result;
    return curve->form;
}

int ag_set_type_bs(ag_spline* bs)
{
    if (!bs)
        return 0;
    if (ag_q_bs_prc(bs))
        return bs->ctype;
    int type = AG_CTYPE_GENERAL;
    if (bs->m == 1 && bs->n == 1) {
        type = AG_LINE;
    } else if (bs->m == 2 && bs->n == 1) {
        if (bs->rat == 0) {
            type = AG_PARABOLA;
        } else if (bs->node0 && bs->node0->next && bs->node0->next->next) {
            const double w0 = bs->node0->Pw[bs->dim];
            const double w1 = bs->node0->next->Pw[bs->dim];
            const double w2 = bs->node0->next->next->Pw[bs->dim];
            // A middle weight near zero would make the quotient below meaningless, so the type
            // stays general.
            if (w1 * w1 > AG_tol_mach2) {
                // This ratio does not change when the weights are rescaled. Weights 1, 0.5, 1 give
                // 4, an ellipse; 1, 1, 1 give 1, a parabola; 1, 2, 1 give 0.25, a hyperbola.
                const double d = w0 * w2 / (w1 * w1);
                type = std::abs(d - 1.0) < AG_tol_knot2 ? AG_PARABOLA : d > 1.0 ? AG_ELLIPSE
                                                                                : AG_HYPERBOLA;
            }
        }
    }
    bs->ctype = type;
    return type;
}

// Any nonzero which means the end. If ag_q_bs_msek accepts that end, the control point is the
// answer; otherwise the outermost span is evaluated.
int ag_set_pt_soe_bs(ag_spline* bs, int which, double* P)
{
    if (!bs || !bs->node0 || !bs->noden || !P)
        return -1;
    if (which == 0) {
        if (ag_q_bs_msek(bs, 0)) {
            realPoint(bs, bs->node0->Pw, P);
            return 0;
        }
        bs->node = bs->node0;
        return ag_eval_span_0(*bs->node0->t, bs, P);
    }
    if (ag_q_bs_msek(bs, 1)) {
        realPoint(bs, ag_Pw_bsk(bs), P);
        return 0;
    }
    // The last span starts one node before noden, so evaluation at the end knot must use that
    // node.
    bs->node = bs->noden->prev;
    return ag_eval_span_0(*bs->noden->t, bs, P);
}

int ag_set_pt_soe_crv(ag_curve* curve, int which, double* P)
{
    if (!curve || !curve->bs0)
        return -1;
    return ag_set_pt_soe_bs(which == 0 ? curve->bs0 : lastSpline(curve), which, P);
}

int ag_set_nbs(ag_curve* curve)
{
    if (!curve)
        return 0;
    int count = 0;
    if (const ag_spline* bs = curve->bs0) {
        // The first spline is counted before the test, because in a ring the start is also the
        // stopping mark.
        do {
            ++count;
            bs = bs->next;
        } while (bs && bs != curve->bs0);
    }
    curve->nbs = count;
    return count;
}

// Returns 0 for a proper normal and 1 when the points are collinear or coincide; normal receives
// three values even in 2D. Any dim other than 2 reads three coordinates.
int ag_nrm_3pt(const double* P1, const double* P2, const double* P3, int dim, double* normal)
{
    if (dim == 2) {
        const double a[2] = {P1[0] - P2[0], P1[1] - P2[1]};
        const double b[2] = {P3[0] - P2[0], P3[1] - P2[1]};
        const double wedge = ag_v_wedge(a, b);
        ag_V_set3(normal, 0.0, 0.0, wedge >= 0.0 ? 1.0 : -1.0);
        return std::abs(wedge) < AG_tol_mach ? 1 : 0;
    }
    double a[3], b[3];
    ag_V_AmB(P1, P2, a, 3);
    ag_V_AmB(P3, P2, b, 3);
    ag_V_AxB(a, b, normal);
    if (ag_V_norm(normal, 3))
        return 0;
    // Degenerate: any unit normal perpendicular to the line the points lie on.
    const double* along = ag_v_len(a, 3) <= AG_tol_mach ? b : a;
    // Zeroed so that a direction left unset fails to normalise and the next candidate is tried.
    double u[3], v[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    ag_V_basis_3d(along, u, v, w);
    if (ag_v_len2(u, 3) > 0.0) {
        for (double* candidate : {v, w}) {
            ag_V_copy(candidate, normal, 3);
            if (ag_V_norm(normal, 3))
                return 1;
        }
    }
    // With no usable direction, as when all three points coincide, +z still gives the caller a
    // unit vector.
    ag_V_set3(normal, 0.0, 0.0, 1.0);
    return 1;
}

int ag_set_cnode_1(ag_spline* bs, double t, const double* P, double w)
{
    if (!bs || !bs->node0 || !bs->node0->Pw)
        return -1;
    // Allocated before anything is written, so a failure leaves the spline untouched.
    double* knot = ag_al_dbl(1);
    if (!knot)
        return -1;
    *knot = t;
    bs->node = bs->node0;
    ag_V_copy(P, bs->node0->Pw, bs->dim);
    if (bs->rat != 0)
        bs->node0->Pw[bs->dim] = w;
    ag_cnode* p = bs->node0;
    // node0 and the m - 1 nodes before it share one knot pointer, which makes the start knot
    // m-fold: for m = 3, node0 and two predecessors.
    for (int i = 0; i < bs->m && p; ++i, p = p->prev)
        p->t = knot;
    return 0;
}

// Fills the node after bs->node and steps onto it, so repeated calls after ag_set_cnode_1 run
// along an already linked chain.
int ag_set_cnode_2(ag_spline* bs, const double* t, const double* P, double w)
{
    if (!bs || !bs->node || !bs->node->next || !bs->node->next->Pw)
        return -1;
    ag_cnode* node = bs->node->next;
    if (t) {
        double* knot = ag_al_dbl(1);
        if (!knot)
            return -1;
        *knot = *t;
        node->t = knot;
    } else {
        // Sharing the pointer, not just the value, is what marks a repeated knot; a null t
        // therefore raises the multiplicity.
        node->t = bs->node->t;
    }
    bs->node = node;
    ag_V_copy(P, node->Pw, bs->dim);
    if (bs->rat != 0)
        node->Pw[bs->dim] = w;
    return 0;
}

// Entries and coordinate arrays stay the caller's: only pointers are stored, so both must outlive
// the list.
ag_cpoint* ag_set_cp1(ag_cpoint* e0, ag_cpoint* e1, double* P, double* D1)
{
    e0->prev = nullptr;
    e0->next = e1;
    e0->P = P;
    e1->prev = e0;
    e1->next = nullptr;
    e1->P = D1;
    return e0;
}

ag_cpoint* ag_set_cp2(ag_cpoint* e0, ag_cpoint* e1, ag_cpoint* e2, double* P, double* D1, double* D2)
{
    ag_set_cp1(e0, e1, P, D1);
    e1->next = e2;
    e2->prev = e1;
    e2->next = nullptr;
    e2->P = D2;
    return e0;
}

ag_cpoint* ag_set_cp3(ag_cpoint* e0, ag_cpoint* e1, ag_cpoint* e2, ag_cpoint* e3, double* P, double* D1, double* D2,
                      double* D3)
{
    ag_set_cp2(e0, e1, e2, P, D1, D2);
    e2->next = e3;
    e3->prev = e2;
    e3->next = nullptr;
    e3->P = D3;
    return e0;
}

// n is the last index, not the count: entries needs n + 1 elements and data a block of stride
// doubles for each.
ag_cpoint* ag_set_cpn(ag_cpoint* entries, double* data, int n, int stride)
{
    for (int i = 0; i <= n; ++i) {
        entries[i].prev = i > 0 ? &entries[i - 1] : nullptr;
        entries[i].next = i < n ? &entries[i + 1] : nullptr;
        entries[i].P = data + static_cast<std::ptrdiff_t>(i) * stride;
    }
    return entries;
}

// Carves consecutive lists from shared buffers. With n = 3 and stride = 4, entries advances by 4
// and data by 16.
ag_cpoint* ag_set_cpn_inc(ag_cpoint** entries, double** data, int n, int stride)
{
    ag_cpoint* first = ag_set_cpn(*entries, *data, n, stride);
    *entries += n + 1;
    *data += static_cast<std::ptrdiff_t>(n + 1) * stride;
    return first;
}

namespace {

// Adds the trapezoid between the previous point and (x, y) to the doubled area.
struct AreaSum {
    bool started = false;
    double x = 0.0, y = 0.0, doubled = 0.0;
    void add(const double* p)
    {
        // Counterclockwise loops count positive: the unit square from the origin sums to 2, so
        // area 1. A repeated point adds nothing.
        if (started)
            doubled += (x - p[0]) * (y + p[1]);
        x = p[0];
        y = p[1];
        started = true;
    }
};

} // namespace

// Uses the first two coordinates. With samples <= 0 it sums over the control polygon, otherwise
// over points on the curve. No closing edge is added, and area is written only on success.
int ag_get_te_delta_area(ag_curve* curve, double* area, int samples)
{
    if (!curve || !curve->bs0 || !area || curve->dim < 2)
        return -1;
    agWorkVector<16> point(curve->dim);
    if (!point.data())
        return -1;
    double* p = point.data();
    int spans = 0;
    ag_spline* bs = curve->bs0;
    for (int i = 0; bs && i < curve->nbs; ++i, bs = bs->next)
        spans += ag_span_count(reinterpret_cast<ag_ob*>(bs));
    // Shares the samples among the spans, rounding up loosely: 10 samples over 4 spans give 3
    // each, while 1 sample over 4 spans still gives 1.
    const int perSpan = samples > 0 && spans > 0 ? std::min(samples, samples / spans + 1) : 0;
    AreaSum sum;
    bs = curve->bs0;
    for (int i = 0; bs && i < curve->nbs; ++i, bs = bs->next) {
        auto* ob = reinterpret_cast<ag_ob*>(bs);
        double domain[2];
        if (ag_domain(ob, domain) != 0 || !bs->node0)
            return -1;
        ag_cnode* const saved = bs->node;
        if (ag_eval1_0(domain[0], ob, p) < 0)
            return -1;
        sum.add(p);
        if (samples <= 0) {
            const ag_cnode* last = ag_f_bs_cnd_k(bs);
            // Only inner control points are taken; both ends are evaluated, so they lie on the
            // curve even where the end control points do not.
            for (const ag_cnode* q = bs->node0->next; q && q != last; q = q->next) {
                if (!q->Pw)
                    return -1;
                realPoint(bs, q->Pw, p);
                // A homogeneous weight that is zero, negative or not a number ends the calculation
                // with -1.
                if (bs->rat < 0 && !(q->Pw[bs->dim] > 0.0))
                    return -1;
                sum.add(p);
            }
            if (ag_eval1_0(domain[1], ob, p) < 0)
                return -1;
            sum.add(p);
            bs->node = saved;
            continue;
        }
        for (const ag_cnode* q = bs->node0; q && q != bs->noden; q = q->next) {
            // Equal pointers mean an empty span, which has nothing to sample.
            if (q->t == q->next->t)
                continue;
            const double a = *q->t, b = *q->next->t;
            // Starts at 1 because the span's start is already in the sum, from the previous span
            // or the domain start.
            for (int j = 1; j <= perSpan; ++j) {
                if (ag_eval1_0(a + (b - a) * j / perSpan, ob, p) < 0)
                    return -1;
                sum.add(p);
            }
        }
    }
    *area = 0.5 * sum.doubled;
    return 0;
}
