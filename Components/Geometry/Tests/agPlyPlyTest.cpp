#include "Intersection/agPlyPly.h"

#include "agBezSpanFixture.h"
#include "agKernel.h"
#include "agSplineEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agPlyPlyTest : public agBezSpanFixture {
protected:
    void TearDown() override
    {
        ag_db_ccxdl_eps(&hdr.ccxd0);
        for (ag_ply* ply : {hdr.plyA, hdr.plyB})
            if (ply) {
                ply->Bez = nullptr;
                ply->hBez = nullptr;
                ag_db_ply(&ply);
            }
        ag_check_abort_func = nullptr;
        agBezSpanFixture::TearDown();
    }
    // The request for spans A and B (lent to the records, given back in TearDown).
    ag_xpp_hdr& request(ag_spline* A, ag_spline* B, double eps = 1e-6)
    {
        hdr.eps = eps;
        hdr.plyA = ag_bld_ply(A->dim);
        hdr.plyA->Bez = A;
        hdr.plyB = ag_bld_ply(B->dim);
        hdr.plyB->Bez = B;
        return hdr;
    }
    std::vector<ag_ccxd*> records() const
    {
        std::vector<ag_ccxd*> out;
        if (ag_ccxd* r = hdr.ccxd0)
            do {
                out.push_back(r);
                r = r->next;
            } while (r != hdr.ccxd0);
        return out;
    }
    ag_spline* cubic(std::vector<double> P, double t0 = 0.0, double t1 = 1.0) { return span(3, P, 2, 0, t0, t1); }
    ag_xpp_hdr hdr{};
};

TEST_F(agPlyPlyTest, SpansBendingAwayFromASharedStartGiveOneRecord)
{
    request(cubic({0, 0, 1, 0.5, 2, 1.5, 3, 3}), cubic({0, 0, 1, -0.5, 2, -1.5, 3, -3}, 2.0, 5.0));
    int err = -1;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->s, 0.0);
    EXPECT_EQ(found[0]->t, 2.0);
    EXPECT_EQ(found[0]->from, -1);
    EXPECT_EQ(found[0]->to, 1);
    EXPECT_EQ(found[0]->at_s_knot, 1);
    EXPECT_EQ(found[0]->at_t_knot, 1);
}

TEST_F(agPlyPlyTest, SpansBendingAwayAtTheirEndsTouchThereOnly)
{
    // A's end on B's start, the curves leaving on opposite sides of the tangent line.
    request(cubic({-3, 3, -2, 1.5, -1, 0.5, 0, 0}), cubic({0, 0, 1, 0.5, 2, 1.5, 3, 3}));
    int err = 0;
    EXPECT_EQ(ag_x_ply_ply_end_on(&hdr, &err), 1);
    EXPECT_EQ(err, 0);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->s, 1.0);
    EXPECT_EQ(found[0]->t, 0.0);
    EXPECT_EQ(found[0]->from, 1);
    EXPECT_EQ(found[0]->to, -1);
}

TEST_F(agPlyPlyTest, ARightAngleAtASharedStartGoesToTheGeneralCase)
{
    request(cubic({0, 0, 1, 0, 2, 0, 3, 0}), cubic({0, 0, 0, 1, 0, 2, 0, 3}));
    int err = 0;
    EXPECT_EQ(ag_x_ply_ply_end_on(&hdr, &err), -1);
    EXPECT_EQ(hdr.ccxd0, nullptr);
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->s, 0.0);
    EXPECT_EQ(found[0]->t, 0.0);
    EXPECT_EQ(found[0]->from, -1);
    EXPECT_EQ(found[0]->to, 1);
}

TEST_F(agPlyPlyTest, TheSameSpanTwiceGivesItsEnds)
{
    const std::vector<double> P = {0, 0, 1, 2, 2, -1, 3, 1};
    const std::vector<double> R = {3, 1, 2, -1, 1, 2, 0, 0};
    struct Case {
        bool reversed;
        double t0, t1; // expected t of the start and end records
    };
    for (const Case& c : {Case{false, 0.0, 1.0}, Case{true, 1.0, 0.0}}) {
        SCOPED_TRACE(c.reversed);
        request(cubic(P), cubic(c.reversed ? R : P));
        int err = -1;
        ag_x_ply_ply_eps(&hdr, &err);
        EXPECT_EQ(err, 0);
        const auto found = records();
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0]->s, 0.0);
        EXPECT_EQ(found[0]->t, c.t0);
        EXPECT_EQ(found[0]->from, -1);
        EXPECT_EQ(found[0]->to, 0);
        EXPECT_EQ(found[1]->s, 1.0);
        EXPECT_EQ(found[1]->t, c.t1);
        EXPECT_EQ(found[1]->from, 0);
        EXPECT_EQ(found[1]->to, -1);
        TearDown();
        hdr = {};
    }
}

// A(u) = (3u, 6u(1 - u)(1 - 2u)) against the horizontal cubic y = h.
TEST_F(agPlyPlyTest, CrossingsOfTwoCubicsAreFoundOnceEach)
{
    for (double h : {0.05, -0.3, 0.0}) {
        SCOPED_TRACE(h);
        request(cubic({0, 0, 1, 2, 2, -2, 3, 0}, 1.0, 2.0), cubic({-0.5, h, 1, h, 2, h, 3.5, h}));
        int err = -1;
        ag_x_ply_ply_eps(&hdr, &err);
        EXPECT_EQ(err, 0);
        // The roots of 6u(1 - u)(1 - 2u) = h by bisection on a fine grid.
        std::vector<double> expected;
        auto f = [h](double u) { return 6 * u * (1 - u) * (1 - 2 * u) - h; };
        for (int i = 0; i < 3000; ++i) {
            double a = i / 3000.0, b = (i + 1) / 3000.0;
            if (f(a) == 0.0) {
                expected.push_back(a);
                continue;
            }
            if (f(a) * f(b) >= 0.0)
                continue;
            for (int k = 0; k < 80; ++k) {
                const double m = 0.5 * (a + b);
                (f(a) * f(m) <= 0.0 ? b : a) = m;
            }
            expected.push_back(0.5 * (a + b));
        }
        if (f(1.0) == 0.0)
            expected.push_back(1.0);
        const auto found = records();
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i]->s, 1.0 + expected[i], 1e-9);
            EXPECT_LE(found[i]->dist, hdr.eps);
            EXPECT_NEAR(found[i]->A[0], found[i]->B[0], 1e-9);
            EXPECT_NEAR(found[i]->A[1], h, 1e-9);
            if (i > 0) {
                EXPECT_GT(found[i]->s, found[i - 1]->s);
            }
        }
        TearDown();
        hdr = {};
    }
}

TEST_F(agPlyPlyTest, ATouchingFoundSeveralTimesLeavesOneRecord)
{
    // The parabola y = x^2 touching the x axis at the middle of both spans; two records of the
    // touching point a little apart are already in the loop.
    request(span(2, {-1, 1, 0, -1, 1, 1}, 2), cubic({-1, 0, -1.0 / 3, 0, 1.0 / 3, 0, 1, 0}));
    int err = 0;
    for (double d : {0.0, 1e-6}) {
        ag_ccxd* r = ag_st_to_ply_plyd(0.5 + d, 0.5 + d, &hdr, &err);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(ag_ply_xd_ins(r, &hdr, 1e-9, 1e-9), 1);
    }
    ASSERT_EQ(records().size(), 2u);
    ag_x_ply_ply_ge(&hdr, nullptr, nullptr, nullptr, nullptr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0]->s, 0.5, 1e-3);
    EXPECT_NEAR(found[0]->t, 0.5, 1e-3);
    EXPECT_LE(found[0]->dist, hdr.eps);
}

TEST_F(agPlyPlyTest, ARecordFartherThanEpsDoesNotSurvive)
{
    request(cubic({0, 0, 1, 2, 2, -2, 3, 0}), cubic({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05}));
    int err = 0;
    ag_ccxd* far = ag_st_to_ply_plyd(0.2, 0.9, &hdr, &err);
    ASSERT_NE(far, nullptr);
    ASSERT_GT(far->dist, 1.0);
    ag_ply_xd_ins(far, &hdr, AG_tol_knot, AG_tol_knot);
    ag_x_ply_ply_ge(&hdr, nullptr, nullptr, nullptr, nullptr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    EXPECT_EQ(found.size(), 2u);
    for (const ag_ccxd* r : found)
        EXPECT_LE(r->dist, hdr.eps);
}

TEST_F(agPlyPlyTest, TheAbortHookStopsTheSubdivisionKeepingEarlierRecords)
{
    // A's start lies on B (an end record before the subdivision), and they cross inside.
    request(cubic({1, 0.05, 1.5, 2, 2, -2, 3, 0}), cubic({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05}));
    ag_check_abort_func = [] { return 1; };
    ag__set_x_ply_ply_calls(4999);
    int err = 0;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 3);
    EXPECT_EQ(ag__x_ply_ply_calls(), 5000u);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->s, 0.0);

    // Without the stop, the same pair runs through and the counter goes on.
    ag_db_ccxdl_eps(&hdr.ccxd0);
    ag_check_abort_func = nullptr;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    EXPECT_GT(ag__x_ply_ply_calls(), 5000u);
    EXPECT_GE(records().size(), 2u);
}

TEST_F(agPlyPlyTest, TheCounterWrapsWithoutOverflow)
{
    request(cubic({0, 0, 1, 2, 2, -2, 3, 0}), cubic({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05}));
    ag__set_x_ply_ply_calls(UINT64_MAX - 2);
    int err = 0;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(records().size(), 2u);
    EXPECT_LT(ag__x_ply_ply_calls(), 100000u);
}

TEST_F(agPlyPlyTest, PlaneCrossingsAndSidesOfASpan)
{
    ag_spline* A = cubic({0, 0, 1, 2, 2, -2, 3, 0}, 1.0, 2.0);
    ag_ply* ply = ag_bld_ply(2);
    ply->Bez = A;
    ag_spline* pow = ag_pow_ply(ply);
    ASSERT_NE(pow, nullptr);
    const double P[3] = {1.5, 0, 0}, N[3] = {1, 0, 0};
    double t[8];
    ASSERT_EQ(ag_x_pow_ipl(pow, P, N, t), 1);
    EXPECT_NEAR(t[0], 1.5, 1e-12);
    const double Q[3] = {0, 0.05, 0}, Ny[3] = {0, 1, 0};
    EXPECT_EQ(ag_x_pow_ipl(pow, Q, Ny, t), 2);
    const double Z0[3] = {7, 0, 0};
    ASSERT_EQ(ag_x_pow_ipl(pow, Z0, Ny, t), 3);
    EXPECT_NEAR(t[0], 1.0, 1e-12);
    EXPECT_NEAR(t[1], 1.5, 1e-12);
    EXPECT_NEAR(t[2], 2.0, 1e-12);
    const double O[3] = {-1, 0, 0};
    EXPECT_EQ(ag_q_bs_pl(O, N, A, -1), 1);
    EXPECT_EQ(ag_q_bs_pl(P, N, A, 1), 0);
    const double Z[3] = {0, 0, 0};
    EXPECT_EQ(ag_q_bs_pl(Z, N, A, 0), 0);   // the first point lies on the plane
    EXPECT_EQ(ag_q_bs_pl(Z, N, A, -1), 1);  // not when it is left out
    ply->Bez = nullptr;
    ply->hBez = nullptr;
    ag_db_ply(&ply);
}

} // namespace
