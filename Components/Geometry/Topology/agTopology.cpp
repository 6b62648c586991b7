// The builders of the topology records, the preparation of a face for tessellation and the
// tedge-face intersection records.

#include "agTopology.h"

#include "agClass.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceIntersect.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Links element between next and prev (as the builders take them).
template <class Record>
void topoLinkBetween(Record* element, Record* next, Record* prev)
{
    if (!next && prev)
        next = prev->next ? prev->next : prev;
    if (!prev && next)
        prev = next->prev ? next->prev : next;
    if (!next || !prev) {
        element->next = element->prev = element;
        return;
    }
    element->next = next;
    element->prev = prev;
    prev->next = element;
    next->prev = element;
}

template <class Record>
Record* topoCreate(int id)
{
    return reinterpret_cast<Record*>(ag_create(id));
}

// Every element of the ring from first gets owner (a ring ending in a null link stops there).
template <class Record, class Owner>
void topoOwnRing(Record* first, Owner* owner)
{
    for (Record* r = first; r; r = r->next) {
        r->owner = owner;
        if (r->next == first)
            break;
    }
}

const double kTopoUnset = 1e20;

// A surface closed in one direction often closes only to rounding (its last seam column computed,
// as cos and sin of a full turn are): the edges that run round that direction end, at the side
// that became an edgeless twin, on the dropped seam column, a rounding away from the kept seam edge
// their neighbour runs along. Such an end is moved onto the edge's other end, which lies on the
// kept seam, so the edge closes exactly and the loop's joints agree with the e_tol of 0. Only a gap
// within a rounding bound of the coordinates (64 machine epsilons of the largest) is closed; a
// real gap stays for the boundary check to report.
void topoCloseSeamEdge(AG_TEDGE* te, bool moveStart, int dim)
{
    ag_curve* edge = te ? te->edge : nullptr;
    ag_spline* bs = edge && edge->nbs == 1 ? edge->bs0 : nullptr;
    if (!bs || !bs->node0 || dim < 1)
        return;
    ag_cnode* last = bs->node0;
    for (int i = 1; i < bs->m + bs->n && last->next; ++i)
        last = last->next;
    double* first = bs->node0->Pw;
    double* end = last->Pw;
    if (!first || !end || first == end)
        return;
    double scale = 0.0, gap = 0.0;
    for (int k = 0; k < dim; ++k) {
        scale = std::max({scale, std::fabs(first[k]), std::fabs(end[k])});
        gap = std::max(gap, std::fabs(first[k] - end[k]));
    }
    if (gap == 0.0 || gap > 64.0 * AG_tol_mach * scale)
        return;
    double* moved = moveStart ? first : end;
    const double* kept = moveStart ? end : first;
    for (int k = 0; k < dim; ++k)
        moved[k] = kept[k];
    (void)ag_boxdel(reinterpret_cast<ag_ob*>(edge));
}

} // namespace

AG_TEDGE* ag_bld_te(AG_TEDGE* next, AG_TEDGE* prev, AG_BOUNDARY* owner, ag_curve* edge, double e_tol, int revedge,
                    int gcon, int mono, ag_curve* pedge, double pe_tol, AG_TEDGE* twin)
{
    auto* te = topoCreate<AG_TEDGE>(AG_TEDGE_ID);
    if (!te)
        return nullptr;
    topoLinkBetween(te, next, prev);
    te->owner = owner;
    te->edge = edge;
    te->e_tol = e_tol;
    te->revedge = revedge;
    te->gcon = gcon;
    te->mono = mono;
    te->pedge = pedge;
    te->pe_tol = pe_tol;
    te->twin = twin;
    if (twin)
        twin->twin = te;
    return te;
}

int ag_db_te(AG_TEDGE** te)
{
    if (!te || !*te)
        return 0;
    ag_ob* object = reinterpret_cast<ag_ob*>(*te);
    const int result = ag_delete(&object);
    *te = nullptr;
    return result;
}

AG_BOUNDARY* ag_bld_bnd(AG_BOUNDARY* next, AG_BOUNDARY* prev, AG_FACE* owner, int btype, AG_TEDGE* te0)
{
    auto* bnd = topoCreate<AG_BOUNDARY>(AG_BOUNDARY_ID);
    if (!bnd)
        return nullptr;
    topoLinkBetween(bnd, next, prev);
    bnd->owner = owner;
    bnd->btype = btype;
    bnd->te0 = te0;
    topoOwnRing(te0, bnd);
    return bnd;
}

AG_FACE* ag_bld_face(AG_FACE* next, AG_FACE* prev, AG_SHELL* owner, ag_surface* srf, int flipnorm, int ftype,
                     AG_BOUNDARY* ob)
{
    auto* face = topoCreate<AG_FACE>(AG_FACE_ID);
    if (!face)
        return nullptr;
    topoLinkBetween(face, next, prev);
    face->owner = owner;
    face->srf = srf;
    face->flipnorm = flipnorm;
    face->ftype = ftype;
    face->ob = ob;
    topoOwnRing(ob, face);
    return face;
}

AG_SHELL* ag_bld_sh(AG_SHELL* next, AG_SHELL* prev, ag_ob* owner, int outer, AG_FACE* face0)
{
    auto* shell = topoCreate<AG_SHELL>(AG_SHELL_ID);
    if (!shell)
        return nullptr;
    topoLinkBetween(shell, next, prev);
    shell->owner = owner;
    shell->outer = outer;
    shell->face0 = face0;
    topoOwnRing(face0, shell);
    return shell;
}

AG_BOUNDARY* ag_bld_srf_bnd(ag_surface* srf, int edges)
{
    if (!srf)
        return nullptr;
    AG_TEDGE* sides[4] = {};
    bool failed = false;
    for (int side = 0; side < 4 && !failed; ++side) {
        ag_curve* pedge = ag_crv_srf_uv_e(srf, side);
        ag_curve* edge = edges ? ag_crv_srf_e(srf, side) : nullptr;
        sides[side] = pedge ? ag_bld_te(sides[0], nullptr, nullptr, edge, 0.0, edges ? 0 : -1, -1, 1, pedge, 0.0, nullptr)
                            : nullptr;
        if (!sides[side]) {
            ag_db_crv(&pedge);
            ag_db_crv(&edge);
            failed = true;
        }
    }
    // A closed direction: the later side is the earlier one, run the other way.
    const std::pair<int, int> closed[2] = {{srf->formv > 0 ? 2 : -1, 0}, {srf->formu > 0 ? 3 : -1, 1}};
    for (auto [later, earlier] : closed) {
        if (failed || later < 0)
            continue;
        AG_TEDGE* te = sides[later];
        ag_db_crv(&te->edge);
        te->twin = sides[earlier];
        sides[earlier]->twin = te;
        if (edges) {
            ag_crv_rev_par(te->pedge);
            te->revedge = 1;
        }
    }
    // The edges round a closed direction meet its kept seam edge exactly: closed in u, the v = vmin
    // edge starts and the v = vmax edge ends at the u = umin seam, given up to the u = umax one;
    // closed in v, the u = umax edge ends and the u = umin edge starts at the dropped v = vmax seam.
    if (!failed && edges) {
        if (srf->formu > 0) {
            topoCloseSeamEdge(sides[0], true, srf->dim);
            topoCloseSeamEdge(sides[2], false, srf->dim);
        }
        if (srf->formv > 0) {
            topoCloseSeamEdge(sides[1], false, srf->dim);
            topoCloseSeamEdge(sides[3], true, srf->dim);
        }
    }
    AG_BOUNDARY* bnd = failed ? nullptr : ag_bld_bnd(nullptr, nullptr, nullptr, 0, sides[0]);
    if (!bnd) {
        for (AG_TEDGE* te : sides)
            if (te) {
                te->next = te->prev = te;
                te->twin = nullptr;
                (void)ag_db_te(&te);
            }
    }
    return bnd;
}

int ag_set_face_mono(AG_FACE* face, int* failed)
{
    if (!face)
        return 0;
    int prepared = 0;
    for (AG_BOUNDARY* bnd = face->ob; bnd;) {
        bool any = false;
        for (AG_TEDGE* te = bnd->te0; te;) {
            AG_TEDGE* next = te->next;
            if (te->mono == 0) {
                int status = 0;
                ag_tes_pre_bnd(te, te, face->srf, &status);
                if (status) {
                    if (failed)
                        *failed = status;
                    return 0;
                }
                ++prepared;
                any = true;
            }
            if (next == bnd->te0)
                break;
            te = next;
        }
        if (any)
            (void)ag_boxdel(reinterpret_cast<ag_ob*>(bnd));
        if (bnd->next == face->ob)
            break;
        bnd = bnd->next;
    }
    return prepared;
}

// ---- Tedge-face intersection records.

ag_tefxdp* ag_bld_tefxdp(ag_tefxdp* ring, int stat, const double* point, const double* uv4, double t, double s,
                         double s_tw, int mark, ag_tefxd* data)
{
    auto* p = static_cast<ag_tefxdp*>(ag_al_mem(sizeof(ag_tefxdp)));
    if (!p)
        return nullptr;
    *p = ag_tefxdp{};
    topoLinkBetween(p, ring, static_cast<ag_tefxdp*>(nullptr));
    p->stat = stat;
    for (int i = 0; i < 3; ++i)
        p->P[i] = point ? point[i] : kTopoUnset;
    for (int i = 0; i < 2; ++i) {
        p->uv[i] = uv4 ? uv4[i] : kTopoUnset;
        p->uv_tw[i] = uv4 ? uv4[2 + i] : kTopoUnset;
    }
    p->t = t;
    p->s = s;
    p->s_tw = s_tw;
    p->mark = mark;
    p->tefxd0 = data;
    return p;
}

int ag_db_tefxd(ag_tefxd** data)
{
    if (!data || !*data)
        return 0;
    ag_tefxd* d = *data;
    if (d->prev && d->prev != d)
        d->prev->next = d->next;
    if (d->next && d->next != d)
        d->next->prev = d->prev;
    ag_dal(*data, sizeof(ag_tefxd));
    return 0;
}

int ag_db_tefxdp(ag_tefxdp** point)
{
    if (!point || !*point)
        return 0;
    ag_tefxdp* p = *point;
    if (p->sing)
        (void)ag_db_xss_sing_pt(&p->sing);
    if (ag_tefxd* first = p->tefxd0) {
        if (first->prev)
            first->prev->next = nullptr;
        for (ag_tefxd* d = first; d;) {
            ag_tefxd* next = d->next;
            d->next = d->prev = nullptr;
            (void)ag_db_tefxd(&d);
            d = next;
        }
        p->tefxd0 = nullptr;
    }
    if (p->prev && p->prev != p)
        p->prev->next = p->next;
    if (p->next && p->next != p)
        p->next->prev = p->prev;
    ag_dal(*point, sizeof(ag_tefxdp));
    return 0;
}

int ag_db_tefxdpl(ag_tefxdp** ring)
{
    if (!ring || !*ring)
        return 0;
    ag_tefxdp* first = *ring;
    if (first->prev)
        first->prev->next = nullptr;
    for (ag_tefxdp* p = first; p;) {
        ag_tefxdp* next = p->next;
        p->next = p->prev = nullptr;
        (void)ag_db_tefxdp(&p);
        p = next;
    }
    *ring = nullptr;
    return 0;
}

ag_tefxd* ag_bld_tefxd(ag_tefxd* ring, AG_FACE* face, const double* uv, const std::int32_t* tan,
                       const std::int32_t* side, AG_TEDGE* bte, double bt)
{
    auto* d = static_cast<ag_tefxd*>(ag_al_mem(sizeof(ag_tefxd)));
    if (!d)
        return nullptr;
    *d = ag_tefxd{};
    topoLinkBetween(d, ring, static_cast<ag_tefxd*>(nullptr));
    d->face = face;
    if (uv) {
        d->uv[0] = uv[0];
        d->uv[1] = uv[1];
    }
    if (tan) {
        d->tan[0] = tan[0];
        d->tan[1] = tan[1];
    }
    if (side) {
        d->side[0] = side[0];
        d->side[1] = side[1];
    }
    d->bte = bte;
    d->bt = bt;
    return d;
}
