// Basis conversions of surface patches: one patch of a B-spline surface as a bi-Bezier (local knot
// insertion at the patch's four ends), bi-Bezier to power basis and back, and the boundary Beziers
// of a bi-Bezier patch.

#include "agSurfaceAlgebra.h"

#include "agBox.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>

namespace {

// The knot pointers of the 2m columns (rows) of the window around node, m - 1 before it to m
// after it; false when the grid runs short.
bool srfConvWindow(const ag_snode* node, int m, bool alongU, const double** out)
{
    return ag__srf_knot_window(node, m, alongU, [out](int i, const double* k) { out[i] = k; });
}

// One direction of the patch's conversion to Bezier form on the destination's control net:
// the knot T at the patch's end, then U at its start, each raised to full multiplicity. K(i) is
// the knot pointer of source column c + i (i from 1 - m to m); line(k) the destination's column k
// across which the combinations run (every point of it, all len values).
template <class Line>
void srfConvDirection(int m, const double* const* K, Line line, int lineCount, int len)
{
    auto k = [&](int i) { return K[i + m - 1]; };
    const double* Tp = k(1);
    const double* Up = k(0);
    const double T = *Tp, U = *Up;
    auto combine = [&](int dst, int other, double alpha) {
        for (int l = 0; l < lineCount; ++l) {
            double* a = line(dst, l);
            const double* b = line(other, l);
            for (int x = 0; x < len; ++x)
                a[x] = alpha * a[x] + (1.0 - alpha) * b[x];
        }
    };
    // The right end: source column R = c + m, c + m - 1, ... while its knot is not T.
    for (int R = m; R >= 1 && k(R) != Tp; --R)
        for (int s = 0; R - s >= 1 && k(R - s) != Tp; ++s) {
            const double d = *k(R - s) - *k(-s);
            const double alpha = d != 0.0 ? (T - *k(-s)) / d : 0.0;
            combine(m - s, m - s - 1, alpha);
        }
    // The left end: source column S = c - m + 1, ... while its knot is not U.
    for (int S = 1 - m; S <= 0 && k(S) != Up; ++S)
        for (int s = 0; S + s <= 0 && k(S + s) != Up; ++s) {
            const double d = T - *k(S + s);
            const double beta = d != 0.0 ? (T - U) / d : 0.0;
            combine(s, s + 1, beta);
        }
}

// The pole code of a patch in one direction: pole the surface's code, first/last whether the patch
// is the first/last in that direction, single whether the surface has one span there.
int srfConvPole(int pole, bool first, bool last, bool single)
{
    switch (pole) {
    case 3:
        return single ? 3 : (first ? 1 : (last ? 2 : 0));
    case 2:
        return last ? 2 : 0;
    case 1:
        return first ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

ag_surface* ag_srf_sp_to_Bez(ag_surface* srf, ag_surface* dest, int* error)
{
    if (!srf)
        return nullptr;
    int dummy = 0;
    int& err = error ? *error : dummy;
    if (srf->dim < 1) {
        err = 1;
        return nullptr;
    }
    err = 0;
    ag_snode* E = srf->node;
    if (!E || !E->unext || !E->vnext || !E->u || !E->v)
        return nullptr;
    if (E->u == E->unext->u || E->v == E->vnext->v)
        return nullptr;
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    const int mode = (srf->ratu == 1 || srf->ratv == 1) ? 1 : ((srf->ratu == -1 || srf->ratv == -1) ? -1 : 0);
    agWorkArray<const double*, 130> knots(2 * mu + 2 * mv);
    if (!knots.data() || !srfConvWindow(E, mu, true, knots.data()) ||
        !srfConvWindow(E, mv, false, knots.data() + 2 * mu)) {
        err = 4;
        return nullptr;
    }
    // The source's control points of the patch, before anything is built.
    const ag_snode* row = E;
    for (int j = 0; j <= mv; ++j, row = row ? row->vnext : nullptr) {
        const ag_snode* p = row;
        for (int i = 0; i <= mu; ++i, p = p ? p->unext : nullptr)
            if (!p || !p->Pw) {
                err = 4;
                return nullptr;
            }
    }
    const ag_snode* n0 = srf->node0;
    const ag_snode* nn = srf->noden;
    const bool firstU = E->u == n0->u, lastU = nn->uprev && E->u == nn->uprev->u;
    const bool firstV = E->v == n0->v, lastV = nn->vprev && E->v == nn->vprev->v;
    ag_surface* made = nullptr;
    if (!dest) {
        made = dest = ag_bld_srf_Bez(dim, srf->stype, mu, mv, srf->ratu, srf->ratv, srf->nu == 1 ? srf->formu : 0,
                                     srf->nv == 1 ? srf->formv : 0);
        if (!dest) {
            err = 4;
            return nullptr;
        }
    } else if (dest->dim != dim || dest->mu != mu || dest->mv != mv || dest->nu != 1 || dest->nv != 1 ||
               ag_srf_point_len(dest) != len || !dest->node0 || !dest->noden) {
        err = 3;
        return nullptr;
    }
    // The work is homogeneous; mode 1 returns to real coordinates at the end.
    dest->ratu = srf->ratu == 1 ? -1 : srf->ratu;
    dest->ratv = srf->ratv == 1 ? -1 : srf->ratv;
    dest->poleu = srfConvPole(srf->poleu, firstU, lastU, srf->nu == 1);
    dest->polev = srfConvPole(srf->polev, firstV, lastV, srf->nv == 1);
    *dest->node0->u = *E->u;
    *dest->noden->u = *E->unext->u;
    *dest->node0->v = *E->v;
    *dest->noden->v = *E->vnext->v;
    dest->node = dest->node0;
    // Copy the net, homogeneous in rational mode 1.
    row = E;
    ag_snode* drow = dest->node0;
    for (int j = 0; j <= mv; ++j, row = row->vnext, drow = drow->vnext) {
        const ag_snode* p = row;
        ag_snode* q = drow;
        for (int i = 0; i <= mu; ++i, p = p->unext, q = q->unext) {
            if (mode == 1) {
                ag_V_Pw_to_hom(p->Pw, q->Pw, dim);
            } else {
                ag_V_copy(p->Pw, q->Pw, len);
            }
        }
    }
    agWorkArray<double*, 1100> net((mu + 1) * (mv + 1));
    if (!net.data()) {
        ag_db_srf(&made);
        err = 4;
        return nullptr;
    }
    drow = dest->node0;
    for (int j = 0; j <= mv; ++j, drow = drow->vnext) {
        ag_snode* q = drow;
        for (int i = 0; i <= mu; ++i, q = q->unext)
            net[j * (mu + 1) + i] = q->Pw;
    }
    double** P = net.data();
    // Stages 1 and 3 run over every row, 2 and 4 over every column.
    srfConvDirection(mu, knots.data(), [&](int col, int l) { return P[l * (mu + 1) + col]; }, mv + 1, len);
    srfConvDirection(mv, knots.data() + 2 * mu, [&](int r, int l) { return P[r * (mu + 1) + l]; }, mu + 1, len);
    // The patch shares the surface's pre-computed data.
    if (ag_q_srf_prc(srf) && ag_srf_copy_prc(srf, dest, 1) != 0) {
        err = 2;
        if (made)
            ag_db_srf(&made);
        return nullptr;
    }
    if (mode == 1)
        ag_srf_to_real(dest);
    // A reused destination's box belongs to the patch it held before, whatever the mode.
    if (dest->box)
        ag_box_invalidate(dest->box);
    return dest;
}

ag_surface* ag_srf_Bez_to_pow(ag_surface* srf)
{
    if (!srf || !srf->node0)
        return srf;
    srf->stype = srf->stype == AG_BEZIER01 ? AG_POWER01 : AG_POWER;
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    const bool real = len > dim && srf->ratu != -1 && srf->ratv != -1;
    auto at = [&](int i, int j) { return ag_srf_step(srf->node0, i, j); };
    for (int j = 0; j <= mv; ++j)
        for (int i = 0; i <= mu; ++i) {
            ag_snode* p = at(i, j);
            if (!p || !p->Pw)
                return srf;
            if (real)
                for (int k = 0; k < dim; ++k)
                    p->Pw[k] *= p->Pw[dim];
        }
    for (int j = 0; j <= mv; ++j)
        for (int i = 0; i < mu; ++i)
            for (int k = mu; k > i; --k)
                ag_V_AmB(at(k, j)->Pw, at(k - 1, j)->Pw, at(k, j)->Pw, len);
    for (int i = 0; i <= mu; ++i)
        for (int j = 0; j < mv; ++j)
            for (int k = mv; k > j; --k)
                ag_V_AmB(at(i, k)->Pw, at(i, k - 1)->Pw, at(i, k)->Pw, len);
    for (int j = 0; j <= mv; ++j)
        for (int i = 0; i <= mu; ++i)
            ag_V_aA(ag_binom(mu, i) * ag_binom(mv, j), at(i, j)->Pw, at(i, j)->Pw, len);
    if (srf->box)
        ag_box_invalidate(srf->box);
    return srf;
}

namespace {

// Power coefficients to Bezier points along one line of n + 1 points (all len values).
template <class Line>
void srfConvPowLine(int n, Line point, int len)
{
    for (int i = n; i >= 0; --i) {
        double* Pi = point(i);
        ag_V_aA(1.0 / ag_binom(n, i), Pi, Pi, len);
        for (int j = 0; j < i; ++j)
            ag_V_peq(ag_binom(i, j) / ag_binom(n, j), point(j), Pi, len);
    }
}

} // namespace

ag_surface* ag_srf_pow_to_Bez(ag_surface* srf)
{
    if (!srf || !srf->node0)
        return srf;
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int len = ag_srf_point_len(srf);
    for (int j = 0; j <= mv; ++j)
        for (int i = 0; i <= mu; ++i) {
            const ag_snode* p = ag_srf_step(srf->node0, i, j);
            if (!p || !p->Pw)
                return srf;
        }
    auto at = [&](int i, int j) { return ag_srf_step(srf->node0, i, j)->Pw; };
    for (int i = 0; i <= mu; ++i)
        srfConvPowLine(mv, [&](int j) { return at(i, j); }, len);
    for (int j = 0; j <= mv; ++j)
        srfConvPowLine(mu, [&](int i) { return at(i, j); }, len);
    // The power form of a rational patch is homogeneous; a patch whose flags say real coordinates
    // gets them back (weights of 0 or 1 left as they are).
    if (len > dim && srf->ratu != -1 && srf->ratv != -1)
        for (int j = 0; j <= mv; ++j)
            for (int i = 0; i <= mu; ++i) {
                double* Pw = at(i, j);
                if (Pw[dim] != 1.0 && Pw[dim] != 0.0)
                    for (int k = 0; k < dim; ++k)
                        Pw[k] /= Pw[dim];
            }
    srf->stype = AG_BEZIER;
    if (srf->box)
        ag_box_invalidate(srf->box);
    return srf;
}

namespace {

ag_spline* srfConvBoundary(int side, ag_surface* patch, ag_spline* target, bool uFixed)
{
    if (!patch || !patch->node0 || patch->dim < 1)
        return nullptr;
    if (ag_q_srf_prc(patch)) {
        const ag_snode* end = side != 0 ? patch->noden : patch->node0;
        if (!end || !(uFixed ? end->u : end->v))
            return nullptr;
        return ag_srf_prc_bs(patch, target, uFixed ? 0 : 1, uFixed ? *end->u : *end->v);
    }
    const int m = uFixed ? patch->mv : patch->mu;
    const int across = uFixed ? patch->mu : patch->mv;
    const int crat = uFixed ? patch->ratv : patch->ratu;
    const int dim = patch->dim;
    const int srcLen = ag_srf_point_len(patch);
    const int len = dim + (crat != 0 ? 1 : 0);
    const ag_snode* n0 = patch->node0;
    const ag_snode* n1 = uFixed ? n0->vnext : n0->unext;
    if (!n1 || !(uFixed ? n0->v : n0->u) || !(uFixed ? n1->v : n1->u))
        return nullptr;
    const ag_snode* p = side != 0 ? ag_srf_step(patch->node0, uFixed ? across : 0, uFixed ? 0 : across) : n0;
    const ag_snode* r = p;
    for (int k = 0; k <= m; ++k, r = uFixed ? r->vnext : r->unext)
        if (!r || !r->Pw)
            return nullptr;
    ag_spline* bs = target;
    if (bs && (bs->m != m || bs->dim != dim || bs->n != 1 || ag_bs_point_len(bs) != len || !bs->node0))
        return nullptr;
    if (!bs && !(bs = ag_Bez_get(m, crat, 0, dim)))
        return nullptr;
    *bs->node0->t = uFixed ? *n0->v : *n0->u;
    *bs->noden->t = uFixed ? *n1->v : *n1->u;
    // A homogeneous patch rational only across gives a polynomial curve in real coordinates.
    const bool divide = crat == 0 && srcLen > dim && (patch->ratu < 0 || patch->ratv < 0);
    ag_cnode* c = bs->node0;
    for (int k = 0; k <= m; ++k, p = uFixed ? p->vnext : p->unext, c = c->next) {
        ag_V_copy(p->Pw, c->Pw, len);
        if (divide && p->Pw[dim] != 0.0)
            ag_V_aA(1.0 / p->Pw[dim], c->Pw, c->Pw, dim);
    }
    bs->node = bs->node0;
    if (bs->box)
        ag_box_invalidate(bs->box);
    return bs;
}

} // namespace

ag_spline* ag_bs_Bez_ukn(int side, ag_surface* patch, ag_spline* target)
{
    return srfConvBoundary(side, patch, target, true);
}

ag_spline* ag_bs_Bez_vkn(int side, ag_surface* patch, ag_spline* target)
{
    return srfConvBoundary(side, patch, target, false);
}
