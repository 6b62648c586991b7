// The ordered store of curve-curve intersection records.

#include "Intersection/agCurveRecords.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>

namespace {

// The answer of a knot side inside a band: 1 when lhs is the knot's right side (1) and rhs its left
// side (-1), -1 the other way round, else 0.
int recordsKnotSide(int lhs, int rhs)
{
    if (lhs == 1 && rhs == -1)
        return 1;
    if (lhs == -1 && rhs == 1)
        return -1;
    return 0;
}

// Links the lone record r after p.
void recordsLinkAfter(ag_ccxd* p, ag_ccxd* r)
{
    r->prev = p;
    r->next = p->next;
    p->next->prev = r;
    p->next = r;
}

// The side flag of a merged record: 0 (together) wins over 1 (apart), 1 over -1 (not determined).
int recordsMergeSide(int kept, int added)
{
    if (added == 0)
        return 0;
    if (added == 1 && kept == -1)
        return 1;
    return kept;
}

// Point and derivative of bs at t into X and D (dim doubles each), the second derivative when the
// first is shorter than AG_tol_mach10; false when that too is (or evaluation fails). The span
// cursor is left as found.
bool recordsTangent(ag_spline* bs, double t, double* X, double* D, double* work)
{
    ag_cnode* const saved = bs->node;
    bool ok = ag_eval_bs_1(t, bs, X, D) >= 0;
    if (ok && ag_v_len(D, bs->dim) < AG_tol_mach10)
        ok = ag_eval_bs_2(t, bs, X, work, D) >= 0 && !(ag_v_len(D, bs->dim) < AG_tol_mach10);
    bs->node = saved;
    return ok;
}

} // namespace

int ag_ccxd_cmp_eps(ag_ccxd* lhs, const ag_ccxd* rhs)
{
    const double tol = AG_tol_knot;
    if (lhs->s < rhs->s - tol)
        return -1;
    if (lhs->s >= rhs->s + tol)
        return 1;
    int answer = recordsKnotSide(lhs->at_s_knot, rhs->at_s_knot);
    if (answer == 0) {
        if (lhs->t < rhs->t - tol)
            answer = -1;
        else if (lhs->t >= rhs->t + tol)
            answer = 1;
        else
            answer = recordsKnotSide(lhs->at_t_knot, rhs->at_t_knot);
    }
    if ((answer == 1 && lhs->s < rhs->s) || (answer == -1 && lhs->s > rhs->s))
        lhs->s = rhs->s;
    return answer;
}

int ag_ccxd_ins_eps(AG_XCC_HEADER* header, ag_ccxd** cursor, ag_ccxd** record)
{
    if (!header || !cursor || !record || !*record)
        return -1;
    ag_ccxd* const rec = *record;
    if (rec->next != rec || rec->prev != rec)
        return -1;
    if (!*cursor || !header->ccxd0) {
        header->ccxd0 = rec;
        *cursor = rec;
        return 1;
    }
    ag_ccxd* const first = header->ccxd0;
    ag_ccxd* const last = first->prev;
    ag_ccxd* pred = nullptr;
    ag_ccxd* succ = nullptr;
    ag_ccxd* p = *cursor;
    const int side = ag_ccxd_cmp_eps(p, rec);
    if (side == 0) {
        pred = succ = p;
    } else if (side == 1) {
        // Backwards to a record comparing 0 or -1; reaching ccxd0 without one there is none.
        while (p != first) {
            p = p->prev;
            if (ag_ccxd_cmp_eps(p, rec) <= 0) {
                pred = p;
                break;
            }
        }
        // Forwards to the successor, the predecessor following the records comparing -1.
        if (pred && ag_ccxd_cmp_eps(pred, rec) == 0) {
            succ = pred;
        } else {
            ag_ccxd* q = pred ? pred->next : first;
            for (ag_ccxd* stop = q->prev;; q = q->next) {
                if (ag_ccxd_cmp_eps(q, rec) >= 0) {
                    succ = q;
                    break;
                }
                pred = q;
                if (q == stop)
                    break;
            }
        }
    } else {
        // Forwards to a record comparing 0 or 1; past the last record there is no successor.
        pred = p;
        while (p != last) {
            p = p->next;
            if (ag_ccxd_cmp_eps(p, rec) >= 0) {
                succ = p;
                break;
            }
            pred = p;
        }
        if (succ && ag_ccxd_cmp_eps(succ, rec) == 0)
            pred = succ;
    }
    if (pred && pred == succ) {
        pred->from = recordsMergeSide(pred->from, rec->from);
        pred->to = recordsMergeSide(pred->to, rec->to);
        if (pred->md_A_to_B == 0 && rec->md_A_to_B != 0)
            pred->md_A_to_B = rec->md_A_to_B;
        if (pred->md_B_to_A == 0 && rec->md_B_to_A != 0)
            pred->md_B_to_A = rec->md_B_to_A;
        ag_db_ccxd_eps(record);
        *cursor = pred;
        return 0;
    }
    if (pred) {
        recordsLinkAfter(pred, rec);
    } else {
        recordsLinkAfter(succ->prev, rec);
        if (succ == first)
            header->ccxd0 = rec;
    }
    *cursor = rec;
    return 1;
}

void ag_ccxd_prop(AG_XCC_HEADER* header, int* err)
{
    if (err)
        *err = 0;
    if (!header || !header->ccxd0)
        return;
    ag_spline* bsA = header->crvA ? header->crvA->bs : nullptr;
    ag_spline* bsB = header->crvB ? header->crvB->bs : nullptr;
    if (!bsA || !bsB || bsA->dim != bsB->dim || bsA->dim < 1) {
        if (err)
            *err = 1;
        return;
    }
    const int n = bsA->dim;
    agWorkVector<20> work(5 * n);
    if (!work.data()) {
        if (err)
            *err = 1;
        return;
    }
    double* PA = work.data();
    double* dA = PA + n;
    double* PB = dA + n;
    double* dB = PB + n;
    double* scratch = dB + n;
    const double parallelCos = 1.0 - 0.01 * AG_tol_machsqrt;
    ag_ccxd* r = header->ccxd0;
    do {
        if (!recordsTangent(bsA, r->s, PA, dA, scratch) || !recordsTangent(bsB, r->t, PB, dB, scratch)) {
            if (err)
                *err = 1;
            r = r->next;
            continue;
        }
        r->at_s_knot = ag_q_bs_at_knot(r->s, bsA);
        r->at_t_knot = ag_q_bs_at_knot(r->t, bsB);
        const double lenA = ag_v_len(dA, n), lenB = ag_v_len(dB, n);
        const double c = ag_v_dot(dA, dB, n) / (lenA * lenB);
        r->parallel = c > parallelCos ? 1 : c < -parallelCos ? -1 : 0;
        if (r->at_s_knot == 0 && r->at_t_knot == 0) {
            r->md_A_to_B = r->md_B_to_A = 1;
        } else {
            r->md_A_to_B = std::abs(ag_v_difdot(PA, PB, dB, n)) / lenB < AG_tol_machsqrt ? 1 : 0;
            r->md_B_to_A = std::abs(ag_v_difdot(PA, PB, dA, n)) / lenA < AG_tol_machsqrt ? 1 : 0;
        }
        r = r->next;
    } while (r != header->ccxd0);
}

void ag_Hcc_merge(AG_XCC_HEADER* header, ag_ccxd** ring)
{
    if (!header || !ring)
        return;
    ag_ccxd* cursor = header->ccxd0;
    while (*ring) {
        ag_ccxd* rec = *ring;
        if (rec->next == rec) {
            *ring = nullptr;
        } else {
            *ring = rec->next;
            rec->prev->next = rec->next;
            rec->next->prev = rec->prev;
            rec->next = rec->prev = rec;
        }
        ag_ccxd_ins_eps(header, &cursor, &rec);
    }
}
