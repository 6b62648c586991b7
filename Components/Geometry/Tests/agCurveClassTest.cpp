/*
 * Checks that a ring of linked splines works as one curve: its domain, box and spans, the choice
 * of spline at joints, wrapping at closed ends, and signed area. Curves are built from splines
 * whose knots run on from one to the next, so a single parameter crosses all of them. Evaluation
 * is compared with values worked out by hand, or with the spline's own answer when the curve has
 * just one. Where a test builds several curves through m_curve, the old one is freed before the
 * next takes its place.
 */
#include "agBox.h"
#include "agClass.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The end point passed to corner decides the form of the curve: (1, 1) leaves an open right angle,
// while (0, 0) brings the second piece back to the start and closes it.
class agCurveClassTest : public agSplineFixture {
protected:
    // Two straight pieces on [0, 1] and [1, 2]: (0, 0) to (1, 0), then (1, 0) to end.
    ag_curve* corner(double endX, double endY)
    {
        // The second knot vector starts where the first ends and both pieces share the point (1,
        // 0), so the curve is continuous over [0, 2] with its joint at t = 1.
        const double k1[2] = {0, 1}, k2[2] = {1, 2};
        const double P1[4] = {0, 0, 1, 0};
        const double P2[4] = {1, 0, endX, endY};
        ag_spline* a = array(1, 1, k1, P1, 2);
        ag_spline* b = array(1, 1, k2, P2, 2);
        link(a, b);
        return curveOf(a, 2);
    }
    static ag_ob* ob(ag_curve* curve) { return reinterpret_cast<ag_ob*>(curve); }
};

TEST_F(agCurveClassTest, DimensionDomainBoxAndSpans)
{
    ag_curve* curve = corner(1, 1);
    EXPECT_EQ(ag_dim(ob(curve)), 2);
    double d[2];
    ASSERT_EQ(ag_domain(ob(curve), d), 0);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 2.0);

    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(lo[1], 0.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(hi[1], 1.0);
    // The cached box holds until it is marked invalid.
    curve->bs0->next->noden->Pw[1] = 3.0;
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    EXPECT_EQ(hi[1], 1.0);
    // The edit moved a control point of the second spline, so that spline's box is dropped along
    // with the curve's before the new height of 3 is expected.
    ag_boxdel(ob(curve));
    ag_boxdel(reinterpret_cast<ag_ob*>(curve->bs0->next));
    ASSERT_EQ(ag_box_get(ob(curve), lo, hi), 0);
    EXPECT_EQ(hi[1], 3.0);

    EXPECT_EQ(ag_span_count(ob(curve)), 2);
    // Two spans give three breaks, the shared joint at 1 being listed once; the -1 filling would
    // show a slot that was not written.
    double breaks[4] = {-1, -1, -1, -1};
    ASSERT_EQ(ag_span_vector(ob(curve), breaks), 3);
    EXPECT_EQ(breaks[0], 0.0);
    EXPECT_EQ(breaks[1], 1.0);
    EXPECT_EQ(breaks[2], 2.0);

    const auto* record = static_cast<const ag_class_record_pob1*>(ag_get_class_record(AG_CURVE_ID));
    // Expected codes: 1 inside the domain, 2 exactly at the end, 3 a hair outside either end
    // (1e-12 here), and 0 clearly outside, as at 2.1.
    const struct {
        double t;
        int answer;
    } cases[] = {{1.0, 1}, {2.0, 2}, {2.0 + 1e-12, 3}, {2.1, 0}, {-1e-12, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(record->t_in_domain(ob(curve), c.t), c.answer) << c.t;

    // A curve without splines has neither domain nor box.
    ag_curve* empty = ag_bld_crv(2);
    EXPECT_EQ(ag_domain(ob(empty), d), -1);
    EXPECT_EQ(ag_box(ob(empty)), nullptr);
    EXPECT_EQ(ag_span_count(ob(empty)), 0);
    ag_db_crv(&empty);
}

TEST_F(agCurveClassTest, EvaluationChoosesTheSplineAtJointsBySide)
{
    ag_curve* curve = corner(1, 1);
    ag_spline* first = curve->bs0;
    ag_spline* second = first->next;
    // The answer is 1 at the joint and 0 elsewhere, the ends of this open curve included. The
    // derivative tells the pieces apart: at t = 1 side -1 gives (1, 0) from the first, side 0
    // gives (0, 1) from the second. A side pointing out of the curve, as at 0 or 2, stays on the
    // end spline, and 1 + 1e-12 still counts as the joint.
    const struct {
        double t;
        int side;
        ag_spline* evaluated;
        int answer;
        double p[2], d1[2];
    } cases[] = {
        {1.0, 0, second, 1, {1, 0}, {0, 1}},
        {1.0, -1, first, 1, {1, 0}, {1, 0}},
        {0.5, 0, first, 0, {0.5, 0}, {1, 0}},
        {1.5, -1, second, 0, {1, 0.5}, {0, 1}},
        {0.0, -1, first, 0, {0, 0}, {1, 0}},
        {2.0, 1, second, 0, {1, 1}, {0, 1}},
        {1.0 + 1e-12, -1, first, 1, {1, 0}, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " side " << c.side);
        double p[2], d1[2];
        double* result[2] = {p, d1};
        EXPECT_EQ(ag_eval1_n(c.t, ob(curve), c.side, 1, result), c.answer);
        // Evaluation changes the curve: bs is left pointing at the spline that was used.
        EXPECT_EQ(curve->bs, c.evaluated);
        EXPECT_NEAR(p[0], c.p[0], 1e-9);
        EXPECT_NEAR(p[1], c.p[1], 1e-9);
        EXPECT_NEAR(d1[0], c.d1[0], 1e-9);
        EXPECT_NEAR(d1[1], c.d1[1], 1e-9);
    }

    // The forwarders of curve objects evaluate from the right.
    double p[2], d1[2], tangent[2];
    EXPECT_EQ(ag_eval_crv_0(1.25, curve, p), 0);
    EXPECT_DOUBLE_EQ(p[1], 0.25);
    // At the joint a y derivative of 1 can only come from the second piece, which shows the side
    // taken.
    EXPECT_EQ(ag_eval_crv_1(1.0, curve, p, d1), 1);
    EXPECT_EQ(d1[1], 1.0);
    ASSERT_GE(ag_eval_crv_t(0.5, curve, tangent), 0);
    EXPECT_DOUBLE_EQ(tangent[0], 1.0);
    EXPECT_DOUBLE_EQ(tangent[1], 0.0);
    EXPECT_EQ(ag_q_bsp(ob(curve), AG_tol_knot, AG_tol_dist), AG_FORM_OPEN);
}

TEST_F(agCurveClassTest, ClosedCurvesWrapAtTheirEnds)
{
    // The second piece runs back over the first, so t = 0.5 and t = 1.5 both give (0.5, 0); only
    // the sign of the derivative shows which piece was evaluated.
    ag_curve* curve = corner(0, 0);
    ASSERT_EQ(ag_get_form_crv(curve), AG_FORM_CLOSED);
    EXPECT_EQ(ag_q_bsp(ob(curve), AG_tol_knot, AG_tol_dist), AG_FORM_CLOSED);
    const auto* record = static_cast<const ag_class_record_pob1*>(ag_get_class_record(AG_CURVE_ID));
    // A closed curve accepts a parameter far past its end, where the open one answered 0 already
    // at 2.1.
    EXPECT_EQ(record->t_in_domain(ob(curve), 7.0), 1);
    const struct {
        double t;
        int side;
        int answer;
        double p[2], d1[2];
    } cases[] = {
        {2.0, 0, 1, {0, 0}, {1, 0}},     // the end evaluates the first spline at 0
        {0.0, -1, 1, {0, 0}, {-1, 0}},   // the start from the left is the last spline at 2
        {2.5, 0, 0, {0.5, 0}, {1, 0}},   // a period on
        {-0.5, 0, 0, {0.5, 0}, {-1, 0}}, // a period back: 1.5 on the way home
        {0.0, 0, 1, {0, 0}, {1, 0}},     // the start of a closed curve is a joint too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " side " << c.side);
        double p[2], d1[2];
        double* result[2] = {p, d1};
        EXPECT_EQ(ag_eval1_n(c.t, ob(curve), c.side, 1, result), c.answer);
        EXPECT_NEAR(p[0], c.p[0], 1e-9);
        EXPECT_NEAR(p[1], c.p[1], 1e-9);
        EXPECT_NEAR(d1[0], c.d1[0], 1e-9);
        EXPECT_NEAR(d1[1], c.d1[1], 1e-9);
    }
    double p[2];
    double* result[1] = {p};
    // NaN has no place in the period to wrap to, so evaluation must report failure.
    EXPECT_EQ(ag_eval1_n(std::nan(""), ob(curve), 0, 0, result), -1);
}

TEST_F(agCurveClassTest, OneSplineCurveEvaluatesAsItsSpline)
{
    // Degree 3 with 4 spans takes 3 + 4 = 7 control points, which is 14 numbers in the plane.
    const double P[14] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1, 6, 2};
    ag_spline* bs = array(3, 4, nullptr, P, 2);
    ag_curve* curve = curveOf(bs, 1);
    // The parameters cover both ends, the inner knot at 2 and two points inside spans, each from
    // both sides.
    for (double t : {0.0, 0.7, 2.0, 3.5, 4.0}) {
        for (int side : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << "t " << t << " side " << side);
            double a[3][2], b[3][2];
            double* ra[3] = {a[0], a[1], a[2]};
            double* rb[3] = {b[0], b[1], b[2]};
            const int viaCurve = ag_eval1_n(t, ob(curve), side, 2, ra);
            EXPECT_EQ(viaCurve, ag_eval1_n(t, reinterpret_cast<ag_ob*>(bs), side, 2, rb));
            for (int k = 0; k < 3; ++k) {
                // Compared without a tolerance: going through the curve must not add any rounding
                // to the spline's own result.
                EXPECT_EQ(a[k][0], b[k][0]);
                EXPECT_EQ(a[k][1], b[k][1]);
            }
        }
    }
    EXPECT_EQ(ag_span_count(ob(curve)), 4);
}

// The closing tolerance shrinks with a curve smaller than a unit: a gap that closes a large
// curve leaves a small one open.
TEST_F(agCurveClassTest, ClosingToleranceScalesWithTheBox)
{
    // What counts is the gap relative to the size: 1e-8 is 1e-11 of a curve 1000 long but 1e-5 of
    // one 1e-3 long, while 1e-12 on the small curve is 1e-9 of it and closes again.
    const struct {
        double size, gap;
        int form;
    } cases[] = {{1000.0, 1e-8, AG_FORM_CLOSED}, {1e-3, 1e-8, AG_FORM_OPEN}, {1e-3, 1e-12, AG_FORM_CLOSED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " gap " << c.gap);
        const double k1[2] = {0, 1}, k2[2] = {1, 2};
        const double P1[4] = {0, 0, c.size, 0};
        const double P2[4] = {c.size, 0, 0, c.gap};
        ag_spline* a = array(1, 1, k1, P1, 2);
        ag_spline* b = array(1, 1, k2, P2, 2);
        link(a, b);
        ag_db_crv(&m_curve);
        ag_curve* curve = curveOf(a, 2);
        EXPECT_EQ(ag_get_form_crv(curve), c.form);
    }
}

} // namespace

namespace {

// Four straight splines round the unit square, counter-clockwise or clockwise.
class agCurveAreaTest : public agSplineFixture {
protected:
    // Overwrites m_curve without freeing it, so a caller making a second square must free the
    // first or it leaks.
    ag_curve* square(bool counterClockwise)
    {
        // The first corner is repeated at index 4 so that both directions index without wrapping:
        // clockwise, side 0 runs from corner 4, (0, 0), to corner 3, (0, 1).
        const double corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        ag_spline* first = nullptr;
        ag_spline* previous = nullptr;
        for (int i = 0; i < 4; ++i) {
            const int from = counterClockwise ? i : 4 - i, to = counterClockwise ? i + 1 : 3 - i;
            const double knots[2] = {double(i), double(i + 1)};
            const double P[4] = {corners[from][0], corners[from][1], corners[to][0], corners[to][1]};
            ag_spline* bs = ag_bs_array(1, 1, knots, 0, P, 2, 0, nullptr);
            // Each later spline goes in between the previous one and the first, so the ring is
            // closed after every step; the first spline gets its own links when the second
            // arrives.
            if (previous) {
                bs->next = first;
                bs->prev = previous;
                previous->next = bs;
                first->prev = bs;
            } else {
                first = bs;
            }
            previous = bs;
        }
        m_curve = ag_bld_crv(2);
        m_curve->bs0 = first;
        m_curve->nbs = 4;
        return m_curve;
    }
};

TEST_F(agCurveAreaTest, SignedAreaFollowsTheDirection)
{
    // Straight sides lose nothing to sampling, so 0, 3 and 40 samples must all give an area of 1
    // up to rounding, negative when clockwise.
    const struct {
        bool counterClockwise;
        int samples;
        double area;
    } cases[] = {{true, 0, 1.0}, {false, 0, -1.0}, {true, 3, 1.0}, {false, 40, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counterClockwise << " " << c.samples);
        ag_db_crv(&m_curve);
        double area = 0.0;
        ASSERT_EQ(ag_get_te_delta_area(square(c.counterClockwise), &area, c.samples), 0);
        EXPECT_NEAR(area, c.area, 1e-12);
    }
    double area = 0.0;
    EXPECT_EQ(ag_get_te_delta_area(nullptr, &area, 0), -1);

    // A rational circle of radius 1: its control points alone overestimate, samples approach pi.
    const double h = std::sqrt(0.5);
    // Each row holds three points as x, y and weight, the position not multiplied by the weight.
    // With weight h on the corner the quadratic is an exact quarter circle: its middle x is (1 +
    // 2h) / (2 + 2h) = 0.7071.
    const double quarter[4][9] = {{1, 0, 1, 1, 1, h, 0, 1, 1},
                                  {0, 1, 1, -1, 1, h, -1, 0, 1},
                                  {-1, 0, 1, -1, -1, h, 0, -1, 1},
                                  {0, -1, 1, 1, -1, h, 1, 0, 1}};
    ag_db_crv(&m_curve);
    std::vector<ag_spline*> arcs;
    for (int i = 0; i < 4; ++i) {
        // End knots are repeated as many times as the degree, so twice here and once for the
        // straight pieces above.
        const double knots[4] = {double(i), double(i), double(i + 1), double(i + 1)};
        arcs.push_back(ag_bs_array(2, 1, knots, 0, quarter[i], 2, 1, nullptr));
    }
    // Linked only once all four arcs exist; adding 3 instead of subtracting 1 keeps the index of
    // the previous arc from going negative.
    for (int i = 0; i < 4; ++i) {
        arcs[i]->next = arcs[(i + 1) % 4];
        arcs[i]->prev = arcs[(i + 3) % 4];
    }
    m_curve = ag_bld_crv(2);
    m_curve->bs0 = arcs[0];
    m_curve->nbs = 4;
    ASSERT_EQ(ag_get_te_delta_area(m_curve, &area, 400), 0);
    // For scale, a regular polygon of 400 sides inscribed in this circle falls short of pi by
    // about 1.3e-4, well inside the tolerance.
    EXPECT_NEAR(area, M_PI, 1e-3);
}

} // namespace
