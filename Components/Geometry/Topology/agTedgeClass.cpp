// The class records of AG_TEDGE and AG_BOUNDARY.

#include "agTopology.h"

#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agPoint.h"
#include "agStream.h"
#include "agTopologyClass.h"
#include "agVector.h"
#include "agWorkVectorImpl.h"
#include "Projection/agClosest.h"
#include "Projection/agTedge.h"
#include "Projection/agTeDivide.h"
#include "Projection/agTeSing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Supplies the operations that the class records of tedges and boundaries point to, and the two
// functions that put those records into the class table. A boundary is a ring of tedges, and its
// operations mostly walk the ring and make the generic call on each tedge. A tedge joins a curve
// in its face's parameter plane, the pedge, with a curve in space, the edge, which it owns itself
// or finds through ag_edge_of_te. Its parameter is the pedge's; with revedge set the edge runs the
// other way and is used at -t. Functions that read te->edge directly act only for the owner, so an
// edge shared by twins is moved, written, copied and freed once.
AG_TEDGE* teOf(ag_ob* object) { return reinterpret_cast<AG_TEDGE*>(object); }
AG_BOUNDARY* bndOf(ag_ob* object) { return reinterpret_cast<AG_BOUNDARY*>(object); }
ag_ob* teOb(void* p) { return static_cast<ag_ob*>(p); }

// ---- Tedges.

const char* const kTedgeCheck[] = {
    "0: 43 (number of valid AG_TEDGE ag_check() messages)",
    "1: The AG_TEDGE class record is corrupt.",
    "2: tedge ->prev or ->next is NULL",
    "3: tedge ->prev->next or ->next->prev is not equal to tedge",
    "4: tedge has no face",
    "5: te equals te->twin",
    "6: tedge and tedge->twin both own a 3D edge",
    "7: neither tedge nor tedge->twin own a 3D edge",
    "8: tedge->twin has no face",
    "9: tedge and tedge's twin both go the same direction",
    "10: tedge's face has NULL surface",
    "11: tedge's surface is not 3 dimensional",
    "12: tedge->edge is NULL and ag_q_te_sing() returned FALSE",
    "13: ag_check() reported that the tedge's 3D edge is bad",
    "14: tedge's 3D edge is not 3 dimensional",
    "15: tedge has a NULL parameter space curve",
    "16: The tedge's parameter space curve is bad",
    "17: The tedge's parameter space curve is not 2 dimensional",
    "18: ag_domian() was unable to determine the pedge's domain",
    "19: ag_domian() was unable to determine the 3D edge's domain",
    "20: revedge is TRUE and (start edge param) != -(end pedge param)",
    "21: revedge is TRUE and (end edge param) != -(start pedge param)",
    "22: revedge is 0 and (start edge param) != (start pedge param)",
    "23: revedge is 0 and (end edge param) != (end pedge param)",
    "24: ag_eval1_0() unable to evaluate tedge at start",
    "25: ag_eval1_0() unable to evaluate tedge at end",
    "26: ag_eval1_0() unable to evaluate pedge at start",
    "27: ag_eval1_0() unable to evaluate pedge at end",
    "28: ag_eval2_0() unable to evaluate tedge's surface at start",
    "29: ag_eval2_0() unable to evaluate tedge's surface at end",
    "30: tedge and pedge not within tolerance at start",
    "31: tedge and pedge not within tolerance at end",
    "32: pedge is not contained within domain of face->srf",
    "33: tedge has no twin but gcon is set",
    "34: pedge is not G1",
    "35: edge is not G1",
    "36: tedge->mono != 1",
    "37: tedge->pedge has incorrect bounding box",
    "38: tedge->pedge has bspline with an incorrect bounding box",
    "39: ->gcon has illegal value (<-1 or >2)",
    "40: ->revedge has illegal value(<0 or > 1)",
    "41: edge or pedge is not within tolerance on interior",
    "42: edge direction, pedge direction and revedge flag do not jibe",
    "43: unknown trouble with edge and pedge",
};
// Each text starts with the number tedgeCompare returns for that difference, so the two have to
// change together.
const char* const kTedgeCompare[] = {
    "0: 7 (number of valid AG_TEDGE ag_compare() messages)",
    "1: Different ->e_tol values",
    "2: Different ->pe_tol values",
    "3: Different ->revedge values",
    "4: Different ->gcon values",
    "5: Different ->mono values",
    "6: Different 3D edges.",
    "7: Different parameter space edges",
};
const ag_message_tables kTedgeMessages = {kTedgeCheck, kTedgeCompare};

// The way a tedge runs: revedge, turned over by its face's flipnorm.
bool teRunsReversed(const AG_TEDGE* te)
{
    // The two flags cancel out: revedge 1 on a face with flipnorm 1 is not reversed. A tedge
    // without a face is judged by revedge alone.
    const AG_FACE* face = ag_face_of_te(te);
    return (te->revedge != 0) != (face && face->flipnorm != 0);
}

// The interior test: -1 without pedge, owner, face or surface; 0 without edge; 1 when a sample of
// the pedge on the surface lies farther than the tolerance from the edge; 2 when the edge's domain
// is empty; -2 to -5 for a failed step.
int teInteriorTest(AG_TEDGE* te)
{
    AG_FACE* face = ag_face_of_te(te);
    if (!te->pedge || !face || !face->srf)
        return -1;
    ag_curve* edge = ag_edge_of_te(te);
    if (!edge)
        return 0;
    // The point buffers below hold three values, so any other dimension is turned away before
    // evaluation.
    const int dim = ag_dim(teOb(face->srf));
    if (dim != 3 || edge->dim != 3)
        return -5;
    // The tedge's own tolerances count only when their sum exceeds AG_tol_dist; smaller or zero
    // ones are raised to it.
    const double tol = std::max(te->e_tol + te->pe_tol, AG_tol_dist);
    double pd[4], ed[2];
    if (ag_domain(teOb(te->pedge), pd) < 0 || ag_domain(teOb(edge), ed) < 0)
        return -2;
    face->srf->node = face->srf->node0;
    int result = 0;
    // Samples lie at a quarter, half and three quarters of the pedge's domain, for [0, 8] at 2, 4
    // and 6. The ends are left to checks 30 and 31.
    for (int k = 1; k <= 3; ++k) {
        double uv[2], point[3], onEdge[3], t = 0.0;
        if (ag_eval1_0(pd[0] + (pd[1] - pd[0]) * 0.25 * k, teOb(te->pedge), uv) < 0)
            return -2;
        if (ag_eval2_0(uv[0], uv[1], teOb(face->srf), point) < 0)
            return -3;
        int flag = 0;
        // The global search of the edge's closest point.
        if (ag_cls_pt_crv(edge, point, &t, &flag) == 0 || flag)
            return -4;
        if (ag_eval1_0(t, teOb(edge), onEdge) < 0)
            return -5;
        // A sample that is too far off does not end the loop, so a failed step at a later sample
        // still returns its negative code instead of 1.
        if (ag_v_dist(point, onEdge, 3) > tol)
            result = 1;
    }
    // Tested after the samples, so an empty edge domain answers 2 even when a sample was out of
    // tolerance.
    if (ed[1] <= ed[0] + AG_tol_knot)
        return 2;
    return result;
}

// A first or last control point of a pedge spline outside its valid box: 38.
int teSplineBoxFaults(ag_curve* pedge)
{
    int faults = 0;
    if (!pedge || pedge->dim != 2)
        return 0;
    ag_spline* bs = pedge->bs0;
    // The list may be a ring or end in null; nbs, the null test and the return to bs0 each stop
    // the walk.
    for (int i = 0; bs && i < pedge->nbs; ++i, bs = bs->next) {
        // A spline without a valid box is skipped: there is nothing to compare its points with.
        if (!bs->box || !ag_q_box_valid(bs->box) || !bs->node0 || bs->dim != 2)
            continue;
        // The walk continues from noden until no node follows, so the point tested is the last of
        // the list even if noden is not.
        ag_cnode* last = bs->noden ? bs->noden : bs->node0;
        while (last->next)
            last = last->next;
        for (ag_cnode* node : {bs->node0, last}) {
            double p[2] = {node->Pw[0], node->Pw[1]};
            // For rat below 0 the stored coordinates are taken as multiplied by the weight and are
            // divided by it first: Pw = (2, 4, 2) is the point (1, 2). A zero weight leaves them
            // undivided.
            if (bs->rat < 0 && node->Pw[2] != 0.0) {
                p[0] /= node->Pw[2];
                p[1] /= node->Pw[2];
            }
            // Each coordinate counts by itself, so one spline can add up to 4 faults, two ends
            // with two coordinates each.
            for (int c = 0; c < 2; ++c)
                if (p[c] < bs->box->min[c] - AG_tol_mach || p[c] > bs->box->max[c] + AG_tol_mach)
                    ++faults;
        }
        if (bs->next == pedge->bs0)
            break;
    }
    return faults;
}

// Runs the numbered tests of kTedgeCheck in turn. A true answer from report.fail ends the run and
// a false one lets it go on, so later tests must still cope with what earlier ones found, such as
// a null face or pedge. With printAll set, the ag_o_check options are not allowed to relax a test.
void runTedgeChecks(ag_ob* object, ag_check_report& report)
{
    AG_TEDGE* te = teOf(object);
    const bool all = report.printAll;
    if (ag_check_class_rec(ag_id_object(object), AG_POB1_ID, "AG_TEDGE", static_cast<int>(sizeof(AG_TEDGE))) != 0 &&
        report.fail(1))
        return;
    if (!te->prev || !te->next) {
        if (report.fail(2))
            return;
    } else if ((te->prev->next != te || te->next->prev != te) && report.fail(3)) {
        return;
    }
    AG_FACE* face = ag_face_of_te(te);
    if (!face && report.fail(4))
        return;
    if (AG_TEDGE* twin = te->twin) {
        // A tedge that is its own twin gets only number 5; the comparisons with the twin would say
        // nothing about it.
        if (twin == te) {
            if (report.fail(5))
                return;
        } else {
            if (te->edge && twin->edge && report.fail(6))
                return;
            if (!te->edge && !twin->edge && report.fail(7))
                return;
            if (!ag_face_of_te(twin) && report.fail(8))
                return;
            // Twins must run opposite ways once each face's flipnorm is counted. With flipnorm 0
            // on both faces one revedge must be 0 and the other 1; if just one face is flipped,
            // the two revedge values must be equal.
            if (teRunsReversed(te) == teRunsReversed(twin) && report.fail(9))
                return;
        }
    }
    ag_ob* srf = face ? teOb(face->srf) : nullptr;
    if (face && !srf && report.fail(10))
        return;
    if (srf && ag_dim(srf) != 3 && report.fail(11))
        return;
    ag_curve* edge = ag_edge_of_te(te);
    if (edge) {
        // Kinks are tolerated in the edge only outside printAll and with the option set; the G1
        // test below is then skipped too.
        const bool kinks = !all && ag_o_check_edge_kinks_allowed() != 0;
        if (kinks)
            ag__allow_kinks();
        // The result is stored instead of tested at once, because the kink switch has to be turned
        // back before any return.
        const int edgeCheck = ag_check(teOb(edge));
        if (kinks)
            ag__dont_allow_kinks();
        if (edgeCheck != 0 && report.fail(13))
            return;
        if (ag_dim(teOb(edge)) != 3 && report.fail(14))
            return;
        if (!kinks && !ag_q_G1(teOb(edge)) && report.fail(35))
            return;
    } else if (!ag__tedge_singular(te) && report.fail(12)) {
        return;
    }
    if (!te->pedge) {
        if (report.fail(15))
            return;
    } else {
        // Unlike the edge, the pedge is always checked with kinks allowed, whatever the options
        // say.
        ag__allow_kinks();
        const int pedgeCheck = ag_check(teOb(te->pedge));
        ag__dont_allow_kinks();
        if (pedgeCheck != 0 && report.fail(16))
            return;
        if (ag_dim(teOb(te->pedge)) != 2 && report.fail(17))
            return;
    }
    if (te->mono != 1 && report.fail(36))
        return;
    // Number 38 is reported once for each faulty coordinate, so it can appear several times for
    // one tedge.
    for (int k = teSplineBoxFaults(te->pedge); k > 0; --k)
        if (report.fail(38))
            return;
    double pd[2] = {0.0, 0.0}, ed[2] = {0.0, 0.0};
    const bool pedgeOk = te->pedge && ag_dim(teOb(te->pedge)) == 2;
    // Without a readable two-dimensional pedge there are no end parameters, and all the end tests
    // in the else branch are left out.
    if ((!pedgeOk || ag_domain(teOb(te->pedge), pd) < 0)) {
        if (report.fail(18))
            return;
    } else {
        if (edge) {
            if (ag_domain(teOb(edge), ed) < 0) {
                if (report.fail(19))
                    return;
            } else {
                // The allowance grows with the length of the edge's domain, so long and short
                // parameter ranges are judged alike.
                const double g = std::sqrt(AG_tol_mach) * (ed[1] - ed[0]);
                // Reversed, the edge's start belongs to the pedge's end with the sign changed: an
                // edge on [2, 5] needs a pedge on [-5, -2], and both sums are then 0. Unreversed,
                // the two domains must agree directly.
                if (te->revedge) {
                    if (std::abs(ed[0] + pd[1]) > g && report.fail(20))
                        return;
                    if (std::abs(ed[1] + pd[0]) > g && report.fail(21))
                        return;
                } else {
                    if (std::abs(ed[0] - pd[0]) > g && report.fail(22))
                        return;
                    if (std::abs(ed[1] - pd[1]) > g && report.fail(23))
                        return;
                }
            }
        }
        const double tol = te->e_tol + te->pe_tol;
        const int dim = ag_dim(object);
        double ps[3] = {0, 0, 0}, pe[3] = {0, 0, 0}, uvs[2], uve[2];
        // ps and pe hold three values, so a tedge of another dimension is not evaluated and is
        // reported as failing at both ends.
        const bool tedgeEval = dim == 3;
        const bool startOk = tedgeEval && ag_eval1_0(pd[0], object, ps) >= 0;
        if (!startOk && report.fail(24))
            return;
        const bool endOk = tedgeEval && ag_eval1_0(pd[1], object, pe) >= 0;
        if (!endOk && report.fail(25))
            return;
        const bool uvsOk = ag_eval1_0(pd[0], teOb(te->pedge), uvs) >= 0;
        if (!uvsOk && report.fail(26))
            return;
        const bool uveOk = ag_eval1_0(pd[1], teOb(te->pedge), uve) >= 0;
        if (!uveOk && report.fail(27))
            return;
        if (srf && ag_dim(srf) == 3 && uvsOk && uveOk) {
            auto* surface = face->srf;
            surface->node = surface->node0;
            double ss[3], se[3], ns[3] = {0, 0, 0}, ne[3] = {0, 0, 0};
            bool sOk, eOk;
            // The normals are fetched only for the projected distance used further down; with
            // printAll plain points are enough.
            if (all) {
                sOk = ag_eval2_0(uvs[0], uvs[1], srf, ss) >= 0;
                eOk = ag_eval2_0(uve[0], uve[1], srf, se) >= 0;
            } else {
                sOk = ag_eval2_0normal(uvs[0], uvs[1], srf, 1, ss, ns) >= 0;
                eOk = ag_eval2_0normal(uve[0], uve[1], srf, 1, se, ne) >= 0;
            }
            // If the options allow bad normals, a failed evaluation is not reported, but sOk or
            // eOk stays false and the distance test for that end is skipped.
            const bool normalsChecked = all || ag_o_check_bad_normals_allowed() == 0;
            if (normalsChecked && !sOk && report.fail(28))
                return;
            if (normalsChecked && !eOk && report.fail(29))
                return;
            if (all || ag_o_check_edge_srf_tolerance_allowed()) {
                // Three measures of closeness: plain equality when the tolerance is practically
                // zero, straight distance with printAll, and otherwise the distance
                // ag_V_proj_clspt_srf works out with the surface normal.
                auto within = [&](const double* tp, const double* sp, const double* n) {
                    if (tol <= AG_tol_mach)
                        return ag_q_V_equal(tp, sp, 3) != 0;
                    if (all)
                        return ag_q_dist2(tp, sp, tol * tol, 3) != 0;
                    return ag_V_proj_clspt_srf(tp, sp, n) <= tol;
                };
                if (sOk && startOk && !within(ps, ss, ns) && report.fail(30))
                    return;
                if (eOk && endOk && !within(pe, se, ne) && report.fail(31))
                    return;
            }
            double sd[4];
            // A surface domain that cannot be read is also reported as 32.
            if (ag_domain(srf, sd) < 0) {
                if (report.fail(32))
                    return;
            } else if (all || ag_o_check_pedge_outside_test()) {
                const double k = AG_tol_knot;
                // The surface domain is ordered u min, v min, u max, v max, so u is held against
                // sd[0] and sd[2] and v against sd[1] and sd[3]. Every end coordinate that is out
                // gives its own 32.
                const bool out[4] = {uvs[0] < sd[0] - k || uvs[0] > sd[2] + k, uvs[1] < sd[1] - k || uvs[1] > sd[3] + k,
                                     uve[0] < sd[0] - k || uve[0] > sd[2] + k, uve[1] < sd[1] - k || uve[1] > sd[3] + k};
                for (bool o : out)
                    if (o && report.fail(32))
                        return;
            }
        }
    }
    // gcon describes the join with the twin, so without a twin it has to be negative; tedgeCreate
    // and tedgeDelete set -1 for this case.
    if (!te->twin && te->gcon >= 0 && report.fail(33))
        return;
    // Values from -2 to 2 pass, the same range that tedgeRead and tedgeWrite accept.
    if ((te->gcon < -2 || te->gcon > 2) && report.fail(39))
        return;
    if ((te->revedge < 0 || te->revedge > 1) && report.fail(40))
        return;
    // Results 0 and 1 both pass here. An empty edge domain becomes 42, and any negative result,
    // including the -1 for a missing pedge or face, becomes 43.
    const int interior = teInteriorTest(te);
    if (interior == 2)
        (void)report.fail(42);
    else if (interior != 0 && interior != 1)
        (void)report.fail(43);
}

// Returns the number of the first difference in kTedgeCompare, or 0. The cheap fields come before
// the curves, so curves are compared only between tedges that agree in everything else.
int tedgeCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_TEDGE* a = teOf(objectA);
    AG_TEDGE* b = teOf(objectB);
    if (!ag_q_V_equal(&a->e_tol, &b->e_tol, 1))
        return 1;
    if (!ag_q_V_equal(&a->pe_tol, &b->pe_tol, 1))
        return 2;
    if (a->revedge != b->revedge)
        return 3;
    // A gcon of -1 on either side matches any value.
    if (a->gcon != b->gcon && a->gcon != -1 && b->gcon != -1)
        return 4;
    if (a->mono != b->mono)
        return 5;
    // The edge is looked up through ag_edge_of_te, so a tedge that does not own its edge can still
    // equal one that does.
    if (ag_compare(teOb(ag_edge_of_te(a)), teOb(ag_edge_of_te(b))) != 0)
        return 6;
    if (ag_compare(teOb(a->pedge), teOb(b->pedge)) != 0)
        return 7;
    return 0;
}

// A new tedge has no twin, and check 33 rejects a twinless tedge whose gcon is 0 or more, hence
// the start value -1.
ag_ob* tedgeCreate()
{
    ag_ob* object = ag_create_record<AG_TEDGE, AG_TEDGE_ID>();
    if (object)
        teOf(object)->gcon = -1;
    return object;
}

// Makes a tedge that is a ring of its own, without owner or twin, and with its own copies of the
// curves. Only an edge the source owns is copied; if the twin owns it, the copy has none and the
// caller must supply the link.
ag_ob* tedgeCopy(ag_ob* object)
{
    AG_TEDGE* source = teOf(object);
    ag_ob* copyOb = tedgeCreate();
    if (!copyOb)
        return nullptr;
    AG_TEDGE* copy = teOf(copyOb);
    copy->next = copy->prev = copy;
    copy->revedge = source->revedge;
    copy->gcon = source->gcon;
    copy->mono = source->mono;
    copy->e_tol = source->e_tol;
    copy->pe_tol = source->pe_tol;
    for (auto [from, to] : {std::pair{source->edge, &copy->edge}, std::pair{source->pedge, &copy->pedge}}) {
        if (!from)
            continue;
        ag_ob* c = ag_copy(teOb(from));
        *to = reinterpret_cast<ag_curve*>(c);
        // The half-built copy is deleted as a whole, which also releases a curve copied in the
        // first round.
        if (!c) {
            (void)ag_delete(&copyOb);
            return nullptr;
        }
    }
    return copyOb;
}

// Detaches the tedge from its twin, its ring and its boundary and frees it with the curves it
// still owns. A curve that fails to delete makes the result -1, but the rest is carried out all
// the same.
int tedgeDelete(ag_ob** object)
{
    AG_TEDGE* te = teOf(*object);
    // The surviving twin must not lose the shared edge: if it has none of its own it takes this
    // one, and te->edge is cleared so that the loop below does not free it. Its gcon returns to
    // -1, the value for a tedge without a twin. If the twin does not point back, it is left alone.
    if (AG_TEDGE* twin = te->twin) {
        if (twin->twin == te) {
            twin->twin = nullptr;
            twin->gcon = -1;
            if (!twin->edge) {
                twin->edge = te->edge;
                te->edge = nullptr;
            }
        }
        te->twin = nullptr;
    }
    int result = 0;
    for (ag_curve** curve : {&te->edge, &te->pedge})
        if (*curve) {
            ag_ob* c = teOb(*curve);
            if (ag_delete(&c) != 0)
                result = -1;
            *curve = nullptr;
        }
    // The ring closes over the gap and the boundary's first tedge moves on (null when alone).
    AG_TEDGE* next = te->next != te ? te->next : nullptr;
    AG_TEDGE* prev = te->prev != te ? te->prev : nullptr;
    // This also covers a ring of two: deleting A from A, B gives next and prev both B, and B ends
    // up linked to itself. Links that no longer point to te are left as they are.
    if (next && prev) {
        if (prev->next == te)
            prev->next = next;
        if (next->prev == te)
            next->prev = prev;
    } else {
        // In an open chain only one neighbour exists, and it becomes the new end.
        if (next && next->prev == te)
            next->prev = nullptr;
        if (prev && prev->next == te)
            prev->next = nullptr;
    }
    if (te->owner && te->owner->te0 == te)
        te->owner->te0 = next ? next : prev;
    ag_dal(*object, sizeof(AG_TEDGE));
    return result;
}

// Level 0 prints nothing, level 1 the fields, and higher levels also the curves, each with one
// level less.
int tedgePrint(ag_ob* object, int level)
{
    if (level == 0)
        return 0;
    AG_TEDGE* te = teOf(object);
    ag_printf("tedge pointer: %p\n", static_cast<void*>(te));
    ag_printf("->next         %p\n", static_cast<void*>(te->next));
    ag_printf("->prev         %p\n", static_cast<void*>(te->prev));
    ag_printf("->owner        %p\n", static_cast<void*>(te->owner));
    ag_printf("->edge         %p\n", static_cast<void*>(te->edge));
    ag_printf("->pedge        %p\n", static_cast<void*>(te->pedge));
    ag_printf("->e_tol        %f\n", te->e_tol);
    ag_printf("->pe_tol       %f\n", te->pe_tol);
    ag_printf("->revedge      %d\n", te->revedge);
    ag_printf("->gcon         %d\n", te->gcon);
    ag_printf("->mono         %d\n", te->mono);
    ag_printf("->twin         %p\n", static_cast<void*>(te->twin));
    if (level == 1)
        return 0;
    int result = 0;
    if (te->edge) {
        if (ag_print(teOb(te->edge), level - 1) != 0)
            result = -1;
    } else {
        // Without an edge of its own the tedge shows the point it shrinks to, if it is singular.
        double p[3];
        if (ag__tedge_singular_point(te, p))
            ag_printf("Singular twin edge at ( %g %g %g )\n", p[0], p[1], p[2]);
    }
    if (te->pedge && ag_print(teOb(te->pedge), level - 1) != 0)
        result = -1;
    return result;
}

// A curve of the stream: only curves, and a parameter-space curve only of dimension 2.
int teReadCurve(void* stream, ag_curve** curve, int dim)
{
    // A dim of 0 accepts any dimension. *curve is set only on success and the caller then owns the
    // object; one of the wrong kind is deleted here.
    ag_ob* object = ag_read(stream);
    if (!object)
        return -1;
    if (ag_id_object(object) != AG_CURVE_ID || (dim && ag_dim(object) != dim)) {
        (void)ag_delete(&object);
        return -1;
    }
    *curve = reinterpret_cast<ag_curve*>(object);
    return 0;
}

// Reads in the order tedgeWrite writes: a flag and the edge, a flag and the pedge, three integers,
// two tolerances. On failure the curves already read stay attached to the tedge and are not freed
// here.
int tedgeRead(void* stream, ag_ob* object)
{
    AG_TEDGE* te = teOf(object);
    te->next = te->prev = te;
    std::int32_t flag = 0;
    if (ag_fread_ints(&flag, 1, stream) != 1 || flag < 0 || flag > 1)
        return -1;
    if (flag && teReadCurve(stream, &te->edge, 0) != 0)
        return -1;
    if (ag_fread_ints(&flag, 1, stream) != 1 || flag < 0 || flag > 1)
        return -1;
    if (flag && teReadCurve(stream, &te->pedge, 2) != 0)
        return -1;
    std::int32_t ints[3];
    double tols[2];
    if (ag_fread_ints(ints, 3, stream) != 3 || ints[1] < -2 || ints[1] > 2 || ints[2] < 0 || ints[2] > 1)
        return -1;
    // Written as a negated comparison so that a NaN is refused as well as a negative tolerance.
    if (ag_fread_doubles(tols, 2, stream) != 2 || !(tols[0] >= 0.0) || !(tols[1] >= 0.0))
        return -1;
    te->revedge = ints[0];
    te->gcon = ints[1];
    te->mono = ints[2];
    te->e_tol = tols[0];
    te->pe_tol = tols[1];
    return 0;
}

// The tedge's own values are tested before the first write, so one refused for them leaves the
// stream untouched. Twin links are not written, and an edge is written only by the tedge that owns
// it.
int tedgeWrite(ag_ob* object, void* stream)
{
    AG_TEDGE* te = teOf(object);
    if (te->gcon < -2 || te->gcon > 2 || !(te->e_tol >= 0.0) || !(te->pe_tol >= 0.0))
        return -1;
    if (te->edge && ag_id_object(teOb(te->edge)) != AG_CURVE_ID)
        return -1;
    if (te->pedge && (ag_id_object(teOb(te->pedge)) != AG_CURVE_ID || ag_dim(teOb(te->pedge)) != 2))
        return -1;
    for (ag_curve* curve : {te->edge, te->pedge}) {
        // The flag goes out even for a missing curve, because tedgeRead uses it to decide whether
        // a curve follows.
        const std::int32_t flag = curve ? 1 : 0;
        if (ag_fwrite_ints(&flag, 1, stream) != 1)
            return -1;
        if (curve && ag_write(teOb(curve), stream) != 0)
            return -1;
    }
    // mono is reduced to 0 or 1, the only values tedgeRead accepts.
    const std::int32_t ints[3] = {te->revedge, te->gcon, te->mono != 0 ? 1 : 0};
    const double tols[2] = {te->e_tol, te->pe_tol};
    if (ag_fwrite_ints(ints, 3, stream) != 3 || ag_fwrite_doubles(tols, 2, stream) != 2)
        return -1;
    return 0;
}

ag_ob* tedgeNext(ag_ob* object) { return teOb(teOf(object)->next); }
ag_ob* tedgePrev(ag_ob* object) { return teOb(teOf(object)->prev); }
ag_ob* tedgeOwner(ag_ob* object) { return teOb(teOf(object)->owner); }
// Index 0 is only the edge this tedge owns, so it is null when the twin has it. Index 2 reaches
// the twin although tedgeCount names just the two curves.
ag_ob* tedgeIndex(ag_ob* object, int n)
{
    AG_TEDGE* te = teOf(object);
    switch (n) {
    case 0:
        return teOb(te->edge);
    case 1:
        return teOb(te->pedge);
    case 2:
        return teOb(te->twin);
    default:
        return nullptr;
    }
}
int tedgeCount(ag_ob*) { return 2; }
// Counts only an owned edge, so twins do not both add the shared one. The sum is made in 64 bits
// and capped at INT32_MAX so that it cannot wrap.
int tedgeSize(ag_ob* object)
{
    AG_TEDGE* te = teOf(object);
    const std::int64_t bytes = static_cast<std::int64_t>(sizeof(AG_TEDGE)) + ag_size(teOb(te->edge)) +
                               ag_size(teOb(te->pedge));
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}

// Without an edge the surface gives the dimension; -1 means that neither is there.
int tedgeDim(ag_ob* object)
{
    AG_TEDGE* te = teOf(object);
    if (ag_curve* edge = ag_edge_of_te(te))
        return ag_dim(teOb(edge));
    AG_FACE* face = ag_face_of_te(te);
    return face && face->srf ? ag_dim(teOb(face->srf)) : -1;
}

// The pedge's domain is the tedge's, already in the loop's direction, so it needs no change of
// sign for revedge.
int tedgeDomain(ag_ob* object, double* bounds) { return ag_domain(teOb(teOf(object)->pedge), bounds); }

// Fills the point and n derivatives into those entries of result that are not null, in the tedge's
// direction and at the pedge's parameter.
int tedgeEval(double t, ag_ob* object, int side, int n, double** result)
{
    AG_TEDGE* te = teOf(object);
    if (ag_curve* edge = ag_edge_of_te(te)) {
        if (!te->revedge)
            return ag_eval1_n(t, teOb(edge), side, n, result);
        // Seen from the reversed edge the side changes too: a negative side becomes 1 and any
        // other becomes -1.
        const int status = ag_eval1_n(-t, teOb(edge), side < 0 ? 1 : -1, n, result);
        if (status >= 0)
            for (int k = 1; k <= n; k += 2)
                if (result[k])
                    ag_V_neg(result[k], result[k], std::min(3, ag_dim(teOb(edge))));
        return status;
    }
    // A singular tedge stays at one point for every t, so the point is constant and all
    // derivatives are zero.
    double p[3];
    AG_FACE* face = ag_face_of_te(te);
    if (!face || !face->srf || !ag__tedge_singular_point(te, p))
        return -1;
    const int dim = ag_dim(teOb(face->srf));
    if (dim != 3)
        return -1;
    if (result[0])
        ag_V_copy(p, result[0], 3);
    for (int k = 1; k <= n; ++k)
        if (result[k])
            ag_V_zero(result[k], dim);
    return 0;
}

// Shows the edge, or for a tedge without one a temporary point evaluated in the middle of the
// pedge's domain.
int tedgeDisplay(ag_ob* object)
{
    AG_TEDGE* te = teOf(object);
    if (ag_curve* edge = ag_edge_of_te(te))
        return ag_display(teOb(edge));
    AG_FACE* face = ag_face_of_te(te);
    if (!face || !face->srf)
        return -1;
    const int dim = ag_dim(teOb(face->srf));
    if (dim < 1)
        return -1;
    double bounds[2];
    if (ag_domain(teOb(te->pedge), bounds) < 0)
        return -1;
    agWorkVector<10> p(dim);
    if (!p.data())
        return -1;
    double* result[1] = {p.data()};
    if (tedgeEval(0.5 * (bounds[0] + bounds[1]), object, 1, 0, result) < 0)
        return -1;
    AG_POINT* point = ag_bld_pt(dim, nullptr);
    if (!point)
        return -1;
    ag_V_copy(p.data(), point->array, dim);
    ag_ob* pointOb = teOb(point);
    const int shown = ag_display(pointOb);
    (void)ag_delete(&pointOb);
    return shown;
}

// A tedge keeps no box of its own but passes on the edge's, in space and not in the parameter
// plane. That is why the record refuses to delete or set a tedge's box.
ag_mmbox* tedgeBox(ag_ob* object) { return ag_box(teOb(ag_edge_of_te(teOf(object)))); }
int tedgeRefuse(ag_ob*) { return -1; }
int tedgeRefuseCorners(ag_ob*, double*, double*) { return -1; }
int tedgeBoxGet(ag_ob* object, double* min, double* max)
{
    return ag_box_get(teOb(ag_edge_of_te(teOf(object))), min, max);
}
// Moves only an edge this tedge owns and answers 0 otherwise, so running over both twins moves the
// shared edge once. The pedge lies in the parameter plane and is not touched. Scale, transform and
// translate keep the same rule; using ag_edge_of_te in them would move a shared edge twice.
int tedgeMirror(ag_ob* object, double* point, double* normal)
{
    ag_curve* edge = teOf(object)->edge;
    return edge ? ag_mirror(teOb(edge), point, normal) : 0;
}
int tedgeScale(ag_ob* object, double* centre, double factor)
{
    ag_curve* edge = teOf(object)->edge;
    return edge ? ag_scale(teOb(edge), centre, factor) : 0;
}
int tedgeTransform(ag_ob* object, double** matrix)
{
    ag_curve* edge = teOf(object)->edge;
    return edge ? ag_transform(teOb(edge), matrix) : 0;
}
int tedgeTranslate(ag_ob* object, double* vector)
{
    ag_curve* edge = teOf(object)->edge;
    return edge ? ag_translate(teOb(edge), vector) : 0;
}

int tedgeClosePoint(ag_ob* object, double* point, double* t)
{
    AG_TEDGE* te = teOf(object);
    if (ag_curve* edge = ag_edge_of_te(te)) {
        const int result = ag_close_point(teOb(edge), point, t);
        // The edge answers in its own parameter, and the caller expects the tedge's.
        if (te->revedge && t)
            *t = -*t;
        return result;
    }
    double bounds[2];
    // Every parameter of a singular tedge gives the same point, so the start of the domain serves
    // as the answer.
    if (ag__tedge_singular_point(te, nullptr) && ag_domain(teOb(te->pedge), bounds) >= 0) {
        if (t)
            *t = bounds[0];
        return 0;
    }
    return -1;
}

int tedgePointOn(ag_ob* object, double* point, double tol, double* t)
{
    AG_TEDGE* te = teOf(object);
    if (ag_curve* edge = ag_edge_of_te(te)) {
        const int result = ag_point_on(teOb(edge), point, tol, t);
        // t is turned over only when the point was found on the edge; otherwise it is left as
        // ag_point_on left it.
        if (result > 0 && te->revedge && t)
            *t = -*t;
        return result;
    }
    AG_FACE* face = ag_face_of_te(te);
    double p[3], bounds[2];
    if (!face || !face->srf || ag_dim(teOb(face->srf)) < 3 || !ag__tedge_singular_point(te, p) ||
        ag_domain(teOb(te->pedge), bounds) < 0)
        return -1;
    // t is set to the start of the domain whether or not the point turns out to lie within tol.
    if (t)
        *t = bounds[0];
    return ag_q_dist2(point, p, tol * tol, 3) ? 1 : 0;
}

int tedgeTInDomain(ag_ob* object, double t)
{
    AG_TEDGE* te = teOf(object);
    ag_curve* curve = ag_edge_of_te(te);
    if (!curve)
        curve = te->pedge;
    double d[2];
    if (!curve || ag_domain(teOb(curve), d) < 0)
        return -1;
    // The allowance is AG_tol_knot times the length of the domain. The answers are 0 for outside
    // by more than that, 3 for just outside, 2 for inside but close to an end, and 1 for well
    // inside; -1 means there is no readable domain.
    const double e = std::abs((d[1] - d[0]) * AG_tol_knot);
    if (t < d[0] - e || t > d[1] + e)
        return 0;
    if (t < d[0] || t > d[1])
        return 3;
    if (t - d[0] <= e || d[1] - t <= e)
        return 2;
    return 1;
}

// A tedge without an edge, such as a singular one, has no spans and answers 0, while
// tedgeSpanVector answers -1 for it.
int tedgeSpanCount(ag_ob* object)
{
    ag_curve* edge = ag_edge_of_te(teOf(object));
    return edge ? ag_span_count(teOb(edge)) : 0;
}

int tedgeSpanVector(ag_ob* object, double* values)
{
    AG_TEDGE* te = teOf(object);
    ag_curve* edge = ag_edge_of_te(te);
    if (!edge)
        return -1;
    const int n = ag_span_vector(teOb(edge), values);
    // Turning the order round as well as the signs keeps the values ascending: edge values 0, 1, 3
    // become -3, -1, 0.
    if (n > 0 && te->revedge) {
        std::reverse(values, values + n);
        for (int i = 0; i < n; ++i)
            values[i] = -values[i];
    }
    return n;
}

// Cuts at parameter t of the tedge (its pedge's; the edge's at -t when revedge is 1); answers the
// piece that comes first along the loop (the new tedge when revedge is 0, the tedge itself when 1),
// null when nothing was cut.
ag_ob* tedgeDivide(ag_ob* object, double t)
{
    AG_TEDGE* te = teOf(object);
    int status = 0;
    // Both neighbours are kept from before the cut, because a status of 0 alone does not show that
    // anything was cut; only a changed neighbour does.
    AG_TEDGE* before = te->prev;
    AG_TEDGE* after = te->next;
    const bool reversed = te->revedge == 1;
    ag_te_div_cof(reversed ? -t : t, te, &status);
    if (status != 0)
        return nullptr;
    // On a reversed tedge the new piece comes after it, otherwise before it, so a different
    // neighbour is compared in each case.
    if (reversed)
        return te->next != after ? teOb(te) : nullptr;
    return te->prev != before ? teOb(te->prev) : nullptr;
}

// ---- Boundaries.

const char* const kBoundaryCheck[] = {
    "0: 15 (number of valid AG_BOUNDARY ag_check() messages)",
    "1: The AG_BOUNDARY object class record is corrupt.",
    "2: The boundary contains a bad tedge.",
    "3: The boundary has a tedge with a NULL tedge->prev.",
    "4: The boundary has a tedge with a NULL tedge->next.",
    "5: The boundary has a tedge with tedge->prev->next != tedge.",
    "6: The boundary has a tedge with tedge->next->prev != tedge.",
    "7: The boundary has a tedge with tedge->owner != boundary.",
    "8: The pedge's do not form a continuous curve.",
    "9: The boundary contains a NULL tedge.",
    "10: End of last pedge not equal to the start of first pedge.",
    "11: Outer boundary does not have counter-clockwise orientation",
    "12: Inner boundary does not have clockwise orientation",
    "13: ->btype has illegal value (!=0 and !=1)",
    "14: The tedges's 3D edges do not form a continuous curve.",
    "15: End of last tedge not equal to the start of first tedge.",
};
const char* const kBoundaryCompare[] = {
    "0: 4 (number of valid AG_BOUNDARY ag_compare() messages)",
    "1: Different ->btype flags.",
    "2: Different numbers of tedges.",
    "3: Different tedges.",
    "4: Different parameter space boxes",
};
const ag_message_tables kBoundaryMessages = {kBoundaryCheck, kBoundaryCompare};

// The pedge's ends in the plane and the tedge's in space; false when any fails.
struct bndEnds {
    // The first letter tells pedge from tedge, the second start from end.
    double ps[2], pe[2], ts[3], te[3];
};
bool bndTedgeEnds(AG_TEDGE* te, bndEnds& ends)
{
    double d[2];
    ag_ob* pedge = teOb(te->pedge);
    if (!pedge || ag_dim(pedge) != 2 || ag_domain(pedge, d) < 0)
        return false;
    if (ag_eval1_0(d[0], pedge, ends.ps) < 0 || ag_evalb1_0(d[1], pedge, ends.pe) < 0)
        return false;
    // ts and te hold three values, so a tedge of any other dimension is refused before it is
    // evaluated.
    if (ag_dim(teOb(te)) != 3)
        return false;
    return ag_eval1_0(d[0], teOb(te), ends.ts) >= 0 && ag_evalb1_0(d[1], teOb(te), ends.te) >= 0;
}

// The orientation test at one density: 0 passes, else the failing number.
int bndOrientation(AG_BOUNDARY* bnd, int density, bool consultOptions)
{
    // Adds up the signed areas that the pedges contribute; a positive sum means counter-clockwise.
    // Contributions of 3 and -1 give 2, which passes for btype 0 and is number 12 for btype 1.
    double area = 0.0;
    bool failed = false;
    ag__boundary_for_each(bnd, [&](AG_TEDGE* te) {
        double a = 0.0;
        if (failed || !te->pedge || te->pedge->dim != 2 || ag_get_te_delta_area(te->pedge, &a, density) != 0)
            failed = true;
        else
            area += a;
    });
    const bool ccw = !failed && area > AG_tol_knot;
    const bool cw = !failed && area < -AG_tol_knot;
    // No direction was found, either because a pedge failed or because the area is within
    // AG_tol_knot of zero. The option for empty boundaries lets both cases pass.
    if (!ccw && !cw) {
        if (consultOptions && ag_o_check_empty_face_boundaries_allowed())
            return 0;
        return bnd->btype == 0 ? 11 : 12;
    }
    if (bnd->btype == 0)
        return ccw ? 0 : 11;
    if (bnd->btype == 1)
        return cw ? 0 : 12;
    return 13;
}

// Walks the ring once, checking each tedge with its links and its join to the one before. Then it
// tests the join from last to first, and finally the orientation.
void runBoundaryChecks(ag_ob* object, ag_check_report& report)
{
    AG_BOUNDARY* bnd = bndOf(object);
    const bool all = report.printAll;
    if (ag_check_class_rec(ag_id_object(object), AG_GOB_ID, "AG_BOUNDARY", static_cast<int>(sizeof(AG_BOUNDARY))) !=
            0 &&
        report.fail(1))
        return;
    // Nothing further can be tested without a first tedge, so the run ends here whatever
    // report.fail answers.
    if (!bnd->te0) {
        (void)report.fail(9);
        return;
    }
    bool haveFirst = false, havePrev = false, broken = false;
    bndEnds first{}, prev{};
    AG_TEDGE* te = bnd->te0;
    AG_TEDGE* prevTe = nullptr;
    int visited = 0;
    // With printAll the ends must agree as equal vectors; otherwise the gap may be as large as the
    // e_tol of the tedge that begins at the joint.
    auto joinsInSpace = [&](const double* a, const double* b, const AG_TEDGE* at) {
        return all ? ag_q_V_equal(a, b, 3) != 0 : ag_v_dist(a, b, 3) <= at->e_tol;
    };
    for (;;) {
        if (ag_check(teOb(te)) != 0 && report.fail(2))
            return;
        if (!te->prev && report.fail(3))
            return;
        if (!te->next && report.fail(4))
            return;
        if (te->prev && te->prev->next != te && report.fail(5))
            return;
        if (te->next && te->next->prev != te && report.fail(6))
            return;
        if (te->owner != bnd && report.fail(7))
            return;
        bndEnds ends{};
        const bool ok = bndTedgeEnds(te, ends);
        // If the ends of a tedge cannot be found, the joints on both sides of it are skipped,
        // because havePrev is false for the next one too.
        if (ok && havePrev) {
            if (!ag_q_V_equal(prev.pe, ends.ps, 2) && report.fail(8))
                return;
            if (!joinsInSpace(prev.te, ends.ts, te) && report.fail(14))
                return;
        }
        // Only te0's own ends are kept for the closing test; if they fail, that test is left out.
        if (ok && !haveFirst && te == bnd->te0) {
            first = ends;
            haveFirst = true;
        }
        havePrev = ok;
        if (ok)
            prev = ends;
        prevTe = te;
        ++visited;
        // A missing next makes this a chain and not a ring, so number 9 is reported below in place
        // of the closing test.
        if (!te->next) {
            broken = true;
            break;
        }
        // The limit of 16,777,216 tedges stops the walk in a damaged ring that never comes back to
        // te0.
        if (te->next == bnd->te0 || visited > (1 << 24))
            break;
        te = te->next;
    }
    if (broken) {
        if (report.fail(9))
            return;
    } else if (haveFirst && havePrev && prevTe) {
        if (!ag_q_V_equal(prev.pe, first.ps, 2) && report.fail(10))
            return;
        if (!joinsInSpace(prev.te, first.ts, bnd->te0) && report.fail(15))
            return;
    }
    // printAll takes a single density and no options.
    if (all) {
        if (const int o = bndOrientation(bnd, 3, false))
            (void)report.fail(o);
        return;
    }
    if (ag_o_check_bad_boundary_orientation_allowed())
        return;
    int answer = 0;
    // The area is tried at three densities, and passing at any one is enough. If none passes, the
    // number from the last is reported.
    for (int density : {0, 3, 6}) {
        answer = bndOrientation(bnd, density, true);
        if (answer == 0)
            return;
    }
    (void)report.fail(answer);
}

int boundaryCount(ag_ob* object)
{
    int n = 0;
    ag__boundary_for_each(bndOf(object), [&](AG_TEDGE*) { ++n; });
    return n;
}

// Returns a number of kBoundaryCompare, or 0. Tedges are compared pair by pair from each te0, so
// the same loop started at another tedge counts as different.
int boundaryCompare(ag_ob* objectA, ag_ob* objectB)
{
    AG_BOUNDARY* a = bndOf(objectA);
    AG_BOUNDARY* b = bndOf(objectB);
    if (a->btype != b->btype)
        return 1;
    if (boundaryCount(objectA) != boundaryCount(objectB))
        return 2;
    AG_TEDGE* tb = b->te0;
    int result = 0;
    ag__boundary_for_each(a, [&](AG_TEDGE* ta) {
        // After the first difference no more pairs are compared, though the walk over the ring
        // runs to its end.
        if (!result && ag_compare(teOb(ta), teOb(tb)) != 0)
            result = 3;
        tb = tb ? tb->next : nullptr;
    });
    return result;
}

ag_ob* boundaryCreate() { return ag_create_record<AG_BOUNDARY, AG_BOUNDARY_ID>(); }

// Takes the boundary out of its face's ring, then deletes its box and all its tedges. The result
// is -1 if a tedge failed to delete, but the boundary is freed in any case.
int boundaryDelete(ag_ob** object)
{
    AG_BOUNDARY* bnd = bndOf(*object);
    ag_db_mmbox(&bnd->box, 2);
    // Out of the face's ring.
    AG_BOUNDARY* next = bnd->next != bnd ? bnd->next : nullptr;
    AG_BOUNDARY* prev = bnd->prev != bnd ? bnd->prev : nullptr;
    // Works as in tedgeDelete: with two boundaries the one that stays is linked to itself.
    if (next && prev) {
        if (prev->next == bnd)
            prev->next = next;
        if (next->prev == bnd)
            next->prev = prev;
    } else {
        if (next && next->prev == bnd)
            next->prev = nullptr;
        if (prev && prev->next == bnd)
            prev->next = nullptr;
    }
    if (bnd->owner && bnd->owner->ob == bnd)
        bnd->owner->ob = next ? next : prev;
    bnd->next = bnd->prev = nullptr;
    int result = 0;
    AG_TEDGE* te = bnd->te0;
    bnd->te0 = nullptr;
    // Cutting the ring open before te0 gives the loop an end: for A, B, C the next of C becomes
    // null, and the loop stops after C.
    if (te && te->prev)
        te->prev->next = nullptr;
    while (te) {
        // The follower has to be read first, since the tedge is gone after the delete.
        AG_TEDGE* following = te->next;
        // With links and owner cleared, tedgeDelete leaves the ring and this boundary alone and
        // deals only with the twin and the curves. If the twin is in the same loop, the edge
        // passes to it and is freed when its turn comes.
        te->next = te->prev = nullptr;
        te->owner = nullptr;
        ag_ob* teObject = teOb(te);
        if (ag_delete(&teObject) != 0)
            result = -1;
        te = following;
    }
    ag_dal(*object, sizeof(AG_BOUNDARY));
    return result;
}

ag_ob* boundaryCopy(ag_ob* object)
{
    AG_BOUNDARY* source = bndOf(object);
    ag_ob* copyOb = boundaryCreate();
    if (!copyOb)
        return nullptr;
    AG_BOUNDARY* copy = bndOf(copyOb);
    copy->next = copy->prev = copy;
    copy->btype = source->btype;
    // A boundary without tedges cannot be copied; the answer is then null, as it is for a chain
    // with a missing next.
    bool ok = source->te0 != nullptr;
    bool broken = false;
    ag__boundary_for_each(source, [&](AG_TEDGE* te) {
        if (!te->next)
            broken = true;
        if (!ok)
            return;
        ag_ob* c = ag_copy(teOb(te));
        if (!c) {
            ok = false;
            return;
        }
        AG_TEDGE* cte = teOf(c);
        if (!copy->te0) {
            cte->next = cte->prev = cte;
            copy->te0 = cte;
        } else {
            // Puts the copy at the end of the ring, just before te0: with A, B present, C gets
            // next A and prev B, then B points on to C. te0's prev is changed last, because the
            // two lines above still need the old value.
            cte->next = copy->te0;
            cte->prev = copy->te0->prev;
            copy->te0->prev->next = cte;
            copy->te0->prev = cte;
        }
        // Set at once, so the copied tedges already belong to this boundary if a later copy fails
        // and the whole is deleted.
        cte->owner = copy;
    });
    if (!ok || broken) {
        (void)ag_delete(&copyOb);
        return nullptr;
    }
    if (ag_mmbox* box = ag_box(object))
        (void)ag_box_set(copyOb, box->min, box->max);
    return copyOb;
}

// Level 1 prints only the boundary's own fields. The tedges get two levels less, so at level 2
// just their headings are useful and from level 3 their fields appear.
int boundaryPrint(ag_ob* object, int level)
{
    if (level == 0)
        return 0;
    AG_BOUNDARY* bnd = bndOf(object);
    ag_printf("->owner %p  ->prev %p  ->next %p\n", static_cast<void*>(bnd->owner), static_cast<void*>(bnd->prev),
              static_cast<void*>(bnd->next));
    ag_printf("->btype %d (%s", bnd->btype,
              bnd->btype == 0 ? "outer boundary)\n" : bnd->btype == 1 ? "inner boundary)\n" : "illegal value)\n");
    const int n = boundaryCount(object);
    ag_printf("Boundary has %d boundary tedge%s", n, n == 1 ? ".\n" : "s.\n");
    if (level == 1)
        return 0;
    if (bnd->box)
        (void)ag_box_print(bnd->box, 2);
    int result = 0, i = 0;
    ag__boundary_for_each(bnd, [&](AG_TEDGE* te) {
        ag_printf("\nBoundary Tedge %d of %d: ", ++i, n);
        if (ag_print(teOb(te), level - 2) != 0)
            result = -1;
    });
    return result;
}

// Reads the tedge count, the tedges, btype and the box, as boundaryWrite writes them. On failure
// the tedges read so far stay linked in the boundary and are not freed here.
int boundaryRead(void* stream, ag_ob* object)
{
    AG_BOUNDARY* bnd = bndOf(object);
    bnd->next = bnd->prev = bnd;
    std::int32_t count = 0;
    if (ag_fread_ints(&count, 1, stream) != 1 || count < 1)
        return -1;
    for (std::int32_t i = 0; i < count; ++i) {
        ag_ob* element = ag_read(stream);
        if (!element)
            return -1;
        // An object of another class is not linked in anywhere, so it has to be deleted before
        // leaving.
        if (ag_id_object(element) != AG_TEDGE_ID) {
            (void)ag_delete(&element);
            return -1;
        }
        AG_TEDGE* te = teOf(element);
        te->owner = bnd;
        if (!bnd->te0) {
            te->next = te->prev = te;
            bnd->te0 = te;
        } else {
            te->next = bnd->te0;
            te->prev = bnd->te0->prev;
            bnd->te0->prev->next = te;
            bnd->te0->prev = te;
        }
    }
    std::int32_t btype = 0;
    if (ag_fread_ints(&btype, 1, stream) != 1)
        return -1;
    bnd->btype = btype;
    // A missing or unreadable box is no error, since boundaryBox works it out again when it is
    // asked for.
    if (ag_box_read_dim(stream, 2, &bnd->box) != 0)
        bnd->box = nullptr;
    return 0;
}

int boundaryWrite(ag_ob* object, void* stream)
{
    AG_BOUNDARY* bnd = bndOf(object);
    const std::int32_t count = boundaryCount(object);
    // An empty boundary is refused because boundaryRead accepts no count below 1.
    if (count < 1 || ag_fwrite_ints(&count, 1, stream) != 1)
        return -1;
    int result = 0;
    ag__boundary_for_each(bnd, [&](AG_TEDGE* te) {
        // After a failed write the remaining tedges are skipped, and btype is not written either.
        if (result == 0 && ag_write(teOb(te), stream) != 0)
            result = -1;
    });
    const std::int32_t btype = bnd->btype;
    if (result != 0 || ag_fwrite_ints(&btype, 1, stream) != 1)
        return -1;
    (void)ag_box_write(bnd->box && ag_q_box_valid(bnd->box) ? bnd->box : nullptr, 2, stream);
    return 0;
}

ag_ob* boundaryNext(ag_ob* object) { return teOb(bndOf(object)->next); }
ag_ob* boundaryPrev(ag_ob* object) { return teOb(bndOf(object)->prev); }
ag_ob* boundaryOwner(ag_ob* object) { return teOb(bndOf(object)->owner); }
ag_ob* boundaryIndex(ag_ob* object, int n) { return teOb(ag_ring_step(bndOf(object)->te0, n)); }

// Returns the box in the parameter plane, worked out from the pedges' boxes on first use and kept
// until it is invalidated. The boundary owns it, so callers must not free it.
ag_mmbox* boundaryBox(ag_ob* object)
{
    AG_BOUNDARY* bnd = bndOf(object);
    if (bnd->box && ag_q_box_valid(bnd->box))
        return bnd->box;
    // An invalidated box is filled again in place; a new one is made only when there is none.
    if (!bnd->box && !(bnd->box = ag_bld_mmbox(2)))
        return nullptr;
    bool any = false;
    ag__boundary_for_each(bnd, [&](AG_TEDGE* te) {
        // A tedge without an owner is given this boundary along the way, so asking for the box can
        // change the tedges.
        if (!te->owner)
            te->owner = bnd;
        // Only a parameter-plane curve's box fits the boundary's two coordinates.
        if (!te->pedge || ag_dim(teOb(te->pedge)) != 2)
            return;
        ag_mmbox* box = ag_box(teOb(te->pedge));
        if (!box || !ag_q_box_valid(box))
            return;
        // The first box is copied and not joined, since the old contents of bnd->box are no longer
        // valid.
        if (!any)
            ag_box_copy(box, bnd->box, 2);
        else
            ag_box_box_join(bnd->box, box, bnd->box, 2);
        any = true;
    });
    double d[4];
    const bool domain = bnd->owner && bnd->owner->srf && ag_domain(teOb(bnd->owner->srf), d) >= 0;
    // Clips the box to the surface's domain: u from -0.1 to 0.7 in a domain from 0 to 1 becomes 0
    // to 0.7.
    if (any && domain) {
        for (int c = 0; c < 2; ++c) {
            bnd->box->min[c] = std::max(bnd->box->min[c], d[c]);
            bnd->box->max[c] = std::min(bnd->box->max[c], d[2 + c]);
        }
    } else if (!any && domain) {
        const double min[2] = {d[0], d[1]}, max[2] = {d[2], d[3]};
        ag_V_copy(min, bnd->box->min, 2);
        ag_V_copy(max, bnd->box->max, 2);
    } else if (!any) {
        return nullptr;
    }
    return bnd->box;
}

// The box is marked invalid but not freed, and the next boundaryBox call fills it again.
int boundaryBoxdel(ag_ob* object) { return ag_box_invalidate(bndOf(object)->box); }
int boundaryBoxGet(ag_ob* object, double* min, double* max)
{
    ag_mmbox* box = boundaryBox(object);
    return box ? ag_box_get_corners(box, 2, min, max) : -1;
}
int boundaryBoxSet(ag_ob* object, double* min, double* max)
{
    return ag_box_set_corners(bndOf(object)->box, 2, min, max);
}
// The owning face decides; a boundary without one answers with its first tedge's dimension, and an
// empty one with -1.
int boundaryDim(ag_ob* object)
{
    AG_BOUNDARY* bnd = bndOf(object);
    if (bnd->owner)
        return ag_dim(teOb(bnd->owner));
    return bnd->te0 ? ag_dim(teOb(bnd->te0)) : -1;
}
// Asks boundaryBox for the box, so measuring the size can create and fill it. The total is capped
// as in tedgeSize.
int boundarySize(ag_ob* object)
{
    std::int64_t bytes = sizeof(AG_BOUNDARY);
    ag__boundary_for_each(bndOf(object), [&](AG_TEDGE* te) { bytes += ag_size(teOb(te)); });
    bytes += ag_box_size(boundaryBox(object), 2);
    return static_cast<int>(std::min<std::int64_t>(bytes, INT32_MAX));
}
// Failures to display single tedges are ignored and the answer is 0 in any case.
int boundaryDisplay(ag_ob* object)
{
    ag__boundary_for_each(bndOf(object), [&](AG_TEDGE* te) { (void)ag_display(teOb(te)); });
    return 0;
}

// Applies the operation to every tedge and does not stop at a failure, so a result of -1 can leave
// some tedges changed and others not.
template <class Operation>
int boundaryApply(ag_ob* object, Operation operation)
{
    int result = 0;
    ag__boundary_for_each(bndOf(object), [&](AG_TEDGE* te) {
        if (operation(teOb(te)) != 0)
            result = -1;
    });
    return result;
}
int boundaryMirror(ag_ob* object, double* point, double* normal)
{
    return boundaryApply(object, [&](ag_ob* te) { return ag_mirror(te, point, normal); });
}
int boundaryScale(ag_ob* object, double* centre, double factor)
{
    return boundaryApply(object, [&](ag_ob* te) { return ag_scale(te, centre, factor); });
}
int boundaryTransform(ag_ob* object, double** matrix)
{
    return boundaryApply(object, [&](ag_ob* te) { return ag_transform(te, matrix); });
}
int boundaryTranslate(ag_ob* object, double* vector)
{
    return boundaryApply(object, [&](ag_ob* te) { return ag_translate(te, vector); });
}

} // namespace

// The record is static and built at the first call, so the pointer in the table stays valid and
// later calls enter the same one. The table must reach at least to AG_TEDGE_ID.
void ag__register_TEDGE_ID(ag_class_record** table)
{
    static ag_class_record_pob1 record = [] {
        ag_class_record_pob1 r{};
        // Runs before the assignments so that the functions named below have the last word.
        ag__fill_pending_pob1(r, AG_POB1_ID, "AG_TEDGE");
        r.size = static_cast<int>(sizeof(AG_TEDGE));
        r.messages = &kTedgeMessages;
        // Both entries are built on the same runTedgeChecks, so a new test shows up in the silent
        // and the printing check alike.
        r.check = &ag_check_method<runTedgeChecks>;
        r.check_print = &ag_check_print_method<runTedgeChecks>;
        r.compare = &tedgeCompare;
        r.copy = &tedgeCopy;
        r.create = &tedgeCreate;
        r.del = &tedgeDelete;
        r.print = &tedgePrint;
        r.read = &tedgeRead;
        r.write = &tedgeWrite;
        r.next = &tedgeNext;
        r.prev = &tedgePrev;
        r.owner = &tedgeOwner;
        r.index = &tedgeIndex;
        r.count = &tedgeCount;
        r.size_of = &tedgeSize;
        r.display = &tedgeDisplay;
        r.box = &tedgeBox;
        r.boxdel = &tedgeRefuse;
        r.box_get = &tedgeBoxGet;
        r.box_set = &tedgeRefuseCorners;
        r.dim = &tedgeDim;
        r.mirror = &tedgeMirror;
        r.scale = &tedgeScale;
        r.transform = &tedgeTransform;
        r.translate = &tedgeTranslate;
        r.close_point = &tedgeClosePoint;
        r.domain = &tedgeDomain;
        // A tedge has one parameter, so its domain is a single pair of bounds.
        r.domain_dim = 1;
        r.point_on = &tedgePointOn;
        r.t_in_domain = &tedgeTInDomain;
        r.eval = &tedgeEval;
        r.span_count = &tedgeSpanCount;
        r.span_vector = &tedgeSpanVector;
        r.divide = &tedgeDivide;
        return r;
    }();
    table[AG_TEDGE_ID] = &record;
}

// Works like the tedge registration, with a static record built once. This record type is given no
// evaluation, domain or divide functions, since a boundary is handled as a ring and not as one
// curve.
void ag__register_BOUNDARY_ID(ag_class_record** table)
{
    static ag_class_record_gob record = [] {
        ag_class_record_gob r{};
        r.parent = AG_GOB_ID;
        r.name = "AG_BOUNDARY";
        r.size = static_cast<int>(sizeof(AG_BOUNDARY));
        r.messages = &kBoundaryMessages;
        r.check = &ag_check_method<runBoundaryChecks>;
        r.check_print = &ag_check_print_method<runBoundaryChecks>;
        r.compare = &boundaryCompare;
        r.copy = &boundaryCopy;
        r.create = &boundaryCreate;
        r.del = &boundaryDelete;
        r.print = &boundaryPrint;
        r.read = &boundaryRead;
        r.write = &boundaryWrite;
        r.next = &boundaryNext;
        r.prev = &boundaryPrev;
        r.owner = &boundaryOwner;
        r.index = &boundaryIndex;
        r.count = &boundaryCount;
        r.size_of = &boundarySize;
        r.display = &boundaryDisplay;
        r.box = &boundaryBox;
        r.boxdel = &boundaryBoxdel;
        r.box_get = &boundaryBoxGet;
        r.box_set = &boundaryBoxSet;
        r.dim = &boundaryDim;
        r.mirror = &boundaryMirror;
        r.scale = &boundaryScale;
        r.transform = &boundaryTransform;
        r.translate = &boundaryTranslate;
        return r;
    }();
    table[AG_BOUNDARY_ID] = &record;
}

// Answers 1 for a singular tedge and 0 for any other, including null and one without a face.
// Callers use p only after a 1, and pass null when they do not need the point.
int ag__tedge_singular_point(AG_TEDGE* te, double* p)
{
    if (!te || !ag_face_of_te(te))
        return 0;
    return ag_q_te_sing(te, 1, p) != 0 ? 1 : 0;
}
