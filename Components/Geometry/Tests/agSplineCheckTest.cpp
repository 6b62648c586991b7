/*
 * Exercises the generic checking, comparing and measuring functions on splines with small
 * hand-made data. The tests get their splines through the shared fixture, cast them to ag_ob and
 * call the generic entry points. Faults are planted by writing straight into a spline's nodes,
 * knots or points, and the number answered tells which rule was hit. A fault that redirects a link
 * or pointer has to be undone before the spline is freed.
 */
#include "agSpline.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

class agSplineCheckTest : public agSplineFixture {
protected:
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    // A clamped cubic of 4 spans, knots 0, 0, 0, 1, 2, 3, 4, 4, 4.
    ag_spline* cubic(int rational = 0)
    {
        // Seven points, degree 3 plus 4 spans. W adds a weight as the third number of each point,
        // here 1 throughout, so both arrays describe the same curve.
        static const double P[14] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1, 6, 2};
        static const double W[21] = {0, 0, 1, 1, 2, 1, 2, -1, 1, 3, 3, 1, 4, 0, 1, 5, 1, 1, 6, 2, 1};
        return array(3, 4, nullptr, rational ? W : P, 2, rational);
    }
};

TEST_F(agSplineCheckTest, EachFaultAnswersItsMessage)
{
    struct Case {
        const char* name;
        int rational;
        std::function<void(ag_spline*)> fault;
        std::function<void(ag_spline*)> undo; // leaves the record fit to be freed
        int answer;
    };
    // Only its address matters: it serves as a cursor that is no node of the spline.
    double saved = 0.0;
    // Lives outside the table because a fault and its undo are separate functions that must share
    // the pointer.
    double* savedKnot = nullptr;
    const auto none = [](ag_spline*) {};
    const Case cases[] = {
        {"sound", 0, none, none, 0},
        {"C2 cubic", 0, [](ag_spline* bs) { bs->ctype = AG_C2_CUBIC; }, none, 0},
        {"Bezier type of 4 spans", 0, [](ag_spline* bs) { bs->ctype = AG_BEZIER01; }, none, 28},
        {"unknown type", 0, [](ag_spline* bs) { bs->ctype = AG_POWER_STD; }, none, 30},
        {"type beyond a byte", 0, [](ag_spline* bs) { bs->ctype = 256; }, none, 9},
        {"degree 4 run of knots", 0,
         [&](ag_spline* bs) {
             savedKnot = bs->node0->next->t;
             // node0 is the last of the three start knots, so pointing its successor at the same
             // knot turns 0, 0, 0, 1 into 0, 0, 0, 0: four equal knots where degree 3 allows
             // three.
             bs->node0->next->t = bs->node0->t;
         },
         [&](ag_spline* bs) { bs->node0->next->t = savedKnot; }, 20},
        {"knots too close", 0, [](ag_spline* bs) { *bs->node0->next->t = 1e-11; }, none, 21},
        {"zero weight", 1, [](ag_spline* bs) { bs->node0->next->Pw[2] = 0.0; }, none, 23},
        {"noden off its place", 0,
         [&](ag_spline* bs) { bs->noden = bs->noden->prev; }, [](ag_spline* bs) { bs->noden = bs->noden->next; }, 14},
        {"cursor off the chain", 0, [&](ag_spline* bs) { bs->node = reinterpret_cast<ag_cnode*>(&saved); },
         [](ag_spline* bs) { bs->node = nullptr; }, 17},
        {"rat flag", 0, [](ag_spline* bs) { bs->rat = 2; }, [](ag_spline* bs) { bs->rat = 0; }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spline per row keeps one fault from showing up in the next.
        ag_spline* bs = cubic(c.rational);
        c.fault(bs);
        EXPECT_EQ(ag_check(ob(bs)), c.answer);
        // The printing check condenses the answers: any fault gives 100, whatever its own number.
        EXPECT_EQ(ag_get_class_record(AG_SPLINE_ID)->check_print(ob(bs), 0), c.answer ? 100 : 0);
        c.undo(bs);
    }
    ag_ob* created = ag_create(AG_SPLINE_ID);
    EXPECT_EQ(ag_check(created), 2);
    ag_delete(&created);
}

TEST_F(agSplineCheckTest, FormsCornersAndDenominators)
{
    // A closed clamped cubic stored as periodic.
    std::vector<double> ring;
    for (int i = 0; i <= 8; ++i) {
        ring.push_back(2.0 * std::cos(i * M_PI / 4.0));
        ring.push_back(2.0 * std::sin(i * M_PI / 4.0));
    }
    // The computed sine of 2 pi is not exactly 0, so the last point is overwritten to close the
    // ring bit for bit.
    ring[16] = ring[0];
    ring[17] = ring[1];
    ag_spline* closed = array(3, 6, nullptr, ring.data(), 2);
    closed->form = AG_FORM_CLOSED;
    EXPECT_EQ(ag_check(ob(closed)), 0);
    closed->form = AG_FORM_PERIODIC;
    EXPECT_EQ(ag_check(ob(closed)), 27);

    // A corner at a triple knot: refused until kinks are allowed.
    const double knots[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const double P[14] = {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 3, 3};
    // At the triple knot 1 the cubic passes through its fourth point (3, 0), where the direction
    // turns from along x to along y.
    ag_spline* corner = array(3, 4, knots, P, 2);
    EXPECT_EQ(ag_check(ob(corner)), 31);
    // The permission outlasts this call, so it is withdrawn below. EXPECT rather than ASSERT in
    // between makes sure that line is reached.
    ag__allow_kinks();
    EXPECT_EQ(ag_check(ob(corner)), 0);
    ag__dont_allow_kinks();

    // A homogeneous spline ending on a control point of weight 0: its curve runs to infinity.
    const double H[9] = {0, 0, 1, 1, 1, 1, 2, 0, 0};
    // With weights 1, 1, 0 the denominator is 1 - s^2 on the single span, which reaches 0 exactly
    // at the end s = 1.
    ag_spline* toInfinity = array(2, 1, nullptr, H, 2, 1);
    ag_bs_to_hom(toInfinity);
    EXPECT_EQ(ag_check(ob(toInfinity)), 26);
}

TEST_F(agSplineCheckTest, CompareFindsTheFirstDifference)
{
    ag_spline* bs = cubic();
    ag_spline* copy = keep(reinterpret_cast<ag_spline*>(ag_copy(ob(bs))));
    EXPECT_EQ(ag_compare(ob(bs), ob(copy)), 0);
    copy->node0->next->next->Pw[1] += 1e-3;
    EXPECT_EQ(ag_compare(ob(bs), ob(copy)), 511);
    copy->node0->next->next->Pw[1] -= 1e-3;
    *copy->noden->t += 1.0;
    // The end run shares one knot, so the single write through noden moved all three 4s to 5.
    EXPECT_EQ(ag_compare(ob(bs), ob(copy)), 507);
    *copy->noden->t -= 1.0;
    *copy->node0->next->t = 1.5;
    EXPECT_EQ(ag_compare(ob(bs), ob(copy)), 508);
    ag_spline* quadratic = array(2, 4, nullptr, nullptr, 2);
    EXPECT_EQ(ag_compare(ob(bs), ob(quadratic)), 504);
}

} // namespace

namespace {

TEST_F(agSplineCheckTest, ListAccessCountAndSize)
{
    ag_spline* bs = array(3, 4, nullptr, nullptr, 2);
    // Built into the list of bs. In a ring of two, the other spline is both the next and the
    // previous one.
    ag_spline* other = keep(ag_bld_bs_kn(2, nullptr, bs, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(ag_next(reinterpret_cast<ag_ob*>(bs)), reinterpret_cast<ag_ob*>(other));
    EXPECT_EQ(ag_prev(reinterpret_cast<ag_ob*>(bs)), reinterpret_cast<ag_ob*>(other));
    EXPECT_EQ(ag_owner(reinterpret_cast<ag_ob*>(bs)), nullptr);
    // Counts the control points, 3 + 4, and not the 9 nodes.
    EXPECT_EQ(ag_count(reinterpret_cast<ag_ob*>(bs)), 7);
    // 9 nodes, 5 distinct knots (the end runs share theirs), 7 points of 2 doubles.
    const int bare = static_cast<int>(sizeof(ag_spline) + 9 * sizeof(ag_cnode) + 5 * 8 + 14 * 8);
    EXPECT_EQ(ag_size(reinterpret_cast<ag_ob*>(bs)), bare);
    // Asking for the box stores it in the spline, so the size without it has to be taken first.
    ASSERT_NE(ag_box(reinterpret_cast<ag_ob*>(bs)), nullptr);
    EXPECT_EQ(ag_size(reinterpret_cast<ag_ob*>(bs)), bare + ag_box_size(bs->box, 2));
}

} // namespace
