#include "Intersection/agSrfDist.h"

#include "agBox.h"
#include "agSurfaceFixture.h"

#include <cmath>

namespace {

class agSrfDistTest : public agSurfaceFixture {};

TEST_F(agSrfDistTest, SetDuvWrapsPeriodicStepsAndClampsOpenOnes)
{
    ag_surface* s = keep(agTestBicubicS1()); // [0, 2] x [0, 2]
    struct Case {
        int formu;
        double uv[2];
        double duv[2];
        double expected[2];
    };
    const Case cases[] = {
        // Periodic in u: across the seam either way, and many periods away.
        {2, {1.9, 1.0}, {0.3, 0.0}, {0.2, 1.0}},
        {2, {0.1, 1.0}, {-0.3, 0.0}, {1.8, 1.0}},
        {2, {1.0, 1.0}, {8.5, 0.0}, {1.5, 1.0}},
        // v stays open and clamps to the domain widened by the knot tolerance.
        {2, {1.0, 1.5}, {0.0, 0.7}, {1.0, 2.0 + AG_tol_knot}},
        // Open: clamped on both sides.
        {0, {1.9, 0.1}, {0.3, -0.3}, {2.0 + AG_tol_knot, -AG_tol_knot}},
        {0, {1.0, 1.0}, {0.25, -0.5}, {1.25, 0.5}},
    };
    for (const Case& c : cases) {
        s->formu = c.formu;
        double uv[2] = {c.uv[0], c.uv[1]};
        ag_set_duv(uv, c.duv, nullptr, s);
        EXPECT_NEAR(uv[0], c.expected[0], 1e-14) << c.formu << " " << c.uv[0] << " " << c.duv[0];
        EXPECT_NEAR(uv[1], c.expected[1], 1e-14) << c.formu << " " << c.uv[1] << " " << c.duv[1];
    }
}

TEST_F(agSrfDistTest, SetDuvClampsExactlyToTheParameterBox)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_mmbox* box = ag_bld_mmbox(2);
    box->min[0] = 0.5;
    box->min[1] = 0.25;
    box->max[0] = 1.5;
    box->max[1] = 1.75;
    double uv[2] = {1.4, 0.3};
    const double duv[2] = {0.5, -0.5};
    ag_set_duv(uv, duv, box, s);
    EXPECT_EQ(uv[0], 1.5);
    EXPECT_EQ(uv[1], 0.25);
    // A periodic direction wraps first, then the box clamps.
    s->formu = 2;
    double wrapped[2] = {1.9, 1.0};
    const double step[2] = {0.7, 0.0}; // 2.6 wraps to 0.6
    ag_set_duv(wrapped, step, box, s);
    EXPECT_NEAR(wrapped[0], 0.6, 1e-14);
    ag_db_mmbox(&box, 2);
}

} // namespace
