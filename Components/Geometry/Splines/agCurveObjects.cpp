// Curve objects: wrapping splines into curves, copies, re-parametrisation, merging neighbouring
// splines, splitting at corners, reversal, joining curves, the domain and span stepping.

#include "agCurveObjects.h"

#include "agBox.h"
#include "agCurve.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <cmath>
#include <vector>

namespace {

ag_ob* objOfSpline(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
ag_ob* objOfCurve(ag_curve* curve) { return reinterpret_cast<ag_ob*>(curve); }
// Both end knots must exist before any code here reads the domain as *node0->t and *noden->t; a
// null spline answers false, so callers need no separate check.
bool crvHasDomain(const ag_spline* bs) { return bs && bs->node0 && bs->noden && bs->node0->t && bs->noden->t; }
// In a ring the member before bs0 is the last one; a lone spline without links is its own last.
// bs0 must not be null.
ag_spline* crvLast(const ag_curve* curve) { return curve->bs0->prev ? curve->bs0->prev : curve->bs0; }

// The next node whose knot pointer differs from p's (over a shared run).
ag_cnode* crvNextKnot(ag_cnode* p)
{
    // Knots of a multiple value share one double, so pointers are compared, not values. With nodes
    // A, B, C sharing a knot and D on the next, A gives D. Null past the end; p itself must not be
    // null.
    const double* t = p->t;
    while (p && p->t == t)
        p = p->next;
    return p;
}

// Makes a ring of bs alone, clearing a one-sided neighbour's link to it.
void crvDetachHalfLinked(ag_spline* bs)
{
    // Linked on both sides, bs counts as a ring member and stays as it is. Otherwise it leaves
    // linked to itself, so crvSplice can rely on first->prev and first->next.
    if (bs->next && bs->prev)
        return;
    if (bs->next && bs->next->prev == bs)
        bs->next->prev = nullptr;
    if (bs->prev && bs->prev->next == bs)
        bs->prev->next = nullptr;
    bs->next = bs->prev = bs;
}

// Splices the ring from first (its last member first->prev) after the curve's last spline; nbs
// grows by the ring's size, which is answered.
int crvSplice(ag_curve* curve, ag_spline* first)
{
    crvDetachHalfLinked(first);
    first->prev->next = first;
    first->next->prev = first;
    // Counted before splicing, while the walk still comes back to first; afterwards it would run
    // on through the curve's own splines.
    int count = 0;
    ag_spline* p = first;
    do {
        ++count;
        p = p->next;
    } while (p && p != first);
    if (!curve->bs0) {
        curve->bs0 = curve->bs = first;
    } else {
        ag_spline* last = crvLast(curve);
        // Read before first->prev is overwritten. Curve A, B with ring C, D: B links to C and D
        // back to A, giving A, B, C, D and nbs 2 + 2 = 4.
        ag_spline* ringLast = first->prev;
        last->next = first;
        first->prev = last;
        ringLast->next = curve->bs0;
        curve->bs0->prev = ringLast;
    }
    curve->nbs += count;
    ag_boxdel(objOfCurve(curve));
    ag_set_form_crv_invalid(curve);
    return count;
}

// The weight at a spline's start (which 0) or end: a clamped end's control point, else the
// homogeneous evaluation at the end knot.
double crvEndWeight(ag_spline* bs, int which)
{
    const int dim = bs->dim;
    // The weight follows the dim coordinates, hence index dim. At a clamped end the curve meets
    // its end control point, so that point's weight can be read without evaluating.
    if (ag_q_bs_msek(bs, which))
        return which == 0 ? bs->node0->Pw[dim] : ag_Pw_bsk(bs)[dim];
    agWorkVector<17> H(dim + 1);
    if (!H.data())
        return 1.0;
    ag_cpoint entry{nullptr, nullptr, H.data()};
    double t = 0.0;
    if (which == 0) {
        bs->node = bs->node0;
        t = *bs->node0->t;
    } else {
        // Steps back over nodes sharing noden's knot to the start of the last span with length,
        // since evaluating needs a real span. The spline's cursor stays there afterwards.
        ag_cnode* p = bs->noden->prev;
        while (p && p != bs->node0 && p->t == p->next->t)
            p = p->prev;
        bs->node = p;
        t = *bs->noden->t;
    }
    if (ag_eval_hspan(t, 0, bs, &entry) != 0)
        return 1.0;
    return H.data()[dim];
}

// Raises the lower-degree spline of the two (clamped first) to the other's degree and makes a
// polynomial one rational when the other is. False when that fails.
bool crvMatchPair(ag_spline* p, ag_spline* c)
{
    // With equal degrees c is chosen and handed its own degree as the target.
    ag_spline* low = p->m < c->m ? p : c;
    if (!ag__bs_raise_to(low, p->m < c->m ? c->m : p->m))
        return false;
    // Needed only when exactly one of the two is rational. A failure here answers false although
    // the degree may already have been raised, so the pair is not restored.
    if ((p->rat != 0) != (c->rat != 0) && (!ag_bs_make_rat(p) || !ag_bs_make_rat(c)))
        return false;
    return true;
}

// The curve's current spline and span (bs0 and node0 when unset), written to the outputs; false
// when there is none to step from.
bool crvSpanCursor(ag_curve* curve, ag_spline** bsOut, ag_cnode** nodeOut, ag_spline*& bs, ag_cnode*& node)
{
    if (!curve || !curve->bs0)
        return false;
    bs = curve->bs ? curve->bs : curve->bs0;
    node = bs->node ? bs->node : bs->node0;
    // Written before the final check, so a caller that then answers 0 may still have put the
    // current position in its outputs.
    if (bsOut)
        *bsOut = bs;
    if (nodeOut)
        *nodeOut = node;
    return node && crvHasDomain(bs);
}

} // namespace

// Links only: unlike ag_crv_app_bs, the knots and sub-structures of the added splines stay as they
// were.
void ag__crv_link_bs(ag_curve* curve, ag_spline* bs)
{
    if (!curve || !bs)
        return;
    crvSplice(curve, bs);
}

void ag_crv_app_bs(ag_curve* curve, ag_spline* bs)
{
    if (!curve || !bs)
        return;
    crvSplice(curve, bs);
    // Each appended member that is not bs0 continues its predecessor's parameter.
    ag_spline* p = bs;
    // Runs in ring order, so each shift uses a predecessor already in place. After an end at 5,
    // pieces 2..4 and 0..1 become 5..7 and 7..8. In a curve that was empty, bs is bs0 and keeps
    // its own parameters.
    do {
        if (p != curve->bs0) {
            ag_sub_str_clr(&p->sub_str);
            if (crvHasDomain(p) && crvHasDomain(p->prev))
                ag__bs_shift_knots(p, *p->prev->noden->t - *p->node0->t);
        }
        p = p->next;
    } while (p && p != curve->bs0);
}

// Takes the rest of bs's ring along, as ag_crv_app_bs does. If no curve can be built, bs is
// untouched and still the caller's.
ag_curve* ag_crv_bs(ag_spline* bs)
{
    if (!bs)
        return nullptr;
    ag_curve* curve = ag_bld_crv(bs->dim);
    if (!curve)
        return nullptr;
    ag_crv_app_bs(curve, bs);
    return curve;
}

// Without a target a new curve is built; a given target loses its own splines first and is reused.
// Copying a curve onto itself changes nothing.
ag_curve* ag_crv_copy(ag_curve* source, ag_curve* target)
{
    if (!source)
        return nullptr;
    ag_curve* copy = target;
    if (copy) {
        if (copy == source)
            return copy;
        if (copy->bs0) {
            ag_spline* bs = copy->bs0;
            // Opens the ring so that the deleting loop ends at null; next is read before each
            // spline is deleted.
            bs->prev->next = nullptr;
            while (bs) {
                ag_spline* next = bs->next;
                bs->next = bs->prev = nullptr;
                ag_db_bs(&bs);
                bs = next;
            }
        }
        // Emptied before copying starts, so a failure below does not leave the target pointing at
        // deleted splines.
        copy->bs0 = copy->bs = nullptr;
        copy->nbs = 0;
        copy->dim = source->dim;
    } else if (!(copy = ag_bld_crv(source->dim))) {
        return nullptr;
    }
    ag_spline* first = nullptr;
    ag_spline* previous = nullptr;
    ag_spline* bs = source->bs0;
    bool failed = false;
    for (int i = 0; i < source->nbs && bs; ++i, bs = bs->next) {
        // No links are set in this loop: the ring depends on ag_bs_copy receiving first and the
        // piece before.
        ag_spline* piece = ag_bs_copy(bs, first, previous);
        if (!piece) {
            failed = true;
            break;
        }
        if (!first)
            first = piece;
        previous = piece;
    }
    if (failed) {
        if (first)
            ag_db_bs_loop(&first);
        // Only a curve built here is deleted; a caller's target survives the failure, without
        // splines.
        if (!target)
            ag_db_crv(&copy);
        return nullptr;
    }
    copy->bs0 = copy->bs = first;
    copy->nbs = source->nbs;
    copy->form = source->form;
    ag_db_mmbox(&copy->box, copy->dim);
    // The box is optional: when it cannot be allocated the copy is still returned, just without
    // one.
    if (ag_q_box_valid(source->box) && (copy->box = ag_bld_mmbox(source->dim)))
        ag_box_copy(source->box, copy->box, source->dim);
    return copy;
}

// Moves the whole domain so that it starts at t0, keeping its length: 2..5 with t0 = 10 is shifted
// by 8 to 10..13.
void ag_bs_re_par(double t0, ag_spline* bs)
{
    if (!crvHasDomain(bs))
        return;
    ag_sub_str_clr(&bs->sub_str);
    ag__bs_shift_knots(bs, t0 - *bs->node0->t);
}

void ag_crv_re_par(double t0, ag_curve* curve)
{
    if (!curve || !curve->bs0)
        return;
    ag_bs_re_par(t0, curve->bs0);
    ag_spline* p = curve->bs0;
    // Each piece starts at the new end of the one before, which closes gaps and overlaps in the
    // parameter: 3..5 and 1..4 from t0 = 0 become 0..2 and 2..5.
    for (int i = 1; i < curve->nbs && p->next && p->next != curve->bs0; ++i) {
        ag_spline* q = p->next;
        if (crvHasDomain(p))
            ag_bs_re_par(*p->noden->t, q);
        p = q;
    }
}

// Appends b's nodes to a and deletes b. Dimension, degree and rational kind must already agree and
// the ends must meet; none of that is checked here. ag_bs_tmerge tests for it, ag_crv_merge_bs_G1
// arranges it through crvMatchPair.
void ag_bs_merge_no_form(ag_spline* a, ag_spline** bp)
{
    if (!a || !bp || !*bp || *bp == a || !crvHasDomain(a) || !crvHasDomain(*bp))
        return;
    ag_spline* b = *bp;
    const double e = *a->noden->t, s = *b->node0->t;
    // Within tolerance only b's start knot is set to a's end value, and its other knots keep
    // theirs; a larger difference shifts all of b.
    if (std::abs(e - s) <= AG_tol_knot) {
        *b->node0->t = e;
    } else {
        ag_sub_str_clr(&b->sub_str);
        ag__bs_shift_knots(b, e - s);
    }
    ag_cnode* R = ag_cnd_bs_right(a);
    const int dim = b->dim;
    if (b->rat != 0) {
        const double wa = crvEndWeight(a, 1), wb = crvEndWeight(b, 0);
        if (wa != wb && wb != 0.0) {
            // Scaling all weights of b by one factor keeps its shape and lets it start with a's
            // end weight: wa = 2 and wb = 0.5 give f = 4. With rat < 0 the coordinates are scaled
            // along with the weight, otherwise the weight alone.
            const double f = wa / wb;
            for (ag_cnode* p = b->node0; p; p = p->next) {
                if (!p->Pw)
                    continue;
                if (b->rat < 0)
                    ag_V_aA(f, p->Pw, p->Pw, dim + 1);
                else
                    p->Pw[dim] *= f;
            }
        }
    }
    // b's first control point repeats a's last, so node0 and the nodes left of it are dropped and
    // the chain goes on from the node after it.
    ag_cnode* b0 = b->node0;
    ag_cnode* keep = b0->next;
    R->next = keep;
    if (keep)
        keep->prev = R;
    // The cut keeps the deletion of b's dropped nodes from running on into the kept ones.
    b0->next = nullptr;
    // A knot value the kept node shares with the removed ones stays with the chain.
    if (keep && keep->t == b0->t)
        for (ag_cnode* p = b0; p && p->t == keep->t; p = p->prev)
            p->t = nullptr;
    ag_db_cnd_l(&b0, ag_bs_point_len(b));
    a->noden = b->noden;
    // A spline has n + m control points and the joint loses one. For m = 3, n = 2 and 1: 5 + 4 - 1
    // = 8 points, so n = 8 - 3 = 5, which is 2 + 1 + 3 - 1.
    a->n = a->n + b->n + a->m - 1;
    if (ag_q_box_valid(a->box) && ag_q_box_valid(b->box))
        ag_box_box_join(a->box, b->box, a->box, a->dim);
    else
        ag_db_mmbox(&a->box, a->dim);
    // These nodes now belong to a; cleared first, or deleting b would take them along.
    b->node0 = b->noden = b->node = nullptr;
    ag_db_bs(bp);
    a->ctype = AG_CTYPE_GENERAL;
    a->node = a->node0;
    ag_sub_str_clr(&a->sub_str);
    ag_set_form_bs_invalid(a);
}

// Merges, then has the form determined anew, since the merge marked it invalid. Missing arguments
// give 0.
int ag_bs_merge(ag_spline* a, ag_spline** b)
{
    if (!a || !b || !*b)
        return 0;
    ag_bs_merge_no_form(a, b);
    return ag_get_form_bs(a);
}

// Answers -2 when the two cannot be joined (missing domain, other dimension, ends apart, one not
// open), -1 when they meet but differ in degree or rational kind, else the merged spline's form.
// Below zero nothing was merged.
int ag_bs_tmerge(ag_spline* a, ag_spline** bp)
{
    if (!a || !bp || !*bp || a->dim != (*bp)->dim || !crvHasDomain(a) || !crvHasDomain(*bp))
        return -2;
    ag_spline* b = *bp;
    const int dim = a->dim;
    agWorkVector<16> end(dim), start(dim);
    if (!end.data() || !start.data() || ag_set_pt_soe_bs(a, 1, end.data()) != 0 ||
        ag_set_pt_soe_bs(b, 0, start.data()) != 0 || !ag_q_dist2(end.data(), start.data(), AG_tol_dist2, dim))
        return -2;
    if (ag_get_form_bs(a) != AG_FORM_OPEN || ag_get_form_bs(b) != AG_FORM_OPEN)
        return -2;
    if (a->m != b->m || a->rat != b->rat)
        return -1;
    ag_bs_merge_no_form(a, bp);
    return ag_get_form_bs(a);
}

void ag_crv_bs_merge(double t0, ag_curve* curve)
{
    if (!curve || !curve->bs0)
        return;
    ag_spline* q = curve->bs0;
    int smallest = 3, largest = -3;
    while (q->next && q->next != curve->bs0) {
        ag_spline* next = q->next;
        const int result = ag_bs_tmerge(q, &next);
        smallest = std::min(smallest, result);
        largest = std::max(largest, result);
        if (result >= 0)
            --curve->nbs;
        // After a result of 0, q stays and is tried with its new neighbour, so a run of matching
        // pieces collapses into one. Any other result moves on.
        if (result != 0)
            q = q->next;
    }
    curve->bs = curve->bs0;
    if (curve->nbs == 1)
        curve->form = ag_get_form_bs(curve->bs0);
    else
        curve->form = smallest == -2 || largest == 1 ? AG_FORM_BROKEN : AG_FORM_OPEN;
    // A merge shifts only the spline it absorbs, so later pieces may no longer follow on; this
    // makes the parameters continuous again from t0.
    ag_crv_re_par(t0, curve);
}

// Works on a copy, so the given curve stays unchanged. The pieces are brought to the highest
// degree, and to rational if one is, because ag_bs_tmerge refuses unequal pairs. The result starts
// at the curve's old start parameter and belongs to the caller.
ag_spline* ag_bs_crv(ag_curve* curve)
{
    if (!curve || !curve->bs0 || curve->nbs < 1 || !crvHasDomain(curve->bs0))
        return nullptr;
    const double t0 = *curve->bs0->node0->t;
    ag_curve* copy = ag_crv_copy(curve, nullptr);
    if (!copy)
        return nullptr;
    int highest = 0;
    bool rational = false;
    ag_spline* p = copy->bs0;
    for (int i = 0; i < copy->nbs; ++i, p = p->next) {
        highest = std::max(highest, p->m);
        rational = rational || p->rat != 0;
    }
    bool ok = true;
    p = copy->bs0;
    for (int i = 0; i < copy->nbs && ok; ++i, p = p->next) {
        // Raising is right only from a clamped start: every lower piece is clamped first.
        ok = ag__bs_raise_to(p, highest);
        if (ok && rational)
            ok = ag_bs_make_rat(p) != nullptr;
    }
    if (!ok) {
        ag_db_crv(&copy);
        return nullptr;
    }
    ag_crv_bs_merge(t0, copy);
    ag_spline* result = copy->bs0;
    // Detached first, so deleting the copy leaves the result alive.
    copy->bs0 = copy->bs = nullptr;
    copy->nbs = 0;
    ag_db_crv(&copy);
    return result;
}

void ag_crv_merge_bs_G1(ag_curve* curve)
{
    if (!curve || !curve->bs0 || curve->nbs < 2)
        return;
    ag_spline* p = curve->bs0;
    ag_spline* c = p->next;
    while (curve->nbs >= 2 && c && c != curve->bs0) {
        // Read before the merge, which deletes c. After a merge p stays, so several smooth joints
        // in a row end up in one spline; the joint from the last spline back to bs0 is not tested.
        ag_spline* after = c->next;
        if (ag_q_bs2_G1(p, c) && crvMatchPair(p, c)) {
            // The cursor must not keep pointing at a spline about to be deleted.
            if (curve->bs == c)
                curve->bs = curve->bs0;
            ag_bs_merge_no_form(p, &c);
            ag_get_form_bs(p);
            --curve->nbs;
        } else {
            p = c;
        }
        c = after;
    }
}

int ag_crv_split_bs_G1(ag_curve* curve)
{
    if (!curve || !curve->bs0 || (curve->nbs == 1 && curve->bs0->n == 1))
        return 0;
    int count = 0;
    ag_spline* q = curve->bs0;
    // Fixed beforehand, as nbs grows with each division; the loop visits the original splines
    // only.
    const int total = curve->nbs;
    for (int i = 0; i < total && q; ++i) {
        ag_spline* following = q->next;
        if (q->n > 1 && crvHasDomain(q)) {
            ag_cnode* p = crvNextKnot(q->node0);
            while (p && p->t && p->t != q->noden->t) {
                // ag_q_node_G1 gets no node of its own, so the cursor has to stand on the knot to
                // be tested.
                q->node = p;
                if (!ag_q_node_G1(q, AG_tol_parall)) {
                    ag_ob* left = ag_divide1(objOfSpline(q), *p->t);
                    if (left && left != objOfSpline(q)) {
                        // The part before the corner comes back as a new spline and q keeps the
                        // rest, so a divided first spline gives way to left. Corners at 1 and 2 in
                        // 0..3 add two pieces, and the search resumes from q's new start.
                        if (q == curve->bs0)
                            curve->bs0 = reinterpret_cast<ag_spline*>(left);
                        ++curve->nbs;
                        ++count;
                        p = crvNextKnot(q->node0);
                        continue;
                    }
                }
                p = crvNextKnot(p);
            }
        }
        q = following;
    }
    curve->bs = curve->bs0;
    if (count > 0)
        ag_boxdel(objOfCurve(curve));
    return count;
}

// Mirrors the spline in place: knots 0, 1, 3 become -3, -1, 0, so a domain a..b turns into -b..-a.
// node0 and noden stay the same nodes. Answers -1 for null, -2 without spans or nodes.
int ag_bs_rev_dir(ag_spline* bs)
{
    if (!bs)
        return -1;
    ag_sub_str_clr(&bs->sub_str);
    if (bs->n < 1 || !bs->node0)
        return -2;
    std::vector<ag_cnode*> nodes;
    for (ag_cnode* p = ag_cnd_bs_left(bs); p; p = p->next)
        nodes.push_back(p);
    const std::size_t count = nodes.size();
    // Knot pointers in reverse order (the sharing mirrored), each value negated once.
    std::vector<double*> knots(count);
    for (std::size_t i = 0; i < count; ++i)
        knots[i] = nodes[count - 1 - i]->t;
    for (std::size_t i = 0; i < count; ++i) {
        nodes[i]->t = knots[i];
        // Nodes sharing a knot are neighbours, so comparing with the pointer before negates each
        // double once; twice would restore it.
        if (knots[i] && (i == 0 || knots[i] != knots[i - 1]))
            *knots[i] = -*knots[i];
    }
    // Control points of node0 .. the rightmost node reversed.
    std::vector<ag_cnode*> points;
    for (ag_cnode* p = bs->node0; p; p = p->next)
        points.push_back(p);
    // node0 exists, so points is not empty and size() - 1 cannot wrap around.
    for (std::size_t i = 0, j = points.size() - 1; i < j; ++i, --j)
        std::swap(points[i]->Pw, points[j]->Pw);
    bs->node = bs->node0;
    return 0;
}

// Reverses each piece and the ring order. As all knots are negated, the pieces still follow on:
// 0..1, 1..3 becomes -3..-1, -1..0.
void ag_crv_rev_dir(ag_curve* curve)
{
    if (!curve || !curve->bs0)
        return;
    ag_spline* newFirst = crvLast(curve);
    ag_spline* p = curve->bs0;
    for (int i = 0; i < curve->nbs && p; ++i) {
        ag_spline* next = p->next;
        ag_bs_rev_dir(p);
        std::swap(p->next, p->prev);
        p = next;
    }
    curve->bs0 = newFirst;
}

// Reverses the direction but keeps the start parameter: 2..5 first becomes -5..-2 and is then
// moved back to 2..5.
void ag_crv_dir_rev(ag_curve* curve)
{
    if (!curve || !curve->bs0 || !crvHasDomain(curve->bs0))
        return;
    const double a = *curve->bs0->node0->t;
    ag_crv_rev_dir(curve);
    ag_crv_re_par(a, curve);
}

void ag_crv_rev_par(ag_curve* curve)
{
    if (!curve || !curve->bs0 || !crvHasDomain(curve->bs0) || !crvHasDomain(crvLast(curve)))
        return;
    // Start plus end, taken before any knot changes. On a curve left at -5..-2 by ag_crv_rev_dir,
    // c is -7 and subtracting it gives 2..5.
    const double c = *curve->bs0->node0->t + *crvLast(curve)->noden->t;
    ag_spline* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs; ++i, bs = bs->next) {
        if (!crvHasDomain(bs))
            continue;
        ag_sub_str_clr(&bs->sub_str);
        const double* previous = nullptr;
        for (ag_cnode* p = bs->node0; p; p = p->next) {
            // Nodes of a multiple knot share the double, so it is changed only at the first of
            // them.
            if (p->t && p->t != previous)
                *p->t -= c;
            previous = p->t;
            if (p == bs->noden)
                break;
        }
    }
}

// Appends b's splines to a and leaves b an empty curve that still exists. With a null the answer
// is a copy and b keeps its splines; with b null it is a itself.
ag_curve* ag_crv_combine(ag_curve* a, ag_curve* b)
{
    if (!a)
        return b ? ag_crv_copy(b, nullptr) : nullptr;
    if (!b)
        return a;
    if (a->bs0 && b->bs0) {
        if (ag_get_form_crv(a) >= 0 && crvHasDomain(crvLast(a)))
            ag_crv_re_par(*crvLast(a)->noden->t, b);
        if (ag_q_box_valid(a->box) && ag_q_box_valid(b->box))
            ag_box_box_join(a->box, b->box, a->box, a->dim);
        else
            ag_db_mmbox(&a->box, a->dim);
        ag_spline* lastA = crvLast(a);
        ag_spline* lastB = crvLast(b);
        lastA->next = b->bs0;
        b->bs0->prev = lastA;
        lastB->next = a->bs0;
        a->bs0->prev = lastB;
    } else if (b->bs0) {
        ag_db_mmbox(&a->box, a->dim);
        if (ag_q_box_valid(b->box) && (a->box = ag_bld_mmbox(b->dim)))
            ag_box_copy(b->box, a->box, b->dim);
        a->bs0 = a->bs = b->bs0;
    }
    a->nbs += b->nbs;
    // b must let go of the splines, or both curves would own them.
    b->nbs = 0;
    b->bs0 = b->bs = nullptr;
    ag_set_form_crv_invalid(a);
    return a;
}

// From the first spline's start to the last one's end; on -1 d is not written.
int ag_dom_def_crv(ag_curve* curve, double* d)
{
    if (!curve || !curve->bs0 || !d)
        return -1;
    const ag_spline* last = curve->nbs == 1 ? curve->bs0 : crvLast(curve);
    if (!crvHasDomain(curve->bs0) || !crvHasDomain(last))
        return -1;
    d[0] = *curve->bs0->node0->t;
    d[1] = *last->noden->t;
    return 0;
}

// Finds the span before the cursor without moving it. From a spline's first node it goes to the
// previous spline's last span, wrapping round at bs0 unless the curve is open; a single spline
// that is not open wraps to itself.
int ag_prev_span_crv(ag_curve* curve, ag_spline** bsOut, ag_cnode** nodeOut)
{
    ag_spline* bs = nullptr;
    ag_cnode* node = nullptr;
    if (!crvSpanCursor(curve, bsOut, nodeOut, bs, node))
        return 0;
    ag_spline* q = bs;
    ag_cnode* p = nullptr;
    if (node == bs->node0) {
        if (bs == curve->bs0 && ag_get_form_crv(curve) == AG_FORM_OPEN)
            return 0;
        q = curve->nbs == 1 ? bs : bs->prev;
        if (!crvHasDomain(q))
            return 0;
        p = q->noden->prev;
    } else {
        p = node->prev;
    }
    // A node sharing its knot with the next one starts a span of no length, so it is passed over.
    while (p && p != q->node0 && p->next && p->t == p->next->t)
        p = p->prev;
    if (!p)
        return 0;
    if (bsOut)
        *bsOut = q;
    if (nodeOut)
        *nodeOut = p;
    return 1;
}

int ag_next_span_crv(ag_curve* curve, ag_spline** bsOut, ag_cnode** nodeOut)
{
    ag_spline* bs = nullptr;
    ag_cnode* node = nullptr;
    if (!crvSpanCursor(curve, bsOut, nodeOut, bs, node))
        return 0;
    ag_cnode* p = node->next;
    // With knots 0, 1, 1, 2 on nodes A to D, stepping from A passes B, whose span is empty, and
    // stops at C.
    while (p && p != bs->noden && p->next && p->t == p->next->t)
        p = p->next;
    ag_spline* q = bs;
    // noden ends the domain and starts no span, so reaching it means going on to the next spline's
    // first span with length.
    if (!p || p == bs->noden) {
        if (bs == crvLast(curve) && ag_get_form_crv(curve) == AG_FORM_OPEN)
            return 0;
        q = curve->nbs == 1 ? bs : bs->next;
        if (!crvHasDomain(q))
            return 0;
        p = q->node0;
        while (p != q->noden && p->next && p->t == p->next->t)
            p = p->next;
    }
    if (bsOut)
        *bsOut = q;
    if (nodeOut)
        *nodeOut = p;
    return 1;
}
