/*
 * Checks the predicates and small setters for points, splines and curves: distances, parallelism,
 * knots, form, type, sameness and tangent continuity. Inputs are chosen so that the answer follows
 * by hand from a few control points, often with a second input just across the limit. Many answers
 * are codes with several values, such as -1 and 1 for the two ends or directions, so they are
 * compared exactly. Form is stored in the object, and a test that edits points or wants it worked
 * out anew marks it invalid first.
 */
#include "agCurveQuery.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestClasses.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agCurveQueryTest : public agSplineFixture {
protected:
    // A curve owning two linked splines.
    ag_curve* twoPieceCurve(ag_spline* a, ag_spline* b)
    {
        // The link must exist before the curve is made, since the count of 2 passed on relies on
        // it.
        link(a, b);
        return curveOf(a, 2);
    }
    // A clamped cubic through a full circle of radius 2 (closed, not periodic).
    ag_spline* closedCubic()
    {
        std::vector<double> P;
        // Nine control points for six spans of degree 3, at 45 degree steps.
        for (int i = 0; i <= 8; ++i) {
            P.push_back(2.0 * std::cos(i * M_PI / 4.0));
            P.push_back(2.0 * std::sin(i * M_PI / 4.0));
        }
        // The sine of a full turn does not come out as exactly zero in floating point, so the last
        // point is copied from the first to make the ends identical.
        P[16] = P[0];
        P[17] = P[1];
        return array(3, 6, nullptr, P.data(), 2);
    }
};

TEST_F(agCurveQueryTest, PointAndVectorTests)
{
    const double o[3] = {0, 0, 0}, p[3] = {3, 4, 0};
    const double x[3] = {1, 0, 0}, minus2x[3] = {-2, 0, 0}, y[3] = {0, 1, 0}, tiny[3] = {1e-20, 0, 0};
    // The answers are computed while the table is built; the loop below only compares them. For p
    // = (3, 4) the three measures are 5 as a length, 3 + 4 = 7 as a sum and 25 as a square, and a
    // distance equal to the limit still counts as within.
    const struct {
        const char* name;
        int answer;
        int expected;
    } cases[] = {
        {"dist at 5", ag_q_dist(o, p, 5.0, 2), 1},
        {"dist at 4.999", ag_q_dist(o, p, 4.999, 2), 0},
        {"dist1 at 7", ag_q_dist1(o, p, 7.0, 2), 1},
        {"dist1 at 6.9", ag_q_dist1(o, p, 6.9, 2), 0},
        {"dist2 at 25", ag_q_dist2(o, p, 25.0, 2), 1},
        {"len at 4.9", ag_q_len(p, 4.9, 3), 0},
        {"len1 at 7", ag_q_len1(p, 7.0, 3), 1},
        {"len2 at 24", ag_q_len2(p, 24.0, 3), 0},
        {"antiparallel", ag_q_V_parallel(x, minus2x, 3), -1},
        {"parallel", ag_q_V_parallel(minus2x, minus2x, 3), 1},
        {"orthogonal", ag_q_V_parallel(x, y, 3), 0},
        {"A negligible", ag_q_V_parallel(tiny, x, 3), 3},
        {"B negligible", ag_q_V_parallel(x, tiny, 3), 2},
        {"equal", ag_q_V_equal(p, p, 3), 1},
        {"not equal", ag_q_V_equal(p, x, 3), 0},
        {"coplanar", ag_q_copln_4pt(o, x, y, p), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.name;
    const double z1[3] = {0, 0, 1};
    EXPECT_EQ(ag_q_copln_4pt(o, x, y, z1), 0);
}

TEST_F(agCurveQueryTest, ParallelogramsMeetWithinTheTolerance)
{
    const double o1[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0}, n[3] = {0, 0, 1};
    // The second parallelogram is the first moved along u only, so the answer depends on that
    // shift against the side 1 and the tolerance 0.1.
    const double near[3] = {1.05, 0, 0}, far[3] = {3, 0, 0};
    EXPECT_EQ(ag_q_prl_prl_eps(o1, u, v, 1, 1, n, near, u, v, 1, 1, n, 0.1), 1);
    EXPECT_EQ(ag_q_prl_prl_eps(o1, u, v, 1, 1, n, far, u, v, 1, 1, n, 0.1), 0);
}

TEST_F(agCurveQueryTest, EndKnotsMultiplicityAndKnotHits)
{
    ag_spline* bs = array(3, 4, nullptr, nullptr, 2);
    // The four spans cover [0, 4]. The result tells start (-1), end (1) and neither (0) apart, and
    // a missing spline has its own code.
    EXPECT_EQ(ag_q_bs_endknot(bs, 1e-11), -1);
    EXPECT_EQ(ag_q_bs_endknot(bs, 4.0 - 1e-11), 1);
    EXPECT_EQ(ag_q_bs_endknot(bs, 2.0), 0);
    EXPECT_EQ(ag_q_bs_endknot(nullptr, 2.0), -2);
    EXPECT_EQ(ag_q_bs_mek(bs), 1);
    EXPECT_EQ(ag_q_bs_at_knot(2.0 + 1e-12, bs), 1);
    EXPECT_EQ(ag_q_bs_at_knot(2.5, bs), 0);
    EXPECT_EQ(ag_q_bs_at_knot(9.0, bs), 0);
    EXPECT_EQ(ag_q_Bez(bs), 0);

    // Seven simple knots with degree 3 and two spans give the domain [2, 4], so neither end has
    // the multiplicity a clamped end needs.
    const double unclamped[7] = {0, 1, 2, 3, 4, 5, 6};
    ag_spline* open = array(3, 2, unclamped, nullptr, 2);
    EXPECT_EQ(ag_q_bs_msek(open, 0), 0);
    EXPECT_EQ(ag_q_bs_mek(open), 0);
    double start[2];
    ASSERT_EQ(ag_set_pt_soe_bs(open, 0, start), 0);
    EXPECT_DOUBLE_EQ(start[0], 1.0); // (P0 + 4 P1 + P2) / 6 of a uniform cubic
}

TEST_F(agCurveQueryTest, FormsAndTypes)
{
    // Periodic cubic: knots continue past the ends and the last three points repeat the first.
    ag_spline* periodic = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 5, 0, AG_FORM_PERIODIC, 1);
    m_splines.push_back(periodic);
    const double ring[5][2] = {{0, 0}, {2, 1}, {3, 3}, {-1, 2}, {-2, 1}};
    int i = 0;
    // Five spans of degree 3 take eight points; i % 5 runs 0 to 4 and then 0, 1, 2, which makes
    // the wrap-around.
    for (ag_cnode* p = periodic->node0; p; p = p->next, ++i)
        ag_V_copy(ring[i % 5], p->Pw, 2);
    // The builder was told the form, so it is discarded here to have it derived from the knots and
    // points.
    ag_set_form_bs_invalid(periodic);
    EXPECT_EQ(ag_get_form_bs(periodic), AG_FORM_PERIODIC);

    ag_spline* circle = closedCubic();
    ag_set_form_bs_invalid(circle);
    EXPECT_EQ(ag_get_form_bs(circle), AG_FORM_CLOSED);
    EXPECT_EQ(ag_q_bsp(reinterpret_cast<ag_ob*>(circle), AG_tol_knot, AG_tol_dist), AG_FORM_CLOSED);

    // The ends coincide exactly, but the whole polygon is only 1e-12 across: a curve shrunk to a
    // point counts as open, not closed.
    const double speck[8] = {0, 0, 1e-12, 0, 0, 1e-12, 0, 0};
    ag_spline* dot = array(3, 1, nullptr, speck, 2);
    EXPECT_EQ(ag_q_bsp(reinterpret_cast<ag_ob*>(dot), AG_tol_knot, AG_tol_dist), AG_FORM_OPEN);

    // A one-span quadratic Bezier is open even when its ends meet.
    const double loop[6] = {0, 0, 1, 1, 0, 0};
    ag_spline* bez = array(2, 1, nullptr, loop, 2);
    ag_set_form_bs_invalid(bez);
    EXPECT_EQ(ag_set_form_bs(bez), AG_FORM_OPEN);

    // For a quadratic with end weights 1 the type depends on the square of the middle weight: 1 is
    // a parabola, 0.25 (below 1) an ellipse and 4 (above 1) a hyperbola.
    const struct {
        double w1;
        int type;
    } conics[] = {{1.0, AG_PARABOLA}, {0.5, AG_ELLIPSE}, {2.0, AG_HYPERBOLA}};
    for (const auto& c : conics) {
        const double P[9] = {0, 0, 1, 1, 1, c.w1, 2, 0, 1};
        EXPECT_EQ(ag_set_type_bs(array(2, 1, nullptr, P, 2, 1)), c.type) << c.w1;
    }
    EXPECT_EQ(ag_set_type_bs(array(1, 1, nullptr, nullptr, 2)), AG_LINE);
    EXPECT_EQ(ag_set_type_bs(circle), AG_CTYPE_GENERAL);
}

TEST_F(agCurveQueryTest, CurveFormsFollowTheJoints)
{
    const double k1[2] = {0, 1}, k2[2] = {1, 2};
    const double P1[4] = {0, 0, 10, 0};
    // The second line starts 1e-5 off the first one's end, which is enough to break the joint,
    // while its far end returns to the origin.
    const double P2[4] = {10, 1e-5, 0, 0};
    ag_curve* curve = twoPieceCurve(array(1, 1, k1, P1, 2), array(1, 1, k2, P2, 2));
    EXPECT_EQ(ag_get_form_crv(curve), AG_FORM_BROKEN);
    curve->bs0->next->node0->Pw[1] = 0.0;
    // Writing to Pw directly leaves the stored form as it was, so it has to be marked invalid
    // before asking again.
    ag_set_form_crv_invalid(curve);
    EXPECT_EQ(ag_get_form_crv(curve), AG_FORM_CLOSED);
    EXPECT_EQ(ag_q_crv_clsd(curve), 1);
    double t = -5;
    const double end[2] = {10, 0};
    EXPECT_EQ(ag_q_pt_on_crv_soe(end, curve, 1e-9, &t), 0); // the joint is neither end
    const double start[2] = {0, 0};
    // The origin is both start and end of this closed curve; the start is reported, together with
    // its parameter 0.
    EXPECT_EQ(ag_q_pt_on_crv_soe(start, curve, 1e-9, &t), -1);
    EXPECT_EQ(t, 0.0);

    // A curve already open stays open, unless a broken joint turns up.
    curve->form = AG_FORM_OPEN;
    EXPECT_EQ(ag_set_form_crv(curve), AG_FORM_OPEN);
    curve->bs0->next->node0->Pw[1] = 1e-5;
    EXPECT_EQ(ag_set_form_crv(curve), AG_FORM_BROKEN);
    EXPECT_EQ(ag_set_nbs(curve), 2);

    ag_curve* empty = ag_bld_crv(2);
    EXPECT_EQ(ag_q_crv_clsd(empty), 0);
    EXPECT_EQ(ag_q_crv_clsd(nullptr), 0);
    // This curve is on no fixture list, so the test frees it itself.
    ag_db_crv(&empty);
}

TEST_F(agCurveQueryTest, ClosedTestServesDimensionsBeyondTheLocalBuffer)
{
    // Four points of 20 coordinates. Only the two middle ones are filled, so the first and last
    // stay at zero and the curve is closed.
    std::vector<double> P(20 * 4, 0.0);
    for (int i = 0; i < 20; ++i) {
        P[20 + i] = i;
        P[40 + i] = -i;
    }
    ag_spline* bs = array(3, 1, nullptr, P.data(), 20);
    curveOf(bs, 1);
    EXPECT_EQ(ag_q_crv_clsd(m_curve), 1);
    double end[20];
    EXPECT_EQ(ag_q_crv_soe(m_curve, 1, end), 0);
    EXPECT_EQ(end[19], 0.0);
}

TEST_F(agCurveQueryTest, SameCurvesEitherWayAndEqualBeziers)
{
    const double P[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    const double R[8] = {4, 0, 3, 2, 1, 2, 0, 0};
    ag_spline* a = array(3, 1, nullptr, P, 2);
    ag_spline* b = array(3, 1, nullptr, P, 2);
    ag_spline* reversed = array(3, 1, nullptr, R, 2);
    int flag = 7;
    // R is P in reverse order, so the same shape is found with sign -1. The flag repeats the
    // answer, but is left alone when a spline is missing, as the 7 shows.
    EXPECT_EQ(ag_q_bs_same(a, b, 1e-9, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ag_q_bs_same(a, reversed, 1e-9, &flag), -1);
    EXPECT_EQ(flag, -1);
    b->node0->next->Pw[0] = 1.5;
    EXPECT_EQ(ag_q_bs_same(a, b, 1e-9, &flag), 0);
    flag = 7;
    EXPECT_EQ(ag_q_bs_same(a, nullptr, 1e-9, &flag), 0);
    EXPECT_EQ(flag, 7);

    EXPECT_EQ(ag_q_Bez(a), 1);
    // A last argument of 1 insists on the same direction, 0 accepts either one.
    EXPECT_EQ(ag_q_Bez_eq_dir(a, reversed, 1e-9, 0), 1);
    EXPECT_EQ(ag_q_Bez_eq_dir(a, reversed, 1e-9, 1), 0);
    // The last two arguments choose an end of each curve: the start of a, (0, 0), matches the end
    // of reversed, but not its start (4, 0).
    EXPECT_EQ(ag_q_Bez_eq_end(a, reversed, 1e-9, 0, 1), 1);
    EXPECT_EQ(ag_q_Bez_eq_end(a, reversed, 1e-9, 0, 0), 0);

    // Rescaled weights (w1 times 2 on one, the ends kept by the invariant) count as equal.
    const double r1[9] = {0, 0, 1, 1, 1, 0.5, 2, 0, 1};
    const double r2[9] = {0, 0, 1, 1, 1, 1.0, 2, 0, 4};
    // The invariant is w1 * w1 / (w0 * w2): 0.25 / 1 for the first and 1 / 4 for the second, so
    // both describe the same curve.
    EXPECT_EQ(ag_q_Bez_eq_dir(array(2, 1, nullptr, r1, 2, 1), array(2, 1, nullptr, r2, 2, 1), 1e-9, 1), 1);
}

TEST_F(agCurveQueryTest, TangentContinuityAcrossJointsAndNodes)
{
    const double k1[4] = {0, 0, 1, 1}, k2[4] = {1, 1, 2, 2};
    const double P1[6] = {0, 0, 1, 0, 2, 0};
    // The first curve arrives along (1, 0). P2 leaves along (1, 0) as well, while kinked leaves
    // along (0, 1).
    const double P2[6] = {2, 0, 3, 0, 4, 1};
    const double kinked[6] = {2, 0, 2, 1, 3, 2};
    ag_spline* a = array(2, 1, k1, P1, 2);
    EXPECT_EQ(ag_q_bs2_G1(a, array(2, 1, k2, P2, 2)), 1);
    EXPECT_EQ(ag_q_bs2_G1(a, array(2, 1, k2, kinked, 2)), 0);

    // A double knot on a quadratic: tangent-continuous only where the polygon is straight.
    const double knots[6] = {0, 0, 1, 1, 2, 2};
    const double straight[10] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 1};
    const double corner[10] = {0, 0, 1, 0, 2, 0, 2, 1, 3, 2};
    for (const auto& c : {std::pair{straight, 1}, std::pair{corner, 0}}) {
        ag_spline* bs = array(2, 3, knots, c.first, 2);
        // The cursor selects the knot to test, here the first of the two at t = 1, where the curve
        // passes through its third point (2, 0). The test may move the cursor while working but
        // has to put it back.
        bs->node = bs->node0->next;
        ag_cnode* kept = bs->node;
        EXPECT_EQ(ag_q_node_G1(bs, AG_tol_parall), c.second);
        EXPECT_EQ(bs->node, kept);
    }
}

TEST_F(agCurveQueryTest, NormalsNodeFillingAndPointLists)
{
    const double p1[3] = {0, 0, 0}, p2[3] = {1, 1, 1}, p3[3] = {2, 2, 2};
    double normal[3];
    // Collinear points have no unique normal, so 1 is returned, yet the result must still be a
    // unit vector perpendicular to the line. As p1 is the origin, p2 serves as the line's
    // direction.
    EXPECT_EQ(ag_nrm_3pt(p1, p2, p3, 3, normal), 1);
    EXPECT_NEAR(ag_v_len(normal, 3), 1.0, 1e-15);
    EXPECT_NEAR(ag_v_dot(normal, p2, 3), 0.0, 1e-15);
    const double q3[3] = {1, 0, 0};
    EXPECT_EQ(ag_nrm_3pt(p1, q3, p2, 3, normal), 0);
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {1, 1};
    EXPECT_EQ(ag_nrm_3pt(a, b, c, 2, normal), 0);
    // Plane points also get a three-entry normal. The path a, b, c turns counterclockwise, and the
    // sign convention gives z = -1 for it.
    EXPECT_EQ(normal[2], -1.0);

    double data[12];
    ag_cpoint entries[6];
    // The count argument is the last index: 2 makes three entries, spaced four numbers apart,
    // which uses up the 12 numbers in data.
    ag_cpoint* list = ag_set_cpn(entries, data, 2, 4);
    EXPECT_EQ(list, &entries[0]);
    EXPECT_EQ(entries[2].P, data + 8);
    EXPECT_EQ(entries[2].next, nullptr);
    EXPECT_EQ(entries[0].prev, nullptr);
    ag_cpoint* entryCursor = entries;
    double* dataCursor = data;
    // Each call takes two entries and 2 * 3 = 6 numbers and moves both cursors past them, so the
    // second list begins at entries[2]. The lists are not linked to each other.
    ag_cpoint* first = ag_set_cpn_inc(&entryCursor, &dataCursor, 1, 3);
    ag_cpoint* second = ag_set_cpn_inc(&entryCursor, &dataCursor, 1, 3);
    EXPECT_EQ(first->next->next, nullptr);
    EXPECT_EQ(second, &entries[2]);
    EXPECT_EQ(dataCursor, data + 12);

    ag_spline* bs = ag_bld_bs(2, nullptr, nullptr, 0, 2, 2, 1, AG_FORM_INVALID);
    m_splines.push_back(bs);
    const double pts[4][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const double t1 = 1.0, t2 = 2.0;
    // These calls take no position, so they must run in point order, starting with ag_set_cnode_1.
    // Four points meet only three distinct knots, which is why the last call passes no knot.
    ASSERT_EQ(ag_set_cnode_1(bs, 0.0, pts[0], 1.0), 0);
    ASSERT_EQ(ag_set_cnode_2(bs, &t1, pts[1], 0.5), 0);
    ASSERT_EQ(ag_set_cnode_2(bs, &t2, pts[2], 1.0), 0);
    ASSERT_EQ(ag_set_cnode_2(bs, nullptr, pts[3], 1.0), 0);
    // t is a pointer, so this checks that the end nodes share one knot value, not merely equal
    // numbers. That repeated knot clamps the ends, and evaluating at 2.0 therefore gives the last
    // point.
    EXPECT_EQ(bs->node0->prev->t, bs->node0->t);
    EXPECT_EQ(bs->noden->next->t, bs->noden->t);
    EXPECT_EQ(bs->node0->next->Pw[2], 0.5);
    double p[2];
    EXPECT_GE(ag_eval_bs_0(2.0, bs, p), 0);
    EXPECT_DOUBLE_EQ(p[0], 3.0);
}

} // namespace
