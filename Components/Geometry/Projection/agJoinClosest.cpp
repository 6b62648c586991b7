// Closest points near a known parameter: curves, surfaces and the edge-to-pedge map of tedges.

#include "Projection/agJoinClosest.h"

#include "Projection/agClosest.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agTedge.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

// Counts how the local searches started by rma_clspt_crv ended, indexed by joinEnding. Direct
// calls of rma_clspt_crv_local are not counted here.
long rma__clspt_local_endings[6] = {};
// Element 0 counts the halving phases entered and element 1 the Brent phases.
long rma__clspt_phases[2] = {};
long rma__clspt_global_searches = 0;

namespace {

ag_ob* joinOb(void* p) { return static_cast<ag_ob*>(p); }

// Points and derivatives are kept in fixed arrays of this size, so joinLocal refuses objects of a
// higher dimension before it evaluates anything.
constexpr int kJoinMaxDim = 16;

// The breakpoints of a curve and the span the iteration stands on.
struct JoinSpans {
    // Points into the work vector of joinLocal, so it is valid only as long as that call runs.
    const double* k = nullptr;
    int n = 0; // breakpoints: k[0] .. k[n - 1]
    int j = 0; // current span [k[j], k[j + 1]]
    // e is the parameter step below which the iteration counts as settled, scaled to the span's
    // length. mid decides from which side the derivative is taken.
    double e = 0.0, mid = 0.0;

    double lo() const { return k[0]; }
    double hi() const { return k[n - 1]; }
    void select(int span)
    {
        j = span;
        e = (k[j + 1] - k[j]) * AG_tol_machsqrt;
        mid = 0.5 * (k[j] + k[j + 1]);
    }
    // The first span of positive length after (dir 1) or before (dir -1) span j; -1 when none.
    int neighbour(int dir) const
    {
        // Spans are numbered 0 to n - 2. With breakpoints 0, 1, 1, 2 the step up from span 0 skips
        // the empty span 1 and gives span 2.
        for (int i = j + dir; i >= 0 && i < n - 1; i += dir)
            if (k[i + 1] > k[i])
                return i;
        return -1;
    }
    // The span holding t (zero-length spans skipped; t at the end in the last span).
    int holding(double t) const
    {
        // Remembers the last span of positive length, which is the answer when t is not below any
        // span's end. A t on an inner breakpoint goes to the span above it: with 0, 1, 1, 2 the
        // value 1 gives span 2.
        int last = -1;
        for (int i = 0; i < n - 1; ++i) {
            if (!(k[i + 1] > k[i]))
                continue;
            last = i;
            if (t < k[i + 1])
                return i;
        }
        return last;
    }
};

struct JoinCurve {
    ag_ob* ob;
    const double* P;
    int dim;

    // E and D at t; the derivative from below when below is set. False on failure.
    bool eval(double t, bool below, double* E, double* D) const
    {
        // At a breakpoint the two sides can have different derivatives, so the caller says which
        // side it is working on.
        const int r = below ? ag_evalb1_1(t, ob, E, D) : ag_eval1_1(t, ob, E, D);
        return r >= 0;
    }
    double dist2(double t, bool& ok) const
    {
        double E[kJoinMaxDim];
        // The 0.0 returned on failure would look like a perfect hit, so ok has to be tested before
        // the value is used.
        ok = ag_eval1_0(t, ob, E) >= 0;
        return ok ? ag_v_dist2(E, P, dim) : 0.0;
    }
};

// Brent's minimisation of the squared distance on [lo, hi] from x = m (fm its value).
int joinBrent(const JoinCurve& c, double lo, double hi, double m, double fm, int limit, double* t)
{
    ++rma__clspt_phases[1];
    // The golden section fraction, (3 - sqrt 5) / 2.
    const double golden = 0.381966;
    const double sq = AG_tol_machsqrt;
    // The fixed part of the tolerance. It keeps tol1 above zero when x is at or near 0, as long as
    // the interval has a length.
    const double t1 = sq * (std::fabs(hi - lo) + std::fabs(m));
    double a = lo, b = hi;
    // x is the best parameter so far, w the second best and v the former w. All three start at m,
    // so the first parabola has no spread and the first step is a golden one.
    double x = m, w = m, v = m, fx = fm, fw = fm, fv = fm;
    double d = 0.0, e = 0.0;
    for (int it = 0; it < limit; ++it) {
        const double xm = 0.5 * (a + b);
        const double tol1 = sq * std::fabs(x) + t1;
        const double tol2 = 2.0 * tol1;
        // True only when both ends of [a, b] lie within tol2 of x, so no further step could move x
        // by a meaningful amount.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            *t = x;
            return RMA_CLSPT_SETTLED;
        }
        bool golden_step = true;
        if (std::fabs(e) > tol1) {
            // The minimum of the parabola through x, w and v lies at x + p / q. The sign is moved
            // into p so that q is not negative and the tests below can multiply by it instead of
            // dividing.
            double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            // The parabola is used only when its step is less than half the step before last and
            // lands inside (a, b). Written as a negation, the test also keeps q = 0 from reaching
            // the division.
            if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
                d = p / q;
                const double u = x + d;
                // A point almost on an end of the interval tells little, so the step becomes tol1
                // towards the middle.
                if (u - a < tol2 || b - u < tol2)
                    d = xm - x >= 0.0 ? tol1 : -tol1;
                golden_step = false;
            }
        }
        if (golden_step) {
            // The golden step goes into the longer part. With [0, 1] and x = 0.25 the part above
            // is 0.75 long, d is about 0.286 and the next trial is at about 0.536.
            e = x >= xm ? a - x : b - x;
            d = golden * e;
        }
        // Trials closer than tol1 to x are pushed out to that distance, since the squared
        // distances would differ by little more than rounding.
        const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0.0 ? tol1 : -tol1);
        bool ok = false;
        const double fu = c.dist2(u, ok);
        if (!ok) {
            *t = x;
            return RMA_CLSPT_FAILED;
        }
        // The trial is at least as good, so the old x becomes an end of the interval and the three
        // points move down one place. This keeps x inside [a, b] as the best point.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            // The trial is worse, so it becomes the end on its own side, and x stays.
            if (u < x)
                a = u;
            else
                b = u;
            // The equalities cover the first steps, when w or v still coincides with x or with
            // each other and has to be replaced whatever its value.
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    *t = x;
    return RMA_CLSPT_BRENT_LIMIT;
}

// The halving phase between two parameters whose squared distances are known.
int joinHalve(const JoinCurve& c, double ta, double da, double tb, double db, int limit, double* t)
{
    ++rma__clspt_phases[0];
    // The two parameters come in the order they were visited, so they are sorted together with
    // their distances.
    const double lo = std::min(ta, tb), hi = std::max(ta, tb);
    const double dlo = ta < tb ? da : db, dhi = ta < tb ? db : da;
    double m = 0.5 * (lo + hi);
    double E[kJoinMaxDim], D[kJoinMaxDim];
    for (int probe = 0; probe < limit; ++probe) {
        if (!c.eval(m, false, E, D)) {
            *t = m;
            return RMA_CLSPT_FAILED;
        }
        const double dm = ag_v_dist2(E, c.P, c.dim);
        // A middle lower than both ends encloses a minimum, which is what joinBrent needs to start
        // from.
        if (dm < dlo && dm < dhi)
            return joinBrent(c, lo, hi, m, dm, limit, t);
        // The sign of (P - E) . D tells on which side the distance falls. Only the probe moves,
        // while lo and hi stay: in [0, 1] two negative signs give 0.5, 0.25, 0.125.
        m = ag_v_difdot(c.P, E, D, c.dim) < 0.0 ? 0.5 * (m + lo) : 0.5 * (m + hi);
    }
    *t = m;
    return RMA_CLSPT_HALVING_LIMIT;
}

int joinLocal(ag_ob* ob, const double* P, int limit, double* t)
{
    const int dim = ag_dim(ob);
    // The upper bound protects the fixed arrays E and D, which are filled by the evaluations
    // below.
    if (dim < 2 || dim > kJoinMaxDim)
        return RMA_CLSPT_FAILED;
    const int spans = ag_span_count(ob);
    if (spans < 1)
        return RMA_CLSPT_FAILED;
    agWorkVector<64> breaks(spans + 2);
    if (!breaks.data())
        return RMA_CLSPT_FAILED;
    JoinSpans s;
    s.k = breaks.data();
    s.n = ag_span_vector(ob, breaks.data());
    // Rejects a breakpoint count that does not fit the work vector and a domain without length, so
    // at least one span of positive length exists for holding.
    if (s.n < 2 || s.n > spans + 2 || !(s.hi() > s.lo()))
        return RMA_CLSPT_FAILED;
    const JoinCurve c{ob, P, dim};
    // A start outside the domain is moved to its nearer end instead of being refused.
    double x = std::clamp(*t, s.lo(), s.hi());
    s.select(s.holding(x));
    double E[kJoinMaxDim], D[kJoinMaxDim];
    double prevT = x, prevD = 0.0;
    int firstSign = 0;
    for (int step = 0; step < limit; ++step) {
        *t = x;
        // In the upper half of the span the derivative is taken from below, so that x on the
        // span's upper breakpoint uses this span's curve and not the next one's. For [0, 1], x = 1
        // is taken from below and x = 0 from above.
        if (!c.eval(x, x > s.mid, E, D))
            return RMA_CLSPT_FAILED;
        const double dd = ag_v_len2(D, dim);
        // Written as a negation so that a NaN is caught along with zero; the division below needs
        // a positive value.
        if (!(dd > 0.0))
            return RMA_CLSPT_ZERO_DERIVATIVE;
        // The step to the foot of P on the tangent. For the line (2t, 0), P = (3, 1) and t = 0 it
        // is (3 * 2) / 4 = 1.5, and the line's point there, (3, 0), is the exact foot.
        const double step_s = ag_v_difdot(P, E, D, dim) / dd;
        if (std::fabs(step_s) <= s.e)
            return RMA_CLSPT_SETTLED;
        // At an end of the domain with the step pointing outwards, the end itself is the nearest
        // point in reach.
        if ((x == s.lo() && step_s < 0.0) || (x == s.hi() && step_s > 0.0))
            return RMA_CLSPT_SETTLED;
        const double d = ag_v_dist2(E, P, dim);
        const int sign = step_s > 0.0 ? 1 : -1;
        // A greater distance or a change of direction means that the last step went past a
        // minimum. The last two parameters then enclose the stretch to search, and joinHalve takes
        // over.
        if (step == 0)
            firstSign = sign;
        else if (d > prevD || sign != firstSign)
            return joinHalve(c, prevT, prevD, x, d, limit, t);
        prevT = x;
        prevD = d;
        double next = x + step_s;
        // One step enters at most the neighbouring span and stops at its far end, because the
        // tangent says little about spans further on. With breakpoints 0, 1, 2, 3 a step from 0.5
        // to 2.9 is cut to 2 in span 1.
        if (next > s.k[s.j + 1]) {
            const int span = s.neighbour(1);
            if (span < 0) {
                // There is no span beyond, so x goes to the domain's end. If the next step still
                // points outwards, the test above settles there.
                next = s.hi();
            } else {
                next = std::min(next, s.k[span + 1]);
                s.select(span);
            }
        } else if (next < s.k[s.j]) {
            const int span = s.neighbour(-1);
            if (span < 0) {
                next = s.lo();
            } else {
                next = std::max(next, s.k[span]);
                s.select(span);
            }
        }
        x = next;
    }
    *t = x;
    return RMA_CLSPT_NEWTON_LIMIT;
}

// Maps a status to its place in the counters: 1 gives 0, 0 gives 1, -1 gives 2. The clamp keeps
// any other value inside the table of six.
int joinEnding(int status) { return std::clamp(1 - status, 0, 5); }

} // namespace

int rma_clspt_crv_local(ag_ob* curve, const double* point, int limit, double* t)
{
    if (!curve || !point || !t)
        return RMA_CLSPT_FAILED;
    // *t is the start on input. Arguments refused before the first step leave it alone; after that
    // it holds the last parameter reached, even when the search did not settle.
    return joinLocal(curve, point, limit, t);
}

int rma_clspt_crv(ag_ob* curve, const double* point, int limit, double* t)
{
    if (!curve || !point || !t)
        return -1;
    const int id = ag_id_object(curve);
    if (id == 0)
        return -1;
    ag_spline* bs = id == AG_SPLINE_ID ? reinterpret_cast<ag_spline*>(curve) : nullptr;
    ag_curve* crv = id == AG_CURVE_ID ? reinterpret_cast<ag_curve*>(curve) : nullptr;
    bool negate = false;
    if (id == AG_TEDGE_ID) {
        auto* te = reinterpret_cast<AG_TEDGE*>(curve);
        crv = ag_edge_of_te(te);
        if (!crv)
            return -1;
        // With revedge at 1 the tedge runs against its edge and its parameter is the negated edge
        // parameter. The local search works on the tedge itself, so only the global result has to
        // be negated.
        negate = te->revedge == 1;
    }
    const bool closed = bs ? ag_get_form_bs(bs) > 0 : crv ? ag_get_form_crv(crv) > 0
                                                          : false;
    const double t0 = *t;
    double found = t0;
    bool settled = false;
    if (limit != 0) {
        // The local search gets at least 5 steps, even for a smaller or negative limit. A limit of
        // 0 skips it and goes straight to the global search.
        const int status = joinLocal(curve, point, std::max(limit, 5), &found);
        ++rma__clspt_local_endings[joinEnding(status)];
        settled = status == RMA_CLSPT_SETTLED;
    }
    if (!settled) {
        ++rma__clspt_global_searches;
        int flag = 0;
        // The local result is dropped unless it settled, and the global search begins again from
        // the caller's start. The error codes below also tell whether a local search came first:
        // -2, -3 or -4 after one, -5 or -6 without.
        found = t0;
        if (bs) {
            if (!ag_cls_pt_bs(bs, point, &found, &flag))
                return limit != 0 ? -2 : -5;
        } else if (crv) {
            if (!ag_cls_pt_crv(crv, point, &found, &flag))
                return limit != 0 ? -3 : -6;
            if (negate)
                found = -found;
        } else {
            return limit != 0 ? -4 : -6;
        }
    }
    // A point at the seam of a closed curve keeps the parameter on the side of the start.
    double d[2];
    if (limit != 0 && closed && ag_domain(curve, d) >= 0) {
        const double length = d[1] - d[0];
        const double near = std::max(1.0, length) * AG_tol_knot;
        // A move of more than 0.6 of the domain is taken as a jump across the seam. On [0, 1] with
        // start 0.95 and result 0, the move is 0.95 and the result lies at the lower end, so 1 is
        // returned, the same point on the start's side.
        if (std::fabs(found - t0) > 0.6 * length) {
            if (std::fabs(found - d[0]) <= near)
                found = d[1];
            else if (std::fabs(found - d[1]) <= near)
                found = d[0];
        }
    }
    *t = found;
    return 0;
}

// ---- Surfaces.

int rma_srf_search_foot(rma_srf_search* search, const double* point, double* uv)
{
    double Q[3];
    // The foot point itself is not needed, so Q is dropped and only uv is kept.
    return ag_cls_pt_srf_uv(search->srf, point, &uv[0], &uv[1], Q, -1.0);
}

int rma_srf_search_patches(rma_srf_search* search, const double* point, double* uv)
{
    int err = 0;
    return ag_cls_pt_srf(search->srf, point, uv, &err);
}

rma_srf_search rma_srf_search_of(ag_surface* srf) { return {&rma_srf_search_foot, &rma_srf_search_patches, srf}; }

int rma_clspt_srf_guts(rma_srf_search* search, const double* point, int limit, double* uv)
{
    if (!search || !search->srf || !point || !uv)
        return -1;
    ag_surface* srf = search->srf;
    double d[4];
    if (ag_domain(joinOb(srf), d) < 0)
        return -1;
    // The domain of a surface comes as both lower bounds followed by both upper bounds, not as one
    // pair for each direction.
    const double umin = d[0], vmin = d[1], umax = d[2], vmax = d[3];
    bool found = false;
    // Only zero or nonzero matters for limit here: zero means the global search alone, anything
    // else tries the local search first.
    if (limit == 0) {
        found = search->global && search->global(search, point, uv) != 0;
    } else {
        const double start[2] = {uv[0], uv[1]};
        const int formu = srf->formu, formv = srf->formv;
        // The forms are set to 0 so that the local search treats the surface as open. They are put
        // back straight after it, before the global search runs and whether or not the local one
        // found anything.
        srf->formu = 0;
        srf->formv = 0;
        found = search->local && search->local(search, point, uv) != 0;
        srf->formu = formu;
        srf->formv = formv;
        if (!found)
            found = search->global && search->global(search, point, uv) != 0;
        if (found) {
            const int forms[2] = {formu, formv};
            const double lo[2] = {umin, vmin}, hi[2] = {umax, vmax};
            for (int k = 0; k < 2; ++k) {
                const double extent = hi[k] - lo[k];
                // The seam rule of curves applied to each direction, for closed ones only. With u
                // in [0, 4], start 3.9 and result 0.02, the move 3.88 exceeds 2.4 and 0.02 is
                // within 0.04 of the lower end, so u becomes 4.
                if (forms[k] == 0 || !(std::fabs(uv[k] - start[k]) > 0.6 * extent))
                    continue;
                if (std::fabs(uv[k] - lo[k]) <= 0.01 * extent)
                    uv[k] = hi[k];
                else if (std::fabs(uv[k] - hi[k]) <= 0.01 * extent)
                    uv[k] = lo[k];
            }
        }
    }
    if (!found)
        return -1;
    // These distances scale with the length of each direction, while the pole tests further down
    // use AG_tol_knot as it is.
    const double tolU = AG_tol_knot * (umax - umin), tolV = AG_tol_knot * (vmax - vmin);
    if (std::fabs(uv[0] - umin) <= tolU)
        uv[0] = umin;
    else if (std::fabs(uv[1] - vmin) <= tolV)
        uv[1] = vmin;
    if (std::fabs(uv[0] - umax) <= tolU)
        uv[0] = umax;
    else if (std::fabs(uv[1] - vmax) <= tolV)
        uv[1] = vmax;
    // A pole flag of 1 marks the lower side of its direction, 2 the upper side and 3 both. The
    // answer names the collapsed side hit: 1 for u at its minimum, 2 for v at its maximum, 3 for u
    // at its maximum, 4 for v at its minimum. In a corner the first match wins.
    const int pu = srf->poleu, pv = srf->polev;
    if (pu == 0 && pv == 0)
        return 0;
    const double tol = AG_tol_knot;
    if ((pu == 1 || pu == 3) && std::fabs(uv[0] - umin) <= tol)
        return 1;
    if ((pv == 2 || pv == 3) && std::fabs(uv[1] - vmax) <= tol)
        return 2;
    if ((pu == 2 || pu == 3) && std::fabs(uv[0] - umax) <= tol)
        return 3;
    if ((pv == 1 || pv == 3) && std::fabs(uv[1] - vmin) <= tol)
        return 4;
    return 0;
}

// ---- Edge parameter to pedge parameter.

namespace {

// The pedge parameter of one side (te) for the edge point P at edge parameter t.
int joinPedgeT(AG_TEDGE* side, double t, const double* P, double* out)
{
    AG_FACE* face = ag_face_of_te(side);
    ag_curve* pedge = side->pedge;
    if (!side->owner || !face || !face->srf || !pedge)
        return -1;
    ag_surface* srf = face->srf;
    // A side that runs against the edge uses the negated parameter, so t = 0.3 becomes -0.3 on it.
    const double start = side->revedge == 1 ? -t : t;
    double pe[2];
    if (ag_eval1_0(start, joinOb(pedge), pe) < 0)
        return -1;
    // The pedge's own point at that parameter is the start of the surface search, which keeps the
    // result near this side when the surface passes P more than once.
    double uv[2] = {pe[0], pe[1]};
    rma_srf_search search = rma_srf_search_of(srf);
    const int code = rma_clspt_srf_guts(&search, P, 40, uv);
    if (code < 0)
        return -1;
    // Along a collapsed side the surface parameter is meaningless: the pedge's own value stays.
    if (code == 1 || code == 3)
        uv[1] = pe[1];
    else if (code == 2 || code == 4)
        uv[0] = pe[0];
    double s = start;
    // uv is a point in the surface's parameter plane, and this finds the pedge parameter nearest
    // to it, starting from the edge's parameter.
    int r = rma_clspt_crv(joinOb(pedge), uv, 40, &s);
    if (r == 0) {
        double at[2], S[3];
        // The result is tested in space: the surface point at the pedge's (u, v) must lie within
        // the side's combined tolerances of P, and never more tightly than AG_tol_dist. The
        // tolerance is squared because ag_q_dist2 is given its square.
        const double tol = std::max(AG_tol_dist, side->e_tol + side->pe_tol);
        if (ag_eval1_0(s, joinOb(pedge), at) < 0 || ag_eval_srf_0(at[0], at[1], srf, S) < 0 ||
            !ag_q_dist2(S, P, tol * tol, 3))
            r = 1;
    }
    // Reached when the near search failed or missed P in space. With limit 0 the search is global
    // and makes no seam shift, and its result is taken without the test in space.
    if (r != 0) {
        s = start;
        if (rma_clspt_crv(joinOb(pedge), uv, 0, &s) != 0)
            return -1;
    }
    *out = s;
    return 0;
}

} // namespace

int rma_pedge_t_at_edge_t(AG_TEDGE* te, double t, double* pt, double* ptTwin)
{
    if (!te)
        return -1;
    ag_curve* edge = ag_edge_of_te(te);
    // Without an edge there is no point to evaluate, so t itself is the parameter handed back for
    // te.
    if (!edge) {
        if (pt)
            *pt = t;
        if (ptTwin) {
            *ptTwin = -t;
            return -1;
        }
        return 0;
    }
    double P[3];
    // P has room for three doubles, so the dimension is tested before the edge is evaluated into
    // it.
    if (ag_dim(joinOb(edge)) != 3 || ag_eval1_0(t, joinOb(edge), P) < 0)
        return -1;
    double s = 0.0;
    if (joinPedgeT(te, t, P, &s) != 0)
        return -1;
    if (pt)
        *pt = s;
    // A missing twin is not an error: the answer is 0 and *ptTwin is left unwritten.
    if (!ptTwin || !te->twin)
        return 0;
    // The twin gets the same t and P, as joinPedgeT works out the sign from the twin's own
    // revedge. If this fails, *pt has already been written although the answer is -1.
    if (joinPedgeT(te->twin, t, P, &s) != 0)
        return -1;
    *ptTwin = s;
    return 0;
}
