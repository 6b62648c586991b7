// Point-in-face classification: the parity test along the ray of growing v, the inside-point
// search by parameter lines and the signed distance to the trimming edges.

#include "Projection/agFaceClassify.h"

#include "Intersection/agBndRay.h"
#include "Intersection/agEdgeFace.h"
#include "Intersection/agPecrvPln.h"
#include "Intersection/agSrfDist.h"
#include "Projection/agPointOn.h"
#include "Projection/agTedge.h"
#include "Projection/agTedgeEval.h"
#include "Projection/agTedgeIter.h"
#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// Two kinds of answer are built here. The parameter test counts the crossings of a ray with one
// boundary, and the face-level functions combine those parities, the outer boundary first and then
// the holes that follow it in the ring. The surface-point test works in 3-D: it walks the tedges,
// takes a foot and a tangent on those whose edge passes near the point, and keeps the nearest
// signed distance. Only when no edge is kept does it fall back to the parameter test. Status
// values are handed down by pointer, so a function that resets its status must not be given one
// that already holds a result.
ag_ob* faceClassOb(void* p) { return static_cast<ag_ob*>(p); }

// The limits are inclusive and carry no tolerance. A missing box counts as not holding the point,
// which callers take as lying outside that boundary.
bool faceClassBoxHolds(const ag_mmbox* box, double u, double v)
{
    return box && box->min && box->max && u >= box->min[0] && u <= box->max[0] && v >= box->min[1] &&
           v <= box->max[1];
}

// The fraction of the bisection order: 1/2, 1/4, 3/4, 1/8, 3/8, ... for i = 2, 3, ...
double faceClassFraction(int i)
{
    // d becomes the smallest power of two not below i, and i - c numbers the odd numerators of
    // that level. For i = 6, d = 8 and c = 4, giving (2 * 2 - 1) / 8 = 3/8. The order starts at i
    // = 2; i = 1 would give 1, the far side of the box.
    int d = 1;
    while (d < i)
        d *= 2;
    const int c = d / 2;
    return (2.0 * (i - c) - 1.0) / d;
}

// One line of the inside-point search: true with the point when its widest inside pair is wide
// enough.
bool faceClassLine(int a, double c, AG_BOUNDARY* ob, double min_gap2, double* u_out, double* v_out, int* status)
{
    AG_CP_LIST* list = nullptr;
    int st = 0;
    if (a == 0)
        ag_x_bnd_rayu(c, ob, &list, nullptr, &st);
    else
        ag_x_bnd_rayv(c, ob, &list, nullptr, &st);
    // The caller's status is only raised here, never cleared, so a failure on one line is still
    // reported when a later line finds the point. A failed walk may still yield a pair from the
    // list it left.
    if (st != 0)
        *status = 1;
    double* first = nullptr;
    double* second = nullptr;
    const bool found = list && ag_cpl_max_rng(list, &first, &second, min_gap2) == 1 && first && second;
    if (found) {
        // The stretch [2, 4] gives 0.96 + 2.08 = 3.04, slightly past the middle. Both ends are
        // read before the list is freed below.
        const double x = 0.48 * first[0] + 0.52 * second[0];
        *u_out = a == 0 ? c : x;
        *v_out = a == 0 ? x : c;
    }
    ag_db_cpl(&list);
    return found;
}

// A candidate edge point of ag_act_pt_face.
struct faceClassCand {
    // te is the tedge, t the parameter on its 3-D edge and tp the one on its pedge, which has the
    // opposite sign for a reversed tedge. L is the foot and d the signed distance, positive inside
    // the face.
    AG_TEDGE* te;
    double t;
    double tp;
    double L[3];
    double d;
};

// The surface point of the tedge's pedge (or its twin's) near P, refined from *tp: L and the
// image tangent K.
bool faceClassPedgePoint(const double* P, AG_TEDGE* te, double* tp, double* L, double* K)
{
    AG_FACE* face = ag_face_of_te(te);
    if (!face || !face->srf || !te->pedge)
        return false;
    double uv[2];
    (void)ag_md_pebs_pt_it(P, te, tp, uv, 1);
    // The pedge is evaluated again at the refined *tp so that uv and its derivative d belong
    // together. The chain rule then gives K = d[0] Su + d[1] Sv, which follows the pedge's own
    // direction and is not normalised. *tp may have changed even when false is returned.
    double d[2], Su[3], Sv[3];
    if (ag_eval1_1(*tp, faceClassOb(te->pedge), uv, d) < 0)
        return false;
    if (ag_eval_srf_1(uv[0], uv[1], face->srf, L, Su, Sv) < 0)
        return false;
    ag_V_aApbB(d[0], Su, d[1], Sv, K, 3);
    return true;
}

// The crease point of the tedge's face and its twin's in the plane through the edge point E normal
// to the edge tangent T: L and K = N1 x N2 (along T unless reversed); false when not found.
bool faceClassCrease(AG_TEDGE* te, double t, double tp, const double* E, const double* T, double* L, double* K)
{
    AG_TEDGE* tw = te->twin;
    AG_FACE* f1 = ag_face_of_te(te);
    AG_FACE* f2 = tw ? ag_face_of_te(tw) : nullptr;
    if (!f1 || !f2 || !f1->srf || !f2->srf || !te->pedge || !tw->pedge)
        return false;
    // The twin has its own sign convention for the parameter, so its start value comes from t and
    // the twin's revedge, not from tp.
    double s1 = tp, s2 = tw->revedge == 1 ? -t : t;
    double uv1[2], uv2[2], S1[3], S2[3];
    // Each pedge is first brought to the plane through E on its own surface. These two surface
    // points, generally a small gap apart, are the starting data for the search for the common
    // point Q.
    if (ag_x_pecrv_pln_it(f1->srf, te->pedge, &s1, E, T, uv1, S1, AG_tol_dist) == 0 ||
        ag_x_pecrv_pln_it(f2->srf, tw->pedge, &s2, E, T, uv2, S2, AG_tol_dist) == 0)
        return false;
    double P1[3], Pu1[3], Pv1[3], N1[3], P2[3], Pu2[3], Pv2[3], N2[3];
    ag_spoint sp1[3], sp2[3];
    ag_srfdata sd1, sd2;
    ag_set_sp1(&sp1[0], &sp1[1], &sp1[2], P1, Pu1, Pv1);
    ag_set_sp1(&sp2[0], &sp2[1], &sp2[2], P2, Pu2, Pv2);
    ag_set_srfdat(f1->srf, uv1, P1, Pu1, Pv1, N1, &sp1[0], nullptr, &sd1);
    ag_set_srfdat(f2->srf, uv2, P2, Pu2, Pv2, N2, &sp2[0], nullptr, &sd2);
    double Q[3];
    if (ag_d_pt_ss_it(E, &sd1, &sd2, Q, AG_tol_dist) == 0)
        return false;
    if (ag_eval_srf_1_n(uv1[0], uv1[1], f1->srf, nullptr, nullptr, nullptr, N1) < 0 ||
        ag_eval_srf_1_n(uv2[0], uv2[1], f2->srf, nullptr, nullptr, nullptr, N2) < 0)
        return false;
    // L and K are written only from here on, so after a false return the caller can still fill
    // them from the edge itself.
    ag_V_copy(Q, L, 3);
    ag_V_AxB(N1, N2, K);
    // The cross product can point either way along the crease. After this step K runs with T for a
    // forward tedge and against T for a reversed one, so the caller must not reverse it again.
    const double along = ag_v_dot(K, T, 3);
    if ((te->revedge == 1) == (along > 0.0))
        ag_V_neg(K, K, 3);
    return true;
}

// The real control point at a node of a spline (3 doubles).
void faceClassCtrl(const ag_spline* bs, const double* Pw, double* out)
{
    // A negative rat marks a rational spline, whose weight is stored after the dim coordinates.
    // The node (2, 4, 6) with weight 2 gives (1, 2, 3). A zero weight is replaced by 1 to avoid
    // the division, and coordinates beyond dim are 0.
    const double w = bs->rat < 0 && Pw[bs->dim] != 0.0 ? Pw[bs->dim] : 1.0;
    for (int k = 0; k < 3; ++k)
        out[k] = k < bs->dim ? Pw[k] / w : 0.0;
}

} // namespace

// Counts the crossings of the upward ray with the boundary's pedges and turns the sum into a
// parity. A point outside the boundary's box is settled without counting: 0 for an outer boundary,
// 1 for a hole. *status is not reset here, so the caller must initialise it.
int ag_q_uv_bnd(double u, double v, AG_TEDGE* first_te, int outer, int* status)
{
    AG_BOUNDARY* bnd = first_te ? first_te->owner : nullptr;
    const ag_mmbox* box = bnd ? ag_box(faceClassOb(bnd)) : nullptr;
    if (bnd && !faceClassBoxHolds(box, u, v))
        return outer ? 0 : 1;
    // The u margin grows with the position and width of the box. For u from 10 to 30 the factor is
    // 20 + 20 = 40, so e is 40 times AG_tol_knot; it never drops below AG_tol_knot itself.
    double e = AG_tol_knot;
    if (box && box->min && box->max)
        e = AG_tol_knot *
            std::max(1.0, std::fabs(box->min[0] + box->max[0]) * 0.5 + (box->max[0] - box->min[0]));
    int sum = 0;
    for (AG_TEDGE* te = first_te; te;) {
        const ag_mmbox* pb = te->pedge ? ag_box(faceClassOb(te->pedge)) : nullptr;
        // The ray runs towards growing v, so a pedge whose box ends below v cannot be hit. One
        // lying wholly above v must still be counted, hence there is no test against the lower v
        // limit.
        if (pb && pb->min && pb->max && pb->max[1] >= v && u >= pb->min[0] - e && u <= pb->max[0] + e) {
            int st = 0;
            const int n = ag_x_bnd_ray(u, v, te, &st);
            if (st != 0 && status)
                *status = 1;
            // A negative count means the point lies on the boundary. It replaces the sum and ends
            // the walk, since adding it to the other counts would lose that answer.
            if (n < 0) {
                sum = n;
                break;
            }
            sum += n;
        }
        te = te->next;
        if (te == first_te)
            break;
    }
    if (sum < 0)
        return sum;
    // One crossing gives 1 for an outer boundary and 0 for a hole; no crossing or two give 0 and
    // 1.
    return outer ? sum % 2 : (sum + 1) % 2;
}

// bnd must be the outer boundary, because the others in its ring are treated as holes. *status is
// reset on entry, unlike in ag_q_uv_bnd, so results of several calls need separate variables.
int ag_bnd_active(double u, double v, AG_BOUNDARY* bnd, int* status)
{
    int local = 0;
    int* st = status ? status : &local;
    *st = 0;
    if (!bnd)
        return 1;
    if (!faceClassBoxHolds(ag_box(faceClassOb(bnd)), u, v))
        return 0;
    int result = ag_q_uv_bnd(u, v, bnd->te0, 1, st);
    // The walk goes on only while the point is still inside. A hole that contains it (0) or has it
    // on its boundary (negative) decides the answer, and a hole whose box misses the point leaves
    // the result unchanged.
    for (AG_BOUNDARY* b = bnd->next; result > 0 && b && b != bnd; b = b->next)
        if (faceClassBoxHolds(ag_box(faceClassOb(b)), u, v))
            result = ag_q_uv_bnd(u, v, b->te0, 0, st);
    return result;
}

// A null face is treated like a face without boundaries and gives 1.
int ag_q_f_uv_act(AG_FACE* face, double u, double v, int* status)
{
    return ag_bnd_active(u, v, face ? face->ob : nullptr, status);
}

// Needs an outer boundary with a box, since the lines are spread over that box. A face without one
// gives 0 here, although ag_q_f_uv_act calls such a face inside everywhere.
int ag_uv_f_act(AG_FACE* face, double* u_out, double* v_out, double min_gap2, int* status)
{
    int local = 0;
    int* st = status ? status : &local;
    *st = 0;
    AG_BOUNDARY* ob = face ? face->ob : nullptr;
    const ag_mmbox* box = ob ? ag_box(faceClassOb(ob)) : nullptr;
    if (!box || !box->min || !box->max || !u_out || !v_out)
        return 0;
    for (int a = 0; a < 2; ++a) {
        const int last = a == 0 ? 16 : 128;
        const double lo = box->min[a], span = box->max[a] - box->min[a];
        for (int i = 2; i <= last; ++i) {
            // The first seven lines are pulled towards the low side of the box. Over 0 to 10 the
            // first line lies at 10 * 0.5 * 0.98 = 4.9, while the line for i = 9 stays at its
            // exact 10/16 = 0.625.
            const double s = i <= 8 ? 0.98 : 1.0;
            if (faceClassLine(a, lo + span * faceClassFraction(i) * s, ob, min_gap2, u_out, v_out, st))
                return 1;
        }
    }
    return 0;
}

void ag_act_pt_face(AG_FACE* face, const double* uv, double tol, int* cls, double* edge_point, AG_TEDGE** te_out,
                    double* t_edge, double* t_pedge, double* distance, int* status)
{
    int localStatus = 0, localClass = 0;
    int* st = status ? status : &localStatus;
    int* klass = cls ? cls : &localClass;
    *st = 0;
    ag_surface* srf = face ? face->srf : nullptr;
    double P[3];
    // On this early return only the class is set; *status stays 0 and the other outputs are left
    // untouched.
    if (!srf || !uv || ag_eval_srf_0(uv[0], uv[1], srf, P) < 0) {
        *klass = AG_ACT_NOT_EVALUABLE;
        return;
    }
    const double u = uv[0], v = uv[1];
    double du0 = 0, du1 = 0, dv0 = 0, dv1 = 0;
    const bool closed = (srf->formu != 0 || srf->formv != 0) && ag__srf_domain(srf, &du0, &du1, &dv0, &dv1);
    // The distance 1e11 stands for no edge yet. The test against 1e10 after the loops tells a real
    // candidate from it.
    faceClassCand best{nullptr, 0.0, 0.0, {0, 0, 0}, 1e11};
    bool evalFailed = false;
    AG_BOUNDARY* bnd = face->ob;
    for (AG_BOUNDARY* b = bnd; b;) {
        for (AG_TEDGE* te = b->te0; te;) {
            ag_curve* edge = ag_edge_of_te(te);
            // The tedge or its twin holds the edge, and e_tol is read from the one that does.
            AG_TEDGE* owner = te->edge ? te : te->twin;
            if (edge && owner && edge->bs0) {
                const double r = owner->e_tol + tol + AG_tol_dist + (te->pedge ? te->pe_tol : 0.0);
                const ag_mmbox* box = ag_box(faceClassOb(edge));
                ag_pocd rec{};
                // The box is only a quick rejection with the squared reach r; an edge without a
                // box goes on to the curve test.
                const bool near = !box || ag_box_pt_eps2(box, P, r * r, 3) != 0;
                if (near &&
                    ag_pt_on_crv_eps(P, edge, nullptr, tol + owner->e_tol + te->pe_tol + AG_tol_dist, &rec) != 0 &&
                    (rec.end_on || rec.foot_on)) {
                    // The foot wins over the curve end when both are found and it is at least as
                    // near.
                    const bool foot = rec.foot_on && (!rec.end_on || rec.foot_dist <= rec.end_dist);
                    double t = foot ? rec.foot_t : rec.end_t;
                    const int rev = te->revedge == 1 ? 1 : 0;
                    double tp = rev ? -t : t;
                    double L[3] = {0, 0, 0}, K[3] = {0, 0, 0};
                    int err = 0;
                    const double ta = *edge->bs0->node0->t;
                    // When the edge's splines form a ring, the one before the first is the last,
                    // and its final node gives the end parameter.
                    ag_spline* lastBs = edge->bs0->prev ? edge->bs0->prev : edge->bs0;
                    const double tb = *lastBs->noden->t;
                    const bool atStart = std::fabs(t - ta) <= AG_tol_knot, atEnd = std::fabs(t - tb) <= AG_tol_knot;
                    if (foot && (atStart || atEnd)) {
                        bool start = atStart;
                        // On a closed edge both ends are the same 3-D point, so the pedge decides
                        // which is meant. If its point at tp is farther from uv than a fifth of
                        // its box's u and v extents added together, the other end is taken. A box
                        // of 6 by 0.5 gives a limit of 1.3.
                        if (ag_get_form_crv(edge) != 0 && te->pedge) {
                            double pp[2];
                            const ag_mmbox* pb = ag_box(faceClassOb(te->pedge));
                            const double size =
                                pb ? std::fabs(pb->max[0] - pb->min[0]) + std::fabs(pb->max[1] - pb->min[1]) : 0.0;
                            if (ag_eval1_0(tp, faceClassOb(te->pedge), pp) >= 0 && !ag_q_dist(pp, uv, 0.2 * size, 2)) {
                                start = !start;
                                t = start ? ta : tb;
                                tp = rev ? -t : t;
                            }
                        }
                        // At an edge end the foot is the end control point and the tangent is the
                        // leg to its neighbour, which relies on the spline starting and ending at
                        // its end control points. Both differences are ordered so that K points
                        // towards growing t.
                        ag_spline* s = start ? edge->bs0 : lastBs;
                        ag_cnode* c0 = start ? s->node0 : ag_f_bs_cnd_k(s);
                        ag_cnode* c1 = start ? (c0 ? c0->next : nullptr) : (c0 ? c0->prev : nullptr);
                        if (c0 && c1 && c0->Pw && c1->Pw) {
                            double A[3], B[3];
                            faceClassCtrl(s, c0->Pw, A);
                            faceClassCtrl(s, c1->Pw, B);
                            ag_V_copy(A, L, 3);
                            if (start)
                                ag_V_AmB(B, A, K, 3);
                            else
                                ag_V_AmB(A, B, K, 3);
                        } else {
                            err = 3;
                        }
                        if (rev)
                            ag_V_neg(K, K, 3);
                    } else {
                        // The foot and tangent come from whichever geometry defines the tedge.
                        // Whatever the case, K must leave the switch running in the tedge's
                        // direction, because the sign of the distance depends on it.
                        const int kind = ag_def_tedge(te);
                        switch (kind) {
                        case AG_TE_DEF_EDGE:
                            if (ag_eval1_1(t, faceClassOb(edge), L, K) < 0)
                                err = 4;
                            if (rev)
                                ag_V_neg(K, K, 3);
                            break;
                        // The pedge already runs in the tedge's direction, so K is not reversed
                        // for revedge here.
                        case AG_TE_DEF_PEDGE:
                            if (!faceClassPedgePoint(P, te, &tp, L, K))
                                err = 4;
                            break;
                        // The twin runs the opposite way, so its tangent is negated. Its parameter
                        // s stays local, and tp still belongs to this tedge's own pedge.
                        case AG_TE_DEF_TWIN_PEDGE: {
                            AG_TEDGE* tw = te->twin;
                            double s = tw && tw->revedge == 1 ? -t : t;
                            if (!tw || !faceClassPedgePoint(P, tw, &s, L, K))
                                err = 4;
                            ag_V_neg(K, K, 3);
                            break;
                        }
                        case AG_TE_DEF_PROJ_OWN:
                        case AG_TE_DEF_PROJ_TWIN: {
                            double d1[3] = {0, 0, 0};
                            // The two linked entries receive the point in L and the first
                            // derivative in d1. The derivative follows the edge, so it is reversed
                            // for a reversed tedge.
                            ag_cpoint list[2];
                            list[0] = ag_cpoint{&list[1], nullptr, L};
                            list[1] = ag_cpoint{nullptr, &list[0], d1};
                            int es = 0, ee = 0;
                            ag_eval_te(t, 1, te, kind, list, nullptr, nullptr, nullptr, nullptr, &es, &ee);
                            if (es != 0 || ee != 0)
                                err = 4;
                            ag_V_copy(d1, K, 3);
                            if (rev)
                                ag_V_neg(K, K, 3);
                            break;
                        }
                        case AG_TE_DEF_INTERSECTION: {
                            double E[3], T[3];
                            if (ag_eval1_1(t, faceClassOb(edge), E, T) < 0 || ag_v_len(T, 3) == 0.0) {
                                err = 3;
                                break;
                            }
                            // If the two surfaces give no crease point, the edge's own point and
                            // tangent are used, so this case is not counted as a failure.
                            if (!faceClassCrease(te, t, tp, E, T, L, K)) {
                                ag_V_copy(E, L, 3);
                                ag_V_copy(T, K, 3);
                                if (rev)
                                    ag_V_neg(K, K, 3);
                            }
                            break;
                        }
                        default: {
                            int e = 0;
                            ag_error(AG_ACT_PT_FACE_ERR, 1, 904, 2, &e);
                            err = 1;
                            break;
                        }
                        }
                    }
                    if (err == 0 && !ag_V_norm(K, 3))
                        err = 3;
                    double N[3];
                    // pp starts as uv and becomes the pedge's image of the foot. The refinement
                    // runs only when that image differs from uv by more than AG_tol_knot, and it
                    // updates tp and pp together.
                    double pp[2] = {u, v};
                    if (err == 0 && te->pedge && ag_eval1_0(tp, faceClassOb(te->pedge), pp) >= 0 &&
                        (std::fabs(pp[0] - u) > AG_tol_knot || std::fabs(pp[1] - v) > AG_tol_knot))
                        (void)ag_md_pebs_pt_it(P, te, &tp, pp, 1);
                    if (err == 0 && ag_eval_srf_1_n(u, v, srf, nullptr, nullptr, nullptr, N) < 0) {
                        int e = 0;
                        ag_error(AG_ACT_PT_FACE_ERR, 2, 904, 2, &e);
                        err = 4;
                    }
                    // A failure drops only this tedge; the others are still tried, and the failure
                    // shows up as status 2.
                    if (err != 0) {
                        evalFailed = true;
                    } else {
                        double d[3], NK[3];
                        ag_V_AmB(P, L, d, 3);
                        // N x K points to the inner side of the tedge. With N = (0, 0, 1) and K =
                        // (1, 0, 0) it is (0, 1, 0), so a point 2 above the foot in y gets +2 and
                        // one 2 below gets -2. A zero dot product keeps the distance positive.
                        ag_V_AxB(N, K, NK);
                        double dist = ag_v_len(d, 3);
                        if (ag_v_dot(d, NK, 3) < 0.0)
                            dist = -dist;
                        bool keep = true;
                        // On a closed surface two tedges along the seam can share one place in
                        // space while lying at opposite ends of the domain. With u from 0 to 10
                        // the limit is 2, so for a point at u = 9.9 the tedge at u = 0 is dropped
                        // and the one at u = 10 kept.
                        if (closed && te->pedge)
                            keep = std::fabs(pp[0] - u) <= 0.2 * (du1 - du0) &&
                                   std::fabs(pp[1] - v) <= 0.2 * (dv1 - dv0);
                        if (keep) {
                            // The smaller absolute distance wins. For distances equal within
                            // AG_tol_machsqrt, as at a corner shared by two tedges, a negative one
                            // replaces a positive one, so outside prevails whatever the order of
                            // the walk.
                            const double a = std::fabs(dist), bAbs = std::fabs(best.d);
                            if (a < bAbs || (std::fabs(a - bAbs) < AG_tol_machsqrt && best.d > 0.0 && dist < 0.0))
                                best = faceClassCand{te, t, tp, {L[0], L[1], L[2]}, dist};
                        }
                    }
                }
            }
            te = te->next;
            if (te == b->te0)
                break;
        }
        b = b->next;
        if (b == bnd)
            break;
    }
    if (evalFailed)
        *st = 2;
    if (std::fabs(best.d) < 1e10) {
        const double d = best.d;
        if (te_out)
            *te_out = best.te;
        if (t_edge)
            *t_edge = best.t;
        if (t_pedge)
            *t_pedge = best.tp;
        if (edge_point)
            ag_V_copy(best.L, edge_point, 3);
        double lo[3], hi[3];
        // scale is the rounding noise to expect from the size and position of the face's box. It
        // stays 0 when the box cannot be had.
        double scale = 0.0;
        if (ag_box_get(faceClassOb(face), lo, hi) == 0)
            scale = (std::fabs(hi[0] - lo[0]) + std::fabs(hi[1] - lo[1]) + std::fabs(hi[2] - lo[2]) + std::fabs(lo[0]) +
                     std::fabs(lo[1]) + std::fabs(lo[2])) *
                    AG_tol_mach;
        // With tol = 0.01 and a scale far below it, d = -0.5 gives -2, -0.005 gives -1, 0.005
        // gives 1 and 0.5 gives 2. A negative d within scale counts as on the edge and gives 1.
        if (d < -tol && d < -scale)
            *klass = AG_ACT_OUT_FAR;
        else if (d < -scale)
            *klass = AG_ACT_OUT_NEAR;
        else if (d <= tol)
            *klass = AG_ACT_IN_NEAR;
        else
            *klass = AG_ACT_IN_FAR;
        // Beyond tol only the side is reported: with tol = 0.01, d = -0.5 becomes -1.0, while
        // 0.005 is passed on as it is.
        if (distance)
            *distance = d < -tol ? -1.0 : d > tol ? 1.0 : d;
        return;
    }
    // ag_bnd_active clears the status it is given, so a separate variable keeps a 2 set above. On
    // this path the edge outputs are not written.
    int pst = 0;
    const int r = ag_bnd_active(u, v, bnd, &pst);
    // A failed parameter test replaces an earlier 2, and the on-boundary result below replaces
    // either with 1.
    if (pst != 0)
        *st = 3;
    if (r > 0) {
        *klass = AG_ACT_IN_NO_EDGE;
        if (distance)
            *distance = 1.0;
    } else if (r == 0) {
        *klass = AG_ACT_OUT_NO_EDGE;
        if (distance)
            *distance = -1.0;
    } else {
        *klass = AG_ACT_ON_NO_EDGE;
        if (distance)
            *distance = 0.0;
        *st = 1;
    }
}
