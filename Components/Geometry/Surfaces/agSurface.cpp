// The surface builders and destroyer pieces, the knot setters, copies and rational forms, the box
// from the control points, the edge and patch queries, and the patch store.

#include "agSurface.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSrfPrc.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>
#include <cstdint>

// Builds, copies, converts, queries and recycles B-spline surfaces held as grids of nodes linked
// both ways in u and v. A builder makes the nodes and control points first; the knot setters then
// hang shared doubles on whole columns and rows, and much of the later code reads knot
// multiplicity from equal pointers, not equal values. Copies, rational conversions and the box
// walk the control points from node0, while knots are walked from the grid's edge. Single patches
// can go back to a store guarded by ag_lock and be handed out again instead of being rebuilt.
void (*ag_bld_srf_pre_allocate)(int, int, int, double**, ag_snode**) = nullptr;

namespace {

ag_ob* srfOb(ag_surface* srf) { return reinterpret_cast<ag_ob*>(srf); }

// Frees the u knots along the corner's row and the v knots along its column, each shared double
// once (at the last node of its run).
void srfFreeKnots(ag_snode* corner)
{
    // The bottom row is enough for the u knots, because a column shares one pointer. A double is
    // freed where the next column's pointer differs, so pointers a, a, a, b, b give two frees. The
    // nodes must still exist here, which is why ag__srf_free_grid calls this before freeing them.
    for (ag_snode* p = corner; p; p = p->unext)
        if (p->u && !(p->unext && p->unext->u == p->u)) {
            double* k = p->u;
            ag_dal_dbl(&k, 1);
        }
    for (ag_snode* p = corner; p; p = p->vnext)
        if (p->v && !(p->vnext && p->vnext->v == p->v)) {
            double* k = p->v;
            ag_dal_dbl(&k, 1);
        }
}

// Gives every node of the column holding node (walking its whole column) the knot pointer.
void srfSetColumnU(ag_snode* bottom, double* knot)
{
    for (ag_snode* p = bottom; p; p = p->vnext)
        p->u = knot;
}
void srfSetRowV(ag_snode* left, double* knot)
{
    for (ag_snode* p = left; p; p = p->unext)
        p->v = knot;
}

double* srfNewKnot(double value)
{
    double* k = ag_al_dbl(1);
    if (k)
        *k = value;
    return k;
}

// Calls fn(Pw) for the control point of every node right of and above node0; false when the grid
// runs short or a point is missing.
template <class Fn>
bool srfForEachPoint(const ag_surface* srf, Fn fn)
{
    ag_snode* row = srf->node0;
    for (int j = 0; j < srf->mv + srf->nv; ++j, row = row->vnext) {
        if (!row)
            return false;
        ag_snode* p = row;
        for (int i = 0; i < srf->mu + srf->nu; ++i, p = p->unext) {
            if (!p || !p->Pw)
                return false;
            fn(p->Pw);
        }
    }
    return true;
}

} // namespace

// Frees every node of a grid (partial top row included) and its control points, row by row from
// the corner; the knots are the caller's.
void ag__srf_free_nodes(ag_snode* corner, int w)
{
    ag_snode* row = corner;
    while (row) {
        // The links up and right are read before the node that holds them is freed.
        ag_snode* above = row->vnext;
        ag_snode* p = row;
        while (p) {
            ag_snode* next = p->unext;
            if (p->Pw)
                ag_dal_dbl(&p->Pw, w);
            ag_dal(p, sizeof(ag_snode));
            p = next;
        }
        row = above;
    }
}

// The u steps are taken before the v steps. Each loop tests the node, so running off the grid, or
// starting from null, gives null rather than a partial move.
ag_snode* ag_srf_step(ag_snode* node, int du, int dv)
{
    for (; node && du > 0; --du)
        node = node->unext;
    for (; node && du < 0; ++du)
        node = node->uprev;
    for (; node && dv > 0; --dv)
        node = node->vnext;
    for (; node && dv < 0; ++dv)
        node = node->vprev;
    return node;
}

ag_snode* ag_srf_corner(const ag_surface* srf)
{
    if (!srf || !srf->node0)
        return nullptr;
    // node0 lies mu - 1 columns and mv - 1 rows inside the grid, so walks that must reach the
    // outer knots or free the nodes start from this corner instead.
    ag_snode* p = srf->node0;
    while (p->uprev)
        p = p->uprev;
    while (p->vprev)
        p = p->vprev;
    return p;
}

// The node keeps the given pointers for its point and knots without copying what they point to.
// Each neighbour's link towards the new node is overwritten, so whatever that neighbour linked to
// before is no longer reached through it.
ag_snode* ag_bld_snode(ag_snode* unext, ag_snode* uprev, ag_snode* vnext, ag_snode* vprev, double* Pw, double* u,
                       double* v)
{
    auto* node = static_cast<ag_snode*>(ag_al_mem(sizeof(ag_snode)));
    if (!node)
        return nullptr;
    *node = ag_snode{unext, uprev, vnext, vprev, Pw, u, v};
    if (unext)
        unext->uprev = node;
    if (uprev)
        uprev->unext = node;
    if (vnext)
        vnext->vprev = node;
    if (vprev)
        vprev->vnext = node;
    return node;
}

ag_surface* ag_bld_srf(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv, int formu, int formv)
{
    if (dim < 1 || mu < 1 || mv < 1 || mu > AG_SURFACE_MAX_DEGREE || mv > AG_SURFACE_MAX_DEGREE || nu < 1 || nv < 1)
        return nullptr;
    // A direction has mu - 1 extra knots before node0 and after noden. With mu = 3 and nu = 2
    // there are 7 columns, of which the last 5 (nu + mu) carry control points.
    const std::int64_t columns = static_cast<std::int64_t>(nu) + 2 * static_cast<std::int64_t>(mu) - 1;
    const std::int64_t rows = static_cast<std::int64_t>(nv) + 2 * static_cast<std::int64_t>(mv) - 1;
    const std::int64_t nodes = columns * rows;
    const std::int64_t points = (static_cast<std::int64_t>(nu) + mu) * (static_cast<std::int64_t>(nv) + mv);
    // The sums are made in 64 bits so that large span counts cannot wrap. As mu and mv are at
    // least 1, points is no larger than nodes, so this test also covers the narrowing of both
    // counts for the hook below.
    if (columns > INT32_MAX || rows > INT32_MAX || nodes > INT32_MAX)
        return nullptr;
    auto* srf = reinterpret_cast<ag_surface*>(ag_create(AG_SURFACE_ID));
    if (!srf)
        return nullptr;
    srf->dim = dim;
    srf->stype = stype;
    srf->mu = mu;
    srf->mv = mv;
    srf->nu = nu;
    srf->nv = nv;
    srf->ratu = ratu;
    srf->ratv = ratv;
    srf->formu = formu;
    srf->formv = formv;
    // The point length depends on dim, ratu and ratv, so those fields have to be filled in first.
    const int w = ag_srf_point_len(srf);
    double* pointBlock = nullptr;
    ag_snode* nodeBlock = nullptr;
    if (ag_bld_srf_pre_allocate)
        ag_bld_srf_pre_allocate(static_cast<int>(points), static_cast<int>(nodes), w, &pointBlock, &nodeBlock);
    ag_snode* corner = nullptr;
    ag_snode* rowBelow = nullptr;
    bool failed = false;
    for (std::int64_t j = 0; j < rows && !failed; ++j) {
        ag_snode* last = nullptr;
        // below moves along the finished row in step with i, which lets every new node be linked
        // downwards without searching.
        ag_snode* below = rowBelow;
        ag_snode* rowFirst = nullptr;
        for (std::int64_t i = 0; i < columns; ++i) {
            // Nodes left of node0's column or below its row carry knots only. With mu = 3, columns
            // 0 and 1 have no point and column 2 is the first that does.
            const bool hasPoint = i >= mu - 1 && j >= mv - 1;
            double* Pw = nullptr;
            if (hasPoint) {
                if (pointBlock) {
                    Pw = pointBlock;
                    pointBlock += w;
                } else if (!(Pw = ag_al_dbl(w))) {
                    failed = true;
                    break;
                }
            }
            ag_snode* node = nullptr;
            if (nodeBlock) {
                node = nodeBlock++;
                *node = ag_snode{nullptr, last, nullptr, below, Pw, nullptr, nullptr};
                if (last)
                    last->unext = node;
                if (below)
                    below->vnext = node;
            } else if (!(node = ag_bld_snode(nullptr, last, nullptr, below, Pw, nullptr, nullptr))) {
                // This point is not attached to a node yet, so freeing the grid would miss it.
                if (!pointBlock)
                    ag_dal_dbl(&Pw, w);
                failed = true;
                break;
            }
            if (!rowFirst)
                rowFirst = node;
            if (!corner)
                corner = node;
            last = node;
            if (below)
                below = below->unext;
        }
        rowBelow = rowFirst;
    }
    // Nodes are linked as they are made, so an unfinished grid, its last row included, can be
    // reached from corner. node0 is not set yet, so the grid and the record are released directly
    // here.
    if (failed) {
        ag__srf_free_nodes(corner, w);
        ag_surface* none = srf;
        ag_dal(none, sizeof(ag_surface));
        return nullptr;
    }
    srf->node0 = srf->node = ag_srf_step(corner, mu - 1, mv - 1);
    srf->noden = ag_srf_step(srf->node0, nu, nv);
    return srf;
}

// With one span the simple knots are just 0 and 1 in each direction, each held by one double
// shared over mu (or mv) columns or rows. If either direction fails, the whole surface is deleted
// and the result is null.
ag_surface* ag_bld_srf_Bez(int dim, int stype, int mu, int mv, int ratu, int ratv, int formu, int formv)
{
    ag_surface* srf = ag_bld_srf(dim, stype, mu, mv, 1, 1, ratu, ratv, formu, formv);
    if (srf && (!ag_set_srf_sim_knu(srf) || !ag_set_srf_sim_knv(srf)))
        ag_db_srf(&srf);
    return srf;
}

// Null, or a pointer to null, is accepted, so error paths can call this whether or not a surface
// was made.
ag_surface* ag_db_srf(ag_surface** srf)
{
    if (srf && *srf) {
        ag_ob* object = srfOb(*srf);
        ag_delete(&object);
        *srf = nullptr;
    }
    return nullptr;
}

// Frees a surface's grid and knots (the delete method's body); the record stays.
void ag__srf_free_grid(ag_surface* srf)
{
    ag_snode* corner = ag_srf_corner(srf);
    // The order matters: the knots are found through the nodes, so they go first. The point length
    // passed on comes from dim and the rational flags, which must still describe the points as
    // they were allocated.
    if (corner) {
        srfFreeKnots(corner);
        ag__srf_free_nodes(corner, ag_srf_point_len(srf));
    }
    srf->node0 = srf->noden = srf->node = nullptr;
}

namespace {

ag_spline* srfKnotCurve(const ag_surface* srf, int dim, bool alongU)
{
    if (!srf || dim < 0 || !srf->node0)
        return nullptr;
    if (dim == 0)
        dim = srf->dim;
    const int m = alongU ? srf->mu : srf->mv;
    ag_spline* bs = ag_bld_bs(dim, nullptr, nullptr, 0, m, alongU ? srf->nu : srf->nv, alongU ? srf->ratu : srf->ratv,
                              alongU ? srf->formu : srf->formv);
    if (!bs)
        return nullptr;
    // Both walks start m - 1 knots before node0, the surface's and the curve's, so they stay in
    // step from the first knot on.
    ag_snode* s = alongU ? ag_srf_step(srf->node0, 1 - m, 0) : ag_srf_step(srf->node0, 0, 1 - m);
    ag_cnode* c = bs->node0;
    for (int i = 1; i < m && c; ++i)
        c = c->prev;
    ag_cnode* prevCurve = nullptr;
    const double* prevKnot = nullptr;
    for (; c; c = c->next) {
        const double* knot = s ? (alongU ? s->u : s->v) : nullptr;
        if (!knot) {
            ag_db_bs(&bs);
            return nullptr;
        }
        // Pointers are compared, not values: a run that shares one double on the surface shares
        // one new double on the curve, and equal values held in separate doubles stay separate.
        // The curve owns its knots and can outlive the surface.
        if (prevCurve && knot == prevKnot) {
            c->t = prevCurve->t;
        } else if (!(c->t = srfNewKnot(*knot))) {
            ag_db_bs(&bs);
            return nullptr;
        }
        prevCurve = c;
        prevKnot = knot;
        s = alongU ? s->unext : s->vnext;
    }
    return bs;
}

} // namespace

ag_spline* ag_bld_bs_srf_u(const ag_surface* srf, int dim) { return srfKnotCurve(srf, dim, true); }
ag_spline* ag_bld_bs_srf_v(const ag_surface* srf, int dim) { return srfKnotCurve(srf, dim, false); }

int ag_display_srf(ag_surface* srf)
{
    ag_ob* object = srfOb(srf);
    const int answer = ag_display_pob2(object);
    double d[4];
    if (ag_domain(object, d) != 0)
        return -1;
    const double values[4] = {d[0], d[1], d[2], d[3]};
    const int directions[4] = {1, 2, 1, 2};
    bool failed = false;
    // A boundary curve that fails does not stop the others. The failure is remembered, and -1 is
    // returned after all four have been tried.
    for (int k = 0; k < 4; ++k) {
        ag_ob* curve = ag_onetwo(object, values[k], directions[k]);
        if (!curve || ag_display(curve) != 0)
            failed = true;
        ag_delete(&curve);
    }
    return failed ? -1 : answer;
}

// ---- Knots ----

namespace {

double* srfSimKnots(ag_surface* srf, bool alongU)
{
    if (!srf || !srf->node0)
        return nullptr;
    const int m = alongU ? srf->mu : srf->mv;
    const int n = alongU ? srf->nu : srf->nv;
    const bool periodic = (alongU ? srf->formu : srf->formv) == 2;
    ag_snode* p = alongU ? ag_srf_step(srf->node0, 1 - m, 0) : ag_srf_step(srf->node0, 0, 1 - m);
    if (!p)
        return nullptr;
    // The start must be at the end of its column (or row), because the setters below only walk
    // upwards (or to the right) from the node they are given.
    while (alongU ? p->vprev : p->uprev)
        p = alongU ? p->vprev : p->uprev;
    double* knot = nullptr;
    for (int i = 1 - m; i <= n + m - 1; ++i) {
        if (!p)
            return nullptr;
        // A new double is made for the first knot, for i from 1 to n, and at every step of a
        // periodic form; otherwise the previous one is shared. With m = 3 and n = 2, i runs from
        // -2 to 4 and gives 0, 0, 0, 1, 2, 2, 2 from three doubles; a periodic form gives -2 to 4
        // from seven.
        if (periodic || !knot || (i >= 1 && i <= n)) {
            if (!(knot = srfNewKnot(periodic ? i : (i <= 0 ? 0.0 : i))))
                return nullptr;
        }
        if (alongU)
            srfSetColumnU(p, knot);
        else
            srfSetRowV(p, knot);
        p = alongU ? p->unext : p->vnext;
    }
    return knot;
}

double* srfDupKnots(const ag_surface* source, ag_surface* target, bool alongU)
{
    ag_snode* s = ag_srf_corner(source);
    ag_snode* t = ag_srf_corner(target);
    if (!s || !t)
        return nullptr;
    double* knot = nullptr;
    const double* last = nullptr;
    // The source is read along its bottom row (or left column) only, and each knot is spread over
    // the target's whole column (or row). Source pointers a, a, b, c, c make three new doubles. A
    // target that runs out first gives null, with the knots set so far left in place.
    for (; s; s = alongU ? s->unext : s->vnext, t = alongU ? t->unext : t->vnext) {
        const double* k = alongU ? s->u : s->v;
        if (!t || !k)
            return nullptr;
        if (!knot || k != last)
            if (!(knot = srfNewKnot(*k)))
                return nullptr;
        last = k;
        if (alongU)
            srfSetColumnU(t, knot);
        else
            srfSetRowV(t, knot);
    }
    return knot;
}

} // namespace

double* ag_set_srf_sim_knu(ag_surface* srf) { return srfSimKnots(srf, true); }
double* ag_set_srf_sim_knv(ag_surface* srf) { return srfSimKnots(srf, false); }
double* ag_set_srf_dup_knu(const ag_surface* source, ag_surface* target) { return srfDupKnots(source, target, true); }
double* ag_set_srf_dup_knv(const ag_surface* source, ag_surface* target) { return srfDupKnots(source, target, false); }

// The count is of neighbouring nodes that share the same double: step back to the start of the
// run, then count forward. Equal values stored in separate doubles count as different knots.
int ag_mlt_kn_srf(const ag_snode* node, int direction)
{
    const bool u = direction == 0;
    if (!node || !(u ? node->u : node->v))
        return 0;
    const double* k = u ? node->u : node->v;
    while (const ag_snode* before = u ? node->uprev : node->vprev) {
        if ((u ? before->u : before->v) != k)
            break;
        node = before;
    }
    int count = 0;
    for (; node && (u ? node->u : node->v) == k; node = u ? node->unext : node->vnext)
        ++count;
    return count;
}

// ---- Copies and rational forms ----

ag_surface* ag_srf_copy(ag_surface* source, ag_surface* target)
{
    if (!source || !source->node0 || !source->noden)
        return nullptr;
    ag_surface* made = nullptr;
    // A given target keeps its own nodes and doubles, and only values are written into them. Its
    // grid, its knot sharing and the length of its points must therefore already match the source.
    if (target) {
        target->ratu = source->ratu;
        target->ratv = source->ratv;
        target->formu = source->formu;
        target->formv = source->formv;
        target->stype = source->stype;
        target->dim = source->dim;
        ag_snode *s = ag_srf_corner(source), *t = ag_srf_corner(target);
        for (; s && t; s = s->unext, t = t->unext)
            if (s->u && t->u)
                *t->u = *s->u;
        for (s = ag_srf_corner(source), t = ag_srf_corner(target); s && t; s = s->vnext, t = t->vnext)
            if (s->v && t->v)
                *t->v = *s->v;
    } else if (source->nu == 1 && source->nv == 1 && ag_q_srf_mek_u(source) && ag_q_srf_mek_v(source) &&
               source->node0->u && source->node0->v && source->noden->u && source->noden->v) {
        // A clamped single patch has two distinct knots in each direction, so writing through
        // node0 and noden sets the whole run at both ends. The store's patch comes with the knots
        // 0 and 1, which the source's values then replace.
        if (!(made = target = ag_get_bi_Bez(source->mu, source->mv, source->ratu, source->ratv, source->dim)))
            return nullptr;
        target->formu = source->formu;
        target->formv = source->formv;
        target->stype = source->stype;
        *target->node0->u = *source->node0->u;
        *target->node0->v = *source->node0->v;
        *target->noden->u = *source->noden->u;
        *target->noden->v = *source->noden->v;
    } else {
        made = target = ag_bld_srf(source->dim, source->stype, source->mu, source->mv, source->nu, source->nv,
                                   source->ratu, source->ratv, source->formu, source->formv);
        if (!target)
            return nullptr;
        if (!ag_set_srf_dup_knu(source, target) || !ag_set_srf_dup_knv(source, target)) {
            ag_db_srf(&made);
            return nullptr;
        }
    }
    target->poleu = source->poleu;
    target->polev = source->polev;
    const int w = ag_srf_point_len(source);
    ag_snode *sr = source->node0, *tr = target->node0;
    for (int j = 0; j < source->mv + source->nv && sr && tr; ++j, sr = sr->vnext, tr = tr->vnext) {
        ag_snode *s = sr, *t = tr;
        for (int i = 0; i < source->mu + source->nu && s && t; ++i, s = s->unext, t = t->unext)
            if (s->Pw && t->Pw)
                ag_V_copy(s->Pw, t->Pw, w);
    }
    target->node = target->node0;
    ag_box_invalidate(target->box);
    if (source->box && ag_q_box_valid(source->box)) {
        // made is null when the caller supplied the target, so a failure here deletes only a
        // surface created in this call.
        if (!target->box && !(target->box = ag_bld_mmbox(target->dim))) {
            ag_db_srf(&made);
            return nullptr;
        }
        ag_box_copy(source->box, target->box, target->dim);
    }
    if (ag_q_srf_prc(source))
        ag_srf_copy_prc(source, target, 0);
    return target;
}

ag_surface* ag_srf_to_rat(ag_surface* srf)
{
    if (!srf || srf->ratu != 0 || srf->ratv != 0 || !srf->node0)
        return srf;
    const int dim = srf->dim;
    const std::int64_t count = (static_cast<std::int64_t>(srf->mu) + srf->nu) * (static_cast<std::int64_t>(srf->mv) + srf->nv);
    if (count > INT32_MAX)
        return srf;
    // Every new point is allocated before any old one is replaced, so a failure changes nothing.
    agWorkArray<double*, 64> fresh(static_cast<int>(count));
    if (!fresh.data())
        return srf;
    int made = 0;
    // A failed allocation leaves made short of count, which the test after the walk detects even
    // if later allocations succeed.
    bool failed = !srfForEachPoint(srf, [&](double* Pw) {
        double* q = made < count ? ag_al_dbl(dim + 1) : nullptr;
        if (!q)
            return;
        ag_V_copy(Pw, q, dim);
        q[dim] = 1.0;
        fresh[made++] = q;
    });
    if (failed || made != count) {
        for (int i = 0; i < made; ++i)
            ag_dal_dbl(&fresh[i], dim + 1);
        return srf;
    }
    int next = 0;
    ag_snode* row = srf->node0;
    // No null checks are needed in this pass, since the first one has reached every one of these
    // nodes and found its point. The old points are freed with length dim, as they had no weight.
    for (int j = 0; j < srf->mv + srf->nv; ++j, row = row->vnext) {
        ag_snode* p = row;
        for (int i = 0; i < srf->mu + srf->nu; ++i, p = p->unext) {
            ag_dal_dbl(&p->Pw, dim);
            p->Pw = fresh[next++];
        }
    }
    // Both flags are set after the points have grown, so ag_srf_point_len agrees with the new
    // length. A weight of 1 leaves the coordinates as they were. On failure the same surface is
    // returned with its flags still 0, which is how a caller can tell.
    srf->ratu = srf->ratv = 1;
    return srf;
}

int ag_srf_to_hom(ag_surface* srf)
{
    if (!srf)
        return 0;
    // A flag of 1 means real coordinates beside the weight, and -1 means coordinates already
    // multiplied by it. With dim 3, the point (1, 2, 3) of weight 2 becomes (2, 4, 6) with weight
    // 2. Negating the flags records the form and leaves a 0 flag at 0, so a second call does not
    // multiply again.
    if (srf->ratu == 1 || srf->ratv == 1) {
        const int dim = srf->dim;
        srfForEachPoint(srf, [dim](double* Pw) {
            if (Pw[dim] != 1.0)
                for (int k = 0; k < dim; ++k)
                    Pw[k] *= Pw[dim];
        });
        srf->ratu = -srf->ratu;
        srf->ratv = -srf->ratv;
    }
    ag_box_invalidate(srf->box);
    return 0;
}

int ag_srf_to_real(ag_surface* srf)
{
    if (!srf)
        return 0;
    if (srf->ratu == -1 || srf->ratv == -1) {
        const int dim = srf->dim;
        srfForEachPoint(srf, [dim](double* Pw) {
            // A zero weight has no real point, so its coordinates stay as they are. A weight of 1
            // needs no division.
            if (Pw[dim] != 1.0 && Pw[dim] != 0.0)
                for (int k = 0; k < dim; ++k)
                    Pw[k] /= Pw[dim];
        });
        srf->ratu = -srf->ratu;
        srf->ratv = -srf->ratv;
        ag_box_invalidate(srf->box);
    }
    return 0;
}

ag_mmbox* ag_set_box_srf(ag_surface* srf)
{
    if (!srf || srf->dim < 1)
        return nullptr;
    if (!srf->box && !(srf->box = ag_bld_mmbox(srf->dim)))
        return nullptr;
    if (ag_q_srf_prc(srf)) {
        // The control net only approximates such a surface: the box comes from its data.
        ag_srf_box_prc(srf, 0, srf->box);
        return srf->box;
    }
    const int dim = srf->dim;
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    ag_mmbox* box = srf->box;
    bool first = true;
    double p[AG_BOX_MAX_STREAM_DIM];
    const bool ok = dim <= AG_BOX_MAX_STREAM_DIM && srfForEachPoint(srf, [&](double* Pw) {
        // Only the homogeneous form is divided. In the real form the coordinates can be used
        // directly, and a zero weight falls back to the stored coordinates.
        const double w = homogeneous && Pw[dim] != 0.0 ? Pw[dim] : 1.0;
        for (int k = 0; k < dim; ++k)
            p[k] = Pw[k] / w;
        // The first point replaces whatever the box held before; later points only widen it.
        if (first)
            for (int k = 0; k < dim; ++k)
                box->min[k] = box->max[k] = p[k];
        else
            ag_box_V_join(box, p, box, dim);
        first = false;
    });
    // A dimension too large for p, a short grid or a missing point leaves the box marked invalid,
    // so a partly joined box is not taken for a result.
    if (!ok || first) {
        ag_box_invalidate(box);
        return nullptr;
    }
    return box;
}

// ---- Queries ----

namespace {

// True when the next steps nodes in the chosen direction all hold the very same knot double as
// node. With steps = m - 1 that is an end knot of multiplicity m or more.
bool srfEndsShare(ag_snode* node, int steps, bool alongU, bool back)
{
    const double* k = alongU ? node->u : node->v;
    for (int i = 0; i < steps; ++i) {
        node = alongU ? (back ? node->uprev : node->unext) : (back ? node->vprev : node->vnext);
        if (!node || (alongU ? node->u : node->v) != k)
            return false;
    }
    return true;
}

int srfMek(const ag_surface* srf, bool alongU)
{
    if (!srf)
        return 0;
    const int m = alongU ? srf->mu : srf->mv;
    // At degree 1 a single end knot is already full multiplicity, so no neighbour has to be
    // compared. For degree 3, node0 must share its knot with the two nodes before it, and noden
    // with the two after it.
    if (m == 1)
        return 1;
    if (!srf->node0 || !srf->noden)
        return 0;
    return srfEndsShare(srf->node0, m - 1, alongU, true) && srfEndsShare(srf->noden, m - 1, alongU, false) ? 1 : 0;
}

// The first node of an edge's control points, the step between them and their count.
ag_snode* srfEdge(const ag_surface* srf, int edge, bool* alongU, int* count)
{
    if (!srf->node0)
        return nullptr;
    // Edges 0 and 2 are the bottom and top rows and run along u; 1 and 3 are the right and left
    // columns and run along v. The far edge lies at the last control point, not at noden: with mu
    // = 3 and nu = 2 it is 4 steps from node0, while noden is 2.
    switch (edge) {
    case 0:
        *alongU = true;
        *count = srf->mu + srf->nu;
        return srf->node0;
    case 1:
        *alongU = false;
        *count = srf->mv + srf->nv;
        return ag_srf_step(srf->node0, srf->mu + srf->nu - 1, 0);
    case 2:
        *alongU = true;
        *count = srf->mu + srf->nu;
        return ag_srf_step(srf->node0, 0, srf->mv + srf->nv - 1);
    case 3:
        *alongU = false;
        *count = srf->mv + srf->nv;
        return srf->node0;
    default:
        return nullptr;
    }
}

// The pole flags' answer for an edge: 1 marked singular, 0 not.
int srfPoleMarked(const ag_surface* srf, int edge)
{
    // poleu covers the edges where u is constant (3 at the start, 1 at the end) and polev those
    // where v is constant (0 at the start, 2 at the end). In either flag 1 marks the start, 2 the
    // end and 3 both.
    const int flag = (edge == 1 || edge == 3) ? srf->poleu : srf->polev;
    if (flag == 3)
        return 1;
    if (flag == 2)
        return edge == 1 || edge == 2 ? 1 : 0;
    if (flag == 1)
        return edge == 0 || edge == 3 ? 1 : 0;
    return 0;
}

// The real coordinates of a control point (a homogeneous one divided by a non-zero weight).
void srfRealPoint(const ag_surface* srf, const double* Pw, double* p)
{
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const double w = homogeneous && Pw[srf->dim] != 0.0 ? Pw[srf->dim] : 1.0;
    for (int k = 0; k < srf->dim; ++k)
        p[k] = Pw[k] / w;
}

double srfBoxDiagonal(const ag_surface* srf)
{
    return ag_v_dist(srf->box->min, srf->box->max, srf->dim);
}

} // namespace

int ag_q_srf_mek_u(const ag_surface* srf) { return srfMek(srf, true); }
int ag_q_srf_mek_v(const ag_surface* srf) { return srfMek(srf, false); }

int ag_q_biBez(const ag_surface* srf)
{
    if (!srf || srf->nu != 1 || srf->nv != 1)
        return 0;
    // For these types stype alone decides. Other types are judged by the end knots, which must
    // have full multiplicity in both directions.
    if (srf->stype == AG_BEZIER01)
        return 1;
    if (srf->stype == AG_POWER || srf->stype == AG_POWER01)
        return 0;
    return ag_q_srf_mek_u(srf) && ag_q_srf_mek_v(srf) ? 1 : 0;
}

int ag_srf_mek_mult(const ag_surface* srf, int edge)
{
    if (!srf || !srf->node0 || !srf->noden || edge < 0 || edge > 3)
        return 0;
    // Here alongU is the direction across the edge, the opposite of its meaning in srfEdge: the
    // multiplicity of a left or right edge is found in the u knots. The count goes outwards from
    // node0 or noden, so knots inside the domain are not included.
    const bool alongU = edge == 1 || edge == 3;
    const bool back = edge == 0 || edge == 3;
    ag_snode* p = back ? srf->node0 : srf->noden;
    const double* k = alongU ? p->u : p->v;
    int count = 1;
    for (;;) {
        p = alongU ? (back ? p->uprev : p->unext) : (back ? p->vprev : p->vnext);
        if (!p || (alongU ? p->u : p->v) != k)
            break;
        ++count;
    }
    return count;
}

int ag_q_srf_sing(ag_surface* srf, int edge)
{
    if (!srf || edge < 0 || edge > 3)
        return 0;
    // One non-zero pole flag settles the answer for all four edges, and the geometry is not looked
    // at.
    if (srf->poleu != 0 || srf->polev != 0)
        return srfPoleMarked(srf, edge);
    const int across = (edge == 1 || edge == 3) ? srf->mu : srf->mv;
    // The boundary curve is given by the edge's control points only when the end knot has full
    // multiplicity across it. Otherwise coinciding points there would not show that the edge
    // collapses.
    if (ag_srf_mek_mult(srf, edge) < across || srf->dim > AG_BOX_MAX_STREAM_DIM)
        return 0;
    bool alongU = true;
    int count = 0;
    ag_snode* p = srfEdge(srf, edge, &alongU, &count);
    // The limit is a squared distance, to match ag_v_dist2. With a valid box it scales with the
    // squared diagonal, so it follows the size of the surface; without one the fixed tolerance is
    // used.
    const double d = srf->box && ag_q_box_valid(srf->box)
                         ? srfBoxDiagonal(srf) * srfBoxDiagonal(srf) * AG_tol_mach
                         : AG_tol_dist2;
    double first[AG_BOX_MAX_STREAM_DIM], q[AG_BOX_MAX_STREAM_DIM];
    for (int i = 0; i < count; ++i, p = alongU ? p->unext : p->vnext) {
        if (!p || !p->Pw)
            return 0;
        srfRealPoint(srf, p->Pw, i == 0 ? first : q);
        if (i > 0 && ag_v_dist2(first, q, srf->dim) > d)
            return 0;
    }
    return 1;
}

int ag_q_srf_sing_eps(const ag_surface* srf, int edge, double tol)
{
    // An edge already marked as a pole gives 0 here, the reverse of ag_q_srf_sing, so a caller
    // interested in both kinds has to ask both.
    if (!srf || edge < 0 || edge > 3 || srfPoleMarked(srf, edge) || srf->dim > AG_BOX_MAX_STREAM_DIM)
        return 0;
    bool alongU = true;
    int count = 0;
    ag_snode* p = srfEdge(srf, edge, &alongU, &count);
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    double a[AG_BOX_MAX_STREAM_DIM], b[AG_BOX_MAX_STREAM_DIM];
    double* previous = a;
    double* current = b;
    for (int i = 0; i < count; ++i, p = alongU ? p->unext : p->vnext) {
        if (!p || !p->Pw)
            return 0;
        // A homogeneous weight this close to zero is reported before the division that would need
        // it.
        if (homogeneous && std::fabs(p->Pw[srf->dim]) <= AG_tol_mach)
            return 1;
        srfRealPoint(srf, p->Pw, current);
        // Only neighbours are compared, and one pair that ag_q_dist accepts is enough, whereas
        // ag_q_srf_sing requires every point to match the first. Swapping the two buffers keeps
        // the previous point without a copy.
        if (i > 0 && ag_q_dist(previous, current, tol, srf->dim))
            return 1;
        double* t = previous;
        previous = current;
        current = t;
    }
    return 0;
}

int ag_q_srf_sing_e(ag_surface* srf, int edge)
{
    if (!srf)
        return 0;
    // The tolerance is a plain distance here, not a squared one as in ag_q_srf_sing, so the
    // diagonal enters once.
    const double tol = srf->box && ag_q_box_valid(srf->box) ? srfBoxDiagonal(srf) * AG_tol_mach : AG_tol_dist;
    return ag_q_srf_sing_eps(srf, edge, tol);
}

// ---- Patch store ----

namespace {

constexpr int kPatchDegrees = 33;
// The index is the control point length, so 0 to 4 are kept. A rational patch of dim 3 and a plain
// one of dim 4 share index 4, since their points have the same size; a rational patch of dim 4 has
// index 5 and is not stored.
constexpr int kPatchIndexes = 5;
constexpr int kPatchPerSlot = 10;
bool sPatchStoreSetUp = false;
ag_surface* sPatchHeads[kPatchDegrees][kPatchDegrees][kPatchIndexes];
int sPatchCounts[kPatchDegrees][kPatchDegrees][kPatchIndexes];

bool patchInStore(int mu, int mv, int index)
{
    return mu >= 0 && mu < kPatchDegrees && mv >= 0 && mv < kPatchDegrees && index >= 0 && index < kPatchIndexes;
}

// A kept patch links to the next one through its box field (its box went to the box store).
ag_surface* patchNext(const ag_surface* srf) { return reinterpret_cast<ag_surface*>(srf->box); }
void setPatchNext(ag_surface* srf, ag_surface* next) { srf->box = reinterpret_cast<ag_mmbox*>(next); }

void setUpPatchStore()
{
    // The flag makes the clearing and the ag_ws_log call happen once until ag_bi_Bez_free resets
    // it. The caller holds the lock.
    if (sPatchStoreSetUp)
        return;
    for (auto& a : sPatchHeads)
        for (auto& b : a)
            for (auto& c : b)
                c = nullptr;
    for (auto& a : sPatchCounts)
        for (auto& b : a)
            for (auto& c : b)
                c = 0;
    (void)ag_ws_log(&ag_bi_Bez_free_ws);
    sPatchStoreSetUp = true;
}

} // namespace

// Takes a stored patch of the same degrees and point length, or builds one, and puts it on [0, 1]
// x [0, 1]. A reused patch keeps its old control point values, so the caller has to set them all.
ag_surface* ag_get_bi_Bez(int mu, int mv, int ratu, int ratv, int dim)
{
    ag_surface* srf = nullptr;
    const int index = dim + ((ratu != 0 || ratv != 0) ? 1 : 0);
    // Without a lock function the store is passed by and a new patch is built. Only unlinking the
    // head needs the lock; after that the patch belongs to this call alone.
    if (ag_lock) {
        ag_lock();
        if (sPatchStoreSetUp && patchInStore(mu, mv, index) && (srf = sPatchHeads[mu][mv][index])) {
            sPatchHeads[mu][mv][index] = patchNext(srf);
            --sPatchCounts[mu][mv][index];
        }
        ag_unlock();
    }
    if (srf) {
        // The field still holds the link to the next stored patch. It is cleared before the box
        // request, so that deleting this patch on failure does not treat that neighbour as its
        // box.
        srf->box = nullptr;
        srf->dim = dim;
        srf->ratu = ratu;
        srf->ratv = ratv;
        srf->sub_str = nullptr;
        if (!(srf->box = ag_box_store_get(dim))) {
            ag_db_srf(&srf);
            return nullptr;
        }
    } else if (!(srf = ag_bld_srf_Bez(dim, 0, mu, mv, ratu, ratv, 0, 0))) {
        return nullptr;
    }
    *srf->node0->u = 0.0;
    *srf->node0->v = 0.0;
    *srf->noden->u = 1.0;
    *srf->noden->v = 1.0;
    srf->node = srf->node0;
    return srf;
}

void ag_ret_bi_Bez(ag_surface** srf)
{
    if (!srf || !*srf)
        return;
    ag_surface* s = *srf;
    *srf = nullptr;
    // The index has to be worked out before the rational flags are cleared below.
    const int index = ag_srf_point_len(s);
    bool kept = false;
    if (ag_lock) {
        ag_lock();
        setUpPatchStore();
        if (s->nu == 1 && s->nv == 1 && s->node0 && s->noden && patchInStore(s->mu, s->mv, index) &&
            sPatchCounts[s->mu][s->mv][index] < kPatchPerSlot) {
            ag_sub_str_clr(&s->sub_str);
            // The box and the dimension are saved because the next lines reuse the box field as
            // the link and overwrite dim. The box is handed back with its original dimension once
            // the lock is released.
            ag_mmbox* box = s->box;
            const int dim = s->dim;
            // With the flags set to 0, dim takes over the whole point length, so ag_srf_point_len
            // still gives the allocated size if the patch is deleted from the store. A rational
            // patch of dim 3 is kept as dim 4, and ag_get_bi_Bez sets the real values again.
            s->dim = index;
            s->stype = s->ratu = s->ratv = s->formu = s->formv = s->poleu = s->polev = 0;
            setPatchNext(s, sPatchHeads[s->mu][s->mv][index]);
            sPatchHeads[s->mu][s->mv][index] = s;
            ++sPatchCounts[s->mu][s->mv][index];
            kept = true;
            ag_unlock();
            ag_ret_box(&box, dim);
        } else {
            ag_unlock();
        }
    }
    // A full slot, more than one span, a degree or index out of range, or no lock function all end
    // here, and the patch is deleted.
    if (!kept)
        ag_db_srf(&s);
}

void ag_bi_Bez_free()
{
    if (ag_lock)
        ag_lock();
    if (sPatchStoreSetUp) {
        for (int a = 0; a < kPatchDegrees; ++a)
            for (int b = 0; b < kPatchDegrees; ++b)
                for (int i = 0; i < kPatchIndexes; ++i) {
                    // The head moves on before the patch is deleted, and the link in its box field
                    // is cleared so that the deletion does not take the next patch for a box.
                    while (ag_surface* s = sPatchHeads[a][b][i]) {
                        sPatchHeads[a][b][i] = patchNext(s);
                        s->box = nullptr;
                        ag_db_srf(&s);
                    }
                    sPatchCounts[a][b][i] = 0;
                }
        // The next returned patch sets the store up again, which also repeats the ag_ws_log call.
        sPatchStoreSetUp = false;
    }
    if (ag_unlock)
        ag_unlock();
}

int ag_bi_Bez_free_ws()
{
    ag_bi_Bez_free();
    return 0;
}

// index is the control point length, not the dimension: rational patches of dim 3 are counted
// under 4. A store not set up, or arguments outside its ranges, gives 0.
int ag_bi_Bez_store_count(int mu, int mv, int index)
{
    if (!sPatchStoreSetUp || !patchInStore(mu, mv, index))
        return 0;
    return sPatchCounts[mu][mv][index];
}
