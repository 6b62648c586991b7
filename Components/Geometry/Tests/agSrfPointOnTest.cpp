/*
 * Checks the functions that decide whether a point lies on a conic arc or a surface and which
 * parameters it has there. Points are built from known parameters or plain geometry, handed to the
 * function under test, and the answer is compared with the known one or evaluated back to a point.
 * The arc tests cut a half circle into span records first; the surface tests call the function for
 * one kind directly, then reach the same kinds through the two general entry points. Splines and
 * surfaces are registered with the fixture, while the property record of a surface of revolution
 * is filled and cleared by the test using it.
 */
#include "Projection/agSrfPointOn.h"

#include "agConic.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agVector.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// Adds spline ownership to the surface fixture: whatever goes through keepBs lives until TearDown,
// so span records and splines can be used freely within a test body.
class agSrfPointOnTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        // Bound by reference because ag_db_bs takes the address of the pointer, here the vector's
        // own entry.
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        // The base class teardown comes last, after the splines of this class are released.
        agSurfaceFixture::TearDown();
    }
    ag_spline* keepBs(ag_spline* bs)
    {
        // A non-fatal check: a null spline is reported, but still stored and returned to the
        // caller.
        EXPECT_NE(bs, nullptr);
        m_splines.push_back(bs);
        return bs;
    }
    // The half circle of radius r about the origin in the plane z = 0, from (r, 0, 0) through
    // (0, r, 0) to (-r, 0, 0), and the property records of its non-empty spans.
    std::vector<ag_conic_sp> halfCircle(double r, ag_spline** out = nullptr)
    {
        const double P1[3] = {r, 0, 0}, P2[3] = {0, r, 0}, P3[3] = {-r, 0, 0};
        int error = 0;
        ag_spline* bs = keepBs(ag_bs_carc_3pt(P1, P2, P3, 3, &error));
        std::vector<ag_conic_sp> spans;
        // Walks the knot chain and stops at the first node carrying the end knot's value, so the
        // repeated knots at the end start no span.
        for (ag_cnode* p = bs->node0; p && p->next && p->t != bs->noden->t; p = p->next) {
            // Equal neighbouring knots enclose an empty span, which has no arc to describe.
            if (p->next->t == p->t)
                continue;
            // The query receives only the spline, so the span to describe is chosen by moving the
            // spline's cursor first.
            bs->node = p;
            ag_conic_sp record{};
            EXPECT_EQ(ag_q_sp_pro(bs, &record), AG_CIRCLE);
            spans.push_back(record);
        }
        if (out)
            *out = bs;
        return spans;
    }
    // The unitless residual of the implicit conic equation at X in the span's control triangle.
    static double residual(const ag_conic_sp& r, const double* X)
    {
        double W[3];
        ag_V_AmB(X, r.P1, W, 3);
        // Solves X - P1 = alpha A + beta B from its dot products with A and B. G is the negated
        // determinant ab * ab - aa * bb, which is why both numerators have their signs turned as
        // well.
        const double h = ag_v_dot(W, r.A, 3), k = ag_v_dot(W, r.B, 3), G = r.ab2_aabb;
        const double beta = (r.ab * h - r.aa * k) / G, alpha = (r.ab * k - r.bb * h) / G;
        const double gamma = 1.0 - alpha - beta;
        // On the conic alpha * beta = k * gamma^2. For a quarter circle k is 1/2 and the
        // difference becomes |1 - (d/r)^2| / 2 for a point at distance d from the centre, so it
        // measures the relative, not the absolute, offset.
        return std::abs(alpha * beta - r.k * gamma * gamma);
    }
    std::vector<ag_spline*> m_splines;
};

TEST_F(agSrfPointOnTest, ConicParameterOfPointsOnTheCircleEvaluatesBack)
{
    ag_spline* bs = nullptr;
    const std::vector<ag_conic_sp> spans = halfCircle(3.0, &bs);
    ASSERT_EQ(spans.size(), 2u);
    // A fixed seed gives the same angles in each run, so a failure can be repeated. The range
    // covers both quarter spans.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0.0, M_PI);
    for (int i = 0; i < 300; ++i) {
        const double a = angle(random);
        const double X[3] = {3.0 * std::cos(a), 3.0 * std::sin(a), 0.0};
        double t = -1.0;
        // All spans are passed at once, so the call must also pick the right one; t then has to be
        // a parameter of the whole spline for the evaluation below to return X.
        ASSERT_EQ(ag_pt_on_bs_con(spans.data(), static_cast<int>(spans.size()), X, &t, 1e-9), 1) << a;
        double P[3];
        ASSERT_GE(ag_eval_bs_0(t, bs, P), 0);
        EXPECT_LT(ag_v_dist(P, X, 3), 1e-9) << a;
    }
}

TEST_F(agSrfPointOnTest, ConicEndPointsGiveTheEndKnotsExactly)
{
    const std::vector<ag_conic_sp> spans = halfCircle(2.0);
    for (const ag_conic_sp& r : spans) {
        double t = -1.0;
        // One record is passed at a time because neighbouring spans share an end point: (0, 2, 0)
        // must give t1 of the first span and t0 of the second. The comparison with the knot is
        // exact, without rounding slack.
        ASSERT_EQ(ag_pt_on_bs_con(&r, 1, r.P0, &t, AG_tol_dist), 1);
        EXPECT_EQ(t, r.t0);
        ASSERT_EQ(ag_pt_on_bs_con(&r, 1, r.P2, &t, AG_tol_dist), 1);
        EXPECT_EQ(t, r.t1);
    }
}

// The implicit equation's residual has no units: a point far off a large circle passed, a point
// near a small one failed. The distance decides.
TEST_F(agSrfPointOnTest, ConicTestMeasuresTheDistanceNotTheResidual)
{
    struct Case {
        double radius;
        double offset;
        int expected;
    };
    // With the tolerance 1e-6 used below, an offset of 5e-4 must fail and 5e-7 must pass at either
    // radius. Relative to the radius the order is reversed: 5e-4 / 1000 = 5e-7, but 5e-7 / 0.01 =
    // 5e-5.
    const Case cases[] = {{1000.0, 5e-4, 0}, {0.01, 5e-7, 1}, {1000.0, 5e-7, 1}, {0.01, 5e-4, 0}, {1.0, 0.0, 1}};
    for (const Case& c : cases) {
        const std::vector<ag_conic_sp> spans = halfCircle(c.radius);
        const double a = M_PI / 8.0; // mid-span of the first quarter
        const double X[3] = {(c.radius + c.offset) * std::cos(a), (c.radius + c.offset) * std::sin(a), 0.0};
        // Confirms that this case really tells the two measures apart: the residual is about 5e-7,
        // below the tolerance, while the distance of 5e-4 is far above it.
        if (c.radius == 1000.0 && c.offset == 5e-4) {
            EXPECT_LT(residual(spans[0], X), 1e-6); // the old test would have answered 1
        }
        double t = -1.0;
        EXPECT_EQ(ag_pt_on_bs_con(spans.data(), static_cast<int>(spans.size()), X, &t, 1e-6), c.expected)
            << c.radius << " " << c.offset;
    }
}

TEST_F(agSrfPointOnTest, ConicRejectsPointsOffThePlaneOrBeyondTheArc)
{
    const std::vector<ag_conic_sp> spans = halfCircle(1.0);
    double t = 0.0;
    // Its projection (0, 1, 0) lies on the arc, so only the height of 1e-3 can cause the
    // rejection.
    const double above[3] = {0.0, 1.0, 1e-3};
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, above, &t, 1e-6), 0);
    const double beyond[3] = {0.0, -1.0, 0.0}; // on the circle, not on the half of it
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, beyond, &t, 1e-6), 0);
    // The centre lies in the plane but a full radius away from the arc, and has no preferred
    // direction towards it.
    const double centre[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, centre, &t, 1e-6), 0);
    // With a count of zero there is no span to test, and the answer is plainly 0.
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 0, centre, &t, 1e-6), 0);
}

// ---- The analytic members ----

using PointOnFn = std::function<int(ag_surface*, const double*, double*, double*, double, int*)>;

// Points S(u, v) at random parameters: found (1) with parameters evaluating back within tol.
void expectPointsOn(ag_surface* s, const PointOnFn& on, unsigned seed, int count = 500, double tol = 1e-8)
{
    // The domain comes as both lower bounds followed by both upper bounds: u runs from d[0] to
    // d[2], v from d[1] to d[3].
    double d[4];
    ASSERT_EQ(ag_domain(reinterpret_cast<ag_ob*>(s), d), 0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> fu(d[0], d[2]), fv(d[1], d[3]);
    for (int i = 0; i < count; ++i) {
        const double u0 = fu(random), v0 = fv(random);
        double X[3], P[3];
        ASSERT_GE(ag_eval_srf_0(u0, v0, s, X), 0);
        double u = -7.0, v = -7.0;
        int err = 0;
        // A fatal check inside a helper leaves only the helper; the calling test goes on with its
        // next surface.
        ASSERT_EQ(on(s, X, &u, &v, tol, &err), 1) << s->stype << " " << u0 << " " << v0;
        ASSERT_GE(ag_eval_srf_0(u, v, s, P), 0);
        // Points are compared rather than parameters, since a pole or the seam of a closed
        // direction has several parameter pairs for one point.
        EXPECT_LT(ag_v_dist(P, X, 3), tol) << s->stype << " " << u0 << " " << v0 << " -> " << u << " " << v;
    }
}

class agSrfPointOnAnalyticTest : public agSrfPointOnTest {
protected:
    // An origin away from zero and a slanted axis expose code that assumes the global z axis. Z
    // has unit length (0.64 + 0.36 = 1) and X is perpendicular to it, which a replacement must
    // keep.
    static agTestFrame tilted()
    {
        agTestFrame f;
        const double O[3] = {0.5, 1, -1}, Z[3] = {0.8, 0, 0.6}, X[3] = {0, 1, 0};
        for (int k = 0; k < 3; ++k) {
            f.O[k] = O[k];
            f.Z[k] = Z[k];
            f.X[k] = X[k];
        }
        return f;
    }
    ag_surface* cylinder(double r, bool transposed = false)
    {
        return keep(agTestTurned({{r, 0, 1}, {r, 3, 1}}, 1, {0, 1}, AG_CYLINDER, tilted(), transposed));
    }
    // Stands in the default frame, not the tilted one, so tests can write its points directly with
    // z as the axis. Reversing swaps the profile's ends, so the radius shrinks from 3 to 1 along
    // the profile instead of growing.
    ag_surface* cone(bool transposed = false, bool reversed = false)
    {
        std::vector<agTestRevolve::ProfilePoint> p = {{1, 0, 1}, {3, 2, 1}};
        if (reversed)
            std::swap(p[0], p[1]);
        return keep(agTestTurned(p, 1, {0, 1}, AG_CONE, agTestFrame(), transposed));
    }
    ag_surface* sphere(double r, bool transposed = false)
    {
        return keep(agTestTurned(agTestRevolve::sphereProfile(r), 2, agTestRevolve::kHalfCircle, AG_SPHERE, tilted(), transposed));
    }
    // The tube of radius 1 runs at distance 3 around the axis, so the surface stays at least 2
    // away from it.
    ag_surface* torus(bool transposed = false)
    {
        return keep(agTestTurned(agTestRevolve::torusProfile(3, 1), 2, agTestFullCircleKnots(), AG_TORUS, tilted(), transposed));
    }
    // The profile begins and ends at radius 0, which gives a pole at heights -1 and 2. The inner
    // knot at 1 splits it into two quadratic spans, so the search along the profile has more than
    // one piece to consider.
    ag_surface* revolution(bool transposed = false)
    {
        return keep(agTestTurned({{0, -1, 1}, {2, 0, 1}, {1, 1, 1}, {0, 2, 1}}, 2, {0, 0, 1, 2, 2}, AG_SRF_REV,
                                 tilted(), transposed));
    }
};

TEST_F(agSrfPointOnAnalyticTest, PointsOnEachKindAreFoundWithTheirParameters)
{
    // D = B + C - A completes a parallelogram, whereas E breaks it but stays in the plane z = 1.
    // The same three corners thus serve both the plane and the general planar quadrilateral.
    const double A[3] = {0, 0, 1}, B[3] = {2, 0, 1}, C[3] = {1, 1, 1}, D[3] = {3, 1, 1}, E[3] = {2.5, 1.5, 1};
    expectPointsOn(keep(agTestBilinear(A, B, C, D, AG_PLANE)), ag_pnt_on_pln, 1);
    // Wrapped in a lambda because this function has no error argument, unlike the common
    // signature.
    expectPointsOn(
        keep(agTestBilinear(A, B, C, E, AG_PLNQUAD)),
        [](ag_surface* s, const double* X, double* u, double* v, double tol, int*) {
            return ag_pnt_on_plq(s, X, u, v, tol);
        },
        2);
    for (bool transposed : {false, true}) {
        expectPointsOn(cylinder(2.0, transposed), ag_pnt_on_cyl, 3);
        expectPointsOn(cone(transposed), ag_pnt_on_cne, 4);
        expectPointsOn(cone(transposed, true), ag_pnt_on_cne, 5);
        expectPointsOn(sphere(2.0, transposed), ag_pnt_on_sph, 6);
        expectPointsOn(torus(transposed), ag_pnt_on_tor, 7);
        // A fresh record for each pass: ag_pro_srf fills it, the lambda reads it by reference for
        // each point, and ag_pro_srv_clr releases it after the last use.
        ag_pro_any any{};
        ag_surface* rev = revolution(transposed);
        ASSERT_EQ(ag_pro_srf(rev, &any), 1);
        expectPointsOn(
            rev,
            [&](ag_surface* s, const double* X, double* u, double* v, double tol, int* err) {
                return ag_pnt_on_srv(s, X, u, v, &any.srv, tol, err);
            },
            8);
        ag_pro_srv_clr(&any.srv);
    }
}

TEST_F(agSrfPointOnAnalyticTest, ParallelogramPlaneIsInvertedLinearly)
{
    const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {1, 1, 0}, P11[3] = {3, 1, 0};
    ag_surface* s = keep(agTestBilinear(P00, P10, P01, P11, AG_PLANE));
    // Here S(u, v) = (2u + v, v, 0), so v = 0.5 and u = (2 - 0.5) / 2 = 0.75.
    const double X[3] = {2, 0.5, 0};
    double u = 0, v = 0;
    int err = 0;
    ASSERT_EQ(ag_pnt_on_pln(s, X, &u, &v, 1e-9, &err), 1);
    EXPECT_NEAR(u, 0.75, 1e-15);
    EXPECT_NEAR(v, 0.5, 1e-15);
    // The first point is 1e-3 above the plane. The second is in the plane, but has u = (-1 - 0.5)
    // / 2 = -0.75, outside the patch.
    const double off[3] = {2, 0.5, 1e-3}, outside[3] = {-1, 0.5, 0};
    EXPECT_EQ(ag_pnt_on_pln(s, off, &u, &v, 1e-6, &err), 0);
    EXPECT_EQ(ag_pnt_on_pln(s, outside, &u, &v, 1e-6, &err), 0);
    // Another kind answers 0 at once.
    EXPECT_EQ(ag_pnt_on_cyl(s, X, &u, &v, 1e-6, &err), 0);
}

TEST_F(agSrfPointOnAnalyticTest, PlanarQuadLeavesTheCallersPointAlone)
{
    const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 1, 0}, P11[3] = {3, 2, 0};
    ag_surface* s = keep(agTestBilinear(P00, P10, P01, P11, AG_PLNQUAD));
    const double X[3] = {1.1, 0.7, 0.25};
    double copy[3];
    // Keeps the exact bytes, so that a projection written back into the argument would show even
    // in the last bit.
    std::memcpy(copy, X, sizeof copy);
    double u = 0, v = 0;
    EXPECT_EQ(ag_pnt_on_plq(s, X, &u, &v, 1e-6), 0); // a quarter off the plane
    EXPECT_EQ(std::memcmp(copy, X, sizeof copy), 0);
    EXPECT_EQ(ag_pnt_on_plq(s, X, &u, &v, 0.5), 1); // within 0.5: its projection's parameters
    EXPECT_EQ(std::memcmp(copy, X, sizeof copy), 0);
    double P[3];
    ASSERT_GE(ag_eval_srf_0(u, v, s, P), 0);
    EXPECT_NEAR(P[0], 1.1, 1e-12);
    EXPECT_NEAR(P[1], 0.7, 1e-12);
}

TEST_F(agSrfPointOnAnalyticTest, PlanarQuadAtACollapsedCornerAnswersItsEdgeCode)
{
    // Four corners, the point at the collapsed edge, the expected answer with its parameters, and
    // a point in the remaining triangle.
    struct Case {
        double P00[3], P10[3], P01[3], P11[3];
        double X[3];
        int code;
        double u, v;
        double inside[3];
    };
    // The answer names the collapsed edge: 2 for v = 0, 3 for u = 1, 4 for v = 1 and 5 for u = 0.
    // The parameter along that edge is undetermined there and is expected as 0; the other one is
    // the edge's own value.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, 2, 0, 0, {0.3, 0.6, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, 3, 1, 0, {0.3, 0.6, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, 4, 0, 1, {0.3, 0.6, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, 5, 0, 0, {0.6, 0.3, 0}},
    };
    for (const Case& c : cases) {
        ag_surface* s = keep(agTestBilinear(c.P00, c.P10, c.P01, c.P11, AG_PLNQUAD));
        double u = -1, v = -1;
        EXPECT_EQ(ag_pnt_on_plq(s, c.X, &u, &v, 1e-6), c.code);
        EXPECT_EQ(u, c.u) << c.code;
        EXPECT_EQ(v, c.v) << c.code;
        // Elsewhere on the collapsed patch: 1.
        EXPECT_EQ(ag_pnt_on_plq(s, c.inside, &u, &v, 1e-6), 1) << c.code;
    }
}

TEST_F(agSrfPointOnAnalyticTest, PolesAndAxesOfTheTurnedKinds)
{
    const agTestFrame f = tilted();
    int err = 0;
    double u = 0, v = 0;
    // The sphere's poles: on the axis at +-2.
    ag_surface* s = sphere(2.0);
    // The poles are O - 2Z and O + 2Z, the sphere's radius measured along the axis from the
    // frame's origin.
    for (double z : {-2.0, 2.0}) {
        double X[3], P[3];
        ag_V_ApbB(f.O, z, f.Z, X, 3);
        ASSERT_EQ(ag_pnt_on_sph(s, X, &u, &v, 1e-9, &err), 1) << z;
        EXPECT_EQ(u, 0.0); // the stored pole value: the start of the rotation's domain
        ASSERT_GE(ag_eval_srf_0(u, v, s, P), 0);
        EXPECT_LT(ag_v_dist(P, X, 3), 1e-9);
    }
    // The revolution's profile meets the axis at heights -1 and 2.
    ag_pro_any any{};
    ag_surface* rev = revolution();
    ASSERT_EQ(ag_pro_srf(rev, &any), 1);
    for (double z : {-1.0, 2.0}) {
        double X[3];
        ag_V_ApbB(f.O, z, f.Z, X, 3);
        EXPECT_EQ(ag_pnt_on_srv(rev, X, &u, &v, &any.srv, 1e-9, &err), 1) << z;
    }
    ag_pro_srv_clr(&any.srv);
    // A torus has nothing on its axis (whatever the tolerance).
    ag_surface* t = torus();
    double X[3];
    ag_V_ApbB(f.O, 0.0, f.Z, X, 3);
    // The nearest part of the tube is 2 away, well within the tolerance of 10, yet the answer must
    // be 0: at the axis no direction of rotation is singled out.
    EXPECT_EQ(ag_pnt_on_tor(t, X, &u, &v, 10.0, &err), 0);
}

TEST_F(agSrfPointOnAnalyticTest, TurnedKindsMeasureTheDistanceNotTheConicResidual)
{
    int err = 0;
    double u = 0, v = 0;
    // 5e-4 outside a sphere of radius 1000, mid-span on its meridian and its circle.
    ag_surface* big = keep(agTestTurned(agTestRevolve::sphereProfile(1000.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    // Latitude and longitude in the middle of quarter spans keep the point clear of poles, span
    // ends and the seam.
    const double lat = -M_PI / 4.0, lon = M_PI / 4.0, r = 1000.0 + 5e-4;
    const double far[3] = {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)};
    EXPECT_EQ(ag_pnt_on_sph(big, far, &u, &v, 1e-6, &err), 0);
    // 5e-7 outside a cylinder of radius 0.01.
    ag_surface* thin = keep(agTestTurned({{0.01, 0, 1}, {0.01, 1, 1}}, 1, {0, 1}, AG_CYLINDER));
    // The offset is 5e-5 of the radius but only half the tolerance as a distance, so the point
    // counts as on.
    const double a = 0.3, rc = 0.01 + 5e-7;
    const double near[3] = {rc * std::cos(a), rc * std::sin(a), 0.5};
    EXPECT_EQ(ag_pnt_on_cyl(thin, near, &u, &v, 1e-6, &err), 1);
}

TEST_F(agSrfPointOnAnalyticTest, ConeRadialCheckIsAFixedBound)
{
    ag_surface* s = cone();
    int err = 0;
    double u = 0, v = 0;
    // Height 1 on the cone of radius 1 at z = 0 and 3 at z = 2: radius 2.
    const double inside[3] = {2.0 + 0.9e-7, 0, 1}, outside[3] = {2.0 + 1.1e-7, 0, 1};
    // The tolerances are set against the expected answers: 1e-12 still accepts an excess of
    // 0.9e-7, and 1.0 still rejects 1.1e-7. The radial bound therefore lies between these two and
    // does not follow the argument.
    EXPECT_EQ(ag_pnt_on_cne(s, inside, &u, &v, 1e-12, &err), 1);
    EXPECT_EQ(ag_pnt_on_cne(s, outside, &u, &v, 1.0, &err), 0);
    const double above[3] = {2, 0, 2.5}; // beyond the large end
    EXPECT_EQ(ag_pnt_on_cne(s, above, &u, &v, 1.0, &err), 0);
}

TEST_F(agSrfPointOnAnalyticTest, ToleranceMembersGiveTheDistanceAndTheFootsParameters)
{
    struct Case {
        ag_surface* s;
        std::function<int(ag_surface*, const double*, double*, double*, double, double*, int*)> eps;
    };
    const double A[3] = {0, 0, 1}, B[3] = {2, 0, 1}, C[3] = {1, 1, 1}, D[3] = {3, 1, 1}, E[3] = {2.5, 1.5, 1};
    // One function serves both planar kinds; the others take one kind each.
    const Case cases[] = {
        {keep(agTestBilinear(A, B, C, D, AG_PLANE)), ag_pt_on_pln_eps},
        {keep(agTestBilinear(A, B, C, E, AG_PLNQUAD)), ag_pt_on_pln_eps},
        {cylinder(2.0), ag_pt_on_cyl_eps},
        {cone(), ag_pt_on_cne_eps},
        {sphere(2.0), ag_pt_on_sph_eps},
        {torus(), ag_pt_on_tor_eps},
    };
    for (const Case& c : cases) {
        double P[3], N[3], X[3];
        const double u0 = 0.37, v0 = 0.61;
        ASSERT_GE(ag_eval_srf_0_n(u0, v0, c.s, P, N), 0);
        ag_V_ApbB(P, 1e-3, N, X, 3);
        double u = 0, v = 0, dist = 0;
        int err = 0;
        // With 1e-4 the point, 1e-3 off, is rejected, but the distance must be written all the
        // same. Its sign is left open by comparing the absolute value.
        EXPECT_EQ(c.eps(c.s, X, &u, &v, 1e-4, &dist, &err), 0) << c.s->stype;
        EXPECT_NEAR(std::abs(dist), 1e-3, 1e-12) << c.s->stype;
        // Moving along the normal leaves the foot unchanged, so once accepted the point must
        // return the parameters it was built from.
        ASSERT_EQ(c.eps(c.s, X, &u, &v, 2e-3, &dist, &err), 1) << c.s->stype;
        EXPECT_NEAR(u, u0, 1e-9) << c.s->stype;
        EXPECT_NEAR(v, v0, 1e-9) << c.s->stype;
    }
}

// ---- The dispatchers ----

TEST_F(agSrfPointOnAnalyticTest, ServiceDispatchesByKind)
{
    const double A[3] = {0, 0, 1}, B[3] = {2, 0, 1}, C[3] = {1, 1, 1}, D[3] = {3, 1, 1}, E[3] = {2.5, 1.5, 1};
    // The service fits the common signature, so the helper used for the single kinds can run it
    // unchanged. No property record is passed for the revolution here.
    const PointOnFn service = ag_pt_on_srf;
    expectPointsOn(keep(agTestBilinear(A, B, C, D, AG_PLANE)), service, 11);
    expectPointsOn(keep(agTestBilinear(A, B, C, E, AG_PLNQUAD)), service, 12);
    expectPointsOn(cylinder(2.0), service, 13);
    expectPointsOn(cone(), service, 14);
    expectPointsOn(sphere(2.0), service, 15);
    expectPointsOn(torus(), service, 16);
    expectPointsOn(revolution(), service, 17); // the record's arrays freed each time (LSan)
    expectPointsOn(revolution(true), service, 18);
    expectPointsOn(keep(agTestWavyBicubic(3)), service, 19);
    // The tolerance service: on and off by the distance.
    for (ag_surface* s : {sphere(2.0), revolution(), keep(agTestWavyBicubic(3))}) {
        double P[3], N[3], X[3];
        ASSERT_GE(ag_eval_srf_0_n(0.4, 0.7, s, P, N), 0);
        ag_V_ApbB(P, 2e-3, N, X, 3);
        double u = 0, v = 0, dist = 0;
        int err = 0;
        // The offset of 2e-3 lies between the two tolerances, 1e-3 and 3e-3, so the same point
        // must change from off to on.
        EXPECT_EQ(ag_pnt_on_srf_eps(s, X, &u, &v, 1e-3, &dist, &err), 0) << s->stype;
        EXPECT_NEAR(std::abs(dist), 2e-3, 1e-9) << s->stype;
        EXPECT_EQ(ag_pnt_on_srf_eps(s, X, &u, &v, 3e-3, &dist, &err), 1) << s->stype;
        EXPECT_NEAR(u, 0.4, 1e-7) << s->stype;
        EXPECT_NEAR(v, 0.7, 1e-7) << s->stype;
    }
}

TEST_F(agSrfPointOnAnalyticTest, OffAGeneralSurfaceTheClosestParametersAreStillWritten)
{
    ag_surface* s = keep(agTestWavyBicubic(3));
    double P[3], N[3], X[3];
    ASSERT_EQ(ag_eval_srf_0_n(1.25, 2.5, s, P, N), 0);
    ag_V_ApbB(P, 0.01, N, X, 3);
    // Values far from the expected foot (1.25, 2.5), so parameters left unwritten on a rejection
    // would be noticed.
    double u = 0.1, v = 0.1;
    int err = 0;
    EXPECT_EQ(ag_pt_on_srf(s, X, &u, &v, 1e-3, &err), 0);
    EXPECT_NEAR(u, 1.25, 1e-8);
    EXPECT_NEAR(v, 2.5, 1e-8);
    // The same point, 0.01 off, is accepted once the tolerance is 0.02.
    EXPECT_EQ(ag_pt_on_srf(s, X, &u, &v, 0.02, &err), 1);
    // On the axis of the surfaces of revolution: the pole (revolution) and nothing (torus).
    const agTestFrame f = tilted();
    double pole[3];
    ag_V_ApbB(f.O, 2.0, f.Z, pole, 3);
    EXPECT_EQ(ag_pt_on_srf(revolution(), pole, &u, &v, 1e-9, &err), 1);
    // The frame's origin is the centre of the torus, on its axis and 2 away from the tube.
    EXPECT_EQ(ag_pt_on_srf(torus(), f.O, &u, &v, 1e-6, &err), 0);
}

} // namespace
