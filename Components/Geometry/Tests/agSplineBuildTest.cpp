/*
 * Tests how splines are built, displayed and recycled. The first fixture installs a display hook
 * that records the Bezier points it is handed, and the tests compare those with the spline
 * evaluated at the same parameter. The second group covers the store that keeps returned Beziers
 * in slots chosen by degree and doubles per point. That store, the box store, the lock functions
 * and the display hook are global, so tests that change them have to restore or empty them, and
 * the order of the get, return and clean-up calls matters.
 */
#include "agSpline.h"

#include "agBox.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// What the display hook was handed: one entry per call, four doubles per point.
std::vector<std::vector<double>> sShown;
// What the hook returns to the display code; a nonzero answer makes the display report failure.
int sHookAnswer = 0;

int recordingHook(int count, double* points)
{
    // Copies the points, so the comparisons made after the display call do not depend on how long
    // the caller's buffer lives.
    sShown.emplace_back(points, points + 4 * count);
    return sHookAnswer;
}

class agSplineBuildTest : public agSplineFixture {
protected:
    void SetUp() override
    {
        agSplineFixture::SetUp();
        sShown.clear();
        sHookAnswer = 0;
        ag_display_hook = &recordingHook;
    }
    void TearDown() override
    {
        // The hook is cleared before the base class tears down, so nothing displayed later can
        // reach this recorder.
        ag_display_hook = nullptr;
        agSplineFixture::TearDown();
    }

    // The point of a homogeneous Bezier at s by de Casteljau, projected: x/w, y/w.
    static void bezierPoint(const std::vector<double>& bezier, double s, double* xy)
    {
        std::vector<double> b = bezier;
        const int count = static_cast<int>(b.size() / 4);
        // Each round blends neighbours and leaves one point fewer. Going up in i is safe in place,
        // because point i + 1 still holds the previous round's value. All four coordinates are
        // blended before the division by w, as a rational curve requires.
        for (int r = 1; r < count; ++r)
            for (int i = 0; i < count - r; ++i)
                for (int k = 0; k < 4; ++k)
                    b[4 * i + k] = (1.0 - s) * b[4 * i + k] + s * b[4 * (i + 1) + k];
        xy[0] = b[0] / b[3];
        xy[1] = b[1] / b[3];
    }
};

TEST_F(agSplineBuildTest, ModelKnotsAreMergedByValueWithinTheTolerance)
{
    // With a tolerance of 1e-3 the knot 0.0005 falls together with the two zeros, leaving a single
    // nonempty span from 0 to 1, while n stays 2.
    const double knots[5] = {0, 0, 0.0005, 1, 1};
    ag_spline* model = array(2, 2, knots, nullptr, 1);
    ag_spline* bs = keep(ag_bld_bskn(model, 3, nullptr, nullptr, 0, 0, 0, 1e-3));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->m, 2);
    EXPECT_EQ(bs->n, 2);
    EXPECT_EQ(bs->dim, 3);
    EXPECT_EQ(bs->node, bs->node0);
    const ag_cnode* first = bs->node0->prev;
    ASSERT_NE(first, nullptr);
    // These compare pointers, not values: nodes with equal knots share one stored knot, and an
    // empty span is recognised by that sharing.
    EXPECT_EQ(first->t, bs->node0->t);
    EXPECT_EQ(bs->node0->next->t, first->t);
    EXPECT_EQ(*first->t, 0.0);
    EXPECT_EQ(*bs->noden->t, 1.0);
    EXPECT_EQ(bs->noden->next->t, bs->noden->t);
    // With a tight tolerance every distinct value keeps its own knot.
    ag_spline* exact = keep(ag_bld_bskn(model, 1, nullptr, nullptr, 0, 0, 0, 1e-9));
    EXPECT_EQ(*exact->node0->next->t, 0.0005);
    EXPECT_EQ(ag_bld_bskn(nullptr, 1, nullptr, nullptr, 0, 0, 0, 0.0), nullptr);
}

TEST_F(agSplineBuildTest, LoopDestroyerFreesTheWholeRingAndLengthRecordsTheirSpans)
{
    ag_spline* a = ag_bs_array(1, 1, nullptr, 0, nullptr, 2, 0, nullptr);
    // Each new spline is linked in after the one passed to it, giving the ring a, b, c and back to
    // a. The destroyer is then started from the middle, and called again on the null pointer it
    // leaves behind.
    ag_spline* b = ag_bld_bs_kn(2, nullptr, a, 0, 2, 1, 0, 0, 1);
    ag_spline* c = ag_bld_bs_kn(2, nullptr, b, 0, 3, 2, 0, 0, 1);
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(c->next, a);
    ag_spline* held = b;
    EXPECT_EQ(ag_db_bs_loop(&held), 0);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(ag_db_bs_loop(&held), 0);

    ag_lbs* lengths = ag_bld_lbs(0.01);
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(lengths->tolerance, 0.01);
    ag_lsp* first = ag_bld_lsp(nullptr, nullptr);
    ag_lsp* third = ag_bld_lsp(first, nullptr);
    // A new span goes directly after the one given, so building third before second still gives
    // the order first, second, third.
    ag_lsp* second = ag_bld_lsp(first, nullptr);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(third->next, first);
    EXPECT_EQ(first->prev, third);
    // Attaching the ring hands it over to ag_db_lbs, so the spans are not released separately.
    lengths->spans = first;
    ag_db_lbs(&lengths);
    EXPECT_EQ(lengths, nullptr);
}

TEST_F(agSplineBuildTest, DisplayHandsEachSpanAsBezierPointsOnTheCurve)
{
    const double cubic[14] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1, 6, 2};
    const double h = std::sqrt(0.5);
    const double quarter[9] = {1, 0, 1, 1, 1, h, 0, 1, 1}; // real rational quarter circle
    const double doubledKnots[6] = {0, 0, 1, 1, 2, 2};
    const double values[3] = {1, 3, 2};
    const double weighted[9] = {1, 1, 3, 0.5, 2, 1};
    // The last two numbers are the expected hook calls and the points in each. A function is shown
    // as the curve (t, f(t)), so degree 2 needs 3 points. For a rational one the homogeneous x is
    // t * w(t), which has degree 3, hence 4 points.
    const struct {
        const char* name;
        int m, n;
        const double* knots;
        const double* P;
        int dim, rational;
        int spans, points;
    } cases[] = {
        {"cubic", 3, 4, nullptr, cubic, 2, 0, 4, 4},
        {"rational quarter circle", 2, 1, nullptr, quarter, 2, 1, 1, 3},
        {"empty span skipped", 2, 3, doubledKnots, cubic, 2, 0, 2, 3},
        {"graph of a function", 2, 1, nullptr, values, 1, 0, 1, 3},
        {"graph of a rational function", 2, 1, nullptr, weighted, 1, 1, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sShown.clear();
        ag_spline* bs = array(c.m, c.n, c.knots, c.P, c.dim, c.rational);
        ASSERT_EQ(ag_display_bs(bs), 0);
        ASSERT_EQ(static_cast<int>(sShown.size()), c.spans);
        // Each Bezier matches the spline at the middle of its span.
        std::vector<double> starts;
        for (const ag_cnode* p = bs->node0; p != bs->noden; p = p->next)
            if (p->t != p->next->t)
                starts.push_back(*p->t);
        for (std::size_t s = 0; s < sShown.size(); ++s) {
            ASSERT_EQ(static_cast<int>(sShown[s].size()), 4 * c.points);
            const ag_cnode* p = bs->node0;
            // With a repeated knot several nodes carry the starting value. Only the last of them
            // begins a nonempty span, so those whose successor shares the knot are passed over.
            while (*p->t != starts[s] || p->t == p->next->t)
                p = p->next;
            const double t = 0.5 * (*p->t + *p->next->t);
            // For a one-dimensional spline the evaluator fills only the second entry and t stays
            // as the expected x. Otherwise both entries are overwritten.
            double expected[2] = {t, 0.0};
            ASSERT_EQ(ag_eval_bs_0(t, bs, c.dim == 1 ? expected + 1 : expected), 0);
            double shown[2];
            bezierPoint(sShown[s], 0.5, shown);
            EXPECT_NEAR(shown[0], expected[0], 1e-12);
            EXPECT_NEAR(shown[1], expected[1], 1e-12);
        }
    }
}

TEST_F(agSplineBuildTest, DisplayFailsWithoutAHookOrWhenTheHookRefuses)
{
    ag_spline* bs = array(3, 4, nullptr, nullptr, 2);
    sHookAnswer = 1;
    EXPECT_EQ(ag_display_bs(bs), -1);
    EXPECT_EQ(sShown.size(), 4u); // every span still went
    EXPECT_EQ(ag_display(reinterpret_cast<ag_ob*>(bs)), -1);
    ag_display_hook = nullptr;
    EXPECT_EQ(ag_display_bs(bs), -1);
    double point[4] = {0, 0, 0, 1};
    EXPECT_EQ(ag_display_bez(1, point), -1);
}

} // namespace

namespace {

class agBezStoreTest : public agSplineFixture {};

TEST_F(agBezStoreTest, ReturnedBeziersAreReusedBySlot)
{
    ag_spline* first = ag_Bez_get(3, 0, AG_BEZIER, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->n, 1);
    EXPECT_EQ(first->node0->prev->t, first->node0->t);
    EXPECT_EQ(first->noden->next->next->t, first->noden->t);
    // ag_Bez_ret clears the pointer it is given, so the address is remembered here. The store
    // still holds the record, which is why it can be written to and compared below.
    ag_spline* kept = first;
    EXPECT_EQ(ag_Bez_ret(&first), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(ag_Bez_store_count(3, 3), 1);

    // Another degree is another slot.
    ag_spline* quadratic = ag_Bez_get(2, 1, AG_BEZIER, 3);
    EXPECT_NE(quadratic, kept);
    EXPECT_EQ(ag_Bez_store_count(3, 3), 1);
    // The same doubles per point reuse the kept record.
    *kept->noden->t = 7.0;
    // A rational point in 2-D takes 2 + 1 = 3 doubles, as many as a plain 3-D one, so both share
    // the slot for degree 3.
    ag_spline* reused = ag_Bez_get(3, 1, AG_BEZIER01, 2);
    ASSERT_EQ(reused, kept);
    EXPECT_EQ(reused->rat, 1);
    EXPECT_EQ(reused->dim, 2);
    EXPECT_EQ(reused->ctype, AG_BEZIER01);
    EXPECT_EQ(reused->next, reused);
    EXPECT_EQ(*reused->node0->t, 0.0);
    EXPECT_EQ(*reused->noden->t, 1.0);
    ASSERT_NE(reused->box, nullptr);
    EXPECT_FALSE(ag_q_box_valid(reused->box));
    EXPECT_EQ(ag_Bez_store_count(3, 3), 0);
    ag_Bez_ret(&reused);
    ag_Bez_ret(&quadratic);
}

TEST_F(agBezStoreTest, FullSlotsLargeIndexesAndNoLockDestroy)
{
    std::vector<ag_spline*> made;
    // All eleven are taken before any is returned; otherwise each get would just reuse the
    // previous record. The slot holds ten, so the count stops there.
    for (int i = 0; i < 11; ++i)
        made.push_back(ag_Bez_get(2, 0, 0, 2));
    for (ag_spline*& bs : made)
        ag_Bez_ret(&bs);
    EXPECT_EQ(ag_Bez_store_count(2, 2), 10);

    ag_spline* wide = ag_Bez_get(2, 1, 0, 4); // five doubles per point
    ASSERT_NE(wide, nullptr);
    ag_Bez_ret(&wide);
    EXPECT_EQ(wide, nullptr);

    void (*lock)() = ag_lock;
    void (*unlock)() = ag_unlock;
    // Without lock functions the store is bypassed in both directions: the get takes nothing from
    // the ten kept records and the return adds nothing. The pointers are put back at the end,
    // because later tests rely on the store.
    ag_lock = nullptr;
    ag_unlock = nullptr;
    ag_spline* built = ag_Bez_get(2, 0, 0, 2);
    EXPECT_EQ(ag_Bez_store_count(2, 2), 10);
    ag_Bez_ret(&built);
    EXPECT_EQ(built, nullptr);
    EXPECT_EQ(ag_Bez_store_count(2, 2), 10);
    ag_lock = lock;
    ag_unlock = unlock;
}

// Freeing the Bezier store hands its boxes to the box store; when that store was freed first it is
// set up again, and the clean-up it registers runs in the same pass, so nothing is left.
TEST_F(agBezStoreTest, AStoreWhoseCleanUpCannotBeRegisteredKeepsNothing)
{
    // Both stores are emptied before the counter exists, so it sees balanced pairs only, and the
    // clean-up has to be registered anew by the next return.
    ag_cleanup();
    ag_Bez_free();
    agTestCountingAllocator counter;
    ag_spline* bs = ag_Bez_get(3, 0, AG_BEZIER, 3);
    ASSERT_NE(bs, nullptr);
    // The clean-up cell cannot be had: the record is destroyed, not kept where ag_cleanup would
    // never reach it.
    agTestCountingAllocator::failAfter(0);
    // The return still reports success when the next allocation fails. Equal counts of allocations
    // and frees then show that the record was really destroyed.
    EXPECT_EQ(ag_Bez_ret(&bs), 0);
    agTestCountingAllocator::failAfter(-1);
    EXPECT_EQ(bs, nullptr);
    EXPECT_EQ(ag_Bez_store_count(3, 3), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());

    // The next return registers the clean-up, and ag_cleanup empties the store.
    bs = ag_Bez_get(3, 0, AG_BEZIER, 3);
    ag_Bez_ret(&bs);
    EXPECT_EQ(ag_Bez_store_count(3, 3), 1);
    ag_cleanup();
    EXPECT_EQ(ag_Bez_store_count(3, 3), 0);
    EXPECT_EQ(counter.allocations(), counter.frees());
}

TEST_F(agBezStoreTest, CleanupRefillsAndEmptiesTheBoxStoreInOnePass)
{
    ag_spline* bs = ag_Bez_get(3, 0, 0, 2);
    ASSERT_NE(bs, nullptr);
    // Computes a box for the spline, so that the stored record has one to give back during the
    // clean-up.
    ASSERT_NE(ag_box(reinterpret_cast<ag_ob*>(bs)), nullptr);
    ag_Bez_ret(&bs);
    // Must come after the return and before ag_cleanup: the kept Bezier still owns its box while
    // the store that box belongs in is already gone.
    ag_free_box_store();
    EXPECT_EQ(ag_box_store_count(2), 0);
    EXPECT_EQ(ag_cleanup(), 0);
    EXPECT_EQ(ag_Bez_store_count(3, 2), 0);
    EXPECT_EQ(ag_box_store_count(2), 0);
}

} // namespace
