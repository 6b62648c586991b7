/*
 * Checks the generic entry points that take any ag_ob and hand the work to the functions of its
 * class: checking, comparing, deleting, transforming, dividing, evaluating and displaying. A
 * registered test segment and test plane stand behind the dispatchers, and agTestCallCounts()
 * records which class functions were reached and with what order of derivative. Tests therefore
 * look at two things: the return value, and whether a refused or trivial call stopped before the
 * class. The fixture resets the counts for each test and owns one segment and one plane, while
 * copies, pieces and iso curves made in a test are deleted there.
 */
#include "agGeneric.h"

#include "agBox.h"
#include "agClass.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class agGenericTest : public ::testing::Test {
protected:
    // Counts restart at zero here, so tests can compare them with absolute numbers.
    void SetUp() override
    {
        agTestRegisterClasses();
        agTestCallCounts() = agTestCalls{};
    }
    // Tests that made no segment or plane need no special case, because ag_delete accepts the
    // address of a null pointer and returns 0.
    void TearDown() override
    {
        ag_delete(&m_segment);
        ag_delete(&m_plane);
        ag_cleanup();
    }

    // Replaces the fixture's segment: the former one is deleted first, so pointers from an earlier
    // call are stale afterwards. The result stays owned by the fixture and must not be deleted by
    // the test.
    ag_ob* segment(int dim, const double* p0, const double* p1, double t0 = 0.0, double t1 = 1.0)
    {
        ag_delete(&m_segment);
        m_segment = reinterpret_cast<ag_ob*>(agTestMakeSegment(dim, p0, p1, t0, t1));
        return m_segment;
    }
    // The sides are 2 along x and 3 along y, so the parameters (0.5, 0.5) give the point (1, 1.5,
    // 0) and the unit normal is +z.
    ag_ob* plane()
    {
        const double origin[3] = {0, 0, 0}, eu[3] = {2, 0, 0}, ev[3] = {0, 3, 0};
        ag_delete(&m_plane);
        m_plane = reinterpret_cast<ag_ob*>(agTestMakePlane(origin, eu, ev));
        return m_plane;
    }
    // Reads the current segment, so it shows what an operation changed in place.
    const agTestSegment& seg() const { return *reinterpret_cast<const agTestSegment*>(m_segment); }

    ag_ob* m_segment = nullptr;
    ag_ob* m_plane = nullptr;
};

const double kOrigin[3] = {0, 0, 0};
const double kX[3] = {1, 0, 0};

TEST_F(agGenericTest, CheckAnswersForObjectsWithoutClass)
{
    EXPECT_EQ(ag_check(nullptr), -1);
    // The brace value is the class number. Zero is told apart from a number with no registered
    // class: the first gives -2, the second -3.
    ag_ob noClass{0};
    EXPECT_EQ(ag_check(&noClass), -2);
    ag_ob unknown{40};
    EXPECT_EQ(ag_check(&unknown), -3);
    ag_ob beyond{64};
    EXPECT_EQ(ag_check(&beyond), -3);
    EXPECT_EQ(ag_check(segment(2, kOrigin, kX)), 0);
    // An impossible dimension gets past the dispatcher and is reported by the class itself, hence
    // a positive number instead of a negative one.
    reinterpret_cast<agTestSegment*>(m_segment)->dim = 9;
    EXPECT_EQ(ag_check(m_segment), 2);
}

TEST_F(agGenericTest, CompareOffsetsClassNumbers)
{
    ag_ob* a = segment(2, kOrigin, kX);
    ag_ob* b = ag_copy(a);
    ag_ob* pob1 = ag_create(AG_POB1_ID);
    ag_ob unknown{40};
    EXPECT_EQ(ag_compare(nullptr, nullptr), 0);
    EXPECT_EQ(ag_compare(nullptr, a), -1);
    EXPECT_EQ(ag_compare(a, nullptr), -2);
    EXPECT_EQ(ag_compare(&unknown, a), -3);
    EXPECT_EQ(ag_compare(a, pob1), -4);
    EXPECT_EQ(ag_compare(a, b), 0);
    // The class's own result 2 comes back raised by 500, clear of the dispatcher's negative
    // answers; ag_message takes the raised number and shows the 2 again.
    reinterpret_cast<agTestSegment*>(b)->p1[0] = 2;
    EXPECT_EQ(ag_compare(a, b), 502);
    EXPECT_STREQ(ag_message(a, 502), "2: Segments differ");
    ag_delete(&b);
    ag_delete(&pob1);
}

TEST_F(agGenericTest, DeleteClearsOnlyWhatItDeleted)
{
    EXPECT_EQ(ag_delete(nullptr), 0);
    ag_ob* none = nullptr;
    EXPECT_EQ(ag_delete(&none), 0);
    // This object lives on the stack with an unregistered class, so the call must neither free it
    // nor clear the pointer, although it still returns 0.
    ag_ob unknown{40};
    ag_ob* pointer = &unknown;
    EXPECT_EQ(ag_delete(&pointer), 0);
    EXPECT_EQ(pointer, &unknown);
}

TEST_F(agGenericTest, GuardedDispatchersCallNoClass)
{
    const double p[2] = {1, 0};
    // A one-dimensional segment from 1 to 0, both ends taken from the same array. The mirror call
    // is refused before the class is reached.
    ag_ob* line = segment(1, p, p + 1);
    double point[1] = {0}, normal[1] = {1};
    EXPECT_EQ(ag_mirror(line, point, normal), -1);
    EXPECT_EQ(agTestCallCounts().mirror, 0);
    const double a[2] = {0, 0}, b[2] = {2, 0};
    segment(2, a, b);
    // The second vector is the normal of the mirror line and need not have unit length: through
    // (1, 0) with normal (1, 1) the line is x + y = 1, which sends (0, 0) to (1, 1).
    double at[2] = {1, 0}, along[2] = {1, 1};
    EXPECT_EQ(ag_mirror(m_segment, at, nullptr), -1);
    EXPECT_EQ(agTestCallCounts().mirror, 0);
    EXPECT_EQ(ag_mirror(m_segment, at, along), 0);
    EXPECT_EQ(agTestCallCounts().mirror, 1);
    // Reflected in the line x + y = 1.
    EXPECT_NEAR(seg().p0[0], 1, 1e-15);
    EXPECT_NEAR(seg().p0[1], 1, 1e-15);

    double row0[3] = {1, 0, 0}, row1[3] = {0, 1, 0};
    // A two-dimensional object needs three rows here, so the missing last one must be noticed
    // before the class transform runs.
    double* missingRow[3] = {row0, row1, nullptr};
    EXPECT_EQ(ag_transform(m_segment, missingRow), -1);
    EXPECT_EQ(agTestCallCounts().transform, 0);

    ag_ob* pob1 = ag_create(AG_POB1_ID);
    double bounds[2], breaks[2];
    EXPECT_EQ(ag_domain(pob1, bounds), -1);
    EXPECT_EQ(ag_span_vector(m_segment, nullptr), -1);
    EXPECT_EQ(ag_span_vector(m_segment, breaks), 0);
    double uv[4][3];
    EXPECT_EQ(ag_eval2_0(0, 0, m_segment, uv[0]), -1); // a curve is no surface
    EXPECT_EQ(ag_onetwo(m_segment, 0.5, 1), nullptr);
    EXPECT_EQ(ag_divide1(plane(), 0.5), nullptr);
    ag_ob list{AG_LIST_ID};
    EXPECT_EQ(ag_domain(&list, bounds), -1); // a list is no parametric object
    ag_delete(&pob1);
}

TEST_F(agGenericTest, RotationInThePlaneKeepsTheTranslation)
{
    EXPECT_EQ(ag_rotate(nullptr, nullptr, nullptr, 0.0), 0);
    const double p[2] = {2, 1};
    segment(2, p, p);
    double centre[2] = {1, 1};
    double zAxis[3] = {0, 0, 1};
    // The angle is in degrees. The offset of (2, 1) from the centre is (1, 0), which turns to (0,
    // 1) and gives (1, 2).
    EXPECT_EQ(ag_rotate(m_segment, centre, zAxis, 90.0), 0);
    EXPECT_NEAR(seg().p0[0], 1.0, 1e-15);
    EXPECT_NEAR(seg().p0[1], 2.0, 1e-15);
    double xAxis[3] = {1, 0, 0};
    // The count is taken after the successful rotation, so the refused one is measured against it
    // and not against zero.
    const int transforms = agTestCallCounts().transform;
    EXPECT_EQ(ag_rotate(m_segment, centre, xAxis, 90.0), -1);
    EXPECT_EQ(agTestCallCounts().transform, transforms);
    EXPECT_EQ(ag_rotate(m_segment, nullptr, zAxis, 90.0), -1);

    const double q[3] = {1, 0, 5};
    segment(3, q, q);
    double origin[3] = {0, 0, 0};
    EXPECT_EQ(ag_rotate(m_segment, origin, zAxis, 90.0), 0);
    EXPECT_NEAR(seg().p0[0], 0.0, 1e-15);
    EXPECT_NEAR(seg().p0[1], 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(seg().p0[2], 5.0);
    const double r[1] = {1};
    segment(1, r, r);
    EXPECT_EQ(ag_rotate(m_segment, origin, zAxis, 90.0), -1);
}

TEST_F(agGenericTest, RotationWorkMatrixGrowsAndReturns)
{
    // Dimension 6 is indexed up to [6][6], so the matrix has one row and column more than the
    // dimension.
    double** big = ag_rotate_mat(6);
    ASSERT_NE(big, nullptr);
    big[6][6] = 1.0;
    double** small = ag_rotate_mat(3);
    ASSERT_NE(small, nullptr);
    // After the larger request the rows are laid out anew for dimension 3: neighbouring rows lie 3
    // + 1 doubles apart, not 7.
    EXPECT_EQ(small[1] - small[0], 4);
}

TEST_F(agGenericTest, DivideAtTheEndsAndInside)
{
    const double a[2] = {0, 0}, b[2] = {4, 0};
    ag_ob* s = segment(2, a, b, 0.0, 1.0);
    EXPECT_EQ(ag_divide1(s, 0.0), nullptr);
    // At the end, or within tolerance of it, the object itself is returned instead of a new piece,
    // so a caller must compare the pointers before deleting both.
    EXPECT_EQ(ag_divide1(s, 1.0), s);
    EXPECT_EQ(ag_divide1(s, 1.0 - 1e-12), s);
    EXPECT_EQ(agTestCallCounts().divide, 0);
    // Inside the domain the result is the part before 0.25, a new object the caller deletes, and s
    // is shortened in place to the rest. The cut lies at x = 4 * 0.25 = 1.
    ag_ob* before = ag_divide1(s, 0.25);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(reinterpret_cast<agTestSegment*>(before)->p1[0], 1.0);
    EXPECT_EQ(seg().p0[0], 1.0);
    EXPECT_EQ(seg().t0, 0.25);
    ag_delete(&before);
}

TEST_F(agGenericTest, TrimKeepsTheInterval)
{
    const double a[2] = {0, 0}, b[2] = {4, 0};
    ag_ob* s = segment(2, a, b, 0.0, 1.0);
    // The full interval yields a separate copy without any division, unlike ag_divide1 at the end,
    // which returns its argument.
    ag_ob* whole = ag_trim1(s, 0.0, 1.0);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole, s);
    EXPECT_EQ(ag_compare(whole, s), 0);
    EXPECT_EQ(agTestCallCounts().divide, 0);
    ag_delete(&whole);

    EXPECT_EQ(ag_trim1(s, 0.5, 0.5 + 1e-11), nullptr);

    // The piece runs from x = 4 * 0.25 = 1 to 4 * 0.75 = 3 and keeps its parameters 0.25 to 0.75;
    // they are not rescaled to 0 to 1.
    ag_ob* middle = ag_trim1(s, 0.25, 0.75);
    ASSERT_NE(middle, nullptr);
    const auto* m = reinterpret_cast<agTestSegment*>(middle);
    EXPECT_DOUBLE_EQ(m->p0[0], 1.0);
    EXPECT_DOUBLE_EQ(m->p1[0], 3.0);
    EXPECT_EQ(m->t0, 0.25);
    EXPECT_EQ(m->t1, 0.75);
    EXPECT_EQ(seg().p0[0], 0.0); // the original is untouched
    ag_delete(&middle);
}

TEST_F(agGenericTest, EvaluationAsksForTheHighestEntryGiven)
{
    const double a[2] = {0, 0}, b[2] = {4, 2};
    ag_ob* s = segment(2, a, b);
    double p[2], d1[2];
    // Order 3 is requested below, but the last non-null entry is the first derivative, so the
    // class is asked for order 1 only.
    double* entries[4] = {p, d1, nullptr, nullptr};
    EXPECT_EQ(ag_eval1_n(0.5, s, 1, 3, entries), 0);
    EXPECT_EQ(agTestCallCounts().lastEvalN, 1);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(d1[1], 2.0);
    double* none[3] = {nullptr, nullptr, nullptr};
    agTestCallCounts().eval = 0;
    EXPECT_EQ(ag_eval1_n(0.5, s, 1, 2, none), 0);
    EXPECT_EQ(agTestCallCounts().eval, 0);
    EXPECT_EQ(ag_eval1_n(0.5, s, 1, -1, entries), -1);
    EXPECT_EQ(ag_eval1_n(0.5, nullptr, 1, 1, entries), -1);
    EXPECT_EQ(ag_eval1_0(0.5, s, nullptr), 0);
    EXPECT_EQ(agTestCallCounts().eval, 0);
    // A null point does not lower the order: the derivative behind it still needs order 1.
    EXPECT_EQ(ag_eval1_1(0.5, s, nullptr, d1), 0);
    EXPECT_EQ(agTestCallCounts().lastEvalN, 1);
}

TEST_F(agGenericTest, TangentAndCurvature)
{
    const double a[2] = {0, 0}, b[2] = {3, 4};
    ag_ob* s = segment(2, a, b);
    // The curvature starts at 9 so that the zeros expected later prove it was written.
    double tangent[2], curvature[2] = {9, 9};
    EXPECT_EQ(ag_eval1_t(0.5, s, tangent), 0);
    EXPECT_DOUBLE_EQ(tangent[0], 0.6);
    EXPECT_DOUBLE_EQ(tangent[1], 0.8);
    EXPECT_EQ(ag_eval1_k(0.5, s, curvature), 0);
    EXPECT_EQ(curvature[0], 0.0);
    EXPECT_EQ(curvature[1], 0.0);
    // A point-like segment has no tangent until the curve classes bring their rule.
    segment(2, a, a);
    // Uses m_segment because s points to the segment that was just replaced and deleted.
    EXPECT_EQ(ag_eval1_t(0.5, m_segment, tangent), -1);
    EXPECT_EQ(ag_q_G1_at_t(m_segment, 0.5, AG_tol_parall), 0);
    EXPECT_EQ(ag_q_G1(segment(2, a, b)), 1);
}

TEST_F(agGenericTest, TangentFromDerivatives)
{
    const double d1[2] = {0, 2}, d2[2] = {-4, 0};
    double t[2], k[2];
    // The speed is 2, so the tangent is (0, 1). The second derivative is wholly perpendicular to
    // it, and dividing by the squared speed gives -4 / 4 = -1.
    EXPECT_EQ(ag_tk_2der(d1, d2, 0.0, 2, t, k), 0);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 1.0);
    EXPECT_EQ(k[0], -1.0);
    EXPECT_EQ(k[1], 0.0);
    EXPECT_EQ(ag_tk_2der(d1, d2, 0.0, 2, nullptr, k), 0);
    EXPECT_EQ(k[0], -1.0);
    const double tiny[2] = {1e-9, 0};
    // A first derivative of length 1e-9 is below the tolerance 1e-6: the result is 1 and the
    // outputs are set to zero, not left as they were.
    EXPECT_EQ(ag_tk_2der(tiny, d2, 1e-6, 2, t, k), 1);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(k[0], 0.0);
    EXPECT_EQ(ag_tk_2der(nullptr, d2, 0.0, 2, t, k), -1);
    EXPECT_EQ(ag_tk_2der(d1, nullptr, 0.0, 2, t, k), -1);
    EXPECT_EQ(ag_tk_2der(d1, d2, -1.0, 2, t, k), -1);
    EXPECT_EQ(ag_tk_2der(d1, d2, 0.0, 0, t, k), -1);
}

TEST_F(agGenericTest, SurfaceNormalsAndIsoCurves)
{
    ag_ob* p = plane();
    double point[3], normal[3];
    EXPECT_EQ(ag_eval2_0normal(0.5, 0.5, p, 9, point, normal), 1); // the break at u = 0.5
    EXPECT_EQ(normal[0], 0.0);
    EXPECT_EQ(normal[1], 0.0);
    EXPECT_EQ(normal[2], 1.0);
    EXPECT_EQ(point[0], 1.0);
    EXPECT_EQ(point[1], 1.5);
    EXPECT_EQ(ag_eval2_normal(0.25, 0.5, p, 1, nullptr), -1);
    EXPECT_EQ(ag_q_G1(p), 1);

    EXPECT_EQ(ag_onetwo(p, 0.5, 3), nullptr);
    // The parameter may overshoot the domain by 1e-11 but not by 2e-10.
    EXPECT_EQ(ag_onetwo(p, 1.0 + 2e-10, 1), nullptr);
    ag_ob* iso = ag_onetwo(p, 1.0 + 1e-11, 1);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(ag_dim(iso), 3);
    ag_delete(&iso);
    // Direction 2 holds v fixed, so the curve lies at y = 3 * 0.5 = 1.5.
    iso = ag_onetwo(p, 0.5, 2);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(reinterpret_cast<agTestSegment*>(iso)->p0[1], 1.5);
    ag_delete(&iso);
}

TEST_F(agGenericTest, NormalAtACollapsedSideFollowsTheApproach)
{
    reinterpret_cast<agTestPlane*>(plane())->pinched = 1;
    double normal[3];
    // At the corner (0, 0) Pu vanishes: the normal is the limit along the approach.
    EXPECT_EQ(ag_eval2_normal(0.0, 0.0, m_plane, 1, normal), 1);
    EXPECT_EQ(normal[0], 0.0);
    EXPECT_EQ(normal[1], 0.0);
    EXPECT_EQ(normal[2], 1.0);
    // First derivatives cannot give the normal where Pu vanishes, so the second ones are requested
    // as well.
    EXPECT_EQ(agTestCallCounts().lastEvalN, 2);
    EXPECT_EQ(ag_eval2_normal(0.25, 0.5, m_plane, 1, normal), 0);
    EXPECT_EQ(normal[2], 1.0);
}

TEST_F(agGenericTest, SurfaceDisplayDrawsOnlyInnerLines)
{
    EXPECT_EQ(ag_display_density_get(), 0);
    EXPECT_EQ(ag_display(plane()), 0);
    // Two u spans give the one inner line at u = 0.5; the single v span gives none.
    EXPECT_EQ(agTestCallCounts().display, 1);
}

TEST_F(agGenericTest, BoxAndScaleThroughTheDispatchers)
{
    const double a[2] = {0, 0}, b[2] = {2, 4};
    ag_ob* s = segment(2, a, b);
    const ag_mmbox* box = ag_box(s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[1], 4.0);
    double centre[2] = {2, 4};
    // Scaling by 0.5 about (2, 4) leaves that end in place and moves (0, 0) to (1, 2). The box was
    // already asked for before the scaling, so the minimum read next also shows that no outdated
    // box is returned.
    EXPECT_EQ(ag_scale(s, centre, 0.5), 0);
    double min[2], max[2];
    EXPECT_EQ(ag_box_get(s, min, max), 0);
    EXPECT_EQ(min[0], 1.0);
    EXPECT_EQ(min[1], 2.0);
    EXPECT_EQ(ag_boxdel(s), 0);
    EXPECT_EQ(ag_size(s), static_cast<int>(sizeof(agTestSegment)));
    double parameter = -1;
    double near[2] = {2, 2};
    // The segment now runs from (1, 2) to (2, 4). Projecting (2, 2) on it gives 1 / 5 = 0.2 of its
    // length, while the starting value -1 would fail the check if nothing were written.
    EXPECT_EQ(ag_close_point(s, near, &parameter), 0);
    EXPECT_GT(parameter, 0.0);
    EXPECT_EQ(ag_close_point(s, near, nullptr), -1);
}

} // namespace
