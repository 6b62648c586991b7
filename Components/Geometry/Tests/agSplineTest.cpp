/*
 * Checks how splines are built, copied, queried and freed, down to the knot nodes and the pointers
 * they share. A spline holds a doubly linked chain of nodes, with node0 and noden marking the ends
 * of its domain inside that chain, and is itself a link in a ring of splines. For degree m and n
 * spans the chain has n + 2m - 1 nodes, and the m + n nodes from node0 on carry control points.
 * Many tests leave their spline in m_bs for TearDown; the others free what they build themselves.
 */
#include "agSpline.h"

#include "agBox.h"
#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class agSplineTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    // Runs even when an ASSERT ends a test early, so a spline in m_bs is still freed. m_bs is null
    // in tests that do not use it. The spline goes before ag_cleanup.
    void TearDown() override
    {
        ag_db_bs(&m_bs);
        ag_cleanup();
    }

    // Lists the whole chain from its first node, which lies m - 1 nodes before node0, so index m -
    // 1 is node0 and index m - 1 + n is noden. The spline must have nodes, as node0 is followed
    // unchecked.
    std::vector<ag_cnode*> chain(const ag_spline* bs) const
    {
        std::vector<ag_cnode*> nodes;
        ag_cnode* p = bs->node0;
        while (p->prev)
            p = p->prev;
        for (; p; p = p->next)
            nodes.push_back(p);
        return nodes;
    }

    ag_spline* m_bs = nullptr;
};

TEST_F(agSplineTest, ArrayBuilderWithoutKnotsClampsIntegerKnotsAndSharesEndPointers)
{
    // Starts at a value the builder must overwrite, so that the 0 below proves success was
    // reported.
    int error = 99;
    m_bs = ag_bs_array(3, 4, nullptr, 0, nullptr, 2, 0, &error);
    ASSERT_NE(m_bs, nullptr);
    EXPECT_EQ(error, 0);
    const std::vector<ag_cnode*> nodes = chain(m_bs);
    ASSERT_EQ(nodes.size(), 9u);
    const double knots[9] = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(*nodes[i]->t, knots[i]) << i;
    // Each end value is one allocation shared by its three nodes.
    EXPECT_TRUE(nodes[0]->t == nodes[1]->t && nodes[1]->t == nodes[2]->t);
    EXPECT_TRUE(nodes[6]->t == nodes[7]->t && nodes[7]->t == nodes[8]->t);
    EXPECT_NE(nodes[2]->t, nodes[3]->t);
    EXPECT_EQ(m_bs->node0, nodes[2]);
    EXPECT_EQ(m_bs->noden, nodes[6]);
    EXPECT_EQ(m_bs->node, m_bs->node0);
    // The two nodes before node0 only hold knots; the 7 control points start at index 2.
    EXPECT_EQ(nodes[0]->Pw, nullptr);
    EXPECT_EQ(nodes[1]->Pw, nullptr);
    for (int i = 2; i < 9; ++i) {
        EXPECT_EQ(nodes[i]->Pw[0], i - 2);
        EXPECT_EQ(nodes[i]->Pw[1], 0.0);
    }
    EXPECT_EQ(m_bs->next, m_bs);
    EXPECT_EQ(m_bs->prev, m_bs);
    EXPECT_EQ(m_bs->rat, 0);
    EXPECT_EQ(m_bs->form, 0);
}

TEST_F(agSplineTest, ArrayBuilderRefusesBadArguments)
{
    // m 3 and n 3 take 8 knots, and the domain runs from index 2 to index 5. The first array
    // repeats 0 four times, more than the degree; the last has 1 at both ends of the domain.
    const double tooMany[8] = {0, 0, 0, 0, 1, 2, 2, 2};
    const double descending[8] = {0, 0, 0, 2, 1, 3, 3, 3};
    const double empty[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char* name;
        int m, n;
        const double* knots;
        int error;
    } cases[] = {
        {"degree 0", 0, 3, nullptr, -1},
        {"no spans", 3, 0, nullptr, -2},
        {"run longer than the degree", 3, 3, tooMany, -3},
        {"descending", 3, 3, descending, -3},
        {"empty domain", 3, 3, empty, -3},
    };
    // The error tells the kind of fault: -1 for the degree, -2 for the span count and -3 for the
    // knots, whichever knot rule is broken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_EQ(ag_bs_array(c.m, c.n, c.knots, 0, nullptr, 2, 0, &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(agSplineTest, ArrayBuilderReadsStridedRationalPointsAndMergesCloseKnots)
{
    // Knots within the knot tolerance share one pointer; points lie 4 doubles apart.
    const double knots[4] = {0, 1e-12, 2, 2};
    // Each point is x, y, weight and a filler of -1 that must be skipped. With a step of 3 instead
    // of 4 the second point would read as -1, 1, 1, and its weight would not be the 0.5 expected
    // below.
    const double P[12] = {0, 0, 1, -1, 1, 1, 0.5, -1, 2, 0, 1, -1};
    int error = 0;
    m_bs = ag_bs_array(2, 1, knots, 4, P, 2, 1, &error);
    ASSERT_NE(m_bs, nullptr);
    EXPECT_EQ(m_bs->rat, 1);
    EXPECT_EQ(m_bs->node0->prev->t, m_bs->node0->t);
    EXPECT_EQ(m_bs->node0->next->Pw[2], 0.5);
    EXPECT_EQ(m_bs->node0->next->next->Pw[0], 2.0);
}

TEST_F(agSplineTest, BuildersLinkIntoRingsAndCopiesOwnTheirKnots)
{
    m_bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 2, 3, 0, 0, 1);
    ASSERT_NE(m_bs, nullptr);
    // Naming one neighbour is enough to close a ring of two. This builder gives its nodes no
    // knots, so t is null at node0.
    ag_spline* second = ag_bld_bs(3, nullptr, m_bs, 0, 2, 1, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_bs->next, second);
    EXPECT_EQ(second->next, m_bs);
    EXPECT_EQ(m_bs->prev, second);
    EXPECT_EQ(second->node0->t, nullptr);
    // Freeing one member takes it out of the ring, clears the caller's pointer and leaves the
    // other linked to itself.
    ag_db_bs(&second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(m_bs->next, m_bs);

    // Periodic knots continue past both ends.
    ag_spline* periodic = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, 4, 0, 2, 1);
    ASSERT_NE(periodic, nullptr);
    const std::vector<ag_cnode*> nodes = chain(periodic);
    ASSERT_EQ(nodes.size(), 9u);
    // m 3 puts node0 at index 2 with knot 0, so the knots run from -2 to 6 around the domain 0 to
    // 4, where a clamped spline would repeat 0 and 4.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(*nodes[i]->t, i - 2);

    auto* copy = reinterpret_cast<ag_spline*>(ag_copy(reinterpret_cast<ag_ob*>(periodic)));
    ASSERT_NE(copy, nullptr);
    *periodic->node0->t = 100.0;
    // The original's knot was just changed to 100, so a copy that shared the allocation would show
    // it. The copy also stands in a ring of its own, with its current node at its own node0.
    EXPECT_EQ(*copy->node0->t, 0.0);
    EXPECT_EQ(copy->next, copy);
    EXPECT_EQ(copy->node, copy->node0);
    ag_db_bs(&copy);
    ag_db_bs(&periodic);

    ag_spline* bare = ag_bld_bs_won(2, nullptr, nullptr, 0, 3, 2, 0, -2);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->node0, nullptr);
    // Filled with 5 to show that a failing ag_domain still writes the result, here zeros, for a
    // spline without nodes.
    double domain[2] = {5, 5};
    EXPECT_EQ(ag_domain(reinterpret_cast<ag_ob*>(bare), domain), -1);
    EXPECT_EQ(domain[1], 0.0);
    ag_db_bs(&bare);
}

TEST_F(agSplineTest, BuildersAndCopyFailCleanlyAtEveryAllocation)
{
    const double knots[8] = {0, 0, 0, 1, 1, 2, 3, 3};
    const double P[18] = {0, 0, 1, 1, 1, 1, 2, 0, 1, 3, 1, 2, 4, 0, 1, 5, 1, 1};
    bool built = false;
    // Each round lets one more allocation succeed than the round before, so each allocation of the
    // builder is the failing one once. The limit of 200 ends the loop if the builder never
    // succeeds.
    for (int successes = 0; !built && successes < 200; ++successes) {
        SCOPED_TRACE(successes);
        agTestCountingAllocator counting;
        agTestCountingAllocator::failAfter(successes);
        int error = 0;
        ag_spline* bs = ag_bs_array(3, 3, knots, 0, P, 2, 1, &error);
        if (!bs) {
            EXPECT_EQ(error, -4);
        } else {
            // -1 lifts the limit, so the builder's count does not carry over into the copy.
            agTestCountingAllocator::failAfter(-1);
            ag_ob* copy = nullptr;
            // The copy fails at each of its own allocations in turn before it succeeds.
            for (int copySuccesses = 0; !copy; ++copySuccesses) {
                agTestCountingAllocator::failAfter(copySuccesses);
                copy = ag_copy(reinterpret_cast<ag_ob*>(bs));
            }
            agTestCountingAllocator::failAfter(-1);
            ag_delete(&copy);
            ag_db_bs(&bs);
            built = true;
        }
        // Holds after each round: a failed build must have freed its partial work, and in the last
        // round the failed copies, the finished copy and the spline must all be gone.
        EXPECT_EQ(agTestCountingAllocator::allocations(), agTestCountingAllocator::frees());
    }
    EXPECT_TRUE(built);
}

TEST_F(agSplineTest, NodeDestroyersFreeSharedKnotsOnce)
{
    double* shared = ag_al_dbl(1);
    // Each new node names the one before it, giving the chain a, b, c. a and b hold the same knot,
    // c has its own.
    ag_cnode* a = ag_bld_cnd(nullptr, nullptr, ag_al_dbl(2), shared);
    ag_cnode* b = ag_bld_cnd(nullptr, a, ag_al_dbl(2), shared);
    ag_cnode* c = ag_bld_cnd(nullptr, b, ag_al_dbl(2), ag_al_dbl(1));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->prev, b);
    ag_cnode* middle = b;
    ag_db_cnd(&middle, 2); // a still holds the knot
    EXPECT_EQ(middle, nullptr);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    *a->t = 1.0;
    // c is the last node, yet the call must free a as well, since nothing else does. The write to
    // a's knot just above needs that knot to have outlived b.
    ag_db_cnd_l(&c, 2);
    EXPECT_EQ(c, nullptr);
    // Under LeakSanitizer a lost or doubly freed knot shows here.
}

TEST_F(agSplineTest, KnotMultiplicityAndDuplicateKnots)
{
    const double knots[8] = {0, 0, 0, 1, 1, 2, 3, 3};
    int error = 0;
    m_bs = ag_bs_array(3, 3, knots, 0, nullptr, 1, 0, &error);
    ASSERT_NE(m_bs, nullptr) << error;
    const std::vector<ag_cnode*> nodes = chain(m_bs);
    // Each node of a run gives the length of the whole run, so both nodes with knot 1 answer 2.
    // The run of 3 at the end lies beyond the domain, which stops at 2, and is counted all the
    // same.
    EXPECT_EQ(ag_mlt_kn_bs(nodes[3]), 2);
    EXPECT_EQ(ag_mlt_kn_bs(nodes[4]), 2);
    EXPECT_EQ(ag_mlt_kn_bs(nodes[0]), 3);
    EXPECT_EQ(ag_mlt_kn_bs(nodes[7]), 2);
    EXPECT_EQ(ag_mlt_kn_bs(nullptr), 0);
    // Spans [0, 1], [1, 1] (empty) and [1, 2].
    EXPECT_EQ(ag_span_count(reinterpret_cast<ag_ob*>(m_bs)), 2);
}

TEST_F(agSplineTest, WeightsConvertBothWays)
{
    const double P[9] = {2, 0, 2, 1, 1, 0.5, 0, 1, 0}; // the last weight 0 stays undivided
    int error = 0;
    m_bs = ag_bs_array(2, 1, nullptr, 0, P, 2, 1, &error);
    ASSERT_NE(m_bs, nullptr);
    ag_bs_to_hom(m_bs);
    EXPECT_EQ(m_bs->rat, -1);
    // Homogeneous points store x times w: 2 * 2 = 4 for the first and 1 * 0.5 = 0.5 for the
    // second. Converting back divides in place and returns the same spline.
    EXPECT_EQ(m_bs->node0->Pw[0], 4.0);
    EXPECT_EQ(m_bs->node0->next->Pw[0], 0.5);
    EXPECT_EQ(ag_bs_to_real(m_bs), m_bs);
    EXPECT_EQ(m_bs->rat, 1);
    EXPECT_EQ(m_bs->node0->Pw[0], 2.0);
    EXPECT_EQ(m_bs->node0->next->Pw[1], 1.0);
    EXPECT_EQ(ag_q_bs_prc(m_bs), 0);
}

TEST_F(agSplineTest, BoxComesFromTheControlPointsAndIsRebuiltAfterBoxdel)
{
    const double P[8] = {0, 0, 1, 3, 2, -1, 4, 0};
    int error = 0;
    m_bs = ag_bs_array(3, 1, nullptr, 0, P, 2, 0, &error);
    ASSERT_NE(m_bs, nullptr);
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(reinterpret_cast<ag_ob*>(m_bs), lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    EXPECT_EQ(lo[1], -1.0);
    EXPECT_EQ(hi[0], 4.0);
    EXPECT_EQ(hi[1], 3.0);
    // Writing a coordinate directly does not tell the spline, so ag_boxdel has to drop the stored
    // box before the next query can see -5.
    m_bs->node0->Pw[0] = -5.0;
    ag_boxdel(reinterpret_cast<ag_ob*>(m_bs));
    ASSERT_EQ(ag_box_get(reinterpret_cast<ag_ob*>(m_bs), lo, hi), 0);
    EXPECT_EQ(lo[0], -5.0);

    // Power coefficients give no box.
    m_bs->ctype = AG_POWER;
    ag_boxdel(reinterpret_cast<ag_ob*>(m_bs));
    EXPECT_EQ(ag_box(reinterpret_cast<ag_ob*>(m_bs)), nullptr);
}

TEST_F(agSplineTest, DomainSpanVectorAndTInDomain)
{
    int error = 0;
    // m 2 and n 4 take 7 knots, with the domain from index 1 to index 5, that is 0 to 3. The
    // doubled 1 makes one of the 4 spans empty, leaving 3 spans and 4 distinct values.
    const double doubled[7] = {0, 0, 1, 1, 2, 3, 3};
    m_bs = ag_bs_array(2, 4, doubled, 0, nullptr, 1, 0, &error);
    ASSERT_NE(m_bs, nullptr) << error;
    auto* ob = reinterpret_cast<ag_ob*>(m_bs);
    EXPECT_EQ(ag_span_count(ob), 3);
    double values[8];
    ASSERT_EQ(ag_span_vector(ob, values), 4);
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 1.0);
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(values[3], 3.0);

    const auto* record = static_cast<const ag_class_record_pob1*>(ag_get_class_record(AG_SPLINE_ID));
    // The answers are 0 outside, 1 inside, 2 at an end and 3 just outside an end but within
    // tolerance.
    const struct {
        double t;
        int answer;
    } cases[] = {{3.0, 2}, {3.0 + 1e-14, 3}, {3.1, 0}, {1.5, 1}, {-1e-14, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(record->t_in_domain(ob, c.t), c.answer) << c.t;

    // With this type the domain ends at 1 although the last domain knot is 3. It is set last
    // because the checks above depend on the domain 0 to 3.
    m_bs->ctype = AG_BEZIER01;
    double domain[2];
    ASSERT_EQ(ag_domain(ob, domain), 0);
    EXPECT_EQ(domain[1], 1.0);
}

TEST_F(agSplineTest, CurvesDeleteTheirRing)
{
    ag_curve* curve = ag_bld_crv(2);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->form, -2);
    EXPECT_EQ(curve->bs0, nullptr);
    int error = 0;
    ag_spline* a = ag_bs_array(2, 2, nullptr, 0, nullptr, 2, 0, &error);
    // Passing a as both neighbours makes a ring of two. From the assignment to bs0 on, the curve
    // owns both splines, so neither is freed here or kept in m_bs.
    ag_spline* b = ag_bld_bs_kn(2, a, a, 0, 2, 1, 0, 0, 1);
    ASSERT_TRUE(a && b);
    curve->bs0 = a;
    curve->nbs = 2;
    EXPECT_EQ(ag_db_crv(&curve), 0);
    EXPECT_EQ(curve, nullptr);
}

} // namespace
