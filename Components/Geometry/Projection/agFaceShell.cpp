// Face and shell operations: continuity classes, shells and faces built around their parts,
// flipped, transposed and re-parameterised faces, and deep copies.

#include "Projection/agFaceShell.h"

#include "Projection/agSrfPointOn.h"
#include "Projection/agTedge.h"
#include "agBox.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agShellQuery.h"
#include "agSpaTree.h"
#include "agSplineEval.h"
#include "agSurface.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Counts the surface normals asked for while classifying edges. It is raised before the
// evaluation, so attempts that fail are counted too.
long ag__gcon_normals = 0;

namespace {

// Calls visit(te) for every tedge of every boundary of the face, in order; a boundary without
// tedges or a broken ring ends the walk.
template <class Visit>
void faceShellEachTe(AG_FACE* face, Visit visit)
{
    if (!face || !face->ob)
        return;
    AG_BOUNDARY* bnd = face->ob;
    do {
        AG_TEDGE* te = bnd->te0;
        if (!te)
            return;
        do {
            // The successor is read before the visit, so visit may relink the tedge. The walk
            // order matters to the copies: two faces with the same loops yield their tedges in
            // matching positions.
            AG_TEDGE* next = te->next;
            visit(te);
            if (!next)
                return;
            te = next;
        } while (te != bnd->te0);
        bnd = bnd->next;
    } while (bnd && bnd != face->ob);
}

void faceShellSetGcon(AG_TEDGE* te, int gcon)
{
    te->gcon = gcon;
    if (te->twin)
        te->twin->gcon = gcon;
}

// The unit normal of the side's surface at the pedge end that belongs to the edge's start (end 0)
// or end (end 1). False when it cannot be evaluated.
bool faceShellEndNormal(AG_TEDGE* side, ag_surface* srf, int end, double* N)
{
    double uv[2], P[3];
    // The pedge of a reversed side starts where the edge ends, so the end is switched for revedge
    // 1. Both sides are thereby evaluated at the same end of the edge.
    const int which = end == 0 ? side->revedge : 1 - side->revedge;
    if (ag_q_crv_soe(side->pedge, which, uv) != 0)
        return false;
    ++ag__gcon_normals;
    return ag_eval_srf_0_n(uv[0], uv[1], srf, P, N) >= 0;
}

bool faceShellParallel(const double* A, const double* B)
{
    // The absolute value makes opposite normals count as parallel, since the two surfaces may be
    // oriented differently. Both vectors must have unit length for the bound to mean a cosine.
    return std::fabs(ag_v_dot(A, B, 3)) >= 1.0 - AG_tol_dist;
}

// The unit normal of the side's surface at the edge's middle point M (edge parameter t).
bool faceShellMidNormal(AG_TEDGE* side, ag_surface* srf, double t, const double* M, double* N, int* err)
{
    double uv[2] = {0.0, 0.0};
    bool placed = false;
    // A very tight edge is first located on the surface by its point alone. Otherwise, or when
    // that fails, the pedge gives the starting (u, v) and ag_te_srf_proj moves it towards M.
    if (side->e_tol < AG_tol_mach10)
        placed = ag_pt_on_srf(srf, M, &uv[0], &uv[1], AG_tol_dist, err) == 1;
    if (!placed) {
        // A reversed side carries its pedge over the negated edge domain: for an edge over 2 to 4,
        // t = 3 is looked up at -3. This holds as long as pedge and edge are kept on matching
        // domains.
        const double s = side->revedge == 1 ? -t : t;
        if (!side->pedge || ag_eval_crv_0(s, side->pedge, uv) < 0 || !ag_te_srf_proj(uv, M, srf))
            return false;
    }
    double P[3];
    ++ag__gcon_normals;
    return ag_eval_srf_0_n(uv[0], uv[1], srf, P, N) >= 0;
}

} // namespace

int ag_gcon_of_te(AG_TEDGE* te, int* err)
{
    if (!te)
        return -1;
    // A stored class is returned as it is, including -2; -1 means not known and leads to the
    // computation. Whoever changes a tedge's twin or geometry has to set it back to -1, or the old
    // answer stays.
    if (te->gcon != -1)
        return te->gcon;
    if (err)
        *err = 0;
    AG_TEDGE* tw = te->twin;
    if (!tw || tw == te) {
        te->gcon = -1;
        return -1;
    }
    ag_curve* edge = ag_edge_of_te(te);
    AG_FACE* faceA = ag_face_of_te(te);
    AG_FACE* faceB = ag_face_of_te(tw);
    if (!edge || !faceA || !faceB || !faceA->srf || !faceB->srf || !te->pedge || !tw->pedge || !edge->bs0 ||
        !edge->bs0->node0 || !edge->bs0->prev || !edge->bs0->prev->noden) {
        faceShellSetGcon(te, -1);
        return -1;
    }
    double NA[3], NB[3];
    // The ends are tested before the middle, and the first pair of normals that is not parallel
    // settles the result as 0. A result of 1 rests on three points, the two ends and the middle,
    // not on the whole edge.
    for (int end = 0; end < 2; ++end) {
        if (!faceShellEndNormal(te, faceA->srf, end, NA) || !faceShellEndNormal(tw, faceB->srf, end, NB)) {
            faceShellSetGcon(te, -1);
            return -1;
        }
        if (!faceShellParallel(NA, NB)) {
            faceShellSetGcon(te, 0);
            return 0;
        }
    }
    // The splines form a ring, so bs0->prev is the last one. The middle is taken between the
    // curve's first and last knots: 4 for an edge over 2 to 6.
    const double t = 0.5 * (*edge->bs0->node0->t + *edge->bs0->prev->noden->t);
    double M[3];
    if (ag_eval_crv_0(t, edge, M) < 0 || !faceShellMidNormal(te, faceA->srf, t, M, NA, err) ||
        !faceShellMidNormal(tw, faceB->srf, t, M, NB, err)) {
        faceShellSetGcon(te, -1);
        return -1;
    }
    const int gcon = faceShellParallel(NA, NB) ? 1 : 0;
    faceShellSetGcon(te, gcon);
    return gcon;
}

void ag_reset_face_gcon(AG_FACE* face, int mode)
{
    faceShellEachTe(face, [mode](AG_TEDGE* te) {
        // Mode 2 clears the face's own tedges but spares those marked -2, mode 1 clears the
        // twinless ones, and any other mode clears all of them together with their twins in
        // neighbouring faces.
        if (mode == 2) {
            if (te->gcon != -2)
                te->gcon = -1;
        } else if (mode == 1) {
            if (!te->twin)
                te->gcon = -1;
        } else {
            faceShellSetGcon(te, -1);
        }
    });
}

int ag_te_srf_proj(double* uv, const double* M, ag_surface* srf)
{
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    if (!uv || !M || !srf || !ag__srf_domain(srf, &u0, &u1, &v0, &v1))
        return 0;
    const bool power = srf->stype == AG_POWER || srf->stype == AG_POWER01;
    ag_spts1 grid;
    ag_spoint* g = ag_init_spts1(&grid);
    // Each round projects M onto the tangent plane at the present point, turns the offset into a
    // step in u and v and clamps the result to the domain. uv is both start and result, and it
    // stays changed even when 0 is returned.
    for (int it = 0; it < 17; ++it) {
        if (power) {
            ag_eval_bipow(uv[0], uv[1], 1, 1, srf, g);
        } else if (ag_eval_srf_1(uv[0], uv[1], srf, grid.P, grid.Pu, grid.Pv) < 0) {
            return 0;
        }
        double N[3];
        ag_V_AxB(grid.Pu, grid.Pv, N);
        const double nn = ag_v_dot(N, N, 3);
        // Where the partial derivatives vanish or run parallel there is no usable tangent plane,
        // and the division by nn below would fail.
        if (nn < AG_tol_machsqrt)
            return 0;
        double Q[3];
        // Q is M less its part along N. With P at the origin, N = (0, 0, 2) and M = (1, 1, 3) the
        // factor is -6 / 4, and Q = (1, 1, 0).
        ag_V_ApbB(M, -ag_v_difdot(M, grid.P, N, 3) / nn, N, Q, 3);
        double duv[2];
        if (!ag_tanpl_duv(Q, grid.P, grid.Pu, grid.Pv, duv))
            return 0;
        uv[0] = std::clamp(uv[0] + duv[0], u0, u1);
        uv[1] = std::clamp(uv[1] + duv[1], v0, v1);
        // Success means the last offset was within a hundredth of AG_tol_dist, the tolerance being
        // squared. It does not say that M lies on the surface. A point whose foot falls well
        // outside the domain keeps being clamped and ends with 0 after 17 rounds.
        if (ag_q_dist2(Q, grid.P, 1e-4 * AG_tol_dist2, 3))
            return 1;
    }
    return 0;
}

// ---- Shells and faces built, flipped and transposed.

AG_SHELL* ag_sh_face(AG_FACE* face0)
{
    if (!face0)
        return nullptr;
    AG_SHELL* shell = ag_bld_sh(nullptr, nullptr, nullptr, 0, face0);
    ag_sh_set_outer(shell);
    return shell;
}

AG_SHELL* ag_sh_flipnrm(AG_SHELL* shell)
{
    if (!shell || !shell->face0)
        return shell;
    AG_FACE* face = shell->face0;
    do {
        // All faces are flipped together, so the flipnorm relation between neighbours, and with it
        // the revedge of their tedges, stays valid.
        face->flipnorm = face->flipnorm ? 0 : 1;
        face = face->next;
    } while (face && face != shell->face0);
    shell->outer = -shell->outer;
    return shell;
}

AG_FACE* ag_face_srf(ag_surface* srf)
{
    if (!srf || !srf->node0 || !srf->noden)
        return nullptr;
    // A direction that fails its test is reworked in place between its first and last knots, so
    // the caller's surface may change. This comes before the boundary is built, which then sees
    // the final surface.
    if (!ag_q_srf_mek_u(srf)) {
        ag_srf_knmeu(*srf->node0->u, *srf->noden->u, srf);
        if (srf->formu == 2)
            srf->formu = 1;
    }
    if (!ag_q_srf_mek_v(srf)) {
        ag_srf_knmev(*srf->node0->v, *srf->noden->v, srf);
        if (srf->formv == 2)
            srf->formv = 1;
    }
    AG_BOUNDARY* bnd = ag_bld_srf_bnd(srf, 1);
    if (!bnd)
        return nullptr;
    return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
}

namespace {

void faceShellSwapBox(ag_mmbox* box)
{
    if (!ag_q_box_valid(box))
        return;
    std::swap(box->min[0], box->min[1]);
    std::swap(box->max[0], box->max[1]);
}

// The (u, v) of every control point of the pedge swapped, and of every valid box.
void faceShellSwapPedge(ag_curve* pedge)
{
    if (!pedge)
        return;
    ag_spline* bs = pedge->bs0;
    for (int i = 0; bs && i < pedge->nbs; ++i, bs = bs->next) {
        // The node chain is longer than the list of control points, so the walk stops after m + n
        // of them. A weight, if present, stays where it is.
        int points = bs->m + bs->n;
        for (ag_cnode* node = bs->node0; node && points > 0; node = node->next, --points)
            if (node->Pw)
                std::swap(node->Pw[0], node->Pw[1]);
        faceShellSwapBox(bs->box);
    }
    faceShellSwapBox(pedge->box);
}

// Reverses the ring of the boundary: the old last tedge first, next and prev swapped.
void faceShellReverseLoop(AG_BOUNDARY* bnd)
{
    AG_TEDGE* first = bnd->te0;
    if (!first || !first->prev)
        return;
    AG_TEDGE* te = first;
    do {
        // next is saved before the swap, because afterwards te->next leads backwards. The loop a,
        // b, c becomes c, b, a with c as te0.
        AG_TEDGE* next = te->next;
        std::swap(te->next, te->prev);
        te = next;
    } while (te && te != first);
    bnd->te0 = first->next; // the old prev
}

// Shifts the pedge to start at 0 (revedge 0) or end at 0 (revedge 1).
void faceShellPedgeToZero(AG_TEDGE* te)
{
    ag_curve* pedge = te->pedge;
    double d[2];
    if (!pedge || ag_dom_def_crv(pedge, d) != 0)
        return;
    // A pedge over 2 to 5 moves to 0 to 3, or to -3 to 0 for revedge 1. Both match an edge over 0
    // to 3, the reversed one through the negated parameter.
    if (te->revedge == 1) {
        if (d[1] != 0.0)
            ag_crv_re_par(d[0] - d[1], pedge);
    } else if (d[0] != 0.0) {
        ag_crv_re_par(0.0, pedge);
    }
}

} // namespace

void ag_face_trns(AG_FACE* face)
{
    if (!face)
        return;
    ag_srf_trns(face->srf);
    if (AG_BOUNDARY* bnd = face->ob) {
        do {
            // Exchanging u and v mirrors the parameter plane, which would turn the loops the other
            // way round. Reversing both the order of the tedges and the direction of their pedges
            // restores the sense.
            faceShellReverseLoop(bnd);
            if (AG_TEDGE* te = bnd->te0) {
                do {
                    if (ag_edge_of_te(te)) {
                        // The 3-D edge is left alone, since a twin may share it; only the pedge is
                        // turned and revedge switched to record it. A tedge without an edge has no
                        // such relation to keep.
                        ag_crv_rev_dir(te->pedge);
                        te->revedge = te->revedge ? 0 : 1;
                    } else {
                        ag_crv_dir_rev(te->pedge);
                    }
                    faceShellSwapPedge(te->pedge);
                    te = te->next;
                } while (te && te != bnd->te0);
            }
            faceShellSwapBox(bnd->box);
            bnd = bnd->next;
        } while (bnd && bnd != face->ob);
    }
    // The stored classes are cleared on both sides of each edge, and the pedges are then put back
    // on domains that match their edges.
    ag_reset_face_gcon(face, 0);
    int unread = 0;
    ag_face_re_par(face, &unread);
}

void ag_face_re_par(AG_FACE* face, int* err)
{
    int status = 0;
    ag_set_face_mono(face, &status);
    if (err)
        *err = status;
    if (status != 0)
        return;
    faceShellEachTe(face, [](AG_TEDGE* te) {
        ag_curve* edge = ag_edge_of_te(te);
        if (!edge)
            return;
        // An edge shared with a twin is not reversed here, because the twin's revedge would then
        // be wrong. A twinless tedge ends with its edge running its own way.
        if (te->revedge == 1 && !te->twin) {
            ag_crv_rev_dir(edge);
            te->revedge = 0;
        }
        double d[2];
        if (ag_dom_def_crv(edge, d) == 0 && d[0] != 0.0)
            ag_crv_re_par(0.0, edge);
        // Moving a shared edge to start at 0 affects both tedges, so the twin's pedge is shifted
        // too, even when it belongs to another face.
        faceShellPedgeToZero(te);
        if (te->twin)
            faceShellPedgeToZero(te->twin);
    });
}

// ---- Copies.

namespace {

ag_mmbox* faceShellBoxCopy(const ag_mmbox* box, int dim)
{
    if (!ag_q_box_valid(box))
        return nullptr;
    ag_mmbox* copy = ag_bld_mmbox(dim);
    if (copy)
        ag_box_copy(box, copy, dim);
    return copy;
}

// Appends element to the ring from *first (its first when empty).
template <class Record>
void faceShellAppend(Record*& first, Record* element)
{
    if (!first) {
        first = element;
        element->next = element->prev = element;
        return;
    }
    // The new element goes in before first, which is the end of the ring, so copies keep the order
    // of their sources.
    element->next = first;
    element->prev = first->prev;
    first->prev->next = element;
    first->prev = element;
}

// Every tedge of the face in loop order, boundary by boundary (a broken ring ends the walk).
std::vector<AG_TEDGE*> faceShellTedges(AG_FACE* face)
{
    std::vector<AG_TEDGE*> all;
    faceShellEachTe(face, [&all](AG_TEDGE* te) { all.push_back(te); });
    return all;
}

// Frees a loop of tedges built by the copy (a ring, or a null-ended chain).
void faceShellDropLoop(AG_TEDGE*& first)
{
    if (!first)
        return;
    // The ring is opened so that the loop below ends at null. Each tedge is then made a ring of
    // its own and stripped of its twin before the delete, which leaves it no link to a neighbour
    // already freed.
    if (first->prev)
        first->prev->next = nullptr;
    for (AG_TEDGE* te = first; te;) {
        AG_TEDGE* next = te->next;
        te->next = te->prev = te;
        te->twin = nullptr;
        ag_ob* o = reinterpret_cast<ag_ob*>(te);
        (void)ag_delete(&o);
        te = next;
    }
    first = nullptr;
}

AG_TEDGE* faceShellCopyLoop(AG_BOUNDARY* bnd, AG_FACE* face, int edges)
{
    AG_TEDGE* first = nullptr;
    AG_TEDGE* te = bnd->te0;
    if (!te)
        return nullptr;
    do {
        ag_curve* source = te->edge;
        // A tedge without its own edge normally reads it from its twin. With edges set and the
        // twin in another face, that edge is copied, as the partner will not be part of the copy.
        // For a twin in the same face it stays null, and pairing the copies restores the access.
        if (!source && edges && te->twin && ag_face_of_te(te->twin) != face)
            source = te->twin->edge;
        ag_curve* edge = source ? ag_crv_copy(source, nullptr) : nullptr;
        ag_curve* pedge = te->pedge ? ag_crv_copy(te->pedge, nullptr) : nullptr;
        AG_TEDGE* copy = (source && !edge) || (te->pedge && !pedge)
                             ? nullptr
                             : ag_bld_te(nullptr, nullptr, nullptr, edge, te->e_tol, te->revedge, te->gcon, te->mono,
                                         pedge, te->pe_tol, nullptr);
        if (!copy) {
            ag_db_crv(&edge);
            ag_db_crv(&pedge);
            faceShellDropLoop(first);
            return nullptr;
        }
        faceShellAppend(first, copy);
        te = te->next;
    } while (te && te != bnd->te0);
    return first;
}

// Pairs the copies of twins: source[i]'s twin found among sources gives the partner of copies[i].
void faceShellPairTwins(const std::vector<AG_TEDGE*>& sources, const std::vector<AG_TEDGE*>& copies)
{
    // The two lists must run in parallel, copies[i] being the copy of sources[i]. A source whose
    // twin is not listed leaves its copy unpaired. The search is quadratic in the number of
    // tedges.
    for (size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
        AG_TEDGE* twin = sources[i]->twin;
        if (!twin || copies[i]->twin)
            continue;
        for (size_t j = 0; j < sources.size() && j < copies.size(); ++j)
            if (sources[j] == twin && j != i) {
                copies[i]->twin = copies[j];
                copies[j]->twin = copies[i];
                break;
            }
    }
}

} // namespace

AG_BOUNDARY* ag_bnd_list_copy(AG_BOUNDARY* first, AG_FACE* face, int edges)
{
    if (!first)
        return nullptr;
    // Twins are compared with the face that owns the source list, not with the face the copies are
    // made for.
    AG_FACE* sourceFace = first->owner;
    AG_BOUNDARY* copies = nullptr;
    AG_BOUNDARY* bnd = first;
    do {
        AG_TEDGE* loop = faceShellCopyLoop(bnd, sourceFace, edges);
        AG_BOUNDARY* copy = (bnd->te0 && !loop) ? nullptr
                                                : ag_bld_bnd(nullptr, nullptr, face, bnd->btype, loop);
        if (!copy) {
            faceShellDropLoop(loop);
            if (copies) {
                ag_ob* o = reinterpret_cast<ag_ob*>(copies);
                // The copies made so far are opened into a chain and deleted one at a time as
                // separate rings, so a failure leaves nothing built here behind.
                copies->prev->next = nullptr;
                for (AG_BOUNDARY* b = copies; b;) {
                    AG_BOUNDARY* next = b->next;
                    b->next = b->prev = b;
                    o = reinterpret_cast<ag_ob*>(b);
                    (void)ag_delete(&o);
                    b = next;
                }
            }
            return nullptr;
        }
        copy->box = faceShellBoxCopy(bnd->box, 2);
        faceShellAppend(copies, copy);
        bnd = bnd->next;
    } while (bnd && bnd != first);
    return copies;
}

namespace {

// The face copied (edges: ag_bnd_list_copy's flag), twins not yet paired.
AG_FACE* faceShellCopyFace(AG_FACE* face, int edges)
{
    ag_surface* srf = face->srf ? ag_srf_copy(face->srf, nullptr) : nullptr;
    if (face->srf && !srf)
        return nullptr;
    AG_FACE* copy = ag_bld_face(nullptr, nullptr, nullptr, srf, face->flipnorm, face->ftype, nullptr);
    if (!copy) {
        ag_ob* o = reinterpret_cast<ag_ob*>(srf);
        (void)ag_delete(&o);
        return nullptr;
    }
    if (face->ob) {
        copy->ob = ag_bnd_list_copy(face->ob, copy, edges);
        if (!copy->ob) {
            ag_ob* o = reinterpret_cast<ag_ob*>(copy);
            (void)ag_delete(&o);
            return nullptr;
        }
    }
    copy->box = faceShellBoxCopy(face->box, 3);
    return copy;
}

} // namespace

AG_FACE* ag_face_copy(AG_FACE* face, int edges)
{
    if (!face)
        return nullptr;
    AG_FACE* copy = faceShellCopyFace(face, edges);
    if (!copy)
        return nullptr;
    // Only the face's own tedges are searched: twins in other faces stay unpaired.
    faceShellPairTwins(faceShellTedges(face), faceShellTedges(copy));
    return copy;
}

AG_SHELL* ag_sh_copy(AG_SHELL* shell)
{
    if (!shell)
        return nullptr;
    AG_FACE* faces = nullptr;
    std::vector<AG_TEDGE*> sources, copies;
    bool failed = false;
    if (AG_FACE* face = shell->face0) {
        do {
            // Edges held by twins are not copied at this stage: most twins lie inside the shell,
            // and a second copy would break the sharing of one edge by two tedges.
            AG_FACE* copy = faceShellCopyFace(face, 0);
            if (!copy) {
                failed = true;
                break;
            }
            faceShellAppend(faces, copy);
            for (AG_TEDGE* te : faceShellTedges(face))
                sources.push_back(te);
            for (AG_TEDGE* te : faceShellTedges(copy))
                copies.push_back(te);
            face = face->next;
        } while (face && face != shell->face0);
    }
    AG_SHELL* copy = failed ? nullptr : ag_bld_sh(nullptr, nullptr, shell->owner, shell->outer, faces);
    if (!copy) {
        if (faces) {
            // No shell was built, so the faces are freed singly, each cut loose from its ring and
            // owner first.
            faces->prev->next = nullptr;
            for (AG_FACE* f = faces; f;) {
                AG_FACE* next = f->next;
                f->next = f->prev = f;
                f->owner = nullptr;
                ag_ob* o = reinterpret_cast<ag_ob*>(f);
                (void)ag_delete(&o);
                f = next;
            }
        }
        return nullptr;
    }
    // Pairing waits until all faces are copied, since a twin may lie in a face that comes later in
    // the ring.
    faceShellPairTwins(sources, copies);
    // A twin outside the shell: the copy takes a copy of its edge and stands alone.
    for (size_t i = 0; i < sources.size() && i < copies.size(); ++i) {
        AG_TEDGE* te = sources[i];
        if (!te->twin || copies[i]->twin)
            continue;
        if (!te->edge && te->twin->edge && !copies[i]->edge)
            copies[i]->edge = ag_crv_copy(te->twin->edge, nullptr);
        // The class described the joint with the partner outside the shell, which the copy does
        // not have.
        copies[i]->gcon = -1;
    }
    copy->box = faceShellBoxCopy(shell->box, 3);
    return copy;
}
