/*
 * Builds a slab around a Bezier patch and measures points and capsules against it. The slab is a
 * parallelogram spanned along the patch's two middle partials, thickened evenly on both sides
 * until it holds the whole control net. ag_cake_Bez first settles where the data comes from
 * (pre-computed data, a real copy of a homogeneous patch, or the patch itself), and cakeOfPatch
 * then makes one pass over the net. The two tests read only the finished record.
 */
#include "Intersection/agCakes.h"

#include "agKernel.h"
#include "agSrfPrc.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <cmath>

namespace {

constexpr int kCakeStackColumns = 31; // mu up to 30 keeps the fold row on the stack


// The largest (E . n)^2 / |E|^2 of the net edge from a to b (0 for an edge shorter than eps).
double cakeSlope(const double* a, const double* b, const double* n, double eps)
{
    // With n a unit vector this is sin^2 of the angle between the edge and the plane, found
    // without a square root: E = (3, 0, 4) and n = (0, 0, 1) give 16 / 25 = 0.64.
    const double E[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2 = ag_v_dot(E, E, 3);
    if (e2 < eps * eps)
        return 0.0;
    const double h = ag_v_dot(E, n, 3);
    return h * h / e2;
}

void cakeOfPatch(ag_surface* srf, ag_cake* cake)
{
    const double eps = AG_tol_dist * 0.001;
    const double u = (*srf->node0->u + *srf->noden->u) * 0.5;
    const double v = (*srf->node0->v + *srf->noden->v) * 0.5;
    ag_spts1 grid{};
    srf->node = srf->node0;
    ag_eval_spsp(u, v, 1, 1, srf, ag_init_spts1(&grid));
    const double* M = grid.P;
    const double* Su = grid.Pu;
    const double* Sv = grid.Pv;

    double* e1 = cake->e1;
    double* e2 = cake->e2;
    double* n = cake->n;
    const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
    bool framed = false;
    // The unit partials need not be perpendicular, so their cross product is as long as the sine
    // of their angle and n has to be rescaled. Partials that vanish or run parallel leave framed
    // false, and the fallback overwrites whatever was stored.
    if (lu >= eps && lv >= eps) {
        for (int j = 0; j < 3; ++j) {
            e1[j] = Su[j] / lu;
            e2[j] = Sv[j] / lv;
        }
        ag_V_AxB(e1, e2, n);
        const double ln = ag_v_len(n, 3);
        if (ln >= eps) {
            for (int j = 0; j < 3; ++j)
                n[j] /= ln;
            framed = true;
        }
    }
    if (!framed) {
        if (lu > eps) {
            ag_V_basis_3d(Su, e1, e2, n);
        } else if (lv > eps) {
            double w[3];
            ag_V_basis_3d(Sv, e2, w, e1);
            ag_V_AxB(e1, e2, n);
        } else {
            for (int j = 0; j < 3; ++j) {
                e1[j] = j == 0 ? 1.0 : 0.0;
                e2[j] = j == 1 ? 1.0 : 0.0;
                n[j] = j == 2 ? 1.0 : 0.0;
            }
        }
    }
    // Dual vectors of the skew frame: g picks the e1 coordinate, f the e2 coordinate.
    double f[3], g[3];
    // A net point is M + a e1 + b e2 + c n, and in a skew frame a plain dot product with e1 would
    // mix a and b. f is perpendicular to e1 and n and scaled so that f . e2 = 1, so f . Y is b
    // alone; g does the same for a.
    ag_V_AxB(n, e1, f);
    ag_V_AxB(n, e2, g);
    const double fe2 = ag_v_dot(f, e2, 3), ge1 = ag_v_dot(g, e1, 3);
    for (int j = 0; j < 3; ++j) {
        f[j] = fe2 != 0.0 ? f[j] / fe2 : 0.0;
        g[j] = ge1 != 0.0 ? g[j] / ge1 : 0.0;
    }

    const int mu = srf->mu, mv = srf->mv;
    double rowStack[kCakeStackColumns];
    double* previousB = mu + 1 <= kCakeStackColumns ? rowStack : ag_al_dbl(mu + 1);
    double aMin = 0, aMax = 0, bMin = 0, bMax = 0, cMin = 0, cMax = 0, o = 0;
    // Without the row buffer the columns cannot be checked, so a failed allocation counts as a
    // fold: the box is still measured, but flat ends at 1.0.
    bool fold = previousB == nullptr, first = true;
    const ag_snode* row = srf->node0;
    const ag_snode* below = nullptr;
    for (int jv = 0; jv <= mv && row; ++jv, below = row, row = row->vnext) {
        const ag_snode* p = row;
        // q follows p one row behind, at the same column; it is null throughout the first row.
        const ag_snode* q = below;
        double previousA = 0.0;
        for (int iu = 0; iu <= mu && p; ++iu, p = p->unext, q = q ? q->unext : nullptr) {
            const double* X = p->Pw;
            const double Y[3] = {X[0] - M[0], X[1] - M[1], X[2] - M[2]};
            const double a = ag_v_dot(g, Y, 3), b = ag_v_dot(f, Y, 3), c = ag_v_dot(n, Y, 3);
            if (first) {
                aMin = aMax = a;
                bMin = bMax = b;
                cMin = cMax = c;
                first = false;
            } else {
                aMin = std::fmin(aMin, a);
                aMax = std::fmax(aMax, a);
                bMin = std::fmin(bMin, b);
                bMax = std::fmax(bMax, b);
                cMin = std::fmin(cMin, c);
                cMax = std::fmax(cMax, c);
            }
            if (iu > 0) {
                // Along a row a must not fall, and along a column b must not fall: a values of 0,
                // 0.4, 0.3 mark the net as folded.
                if (a < previousA)
                    fold = true;
                o = std::fmax(o, cakeSlope(p->uprev->Pw, X, n, eps));
            }
            if (previousB) {
                if (jv > 0 && b < previousB[iu])
                    fold = true;
                previousB[iu] = b;
            }
            if (q)
                o = std::fmax(o, cakeSlope(q->Pw, X, n, eps));
            previousA = a;
        }
    }
    if (previousB && previousB != rowStack)
        ag_dal_dbl(&previousB, mu + 1);

    // The corner sits at the middle of the c range, so half that range reaches the net on both
    // sides: c from -0.1 to 0.3 moves the corner 0.1 along n and gives thick 0.2.
    for (int j = 0; j < 3; ++j)
        cake->corner[j] = M[j] + aMin * e1[j] + bMin * e2[j] + (cMin + cMax) * 0.5 * n[j];
    cake->w1 = aMax - aMin;
    cake->w2 = bMax - bMin;
    cake->thick = (cMax - cMin) * 0.5;
    if (cake->w1 < 10.0 * eps || cake->w2 < 10.0 * eps || fold) {
        cake->flat = 1.0;
    } else {
        // k is the cosine between the axes, o the steepest edge's sin^2. With k = 0 and o = 0.1,
        // num is 0.2, den is 0.9 + 0.2 = 1.1 and flat about 0.18; o = 0 gives 0 and o = 1 gives 1.
        const double k = ag_v_dot(e1, e2, 3);
        const double num = 2.0 * o * (k + 1.0);
        const double den = (1.0 - k * k) * (1.0 - o) + num;
        cake->flat = den != 0.0 ? num / den : 1.0;
    }
}

} // namespace

ag_cake* ag_bld_cake()
{
    auto* cake = static_cast<ag_cake*>(ag_al_mem(sizeof(ag_cake)));
    if (cake) {
        *cake = ag_cake{};
        cake->flat = 1.0;
    }
    return cake;
}

void ag_db_cake(ag_cake** cake)
{
    if (cake && *cake)
        ag_dal(*cake, sizeof(ag_cake));
}

int ag_cake_Bez(ag_surface* patch, ag_cake* cake)
{
    if (!patch || !cake || patch->dim != 3 || !patch->node0 || !patch->noden || !patch->node0->u ||
        !patch->noden->u || !patch->node0->v || !patch->noden->v)
        return 0;
    if (ag_q_srf_prc(patch))
        return ag_cake_prc_Bez(patch, cake);
    // Homogeneous points carry their weight as a factor, so distances between them are not
    // distances in space. The work copy is made real instead of the caller's patch and handed back
    // once measured.
    if (patch->ratu == -1 || patch->ratv == -1) {
        ag_surface* work = ag_get_bi_Bez(patch->mu, patch->mv, patch->ratu, patch->ratv, 3);
        if (work && ag_srf_copy(patch, work)) {
            ag_srf_to_real(work);
            cakeOfPatch(work, cake);
        }
        if (work)
            ag_ret_bi_Bez(&work);
        return 0;
    }
    cakeOfPatch(patch, cake);
    return 0;
}

int ag_q_pt_on_cake(const ag_cake* cake, const double* P, double tol, double* foot)
{
    if (!cake || !P)
        return 0;
    double st[2];
    const double d2 = ag_d2_prl_pt(cake->corner, cake->e1, cake->e2, cake->n, cake->w1, cake->w2, P, st);
    if (foot)
        for (int j = 0; j < 3; ++j)
            foot[j] = cake->corner[j] + st[0] * cake->e1[j] + st[1] * cake->e2[j];
    // Squares are compared: thick 0.2 and tol 0.05 give a reach of 0.25, so d2 = 0.04 passes and
    // 0.09 fails.
    const double reach = cake->thick + tol;
    return d2 <= reach * reach ? 1 : 0;
}

double ag_d_cap_cake(const ag_cap* cap, const ag_cake* cake)
{
    // Null input answers 0, the same as an overlap, so a caller that drops pairs at a positive
    // distance keeps this one.
    if (!cap || !cake)
        return 0.0;
    const double d = ag_d_prl_ln(cake->corner, cake->n, cake->e1, cake->e2, cake->w1, cake->w2, cap->start,
                                 cap->dir, cap->length) -
                     (cap->radius + cake->thick);
    return d > 0.0 ? d : 0.0;
}
