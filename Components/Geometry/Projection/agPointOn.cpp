// Point-on-curve tests: exact answers on splines and spans, and the tolerance family's records.

#include "Projection/agPointOn.h"

#include "Intersection/agBezCandidates.h"
#include "Intersection/agZeroin.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

long ag__pt_on_spans_converted = 0;

namespace {

// The real coordinates of a control point (dim doubles) and its weight (1 for a polynomial spline).
double ptOnRealPoint(const ag_spline* bs, const double* Pw, double* X)
{
    const int dim = bs->dim;
    const double w = bs->rat != 0 ? Pw[dim] : 1.0;
    for (int k = 0; k < dim; ++k)
        X[k] = bs->rat < 0 && w != 0.0 ? Pw[k] / w : Pw[k];
    return w;
}

// 1 when P lies within eps2 (squared) of the box of the span's m + 1 control points from start.
bool ptOnControlBoxNear(const ag_spline* bs, const ag_cnode* start, const double* P, double eps2, double* work)
{
    const int dim = bs->dim;
    double* min = work;
    double* max = work + dim;
    double* X = work + 2 * dim;
    ag_mmbox box{min, max};
    const ag_cnode* p = start;
    for (int i = 0; i <= bs->m; ++i, p = p->next) {
        if (!p || !p->Pw)
            return true; // a broken chain: let the span conversion decide
        ptOnRealPoint(bs, p->Pw, X);
        ag_box_V_join(i == 0 ? nullptr : &box, X, &box, dim);
    }
    return ag_box_pt_eps2(&box, P, eps2, dim) != 0;
}

// 1 when P lies within eps2 of the object's box, or the object has none to tell.
bool ptOnBoxNear(ag_ob* object, const double* P, double eps2, int dim)
{
    const ag_mmbox* box = ag_box(object);
    return !box || ag_box_pt_eps2(box, P, eps2, dim) != 0;
}

// Newton steps on (X - P) . X' = 0 from *t within the span's knots: true, *t the parameter, as soon
// as a point within eps2 of P is reached. Serves the span tests, whose first parameter is exact only
// for points on the span, so that a point near the span but off it is still matched.
bool ptOnPolish(ag_spline* Bez, const double* P, double* t, double eps2)
{
    const int dim = Bez->dim;
    agWorkVector<12> work(3 * dim);
    if (!work.data() || !Bez->node0 || !Bez->noden || !Bez->node0->t || !Bez->noden->t || !std::isfinite(*t))
        return false;
    double* X = work.data();
    double* D1 = X + dim;
    double* D2 = D1 + dim;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    double s = std::clamp(*t, t0, t1);
    for (int step = 0; step < 8; ++step) {
        if (ag_eval_bs_2(s, Bez, X, D1, D2) < 0)
            return false;
        if (ag_v_dist2(X, P, dim) <= eps2) {
            *t = s;
            return true;
        }
        const double f = ag_v_difdot(X, P, D1, dim);
        const double df = ag_v_dot(D1, D1, dim) + ag_v_difdot(X, P, D2, dim);
        if (!(df > 0.0))
            return false;
        const double next = std::clamp(s - f / df, t0, t1);
        if (next == s)
            return false;
        s = next;
    }
    return false;
}

// 1 when the span's point at t lies within eps2 of P.
bool ptOnAt(ag_spline* Bez, double t, const double* P, double eps2, double* X)
{
    return std::isfinite(t) && ag_eval_bs_0(t, Bez, X) >= 0 && ag_v_dist2(X, P, Bez->dim) <= eps2;
}

// Level values of ag_Bez_zero: Bernstein coefficients on [a, b] evaluated by de Casteljau.
struct ptOnBezLevel {
    const double* c;
    int n;
    double a, b;
};

double ptOnCasteljau(const double* c, int n, double a, double b, double x)
{
    double q[AG_SPLINE_MAX_DEGREE + 1];
    std::copy(c, c + n + 1, q);
    const double u = (x - a) / (b - a), v = (b - x) / (b - a);
    for (int k = 1; k <= n; ++k)
        for (int i = 0; i <= n - k; ++i)
            q[i] = v * q[i] + u * q[i + 1];
    return q[0];
}

double ptOnLevelValue(double x, void* data)
{
    const auto* l = static_cast<const ptOnBezLevel*>(data);
    return ptOnCasteljau(l->c, l->n, l->a, l->b, x);
}

// Walks the spline's non-empty spans whose control-point box comes within eps2 of P, each converted
// to a Bezier from the store and handed to visit(node, Bez) (true ends the walk), then given back;
// the span cursor is restored. False when the store cannot hand out a Bezier.
template <class Visit>
bool ptOnEachSpan(ag_spline* bs, const double* P, double eps2, double* boxWork, Visit visit)
{
    ag_cnode* const saved = bs->node;
    bool ok = true;
    for (ag_cnode* node = bs->node0; node && node != bs->noden; node = node->next) {
        if (!node->next || node->t == node->next->t || !ptOnControlBoxNear(bs, node, P, eps2, boxWork))
            continue;
        bs->node = node;
        ag_spline* Bez = ag_Bez_get(bs->m, bs->rat, 0, bs->dim);
        if (!Bez) {
            ok = false;
            break;
        }
        bool stop = false;
        if (ag_bs_sp_to_Bez(bs, Bez)) {
            ++ag__pt_on_spans_converted;
            stop = visit(node, Bez);
        }
        ag_Bez_ret(&Bez);
        if (stop)
            break;
    }
    bs->node = saved;
    return ok;
}

void ptOnCopyEnd(const ag_pocd& from, ag_pocd* to)
{
    to->end_on = from.end_on;
    to->end_t = from.end_t;
    ag_V_copy(from.end_pt, to->end_pt, 3);
    to->end_dist = from.end_dist;
}

void ptOnCopyFoot(const ag_pocd& from, ag_pocd* to)
{
    to->foot_on = from.foot_on;
    to->foot_t = from.foot_t;
    ag_V_copy(from.foot_pt, to->foot_pt, 3);
    to->foot_dist = from.foot_dist;
}

} // namespace

int ag_Bez_zero(const double* c, int n, double a, int includeA, double b, int includeB, double* zeros, int capacity)
{
    if (!zeros || n > AG_SPLINE_MAX_DEGREE || (n > 0 && !c))
        return 0;
    int count = 0;
    const auto put = [&](double x) {
        if (count < capacity)
            zeros[count++] = x;
    };
    if (n <= 0) {
        if (includeA)
            put(a);
        if (includeB)
            put(b);
        return count;
    }
    // The difference table (level k: n + 1 - k values) and two zero lists, on the stack to degree 5.
    agWorkVector<21> table((n + 1) * (n + 2) / 2);
    agWorkVector<7> listA(n + 1), listB(n + 1);
    if (!table.data() || !listA.data() || !listB.data())
        return 0;
    double* level[AG_SPLINE_MAX_DEGREE + 1];
    level[0] = table.data();
    std::copy(c, c + n + 1, level[0]);
    for (int k = 1; k <= n; ++k) {
        level[k] = level[k - 1] + (n + 2 - k);
        for (int i = 0; i <= n - k; ++i)
            level[k][i] = level[k - 1][i + 1] - level[k - 1][i];
    }
    const double tol = AG_tol_mach10;
    double* previous = listA.data();
    double* current = listB.data();
    int nPrevious = 0;
    for (int L = n - 1; L >= 0; --L) {
        ptOnBezLevel data{level[L], n - L, a, b};
        int sPrevious = ag_sign_tol(level[L][0], tol);
        double xPrevious = a;
        int nCurrent = 0;
        for (int j = 0; j <= nPrevious; ++j) {
            const double x = j < nPrevious ? previous[j] : b;
            const int s = ag_sign_tol(ptOnLevelValue(x, &data), tol);
            if (sPrevious != 0) {
                if (s == 0) {
                    if (j < nPrevious)
                        current[nCurrent++] = x;
                } else if (s != sPrevious) {
                    current[nCurrent++] = ag_zeroin(xPrevious, x, 0.0, &ptOnLevelValue, &data);
                }
            }
            sPrevious = s;
            xPrevious = x;
        }
        std::swap(previous, current);
        nPrevious = nCurrent;
    }
    if (includeA && ag_sign_tol(c[0], tol) == 0)
        put(a);
    for (int i = 0; i < nPrevious; ++i)
        put(previous[i]);
    if (includeB && ag_sign_tol(c[n], tol) == 0)
        put(b);
    return count;
}

int ag_pt_on_line(ag_spline* Bez, const double* P, double* t, double eps)
{
    if (!Bez || !P || !t || Bez->m != 1 || !Bez->node0 || !Bez->node0->next || !Bez->noden || !Bez->node0->Pw ||
        !Bez->node0->next->Pw || !Bez->node0->t || !Bez->noden->t)
        return 0;
    const int dim = Bez->dim;
    agWorkVector<12> work(4 * dim);
    if (!work.data())
        return 0;
    double* P0 = work.data();
    double* P1 = P0 + dim;
    double* d = P1 + dim;
    double* X = d + dim;
    const double w0 = ptOnRealPoint(Bez, Bez->node0->Pw, P0);
    const double w1 = ptOnRealPoint(Bez, Bez->node0->next->Pw, P1);
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    const double eps2 = eps * eps;
    ag_V_AmB(P1, P0, d, dim);
    const double length2 = ag_v_len2(d, dim);
    if (!(length2 > 0.0)) {
        // Both control points coincide: the span is its end point.
        if (!ptOnAt(Bez, t1, P, eps2, X))
            return 0;
        *t = t1;
        return 1;
    }
    // The foot of P on the segment (for a point on it its distance ratio from P0), mapped through
    // the weights of a rational span.
    double s = std::clamp(ag_v_difdot(P, P0, d, dim) / length2, 0.0, 1.0);
    if (Bez->rat != 0) {
        const double denominator = (1.0 - s) * w1 + w0 * s;
        if (!(denominator != 0.0))
            return 0;
        s = std::clamp(w0 * s / denominator, 0.0, 1.0);
    }
    *t = t0 * (1.0 - s) + t1 * s;
    return ptOnAt(Bez, *t, P, eps2, X) ? 1 : 0;
}

int ag_pt_on_conic(ag_spline* Bez, ag_conic_sp* pro, const double* P, double* t, double eps, int* status)
{
    if (status)
        *status = 0;
    if (!Bez || Bez->m != 2) {
        if (status)
            *status = 1;
        return 0;
    }
    if (!P || !t)
        return 0;
    ag_conic_sp own{};
    ag_conic_sp* r = pro ? pro : &own;
    if (!(r->bs == Bez && r->node == Bez->node))
        ag_q_sp_pro(Bez, r);
    const double EE = r->aa, EF = r->ab, FF = r->bb, D = r->ab2_aabb;
    if (r->type == 0 || std::abs(D) < EE * FF * AG_tol_machsqrt || std::abs(D) < AG_tol_mach10)
        return ag_pt_on_Bez(Bez, P, t, eps * eps);
    const int dim = Bez->dim;
    double V[3] = {}, p1[3] = {};
    for (int k = 0; k < dim; ++k) {
        p1[k] = r->P1[k];
        V[k] = P[k] - p1[k];
    }
    if (dim == 3 && std::abs(ag_v_dot(V, r->N, 3)) > eps)
        return 0;
    const double Ve = ag_v_dot(V, r->A, 3), Vf = ag_v_dot(V, r->B, 3);
    double tau2 = (EF * Ve - EE * Vf) / D;
    double tau0 = (EF * Vf - FF * Ve) / D;
    double tau1 = 1.0 - tau0 - tau2;
    // A point within eps of the conic lies within eps of its control triangle: each coordinate at
    // least -eps over the height of its vertex above the opposite side.
    const double heights[3] = {std::sqrt(-D / FF), std::sqrt(-D / std::max(r->c2, AG_tol_mach2)), std::sqrt(-D / EE)};
    double* taus[3] = {&tau0, &tau1, &tau2};
    for (int i = 0; i < 3; ++i) {
        const double allowance = std::max(AG_tol_mach10, eps / heights[i]);
        if (*taus[i] < 0.0 && *taus[i] > -allowance)
            *taus[i] = 0.0;
        if (!(*taus[i] >= 0.0))
            return 0;
    }
    const double w0 = r->w0, w2 = r->w2;
    double s = 0.0;
    if (tau0 >= 0.5)
        s = tau2 == 0.0 ? 0.0 : std::sqrt(w0 * tau2) / (std::sqrt(w2 * tau0) + std::sqrt(w0 * tau2));
    else
        s = tau0 == 0.0 ? 1.0 : 1.0 - std::sqrt(w2 * tau0) / (std::sqrt(w0 * tau2) + std::sqrt(w2 * tau0));
    if (!std::isfinite(s))
        return 0;
    const double t0 = r->t0, t1 = r->t1;
    double u = t0 + (t1 - t0) * s;
    if (std::abs(u - t0) <= AG_tol_knot)
        u = t0;
    if (std::abs(u - t1) <= AG_tol_knot)
        u = t1;
    *t = u;
    // The implicit equation's residual has no units; the distance decides.
    double X[3] = {};
    if (ptOnAt(Bez, u, P, eps * eps, X))
        return 1;
    return ptOnPolish(Bez, P, t, eps * eps) ? 1 : 0;
}

int ag_pt_on_Bez(ag_spline* Bez, const double* P, double* t, double eps2)
{
    if (!Bez || !P || !t || Bez->m < 1 || Bez->m > AG_SPLINE_MAX_DEGREE || !Bez->node0 || !Bez->noden ||
        !Bez->node0->t || !Bez->noden->t)
        return 0;
    const int dim = Bez->dim, n = Bez->m;
    agWorkVector<16> work(4 * dim);
    if (!work.data())
        return 0;
    double* S = work.data();
    double* E = S + dim;
    double* d = E + dim;
    double* X = d + dim;
    const double t0 = *Bez->node0->t, t1 = *Bez->noden->t;
    ag_set_pt_soe_bs(Bez, 0, S);
    ag_set_pt_soe_bs(Bez, 1, E);
    ag_V_AmB(E, S, d, dim);
    // A closed span has no chord: the direction to its farthest control point serves (any
    // direction does; the point's parameter is a zero of the projection on it).
    double g[AG_SPLINE_MAX_DEGREE + 1], w[AG_SPLINE_MAX_DEGREE + 1];
    double farthest = 0.0;
    const ag_cnode* p = Bez->node0;
    for (int i = 0; i <= n; ++i, p = p->next) {
        if (!p || !p->Pw)
            return 0;
        w[i] = ptOnRealPoint(Bez, p->Pw, X);
        const double d2 = ag_v_dist2(X, S, dim);
        if (d2 > farthest && !(ag_v_len2(d, dim) > AG_tol_mach * d2)) {
            farthest = d2;
            ag_V_AmB(X, S, E, dim);
        }
    }
    if (farthest > 0.0)
        ag_V_copy(E, d, dim);
    if (!(ag_v_len2(d, dim) > 0.0)) {
        // Every control point at the start: the span is a point.
        if (!ptOnAt(Bez, t0, P, eps2, X))
            return 0;
        *t = t0;
        return 1;
    }
    p = Bez->node0;
    double scale = 0.0;
    const double Pd = ag_v_dot(P, d, dim);
    for (int i = 0; i <= n; ++i, p = p->next) {
        ptOnRealPoint(Bez, p->Pw, X);
        g[i] = (Pd - ag_v_dot(X, d, dim)) * (Bez->rat != 0 ? w[i] : 1.0);
        scale = std::max(scale, std::abs(g[i]));
    }
    // The zero finder's signs have an absolute tolerance: the coefficients go to unit size.
    if (scale > 0.0)
        for (int i = 0; i <= n; ++i)
            g[i] /= scale;
    double zeros[AG_SPLINE_MAX_DEGREE + 2];
    const int count = ag_Bez_zero(g, n, t0, 0, t1, 0, zeros, AG_SPLINE_MAX_DEGREE + 2);
    for (int i = 0; i < count; ++i) {
        *t = zeros[i];
        if (ptOnAt(Bez, zeros[i], P, eps2, X))
            return 1;
    }
    for (int i = 0; i < count; ++i) {
        double u = zeros[i];
        if (ptOnPolish(Bez, P, &u, eps2)) {
            *t = u;
            return 1;
        }
    }
    return 0;
}

int ag_pt_on_bs(ag_spline* bs, const double* P, double* t, double eps, int* status)
{
    if (status)
        *status = 0;
    if (!bs || !P || !t || !bs->node0 || !bs->noden || !bs->node0->t)
        return 0;
    if (bs->m > AG_SPLINE_MAX_DEGREE) {
        if (status)
            *status = 1;
        return 0;
    }
    const int dim = bs->dim;
    const double eps2 = eps * eps;
    if (!ptOnBoxNear(reinterpret_cast<ag_ob*>(bs), P, eps2, dim))
        return 0;
    agWorkVector<16> work(4 * dim);
    if (!work.data())
        return 0;
    double* X = work.data();
    double* boxWork = X + dim;
    ag_cnode* const saved = bs->node;
    const bool atStart = ag_set_pt_soe_bs(bs, 0, X) == 0 && ag_v_dist2(X, P, dim) <= eps2;
    bs->node = saved;
    if (atStart) {
        *t = *bs->node0->t;
        return 1;
    }
    int found = 0;
    ag_conic_sp pro{};
    ptOnEachSpan(bs, P, eps2, boxWork, [&](ag_cnode* node, ag_spline* Bez) {
        ag_set_pt_soe_bs(Bez, 1, X);
        if (ag_v_dist2(X, P, dim) <= eps2) {
            *t = *node->next->t;
            found = 1;
        } else if (ptOnBoxNear(reinterpret_cast<ag_ob*>(Bez), P, eps2, dim)) {
            if (Bez->m == 2) {
                // The store hands the same record out again: the properties are this span's only.
                pro.bs = nullptr;
                int conicStatus = 0;
                found = ag_pt_on_conic(Bez, &pro, P, t, eps, &conicStatus);
                if (conicStatus == 1 && status)
                    *status = 1;
            } else if (Bez->m == 1) {
                found = ag_pt_on_line(Bez, P, t, eps);
            } else {
                found = ag_pt_on_Bez(Bez, P, t, eps2);
            }
        }
        return found != 0;
    });
    return found;
}

int ag_pt_on_Bez_eps(const double* P, ag_spline* Bez, double eps, ag_pocd* record)
{
    if (!record)
        return 0;
    record->end_on = 0;
    record->foot_on = 0;
    const double tol = std::max(AG_tol_dist, eps);
    ag_bez_clspt c{};
    if (!ag_cls_pt_on_Bez_eps(P, Bez, &c))
        return 0;
    record->end_t = c.end_t;
    ag_V_copy(c.end_P, record->end_pt, 3);
    record->end_dist = c.end_dist;
    record->end_on = c.end_dist < tol ? 1 : 0;
    record->foot_on = c.found;
    if (c.found) {
        record->foot_t = c.t;
        ag_V_copy(c.P, record->foot_pt, 3);
        record->foot_dist = c.dist;
        if (c.dist < tol)
            return 1;
    }
    return record->end_on;
}

int ag_pt_on_bs_eps(const double* P, ag_spline* bs, double eps, ag_pocd* record)
{
    if (!record)
        return 0;
    record->end_on = 0;
    record->foot_on = 0;
    if (!P || !bs || !bs->node0 || !bs->noden || bs->m > AG_SPLINE_MAX_DEGREE || bs->dim < 1 || bs->dim > 3)
        return 0;
    const int dim = bs->dim;
    const double tol = std::max(AG_tol_dist, eps);
    const double tol2 = tol * tol;
    if (!ptOnBoxNear(reinterpret_cast<ag_ob*>(bs), P, tol2, dim))
        return 0;
    double boxWork[9];
    int answer = 0;
    bool haveEnd = false, haveFoot = false;
    ptOnEachSpan(bs, P, tol2, boxWork, [&](ag_cnode*, ag_spline* Bez) {
        if (!ptOnBoxNear(reinterpret_cast<ag_ob*>(Bez), P, tol2, dim))
            return false;
        ag_pocd span{};
        answer |= ag_pt_on_Bez_eps(P, Bez, tol, &span);
        if (!haveEnd || span.end_dist < record->end_dist) {
            ptOnCopyEnd(span, record);
            haveEnd = true;
        }
        if (span.foot_on && (!haveFoot || span.foot_dist < record->foot_dist)) {
            ptOnCopyFoot(span, record);
            haveFoot = true;
        }
        return false;
    });
    return answer;
}

int ag_pt_on_crv_eps(const double* P, ag_curve* curve, const double* hint, double eps, ag_pocd* record)
{
    if (!record)
        return 0;
    record->end_on = 0;
    record->foot_on = 0;
    if (!P || !curve || !curve->bs0)
        return 0;
    const double tol = std::max(AG_tol_dist, eps);
    if (!ptOnBoxNear(reinterpret_cast<ag_ob*>(curve), P, tol * tol, curve->dim))
        return 0;
    if (hint && ag_find_bs(*hint, curve) == 1 && curve->bs)
        if (const int answer = ag_pt_on_bs_eps(P, curve->bs, eps, record); answer != 0)
            return answer;
    ag_spline* bs = curve->bs0;
    do {
        if (const int answer = ag_pt_on_bs_eps(P, bs, eps, record); answer != 0)
            return answer;
        bs = bs->next;
    } while (bs && bs != curve->bs0);
    return 0;
}
