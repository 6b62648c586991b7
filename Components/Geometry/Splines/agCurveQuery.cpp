// Point, vector, spline and curve queries.

#include "agCurveQuery.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers null when the chain ends before the requested number of steps, which ag_q_bs_same uses
// to check that both chains are long enough before it walks them.
const ag_cnode* nthNode(const ag_cnode* node, int steps)
{
    for (int i = 0; i < steps && node; ++i)
        node = node->next;
    return node;
}

// The last node of the chain holds the last control point. It lies beyond noden when the end knot
// is repeated, so callers that need the end point or its neighbour walk here first.
const ag_cnode* lastNode(const ag_cnode* node)
{
    while (node && node->next)
        node = node->next;
    return node;
}

// The tolerance is absolute. ag_q_bs_same passes span lengths rather than knots, so a shifted
// domain still agrees.
bool knotsAgree(double a, double b) { return std::abs(a - b) <= AG_tol_knot; }

} // namespace

int ag_q_dist(const double* P, const double* Q, double d, int n)
{
    // Starting at -d² lets the loop stop as soon as the sum turns positive, without a square root.
    // For a difference of (3, 4) and d = 5 the sum runs -25, -16, 0 and the answer is 1, so a
    // distance of exactly d counts as within.
    double sum = -d * d;
    for (int i = 0; i < n; ++i) {
        const double e = P[i] - Q[i];
        sum += e * e;
        if (sum > 0.0)
            return 0;
    }
    return 1;
}

int ag_q_dist1(const double* P, const double* Q, double d, int n)
{
    double sum = -d;
    for (int i = 0; i < n; ++i) {
        sum += std::abs(P[i] - Q[i]);
        if (sum > 0.0)
            return 0;
    }
    return 1;
}

int ag_q_dist2(const double* P, const double* Q, double d2, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = P[i] - Q[i];
        sum += e * e;
        if (sum > d2)
            return 0;
    }
    return 1;
}

int ag_q_len(const double* V, double d, int n) { return ag_v_len2(V, n) <= d * d ? 1 : 0; }
int ag_q_len1(const double* V, double d, int n) { return ag_v_len1(V, n) <= d ? 1 : 0; }
int ag_q_len2(const double* V, double d2, int n) { return ag_v_len2(V, n) <= d2 ? 1 : 0; }

int ag_q_V_equal(const double* A, const double* B, int n)
{
    double difference = 0.0;
    double size = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = A[i] - B[i];
        difference += e * e;
        size += A[i] * A[i] + B[i] * B[i];
    }
    // The squared difference is compared, so the permitted distance is the square root of the
    // right side. The n * n floor (9 for three coordinates) makes the test absolute for short
    // vectors, where a purely relative bound would shrink towards zero.
    return difference <= std::max(static_cast<double>(n) * n, size) * AG_tol_mach ? 1 : 0;
}

int ag_q_V_parallel(const double* A, const double* B, int n)
{
    const double a = ag_v_len(A, n);
    const double b = ag_v_len(B, n);
    // Both length tests come before the division by a * b, so a zero vector never reaches it. When
    // both vectors are zero this first test wins and the answer is 3.
    if (a <= AG_tol_mach * b)
        return 3;
    if (b <= AG_tol_mach * a)
        return 2;
    const double c = ag_v_dot(A, B, n) / (a * b);
    // For a small angle the cosine is about 1 - angle² / 2, so a bound on the squared angle
    // becomes half that amount below 1. The anti-parallel test mirrors it at -1.
    if (c >= 1.0 - AG_tol_ortho2 / 2.0)
        return 1;
    if (c <= AG_tol_ortho2 / 2.0 - 1.0)
        return -1;
    return 0;
}

int ag_q_copln_4pt(const double* P, const double* Q, const double* R, const double* S)
{
    double a[3], b[3], normal[3], s[3];
    ag_V_AmB(P, Q, a, 3);
    ag_V_AmB(R, Q, b, 3);
    ag_V_AxB(a, b, normal);
    const double length = ag_v_len(normal, 3);
    // P, Q and R are collinear or coincide, so they fix no single plane and some plane through
    // them also holds S. Leaving here also keeps the division by length below away from zero.
    if (length <= AG_tol_mach)
        return 1;
    ag_V_AmB(S, Q, s, 3);
    // Dividing the dot product by the length of the normal gives the distance of S from the plane
    // through P, Q and R.
    return std::abs(ag_v_dot(s, normal, 3)) / length < AG_tol_dist ? 1 : 0;
}

int ag_q_prl_prl_eps(const double* O1, const double* U1, const double* V1, double a1, double b1, const double* N1,
                     const double* O2, const double* U2, const double* V2, double a2, double b2, const double* N2,
                     double tol)
{
    double c1[3], c2[3], axis[3];
    // Half of each edge added to the origin gives the centre. The line between the two centres
    // then serves as the axis for a quick separation test.
    ag_V_aApbBpC(a1 / 2.0, U1, b1 / 2.0, V1, O1, c1, 3);
    ag_V_aApbBpC(a2 / 2.0, U2, b2 / 2.0, V2, O2, c2, 3);
    ag_V_AmB(c2, c1, axis, 3);
    const double apart = ag_v_len(axis, 3);
    // Coinciding centres mean that the parallelograms touch, and they would leave no axis to
    // normalise in the next step.
    if (apart <= tol)
        return 1;
    ag_V_aA(1.0 / apart, axis, axis, 3);
    // Half the extent of the parallelogram projected on the axis. Two unit squares in one plane
    // with centres 3 apart along U each reach 0.5, and 3 - 0.5 exceeds 0.5 + tol for a small tol,
    // so they are apart. Failing to separate on this one axis proves nothing, hence the edge tests
    // below.
    const double reach1 = (a1 * std::abs(ag_v_dot(U1, axis, 3)) + b1 * std::abs(ag_v_dot(V1, axis, 3))) / 2.0;
    const double reach2 = (a2 * std::abs(ag_v_dot(U2, axis, 3)) + b2 * std::abs(ag_v_dot(V2, axis, 3))) / 2.0;
    if (apart - reach2 > reach1 + tol)
        return 0;
    if (ag_v_dist(O1, O2, 3) <= tol)
        return 1;
    // The four edges of one parallelogram against the other, then the other way round.
    const double* O[2] = {O1, O2};
    const double* U[2] = {U1, U2};
    const double* V[2] = {V1, V2};
    const double* N[2] = {N1, N2};
    const double A[2] = {a1, a2};
    const double B[2] = {b1, b2};
    // Both rounds are needed: a small parallelogram can pierce the middle of a large one, and then
    // only the small one's edges come near the other's surface.
    for (int edgeOf = 0; edgeOf < 2; ++edgeOf) {
        const int other = 1 - edgeOf;
        double start[4][3];
        ag_V_copy(O[edgeOf], start[0], 3);
        ag_V_ApbB(O[edgeOf], A[edgeOf], U[edgeOf], start[1], 3);
        ag_V_ApbB(O[edgeOf], B[edgeOf], V[edgeOf], start[2], 3);
        ag_V_copy(O[edgeOf], start[3], 3);
        // Paired with the start points, edges 0 and 1 leave the origin and the far end of U, along
        // U and V. Edge 2 runs along U from the far end of V, and edge 3 along V from the origin,
        // which closes the outline.
        const double* direction[4] = {U[edgeOf], V[edgeOf], U[edgeOf], V[edgeOf]};
        const double length[4] = {A[edgeOf], B[edgeOf], A[edgeOf], B[edgeOf]};
        for (int e = 0; e < 4; ++e)
            if (ag_d_prl_ln(O[other], N[other], U[other], V[other], A[other], B[other], start[e], direction[e],
                            length[e]) <= tol)
                return 1;
    }
    return 0;
}

int ag_q_crv_clsd(ag_curve* curve)
{
    if (!curve || !curve->bs0 || curve->dim < 1)
        return 0;
    agWorkVector<16> start(curve->dim);
    agWorkVector<16> end(curve->dim);
    if (!start.data() || !end.data())
        return 0;
    // The splines form a ring, so the one before bs0 is the last. A spline without a prev link
    // stands for both ends.
    ag_spline* last = curve->bs0->prev ? curve->bs0->prev : curve->bs0;
    if (ag_set_pt_soe_bs(curve->bs0, 0, start.data()) != 0 || ag_set_pt_soe_bs(last, 1, end.data()) != 0)
        return 0;
    return ag_q_dist2(start.data(), end.data(), AG_tol_dist2, curve->dim);
}

// Only the two end points are tested, not the curve between them. The start goes first, so a
// closed curve answers -1 at its joint. On a hit t receives the end's knot value; otherwise it is
// left untouched.
int ag_q_pt_on_crv_soe(const double* P, ag_curve* curve, double d, double* t)
{
    if (!P || !curve || !curve->bs0 || curve->dim < 1)
        return 0;
    agWorkVector<16> end(curve->dim);
    if (!end.data())
        return 0;
    if (ag_set_pt_soe_crv(curve, 0, end.data()) == 0 && ag_q_dist(P, end.data(), d, curve->dim)) {
        if (t)
            *t = *curve->bs0->node0->t;
        return -1;
    }
    if (ag_set_pt_soe_crv(curve, 1, end.data()) == 0 && ag_q_dist(P, end.data(), d, curve->dim)) {
        const ag_spline* last = curve->bs0->prev ? curve->bs0->prev : curve->bs0;
        if (t)
            *t = *last->noden->t;
        return 1;
    }
    return 0;
}

int ag_q_crv_soe(ag_curve* curve, int which, double* P)
{
    ag_set_pt_soe_crv(curve, which, P);
    return 0;
}

int ag_q_bs_msek(const ag_spline* bs, int which)
{
    if (!bs || !bs->node0 || !bs->noden)
        return 0;
    const ag_cnode* end = which == 0 ? bs->node0 : bs->noden;
    // Walks outwards from the end node, away from the domain. Repeated knots share one stored
    // value, so pointers are compared and equal values held separately do not count. For degree 3
    // the two nodes beyond the end must share its knot; for degree 1 nothing needs checking.
    const ag_cnode* p = end;
    for (int i = 1; i < bs->m; ++i) {
        p = which == 0 ? p->prev : p->next;
        if (!p || p->t != end->t)
            return 0;
    }
    return 1;
}

int ag_q_bs_mek(const ag_spline* bs) { return ag_q_bs_msek(bs, 0) && ag_q_bs_msek(bs, 1) ? 1 : 0; }

int ag_q_bs_endknot(const ag_spline* bs, double t)
{
    if (!bs || !bs->node0 || !bs->noden)
        return -2;
    if (std::abs(t - *bs->node0->t) <= AG_tol_knot)
        return -1;
    if (std::abs(t - *bs->noden->t) <= AG_tol_knot)
        return 1;
    return 0;
}

int ag_q_bs_at_knot(double t, const ag_spline* bs)
{
    if (!bs)
        return 0;
    for (const ag_cnode* p = bs->node0; p; p = p->next) {
        if (!p->t)
            return 0;
        // Knots do not decrease along the chain, so the first one not clearly below t settles the
        // answer. With knots 0, 1, 2 and t = 1.5 the walk passes 0 and 1, then finds 2 too far
        // above and answers 0.
        if (!(t - *p->t > AG_tol_knot))
            return t - *p->t > -AG_tol_knot ? 1 : 0;
    }
    return 0;
}

int ag_q_node_G1(ag_spline* bs, double cosineTol)
{
    if (!bs || !bs->node)
        return 1;
    // A knot repeated fewer than m times leaves at least one continuous derivative, so no
    // evaluation is needed. A missing spline or cursor also answers 1.
    if (ag_mlt_kn_bs(bs->node) < bs->m)
        return 1;
    // Evaluating at the knot may move the spline's cursor, so it is put back for a caller that is
    // stepping through the nodes.
    ag_cnode* saved = bs->node;
    const int answer = ag_q_G1_at_t(reinterpret_cast<ag_ob*>(bs), *saved->t, cosineTol);
    bs->node = saved;
    return answer;
}

int ag_q_bs2_G1(ag_spline* a, ag_spline* b)
{
    if (!a || !b || a->dim != b->dim || a->dim < 1)
        return 0;
    const int dim = a->dim;
    agWorkVector<16> end(dim), start(dim), d1(dim), d2(dim);
    if (!end.data() || !start.data() || !d1.data() || !d2.data())
        return 0;
    if (ag_set_pt_soe_bs(a, 1, end.data()) != 0 || ag_set_pt_soe_bs(b, 0, start.data()) != 0 ||
        !ag_q_dist2(end.data(), start.data(), AG_tol_dist2, dim))
        return 0;
    // With both meeting ends clamped, the curve leaves along its first control leg and arrives
    // along its last, so the tangents come from control points without evaluation. Otherwise the
    // end control points are not on the curve and the derivatives have to be evaluated.
    if (ag_q_bs_msek(a, 1) && ag_q_bs_msek(b, 0)) {
        // The control polygons' end legs; a rational point is compared in real coordinates.
        const ag_cnode* beforeEnd = lastNode(a->noden)->prev;
        const ag_cnode* afterStart = b->node0->next;
        if (!beforeEnd || !afterStart)
            return 0;
        int status = 0;
        // When rat is negative the stored coordinates are multiplied by the weight kept at index
        // dim. They must be divided by it before subtracting from end, which is a real point.
        ag_V_copy(beforeEnd->Pw, d1.data(), dim);
        if (a->rat < 0)
            ag_V_aA(1.0 / beforeEnd->Pw[dim], d1.data(), d1.data(), dim);
        ag_V_AmB(end.data(), d1.data(), d1.data(), dim);
        ag_V_unit(d1.data(), d1.data(), dim, &status);
        ag_V_copy(afterStart->Pw, d2.data(), dim);
        if (b->rat < 0)
            ag_V_aA(1.0 / afterStart->Pw[dim], d2.data(), d2.data(), dim);
        ag_V_AmB(d2.data(), start.data(), d2.data(), dim);
        ag_V_unit(d2.data(), d2.data(), dim, &status);
    } else {
        if (ag_evalb1_t(*a->noden->t, reinterpret_cast<ag_ob*>(a), d1.data()) < 0 ||
            ag_eval1_t(*b->node0->t, reinterpret_cast<ag_ob*>(b), d2.data()) < 0)
            return 0;
    }
    // The dot product is the cosine of the turn only because both directions have unit length. A
    // reversal gives -1 and fails.
    return ag_v_dot(d1.data(), d2.data(), dim) >= AG_tol_parall ? 1 : 0;
}

int ag_q_bs_same(const ag_spline* a, const ag_spline* b, double d, int* flag)
{
    if (!a || !b)
        return 0;
    int answer = 0;
    if (a->dim == b->dim && a->n == b->n && a->m == b->m && a->rat == b->rat && a->node0 && b->node0) {
        const int k = ag_bs_point_len(a);
        // A spline of n spans and degree m has n + m control points, so the last node is count - 1
        // steps from node0. Finding it in both chains ensures that the walks below cannot run off
        // the end.
        const int count = a->n + a->m;
        const ag_cnode* aLast = nthNode(a->node0, count - 1);
        const ag_cnode* bLast = nthNode(b->node0, count - 1);
        if (aLast && bLast) {
            auto sameWay = [&] {
                // The end points are compared first as a cheap rejection before the inner control
                // points are walked.
                if (!ag_q_dist1(a->node0->Pw, b->node0->Pw, d, k) || !ag_q_dist1(aLast->Pw, bLast->Pw, d, k))
                    return false;
                const ag_cnode* p = a->node0->next;
                const ag_cnode* q = b->node0->next;
                for (int i = 1; i <= count - 2; ++i, p = p->next, q = q->next)
                    if (!ag_q_dist1(p->Pw, q->Pw, d, k))
                        return false;
                p = a->node0;
                q = b->node0;
                // Span lengths are compared, not knot values, so a shift of the parameter is
                // ignored: knots 0, 1, 3 and 5, 6, 8 both have spans 1 and 2.
                for (int i = 0; i < a->n; ++i, p = p->next, q = q->next)
                    if (!knotsAgree(*p->next->t - *p->t, *q->next->t - *q->t))
                        return false;
                return true;
            };
            auto opposite = [&] {
                if (!ag_q_dist1(a->node0->Pw, bLast->Pw, d, a->dim) || !ag_q_dist1(aLast->Pw, b->node0->Pw, d, a->dim))
                    return false;
                const ag_cnode* p = a->node0->next;
                const ag_cnode* q = bLast->prev;
                for (int i = 1; i <= count - 2; ++i, p = p->next, q = q->prev)
                    if (!ag_q_dist1(p->Pw, q->Pw, d, k))
                        return false;
                p = a->node0;
                // The spans of b are read backwards from its end. Knots 0, 1, 3 in a match 0, 2, 3
                // in b, since spans 1, 2 reversed are 2, 1.
                q = b->noden;
                for (int i = 0; i < a->n; ++i, p = p->next, q = q->prev)
                    if (!knotsAgree(*p->next->t - *p->t, *q->t - *q->prev->t))
                        return false;
                return true;
            };
            // The same direction is tried first, so a curve that matches both ways answers 1.
            if (sameWay())
                answer = 1;
            else if (opposite())
                answer = -1;
        }
    }
    if (flag)
        *flag = answer;
    return answer;
}

int ag_q_Bez(const ag_spline* bs)
{
    if (!bs || bs->n != 1)
        return 0;
    // A ctype that names a Bezier or power form settles the answer. Any other type is judged by
    // its structure: one span with full multiplicity at both ends.
    if (bs->ctype == AG_BEZIER || bs->ctype == AG_BEZIER01)
        return 1;
    if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01)
        return 0;
    return ag_q_bs_mek(bs);
}

int ag_q_Bez_eq_end(const ag_spline* a, const ag_spline* b, double d, int endA, int endB)
{
    if (!a || !b || !a->node0 || !b->node0)
        return 0;
    const double* pa = endA == 0 ? a->node0->Pw : lastNode(a->node0)->Pw;
    const double* pb = endB == 0 ? b->node0->Pw : lastNode(b->node0)->Pw;
    return ag_q_dist(pa, pb, d, a->dim);
}

int ag_q_Bez_eq_dir(const ag_spline* a, const ag_spline* b, double d, int direction)
{
    if (!a || !b || a->n != 1 || b->n != 1 || a->dim != b->dim || a->m != b->m || a->rat != b->rat ||
        !ag_q_bs_mek(a) || !ag_q_bs_mek(b))
        return 0;
    const int m = a->m;
    const int dim = a->dim;
    const ag_cnode* pa[64];
    const ag_cnode* pb[64];
    // The node arrays hold 64 entries, so degrees above 63 answer 0 without being compared.
    if (m + 1 > 64)
        return 0;
    const ag_cnode* p = a->node0;
    // Any direction other than 1 walks b from its last control point back to its first.
    const ag_cnode* q = direction == 1 ? b->node0 : lastNode(b->node0);
    for (int i = 0; i <= m; ++i) {
        if (!p || !q)
            return 0;
        pa[i] = p;
        pb[i] = q;
        if (!ag_q_dist(p->Pw, q->Pw, d, dim))
            return 0;
        p = p->next;
        q = direction == 1 ? q->next : q->prev;
    }
    if (a->rat == 0)
        return 1;
    // Weights 1, 1, 1 and 1, 2, 4 describe the same shape: x = 1 * 1 * 2 * 2 = 4 and y = 1 * 4 * 1
    // * 1 = 4. Cross-multiplying avoids dividing by a weight. Degree 1 has no inner weight and
    // skips the loop, because there the weights change only the parametrisation.
    for (int i = 1; i < m; ++i) {
        const double a0 = pa[i - 1]->Pw[dim], a1 = pa[i]->Pw[dim], a2 = pa[i + 1]->Pw[dim];
        const double b0 = pb[i - 1]->Pw[dim], b1 = pb[i]->Pw[dim], b2 = pb[i + 1]->Pw[dim];
        if (std::abs(a0 - b0) <= AG_tol_machsqrt && std::abs(a1 - b1) <= AG_tol_machsqrt &&
            std::abs(a2 - b2) <= AG_tol_machsqrt)
            continue;
        // A rational Bezier keeps this product when its weights are rescaled.
        const double x = a0 * a2 * b1 * b1;
        const double y = b0 * b2 * a1 * a1;
        // The tolerance scales with the products themselves. The negated comparison also refuses a
        // NaN, as well as two products that are both zero.
        if (!(std::abs(x - y) < 100.0 * AG_tol_machsqrt * (std::abs(x) + std::abs(y))))
            return 0;
    }
    return 1;
}

int ag_q_bsp(ag_ob* object, double knotTol, double distTol)
{
    const int dim = ag_dim(object);
    double domain[2];
    if (dim <= 0 || ag_domain(object, domain) != 0)
        return 0;
    ag_spline* bs = ag_id_object(object) == AG_SPLINE_ID ? reinterpret_cast<ag_spline*>(object) : nullptr;
    if (bs && bs->node0 && bs->noden) {
        const ag_mmbox* box = nullptr;
        ag_spline* real = nullptr;
        // Homogeneous control points would give a box in the wrong coordinates, so a copy is
        // converted to real ones and the caller's spline keeps its own.
        if (bs->rat == -1) {
            real = reinterpret_cast<ag_spline*>(ag_copy(object));
            box = real ? ag_box(reinterpret_cast<ag_ob*>(ag_bs_to_real(real))) : nullptr;
        } else {
            box = ag_box(object);
        }
        // Measured before the copy is destroyed, since the box may belong to it. A curve this
        // small has coinciding ends whatever its shape, so it is reported open instead of closed.
        const bool tiny = box && ag_v_dist(box->min, box->max, dim) < AG_tol_dist;
        ag_db_bs(&real);
        if (tiny)
            return AG_FORM_OPEN;
        const int k = ag_bs_point_len(bs);
        const double dt2 = distTol * distTol;
        const double kt = std::max(0.0, knotTol);
        // Periodic data repeats after one domain length, so the control point at noden must equal
        // the one at node0, weight included, before the outer nodes are worth comparing.
        if (bs->m > 0 && ag_q_dist2(bs->noden->Pw, bs->node0->Pw, dt2, k)) {
            const double t0 = *bs->node0->t;
            const double t1 = *bs->noden->t;
            const ag_cnode* rn = bs->noden->next;
            const ag_cnode* r0 = bs->node0->next;
            const ag_cnode* ln = bs->noden->prev;
            const ag_cnode* l0 = bs->node0->prev;
            bool periodic = true;
            for (; rn; rn = rn->next, r0 = r0 ? r0->next : nullptr) {
                // Each node beyond the end must match the one equally far after the start,
                // measured from its own end of the domain. On the domain [0, 4] a knot 5 pairs
                // with 1, as 5 - 4 = 1 - 0.
                if (!r0 || std::abs((*rn->t - t1) - (*r0->t - t0)) > kt || !ag_q_dist2(rn->Pw, r0->Pw, dt2, k)) {
                    periodic = false;
                    break;
                }
                // The knots before the start are checked in the same pass against those before the
                // end: on [0, 4] a knot -1 pairs with 3. Only knots are compared here, and only
                // while both sides still have nodes.
                if (l0 && ln) {
                    if (std::abs((*l0->t - t0) - (*ln->t - t1)) > kt) {
                        periodic = false;
                        break;
                    }
                    l0 = l0->prev;
                    ln = ln->prev;
                }
            }
            if (periodic)
                return AG_FORM_PERIODIC;
        }
    }
    agWorkVector<16> start(dim), end(dim);
    if (!start.data() || !end.data())
        return 0;
    // Held open while evaluating so that the ends do not wrap onto each other.
    const int savedForm = bs ? bs->form : 0;
    if (bs)
        bs->form = AG_FORM_OPEN;
    const bool evaluated = ag_eval1_0(domain[0], object, start.data()) >= 0 &&
                           ag_eval1_0(domain[1], object, end.data()) >= 0;
    // The form is restored before the failure test, so that no return leaves the caller's spline
    // marked open.
    if (bs)
        bs->form = savedForm;
    if (!evaluated)
        return 0;
    // A squared tolerance of zero would demand exactly equal coordinates, so distTol 0 switches to
    // the machine-precision comparison.
    const bool closed = distTol == 0.0 ? ag_q_V_equal(start.data(), end.data(), dim)
                                       : ag_q_dist2(start.data(), end.data(), distTol * distTol, dim);
    return closed ? AG_FORM_CLOSED : AG_FORM_OPEN;
}
