// The class record of AG_SURFACE: check with its 58 messages, compare with its 20, copy, create,
// delete, print, the stream payload, size, box, transforms, domain, t-in-domain, evaluation with
// derivatives, the span queries and the iso-curves.

#include "agSurface.h"

#include "Projection/agSrfClosest.h"
#include "Projection/agSrfPatchOn.h"
#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agStream.h"
#include "agSubStr.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Implements the surface object's operations as plain functions on the base object pointer and
// gathers them in one static record that registration puts in the class table. They work on a grid
// of nodes linked by unext, uprev, vnext and vprev: node0 starts the domain, noden ends it, the mu
// - 1 columns left of node0 and the mv - 1 rows below it carry knots without control points.
// Neighbouring nodes share knot pointers, so a repeated knot is recognised by an equal pointer,
// not an equal value. The transforms clear the sub-structure list before they move points and then
// update or invalidate the box. Evaluation moves the cursor srf->node. The writer and the reader
// depend on one shared order of header, u knots, v knots, points and box.
ag_surface* asSrf(ag_ob* object) { return reinterpret_cast<ag_surface*>(object); }

// Indexed by message number, with the count at index 0. srfCheckRun passes these numbers as
// literals, so an entry inserted in the middle would shift the text of those after it.
const char* const kSrfCheckMessages[] = {
    "0: 58 (number of valid AG_SURFACE ag_check() messages)",
    "1: The AG_OB object class record is corrupt.",
    "2: ->node0 is NULL.",
    "3: ->noden is NULL.",
    "4: ->dim < 1.",
    "5: ->mu < 1.",
    "6: ->mv < 1.",
    "7: ->nu < 1.",
    "8: ->nv < 1.",
    "9: ->ratu < -1 or ->ratu > 1.",
    "10: ->ratv < -1 or ->ratv > 1.",
    "11: ->formu < 0 or ->formu > 2.",
    "12: ->formv < 0 or ->formv > 2.",
    "13: ->stype < 0 or ->stype > 255.",
    "14: ->poleu < 0 or ->poleu > 3.",
    "15: ->polev < 0 or ->polev > 3.",
    "16: Too few u nodes to the left of node0.",
    "17: Too many u nodes to the left of node0.",
    "18: Too few v nodes below node0.",
    "19: Too many v nodes below node0.",
    "20: Nodes below and left of node0 are a cartesian array.",
    "21: ->node0->u is NULL.",
    "22: ->noden->u is NULL.",
    "23: *->noden->u <= *->node0->u.",
    "24: node in bottom row has non-NULL ->vprev.",
    "25: node in bottom row has NULL ->u.",
    "26: node in bottom row has ->v != ->node0->v.",
    "27: Too few nodes in u direction.",
    "28: Too many nodes in u direction.",
    "29: u knot has multiplicity > ->mu.",
    "30: ->u != ->unext->u but (->unext->u - *->u) <= knot tol.",
    "31: ->node0->v is NULL.",
    "32: ->noden->v is NULL.",
    "33: *->noden->v <= *->node0->v.",
    "34: Node on left side has non-NULL ->uprev.",
    "35: Node on left side has NULL ->u.",
    "36: Node on left side has ->u != ->node0->u.",
    "37: Too few nodes in v direction.",
    "38: Too many nodes in v direction.",
    "39: v knot has multiplicity > ->mv.",
    "40: ->v != ->vnext->v but (->vnext->v - *->v) <= knot tol.",
    "41: ->u != ->vprev->u.",
    "42: ->v != ->uprev->v.",
    "43: nd->uprev->vnext != nd->vnext->uprev.",
    "44: nd->uprev->unext != nd.",
    "45: nd->vprev->vnext != nd.",
    "46: Too many nodes in u direction.",
    "47: Too many nodes in u direction.",
    "48: Node on top row has non->NULL ->vnext.",
    "49: NULL control point.",
    "50: Non-singular edge has coincident control points.",
    "51: Internal control points are coincident.",
    "52: ->stype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "53: ->stype = AG_C2_CUBIC but surface is not a cubic",
    "54: ->stype = AG_POWER or AG_POWER01 - convert to bi-Bezier",
    "55: surface is not G1",
    "56: non-NULL node->Pw found left of node0 column",
    "57: non-NULL node->Pw found below node0 row",
    "58: srf->node not Null nor equal to any srf node",
};

// Indexed by the code srfCompare returns. Codes 2 to 13 are also written out in its field table,
// so the two have to change together.
const char* const kSrfCompareMessages[] = {
    "0: 20 (number of valid AG_SURFACE ag_compare() messages)",
    "1: null snode",
    "2: dim mismatch",
    "3: stype mismatch",
    "4: degree (mu) problem",
    "5: degree (mv) problem",
    "6: number of spans (nu)",
    "7: number of spans (nv)",
    "8: ratu problem",
    "9: ratv problem",
    "10: formu problem",
    "11: formv problem",
    "12: poleu problem",
    "13: polev problem",
    "14: min-max box problem",
    "15: snode mismatch",
    "16: snode u list mismatch",
    "17: snode v list mismatch",
    "18: different control point values",
    "19: different u knot values",
    "20: different v knot values",
};

const ag_message_tables kSrfMessages{kSrfCheckMessages, kSrfCompareMessages};

// ---- Check ----

// Whether node lies on the grid from corner (rows along vnext, each along unext), the walk
// bounded by limit nodes.
bool srfGridHolds(const ag_snode* corner, const ag_snode* node, std::int64_t limit)
{
    // Counts visited nodes so that a damaged grid whose links run in a circle still ends the
    // search. Each row visited adds at least one node, which bounds the outer loop as well.
    std::int64_t seen = 0;
    for (const ag_snode* row = corner; row && seen <= limit; row = row->vnext)
        for (const ag_snode* p = row; p && seen <= limit; p = p->unext, ++seen)
            if (p == node)
                return true;
    return false;
}

// Walks a knot line (the bottom row along unext or the left column along vnext) for the run and
// spacing tests: 29/30 in u, 39/40 in v.
void srfCheckKnotRuns(ag_snode* first, bool alongU, int m, int runMessage, int tolMessage, ag_check_report& report,
                      bool& stop)
{
    // Number of consecutive nodes that share the current knot pointer, that is, the knot's
    // multiplicity. With m = 3, a fourth node on the same pointer makes run 4 and raises
    // runMessage.
    int run = 0;
    const double* previous = nullptr;
    for (ag_snode* p = first; p && !stop; p = alongU ? p->unext : p->vnext) {
        const double* k = alongU ? p->u : p->v;
        if (!k)
            break;
        // Pointers are compared, not values: two separate knots of equal value are not a run but a
        // spacing failure, caught in the other branch.
        if (k == previous) {
            if (++run > m) {
                stop = report.fail(runMessage);
                // When the report goes on after a failure, this large negative count keeps the
                // rest of the same long run from being reported again. The next distinct knot sets
                // run back to 1.
                run = -1000000;
            }
        } else {
            // A falling knot value gives a negative difference, so this test catches wrong order
            // as well as knots that lie too close.
            if (previous && *k - *previous <= AG_tol_knot)
                stop = report.fail(tolMessage);
            run = 1;
        }
        previous = k;
    }
}

// Runs the tests from the outside in: fields, corner, bottom row, left column, further rows,
// control points, then shape. When report.fail returns true the check ends at once; otherwise it
// goes on, and gridOk and pointsOk keep later stages from following links or points already found
// bad.
void srfCheckRun(ag_ob* object, ag_check_report& report)
{
    ag_surface* srf = asSrf(object);
    if (ag_check_class_rec(AG_SURFACE_ID, AG_POB2_ID, "AG_SURFACE", static_cast<int>(sizeof(ag_surface))) != 0 &&
        report.fail(1))
        return;
    if ((srf->stype == AG_POWER || srf->stype == AG_POWER01) && report.fail(54))
        return;
    if (!srf->node0 && report.fail(2))
        return;
    if (!srf->noden && report.fail(3))
        return;
    // Pairs of a failed condition (0 or 1) and its message number, tested in message order.
    const int checks[][2] = {{srf->dim < 1, 4}, {srf->mu < 1, 5}, {srf->mv < 1, 6}, {srf->nu < 1, 7},
                             {srf->nv < 1, 8}, {srf->ratu < -1 || srf->ratu > 1, 9},
                             {srf->ratv < -1 || srf->ratv > 1, 10}, {srf->formu < 0 || srf->formu > 2, 11},
                             {srf->formv < 0 || srf->formv > 2, 12}, {srf->stype < 0 || srf->stype > 255, 13},
                             {srf->poleu < 0 || srf->poleu > 3, 14}, {srf->polev < 0 || srf->polev > 3, 15}};
    bool fieldsOk = true;
    for (const auto& c : checks)
        if (c[0]) {
            fieldsOk = false;
            if (report.fail(c[1]))
                return;
        }
    if (!srf->node0 || !srf->noden || !fieldsOk)
        return; // the grid cannot be walked by counts that are not sound
    const int mu = srf->mu, mv = srf->mv, nu = srf->nu, nv = srf->nv;
    // There are mu - 1 knot-only columns, nu + 1 from node0 to noden and mu - 1 beyond noden.
    // Degree 3 with 2 spans gives 2 + 3 + 2 = 7 columns, of which the last 5 (mu + nu) carry
    // control points. The sum is made in 64 bits because large counts would overflow an int.
    const std::int64_t columns = static_cast<std::int64_t>(nu) + 2 * static_cast<std::int64_t>(mu) - 1;
    const std::int64_t rows = static_cast<std::int64_t>(nv) + 2 * static_cast<std::int64_t>(mv) - 1;
    ag_snode* corner = ag_srf_corner(srf);
    // This walk comes before the links have been tested, so it is given the expected node count as
    // its limit.
    if (srf->node && !srfGridHolds(corner, srf->node, columns * rows) && report.fail(58))
        return;
    bool gridOk = true;
    // The node mu - 1 steps left of node0 has to exist and be the first of its row. For degree 3
    // that is two steps: fewer nodes give 16, a further node to the left gives 17.
    ag_snode* leftOf0 = ag_srf_step(srf->node0, 1 - mu, 0);
    if (!leftOf0) {
        gridOk = false;
        if (report.fail(16))
            return;
    } else if (leftOf0->uprev) {
        gridOk = false;
        if (report.fail(17))
            return;
    }
    // The same test downwards: mv - 1 rows below node0, no fewer (18) and no more (19).
    ag_snode* below0 = ag_srf_step(srf->node0, 0, 1 - mv);
    if (!below0) {
        gridOk = false;
        if (report.fail(18))
            return;
    } else if (below0->vprev) {
        gridOk = false;
        if (report.fail(19))
            return;
    }
    // The lower left corner is reached by two routes, down then left and left then down. Both have
    // to arrive at the same node, with nothing to its left or below it, before the scans can start
    // from it.
    ag_snode* c1 = below0 ? ag_srf_step(below0, 1 - mu, 0) : nullptr;
    ag_snode* c2 = leftOf0 ? ag_srf_step(leftOf0, 0, 1 - mv) : nullptr;
    if (!c1 || c1->uprev || c1->vprev || c1 != c2) {
        if (report.fail(20))
            return;
        return; // no corner: the scans that start from it are skipped
    }
    if (!gridOk)
        return;
    corner = c1;
    bool stop = false;
    // Knot values of the domain in u.
    if (!srf->node0->u && report.fail(21))
        return;
    if (!srf->noden->u && report.fail(22))
        return;
    if (srf->node0->u && srf->noden->u && *srf->noden->u - *srf->node0->u <= 0.0 && report.fail(23))
        return;
    // Bottom row.
    {
        // last trails p by one node, so after the loop it is the final node visited and its unext
        // shows whether the row is too long.
        ag_snode* p = corner;
        ag_snode* last = nullptr;
        std::int64_t i = 0;
        for (; i < columns && p; ++i, last = p, p = p->unext) {
            if (p->vprev && report.fail(24))
                return;
            if (!p->u && report.fail(25))
                return;
            if (p->v != corner->v && report.fail(26))
                return;
            if (last && p->uprev != last && report.fail(43))
                return;
        }
        // Ending before columns nodes means the row is short. Otherwise a link beyond the last
        // expected node means it is long.
        if (i < columns) {
            gridOk = false;
            if (report.fail(27))
                return;
        } else if (last && last->unext) {
            gridOk = false;
            if (report.fail(28))
                return;
        }
    }
    // Testing knot runs on the bottom row is enough for u, because the later row scan requires the
    // nodes above to share the same u pointers (41). The left column serves v in the same way
    // (42).
    srfCheckKnotRuns(corner, true, mu, 29, 30, report, stop);
    if (stop)
        return;
    if (!srf->node0->v && report.fail(31))
        return;
    if (!srf->noden->v && report.fail(32))
        return;
    if (srf->node0->v && srf->noden->v && *srf->noden->v - *srf->node0->v <= 0.0 && report.fail(33))
        return;
    // Left column; a node without a v knot fails as one without its u knot (35).
    {
        ag_snode* p = corner;
        ag_snode* last = nullptr;
        std::int64_t j = 0;
        for (; j < rows && p; ++j, last = p, p = p->vnext) {
            if (p->uprev && report.fail(34))
                return;
            if ((!p->u || !p->v) && report.fail(35))
                return;
            if (p->u != corner->u && report.fail(36))
                return;
            if (last && p->vprev != last && report.fail(45))
                return;
        }
        if (j < rows) {
            gridOk = false;
            if (report.fail(37))
                return;
        } else if (last && last->vnext) {
            gridOk = false;
            if (report.fail(38))
                return;
        }
    }
    srfCheckKnotRuns(corner, false, mv, 39, 40, report, stop);
    if (stop)
        return;
    // Every further row against the row below it.
    ag_snode* top = corner;
    // Walks two adjacent rows in step, so each node is tested against the one below it and the one
    // to its left. top follows along and ends as the highest row.
    for (ag_snode* lowerFirst = corner; lowerFirst->vnext; lowerFirst = lowerFirst->vnext) {
        ag_snode* first = lowerFirst->vnext;
        top = first;
        ag_snode* p = first;
        ag_snode* lower = lowerFirst;
        ag_snode* previous = nullptr;
        for (; p && lower; previous = p, p = p->unext, lower = lower->unext) {
            if (p->u != lower->u && report.fail(41))
                return;
            if (previous && p->v != previous->v && report.fail(42))
                return;
            if (previous && p->uprev != previous && report.fail(44))
                return;
            if (report.printAll && p->uprev && p->uprev->unext != p)
                report.fail(44);
            if ((p->vprev != lower || lower->vnext != p) && report.fail(45))
                return;
            if (report.printAll && p->vprev && p->vprev->vnext != p)
                report.fail(45);
            // The back links are noted separately because the coincidence test further down reads
            // the neighbours' points through uprev and vprev without testing those links for null.
            if (p->uprev != previous || p->vprev != lower)
                gridOk = false;
        }
        // One row ended before the other: 46 when the upper row is the longer, 47 when it is the
        // shorter.
        if (p && !lower) {
            gridOk = false;
            if (report.fail(46))
                return;
        } else if (!p && lower) {
            gridOk = false;
            if (report.fail(47))
                return;
        }
    }
    // The row loop followed vnext from the first column only, so the other nodes of the top row
    // are examined here for a stray link upwards.
    for (ag_snode* p = top; p; p = p->unext)
        if (p->vnext) {
            gridOk = false;
            if (report.fail(48))
                return;
            break;
        }
    if (!gridOk)
        return; // the remaining tests read the control net through the grid's links
    // Control points: set right of and above node0, null left of and below it.
    bool pointsOk = true;
    // Each node from node0 to the right and upwards needs a point. One missing point is enough to
    // end the scan, so 49 is reported at most once.
    for (ag_snode* row = srf->node0; row && pointsOk; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext)
            if (!p->Pw) {
                pointsOk = false;
                if (report.fail(49))
                    return;
                break;
            }
    // With degree 1 there are no columns left of node0 and nothing to test.
    if (mu > 1) {
        bool found = false;
        for (ag_snode* row = corner; row && !found; row = row->vnext) {
            ag_snode* p = row;
            // Visits the first mu - 1 nodes of the row, for example two of them for degree 3; the
            // third is in node0's column and may hold a point.
            for (int i = 1; i < mu && p; ++i, p = p->unext)
                if (p->Pw) {
                    found = true;
                    break;
                }
        }
        if (found && report.fail(56))
            return;
    }
    if (mv > 1) {
        bool found = false;
        ag_snode* row = corner;
        for (int j = 1; j < mv && row && !found; ++j, row = row->vnext)
            for (ag_snode* p = row; p; p = p->unext)
                if (p->Pw) {
                    found = true;
                    break;
                }
        if (found && report.fail(57))
            return;
    }
    // The shape tests below read the control points, so they are not run when one is missing.
    if (!pointsOk)
        return;
    // When kinks are allowed, the singular edge and G1 tests are left out, except in print-all
    // mode.
    const bool kinks = ag_o_check_srf_kinks_allowed() != 0;
    if (!kinks || report.printAll)
        for (int e = 0; e < 4; ++e)
            if (ag_q_srf_sing_e(srf, e) && report.fail(50))
                return;
    // Interior control points against their left and lower neighbours (and the last interior
    // row and column against the ones beyond).
    {
        // The control points have column indices 0 to mu + nu - 1, so the interior ones run from 1
        // to mu + nu - 2. A single cubic span has four columns and its interior is columns 1 and
        // 2.
        const int lastColumn = mu + nu - 2, lastRow = mv + nv - 2;
        bool equal = false;
        ag_snode* row = srf->node0->vnext;
        for (int j = 1; j <= lastRow && row && !equal; ++j, row = row->vnext) {
            ag_snode* p = row->unext;
            for (int i = 1; i <= lastColumn && p && !equal; ++i, p = p->unext) {
                const int dim = srf->dim;
                // Comparing left and down covers each neighbouring pair once; the last interior
                // row and column also look outwards, since the edge points are not visited
                // themselves. Pairs that lie wholly on an edge are left out. The comparison takes
                // dim coordinates and leaves the weight aside.
                equal = ag_q_V_equal(p->Pw, p->uprev->Pw, dim) || ag_q_V_equal(p->Pw, p->vprev->Pw, dim) ||
                        (j == lastRow && p->vnext && ag_q_V_equal(p->Pw, p->vnext->Pw, dim)) ||
                        (i == lastColumn && p->unext && ag_q_V_equal(p->Pw, p->unext->Pw, dim));
            }
        }
        if (equal && report.fail(51))
            return;
    }
    if (srf->stype == AG_SRF_C2_CUBIC && (mu != 3 || mv != 3) && report.fail(53))
        return;
    if (srf->stype >= AG_POWER && srf->stype <= AG_BEZIER01) {
        // The declared type is set to 0 during the call so that the answer comes from the grid and
        // not from the declaration under test. It has to be put back before any return.
        const int stype = srf->stype;
        srf->stype = 0;
        const int bez = ag_q_biBez(srf);
        srf->stype = stype;
        if (!bez && report.fail(52))
            return;
    }
    if ((!kinks || report.printAll) && !ag_q_G1(object) && report.fail(55))
        return;
}

// ---- Compare ----

int srfCompare(ag_ob* oa, ag_ob* ob)
{
    ag_surface* a = asSrf(oa);
    ag_surface* b = asSrf(ob);
    (void)ag_box(oa);
    (void)ag_box(ob);
    // Both boxes are taken off the surfaces for the length of the comparison and held here.
    ag_mmbox* boxA = a->box;
    ag_mmbox* boxB = b->box;
    a->box = b->box = nullptr;
    // Each exit from here on has to go through this lambda, which puts the boxes back. A plain
    // return would leave both surfaces without their boxes and leak them.
    auto answer = [&](int code) {
        a->box = boxA;
        b->box = boxB;
        return code;
    };
    // Two surfaces without a grid count as equal, and the other fields are not looked at. A grid
    // on one side only gives code 1.
    if (!a->node0 && !b->node0)
        return answer(0);
    if (!a->node0 || !b->node0)
        return answer(1);
    // Two values and the code for their mismatch. The first difference in this order decides the
    // answer, so a surface that differs in degree and in span count reports the degree.
    const int fields[][3] = {{a->dim, b->dim, 2},     {a->stype, b->stype, 3}, {a->mu, b->mu, 4},
                             {a->mv, b->mv, 5},       {a->nu, b->nu, 6},       {a->nv, b->nv, 7},
                             {a->ratu, b->ratu, 8},   {a->ratv, b->ratv, 9},   {a->formu, b->formu, 10},
                             {a->formv, b->formv, 11}, {a->poleu, b->poleu, 12}, {a->polev, b->polev, 13}};
    for (const auto& f : fields)
        if (f[0] != f[1])
            return answer(f[2]);
    ag_snode* ca = ag_srf_step(ag_srf_step(a->node0, 1 - a->mu, 0), 0, 1 - a->mv);
    ag_snode* cb = ag_srf_step(ag_srf_step(b->node0, 1 - b->mu, 0), 0, 1 - b->mv);
    if (!ca || !cb)
        return answer(1);
    const int w = ag_srf_point_len(a);
    // The loop goes on while either surface still has a row, so that a difference in row count
    // shows up as one side being null (17). The inner loop does the same for nodes in a row (16).
    for (; ca || cb; ca = ca ? ca->vnext : nullptr, cb = cb ? cb->vnext : nullptr) {
        if (!ca || !cb)
            return answer(17);
        ag_snode *p = ca, *q = cb;
        for (; p || q; p = p ? p->unext : nullptr, q = q ? q->unext : nullptr) {
            if (!p || !q)
                return answer(16);
            // Nodes without a point on either side agree; a point on one side only is a
            // difference. Points are compared before knots, so 18 is returned when both differ at
            // a node.
            if (p->Pw || q->Pw)
                if (!p->Pw || !q->Pw || !ag_q_V_equal(p->Pw, q->Pw, w))
                    return answer(18);
            if (!p->u || !q->u)
                return answer(19);
            if (!p->v || !q->v)
                return answer(20);
            // Knots are compared by value here, since two separate surfaces do not share knot
            // pointers.
            if (!ag_q_V_equal(p->u, q->u, 1))
                return answer(19);
            if (!ag_q_V_equal(p->v, q->v, 1))
                return answer(20);
        }
    }
    return answer(0);
}

// ---- Record ----

ag_ob* srfCreate() { return ag_create_record<ag_surface, AG_SURFACE_ID>(); }

// Frees the parts before the record they are reached through. The box goes while srf->dim can
// still be read, because its release needs the dimension.
int srfDelete(ag_ob** object)
{
    ag_surface* srf = asSrf(*object);
    ag_db_mmbox(&srf->box, srf->dim);
    ag_sub_str_clr(&srf->sub_str);
    ag__srf_free_grid(srf);
    ag_dal(*object, sizeof(ag_surface));
    return 0;
}

ag_ob* srfCopy(ag_ob* object) { return reinterpret_cast<ag_ob*>(ag_srf_copy(asSrf(object), nullptr)); }

// Stands in for next, prev and owner, which for a surface have no object to give; srfNoIndex and
// srfCount answer in the same way with null and 0.
ag_ob* srfNone(ag_ob*) { return nullptr; }
ag_ob* srfNoIndex(ag_ob*, int) { return nullptr; }
int srfCount(ag_ob*) { return 0; }

int srfSize(ag_ob* object)
{
    const ag_surface* srf = asSrf(object);
    std::int64_t size = sizeof(ag_surface);
    const int w = ag_srf_point_len(srf);
    for (const ag_snode* row = ag_srf_corner(srf); row; row = row->vnext)
        for (const ag_snode* p = row; p; p = p->unext) {
            size += sizeof(ag_snode);
            if (p->uprev && p->uprev->u != p->u)
                size += 8;
            if (p->vprev && p->vprev->v != p->v)
                size += 8;
            if (p->Pw)
                size += 8 * w;
        }
    size += ag_box_size(srf->box, srf->dim);
    // The total is kept in 64 bits and capped, because a very large grid could exceed the int that
    // is returned.
    return static_cast<int>(std::min<std::int64_t>(size, INT32_MAX));
}

int srfDisplay(ag_ob* object) { return ag_display_srf(asSrf(object)); }

// ---- Print ----

const char* srfTypeName(int stype)
{
    // The check accepts 0 to 255, so a code can pass it and still have no name here: 11, for
    // example, prints as ?UNKNOWN?.
    switch (stype) {
    case 0:
        return "nothing special";
    case 1:
        return "PLANE";
    case 2:
        return "CYLINDER";
    case 3:
        return "CONE";
    case 4:
        return "SPHERE";
    case 5:
        return "TORUS";
    case 6:
        return "SRF_REV";
    case 7:
        return "SRF_TAB_CYL";
    case 8:
        return "SRF_RULED";
    case 9:
        return "SRF_GEN_QUAD";
    case 10:
        return "SRF_C2_CUBIC";
    case 21:
        return "PLNQUAD";
    case 30:
        return "TRISRF";
    case 101:
        return "POWER";
    case 102:
        return "POWER01";
    case 103:
        return "BEZIER";
    case 104:
        return "BEZIER01";
    case 105:
        return "POWER_STD";
    default:
        return "?UNKNOWN?";
    }
}

// The text brings its own closing parenthesis and line end, because srfPrint's format opens the
// parenthesis and stops after the string. The form and pole texts work in the same way.
const char* srfRatText(int rat)
{
    return rat == 0 ? "not rational)\n" : rat == -1 ? "homogeneous rational)\n" : rat == 1 ? "non-homogeneous rational)\n" : "Illegal value)\n";
}
const char* srfFormText(int form)
{
    return form == 0   ? "open)\n"
           : form == 1 ? "closed)\n"
           : form == 2 ? "closed with periodic control data)\n"
                       : "Illegal value)\n";
}
// The value combines the two ends of one direction: 1 marks the min edge, 2 the max edge and 3
// both.
const char* srfPoleText(int pole, bool u)
{
    switch (pole) {
    case 0:
        return u ? "umin and umax edges nonsingular)\n" : "vmin and vmax edges nonsingular)\n";
    case 1:
        return u ? "umin edge singular)\n" : "vmin edge singular)\n";
    case 2:
        return u ? "umax edge singular)\n" : "vmax edge singular)\n";
    case 3:
        return u ? "umin and umax edges singular)\n" : "vmin and vmax edges singular)\n";
    default:
        return "Illegal value)\n";
    }
}

// Prints the distinct knots along a line of count nodes; false when it runs short.
bool srfPrintKnots(const ag_snode* first, bool alongU, std::int64_t count)
{
    // Counts nodes, not distinct knots, so that it can be compared with the expected length of the
    // line.
    std::int64_t nodes = 0;
    int onLine = 0;
    const ag_snode* p = first;
    while (p && nodes < count) {
        const double* k = alongU ? p->u : p->v;
        int length = 0;
        // Gathers the nodes that share one knot pointer into a single entry. Degree 3 with one
        // span from 0 to 1 has six nodes and prints as (3) 0   (3) 1.
        while (p && (alongU ? p->u : p->v) == k && nodes < count) {
            ++length;
            ++nodes;
            p = alongU ? p->unext : p->vnext;
        }
        ag_printf("(%d) %g", length, k ? *k : 0.0);
        // Goes back to 0 at the fifth entry, which ends the line. A value other than 0 after the
        // loop means that a partly filled line still needs its line end.
        onLine = (onLine + 1) % 5;
        ag_printf(onLine == 0 ? "\n" : "   ");
    }
    if (onLine != 0)
        ag_printf("\n");
    return nodes >= count;
}

// Level 0 or less prints nothing, 1 the scalar fields, 2 also the box and the knots, and higher
// levels the control points too. The answer is -1 when the corner cannot be reached or a knot line
// is short.
int srfPrint(ag_ob* object, int level)
{
    const ag_surface* srf = asSrf(object);
    if (level <= 0)
        return 0;
    ag_printf("dimension: %d\n", srf->dim);
    ag_printf("u degree %d  u spans %d\n", srf->mu, srf->nu);
    ag_printf("v degree %d  v spans %d\n", srf->mv, srf->nv);
    ag_printf("->ratu  %d  (%s", srf->ratu, srfRatText(srf->ratu));
    ag_printf("->ratv  %d  (%s", srf->ratv, srfRatText(srf->ratv));
    ag_printf("surface type: %d (%s)\n", srf->stype, srfTypeName(srf->stype));
    ag_printf("->formu %d  (%s", srf->formu, srfFormText(srf->formu));
    ag_printf("->formv %d  (%s", srf->formv, srfFormText(srf->formv));
    ag_printf("->poleu %d  (%s", srf->poleu, srfPoleText(srf->poleu, true));
    ag_printf("->polev %d  (%s", srf->polev, srfPoleText(srf->polev, false));
    if (level == 1)
        return 0;
    if (srf->box)
        (void)ag_box_print(srf->box, srf->dim);
    if (!srf->node0)
        return 0;
    ag_snode* left = ag_srf_step(srf->node0, 1 - srf->mu, 0);
    ag_snode* corner = left ? ag_srf_step(left, 0, 1 - srf->mv) : nullptr;
    if (!corner) {
        ag_printf("This surface data structure contains errors.\n");
        return -1;
    }
    ag_printf("u knot vector (multiplicity) value\n");
    if (!srfPrintKnots(corner, true, static_cast<std::int64_t>(srf->nu) + 2 * srf->mu - 1)) {
        ag_printf("Not enough u knots\n");
        return -1;
    }
    ag_printf("v knot vector (multiplicity) value\n");
    if (!srfPrintKnots(corner, false, static_cast<std::int64_t>(srf->nv) + 2 * srf->mv - 1)) {
        ag_printf("Not enough v knots\n");
        return -1;
    }
    if (level == 2)
        return 0;
    ag_printf("\nControl points\n\n");
    const int w = ag_srf_point_len(srf);
    // Goes from the highest row down, so that v rises up the page. Each row prints its index pairs
    // first and then one line for each coordinate, with a rational surface's weight among them.
    for (int j = srf->nv + srf->mv - 1; j >= 0; --j) {
        const ag_snode* row = ag_srf_step(srf->node0, 0, j);
        for (int i = 0; i < srf->nu + srf->mu; ++i)
            ag_printf("(%3d,%3d )  ", i, j);
        ag_printf("\n");
        for (int c = 0; c < w; ++c) {
            const ag_snode* p = row;
            for (int i = 0; i < srf->nu + srf->mu && p; ++i, p = p->unext)
                ag_printf("%10g  ", p->Pw ? p->Pw[c] : 0.0);
            ag_printf("\n");
        }
        ag_printf("\n");
    }
    return 0;
}

// ---- Stream ----

bool srfWriteInt(std::int32_t value, void* stream) { return ag_fwrite_ints(&value, 1, stream) == 1; }
bool srfReadInt(std::int32_t* value, void* stream) { return ag_fread_ints(value, 1, stream) == 1; }

// Writes the knot runs along a line of count nodes; false on a run longer than m, a missing knot,
// a short line or a failed write.
bool srfWriteKnots(const ag_snode* first, bool alongU, int m, std::int64_t count, void* stream)
{
    // Each run is written as its length followed by the knot value once. Degree 3 with one span
    // from 0 to 1 becomes 3, 0.0, 3, 1.0. The reader rebuilds the shared pointers from the
    // lengths, so runs have to be formed by pointer here.
    std::int64_t written = 0;
    const ag_snode* p = first;
    while (written < count) {
        const double* k = p ? (alongU ? p->u : p->v) : nullptr;
        if (!k)
            return false;
        int length = 0;
        while (p && (alongU ? p->u : p->v) == k && written < count) {
            ++length;
            ++written;
            p = alongU ? p->unext : p->vnext;
        }
        // A run longer than the degree is refused because SrfKnotLine::read would reject it.
        if (length > m || !srfWriteInt(length, stream) || ag_fwrite_doubles(k, 1, stream) != 1)
            return false;
    }
    return true;
}

int srfWrite(ag_ob* object, void* stream)
{
    const ag_surface* srf = asSrf(object);
    // What the reader refuses is refused here too, so a written surface always reads back.
    if (srf->dim < 1 || srf->dim > AG_BOX_MAX_STREAM_DIM || srf->mu < 1 || srf->mv < 1 ||
        srf->mu > AG_SURFACE_MAX_DEGREE || srf->mv > AG_SURFACE_MAX_DEGREE || srf->nu < 1 || srf->nv < 1 ||
        srf->formu < 0 || srf->formu > 2 || srf->formv < 0 || srf->formv > 2 || srf->ratu < -1 || srf->ratu > 1 ||
        srf->ratv < -1 || srf->ratv > 1 || srf->poleu < 0 || srf->poleu > 3 || srf->polev < 0 || srf->polev > 3 ||
        !srf->node0 || !srf->noden)
        return -1;
    // The u knots are taken along node0's own row and the v knots along its column. That is enough
    // because the nodes of a column share their u knot and the nodes of a row their v knot.
    const ag_snode* uFirst = ag_srf_step(srf->node0, 1 - srf->mu, 0);
    const ag_snode* vFirst = ag_srf_step(srf->node0, 0, 1 - srf->mv);
    if (!uFirst || !vFirst)
        return -1;
    // srfRead unpacks these twelve by position, so a change of order here has to be made there as
    // well.
    const std::int32_t head[12] = {srf->dim,  srf->formu, srf->formv, srf->stype, srf->mu,    srf->mv,
                                   srf->nu,   srf->nv,    srf->ratu,  srf->ratv,  srf->poleu, srf->polev};
    if (ag_fwrite_ints(head, 12, stream) != 12)
        return -1;
    if (!srfWriteKnots(uFirst, true, srf->mu, static_cast<std::int64_t>(srf->nu) + 2 * srf->mu - 1, stream) ||
        !srfWriteKnots(vFirst, false, srf->mv, static_cast<std::int64_t>(srf->nv) + 2 * srf->mv - 1, stream))
        return -1;
    const int w = ag_srf_point_len(srf);
    const ag_snode* row = srf->node0;
    // Writes mv + nv rows of mu + nu points, beginning at node0. The nodes left of it and below it
    // hold no points and are not written; the reader makes them again from the knots.
    for (int j = 0; j < srf->mv + srf->nv; ++j, row = row->vnext) {
        if (!row)
            return -1;
        const ag_snode* p = row;
        for (int i = 0; i < srf->mu + srf->nu; ++i, p = p->unext)
            if (!p || !p->Pw || ag_fwrite_doubles(p->Pw, w, stream) != w)
                return -1;
    }
    (void)ag_box_write(srf->box, srf->dim, stream);
    return 0;
}

// The knot pointers of one direction's columns (rows) as their runs arrive; grows by doubling, so
// a damaged count fails on the short stream.
struct SrfKnotLine {
    // One entry for each column or row, so a knot of multiplicity 3 appears as three equal
    // pointers in a row. These become the shared knot pointers of the grid nodes.
    double** knots = nullptr;
    std::int64_t size = 0;
    std::int64_t capacity = 0;

    // Releases the array alone. The knots themselves belong to the grid after a successful read,
    // and freeKnots has to be called when it fails.
    ~SrfKnotLine()
    {
        if (knots) {
            void* block = knots;
            ag_dal_mem(&block, sizeof(double*) * static_cast<std::size_t>(capacity));
        }
    }
    // False means that the larger array could not be had. The line is then unchanged and k still
    // belongs to the caller.
    bool push(double* k)
    {
        if (size == capacity) {
            // Capacity goes 64, 128, 256 and so on. It follows the knots that have really been
            // read rather than the count in the header, so a huge count does not cause a huge
            // allocation up front.
            const std::int64_t grown = capacity ? 2 * capacity : 64;
            auto* bigger = static_cast<double**>(ag_al_mem(sizeof(double*) * static_cast<std::size_t>(grown)));
            if (!bigger)
                return false;
            for (std::int64_t i = 0; i < size; ++i)
                bigger[i] = knots[i];
            if (knots) {
                void* block = knots;
                ag_dal_mem(&block, sizeof(double*) * static_cast<std::size_t>(capacity));
            }
            knots = bigger;
            capacity = grown;
        }
        knots[size++] = k;
        return true;
    }
    // Frees each distinct knot once (the grid did not take them).
    void freeKnots()
    {
        // A knot is freed at the last entry of its run, where the next pointer differs. For the
        // entries A A A B that is index 2 for A and index 3 for B.
        for (std::int64_t i = 0; i < size; ++i)
            if (knots[i] && (i + 1 == size || knots[i + 1] != knots[i]))
                ag_dal_dbl(&knots[i], 1);
        size = 0;
    }
    bool read(void* stream, int m, std::int64_t count)
    {
        while (size < count) {
            std::int32_t length = 0;
            double value = 0.0;
            // The length has to lie between 1 and the degree and may not run past count. The sum
            // is a 64-bit one because size is, so it cannot wrap.
            if (!srfReadInt(&length, stream) || length < 1 || length > m || size + length > count ||
                ag_fread_doubles(&value, 1, stream) != 1 || !std::isfinite(value))
                return false;
            double* k = ag_al_dbl(1);
            if (!k)
                return false;
            *k = value;
            for (int i = 0; i < length; ++i)
                if (!push(k)) {
                    // If the first push fails, nothing in the line refers to the knot and it is
                    // freed here. After a later failure the line already holds it, and freeing it
                    // here too would lead freeKnots to free it twice.
                    if (i == 0)
                        ag_dal_dbl(&k, 1);
                    return false;
                }
        }
        return true;
    }
};

// Rebuilds the grid in the order of the stream: header, knots, then points while their nodes are
// made. A failure up to that point returns -1 with no grid on the record.
int srfRead(void* stream, ag_ob* object)
{
    ag_surface* srf = asSrf(object);
    std::int32_t h[12];
    if (ag_fread_ints(h, 12, stream) != 12)
        return -1;
    const std::int32_t dim = h[0], formu = h[1], formv = h[2], stype = h[3], mu = h[4], mv = h[5], nu = h[6],
                       nv = h[7], ratu = h[8], ratv = h[9], poleu = h[10], polev = h[11];
    // The header is tested before it is used in a size or stored in the record. Apart from stype,
    // which is taken as it comes, the limits are the ones srfWrite applies.
    if (dim < 1 || dim > AG_BOX_MAX_STREAM_DIM || formu < 0 || formu > 2 || formv < 0 || formv > 2 || mu < 1 ||
        mu > AG_SURFACE_MAX_DEGREE || mv < 1 || mv > AG_SURFACE_MAX_DEGREE || nu < 1 || nv < 1 || ratu < -1 ||
        ratu > 1 || ratv < -1 || ratv > 1 || poleu < 0 || poleu > 3 || polev < 0 || polev > 3)
        return -1;
    const std::int64_t columns = static_cast<std::int64_t>(nu) + 2 * static_cast<std::int64_t>(mu) - 1;
    const std::int64_t rows = static_cast<std::int64_t>(nv) + 2 * static_cast<std::int64_t>(mv) - 1;
    // Both factors are tested first, so each is below 2^31 and their product fits in 64 bits. The
    // short-circuit order matters for that.
    if (columns > INT32_MAX || rows > INT32_MAX || columns * rows > INT32_MAX)
        return -1;
    // The fields are set before the points are read, because ag_srf_point_len takes the number of
    // doubles per point from the record.
    srf->dim = dim;
    srf->formu = formu;
    srf->formv = formv;
    srf->stype = stype;
    srf->mu = mu;
    srf->mv = mv;
    srf->nu = nu;
    srf->nv = nv;
    srf->ratu = ratu;
    srf->ratv = ratv;
    srf->poleu = poleu;
    srf->polev = polev;
    SrfKnotLine uk, vk;
    // If the u line fails, the v line has not been read and is empty, so freeing its knots does
    // nothing.
    if (!uk.read(stream, mu, columns) || !vk.read(stream, mv, rows)) {
        uk.freeKnots();
        vk.freeKnots();
        return -1;
    }
    const int w = ag_srf_point_len(srf);
    // Rows from node0's up, each point read as its node is made; then the knot-only rows below.
    ag_snode* lowest = nullptr; // first node of the lowest row built
    // First node of the row just finished. The next row steps along it to give each new node its
    // lower neighbour.
    ag_snode* rowBelow = nullptr;
    bool failed = false;
    // Starts at index mv - 1, which is node0's row, because the stream holds points from there
    // upwards. For degree 3 that is row 2.
    for (std::int64_t j = mv - 1; j < rows && !failed; ++j) {
        ag_snode* last = nullptr;
        ag_snode* below = rowBelow;
        ag_snode* first = nullptr;
        for (std::int64_t i = 0; i < columns; ++i) {
            ag_snode* node = ag_bld_snode(nullptr, last, nullptr, below, nullptr, uk.knots[i], vk.knots[j]);
            if (!node) {
                failed = true;
                break;
            }
            if (!first)
                first = node;
            // Set as soon as the first node exists, so that the cleanup can reach a row that was
            // only begun.
            if (!lowest)
                lowest = node;
            last = node;
            if (below)
                below = below->unext;
            // Column mu - 1 is node0's column, so the nodes before it get no point. The node is
            // already linked into the grid when its point fails, and the cleanup therefore finds
            // it.
            if (i >= mu - 1 && (!(node->Pw = ag_al_dbl(w)) || ag_fread_doubles(node->Pw, w, stream) != w)) {
                failed = true;
                break;
            }
        }
        rowBelow = first;
    }
    // Adds the mv - 1 knot-only rows, working downwards from the lowest row built. For degree 3
    // these are rows 1 and 0; for degree 1 there are none.
    for (std::int64_t j = mv - 2; j >= 0 && !failed; --j) {
        ag_snode* last = nullptr;
        ag_snode* above = lowest;
        ag_snode* first = nullptr;
        for (std::int64_t i = 0; i < columns; ++i, above = above ? above->unext : nullptr) {
            ag_snode* node = ag_bld_snode(nullptr, last, above, nullptr, nullptr, uk.knots[i], vk.knots[j]);
            if (!node) {
                failed = true;
                break;
            }
            if (!first)
                first = node;
            last = node;
        }
        // The partial row also becomes the lowest when a node failed, so the cleanup starts from
        // it. If not even its first node was made, the row above remains the start.
        if (first)
            lowest = first;
    }
    if (failed) {
        // Free the nodes from the lowest row up (its first node is linked to the row above) and
        // the knots from the lines; the record is left without a grid for ag_read to delete.
        ag__srf_free_nodes(lowest, w);
        uk.freeKnots();
        vk.freeKnots();
        srf->node0 = srf->noden = srf->node = nullptr;
        return -1;
    }
    // lowest is now the corner, so node0 is mu - 1 columns and mv - 1 rows away, and noden is a
    // further nu and nv.
    srf->node0 = srf->node = ag_srf_step(lowest, mu - 1, mv - 1);
    srf->noden = ag_srf_step(srf->node0, nu, nv);
    // The box is the last item in the stream, and its result is the result of the whole read.
    return ag_box_read_dim(stream, dim, &srf->box);
}

// ---- Box and transforms ----

ag_mmbox* srfBox(ag_ob* object)
{
    ag_surface* srf = asSrf(object);
    if (srf->dim < 1)
        return nullptr;
    if (!srf->box && !(srf->box = ag_bld_mmbox(srf->dim)))
        return nullptr;
    // A min above its max marks a box whose corners are out of date, and they are computed again
    // on request. This is how a box that a transform has invalidated is renewed.
    if (srf->box->min[0] > srf->box->max[0])
        return ag_set_box_srf(srf);
    return srf->box;
}
int srfBoxdel(ag_ob* object) { return ag_box_invalidate(asSrf(object)->box); }
int srfBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get_corners(srfBox(object), asSrf(object)->dim, min, max);
}
int srfBoxSet(ag_ob* object, double* min, double* max)
{
    ag_surface* srf = asSrf(object);
    return ag_box_set_corners(srf->box, srf->dim, min, max);
}
int srfDim(ag_ob* object) { return asSrf(object)->dim; }

bool srfTransformable(const ag_surface* srf)
{
    // There are mu + nu control points in a row and mv + nv in a column; at least two are wanted
    // each way.
    return srf->dim >= 1 && srf->mu + srf->nu >= 2 && srf->mv + srf->nv >= 2;
}

// Applies fn(point, weight or 1) to every control point from node0; -1 when the grid runs short.
template <class Fn>
int srfMapPoints(ag_surface* srf, Fn fn)
{
    // In the homogeneous form the stored coordinates are already multiplied by the weight at index
    // dim, so fn needs that weight. In the other forms the coordinates are plain and 1 is passed,
    // also when the surface is rational.
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    ag_snode* row = srf->node0;
    for (int j = 0; j < srf->mv + srf->nv; ++j, row = row->vnext) {
        if (!row)
            return -1;
        ag_snode* p = row;
        for (int i = 0; i < srf->mu + srf->nu; ++i, p = p->unext) {
            if (!p || !p->Pw)
                return -1;
            fn(p->Pw, homogeneous ? p->Pw[srf->dim] : 1.0);
        }
    }
    return 0;
}

int srfMirror(ag_ob* object, double* point, double* normal)
{
    ag_surface* srf = asSrf(object);
    if (!srfTransformable(srf) || !point || !normal)
        return -1;
    // The sub-structure list can hold records derived from the old position, such as the cached
    // analytic description with its centres and axes. They would be stale once the points move.
    ag_sub_str_clr(&srf->sub_str);
    const int dim = srf->dim;
    const double pn = ag_v_dot(point, normal, dim);
    const int answer = srfMapPoints(srf, [&](double* X, double W) {
        // The signed distance to the plane times W, so that plain and homogeneous points share one
        // formula; normal has to be of unit length. With the plane z = 1 and a point at z = 3, d
        // is -2 and z becomes 3 - 4 = -1. Stored with weight 2 as 6, it gives d = -4 and -2, which
        // is again -1 after division.
        const double d = W * pn - ag_v_dot(X, normal, dim);
        ag_V_peq(2.0 * d, normal, X, dim);
    });
    // Done whatever the answer, since some points may have moved before the grid ran short.
    ag_boxdel(object);
    return answer;
}

int srfScale(ag_ob* object, double* centre, double factor)
{
    ag_surface* srf = asSrf(object);
    if (!srfTransformable(srf) || !centre)
        return -1;
    ag_sub_str_clr(&srf->sub_str);
    const int dim = srf->dim;
    const int answer = srfMapPoints(srf, [&](double* X, double W) {
        // W times the centre stands for the centre in the point's own scale. With centre 1 and
        // factor 3, a coordinate 2 becomes 3 * (2 - 1) + 1 = 4; stored with weight 2 as 4, it
        // becomes 3 * (4 - 2) + 2 = 8, which is 4 again.
        for (int k = 0; k < dim; ++k)
            X[k] = factor * (X[k] - W * centre[k]) + W * centre[k];
    });
    if (srf->box && ag_q_box_valid(srf->box)) {
        // A valid box can be scaled directly while the factor is not negative. A negative one
        // would swap the min and max corners, so the box is invalidated and computed again when
        // next asked for.
        if (factor >= 0.0)
            ag_tr_box_scl(srf->box, centre, factor, dim);
        else
            ag_box_invalidate(srf->box);
    }
    return answer;
}

int srfTranslate(ag_ob* object, double* vector)
{
    ag_surface* srf = asSrf(object);
    if (srf->dim < 1 || !vector)
        return -1;
    ag_sub_str_clr(&srf->sub_str);
    if (!srfTransformable(srf))
        return -1;
    const int dim = srf->dim;
    // A homogeneous point has to move by W times the vector, so that it moves by the vector itself
    // once divided by its weight.
    const int answer = srfMapPoints(srf, [&](double* X, double W) { ag_V_peq(W, vector, X, dim); });
    if (srf->box && ag_q_box_valid(srf->box))
        ag_tr_box_trn(srf->box, vector, dim);
    return answer;
}

// M has dim + 1 rows of dim + 1 entries, applied to column points: the last column carries the
// translation and the last row acts on the weight.
int srfTransform(ag_ob* object, double** M)
{
    ag_surface* srf = asSrf(object);
    if (!srfTransformable(srf) || !M)
        return -1;
    ag_sub_str_clr(&srf->sub_str);
    const int dim = srf->dim;
    double f = 1.0;
    if (srf->ratu == 0 && srf->ratv == 0) {
        bool projective = false;
        // Entries of the last row beyond AG_tol_dist make the resulting weight vary from point to
        // point. A surface without weights cannot hold such a result, so it is made rational
        // first.
        for (int k = 0; k < dim; ++k)
            if (M[dim][k] < -AG_tol_dist || M[dim][k] > AG_tol_dist)
                projective = true;
        if (projective) {
            ag_srf_to_rat(srf);
            if (srf->ratu == 0)
                return -1; // the points could not be widened
        } else if (M[dim][dim] == 0.0) {
            return -1;
        } else {
            f = 1.0 / M[dim][dim];
        }
    }
    bool convertBack = false;
    // The matrix acts linearly on homogeneous coordinates only, so a surface that keeps plain
    // coordinates beside its weights (form 1) is converted for the work and converted back
    // afterwards.
    if ((srf->ratu != 0 ? srf->ratu : srf->ratv) > 0) {
        ag_srf_to_hom(srf);
        convertBack = true;
    }
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    agWorkVector<10> work(dim + 1);
    if (!work.data())
        return -1;
    double* x = work.data();
    int answer = 0;
    if (!rational && dim == 3) {
        const bool shift = M[0][3] != 0.0 || M[1][3] != 0.0 || M[2][3] != 0.0;
        answer = srfMapPoints(srf, [&](double* X, double) {
            // The old point is copied first, because each new coordinate needs all the old ones
            // and X is overwritten in place.
            ag_V_copy(X, x, 3);
            for (int k = 0; k < 3; ++k)
                X[k] = M[k][0] * x[0] + M[k][1] * x[1] + M[k][2] * x[2] + (shift ? M[k][3] : 0.0);
        });
    } else {
        answer = srfMapPoints(srf, [&](double* X, double) {
            ag_V_copy(X, x, dim);
            // A point without a weight is extended by 1, so that the last column of M is added to
            // it as the translation.
            x[dim] = rational ? X[dim] : 1.0;
            for (int k = dim - 1; k >= 0; --k)
                X[k] = ag_v_dot(M[k], x, dim + 1);
            if (rational) {
                X[dim] = ag_v_dot(M[dim], x, dim + 1);
                // Written as a negation so that a NaN weight is caught along with zero and
                // negative ones. One such weight leaves the surface in homogeneous form, where its
                // points need not be divided by the weight.
                if (!(X[dim] > 0.0))
                    convertBack = false;
            } else if (f != 1.0) {
                for (int k = 0; k < dim; ++k)
                    X[k] *= f;
            }
        });
    }
    if (convertBack)
        ag_srf_to_real(srf);
    ag_boxdel(object);
    return answer;
}

// ---- Parameters ----

// The closest point's parameters (two doubles): 0, or -1 when none was found or a patch
// conversion failed.
int srfClosePoint(ag_ob* object, double* point, double* parameter)
{
    int err = 0;
    const int found = ag_cls_pt_srf(asSrf(object), point, parameter, &err);
    return found && err == 0 ? 0 : -1;
}
// 1 with the parameters (two doubles) when the point lies on a patch within tol (ag_pt_on_sply
// through the patch cakes), 0 when not, -1 when a patch cannot be converted or searched.
int srfPointOn(ag_ob* object, double* point, double tol, double* parameter)
{
    // Found into a local pair, so the caller's parameters stay untouched unless the point is on
    // the surface.
    double uv[2] = {0.0, 0.0};
    const int on = ag_pt_on_srf_sply(asSrf(object), point, tol, uv);
    if (on == 1 && parameter) {
        parameter[0] = uv[0];
        parameter[1] = uv[1];
    }
    return on;
}

bool srfBounds(const ag_surface* srf, double* d)
{
    if (!srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v || !srf->noden->u || !srf->noden->v)
        return false;
    // The order is u min, v min, u max, v max. srfTInDomain therefore takes entries 0 and 2 for u,
    // and 1 and 3 for v.
    d[0] = *srf->node0->u;
    d[1] = *srf->node0->v;
    d[2] = *srf->noden->u;
    d[3] = *srf->noden->v;
    return true;
}

int srfDomain(ag_ob* object, double* bounds)
{
    // Zeroed first, so a surface without a usable domain gives four zeros along with the -1.
    for (int k = 0; k < 4; ++k)
        bounds[k] = 0.0;
    return srfBounds(asSrf(object), bounds) ? 0 : -1;
}

int srfClassify(double lo, double hi, double x)
{
    // The tolerance scales with the length of the domain: for 0 to 10 it is ten times AG_tol_knot.
    const double e = std::abs((hi - lo) * AG_tol_knot);
    // From here the classes are 0 for outside beyond the tolerance, 3 for outside but within it, 2
    // for inside and within it of an end, and 1 for well inside. The order of the tests matters,
    // since each relies on the earlier ones having failed.
    if (x < lo - e || x > hi + e)
        return 0;
    if (x < lo || x > hi)
        return 3;
    if (x <= lo + e || x >= hi - e)
        return 2;
    return 1;
}

// The less favourable of two classes: 0 before 3 before 2 before 1.
int srfWorseClass(int a, int b)
{
    // The class codes are not in order of merit, so they are ranked first. A u of class 2 with a v
    // of class 3 gives 3: the point is just outside.
    auto rank = [](int c) { return c == 0 ? 0 : c == 3 ? 1 : c == 2 ? 2 : 3; };
    return rank(a) <= rank(b) ? a : b;
}

int srfTInDomain(ag_ob* object, double u, double v)
{
    double d[4];
    if (!srfBounds(asSrf(object), d))
        return -1;
    return srfWorseClass(srfClassify(d[0], d[2], u), srfClassify(d[1], d[3], v));
}

int srfEval(double u, double v, ag_ob* object, int side, int n, double** result)
{
    ag_surface* srf = asSrf(object);
    if (n < 0 || !result)
        return -1;
    // A position on a plane is answered directly, before the cursor is placed; srf->node stays
    // where it was.
    if (n == 0 && ag_q_pln(srf)) {
        ag_eval_pln(u, v, srf, result[0]);
        return 0;
    }
    // Puts the cursor on the span to be evaluated, with side passed on for the choice at a knot. u
    // and v go in by address, and the code below uses them as they come back.
    if (ag__srf_place(srf, &u, &v, side) != 0)
        return -1;
    // The caller's order is by total order, then rising v order; the evaluator's by v order, then
    // u order.
    const int count = (n + 1) * (n + 2) / 2;
    // One entry for each derivative up to total order n: 6 for n = 2, and 15 for n = 4. The
    // entries are the caller's own result pointers, so the evaluator writes straight into the
    // caller's arrays.
    agWorkArray<double*, 15> order(count);
    if (!order.data())
        return -1;
    int caller = 0;
    for (int total = 0; total <= n; ++total)
        for (int j = 0; j <= total; ++j, ++caller) {
            // i is the order in u and j the order in v. For n = 2 the caller's sequence (i, j) is
            // (0,0), (1,0), (0,1), (2,0), (1,1), (0,2).
            const int i = total - j;
            // Index in the evaluator's order: rows j' < j hold n - j' + 1 entries each.
            const int index = j * (n + 1) - j * (j - 1) / 2 + i;
            // For n = 2 the mixed derivative (1,1) is the caller's entry 4 and has index 1 * 3 - 0
            // + 1 = 4 as well, while (0,1) moves from 2 to 3 and (2,0) from 3 to 2.
            order[index] = result[caller];
        }
    if (ag_eval_bisp(u, v, n, n, srf, order.data()) != 0)
        return -1;
    const ag_snode* node = srf->node;
    const double du = (*srf->noden->u - *srf->node0->u) * AG_tol_knot;
    const double dv = (*srf->noden->v - *srf->node0->v) * AG_tol_knot;
    // In a direction of degree 1 the derivative can jump at a knot, so 1 tells the caller that the
    // parameter lies at the start knot of the cursor's span, where the result can depend on the
    // side. The results are filled in all the same.
    if ((srf->mu == 1 && std::abs(u - *node->u) <= du) || (srf->mv == 1 && std::abs(v - *node->v) <= dv))
        return 1;
    return 0;
}

// Spans of non-zero length from node0 in one direction.
int srfSpans(const ag_surface* srf, bool alongU)
{
    const int n = alongU ? srf->nu : srf->nv;
    // Begins with the declared span count and takes one off for each step between nodes that share
    // a knot pointer. Four spans over the knots 0 1 1 2 3 give 3.
    int count = n;
    const ag_snode* p = srf->node0;
    for (int k = 0; k < n - 1 && p; ++k) {
        const ag_snode* q = alongU ? p->unext : p->vnext;
        if (q && (alongU ? q->u == p->u : q->v == p->v))
            --count;
        p = q;
    }
    return count;
}

int srfSpanCount(ag_ob* object, int* countU, int* countV)
{
    const ag_surface* srf = asSrf(object);
    if (!srf->node0)
        return -1;
    // Either count may be left out by passing null.
    if (countU)
        *countU = srfSpans(srf, true);
    if (countV)
        *countV = srfSpans(srf, false);
    return 0;
}

// Writes the start knot of each span of non-zero length and then the end of the domain. The knots
// 0 1 1 2 3 give 0, 1, 2, 3, so the caller's array needs room for one more value than there are
// such spans.
bool srfSpanValues(const ag_surface* srf, bool alongU, double* out)
{
    const int n = alongU ? srf->nu : srf->nv;
    const ag_snode* p = srf->node0;
    int written = 0;
    for (int k = 0; k < n; ++k) {
        const ag_snode* q = p ? (alongU ? p->unext : p->vnext) : nullptr;
        if (!q)
            return false;
        const double* a = alongU ? p->u : p->v;
        const double* b = alongU ? q->u : q->v;
        if (!a)
            return false;
        // At a repeated knot the value is written by the last node that shares it, so it appears
        // once.
        if (a != b)
            out[written++] = *a;
        p = q;
    }
    const double* last = alongU ? srf->noden->u : srf->noden->v;
    if (!last)
        return false;
    out[written] = *last;
    return true;
}

int srfSpanVector(ag_ob* object, double* breaksU, double* breaksV)
{
    const ag_surface* srf = asSrf(object);
    if (!srf->node0 || !srf->noden)
        return -1;
    // A null array skips its direction. The u array may already be filled when the v direction
    // fails.
    if (breaksU && !srfSpanValues(srf, true, breaksU))
        return -1;
    if (breaksV && !srfSpanValues(srf, false, breaksV))
        return -1;
    return 0;
}

ag_ob* srfIsoCurve(ag_ob* object, double value, int direction)
{
    ag_surface* srf = asSrf(object);
    // Direction 1 takes value as a u parameter; any other direction takes it as a v parameter.
    ag_spline* bs = direction == 1 ? ag_bs_srf_u(value, srf, nullptr) : ag_bs_srf_v(value, srf, nullptr);
    return reinterpret_cast<ag_ob*>(bs);
}

} // namespace

void ag__register_SURFACE_ID(ag_class_record** table)
{
    // Built once, on the first call, and static because the table keeps a pointer to it.
    static ag_class_record_pob2 record = [] {
        ag_class_record_pob2 r{};
        // Fills the record first; the assignments below then replace the slots a surface provides,
        // so they have to come after it.
        ag__fill_pending_pob2(r, AG_POB2_ID, "AG_SURFACE");
        r.size = static_cast<int>(sizeof(ag_surface));
        r.messages = &kSrfMessages;
        // check and check_print are both made from srfCheckRun, so a test added there takes effect
        // in both.
        r.check = &ag_check_method<srfCheckRun>;
        r.check_print = &ag_check_print_method<srfCheckRun>;
        r.compare = &srfCompare;
        r.copy = &srfCopy;
        r.create = &srfCreate;
        r.del = &srfDelete;
        r.print = &srfPrint;
        r.read = &srfRead;
        r.write = &srfWrite;
        r.next = &srfNone;
        r.prev = &srfNone;
        r.owner = &srfNone;
        r.index = &srfNoIndex;
        r.count = &srfCount;
        r.size_of = &srfSize;
        r.display = &srfDisplay;
        r.box = &srfBox;
        r.boxdel = &srfBoxdel;
        r.box_get = &srfBoxGet;
        r.box_set = &srfBoxSet;
        r.dim = &srfDim;
        r.mirror = &srfMirror;
        r.scale = &srfScale;
        r.transform = &srfTransform;
        r.translate = &srfTranslate;
        r.close_point = &srfClosePoint;
        r.domain = &srfDomain;
        r.point_on = &srfPointOn;
        r.t_in_domain = &srfTInDomain;
        r.eval = &srfEval;
        r.span_count = &srfSpanCount;
        r.span_vector = &srfSpanVector;
        r.iso_curve = &srfIsoCurve;
        return r;
    }();
    table[AG_SURFACE_ID] = &record;
}
