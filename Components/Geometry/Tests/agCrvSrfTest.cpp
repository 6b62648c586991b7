/*
 * Runs the curve and surface intersection on shapes whose meetings are known, from a formula or
 * from a dense search for sign changes. A header carries the curve, the surface and eps in, and a
 * ring of records out: parameter, surface parameters, distance, and codes for the side the curve
 * comes from and goes to. The same driver is tried on recognised surfaces, on equal ones declared
 * general and therefore subdivided, and with failing allocations or an abort hook. There is one
 * header per fixture, so its records must be freed before it is filled again.
 */
#include "Intersection/agCrvSrf.h"

#include "Intersection/agPlyBiply.h"
#include "agCurveObjects.h"
#include "agBox.h"
#include "agKernel.h"
#include "agSurfaceFixture.h"
#include "agSplineEval.h"
#include "agTestStream.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
#include "agTestCrvSrf.h"
#include "agTestRevolve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The abort hook is a plain function without arguments, so its answer has to live outside the
// fixture.
int agCrvSrfAbortAnswer = 0;
int agCrvSrfAbort() { return agCrvSrfAbortAnswer; }

// The reference of the random tests: where h (a signed distance along the curve, t in [0, 1])
// changes sign among 4000 samples, each crossing bisected in long double, with the sign before it.
void agCrvSrfCrossings(const std::function<long double(long double)>& h, std::vector<double>& roots,
                       std::vector<int>& sides)
{
    // The step is 1 / 4000 = 0.00025. Two crossings inside one step cancel and are not seen, so
    // the reference suits curves whose meetings lie further apart.
    const int samples = 4000;
    long double previous = h(0.0L);
    for (int k = 1; k <= samples; ++k) {
        const long double t = static_cast<long double>(k) / samples;
        const long double value = h(t);
        // NaN marks a place where h is undefined. It must be excluded by name, because NaN < 0 is
        // false and would pass for a positive value. Samples of exactly zero take no part either.
        if (!std::isnan(static_cast<double>(previous)) && !std::isnan(static_cast<double>(value)) &&
            (previous < 0) != (value < 0) && previous != 0 && value != 0) {
            long double a = static_cast<long double>(k - 1) / samples, b = t;
            for (int step = 0; step < 64; ++step) {
                const long double x = 0.5L * (a + b);
                // The half whose start still has the old sign is dropped, so the crossing stays
                // between a and b. After 64 halvings the interval is far below the 1e-9 that the
                // tests ask for.
                if ((h(x) < 0) == (previous < 0))
                    a = x;
                else
                    b = x;
            }
            roots.push_back(static_cast<double>(0.5L * (a + b)));
            // The sign before the crossing is stored in the form of the record's from code; the
            // sign after it is the opposite.
            sides.push_back(previous > 0 ? 1 : -1);
        }
        previous = value;
    }
}

// Owns the curves and the one header of a test, and turns the record ring into a vector that can
// be indexed.
class agCrvSrfTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        // This catches records left by a test that stopped at an assertion or did not free its
        // last result.
        ag_db_csxdl_eps(&m_hdr.csxd0);
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        // The hook is global, so it is taken out here to keep it from stopping the tests that
        // follow.
        ag_check_abort_func = nullptr;
        agSurfaceFixture::TearDown();
    }
    ag_curve* keepCurve(ag_curve* c)
    {
        EXPECT_NE(c, nullptr);
        m_curves.push_back(c);
        return c;
    }
    AG_XCS_HEADER& header(ag_curve* crv, ag_surface* srf, double eps)
    {
        // The record pointer starts as null and an earlier ring is not freed. The reference
        // returned is always to m_hdr, so references from earlier calls in the same test show the
        // new contents.
        m_hdr = AG_XCS_HEADER{AG_XCS_HEADER_ID, eps, reinterpret_cast<ag_ob*>(crv), reinterpret_cast<ag_ob*>(srf),
                              nullptr};
        return m_hdr;
    }
    static std::vector<ag_csxd*> records(const AG_XCS_HEADER& hdr)
    {
        std::vector<ag_csxd*> all;
        if (ag_csxd* r = hdr.csxd0) {
            // The records form a closed ring, so the walk ends on coming back to the first one,
            // not on null. The pointers are valid only until the ring is freed.
            do {
                all.push_back(r);
                r = r->next;
            } while (r != hdr.csxd0);
        }
        return all;
    }
    // Runs the driver on crv against the cubic graph srf (g = 10 v f(u)) and compares its records
    // with the reference crossings: where h(t) = z(t) - g(x(t), y(t)) changes sign, from the side h
    // had before; a curve off the graph's domain meets nothing there. Answers the crossings' count.
    int graphMeetingsMatchTheReference(ag_curve* crv, ag_surface* srf)
    {
        // The reference passes t in [0, 1] straight to the first spline, so crv must be a single
        // spline with that domain.
        ag_spline* bs = crv->bs0;
        auto h = [bs](long double t) {
            double X[3];
            ag_eval_bs_0(static_cast<double>(t), bs, X);
            const long double x = X[0], y = X[1];
            // The surface covers only the unit square in x and y. NaN outside it keeps the
            // formula, which goes on beyond the edge, from adding meetings that the surface does
            // not have.
            if (x < 0 || x > 1 || y < 0 || y > 1)
                return static_cast<long double>(NAN);
            return X[2] - 10.0L * y * (x - 0.23L) * (x - 0.52L) * (x - 0.81L);
        };
        std::vector<double> roots;
        std::vector<int> sides;
        agCrvSrfCrossings(h, roots, sides);
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, 0);
        const std::vector<ag_csxd*> all = records(hdr);
        // A wrong count is reported without stopping, so the loop below is bounded by both sizes.
        EXPECT_EQ(all.size(), roots.size());
        for (std::size_t i = 0; i < roots.size() && i < all.size(); ++i) {
            EXPECT_NEAR(all[i]->t, roots[i], 1e-9);
            EXPECT_EQ(all[i]->from, sides[i]);
            // These are plain crossings: the curve leaves on the side opposite to the one it came
            // from. On this graph the codes have the sign of h, positive above the surface.
            EXPECT_EQ(all[i]->to, -sides[i]);
        }
        ag_db_csxdl_eps(&m_hdr.csxd0);
        return static_cast<int>(roots.size());
    }
    AG_XCS_HEADER m_hdr{};
    std::vector<ag_curve*> m_curves;
};

TEST_F(agCrvSrfTest, TheCubicGraphMeetsTheBicubicGraphAtTheCubicsZeros)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    ag_curve* crv = keepCurve(agTestCubicGraphCurve());
    AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
    int status = -1;
    ag_x_crv_srf_eps(&hdr, &status);
    EXPECT_EQ(status, AG_XCS_OK);
    const std::vector<ag_csxd*> all = records(hdr);
    ASSERT_EQ(all.size(), 3u);
    const double zeros[3] = {0.23, 0.52, 0.81};
    // The cubic is negative before 0.23, positive up to 0.52, negative up to 0.81 and positive
    // after, so the side changes at each zero and the codes alternate.
    const int codes[3][2] = {{1, -1}, {-1, 1}, {1, -1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(all[i]->t, zeros[i], 1e-7);
        EXPECT_NEAR(all[i]->uv[0], zeros[i], 1e-7);
        EXPECT_NEAR(all[i]->uv[1], 0.45, 1e-7);
        EXPECT_LE(all[i]->dist, hdr.eps);
        EXPECT_EQ(all[i]->from, codes[i][0]);
        EXPECT_EQ(all[i]->to, codes[i][1]);
    }
}

TEST_F(agCrvSrfTest, ASegmentThroughAPlaneDeclaredGeneral)
{
    ag_surface* plane = keep(agTestBicubicPlane());
    const double A[3] = {0, 0, -1}, B[3] = {0, 0, 1};
    ag_curve* crv = keepCurve(agTestSegmentCurve(A, B));
    // With eps 0 the crossing must still be found: a true crossing does not depend on the
    // tolerance.
    for (const double eps : {1e-6, 0.0}) {
        SCOPED_TRACE(eps);
        AG_XCS_HEADER& hdr = header(crv, plane, eps);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        const std::vector<ag_csxd*> all = records(hdr);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_NEAR(all[0]->t, 0.5, 1e-6);
        // The plane spans [-1, 1] in x and y, so the origin lies at u = v = (0 + 1) / 2 = 0.5.
        EXPECT_NEAR(all[0]->uv[0], 0.5, 1e-6);
        EXPECT_NEAR(all[0]->uv[1], 0.5, 1e-6);
        EXPECT_EQ(all[0]->from, -1);
        EXPECT_EQ(all[0]->to, 1);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCrvSrfTest, AFailedAllocationAnywhereLeavesNothingBehind)
{
    // Every early return frees what it holds (LSan watches); the records merged before stay.
    ag_surface* srf = keep(agTestCubicGraphSurface(2));
    ag_curve* crv = keepCurve(agTestCubicGraphCurve(3));
    int total = 0;
    {
        // A first run without failures counts the allocations. The block ends this allocator's
        // life before the loop creates its own.
        agTestCountingAllocator counting;
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = 0;
        ag_x_crv_srf_eps(&hdr, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(records(hdr).size(), 3u);
        ag_db_csxdl_eps(&m_hdr.csxd0);
        total = counting.allocations();
    }
    ASSERT_GT(total, 0);
    int failures = 0;
    // The stride keeps the loop to about 800 runs at most: a total of 500 tries each allocation,
    // and 2400 gives a stride of 4 and 600 runs.
    for (int k = 0; k < total; k += 1 + total / 800) {
        agTestCountingAllocator counting;
        counting.failAfter(k);
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = 0;
        ag_x_crv_srf_eps(&hdr, &status);
        failures += status != 0 ? 1 : 0;
        if (status == 0) { // a failure is never reported as a success with meetings lost
            EXPECT_EQ(records(hdr).size(), 3u) << k;
        }
        // A failed run may keep part of the result, but not more records than there are meetings.
        EXPECT_LE(records(hdr).size(), 3u);
        counting.failAfter(-1);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
    // Without at least one failing run, the loop would have proved nothing about failures.
    EXPECT_GT(failures, 0);
}

TEST_F(agCrvSrfTest, RandomCubicsAgainstTheFiveAnalyticKindsMatchAReference)
{
    using namespace agTestRevolve;
    // One analytic surface together with its own measure of distance, so that a single loop can
    // test all five.
    struct Kind {
        const char* name;
        ag_surface* srf;
        double lo[3], hi[3];                              // where the control points are drawn
        std::function<long double(const double*)> distance; // signed, closed form
    };
    ag_surface* plane = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}));
    plane->stype = 1;
    ag_surface* sphere = keep(revolve(sphereProfile(3), 2, kHalfCircle, 4));
    sphere->polev = 3;
    // The distance from the z axis, about which the four round surfaces are turned.
    auto radius = [](const double* X) { return std::sqrt(static_cast<long double>(X[0]) * X[0] + static_cast<long double>(X[1]) * X[1]); };
    // The distances describe unbounded surfaces. A cubic stays within the box of its control
    // points, so the boxes for plane, cylinder and cone lie inside the real extent: z from 0.3 to
    // 2.7 on a cylinder from 0 to 3. Sphere and torus are closed and may be overshot. The cone's
    // radius is 1 + z, and the division by sqrt(2) turns the horizontal gap into the perpendicular
    // one.
    const Kind kinds[] = {
        {"plane", plane, {-0.95, -0.95, -1.0}, {0.95, 0.95, 1.0}, [](const double* X) { return static_cast<long double>(X[2]); }},
        {"cylinder", keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, 2)), {-3, -3, 0.3}, {3, 3, 2.7},
         [radius](const double* X) { return radius(X) - 2.0L; }},
        {"cone", keep(revolve({{1, 0, 1}, {3, 2, 1}}, 1, kLine, 3)), {-3.5, -3.5, 0.2}, {3.5, 3.5, 1.8},
         [radius](const double* X) { return (radius(X) - 1.0L - X[2]) / std::sqrt(2.0L); }},
        {"sphere", sphere, {-4, -4, -4}, {4, 4, 4},
         [radius](const double* X) { return std::sqrt(radius(X) * radius(X) + static_cast<long double>(X[2]) * X[2]) - 3.0L; }},
        {"torus", keep(revolve(torusProfile(5, 1.5), 2, UnitCircle(4).knots, 5)), {-7, -7, -2}, {7, 7, 2},
         [radius](const double* X) {
             // First the offset from the centre circle of radius 5, then the distance from the
             // tube of radius 1.5. The point (6.5, 0, 0) gives a = 1.5 and so 0.
             const long double a = radius(X) - 5.0L;
             return std::sqrt(a * a + static_cast<long double>(X[2]) * X[2]) - 1.5L;
         }},
    };
    // The fixed seed repeats the curves from run to run. One generator serves all kinds in turn,
    // so a kind added or moved changes the curves of those after it.
    std::mt19937 random(1106);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_NE(kind.srf, nullptr);
        // The type must be the one already stored, otherwise the test would not be exercising the
        // analytic kind it names.
        ASSERT_EQ(ag_get_srf_type(kind.srf), kind.srf->stype);
        // Which way the surface's normal points against the distance's growth, at a middle point.
        double dom[4], P[3], N[3];
        ASSERT_GE(ag_domain(ob(kind.srf), dom), 0);
        ASSERT_GE(ag_eval_srf_0_n(0.37 * dom[0] + 0.63 * dom[2], 0.41 * dom[1] + 0.59 * dom[3], kind.srf, P, N), 0);
        const double h = 1e-4;
        const double Pp[3] = {P[0] + h * N[0], P[1] + h * N[1], P[2] + h * N[2]};
        // The codes refer to the surface normal, the reference to the growing distance. A small
        // step along the normal shows whether they agree; if not, the reference signs are turned
        // round below.
        const int orientation = kind.distance(Pp) > kind.distance(P) ? 1 : -1;
        int meetings = 0;
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(trial);
            const int spans = 1 + trial % 3;
            std::vector<double> Q;
            // A cubic of s single spans has s + 3 control points, so the trials use 4, 5 and 6 in
            // turn.
            for (int i = 0; i < spans + 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Q.push_back(std::uniform_real_distribution<double>(kind.lo[j], kind.hi[j])(random));
            ag_curve* crv = keepCurve(agTestCubicCurve(spans, Q.data()));
            ag_spline* bs = crv->bs0;
            std::vector<double> roots;
            std::vector<int> sides;
            agCrvSrfCrossings(
                [&](long double t) {
                    double X[3];
                    ag_eval_bs_0(static_cast<double>(t), bs, X);
                    return kind.distance(X);
                },
                roots, sides);
            AG_XCS_HEADER& hdr = header(crv, kind.srf, 1e-6);
            int status = -1;
            ag_x_crv_srf_eps(&hdr, &status);
            EXPECT_EQ(status, 0);
            const std::vector<ag_csxd*> all = records(hdr);
            // The loop below indexes both vectors by the same i, so a different count has to end
            // the test here.
            ASSERT_EQ(all.size(), roots.size());
            for (std::size_t i = 0; i < roots.size(); ++i) {
                EXPECT_NEAR(all[i]->t, roots[i], 1e-9);
                EXPECT_EQ(all[i]->from, orientation * sides[i]);
                EXPECT_EQ(all[i]->to, -orientation * sides[i]);
            }
            meetings += static_cast<int>(roots.size());
            ag_db_csxdl_eps(&m_hdr.csxd0);
        }
        // A random set that hardly meets the surface would pass without testing much, hence the
        // lower limit.
        EXPECT_GT(meetings, 4);
    }
}

TEST_F(agCrvSrfTest, ASphereOfDoubleKnotsSubdividedMeetsTheCurveWhereTheClosedFormDoes)
{
    // The NURBS sphere's knots stand twice (0, 0, 1, 1, ..): a patch-tree leaf can start on the
    // first node of such a knot, whose patch has no length. Declared general, it is subdivided.
    using namespace agTestRevolve;
    ag_surface* recognised = keep(revolve(sphereProfile(1.0), 2, kHalfCircle, 4));
    recognised->polev = 3;
    ag_surface* general = keep(revolve(sphereProfile(1.0), 2, kHalfCircle, 4));
    // Clearing the type makes the driver treat the same shape as a general surface, so both
    // results come from one geometry by two methods.
    general->stype = 0;
    std::vector<double> P;
    // 23 points for 20 spans: a shallow wave in z running from x = -1.5 to 1.5, through the sphere
    // and out again.
    for (int i = 0; i < 23; ++i)
        P.insert(P.end(), {-1.5 + 3.0 * i / 22.0, 0.2, 0.3 * std::sin(0.8 * i)});
    ag_curve* crv = keepCurve(agTestCubicCurve(20, P.data()));
    // The records are copied by value because each ring is freed before the comparison. Links
    // inside the copies are then stale, and only the values are read.
    std::vector<ag_csxd> found[2];
    int n = 0;
    for (ag_surface* sphere : {recognised, general}) {
        SCOPED_TRACE(n);
        AG_XCS_HEADER& hdr = header(crv, sphere, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        for (const ag_csxd* r : records(hdr))
            found[n].push_back(*r);
        ag_db_csxdl_eps(&m_hdr.csxd0);
        ++n;
    }
    // One meeting on the way into the sphere and one on the way out. The exact count also guards
    // the indexing below.
    ASSERT_EQ(found[0].size(), 2u);
    ASSERT_EQ(found[1].size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(found[1][i].t, found[0][i].t, 1e-9);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(found[1][i].C[j], found[0][i].C[j], 1e-8);
        EXPECT_EQ(found[1][i].from, found[0][i].from);
        EXPECT_EQ(found[1][i].to, found[0][i].to);
    }
}

TEST_F(agCrvSrfTest, ATorusSubdividedMeetsTheCurveWhereTheClosedFormDoes)
{
    // A rational surface of double knots in both directions, declared general, against the wave.
    using namespace agTestRevolve;
    ag_surface* recognised = keep(revolve(torusProfile(1.0, 0.3), 2, UnitCircle(4).knots, 5));
    ag_surface* general = keep(revolve(torusProfile(1.0, 0.3), 2, UnitCircle(4).knots, 5));
    general->stype = 0;
    std::vector<double> P;
    for (int i = 0; i < 23; ++i)
        P.insert(P.end(), {-1.5 + 3.0 * i / 22.0, 0.2, 0.3 * std::sin(0.8 * i)});
    ag_curve* crv = keepCurve(agTestCubicCurve(20, P.data()));
    std::vector<ag_csxd> found[2];
    int n = 0;
    for (ag_surface* torus : {recognised, general}) {
        SCOPED_TRACE(n);
        AG_XCS_HEADER& hdr = header(crv, torus, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        for (const ag_csxd* r : records(hdr))
            found[n].push_back(*r);
        ag_db_csxdl_eps(&m_hdr.csxd0);
        ++n;
    }
    // The wave passes through the tube on both sides of the hole, entering and leaving each time,
    // which makes four meetings.
    ASSERT_EQ(found[0].size(), 4u);
    ASSERT_EQ(found[1].size(), found[0].size());
    for (std::size_t i = 0; i < found[0].size(); ++i) {
        EXPECT_NEAR(found[1][i].t, found[0][i].t, 1e-9);
        EXPECT_EQ(found[1][i].from, found[0][i].from);
        EXPECT_EQ(found[1][i].to, found[0][i].to);
    }
}

TEST_F(agCrvSrfTest, ThroughAPoleOfASphereSubdividedIsOneRecordWithTheClosedFormsCodes)
{
    // The end samples' feet stay on the near side of a pole: beyond it the polynomial folds back
    // and its normal is turned round (the code after the north pole came out as inside).
    using namespace agTestRevolve;
    ag_surface* general = keep(revolve(sphereProfile(1.0), 2, kHalfCircle, 4));
    general->polev = 3;
    // The pole setting stays while the type is cleared, so the subdivision runs but still knows of
    // the poles.
    general->stype = 0;
    ag_surface* recognised = keep(revolve(sphereProfile(1.0), 2, kHalfCircle, 4));
    recognised->polev = 3;
    double dom[4];
    ASSERT_GE(ag_domain(ob(general), dom), 0);
    struct Case {
        const char* name;
        double A[3], B[3];
        double v;
    };
    // Both segments have a pole as their midpoint: (0.1, 0.05, 0) and (-0.1, -0.05, 2) average to
    // (0, 0, 1). The meeting is therefore at t = 0.5, with v at an end of its range.
    const Case cases[] = {{"north pole, outwards", {0.1, 0.05, 0.0}, {-0.1, -0.05, 2.0}, dom[3]},
                          {"south pole, inwards", {0.2, -0.1, -2.0}, {-0.2, 0.1, 0.0}, dom[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_curve* crv = keepCurve(agTestSegmentCurve(c.A, c.B));
        int codes[2][2] = {};
        int n = 0;
        for (ag_surface* sphere : {recognised, general}) {
            AG_XCS_HEADER& hdr = header(crv, sphere, 1e-6);
            int status = -1;
            ag_x_crv_srf_eps(&hdr, &status);
            EXPECT_EQ(status, AG_XCS_OK);
            const std::vector<ag_csxd*> all = records(hdr);
            // Many patches meet at a pole, yet their findings must be merged into a single record.
            ASSERT_EQ(all.size(), 1u);
            EXPECT_NEAR(all[0]->t, 0.5, 1e-9);
            codes[n][0] = all[0]->from;
            codes[n][1] = all[0]->to;
            if (sphere == general) {
                // At a pole every u gives the same point, so u is not determined by the geometry;
                // the subdivision is expected to answer the middle of the range.
                EXPECT_DOUBLE_EQ(all[0]->uv[0], 0.5 * (dom[0] + dom[2]));
                EXPECT_DOUBLE_EQ(all[0]->uv[1], c.v);
            }
            ag_db_csxdl_eps(&m_hdr.csxd0);
            ++n;
        }
        EXPECT_EQ(codes[1][0], codes[0][0]);
        EXPECT_EQ(codes[1][1], codes[0][1]);
        // Agreement alone would also hold for two equal mistakes such as a touch, so the codes
        // must differ in sign as well: the curve passes through.
        EXPECT_EQ(codes[1][0], -codes[1][1]);
    }
}

TEST_F(agCrvSrfTest, ACurveTouchingTheGraphIsOneTouchingRecord)
{
    // z = 4.5 f(t) + c (t - 0.6)^2 on y = 0.45 lies c (t - 0.6)^2 above the graph: it touches at
    // t = 0.6 (c > 0 above on both sides, c < 0 below).
    ag_surface* srf = keep(agTestCubicGraphSurface());
    // The coefficients of (t - 0.23)(t - 0.52)(t - 0.81) by rising power, about -0.0969, 0.7271,
    // -1.56 and 1.
    const double f[4] = {-0.23 * 0.52 * 0.81, 0.23 * 0.52 + 0.23 * 0.81 + 0.52 * 0.81, -(0.23 + 0.52 + 0.81), 1.0};
    const double X[4] = {0, 1, 0, 0}, Y[4] = {0.45, 0, 0, 0};
    for (const double c : {2.0, -2.0}) {
        SCOPED_TRACE(c);
        // The square c (t - 0.6)^2 = 0.36 c - 1.2 c t + c t^2 is added power by power to 4.5 f,
        // the graph's height at y = 0.45.
        const double Z[4] = {4.5 * f[0] + c * 0.36, 4.5 * f[1] - c * 1.2, 4.5 * f[2] + c, 4.5 * f[3]};
        ag_curve* crv = keepCurve(agTestCubicPolyCurve(20, X, Y, Z));
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        const std::vector<ag_csxd*> all = records(hdr);
        // The distance has a double zero here, and it must not come out as two crossings close
        // together.
        ASSERT_EQ(all.size(), 1u);
        EXPECT_NEAR(all[0]->t, 0.6, 1e-6);
        EXPECT_NEAR(all[0]->uv[0], 0.6, 1e-6);
        EXPECT_NEAR(all[0]->uv[1], 0.45, 1e-9);
        EXPECT_EQ(all[0]->parallel, 1);
        const int side = c > 0 ? 1 : -1;
        // A touch does not change sides, so both codes are equal. This separates it from a
        // crossing, whose codes are opposite.
        EXPECT_EQ(all[0]->from, side);
        EXPECT_EQ(all[0]->to, side);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCrvSrfTest, ACurveLyingInTheSurfaceIsOnItAllAlong)
{
    // (t, y, 10 y f(t)) lies in the graph: along a knot line between two rows of patches (y = 0.5)
    // and inside a row (y = 0.45). Every record lies on the surface, every code between two records
    // is 0 and the curve's ends are -2 (the thinning of the callers drops the inner records).
    ag_surface* srf = keep(agTestCubicGraphSurface());
    for (const double y : {0.5, 0.45}) {
        SCOPED_TRACE(y);
        // The factor 10 y gives the curve exactly the graph's height at this y: 5 f(t) for y = 0.5
        // and 4.5 f(t) for y = 0.45.
        ag_curve* crv = keepCurve(agTestCubicGraphCurve(20, y, 10.0 * y));
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        const std::vector<ag_csxd*> all = records(hdr);
        // How many records the overlap is cut into is left open; only the two at the curve's ends
        // are required.
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all.front()->t, 0.0);
        EXPECT_EQ(all.back()->t, 1.0);
        EXPECT_EQ(all.front()->from, -2);
        EXPECT_EQ(all.back()->to, -2);
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_LE(all[i]->dist, hdr.eps);
            EXPECT_NEAR(all[i]->uv[1], y, 1e-6);
            EXPECT_EQ(all[i]->parallel, 1);
            if (i + 1 < all.size()) {
                // The parameters must rise strictly, so a place found from two neighbouring
                // patches may not appear twice.
                EXPECT_LT(all[i]->t, all[i + 1]->t);
                EXPECT_EQ(all[i]->to, 0);
                EXPECT_EQ(all[i + 1]->from, 0);
            }
        }
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
}

TEST_F(agCrvSrfTest, TheClosedFormsAndTheSubdivisionAgreeOnAPlane)
{
    // The same plane z = 0 over [-1, 1]^2: bilinear and recognised (the closed forms), and as a
    // bicubic declared general (the subdivision).
    ag_surface* bilinear = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}));
    bilinear->stype = 1;
    ag_surface* general = keep(agTestBicubicPlane());
    // The segment's midpoint is (0.05, 0.05, 0), so t = 0.5 and u = v = (0.05 + 1) / 2 = 0.525.
    const double A[3] = {0.2, -0.3, -1}, B[3] = {-0.1, 0.4, 1};
    ag_curve* crv = keepCurve(agTestSegmentCurve(A, B));
    double t[2], uv[2][2];
    int n = 0;
    for (ag_surface* plane : {bilinear, general}) {
        SCOPED_TRACE(n);
        AG_XCS_HEADER& hdr = header(crv, plane, 1e-6);
        int status = -1;
        ag_x_crv_srf_eps(&hdr, &status);
        EXPECT_EQ(status, AG_XCS_OK);
        const std::vector<ag_csxd*> all = records(hdr);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->from, -1);
        EXPECT_EQ(all[0]->to, 1);
        t[n] = all[0]->t;
        uv[n][0] = all[0]->uv[0];
        uv[n][1] = all[0]->uv[1];
        ++n;
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
    EXPECT_NEAR(t[0], 0.5, 1e-12);
    // The closed form is held to 1e-12, the subdivision only to 1e-6, which is the eps it was
    // given.
    EXPECT_NEAR(t[1], t[0], 1e-6);
    EXPECT_NEAR(uv[0][0], 0.525, 1e-12);
    EXPECT_NEAR(uv[0][1], 0.525, 1e-12);
    EXPECT_NEAR(uv[1][0], uv[0][0], 1e-6);
    EXPECT_NEAR(uv[1][1], uv[0][1], 1e-6);
}

TEST_F(agCrvSrfTest, AnAnalyticSurfaceNoSplineComesNearGoesTheGeneralWay)
{
    // Two splines either side of a recognised plane: the curve's box overlaps the plane's, neither
    // spline's does, so the general path runs and finds nothing.
    ag_surface* bilinear = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}));
    bilinear->stype = 1;
    const double knots[2] = {0.0, 1.0};
    // The first spline stays at z = 0.5 above the plane. The second drops from 0.5 to -0.5 at x =
    // 0.5 and would hit the plane there, until it is moved to x = 2.5.
    const double left[6] = {-0.5, -0.5, 0.5, 0.5, 0.5, 0.5}, right[6] = {0.5, 0.5, 0.5, 0.5, 0.5, -0.5};
    int error = 0;
    ag_spline* a = ag_bs_array(1, 1, knots, 0, left, 3, 0, &error);
    ag_spline* b = ag_bs_array(1, 1, knots, 0, right, 3, 0, &error);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The second goes down to z = -0.5 but only beside the plane's box in x: moved off in x.
    for (ag_cnode* node = b->node0; node; node = node->next)
        if (node->Pw)
            node->Pw[0] += 2.0;
    // The control points were changed directly, so a box stored for the old position must not be
    // used.
    ag_box_invalidate(b->box);
    // The two splines are closed into a ring by hand, since a curve holds its splines that way;
    // the count of 2 below confirms that both were taken.
    a->next = a->prev = b;
    b->next = b->prev = a;
    ag_curve* crv = keepCurve(ag_crv_bs(a));
    ASSERT_EQ(crv->nbs, 2);
    AG_XCS_HEADER& hdr = header(crv, bilinear, 1e-6);
    // The trees start as null, so finding them set afterwards shows that the general path was
    // taken, which an empty result alone would not.
    ag_scv_tr* ct = nullptr;
    ag_spa_tr* st = nullptr;
    int status = -1;
    ag_x_crv_srf_dat(&hdr, &status, &ct, &st);
    EXPECT_EQ(status, AG_XCS_OK);
    EXPECT_EQ(hdr.csxd0, nullptr);
    // The general path ran: it handed its trees out.
    ASSERT_NE(ct, nullptr);
    ASSERT_NE(st, nullptr);
    // The trees now belong to the caller. Their use counts are cleared first, and then they are
    // deleted.
    ct->refs = 0;
    ag_scv_tr_del(ct, 3);
    st->use = 0;
    ag_spa_tr_del(st);
}

TEST_F(agCrvSrfTest, NothingToIntersect)
{
    ag_surface* plane = keep(agTestBicubicPlane());
    struct Case {
        const char* name;
        double A[3], B[3];
    };
    // The first misses the box only along its segment (its box overlaps the surface's).
    const Case cases[] = {{"segment beside the box", {-2.0, 0.5, 1.0}, {2.0, 3.0, -1.0}},
                          {"segment above", {0.0, 0.0, 1.0}, {0.5, 0.5, 2.0}},
                          {"segment within eps above, none at eps 0", {-0.5, 0.0, 3e-6}, {0.5, 0.0, 3e-6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_curve* crv = keepCurve(agTestSegmentCurve(c.A, c.B));
        AG_XCS_HEADER& hdr = header(crv, plane, 0.0);
        ag_scv_tr* ct = nullptr;
        ag_spa_tr* st = nullptr;
        int status = -1;
        ag_x_crv_srf_dat(&hdr, &status, &ct, &st);
        EXPECT_EQ(status, AG_XCS_OK);
        EXPECT_EQ(hdr.csxd0, nullptr);
        // How far the work gets differs from case to case, so either tree may still be null here.
        if (ct) {
            ct->refs = 0;
            ag_scv_tr_del(ct, 3);
        }
        if (st) {
            st->use = 0;
            ag_spa_tr_del(st);
        }
    }
    // A null curve or surface: nothing, status 0.
    AG_XCS_HEADER& hdr = header(nullptr, plane, 1e-6);
    int status = -1;
    ag_x_crv_srf_eps(&hdr, &status);
    EXPECT_EQ(status, 0);
    // A missing header counts as nothing to do as well, and the status is still written.
    ag_x_crv_srf_eps(nullptr, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(agCrvSrfTest, TreesHandedOutServeTheNextCall)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    ag_curve* crv = keepCurve(agTestCubicGraphCurve());
    // Declared outside the loop on purpose: the first round fills both pointers and the second
    // passes the same trees back in.
    ag_scv_tr* ct = nullptr;
    ag_spa_tr* st = nullptr;
    std::vector<double> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
        int status = -1;
        ag_x_crv_srf_dat(&hdr, &status, &ct, &st);
        EXPECT_EQ(status, 0);
        ASSERT_NE(ct, nullptr);
        ASSERT_NE(st, nullptr);
        std::vector<double> ts;
        for (const ag_csxd* r : records(hdr))
            ts.push_back(r->t);
        if (round == 0)
            first = ts;
        else
            EXPECT_EQ(ts, first);
        EXPECT_EQ(ts.size(), 3u);
        ag_db_csxdl_eps(&m_hdr.csxd0);
    }
    // The trees stay in use across both rounds, so the counts are cleared only after the last
    // call.
    ct->refs = 0;
    st->use = 0;
    EXPECT_EQ(ag_scv_tr_del(ct, 3), 1);
    ag_spa_tr_del(st);
}

TEST_F(agCrvSrfTest, AStopOfTheAbortHookKeepsTheRecordsMerged)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    ag_curve* crv = keepCurve(agTestCubicGraphCurve());
    // Count the pair steps of the whole work, then let the hook stop it at its last step.
    AG_XCS_HEADER& hdr = header(crv, srf, 1e-6);
    int status = 0;
    // This run has no hook and goes to the end. The counter starts at 1, so the steps taken are
    // its final value less 1.
    ag__set_x_pbx_steps(1);
    ag_x_crv_srf_eps(&hdr, &status);
    const std::uint64_t steps = ag__x_pbx_steps() - 1;
    ASSERT_GT(steps, 0u);
    ag_db_csxdl_eps(&m_hdr.csxd0);
    ag_check_abort_func = &agCrvSrfAbort;
    agCrvSrfAbortAnswer = 1;
    // The counter is set so that the last step lands on a multiple of AG_XPB_ABORT_EVERY, where
    // the hook is asked. With 300 steps and an interval of 1000 it would start at 9700 and reach
    // 10000 on step 300.
    ag__set_x_pbx_steps(10 * AG_XPB_ABORT_EVERY - steps);
    AG_XCS_HEADER& again = header(crv, srf, 1e-6);
    ag_x_crv_srf_eps(&again, &status);
    EXPECT_EQ(status, AG_XCS_GENERAL_FAILED);
    // The exact value proves that the stop came at the last step and not at an earlier multiple,
    // which also means that the whole work fits in one interval.
    EXPECT_EQ(ag__x_pbx_steps(), 10 * AG_XPB_ABORT_EVERY);
    const std::vector<ag_csxd*> kept = records(again);
    // By the last step at least one meeting has been merged, and an abort must not throw it away.
    // How many of the three are there depends on the order of the work.
    EXPECT_GE(kept.size(), 1u);
    EXPECT_LE(kept.size(), 3u);
    for (const ag_csxd* r : kept) {
        EXPECT_NE(std::abs(r->from), 3);
        EXPECT_NE(std::abs(r->to), 4);
        EXPECT_NE(r->from, 99);
    }
    // The hook asked at the first step: nothing found, the earlier record handed in stays.
    ag_db_csxdl_eps(&m_hdr.csxd0);
    // One below the interval, so the very first step asks the hook and is stopped.
    ag__set_x_pbx_steps(AG_XPB_ABORT_EVERY - 1);
    AG_XCS_HEADER& third = header(crv, srf, 1e-6);
    ag_x_crv_srf_eps(&third, &status);
    EXPECT_EQ(status, AG_XCS_GENERAL_FAILED);
}

TEST_F(agCrvSrfTest, TouchingTheDomainEdgeGivesCodeTwoOnTheSideItLeaves)
{
    // In the plane z = 0 over [-1, 1]^2 (u = (x + 1) / 2, v = (y + 1) / 2) through each edge of the
    // domain at t = 0.5, from the middle outwards and from outside inwards.
    ag_surface* plane = keep(agTestBicubicPlane());
    struct Case {
        // E is the point on the edge and d points outwards from it, one unit long.
        const char* name;
        double E[3], d[3];
    };
    const Case cases[] = {{"u = umin", {-1.0, 0.2, 0.0}, {-1.0, 0.0, 0.0}},
                          {"u = umax", {1.0, -0.3, 0.0}, {1.0, 0.0, 0.0}},
                          {"v = vmin", {0.1, -1.0, 0.0}, {0.0, -1.0, 0.0}},
                          {"v = vmax", {-0.4, 1.0, 0.0}, {0.0, 1.0, 0.0}}};
    for (const Case& c : cases) {
        for (const bool leaving : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (leaving ? " leaving" : " arriving"));
            double inside[3], outside[3];
            for (int j = 0; j < 3; ++j) {
                // The ends lie one unit either side of the edge. For u = umin they are (0, 0.2, 0)
                // and (-2, 0.2, 0), so the edge is met at t = 0.5.
                inside[j] = c.E[j] - c.d[j];
                outside[j] = c.E[j] + c.d[j];
            }
            ag_curve* crv = keepCurve(leaving ? agTestSegmentCurve(inside, outside) : agTestSegmentCurve(outside, inside));
            AG_XCS_HEADER& hdr = header(crv, plane, 1e-6);
            int status = -1;
            ag_x_crv_srf_eps(&hdr, &status);
            EXPECT_EQ(status, 0);
            const std::vector<ag_csxd*> all = records(hdr);
            // The segment lies in the plane, so its inner end gives a record too, besides the one
            // on the edge.
            ASSERT_EQ(all.size(), 2u);
            // Records come in order of t. A leaving curve has its inner end first at t = 0, an
            // arriving one has it last at t = 1.
            const ag_csxd* edge = leaving ? all[1] : all[0];
            const ag_csxd* end = leaving ? all[0] : all[1];
            EXPECT_NEAR(edge->t, 0.5, 1e-9);
            EXPECT_EQ(edge->parallel, 1);
            EXPECT_EQ(end->t, leaving ? 0.0 : 1.0);
            if (leaving) {
                // Code -2 stands at the end of the curve, 0 along the stretch that lies in the
                // surface, and 2 where the curve is beyond the domain.
                EXPECT_EQ(end->from, -2);
                EXPECT_EQ(end->to, 0);
                EXPECT_EQ(edge->from, 0);
                EXPECT_EQ(edge->to, 2);
            } else {
                EXPECT_EQ(edge->from, 2);
                EXPECT_EQ(edge->to, 0);
                EXPECT_EQ(end->from, 0);
                EXPECT_EQ(end->to, -2);
            }
            ag_db_csxdl_eps(&m_hdr.csxd0);
        }
    }
}

TEST_F(agCrvSrfTest, RandomCubicsAgainstTheBicubicGraphMatchAReference)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    std::mt19937 random(110);
    // With x and y of the control points between 0.05 and 0.95, the curve stays inside the unit
    // square and the domain's edge plays no part here.
    std::uniform_real_distribution<double> inside(0.05, 0.95), height(-0.4, 0.4);
    int meetings = 0;
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        const int spans = 1 + trial % 3;
        std::vector<double> P;
        for (int i = 0; i < spans + 3; ++i)
            P.insert(P.end(), {inside(random), inside(random), height(random)});
        ag_curve* crv = keepCurve(agTestCubicCurve(spans, P.data()));
        meetings += graphMeetingsMatchTheReference(crv, srf);
    }
    EXPECT_GT(meetings, 10);
}

TEST_F(agCrvSrfTest, RandomRationalCubicsAgainstTheBicubicGraphMatchAReference)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    std::mt19937 random(1102);
    // Positive weights keep a rational curve within the box of its control points, so these curves
    // stay inside the domain as well.
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    std::uniform_real_distribution<double> inside(0.05, 0.95), height(-0.4, 0.4);
    int meetings = 0;
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        const int spans = 1 + trial % 3;
        std::vector<double> P;
        for (int i = 0; i < spans + 3; ++i)
            P.insert(P.end(), {inside(random), inside(random), height(random), weight(random)});
        // The end knots stand three times: for two spans the list is 0, 0, 0, 0.5, 1, 1, 1.
        std::vector<double> knots = {0.0, 0.0};
        for (int k = 0; k <= spans; ++k)
            knots.push_back(static_cast<double>(k) / spans);
        knots.insert(knots.end(), {1.0, 1.0});
        int error = 0;
        ag_curve* crv = keepCurve(ag_crv_bs(ag_bs_array(3, spans, knots.data(), 0, P.data(), 3, 1, &error)));
        // If the weights were dropped, this would silently repeat the polynomial test, so the
        // spline must be marked rational.
        ASSERT_EQ(crv->bs0->rat, 1);
        meetings += graphMeetingsMatchTheReference(crv, srf);
    }
    EXPECT_GT(meetings, 5);
}

TEST_F(agCrvSrfTest, RandomCubicsLeavingTheGraphsDomainMatchAReference)
{
    ag_surface* srf = keep(agTestCubicGraphSurface());
    std::mt19937 random(1101);
    // The range reaches 0.3 past the unit square on each side, so curves can leave the domain and
    // return. The reference counts only the crossings inside, and the driver must not report the
    // others.
    std::uniform_real_distribution<double> inside(-0.3, 1.3), height(-0.4, 0.4);
    int meetings = 0;
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        const int spans = 1 + trial % 3;
        std::vector<double> P;
        for (int i = 0; i < spans + 3; ++i)
            P.insert(P.end(), {inside(random), inside(random), height(random)});
        ag_curve* crv = keepCurve(agTestCubicCurve(spans, P.data()));
        meetings += graphMeetingsMatchTheReference(crv, srf);
    }
    EXPECT_GT(meetings, 5);
}

} // namespace
