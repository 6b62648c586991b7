// Analytic surface recognition: the row and column views, the six recognisers, the cached records
// and the destroyer of the revolution record.

#include "agSurfaceAnalytic.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSubStr.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

ag_ob* analyticOb(void* object) { return static_cast<ag_ob*>(object); }

// The first three coordinates of a control point in real form (homogeneous points divided by a
// weight that is not 0).
void analyticPoint(const ag_surface* srf, const double* Pw, double* out)
{
    ag_V_copy(Pw, out, 3);
    if ((srf->ratu < 0 || srf->ratv < 0) && Pw[srf->dim] != 0.0)
        ag_V_aA(1.0 / Pw[srf->dim], out, out, 3);
}

// A node's control point in real form; false when the node or its point is missing.
bool analyticNodePoint(const ag_surface* srf, const ag_snode* node, double* out)
{
    if (!node || !node->Pw)
        return false;
    analyticPoint(srf, node->Pw, out);
    return true;
}

// The point form of a view: the points carry a weight whenever either direction is rational and
// are homogeneous when either flag is -1, so a polynomial direction of a rational surface reads
// its points in that form too (its weights are constant along it).
int analyticViewRat(const ag_surface* srf)
{
    if (srf->ratu < 0 || srf->ratv < 0)
        return -1;
    return srf->ratu != 0 || srf->ratv != 0 ? 1 : 0;
}

// The point M and unit normal N at the middle of the domain; false when there is no normal.
bool analyticMid(ag_surface* srf, double* M, double* N) { return ag_eval_srf_norm_mid(srf, M, N) >= 0; }

// The orientation from s = (radial vector) . N against the value E with tolerance t: +1 the
// normal points away from the axis or centre, -1 towards it, 0 neither.
int analyticSign(double s, double E, double t)
{
    if (s > E + t)
        return 0;
    if (s > E - t)
        return 1;
    if (s > -E - t && s <= t - E)
        return -1;
    return 0;
}

// R = A without its component along the unit vector U.
void analyticPerp(const double* A, const double* U, double* R) { ag_V_ApbB(A, -ag_v_dot(A, U, 3), U, R, 3); }

// Working storage of a view's chain: a few nodes inline, more from the allocation hook.
class AnalyticViewStore {
public:
    AnalyticViewStore() = default;
    AnalyticViewStore(const AnalyticViewStore&) = delete;
    AnalyticViewStore& operator=(const AnalyticViewStore&) = delete;
    ~AnalyticViewStore()
    {
        if (m_heap)
            ag_dal(m_heap, sizeof(ag_cnode) * static_cast<std::size_t>(m_count));
    }
    // Nodes for count entries, or null.
    ag_cnode* get(int count)
    {
        m_count = count;
        if (count <= kInline)
            return m_inline;
        m_heap = static_cast<ag_cnode*>(ag_al_mem(sizeof(ag_cnode) * static_cast<std::size_t>(count)));
        return m_heap;
    }

private:
    static constexpr int kInline = 24;
    ag_cnode m_inline[kInline]{};
    ag_cnode* m_heap = nullptr;
    int m_count = 0;
};

// A view of the row (direction 0) or column through node in storage of its own.
struct AnalyticView {
    ag_pro_view view{};
    AnalyticViewStore store;
    bool make(ag_surface* srf, ag_snode* node, int direction)
    {
        const int count = ag_pro_view_count(srf, direction);
        ag_cnode* nodes = count > 0 ? store.get(count) : nullptr;
        return nodes && ag_pro_row_crv(srf, node, direction, nodes, count, &view) == 1;
    }
};

// The node of the view's first span of non-zero length, or null.
ag_cnode* analyticFirstSpan(const ag_pro_view* view)
{
    for (ag_cnode* p = view->bs.node0; p && p != view->bs.noden; p = p->next)
        if (p->next && p->t != p->next->t && *p->t != *p->next->t)
            return p;
    return nullptr;
}

// The conic type of the view's first span (0 without one).
int analyticFirstType(ag_pro_view* view)
{
    ag_cnode* first = analyticFirstSpan(view);
    if (!first)
        return 0;
    view->bs.node = first;
    return ag_type_conic(&view->bs);
}

// The span loop: one conic span record per span of non-zero length from node0; the number of
// spans, or 0 for none or more than AG_PRO_MAX_SPANS. The cursor is left on the first span.
int analyticSpans(ag_pro_view* view, ag_conic_sp* spans)
{
    ag_spline* bs = &view->bs;
    int n = 0;
    for (ag_cnode* p = bs->node0; p && p != bs->noden; p = p->next) {
        if (!p->next || p->t == p->next->t || *p->t == *p->next->t)
            continue;
        if (n == AG_PRO_MAX_SPANS)
            return 0;
        bs->node = p;
        std::memset(&spans[n], 0, sizeof(ag_conic_sp));
        ag_q_sp_pro(bs, &spans[n]);
        ++n;
    }
    if (n > 0)
        bs->node = spans[0].node;
    return n;
}

// The circle of the view's first span (record: that span's record, or null); false when it is no
// circular arc.
bool analyticCircle(ag_pro_view* view, ag_conic_sp* record, double* centre, double* radius, double* normal)
{
    ag_cnode* first = analyticFirstSpan(view);
    if (!first)
        return false;
    view->bs.node = first;
    return ag_pro_cir(&view->bs, record, centre, radius, normal) == 1;
}

// The span loop into spans (*count of them) and the circle of the view from the first one; false
// when either fails. With detach, the records keep their numbers but not the pointers to the
// view, which goes before the record does.
bool analyticLoopCircle(ag_pro_view* view, ag_conic_sp* spans, int* count, double* centre, double* radius,
                        double* normal, bool detach)
{
    *count = analyticSpans(view, spans);
    const bool ok = *count > 0 && analyticCircle(view, &spans[0], centre, radius, normal);
    for (int i = 0; detach && i < *count; ++i) {
        spans[i].bs = nullptr;
        spans[i].node = nullptr;
    }
    return ok;
}

// The middle test of the axial surfaces: M's height above C0 along the axis within t of half the
// height; the radial part of M - C0 into radial and the normal into N. False when it fails.
bool analyticAxialMid(ag_surface* srf, const double* C0, const double* axis, double height, double t,
                      double* radial, double* N)
{
    double M[3], w[3];
    if (!analyticMid(srf, M, N))
        return false;
    ag_V_AmB(M, C0, w, 3);
    const double h = ag_v_dot(w, axis, 3);
    if (h < 0.5 * height - t || h > 0.5 * height + t)
        return false;
    ag_V_ApbB(w, -h, axis, radial, 3);
    return true;
}

// The middle test of the round surfaces: |M - centre| within t of r; the orientation, 0 when it
// fails. centre null: the tube centre of a torus (C, axis, R), found from M.
int analyticRoundMid(ag_surface* srf, const double* centre, double r, double t, const ag_pro_tor* torus)
{
    double M[3], N[3], w[3], T[3];
    if (!analyticMid(srf, M, N))
        return 0;
    if (torus) {
        double radial[3], unit[3];
        ag_V_AmB(M, torus->C, w, 3);
        analyticPerp(w, torus->axis, radial);
        if (ag_V_unit_eps(radial, unit, 3, t) != 1)
            return 0;
        ag_V_ApbB(torus->C, torus->R, unit, T, 3);
        centre = T;
    }
    ag_V_AmB(M, centre, w, 3);
    if (std::fabs(ag_v_len(w, 3) - r) > t)
        return 0;
    return analyticSign(ag_v_dot(w, N, 3), r, t);
}

// Unit normal of the plane of three control points along a row (direction 0) or column from node.
bool analyticNormal3(const ag_surface* srf, const ag_snode* node, int direction, double* N)
{
    double P[3][3];
    for (int i = 0; i < 3; ++i) {
        if (!analyticNodePoint(srf, node, P[i]))
            return false;
        node = direction == 0 ? node->unext : node->vnext;
    }
    double A[3], B[3], C[3];
    ag_V_AmB(P[1], P[0], A, 3);
    ag_V_AmB(P[2], P[0], B, 3);
    ag_V_AxB(A, B, C);
    return ag_V_unit_eps(C, N, 3, AG_tol_dist) == 1;
}

// The reference direction: (point - centre) without its axis component, unit with AG_tol_dist.
bool analyticRef(const ag_surface* srf, const ag_snode* node, const double* centre, const double* axis, double* ref)
{
    double P[3], D[3], R[3];
    if (!analyticNodePoint(srf, node, P))
        return false;
    ag_V_AmB(P, centre, D, 3);
    analyticPerp(D, axis, R);
    return ag_V_unit_eps(R, ref, 3, AG_tol_dist) == 1;
}

// The row and column the sphere and revolution recognisers view, by the singular edges: with a
// collapsed v edge the row above node0 and node0's column (code 1), else with a collapsed u edge
// node0's row and the column right of node0 (code 2), otherwise node0's row and column (code 0).
int analyticPoleViews(const ag_surface* srf, ag_snode** row, ag_snode** column)
{
    ag_snode* n0 = srf->node0;
    *row = *column = n0;
    if (srf->polev > 0) {
        *row = n0->vnext;
        return 1;
    }
    if (srf->poleu > 0) {
        *column = n0->unext;
        return 2;
    }
    return 0;
}

// The declared type's kind and record size; false for a type without a record.
bool analyticKind(int stype, int* kind, int* size)
{
    switch (stype) {
    case AG_PLANE:
    case AG_PLNQUAD:
        *kind = AG_SUB_STR_PRO_PLN;
        *size = sizeof(ag_pro_pln);
        return true;
    case AG_CYLINDER:
        *kind = AG_SUB_STR_PRO_CYL;
        *size = sizeof(ag_pro_cyl);
        return true;
    case AG_CONE:
        *kind = AG_SUB_STR_PRO_CNE;
        *size = sizeof(ag_pro_cne);
        return true;
    case AG_SPHERE:
        *kind = AG_SUB_STR_PRO_SPH;
        *size = sizeof(ag_pro_sph);
        return true;
    case AG_TORUS:
        *kind = AG_SUB_STR_PRO_TOR;
        *size = sizeof(ag_pro_tor);
        return true;
    case AG_SRF_REV:
        *kind = AG_SUB_STR_PRO_SRV;
        *size = sizeof(ag_pro_srv);
        return true;
    default:
        return false;
    }
}

// Runs the recogniser of the declared type on a record of its kind.
int analyticRecognise(ag_surface* srf, void* record)
{
    switch (srf->stype) {
    case AG_PLANE:
    case AG_PLNQUAD:
        return ag_set_pro_pln(srf, static_cast<ag_pro_pln*>(record));
    case AG_CYLINDER:
        return ag_set_pro_cyl(srf, static_cast<ag_pro_cyl*>(record));
    case AG_CONE:
        return ag_set_pro_cne(srf, static_cast<ag_pro_cne*>(record));
    case AG_SPHERE:
        return ag_set_pro_sph(srf, static_cast<ag_pro_sph*>(record));
    case AG_TORUS:
        return ag_set_pro_tor(srf, static_cast<ag_pro_tor*>(record));
    case AG_SRF_REV:
        return ag_set_pro_srv(srf, static_cast<ag_pro_srv*>(record));
    default:
        return 0;
    }
}

// The cached record of the declared type, made and attached when missing; null when the type has
// none or the declaration does not hold.
void* analyticCached(ag_surface* srf)
{
    int kind = 0, size = 0;
    if (!srf || !analyticKind(srf->stype, &kind, &size))
        return nullptr;
    if (void* cached = ag_sub_str_get(&srf->sub_str, kind)) {
        if (kind == AG_SUB_STR_PRO_SRV) {
            // A change between real and homogeneous points keeps the surface and its record but
            // not the views' reading of the points.
            auto* srv = static_cast<ag_pro_srv*>(cached);
            srv->uview.bs.rat = srv->vview.bs.rat = analyticViewRat(srf);
        }
        return cached;
    }
    void* record = ag_al_mem(static_cast<std::size_t>(size));
    if (!record)
        return nullptr;
    std::memset(record, 0, static_cast<std::size_t>(size));
    if (analyticRecognise(srf, record) == 1 && ag_sub_str_add(&srf->sub_str, record, kind, size, 2) == 1)
        return record;
    if (kind == AG_SUB_STR_PRO_SRV) {
        auto* srv = static_cast<ag_pro_srv*>(record);
        ag_db_pro_srv(&srv);
    } else {
        ag_dal_mem(&record, static_cast<std::size_t>(size));
    }
    return nullptr;
}

} // namespace

// ---- Views ----

int ag_pro_view_count(const ag_surface* srf, int direction)
{
    if (!srf || !srf->node0)
        return 0;
    // Every row (column) has the nodes of node0's.
    const ag_snode* p = srf->node0;
    int count = 1;
    if (direction == 0) {
        for (const ag_snode* q = p->uprev; q; q = q->uprev)
            ++count;
        for (const ag_snode* q = p->unext; q; q = q->unext)
            ++count;
    } else {
        for (const ag_snode* q = p->vprev; q; q = q->vprev)
            ++count;
        for (const ag_snode* q = p->vnext; q; q = q->vnext)
            ++count;
    }
    return count;
}

int ag_pro_row_crv(ag_surface* srf, ag_snode* node, int direction, ag_cnode* nodes, int count, ag_pro_view* view)
{
    if (!srf || !node || !nodes || !view || srf->dim != 3)
        return 0;
    const bool alongU = direction == 0;
    const int m = alongU ? srf->mu : srf->mv;
    const int n = alongU ? srf->nu : srf->nv;
    ag_snode* start = node;
    while (alongU ? start->uprev : start->vprev)
        start = alongU ? start->uprev : start->vprev;
    int length = 0;
    for (ag_snode* p = start; p; p = alongU ? p->unext : p->vnext) {
        if (length == count || !(alongU ? p->u : p->v))
            return 0;
        ++length;
    }
    // The chain of a spline of degree m with n spans; node0 m - 1 nodes in from the start.
    if (length != n + 2 * m - 1)
        return 0;
    int i = 0;
    for (ag_snode* p = start; p; p = alongU ? p->unext : p->vnext, ++i)
        nodes[i] = ag_cnode{i + 1 < length ? &nodes[i + 1] : nullptr, i > 0 ? &nodes[i - 1] : nullptr, p->Pw,
                            alongU ? p->u : p->v};
    *view = ag_pro_view{};
    view->nodes = nodes;
    view->count = count;
    ag_spline& bs = view->bs;
    bs.type = AG_SPLINE_ID;
    bs.next = &bs;
    bs.prev = &bs;
    bs.ctype = AG_CIRCLE;
    bs.dim = 3;
    bs.m = m;
    bs.n = n;
    bs.rat = analyticViewRat(srf);
    bs.form = alongU ? srf->formu : srf->formv;
    bs.node0 = &nodes[m - 1];
    bs.noden = &nodes[m - 1 + n];
    bs.node = bs.node0;
    view->box.min = view->box_min;
    view->box.max = view->box_max;
    bs.box = &view->box;
    bs.sub_str = nullptr;
    ag_boxdel(analyticOb(&bs));
    ag_box(analyticOb(&bs));
    return 1;
}

// ---- Recognisers ----

int ag_set_pro_pln(ag_surface* srf, ag_pro_pln* pro)
{
    if (!srf || !pro || srf->dim != 3 || !ag_q_pln(srf))
        return 0;
    pro->srf = srf;
    pro->one = 1;
    // Planar within AG_tol_dist about the tangent plane at the middle of the domain.
    if (!ag_q_srf_plnr(srf, AG_tol_dist, pro->P, pro->N))
        return 0;
    pro->prll = ag_q_pln_prll(srf);
    const ag_snode* n0 = srf->node0;
    const ag_snode* n10 = n0->unext;
    const ag_snode* n01 = n0->vnext;
    const ag_snode* n11 = n10 ? n10->vnext : nullptr;
    double P00[3], P10[3], P01[3], P11[3];
    if (!analyticNodePoint(srf, n0, P00) || !analyticNodePoint(srf, n10, P10) || !analyticNodePoint(srf, n01, P01) ||
        !analyticNodePoint(srf, n11, P11))
        return 0;
    if (srf->stype == AG_PLNQUAD) {
        ag_V_zero(pro->du, 3);
        ag_V_zero(pro->dv, 3);
        pro->dudu = pro->dvdv = pro->dudv = pro->det = 0.0;
        return analyticMid(srf, pro->P, pro->N) ? 1 : 0;
    }
    if (srf->stype != AG_PLANE)
        return 0;
    ag_V_AmB(P10, P00, pro->du, 3);
    ag_V_AmB(P01, P00, pro->dv, 3);
    double L = std::max(ag_v_len(pro->du, 3), ag_v_len(pro->dv, 3));
    if (L < AG_tol_mach10)
        return 0;
    double U[3], V[3], N[3];
    ag_V_aA(1.0 / L, pro->du, U, 3);
    ag_V_aA(1.0 / L, pro->dv, V, 3);
    ag_V_AxB(U, V, N);
    if (ag_v_len(N, 3) <= AG_tol_dist) {
        // P00 where two collinear edges meet: the opposite corner's edges.
        ag_V_AmB(P11, P01, pro->du, 3);
        ag_V_AmB(P11, P10, pro->dv, 3);
        L = std::max(ag_v_len(pro->du, 3), ag_v_len(pro->dv, 3));
        if (L < AG_tol_mach10)
            return 0;
        ag_V_aA(1.0 / L, pro->du, U, 3);
        ag_V_aA(1.0 / L, pro->dv, V, 3);
        ag_V_AxB(U, V, N);
        if (ag_V_unit_eps(N, pro->N, 3, AG_tol_dist) != 1)
            return 0;
    } else {
        ag_V_unit_eps(N, pro->N, 3, 0.0);
    }
    ag_V_copy(P00, pro->P, 3);
    pro->dudu = ag_v_dot(pro->du, pro->du, 3);
    pro->dvdv = ag_v_dot(pro->dv, pro->dv, 3);
    pro->dudv = ag_v_dot(pro->du, pro->dv, 3);
    pro->det = pro->dudv * pro->dudv - pro->dudu * pro->dvdv;
    return 1;
}

int ag_set_pro_cyl(ag_surface* srf, ag_pro_cyl* pro)
{
    if (!srf || !pro || srf->stype != AG_CYLINDER || srf->dim != 3 || !srf->node0)
        return 0;
    pro->srf = srf;
    ag_snode* n0 = srf->node0;
    const bool circlesInV = srf->mu == 1;
    pro->dir = circlesInV ? 1 : 2;
    const ag_snode* end = circlesInV ? n0->unext : n0->vnext;
    AnalyticView circle;
    if (!circle.make(srf, n0, circlesInV ? 1 : 0))
        return 0;
    double normal[3];
    if (!analyticLoopCircle(&circle.view, pro->sp, &pro->nsp, pro->C0, &pro->r, normal, true))
        return 0;
    double P0[3], P1[3], A[3];
    if (!analyticNodePoint(srf, n0, P0) || !analyticNodePoint(srf, end, P1))
        return 0;
    ag_V_AmB(P1, P0, A, 3);
    pro->h = ag_v_len(A, 3);
    if (pro->h <= 0.0)
        return 0;
    ag_V_ApB(pro->C0, A, pro->C1, 3);
    ag_V_aA(1.0 / pro->h, A, pro->axis, 3);
    const double d = 0.1 * AG_tol_dist;
    double N[3], radial[3];
    if (!analyticAxialMid(srf, pro->C0, pro->axis, pro->h, d, radial, N) ||
        std::fabs(ag_v_len(radial, 3) - pro->r) > d)
        return 0;
    pro->orient = analyticSign(ag_v_dot(radial, N, 3), pro->r, d);
    return pro->orient != 0 ? 1 : 0;
}

int ag_set_pro_cne(ag_surface* srf, ag_pro_cne* pro)
{
    if (!srf || !pro || srf->stype != AG_CONE || srf->dim != 3 || !srf->node0)
        return 0;
    pro->srf = srf;
    ag_snode* n0 = srf->node0;
    const bool circlesInV = srf->mu == 1;
    const int direction = circlesInV ? 1 : 0;
    ag_snode* far = circlesInV ? n0->unext : n0->vnext;
    pro->code = circlesInV ? 3 : 0;
    AnalyticView near, other;
    if (!far || !near.make(srf, n0, direction) || !other.make(srf, far, direction))
        return 0;
    auto size = [](const ag_pro_view& v) {
        const double ex = std::max(0.0, v.box_max[0] - v.box_min[0]);
        return std::max(ex, std::max(v.box_max[1] - v.box_min[1], v.box_max[2] - v.box_min[2]));
    };
    const bool nearLarger = size(near.view) > size(other.view);
    ag_pro_view* large = nearLarger ? &near.view : &other.view;
    ag_pro_view* small = nearLarger ? &other.view : &near.view;
    double Clarge[3], Csmall[3], rlarge = 0.0, rsmall = 0.0, normal[3];
    if (!analyticLoopCircle(large, pro->sp, &pro->nsp, Clarge, &rlarge, normal, true))
        return 0;
    // The smaller end: a point when its edge is singular (1 the node0 end, 2 the far end).
    const int pole = circlesInV ? srf->poleu : srf->polev;
    const int endCode = nearLarger ? 2 : 1;
    if (pole == endCode || pole == 3) {
        if (!small->bs.node0 || !small->bs.node0->Pw)
            return 0;
        analyticPoint(srf, small->bs.node0->Pw, Csmall);
        rsmall = 0.0;
    } else if (!analyticCircle(small, nullptr, Csmall, &rsmall, normal)) {
        return 0;
    }
    // C0 the node0 end, C1 the far end.
    ag_V_copy(nearLarger ? Clarge : Csmall, pro->C0, 3);
    ag_V_copy(nearLarger ? Csmall : Clarge, pro->C1, 3);
    pro->r0 = nearLarger ? rlarge : rsmall;
    pro->r1 = nearLarger ? rsmall : rlarge;
    double A[3];
    ag_V_AmB(pro->C1, pro->C0, A, 3);
    pro->h = ag_v_len(A, 3);
    if (pro->h < AG_tol_dist)
        return 0;
    ag_V_aA(1.0 / pro->h, A, pro->axis, 3);
    if (pro->r0 > pro->r1) {
        ag_V_swap(pro->C0, pro->C1, 3);
        std::swap(pro->r0, pro->r1);
        ag_V_neg(pro->axis, pro->axis, 3);
        pro->code = pro->code == 0 ? 2 : 1;
    }
    if (pro->r1 - pro->r0 < AG_tol_mach10)
        return 0;
    const double t = AG_tol_dist;
    double N[3], radial[3];
    if (!analyticAxialMid(srf, pro->C0, pro->axis, pro->h, t, radial, N))
        return 0;
    const double slope = (pro->r1 - pro->r0) / pro->h;
    const double E = 0.5 * (pro->r0 + pro->r1) / std::sqrt(slope * slope + 1.0);
    pro->orient = analyticSign(ag_v_dot(radial, N, 3), E, t);
    return pro->orient != 0 ? 1 : 0;
}

int ag_set_pro_sph(ag_surface* srf, ag_pro_sph* pro)
{
    if (!srf || !pro || srf->stype != AG_SPHERE || srf->dim != 3 || !srf->node0)
        return 0;
    pro->srf = srf;
    ag_snode* n0 = srf->node0;
    ag_snode *rowNode = nullptr, *columnNode = nullptr;
    pro->dir = analyticPoleViews(srf, &rowNode, &columnNode);
    AnalyticView uview, vview;
    if (!rowNode || !columnNode || !uview.make(srf, rowNode, 0) || !vview.make(srf, columnNode, 1))
        return 0;
    double Nu[3], Nv[3];
    if (!analyticLoopCircle(&uview.view, pro->spu, &pro->nspu, pro->Cu, &pro->ru, Nu, true))
        return 0;
    if (!analyticLoopCircle(&vview.view, pro->spv, &pro->nspv, pro->Cv, &pro->rv, Nv, true))
        return 0;
    if (pro->dir == 0) {
        AnalyticView above;
        if (!n0->vnext || !above.make(srf, n0->vnext, 0))
            return 0;
        pro->dir = analyticFirstType(&above.view) == AG_CIRCLE ? 1 : 2;
    }
    const ag_snode* refNode = nullptr;
    if (pro->dir == 1) {
        ag_V_copy(pro->Cv, pro->C, 3);
        ag_V_copy(Nu, pro->axis, 3);
        pro->r = pro->rv;
        refNode = n0->vnext;
    } else {
        ag_V_copy(pro->Cu, pro->C, 3);
        ag_V_copy(Nv, pro->axis, 3);
        pro->r = pro->ru;
        refNode = n0->unext;
    }
    if (!analyticRef(srf, refNode, pro->C, pro->axis, pro->ref))
        return 0;
    pro->orient = analyticRoundMid(srf, pro->C, pro->r, AG_tol_dist, nullptr);
    return pro->orient != 0 ? 1 : 0;
}

int ag_set_pro_tor(ag_surface* srf, ag_pro_tor* pro)
{
    if (!srf || !pro || srf->stype != AG_TORUS || srf->dim != 3 || !srf->node0)
        return 0;
    pro->srf = srf;
    ag_snode* n0 = srf->node0;
    AnalyticView uview, vview;
    if (!uview.make(srf, n0, 0) || !vview.make(srf, n0, 1))
        return 0;
    double Nu[3], Nv[3];
    if (!analyticLoopCircle(&uview.view, pro->spu, &pro->nspu, pro->Cu, &pro->ru, Nu, true))
        return 0;
    if (!analyticLoopCircle(&vview.view, pro->spv, &pro->nspv, pro->Cv, &pro->rv, Nv, true))
        return 0;
    AnalyticView above;
    if (!n0->vnext || !above.make(srf, n0->vnext, 0))
        return 0;
    pro->dir = analyticFirstType(&above.view) == AG_CIRCLE ? 1 : 2;
    // Code 1: the u circles run about the axis and the v circle is the tube; code 2 the other way.
    const double* Caxis = pro->dir == 1 ? pro->Cu : pro->Cv;
    const double* Ctube = pro->dir == 1 ? pro->Cv : pro->Cu;
    ag_V_copy(pro->dir == 1 ? Nu : Nv, pro->axis, 3);
    pro->r = pro->dir == 1 ? pro->rv : pro->ru;
    double D[3], ref[3];
    ag_V_AmB(Ctube, Caxis, D, 3);
    ag_V_ApbB(Caxis, ag_v_dot(D, pro->axis, 3), pro->axis, pro->C, 3);
    ag_V_AmB(Ctube, pro->C, ref, 3);
    pro->R = ag_v_len(ref, 3);
    if (pro->R < AG_tol_dist)
        return 0;
    ag_V_aA(1.0 / pro->R, ref, pro->ref, 3);
    pro->orient = analyticRoundMid(srf, nullptr, pro->r, AG_tol_dist, pro);
    return pro->orient != 0 ? 1 : 0;
}

namespace {

// The revolution recogniser on a record whose views own fresh arrays.
int analyticRevolution(ag_surface* srf, ag_pro_srv* pro)
{
    ag_snode* n0 = srf->node0;
    ag_snode *rowNode = nullptr, *columnNode = nullptr;
    int code = analyticPoleViews(srf, &rowNode, &columnNode);
    if (!rowNode || !columnNode)
        return 0;
    const int nu = ag_pro_view_count(srf, 0), nv = ag_pro_view_count(srf, 1);
    if (nu < 1 || nv < 1)
        return 0;
    auto* unodes = static_cast<ag_cnode*>(ag_al_mem(sizeof(ag_cnode) * static_cast<std::size_t>(nu)));
    auto* vnodes = static_cast<ag_cnode*>(ag_al_mem(sizeof(ag_cnode) * static_cast<std::size_t>(nv)));
    pro->uview = ag_pro_view{};
    pro->vview = ag_pro_view{};
    pro->uview.nodes = unodes;
    pro->uview.count = nu;
    pro->vview.nodes = vnodes;
    pro->vview.count = nv;
    if (!unodes || !vnodes || !ag_pro_row_crv(srf, rowNode, 0, unodes, nu, &pro->uview) ||
        !ag_pro_row_crv(srf, columnNode, 1, vnodes, nv, &pro->vview))
        return 0;
    if (analyticFirstType(&pro->uview) != AG_CIRCLE)
        code = 2;
    if (analyticFirstType(&pro->vview) == AG_CIRCLE) {
        if (code == 0) {
            // Both families are circles: the one whose planes agree is the family of revolution.
            double R0[3], R1[3], C0[3], C1[3];
            if (!n0->vnext || !n0->unext || !analyticNormal3(srf, n0, 0, R0) ||
                !analyticNormal3(srf, n0->vnext, 0, R1) || !analyticNormal3(srf, n0, 1, C0) ||
                !analyticNormal3(srf, n0->unext, 1, C1))
                return 0;
            code = ag_v_dist2(R0, R1, 3) < ag_v_dist2(C0, C1, 3) ? 1 : 2;
        }
    } else {
        code = 1;
    }
    pro->dir = code;
    ag_pro_view* circle = code == 1 ? &pro->uview : &pro->vview;
    if (!analyticLoopCircle(circle, pro->sp, &pro->nsp, pro->C, &pro->r, pro->axis, false))
        return 0;
    pro->uview.bs.node = pro->uview.bs.node0;
    pro->vview.bs.node = pro->vview.bs.node0;
    return analyticRef(srf, code == 1 ? n0->vnext : n0->unext, pro->C, pro->axis, pro->ref) ? 1 : 0;
}

} // namespace

int ag_set_pro_srv(ag_surface* srf, ag_pro_srv* pro)
{
    if (!srf || !pro || srf->stype != AG_SRF_REV || srf->dim != 3 || !srf->node0)
        return 0;
    pro->srf = srf;
    if (analyticRevolution(srf, pro) == 1)
        return 1;
    ag_pro_srv_clr(pro);
    return 0;
}

void ag_pro_srv_clr(ag_pro_srv* pro)
{
    if (!pro)
        return;
    for (ag_pro_view* view : {&pro->uview, &pro->vview}) {
        if (view->nodes)
            ag_dal(view->nodes, sizeof(ag_cnode) * static_cast<std::size_t>(view->count > 0 ? view->count : 0));
        *view = ag_pro_view{};
    }
    for (ag_conic_sp& sp : pro->sp) {
        sp.bs = nullptr;
        sp.node = nullptr;
    }
}

void ag_db_pro_srv(ag_pro_srv** pro)
{
    if (!pro || !*pro)
        return;
    ag_pro_srv_clr(*pro);
    ag_dal(*pro, sizeof(ag_pro_srv));
}

// ---- Types and cached records ----

int ag_get_srf_type(ag_surface* srf)
{
    if (!srf || ag_q_srf_prc(srf))
        return 0;
    int kind = 0, size = 0;
    if (!analyticKind(srf->stype, &kind, &size))
        return srf->stype;
    return analyticCached(srf) ? srf->stype : 0;
}

void* ag_get_srf_pro(ag_surface* srf, int* err)
{
    if (err)
        *err = 0;
    return analyticCached(srf);
}

int ag_pro_srf(ag_surface* srf, ag_pro_any* out)
{
    if (!srf || !out)
        return 0;
    out->type = srf->stype;
    int kind = 0, size = 0;
    if (!analyticKind(srf->stype, &kind, &size))
        return 0;
    std::memset(static_cast<void*>(&out->pln), 0, static_cast<std::size_t>(size));
    return analyticRecognise(srf, &out->pln);
}
