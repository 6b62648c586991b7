// Evaluation of B-spline surface patches (de Boor across the patch in u, then in v, with the
// homogeneous quotient rule at every order), the plane shortcut, the patch placement of the class
// evaluation, and the iso-curves at a fixed u or v.

#include "agSurface.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// The coefficients of one span's evaluation at t, shared by every row evaluated there: de Boor's
// ratios alpha(r, j) and the differencing factors f(r, j) (r = 1..m, at r * (m + 1) + j) of the
// window's knots, mirrored when t lies nearer the span's end. coefs: 2 (m + 1)^2 doubles.
struct srfSpanCoefs {
    double* alpha;
    double* factor;
    bool mirrored;
    bool ready;
};

// Fills the coefficients for orders up to maxOrder; knots: the 2m knots of the span's window in
// natural order (knots[m - 1] and knots[m] bound the span).
void srfSpanPrepare(double t, int m, int maxOrder, const double* knots, srfSpanCoefs* c)
{
    c->mirrored = t - knots[m - 1] > knots[m] - t;
    auto u = [&](int i) { return c->mirrored ? knots[2 * m - 1 - i] : knots[i]; };
    for (int r = 1; r <= m; ++r)
        for (int j = 0; j <= m - r; ++j) {
            const double a = u(j + r - 1);
            const double b = u(j + m);
            c->alpha[r * (m + 1) + j] = std::abs(b - a) >= AG_tol_knot2 ? (t - a) / (b - a) : 1.0;
        }
    const int differenced = std::min(maxOrder, m);
    for (int r = 1; r <= differenced; ++r)
        for (int j = differenced; j >= r; --j) {
            const double d = u(j + m - r) - t;
            c->factor[r * (m + 1) + j] = std::abs(d) >= AG_tol_knot2 ? (m + 1 - r) / d : 0.0;
        }
    c->ready = true;
}

// One span of degree m across: rows holds the m + 1 control points (len doubles each, the
// caller's order). De Boor runs from the span end farther from t, in place; deriv[k] then points
// at the k-th derivative for k = 0 .. min(order, m), order not above the prepared one. Written out
// for 3 and 4 values per point (Len), any other count at run time (Len 0).
template <int Len>
void srfEvalSpan1Len(int m, int order, double* const* rows, int count, double** deriv, const srfSpanCoefs& c)
{
    const int len = Len > 0 ? Len : count;
    for (int j = 0; j <= m; ++j)
        deriv[j] = rows[c.mirrored ? m - j : j];
    double** R = deriv;
    for (int r = 1; r <= m; ++r)
        for (int j = 0; j <= m - r; ++j) {
            const double alpha = c.alpha[r * (m + 1) + j];
            double* rj = R[j];
            const double* rj1 = R[j + 1];
            for (int k = 0; k < len; ++k)
                rj[k] = (1.0 - alpha) * rj[k] + alpha * rj1[k];
        }
    const int differenced = std::min(order, m);
    for (int r = 1; r <= differenced; ++r)
        for (int j = differenced; j >= r; --j) {
            const double f = c.factor[r * (m + 1) + j];
            double* rj = R[j];
            const double* rj1 = R[j - 1];
            for (int k = 0; k < len; ++k)
                rj[k] = (rj[k] - rj1[k]) * f;
        }
}

void srfEvalSpan1(int m, int order, double* const* rows, int len, double** deriv, const srfSpanCoefs& c)
{
    switch (len) {
    case 3:
        srfEvalSpan1Len<3>(m, order, rows, len, deriv, c);
        break;
    case 4:
        srfEvalSpan1Len<4>(m, order, rows, len, deriv, c);
        break;
    default:
        srfEvalSpan1Len<0>(m, order, rows, len, deriv, c);
        break;
    }
}

// The evaluator's own copy of n doubles, inlined in its loops.
inline void srfCopy(const double* from, double* to, int n)
{
    for (int k = 0; k < n; ++k)
        to[k] = from[k];
}

// Loads a control point as a homogeneous one (a non-homogeneous rational point's coordinates
// multiplied by its weight); other points are copied as stored.
void srfLoadPoint(const ag_surface* srf, const double* Pw, double* out, int len)
{
    if ((srf->ratu > 0 || srf->ratv > 0) && srf->ratu >= 0 && srf->ratv >= 0) {
        const double w = Pw[srf->dim];
        for (int k = 0; k < srf->dim; ++k)
            out[k] = Pw[k] * w;
        out[srf->dim] = w;
    } else {
        srfCopy(Pw, out, len);
    }
}

// The 2m knot values of the window around node along one direction (m - 1 before it to m after
// it); false when the grid runs short.
bool srfLoadKnots(const ag_snode* node, int m, bool alongU, double* knots)
{
    return ag__srf_knot_window(node, m, alongU, [knots](int i, const double* k) { knots[i] = *k; });
}

} // namespace

int ag_eval_bisp(double u, double v, int nu, int nv, ag_surface* srf, double** result)
{
    if (!srf || !result || nu < 0 || nv < 0)
        return -1;
    // A surface whose pre-computed patch data bring an evaluator is evaluated by it.
    if (ag_srf_prc* record = ag_get_srf_prc(srf); record && record->ops && record->ops->eval)
        return ag_eval_srf_prc(u, v, nu, nv, srf, result);
    const ag_snode* E = srf->node;
    if (!E || !E->unext || !E->vnext || srf->dim < 1)
        return -1;
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    const bool rational = len > dim;
    const int D = std::max(nu, nv);
    const int ou = std::min(nu, mu);
    const int width = std::max(mu, mv) + 1;
    // Control points (mu + 1)(mv + 1), u derivatives (ou + 1)(mv + 1), partials (nu + 1)(nv + 1),
    // converted partials (nu + 1)(nv + 1), window knots, pointers.
    const int gridDoubles = (mu + 1) * (mv + 1) * len;
    const int duDoubles = (ou + 1) * (mv + 1) * len;
    const int aDoubles = (nu + 1) * (nv + 1) * len;
    const int kn = 2 * std::max(mu, mv);
    const int cu = 2 * (mu + 1) * (mu + 1), cv = 2 * (mv + 1) * (mv + 1);
    agWorkVector<1024> work(gridDoubles + duDoubles + 2 * aDoubles + 2 * kn + cu + cv);
    agWorkArray<double*, 192> pointers(3 * width);
    if (!work.data() || !pointers.data())
        return -1;
    double* G = work.data();
    double* Du = G + gridDoubles;
    double* A = Du + duDoubles;
    double* S = A + aDoubles;
    double* Hu = S + aDoubles;
    double* Hv = Hu + kn;
    srfSpanCoefs coefU{Hv + kn, Hv + kn + cu / 2, false, false};
    srfSpanCoefs coefV{coefU.alpha + cu, coefU.alpha + cu + cv / 2, false, false};
    double** rows = pointers.data();
    double** deriv = rows + width;
    if (!srfLoadKnots(E, mu, true, Hu) || !srfLoadKnots(E, mv, false, Hv))
        return -1;
    auto g = [&](int i, int j) { return G + (j * (mu + 1) + i) * len; };
    auto du = [&](int i, int j) { return Du + (i * (mv + 1) + j) * len; };
    auto a = [&](int i, int j) { return A + (i * (nv + 1) + j) * len; };
    auto s = [&](int i, int j) { return S + (i * (nv + 1) + j) * len; };
    const ag_snode* row = E;
    for (int j = 0; j <= mv; ++j, row = row->vnext) {
        const ag_snode* p = row;
        for (int i = 0; i <= mu; ++i, p = p->unext) {
            if (!p || !p->Pw)
                return -1;
            srfLoadPoint(srf, p->Pw, g(i, j), len);
        }
        if (j < mv && !row->vnext)
            return -1;
    }
    // Across u on every row of the patch, then across v on each u derivative.
    for (int j = 0; j <= mv; ++j) {
        for (int i = 0; i <= mu; ++i)
            rows[i] = g(i, j);
        if (!coefU.ready)
            srfSpanPrepare(u, mu, ou, Hu, &coefU);
        srfEvalSpan1(mu, ou, rows, len, deriv, coefU);
        for (int i = 0; i <= ou; ++i)
            srfCopy(deriv[i], du(i, j), len);
    }
    for (int i = 0; i <= nu; ++i) {
        const int ov = std::min(nv, D - i);
        if (ov < 0)
            continue;
        if (i > mu) {
            for (int j = 0; j <= ov; ++j)
                ag_V_zero(a(i, j), len);
            continue;
        }
        for (int j = 0; j <= mv; ++j)
            rows[j] = du(i, j);
        if (!coefV.ready)
            srfSpanPrepare(v, mv, std::min(nv, D), Hv, &coefV);
        srfEvalSpan1(mv, ov, rows, len, deriv, coefV);
        for (int j = 0; j <= ov; ++j) {
            if (j <= mv)
                srfCopy(deriv[j], a(i, j), len);
            else
                ag_V_zero(a(i, j), len);
        }
    }
    const double* out = A;
    if (rational) {
        const double w = A[dim];
        if (w == 0.0)
            return -1;
        // The quotient rule by rising total order: S(i, j) = (A(i, j) - sum of
        // C(i, a) C(j, b) w(a, b) S(i - a, j - b) over (a, b) != (0, 0)) / w.
        for (int total = 0; total <= nu + nv; ++total)
            for (int j = std::max(0, total - nu); j <= std::min(nv, total); ++j) {
                const int i = total - j;
                if (i > std::min(nu, D - j))
                    continue;
                double* sij = s(i, j);
                ag_V_copy(a(i, j), sij, dim);
                for (int aa = 0; aa <= i; ++aa)
                    for (int bb = 0; bb <= j; ++bb) {
                        if (aa == 0 && bb == 0)
                            continue;
                        const double f = ag_binom(i, aa) * ag_binom(j, bb) * a(aa, bb)[dim];
                        if (f != 0.0)
                            ag_V_meq(f, s(i - aa, j - bb), sij, dim);
                    }
                for (int k = 0; k < dim; ++k)
                    sij[k] /= w;
            }
        out = S;
    }
    int index = 0;
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= std::min(nu, D - j); ++i, ++index)
            if (result[index])
                srfCopy(out + (i * (nv + 1) + j) * len, result[index], dim);
    return 0;
}

int ag_q_pln(const ag_surface* srf)
{
    if (!srf || (srf->stype != AG_PLANE && srf->stype != AG_PLNQUAD) || ag_q_srf_prc(srf))
        return 0;
    return srf->nu == 1 && srf->nv == 1 && srf->mu == 1 && srf->mv == 1 && srf->ratu == 0 && srf->ratv == 0 ? 1 : 0;
}

int ag_eval_pln(double u, double v, ag_surface* srf, double* point)
{
    const ag_snode* n0 = srf ? srf->node0 : nullptr;
    if (!n0 || !n0->unext || !n0->vnext || !n0->unext->vnext || !n0->u || !n0->v || !n0->unext->u ||
        !n0->vnext->v)
        return 0;
    const double du = *n0->unext->u - *n0->u;
    const double dv = *n0->vnext->v - *n0->v;
    if (!(du > 0.0) || !(dv > 0.0))
        return 0;
    const double a = (u - *n0->u) / du;
    const double b = (v - *n0->v) / dv;
    const double* P00 = n0->Pw;
    const double* P10 = n0->unext->Pw;
    const double* P01 = n0->vnext->Pw;
    const double* P11 = n0->unext->vnext->Pw;
    if (!P00 || !P10 || !P01 || !P11)
        return 0;
    if (point)
        for (int k = 0; k < srf->dim; ++k)
            point[k] = a * b * P11[k] + (1 - a) * b * P01[k] + (1 - a) * (1 - b) * P00[k] + a * (1 - b) * P10[k];
    const double t = AG_tol_knot;
    return a >= -t && a <= 1 + t && b >= -t && b <= 1 + t ? 1 : 0;
}

namespace {

// One direction of the class evaluation's patch placement: p moves along that direction within
// its row (column) to the last node of the run whose knot starts the span holding x.
ag_snode* srfPlaceAxis(ag_snode* p, double* x, bool alongU, int below, int form, const ag_surface* srf)
{
    auto knot = [alongU](const ag_snode* n) { return alongU ? n->u : n->v; };
    auto next = [alongU](ag_snode* n) { return alongU ? n->unext : n->vnext; };
    auto prev = [alongU](ag_snode* n) { return alongU ? n->uprev : n->vprev; };
    const double* k0 = knot(srf->node0);
    const double* kn = knot(srf->noden);
    const double lo = *k0, hi = *kn;
    // Into range: not left of node0's knot, not right of the last span's start.
    while (p && knot(p) && *knot(p) < lo && next(p))
        p = next(p);
    while (p && knot(p) && (*knot(p) >= hi || knot(p) == kn) && prev(p))
        p = prev(p);
    while (p && next(p) && knot(next(p)) && knot(next(p)) != kn && *x >= *knot(next(p)))
        p = next(p);
    while (p && knot(p) && *knot(p) > *x && knot(p) != k0 && prev(p))
        p = prev(p);
    while (p && next(p) && knot(next(p)) == knot(p))
        p = next(p);
    if (!p || !knot(p))
        return nullptr;
    if (below && std::abs(*x - *knot(p)) <= (hi - lo) * AG_tol_knot) {
        if (knot(p) == k0) {
            if (form > 0) {
                while (p && next(p) && knot(next(p)) != kn)
                    p = next(p);
                *x += hi - lo;
            }
        } else {
            while (prev(p) && knot(prev(p)) == knot(p))
                p = prev(p);
            if (prev(p))
                p = prev(p);
        }
    }
    return p;
}

} // namespace

int ag__srf_place(ag_surface* srf, double* u, double* v, int side)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u ||
        !srf->noden->v || !std::isfinite(*u) || !std::isfinite(*v))
        return -1;
    if (srf->formu > 0)
        ag_period_shift(*srf->node0->u, *srf->noden->u, u);
    if (srf->formv > 0)
        ag_period_shift(*srf->node0->v, *srf->noden->v, v);
    ag_snode* start = srf->node ? srf->node : srf->node0;
    ag_snode* p = srfPlaceAxis(start, u, true, side == 2 || side == 3, srf->formu, srf);
    if (p)
        p = srfPlaceAxis(p, v, false, side == 3 || side == 4, srf->formv, srf);
    if (!p && start != srf->node0) {
        p = srfPlaceAxis(srf->node0, u, true, side == 2 || side == 3, srf->formu, srf);
        if (p)
            p = srfPlaceAxis(p, v, false, side == 3 || side == 4, srf->formv, srf);
    }
    if (!p || !p->unext || !p->vnext)
        return -1;
    srf->node = p;
    return 0;
}

// ---- Iso-curves ----

ag_spline* ag_bs_srf_u_v(int direction, double x, ag_surface* srf, ag_spline* target)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u ||
        !srf->noden->v || !std::isfinite(x))
        return nullptr;
    const bool uFixed = direction == 0;
    if ((uFixed ? srf->formu : srf->formv) != 0)
        ag_period_shift(uFixed ? *srf->node0->u : *srf->node0->v, uFixed ? *srf->noden->u : *srf->noden->v, &x);
    ag_find_snode(uFixed ? x : *srf->node0->u, uFixed ? *srf->node0->v : x, srf);
    ag_snode* E = srf->node;
    ag_snode* Enext = E ? (uFixed ? E->unext : E->vnext) : nullptr;
    const double* Bk = E ? (uFixed ? E->u : E->v) : nullptr;
    const double* Dk = Enext ? (uFixed ? Enext->u : Enext->v) : nullptr;
    if (!Bk || !Dk)
        return nullptr;
    const double B = *Bk, D = *Dk;
    if (x < B - AG_tol_knot || x > D + AG_tol_knot)
        return nullptr;
    const int p = uFixed ? srf->mu : srf->mv;
    int k = 0;
    bool onD = false;
    if (std::abs(x - B) <= AG_tol_knot) {
        x = B;
        k = ag_mlt_kn_srf(E, uFixed ? 0 : 1);
    } else if (std::abs(x - D) <= AG_tol_knot) {
        x = D;
        k = ag_mlt_kn_srf(Enext, uFixed ? 0 : 1);
        onD = true;
    }
    ag_spline* made = nullptr;
    ag_spline* curve = target;
    if (!curve && !(made = curve = uFixed ? ag_bld_bs_srf_v(srf, 0) : ag_bld_bs_srf_u(srf, 0)))
        return nullptr;
    const int dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    const bool rational = len > dim;
    const int crat = uFixed ? srf->ratv : srf->ratu;
    const int count = uFixed ? srf->mv + srf->nv : srf->mu + srf->nu;
    const int mAcross = p;
    agWorkVector<256> work((mAcross + 1) * len + 2 * mAcross + 2 * (mAcross + 1) * (mAcross + 1) + len);
    agWorkArray<double*, 132> pointers(2 * (mAcross + 1));
    if (!work.data() || !pointers.data()) {
        ag_db_bs(&made);
        return nullptr;
    }
    double* pts = work.data();
    double* knots = pts + (mAcross + 1) * len;
    srfSpanCoefs coefs{knots + 2 * mAcross, knots + 2 * mAcross + (mAcross + 1) * (mAcross + 1), false, false};
    double** rows = pointers.data();
    double** deriv = rows + mAcross + 1;
    for (int i = 0; i <= mAcross; ++i)
        rows[i] = pts + i * len;
    const bool direct = k >= p;
    if (!direct && !srfLoadKnots(E, mAcross, uFixed, knots)) {
        ag_db_bs(&made);
        return nullptr;
    }
    // The first node across of the curve's first control point: along the other direction the
    // curve starts at node0's row (column), which E lies on.
    ag_snode* line = E;
    if (direct && onD)
        line = ag_srf_step(E, uFixed ? p : 0, uFixed ? 0 : p);
    ag_cnode* c = curve->node0;
    for (int r = 0; r < count; ++r) {
        if (!line || !c || !c->Pw) {
            ag_db_bs(&made);
            return nullptr;
        }
        const double* value = nullptr;
        if (direct) {
            if (!line->Pw) {
                ag_db_bs(&made);
                return nullptr;
            }
            srfLoadPoint(srf, line->Pw, pts, len);
            value = pts;
        } else {
            ag_snode* q = line;
            for (int i = 0; i <= mAcross; ++i, q = q ? (uFixed ? q->unext : q->vnext) : nullptr) {
                if (!q || !q->Pw) {
                    ag_db_bs(&made);
                    return nullptr;
                }
                srfLoadPoint(srf, q->Pw, rows[i], len);
            }
            if (!coefs.ready)
                srfSpanPrepare(x, mAcross, 0, knots, &coefs);
            srfEvalSpan1(mAcross, 0, rows, len, deriv, coefs);
            value = deriv[0];
        }
        if (!rational) {
            ag_V_copy(value, c->Pw, dim);
        } else {
            const double w = value[dim];
            const double f = crat < 0 || w == 0.0 ? 1.0 : 1.0 / w;
            for (int i = 0; i < dim; ++i)
                c->Pw[i] = value[i] * f;
            if (crat != 0)
                c->Pw[dim] = w;
        }
        c = c->next;
        line = uFixed ? line->vnext : line->unext;
    }
    curve->node = curve->node0;
    ag_boxdel(reinterpret_cast<ag_ob*>(curve));
    return curve;
}

ag_spline* ag_bs_srf_u(double u, ag_surface* srf, ag_spline* target) { return ag_bs_srf_u_v(0, u, srf, target); }
ag_spline* ag_bs_srf_v(double v, ag_surface* srf, ag_spline* target) { return ag_bs_srf_u_v(1, v, srf, target); }
