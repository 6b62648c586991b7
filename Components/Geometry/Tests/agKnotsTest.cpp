/*
 * Checks knot insertion, clamping, division and the conversions between splines, Bezier spans and
 * power bases. Several tests sample a curve, change its representation and sample it again,
 * because these operations must keep the shape while they rebuild nodes, knots and points. Splines
 * are chains of nodes: node0 and noden bound the domain, n counts the spans between them, equal
 * knots share one double by pointer, and the cursor bs->node picks the span to convert. The
 * closing test repeats some operations with their allocations failing in turn.
 */
#include "agKnots.h"

#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agSubStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agKnotsTest : public agSplineFixture {
protected:
    static ag_ob* ob(ag_spline* bs) { return reinterpret_cast<ag_ob*>(bs); }
    // Clamped cubic, chain knots 0,0,0,1,2,3,3,3 and six points.
    ag_spline* cubic(int rational = 0)
    {
        // A chain of n spans of degree m carries n + 2m - 1 knots, here 3 + 6 - 1 = 8, so a
        // clamped end repeats its knot m times and not m + 1; the points number n + m = 6.
        static const double knots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
        static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1};
        // The same points with a weight after each pair, 1, 2, 0.5, 1, 3, 1; the coordinates are
        // not multiplied by it.
        static const double W[18] = {0, 0, 1, 1, 2, 2, 2, -1, 0.5, 3, 3, 1, 4, 0, 3, 5, 1, 1};
        return array(3, 3, knots, rational ? W : P, 2, rational);
    }
    // A periodic cubic on [0, 6]: knots continue by 1, the last three points repeat the first.
    ag_spline* periodicCubic()
    {
        ag_spline* bs = keep(ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 6, 0, AG_FORM_PERIODIC, 1));
        const double P[6][2] = {{0, 0}, {2, 1}, {3, 3}, {1, 4}, {-1, 3}, {-2, 1}};
        int i = 0;
        for (ag_cnode* p = bs->node0; p; p = p->next, ++i) {
            p->Pw[0] = P[i % 6][0];
            p->Pw[1] = P[i % 6][1];
        }
        bs->form = AG_FORM_INVALID;
        return bs;
    }
    // count points of the curve over [a, b].
    static std::vector<double> samples(ag_spline* bs, double a, double b, int count)
    {
        std::vector<double> out;
        double p[3];
        for (int i = 0; i < count; ++i) {
            // Both ends are sampled, which needs a count of at least 2: with 1 the division would
            // be 0 / 0.
            const double t = a + (b - a) * i / (count - 1);
            EXPECT_EQ(ag_eval_bs_0(t, bs, p), 0) << t;
            out.insert(out.end(), p, p + bs->dim);
        }
        return out;
    }
    static void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tol)
    {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], tol) << i;
    }
    static std::vector<const double*> points(const ag_spline* bs)
    {
        std::vector<const double*> out;
        for (const ag_cnode* p = bs->node0; p; p = p->next)
            out.push_back(p->Pw);
        return out;
    }
};

TEST_F(agKnotsTest, BoehmInsertionGivesTheHandWorkedPoints)
{
    ag_spline* bs = cubic();
    const std::vector<double> before = samples(bs, 0, 3, 1000);
    ASSERT_EQ(ag_bs_add_knot(1.5, 1, bs, AG_tol_knot), 1);
    EXPECT_EQ(*bs->node->t, 1.5); // the cursor on the new knot
    EXPECT_EQ(bs->n, 4);
    // The three middle points mix old neighbours, each by where 1.5 lies between two knots: 0.75
    // of the way through [0, 2] from (1, 2) to (2, -1) gives (1.75, -0.25), half of [0, 3] gives
    // (2.5, 1), and a quarter of [1, 3] gives (3.25, 2.25). These fractions are exact in binary,
    // so the points can be compared without a tolerance.
    const double expected[7][2] = {{0, 0}, {1, 2}, {1.75, -0.25}, {2.5, 1}, {3.25, 2.25}, {4, 0}, {5, 1}};
    const std::vector<const double*> P = points(bs);
    ASSERT_EQ(P.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(P[i][0], expected[i][0]) << i;
        EXPECT_EQ(P[i][1], expected[i][1]) << i;
    }
    EXPECT_EQ(ag_check(ob(bs)), 0);
    // The curve is some 5 units across.
    expectNear(samples(bs, 0, 3, 1000), before, 5e-13);
}

TEST_F(agKnotsTest, SnappingSharesTheKnotAndEndsRefuse)
{
    ag_spline* bs = cubic();
    const double eps = AG_tol_knot;
    ag_cnode* one = bs->node0->next;
    ASSERT_EQ(*one->t, 1.0);
    // The second argument is the multiplicity wanted, not the number of copies to add, and the
    // result counts the knots inserted. A value within eps of the knot 1 snaps onto it: one copy
    // exists, so one more makes two.
    EXPECT_EQ(ag_bs_add_knot(1 + eps / 2, 2, bs, eps), 1);
    EXPECT_EQ(one->next->t, one->t);
    EXPECT_EQ(ag_mlt_kn_bs(one), 2);
    EXPECT_EQ(ag_bs_add_knot(1 - eps / 2, 2, bs, eps), 0); // reached already
    // Within eps of an end nothing is inserted; a value outside the domain, NaN and a null spline
    // also give 0.
    EXPECT_EQ(ag_bs_add_knot(eps / 2, 1, bs, eps), 0);
    EXPECT_EQ(ag_bs_add_knot(3 - eps / 2, 1, bs, eps), 0);
    EXPECT_EQ(ag_bs_add_knot(-1, 1, bs, eps), 0);
    EXPECT_EQ(ag_bs_add_knot(NAN, 1, bs, eps), 0);
    EXPECT_EQ(ag_bs_add_knot(1.5, 1, nullptr, eps), 0);
    EXPECT_EQ(ag_check(ob(bs)), 0);
}

TEST_F(agKnotsTest, TripleKnotInAQuadraticDuplicatesAPoint)
{
    const double P[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    ag_spline* bs = array(2, 2, nullptr, P, 2);
    const std::vector<double> before = samples(bs, 0, 2, 200);
    ASSERT_EQ(ag_bs_add_knot(0.5, 3, bs, AG_tol_knot), 3);
    EXPECT_EQ(bs->n, 5);
    expectNear(samples(bs, 0, 2, 200), before, 1e-14);
    // Passes of 2, 1 and 0 recombinations: the last copies its neighbour.
    const std::vector<const double*> Q = points(bs);
    ASSERT_EQ(Q.size(), 7u);
    // In degree 2 a double knot already puts a control point on the curve at 0.5; the third copy
    // repeats it, so Q[2] can end the left piece and Q[3] start the right one.
    EXPECT_EQ(Q[2][0], Q[3][0]);
    EXPECT_EQ(Q[2][1], Q[3][1]);
    EXPECT_EQ(ag_mlt_kn_bs(bs->node0->next), 3);
    // Such a knot splits the curve.
    ag_spline* left = keep(ag_bs_div(bs, 0.5));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(ag_check(ob(left)), 0);
    EXPECT_EQ(ag_check(ob(bs)), 0);
}

TEST_F(agKnotsTest, InsertionClearsTheSubStructuresAndTheBox)
{
    ag_spline* bs = cubic();
    ASSERT_NE(ag_box(ob(bs)), nullptr);
    ASSERT_EQ(ag_sub_str_add(&bs->sub_str, ag_bld_lbs(1e-3), AG_SUB_STR_BS_LENGTH, sizeof(ag_lbs), 0), 1);
    ASSERT_EQ(ag_bs_add_kn(2.5, 1, bs), 1);
    EXPECT_EQ(ag_sub_str_get(&bs->sub_str, AG_SUB_STR_BS_LENGTH), nullptr);
    EXPECT_EQ(bs->box->max[0], -1.0); // marked invalid
}

TEST_F(agKnotsTest, ClampingTheEnds)
{
    // Unclamped quadratic: knots 0, 1, 2, 3, 4 with the domain [1, 3].
    const double knots[5] = {0, 1, 2, 3, 4};
    const double P[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    ag_spline* bs = array(2, 2, knots, P, 2);
    const std::vector<double> before = samples(bs, 1, 3, 100);
    // 0 clamps both ends by raising the first and last domain knots, 1 and 3, to multiplicity 2,
    // the degree.
    EXPECT_EQ(ag_bs_mek(bs, 0), 0);
    EXPECT_EQ(ag_mlt_kn_bs(bs->node0), 2);
    EXPECT_EQ(ag_mlt_kn_bs(bs->noden), 2);
    EXPECT_EQ(ag_cnd_bs_left(bs)->t, bs->node0->t);
    expectNear(samples(bs, 1, 3, 100), before, 1e-14);
    EXPECT_EQ(ag_check(ob(bs)), 0);
    EXPECT_EQ(ag_bs_mek(nullptr, 0), 1);
    EXPECT_EQ(ag_bs_mek(bs, 2), 1);

    // A start of multiplicity m + 1 cannot be clamped: nothing changes.
    ag_spline* q = array(2, 2, nullptr, P, 2);
    double* inner = q->node0->next->t;
    // Pointing the next node at the first knot fakes a third copy of it, one above the degree. The
    // old pointer is put back at the end so that its double stays in the chain.
    q->node0->next->t = q->node0->t;
    const double x = q->node0->next->Pw[0];
    EXPECT_EQ(ag_bs_mek(q, -1), 2);
    EXPECT_EQ(q->node0->next->Pw[0], x);
    q->node0->next->t = inner;
}

TEST_F(agKnotsTest, PeriodicInsertionWrapsAround)
{
    // 0.5 and 5.5 lie in the first and last spans, where the change must also reach the repeated
    // nodes past the seam; 2.5 lies in the middle, and 1.0 is a knot already, so nothing is
    // inserted.
    for (double t : {0.5, 5.5, 2.5, 1.0}) {
        SCOPED_TRACE(t);
        ag_spline* bs = periodicCubic();
        ASSERT_EQ(ag_get_form_bs(bs), AG_FORM_PERIODIC);
        const std::vector<double> before = samples(bs, 0, 6, 200);
        EXPECT_EQ(ag_bs_add_knot(t, 1, bs, AG_tol_knot), t == 1.0 ? 0 : 1);
        EXPECT_EQ(bs->n, t == 1.0 ? 6 : 7);
        expectNear(samples(bs, 0, 6, 200), before, 1e-13);
        // Right of noden the nodes right of node0 repeat, a period on.
        const ag_cnode* r = bs->noden->next;
        const ag_cnode* l = bs->node0->next;
        // Degree 3 has m - 1 = 2 nodes beyond each end; those on the right carry both knots and
        // points, while the node just before node0 has no point.
        for (int i = 0; i < 2; ++i, r = r->next, l = l->next) {
            EXPECT_EQ(*r->t, *l->t + 6.0);
            EXPECT_EQ(r->Pw[0], l->Pw[0]);
            EXPECT_EQ(r->Pw[1], l->Pw[1]);
        }
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(ag_cnd_bs_left(bs), bs->node0->prev->prev);
        EXPECT_EQ(bs->node0->prev->Pw, nullptr);
        EXPECT_EQ(*bs->node0->t, 0.0);
        EXPECT_EQ(ag_q_bsp(ob(bs), AG_tol_knot, AG_tol_dist), AG_FORM_PERIODIC);
    }
}

TEST_F(agKnotsTest, SpanBeziersReproduceTheirSpans)
{
    for (int rat : {0, 1, -1}) {
        SCOPED_TRACE(rat);
        ag_spline* bs = cubic(rat != 0);
        if (rat < 0)
            ag_bs_to_hom(bs);
        int spans = 0;
        for (ag_cnode* span = bs->node0; span != bs->noden; span = span->next) {
            bs->node = span;
            ag_spline* Bez = ag_bs_sp_to_Bez(bs, nullptr);
            ASSERT_NE(Bez, nullptr);
            EXPECT_EQ(Bez->rat, rat);
            EXPECT_EQ(*Bez->node0->t, *span->t);
            EXPECT_EQ(*Bez->noden->t, *span->next->t);
            for (int i = 0; i < 50; ++i) {
                const double t = *span->t + (*span->next->t - *span->t) * i / 49.0;
                double a[2], b[2];
                ASSERT_EQ(ag_eval_bs_0(t, bs, a), 0);
                ASSERT_EQ(ag_eval_bs_0(t, Bez, b), 0);
                EXPECT_NEAR(a[0], b[0], 1e-13);
                EXPECT_NEAR(a[1], b[1], 1e-13);
            }
            ag_Bez_ret(&Bez);
            ++spans;
        }
        EXPECT_EQ(spans, 3);
    }
    // An empty span or no cursor has no Bezier.
    ag_spline* bs = cubic();
    bs->node = nullptr;
    EXPECT_EQ(ag_bs_sp_to_Bez(bs, nullptr), nullptr);
    // In the clamped chain the node before node0 has the same knot 0, so the span between them has
    // no length.
    bs->node = bs->node0->prev;
    EXPECT_EQ(ag_bs_sp_to_Bez(bs, nullptr), nullptr);
}

TEST_F(agKnotsTest, BezierAndPowerBasisRoundTrip)
{
    // A clamped Bezier converts without a pass: the points come back bit for bit.
    const double P[8] = {0, 0, 1, 3, 2, -1, 4, 0.5};
    ag_spline* bez = array(3, 1, nullptr, P, 2);
    ag_spline* copy = keep(ag_bs_sp_to_Bez(bez, nullptr));
    ASSERT_NE(copy, nullptr);
    int i = 0;
    for (const ag_cnode* p = copy->node0; i < 4; p = p->next, ++i) {
        EXPECT_EQ(p->Pw[0], P[2 * i]);
        EXPECT_EQ(p->Pw[1], P[2 * i + 1]);
    }
    // Power basis: a0 the start point, the coefficients summing to the end point.
    ASSERT_EQ(ag_bs_Bez_to_pow(copy), copy);
    EXPECT_EQ(copy->ctype, AG_POWER);
    double sum[2] = {0, 0};
    for (const ag_cnode* p = copy->node0; p; p = p->next) {
        // At parameter 1 each power is 1, so the plain sum is the end point (4, 0.5).
        sum[0] += p->Pw[0];
        sum[1] += p->Pw[1];
    }
    EXPECT_NEAR(sum[0], 4.0, 1e-14);
    EXPECT_NEAR(sum[1], 0.5, 1e-14);
    double half[2];
    ASSERT_EQ(ag_eval_bs_0(0.5, bez, half), 0);
    EXPECT_NEAR(copy->node0->Pw[0] + 0.5 * copy->node0->next->Pw[0] + 0.25 * copy->node0->next->next->Pw[0] +
                    0.125 * copy->node0->next->next->next->Pw[0],
                half[0], 1e-14);
    ASSERT_EQ(ag_bs_pow_to_Bez(copy), copy);
    i = 0;
    for (const ag_cnode* p = copy->node0; i < 4; p = p->next, ++i) {
        EXPECT_NEAR(p->Pw[0], P[2 * i], 1e-14);
        EXPECT_NEAR(p->Pw[1], P[2 * i + 1], 1e-14);
    }
    // A polynomial quadratic ends as a parabola.
    const double Q[6] = {0, 0, 1, 1, 2, 0};
    ag_spline* quadratic = array(2, 1, nullptr, Q, 2);
    // Sets the type by hand: the 01 variant must become AG_POWER01, and the way back then names
    // the degree 2 result a parabola.
    quadratic->ctype = AG_BEZIER01;
    ag_bs_Bez_to_pow(quadratic);
    EXPECT_EQ(quadratic->ctype, AG_POWER01);
    ag_bs_pow_to_Bez(quadratic);
    EXPECT_EQ(quadratic->ctype, AG_PARABOLA);
    // A rational span comes back homogeneous.
    ag_spline* rational = cubic(1);
    rational->node = rational->node0->next;
    ag_spline* out = rational;
    ag_spline* pow = ag_bs_sp_to_pow(rational, nullptr, &out);
    ASSERT_NE(pow, nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pow->rat, -1);
    EXPECT_EQ(pow->ctype, AG_POWER);
    ag_Bez_ret(&pow);
}

TEST_F(agKnotsTest, TaylorCoefficientsDivideByFactorialsInDoubles)
{
    // The input is 13! throughout, and entry k is divided by k!: 13! / 12! = 13 and 13! / 13! = 1.
    // As 13! is past the range of 32 bits, a factorial held in such an integer would spoil the
    // last entry.
    std::vector<double> in(14, 6227020800.0), out(14, -1.0);
    ag_der1_to_pow_1(in.data(), out.data(), 13);
    EXPECT_EQ(out[0], 6227020800.0);
    EXPECT_EQ(out[2], 6227020800.0 * 0.5);
    EXPECT_EQ(out[12], 13.0);
    EXPECT_EQ(out[13], 1.0);
    std::vector<double> untouched(2, -1.0);
    ag_der1_to_pow_1(in.data(), untouched.data(), -1);
    EXPECT_EQ(untouched[0], -1.0);
}

TEST_F(agKnotsTest, BezierSpansKeepTheCurve)
{
    const double knots[5] = {0, 1, 2, 3, 4}; // unclamped quadratic on [1, 3]
    const double P[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    ag_spline* bs = array(2, 2, knots, P, 2);
    const std::vector<double> before = samples(bs, 1, 3, 50);
    ag_bs_Bez_spans(bs);
    expectNear(samples(bs, 1, 3, 50), before, 1e-14);
    EXPECT_EQ(ag_span_count(ob(bs)), 2);
    // The knot 2 is doubled, which adds a span of no length: n counts it, ag_span_count does not.
    EXPECT_EQ(bs->n, 3);
    EXPECT_EQ(ag_mlt_kn_bs(bs->node0->next), 2);
    EXPECT_EQ(ag_mlt_kn_bs(bs->node0), 2);
    EXPECT_EQ(ag_check(ob(bs)), 0);
}

} // namespace

#include "agTestStream.h"

namespace {

// Each operation fails at each of its allocations in turn: it then leaves the spline whole (it
// checks, keeps its curve) and nothing allocated, until it succeeds.
TEST_F(agKnotsTest, FailedAllocationsLeaveTheSplineWhole)
{
    struct Operation {
        const char* name;
        bool periodic;
        // The number of the spline's spans once the operation succeeded (from 6 or 3 spans).
        int spans;
        bool (*run)(ag_spline*);
    };
    const Operation operations[] = {
        {"insertion of 2", false, 5, [](ag_spline* bs) { return ag_bs_add_kn_eps(1.5, 2, bs, AG_tol_knot) == 2; }},
        {"periodic insertion", true, 7, [](ag_spline* bs) { return ag_bs_add_knot(0.5, 1, bs, AG_tol_knot) == 1; }},
        {"periodic insertion with its image", true, 7,
         [](ag_spline* bs) { return ag_bs_add_knot(5.5, 1, bs, AG_tol_knot) == 1; }},
        {"division", false, 2,
         [](ag_spline* bs) {
             ag_spline* left = ag_bs_div(bs, 1.5);
             const bool cut = left && left != bs;
             // Were the result bs itself, freeing it would destroy the spline the test still uses.
             if (cut)
                 ag_db_bs(&left);
             return cut;
         }},
        {"prolonging", false, 3, [](ag_spline* bs) { return ag_bs_xtd_left(bs, -1.0) == 1; }},
    };
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        bool done = false;
        // Allows one more allocation each round, so each request in turn is the one that fails;
        // the limit of 100 stops an operation that would not succeed. The spline is built anew
        // each round, so every attempt starts from the same state.
        for (int successes = 0; !done && successes < 100; ++successes) {
            SCOPED_TRACE(successes);
            ag_spline* bs = op.periodic ? periodicCubic() : cubic();
            // This test destroys the spline itself, so it is taken off the fixture's list to avoid
            // a second destruction.
            m_splines.pop_back();
            ag_spline* reference = ag_bs_copy(bs, nullptr, nullptr);
            const int spans = bs->n;
            {
                agTestCountingAllocator counting;
                agTestCountingAllocator::failAfter(successes);
                done = op.run(bs);
                agTestCountingAllocator::failAfter(-1);
                if (!done) {
                    EXPECT_EQ(bs->n, spans);
                }
            }
            EXPECT_EQ(ag_check(ob(bs)), 0);
            if (done) {
                EXPECT_EQ(bs->n, op.spans);
            } else {
                const double end = op.periodic ? 6.0 : 3.0;
                // Compared after a failure only, since division and prolonging alter the domain
                // when they succeed.
                expectNear(samples(bs, 0, end, 50), samples(reference, 0, end, 50), 1e-13);
            }
            ag_db_bs(&reference);
            ag_db_bs(&bs);
        }
        EXPECT_TRUE(done);
    }
}

} // namespace
