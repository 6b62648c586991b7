// Monotone pedges for tessellation: gaps closed, ends snapped, splines cut where u or v turns.

#include "Projection/agBndMono.h"

#include "Intersection/agSingular.h"
#include "agBsArith.h"
#include "agConic.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Joins neighbouring pedges end to start, then cuts their splines into pieces on which u and v
// each keep one direction. ag_tes_pre_bnd makes the joins first, because they move end control
// points, and then passes each tedge to monoPrepare, which repeatedly asks ag_tes_mono_run for the
// end of the first run and divides there. Directions are read from control points, so a span whose
// polygon turns while its curve does not gets extra knots from ag_tes_refine. Knot insertion
// changes the node chain, so ranges still to be refined are carried as parameters, not as node
// pointers.
ag_ob* monoOb(void* p) { return static_cast<ag_ob*>(p); }

constexpr int kMonoFlat = 0, kMonoNone = 2; // directions besides +1 and -1

// (u, v) of a control point in real form.
void monoUv(const ag_spline* bs, const ag_cnode* node, double* uv)
{
    // With rat -1 a node holds x w, y w and w, so the weight is divided out; a zero weight is read
    // as 1 to avoid the division.
    const double w = bs->rat == -1 && node->Pw[2] != 0.0 ? node->Pw[2] : 1.0;
    uv[0] = node->Pw[0] / w;
    uv[1] = node->Pw[1] / w;
}
void monoSetCoord(const ag_spline* bs, ag_cnode* node, int c, double value)
{
    // The inverse of monoUv: with weight 2, setting a coordinate to 3 stores 6 and leaves the
    // weight alone.
    node->Pw[c] = bs->rat == -1 ? value * node->Pw[2] : value;
}

// Steps shorter than AG_tol_knot count as flat, so rounding noise is not taken for a turn.
int monoSign(double d) { return std::fabs(d) < AG_tol_knot ? 0 : (d > 0.0 ? 1 : -1); }

// The direction rules on the coordinate c of n points (stride 2).
int monoFirstDiff(const double* p, int n, int c)
{
    for (int i = 0; i + 1 < n; ++i)
        if (int s = monoSign(p[2 * (i + 1) + c] - p[2 * i + c]))
            return s;
    return 0;
}
int monoEndRule(const double* p, int n, int c)
{
    // Searches backwards, so flat steps at the end are skipped and the last real movement decides.
    for (int i = n - 2; i >= 0; --i)
        if (int s = monoSign(p[2 * (i + 1) + c] - p[2 * i + c]))
            return s;
    return 0;
}
int monoMerged(const double* p, int n, int c)
{
    // The values 0, 1, 1, 3 give +1, because the flat step is ignored; 0, 2, 1 gives kMonoNone.
    int dir = kMonoFlat;
    for (int i = 0; i + 1 < n; ++i) {
        const int s = monoSign(p[2 * (i + 1) + c] - p[2 * i + c]);
        if (s == 0)
            continue;
        if (dir == kMonoFlat)
            dir = s;
        else if (s != dir)
            return kMonoNone;
    }
    return dir;
}
// Flat and mixed both become 0 here, so a caller that must tell them apart has to keep the merged
// value.
int monoAsDir(int merged) { return merged == kMonoNone ? 0 : merged; }

// The m + 1 control points of the span starting at node, in real (u, v).
void monoSpanPoints(const ag_spline* bs, const ag_cnode* node, std::vector<double>& p)
{
    p.assign(2 * (bs->m + 1), 0.0);
    for (int i = 0; i <= bs->m && node; ++i, node = node->next)
        monoUv(bs, node, &p[2 * i]);
}
void monoBezPoints(const ag_spline* bez, std::vector<double>& p) { monoSpanPoints(bez, bez->node0, p); }

// The nodes starting the non-empty spans of the spline, in order.
std::vector<ag_cnode*> monoSpans(const ag_spline* bs)
{
    std::vector<ag_cnode*> spans;
    // Nodes of a multiple knot start no span, whether they share one t or hold equal values. The
    // walk ends at noden, since the nodes after it only carry the remaining control points.
    for (ag_cnode* n = bs->node0; n && n != bs->noden; n = n->next)
        if (n->next && n->t != n->next->t && *n->next->t > *n->t)
            spans.push_back(n);
    return spans;
}

// The span starting at or before the parameter x (the last span starting at or before it).
ag_cnode* monoSpanAt(const ag_spline* bs, double x)
{
    // Stays null when x lies before the first span. A knot value selects the span that starts
    // there, so callers wanting the span that ends at a knot pass a value just below it.
    ag_cnode* found = nullptr;
    for (ag_cnode* n : monoSpans(bs))
        if (*n->t <= x)
            found = n;
    return found;
}

// With positive weights, a polygon that never turns proves the curve does not either. The reverse
// does not hold: false means only that the control points do not show it.
bool monoSpanMonotone(const ag_spline* bs, const ag_cnode* node)
{
    std::vector<double> p;
    monoSpanPoints(bs, node, p);
    return monoMerged(p.data(), bs->m + 1, 0) != kMonoNone && monoMerged(p.data(), bs->m + 1, 1) != kMonoNone;
}

bool monoSnap(ag_spline* bs, ag_cnode* from, ag_cnode* onto)
{
    if (!from || !onto || !from->Pw || !onto->Pw)
        return false;
    double a[2], b[2];
    monoUv(bs, from, a);
    monoUv(bs, onto, b);
    for (int c = 0; c < 2; ++c)
        if (a[c] != b[c] && std::fabs(a[c] - b[c]) < AG_tol_mach10) {
            // At most one coordinate is moved per call, u before v, because the function returns
            // straight after the change.
            monoSetCoord(bs, from, c, b[c]);
            return true;
        }
    return false;
}

ag_cnode* monoLastPoint(const ag_spline* bs)
{
    // The last control point lies m - 1 nodes beyond noden: two further on for a cubic, noden
    // itself for degree 1.
    ag_cnode* n = bs->noden;
    for (int i = 1; n && i < bs->m; ++i)
        n = n->next;
    return n;
}

// Snaps the start (second onto first) or the end (second-to-last onto last) of the spline.
bool monoSnapEnd(ag_spline* bs, bool end)
{
    // For degree 1 the neighbour of one end is the other end, so there is no inner point to move.
    if (bs->m < 2)
        return false;
    if (!end)
        return monoSnap(bs, bs->node0->next, bs->node0);
    ag_cnode* last = monoLastPoint(bs);
    return last && monoSnap(bs, last->prev, last);
}

} // namespace

void ag_tes_snap_cut(ag_spline* bs)
{
    if (!bs)
        return;
    // A moved control point makes the stored box stale, so it is dropped.
    if (bs->m > 1 && monoSnapEnd(bs, false))
        (void)ag_boxdel(monoOb(bs));
    ag_spline* prev = bs->prev;
    // The first spline's prev leads round to the last one (monoLastBs uses this), so prev can be
    // bs itself.
    if (prev && prev != bs && prev->m >= 2 && monoSnapEnd(prev, true))
        (void)ag_boxdel(monoOb(prev));
}

// Turns the span into a quadratic Bezier on 0 to 1, solves for a zero derivative there and maps
// the result back to the span's knots. The node needs a predecessor and two successors with knots.
double ag_tes_quad_ext(int rat, ag_cnode* node, int c, int dir)
{
    const double t0 = *node->prev->t, ta = *node->t, tb = *node->next->t, t3 = *node->next->next->t;
    const ag_cnode* n[3] = {node, node->next, node->next->next};
    // Homogeneous values (x w, w) of the three control points.
    double x[3], w[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = rat != 0 ? n[i]->Pw[2] : 1.0;
        // With rat 1 the node stores x beside w, so the product is formed here; with -1 it is
        // already stored.
        x[i] = rat == 1 ? n[i]->Pw[c] * w[i] : n[i]->Pw[c];
    }
    // Knot insertion at both ends of the span. With even knot spacing the weights are equal, so
    // spline values 0, 2, 0 become Bezier values 1, 2, 1.
    auto blend = [](double p, double q, double a, double b) { return a + b > 0.0 ? (p * a + q * b) / (a + b) : p; };
    const double bx[3] = {blend(x[0], x[1], tb - ta, ta - t0), x[1], blend(x[1], x[2], t3 - tb, tb - ta)};
    const double bw[3] = {blend(w[0], w[1], tb - ta, ta - t0), w[1], blend(w[1], w[2], t3 - tb, tb - ta)};
    double t = 0.0;
    if (rat == 0) {
        // For 1, 2, 1 this is -2, and t = (1 - 2) / -2 = 0.5.
        const double den = bx[0] - 2.0 * bx[1] + bx[2];
        t = den != 0.0 ? (bx[0] - bx[1]) / den : 0.0;
    } else {
        // The numerator of the derivative of x / w: (1-t)^2 A + t (1-t) B + t^2 C.
        const double r0 = bx[0] / bw[0], r1 = bx[1] / bw[1], r2 = bx[2] / bw[2];
        const double A = bw[0] * bw[1] * (r1 - r0), B = bw[0] * bw[2] * (r2 - r0), C = bw[1] * bw[2] * (r2 - r1);
        // Coefficients of a t^2 + b t + A. Equal weights make B = A + C, so a vanishes and the
        // linear branch applies: 1, 2, 1 gives A = 1, b = -2 and again t = 0.5.
        const double a = A - B + C, b = B - 2.0 * A;
        if (std::fabs(a) < AG_tol_mach10) {
            t = b != 0.0 ? -A / b : 0.0;
        } else {
            double roots[2];
            const int k = ag_quad_zero(a, b, A, roots);
            t = k >= 1 ? roots[0] : 0.0;
            if (k == 2 && (dir < 0 || roots[0] < 0.0 || roots[0] > 1.0) && roots[1] >= 0.0 && roots[1] <= 1.0)
                t = roots[1];
        }
    }
    // Keeps the answer inside the span; when no root was found, t is 0 and the span's own start
    // knot is returned.
    t = std::clamp(t, 0.0, 1.0);
    return ta + t * (tb - ta);
}

int ag_tes_refine(ag_cnode* first, ag_cnode* last, ag_spline* bs, int depth, int* err)
{
    if (!first || !last || !bs || !first->t || !last->next || !last->next->t)
        return 0;
    // Each level halves the spans, so this limit stops a stretch that never becomes monotone.
    if (depth >= 32) {
        ag_error(6085, 1, 904, 2, err);
        return -1;
    }
    const double a = *first->t, b = *last->next->t;
    std::vector<double> mids;
    // All midpoints are gathered before the first insertion, so the new halves are not halved
    // again in the same pass.
    for (ag_cnode* n : monoSpans(bs))
        if (*n->t >= a && *n->next->t <= b)
            mids.push_back(0.5 * (*n->t + *n->next->t));
    for (double mid : mids)
        (void)ag_bs_add_knot(mid, 1, bs, AG_tol_knot);
    // Stretches of consecutive spans still not monotone, refined again (collected by value first:
    // refining one inserts nodes).
    std::vector<std::pair<double, double>> stretches;
    for (ag_cnode* n : monoSpans(bs)) {
        if (*n->t < a || *n->next->t > b)
            continue;
        if (!monoSpanMonotone(bs, n)) {
            // Touching spans are merged: failures on [0, 0.5] and [0.5, 1] lead to one deeper call
            // on [0, 1].
            if (!stretches.empty() && stretches.back().second == *n->t)
                stretches.back().second = *n->next->t;
            else
                stretches.emplace_back(*n->t, *n->next->t);
        }
    }
    for (auto [sa, sb] : stretches) {
        ag_cnode* from = monoSpanAt(bs, sa);
        // A value just below sb finds the span ending at sb; sb itself would find the one after
        // it.
        ag_cnode* to = monoSpanAt(bs, std::nextafter(sb, sa));
        int deeper = 0;
        if (from && to && ag_tes_refine(from, to, bs, depth + 1, &deeper) != 0) {
            ag_error(6085, 2, 904, 2, err);
            return -1;
        }
    }
    return 0;
}

namespace {

// The pending refinement range of ag_tes_mono_run, by parameter.
struct MonoPending {
    bool open = false;
    double a = 0.0, b = 0.0;
    // Only the end moves once the range is open. Spans are joined in ascending order and the range
    // is flushed at a span that needs no refinement, so it covers no such span.
    void join(double sa, double sb)
    {
        if (!open) {
            open = true;
            a = sa;
        }
        b = sb;
    }
    // Refines the range (and clears it); false on error.
    bool flush(ag_spline* bs)
    {
        if (!open)
            return true;
        open = false;
        ag_cnode* first = monoSpanAt(bs, a);
        ag_cnode* last = monoSpanAt(bs, std::nextafter(b, a));
        int sub = 0;
        if (first && last && ag_tes_refine(first, last, bs, 0, &sub) != 0)
            return false;
        return true;
    }
};

// Gives the borrowed Bezier back on whichever return leaves ag_tes_mono_run.
struct MonoBez {
    ag_spline* bez = nullptr;
    ~MonoBez()
    {
        if (bez)
            (void)ag_Bez_ret(&bez);
    }
};

// The first zero strictly inside (10 tol, 1 - 10 tol) of coordinate c of the power-basis
// derivative, -1 when none.
double monoDerZero(ag_spline* der, int c)
{
    const int n = der->m;
    agWorkVector<24> coef(n + 1), roots(n + 3);
    if (!coef.data() || !roots.data())
        return -1.0;
    int i = 0;
    for (ag_cnode* node = der->node0; node && i <= n; node = node->next, ++i)
        coef.data()[i] = node->Pw[c];
    const int k = ag_ply_zero(coef.data(), n, 0.0, 1, 1.0, 1, roots.data());
    // A zero at either end of the span is not a turn inside it, so a margin is left out on both
    // sides.
    const double lo = 10.0 * AG_tol_knot, hi = 1.0 - 10.0 * AG_tol_knot;
    for (int j = 0; j < k; ++j)
        if (roots.data()[j] > lo && roots.data()[j] < hi)
            return roots.data()[j];
    return -1.0;
}

} // namespace

// Walks the spans while carrying in run the direction pair with which the last one ended. It stops
// at the first span that starts differently or turns inside, and refines the pending range before
// leaving.
double ag_tes_mono_run(ag_spline* bs, int* err)
{
    const double tol = AG_tol_knot;
    // The list is taken once. Refinement during the walk touches only spans already passed, and
    // the loop relies on the later nodes staying in place.
    const std::vector<ag_cnode*> spans = monoSpans(bs);
    if (spans.empty())
        return bs && bs->noden && bs->noden->t ? *bs->noden->t : 0.0;
    const int m = bs->m;
    const double t0 = *bs->node0->t, tn = *bs->noden->t;
    MonoBez store;
    MonoPending pending;
    std::vector<double> p, q;
    int run[2] = {0, 0};
    auto fail = [&]() {
        // The last knot is returned on failure too, so callers must test err, not the value.
        ag_error(6077, 1, 904, 2, err);
        return tn;
    };
    auto finish = [&](double at) { return pending.flush(bs) ? at : fail(); };
    auto bezier = [&](ag_cnode* span) -> ag_spline* {
        if (!store.bez)
            store.bez = ag_Bez_get(m, bs->rat != 0 ? 1 : 0, AG_BEZIER, 2);
        // The conversion works on the spline's current node, so bs->node is left changed.
        bs->node = span;
        return store.bez && ag_bs_sp_to_Bez(bs, store.bez) ? store.bez : nullptr;
    };
    for (size_t s = 0; s < spans.size(); ++s) {
        ag_cnode* span = spans[s];
        const double ka = *span->t, kb = *span->next->t;
        monoSpanPoints(bs, span, p);
        int start[2];
        int merged[2] = {kMonoFlat, kMonoFlat};
        if (m <= 2) {
            // Up to degree 2 the curve leaves the span's start along the first control leg, so the
            // spline's own points give the direction without a Bezier.
            start[0] = monoFirstDiff(p.data(), m + 1, 0);
            start[1] = monoFirstDiff(p.data(), m + 1, 1);
        } else {
            merged[0] = monoMerged(p.data(), m + 1, 0);
            merged[1] = monoMerged(p.data(), m + 1, 1);
            start[0] = monoAsDir(merged[0]);
            start[1] = monoAsDir(merged[1]);
            // A mixed spline polygon does not settle how the curve starts; the Bezier polygon of
            // the span does.
            if (merged[0] == kMonoNone || merged[1] == kMonoNone) {
                ag_spline* bez = bezier(span);
                if (!bez)
                    return finish(ka);
                monoBezPoints(bez, q);
                start[0] = monoFirstDiff(q.data(), m + 1, 0);
                start[1] = monoFirstDiff(q.data(), m + 1, 1);
            }
        }
        if (s == 0) {
            run[0] = start[0];
            run[1] = start[1];
        } else if (start[0] != run[0] || start[1] != run[1]) {
            // With run (1, 1) and a span starting (1, -1), the run ends at this span's first knot.
            // A flat start after a moving one counts as a change too.
            return finish(ka);
        }
        if (m == 1)
            continue;
        if (m == 2) {
            const int end[2] = {monoEndRule(p.data(), 3, 0), monoEndRule(p.data(), 3, 1)};
            // Larger than tn for either sign, so that min below takes any real extremum: tn = -3
            // gives 4.
            double found = 2.0 * std::fabs(tn) + 1.0 + tn;
            bool any = false;
            for (int c = 0; c < 2; ++c) {
                if (end[c] == start[c])
                    continue;
                const double ext = ag_tes_quad_ext(bs->rat, span, c, start[c]);
                // A turn at the very start of the spline would leave an empty first run, so it is
                // passed over and the direction after it is kept.
                if (ext > t0 + tol) {
                    found = std::min(found, ext);
                    any = true;
                }
            }
            if (any)
                return finish(found);
            run[0] = end[0];
            run[1] = end[1];
            continue;
        }
        // Degree 3 and more.
        if (merged[0] != kMonoNone && merged[1] != kMonoNone) {
            // The control points already show the direction, so nothing is added for this span,
            // and the range collected before it can be refined now.
            run[0] = start[0];
            run[1] = start[1];
            if (!pending.flush(bs))
                return fail();
            continue;
        }
        // Still holds this span, because a mixed polygon made the code above convert it.
        ag_spline* bez = store.bez;
        monoBezPoints(bez, q);
        const int bm[2] = {monoMerged(q.data(), m + 1, 0), monoMerged(q.data(), m + 1, 1)};
        // The curve does not turn here, only the spline's polygon does, so the span is queued for
        // refinement instead of being cut.
        if (bm[0] != kMonoNone && bm[1] != kMonoNone) {
            run[0] = monoAsDir(bm[0]);
            run[1] = monoAsDir(bm[1]);
            pending.join(ka, kb);
            continue;
        }
        // The turning point of the Bezier span.
        *bez->node0->t = 0.0;
        *bez->noden->t = 1.0;
        // On the range 0 to 1 the zeros of the derivative are fractions of the span.
        bez->ctype = AG_BEZIER01;
        ag_spline* der = ag_bs_der(bez);
        double z = -1.0;
        if (der) {
            ag_bs_Bez_to_pow(der);
            for (int c = 0; c < 2; ++c) {
                if (bm[c] != kMonoNone)
                    continue;
                const double zc = monoDerZero(der, c);
                // Keeps the earlier turn when both u and v have one.
                if (zc >= 0.0 && (z < 0.0 || zc < z))
                    z = zc;
            }
            ag_db_bs(&der);
        }
        // No zero found also counts as a turn at the end, which places the cut on the span's last
        // knot. Otherwise z = 0.25 on [2, 4] gives f = 2.5.
        const bool atLast = z < 0.0 || z > 0.999999;
        const bool atFirst = !atLast && z < 1e-6;
        const double f = atLast ? kb : atFirst ? ka
                                               : ka + z * (kb - ka);
        if (f - ka <= tol || kb - f <= tol) {
            run[0] = monoEndRule(q.data(), m + 1, 0);
            run[1] = monoEndRule(q.data(), m + 1, 1);
            pending.join(ka, kb);
            // The turn falls on an existing knot, so none is inserted. At the start of the first
            // span a cut would give an empty run, so the walk goes on with the direction at the
            // span's end.
            if (atLast || (atFirst && s > 0))
                return finish(f);
            continue;
        }
        (void)ag_bs_add_knot(f, m, bs, tol);
        // Looked up again by parameter, because the insertion changed the chain.
        ag_cnode* shortened = monoSpanAt(bs, ka);
        if (shortened && !monoSpanMonotone(bs, shortened))
            pending.join(ka, f);
        return finish(f);
    }
    return finish(tn);
}

// ---- Closing gaps and preparing a stretch of tedges.

namespace {

ag_spline* monoLastBs(ag_curve* c) { return c && c->bs0 ? c->bs0->prev : nullptr; }

} // namespace

// Works on four control points: S and E end te's pedge, F and G start next's. Either a line is put
// between E and F, or the four are adjusted until E and F are equal.
int ag_tes_join_pe(AG_TEDGE* te, AG_TEDGE* next, ag_surface* srf)
{
    if (!te || !next || !te->pedge || !next->pedge || !te->pedge->bs0 || !next->pedge->bs0)
        return -1;
    ag_spline* a = monoLastBs(te->pedge);
    ag_spline* b = next->pedge->bs0;
    ag_cnode* nE = monoLastPoint(a);
    ag_cnode* nS = nE ? nE->prev : nullptr;
    ag_cnode* nF = b->node0;
    ag_cnode* nG = nF ? nF->next : nullptr;
    if (!nE || !nS || !nF || !nG || !nE->Pw || !nS->Pw || !nF->Pw || !nG->Pw)
        return -1;
    double S[2], E[2], F[2], G[2];
    monoUv(a, nS, S);
    monoUv(a, nE, E);
    monoUv(b, nF, F);
    monoUv(b, nG, G);
    if (!ag_q_dist(E, F, AG_tol_dist, 2) && srf) {
        int fe[4] = {0, 0, 0, 0}, ff[4] = {0, 0, 0, 0};
        if (ag_q_srf_singular_pt(srf, E, fe) && ag_q_srf_singular_pt(srf, F, ff)) {
            for (int k = 0; k < 4; ++k) {
                // Both ends must lie on the same side k; sides 0 and 2 run in u, 1 and 3 in v.
                if (!fe[k] || !ff[k])
                    continue;
                const int c = k % 2;
                // Along the side from E's coordinate, as long as the gap (F's may be the smaller).
                ag_curve* line = ag_crv_line_t2pt(E[c], E[c] + std::fabs(F[c] - E[c]), E, F, 2);
                if (!line)
                    return -1;
                AG_TEDGE* added = ag_bld_te(next, te, te->owner, nullptr, 0.0, 0, -1, 1, line,
                                            std::max(te->pe_tol, next->pe_tol), nullptr);
                if (!added) {
                    // No tedge took the line over, so it is released here.
                    ag_db_crv(&line);
                    return -1;
                }
                return 20;
            }
        }
    }
    int code = 0;
    for (int c = 0; c < 2; ++c) {
        // Tiny values become exactly 0 first, so the equality tests below are not upset by noise
        // around zero.
        for (double* x : {&S[c], &E[c], &F[c], &G[c]})
            if (std::fabs(*x) < AG_tol_mach10)
                *x = 0.0;
        if (E[c] != F[c]) {
            const double d = std::fabs(E[c] - F[c]);
            code = d < AG_tol_mach10 ? 1 : d < AG_tol_knot ? 2
                                       : d < AG_tol_dist   ? 3
                                                           : 10;
            // A leg with a constant coordinate has to stay constant, so the end with such a leg
            // keeps its value and the other end moves to it.
            const bool sE = S[c] == E[c], fG = F[c] == G[c];
            if (sE)
                F[c] = E[c];
            if (fG) {
                // With both legs constant, E's value wins and G moves along with F.
                const double common = sE ? E[c] : F[c];
                G[c] = E[c] = F[c] = common;
            }
            // Neither end has a claim, so they meet halfway: 0.50 and 0.52 become 0.51.
            if (!sE && !fG)
                E[c] = F[c] = 0.5 * (E[c] + F[c]);
        }
        // Written back even when E and F agreed, so that values set to zero above are stored as
        // well.
        monoSetCoord(a, nS, c, S[c]);
        monoSetCoord(a, nE, c, E[c]);
        monoSetCoord(b, nF, c, F[c]);
        monoSetCoord(b, nG, c, G[c]);
    }
    ag_tes_snap_cut(a);
    ag_tes_snap_cut(b);
    for (ag_ob* o : {monoOb(a), monoOb(b), monoOb(te->pedge), monoOb(next->pedge)})
        (void)ag_boxdel(o);
    return code;
}

namespace {

// Prepares one tedge: false on an error (reported).
bool monoPrepare(AG_TEDGE* te, int* err)
{
    ag_curve* pedge = te->pedge;
    if (!pedge || !pedge->bs0) {
        // Without a pedge there is nothing to cut, and the tedge counts as monotone.
        te->mono = 1;
        return true;
    }
    const double tol = AG_tol_knot;
    bool monotone = true, touched = false;
    int count = pedge->nbs;
    ag_spline* bs = pedge->bs0;
    for (int i = 0; i < pedge->nbs && bs; ++i) {
        // Read before dividing, so the new pieces are not visited as splines of their own; the
        // loop bound is likewise the original nbs.
        ag_spline* following = bs->next;
        if (!ag_q_bs_mek(bs) && bs->node0 && bs->noden)
            ag_bs_end_trim(*bs->node0->t, *bs->noden->t, bs);
        if (bs->m >= 2) {
            const bool a = monoSnapEnd(bs, false), b = monoSnapEnd(bs, true);
            if (a || b)
                (void)ag_boxdel(monoOb(bs));
        }
        int sub = 0;
        double l = ag_tes_mono_run(bs, &sub);
        if (sub != 0) {
            ag_error(6156, 2, 904, 2, err);
            return false;
        }
        const double t0 = *bs->node0->t, t1 = *bs->noden->t;
        // The first run is empty, so there is nowhere to divide; the spline stays whole and the
        // tedge is not marked.
        if (l <= t0 + tol) {
            monotone = false;
        } else {
            touched = true;
            // With turns at 0.3 and 0.7 on [0, 1], this divides at 0.3, then at 0.7, then gets 1
            // and stops, leaving three pieces.
            while (l < t1 - tol) {
                ag_spline* piece = ag_bs_div(bs, l);
                if (!piece || piece == bs) {
                    ag_error(6156, 1, 904, 2, err);
                    return false;
                }
                // The piece before l is the returned one and bs keeps the rest, so the curve's
                // head must move when bs was the first spline.
                if (pedge->bs0 == bs)
                    pedge->bs0 = piece;
                ag_tes_snap_cut(bs);
                ++count;
                const double previous = l;
                l = ag_tes_mono_run(bs, &sub);
                if (sub != 0) {
                    pedge->nbs = count;
                    ag_error(6156, 2, 904, 2, err);
                    return false;
                }
                // Without progress past the last cut the loop would not end, so it gives up and
                // leaves the tedge unmarked.
                if (!(l > previous + tol)) {
                    monotone = false;
                    break;
                }
            }
        }
        bs = following;
    }
    pedge->nbs = count;
    if (touched) {
        // Also needed when nothing was divided, since the search itself can insert knots.
        ag_set_form_crv_invalid(pedge);
        (void)ag_boxdel(monoOb(pedge));
    }
    if (monotone)
        te->mono = 1;
    return true;
}

} // namespace

void ag_tes_pre_bnd(AG_TEDGE* first, AG_TEDGE* last, ag_surface* srf, int* err)
{
    if (!first || !last) {
        ag_error(6156, 1, 904, 2, err);
        return;
    }
    if (first != last) {
        for (AG_TEDGE* te = first; te && te != last;) {
            // Read before joining, so a connecting tedge put in between is stepped over; it
            // already meets both neighbours.
            AG_TEDGE* next = te->next;
            if (ag_tes_join_pe(te, next, srf) < 0) {
                ag_error(6156, 1, 904, 2, err);
                return;
            }
            te = next;
        }
    }
    // Follows the links afresh, so connecting tedges added above are prepared too.
    for (AG_TEDGE* te = first; te; te = te->next) {
        if (!monoPrepare(te, err))
            return;
        if (te == last)
            break;
    }
}
