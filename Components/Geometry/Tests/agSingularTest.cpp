#include "Intersection/agSingular.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSplineFixture.h"
#include "agTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class agSingularTest : public agSplineFixture {
protected:
    // The graph (u, v, h(u, v)) at the origin with the given second partials (first partials the
    // unit axes).
    static ag_spoint* graph(ag_spts2* s, double huu, double huv, double hvv)
    {
        ag_spoint* g = ag_init_spts2(s);
        ag_V_set3(s->P, 0, 0, 0);
        ag_V_set3(s->Pu, 1, 0, 0);
        ag_V_set3(s->Pv, 0, 1, 0);
        ag_V_set3(s->Puu, 0, 0, huu);
        ag_V_set3(s->Puv, 0, 0, huv);
        ag_V_set3(s->Pvv, 0, 0, hvv);
        return g;
    }
    // The difference of heights (sin a x - cos a y)(sin b x - cos b y): zero along the angles
    // a and b.
    static ag_spoint* crossing(ag_spts2* s, double a, double b)
    {
        return graph(s, std::sin(a) * std::sin(b), -0.5 * std::sin(a + b), std::cos(a) * std::cos(b));
    }
    // |cos| of the angle between d and the direction at angle a in the (x, y) plane.
    static double along(const double* d, double a) { return std::fabs(d[0] * std::cos(a) + d[1] * std::sin(a)); }
};

TEST_F(agSingularTest, PointToRay)
{
    const double X[3] = {1, 2, 2}, A[3] = {1, 0, 0}, D[3] = {1, 0, 0};
    EXPECT_DOUBLE_EQ(ag_dist_pt_to_ray(X, A, D, 3), std::sqrt(8.0));
    const double on[3] = {-4, 0, 0};
    EXPECT_EQ(ag_dist_pt_to_ray(on, A, D, 3), 0.0);
}

TEST_F(agSingularTest, TangentDirectionsOfTouchingSurfaces)
{
    ag_spts2 a, b;
    ag_spoint* flat = graph(&b, 0, 0, 0);
    double d1[3], d2[3];
    int err = 0;

    // Identical second derivatives: no direction.
    ag_spoint* same = graph(&a, 0, 0, 0);
    EXPECT_EQ(ag_dir_xsrf_tan(same, flat, d1, d2, &err), -1);
    EXPECT_EQ(ag_v_len(d1, 3), 0.0);
    EXPECT_EQ(ag_v_len(d2, 3), 0.0);

    // Two directions, at 0.3 and 1.4 radians, unit, in the tangent plane.
    EXPECT_EQ(ag_dir_xsrf_tan(crossing(&a, 0.3, 1.4), flat, d1, d2, &err), 2);
    EXPECT_EQ(err, 0);
    EXPECT_NEAR(ag_v_len(d1, 3), 1.0, 1e-15);
    EXPECT_NEAR(d1[2], 0.0, 1e-15);
    const bool firstIsA = along(d1, 0.3) > 0.999;
    EXPECT_NEAR(along(d1, firstIsA ? 0.3 : 1.4), 1.0, 1e-12);
    EXPECT_NEAR(along(d2, firstIsA ? 1.4 : 0.3), 1.0, 1e-12);
    // Exchanging the surfaces exchanges the two.
    double e1[3], e2[3];
    EXPECT_EQ(ag_dir_xsrf_tan(flat, crossing(&a, 0.3, 1.4), e1, e2, &err), 2);
    EXPECT_NEAR(along(e1, firstIsA ? 1.4 : 0.3), 1.0, 1e-12);

    // Directions closer than AG_tol_ortho: one, their midpoint.
    EXPECT_EQ(ag_dir_xsrf_tan(crossing(&a, 0.5, 0.504), flat, d1, d2, &err), 1);
    EXPECT_NEAR(along(d1, 0.502), ag_v_len(d1, 3), 1e-9);
    EXPECT_EQ(d1[0], d2[0]);
    EXPECT_EQ(d1[1], d2[1]);

    // A double direction: one.
    EXPECT_EQ(ag_dir_xsrf_tan(crossing(&a, 0.8, 0.8), flat, d1, d2, &err), 1);
    EXPECT_NEAR(along(d1, 0.8), 1.0, 1e-12);

    // No real direction (an elliptic difference).
    EXPECT_EQ(ag_dir_xsrf_tan(graph(&a, 1, 0, 1), flat, d1, d2, &err), 0);
    EXPECT_EQ(ag_v_len(d1, 3), 0.0);
}

TEST_F(agSingularTest, PoleEdges)
{
    double knots[4] = {0, 1, 0, 2}; // u0, un, v0, vn
    ag_snode first{}, last{};
    first.u = &knots[0];
    last.u = &knots[1];
    first.v = &knots[2];
    last.v = &knots[3];
    ag_surface srf{};
    srf.type = AG_SURFACE_ID;
    srf.node0 = &first;
    srf.noden = &last;
    struct Case {
        const char* what;
        int poleu, polev, formu, formv;
        double u, v;
        int result;
        int flags[4];
    };
    const Case cases[] = {
        {"sphere bottom", 0, 3, 2, 0, 0.5, 0.0, 1, {1, 0, 0, 0}},
        {"sphere top", 0, 3, 2, 0, 0.5, 2.0, 1, {0, 0, 1, 0}},
        {"closed in v: both", 0, 3, 0, 1, 0.5, 0.0, 1, {1, 0, 1, 0}},
        {"pole at the top only", 0, 2, 0, 0, 0.5, 0.0, 0, {0, 0, 0, 0}},
        {"inside", 0, 3, 0, 0, 0.5, 1.0, 0, {0, 0, 0, 0}},
        {"u poles", 3, 0, 0, 0, 1.0, 0.5, 1, {0, 1, 0, 0}},
        {"u pole, closed in u", 1, 0, 1, 0, 0.0, 0.5, 1, {0, 1, 0, 1}},
        {"within AG_tol_knot", 1, 0, 0, 0, 5e-11, 0.5, 1, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        srf.poleu = c.poleu;
        srf.polev = c.polev;
        srf.formu = c.formu;
        srf.formv = c.formv;
        int flags[4] = {7, 7, 7, 7};
        const double uv[2] = {c.u, c.v};
        EXPECT_EQ(ag_q_srf_singular_pt(&srf, uv, flags), c.result);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flags[i], c.flags[i]) << i;
        // Through the object dispatcher, for the surface and for a face on it.
        AG_FACE face{};
        face.type = AG_FACE_ID;
        face.srf = &srf;
        EXPECT_EQ(ag_q_ob_singular_pt(reinterpret_cast<ag_ob*>(&srf), c.u, c.v, nullptr), c.result);
        EXPECT_EQ(ag_q_ob_singular_pt(reinterpret_cast<ag_ob*>(&face), c.u, c.v, flags), c.result);
    }
    // Without pole codes the flags are left alone.
    srf.poleu = srf.polev = 0;
    int flags[4] = {7, 7, 7, 7};
    const double uv[2] = {0, 0};
    EXPECT_EQ(ag_q_srf_singular_pt(&srf, uv, flags), 0);
    EXPECT_EQ(flags[0], 7);
    // Other objects are never singular.
    AG_TEDGE te{};
    te.type = AG_TEDGE_ID;
    EXPECT_EQ(ag_q_ob_singular_pt(reinterpret_cast<ag_ob*>(&te), 0, 0, nullptr), 0);
    EXPECT_EQ(ag_q_ob_singular_pt(nullptr, 0, 0, nullptr), 0);
}

} // namespace
