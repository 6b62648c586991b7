/*
 * Solves the meeting of two splines by formula when one is a segment or a circular arc, and
 * answers 0 when neither is. The dispatcher at the end picks a solver by spline kind; the solvers
 * walk non-empty spans, reject pairs by box, and gather candidate parameter pairs from roots and
 * projected ends. Candidates go into a specRun, whose sample table also keeps those too far apart
 * to be records. specFinish must close each run: it derives the flags, reads from/to off
 * neighbouring samples and hands the records to the caller's header. Span cursors move during a
 * walk and are put back by specSpansFinish.
 */
#include "Intersection/agCurveLineArc.h"

#include "Intersection/agBezCandidates.h"
#include "Intersection/agCurveCurve.h"
#include "Intersection/agCurveRecords.h"
#include "agBox.h"
#include "agConic.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<std::uint64_t> specFallbackCount{0};

// The records of one solver run with the distances sampled along the header's A. Records are
// appended to a ring of their own; limit is what a sampled distance is compared with for from/to
// (eps, or eps squared in the line solver, whose samples are squared).
struct specRun {
    // Shares eps and both curves with the caller's header but starts with an empty ring, so
    // specFinish sets from/to on this run's records alone and leaves the caller's earlier ones
    // untouched.
    AG_XCC_HEADER local;
    // T and D run in parallel: D[i] is the distance sampled at A's parameter T[i], and count
    // entries of capacity are in use. The arrays belong to the solver and must outlive the run.
    double* T;
    double* D;
    int count;
    int capacity;
    int swap;
    int dim;
};

void specRunInit(specRun& run, const AG_XCC_HEADER* header, double* T, double* D, int capacity, int swap, int dim)
{
    run.local = AG_XCC_HEADER{header->type, header->eps, header->crvA, header->crvB, nullptr};
    run.T = T;
    run.D = D;
    run.count = 0;
    run.capacity = capacity;
    run.swap = swap;
    run.dim = dim;
}

// Samples (a, b) at distance d (as the table keeps it) and, when keep is set, appends a record
// with a on the first-named curve at Pa and b on the second at Pb, their distance dist.
void specSample(specRun& run, double a, double b, double d, bool keep, const double* Pa, const double* Pb, double dist)
{
    // The sample goes in even when no record follows, because a far sample beside a record is what
    // tells specFinish that the curves part there. The swap flag goes along because specFinish
    // compares T with r->s, a parameter of A.
    ag_smp_ins(run.T, run.swap, a, b, d, run.D, &run.count, run.capacity);
    if (!keep)
        return;
    ag_ccxd* first = run.local.ccxd0;
    // first->prev is the ring's last record, so new records go to the end; only the first one
    // becomes ccxd0.
    ag_ccxd* record = ag_bld_ccxd_eps(first, first ? first->prev : nullptr, a, b, Pa, Pb, dist, run.swap, run.dim);
    if (record && !first)
        run.local.ccxd0 = record;
}

// Derived flags, from/to from the samples and the move of every record into the header, one lone
// record at a time with one cursor from the header's ccxd0. 1 when the derived flags failed.
int specFinish(specRun& run, AG_XCC_HEADER* header, double limit)
{
    ag_ccxd* const first = run.local.ccxd0;
    if (!first)
        return 0;
    int error = 0;
    // ag_ccxd_prop goes on past a record it cannot evaluate, so an error here changes only the
    // return value: every record is still given its sides and moved.
    ag_ccxd_prop(&run.local, &error);
    const int n = run.count;
    ag_ccxd* r = first;
    do {
        // Finds the record's own sample by parameter, the first within AG_tol_knot winning.
        // Without a match the record keeps the from/to it was built with.
        int i = 0;
        while (i < n && std::abs(run.T[i] - r->s) > AG_tol_knot)
            ++i;
        if (i < n) {
            // A side with no neighbouring sample is -1, not determined. With limit 0.01 and D =
            // {0, 0.5, 0.002}, a record at sample 0 gets from -1 and to 1 (apart), while one at
            // sample 2 gets from 1 and to -1.
            if (n == 1) {
                r->from = -1;
                r->to = -1;
            } else if (i == 0) {
                r->from = -1;
                r->to = run.D[1] > limit ? 1 : 0;
            } else if (i == n - 1) {
                r->to = -1;
                r->from = run.D[n - 2] > limit ? 1 : 0;
            } else {
                r->from = run.D[i - 1] > limit ? 1 : 0;
                r->to = run.D[i + 1] > limit ? 1 : 0;
            }
        }
        r = r->next;
    } while (r != first);

    ag_ccxd* cursor = header->ccxd0;
    while (run.local.ccxd0) {
        ag_ccxd* record = run.local.ccxd0;
        // The record is unlinked and closed on itself first, since ag_ccxd_ins_eps refuses with -1
        // a record that still has neighbours.
        if (record->next == record) {
            run.local.ccxd0 = nullptr;
        } else {
            record->prev->next = record->next;
            record->next->prev = record->prev;
            run.local.ccxd0 = record->next;
        }
        record->next = record->prev = record;
        // Only a refused record is freed here. On 1 the header's ring owns it, and on 0 the
        // insertion has merged it into an existing record and freed it already.
        if (ag_ccxd_ins_eps(header, &cursor, &record) < 0)
            ag_db_ccxd_eps(&record);
    }
    return error != 0 ? 1 : 0;
}

// A parameter within AG_tol_knot of an end of [x0, x1] is set to it, its fraction to 0 or 1.
void specSnap(double* x, double* fraction, double x0, double x1)
{
    // Parameter and fraction are set together so that the point later computed from the fraction
    // belongs to the stored parameter. The callers snap before specInside, so a value a rounding
    // error outside the interval still counts as its end.
    if (std::abs(*x - x0) <= AG_tol_knot) {
        *x = x0;
        *fraction = 0.0;
    } else if (std::abs(*x - x1) <= AG_tol_knot) {
        *x = x1;
        *fraction = 1.0;
    }
}

bool specInside(double x, double x0, double x1) { return x >= std::min(x0, x1) && x <= std::max(x0, x1); }

// The parameter interval of a spline's domain.
void specDomain(const ag_spline* bs, double* t0, double* t1)
{
    *t0 = *bs->node0->t;
    *t1 = *bs->noden->t;
}

// The limit of 3 on dim protects the solvers' fixed double[3] buffers for points and vectors.
bool specHasSpan(const ag_spline* bs)
{
    return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t && bs->node0->Pw && bs->dim >= 1 &&
           bs->dim <= 3;
}

// The span Beziers of a spline, one after another: the spline itself when it is one span with both
// ends of full multiplicity, else one store record reused for every span and given the spline's
// type. The spline's span cursor comes back on finish.
struct specSpans {
    ag_spline* bs;
    ag_spline* Bez;
    ag_cnode* saved;
    // True when Bez is the caller's spline itself, which must not go back to the Bezier store.
    bool own;
};

void specSpansInit(specSpans& s, ag_spline* bs)
{
    s.bs = bs;
    s.saved = bs->node;
    s.own = bs->n == 1 && ag_q_bs_msek(bs, 0) && ag_q_bs_msek(bs, 1);
    s.Bez = s.own ? bs : nullptr;
}

// The Bezier of the span starting at node; null when it cannot be made.
ag_spline* specSpanAt(specSpans& s, ag_cnode* node)
{
    // The conversion takes the span at the spline's cursor, so the cursor is set first. The result
    // holds only until the next call on the same specSpans, which overwrites the one record.
    s.bs->node = node;
    if (s.own)
        return s.Bez;
    ag_spline* Bez = ag_bs_sp_to_Bez(s.bs, s.Bez);
    if (!Bez)
        return nullptr;
    s.Bez = Bez;
    // The type is carried over because the solvers test the span's ctype for AG_CIRCLE before
    // trying the parallelogram rejection.
    Bez->ctype = s.bs->ctype;
    return Bez;
}

void specSpansFinish(specSpans& s)
{
    s.bs->node = s.saved;
    if (!s.own && s.Bez)
        ag_Bez_ret(&s.Bez);
}

// Compares the t pointers, not the knot values: two nodes pointing at the same stored knot bound
// no span.
bool specEmptySpan(const ag_cnode* node) { return !node->next || node->t == node->next->t; }

// Projects P (at parameter a of the first-named curve) onto the span Bez and samples and records
// the interior and end candidates closer than eps; onFirst: P lies on the first-named curve and
// Bez is the second (else the other way round, a being the second curve's parameter).
void specProject(specRun& run, const double* P, double a, ag_spline* Bez, bool onFirst, double eps)
{
    // One projection adds at most two samples, the interior candidate and the end candidate. The
    // solvers' table sizes depend on this.
    ag_bez_clspt c;
    if (!ag_cls_pt_on_Bez_eps(P, Bez, &c))
        return;
    if (c.found) {
        if (onFirst)
            specSample(run, a, c.t, c.dist, c.dist < eps, P, c.P, c.dist);
        else
            specSample(run, c.t, a, c.dist, c.dist < eps, c.P, P, c.dist);
    }
    if (c.end_ok) {
        if (onFirst)
            specSample(run, a, c.end_t, c.end_dist, c.end_dist < eps, P, c.end_P, c.end_dist);
        else
            specSample(run, c.end_t, a, c.end_dist, c.end_dist < eps, c.end_P, P, c.end_dist);
    }
}

// The ends of the span G (first-named) on the span O and O's ends on G.
void specProjectEnds(specRun& run, ag_spline* G, ag_spline* O, double eps)
{
    // Four projections of at most two samples each give at most eight, the 8 in the callers'
    // capacity room + 8. These ends also catch curves that touch or run together without a root.
    double g0, g1, o0, o1;
    specDomain(G, &g0, &g1);
    specDomain(O, &o0, &o1);
    double P[3] = {0, 0, 0};
    if (ag_set_pt_soe_bs(G, 0, P) == 0)
        specProject(run, P, g0, O, true, eps);
    if (ag_set_pt_soe_bs(G, 1, P) == 0)
        specProject(run, P, g1, O, true, eps);
    if (ag_set_pt_soe_bs(O, 0, P) == 0)
        specProject(run, P, o0, G, false, eps);
    if (ag_set_pt_soe_bs(O, 1, P) == 0)
        specProject(run, P, o1, G, false, eps);
}

// The bounding parallelogram of an arc span, zero-padded to 3 coordinates.
struct specPrl {
    double O[3] = {0, 0, 0};
    double U[3] = {0, 0, 0};
    double V[3] = {0, 0, 0};
    double N[3] = {0, 0, 1};
    double a = 0.0;
    double b = 0.0;
};

bool specArcPrl(ag_spline* Bez, specPrl* p) { return ag_carc_prl(Bez, p->O, p->U, p->V, &p->a, &p->b, p->N) != 0; }

// The general route for an arc span that is no circle: both spans wrapped into one-span curves
// (types 0, lone rings) for ag_x_crv_crv_eps; everything is restored afterwards. 1 on failure.
int specFallback(ag_spline* c, ag_spline* s, AG_XCC_HEADER* header, int swap)
{
    specFallbackCount.fetch_add(1, std::memory_order_relaxed);
    const int typeC = c->ctype, typeS = s->ctype;
    ag_spline* const cNext = c->next;
    ag_spline* const cPrev = c->prev;
    ag_spline* const sNext = s->next;
    ag_spline* const sPrev = s->prev;
    // With type 0 ag_x_bs_kind no longer reports a circle, so the nested intersection does not
    // come back to the arc solver with the same pair. Closing each spline on itself keeps its ring
    // neighbours out of the wrapper curve.
    c->ctype = 0;
    s->ctype = 0;
    c->next = c->prev = c;
    s->next = s->prev = s;
    ag_curve* wrapC = ag_crv_bs(c);
    ag_curve* wrapS = ag_crv_bs(s);
    int failed = 0;
    if (wrapC && wrapS) {
        // The wrappers are put in the caller's order: with swap 1, c lies on B, so wrapS becomes
        // the local A. The records then already have s on A and t on B and can be merged
        // unchanged.
        AG_XCC_HEADER local{header->type, header->eps, swap ? wrapS : wrapC, swap ? wrapC : wrapS, nullptr};
        int error = 0;
        ag_x_crv_crv_eps(&local, &error);
        failed = error != 0 ? 1 : 0;
        // Records found before an error are kept as well. An empty header takes over the whole
        // ring; otherwise ag_Hcc_merge inserts the records one by one.
        if (local.ccxd0) {
            if (!header->ccxd0)
                header->ccxd0 = local.ccxd0;
            else
                ag_Hcc_merge(header, &local.ccxd0);
        }
    } else {
        failed = 1;
    }
    // The wrappers are emptied before they are freed so that ag_db_crv does not reach the splines,
    // which belong to the caller or to a specSpans. Either wrapper may be null if its creation
    // failed.
    for (ag_curve** wrap : {&wrapC, &wrapS}) {
        if (*wrap) {
            (*wrap)->bs0 = (*wrap)->bs = nullptr;
            (*wrap)->nbs = 0;
            ag_db_crv(wrap);
        }
    }
    c->ctype = typeC;
    s->ctype = typeS;
    c->next = cNext;
    c->prev = cPrev;
    s->next = sNext;
    s->prev = sPrev;
    return failed;
}

// The span pair (s of the arc, c of G): 1 on failure.
int specArcPair(ag_spline* c, ag_spline* s, AG_XCC_HEADER* header, int swap)
{
    const double eps = header->eps;
    if (c->dim != s->dim)
        return 1;
    // When both spans are arcs, bounding parallelograms more than eps apart settle the pair
    // without any root finding. If either parallelogram cannot be made, the test is skipped and
    // the pair is solved in full.
    if (c->ctype == AG_CIRCLE) {
        specPrl pc, ps;
        if (specArcPrl(c, &pc) && specArcPrl(s, &ps) &&
            !ag_q_prl_prl_eps(ps.O, ps.U, ps.V, ps.a, ps.b, ps.N, pc.O, pc.U, pc.V, pc.a, pc.b, pc.N, eps))
            return 0;
    }
    double Z[3] = {0, 0, 0}, N[3] = {0, 0, 0}, radius = 0.0;
    if (!ag_pro_cir(s, nullptr, Z, &radius, N))
        return specFallback(c, s, header, swap);

    // One sample at most per root, plus eight from specProjectEnds, fill room + 8 entries. The
    // root array is given at least one element even when room is 0.
    const int room = ag_x_Bez_room(c);
    agWorkVector<40> roots(std::max(room, 1));
    agWorkVector<48> T(room + 8), D(room + 8);
    if (!roots.data() || !T.data() || !D.data())
        return 1;
    specRun run;
    specRunInit(run, header, T.data(), D.data(), room + 8, swap, c->dim);
    double c0, c1;
    specDomain(c, &c0, &c1);
    const int n = ag_x_Bez_carc_eps1(c, Z, N, radius, roots.data(), room);
    for (int i = 0; i < n; ++i) {
        double u = roots.data()[i];
        // The root is refined against the circle before use, which can push it past an end of the
        // span; such a root is dropped, and the end projections cover the ends.
        ag_x_Bez_carc_corr(&u, c, Z, radius, N, AG_tol_machsqrt, 6);
        if (u < c0 || u > c1)
            continue;
        double X[3] = {0, 0, 0};
        if (ag_eval_bs_0(u, c, X) < 0)
            continue;
        // The root lies on the full circle, not necessarily on the arc, so its point is projected
        // onto s. The measured distance to the arc, not the root itself, decides whether there is
        // a record.
        ag_bez_clspt q;
        if (ag_cls_pt_on_Bez_eps(X, s, &q) && q.found)
            specSample(run, u, q.t, q.dist, q.dist < eps, X, q.P, q.dist);
    }
    specProjectEnds(run, c, s, eps);
    return specFinish(run, header, eps);
}

} // namespace

int ag_x_bs_kind(const ag_spline* bs)
{
    // The shape is tested before the stored type, so a plain one-span degree-1 spline is a line
    // even with ctype 0, while a rational one is judged by its ctype.
    if (!bs)
        return 0;
    if (bs->m == 1 && bs->n == 1 && bs->rat == 0)
        return AG_LINE;
    return bs->ctype;
}

void ag_x_line_line_eps(ag_spline* lineA, const double* B0, double tB0, double tB1, const double* B1,
                        AG_XCC_HEADER* header, int swap, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!specHasSpan(lineA) || !lineA->node0->next || !lineA->node0->next->Pw || !B0 || !B1 || !header) {
        *err = 1;
        return;
    }
    const int dim = lineA->dim;
    const double* A0 = lineA->node0->Pw;
    const double* A1 = lineA->node0->next->Pw;
    double sA0, sA1;
    specDomain(lineA, &sA0, &sA1);
    double m[3] = {0, 0, 0}, o[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    ag_V_AmB(A1, A0, m, dim);
    ag_V_AmB(B1, B0, o, dim);
    ag_V_AmB(A0, B0, r, dim);
    // This solver compares squared distances throughout: samples, the record test and the limit
    // given to specFinish. Only the distance stored in a record is a square root.
    const double eps2 = header->eps * header->eps;
    const double mm = ag_v_dot(m, m, dim), oo = ag_v_dot(o, o, dim), mo = ag_v_dot(m, o, dim);
    const double mr = ag_v_dot(m, r, dim), orr = ag_v_dot(o, r, dim);

    // Nine entries are enough: one crossing, four end pairs, and two projected ends for each of
    // the two segments.
    double T[9], D[9];
    specRun run;
    specRunInit(run, header, T, D, 9, swap, dim);
    // Samples the squared distance of the two points and records them when it is below eps2.
    auto sample = [&](double s, double t, const double* PA, const double* PB) {
        const double d = ag_v_dist2(PA, PB, dim);
        specSample(run, s, t, d, d < eps2, PA, PB, std::sqrt(d));
    };

    // A segment of zero length has no direction, so the crossing is skipped and the end samples
    // below do the work. Dividing by scale2 makes det independent of the unit of length; for equal
    // lengths it is minus the squared sine of the angle.
    const double scale = std::min(mm, oo);
    if (scale > 0.0) {
        const double scale2 = scale * scale;
        const double det = (mo * mo - mm * oo) / scale2;
        // Solves for the closest points A0 + lambda*m and B0 + mu*o of the two infinite lines, so
        // skew lines in space work too. For A from (0,0) to (2,0) and B from (1,-1) to (1,1): mm =
        // oo = 4, mo = 0, mr = -2, orr = 2, det = -1, hence mu = lambda = 0.5, the point (1,0).
        // Nearly parallel lines fail the test and rely on the end samples.
        if (std::abs(det) > AG_tol_mach10) {
            double mu = (mo * mr - mm * orr) / scale2 / det;
            double lambda = (oo * mr - mo * orr) / scale2 / det;
            double t = tB0 + mu * (tB1 - tB0);
            double s = sA0 + lambda * (sA1 - sA0);
            specSnap(&t, &mu, tB0, tB1);
            specSnap(&s, &lambda, sA0, sA1);
            if (specInside(s, sA0, sA1) && specInside(t, tB0, tB1)) {
                double PA[3] = {0, 0, 0}, PB[3] = {0, 0, 0};
                ag_V_ApbB(A0, lambda, m, PA, dim);
                ag_V_ApbB(B0, mu, o, PB, dim);
                sample(s, t, PA, PB);
            }
        }
    }
    sample(sA0, tB0, A0, B0);
    sample(sA0, tB1, A0, B1);
    sample(sA1, tB0, A1, B0);
    sample(sA1, tB1, A1, B1);
    // mm is a squared length and the divisor of the projection, so very short segments are left to
    // the four end pairs.
    if (mm > AG_tol_dist2) {
        const double* ends[2] = {B0, B1};
        const double tEnds[2] = {tB0, tB1};
        for (int k = 0; k < 2; ++k) {
            double q[3] = {0, 0, 0};
            ag_V_AmB(A0, ends[k], q, dim);
            // The minus sign is there because q runs from the end of B to A0. With A from (0,0) to
            // (4,0) and the end (1,1), q = (-1,-1), q·m = -4 and f = 4/16 = 0.25. The loop for A's
            // ends builds q the other way round and needs no sign.
            double f = -ag_v_dot(q, m, dim) / mm;
            double s = sA0 + f * (sA1 - sA0);
            specSnap(&s, &f, sA0, sA1);
            if (specInside(s, sA0, sA1)) {
                double PA[3] = {0, 0, 0};
                ag_V_ApbB(A0, f, m, PA, dim);
                sample(s, tEnds[k], PA, ends[k]);
            }
        }
    }
    if (oo > AG_tol_dist2) {
        const double* ends[2] = {A0, A1};
        const double sEnds[2] = {sA0, sA1};
        for (int k = 0; k < 2; ++k) {
            double q[3] = {0, 0, 0};
            ag_V_AmB(ends[k], B0, q, dim);
            double f = ag_v_dot(q, o, dim) / oo;
            double t = tB0 + f * (tB1 - tB0);
            specSnap(&t, &f, tB0, tB1);
            if (specInside(t, tB0, tB1)) {
                double PB[3] = {0, 0, 0};
                ag_V_ApbB(B0, f, o, PB, dim);
                sample(sEnds[k], t, ends[k], PB);
            }
        }
    }
    if (specFinish(run, header, eps2))
        *err = 1;
}

void ag_x_bs_line_eps(ag_spline* G, ag_spline* L, AG_XCC_HEADER* header, int swap, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!specHasSpan(G) || !specHasSpan(L) || !L->node0->next || !L->node0->next->Pw || !header) {
        *err = 1;
        return;
    }
    const double eps = header->eps;
    const ag_mmbox* boxG = ag_box(reinterpret_cast<ag_ob*>(G));
    const ag_mmbox* boxL = ag_box(reinterpret_cast<ag_ob*>(L));
    if (!boxG || !boxL) {
        *err = 1;
        return;
    }
    const int dimL = L->dim;
    // Boxes further apart than eps are a normal empty answer, not an error. The smaller dimension
    // is used because G and L are not yet known to agree; a mismatch is reported per span below.
    if (!ag_box_Xover(boxG, boxL, eps, std::min(G->dim, dimL)))
        return;
    // The line is padded with zeros to three coordinates, so its direction and length can be
    // computed in 3D for any dimension.
    double L0[3] = {0, 0, 0}, L1[3] = {0, 0, 0}, dir[3] = {0, 0, 0};
    ag_V_copy(L->node0->Pw, L0, dimL);
    ag_V_copy(L->node0->next->Pw, L1, dimL);
    ag_V_AmB(L1, L0, dir, 3);
    double tL0, tL1;
    specDomain(L, &tL0, &tL1);
    const double length = ag_v_len(dir, 3);
    double unit[3] = {0, 0, 0};
    const bool hasUnit = length >= AG_tol_mach;
    if (hasUnit)
        ag_V_aA(1.0 / length, dir, unit, 3);

    int failed = 0;
    specSpans spans;
    specSpansInit(spans, G);
    for (ag_cnode* node = G->node0; node && node != G->noden; node = node->next) {
        if (specEmptySpan(node))
            continue;
        ag_spline* Bez = specSpanAt(spans, node);
        if (!Bez) {
            // A span that fails is noted and skipped; the remaining spans are still intersected,
            // and *err is set once at the end.
            failed = 1;
            continue;
        }
        const ag_mmbox* boxS = ag_box(reinterpret_cast<ag_ob*>(Bez));
        if (!boxS || !ag_box_Xover(boxS, boxL, eps, std::min(Bez->dim, dimL)))
            continue;
        if (Bez->dim != dimL) {
            failed = 1;
            continue;
        }
        if (Bez->m == 1 && Bez->rat == 0) {
            int error = 0;
            ag_x_line_line_eps(Bez, L0, tL0, tL1, L1, header, swap, &error);
            failed |= error;
            continue;
        }
        // An arc span whose parallelogram is at least eps from the segment cannot give a record.
        // The test needs a unit direction, so a line of almost no length goes straight on to the
        // general steps.
        if (Bez->ctype == AG_CIRCLE && hasUnit) {
            specPrl p;
            if (specArcPrl(Bez, &p) && ag_d_prl_ln(p.O, p.N, p.U, p.V, p.a, p.b, L0, unit, length) >= eps)
                continue;
        }
        const int room = ag_x_Bez_room(Bez);
        agWorkVector<40> roots(std::max(room, 1));
        agWorkVector<48> T(room + 8), D(room + 8);
        if (!roots.data() || !T.data() || !D.data()) {
            failed = 1;
            continue;
        }
        specRun run;
        specRunInit(run, header, T.data(), D.data(), room + 8, swap, dimL);
        const int n = ag_x_Bez_line_eps1(Bez, L0, dir, roots.data(), room);
        for (int i = 0; i < n; ++i) {
            double X[3] = {0, 0, 0};
            if (ag_eval_bs_0(roots.data()[i], Bez, X) < 0)
                continue;
            ag_bez_clspt c;
            // The roots belong to the infinite line through L; projecting onto L itself rejects or
            // measures those beyond its ends.
            if (ag_cls_pt_on_Bez_eps(X, L, &c) && c.found)
                specSample(run, roots.data()[i], c.t, c.dist, c.dist < eps, X, c.P, c.dist);
        }
        specProjectEnds(run, Bez, L, eps);
        // Each span closes its own run, so a record at a span's end has -1 on the outer side. When
        // the next span records the same place, the insertion merges the two: from 1, to -1 with
        // from -1, to 1 becomes 1 and 1.
        failed |= specFinish(run, header, eps);
    }
    specSpansFinish(spans);
    if (failed)
        *err = 1;
}

void ag_x_bs_carc_eps(ag_spline* G, ag_spline* R, AG_XCC_HEADER* header, int swap, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!specHasSpan(G) || !specHasSpan(R) || !header) {
        *err = 1;
        return;
    }
    const double eps = header->eps;
    const ag_mmbox* boxG = ag_box(reinterpret_cast<ag_ob*>(G));
    if (!boxG) {
        *err = 1;
        return;
    }
    int failed = 0;
    specSpans arcs, spans;
    specSpansInit(arcs, R);
    // Two separate span holders are needed because the arc's Bezier must stay valid while the
    // inner loop overwrites G's for each span.
    specSpansInit(spans, G);
    for (ag_cnode* nodeR = R->node0; nodeR && nodeR != R->noden; nodeR = nodeR->next) {
        if (specEmptySpan(nodeR))
            continue;
        ag_spline* s = specSpanAt(arcs, nodeR);
        if (!s) {
            failed = 1;
            continue;
        }
        const ag_mmbox* boxS = ag_box(reinterpret_cast<ag_ob*>(s));
        const int dimS = std::min(s->dim, G->dim);
        // Testing the arc span against the whole of G first saves converting all of G's spans for
        // an arc that is nowhere near.
        if (!boxS || !ag_box_Xover(boxG, boxS, eps, dimS))
            continue;
        for (ag_cnode* nodeG = G->node0; nodeG && nodeG != G->noden; nodeG = nodeG->next) {
            if (specEmptySpan(nodeG))
                continue;
            ag_spline* c = specSpanAt(spans, nodeG);
            if (!c) {
                failed = 1;
                continue;
            }
            const ag_mmbox* boxC = ag_box(reinterpret_cast<ag_ob*>(c));
            if (!boxC || !boxS || !ag_box_Xover(boxS, boxC, eps, dimS))
                continue;
            // specArcPair leaves types and links of both spans as it found them, which matters
            // here: s is used again with the next span of G, and either may be the caller's own
            // spline.
            failed |= specArcPair(c, s, header, swap);
        }
    }
    specSpansFinish(spans);
    specSpansFinish(arcs);
    if (failed)
        *err = 1;
}

int ag_x_bs_bs_spec_eps(AG_XCC_HEADER* header, int* err)
{
    int ignored = 0;
    if (!err)
        err = &ignored;
    *err = 0;
    if (!header || !header->crvA || !header->crvB || !header->crvA->bs || !header->crvB->bs)
        return 0;
    ag_spline* A = header->crvA->bs;
    ag_spline* B = header->crvB->bs;
    const int kA = ag_x_bs_kind(A), kB = ag_x_bs_kind(B);
    // Lines are tested before arcs, so a line against an arc goes to the line solver with the arc
    // as G. The solvers take the general spline first, so swap is 1 when the line or arc is A; for
    // two arcs A plays the arc and B the general spline.
    if (kA == AG_LINE && kB == AG_LINE) {
        // The pair counts as handled even when it cannot be solved: the answer is 1 with *err set.
        // Only B is checked here, as its points are read for the call; ag_x_line_line_eps checks A
        // itself.
        if (A->dim != B->dim || !specHasSpan(B) || !B->node0->next || !B->node0->next->Pw) {
            *err = 1;
            return 1;
        }
        double tB0, tB1;
        specDomain(B, &tB0, &tB1);
        ag_x_line_line_eps(A, B->node0->Pw, tB0, tB1, B->node0->next->Pw, header, 0, err);
    } else if (kA == AG_LINE) {
        ag_x_bs_line_eps(B, A, header, 1, err);
    } else if (kB == AG_LINE) {
        ag_x_bs_line_eps(A, B, header, 0, err);
    } else if (kA == AG_CIRCLE) {
        ag_x_bs_carc_eps(B, A, header, 1, err);
    } else if (kB == AG_CIRCLE) {
        ag_x_bs_carc_eps(A, B, header, 0, err);
    } else {
        return 0;
    }
    return 1;
}

std::uint64_t ag_x_bs_carc_fallbacks() { return specFallbackCount.load(std::memory_order_relaxed); }
