// The common stretch of two twinless trimmed edges, and vertex truing after a join.

#include "Projection/agTeOverlap.h"

#include "Projection/agClosest.h"
#include "Projection/agClspTree.h"
#include "Projection/agJoin.h"
#include "Projection/agJoinClosest.h"
#include "Projection/agSrfClosest.h"
#include "Projection/agTedge.h"
#include "agBox.h"
#include "agCurve.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Finds which pieces of two twinless tedges coincide, and pulls the edge ends that meet at a
// vertex onto one point. rma_get_te_overlap locates the ends of either tedge on the other, cuts
// both there, pairs pieces whose end points agree, and accepts a pair only after ovlSample has
// measured the gap in both directions. rma_true_up_vertex walks around a vertex through the twins,
// picks a common point from the gathered ends, moves the edges to it and then widens tolerances.
// Both parts work in the tedge's direction, so revedge decides which end of the 3-D edge is meant.
ag_ob* ovlOb(void* p) { return static_cast<ag_ob*>(p); }

// A tedge as the overlap sees it: its 3-D edge in the tedge's own parameter (the edge's, negated
// when revedge is 1), its domain and end points.
struct OvlTe {
    AG_TEDGE* te = nullptr;
    ag_curve* edge = nullptr;
    bool rev = false;
    double t0 = 0.0;
    double t1 = 0.0;
    double S[3] = {};
    double E[3] = {};
    bool closed = false;
};

// The tedge's 3-D point at its parameter t (from below past the middle of the domain).
int ovlEval(const OvlTe& x, double t, double* P)
{
    const bool below = t > 0.5 * (x.t0 + x.t1);
    const double s = x.rev ? -t : t;
    // Below in the tedge's parameter is above in a reversed edge's.
    return (below != x.rev) ? ag_evalb1_0(s, ovlOb(x.edge), P) : ag_eval1_0(s, ovlOb(x.edge), P);
}

// Negating a reversed edge's domain also swaps its bounds: an edge on [2,5] becomes [-5,-2], and S
// is the edge's point at 5. The closed flag is left to the caller, which needs a tolerance for it.
bool ovlSetup(AG_TEDGE* te, OvlTe& x)
{
    x.te = te;
    x.edge = te->edge;
    x.rev = te->revedge == 1;
    double d[2];
    if (ag_domain(ovlOb(x.edge), d) < 0)
        return false;
    x.t0 = x.rev ? -d[1] : d[0];
    x.t1 = x.rev ? -d[0] : d[1];
    return ovlEval(x, x.t0, x.S) >= 0 && ovlEval(x, x.t1, x.E) >= 0;
}

// Compares squares, and a distance of exactly tol counts as near.
bool ovlNear(const double* P, const double* Q, double tol) { return ag_v_dist2(P, Q, 3) <= tol * tol; }

// The tedge parameter of the point of x closest to Q; false when none is found.
bool ovlClosest(const OvlTe& x, const double* Q, double* t)
{
    // *t supplies the starting value and is left unchanged when the search fails.
    double s = x.rev ? -*t : *t;
    if (rma_clspt_crv(ovlOb(x.edge), Q, 0, &s) != 0)
        return false;
    *t = x.rev ? -s : s;
    return true;
}

// The code of the point Q of the other tedge's end on x (0 to 4), *s its parameter on x; -1 when
// an evaluation fails.
int ovlEndCode(const OvlTe& x, const double* Q, double T1, double T2, double* s)
{
    // The codes are 0 off x, 1 inside it, 2 at its start, 3 at its end and 4 at the joint of a
    // closed x. Ends are tried before the closest-point search, so a point within T2 of one takes
    // that end's exact parameter.
    if (ovlNear(Q, x.S, T2)) {
        *s = x.t0;
    } else if (ovlNear(Q, x.E, T2)) {
        *s = x.t1;
    } else {
        *s = x.t0;
        if (!ovlClosest(x, Q, s))
            return 0;
    }
    double P[3];
    if (ovlEval(x, *s, P) < 0)
        return -1;
    if (!ovlNear(P, Q, T1))
        return 0;
    // A point found by the search can still lie within T2 of an end. It then gets the end's code
    // and makes no cut, which avoids a sliver piece.
    if (ovlNear(P, x.S, T2))
        return x.closed ? 4 : 2;
    if (ovlNear(P, x.E, T2))
        return x.closed ? 4 : 3;
    return 1;
}

// True when the middle and the end both lie within 1e-5 of the start (the limit is on the squared
// distance). The middle is needed because a closed edge also ends where it starts.
bool ovlPointLike(ag_curve* edge)
{
    double d[2];
    if (ag_domain(ovlOb(edge), d) < 0)
        return false;
    double S[3], P[3];
    if (ag_eval1_0(d[0], ovlOb(edge), S) < 0)
        return false;
    const double limit = 1.0000000000000002e-10;
    for (double t : {0.5 * (d[0] + d[1]), d[1]}) {
        if (ag_eval1_0(t, ovlOb(edge), P) < 0 || ag_v_dist2(P, S, 3) > limit)
            return false;
    }
    return true;
}

// The pedge parameter of o closest to uv, trying the seam's other side of a closed surface too.
bool ovlPedgeNear(AG_TEDGE* o, ag_surface* srf, const double* uv, double* q)
{
    int flag = 0;
    double best = 0.0;
    double bestD2 = 0.0;
    bool found = false;
    const auto tryUv = [&](const double* w) {
        double t = 0.0;
        double at[2];
        if (ag_cls_pt_crv(o->pedge, w, &t, &flag) != 1 || ag_eval1_0(t, ovlOb(o->pedge), at) < 0)
            return;
        // Measured from the tried w, not from the original uv, so candidates across a seam compete
        // fairly. On a surface closed in u over [0,1], uv = (1, 0.5) with a pedge along u = 0 is 1
        // away, but the copy w = (0, 0.5) is 0 away and wins.
        const double d2 = ag_v_dist2(at, w, 2);
        if (!found || d2 < bestD2) {
            found = true;
            best = t;
            bestD2 = d2;
        }
    };
    tryUv(uv);
    double dom[4];
    double P[3];
    if (ag_domain(ovlOb(srf), dom) >= 0 && ag_eval2_0(uv[0], uv[1], ovlOb(srf), P) >= 0) {
        for (int dir = 0; dir < 2; ++dir) {
            const double first = dom[2 * dir];
            const double last = dom[2 * dir + 1];
            if (std::fabs(uv[dir] - first) <= 1e-6)
                continue;
            for (double line : {first, last}) {
                double w[2] = {uv[0], uv[1]};
                w[dir] = line;
                double Q[3];
                // A boundary line is used only if the surface there gives the same 3-D point
                // within 1e-5 (1e-10 squared).
                if (line != uv[dir] && ag_eval2_0(w[0], w[1], ovlOb(srf), Q) >= 0 && ag_v_dist2(P, Q, 3) < 1e-10)
                    tryUv(w);
            }
        }
    }
    *q = best;
    return found;
}

// The gap at P from o's surface through its pedge, starting from the surface parameters uv.
bool ovlGapFrom(AG_TEDGE* o, ag_surface* srfO, const double* uv, const double* P, double* gap, double* q)
{
    double w[2];
    double Q[3];
    if (!ovlPedgeNear(o, srfO, uv, q) || ag_eval1_0(*q, ovlOb(o->pedge), w) < 0 ||
        ag_eval2_0(w[0], w[1], ovlOb(srfO), Q) < 0)
        return false;
    *gap = ag_v_dist(P, Q, 3);
    return true;
}

// One direction of the gap test: s is sampled and o is measured against. x is 1 when the two
// pieces should run the same way and 0 when they should run opposite; closed is set when either
// tedge is closed.
struct OvlCheck {
    AG_TEDGE* s;
    ag_surface* srfS;
    AG_TEDGE* o;
    ag_surface* srfO;
    int x;
    double T1;
    bool closed;
};

// The largest gap of the seven samples of s's pedge over [p0, p1] against o; -1 rejected.
double ovlSample(const OvlCheck& c, double p0, double p1)
{
    // Two degenerate edges have no stretch to share, so such a pair is rejected.
    if (ovlPointLike(ag_edge_of_te(c.s)) && ovlPointLike(ag_edge_of_te(c.o)))
        return -1.0;
    // Eighths of the range, middle first and then the quarters, so that a bad match tends to show
    // early. The ends are left out because the caller has already compared them.
    static const double fractions[7] = {4, 2, 6, 1, 3, 5, 7};
    as_st* tree = nullptr;
    double largest = 0.0;
    double q2 = 0.0;
    bool failed = false;
    for (int k = 0; k < 7 && !failed; ++k) {
        // The chain for a sample: P on s's surface through its pedge, R the nearest point of o's
        // 3-D edge, surface parameters of R on o, the nearest point of o's pedge, and back to 3-D.
        // The distance from there to P is the gap, so it includes the error of both pedges.
        const double p = p0 + (p1 - p0) * fractions[k] / 8.0;
        double uv[2];
        double P[3];
        double R[3];
        double t = 0.0;
        int flag = 0;
        ag_curve* edgeO = ag_edge_of_te(c.o);
        if (ag_eval1_0(p, ovlOb(c.s->pedge), uv) < 0 || ag_eval2_0(uv[0], uv[1], ovlOb(c.srfS), P) < 0 ||
            ag_cls_pt_crv(edgeO, P, &t, &flag) != 1 || ag_eval1_0(t, ovlOb(edgeO), R) < 0) {
            failed = true;
            break;
        }
        double treeUv[2] = {0.0, 0.0};
        double bound = 0.0;
        // The tree is carried from sample to sample through the pointer. Failures therefore leave
        // the loop with break instead of returning, so that it is released below.
        const bool treeFound = as_clsp_srf_tree(c.srfO, R, &bound, &tree, 0, 1, treeUv) == 1;
        double exactUv[2] = {0.0, 0.0};
        bool exactFound = false;
        bool keptTree = treeFound;
        // The tree's answer is enough while its bound is within T1. Otherwise the direct search
        // runs too, and its parameters replace the tree's when they give a surface point closer to
        // P.
        if (!treeFound || bound > c.T1) {
            int err = 0;
            exactFound = ag_cls_pt_srf(c.srfO, R, exactUv, &err) == 1;
            if (exactFound && treeFound) {
                double A[3], B[3];
                if (ag_eval2_0(treeUv[0], treeUv[1], ovlOb(c.srfO), A) >= 0 &&
                    ag_eval2_0(exactUv[0], exactUv[1], ovlOb(c.srfO), B) >= 0 &&
                    ag_v_dist2(B, P, 3) < ag_v_dist2(A, P, 3))
                    keptTree = false;
            } else if (exactFound) {
                keptTree = false;
            }
        }
        if (!keptTree && !exactFound) {
            failed = true;
            break;
        }
        double gap = 0.0;
        double q = 0.0;
        if (!ovlGapFrom(c.o, c.srfO, keptTree ? treeUv : exactUv, P, &gap, &q)) {
            failed = true;
            break;
        }
        // Before rejecting, the direct search gets a chance: the tree's parameters may have led to
        // the wrong stretch of the pedge. The result is taken only if it shrinks the gap.
        if (gap > c.T1 && keptTree) {
            int err = 0;
            if (!exactFound)
                exactFound = ag_cls_pt_srf(c.srfO, R, exactUv, &err) == 1;
            double gap2 = 0.0;
            double q2b = 0.0;
            if (exactFound && ovlGapFrom(c.o, c.srfO, exactUv, P, &gap2, &q2b) && gap2 < gap) {
                gap = gap2;
                q = q2b;
            }
        }
        if (gap > c.T1) {
            failed = true;
            break;
        }
        largest = std::max(largest, gap);
        if (k == 1)
            q2 = q;
        // On a closed curve the end points match in either direction, so the direction is tested
        // here. q2 comes from 2/8 and q from 6/8; with x = 0 the other pedge must not rise between
        // them, and with x = 1 it must not fall.
        if (k == 2 && c.closed) {
            const double rise = q - q2;
            if ((c.x == 0 && rise > AG_tol_knot) || (c.x == 1 && rise < -AG_tol_knot))
                failed = true;
        }
    }
    as_db_st(&tree);
    return failed ? -1.0 : largest;
}

} // namespace

// Returns the number of matched pieces. counts holds the pieces of a and b, at most three each.
// edgeT and pedgeT hold their bounds, a's from index 0 and b's from index 4, so both need 8
// entries. pairs[i] is the 1-based piece of b matching piece i of a, pairs[3 + j] is the reverse,
// and 0 means unmatched.
int rma_get_te_overlap(AG_TEDGE* a, AG_TEDGE* b, int* counts, int* pairs, double* edgeT, double* pedgeT,
                       double tolA, double tolB, int check, int /*sample*/, ag_surface* srfA, ag_surface* srfB,
                       double* gap, rma_overlap_hook overlap, rma_report_hook report, int* user)
{
    if (!counts || !pairs || !edgeT || !pedgeT)
        return 0;
    counts[0] = counts[1] = 0;
    for (int k = 0; k < 6; ++k)
        pairs[k] = 0;
    if (!a || !b || a->twin || b->twin || !a->edge || !b->edge || !a->pedge || !b->pedge)
        return 0;
    // T1 decides whether points coincide, and T2, never larger, whether a point is at an end. If
    // AG_tol_dist is smaller than the rest, tolA = 0.01 and tolerance sums of 0.007 give T1 =
    // 0.01, and tolB = 0.05 is then capped to T2 = 0.01.
    const double T1 = std::max(std::max(AG_tol_dist, tolA),
                               std::max(a->pe_tol, a->e_tol) + std::max(b->pe_tol, b->e_tol));
    const double T2 = std::min(T1, std::max(AG_tol_dist, tolB));
    double minA[3], maxA[3], minB[3], maxB[3];
    if (ag_box_get(ovlOb(a), minA, maxA) != 0 || ag_box_get(ovlOb(b), minB, maxB) != 0)
        return 0;
    // Boxes more than T1 apart along one axis rule out an overlap before any curve is evaluated.
    for (int i = 0; i < 3; ++i)
        if (minA[i] > maxB[i] + T1 || minB[i] > maxA[i] + T1)
            return 0;
    OvlTe A;
    OvlTe B;
    if (!ovlSetup(a, A) || !ovlSetup(b, B))
        return 0;
    A.closed = ovlNear(A.S, A.E, T2);
    B.closed = ovlNear(B.S, B.E, T2);
    const AG_FACE* faceA = a->owner ? a->owner->owner : nullptr;
    const AG_FACE* faceB = b->owner ? b->owner->owner : nullptr;
    const int flipA = faceA && faceA->flipnorm ? 1 : 0;
    const int flipB = faceB && faceB->flipnorm ? 1 : 0;
    const int x = flipA ^ flipB;
    double localGap = 0.0;
    double* gapOut = gap ? gap : &localGap;
    // A nonzero result from the hook means it has done the whole job: its count is returned, and
    // report is not called from here.
    if (overlap) {
        int count = 0;
        if (overlap(user, a, b, flipA, flipB, check, counts, pairs, edgeT, pedgeT, gapOut, &count) != 0)
            return count;
    }
    // Zeroed counts mark any parameters already written as meaningless. Evaluation failures pass
    // false and go unreported.
    const auto none = [&](bool reported) {
        counts[0] = counts[1] = 0;
        if (reported && report)
            report(user, a, b, flipA, flipB, check, counts, pairs, edgeT, pedgeT, 0.0, 0);
        return 0;
    };
    // Codes of A's ends on B and of B's ends on A, with their parameters on the other.
    int codeA[2], codeB[2];
    double onB[2], onA[2];
    for (int k = 0; k < 2; ++k) {
        // codeB and onA belong together: B's ends, located on A. codeA and onB are the reverse.
        codeB[k] = ovlEndCode(A, k ? B.E : B.S, T1, T2, &onA[k]);
        codeA[k] = ovlEndCode(B, k ? A.E : A.S, T1, T2, &onB[k]);
        if (codeA[k] < 0 || codeB[k] < 0)
            return none(false);
    }
    // Both ends of a closed tedge are one point, so differing codes contradict each other.
    if ((A.closed && codeA[0] != codeA[1]) || (B.closed && codeB[0] != codeB[1]))
        return none(false);
    const bool bothB = codeB[0] && codeB[1];
    const bool bothA = codeA[0] && codeA[1];
    // Neither tedge lies wholly on the other, so only a staggered overlap is left: each needs an
    // end inside the other. Along one line, [0,10] and [5,15] give code 1 twice and go on, while
    // [0,5] and [5,10] give codes 3 and 2, merely touch, and are dropped.
    if (!bothA && !bothB) {
        if (!codeB[0] && !codeB[1])
            return none(true);
        if (!codeA[0] && !codeA[1])
            return none(true);
        for (int c : {codeA[0], codeA[1], codeB[0], codeB[1]})
            if (c == 2 || c == 3)
                return none(true);
    }
    // Cut parameters, edge and pedge, of X at the ends of Y that lie inside it.
    const auto cuts = [&](const OvlTe& X, const OvlTe& Y, const int* codeY, const double* onX, double* et,
                          double* pt) -> int {
        double added[2];
        int n = 0;
        // Only ends strictly inside X cut it, and a closed Y contributes its single joint once.
        if (codeY[0] == 1)
            added[n++] = onX[0];
        if (!Y.closed && codeY[1] == 1)
            added[n++] = onX[1];
        // Y may run against X. If X is [0,10] and Y starts at 7 and ends at 3, the cuts are sorted
        // to 3 and 7, and et becomes 0, 3, 7, 10: three pieces.
        if (n == 2 && added[1] < added[0])
            std::swap(added[0], added[1]);
        double pd[2];
        if (ag_domain(ovlOb(X.te->pedge), pd) < 0)
            return -1;
        et[0] = X.t0;
        pt[0] = pd[0];
        for (int k = 0; k < n; ++k) {
            et[k + 1] = added[k];
            if (rma_pedge_t_at_edge_t(X.te, X.rev ? -added[k] : added[k], &pt[k + 1], nullptr) != 0)
                return -1;
        }
        et[n + 1] = X.t1;
        pt[n + 1] = pd[1];
        // Also catches pedge parameters that do not increase along with the edge's, since both
        // differences must exceed AG_tol_knot.
        for (int k = 0; k <= n; ++k)
            if (et[k + 1] - et[k] <= AG_tol_knot || pt[k + 1] - pt[k] <= AG_tol_knot)
                return -1;
        return n + 1;
    };
    const int nA = cuts(A, B, codeB, onA, edgeT, pedgeT);
    const int nB = nA > 0 ? cuts(B, A, codeA, onB, edgeT + 4, pedgeT + 4) : -1;
    if (nA <= 0 || nB <= 0)
        return none(true);
    counts[0] = nA;
    counts[1] = nB;
    double PA[4][3], PB[4][3];
    for (int k = 0; k <= nA; ++k)
        if (ovlEval(A, edgeT[k], PA[k]) < 0)
            return none(true);
    for (int k = 0; k <= nB; ++k)
        if (ovlEval(B, edgeT[4 + k], PB[k]) < 0)
            return none(true);
    const OvlCheck checkA{a, srfA, b, srfB, x, T1, A.closed || B.closed};
    const OvlCheck checkB{b, srfB, a, srfA, x, T1, A.closed || B.closed};
    int count = 0;
    double largest = 0.0;
    for (int i = 0; i < nA; ++i) {
        for (int j = 0; j < nB && !pairs[i]; ++j) {
            if (pairs[3 + j])
                continue;
            // With x = 0 the pieces run opposite ways, so the start of A's piece i is compared
            // with the end PB[j + 1] and its end with PB[j]. With x = 1 starts are compared with
            // starts.
            if (!ovlNear(PA[i], PB[j + 1 - x], T1) || !ovlNear(PA[i + 1], PB[j + x], T1))
                continue;
            const double gA = ovlSample(checkA, pedgeT[i], pedgeT[i + 1]);
            if (gA < 0.0)
                continue;
            // Sampled the other way round as well, because the first pass visits points of A's
            // pedge only.
            const double gB = ovlSample(checkB, pedgeT[4 + j], pedgeT[4 + j + 1]);
            if (gB < 0.0)
                continue;
            // *gapOut is only ever raised, so a caller can accumulate over several calls, but must
            // initialise it before the first.
            largest = std::max(largest, std::max(gA, gB));
            *gapOut = std::max(*gapOut, largest);
            pairs[i] = j + 1;
            pairs[3 + j] = i + 1;
            ++count;
        }
    }
    if (report)
        report(user, a, b, flipA, flipB, check, counts, pairs, edgeT, pedgeT, largest, count);
    return count;
}

// ---- Vertex truing.

namespace {

// An edge end gathered at the vertex. P is its position before any edge is moved, and tol is the
// e_tol used to weight it, the smaller one if there is a twin.
struct TrueEnd {
    AG_TEDGE* te;
    int atEnd;
    double P[3];
    double tol;
};

// The tedge's 3-D point at its start or end, through its own or its twin's edge.
bool trueEndPoint(AG_TEDGE* te, int atEnd, double* P)
{
    ag_curve* edge = ag_edge_of_te(te);
    double d[2];
    if (!edge || ag_domain(ovlOb(edge), d) < 0)
        return false;
    // The tedge's end is the edge's end unless the edge is reversed; then atEnd = 1 means the
    // edge's start.
    const bool edgeEnd = (atEnd != 0) != (te->revedge == 1);
    return (edgeEnd ? ag_evalb1_0(d[1], ovlOb(edge), P) : ag_eval1_0(d[0], ovlOb(edge), P)) >= 0;
}

// The twin's end at the same vertex as te's end atEnd.
int trueTwinEnd(const AG_TEDGE* te, int atEnd)
{
    // Twins that run the same way along the edge share the end number, otherwise it flips. te must
    // have a twin.
    const bool sameWay = (te->revedge == 1) == (te->twin->revedge == 1);
    return sameWay ? atEnd : 1 - atEnd;
}

// Grows the tedge's tolerances where its end lies off its own surface.
void trueGrowTolerance(AG_TEDGE* te, int atEnd)
{
    AG_FACE* face = ag_face_of_te(te);
    double P[3], uv[2], S[3], pd[2];
    if (!face || !face->srf || !te->pedge || !trueEndPoint(te, atEnd, P) || ag_domain(ovlOb(te->pedge), pd) < 0)
        return;
    const int ok = atEnd ? ag_evalb1_0(pd[1], ovlOb(te->pedge), uv) : ag_eval1_0(pd[0], ovlOb(te->pedge), uv);
    if (ok < 0 || ag_eval2_0(uv[0], uv[1], ovlOb(face->srf), S) < 0)
        return;
    const double d = ag_v_dist(P, S, 3);
    const double E = te->e_tol + te->pe_tol;
    const bool out = d > E * (1.0 - AG_tol_mach) || (E <= AG_tol_mach && !ag_q_V_equal(P, S, 3));
    if (!out)
        return;
    // The tolerances must add up to more than d. Raising both to at least 0.525 d gives 1.05 d:
    // for d = 0.2, 0.105 + 0.105 = 0.21. When e_tol is already the larger it takes the whole load,
    // 1.0625 d = 0.2125.
    if (te->e_tol <= te->pe_tol) {
        te->e_tol = std::max(te->e_tol, std::max(AG_tol_dist, 0.525 * d));
        te->pe_tol = std::max(te->pe_tol, te->e_tol);
    } else {
        te->e_tol = std::max(AG_tol_dist, 1.0625 * d);
    }
}

// Moves the edge of the end so that it ends at V: cut back to the point nearest V, then its end
// control point set to V.
void trueMoveEnd(AG_TEDGE* te, int atEnd, const double* V)
{
    // Of two twins only one may hold the 3-D edge, and that is the record whose pointer has to be
    // updated after a cut.
    AG_TEDGE* owner = te->edge ? te : te->twin;
    if (!owner || !owner->edge)
        return;
    ag_curve* edge = owner->edge;
    double d[2];
    if (ag_domain(ovlOb(edge), d) < 0)
        return;
    const bool edgeEnd = (atEnd != 0) != (te->revedge == 1);
    // Asked before the cut, which would open a closed curve.
    const bool closed = ag_q_crv_clsd(edge) != 0;
    double s = edgeEnd ? d[1] : d[0];
    const double span = d[1] - d[0];
    // No cut is made when the nearest point is at either end: at this end nothing would be
    // removed, and at the other nothing would be left.
    if (rma_clspt_crv(ovlOb(edge), V, 8, &s) == 0 && std::fabs(s - (edgeEnd ? d[1] : d[0])) > AG_tol_knot * span &&
        std::fabs(s - (edgeEnd ? d[0] : d[1])) > AG_tol_knot * span) {
        // Keep the part without this end.
        ag_curve* front = ag_crv_div(edge, s);
        if (front && front != edge) {
            ag_curve* kept = edgeEnd ? front : edge;
            ag_ob* cut = ovlOb(edgeEnd ? edge : front);
            ag_delete(&cut);
            // Stretches the kept part back over the old domain, so that the edge's range still
            // agrees with the pedges. Cut at 0.9, an edge on [0,1] keeps [0,0.9], which is renamed
            // [0,1].
            ag_crv_chv_ln(kept, d[0], d[1]);
            owner->edge = kept;
            edge = kept;
        }
    }
    if (!edge->bs0)
        return;
    ag_bs_set_end_point(edgeEnd ? edge->bs0->prev : edge->bs0, edgeEnd ? 1 : 0, V);
    // The opposite end follows to V, so that a closed edge stays closed.
    if (closed)
        ag_bs_set_end_point(edgeEnd ? edge->bs0 : edge->bs0->prev, edgeEnd ? 0 : 1, V);
    // The stored box and form describe the old control points.
    ag_db_mmbox(&edge->box, edge->dim);
    ag_set_form_crv_invalid(edge);
}

} // namespace

// Returns the number of ends gathered, or -1 when the vertex cannot be walked or has fewer than
// two. Those failures come before the first edge is moved.
int rma_true_up_vertex(AG_TEDGE* te, int end)
{
    if (!te)
        return -1;
    constexpr int kMaxEnds = 64;
    TrueEnd ends[kMaxEnds];
    int n = 0;
    // The end of te is the start of its successor, so the walk can begin at a start in both cases.
    AG_TEDGE* first = end >= 1 ? te->next : te;
    if (!first)
        return -1;
    AG_TEDGE* cur = first;
    int atEnd = 0;
    while (n < kMaxEnds) {
        ends[n++] = TrueEnd{cur, atEnd, {}, 0.0};
        // The tedge meeting it at the vertex in its loop, passing over singular ones.
        AG_TEDGE* nb = atEnd ? cur->next : cur->prev;
        const int nbEnd = atEnd ? 0 : 1;
        // Singular tedges have neither twin nor edge and occupy no length at the vertex. The guard
        // bounds the loop if the links never lead back to cur.
        for (int guard = 0; nb && nb != cur && !nb->twin && !nb->edge && guard < 1000; ++guard)
            nb = atEnd ? nb->next : nb->prev;
        if (!nb)
            return -1;
        if (!nb->twin)
            break;
        // Crossing to the twin enters the neighbouring face at the same vertex. The walk ends when
        // it comes back to the first tedge, meets one without a twin, or has filled the array.
        AG_TEDGE* twin = nb->twin;
        if (twin->twin != nb)
            return -1;
        const int twinEnd = trueTwinEnd(nb, nbEnd);
        if (twin == first)
            break;
        cur = twin;
        atEnd = twinEnd;
    }
    if (n < 2)
        return -1;
    double largest = 0.0;
    double smallest = 0.0;
    for (int k = 0; k < n; ++k) {
        TrueEnd& e = ends[k];
        if (!trueEndPoint(e.te, e.atEnd, e.P))
            return -1;
        e.tol = e.te->twin ? std::min(e.te->e_tol, e.te->twin->e_tol) : e.te->e_tol;
        largest = k ? std::max(largest, e.tol) : e.tol;
        smallest = k ? std::min(smallest, e.tol) : e.tol;
    }
    double V[3] = {0.0, 0.0, 0.0};
    const TrueEnd* exact = nullptr;
    bool agree = true;
    // Ends with zero tolerance count as exact. If they all agree, V is their point and the others
    // give way; if they disagree, the weighted mean below is used.
    for (int k = 0; k < n; ++k) {
        if (ends[k].tol != 0.0)
            continue;
        if (exact && !ag_q_V_equal(exact->P, ends[k].P, 3))
            agree = false;
        exact = &ends[k];
    }
    if (exact && agree) {
        std::copy(exact->P, exact->P + 3, V);
    } else {
        // Ends with a tolerance up to r weigh 1, looser ones r / tol. If AG_tol_dist is below
        // 0.01, tolerances 0.01, 0.01 and 0.04 give r = 0.01 and weights 1, 1 and 0.25. The 0.001
        // * largest term keeps every weight at 0.001 or more.
        const double r = std::max(AG_tol_dist, std::max(0.001 * largest, smallest));
        double total = 0.0;
        for (int k = 0; k < n; ++k) {
            const double w = ends[k].tol <= r ? 1.0 : r / ends[k].tol;
            total += w;
            for (int i = 0; i < 3; ++i)
                V[i] += w * ends[k].P[i];
        }
        for (int i = 0; i < 3; ++i)
            V[i] /= total;
    }
    for (int k = 0; k < n; ++k) {
        TrueEnd& e = ends[k];
        if (!ag_q_V_equal(e.P, V, 3))
            trueMoveEnd(e.te, e.atEnd, V);
        // Runs after the move, since it measures the edge's new end against the surface. The twin
        // lies on another pedge and is checked separately.
        trueGrowTolerance(e.te, e.atEnd);
        if (e.te->twin)
            trueGrowTolerance(e.te->twin, trueTwinEnd(e.te, e.atEnd));
    }
    return n;
}
