// Surface evaluation into point grids: lookup and patch evaluation, unit normals with the rule for
// collapsed edges, power-basis patches, and the maps between a domain and the unit square.

#include "agSurfaceAlgebra.h"

#include "agBox.h"
#include "agKernel.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>

namespace {

// Every evaluation of a patch in this family runs here; ag_eval_bisp hands a surface carrying
// pre-computed patch data to its record before the control net is read.
int srfEvalPatch(double u, double v, int nu, int nv, ag_surface* srf, double** result)
{
    return ag_eval_bisp(u, v, nu, nv, srf, result);
}

// The result pointers of a grid in the packed order: for j = 0..nv, for i = 0..min(nu, D - j).
template <class Entry>
int srfEvalGridPointers(int nu, int nv, Entry* grid, double** out)
{
    // With D as the larger order, each row j stops at total order D. For nu = nv = 2 the rows hold
    // 3, 2 and 1 entries, six in all; for nu = 2, nv = 1 they hold 3 and 2.
    const int D = std::max(nu, nv);
    int index = 0;
    Entry* row = grid;
    for (int j = 0; j <= nv; ++j) {
        Entry* e = row;
        for (int i = 0; i <= std::min(nu, D - j); ++i) {
            // A missing grid node still takes its slot, as a null pointer, so the entries after it
            // keep their place in the packed order.
            out[index++] = e ? e->P : nullptr;
            e = e ? e->unext : nullptr;
        }
        row = row ? row->vnext : nullptr;
    }
    return index;
}

// Evaluates at (u, v) exactly as given: no period shift and no span lookup happen here, so callers
// that need them must do both first. Returns -1 for negative orders or a failed allocation,
// otherwise the evaluator's own result.
template <class Entry>
int srfEvalAtCursor(double u, double v, int nu, int nv, ag_surface* srf, Entry* grid)
{
    if (nu < 0 || nv < 0)
        return -1;
    // The full rectangle is an upper bound for the packed triangle: 9 slots for nu = nv = 2, of
    // which 6 are filled.
    agWorkArray<double*, 64> pointers((nu + 1) * (nv + 1));
    if (!pointers.data())
        return -1;
    srfEvalGridPointers(nu, nv, grid, pointers.data());
    return srfEvalPatch(u, v, nu, nv, srf, pointers.data());
}

// Changes u or v in place, and only in a direction whose form value is positive. It reads the end
// knots without testing them, so ag__srf_domain must have succeeded on the surface beforehand.
void srfEvalShift(const ag_surface* srf, double* u, double* v)
{
    if (srf->formu > 0)
        ag_period_shift(*srf->node0->u, *srf->noden->u, u);
    if (srf->formv > 0)
        ag_period_shift(*srf->node0->v, *srf->noden->v, v);
}

// Shared body of both ag_eval_srf overloads. Returns 0 with the grid untouched when the surface
// has no usable domain, -1 when the evaluation fails, and otherwise what ag_find_snode reported
// for the shifted parameters.
template <class Entry>
int srfEvalLookup(double u, double v, int nu, int nv, ag_surface* srf, Entry* grid)
{
    double u0, u1, v0, v1;
    if (!ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return 0;
    srfEvalShift(srf, &u, &v);
    // The lookup must follow the shift so that it searches with the same parameters the evaluation
    // uses. Its answer is kept because the evaluation's status decides only between failure and
    // this value.
    const int inside = ag_find_snode(u, v, srf);
    if (srfEvalAtCursor(u, v, nu, nv, srf, grid) < 0)
        return -1;
    return inside;
}

// The unit normal of a cross product: 0 good, 1 flagged ill-conditioned, -1 zero.
int srfEvalUnitCross(const double* a, const double* b, double* N)
{
    const int flag = ag_V_AxB_ok(a, b, N);
    // The length is tested before normalising because a zero vector has no direction; the caller
    // then gets an exact zero N together with -1.
    if (ag_v_len(N, 3) == 0.0) {
        ag_V_zero(N, 3);
        return -1;
    }
    ag_V_norm(N, 3);
    return flag != 0 ? 1 : 0;
}

} // namespace

int ag_eval_srf(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid)
{
    return srfEvalLookup(u, v, nu, nv, srf, grid);
}

int ag_eval_srf(double u, double v, int nu, int nv, ag_surface* srf, ag_spt* grid)
{
    return srfEvalLookup(u, v, nu, nv, srf, grid);
}

// Skips the period shift and the span lookup that ag_eval_srf performs, and drops the status, so a
// caller cannot tell from here whether the evaluation succeeded.
void ag_eval_spsp(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid)
{
    if (srf)
        srfEvalAtCursor(u, v, nu, nv, srf, grid);
}

int ag_eval_srf_0(double u, double v, ag_surface* srf, double* P)
{
    if (ag_q_pln(srf))
        return ag_eval_pln(u, v, srf, P);
    ag_spoint g;
    // Even for order 0 the pointer walk reads unext and vnext of this single node after taking its
    // P, so the links have to be set to null rather than left uninitialised.
    g.unext = g.uprev = g.vnext = g.vprev = nullptr;
    g.P = P;
    return ag_eval_srf(u, v, 0, 0, srf, &g);
}

int ag_eval_srf_1(double u, double v, ag_surface* srf, double* P, double* Pu, double* Pv)
{
    ag_spoint g[3];
    // Three nodes are enough for nu = nv = 1: the packed order stops at total order 1 and gives P,
    // Pu, Pv, without the mixed derivative.
    ag_set_sp1(&g[0], &g[1], &g[2], P, Pu, Pv);
    return ag_eval_srf(u, v, 1, 1, srf, g);
}

// Takes the normal from Pu x Pv and replaces it only at a collapsed edge, where one of the two
// partials vanishes and the mixed derivative supplies the missing direction. The result follows
// srfEvalUnitCross: 0 good, 1 ill-conditioned, -1 zero or unusable input. Whenever a later step
// cannot be carried out, the plain cross product and its code stand.
int ag_srf_nrm_gen(const double* Pu, const double* Pv, ag_surface* srf, double u, double v, double* N)
{
    if (!N)
        return -1;
    ag_V_zero(N, 3);
    if (!srf || !Pu || !Pv)
        return -1;
    // The tolerance scales with the box diagonal. Without a valid box, or when the diagonal is
    // zero or not a number, the scale falls back to 1.
    double size = 1.0;
    if (srf->box && ag_q_box_valid(srf->box))
        size = ag_v_dist(srf->box->min, srf->box->max, srf->dim);
    if (!(size > 0.0))
        size = 1.0;
    int code = srfEvalUnitCross(Pu, Pv, N);
    double u0, u1, v0, v1;
    if (!ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return code;
    // Multiplying a partial's length by the domain width gives a length in space that can be
    // compared with tol, whatever the parametrisation. A domain of width 2 with |Pu| = 3 gives lu
    // = 6.
    const double lu = (u1 - u0) * ag_v_len(Pu, 3);
    const double lv = (v1 - v0) * ag_v_len(Pv, 3);
    const double tol = size * AG_tol_mach10;
    if ((lu > tol && lv > tol) || (srf->poleu == 0 && srf->polev == 0))
        return code;
    // Cases 1 to 4 are the edges v = v0, u = u1, v = v1 and u = u0, so edgeCase - 1 is the edge
    // index used elsewhere. A pole flag of 1 marks the low end, 2 the high end and 3 both. At a
    // corner with two flagged edges the first match wins.
    int edgeCase = 0;
    if ((srf->polev == 1 || srf->polev == 3) && std::abs(v - v0) < AG_tol_knot)
        edgeCase = 1;
    else if ((srf->poleu == 2 || srf->poleu == 3) && std::abs(u - u1) < AG_tol_knot)
        edgeCase = 2;
    else if ((srf->polev == 2 || srf->polev == 3) && std::abs(v - v1) < AG_tol_knot)
        edgeCase = 3;
    else if ((srf->poleu == 1 || srf->poleu == 3) && std::abs(u - u0) < AG_tol_knot)
        edgeCase = 4;
    if (edgeCase == 0)
        return code;
    // Along an edge of constant v it is Pu that collapses, along an edge of constant u it is Pv;
    // the other partial being small does not qualify.
    const bool vanishing = (edgeCase == 1 || edgeCase == 3) ? lu <= tol : lv <= tol;
    if (!vanishing || !ag_q_srf_sing(srf, edgeCase - 1))
        return code;
    srfEvalShift(srf, &u, &v);
    double P[3], du[3], dv[3], duu[3], duv[3], dvv[3];
    double* second[6] = {P, du, dv, duu, duv, dvv};
    // The packed order of nu = nv = 2: P, Pu, Puu, Pv, Puv, Pvv.
    double* packed[6] = {second[0], second[1], second[3], second[2], second[4], second[5]};
    // The buffers hold three doubles each, so the dimension test has to come before the
    // evaluation.
    if (srf->dim != 3 || srfEvalPatch(u, v, 2, 2, srf, packed) < 0)
        return code;
    // Next to the edge v = v0, Pu is about (v - v0) Puv, so Pu x Pv points along Puv x Pv. At v =
    // v1 the factor v - v1 is negative inside the domain, which swaps the operands. The u edges
    // work the same way with Pv, about (u - u0) Puv or (u - u1) Puv. Changing an order here flips
    // the normal at that pole.
    switch (edgeCase) {
    case 1:
        return srfEvalUnitCross(duv, Pv, N);
    case 2:
        return srfEvalUnitCross(duv, Pu, N);
    case 3:
        return srfEvalUnitCross(Pv, duv, N);
    default:
        return srfEvalUnitCross(Pu, duv, N);
    }
}

// P, Pu and Pv are optional outputs, with local buffers used for those that are null; N is
// required. The local buffers have room for three doubles, hence the refusal of any dimension
// other than 3.
int ag_eval_srf_1_n(double u, double v, ag_surface* srf, double* P, double* Pu, double* Pv, double* N)
{
    if (!N)
        return -1;
    ag_V_zero(N, 3);
    if (!srf || srf->dim != 3)
        return -1;
    double p[3], pu[3], pv[3];
    double* a = P ? P : p;
    double* b = Pu ? Pu : pu;
    double* c = Pv ? Pv : pv;
    if (ag_eval_srf_1(u, v, srf, a, b, c) < 0)
        return -1;
    return ag_srf_nrm_gen(b, c, srf, u, v, N);
}

int ag_eval_srf_0_n(double u, double v, ag_surface* srf, double* P, double* N)
{
    return ag_eval_srf_1_n(u, v, srf, P, nullptr, nullptr, N);
}

int ag_eval_srf_norm_mid(ag_surface* srf, double* P, double* N)
{
    double u0, u1, v0, v1;
    if (!N)
        return -1;
    if (!ag__srf_domain(srf, &u0, &u1, &v0, &v1)) {
        ag_V_zero(N, 3);
        return -1;
    }
    return ag_eval_srf_1_n(0.5 * (u0 + u1), 0.5 * (v0 + v1), srf, P, nullptr, nullptr, N);
}

// Reads the domain from the knots of the first and last nodes. It accepts a null surface and
// leaves the outputs untouched when it returns false, so it also serves as the guard before code
// that dereferences those knots.
bool ag__srf_domain(const ag_surface* srf, double* u0, double* u1, double* v0, double* v1)
{
    if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u ||
        !srf->noden->v)
        return false;
    *u0 = *srf->node0->u;
    *u1 = *srf->noden->u;
    *v0 = *srf->node0->v;
    *v1 = *srf->noden->v;
    return true;
}

// ---- Power-basis patches ----

void ag_eval_bipow(double u, double v, int nu, int nv, ag_surface* srf, ag_spoint* grid)
{
    if (!srf || nu < 0 || nv < 0 || !srf->node0 || srf->dim < 1)
        return;
    const ag_snode* n0 = srf->node0;
    if (!n0->unext || !n0->vnext || !n0->u || !n0->v || !n0->unext->u || !n0->vnext->v)
        return;
    // Only the span from node0 to its direct neighbours is evaluated; these four knots are its
    // parameter limits.
    const double ua = *n0->u, ub = *n0->unext->u, va = *n0->v, vb = *n0->vnext->v;
    if (ag_q_srf_prc(srf)) {
        // The pre-computed record evaluates the patch in the surface's own parameters.
        if (srf->stype != AG_POWER01) {
            srf->node = srf->node0;
            srfEvalAtCursor(u, v, nu, nv, srf, grid);
            return;
        }
        agWorkArray<double*, 64> pointers((nu + 1) * (nv + 1));
        if (!pointers.data())
            return;
        // The pointers are kept here, rather than going through srfEvalAtCursor, because the
        // derivatives written through them must be rescaled afterwards.
        const int count = srfEvalGridPointers(nu, nv, grid, pointers.data());
        srf->node = srf->node0;
        if (srfEvalPatch(ua + u * (ub - ua), va + v * (vb - va), nu, nv, srf, pointers.data()) < 0)
            return;
        // The record differentiates by the surface's parameters while the caller works in the unit
        // square, so by the chain rule order (i, j) gains the span widths to the powers i and j.
        // With a u width of 4, Puu is multiplied by 16. The loops repeat the packed order so that
        // index matches the pointers.
        const int D = std::max(nu, nv);
        int index = 0;
        for (int j = 0; j <= nv; ++j)
            for (int i = 0; i <= std::min(nu, D - j); ++i, ++index)
                if (index < count && pointers[index])
                    ag_V_aA(std::pow(ub - ua, i) * std::pow(vb - va, j), pointers[index], pointers[index], srf->dim);
        return;
    }
    // For AG_POWER01 the parameters already lie on the unit span and no derivative factor is
    // needed. Otherwise s and r are the normalised parameters, and fu and fv the inverse widths; a
    // zero width is refused before the division.
    double s = u, r = v, fu = 1.0, fv = 1.0;
    if (srf->stype != AG_POWER01) {
        if (!(ub != ua) || !(vb != va))
            return;
        s = (u - ua) / (ub - ua);
        r = (v - va) / (vb - va);
        fu = 1.0 / (ub - ua);
        fv = 1.0 / (vb - va);
    }
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    const bool rational = len > dim;
    // Derivatives above the degree are zero, so the division passes stop at the degree and the
    // lambda taylor fills in the rest.
    const int ou = std::min(nu, mu), ov = std::min(nv, mv);
    const int D = std::max(nu, nv);
    // Coefficients C(i, j), then the converted Taylor coefficients Q(i, j) for i <= nu, j <= nv.
    const int cDoubles = (mu + 1) * (mv + 1) * len;
    const int qDoubles = (nu + 1) * (nv + 1) * len;
    agWorkVector<512> work(cDoubles + qDoubles);
    agWorkArray<double*, 64> pointers((nu + 1) * (nv + 1));
    if (!work.data() || !pointers.data())
        return;
    double* C = work.data();
    double* Q = C + cDoubles;
    auto c = [&](int i, int j) { return C + (i * (mv + 1) + j) * len; };
    auto q = [&](int i, int j) { return Q + (i * (nv + 1) + j) * len; };
    const ag_snode* row = n0;
    for (int j = 0; j <= mv; ++j, row = row ? row->vnext : nullptr) {
        const ag_snode* p = row;
        for (int i = 0; i <= mu; ++i, p = p ? p->unext : nullptr) {
            if (!p || !p->Pw)
                return;
            ag_V_copy(p->Pw, c(i, j), len);
        }
    }
    // Repeated synthetic division in r on every row of coefficients, then in s on every column:
    // C(i, j) becomes the Taylor coefficient of order (i, j) at (s, r).
    for (int i = 0; i <= mu; ++i)
        for (int k = 0; k <= ov; ++k)
            for (int j = mv - 1; j >= k; --j)
                ag_V_peq(r, c(i, j + 1), c(i, j), len);
    // Columns beyond ov are never read again and are skipped. As an example of the scheme, 1 + 2x
    // + 3x^2 at x = 2 turns the coefficients 1, 2, 3 into 17, 14, 3: the value, the first
    // derivative and half the second.
    for (int j = 0; j <= ov; ++j)
        for (int k = 0; k <= ou; ++k)
            for (int i = mu - 1; i >= k; --i)
                ag_V_peq(s, c(i + 1, j), c(i, j), len);
    auto taylor = [&](int i, int j, double* out) {
        if (i <= mu && j <= mv)
            ag_V_copy(c(i, j), out, len);
        else
            ag_V_zero(out, len);
    };
    if (!rational) {
        for (int i = 0; i <= nu; ++i)
            for (int j = 0; j <= nv; ++j)
                taylor(i, j, q(i, j));
    } else {
        const double w = c(0, 0)[dim];
        if (w == 0.0)
            return;
        // In Taylor coefficients the quotient rule has no binomial factors.
        for (int total = 0; total <= nu + nv; ++total)
            for (int j = std::max(0, total - nu); j <= std::min(nv, total); ++j) {
                // Going by rising total order guarantees that each q(i - a, j - b) subtracted
                // below is already final.
                const int i = total - j;
                double* qij = q(i, j);
                taylor(i, j, qij);
                // A homogeneous coefficient is the sum of weight coefficients times point
                // coefficients, so the known terms are subtracted and the rest divided by w. With
                // values 6 and 5 and weights 2 and 1, the point coefficients are 6 / 2 = 3 and (5
                // - 1 * 3) / 2 = 1.
                for (int a = 0; a <= std::min(i, mu); ++a)
                    for (int b = 0; b <= std::min(j, mv); ++b)
                        if (a != 0 || b != 0)
                            ag_V_meq(c(a, b)[dim], q(i - a, j - b), qij, dim);
                for (int k = 0; k < dim; ++k)
                    qij[k] /= w;
            }
    }
    srfEvalGridPointers(nu, nv, grid, pointers.data());
    int index = 0;
    double fi = 1.0; // i! fu^i
    for (int j = 0; j <= nv; ++j) {
        double fj = 1.0; // j! fv^j
        for (int k = 1; k <= j; ++k)
            fj *= k * fv;
        fi = 1.0;
        // Multiplying by the factorials and inverse widths turns a Taylor coefficient into a
        // derivative. For i = 2 and a width of 4, fi goes 1, 0.25, 0.125, which is 2! / 4^2.
        for (int i = 0; i <= std::min(nu, D - j); ++i, ++index) {
            if (i > 0)
                fi *= i * fu;
            if (pointers[index])
                ag_V_aA(fi * fj, q(i, j), pointers[index], dim);
        }
    }
}

// ---- The unit square ----

double* ag_uv01_to_uv(const double* sr, const ag_surface* srf, double* uv)
{
    double u0, u1, v0, v1;
    if (!sr || !uv || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return uv;
    // Both inputs are read before uv is written, so sr and uv may be the same array. The weighted
    // form returns u0 and u1 exactly at s = 0 and s = 1; a domain from 2 to 6 with s = 0.25 gives
    // 3.
    const double s = sr[0], r = sr[1];
    uv[0] = (1.0 - s) * u0 + s * u1;
    uv[1] = (1.0 - r) * v0 + r * v1;
    return uv;
}

int ag_uv_to_uv01(double* sr, const ag_surface* srf, const double* uv)
{
    double u0, u1, v0, v1;
    if (!sr || !uv || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return 0;
    // Becomes 1 when a direction has zero width; that coordinate is then set to the middle, 0.5,
    // instead of dividing by zero. A result of 0 does not prove that sr was written, since invalid
    // input returns 0 as well.
    int flat = 0;
    const double u = uv[0], v = uv[1];
    if (u1 - u0 != 0.0) {
        sr[0] = (u - u0) / (u1 - u0);
    } else {
        sr[0] = 0.5;
        flat = 1;
    }
    if (v1 - v0 != 0.0) {
        sr[1] = (v - v0) / (v1 - v0);
    } else {
        sr[1] = 0.5;
        flat = 1;
    }
    return flat;
}
