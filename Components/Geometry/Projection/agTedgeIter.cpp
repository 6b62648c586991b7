// Newton-type iterations on trimmed edges, and the surface-surface-plane wrapper.

#include "Projection/agTedgeIter.h"

#include "Intersection/agSsPln.h"
#include "Intersection/agZeroin.h"
#include "Projection/agSrfNormal.h"
#include "Projection/agTedge.h"
#include "Projection/agTedgeEval.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSolve.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>

namespace {

// The step bookkeeping of the stalled-convergence and stuck rules over up to three parameters.
struct TeIterSteps {
    // At most 3, the size of the arrays below; teIterStep reads and writes only the first count
    // entries.
    int count;                   // parameters
    int evaluations = 0;         // evaluations made
    double before = 0.0;         // the step before last
    // Each step is measured as the sum of the absolute parameter changes actually made, after
    // trimming.
    double last = 0.0;           // the last step
    int trims[3] = {0, 0, 0};    // the last step's trimming per parameter: -1 below, 0 none, 1 above
    int oldTrims[3] = {0, 0, 0}; // the step before's
    bool trimmed = false;        // the last step trimmed a parameter
    double points[2][3] = {};    // the points of the evaluation before
};

// Converged (stalled) at this evaluation: points (pointCount of them) moved within tol2 of the
// previous evaluation's, counted from evaluation `from` on. Remembers the points either way.
bool teIterConverged(TeIterSteps& s, const double* const* points, int pointCount, double tol2, int from)
{
    // A trimmed step never counts as convergence, since points pinned at a border stop moving for
    // another reason. The first evaluation has only the zeros in points to compare with, so `from`
    // has to be at least 2.
    bool converged = s.evaluations >= from && !s.trimmed;
    for (int i = 0; i < pointCount; ++i) {
        if (converged && ag_v_dist2(points[i], s.points[i], 3) > tol2)
            converged = false;
        ag_V_copy(points[i], s.points[i], 3);
    }
    // Small movement alone is not enough while the steps still shrink fast. Steps of 1e-3 then
    // 1e-4 give 1e-3 > 4e-4, so one more round is made; 1e-5 then 5e-6 give 1e-5 <= 2e-5, and the
    // iteration has stalled and ends. A last step within the knot tolerance ends it in either
    // case.
    return converged && (s.before <= 4.0 * s.last || s.last <= AG_tol_knot);
}

// Applies one step: x[i] += dx[i] trimmed into [range[i][0], range[i][1]], recording the step
// measure and trimming. True when the iteration is stuck at the border.
bool teIterStep(TeIterSteps& s, double* const* x, const double* dx, const double* const* range)
{
    double step = 0.0;
    s.trimmed = false;
    for (int i = 0; i < s.count; ++i) {
        s.oldTrims[i] = s.trims[i];
        const double wanted = *x[i] + dx[i];
        const double lo = range[i][0], hi = range[i][1];
        const double kept = wanted < lo ? lo : (wanted > hi ? hi : wanted);
        s.trims[i] = wanted < lo ? -1 : (wanted > hi ? 1 : 0);
        s.trimmed = s.trimmed || s.trims[i] != 0;
        step += std::fabs(kept - *x[i]);
        *x[i] = kept;
    }
    s.before = s.last;
    s.last = step;
    // Stuck needs three evaluations, a trimmed parameter and hardly any movement in total; a
    // parameter that still slides along the border keeps the iteration going.
    if (s.evaluations < 3 || !s.trimmed || !(step < 100.0 * AG_tol_knot))
        return false;
    // The trimming must also repeat the step before's pattern, so a parameter that has only just
    // reached its border gets another round.
    for (int i = 0; i < s.count; ++i)
        if (s.trims[i] != s.oldTrims[i])
            return false;
    return true;
}

// The tedge's point, first and second derivative at the 3-D edge's t; false with *status set (1
// when only the error flag reported) on failure.
bool teIterEval(AG_TEDGE* te, double t, double* Q, double* Q1, double* Q2, int* status)
{
    ag_cpoint e[3];
    int st = 0, err = 0;
    // Kind 0 lets ag_eval_te choose the exact curve from the tolerances. It uses that kind
    // negated, so Q1 and Q2 are derivatives by the 3-D edge's parameter, as the Newton steps on t
    // assume.
    ag_eval_te(t, 2, te, 0, ag_set_cp2(&e[0], &e[1], &e[2], Q, Q1, Q2), nullptr, nullptr, nullptr, nullptr, &st,
               &err);
    if (st == 0 && err == 0)
        return true;
    if (status)
        *status = st != 0 ? st : 1;
    return false;
}

// Newton iteration in (t, u, v) shared by ag_md_te_srf_it and ag_ext_te_srf_it. Two equations keep
// Q - S normal to the surface; the third, chosen by extreme, asks either that Q - S is also normal
// to the tedge or that the tedge's tangent is parallel to the surface. Returns 1 when converged,
// -1 when stuck at a border and 0 on bad input, a failed evaluation, an unsolvable system or when
// maxit runs out. The parameters are updated in place, so a 0 can leave them moved.
int teSrfIter(bool extreme, AG_TEDGE* te, ag_surface* srf, int maxit, const double* trange, const double* urange,
              const double* vrange, double* t, double* u, double* v, double* Q, double* S, int* status)
{
    if (status)
        *status = 0;
    if (maxit <= 0 || !te || !srf || !trange || !urange || !vrange || !t || !u || !v || !Q || !S)
        return 0;
    TeIterSteps steps{3};
    double* x[3] = {t, u, v};
    const double* range[3] = {trange, urange, vrange};
    ag_spts2 grid;
    ag_spoint* g = ag_init_spts2(&grid);
    // These point into grid, so each ag_eval_srf call in the loop refreshes them.
    const double *Su = grid.Pu, *Sv = grid.Pv, *Suu = grid.Puu, *Suv = grid.Puv, *Svv = grid.Pvv;
    for (int i = 0; i < maxit; ++i) {
        double Q1[3], Q2[3];
        if (!teIterEval(te, *t, Q, Q1, Q2, status))
            return 0;
        if (ag_eval_srf(*u, *v, 2, 2, srf, g) < 0) {
            if (status)
                *status = 1;
            return 0;
        }
        ag_V_copy(grid.P, S, 3);
        ++steps.evaluations;
        const double* pts[2] = {Q, S};
        if (teIterConverged(steps, pts, 2, AG_tol_dist2, 3))
            return 1;
        double D[3];
        ag_V_AmB(Q, S, D, 3);
        // Columns of the Jacobian in t, u and v; rows 2 and 3 (D . Su, D . Sv) are shared.
        double F[3], Ct[3], Cu[3], Cv[3];
        // With D = Q - S, differentiating D . Su by u gives -Su . Su + D . Suu, and by t gives Q1
        // . Su; the other entries follow the same product rule.
        F[1] = ag_v_dot(D, Su, 3);
        F[2] = ag_v_dot(D, Sv, 3);
        Ct[1] = ag_v_dot(Q1, Su, 3);
        Ct[2] = ag_v_dot(Q1, Sv, 3);
        Cu[1] = -ag_v_dot(Su, Su, 3) + ag_v_dot(D, Suu, 3);
        Cu[2] = -ag_v_dot(Su, Sv, 3) + ag_v_dot(D, Suv, 3);
        Cv[1] = -ag_v_dot(Sv, Su, 3) + ag_v_dot(D, Suv, 3);
        Cv[2] = -ag_v_dot(Sv, Sv, 3) + ag_v_dot(D, Svv, 3);
        if (extreme) {
            double N[3], a[3], b[3];
            ag_V_AxB(Su, Sv, N);
            // The tangent is parallel to the surface where Q1 . N = 0. N is left unnormalized, so
            // its derivative by u is just Suu x Sv + Su x Suv, which the two cross products a and
            // b supply; v works alike.
            F[0] = ag_v_dot(Q1, N, 3);
            Ct[0] = ag_v_dot(Q2, N, 3);
            ag_V_AxB(Suu, Sv, a);
            ag_V_AxB(Su, Suv, b);
            Cu[0] = ag_v_dot(Q1, a, 3) + ag_v_dot(Q1, b, 3);
            ag_V_AxB(Suv, Sv, a);
            ag_V_AxB(Su, Svv, b);
            Cv[0] = ag_v_dot(Q1, a, 3) + ag_v_dot(Q1, b, 3);
        } else {
            // Q - S normal to the tedge's tangent: together with the two shared rows this makes
            // the distance stationary in all three parameters.
            F[0] = ag_v_dot(D, Q1, 3);
            Ct[0] = ag_v_dot(Q1, Q1, 3) + ag_v_dot(D, Q2, 3);
            Cu[0] = -ag_v_dot(Su, Q1, 3);
            Cv[0] = -ag_v_dot(Sv, Q1, 3);
        }
        const double r[3] = {-F[0], -F[1], -F[2]};
        double dx[3] = {0.0, 0.0, 0.0}, det = 0.0;
        // The determinant cannot exceed the product of the column lengths, which makes the
        // singularity test relative and independent of the model's size and parametrization. For a
        // unit-speed line along u above a plane in distance mode, Ct = (1, 1, 0) and Cu = (-1, -1,
        // 0), so det is 0 and the 2 x 2 system in u and v takes over.
        const double scale = ag_v_len(Ct, 3) * ag_v_len(Cu, 3) * ag_v_len(Cv, 3);
        if (ag_slv_eqn3(Ct, Cu, Cv, r, dx, &det) != 0 || std::fabs(det) <= AG_tol_machsqrt * scale) {
            // No direction along the tedge is preferred (a tedge parallel to a plane): t stays.
            dx[0] = 0.0;
            if (!ag_slv_2x2(&dx[1], Cu[1], Cv[1], r[1], Cu[2], Cv[2], r[2]))
                return 0;
        }
        if (!teIterStep(steps, x, dx, range))
            continue;
        // Stuck at a border: finish on the side that is not.
        if (steps.trims[0] != 0) {
            // The same trimming twice means t already lay on this border when Q was evaluated, so
            // Q is still the point at *t and only the surface point has to follow.
            ag_pt_nrm_srf_it2(srf, Q, u, v, nullptr);
            ag_fn_rtrim(u, urange[0], urange[1]);
            ag_fn_rtrim(v, vrange[0], vrange[1]);
            ag_eval_srf_0(*u, *v, srf, S);
        } else {
            ag_eval_srf_0(*u, *v, srf, S);
            // u or v is pinned here, so S is fixed first and t then moves to the tedge point
            // nearest it. The result is -1 whatever this call answers, but it resets *status and
            // may set it.
            ag_md_pt_te_it(S, te, 10, trange, t, Q, status);
        }
        return -1;
    }
    return 0;
}

// The pcurve's g(s) = ((P - S(c(s))) . d) / |d|^2.
struct PebsData {
    const double* P;
    ag_curve* pc;
    ag_surface* srf;
};

// The value is also the Gauss-Newton step in s, positive when P lies ahead along the curve. With S
// = (2s, 0, 0), P = (3, 0, 0) and s = 1, T is (2, 0, 0) and g = 1 * 2 / 4 = 0.5, which leads
// straight to s = 1.5.
double pebsG(double s, void* data)
{
    const auto* d = static_cast<const PebsData*>(data);
    double uv[2], duv[2], S[3], Su[3], Sv[3], T[3];
    if (ag_eval_crv_1(s, d->pc, uv, duv) < 0 || ag_eval_srf_1(uv[0], uv[1], d->srf, S, Su, Sv) < 0)
        return 0.0;
    ag_V_aApbB(duv[0], Su, duv[1], Sv, T, 3);
    const double len2 = ag_v_dot(T, T, 3);
    return len2 > 0.0 ? ag_v_difdot(d->P, S, T, 3) / len2 : 0.0;
}

int pebsSign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// A zero of g on [a, b] given its end values, when their signs allow one.
bool pebsBracket(double a, double b, double ga, double gb, PebsData* data, double* s)
{
    // Only a product of equal signs rules a zero out; an end value of exactly 0 passes and is
    // answered below without a search. An empty interval is refused, as happens when s sits on a
    // knot.
    if (pebsSign(ga) * pebsSign(gb) > 0 || a == b)
        return false;
    if (ga == 0.0)
        *s = a;
    else if (gb == 0.0)
        *s = b;
    else
        *s = ag_zeroin2(a, b, ga, gb, AG_tol_knot, &pebsG, data);
    return true;
}

double pebsKnot(const ag_cnode* n) { return n && n->t ? *n->t : 0.0; }

} // namespace

// Moves t to a point of the tedge near P by Newton steps on half the squared distance, whose slope
// is (Q - P) . Q1. Returns 1 when converged or resting on an end of trange, else 0; t is changed
// in place.
int ag_md_pt_te_it(const double* P, AG_TEDGE* te, int maxit, const double* trange, double* t, double* Q, int* status)
{
    if (status)
        *status = 0;
    if (maxit <= 0 || !P || !te || !trange || !t || !Q)
        return 0;
    TeIterSteps steps{1};
    double* x[1] = {t};
    const double* range[1] = {trange};
    for (int i = 0; i < maxit; ++i) {
        double Q1[3], Q2[3];
        if (!teIterEval(te, *t, Q, Q1, Q2, status))
            return 0;
        ++steps.evaluations;
        const double* pts[1] = {Q};
        if (teIterConverged(steps, pts, 1, AG_tol_dist2, 3))
            return 1;
        double D[3];
        ag_V_AmB(Q, P, D, 3);
        const double speed2 = ag_v_dot(Q1, Q1, 3);
        // The second derivative is kept at half the squared speed or more, so the step runs
        // downhill, towards a minimum and not a maximum. With speed2 = 4 and D . Q2 = -5 the raw
        // value is -1, and h becomes 2. It can be 0 only where the tangent vanishes.
        const double h = std::max(0.5 * speed2, speed2 + ag_v_dot(D, Q2, 3));
        if (h == 0.0)
            return 0;
        const double dt = -ag_v_dot(D, Q1, 3) / h;
        // Being stuck counts as success here, unlike in teSrfIter: the end of the range is then
        // the answer, and Q was evaluated there.
        if (teIterStep(steps, x, &dt, range))
            return 1;
    }
    return 0;
}

// Newton iteration on half the squared distance between two tedges, with each parameter held
// within its 3-D edge's domain. There is no return value: *status tells only of failed domains or
// evaluations, and running out of the ten rounds is not reported. PA and PB may be null.
void ag_md_te_te_it(AG_TEDGE* A, AG_TEDGE* B, double* tA, double* tB, double* PA, double* PB, int* status)
{
    if (status)
        *status = 0;
    if (!A || !B || !tA || !tB)
        return;
    double domA[2], domB[2];
    if (ag_dom_def_crv(ag_edge_of_te(A), domA) != 0 || ag_dom_def_crv(ag_edge_of_te(B), domB) != 0) {
        if (status)
            *status = 1;
        return;
    }
    TeIterSteps steps{2};
    // Makes the first step look like fast convergence, so the second evaluation ends the loop only
    // if that step was within the knot tolerance (or at least 250).
    steps.last = 1000.0; // the step before the first
    double* x[2] = {tA, tB};
    const double* range[2] = {domA, domB};
    double CA[3], CA1[3], CA2[3], CB[3], CB1[3], CB2[3];
    bool fresh = false; // CA, CB belong to *tA, *tB
    for (int i = 0; i < 10; ++i) {
        if (!teIterEval(A, *tA, CA, CA1, CA2, status) || !teIterEval(B, *tB, CB, CB1, CB2, status))
            return;
        fresh = true;
        ++steps.evaluations;
        const double* pts[2] = {CA, CB};
        // The squared bound is quartered, so the points may move by half the distance tolerance.
        if (teIterConverged(steps, pts, 2, 0.25 * AG_tol_dist2, 2))
            break;
        double w[3];
        ag_V_AmB(CA, CB, w, 3);
        const double H11 = ag_v_dot(CA1, CA1, 3) + ag_v_dot(w, CA2, 3);
        const double H22 = ag_v_dot(CB1, CB1, 3) - ag_v_dot(w, CB2, 3);
        const double H12 = -ag_v_dot(CA1, CB1, 3);
        const double gA = ag_v_dot(w, CA1, 3), gB = -ag_v_dot(w, CB1, 3);
        const double det = H11 * H22 - H12 * H12;
        // Parallel tangents leave no unique pair: two parallel unit-speed lines give H11 = H22 = 1
        // and H12 = -1 or 1, so det = 0. The loop ends with the current points, which still belong
        // to tA and tB.
        if (std::fabs(det) <= AG_tol_mach * (std::fabs(H11 * H22) + H12 * H12))
            break;
        const double dx[2] = {-(H22 * gA - H12 * gB) / det, -(H11 * gB - H12 * gA) / det};
        teIterStep(steps, x, dx, range);
        fresh = false;
    }
    // Only a loop that used up its rounds gets here with parameters newer than the points;
    // evaluating again keeps PA and PB consistent with tA and tB.
    if (!fresh && (PA || PB)) {
        if (!teIterEval(A, *tA, CA, CA1, CA2, status) || !teIterEval(B, *tB, CB, CB1, CB2, status))
            return;
    }
    if (PA)
        ag_V_copy(CA, PA, 3);
    if (PB)
        ag_V_copy(CB, PB, 3);
}

// Stationary distance between tedge and surface; -1 means the answer lies on a border of the given
// ranges.
int ag_md_te_srf_it(AG_TEDGE* te, ag_surface* srf, int maxit, const double* trange, const double* urange,
                    const double* vrange, double* t, double* u, double* v, double* Q, double* S, int* status)
{
    return teSrfIter(false, te, srf, maxit, trange, urange, vrange, t, u, v, Q, S, status);
}

// Finds where the tedge runs parallel to the surface, a local extreme of its height over it, with
// S the foot of Q. Results are those of ag_md_te_srf_it.
int ag_ext_te_srf_it(AG_TEDGE* te, ag_surface* srf, int maxit, const double* trange, const double* urange,
                     const double* vrange, double* t, double* u, double* v, double* Q, double* S, int* status)
{
    return teSrfIter(true, te, srf, maxit, trange, urange, vrange, t, u, v, Q, S, status);
}

// Looks for the pcurve parameter whose surface point sees P at a right angle to the curve, as a
// zero of pebsG. It tries the span holding the start, then its neighbours, then repeats once from
// a start improved by Gauss-Newton steps. Returns 1 with *t and uv set, or 0 with both untouched;
// the curve's cursors are put back.
int ag_md_pebs_pt_it(const double* P, AG_TEDGE* te, double* t, double* uv, int flag)
{
    ag_curve* pc = ag_pedge_of_te(te);
    AG_FACE* face = ag_face_of_te(te);
    if (!P || !t || !uv || !pc || pc->dim != 2 || !pc->bs0 || !face || !face->srf || face->srf->dim != 3)
        return 0;
    PebsData data{P, pc, face->srf};
    ag_spline* const entryBs = pc->bs;
    ag_cnode* const entryNode = entryBs ? entryBs->node : nullptr;
    double dom[2];
    if (ag_dom_def_crv(pc, dom) != 0)
        return 0;
    const bool closed = ag_get_form_crv(pc) != 0;
    // With flag 0 the incoming *t is the edge's parameter, which runs against the pcurve on a
    // reversed tedge; otherwise it is the pcurve's own. The result in *t is the pcurve's parameter
    // in both cases.
    double s = (flag == 0 && te->revedge == 1) ? -*t : *t;
    bool found = false;
    ag_spline* searched = nullptr;
    ag_cnode* searchedNode = nullptr;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        if (!ag_find_bs(s, pc) || !pc->bs) {
            break;
        }
        ag_spline* bs = pc->bs;
        // Only one spline's cursor is remembered at a time, so the previous one is put back before
        // the search moves to another.
        if (bs != searched) {
            if (searched)
                searched->node = searchedNode;
            searched = bs;
            searchedNode = bs->node;
        }
        const double gs = pebsG(s, &data);
        if (std::fabs(gs) <= AG_tol_knot) {
            found = true;
            break;
        }
        ag_find_cnode(s, bs);
        ag_cnode* node = bs->node;
        if (!node || !node->next)
            break;
        const double a = pebsKnot(node), b = pebsKnot(node->next);
        const double ga = pebsG(a, &data), gb = pebsG(b, &data);
        double root = s;
        if (pebsBracket(a, s, ga, gs, &data, &root) || pebsBracket(s, b, gs, gb, &data, &root)) {
            s = root;
            found = true;
            break;
        }
        // The spans on either side (the cursors stay where they are).
        ag_spline* sideBs = nullptr;
        ag_cnode* sideNode = nullptr;
        if (ag_prev_span_crv(pc, &sideBs, &sideNode) && sideNode && sideNode->next) {
            const double pa = pebsKnot(sideNode), pb = pebsKnot(sideNode->next);
            // The value at the shared knot is reused; a neighbour that ends at a different
            // parameter needs its own evaluation.
            const double gpb = pb == a ? ga : pebsG(pb, &data);
            if (pebsBracket(pa, pb, pebsG(pa, &data), gpb, &data, &root)) {
                s = root;
                found = true;
                break;
            }
        }
        // ag_prev_span_crv may have moved the cursors; the search for the next span must start
        // from the same span.
        pc->bs = bs;
        bs->node = node;
        if (ag_next_span_crv(pc, &sideBs, &sideNode) && sideNode && sideNode->next) {
            const double na = pebsKnot(sideNode), nb = pebsKnot(sideNode->next);
            const double gna = na == b ? gb : pebsG(na, &data);
            if (pebsBracket(na, nb, gna, pebsG(nb, &data), &data, &root)) {
                s = root;
                found = true;
                break;
            }
        }
        if (pass > 0)
            break;
        // No change of sign near s: Gauss-Newton steps, then one more search.
        for (int k = 0; k < 10; ++k) {
            s += pebsG(s, &data);
            // A closed pcurve wraps round its domain, while an open one stops at the ends.
            s = closed ? ag_fn_rmod(s, dom[0], dom[1]) : ag_fn_rlimit(s, dom[0], dom[1]);
        }
    }
    if (found) {
        *t = s;
        ag_eval_crv_0(s, pc, uv);
    }
    if (searched)
        searched->node = searchedNode;
    // The entry spline's cursor comes last, so its original node wins when it is also the spline
    // just searched.
    pc->bs = entryBs;
    if (entryBs)
        entryBs->node = entryNode;
    return found ? 1 : 0;
}

// Packs two surfaces and their start parameters into the form ag_x_sspl_it takes, and passes its
// answer on. Returns 0 without iterating when a surface, its end nodes or a parameter pair is
// missing.
int ag_x_sspl_itr(ag_surface* srfA, ag_surface* srfB, double* uvA, double* uvB, const double* P, const double* N,
                  double tol)
{
    ag_surface* srf[2] = {srfA, srfB};
    double* uv[2] = {uvA, uvB};
    double pts[2][3][3], normal[2][3], lo[2][2], hi[2][2];
    ag_spoint sp[2][3];
    ag_mmbox box[2];
    ag_srfdata sd[2];
    for (int k = 0; k < 2; ++k) {
        const ag_surface* s = srf[k];
        if (!s || !uv[k] || !s->node0 || !s->noden || !s->node0->u || !s->node0->v || !s->noden->u || !s->noden->v)
            return 0;
        lo[k][0] = *s->node0->u;
        lo[k][1] = *s->node0->v;
        hi[k][0] = *s->noden->u;
        hi[k][1] = *s->noden->v;
        // The box refers to lo and hi, which therefore have to live until the iteration below is
        // done.
        box[k] = ag_mmbox{lo[k], hi[k]};
        ag_set_sp1(&sp[k][0], &sp[k][1], &sp[k][2], pts[k][0], pts[k][1], pts[k][2]);
        ag_set_srfdat(srf[k], uv[k], pts[k][0], pts[k][1], pts[k][2], normal[k], &sp[k][0], &box[k], &sd[k]);
    }
    double R[3];
    // R stays local; ag_eval_te takes its result from uvA and uvB and evaluates the surfaces there
    // itself.
    return ag_x_sspl_it(&sd[0], &sd[1], P, N, R, tol);
}
