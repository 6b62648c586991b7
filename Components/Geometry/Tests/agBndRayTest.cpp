// Boundary-ray crossings: crossing lists of parameter lines, the vertex turn, the line solve's
// failures and the crossing count of one tedge.

#include "Intersection/agBndRay.h"

#include "Projection/agRayCorner.h"
#include "agKnots.h"
#include "agFaceClassifyFixture.h"
#include "agKnots.h"
#include "agPoint.h"

#include <random>

namespace {

class agBndRayTest : public agFaceClassifyFixture {
protected:
    static std::vector<double> values(AG_CP_LIST* list)
    {
        std::vector<double> out;
        int k = 0;
        for (AG_CPOINT* p = list ? list->cp1 : nullptr; p && k < list->n; p = p->next, ++k)
            out.push_back(p->P[0]);
        return out;
    }
    // A face with turn-backs in u at u = 0.3 and 0.5, a vertex passed through at u = 0.8, a
    // stretch along u = 0 and sides along v = 0 and u = 1.
    AG_FACE* zigzag()
    {
        return face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1, 0.8, 0.7, 0.6, 1, 0.3, 0.8, 0.5, 0.6, 0.2, 0.4, 0, 1}, 0)});
    }
};

int bndRayTestErrorNumber = 0;
int bndRayTestErrorSub = 0;
int bndRayTestErrorModule = 0;
void bndRayTestError(int number, int sub, int module, int, int* status)
{
    bndRayTestErrorNumber = number;
    bndRayTestErrorSub = sub;
    bndRayTestErrorModule = module;
    if (status)
        *status = number;
}

TEST_F(agBndRayTest, ATurnBackTouchGoesToTheOnLineListAndThePassageIsCrossed)
{
    AG_FACE* f = zigzag();
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* on = nullptr;
    int status = -1;
    EXPECT_EQ(ag_x_bnd_rayu(0.3, f->ob, &cross, &on, &status), 0);
    EXPECT_EQ(status, 0);
    // The sliver between the two edges meeting at (0.3, 0.8) closes there: a touch, not a crossing.
    ASSERT_EQ(values(cross).size(), 2u);
    EXPECT_DOUBLE_EQ(values(cross)[0], 0.0);
    EXPECT_NEAR(values(cross)[1], 0.4 + 0.2 / 3.0, 1e-12);
    EXPECT_EQ(values(on), (std::vector<double>{0.8, 0.8}));
    ag_db_cpl(&cross);
    ag_db_cpl(&on);
    // Through the vertex (0.8, 0.7) the boundary passes from one side to the other: one value.
    EXPECT_EQ(ag_x_bnd_rayu(0.8, f->ob, &cross, &on, &status), 0);
    EXPECT_EQ(values(cross).size(), 2u);
    EXPECT_NEAR(values(cross)[1], 0.7, 1e-15);
    EXPECT_EQ(on, nullptr);
    ag_db_cpl(&cross);
    // A stretch along the line u = 0: its end pairs on the on-line list, nothing crossed.
    EXPECT_EQ(ag_x_bnd_rayu(0.0, f->ob, &cross, &on, &status), 0);
    EXPECT_EQ(values(cross).size(), 0u);
    EXPECT_EQ(values(on), (std::vector<double>{0.0, 1.0}));
    ag_db_cpl(&cross);
    ag_db_cpl(&on);
}

TEST_F(agBndRayTest, RandomLinesManyThroughVerticesCrossEveryClosedBoundaryEvenly)
{
    // The zigzag and a hole whose corners share the zigzag's vertex coordinates.
    AG_FACE* f = face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1, 0.8, 0.7, 0.6, 1, 0.3, 0.8, 0.5, 0.6, 0.2, 0.4, 0, 1}, 0),
                                    polygon({0.6, 0.2, 0.6, 0.4, 0.8, 0.3, 0.9, 0.4, 0.9, 0.1}, 1)});
    const double vertexU[] = {0.0, 0.2, 0.3, 0.5, 0.6, 0.8, 0.9, 1.0};
    const double vertexV[] = {0.0, 0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 1.0};
    std::mt19937 rng(114);
    std::uniform_real_distribution<double> any(-0.05, 1.05);
    for (int i = 0; i < 1000; ++i) {
        const bool alongV = i % 2 == 0;
        double c = any(rng);
        if (i % 3 == 0)
            c = alongV ? vertexU[rng() % 8] : vertexV[rng() % 9];
        AG_CP_LIST* cross = nullptr;
        AG_CP_LIST* on = nullptr;
        int status = 0;
        if (alongV)
            ag_x_bnd_rayu(c, f->ob, &cross, &on, &status);
        else
            ag_x_bnd_rayv(c, f->ob, &cross, &on, &status);
        EXPECT_EQ(status, 0);
        const auto x = values(cross);
        EXPECT_EQ(x.size() % 2, 0u) << (alongV ? "u = " : "v = ") << c;
        EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
        EXPECT_EQ(values(on).size() % 2, 0u);
        ag_db_cpl(&cross);
        ag_db_cpl(&on);
    }
}

TEST_F(agBndRayTest, CurvedMonotonePiecesOfEveryDegreeAreCrossedOnTheCurve)
{
    // A hole of rational quadratic quarters and one of two-span cubics.
    AG_FACE* f = face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1, 0, 1}, 0),
                                    loop({arc2(0.3, 0.5, 0.15, 90, 0), arc2(0.3, 0.5, 0.15, 0, -90),
                                          arc2(0.3, 0.5, 0.15, -90, -180), arc2(0.3, 0.5, 0.15, 180, 90)},
                                         1),
                                    loop({cubic2(0.7, 0.5, 0.2, 90, 0), cubic2(0.7, 0.5, 0.2, 0, -90),
                                          cubic2(0.7, 0.5, 0.2, -90, -180), cubic2(0.7, 0.5, 0.2, 180, 90)},
                                         1)});
    for (double u : {0.21, 0.3, 0.44, 0.55, 0.7, 0.83}) {
        AG_CP_LIST* cross = nullptr;
        int status = 0;
        ag_x_bnd_rayu(u, f->ob, &cross, nullptr, &status);
        const auto x = values(cross);
        ASSERT_EQ(x.size(), 4u) << u;
        // The inner values lie on the hole's pedges: each is a crossing of one of them.
        AG_BOUNDARY* hole = u < 0.5 ? f->ob->next : f->ob->next->next;
        for (int k = 1; k <= 2; ++k) {
            double best = 1.0;
            AG_TEDGE* te = hole->te0;
            do {
                double t = 0.0, v = 0.0;
                int st = 0;
                if (ag_x_bs_rayu_v(u, te->pedge->bs0, &v, &t, &st)) {
                    double p[2];
                    ag_eval1_0(t, ob(te->pedge), p);
                    EXPECT_NEAR(p[0], u, 1e-12);
                    EXPECT_NEAR(p[1], v, 1e-12);
                    best = std::min(best, std::fabs(v - x[k]));
                }
                te = te->next;
            } while (te != hole->te0);
            EXPECT_LT(best, 1e-15) << u;
        }
        ag_db_cpl(&cross);
    }
}

TEST_F(agBndRayTest, AToleranceAroundTheTargetStopsTheWalkUnclamped)
{
    AG_FACE* f = zigzag();
    AG_CP_LIST* cross = nullptr;
    int status = 0;
    EXPECT_EQ(ag_x_bnd_rayu_eps(0.8, f->ob, &cross, nullptr, 1e-6, 0.7, &status), 1);
    ag_db_cpl(&cross);
    EXPECT_EQ(ag_x_bnd_rayu_eps(0.8, f->ob, &cross, nullptr, 0.0, 0.7, &status), 0);
    ag_db_cpl(&cross);
}

TEST_F(agBndRayTest, TheCountOfOneTedgeTable)
{
    // A staircase: a stretch along u = 0.5 that the boundary leaves in its own u direction, a
    // vertex at (0.8, 0.7) passed through, a turn-back at (0.3, 0.8).
    AG_FACE* stairs = face(unitPlane(), {polygon({0, 0, 0.5, 0, 0.5, 0.5, 1, 0.5, 1, 1, 0, 1}, 0)});
    AG_FACE* zz = zigzag();
    struct Case {
        AG_FACE* f;
        double u, v;
        int sum; // the sum over the loop (-1 on the boundary)
    };
    const Case cases[] = {
        {stairs, 0.5, 0.25, -1},  // on the stretch along the line
        {stairs, 0.5, -0.2, 2},   // below it: counted once, and the top side
        {stairs, 0.25, 0.0, -1},  // on a B-spline's interior
        {stairs, 0.75, 0.5, -1},  // on the next one
        {zz, 0.8, 0.2, 1},        // below a vertex passed through
        {zz, 0.3, 0.2, 1},        // below a turn-back: the touch adds nothing
        {zz, 0.8, 0.7, -1},       // on the vertex
        {zz, 0.3, 0.8, -1},       // on the turn-back vertex
    };
    for (const Case& c : cases) {
        int sum = 0, status = 0;
        AG_TEDGE* te = c.f->ob->te0;
        do {
            const int n = ag_x_bnd_ray(c.u, c.v, te, &status);
            EXPECT_EQ(status, 0);
            if (n < 0) {
                sum = -1;
                break;
            }
            sum += n;
            te = te->next;
        } while (te != c.f->ob->te0);
        EXPECT_EQ(sum, c.sum) << c.u << ", " << c.v;
    }
}

TEST_F(agBndRayTest, ABsplineWhollyAboveCountsWithoutASolve)
{
    AG_FACE* f = face(unitPlane(), {polygon({0, 0, 1, 0, 1, 1, 0, 1}, 0)});
    AG_TEDGE* top = f->ob->te0->next->next;
    const long before = ag__bnd_ray_solves;
    int status = 0;
    EXPECT_EQ(ag_x_bnd_ray(0.5, 0.5, top, &status), 1);
    EXPECT_EQ(ag__bnd_ray_solves, before);
    // The bottom side lies below: nothing; the point on it: one solve, -1.
    EXPECT_EQ(ag_x_bnd_ray(0.5, 0.5, f->ob->te0, &status), 0);
    EXPECT_EQ(ag_x_bnd_ray(0.5, 0.0, f->ob->te0, &status), -1);
    EXPECT_EQ(ag__bnd_ray_solves, before + 1);
}

TEST_F(agBndRayTest, ABoundaryWhollyOnOneLineReturns)
{
    // Damaged: every B-spline on u = 0.5 (up and back down).
    AG_FACE* f = face(unitPlane(), {polygon({0.5, 0.2, 0.5, 0.8}, 0)});
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* on = nullptr;
    int status = 0;
    EXPECT_EQ(ag_x_bnd_rayu(0.5, f->ob, &cross, &on, &status), 0);
    EXPECT_EQ(values(cross).size(), 0u);
    EXPECT_EQ(values(on).size(), 4u);
    ag_db_cpl(&cross);
    ag_db_cpl(&on);
    EXPECT_EQ(ag_x_bnd_ray(0.5, 0.1, f->ob->te0, &status), 0);
    EXPECT_EQ(ag_x_bnd_ray(0.5, 0.5, f->ob->te0, &status), -1);
}

TEST_F(agBndRayTest, LineSolveFailuresReportOnlyFromTheURay)
{
    auto* saved = ag_error;
    ag_error = &bndRayTestError;
    // An unclamped quadratic: the line meets its control polygon before the curve starts, where
    // the span before has no control point.
    const double quad[6] = {0, 0, 1, 1, 2, 2};
    const double knots[4] = {0, 1, 2, 3};
    int err = 0;
    ag_spline* q = keep(ag_bs_array(2, 1, knots, 2, quad, 2, 0, &err));
    double v = 0, t = 0;
    int status = 0;
    bndRayTestErrorNumber = 0;
    EXPECT_EQ(ag_x_bs_rayu_v(0.3, q, &v, &t, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bndRayTestErrorNumber, AG_BND_RAY_ERR);
    EXPECT_EQ(bndRayTestErrorSub, 1);
    EXPECT_EQ(bndRayTestErrorModule, 904);
    bndRayTestErrorNumber = 0;
    EXPECT_EQ(ag_x_bs_rayv_u(0.3, q, &v, &t, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bndRayTestErrorNumber, 0);
    // A straight piece of no extent along u before the line.
    const double flat[6] = {0.5, 0, 0.5, 1, 2, 2};
    ag_spline* s = keep(ag_bs_array(1, 2, nullptr, 2, flat, 2, 0, &err));
    EXPECT_EQ(ag_x_bs_rayu_v(0.4, s, &v, &t, &status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(bndRayTestErrorSub, 2);
    // The crossing count reports its own number, module 910, and status 1.
    bndRayTestErrorNumber = 0;
    AG_TEDGE* te = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, -1, -1, 1, ag_crv_bs(ag_bs_copy(q, nullptr, nullptr)),
                                  0.0, nullptr));
    EXPECT_EQ(ag_x_bnd_ray(0.3, 0.1, te, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bndRayTestErrorNumber, AG_BND_RAY_COUNT_ERR);
    EXPECT_EQ(bndRayTestErrorModule, AG_BND_RAY_COUNT_MODULE);
    ag_error = saved;
}

TEST_F(agBndRayTest, TheTurnAtAVertex)
{
    // Parabola y = x^2 arriving at the origin from the left, and leaving back along it.
    const double in[6] = {-1, 1, -0.5, 0, 0, 0};
    const double back[6] = {0, 0, -0.5, 0, -1, 1};
    const double up[6] = {0, 0, 0, 0.5, 0, 1};
    const double down[6] = {0, 0, 0, -0.5, 0, -1};
    const double flatter[6] = {0, 0, -0.5, 0, -1, 0.5};
    int err = 0;
    auto crv = [&](const double* P) { return ob(keep(ag_crv_bs(ag_bs_array(2, 1, nullptr, 2, P, 2, 0, &err)))); };
    ag_ob* c0 = crv(in);
    struct Case {
        ag_ob* c1;
        int r0, r1;
        int turn;
    };
    const Case cases[] = {
        {crv(up), 0, 0, 1},       // left
        {crv(down), 0, 0, -1},    // right
        {crv(back), 0, 0, 2},     // back along itself: equal curvatures
        {crv(flatter), 0, 0, -1}, // back along a flatter parabola: the arriving side curves more
        {c0, 1, 1, 0},            // reversed both: the path runs on
    };
    for (const Case& c : cases) {
        int status = -1;
        double T0[2], T1[2];
        EXPECT_EQ(ag_turn_at_V(nullptr, c.r0, c.r0 ? 1.0 : 1.0, c0, c.r1, c.c1 == c0 ? 1.0 : 0.0, c.c1, T0, T1, &status),
                  c.turn);
        EXPECT_EQ(status, 0);
    }
    int status = -1;
    double T0[2], T1[2] = {9, 9};
    EXPECT_EQ(ag_turn_at_V(nullptr, 1, 0.5, c0, 0, 0.5, c0, T0, T1, &status), 0);
    EXPECT_EQ(T1[0], T0[0]);
    EXPECT_EQ(T1[1], T0[1]);
    // A 3-D tangent off the plane normal to N.
    const double P3[6] = {0, 0, 0, 1, 0, 1};
    ag_ob* tilted = ob(keep(ag_crv_bs(ag_bs_array(1, 1, nullptr, 3, P3, 3, 0, &err))));
    const double flat3[6] = {1, 0, 1, 2, 1, 1};
    ag_ob* level = ob(keep(ag_crv_bs(ag_bs_array(1, 1, nullptr, 3, flat3, 3, 0, &err))));
    EXPECT_EQ(ag_turn_at_V(nullptr, 0, 1.0, tilted, 0, 0.0, level, nullptr, nullptr, &status), 99);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ag_turn_at_V(nullptr, 0, 1.0, level, 0, 0.0, tilted, nullptr, nullptr, &status), 99);
    EXPECT_EQ(status, 4);
}

} // namespace
