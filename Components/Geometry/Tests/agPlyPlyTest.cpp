/*
 * Checks the intersection of two Bezier spans in the plane, from the quick test at shared ends
 * through straight, circular and coincident pairs to the general subdivision. A test lends two
 * spans to one request header, runs the code on it and reads the resulting ring of records, whose
 * parameters are compared with values known in closed form, found by bisection or polished by
 * Newton. The header is shared state: its ring must be empty and its span records released before
 * a new pair goes in. The subdivision's call counter and the abort hook are global, so tests set
 * or sample them just before the call concerned.
 */
#include "Intersection/agPlyPly.h"

#include "Intersection/agCurveCurve.h"
#include "agCurveObjects.h"

#include "agBezSpanFixture.h"
#include "agKernel.h"
#include "agCurveQuery.h"
#include "agSplineEval.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Holds one request, hdr, for the length of a test. Tests that loop over several pairs call
// TearDown themselves and then reset hdr, after which request can be used again.
class agPlyPlyTest : public agBezSpanFixture {
protected:
    void TearDown() override
    {
        ag_db_ccxdl_eps(&hdr.ccxd0);
        // ply is a copy of the pointer, so hdr.plyA and hdr.plyB keep their old values after
        // ag_db_ply. A test that calls TearDown itself must therefore assign hdr = {} afterwards,
        // or the closing TearDown would release the same records again.
        for (ag_ply* ply : {hdr.plyA, hdr.plyB})
            if (ply) {
                // The lent span goes back to the fixture; forms made from it stay with the record.
                if (ply->hBez == ply->Bez)
                    ply->hBez = nullptr;
                ply->Bez = nullptr;
                ag_db_ply(&ply);
            }
        // The hook is global. Clearing it here also covers a test that a failed ASSERT ends before
        // its own reset, so the next test does not inherit a hook that answers 1.
        ag_check_abort_func = nullptr;
        agBezSpanFixture::TearDown();
    }
    // The request for spans A and B (lent to the records, given back in TearDown).
    ag_xpp_hdr& request(ag_spline* A, ag_spline* B, double eps = 1e-6)
    {
        // ccxd0 is left as it is, so a ring from an earlier pair would stay in the request.
        hdr.eps = eps;
        hdr.plyA = ag_bld_ply(A->dim);
        hdr.plyA->Bez = A;
        hdr.plyB = ag_bld_ply(B->dim);
        hdr.plyB->Bez = B;
        return hdr;
    }
    // The ring is circular: the last record's next is the first one again, hence the do-while with
    // the head as its end mark. An empty ring gives an empty vector. The pointers are borrowed and
    // go stale once the ring is cleaned or released.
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
    // P holds four points as x, y pairs. Where the x values are evenly spaced, x is linear in the
    // parameter: 0, 1, 2, 3 gives x = 3u with u running from 0 to 1 over [t0, t1].
    ag_spline* cubic(std::vector<double> P, double t0 = 0.0, double t1 = 1.0) { return span(3, P, 2, 0, t0, t1); }
    ag_xpp_hdr hdr{};
};

TEST_F(agPlyPlyTest, SpansBendingAwayFromASharedStartGiveOneRecord)
{
    // B mirrors A in the x axis. A's height is 1.5u + 1.5u^2, positive for u > 0, so the origin is
    // the only common point. B's knots start at 2, which shows that t is reported in the span's
    // own parameter.
    request(cubic({0, 0, 1, 0.5, 2, 1.5, 3, 3}), cubic({0, 0, 1, -0.5, 2, -1.5, 3, -3}, 2.0, 5.0));
    // Starting at -1 makes the check for 0 also prove that the call writes err.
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
    // The end test is called directly here. Its answer 1 comes with the touching record already in
    // hdr, and the -1 code now stands in to instead of from, because A ends at the record rather
    // than starting there.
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
    // The answer -1 must come with an untouched ring: the full call below uses the same hdr, and
    // its single record has to be its own find.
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
    // The points of P in reverse order trace the same curve backwards, B(t) = A(1 - t), so the
    // record at s = 0 must carry t = 1 and the one at s = 1 must carry t = 0.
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
        // Code 0 stands on the side where the spans coincide: after the first record and before
        // the second. The -1 codes stand on the outer sides, where A has ended.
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
    // The height of A swings between about 0.577 and -0.577. Thus 0.05 is met twice in the first
    // half, -0.3 twice in the second half, and 0 three times, at u = 0, 0.5 and 1, which brings in
    // both ends of A.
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
            // A root exactly on a grid point is taken only as the left end of its cell. For h = 0,
            // u = 0.5 is a for i = 1500; the cell before it has f(b) = 0, a product of zero, and
            // is skipped below, so the root is listed once.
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
        // No cell has u = 1 as its left end, so this root needs its own test.
        if (f(1.0) == 0.0)
            expected.push_back(1.0);
        const auto found = records();
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // A runs over [1, 2], so its parameter is 1 + u.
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
        // The records lie 1e-6 apart, well over the tolerance 1e-9, so the second one must go in
        // as a record of its own.
        ASSERT_EQ(ag_ply_xd_ins(r, &hdr, 1e-9, 1e-9), 1);
    }
    ASSERT_EQ(records().size(), 2u);
    ag_x_ply_ply_ge(&hdr, nullptr, nullptr, nullptr, nullptr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    ASSERT_EQ(found.size(), 1u);
    // Near the touching the height is only x^2, so points up to |x| = 1e-3 are within eps = 1e-6.
    // With x = 2s - 1 that is 5e-4 in s, which is why the place cannot be asked for more sharply.
    EXPECT_NEAR(found[0]->s, 0.5, 1e-3);
    EXPECT_NEAR(found[0]->t, 0.5, 1e-3);
    EXPECT_LE(found[0]->dist, hdr.eps);
}

TEST_F(agPlyPlyTest, ARecordFartherThanEpsDoesNotSurvive)
{
    request(cubic({0, 0, 1, 2, 2, -2, 3, 0}), cubic({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05}));
    int err = 0;
    // A(0.2) is (0.6, 0.576) and B(0.9) is about (3.06, 0.05), some 2.5 apart. The cleaning has to
    // drop this record and leave the two true crossings; far must not be read after that.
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
    // One below 5000, so that the next counted call reaches the count at which the stop is
    // expected. Starting from a low count, this small problem could finish before the hook had any
    // effect.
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
    // A leaves the line y = 0.05 upwards and comes down through it once, near u = 0.49, to end at
    // y = 0. That crossing joins the record at A's start.
    EXPECT_GE(records().size(), 2u);
}

TEST_F(agPlyPlyTest, TheAbortHookStopsTheCurveIntersectionKeepingEarlierRecords)
{
    // Curves own their splines: these are not the fixture's.
    auto own = [](const std::vector<double>& P) {
        const double knots[6] = {0, 0, 0, 1, 1, 1};
        int error = 0;
        return ag_crv_bs(ag_bs_array(3, 1, knots, 0, P.data(), 2, 0, &error));
    };
    ag_curve* A = own({1, 0.05, 1.5, 2, 2, -2, 3, 0});
    ag_curve* B = own({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05});
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    // This test uses its own header and leaves hdr empty, so TearDown does not release these
    // records or curves; the test has to do it, and it also empties the ring between the two
    // calls.
    AG_XCC_HEADER header{14, -1.0, A, B, nullptr};
    ag_check_abort_func = [] { return 1; };
    ag__set_x_ply_ply_calls(4999);
    int err = 0;
    ag_x_crv_crv_eps(&header, &err);
    EXPECT_EQ(err, 3);
    ASSERT_NE(header.ccxd0, nullptr);
    EXPECT_EQ(header.ccxd0->s, 0.0);
    ag_db_ccxdl_eps(&header.ccxd0);
    ag_check_abort_func = nullptr;
    ag_x_crv_crv_eps(&header, &err);
    EXPECT_EQ(err, 0);
    ASSERT_NE(header.ccxd0, nullptr);
    // A ring of one record points to itself, so a different next proves that there are at least
    // two.
    EXPECT_NE(header.ccxd0->next, header.ccxd0);
    ag_db_ccxdl_eps(&header.ccxd0);
    ag_db_crv(&A);
    ag_db_crv(&B);
}

TEST_F(agPlyPlyTest, TheCounterWrapsWithoutOverflow)
{
    request(cubic({0, 0, 1, 2, 2, -2, 3, 0}), cubic({-0.5, 0.05, 1, 0.05, 2, 0.05, 3.5, 0.05}));
    // Unsigned arithmetic wraps by definition: the third increment turns the count into 0. A small
    // final count therefore shows that the subdivision went past the wrap, while the two records
    // show that the result did not suffer.
    ag__set_x_ply_ply_calls(UINT64_MAX - 2);
    int err = 0;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(records().size(), 2u);
    EXPECT_LT(ag__x_ply_ply_calls(), 100000u);
}

TEST_F(agPlyPlyTest, StraightAndCircularSpansAreSolvedWithoutSubdivision)
{
    struct Case {
        const char* name;
        bool circleFirst;
        std::vector<double> expectedS, expectedT;
    };
    // The diagonal has x = y = u, so it meets the unit circle at u = sqrt(0.5). By symmetry the
    // quarter arc is there at its middle parameter, 0.5.
    const double r = std::sqrt(0.5);
    for (const Case& c : {Case{"segment first", false, {}, {}}, Case{"circle first", true, {0.5}, {r}},
                          Case{"circle second", false, {r}, {0.5}}}) {
        SCOPED_TRACE(c.name);
        ag_spline* A = nullptr;
        ag_spline* B = nullptr;
        std::vector<double> S = c.expectedS, T = c.expectedT;
        // The conversion to std::string compares the text; comparing two const char* would compare
        // addresses. The empty lists of this case later select the branch that expects two
        // crossings.
        if (std::string(c.name) == "segment first") {
            // A segment (kind 1) across A(u) = (3u, 6u(1 - u)(1 - 2u)) at height 0.05.
            A = span(1, {-0.5, 0.05, 3.5, 0.05}, 2, 0, 0.0, 4.0);
            B = cubic({0, 0, 1, 2, 2, -2, 3, 0});
        } else {
            ag_spline* arc = quarter(1.0);
            arc->ctype = AG_CIRCLE;
            ag_spline* diagonal = cubic({0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1});
            A = c.circleFirst ? arc : diagonal;
            B = c.circleFirst ? diagonal : arc;
        }
        request(A, B);
        // The counter runs on from test to test, so only its difference across the call can show
        // that no subdivision took place.
        const std::uint64_t before = ag__x_ply_ply_calls();
        int err = -1;
        ag_x_ply_ply_eps(&hdr, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(ag__x_ply_ply_calls(), before);
        const auto found = records();
        if (S.empty()) {
            // The crossings of the cubic with y = 0.05, as parameters of the segment (x + 0.5).
            ASSERT_EQ(found.size(), 2u);
            for (const ag_ccxd* rec : found) {
                EXPECT_NEAR(rec->A[1], 0.05, 1e-9);
                EXPECT_NEAR(rec->B[1], 0.05, 1e-9);
                EXPECT_NEAR(rec->s, rec->A[0] + 0.5, 1e-9);
                EXPECT_NEAR(rec->A[0], 3.0 * rec->t, 1e-9);
                EXPECT_EQ(rec->from, 1);
                EXPECT_EQ(rec->to, 1);
            }
            EXPECT_LT(found[0]->s, found[1]->s);
        } else {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_NEAR(found[0]->s, S[0], 1e-9);
            EXPECT_NEAR(found[0]->t, T[0], 1e-9);
            EXPECT_LE(found[0]->dist, hdr.eps);
        }
        TearDown();
        hdr = {};
    }
}

// A planar cubic Bezier on [0, 1] and its derivative, in long double.
struct plyPlyCubic {
    // Stored as x0, y0, x1, y1 and so on, so coordinate j of point k is P[2 * k + j].
    std::array<long double, 8> P;
    void at(long double u, long double* X, long double* D) const
    {
        // b holds the cubic Bernstein weights. d holds the quadratic ones already multiplied by
        // the degree 3, to be applied to the differences of neighbouring points.
        const long double v = 1 - u;
        const long double b[4] = {v * v * v, 3 * u * v * v, 3 * u * u * v, u * u * u};
        const long double d[3] = {3 * v * v, 6 * u * v, 3 * u * u};
        for (int j = 0; j < 2; ++j) {
            X[j] = 0;
            D[j] = 0;
            for (int k = 0; k < 4; ++k)
                X[j] += b[k] * P[2 * k + j];
            for (int k = 0; k < 3; ++k)
                D[j] += d[k] * (P[2 * (k + 1) + j] - P[2 * k + j]);
        }
    }
};

// Crossings of two cubics: their polylines' segment crossings polished by Newton on A(s) = B(t).
// False when a crossing is not clearly transversal or lies near a span end (the pair is skipped).
bool plyPlyReference(const plyPlyCubic& A, const plyPlyCubic& B, std::vector<std::array<double, 2>>& out)
{
    constexpr int n = 300;
    std::vector<std::array<long double, 2>> pa(n + 1), pb(n + 1);
    long double D[2];
    for (int i = 0; i <= n; ++i) {
        A.at(static_cast<long double>(i) / n, pa[i].data(), D);
        B.at(static_cast<long double>(i) / n, pb[i].data(), D);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const long double ax = pa[i + 1][0] - pa[i][0], ay = pa[i + 1][1] - pa[i][1];
            const long double bx = pb[j + 1][0] - pb[j][0], by = pb[j + 1][1] - pb[j][1];
            const long double det = ax * by - ay * bx;
            if (det == 0)
                continue;
            const long double cx = pb[j][0] - pa[i][0], cy = pb[j][1] - pa[i][1];
            // Solves pa[i] + u * a = pb[j] + v * b by cross products, where a and b are the two
            // segment directions.
            const long double u = (cx * by - cy * bx) / det, v = (cx * ay - cy * ax) / det;
            // The ranges are half open, so a crossing at a joint of a polyline belongs to the
            // segment that starts there and not to both neighbours.
            if (u < 0 || u >= 1 || v < 0 || v >= 1)
                continue;
            // Segment index plus fraction gives the start value: i = 150 and u = 0.5 give s =
            // 150.5 / 300, about 0.5017.
            long double s = (i + u) / n, t = (j + v) / n;
            for (int k = 0; k < 30; ++k) {
                long double XA[2], DA[2], XB[2], DB[2];
                A.at(s, XA, DA);
                B.at(t, XB, DB);
                // The determinant of the 2 by 2 system noted below; the two updates are Cramer's
                // rule. The 30 steps run without a convergence test, so the remaining gap is
                // checked after the loop.
                const long double d = -DA[0] * DB[1] + DA[1] * DB[0];
                const long double fx = XA[0] - XB[0], fy = XA[1] - XB[1];
                // [DA, -DB] (ds, dt) = -f
                s -= (-fx * DB[1] + fy * DB[0]) / d;
                t -= (DA[0] * fy - DA[1] * fx) / d;
            }
            long double XA[2], DA[2], XB[2], DB[2];
            A.at(s, XA, DA);
            B.at(t, XB, DB);
            const long double sine = std::fabs(DA[0] * DB[1] - DA[1] * DB[0]) /
                                     (std::hypot(DA[0], DA[1]) * std::hypot(DB[0], DB[1]));
            // A sine of 0.1 is an angle of about 5.7 degrees. One such crossing rejects the whole
            // pair, and out may by then hold earlier crossings, so the caller must discard it.
            if (sine < 0.1 || s < 0.01 || s > 0.99 || t < 0.01 || t > 0.99)
                return false;
            if (std::hypot(XA[0] - XB[0], XA[1] - XB[1]) > 1e-12)
                return false;
            // Neighbouring segment pairs can be polished to the same crossing, which must be
            // listed once for the counts to be comparable.
            bool again = false;
            for (const auto& c : out)
                if (std::fabs(c[0] - s) < 1e-6 && std::fabs(c[1] - t) < 1e-6)
                    again = true;
            if (!again)
                out.push_back({static_cast<double>(s), static_cast<double>(t)});
        }
    return true;
}

TEST_F(agPlyPlyTest, RandomTransversalCubicPairsMatchAPolishedPolylineReference)
{
    // The fixed seed repeats the same pairs from run to run with a given standard library; the
    // distribution's algorithm is left to the implementation, so another library may draw other
    // pairs.
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    int pairs = 0, crossings = 0;
    while (pairs < 200) {
        plyPlyCubic a{}, b{};
        std::vector<double> PA(8), PB(8);
        for (int k = 0; k < 8; ++k) {
            PA[k] = coordinate(random);
            PB[k] = coordinate(random);
            a.P[k] = PA[k];
            b.P[k] = PB[k];
        }
        std::vector<std::array<double, 2>> expected;
        if (!plyPlyReference(a, b, expected))
            continue;
        ++pairs;
        SCOPED_TRACE(pairs);
        request(cubic(PA), cubic(PB));
        int err = -1;
        ag_x_ply_ply_eps(&hdr, &err);
        EXPECT_EQ(err, 0);
        const auto found = records();
        // The equal count rules out surplus records, which the search below would not notice, as
        // it only looks for a partner to each expected crossing.
        EXPECT_EQ(found.size(), expected.size());
        for (const auto& c : expected) {
            bool matched = false;
            for (const ag_ccxd* r : found)
                if (std::fabs(r->s - c[0]) < 1e-9 && std::fabs(r->t - c[1]) < 1e-9)
                    matched = true;
            EXPECT_TRUE(matched) << "s " << c[0] << " t " << c[1];
        }
        crossings += static_cast<int>(expected.size());
        TearDown();
        hdr = {};
    }
    // Pairs without a crossing are accepted too, so this makes sure that the 200 pairs really
    // exercise the search.
    EXPECT_GT(crossings, 100);
}

// The graphs y = x^3/8 and y = x^3/8 - (x - 1.1)^2 (x - 3.3)/4 over x in [0, 4], parameter x: they
// touch at 1.1 and cross at 3.3.
TEST_F(agPlyPlyTest, GraphsThatTouchAndCross)
{
    // Takes the height as power coefficients in u. The x values 0, 4/3, 8/3, 4 make x = 4u, so
    // over [0, 4] the parameter equals x.
    auto graph = [this](const std::vector<double>& yOfU) {
        const std::vector<double> y = bernstein(yOfU);
        std::vector<double> P;
        for (int k = 0; k < 4; ++k) {
            P.push_back(4.0 * k / 3.0);
            P.push_back(y[k]);
        }
        return span(3, P, 2, 0, 0.0, 4.0);
    };
    // In u = x / 4: x^3 / 8 = 8u^3; (4u - 1.1)^2 (4u - 3.3) / 4 expanded.
    const double a = 1.1, b = 3.3;
    const std::vector<double> square = {a * a, -8 * a, 16};
    std::vector<double> bump(4, 0.0);
    // Multiplies the square by (4u - b) / 4: each coefficient goes times -b/4 to its own power and
    // times 1 to the next. The constant becomes 1.21 * -3.3 / 4 = -0.99825 and the cubic one 16,
    // so the second graph's leading coefficient is 8 - 16 = -8.
    for (int i = 0; i < 3; ++i) {
        bump[i] += square[i] * -b / 4;
        bump[i + 1] += square[i] * 4 / 4;
    }
    std::vector<double> second = {-bump[0], -bump[1], -bump[2], 8 - bump[3]};
    request(graph({0, 0, 0, 8}), graph(second));
    int err = -1;
    ag_x_ply_ply_eps(&hdr, &err);
    EXPECT_EQ(err, 0);
    const auto found = records();
    // The touching may leave more than one record. The ring is expected in rising s, so the
    // crossing at 3.3 is the last.
    ASSERT_GE(found.size(), 2u);
    const ag_ccxd* crossing = found.back();
    EXPECT_NEAR(crossing->s, 3.3, 1e-9);
    EXPECT_NEAR(crossing->t, 3.3, 1e-9);
    EXPECT_EQ(crossing->from, 1);
    EXPECT_EQ(crossing->to, 1);
    for (std::size_t i = 0; i + 1 < found.size(); ++i) {
        // Near 1.1 the heights differ by about 0.55 d^2 at a distance d in x, which stays within
        // eps = 1e-6 up to d of about 1.35e-3. The tolerance is set just above that.
        EXPECT_NEAR(found[i]->s, 1.1, 1.5e-3);
        EXPECT_NEAR(found[i]->t, 1.1, 1.5e-3);
        EXPECT_LE(found[i]->dist, hdr.eps);
    }
}

// The step between the x axis A(s) = (s, 0) and the parabola B(t) = (t, (t - 0.3)^2 + h): their
// heights never meet, so both move to the abscissa of least difference, 0.3.
TEST_F(agPlyPlyTest, TheThirdOrderStepMovesNearlyParallelCurvesToTheirClosestPlace)
{
    for (double h : {1e-4, 1e-7}) {
        SCOPED_TRACE(h);
        const double s = 0.28, t = 0.28;
        double PA[3] = {s, 0, 0}, A1[3] = {1, 0, 0}, A2[3] = {}, A3[3] = {};
        // Value and first three derivatives at t = 0.28: the slope is -0.04 and the second
        // derivative 2, so the least difference lies 0.02 ahead whatever h is.
        double PB[3] = {t, (t - 0.3) * (t - 0.3) + h, 0}, B1[3] = {1, 2 * (t - 0.3), 0}, B2[3] = {0, 2, 0}, B3[3] = {};
        ag_cpoint la[4], lb[4];
        ag_set_cp3(&la[0], &la[1], &la[2], &la[3], PA, A1, A2, A3);
        ag_set_cp3(&lb[0], &lb[1], &lb[2], &lb[3], PB, B1, B2, B3);
        double ds = 0.0, dt = 0.0;
        int err = 0;
        ag_md_inc_cxc(la, lb, 2, 3, -1.0, 1.0, &ds, &dt, &err);
        EXPECT_EQ(err, 0);
        EXPECT_NEAR(s + ds, 0.3, 2e-4);
        EXPECT_NEAR(t + dt, 0.3, 2e-4);
        // A tangent that cannot be normalised.
        double zero[3] = {};
        // la[1] holds A's first derivative. The array is set up afresh on each pass, so the zero
        // tangent does not reach the next h.
        la[1].P = zero;
        ag_md_inc_cxc(la, lb, 2, 3, -1.0, 1.0, &ds, &dt, &err);
        EXPECT_EQ(err, 1);
    }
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
    // Only the component along the normal matters, so the 7 in x has no effect. The plane y = 0 is
    // met at u = 0, 0.5 and 1, that is t = 1, 1.5 and 2, both span ends included.
    ASSERT_EQ(ag_x_pow_ipl(pow, Z0, Ny, t), 3);
    EXPECT_NEAR(t[0], 1.0, 1e-12);
    EXPECT_NEAR(t[1], 1.5, 1e-12);
    EXPECT_NEAR(t[2], 2.0, 1e-12);
    const double O[3] = {-1, 0, 0};
    // The span's points have x from 0 to 3, all in front of x = -1, so the answer is 1. The plane
    // x = 1.5 in the next check has points on both sides and gives 0.
    EXPECT_EQ(ag_q_bs_pl(O, N, A, -1), 1);
    EXPECT_EQ(ag_q_bs_pl(P, N, A, 1), 0);
    const double Z[3] = {0, 0, 0};
    EXPECT_EQ(ag_q_bs_pl(Z, N, A, 0), 0);   // the first point lies on the plane
    EXPECT_EQ(ag_q_bs_pl(Z, N, A, -1), 1);  // not when it is left out
    // This record is not in hdr, so the lent span must be taken out here before ag_db_ply; hBez is
    // cleared too, as it may be the same span.
    ply->Bez = nullptr;
    ply->hBez = nullptr;
    ag_db_ply(&ply);
}

} // namespace
