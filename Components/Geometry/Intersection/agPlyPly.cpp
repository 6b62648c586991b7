/*
 * Finds where two one-span Bezier curves come within a tolerance and leaves the answers as a ring
 * of records in the request. ag_x_ply_ply_eps first tries short answers: a shared end with the
 * spans parted by a plane, coinciding spans, boxes that lie apart. What remains goes with the four
 * projected end points to ag_x_ply_ply_ge, which uses a direct solver for a line or circle and
 * otherwise lets xppRoute choose between the end records and a recursive walk of both capsule
 * trees. Pairs solved by ag_md_ply_ply_it become records in ag_st_to_ply_plyd and are sorted and
 * merged by ag_ply_xd_ins. xppFinish must run last, because the from and to flags before it are
 * provisional and records beyond the tolerance are still in the ring.
 */
#include "Intersection/agPlyPly.h"

#include "Intersection/agBezCandidates.h"
#include "Intersection/agCurveRecords.h"
#include "Projection/agClosest.h"
#include "Projection/agPrjDer.h"
#include "agBox.h"
#include "agClass.h"
#include "agConic.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPrc.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Paces the abort polling of the subdivision; only its value modulo the interval matters.
std::uint64_t xppCalls = 0;
// The count runs on from one intersection to the next, so the first poll of a run can come after
// fewer steps than this.
constexpr std::uint64_t xppAbortInterval = 5000;

// The parameter interval is read from node0 and its successor, so these two helpers are valid just
// for a one-span curve.
double xppKnot0(const ag_spline* bs) { return *bs->node0->t; }
double xppKnot1(const ag_spline* bs) { return *bs->node0->next->t; }

// Capped at three because the callers keep points and vectors in local arrays of three doubles.
int xppDim(const ag_spline* bs) { return std::min(bs->dim, 3); }

double xppDot(const double* a, const double* b, int dim)
{
    double sum = 0.0;
    for (int j = 0; j < dim; ++j)
        sum += a[j] * b[j];
    return sum;
}

double xppDist2(const double* a, const double* b, int dim)
{
    double sum = 0.0;
    for (int j = 0; j < dim; ++j)
        sum += (a[j] - b[j]) * (a[j] - b[j]);
    return sum;
}

// The control point k of a one-span Bezier (counted from node0), real coordinates.
const double* xppCtrl(const ag_spline* Bez, int k)
{
    const ag_cnode* node = Bez->node0;
    for (int i = 0; i < k && node; ++i)
        node = node->next;
    // Null when the chain ends before k further nodes, which callers must test.
    return node ? node->Pw : nullptr;
}

// The unit direction into the span at its start (atEnd 0) or end: from the end control point
// towards the nearest control point that differs from it by more than AG_tol_mach10. 0 when none.
int xppEndDir(const ag_spline* Bez, int atEnd, double* dir)
{
    const int dim = xppDim(Bez);
    const int m = Bez->m;
    const double* E = xppCtrl(Bez, atEnd ? m : 0);
    if (!E)
        return 0;
    // Control points piled on the end give a zero leg and no direction, so the walk goes inwards
    // past them. In a cubic whose second control point equals the first, the third minus the first
    // is used, which is still the limit tangent.
    for (int i = 1; i <= m; ++i) {
        const double* Q = xppCtrl(Bez, atEnd ? m - i : i);
        if (!Q)
            return 0;
        double d[3] = {};
        for (int j = 0; j < dim; ++j)
            d[j] = Q[j] - E[j];
        if (ag_V_unit_eps(d, dir, dim, AG_tol_mach10))
            return 1;
    }
    return 0;
}

// Unlinks the record from the request's loop and frees it, passing its to (when 1) to its
// predecessor unless it is the first and its from (when 1) to its successor unless that is the first.
void xppRemove(ag_xpp_hdr* hdr, ag_ccxd* r)
{
    ag_ccxd* head = hdr->ccxd0;
    // Removing the last record left empties the ring, so the request must hold null rather than
    // the freed record.
    if (r->next == r) {
        hdr->ccxd0 = nullptr;
        ag_db_ccxd_eps(&r);
        return;
    }
    // Removal joins the intervals on both sides of r, and the joined one counts as apart when
    // either was. With from 0 and to 1 on r, the predecessor's to becomes 1 and so agrees with the
    // successor's from. The seam from the tail back to the head is no interval, so nothing is
    // passed across it.
    if (r->to == 1 && r != head)
        r->prev->to = 1;
    if (r->from == 1 && r->next != head)
        r->next->from = 1;
    // The head moves on before the record is freed, or the request would point at released memory.
    if (r == head)
        hdr->ccxd0 = r->next;
    ag_db_ccxd_eps(&r);
}

// Inserts a lone record at the tolerances, freeing it when merged. 0 for a null record.
int xppInsert(ag_xpp_hdr* hdr, ag_ccxd* record, double ds, double dt)
{
    if (!record)
        return 0;
    // After the call the record belongs to the ring or is gone, so a caller must not touch its
    // pointer again.
    if (ag_ply_xd_ins(record, hdr, ds, dt) == 0)
        ag_db_ccxd_eps(&record);
    return 1;
}

// The closest point of B's power form to A's point at s: 1 with the squared distance.
int xppSampleDist2(ag_spline* powA, ag_spline* powB, double s, int dim, double* d2, double* dA, double* dB)
{
    double PA[3] = {}, PB[3] = {}, D[3] = {}, E[3] = {};
    ag_cpoint la[2], lb[2];
    // ag_set_cp1 chains two result slots, so one evaluation fills the point PA and the first
    // derivative D.
    if (ag_eval_pow(s, 1, powA, ag_set_cp1(&la[0], &la[1], PA, D)) != 0)
        return 0;
    double t = 0.0;
    // Failure leaves the outputs untouched, and the callers read it differently: xppFinish keeps
    // the interval as joined, while xppRoute falls back to subdivision.
    if (!ag_cls_pt_powab(powB, PA, &t))
        return 0;
    if (ag_eval_pow(t, 1, powB, ag_set_cp1(&lb[0], &lb[1], PB, E)) != 0)
        return 0;
    *d2 = xppDist2(PA, PB, dim);
    if (dA)
        ag_V_copy(D, dA, dim);
    if (dB)
        ag_V_copy(E, dB, dim);
    return 1;
}

// The four splines are borrowed from the span records and are not freed through this struct. The
// power forms stay null when xppSpansOf is called without pow.
struct xppSpans {
    ag_spline* BezA;
    ag_spline* BezB;
    ag_spline* powA;
    ag_spline* powB;
    int dim;
};

// Gathers the forms that the steps below share: 1 when the requested ones exist and the dimensions
// agree, else 0. The request must not be null here. Steps that just need end points and control
// points pass pow false and so don't ask for the power forms.
int xppSpansOf(ag_xpp_hdr* hdr, xppSpans& sp, bool pow)
{
    sp.BezA = ag_Bez_ply(hdr->plyA);
    sp.BezB = ag_Bez_ply(hdr->plyB);
    sp.powA = pow ? ag_pow_ply(hdr->plyA) : nullptr;
    sp.powB = pow ? ag_pow_ply(hdr->plyB) : nullptr;
    if (!sp.BezA || !sp.BezB || sp.BezA->dim != sp.BezB->dim || (pow && (!sp.powA || !sp.powB)))
        return 0;
    sp.dim = xppDim(sp.BezA);
    return 1;
}

// Step 5 to 7 of the general case: the flags between records, far records out, tangential
// duplicates out.
void xppFinish(ag_xpp_hdr* hdr, const xppSpans& sp)
{
    const double eps = hdr->eps;
    const int dim = sp.dim;
    ag_ccxd* head = hdr->ccxd0;
    if (!head)
        return;
    const double a0 = xppKnot0(sp.BezA), a1 = xppKnot1(sp.BezA);
    // Before the first record there is either no curve left, marked -1 when it sits on A's start
    // knot, or a stretch without contact, marked 1. The exact comparison works because
    // ag_st_to_ply_plyd snaps s onto the knot. The last record's to mirrors this at A's end.
    head->from = head->at_s_knot && head->s == a0 ? -1 : 1;
    ag_ccxd* last = head->prev;
    last->to = last->at_s_knot && last->s == a1 ? -1 : 1;
    for (ag_ccxd* U = head; U->next != head; U = U->next) {
        ag_ccxd* V = U->next;
        // A neighbour beyond the tolerance proves that the curves part in between, so no sample is
        // needed. With U near and V far, U's to becomes 1 and V's from 0; V is removed further
        // down.
        if (U->dist > eps || V->dist > eps) {
            U->to = V->dist > eps ? 1 : 0;
            V->from = U->dist > eps ? 1 : 0;
            continue;
        }
        double d2 = 0.0;
        int apart = 0;
        // One sample halfway in s decides the whole interval: records at 0.2 and 0.6 are judged at
        // 0.4. Within eps there, the curves count as running together from U to V and both flags
        // become 0.
        if (xppSampleDist2(sp.powA, sp.powB, (U->s + V->s) * 0.5, dim, &d2, nullptr, nullptr))
            apart = d2 > eps * eps ? 1 : 0;
        U->to = apart;
        V->from = apart;
    }
    // Far records go.
    for (bool again = true; again && hdr->ccxd0;) {
        // The scan starts again from the head after each removal, because its cursor has just been
        // freed and the head may have changed.
        again = false;
        ag_ccxd* r = hdr->ccxd0;
        do {
            if (r->dist > eps) {
                xppRemove(hdr, r);
                again = true;
                break;
            }
            r = r->next;
        } while (r != hdr->ccxd0);
    }
    // Tangential duplicates.
    const double near4 = 4.0 * AG_tol_dist;
    for (bool again = true; again && hdr->ccxd0;) {
        again = false;
        head = hdr->ccxd0;
        for (ag_ccxd* P = head; P->next != head; P = P->next) {
            ag_ccxd* Q = P->next;
            // Only contacts with parallel tangents and a perpendicular chord are compared. An
            // iteration converges loosely along such a contact, so one touch can leave several
            // records whose parameters differ by more than the merge tolerance.
            if (!(P->md_A_to_B && P->md_B_to_A && P->parallel && Q->md_A_to_B && Q->md_B_to_A && Q->parallel))
                continue;
            if (xppDist2(P->A, Q->A, dim) > near4 * near4 || xppDist2(P->B, Q->B, dim) > near4 * near4)
                continue;
            if (!(std::fabs(P->dist) < AG_tol_dist && std::fabs(P->dist - Q->dist) < 0.001 * AG_tol_dist))
                continue;
            ag_ccxd* gone = nullptr;
            ag_ccxd* gone2 = nullptr;
            const int ps = std::abs(P->at_s_knot), pt = std::abs(P->at_t_knot);
            const int qs = std::abs(Q->at_s_knot), qt = std::abs(Q->at_t_knot);
            if (P->at_s_knot == Q->at_s_knot && P->at_t_knot == Q->at_t_knot) {
                // With equal knot flags the record with the larger distance goes; on a tie it is
                // P, the earlier one.
                gone = Q->dist > P->dist ? Q : P;
            } else if (ps <= qs && pt <= qt) {
                // The record that lies on a knot in fewer of the two parameters gives way. An
                // interior P with flags 0, 0 goes in favour of a Q with flags 1, 0, since the one
                // on the knot marks the exact end.
                gone = P;
            } else if (qs <= ps && qt <= pt) {
                gone = Q;
            } else {
                // Here one record lies on a knot in s alone and the other in t alone, so neither
                // covers the other. Both go if a third parallel record at nearly the same s lies
                // on knots of both spans; without it both stay.
                const ag_ccxd* atS = ps ? P : Q;
                bool other = false;
                ag_ccxd* r = head;
                do {
                    if (r != P && r != Q && std::fabs(r->s - atS->s) <= 2.0 * AG_tol_knot && r->at_s_knot &&
                        r->at_t_knot && r->parallel)
                        other = true;
                    r = r->next;
                } while (r != head);
                if (other) {
                    gone = P;
                    gone2 = Q;
                }
            }
            if (gone) {
                xppRemove(hdr, gone);
                if (gone2)
                    xppRemove(hdr, gone2);
                again = true;
                break;
            }
        }
    }
}

// One record from an iteration's pair, inserted at its tolerances. 0 when the record failed.
int xppRecordPair(ag_xpp_hdr* hdr, double s, double t, double ds, double dt)
{
    // A pair that merges into an existing record counts as success; 0 is returned just when no
    // record could be made.
    int error = 0;
    ag_ccxd* record = ag_st_to_ply_plyd(s, t, hdr, &error);
    if (!record || error)
        return 0;
    xppInsert(hdr, record, ds, dt);
    return 1;
}

// The route of the general case when the end records hold flagged records: 1 subdivide, 0 done
// (step 5 next), with *err set on failures.
int xppRoute(ag_xpp_hdr* hdr, const xppSpans& sp, int* err)
{
    const double eps = hdr->eps;
    ag_ccxd* head = hdr->ccxd0;
    if (!head)
        return 1;
    ag_ccxd* R1 = nullptr;
    ag_ccxd* R2 = nullptr;
    ag_ccxd* r = head;
    do {
        // Only records whose chord is perpendicular to a tangent tell anything about the run of
        // the curves. One of them beyond eps is enough to demand subdivision.
        if (r->md_A_to_B || r->md_B_to_A) {
            if (r->dist > eps)
                return 1;
            if (!R1)
                R1 = r;
            else if (!R2 && (r->s != R1->s || r->t != R1->t))
                R2 = r;
        }
        r = r->next;
    } while (r != head);
    if (!R1)
        return 1;
    const int dim = sp.dim;
    if (R2) {
        const bool prc = ag_q_bs_prc(sp.BezA) || ag_q_bs_prc(sp.BezB);
        const int product = sp.BezA->m * sp.BezB->m;
        // Two plain degree-1 spans have a product of 1. The distance between two straight segments
        // cannot rise above eps between two contacts that are within it, so the stretch needs no
        // samples.
        if (!prc && product < 2)
            return 0;
        // The number of samples grows with the degrees: two cubics give 9 - 2 = 7, a line with a
        // parabola gives 1. They divide the stretch from R1 to R2 evenly and leave out its ends,
        // which are known contacts.
        const int n = prc ? 10 : std::max(product - 2, 1);
        for (int i = 1; i <= n; ++i) {
            const double s = R1->s + (R2->s - R1->s) * i / (n + 1);
            double d2 = 0.0, dA[3] = {}, dB[3] = {};
            if (!xppSampleDist2(sp.powA, sp.powB, s, dim, &d2, dA, dB))
                return 1;
            double cross2 = 0.0;
            if (dim == 3) {
                double c[3];
                ag_V_AxB(dA, dB, c);
                cross2 = xppDot(c, c, 3);
            } else if (dim == 2) {
                const double c = dA[0] * dB[1] - dA[1] * dB[0];
                cross2 = c * c;
            }
            // Comparing squares avoids roots and divisions: the sine of the angle between the
            // tangents may be at most 0.01, about 0.57 degrees. Curves within eps but at a larger
            // angle are crossing rather than overlapping.
            const double bound = 0.0001 * xppDot(dA, dA, dim) * xppDot(dB, dB, dim);
            // Only an overlap all along the samples spares the subdivision.
            if (d2 > eps * eps || cross2 > bound)
                return 1;
        }
        return 0;
    }
    // A single contact at span ends: the spans may leave it on opposite sides.
    const int endA = ag_q_bs_endknot(sp.BezA, head->s);
    const int endB = ag_q_bs_endknot(sp.BezB, head->t);
    // -1 stands for the start of a span and 1 for its end. The plane test below needs a contact at
    // an end of both, because a span running through the contact would lie on both sides.
    if ((endA != -1 && endA != 1) || (endB != -1 && endB != 1))
        return 1;
    double uA[3] = {}, uB[3] = {};
    if (!xppEndDir(sp.BezA, endA == 1, uA) || !xppEndDir(sp.BezB, endB == 1, uB))
        return 1;
    // Spans that leave in the same direction touch tangentially; the difference of their
    // directions would vanish and give no plane normal.
    if (xppDist2(uA, uB, dim) <= AG_tol_dist2)
        return 1;
    double N[3] = {};
    double sum = 0.0;
    for (int j = 0; j < dim; ++j) {
        // N points towards A's side. With uA = (1, 0) and uB = (-1, 0) it is (2, 0), so A's
        // control points come out positive and B's negative.
        N[j] = uA[j] - uB[j];
        sum += std::fabs(N[j]);
    }
    if (sum <= AG_tol_dist || !ag_V_norm(N, dim))
        return 1;
    const double* P = xppCtrl(sp.BezA, endA == 1 ? sp.BezA->m : 0);
    const int sideA = ag_q_bs_pl(P, N, sp.BezA, endA);
    const int sideB = ag_q_bs_pl(P, N, sp.BezB, endB);
    // Strictly opposite sides are required. A curve stays in the hull of its control points, so a
    // plane between both sets leaves the contact as the sole place where the spans can meet.
    if (sideA == 0 || sideA == -2 || sideB == -2 || sideA != -sideB)
        return 1;
    const double winA[2] = {xppKnot0(sp.BezA), xppKnot1(sp.BezA)};
    const double winB[2] = {xppKnot0(sp.BezB), xppKnot1(sp.BezB)};
    double s = 0.0, t = 0.0, ds = 0.0, dt = 0.0;
    int inside = 0, error = 0;
    // With the spans parted, one iteration from the contact over both full spans replaces the
    // subdivision. If it doesn't converge that is no error: the end records already in the ring
    // stand.
    const int converged =
        ag_md_ply_ply_it(sp.powA, sp.powB, winA, winB, head->s, head->t, eps, &s, &t, &ds, &dt, &inside, &error);
    if (error) {
        *err = 4;
        return 0;
    }
    if (converged && !xppRecordPair(hdr, s, t, ds, dt))
        *err = 5;
    return 0;
}

// The third-order step's height polynomial of one curve, (x - a) expanded: c[k] x^k added with sign.
void xppAddHeight(double* poly, const double* y, double a, int order, double sign)
{
    // y[k] is the k-th derivative at abscissa a, so its Taylor coefficient is y[k] / k!. For y =
    // {2, 3}, a = 1 and sign 1 the height 2 + 3(x - 1) is added as poly[0] = 2 - 3 = -1 and
    // poly[1] = 3. The sum goes into poly, so two curves with opposite signs leave their
    // difference there; poly needs order + 1 slots set beforehand.
    double factorial = 1.0;
    for (int k = 0; k <= order; ++k) {
        if (k > 0)
            factorial *= k;
        const double c = sign * y[k] / factorial;
        // c (x - a)^k = c sum_j binom(k, j) x^j (-a)^(k - j)
        for (int j = 0; j <= k; ++j)
            poly[j] += c * ag_binom(k, j) * std::pow(-a, k - j);
    }
}

} // namespace

std::uint64_t ag__x_ply_ply_calls() { return xppCalls; }
// Setting the counter fixes when the hook is asked next: after 4999 the very next pair step polls
// it.
void ag__set_x_ply_ply_calls(std::uint64_t calls) { xppCalls = calls; }

ag_ccxd* ag_st_to_ply_plyd(double s, double t, ag_xpp_hdr* hdr, int* err)
{
    // The error code is written on failure alone, so a caller must clear it before the call.
    xppSpans sp{};
    if (!hdr || !xppSpansOf(hdr, sp, false)) {
        *err = 1;
        return nullptr;
    }
    const int dim = sp.dim;
    // Snapping to the exact knot value lets later steps compare with ==. The side tells the
    // evaluation where the span lies: at the end knot it lies to the left, hence -1. Over 0 to 1,
    // a value half of AG_tol_knot above 1 becomes 1 with side -1. Values further outside are not
    // clamped.
    auto snap = [](double& x, const ag_spline* Bez, int& side, int& atKnot) {
        const double k0 = xppKnot0(Bez), k1 = xppKnot1(Bez);
        side = 1;
        atKnot = 0;
        if (std::fabs(x - k0) <= AG_tol_knot) {
            x = k0;
            atKnot = 1;
        } else if (std::fabs(x - k1) <= AG_tol_knot) {
            x = k1;
            side = -1;
            atKnot = 1;
        }
    };
    int sideA = 1, sideB = 1, knotA = 0, knotB = 0;
    snap(s, sp.BezA, sideA, knotA);
    snap(t, sp.BezB, sideB, knotB);
    double PA[3] = {}, PB[3] = {}, tA[3] = {}, tB[3] = {}, kA[3] = {}, kB[3] = {};
    if (ag_eval1_0tk(s, reinterpret_cast<ag_ob*>(sp.BezA), sideA, PA, tA, kA) < 0 ||
        ag_eval1_0tk(t, reinterpret_cast<ag_ob*>(sp.BezB), sideB, PB, tB, kB) < 0) {
        *err = 1;
        return nullptr;
    }
    const double dist = std::sqrt(xppDist2(PA, PB, dim));
    ag_ccxd* record = ag_bld_ccxd_eps(nullptr, nullptr, s, t, PA, PB, dist, 0, dim);
    if (!record) {
        *err = 1;
        return nullptr;
    }
    record->at_s_knot = knotA;
    record->at_t_knot = knotB;
    const double dot = xppDot(tA, tB, dim);
    const double parallelTol = 1.0 - 0.01 * AG_tol_machsqrt;
    // 1 means tangents in the same direction, -1 opposite ones and 0 an angle between them.
    record->parallel = dot > parallelTol ? 1 : dot < -parallelTol ? -1 : 0;
    if (knotA || knotB) {
        double chord[3] = {};
        for (int j = 0; j < dim; ++j)
            chord[j] = PA[j] - PB[j];
        // At a knot the pair may be there just because the span ends, so the chord is tested
        // against each tangent. Coinciding points have a zero chord and pass both tests.
        record->md_A_to_B = std::fabs(xppDot(chord, tB, dim)) < AG_tol_machsqrt ? 1 : 0;
        record->md_B_to_A = std::fabs(xppDot(chord, tA, dim)) < AG_tol_machsqrt ? 1 : 0;
    } else {
        // A pair away from the knots is taken to come from a converged iteration, whose final test
        // has already shown the chord to be perpendicular. Other interior parameters would get
        // these flags untested.
        record->md_A_to_B = 1;
        record->md_B_to_A = 1;
    }
    record->from = 0;
    record->to = 0;
    return record;
}

// Links the record into the ring in ascending s, then t, and returns 1, or merges it into a record
// near in both parameters and returns 0. After 0 the caller still owns the record and must free
// it.
int ag_ply_xd_ins(ag_ccxd* record, ag_xpp_hdr* hdr, double ds, double dt)
{
    ag_ccxd* head = hdr->ccxd0;
    if (!head) {
        record->next = record->prev = record;
        hdr->ccxd0 = record;
        return 1;
    }
    ag_ccxd* r = head;
    do {
        // Both parameters have to agree, since a curve can pass the same point twice. The older
        // record keeps its parameters, points and distance and takes over just the flags, so an
        // end record inserted first keeps its exact knot values.
        if (std::fabs(r->s - record->s) < ds && std::fabs(r->t - record->t) < dt) {
            if (record->at_s_knot)
                r->at_s_knot = 1;
            if (record->at_t_knot)
                r->at_t_knot = 1;
            if (record->md_A_to_B)
                r->md_A_to_B = 1;
            if (record->md_B_to_A)
                r->md_B_to_A = 1;
            // -1 marks the end of a span and does not overwrite what the older record holds; 0 and
            // 1 do.
            if (record->from != -1)
                r->from = record->from;
            if (record->to != -1)
                r->to = record->to;
            return 0;
        }
        r = r->next;
    } while (r != head);
    ag_ccxd* last = head->prev;
    ag_ccxd* before = nullptr;
    // A record beyond the last one is linked before the head, which in a ring is the place after
    // the tail, and the head stays.
    if (record->s > last->s || (record->s == last->s && record->t > last->t)) {
        before = head; // after the last: before the head, the head stays
    } else {
        before = head;
        // The test against last bounds the walk, since a ring has no null end. With s at 0.1, 0.4
        // and 0.9, a record at 0.5 stops at 0.9 and is linked before it.
        while (before->s < record->s && before != last)
            before = before->next;
        while (before->s == record->s && before->t < record->t && before != last)
            before = before->next;
        if (before == head)
            hdr->ccxd0 = record;
    }
    record->next = before;
    record->prev = before->prev;
    before->prev->next = record;
    before->prev = record;
    return 1;
}

// Tells on which side of the plane through P with normal N the control points lie: 1 or -1 when
// they are strictly on one side, 0 when they straddle or touch it, -2 when nothing can be tested.
// side -1 leaves out the first control point and 1 the last.
int ag_q_bs_pl(const double* P, const double* N, ag_spline* bs, int side)
{
    if (!bs || !bs->node0)
        return -2;
    if (ag_q_bs_prc(bs))
        return ag_q_prc_bs_pl(P, N, bs, side);
    const int dim = xppDim(bs);
    const int count = bs->m + bs->n; // control points of the chain from node0
    int positive = 0, negative = 0, tested = 0;
    const ag_cnode* node = bs->node0;
    for (int i = 0; i < count && node; ++i, node = node->next) {
        // The end left out is the contact that lies on the plane itself; its value near zero would
        // turn a clear answer into 0.
        if ((side == -1 && i == 0) || (side == 1 && i == count - 1))
            continue;
        double value = 0.0;
        for (int j = 0; j < dim; ++j)
            value += (node->Pw[j] - P[j]) * N[j];
        ++tested;
        if (value > 0.0)
            ++positive;
        else if (value < 0.0)
            ++negative;
        else
            return 0;
    }
    if (tested == 0)
        return -2;
    if (positive == tested)
        return 1;
    if (negative == tested)
        return -1;
    return 0;
}

// Parameters where the span meets the plane through P with normal N; returns their number. The
// roots come from the polynomial (X(u) - w(u) P) . N, which avoids dividing by the weight. In one
// dimension with X = 2u, P = 1 and N = 1 the coefficients are -1 and 2 and the root is 0.5, which
// over knots 4 to 6 is returned as 5. t needs room for as many roots as the degree allows.
int ag_x_pow_ipl(ag_spline* pow, const double* P, const double* N, double* t)
{
    if (!pow || !pow->node0 || !pow->node0->next)
        return 0;
    const int m = pow->m;
    const int dim = xppDim(pow);
    // The coefficient array has a fixed size, so a higher degree must be turned away before it is
    // filled.
    if (m < 0 || m > AG_SPLINE_MAX_BUILD_DEGREE)
        return 0;
    double coef[AG_SPLINE_MAX_BUILD_DEGREE + 1];
    const ag_cnode* node = pow->node0;
    for (int k = 0; k <= m; ++k, node = node->next) {
        if (!node)
            return 0;
        // The weight polynomial's coefficient (1, 0, 0, .. for a polynomial span).
        const double w = pow->rat != 0 ? node->Pw[pow->dim] : (k == 0 ? 1.0 : 0.0);
        double value = 0.0;
        for (int j = 0; j < dim; ++j)
            value += (node->Pw[j] - w * P[j]) * N[j];
        coef[k] = value;
    }
    double roots[AG_SPLINE_MAX_BUILD_DEGREE + 2];
    const int count = ag_ply_zero(coef, m, 0.0, 1, 1.0, 1, roots);
    // A negative count is reported as 0 too, so a caller can't tell it from a plane that is
    // missed.
    if (count <= 0)
        return 0;
    const double t0 = xppKnot0(pow);
    const double t1 = pow->ctype == AG_POWER01 ? t0 + 1.0 : xppKnot1(pow);
    for (int i = 0; i < count; ++i)
        t[i] = pow->ctype == AG_POWER01 ? roots[i] : t0 + roots[i] * (t1 - t0);
    return count;
}

// Computes parameter steps for two curves that run nearly parallel. Both are written as heights
// over a common axis U through the midpoint of their points, the abscissa where the heights agree
// is found, and each curve's series turns that abscissa into its own step. A and B must be chains
// holding the point and its derivatives up to the order; lo and hi bound the abscissa as lengths
// from the midpoint.
void ag_md_inc_cxc(ag_cpoint* A, ag_cpoint* B, int dim, int order, double lo, double hi, double* ds, double* dt,
                   int* err)
{
    *ds = 0.0;
    *dt = 0.0;
    // Orders above three would overrun the four-element coefficient arrays below.
    order = std::clamp(order, 1, 3);
    if (dim < 2 || dim > 3)
        return;
    const double* PA = A->P;
    const double* PB = B->P;
    double M[3] = {}, chord[3] = {}, uA[3] = {}, uB[3] = {}, U[3] = {}, V[3] = {};
    double chordSum = 0.0;
    for (int j = 0; j < dim; ++j) {
        M[j] = 0.5 * (PA[j] + PB[j]);
        chord[j] = PB[j] - PA[j];
        chordSum += std::fabs(chord[j]);
    }
    if (!ag_V_unit_eps(A->next->P, uA, dim, AG_tol_mach) || !ag_V_unit_eps(B->next->P, uB, dim, AG_tol_mach)) {
        *err = 1;
        return;
    }
    // The points already coincide, so the zero steps set at the start are the answer.
    if (chordSum <= AG_tol_mach * AG_tol_dist)
        return;
    // For curves running in opposite directions one tangent is turned round; otherwise the two
    // would cancel in the sum and leave no axis.
    if (xppDot(uA, uB, dim) < 0.0)
        ag_V_neg(uB, uB, dim);
    for (int j = 0; j < dim; ++j)
        U[j] = uA[j] + uB[j];
    if (!ag_V_norm(U, dim)) {
        *err = 1;
        return;
    }
    if (dim == 2) {
        V[0] = -U[1];
        V[1] = U[0];
        if (xppDot(V, chord, 2) < 0.0)
            ag_V_neg(V, V, 2);
    } else {
        double w[3];
        // The double product leaves the part of the chord that is perpendicular to U, pointing
        // from A towards B.
        ag_V_AxB(U, chord, w);
        ag_V_AxB(w, U, V);
        if (!ag_V_norm(V, 3)) {
            // A chord along U gives no height direction, so the coordinate axis least aligned with
            // U is made perpendicular to it. For U = (0, 0, 1) that is the x axis.
            int k = 0;
            for (int j = 1; j < 3; ++j)
                if (std::fabs(U[j]) < std::fabs(U[k]))
                    k = j;
            double e[3] = {};
            e[k] = 1.0;
            const double d = xppDot(e, U, 3);
            for (int j = 0; j < 3; ++j)
                V[j] = e[j] - d * U[j];
            if (!ag_V_norm(V, 3)) {
                *err = 1;
                return;
            }
        }
    }
    double yA[AG_DER1_CRV_XY_MAX_ORDER + 1] = {}, xA[AG_DER1_CRV_XY_MAX_ORDER + 1] = {};
    double yB[AG_DER1_CRV_XY_MAX_ORDER + 1] = {}, xB[AG_DER1_CRV_XY_MAX_ORDER + 1] = {};
    ag_der1_crv_xy(A, order, M, U, V, yA, xA, dim);
    ag_der1_crv_xy(B, order, M, U, V, yB, xB, dim);
    double diff[4] = {};
    // diff becomes A's height minus B's as one polynomial in the abscissa, so its roots are the
    // places where the curves cross in the plane of U and V.
    xppAddHeight(diff, yA, xA[0], order, 1.0);
    xppAddHeight(diff, yB, xB[0], order, -1.0);
    double roots[8];
    double x = 0.0;
    const int count = ag_ply_zero(diff, order, lo, 1, hi, 1, roots);
    if (count > 0) {
        // Of several crossings the one nearest to abscissa 0, the midpoint of the two points, is
        // taken, which keeps the step short.
        x = roots[0];
        for (int i = 1; i < count; ++i)
            if (std::fabs(roots[i]) < std::fabs(x))
                x = roots[i];
    } else if (count == 0) {
        // No root: the abscissa of least difference among the ends and the stationary points.
        double candidates[8] = {lo, hi};
        // Without a crossing the nearest approach is wanted, and it lies at an end or where the
        // derivative vanishes. For x * x + 1 over -1 to 1 the ends give 2 and the stationary point
        // 0 gives 1, so x is 0.
        int n = 2;
        double derivative[3] = {};
        for (int k = 1; k <= order; ++k)
            derivative[k - 1] = k * diff[k];
        double extra[8];
        const int stationary = order >= 2 ? ag_ply_zero(derivative, order - 1, lo, 1, hi, 1, extra) : 0;
        for (int i = 0; i < stationary && n < 8; ++i)
            candidates[n++] = extra[i];
        double best = HUGE_VAL;
        for (int i = 0; i < n; ++i) {
            const double value = std::fabs(ag_horner1(diff, order, candidates[i]));
            if (value < best) {
                best = value;
                x = candidates[i];
            }
        }
    }
    // The constant term is zero, so the series yields the change of the parameter and not the
    // parameter itself. Its argument is the distance of x from the curve's own abscissa.
    double cA[4] = {0.0, xA[1], xA[2], xA[3]};
    double cB[4] = {0.0, xB[1], xB[2], xB[3]};
    *ds = ag_eval_taylor_fn_0(x - xA[0], cA, order);
    *dt = ag_eval_taylor_fn_0(x - xB[0], cB, order);
}

// Iterates to a pair whose connecting chord is perpendicular to both curves, staying within the
// two windows. Returns 1 on convergence whatever the distance, which inside reports separately
// against eps; 0 without an error just means that no such pair was reached. ds and dt give the
// radius within which ag_ply_xd_ins may merge the result.
int ag_md_ply_ply_it(ag_spline* powA, ag_spline* powB, const double* winA, const double* winB, double s0, double t0,
                     double eps, double* s, double* t, double* ds, double* dt, int* inside, int* err)
{
    *s = ag_fn_rlimit(s0, winA[0], winA[1]);
    *t = ag_fn_rlimit(t0, winB[0], winB[1]);
    *inside = 0;
    *ds = 3.0 * AG_tol_knot;
    *dt = 3.0 * AG_tol_knot;
    const int dim = xppDim(powA);
    const bool prcB = ag_q_bs_prc(powB) != 0;
    double PA[3] = {}, PB[3] = {}, dA[3] = {}, dB[3] = {}, d2A[3] = {}, d2B[3] = {}, d3A[3] = {}, d3B[3] = {};
    ag_cpoint la[4], lb[4];
    double lastS = 0.0, lastT = 0.0, previous = -1.0;
    for (int k = 0; k < 10; ++k) {
        if (ag_eval_pow(*s, 1, powA, ag_set_cp1(&la[0], &la[1], PA, dA)) != 0 ||
            ag_eval_pow(*t, 1, powB, ag_set_cp1(&lb[0], &lb[1], PB, dB)) != 0)
            return 0;
        const double aa = xppDot(dA, dA, dim), bb = xppDot(dB, dB, dim), ab = xppDot(dA, dB, dim);
        const double g = ab * ab, h = aa * bb;
        double stepS = 0.0, stepT = 0.0;
        // h - g is the squared area spanned by the tangents and vanishes when they are parallel.
        // The bound is relative to the sizes, so it doesn't depend on how the curves are
        // parametrised.
        if (std::fabs(g - h) > 10000.0 * AG_tol_mach * (g + h)) {
            double r[3] = {};
            for (int j = 0; j < dim; ++j)
                r[j] = PA[j] - PB[j];
            const double ra = xppDot(dA, r, dim), rb = xppDot(dB, r, dim);
            const double det = h - g;
            // This solves the 2 by 2 system for the closest points of the two tangent lines. With
            // r = (-2, 1), dA = (1, 0) and dB = (0, 1), ra is -2, rb is 1 and det is 1, so the
            // steps are 2 and 1.
            stepS = (-ra * bb + ab * rb) / det;
            stepT = (aa * rb - ab * ra) / det;
        } else {
            double roots[AG_SPLINE_MAX_BUILD_DEGREE + 2];
            // With parallel tangents the linear system has no unique answer. B is cut instead with
            // the plane through A's point perpendicular to A's tangent, and the nearest cut within
            // B's window becomes the new partner.
            const int count = prcB ? ag_x_ipl_prc_bs(PA, dA, powB, roots, 10) : ag_x_pow_ipl(powB, PA, dA, roots);
            double best = HUGE_VAL, root = *t;
            bool found = false;
            for (int i = 0; i < count; ++i) {
                if (roots[i] < winB[0] || roots[i] > winB[1])
                    continue;
                double Q[3] = {};
                ag_cpoint lq{nullptr, nullptr, Q};
                if (ag_eval_pow(roots[i], 0, powB, &lq) != 0)
                    continue;
                const double d2 = xppDist2(Q, PA, dim);
                if (d2 < best) {
                    best = d2;
                    root = roots[i];
                    found = true;
                }
            }
            if (!found)
                return 0;
            if (ag_eval_pow(*s, 3, powA, ag_set_cp3(&la[0], &la[1], &la[2], &la[3], PA, dA, d2A, d3A)) != 0 ||
                ag_eval_pow(root, 3, powB, ag_set_cp3(&lb[0], &lb[1], &lb[2], &lb[3], PB, dB, d2B, d3B)) != 0)
                return 0;
            // Speed times window width bounds how far each curve can run, so the abscissa is
            // limited in units of length: speed 8 over a window of 0.25 adds 2.
            const double reach = std::sqrt(aa) * (winA[1] - winA[0]) + std::sqrt(bb) * (winB[1] - winB[0]);
            double incS = 0.0, incT = 0.0;
            int error = 0;
            ag_md_inc_cxc(la, lb, dim, 3, -reach, reach, &incS, &incT, &error);
            if (error) {
                *err = 1;
                return 0;
            }
            stepS = incS;
            // incT counts from the plane cut at root, whereas the update below starts from the
            // present t, so the difference is added.
            stepT = root - *t + incT;
        }
        // The first three steps are shortened so that a poor start does not throw the pair across
        // the window. For two straight spans a gap of 1 shrinks to 0.9, 0.63 and 0.189, and the
        // fourth step closes it.
        const double scale = k == 0 ? 0.1 : k == 1 ? 0.3 : k == 2 ? 0.7 : 1.0;
        const double sNew = ag_fn_rlimit(*s + scale * stepS, winA[0], winA[1]);
        const double tNew = ag_fn_rlimit(*t + scale * stepT, winB[0], winB[1]);
        // The move is measured after clamping, so a pair pressed against the window's edge shows
        // no motion and ends the loop.
        lastS = sNew - *s;
        lastT = tNew - *t;
        *s = sNew;
        *t = tNew;
        const double combined = std::fabs(lastS) + std::fabs(lastT);
        if (k >= 1) {
            if (combined == 0.0)
                break;
            // While a move is less than a quarter of the one before, the iteration is still
            // gaining and goes on. Otherwise it stops once the moves are negligible, in the
            // parameters or as lengths on both curves.
            if (!(previous > 4.0 * combined)) {
                const bool still = aa * lastS * lastS < AG_tol_dist2 && bb * lastT * lastT < AG_tol_dist2;
                if (combined <= AG_tol_knot || still)
                    break;
            }
        }
        previous = combined;
    }
    if (ag_eval_pow(*s, 1, powA, ag_set_cp1(&la[0], &la[1], PA, dA)) != 0 ||
        ag_eval_pow(*t, 1, powB, ag_set_cp1(&lb[0], &lb[1], PB, dB)) != 0)
        return 0;
    *ds = 3.0 * (std::fabs(lastS) + AG_tol_knot);
    *dt = 3.0 * (std::fabs(lastT) + AG_tol_knot);
    *inside = ag_q_dist2(PA, PB, eps * eps, dim);
    double chord[3] = {};
    for (int j = 0; j < dim; ++j)
        chord[j] = PB[j] - PA[j];
    const double aa = xppDot(dA, dA, dim), bb = xppDot(dB, dB, dim);
    const double ca = xppDot(chord, dA, dim), cb = xppDot(chord, dB, dim);
    // These are the squared parts of the chord along the two tangents. A chord of length 5
    // perpendicular to both gives 0 and counts as converged, so far pairs get through here and are
    // left to xppFinish. A zero tangent adds nothing.
    const double measure = (aa > 0.0 ? ca * ca / aa : 0.0) + (bb > 0.0 ? cb * cb / bb : 0.0);
    return measure < AG_tol_dist2 ? 1 : 0;
}

// One pair step: drops the two tree nodes when their capsules are too far apart, solves them by
// iteration when they are simple enough, and otherwise splits both and recurses into the four
// child pairs. Found pairs go straight into the request's ring. A code of 4 means that the abort
// hook asked to stop.
void ag_x_ply_ply_tr(ag_xpp_hdr* hdr, ag_ss_tr* a, ag_ss_tr* b, int* err)
{
    if (++xppCalls % xppAbortInterval == 0 && ag_check_abort()) {
        *err = 4;
        return;
    }
    xppSpans sp{};
    if (!xppSpansOf(hdr, sp, true)) {
        *err = 3;
        return;
    }
    const int dim = sp.dim;
    const ag_cap* ca = a->cap;
    const ag_cap* cb = b->cap;
    const double d = ag_d_cap2(ca, cb, dim);
    if (d > hdr->eps)
        return;
    // Ends the branch without a record, and also keeps the divisions by the capsule length below
    // away from zero.
    if (ca->length < 0.01 * AG_tol_dist || cb->length < 0.01 * AG_tol_dist)
        return;
    enum { xppSplit, xppCross, xppNear } kind = xppSplit;
    const double c = xppDot(ca->dir, cb->dir, dim);
    if (ca->cone <= 0.09 && cb->cone <= 0.09) {
        // q is the squared sine of the angle between the capsule axes. With cones of 0.01 each, r
        // is about 0.04, so axes with c = 0.9 and q = 0.19 clearly cross.
        const double q = (1.0 + c) * (1.0 - c);
        const double r = 2.0 * (ca->cone + cb->cone) + AG_tol_machsqrt;
        const double shorter = std::min(ca->length, cb->length);
        if (q > r)
            kind = d <= AG_tol_dist ? xppCross : xppNear;
        else if (10.0 * hdr->eps * hdr->eps > q * shorter * shorter)
            kind = xppNear;
        else if (ca->cone < 0.02 && cb->cone < 0.02)
            kind = xppNear;
    }
    if (kind != xppSplit) {
        auto widen = [](const ag_ss_tr* node, double* win) {
            // Each window grows by the parameter equivalent of AG_tol_dist plus AG_tol_knot, so a
            // solution on the joint of two nodes isn't lost between them. A range of 0.25 on a
            // capsule of length 5 grows by 0.05 AG_tol_dist on each side, besides AG_tol_knot. The
            // same solution found from both nodes merges on insertion.
            const double w = (node->t1 - node->t0) / node->cap->length * AG_tol_dist + AG_tol_knot;
            win[0] = node->t0 - w;
            win[1] = node->t1 + w;
        };
        double winA[2], winB[2];
        widen(a, winA);
        widen(b, winB);
        const double midA = 0.5 * (winA[0] + winA[1]), midB = 0.5 * (winB[0] + winB[1]);
        double s = 0.0, t = 0.0, ds = 0.0, dt = 0.0;
        int inside = 0, error = 0;
        if (kind == xppCross) {
            if (ca->length < AG_tol_mach || cb->length < AG_tol_mach) {
                *err = 1;
                return;
            }
            const int ok =
                ag_md_ply_ply_it(sp.powA, sp.powB, winA, winB, midA, midB, hdr->eps, &s, &t, &ds, &dt, &inside, &error);
            // A run that does not converge leaves no record and is no error.
            if (error || (ok && !xppRecordPair(hdr, s, t, ds, dt)))
                *err = 1;
            return;
        }
        const double a0 = xppKnot0(sp.BezA), a1 = xppKnot1(sp.BezA);
        const double b0 = xppKnot0(sp.BezB), b1 = xppKnot1(sp.BezB);
        auto usable = [&](double su, double tu) {
            // A result on the window's edge may have been stopped by the clamp instead of being a
            // solution, and contacts at the span ends are covered by the end records.
            return su != winA[0] && su != winA[1] && tu != winB[0] && tu != winB[1] && su > a0 && su < a1 &&
                   tu > b0 && tu < b1;
        };
        bool first = false;
        double s1 = 0.0, t1 = 0.0;
        int ok = ag_md_ply_ply_it(sp.powA, sp.powB, winA, winB, midA, midB, hdr->eps, &s, &t, &ds, &dt, &inside, &error);
        if (error) {
            *err = 2;
            return;
        }
        if (ok && usable(s, t)) {
            if (!xppRecordPair(hdr, s, t, ds, dt)) {
                *err = 2;
                return;
            }
            first = true;
            s1 = s;
            t1 = t;
        }
        // A nearly parallel pair can meet twice, so two more runs start from the window ends. When
        // the directions oppose (c not positive), the upper end of A is paired with the lower end
        // of B.
        const double starts[2][2] = {{winA[1], c > 0.0 ? winB[1] : winB[0]}, {winA[0], c > 0.0 ? winB[0] : winB[1]}};
        for (const auto& start : starts) {
            ok = ag_md_ply_ply_it(sp.powA, sp.powB, winA, winB, start[0], start[1], hdr->eps, &s, &t, &ds, &dt,
                                  &inside, &error);
            if (error) {
                *err = 2;
                return;
            }
            if (!ok || !usable(s, t))
                continue;
            // Unless both parameters are clear of the first result by the merge radius, this is
            // the same solution again. The two end runs are not compared with each other; there
            // the insertion merges.
            if (first && !(std::fabs(s - s1) >= ds && std::fabs(t - t1) >= dt))
                continue;
            if (!xppRecordPair(hdr, s, t, ds, dt)) {
                *err = 2;
                return;
            }
        }
        return;
    }
    // Parameter ranges this small that are still not simple end in an error, which bounds the
    // recursion.
    if (a->t1 - a->t0 < AG_tol_dist && b->t1 - b->t0 < AG_tol_dist) {
        *err = 3;
        return;
    }
    int error = 0;
    ag_ss_tr_spl(a, sp.BezA, &error);
    if (!error)
        ag_ss_tr_spl(b, sp.BezB, &error);
    if (error || !a->child[0] || !a->child[1] || !b->child[0] || !b->child[1]) {
        *err = 3;
        return;
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            ag_x_ply_ply_tr(hdr, a->child[i], b->child[j], err);
            // Only an abort stops the walk at once. Another error stays in err while the remaining
            // pairs are still worked through.
            if (*err == 4)
                return;
        }
}

// Turns the projection of one end point into records; a null pocd means the end is not on the
// other span and adds nothing. One end can give two records, one for an end of the other span and
// one for a foot within it.
void ag_x_ply_ply_ge_end(ag_xpp_hdr* hdr, const ag_pocd* pocd, int onA, double e, int* err)
{
    if (!pocd)
        return;
    auto add = [&](double s, double t) {
        int error = 0;
        ag_ccxd* record = ag_st_to_ply_plyd(s, t, hdr, &error);
        if (!record || error) {
            *err = 1;
            return;
        }
        xppInsert(hdr, record, AG_tol_knot, AG_tol_knot);
    };
    // e is the parameter of the projected end: it is s when the end is A's and t when it is B's,
    // and the parameter found on the other span takes the other place.
    if (onA) {
        if (pocd->end_on)
            add(e, pocd->end_t);
        if (pocd->foot_on && pocd->foot_t != pocd->end_t)
            add(e, pocd->foot_t);
    } else {
        if (pocd->end_on)
            add(pocd->end_t, e);
        if (pocd->foot_on && (!pocd->end_on || pocd->foot_t != pocd->end_t))
            add(pocd->foot_t, e);
    }
}

void ag_x_ply_ply_ge(ag_xpp_hdr* hdr, const ag_pocd* As, const ag_pocd* Ae, const ag_pocd* Bs, const ag_pocd* Be,
                     int* err)
{
    *err = 0;
    xppSpans sp{};
    if (!hdr || !xppSpansOf(hdr, sp, true)) {
        *err = 3;
        return;
    }
    auto kindOf = [](const ag_spline* Bez) {
        // A plain straight span gets kind 1 whatever its ctype says, so it is handed to the line
        // solver.
        return Bez->m == 1 && Bez->rat == 0 && !ag_q_bs_prc(Bez) ? 1 : Bez->ctype;
    };
    const int kindA = kindOf(sp.BezA), kindB = kindOf(sp.BezB);
    auto addEnds = [&]() {
        int error = 0;
        ag_x_ply_ply_ge_end(hdr, As, 1, xppKnot0(sp.BezA), &error);
        if (!error)
            ag_x_ply_ply_ge_end(hdr, Ae, 1, xppKnot1(sp.BezA), &error);
        if (!error)
            ag_x_ply_ply_ge_end(hdr, Bs, 0, xppKnot0(sp.BezB), &error);
        if (!error)
            ag_x_ply_ply_ge_end(hdr, Be, 0, xppKnot1(sp.BezB), &error);
        return error == 0;
    };
    bool solved = false;
    if (kindA == 1 || kindB == 1 || kindA == AG_CIRCLE || kindB == AG_CIRCLE) {
        int error = 0;
        ag_ccxd* loop = nullptr;
        const int special = ag_x_Bez_Bez_spec_eps_noend(sp.BezA, sp.BezB, kindA, kindB, hdr->eps, &loop, &error);
        if (error) {
            ag_db_ccxdl_eps(&loop);
            *err = 1;
            return;
        }
        if (special) {
            // The special solver's records, then the end records, in the request's order.
            ag_ccxd* ring = loop;
            while (ring) {
                // Each record is cut loose before it is inserted, because the insertion rewrites
                // its links or frees it; the rest of the ring must be held by then.
                ag_ccxd* record = ring;
                if (record->next == record) {
                    ring = nullptr;
                } else {
                    ring = record->next;
                    record->prev->next = record->next;
                    record->next->prev = record->prev;
                }
                record->next = record->prev = record;
                xppInsert(hdr, record, AG_tol_knot, AG_tol_knot);
            }
            if (!addEnds()) {
                *err = 2;
                return;
            }
            solved = true;
        }
    }
    if (!solved) {
        // The end records have to be in the ring before xppRoute runs, since it judges the case
        // from them alone.
        if (!addEnds()) {
            *err = 2;
            return;
        }
        const int subdivide = xppRoute(hdr, sp, err);
        if (*err)
            return;
        if (subdivide) {
            int error = 0;
            ag_ss_tr* rootA = ag_tree_ply(hdr->plyA, &error);
            ag_ss_tr* rootB = rootA && !error ? ag_tree_ply(hdr->plyB, &error) : nullptr;
            if (rootA && rootB && !error)
                ag_x_ply_ply_tr(hdr, rootA, rootB, &error);
            else
                error = 3;
            // One record given as both spans may hand out one cached root twice.
            if (rootB != rootA)
                ag_db_ss_tr(&rootB);
            ag_db_ss_tr(&rootA);
            // On this return the ring keeps what was inserted so far, without the flags and the
            // removals of xppFinish.
            if (error) {
                *err = 3;
                return;
            }
        }
    }
    xppFinish(hdr, sp);
}

// Looks for an end common to both spans. Returns 1 when a plane there parts them, with that
// contact as the sole record; -1 when an end is shared but the case stays open; 0 when none is
// shared or on error. The first matching pair of ends decides.
int ag_x_ply_ply_end_on(ag_xpp_hdr* hdr, int* err)
{
    xppSpans sp{};
    if (!xppSpansOf(hdr, sp, false)) {
        *err = 1;
        return 0;
    }
    const double tol = 0.01 * AG_tol_dist;
    const int dim = sp.dim;
    for (int endA = 0; endA < 2; ++endA)
        for (int endB = 0; endB < 2; ++endB) {
            if (!ag_q_Bez_eq_end(sp.BezA, sp.BezB, tol, endA, endB))
                continue;
            double uA[3] = {}, uB[3] = {};
            if (!xppEndDir(sp.BezA, endA, uA) || !xppEndDir(sp.BezB, endB, uB)) {
                *err = 1;
                return 0;
            }
            const double* EA = xppCtrl(sp.BezA, endA ? sp.BezA->m : 0);
            const double* EB = xppCtrl(sp.BezB, endB ? sp.BezB->m : 0);
            double M[3] = {}, N[3] = {};
            const double d = xppDot(uA, uB, dim);
            for (int j = 0; j < dim; ++j) {
                M[j] = 0.5 * (EA[j] + EB[j]);
                N[j] = d > AG_tol_machsqrt ? uA[j] + uB[j] : uA[j] - uB[j];
            }
            // Nearly perpendicular directions, with d from 0 to AG_tol_machsqrt, are left to the
            // general case.
            if (!(d > AG_tol_machsqrt) && !(d < 0.0))
                return -1;
            const int sideA = ag_q_bs_pl(M, N, sp.BezA, endA ? 1 : -1);
            const int sideB = ag_q_bs_pl(M, N, sp.BezB, endB ? 1 : -1);
            if (sideA == -2 || sideB == -2 || sideA * sideB >= 0)
                return -1;
            int error = 0;
            const double s = endA ? xppKnot1(sp.BezA) : xppKnot0(sp.BezA);
            const double t = endB ? xppKnot1(sp.BezB) : xppKnot0(sp.BezB);
            ag_ccxd* record = ag_st_to_ply_plyd(s, t, hdr, &error);
            if (!record || error) {
                *err = 2;
                return 0;
            }
            // A contact at A's start has nothing before it and open space after it, so from is -1
            // and to is 1; at A's end the two are exchanged.
            record->from = endA ? 1 : -1;
            record->to = endA ? -1 : 1;
            ag_db_ccxdl_eps(&hdr->ccxd0);
            hdr->ccxd0 = record;
            return 1;
        }
    return 0;
}

int ag_x_ply_ply_q_same(ag_xpp_hdr* hdr, int* err)
{
    xppSpans sp{};
    if (!xppSpansOf(hdr, sp, false))
        return 0;
    const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(sp.BezA));
    if (!box)
        return 0;
    double sum = 0.0;
    for (int j = 0; j < sp.dim; ++j)
        sum += std::fabs(box->min[j]) + std::fabs(box->max[j]);
    // The tolerance grows with the size of the coordinates, as their rounding does. A box from
    // -100 to 100 in three dimensions sums to 600 and gives 1.06 AG_tol_dist.
    const double tol = (sum / 10000.0 + 1.0) * AG_tol_dist;
    int direction = 0;
    if (ag_q_Bez_eq_dir(sp.BezA, sp.BezB, tol, 1))
        direction = 1;
    else if (ag_q_Bez_eq_dir(sp.BezA, sp.BezB, tol, -1))
        direction = -1;
    if (!direction)
        return 0;
    const double a0 = xppKnot0(sp.BezA), a1 = xppKnot1(sp.BezA);
    const double b0 = xppKnot0(sp.BezB), b1 = xppKnot1(sp.BezB);
    int error = 0;
    // B's ends are paired with A's by the direction found, so a reversed B contributes its end
    // knot to the first record.
    ag_ccxd* first = ag_st_to_ply_plyd(a0, direction == 1 ? b0 : b1, hdr, &error);
    ag_ccxd* second = first && !error ? ag_st_to_ply_plyd(a1, direction == 1 ? b1 : b0, hdr, &error) : nullptr;
    if (!first || !second || error) {
        ag_db_ccxd_eps(&first);
        ag_db_ccxd_eps(&second);
        *err = 1;
        return 0;
    }
    // The two records enclose one overlap along the whole span: 0 on the inner sides means
    // together, -1 on the outer sides means the span ends there.
    first->from = -1;
    first->to = 0;
    second->from = 0;
    second->to = -1;
    first->next = first->prev = second;
    second->next = second->prev = first;
    ag_db_ccxdl_eps(&hdr->ccxd0);
    hdr->ccxd0 = first;
    return direction;
}

void ag_x_ply_ply_eps(ag_xpp_hdr* hdr, int* err)
{
    int localErr = 0;
    if (!err)
        err = &localErr;
    *err = 0;
    if (!hdr)
        return;
    int error = 0;
    const int shared = ag_x_ply_ply_end_on(hdr, &error);
    if (error) {
        *err = 1;
        return;
    }
    if (shared == 1)
        return;
    // Coinciding spans share their ends, so the costlier comparison is made just when a shared end
    // was found.
    if (shared == -1) {
        const int same = ag_x_ply_ply_q_same(hdr, &error);
        if (error) {
            *err = 2;
            return;
        }
        if (same)
            return;
    }
    xppSpans sp{};
    if (!xppSpansOf(hdr, sp, false)) {
        *err = 3;
        return;
    }
    const ag_mmbox* boxA = ag_box(reinterpret_cast<ag_ob*>(sp.BezA));
    const ag_mmbox* boxB = ag_box(reinterpret_cast<ag_ob*>(sp.BezB));
    // Boxes that stay apart even when widened by the tolerance prove that there is no contact. If
    // a box is missing the test is skipped and the work goes on.
    if (boxA && boxB && !ag_box_Xover(boxA, boxB, 1.42 * hdr->eps, sp.BezA->dim))
        return;
    ag_pocd results[4] = {};
    const ag_pocd* present[4] = {};
    double ends[4][3] = {};
    ag_set_pt_soe_bs(sp.BezA, 0, ends[0]);
    ag_set_pt_soe_bs(sp.BezA, 1, ends[1]);
    ag_set_pt_soe_bs(sp.BezB, 0, ends[2]);
    ag_set_pt_soe_bs(sp.BezB, 1, ends[3]);
    // A's ends are projected on B and B's ends on A. An end that is not on the other span stays
    // null in present, which ag_x_ply_ply_ge_end skips.
    for (int i = 0; i < 4; ++i)
        if (ag_pt_on_Bez_eps(ends[i], i < 2 ? sp.BezB : sp.BezA, hdr->eps, &results[i]))
            present[i] = &results[i];
    ag_x_ply_ply_ge(hdr, present[0], present[1], present[2], present[3], &error);
    if (error)
        *err = 3;
}

namespace {

// Appends a record for each of G's parameters whose point has an interior foot on the other span
// (no tolerance test: the general case's last steps drop far records).
void xppSpecFeet(ag_spline* G, ag_spline* other, const double* roots, int count, AG_XCC_HEADER* hdr, int exchange)
{
    const int dim = xppDim(G);
    for (int i = 0; i < count; ++i) {
        double X[3] = {};
        if (ag_eval_bs_0(roots[i], G, X) < 0)
            continue;
        ag_bez_clspt foot{};
        if (!ag_cls_pt_on_Bez_eps(X, other, &foot) || !foot.found)
            continue;
        // G is the second span when exchange is set, so its roots are then t values and the points
        // change places as well.
        const double s = exchange ? foot.t : roots[i];
        const double t = exchange ? roots[i] : foot.t;
        const double* PA = exchange ? foot.P : X;
        const double* PB = exchange ? X : foot.P;
        // Records are appended in the order of the roots; ag_x_ply_ply_ge sorts them when it moves
        // them into the request's ring.
        ag_ccxd* record = ag_bld_ccxd_eps(hdr->ccxd0, nullptr, s, t, PA, PB, foot.dist, 0, dim);
        if (record && !hdr->ccxd0)
            hdr->ccxd0 = record;
    }
}

// Room for the candidate parameters of G.
struct xppRoots {
    explicit xppRoots(const ag_spline* G)
        : capacity(std::max(ag_x_Bez_room(G), 1))
        , values(ag_al_dbl(capacity))
    {
    }
    ~xppRoots() { ag_dal_dbl(&values, capacity); }
    // A copy would release the same buffer twice.
    xppRoots(const xppRoots&) = delete;
    xppRoots& operator=(const xppRoots&) = delete;
    // capacity has to stay declared before values, because members are initialised in this order
    // and the allocation reads it.
    int capacity;
    double* values;
};

} // namespace

// Returns 0 when the feet were recorded and a non-zero code when this way can't decide, which
// sends the pair to the general case. G is cut with the unbounded line; the search for feet on the
// segment then discards cuts beyond its ends.
int ag_x_Bez_line_eps_noend(ag_spline* G, ag_spline* line, AG_XCC_HEADER* hdr, int exchange)
{
    if (G->dim != line->dim)
        return 1;
    const double* P0 = xppCtrl(line, 0);
    const double* P1 = xppCtrl(line, 1);
    if (!P0 || !P1)
        return 1;
    double P[3] = {}, D[3] = {};
    for (int j = 0; j < xppDim(line); ++j) {
        P[j] = P0[j];
        D[j] = P1[j] - P0[j];
    }
    xppRoots roots(G);
    if (!roots.values)
        return 3;
    const int count = ag_x_Bez_line_eps1(G, P, D, roots.values, roots.capacity);
    // A span lying on the line is an overlap: the general case decides it.
    if (count < 0)
        return 3;
    xppSpecFeet(G, line, roots.values, count, hdr, exchange);
    return 0;
}

int ag_x_Bez_carc_eps_noend(ag_spline* G, ag_spline* arc, AG_XCC_HEADER* hdr, int exchange)
{
    if (G->dim != arc->dim)
        return 1;
    double Z[3] = {}, N[3] = {}, r = 0.0;
    arc->node = arc->node0;
    if (!ag_pro_cir(arc, nullptr, Z, &r, N))
        return 2;
    xppRoots roots(G);
    if (!roots.values)
        return 3;
    const int count = ag_x_Bez_carc_eps1(G, Z, N, r, roots.values, roots.capacity);
    if (count < 0)
        return 3;
    const double g0 = xppKnot0(G), g1 = xppKnot1(G);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        double t = roots.values[i];
        ag_x_Bez_carc_corr(&t, G, Z, r, N, AG_tol_machsqrt, 6);
        // The correction can push a root just outside the span, and such roots are dropped.
        // Writing back into the same array works because kept never passes i.
        if (t >= g0 && t <= g1)
            roots.values[kept++] = t;
    }
    xppSpecFeet(G, arc, roots.values, kept, hdr, exchange);
    return 0;
}

int ag_x_Bez_Bez_spec_eps_noend(ag_spline* BezA, ag_spline* BezB, int kindA, int kindB, double eps, ag_ccxd** loop,
                                int* err)
{
    ag_curve crvA{AG_CURVE_ID, BezA->dim, 1, AG_FORM_OPEN, BezA, BezA, nullptr};
    ag_curve crvB{AG_CURVE_ID, BezB->dim, 1, AG_FORM_OPEN, BezB, BezB, nullptr};
    AG_XCC_HEADER local{AG_XCC_HEADER_ID, eps, &crvA, &crvB, nullptr};
    int result = 1;
    // Lines are tried before circles, so a line with an arc is solved with the arc as the cut
    // curve. exchange is 1 when the special span is A, as the solver's parameters then belong to
    // B.
    if (kindA == 1)
        result = ag_x_Bez_line_eps_noend(BezB, BezA, &local, 1);
    else if (kindB == 1)
        result = ag_x_Bez_line_eps_noend(BezA, BezB, &local, 0);
    else if (kindA == AG_CIRCLE)
        result = ag_x_Bez_carc_eps_noend(BezB, BezA, &local, 1);
    else if (kindB == AG_CIRCLE)
        result = ag_x_Bez_carc_eps_noend(BezA, BezB, &local, 0);
    // A solver that gives up is no error: its partial records are freed and 0 sends the caller to
    // the general case.
    if (result != 0) {
        ag_db_ccxdl_eps(&local.ccxd0);
        return 0;
    }
    int error = 0;
    ag_ccxd_prop(&local, &error);
    if (error) {
        ag_db_ccxdl_eps(&local.ccxd0);
        *err = 1;
        return 0;
    }
    *loop = local.ccxd0;
    // The ring now belongs to the caller. It may be null with 1 returned, which means solved
    // without an interior contact.
    return 1;
}
