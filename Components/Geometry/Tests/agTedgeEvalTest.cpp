#include "Projection/agTedgeEval.h"

#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestCrease.h"
#include "agVector.h"

#include <array>
#include <cmath>

namespace {

// A point and two derivatives.
struct TeEvalList {
    double v[3][3];
    ag_cpoint e[3];
    explicit TeEvalList(double fill = 7.0)
    {
        for (auto& row : v)
            for (double& x : row)
                x = fill;
        ag_set_cp2(&e[0], &e[1], &e[2], v[0], v[1], v[2]);
    }
    ag_cpoint* c() { return e; }
};

class agTedgeEvalTest : public agSurfaceFixture {
protected:
    // The edge's own point and derivatives at t.
    static void edgeAt(agTestCrease& x, double t, TeEvalList& out) { ASSERT_GE(ag_eval_crv(t, 2, x.edge, out.c()), 0); }
};

// Kind 1 returns the edge curve's values bit for bit, whatever the pcurves, for nd 0 to 2.
TEST_F(agTedgeEvalTest, ExactEdgeGivesTheEdgeCurvesValues)
{
    agTestCrease crease(0.5, 3e-3);
    for (double t : {0.1, 1.0, 2.7}) {
        TeEvalList expected, got;
        edgeAt(crease, t, expected);
        for (int nd = 0; nd <= 2; ++nd) {
            TeEvalList list;
            int status = -1, err = 0;
            ag_eval_te(t, nd, &crease.te, 1, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(err, 0);
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(list.v[k][c], k <= nd ? expected.v[k][c] : 7.0) << t << " " << nd << " " << k;
        }
    }
}

// On the crease whose edge is the exact meeting ellipse, every way of computing the tedge gives
// the edge's point (within 1e-9) and derivatives (within 1e-6 of their size): the plane's exact
// pcurve from either tedge (kinds -2 on the plane's tedge, -3 from the cylinder's), the projection
// onto either surface (4, 5) and the meeting curve of the two surfaces (6).
TEST_F(agTedgeEvalTest, EveryKindFollowsAnExactMeetingEdge)
{
    agTestCrease crease;
    struct Case {
        const char* name;
        bool onPlane;
        int kind;
    } cases[] = {
        {"plane pcurve, own", true, -2}, {"plane pcurve, twin's", false, -3}, {"onto the cylinder", false, 4},
        {"onto the plane", false, 5},    {"onto the plane, own", true, 4},    {"meeting curve", false, 6},
        {"meeting curve from the plane", true, 6}, {"derived: a crease", false, 0},
    };
    for (const Case& c : cases) {
        for (double t : {0.15, 0.9, 1.5, 2.2, 3.6}) {
            SCOPED_TRACE(testing::Message() << c.name << " t " << t);
            TeEvalList expected, got;
            edgeAt(crease, t, expected);
            int status = -1, err = 0;
            const long fallbacks = ag__eval_te_fallbacks;
            ag_eval_te(t, 2, c.onPlane ? &crease.tw : &crease.te, c.kind, got.c(), nullptr, nullptr, nullptr, nullptr,
                       &status, &err);
            EXPECT_EQ(ag__eval_te_fallbacks, fallbacks);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(err, 0);
            EXPECT_LE(ag_v_dist(got.v[0], expected.v[0], 3), 1e-9);
            EXPECT_LE(ag_v_dist(got.v[1], expected.v[1], 3), 1e-6 * ag_v_len(expected.v[1], 3));
            EXPECT_LE(ag_v_dist(got.v[2], expected.v[2], 3), 1e-6 * ag_v_len(expected.v[2], 3));
        }
    }
}

// An edge lifted off both surfaces: through the plane's exact pcurve the point lies on the plane
// and in the plane normal to the edge at t, and the derivatives are those of that point along t;
// projected onto the cylinder the point is the edge point's foot.
TEST_F(agTedgeEvalTest, LiftedEdgeThroughAPcurveAndAProjection)
{
    const double lift = 3e-3;
    agTestCrease crease(0.5, lift);
    auto eval = [&](AG_TEDGE* te, int kind, double t, TeEvalList& out) {
        int status = -1, err = 0;
        ag_eval_te(t, 2, te, kind, out.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, 0);
    };
    const double h = 1e-5;
    for (double t : {0.4, 1.7, 3.1}) {
        SCOPED_TRACE(t);
        TeEvalList E, got, before, after, derived;
        edgeAt(crease, t, E);
        eval(&crease.tw, -2, t, got);
        // With the plane's pcurve exact the derived kind is the same.
        crease.tw.pe_tol = 0.0;
        eval(&crease.tw, 0, t, derived);
        crease.tw.pe_tol = 1e-4;
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(derived.v[k][c], got.v[k][c]);
        // On the plane z = 0.5 x + 1, in the plane normal to the edge.
        EXPECT_NEAR(got.v[0][2], 0.5 * got.v[0][0] + 1, 1e-12);
        EXPECT_NEAR(ag_v_difdot(got.v[0], E.v[0], E.v[1], 3), 0.0, 1e-12 * ag_v_len(E.v[1], 3));
        EXPECT_GT(ag_v_dist(got.v[0], E.v[0], 3), 0.5 * lift / std::sqrt(1.25));
        eval(&crease.tw, -2, t - h, before);
        eval(&crease.tw, -2, t + h, after);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(got.v[1][c], (after.v[0][c] - before.v[0][c]) / (2 * h), 1e-7);
            EXPECT_NEAR(got.v[2][c], (after.v[1][c] - before.v[1][c]) / (2 * h), 1e-6);
        }
        // The foot on the cylinder: (c(t), z) with the edge's height, at radius 1.
        eval(&crease.te, 4, t, got);
        EXPECT_NEAR(std::hypot(got.v[0][0], got.v[0][1]), 1.0, 1e-12);
        EXPECT_NEAR(got.v[0][2], E.v[0][2], 1e-12);
        EXPECT_LE(ag_v_dist(got.v[1], E.v[1], 3), 1e-9 * ag_v_len(E.v[1], 3));
    }
}

// A positive kind 2 takes t on the pcurve: the reversed plane pcurve at -t is the edge at t.
TEST_F(agTedgeEvalTest, PositiveKindTakesThePcurveParameter)
{
    agTestCrease crease;
    const double t = 1.3;
    TeEvalList E, got;
    edgeAt(crease, t, E);
    double uv[2] = {9, 9}, uvTw[2] = {9, 9}, s = 9, sTw = 9;
    int status = -1, err = 0;
    ag_eval_te(-t, 2, &crease.tw, 2, got.c(), uv, uvTw, &s, &sTw, &status, &err);
    EXPECT_EQ(status, 0);
    EXPECT_LE(ag_v_dist(got.v[0], E.v[0], 3), 1e-12);
    // By the pcurve's parameter the derivative runs the other way.
    EXPECT_LE(ag_v_dist(got.v[1], std::array<double, 3>{-E.v[1][0], -E.v[1][1], -E.v[1][2]}.data(), 3), 1e-9);
    EXPECT_EQ(s, -t);
    double S[3];
    ag_eval_srf_0(uv[0], uv[1], crease.plane, S);
    EXPECT_LE(ag_v_dist(S, E.v[0], 3), 1e-12);
    // The other side's outputs are not written: t is no parameter of the edge.
    EXPECT_EQ(sTw, 9);
    EXPECT_EQ(uvTw[0], 9);
}

// The optional outputs of an edge evaluation: both pcurve parameters and both (u, v), each on its
// surface at the computed point.
TEST_F(agTedgeEvalTest, ParametersOfBothSides)
{
    agTestCrease crease;
    for (double t : {0.3, 2.5}) {
        SCOPED_TRACE(t);
        TeEvalList got;
        double uv[2], uvTw[2], s = 9, sTw = 9;
        int status = -1, err = 0;
        ag_eval_te(t, 1, &crease.te, 1, got.c(), uv, uvTw, &s, &sTw, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(sTw, -t, 1e-9);
        EXPECT_NEAR(s, t, 1e-4);
        double S[3];
        ag_eval_srf_0(uv[0], uv[1], crease.cylinder, S);
        EXPECT_LE(ag_v_dist(S, got.v[0], 3), 1e-9);
        ag_eval_srf_0(uvTw[0], uvTw[1], crease.plane, S);
        EXPECT_LE(ag_v_dist(S, got.v[0], 3), 1e-9);
    }
}

// Requests that cannot be served: nd 3 and kinds outside 1..6 give status 3 and no point; a null
// list evaluates the point alone; a kind needing a twin without one gives status 3; a tedge
// without 3-D edge (singular) sets the error flag under kind -2 but serves a positive kind 2.
TEST_F(agTedgeEvalTest, RefusedRequestsAndTheSingularTedge)
{
    agTestCrease crease;
    for (int kind : {1, 7, -7, 100}) {
        for (int nd : {3, 1}) {
            if (nd == 1 && (kind == 1))
                continue;
            TeEvalList list;
            int status = -1, err = 0;
            ag_eval_te(1.0, nd, &crease.te, kind, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
            EXPECT_EQ(status, 3) << kind << " " << nd;
            EXPECT_EQ(list.v[0][0], 7.0);
        }
    }
    int status = -1, err = 0;
    ag_eval_te(1.0, 2, &crease.te, 6, nullptr, nullptr, nullptr, nullptr, nullptr, &status, &err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, 0);

    AG_TEDGE* lone = &crease.te;
    lone->twin = nullptr;
    crease.tw.twin = nullptr;
    ag_curve* edge = lone->edge;
    TeEvalList list;
    ag_eval_te(1.0, 1, lone, 3, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
    EXPECT_EQ(status, 3);
    ag_eval_te(1.0, 1, lone, 6, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
    EXPECT_EQ(status, 3);
    lone->edge = nullptr;
    ag_eval_te(1.0, 1, lone, -2, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
    EXPECT_NE(err, 0);
    EXPECT_EQ(list.v[0][0], 7.0);
    err = 0;
    ag_eval_te(1.0, 1, lone, 2, list.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(std::hypot(list.v[0][0], list.v[0][1]), 1.0, 1e-4);
    lone->edge = edge;
}

// Tangent faces: the meeting curve has no derivatives there, so kind 6 (asked for or derived)
// answers what kind 4 does, counted, with gcon left as it was.
TEST_F(agTedgeEvalTest, TangentFacesFallBackToTheProjection)
{
    agTestCrease join{agTestCrease::Tangent{}};
    for (double t : {0.2, 0.7}) {
        TeEvalList six, four;
        int status = -1, err = 0;
        const long before = ag__eval_te_fallbacks;
        ag_eval_te(t, 2, &join.te, 6, six.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(ag__eval_te_fallbacks, before + 1);
        ag_eval_te(t, 2, &join.te, -4, four.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(six.v[k][c], four.v[k][c]);
        // Derived: gcon 0 makes the join a crease (kind 6), which falls back the same way.
        TeEvalList derived;
        ag_eval_te(t, 2, &join.te, 0, derived.c(), nullptr, nullptr, nullptr, nullptr, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ag__eval_te_fallbacks, before + 2);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(derived.v[k][c], four.v[k][c]);
        EXPECT_NEAR(six.v[0][2], 0.5 + 2 * t, 1e-12);
        EXPECT_EQ(join.te.gcon, 0);
        EXPECT_EQ(join.tw.gcon, 0);
    }
}

} // namespace
