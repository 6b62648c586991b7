#include "agKnotJoin.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agSpline.h"
#include "agSurface.h"
#include "agTestClasses.h"
#include "agTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace awAG;

namespace {

using Runs = std::vector<std::vector<double>>;

// A spline of degree m and n spans whose every node gets a knot of its own with these values.
ag_spline* splineWithOwnKnots(int m, int n, const std::vector<double>& values)
{
    ag_spline* bs = ag_bld_bs(1, nullptr, nullptr, 0, m, n, 0, 0);
    ag_cnode* node = AGI_getFirstSplineNode(bs);
    for (double v : values) {
        node->t = ag_al_dbl(1);
        *node->t = v;
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);
    for (ag_cnode* p = bs->node0; p; p = p->next)
        p->Pw[0] = 0.0;
    return bs;
}

// The values of the chain grouped by shared pointer.
Runs splineRuns(const ag_spline* bs)
{
    Runs runs;
    const double* last = nullptr;
    for (const ag_cnode* p = AGI_getFirstSplineNode(bs); p; p = p->next) {
        if (p->t != last)
            runs.emplace_back();
        runs.back().push_back(*p->t);
        last = p->t;
    }
    return runs;
}

class agKnotJoinTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        for (ag_surface*& s : m_surfaces)
            ag_db_srf(&s);
        ag_cleanup();
    }
    ag_spline* keep(ag_spline* bs) { return m_splines.emplace_back(bs); }
    std::vector<ag_spline*> m_splines;
    std::vector<ag_surface*> m_surfaces;
};

TEST_F(agKnotJoinTest, NearlyEqualKnotsJoinOntoTheRunsLeftmostValue)
{
    ag_spline* bs = keep(splineWithOwnKnots(3, 2, {0, 0, 1e-13, 1, 2, 2, 2 + 1e-12}));
    AGI_joinSplineKnotPointers(bs);
    EXPECT_EQ(splineRuns(bs), (Runs{{0, 0, 0}, {1}, {2, 2, 2}}));
    // node0 and noden keep the domain's ends.
    EXPECT_EQ(*bs->node0->t, 0.0);
    EXPECT_EQ(*bs->noden->t, 2.0);
}

TEST_F(agKnotJoinTest, RepairsMultiplicitiesAndGaps)
{
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> knots;
        Runs runs;
    };
    const double big = 1e12;
    const std::vector<Case> cases = {
        // The fourth copy of an interior knot moves up by 1e-10 (as computed in doubles).
        {"four equal interior knots", 3, 5, {0, 0, 0, 1, 1, 1, 1, 2, 2, 2}, {{0, 0, 0}, {1, 1, 1}, {1 + 1e-10}, {2, 2, 2}}},
        // AG_tol_knot is 1e-10: a difference of 1e-11 joins.
        {"within the knot tolerance", 2, 3, {0, 0, 1, 1 + 1e-11, 2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
        // Knots near 1e12 join within 1e-10 * 1e12 = 100.
        {"threshold scales with the knots", 2, 3, {big - 1000, big, big + 1000, big + 1050, big + 2000, big + 3000},
         {{big - 1000}, {big}, {big + 1000, big + 1000}, {big + 2000}, {big + 3000}}},
        // Shared pointers are separated first, so an input's sharing does not survive a gap.
        {"ends stay distinct", 1, 2, {0, 0, 1}, {{0}, {2e-10}, {1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_spline* bs = keep(splineWithOwnKnots(c.m, c.n, c.knots));
        AGI_joinSplineKnotPointers(bs);
        EXPECT_EQ(splineRuns(bs), c.runs);
    }
}

TEST_F(agKnotJoinTest, InfiniteAndUndefinedKnotsEndTheRepair)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::vector<double>& knots : {std::vector<double>{0, 0, inf, inf, inf, inf},
                                             std::vector<double>{nan, nan, 1, nan, 2, 3}}) {
        ag_spline* bs = keep(splineWithOwnKnots(2, 3, knots));
        AGI_joinSplineKnotPointers(bs); // returns
        EXPECT_FALSE(splineRuns(bs).empty());
    }
}

TEST_F(agKnotJoinTest, FirstNodesAndNullRecords)
{
    EXPECT_EQ(AGI_getFirstSplineNode(nullptr), nullptr);
    EXPECT_EQ(AGI_getFirstSurfaceNode(nullptr), nullptr);
    AGI_joinSplineKnotPointers(nullptr);
    AGI_joinKnotPointersInU(nullptr);
    AGI_joinKnotPointersInV(nullptr);
    ag_spline* bs = keep(splineWithOwnKnots(3, 1, {0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(AGI_getFirstSplineNode(bs), bs->node0->prev->prev);
    ag_surface* s = m_surfaces.emplace_back(ag_bld_srf(3, 0, 2, 3, 1, 1, 0, 0, 0, 0));
    ag_snode* corner = AGI_getFirstSurfaceNode(s);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->uprev, nullptr);
    EXPECT_EQ(corner->vprev, nullptr);
    EXPECT_EQ(corner->unext->vnext->vnext, s->node0); // one column left, two rows below
}

TEST_F(agKnotJoinTest, SurfaceColumnsAndRowsShareWholeLines)
{
    // Biquadratic 2 x 4: u knots 0, 1e-13, 1, 2, 2 + 1e-12 (the near doubles join), v knots with
    // three copies of 1 (the third moves up).
    ag_surface* s = m_surfaces.emplace_back(ag_bld_srf(3, 0, 2, 2, 2, 4, 0, 0, 0, 0));
    ag_snode* corner = AGI_getFirstSurfaceNode(s);
    const std::vector<double> u = {0, 1e-13, 1, 2, 2 + 1e-12};
    const std::vector<double> v = {0, 0, 1, 1, 1, 3, 3};
    ag_snode* p = corner;
    for (double value : u) {
        double* k = ag_al_dbl(1);
        *k = value;
        for (ag_snode* q = p; q; q = q->vnext)
            q->u = k;
        p = p->unext;
    }
    p = corner;
    for (double value : v) {
        for (ag_snode* q = p; q; q = q->unext) {
            q->v = ag_al_dbl(1); // every node its own: the columns are separated first
            *q->v = value;
        }
        p = p->vnext;
    }
    // Rows with a knot per node are not a grid the repair expects; give each row one pointer.
    for (p = corner; p; p = p->vnext)
        for (ag_snode* q = p->unext; q; q = q->unext) {
            ag_dal_dbl(&q->v, 1);
            q->v = p->v;
        }
    AGI_joinKnotPointersInU(s);
    AGI_joinKnotPointersInV(s);
    std::vector<double> us, vs;
    std::vector<const double*> uPointers, vPointers;
    for (p = corner; p; p = p->unext) {
        for (ag_snode* q = p; q; q = q->vnext)
            EXPECT_EQ(q->u, p->u);
        us.push_back(*p->u);
        uPointers.push_back(p->u);
    }
    for (p = corner; p; p = p->vnext) {
        for (ag_snode* q = p; q; q = q->unext)
            EXPECT_EQ(q->v, p->v);
        vs.push_back(*p->v);
        vPointers.push_back(p->v);
    }
    EXPECT_EQ(us, (std::vector<double>{0, 0, 1, 2, 2}));
    EXPECT_EQ(uPointers[0], uPointers[1]);
    EXPECT_EQ(uPointers[3], uPointers[4]);
    EXPECT_EQ(vs, (std::vector<double>{0, 0, 1, 1, 1 + 1e-10, 3, 3}));
    EXPECT_EQ(vPointers[2], vPointers[3]);
    EXPECT_NE(vPointers[3], vPointers[4]);
}

TEST_F(agKnotJoinTest, OverMultipleKnotsAreRemovedKeepingTheShape)
{
    // Degree 1 with the knot 1 twice and its two points equal: one copy goes, the shape stays.
    for (bool inU : {true, false}) {
        SCOPED_TRACE(inU ? "u" : "v");
        std::vector<double> points;
        const double xs[] = {0, 1, 1, 2.5};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 2; ++i) {
                const double a = xs[j], b = i;
                points.insert(points.end(), {inU ? a : b, inU ? b : a, a * a + b});
            }
        // Points row by row (v outer): for u, rows are the two v rows; reorder for that case.
        std::vector<double> grid;
        if (inU) {
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double a = xs[i], b = j;
                    grid.insert(grid.end(), {a, b, a * a + b});
                }
        } else {
            grid = points;
        }
        const std::vector<double> doubled = {0, 1, 1, 2};
        const std::vector<double> single = {0, 1};
        ag_surface* s = m_surfaces.emplace_back(
            agTestMakeSurface(3, 1, 1, inU ? doubled : single, inU ? single : doubled, grid));
        ASSERT_NE(s, nullptr);
        auto sample = [&](ag_surface* srf) {
            std::vector<double> out;
            for (double a : {0.25, 0.75, 1.5, 1.9}) {
                double p[3];
                EXPECT_GE(ag_eval2_0(inU ? a : 0.5, inU ? 0.5 : a, reinterpret_cast<ag_ob*>(srf), p), 0);
                out.insert(out.end(), p, p + 3);
            }
            return out;
        };
        const std::vector<double> before = sample(s);
        if (inU)
            AGI_removeOverMultipleKnotsInU(s);
        else
            AGI_removeOverMultipleKnotsInV(s);
        EXPECT_EQ(inU ? s->nu : s->nv, 2);
        EXPECT_EQ(s->node, s->node0);
        const std::vector<double> after = sample(s);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t k = 0; k < after.size(); ++k)
            EXPECT_NEAR(after[k], before[k], 1e-12);
        // Nothing over-multiple is left: a second pass changes nothing.
        if (inU)
            AGI_removeOverMultipleKnotsInU(s);
        else
            AGI_removeOverMultipleKnotsInV(s);
        EXPECT_EQ(inU ? s->nu : s->nv, 2);
    }
}

} // namespace
