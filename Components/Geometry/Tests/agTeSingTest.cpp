#include "agSrfPrcFixture.h"

#include "Intersection/agPecrvPln.h"
#include "Projection/agTeSing.h"
#include "agClass.h"
#include "agCurveObjects.h"
#include "agSpline.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <array>

namespace {

// A tedge on a face of a surface, its pedge a line (or another spline) in (u, v).
class agTeSingTest : public agSrfPrcFixture {
protected:
    void TearDown() override
    {
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        agSrfPrcFixture::TearDown();
    }
    ag_curve* line(double u0, double v0, double u1, double v1, double ta, double tb, int form = -2)
    {
        const double P[4] = {u0, v0, u1, v1}, knots[2] = {ta, tb};
        int err = 0;
        ag_curve* c = ag_crv_bs(ag_bs_array(1, 1, knots, 0, P, 2, 0, &err));
        EXPECT_NE(c, nullptr);
        c->form = form;
        m_curves.push_back(c);
        return c;
    }
    AG_TEDGE* tedge(ag_surface* s, ag_curve* pedge)
    {
        m_face.srf = s;
        m_face.owner = &m_shell;
        m_boundary.owner = &m_face;
        m_te = AG_TEDGE{};
        m_te.type = AG_TEDGE_ID;
        m_te.owner = &m_boundary;
        m_te.pedge = pedge;
        return &m_te;
    }
    std::vector<ag_curve*> m_curves;
    AG_SHELL m_shell{};
    AG_FACE m_face{};
    AG_BOUNDARY m_boundary{};
    AG_TEDGE m_te{};
};

// The cone with its exact evaluator: a line along v = 0 is the apex.
TEST_F(agTeSingTest, LineOnTheCollapsedSideOfAPrecomputedSurface)
{
    ag_surface* s = wholeCone();
    ag_set_pole_prc(s);
    ASSERT_EQ(s->polev, 1);
    const double tp = 2.0 * M_PI;
    struct Case {
        const char* name;
        double u0, v0, u1, v1, ta, tb;
        int endCheck;
        int side;
    } cases[] = {
        {"bottom with the parameter", 0, 0, tp, 0, 0, tp, 1, 1},
        {"bottom, start knot off", 0, 0, tp, 0, 1, 1 + tp, 1, 0},
        {"bottom, no end check", 0, 0, tp, 0, 1, 1 + tp, 0, 1},
        {"top is not collapsed", 0, 1, tp, 1, 0, tp, 0, 0},
        {"constant u at umin: u sides only", 0, 0, 0, 1, 0, 1, 0, 0},
        {"slanted", 0, 0, 1, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double pole[3] = {9, 9, 9};
        s->node = s->noden;
        EXPECT_EQ(ag_q_te_sing(tedge(s, line(c.u0, c.v0, c.u1, c.v1, c.ta, c.tb)), c.endCheck, pole), c.side);
        if (c.side) {
            EXPECT_LE(ag_v_dist(pole, std::array<double, 3>{0, 0, 1}.data(), 3), 1e-15);
            EXPECT_EQ(s->node, s->node0);
        }
    }
    // Null point out: a scratch point takes it.
    EXPECT_EQ(ag_q_te_sing(tedge(s, line(0, 0, tp, 0, 0, tp)), 0, nullptr), 1);
}

// Only a twinless tedge without its own edge, with a one-span straight pedge, can be singular.
TEST_F(agTeSingTest, RefusedShapes)
{
    ag_surface* s = wholeCone();
    ag_set_pole_prc(s);
    const double tp = 2.0 * M_PI;
    AG_TEDGE* te = tedge(s, line(0, 0, tp, 0, 0, tp));
    AG_TEDGE twin{};
    te->twin = &twin;
    EXPECT_EQ(ag_q_te_sing(te, 0, nullptr), 0);
    te->twin = nullptr;
    ag_curve edge{};
    te->edge = &edge;
    EXPECT_EQ(ag_q_te_sing(te, 0, nullptr), 0);
    te->edge = nullptr;
    // Degree 2, and two spans.
    const double P3[6] = {0, 0, 1, 0, tp, 0}, k2[3] = {0, 0.5, 1};
    int err = 0;
    ag_curve* quad = ag_crv_bs(ag_bs_array(2, 1, nullptr, 0, P3, 2, 0, &err));
    ag_curve* twoSpans = ag_crv_bs(ag_bs_array(1, 2, k2, 0, P3, 2, 0, &err));
    m_curves.push_back(quad);
    m_curves.push_back(twoSpans);
    EXPECT_EQ(ag_q_te_sing(tedge(s, quad), 0, nullptr), 0);
    EXPECT_EQ(ag_q_te_sing(tedge(s, twoSpans), 0, nullptr), 0);
    EXPECT_EQ(ag_q_te_sing(nullptr, 0, nullptr), 0);
}

// A control net whose bottom row is one point is singular there without any pole flags.
TEST_F(agTeSingTest, CollapsedNetWithoutPoleFlags)
{
    std::vector<double> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            pts.insert(pts.end(), {j == 0 ? 0.0 : 1.0 * i, j == 0 ? 0.0 : 1.0 * j, j == 0 ? 4.0 : 0.0});
    ag_surface* s = keep(agTestMakeSurface(3, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, pts));
    double pole[3];
    EXPECT_EQ(ag_q_te_sing(tedge(s, line(0, 0, 1, 0, 0, 1)), 1, pole), 1);
    EXPECT_LE(ag_v_dist(pole, std::array<double, 3>{0, 0, 4}.data(), 3), 1e-15);
    EXPECT_EQ(ag_q_te_sing(tedge(s, line(1, 0, 1, 1, 0, 1)), 0, pole), 0);
}

// The pcurve-plane iteration on the cone's circle v = 0.5: converging inside, wrapping once at the
// start of a closed pcurve and failing on an open one.
TEST_F(agTeSingTest, PcurvePlaneIteration)
{
    ag_surface* s = wholeCone();
    const double tp = 2.0 * M_PI;
    // The plane x = 0.25: 0.5 cos t = 0.25 at t = pi / 3.
    {
        ag_curve* c = line(0, 0.5, tp, 0.5, 0, tp);
        const double P0[3] = {0.25, 0, 0}, N[3] = {1, 0, 0};
        double t = 0.5, uv[2], S[3];
        const int n = ag_x_pecrv_pln_it(s, c, &t, P0, N, uv, S, 1e-12);
        EXPECT_GE(n, 1);
        EXPECT_NEAR(t, M_PI / 3, 1e-10);
        EXPECT_NEAR(S[0], 0.25, 1e-12);
        EXPECT_NEAR(uv[1], 0.5, 1e-15);
    }
    // The plane through the circle's point at -0.1 (= 2 pi - 0.1), normal the tangent there.
    const double a = -0.1;
    const double P0[3] = {0.5 * std::cos(a), 0.5 * std::sin(a), 0.5}, N[3] = {-std::sin(a), std::cos(a), 0};
    struct Case {
        int form;
        int converges;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        ag_curve* pc = line(0, 0.5, tp, 0.5, 0, tp, c.form);
        double t = 0.0, uv[2], S[3];
        const int n = ag_x_pecrv_pln_it(s, pc, &t, P0, N, uv, S, 1e-12);
        if (c.converges) {
            EXPECT_GE(n, 1);
            EXPECT_NEAR(t, tp + a, 1e-10);
        } else {
            EXPECT_EQ(n, 0);
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, tp);
        }
    }
}

} // namespace
