#include "Projection/agSrfPointOn.h"

#include "agConic.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSurfaceFixture.h"
#include "agVector.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

class agSrfPointOnTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        for (ag_spline*& bs : m_splines)
            ag_db_bs(&bs);
        agSurfaceFixture::TearDown();
    }
    ag_spline* keepBs(ag_spline* bs)
    {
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
        for (ag_cnode* p = bs->node0; p && p->next && p->t != bs->noden->t; p = p->next) {
            if (p->next->t == p->t)
                continue;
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
        const double h = ag_v_dot(W, r.A, 3), k = ag_v_dot(W, r.B, 3), G = r.ab2_aabb;
        const double beta = (r.ab * h - r.aa * k) / G, alpha = (r.ab * k - r.bb * h) / G;
        const double gamma = 1.0 - alpha - beta;
        return std::abs(alpha * beta - r.k * gamma * gamma);
    }
    std::vector<ag_spline*> m_splines;
};

TEST_F(agSrfPointOnTest, ConicParameterOfPointsOnTheCircleEvaluatesBack)
{
    ag_spline* bs = nullptr;
    const std::vector<ag_conic_sp> spans = halfCircle(3.0, &bs);
    ASSERT_EQ(spans.size(), 2u);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> angle(0.0, M_PI);
    for (int i = 0; i < 300; ++i) {
        const double a = angle(random);
        const double X[3] = {3.0 * std::cos(a), 3.0 * std::sin(a), 0.0};
        double t = -1.0;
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
    const Case cases[] = {{1000.0, 5e-4, 0}, {0.01, 5e-7, 1}, {1000.0, 5e-7, 1}, {0.01, 5e-4, 0}, {1.0, 0.0, 1}};
    for (const Case& c : cases) {
        const std::vector<ag_conic_sp> spans = halfCircle(c.radius);
        const double a = M_PI / 8.0; // mid-span of the first quarter
        const double X[3] = {(c.radius + c.offset) * std::cos(a), (c.radius + c.offset) * std::sin(a), 0.0};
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
    const double above[3] = {0.0, 1.0, 1e-3};
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, above, &t, 1e-6), 0);
    const double beyond[3] = {0.0, -1.0, 0.0}; // on the circle, not on the half of it
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, beyond, &t, 1e-6), 0);
    const double centre[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 2, centre, &t, 1e-6), 0);
    EXPECT_EQ(ag_pt_on_bs_con(spans.data(), 0, centre, &t, 1e-6), 0);
}

} // namespace
