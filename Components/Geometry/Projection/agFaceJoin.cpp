// Joining faces along their common edges: two faces, a face into a shell, two shells.

#include "Projection/agFaceJoin.h"

#include "Projection/agFaceShell.h"
#include "agBox.h"
#include "agCurve.h"
#include "agCurveObjects.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agShellQuery.h"

#include <algorithm>
#include <vector>

namespace {

ag_ob* fjOb(void* p) { return static_cast<ag_ob*>(p); }

// 1 when the object's box and the corners min, max overlap within tol in all three coordinates.
bool fjBoxNear(ag_ob* object, const double* min, const double* max, double tol)
{
    // An object without an obtainable box counts as not near. The tolerance is applied once to the
    // gap: 0 to 1 and 1.005 to 2 are near for tol 0.01, since 1.005 does not exceed 1.01.
    double lo[3], hi[3];
    if (ag_box_get(object, lo, hi) != 0)
        return false;
    for (int i = 0; i < 3; ++i)
        if (lo[i] > max[i] + tol || min[i] > hi[i] + tol)
            return false;
    return true;
}

bool fjBoxesNear(ag_ob* a, ag_ob* b, double tol)
{
    double lo[3], hi[3];
    return ag_box_get(b, lo, hi) == 0 && fjBoxNear(a, lo, hi, tol);
}

void fjDelete(ag_curve*& curve)
{
    ag_ob* dead = fjOb(curve);
    if (dead)
        ag_delete(&dead);
    // Clearing the caller's pointer lets a cleanup loop pass over the same slot again without
    // deleting twice.
    curve = nullptr;
}

// The pieces of a tedge's edge and pedge copies cut at the interior entries of et and pt (n
// pieces); false (nothing left behind) when a cut gives no piece or the whole curve.
bool fjCutCopies(AG_TEDGE* te, int n, const double* et, const double* pt, ag_curve** edges, ag_curve** pedges)
{
    for (int k = 0; k < n; ++k)
        edges[k] = pedges[k] = nullptr;
    ag_curve* restE = ag_crv_copy(te->edge, nullptr);
    ag_curve* restP = ag_crv_copy(te->pedge, nullptr);
    bool ok = restE && restP;
    // Cutting runs from the back because ag_crv_div hands back the front part and leaves the rest
    // in the curve it was given. With n = 3 and et = 0, 2, 5, 9 the cut at 5 leaves 5 to 9 for
    // edges[2], the cut at 2 leaves 2 to 5 for edges[1], and 0 to 2 ends in edges[0]. The tedge
    // itself stays untouched, since the work is on copies.
    for (int k = n - 1; k >= 1 && ok; --k) {
        ag_curve* frontE = ag_crv_div(restE, et[k]);
        ag_curve* frontP = frontE && frontE != restE ? ag_crv_div(restP, pt[k]) : nullptr;
        if (!frontE || frontE == restE || !frontP || frontP == restP) {
            if (frontE && frontE != restE)
                fjDelete(frontE);
            if (frontP && frontP != restP)
                fjDelete(frontP);
            ok = false;
            break;
        }
        edges[k] = restE;
        pedges[k] = restP;
        restE = frontE;
        restP = frontP;
    }
    edges[0] = restE;
    pedges[0] = restP;
    if (!ok) {
        for (int k = 0; k < n; ++k) {
            fjDelete(edges[k]);
            fjDelete(pedges[k]);
        }
    }
    return ok;
}

// Puts the cut parts in place: the first stays in te, each later one becomes a new tedge after it.
// pieces[k] receives the tedge holding cut k.
void fjInstall(AG_TEDGE* te, int n, ag_curve** edges, ag_curve** pedges, AG_TEDGE** pieces)
{
    ag_ob* oldE = fjOb(te->edge);
    ag_ob* oldP = fjOb(te->pedge);
    ag_delete(&oldE);
    ag_delete(&oldP);
    AG_TEDGE* prev = nullptr;
    for (int k = 0; k < n; ++k) {
        double d[2];
        // The pedge piece is stretched linearly onto its edge piece's domain, so that one
        // parameter serves both. ag_gcon_of_te relies on this when it evaluates the pedge at the
        // edge's middle parameter.
        if (ag_domain(fjOb(edges[k]), d) >= 0)
            ag_crv_chv_ln(pedges[k], d[0], d[1]);
        if (k == 0) {
            te->edge = edges[0];
            te->pedge = pedges[0];
            te->revedge = 0;
            te->gcon = -1;
            pieces[0] = prev = te;
            continue;
        }
        // The new tedge goes between prev and its successor, so the pieces follow one another in
        // the loop in cutting order. It takes over the tolerances and flags of the piece before
        // it.
        AG_TEDGE* made = ag_bld_te(prev->next, prev, prev->owner, edges[k], prev->e_tol, prev->revedge, prev->gcon,
                                   prev->mono, pedges[k], prev->pe_tol, nullptr);
        if (!made) {
            // The rest of the stretch stays unjoined in the last piece made.
            fjDelete(edges[k]);
            fjDelete(pedges[k]);
            for (int r = k; r < n; ++r)
                pieces[r] = nullptr;
            return;
        }
        pieces[k] = prev = made;
    }
}

void fjRunWithTedge(AG_TEDGE* te)
{
    // After this the edge runs in the tedge's own direction, which fjInstall assumes when it sets
    // revedge to 0. It suits a twinless tedge, as the join loop ensures; a twin's revedge would no
    // longer fit the reversed curve.
    if (te->revedge == 1 && te->edge) {
        ag_crv_rev_dir(te->edge);
        te->revedge = 0;
    }
}

int fjStep(AG_FACE* a, AG_FACE* b, AG_TEDGE* ta, AG_TEDGE* tb, const int* counts, const int* pairs, const double* et,
           const double* pt, rma_split_hook split, int* user)
{
    fjRunWithTedge(ta);
    fjRunWithTedge(tb);
    // Two faces with equal flipnorm run along their common edge in opposite directions. The tedge
    // that gives up its edge therefore gets revedge 1 in that case and 0 otherwise.
    const bool sameFlip = (a->flipnorm != 0) == (b->flipnorm != 0);
    if (split && counts[0] > 1)
        split(user, ta);
    if (split && counts[1] > 1)
        split(user, tb);
    ag_curve* edgesA[3];
    ag_curve* pedgesA[3];
    ag_curve* edgesB[3];
    ag_curve* pedgesB[3];
    AG_TEDGE* piecesA[3] = {ta, nullptr, nullptr};
    AG_TEDGE* piecesB[3] = {tb, nullptr, nullptr};
    const bool cutA = counts[0] > 1;
    const bool cutB = counts[1] > 1;
    // Both sides are cut as copies before either is installed. If the cut of tb fails, the copies
    // for ta are deleted and neither loop has been split. Entries 0 to 3 of et and pt belong to
    // ta, 4 to 7 to tb.
    if (cutA && !fjCutCopies(ta, counts[0], et, pt, edgesA, pedgesA))
        return 0;
    if (cutB && !fjCutCopies(tb, counts[1], et + 4, pt + 4, edgesB, pedgesB)) {
        for (int k = 0; cutA && k < counts[0]; ++k) {
            fjDelete(edgesA[k]);
            fjDelete(pedgesA[k]);
        }
        return 0;
    }
    if (cutA)
        fjInstall(ta, counts[0], edgesA, pedgesA, piecesA);
    if (cutB)
        fjInstall(tb, counts[1], edgesB, pedgesB, piecesB);
    int made = 0;
    for (int i = 0; i < counts[0]; ++i) {
        // pairs holds piece numbers from 1, with 0 for no partner: entries 0 to 2 name the partner
        // of ta's pieces, 3 to 5 that of tb's. A pair is joined when both sides agree: in {0, 1,
        // 0, 2, 0, 0} piece 2 of ta and piece 1 of tb name each other.
        const int j = pairs[i] - 1;
        if (j < 0 || j >= counts[1] || pairs[3 + j] != i + 1 || !piecesA[i] || !piecesB[j])
            continue;
        AG_TEDGE* u = piecesA[i];
        AG_TEDGE* v = piecesB[j];
        // The edge with the smaller e_tol survives and is reached by the other tedge through its
        // twin; on a tie ta's piece keeps its edge.
        if (v->e_tol < u->e_tol)
            std::swap(u, v);
        fjDelete(v->edge);
        u->twin = v;
        v->twin = u;
        v->revedge = sameFlip ? 1 : 0;
        double d[2];
        if (ag_domain(fjOb(u->edge), d) >= 0) {
            // A reversed tedge runs its pedge over the negated edge domain, so an edge over 2 to 5
            // gives a pedge over -5 to -2.
            if (v->revedge == 1)
                ag_crv_chv_ln(v->pedge, -d[1], -d[0]);
            else
                ag_crv_chv_ln(v->pedge, d[0], d[1]);
        }
        int err = 0;
        // ag_gcon_of_te returns any stored class other than -1, so the old one is cleared first.
        // It needs the twins linked and both pedges on the edge's domain, hence its place last.
        u->gcon = -1;
        v->gcon = ag_gcon_of_te(u, &err);
        ++made;
    }
    AG_TEDGE* last = nullptr;
    for (int i = 0; i < counts[0]; ++i) {
        if (piecesA[i]) {
            // Neighbouring pieces share a vertex, so end 0 of each piece and end 1 of the last
            // cover them all: three pieces have four vertices.
            rma_true_up_vertex(piecesA[i], 0);
            last = piecesA[i];
        }
    }
    if (last)
        rma_true_up_vertex(last, 1);
    return made;
}

template <class T, class Visit>
void fjRing(T* first, Visit visit)
{
    T* p = first;
    if (!p)
        return;
    do {
        // The successor is read before the visit, so visit may relink the element it is given.
        T* next = p->next;
        visit(p);
        p = next;
    } while (p && p != first);
}

} // namespace

int rma_join_face_face(AG_FACE* a, AG_FACE* b, double tolA, double tolB, int check, int sample, int test,
                       double* gap, rma_overlap_hook overlap, rma_report_hook report, rma_split_hook split,
                       int* user)
{
    if (!a || !b || a == b || !a->ob || !b->ob || a->ob->btype < 0 || b->ob->btype < 0)
        return 0;
    tolA = std::max(tolA, AG_tol_dist);
    tolB = std::max(tolB, AG_tol_dist);
    // The box test is a coarse filter and works with at least 1000 times AG_tol_dist, however
    // small tolA is.
    const double boxTol = std::max(tolA, 1000.0 * AG_tol_dist);
    double lo[3], hi[3];
    if (ag_box_get(fjOb(b), lo, hi) != 0)
        return 0;
    int total = 0;
    fjRing(a->ob, [&](AG_BOUNDARY* bndA) {
        if (bndA->btype < 0 || !bndA->te0)
            return;
        AG_TEDGE* ta = bndA->te0;
        do {
            if (!ta->twin && ta->edge && fjBoxNear(fjOb(ta), lo, hi, boxTol)) {
                fjRing(b->ob, [&](AG_BOUNDARY* bndB) {
                    if (bndB->btype < 0 || !bndB->te0)
                        return;
                    AG_TEDGE* tb = bndB->te0;
                    do {
                        // The next tedge of B is read before the step, so pieces inserted after tb
                        // are passed over for this ta. ta's own successor is read after the inner
                        // walk, so new pieces of ta get their turn, and they meet tb's new pieces
                        // too.
                        AG_TEDGE* nextB = tb->next;
                        // The twin test is repeated here because an earlier step of this inner
                        // walk may already have joined ta.
                        if (!ta->twin && !tb->twin && tb->edge) {
                            int counts[2] = {0, 0};
                            int pairs[6] = {0, 0, 0, 0, 0, 0};
                            double et[8] = {};
                            double pt[8] = {};
                            double stepGap = 0.0;
                            const int found = rma_get_te_overlap(ta, tb, counts, pairs, et, pt, tolA, tolB, check, sample,
                                                                 a->srf, b->srf, &stepGap, overlap, report, user);
                            int step = counts[0] >= 1 && counts[1] >= 1 ? found : 0;
                            if (!test && counts[1] >= 1 && counts[0] >= 1)
                                step = fjStep(a, b, ta, tb, counts, pairs, et, pt, split, user);
                            total += step;
                            if (gap && step > 0)
                                *gap = std::max(*gap, stepGap);
                        }
                        tb = nextB;
                    } while (tb && tb != bndB->te0);
                });
            }
            ta = ta->next;
        } while (ta && ta != bndA->te0);
    });
    return total;
}

namespace {

// The orientation test: the flipnorm the face joins the shell best with into *flip, the pairs it
// finds (0 none), *gap raised to its largest gap.
int fjOrientation(AG_SHELL* shell, AG_FACE* face, double tolA, double tolB, int* flip, double* gap)
{
    // Counts the pairs in test mode, which leaves the tedges alone, over all faces of the shell
    // and keeps the largest gap.
    const auto trial = [&](double* largest) {
        int count = 0;
        fjRing(shell->face0, [&](AG_FACE* other) {
            double g = 0.0;
            const int n = rma_join_face_face(other, face, tolA, tolB, 0, 5, 1, &g, nullptr, nullptr, nullptr, nullptr);
            if (n > 0) {
                count += n;
                *largest = std::max(*largest, g);
            }
        });
        return count;
    };
    const int present = face->flipnorm;
    double gA = 0.0;
    double gB = 0.0;
    const int cA = trial(&gA);
    // flipnorm is switched just for the second trial and put back; the caller applies the choice
    // through *flip.
    face->flipnorm = present ? 0 : 1;
    const int cB = trial(&gB);
    face->flipnorm = present;
    if (cA <= 0 && cB <= 0)
        return 0;
    // An orientation without pairs loses. Equal counts go to the smaller gap, a tie keeping the
    // present flipnorm. With both gaps under AG_tol_dist the count decides; otherwise a gap at
    // most a thousandth of the other wins even with fewer pairs, as 2 pairs at 0.0001 against 3 at
    // 0.5. Failing that, the count decides again.
    bool keep;
    if (cA == 0)
        keep = false;
    else if (cB == 0)
        keep = true;
    else if (cA == cB)
        keep = gA <= gB;
    else if (gA < AG_tol_dist && gB < AG_tol_dist)
        keep = cA >= cB;
    else if (std::min(gA, gB) <= 0.001 * std::max(gA, gB))
        keep = gA <= gB;
    else
        keep = cA >= cB;
    *flip = keep ? present : (present ? 0 : 1);
    if (gap)
        *gap = std::max(*gap, keep ? gA : gB);
    return keep ? cA : cB;
}

} // namespace

int ag_sh_join_face_e(AG_SHELL* shell, AG_FACE* face, double tolA, double tolB, int check, int sample, int* status)
{
    if (status)
        *status = 0;
    if (!shell || !face)
        return 0;
    if (!shell->face0) {
        face->next = face->prev = face;
        face->owner = shell;
        shell->face0 = face;
        ag_sh_set_outer(shell);
        return -1;
    }
    int flip = face->flipnorm;
    if (fjOrientation(shell, face, tolA, tolB, &flip, nullptr) > 0)
        face->flipnorm = flip;
    int total = 0;
    // The face is joined while still outside the shell's ring, so this walk does not meet the face
    // itself. It is linked in afterwards, just before face0, and the shell's box is dropped
    // because it no longer encloses everything.
    fjRing(shell->face0, [&](AG_FACE* other) {
        total += rma_join_face_face(other, face, tolA, tolB, check, sample, 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
    });
    if (total > 0) {
        AG_FACE* last = shell->face0->prev;
        face->prev = last;
        face->next = shell->face0;
        last->next = face;
        shell->face0->prev = face;
        face->owner = shell;
        ag_db_mmbox(&shell->box, 3);
    }
    if (total != 0)
        ag_sh_set_outer(shell);
    return total;
}

namespace {

// Moves the faces with a twinless edge to the front of the shell's list; false when none.
bool fjOpenFirst(AG_SHELL* shell)
{
    std::vector<AG_FACE*> open;
    std::vector<AG_FACE*> closed;
    fjRing(shell->face0, [&](AG_FACE* f) { (ag_n_face_null_twin(f, 1) ? open : closed).push_back(f); });
    if (open.empty())
        return false;
    std::vector<AG_FACE*> order = open;
    order.insert(order.end(), closed.begin(), closed.end());
    const std::size_t n = order.size();
    for (std::size_t k = 0; k < n; ++k) {
        // The whole ring is relinked from the ordered list; adding n before the modulo keeps the
        // index of the first face's predecessor from going below zero.
        order[k]->next = order[(k + 1) % n];
        order[k]->prev = order[(k + n - 1) % n];
    }
    shell->face0 = open.back();
    return true;
}

} // namespace

int ag_sh_join_sh(AG_SHELL* a, AG_SHELL* b, double tol, int* status)
{
    if (status)
        *status = 0;
    if (!a || !b || !a->face0 || !b->face0)
        return 0;
    const double t = std::max(AG_tol_dist, tol);
    if (!fjBoxesNear(fjOb(a), fjOb(b), t))
        return 0;
    // Both shells are reordered before either result is tested, so a closed shell on one side does
    // not keep the other from being reordered.
    const bool openA = fjOpenFirst(a);
    const bool openB = fjOpenFirst(b);
    if (!openA || !openB)
        return 0;
    int total = 0;
    // The open faces are listed before any join, because joining changes which faces count as
    // open. The pointers stay good, as faces change shells only after all pairs have been tried.
    std::vector<AG_FACE*> facesA;
    std::vector<AG_FACE*> facesB;
    fjRing(a->face0, [&](AG_FACE* f) {
        if (ag_n_face_null_twin(f, 1))
            facesA.push_back(f);
    });
    fjRing(b->face0, [&](AG_FACE* f) {
        if (ag_n_face_null_twin(f, 1))
            facesB.push_back(f);
    });
    for (AG_FACE* fa : facesA) {
        if (!fjBoxesNear(fjOb(fa), fjOb(b), t))
            continue;
        for (AG_FACE* fb : facesB) {
            if (!fjBoxesNear(fjOb(fb), fjOb(fa), t))
                continue;
            const int n = rma_join_face_face(fa, fb, t, t, 0, 10, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (n > 0)
                total += n;
        }
    }
    if (total > 0) {
        // The owners are changed while B's ring is still closed on itself; after the splice the
        // same walk would run through A's faces as well.
        fjRing(b->face0, [&](AG_FACE* f) { f->owner = a; });
        AG_FACE* lastA = a->face0->prev;
        AG_FACE* lastB = b->face0->prev;
        // The two rings are opened at their ends and linked crosswise: a1, a2 and b1, b2 become
        // a1, a2, b1, b2. Clearing b->face0 leaves B with no hold on the moved faces, and both
        // boxes are dropped as outdated.
        lastA->next = b->face0;
        b->face0->prev = lastA;
        lastB->next = a->face0;
        a->face0->prev = lastB;
        b->face0 = nullptr;
        ag_db_mmbox(&a->box, 3);
        ag_db_mmbox(&b->box, 3);
        ag_sh_set_outer(a);
    }
    return total;
}
