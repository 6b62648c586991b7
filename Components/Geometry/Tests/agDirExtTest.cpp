#include "Projection/agDirExt.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double kDirExtHalf = std::sqrt(0.5);
const double kDirExtCircle[] = {1, 0, 1, 1, 1, kDirExtHalf, 0, 1, 1, -1, 1, kDirExtHalf, -1, 0,
                                1, -1, -1, kDirExtHalf, 0, -1, 1, 1, -1, kDirExtHalf, 1, 0, 1};

struct DirExtRecord {
    double t;
    int left;
    int right;
};

class agDirExtTest : public agSplineFixture {
protected:
    void TearDown() override
    {
        ag_db_bs_pt(&m_ring);
        agSplineFixture::TearDown();
    }
    // The ring of bs in direction d, as (t, codes), checking the links, the spline and that each
    // record's node starts a span holding its parameter.
    std::vector<DirExtRecord> ring(ag_spline* bs, const double* d)
    {
        ag_db_bs_pt(&m_ring);
        int status = -1;
        ag_ext_dir_bs(d, bs, &m_ring, &status);
        EXPECT_EQ(status, 0);
        std::vector<DirExtRecord> out;
        ag_bs_pt* p = m_ring;
        for (int guard = 0; p && guard < 100; ++guard) {
            out.push_back({p->t, p->code_l, p->code_r});
            EXPECT_EQ(p->bs, bs);
            EXPECT_EQ(p->next->prev, p);
            EXPECT_LE(*p->node->t, p->t + 1e-12);
            p = p->next;
            if (p == m_ring)
                break;
        }
        return out;
    }
    static void expectRing(const std::vector<DirExtRecord>& got, const std::vector<DirExtRecord>& expected)
    {
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].t, expected[i].t, 1e-9) << i;
            EXPECT_EQ(got[i].left, expected[i].left) << i;
            EXPECT_EQ(got[i].right, expected[i].right) << i;
        }
    }
    // The unit circle from (1, 0) as four rational quadratic quarters on [0, 4], its form to be
    // computed.
    ag_spline* unitCircle()
    {
        const double knots[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
        ag_spline* circle = array(2, 7, knots, kDirExtCircle, 2, 1);
        ag_set_form_bs_invalid(circle);
        return circle;
    }
    ag_bs_pt* m_ring = nullptr;
};

TEST_F(agDirExtTest, SegmentsAndPolygons)
{
    const double x[2] = {1, 0};
    const double segment[] = {0, 0, 2, 1};
    ag_spline* line = array(1, 1, nullptr, segment, 2);
    expectRing(ring(line, x), {{0, 3, 1}, {1, 1, 3}});
    const double back[2] = {-1, 0};
    expectRing(ring(line, back), {{0, 3, -1}, {1, -1, 3}});
    // Up, flat, down: the flat run has records at both ends with 0 inside.
    const double polygon[] = {0, 0, 1, 0, 1, 1, 0, 1};
    ag_spline* zigzag = array(1, 3, nullptr, polygon, 2);
    expectRing(ring(zigzag, x), {{0, 3, 1}, {1, 1, 0}, {2, 0, -1}, {3, -1, 3}});
}

TEST_F(agDirExtTest, InnerExtremumOfAParabola)
{
    const double y[2] = {0, 1};
    const double P[] = {0, 0, 1, 2, 2, 0};
    ag_spline* arch = array(2, 1, nullptr, P, 2);
    ag__ext_spans_converted = 0;
    expectRing(ring(arch, y), {{0, 3, 1}, {0.5, 2, -2}, {1, -1, 3}});
    EXPECT_EQ(ag__ext_spans_converted, 1);
    // The control points are back as they were.
    EXPECT_EQ(arch->dim, 2);
    EXPECT_EQ(arch->node0->next->Pw[1], 2.0);
}

TEST_F(agDirExtTest, MonotoneSpansAreNotConverted)
{
    // A rising quadratic of three spans: no Bezier, no record at its knots.
    const double x[1] = {1};
    const double P[] = {0, 0.5, 2, 2.5, 4};
    ag_spline* bs = array(2, 3, nullptr, P, 1);
    ag__ext_spans_converted = 0;
    expectRing(ring(bs, x), {{0, 3, 1}, {3, 1, 3}});
    EXPECT_EQ(ag__ext_spans_converted, 0);
}

TEST_F(agDirExtTest, FlatAndStationaryKnots)
{
    const double x[1] = {1};
    // Two flat spans, then a span leaving flat: no record between the flat spans.
    const double flat[] = {0, 0, 0, 0, 1};
    ag_spline* a = array(2, 3, nullptr, flat, 1);
    expectRing(ring(a, x), {{0, 3, 0}, {2, 0, 2}, {3, 1, 3}});
    // A cubic span ending stationary, then (after empty spans at the triple knot) a rising one.
    const double knots[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const double P[] = {0, 1, 2, 2, 3, 4, 5};
    ag_spline* b = array(3, 4, knots, P, 1);
    expectRing(ring(b, x), {{0, 3, 1}, {1, 2, 1}, {2, 1, 3}});
}

TEST_F(agDirExtTest, ClosedCircleRingRunsInParameterOrder)
{
    ag_spline* circle = unitCircle();
    const double h = std::sqrt(0.5);
    ASSERT_EQ(ag_get_form_bs(circle), AG_FORM_CLOSED);
    // In x: the maximum at the seam (one record at the start, left code -3) and the minimum at 2.
    const double x[2] = {1, 0};
    expectRing(ring(circle, x), {{0, -3, -2}, {2, -2, 2}});
    // In y: the maximum at 1 and the minimum at 3; nothing at the seam, where y keeps rising.
    const double y[2] = {0, 1};
    expectRing(ring(circle, y), {{1, 2, -2}, {3, -2, 2}});
    // The points are restored, weights included.
    EXPECT_NEAR(circle->node0->next->Pw[2], h, 0);
    EXPECT_EQ(circle->node0->next->Pw[0], 1.0);
}

TEST_F(agDirExtTest, FailedAllocationsLeaveNoRingAndTheSplineAsItWas)
{
    ag_spline* circle = unitCircle();
    const double* Pw = kDirExtCircle;
    const double x[2] = {1, 0};
    bool succeeded = false;
    for (int successes = 0; successes < 40 && !succeeded; ++successes) {
        SCOPED_TRACE(successes);
        agTestCountingAllocator allocator;
        agTestCountingAllocator::failAfter(successes);
        ag_bs_pt* out = nullptr;
        int status = -1;
        ag_ext_dir_bs(x, circle, &out, &status);
        succeeded = status == 0;
        if (succeeded) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->next->next, out);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(out, nullptr);
        }
        ag_db_bs_pt(&out);
        EXPECT_EQ(circle->dim, 2);
        int i = 0;
        for (ag_cnode* p = circle->node0; p && p->Pw; p = p->next, ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(p->Pw[c], Pw[3 * i + c]) << i;
    }
    EXPECT_TRUE(succeeded);
}

TEST_F(agDirExtTest, DestroyingNothingIsHarmless)
{
    ag_db_bs_pt(nullptr);
    ag_bs_pt* none = nullptr;
    ag_db_bs_pt(&none);
    EXPECT_EQ(none, nullptr);
}

} // namespace
