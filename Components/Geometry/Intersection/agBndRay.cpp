// Face boundaries against parameter lines, the turn at a vertex and the crossing count of one
// tedge's pedge for the parity test.

#include "Intersection/agBndRay.h"

#include "Projection/agRayCorner.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"
#include "agCurveQuery.h"

#include <algorithm>
#include <cmath>

// Intersects the 2-D B-splines of face boundaries with lines of constant u or v, and counts how
// often the upward ray from a point crosses one pedge. The walk goes from boundary to tedge to
// B-spline, drops what the boxes and end points rule out, sends lines strictly inside a B-spline's
// range to the solver and lines through an end point to the vertex logic. The crossing count
// shares that solver and the look-ahead to the next B-spline, but takes early verdicts where no
// exact crossing is needed. All of it relies on monotone B-splines, whose end points bound them.
// The solver moves bs->node as its working span, so a B-spline's current node is changed by a
// solve of degree other than 1 or 2.
long ag__bnd_ray_solves = 0;

namespace {

// Which walk a line solve serves: the line u = c, the line v = c (no error hook), or the crossing
// count (unscaled tolerance, early decisions against the point's v, its own error number).
enum bndRayMode { kBndRayU, kBndRayV, kBndRayCount };

// The line: coordinate a (0 u, 1 v) is fixed at c; b is the one recorded.
struct bndRayLine {
    int a;
    double c;
    // Distance under which a coordinate counts as lying on the line. The walks and the single
    // solves scale it by |c| once that exceeds 1.
    double eps;
    bndRayMode mode;
    double v; // the point's value along the line (crossing count only)
};

// The real point of a control point (u, v), divided by its weight when stored homogeneous.
void bndRayPoint(const ag_spline* bs, const double* Pw, double* out)
{
    // A zero weight skips the division, so such a control point is returned with its stored
    // coordinates.
    if (bs->rat < 0 && Pw[2] != 0.0) {
        out[0] = Pw[0] / Pw[2];
        out[1] = Pw[1] / Pw[2];
    } else {
        out[0] = Pw[0];
        out[1] = Pw[1];
    }
}
// Either sign of rat means that Pw[2] holds a weight; a negative one also means that the
// coordinates are stored multiplied by it.
double bndRayWeight(const ag_spline* bs, const double* Pw) { return bs->rat != 0 ? Pw[2] : 1.0; }

// First and last control points of a B-spline; false when it has none.
bool bndRayEnds(const ag_spline* bs, double* F, double* L)
{
    // The end control points serve as the end points of the curve, so the knots must be clamped at
    // both ends.
    const double* Lw = bs ? ag_Pw_bsk(bs) : nullptr;
    if (!bs || !bs->node0 || !bs->node0->Pw || !Lw)
        return false;
    bndRayPoint(bs, bs->node0->Pw, F);
    bndRayPoint(bs, Lw, L);
    return true;
}

// Stores the sub-number for the caller in every mode. Sub-number 3 and the line v = c reach no
// ag_error call, so they show up in the status alone.
void bndRayFail(const bndRayLine& line, int sub, int* status)
{
    if (sub != 3) {
        if (line.mode == kBndRayU) {
            ag_error(AG_BND_RAY_ERR, sub, 904, 2, status);
        } else if (line.mode == kBndRayCount) {
            // The count hands ag_error a local status; the caller's value comes from the
            // assignment at the end.
            int local = 0;
            ag_error(AG_BND_RAY_COUNT_ERR, sub, AG_BND_RAY_COUNT_MODULE, 2, &local);
        }
    }
    *status = sub;
}

// The curve point of a quadratic at the knot of P, from P, N and the knot of the node before P:
// (1 - a) P + a N with a = (t_P - t_PP) / (t_N - t_PP), rational points mixed through their
// weights (the result keeps the weight). Shared knots give N or P itself.
void bndRayKnotPoint(const ag_spline* bs, const ag_cnode* PP, const ag_cnode* P, const ag_cnode* N, double* Q)
{
    double p[2], n[2];
    bndRayPoint(bs, P->Pw, p);
    bndRayPoint(bs, N->Pw, n);
    const double wp = bndRayWeight(bs, P->Pw), wn = bndRayWeight(bs, N->Pw);
    // Knots are compared by address: nodes of a multiple knot point at the same value. These two
    // tests also keep a zero knot interval out of the division below.
    if (N->t == P->t) {
        Q[0] = n[0], Q[1] = n[1], Q[2] = wn;
        return;
    }
    if (P->t == PP->t) {
        Q[0] = p[0], Q[1] = p[1], Q[2] = wp;
        return;
    }
    // With knots 0, 1, 2 at PP, P, N this gives a = 0.5, the midpoint of P and N.
    double a = (*P->t - *PP->t) / (*N->t - *PP->t);
    const double w = (1.0 - a) * wp + a * wn;
    // Rational points need the weighted share: a = 0.5 with weights 1 at P and 3 at N gives w = 2
    // and a = 0.75, so N pulls the point towards itself.
    if (bs->rat != 0 && w != 0.0)
        a = a * wn / w;
    Q[0] = (1.0 - a) * p[0] + a * n[0];
    Q[1] = (1.0 - a) * p[1] + a * n[1];
    Q[2] = w;
}

// Value at the line of the straight line through A and B; false when it runs along the line.
bool bndRayLineAt(const bndRayLine& line, const double* A, const double* B, double* value)
{
    const double d = B[line.a] - A[line.a];
    // The exact test guards just the division; a nearly parallel line still yields a value,
    // possibly a very large one.
    if (d == 0.0)
        return false;
    const int b = 1 - line.a;
    *value = A[b] + (line.c - A[line.a]) / d * (B[b] - A[b]);
    return true;
}

// Early decisions of the crossing count against the point's value: 2 when the point lies below
// both (the span crosses above it), 3 when above both, 0 undecided.
int bndRayBelowAbove(double v, double x, double y)
{
    // Strict comparisons leave a point level with either value undecided, so a point that may lie
    // on the curve goes on to the exact solve.
    if (v < x && v < y)
        return 2;
    if (v > x && v > y)
        return 3;
    return 0;
}

// The quadratic Bezier B0, B1, B2 (real points with weights in [2]) on [t0, t1] against the line.
void bndRayQuadSolve(const bndRayLine& line, bool rational, const double* const* B, double t0,
                     double t1, double* w, double* t)
{
    const int ia = line.a, ib = 1 - line.a;
    // Signed distances of the control points from the line. Multiplied by the weights they are the
    // numerator of the rational curve, which has the same zeros as the curve's distance.
    double b[3];
    for (int i = 0; i < 3; ++i)
        b[i] = (B[i][ia] - line.c) * (rational ? B[i][2] : 1.0);
    // The distance is a s^2 - 2 (b0 - b1) s + b0 in the span parameter s, so a is its leading
    // coefficient and tells whether the span is close to linear.
    const double a = b[0] - 2.0 * b[1] + b[2];
    double s;
    if (std::fabs(a) >= line.eps) {
        // Of the two roots the one on the span (the sign of r that picks it depends on the sign
        // of a, not on the direction along the line).
        const double r = std::sqrt(std::max(0.0, b[1] * b[1] - b[0] * b[2]));
        // For distances -3, 1, 1: a = -4 and r = 2, so sMinus = 1.5 and sPlus = 0.5.
        const double sMinus = ((b[0] - b[1]) - r) / a, sPlus = ((b[0] - b[1]) + r) / a;
        // Measures how far a root lies outside [0, 1]. The nearer one is taken, so a root that
        // rounding pushed just past an end is still accepted; of 1.5 and 0.5 the second wins.
        auto off = [](double x) { return x < 0.0 ? -x : x > 1.0 ? x - 1.0 : 0.0; };
        s = off(sMinus) <= off(sPlus) ? sMinus : sPlus;
        // For small a the root formula divides a small difference by a small number and loses
        // digits. The distance also equals b0 + s (b2 - b0) + a s (s - 1), and solving that for
        // its linear s corrects the root in one step.
        const double n = a * s;
        if (std::fabs(a) < 1.0 && b[0] != b[2])
            s = (n * (s - 1.0) + b[0]) / (b[0] - b[2]);
    } else {
        // Practically linear: distances -1 and 3 at the ends give s = 0.25. Equal ends have no
        // slope to divide by, so the middle of the span is taken.
        s = b[0] != b[2] ? b[0] / (b[0] - b[2]) : 0.5;
    }
    const double c0 = (1.0 - s) * (1.0 - s), c1 = 2.0 * s * (1.0 - s), c2 = s * s;
    if (rational) {
        // Each coordinate is weighted by the Bernstein value times the weight. If the weights
        // cancel to zero, the middle control point's coordinate stands in for the quotient.
        const double den = c0 * B[0][2] + c1 * B[1][2] + c2 * B[2][2];
        const double num = c0 * B[0][2] * B[0][ib] + c1 * B[1][2] * B[1][ib] + c2 * B[2][2] * B[2][ib];
        *w = den != 0.0 ? num / den : B[1][ib];
    } else {
        *w = c0 * B[0][ib] + c1 * B[1][ib] + c2 * B[2][ib];
    }
    *t = t0 + s * (t1 - t0);
}

// The power form of the span at bs->node shifted by c along the line: its single root in [0, 1].
bool bndRaySpanRoot(const bndRayLine& line, ag_spline* bs, double* s)
{
    const int m = bs->m;
    // The Bezier piece is borrowed here and handed back by ag_Bez_ret on every path after this
    // check, so no return may be added in between.
    ag_spline* bez = ag_Bez_get(m, bs->rat != 0 ? 1 : 0, AG_BEZIER01, bs->dim);
    if (!bez)
        return false;
    bool ok = false;
    if (ag_bs_sp_to_Bez(bs, bez)) {
        ag_cnode* node = bez->node0;
        for (int i = 0; i <= m && node && node->Pw; ++i, node = node->next)
            node->Pw[line.a] -= bez->rat < 0 ? line.c * node->Pw[bez->dim] : line.c;
        // Resets the knots to 0 up to and including node0 and to 1 after it, so that the root
        // comes out as a fraction of the span, whatever its real knots are.
        bool past = false;
        for (ag_cnode* k = ag_cnd_bs_left(bez); k; k = k->next) {
            if (k->t)
                *k->t = past ? 1.0 : 0.0;
            if (k == bez->node0)
                past = true;
        }
        bez->ctype = AG_BEZIER01;
        if (ag_bs_Bez_to_pow(bez)) {
            agWorkVector<24> work(2 * m + 4);
            double* p = work.data();
            if (p) {
                // One block serves both arrays: m + 1 coefficients first, the roots in the m + 3
                // places behind them.
                double* roots = p + m + 1;
                node = bez->node0;
                for (int i = 0; i <= m && node && node->Pw; ++i, node = node->next)
                    p[i] = node->Pw[line.a];
                // A monotone span that holds the crossing has one root; any other count is
                // reported as a failure instead of picking one.
                if (ag_ply_zero(p, m, 0.0, 1, 1.0, 1, roots) == 1) {
                    *s = roots[0];
                    ok = true;
                }
            }
        }
    }
    ag_Bez_ret(&bez);
    return ok;
}

// The crossing of one monotone B-spline with the line: 1 with the value w along the line and the
// parameter t; 0 none (or a failure: *status 1, 2, 3). The crossing count may also answer 2 (the
// span passes above the point) or 3 (below it) without solving.
int bndRaySolve(const bndRayLine& line, ag_spline* bs, double* w, double* t, int* status)
{
    *status = 0;
    double F[2], L[2];
    if (!bndRayEnds(bs, F, L))
        return 0;
    const int ia = line.a, ib = 1 - line.a;
    // The direction is taken from the end points alone; the control points between them are
    // expected to run the same way.
    const bool increasing = L[ia] > F[ia];
    const bool counting = line.mode == kBndRayCount;
    const double c = line.c, eps = line.eps;
    // Locate the first control point from the second on that reaches c.
    const int count = bs->n + bs->m;
    // With control values 0, 2, 5 and c = 3 the search stops at 5, so P holds 2 and N holds 5: the
    // line lies past P and at or before N.
    ag_cnode* N = bs->node0->next;
    double n[2] = {0.0, 0.0};
    int i = 1;
    for (; i < count && N && N->Pw; ++i, N = N->next) {
        bndRayPoint(bs, N->Pw, n);
        if (increasing ? n[ia] >= c : n[ia] <= c)
            break;
    }
    if (i >= count || !N || !N->Pw || !N->prev || !N->t)
        return 0;
    ag_cnode* P = N->prev;
    double p[2];
    bndRayPoint(bs, P->Pw, p);
    // In degree 1 the curve passes through each control point at that node's own knot, so N and P
    // give both the point and the parameter.
    if (bs->m == 1) {
        if (std::fabs(c - n[ia]) < eps) {
            *w = n[ib];
            *t = *N->t;
            return 1;
        }
        const double du = n[ia] - p[ia];
        // A segment too short across the line to divide by is an error for the walks. The count
        // goes on and takes N's value if the extent is exactly zero.
        if (std::fabs(du) < eps && !counting) {
            bndRayFail(line, 2, status);
            return 0;
        }
        if (du == 0.0) {
            *w = n[ib];
            *t = *N->t;
            return 1;
        }
        // From (1, 10) to (3, 20) with c = 2, s is 0.5 and the value along the line is 15.
        const double s = (c - p[ia]) / du;
        *w = p[ib] + s * (n[ib] - p[ib]);
        *t = *P->t + s * (*N->t - *P->t);
        return 1;
    }
    if (bs->m == 2) {
        ag_cnode* PP = P->prev;
        if (!PP || !PP->t || !P->t) {
            bndRayFail(line, 1, status);
            return 0;
        }
        double Q[3];
        // Q is where the curve passes the knot of P, which is the joint of the two spans that P
        // and N both shape. Comparing c with Q tells which of them holds the crossing.
        bndRayKnotPoint(bs, PP, P, N, Q);
        if (std::fabs(c - Q[ia]) < eps) {
            *w = Q[ib];
            *t = *P->t;
            return 1;
        }
        double R[3], Pm[3], Nm[3];
        const double* B[3];
        double t0, t1;
        if (increasing ? c <= Q[ia] : c >= Q[ia]) {
            // The start of the earlier span lies at the knot of PP, and computing it takes the
            // knot of one more node to the left.
            ag_cnode* PPP = PP->prev;
            if (!PP->Pw || !PPP || !PPP->t) {
                bndRayFail(line, 1, status);
                return 0;
            }
            bndRayKnotPoint(bs, PPP, PP, P, R);
            Pm[0] = p[0], Pm[1] = p[1], Pm[2] = bndRayWeight(bs, P->Pw);
            B[0] = R, B[1] = Pm, B[2] = Q;
            t0 = *PP->t, t1 = *P->t;
        } else {
            // The later span ends at the knot of N. With no node after N, or one sharing its knot,
            // the curve ends in N itself.
            ag_cnode* NN = N->next;
            if (NN && NN->t && NN->Pw) {
                bndRayKnotPoint(bs, P, N, NN, R);
            } else if (!NN || NN->t == N->t) {
                R[0] = n[0], R[1] = n[1], R[2] = bndRayWeight(bs, N->Pw);
            } else {
                bndRayFail(line, 1, status);
                return 0;
            }
            Nm[0] = n[0], Nm[1] = n[1], Nm[2] = bndRayWeight(bs, N->Pw);
            B[0] = Q, B[1] = Nm, B[2] = R;
            t0 = *P->t, t1 = *N->t;
        }
        if (counting) {
            // Below or above the span's ends, then between its chord and the tangent at Q.
            if (int d = bndRayBelowAbove(line.v, B[0][ib], B[2][ib]))
                return d;
            // A quadratic arc lies between its chord and its tangent, and the leg from P to N
            // touches it at Q. A point below both at u = c is therefore below the arc: chord 3.5
            // and tangent 3.2 decide v = 3 without a root.
            double c1, c2;
            if (bndRayLineAt(line, B[0], B[2], &c1) && bndRayLineAt(line, p, n, &c2))
                if (int d = bndRayBelowAbove(line.v, c1, c2))
                    return d;
        }
        bndRayQuadSolve(line, bs->rat != 0, B, t0, t1, w, t);
        return 1;
    }
    // Other degrees: a span search from the span before N, then one span's power form.
    ag_cnode* K = P;
    // A span needs two distinct knots, so this backs out of a multiple knot to its first distinct
    // predecessor or to node0.
    while (K && K->next && K->t == K->next->t && K != bs->node0)
        K = K->prev;
    if (!K || !K->t || !K->next || !K->next->t)
        return 0;
    // Nodes before node0 may carry a knot without a control point; the first span starts at node0.
    if (!K->Pw)
        K = bs->node0;
    const ag_cnode* noden = bs->noden;
    if (K == noden)
        return 0;
    double lo[2], hi[2];
    // bs->node selects the span that the evaluations and the Bezier conversion work on, so it has
    // to be set before each of them whenever K changes.
    bs->node = K;
    if (ag_eval_span_0(*K->t, bs, lo) != 0 || ag_eval_span_0(*K->next->t, bs, hi) != 0)
        return 0;
    // cls places c against the span from l to h: -2 before it, -1 at its start, 0 inside, 1 at its
    // end, 2 past it. On a rising span from 2 to 5, c = 6 gives 2 and moves right, while c = 5
    // gives 1 and ends the search.
    int reversals = 0, lastDir = 0, cls = 0;
    for (;;) {
        const double l = lo[ia], h = hi[ia];
        if (increasing)
            cls = c < l - eps ? -2 : c < l + eps ? -1 : c > h + eps ? 2 : c > h - eps ? 1 : 0;
        else
            cls = c > l + eps ? -2 : c > l - eps ? -1 : c < h - eps ? 2 : c < h + eps ? 1 : 0;
        if (cls != 2 && cls != -2)
            break;
        const int dir = cls > 0 ? 1 : -1;
        // Rounding at a joint could send the search to and fro between two spans. The third change
        // of direction ends it, which guarantees that the loop stops.
        if (lastDir != 0 && dir != lastDir && ++reversals > 2) {
            bndRayFail(line, 3, status);
            return 0;
        }
        lastDir = dir;
        if (dir < 0) {
            // The line lies before the first span, so there is no crossing and no error.
            if (K == bs->node0)
                return 0;
            ag_cnode* B = K->prev;
            while (B && B != bs->node0 && B->t == B->next->t)
                B = B->prev;
            if (!B || !B->t || B->t == B->next->t)
                return 0;
            K = B;
            // The old start becomes the new end, so each step costs a single evaluation.
            hi[0] = lo[0], hi[1] = lo[1];
            bs->node = K;
            if (ag_eval_span_0(*K->t, bs, lo) != 0)
                return 0;
        } else {
            ag_cnode* B = K->next;
            while (B && B != noden && B->next && B->t == B->next->t)
                B = B->next;
            // No span starts at noden, so the line lies beyond the curve.
            if (!B || B == noden || !B->next || !B->next->t)
                return 0;
            K = B;
            lo[0] = hi[0], lo[1] = hi[1];
            bs->node = K;
            if (ag_eval_span_0(*K->next->t, bs, hi) != 0)
                return 0;
        }
    }
    const double tlo = *K->t, thi = *K->next->t;
    // A crossing at a span end is answered from the evaluated joint, which spares the polynomial a
    // root on the edge of [0, 1].
    if (cls == -1) {
        *w = lo[ib];
        *t = tlo;
        return 1;
    }
    if (cls == 1) {
        *w = hi[ib];
        *t = thi;
        return 1;
    }
    if (counting)
        if (int d = bndRayBelowAbove(line.v, lo[ib], hi[ib]))
            return d;
    double s = 0.0;
    bs->node = K;
    if (!bndRaySpanRoot(line, bs, &s)) {
        bndRayFail(line, 2, status);
        return 0;
    }
    // The evaluation below must use span K, whatever the root search left in bs->node.
    bs->node = K;
    *t = tlo + s * (thi - tlo);
    double pt[2];
    if (ag_eval_span_0(*t, bs, pt) != 0) {
        bndRayFail(line, 2, status);
        return 0;
    }
    *w = pt[ib];
    return 1;
}

// The B-splines of a boundary in order: those of a pedge from bs0, then the next tedge's.
struct bndRayCursor {
    AG_TEDGE* te;
    ag_spline* bs;
};

// Moves to the next B-spline along the boundary and wraps round at its end; false when no tedge
// after this one has a B-spline.
bool bndRayStep(bndRayCursor* cur)
{
    ag_curve* pedge = cur->te ? cur->te->pedge : nullptr;
    // A pedge's list may end in null or close on bs0; both mean that the pedge is finished.
    if (cur->bs && cur->bs->next && pedge && cur->bs->next != pedge->bs0) {
        cur->bs = cur->bs->next;
        return true;
    }
    AG_TEDGE* start = cur->te;
    for (AG_TEDGE* te = cur->te ? cur->te->next : nullptr; te; te = te->next) {
        if (te->pedge && te->pedge->bs0) {
            cur->te = te;
            cur->bs = te->pedge->bs0;
            return true;
        }
        // The starting tedge is tested after its own pedge was tried, so a boundary of a single
        // closed tedge continues with its own first B-spline.
        if (te == start)
            break;
    }
    return false;
}

// The first B-spline after bs (from te on) whose last point leaves the line at `at` within tol
// (those along it passed over), with its first and last points; false when the walk runs out or
// comes round to bs again.
bool bndRayLookAhead(ag_spline* bs, AG_TEDGE* te, int a, double at, double tol, bndRayCursor* out, double* F2,
                     double* L2)
{
    bndRayCursor cur{te, bs};
    // Remembers the first B-spline visited. If bs itself does not turn up in the walk, meeting
    // this one again ends the loop.
    ag_spline* first = nullptr;
    while (bndRayStep(&cur)) {
        if (cur.bs == bs || cur.bs == first)
            return false;
        if (!first)
            first = cur.bs;
        if (!bndRayEnds(cur.bs, F2, L2))
            continue;
        if (std::fabs(L2[a] - at) < tol)
            continue;
        *out = cur;
        return true;
    }
    return false;
}

// The comparison is strict, so a tolerance of 0 matches nothing; the calls without an early stop
// rely on this.
bool bndRayNear(double x, double tol, double target) { return std::fabs(x - target) < tol; }

int bndRayEnd(int a, double at, ag_spline* bs, AG_TEDGE* te, AG_CP_LIST** crossings, AG_CP_LIST** on_line,
              double tol, double target)
{
    const double tk = AG_tol_knot;
    const int b = 1 - a;
    double F[2], L[2];
    // A B-spline that merely starts on the line is left to the one before it, so a vertex is
    // handled once, by the B-spline that ends there.
    if (!bndRayEnds(bs, F, L) || !(std::fabs(at - L[a]) < tk))
        return 0;
    if (std::fabs(at - F[a]) < tk) {
        if (!on_line)
            return 0;
        ag_cpl_bld_ins(F[b], on_line);
        ag_cpl_bld_ins(L[b], on_line);
        return bndRayNear(F[b], tol, target) || bndRayNear(L[b], tol, target) ? 1 : 0;
    }
    bndRayCursor next{};
    double F2[2], L2[2];
    if (!bndRayLookAhead(bs, te, a, L[a], tk, &next, F2, L2))
        return 0;
    // These tell whether the fixed coordinate rises on arriving at the line and on leaving it.
    // Equal answers mean that the boundary changes sides.
    const bool in = L[a] > F[a];
    const bool out = L2[a] > L[a];
    if (in == out) {
        // The boundary passes through: one value, the far end of the vertex along the line.
        const bool larger = (a == 0) == in;
        // The two values differ when stretches along the line were passed over. Arriving at u = 2
        // with u rising, at v = 1, and leaving from v = 3 records 3; the same stretch met with u
        // falling records 1.
        const double x = larger ? std::max(L[b], F2[b]) : std::min(L[b], F2[b]);
        if (!crossings)
            return 0;
        ag_cpl_bld_ins(x, crossings);
        return bndRayNear(x, tol, target) ? 1 : 0;
    }
    // It turns back at the line.
    double d = in ? L[b] - F2[b] : F2[b] - L[b];
    if (a == 1)
        d = -d;
    AG_CP_LIST** list = nullptr;
    if (d > tk) {
        list = crossings;
    } else if (d < -tk) {
        return 0;
    } else {
        // Arrival and departure coincide, so their order along the line says nothing and the turn
        // of the path at the vertex has to decide.
        double T0[3] = {0, 0, 0}, T1[3] = {0, 0, 0};
        int st = 0;
        ag_spline* S = next.bs;
        int r = ag_turn_at_V(nullptr, 0, *bs->noden->t, reinterpret_cast<ag_ob*>(te->pedge), 0, *S->node0->t,
                             reinterpret_cast<ag_ob*>(next.te->pedge), T0, T1, &st);
        // With both tangents in one direction the path runs along the line at the vertex. Whether
        // it heads up or down, together with the side it came from, then gives the turn.
        if (r == 0) {
            const bool up = T0[b] > tk;
            if (a == 0)
                r = in ? (up ? 1 : -1) : (up ? -1 : 1);
            else
                r = in ? (up ? -1 : 1) : (up ? 1 : -1);
        }
        // A right turn counts as a crossing; any other result is filed as a touch.
        list = r == -1 ? crossings : on_line;
        if (!list)
            return 0;
        ag_cpl_bld_ins(L[b], list);
        ag_cpl_bld_ins(F2[b], list);
        return bndRayNear(L[b], tol, target) ? 1 : 0;
    }
    if (!list)
        return 0;
    ag_cpl_bld_ins(L[b], list);
    ag_cpl_bld_ins(F2[b], list);
    return bndRayNear(L[b], tol, target) || bndRayNear(F2[b], tol, target) ? 1 : 0;
}

void bndRayClamp(AG_CP_LIST* list, double lo, double hi)
{
    int k = 0;
    for (AG_CPOINT* p = list ? list->cp1 : nullptr; p && k < list->n; p = p->next, ++k) {
        if (p->P[0] == 0.0)
            break;
        // std::clamp requires lo <= hi, so the surface domain must be given in ascending order.
        p->P[0] = std::clamp(p->P[0], lo, hi);
    }
}

bool bndRayHolds(const ag_mmbox* box, int a, double c, double eps)
{
    // An entity without a box counts as missed, so the walk skips it with everything below it.
    return box && box->min && box->max && c >= box->min[a] - eps && c <= box->max[a] + eps;
}

int bndRayWalk(int a, double c, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, double tol,
               double target, int* status)
{
    int st = 0;
    if (status)
        *status = 0;
    if (!bnd)
        return 0;
    // A relative tolerance for large c: at |c| = 100 it is 100 times the base value, while below 1
    // it stays at the base value.
    const double eps = AG_tol_mach10 * std::max(1.0, std::fabs(c));
    const bndRayLine line{a, c, eps, a == 0 ? kBndRayU : kBndRayV, 0.0};
    bool stopped = false;
    AG_BOUNDARY* b = bnd;
    do {
        if (bndRayHolds(ag_box(reinterpret_cast<ag_ob*>(b)), a, c, eps) && b->te0) {
            AG_TEDGE* te = b->te0;
            do {
                ag_curve* pedge = te->pedge;
                if (pedge && pedge->bs0 && bndRayHolds(ag_box(reinterpret_cast<ag_ob*>(pedge)), a, c, eps)) {
                    double lo = 0.0, hi = 0.0;
                    ag_spline* bs = pedge->bs0;
                    do {
                        double F[2], L[2];
                        if (bndRayEnds(bs, F, L)) {
                            lo = std::min(F[a], L[a]);
                            hi = std::max(F[a], L[a]);
                        }
                        // Strictly between the end values, the line meets the inside of the
                        // B-spline and the solver applies. Within eps of either end the vertex
                        // logic takes over, since the neighbouring B-spline has a say in the
                        // result.
                        if (c - lo >= eps && hi - c >= eps) {
                            if (crossings) {
                                double w = 0.0, t = 0.0;
                                int s = 0;
                                const int r = bndRaySolve(line, bs, &w, &t, &s);
                                // A failed solve is noted and the walk goes on, so the lists may
                                // hold values even when the status is 1.
                                if (s != 0) {
                                    st = 1;
                                } else if (r == 1) {
                                    ag_cpl_bld_ins(w, crossings);
                                    stopped = bndRayNear(w, tol, target);
                                }
                            }
                        } else if (std::fabs(c - lo) < eps) {
                            stopped = bndRayEnd(a, lo, bs, te, crossings, on_line, tol, target) != 0;
                        } else if (std::fabs(hi - c) < eps) {
                            stopped = bndRayEnd(a, hi, bs, te, crossings, on_line, tol, target) != 0;
                        }
                        bs = bs->next;
                    } while (!stopped && bs && bs != pedge->bs0);
                }
                te = te->next;
            } while (!stopped && te && te != b->te0);
        }
        b = b->next;
    } while (!stopped && b && b != bnd);
    if (status)
        *status = st;
    // Leaves before the clamping, so the lists keep the raw values after an early stop.
    if (stopped)
        return 1;
    AG_FACE* face = bnd->owner;
    double u0, u1, v0, v1;
    if (face && face->srf && ag__srf_domain(face->srf, &u0, &u1, &v0, &v1)) {
        // The recorded values run along the line, so u = c is bounded by the v range and v = c by
        // the u range.
        const double lo = a == 0 ? v0 : u0, hi = a == 0 ? v1 : u1;
        if (crossings)
            bndRayClamp(*crossings, lo, hi);
        if (on_line)
            bndRayClamp(*on_line, lo, hi);
    }
    return 0;
}

} // namespace

int ag_x_bnd_rayu_eps(double u, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, double tol,
                      double target, int* status)
{
    return bndRayWalk(0, u, bnd, crossings, on_line, tol, target, status);
}
int ag_x_bnd_rayv_eps(double v, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, double tol,
                      double target, int* status)
{
    return bndRayWalk(1, v, bnd, crossings, on_line, tol, target, status);
}
int ag_x_bnd_rayu(double u, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, int* status)
{
    return ag_x_bnd_rayu_eps(u, bnd, crossings, on_line, 0.0, 1e10, status);
}
int ag_x_bnd_rayv(double v, AG_BOUNDARY* bnd, AG_CP_LIST** crossings, AG_CP_LIST** on_line, int* status)
{
    return ag_x_bnd_rayv_eps(v, bnd, crossings, on_line, 0.0, 1e10, status);
}

int ag_x_bs_rayu_v(double u, ag_spline* bs, double* v_out, double* t_out, int* status)
{
    int local = 0;
    // The solver writes its status without a null check, so a caller that passes none gets a local
    // one.
    int* st = status ? status : &local;
    const bndRayLine line{0, u, AG_tol_mach10 * std::max(1.0, std::fabs(u)), kBndRayU, 0.0};
    double w = 0.0, t = 0.0;
    const int r = bndRaySolve(line, bs, &w, &t, st);
    // The verdicts 2 and 3 belong to the crossing count, so the result here is 0 or 1. The outputs
    // stay untouched without a crossing.
    if (r != 1)
        return 0;
    if (v_out)
        *v_out = w;
    if (t_out)
        *t_out = t;
    return 1;
}
int ag_x_bs_rayv_u(double v, ag_spline* bs, double* u_out, double* t_out, int* status)
{
    int local = 0;
    int* st = status ? status : &local;
    const bndRayLine line{1, v, AG_tol_mach10 * std::max(1.0, std::fabs(v)), kBndRayV, 0.0};
    double w = 0.0, t = 0.0;
    const int r = bndRaySolve(line, bs, &w, &t, st);
    if (r != 1)
        return 0;
    if (u_out)
        *u_out = w;
    if (t_out)
        *t_out = t;
    return 1;
}

int ag_x_bs_rayu_e(double u_end, ag_spline* bs, AG_TEDGE* te, AG_CP_LIST** crossings, AG_CP_LIST** on_line,
                   double tol, double target)
{
    return bndRayEnd(0, u_end, bs, te, crossings, on_line, tol, target);
}
int ag_x_bs_rayv_e(double v_end, ag_spline* bs, AG_TEDGE* te, AG_CP_LIST** crossings, AG_CP_LIST** on_line,
                   double tol, double target)
{
    return bndRayEnd(1, v_end, bs, te, crossings, on_line, tol, target);
}

int ag_turn_at_V(const double* N, int reverse0, double t0, ag_ob* curve0, int reverse1, double t1, ag_ob* curve1,
                 double* T0, double* T1, int* status)
{
    int local = 0;
    int* st = status ? status : &local;
    *st = 0;
    static const double kUp[3] = {0.0, 0.0, 1.0};
    // In 2-D just the sign of n[2] matters: a negative one swaps left and right.
    const double* n = N ? N : kUp;
    const int dim = ag_dim(curve0);
    if (dim < 2 || dim > 3) {
        *st = 1;
        return 99;
    }
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    if (ag_eval1_t(t0, curve0, a) < 0) {
        *st = 1;
        return 99;
    }
    if (reverse0)
        ag_V_neg(a, a, dim);
    if (T0)
        ag_V_copy(a, T0, dim);
    // The same place on the same curve has one tangent, so the path goes straight on and the
    // second evaluation is skipped; reverse1 has no effect here.
    if (curve1 == curve0 && t1 == t0) {
        if (T1)
            ag_V_copy(a, T1, dim);
        return 0;
    }
    if (ag_dim(curve1) != dim || ag_eval1_t(t1, curve1, b) < 0) {
        *st = 2;
        return 99;
    }
    if (reverse1)
        ag_V_neg(b, b, dim);
    if (T1)
        ag_V_copy(b, T1, dim);
    if (dim == 3) {
        // In 3-D a turn about N has a meaning only if both tangents lie in the plane normal to N,
        // so each is checked and reported under its own number.
        if (std::fabs(ag_v_dot(a, n, 3)) > AG_tol_ortho) {
            *st = 3;
            return 99;
        }
        if (std::fabs(ag_v_dot(b, n, 3)) > AG_tol_ortho) {
            *st = 4;
            return 99;
        }
    }
    const int q = ag_q_V_parallel(a, b, dim);
    if (q == 1)
        return 0;
    if (q != -1) {
        // Arriving along (1, 0) and leaving along (0, 1) gives a wedge of 1, a left turn. A zero
        // or NaN here falls through to 4.
        const double g = dim == 3 ? ag_v_gwedge(n, a, b, 3) : ag_v_wedge(a, b) * n[2];
        return g > 0.0 ? 1 : g < 0.0 ? -1 : 4;
    }
    // The path turns back: the curvatures on the sides the path uses decide.
    double k0[3] = {0, 0, 0}, k1[3] = {0, 0, 0};
    // Arriving forward along curve0 uses the part below t0, arriving in reverse the part above it.
    // On curve1 the path leaves, so the two calls are swapped there.
    if ((reverse0 ? ag_eval1_k(t0, curve0, k0) : ag_evalb1_k(t0, curve0, k0)) < 0) {
        *st = 1;
        return 99;
    }
    if ((reverse1 ? ag_evalb1_k(t1, curve1, k1) : ag_eval1_k(t1, curve1, k1)) < 0) {
        *st = 2;
        return 99;
    }
    // Curvature with a sign: positive bends to the left of the direction of travel about N,
    // negative to the right.
    auto signedCurvature = [&](const double* T, const double* K) {
        if (dim == 3)
            return ag_v_trip(n, T, K);
        const double len = ag_v_len(K, 2);
        return ag_v_wedge(T, K) * n[2] < 0.0 ? -len : len;
    };
    // The two directions are opposite, so branches that curve alike have opposite signs: 0.5 and
    // -0.5 add up to zero and give the cusp result 2. Two straight branches give it too.
    const double s0 = signedCurvature(a, k0), s1 = signedCurvature(b, k1);
    const double eps = (ag_v_len(k0, dim) + ag_v_len(k1, dim)) * AG_tol_mach * 0.5;
    if (std::fabs(s0 + s1) <= eps)
        return 2;
    // Both bending left puts the arriving branch on the left and the leaving one on the right of
    // the arrival direction, so the path turns right.
    if (s0 >= 0.0 && s1 >= 0.0)
        return -1;
    if (s0 <= 0.0 && s1 <= 0.0)
        return 1;
    // Both branches now lie on the same side and the stronger bend decides: 0.8 in and -0.3 out
    // gives -1, while 0.3 in and -0.8 out gives 1.
    if (s0 > 0.0)
        return std::fabs(s0) > std::fabs(s1) ? -1 : 1;
    return std::fabs(s0) > std::fabs(s1) ? 1 : -1;
}

int ag_x_bnd_ray(double u, double v, AG_TEDGE* te, int* status)
{
    int local = 0;
    int* st = status ? status : &local;
    *st = 0;
    ag_curve* pedge = te ? te->pedge : nullptr;
    if (!pedge || !pedge->bs0)
        return 0;
    const double tk = AG_tol_knot;
    int count = 0;
    double F[2] = {0, 0}, L[2] = {0, 0};
    ag_spline* bs = pedge->bs0;
    do {
        bndRayEnds(bs, F, L);
        const double umin = std::min(F[0], L[0]), umax = std::max(F[0], L[0]);
        const double vmin = std::min(F[1], L[1]), vmax = std::max(F[1], L[1]);
        int add = 0;
        // A B-spline that ends wholly below the point cannot meet the upward ray.
        if (vmax >= v) {
            // The tolerance grows with the position and width of the u range: from 10 to 30 it is
            // 20 + 20 = 40 times AG_tol_knot.
            const double e = tk * std::max(1.0, std::fabs(umin + umax) * 0.5 + (umax - umin));
            if (umin + e <= u && u <= umax - e) {
                // Wholly above the point and spanning u, a monotone B-spline crosses the ray once,
                // so no solve is needed.
                if (vmin > v) {
                    add = 1;
                } else {
                    const bndRayLine line{0, u, tk, kBndRayCount, v};
                    double w = 0.0, t = 0.0;
                    int s = 0;
                    ++ag__bnd_ray_solves;
                    // Result 3, the span passing below the point, adds nothing, just like 0.
                    const int r = bndRaySolve(line, bs, &w, &t, &s);
                    if (s != 0)
                        *st = 1;
                    else if (r == 1)
                        add = std::fabs(v - w) < tk ? -1 : v < w ? 1 : 0;
                    else if (r == 2)
                        add = 1;
                }
            } else if (std::fabs(u - L[0]) < e) {
                auto between = [v](double x, double y) { return v >= std::min(x, y) && v <= std::max(x, y); };
                // The B-spline runs along the ray: the point lies on it or it adds nothing,
                // because the B-spline that arrived at this stretch looks past it and counts the
                // vertex.
                if (std::fabs(u - F[0]) < e) {
                    add = between(F[1], L[1]) ? -1 : 0;
                } else {
                    bndRayCursor next{};
                    double F2[2], L2[2];
                    if (bndRayLookAhead(bs, te, 0, u, e, &next, F2, L2)) {
                        // The range from L to F2 covers the vertex and any stretch along the ray
                        // that was passed over, so a point inside it lies on the boundary.
                        if (between(L[1], F2[1]))
                            add = -1;
                        else if (L[1] > v)
                            add = (L[0] > F[0]) == (L2[0] > L[0]) ? 1 : 0;
                    }
                }
            }
        }
        // A point on the boundary settles the answer, so the crossings counted so far are dropped.
        if (add < 0)
            return -1;
        count += add;
        bs = bs->next;
    } while (bs && bs != pedge->bs0);
    return count;
}
