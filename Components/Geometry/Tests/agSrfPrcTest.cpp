#include "agSrfPrcFixture.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agPrc.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agSubStr.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceKnots.h"
#include "agSurfacePoint.h"
#include "agVector.h"

#include <random>

namespace {

class agSrfPrcTest : public agSrfPrcFixture {};

double dist(const double* a, const double* b) { return ag_v_dist(a, b, 3); }

TEST_F(agSrfPrcTest, WithoutRecordNothingIsHandedOver)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_surface* t = keep(agTestBicubicS1());
    EXPECT_EQ(ag_q_srf_prc(s), 0);
    double P[3];
    double* out[1] = {P};
    EXPECT_EQ(ag_eval_srf_prc(0.5, 0.5, 0, 0, s, out), 0);
    EXPECT_EQ(ag_srf_copy_prc(s, t, 0), 1);
    EXPECT_EQ(ag_Bezs_prc_spl(s, 0, 0.5, t), 1);
    EXPECT_EQ(ag_get_srf_prc(s), nullptr);
}

// Evaluation, its derivatives and the unit normal come from the supplier, not from the net.
TEST_F(agSrfPrcTest, EvaluationHandsOverToTheRecord)
{
    ag_surface* s = wholeCone();
    EXPECT_EQ(ag_q_srf_prc(s), 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> U(0.0, 2.0 * M_PI), V(0.0, 1.0);
    double netOff = 0.0;
    ag_surface* net = keep(ag_srf_copy(s, nullptr));
    ag_sub_str_clr(&net->sub_str);
    for (int k = 0; k < 200; ++k) {
        const double u = U(rng), v = V(rng);
        double P[3], Pu[3], Pv[3], E[3], Eu[3], Ev[3], Q[3];
        ASSERT_GE(ag_eval_srf_1(u, v, s, P, Pu, Pv), 0);
        agSrfPrcConePartial(u, v, 0, 0, E);
        agSrfPrcConePartial(u, v, 1, 0, Eu);
        agSrfPrcConePartial(u, v, 0, 1, Ev);
        EXPECT_LE(dist(P, E), 1e-15);
        EXPECT_LE(dist(Pu, Eu), 1e-15);
        EXPECT_LE(dist(Pv, Ev), 1e-15);
        // Second order through a grid.
        double R[6][3];
        ag_spoint g[6];
        ag_set_sp2(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], R[0], R[1], R[2], R[3], R[4], R[5]);
        ag_eval_srf(u, v, 2, 2, s, &g[0]);
        agSrfPrcConePartial(u, v, 1, 1, E);
        EXPECT_LE(dist(R[4], E), 1e-15);
        ag_eval_srf_0(u, v, net, Q);
        netOff = std::fmax(netOff, dist(Q, P));
    }
    EXPECT_GT(netOff, 1e-3); // the net alone is only an approximation
    EXPECT_GT(agSrfPrcCounters().evaluations, 0);
}

// The sampled box of the surface holds the surface: 5000 random points of the exact cone.
TEST_F(agSrfPrcTest, SampledBoxHoldsTheSurface)
{
    ag_surface* s = wholeCone();
    ag_mmbox* box = ag_set_box_srf(s);
    ASSERT_NE(box, nullptr);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> U(0.0, 2.0 * M_PI), V(0.0, 1.0);
    for (int k = 0; k < 5000; ++k) {
        double P[3];
        cone(U(rng), V(rng), P);
        for (int c = 0; c < 3; ++c) {
            ASSERT_LE(box->min[c], P[c]);
            ASSERT_GE(box->max[c], P[c]);
        }
    }
    // Snug: within a few tolerances of the cone's true box [-1, 1]^2 x [0, 1].
    EXPECT_NEAR(box->min[0], -1.0, 1e-3);
    EXPECT_NEAR(box->max[2], 1.0, 1e-3);
    // One patch (mode 1) from the cursor: the first quarter.
    ag_mmbox* one = ag_bld_mmbox(3);
    s->node = s->node0;
    EXPECT_EQ(ag_srf_box_gen(s, 1, one), 0);
    EXPECT_NEAR(one->min[0], 0.0, 1e-3);
    EXPECT_NEAR(one->min[1], 0.0, 1e-3);
    EXPECT_NEAR(one->max[1], 1.0, 1e-3);
    ag_db_mmbox(&one, 3);
}

int srfPrcTestConstant(ag_surface*, double, double, void*, double* out)
{
    out[0] = 2.0;
    out[1] = -1.0;
    return 1;
}

TEST_F(agSrfPrcTest, SamplingBoxOfAConstantAndLimits)
{
    ag_surface* s = wholeCone();
    ag_mmbox* box = ag_bld_mmbox(2);
    const double tol = 0.01;
    EXPECT_EQ(ag_srf_sub_boxf(s, 0, 0, 1, 1, 2, srfPrcTestConstant, nullptr, tol, box, 0, nullptr, nullptr, nullptr,
                              nullptr),
              0);
    EXPECT_DOUBLE_EQ(box->min[0], 2.0 - 0.1 * tol);
    EXPECT_DOUBLE_EQ(box->max[0], 2.0 + 0.1 * tol);
    EXPECT_DOUBLE_EQ(box->min[1], -1.0 - 0.1 * tol);
    // A flagged lower limit above the values is crossed at once.
    const int lower[2] = {0, 1}, upper[2] = {0, 0};
    const double lowerLimit[2] = {0.0, 0.0}, upperLimit[2] = {0.0, 0.0};
    EXPECT_EQ(ag_srf_sub_boxf(s, 0, 0, 1, 1, 2, srfPrcTestConstant, nullptr, tol, box, 1, lower, upper, lowerLimit,
                              upperLimit),
              1);
    ag_db_mmbox(&box, 2);
    // The distance along the collapsed edge stays 0: no limit crossed.
    ag_mmbox* d = ag_bld_mmbox(1);
    d->min[0] = d->max[0] = 0.0;
    double apex[3];
    cone(0.0, 0.0, apex);
    const int up[1] = {1};
    const double lim[1] = {1e-6};
    const ag_srf_box_limits limits{nullptr, up, nullptr, lim};
    EXPECT_EQ(ag_srf_box_ini_e(s, 0, 0, 0, 2 * M_PI, 1, 10, 1, 1, ag_eval_srf_dist, apex, d, 1, &limits), 0);
    EXPECT_EQ(ag_srf_box_ini_e(s, 2, 0, 0, 2 * M_PI, 1, 10, 1, 1, ag_eval_srf_dist, apex, d, 1, &limits), 1);
    ag_db_mmbox(&d, 1);
}

// The singular edges are found from the exact surface: the apex at v = 0 only.
TEST_F(agSrfPrcTest, PolesFromTheRecord)
{
    ag_surface* s = wholeCone();
    s->poleu = 3;
    EXPECT_EQ(ag_set_pole_prc(s), 0);
    EXPECT_EQ(s->polev, 1);
    EXPECT_EQ(s->poleu, 0);
    // A collapsed top as well gives 3.
    ag_surface* both = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ag_srf_prc_ops ops{};
    ag_srf_prc* r = attachCone(both, ops);
    r->ops->eval = [](double u, double v, int nu, int nv, ag_surface* srf, double** out) {
        const int result = agSrfPrcConeEval(u, v * (1.0 - v), nu, 0, srf, out);
        (void)nv;
        return result;
    };
    ag_set_pole_prc(both);
    EXPECT_EQ(both->polev, 3);
}

// Splitting a patch with data: both halves keep the data, their points lie on the exact surface
// at their nodes' knots, and their type is general.
TEST_F(agSrfPrcTest, SplitPatchesLieOnTheExactSurface)
{
    for (int dir = 0; dir < 2; ++dir) {
        SCOPED_TRACE(dir);
        ag_surface* patch = coneNet(3, 3, 1, 1, 0.0, 0.5 * M_PI, 0.5, 1.0);
        attachCone(patch);
        patch->stype = AG_BEZIER01;
        ag_surface* second = keep(ag_srf_copy(patch, nullptr));
        ag_sub_str_clr(&second->sub_str);
        const double x = dir == 0 ? 0.25 * M_PI : 0.75;
        patch->stype = AG_SRF_GENERAL;
        if (dir == 0)
            ag_Bezs_spl_u(patch, x, second);
        else
            ag_Bezs_spl_v(patch, x, second);
        for (ag_surface* s : {patch, second}) {
            EXPECT_EQ(ag_q_srf_prc(s), 1);
            EXPECT_EQ(s->stype, AG_SRF_GENERAL);
            for (ag_snode* row = s->node0; row; row = row->vnext)
                for (ag_snode* p = row; p; p = p->unext) {
                    double E[3];
                    cone(*p->u, *p->v, E);
                    EXPECT_LE(dist(p->Pw, E), 1e-15);
                }
        }
        double ud[2], vd[2];
        ag_dom_def_srf(second, ud, vd);
        EXPECT_EQ(dir == 0 ? ud[1] : vd[1], x);
        ag_dom_def_srf(patch, ud, vd);
        EXPECT_EQ(dir == 0 ? ud[0] : vd[0], x);
        // The copy shares the supplier's data with the first half: one destroy for both.
        EXPECT_EQ(ag_get_srf_prc(second)->primary, ag_get_srf_prc(patch));
    }
}

// A copy of a surface with data keeps working when its source is gone; the supplier's data go
// once, with the last record.
TEST_F(agSrfPrcTest, CopiesOutliveTheirSourceAndTheSupplierGoesLast)
{
    ag_surface* s = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ag_srf_prc* primary = attachCone(s);
    ag_surface* a = ag_srf_copy(s, nullptr);
    ag_surface* b = ag_srf_copy(a, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ag_get_srf_prc(a)->primary, primary);
    EXPECT_EQ(ag_get_srf_prc(b)->primary, primary); // a copy of a copy keeps the first primary
    EXPECT_EQ(ag_get_srf_prc(a)->data[0], primary->data[0]);
    // The source goes first: the supplier's data stay, the copies hand the primary on.
    m_surfaces.erase(std::find(m_surfaces.begin(), m_surfaces.end(), s));
    ag_db_srf(&s);
    EXPECT_EQ(agSrfPrcCounters().destroys, 0);
    EXPECT_EQ(ag_get_srf_prc(a)->primary, ag_get_srf_prc(b)->primary);
    double P[3], E[3];
    ag_eval_srf_0(1.0, 0.5, a, P);
    cone(1.0, 0.5, E);
    EXPECT_LE(dist(P, E), 1e-15);
    ag_db_srf(&a);
    EXPECT_EQ(agSrfPrcCounters().destroys, 0);
    ag_eval_srf_0(2.0, 0.25, b, P);
    cone(2.0, 0.25, E);
    EXPECT_LE(dist(P, E), 1e-15);
    ag_db_srf(&b);
    EXPECT_EQ(agSrfPrcCounters().destroys, 1);
    EXPECT_EQ(agSrfPrcCounters().liveAtDestroy, 12345);
}

// Copying into a given surface copies the data too; transposing drops them (the supplier's
// destroy runs once, with the last record).
TEST_F(agSrfPrcTest, CopyIntoATargetAndTransposeDropTheData)
{
    ag_surface* s = wholeCone();
    ag_surface* t = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ASSERT_EQ(ag_srf_copy(s, t), t);
    ASSERT_EQ(ag_q_srf_prc(t), 1);
    EXPECT_EQ(ag_get_srf_prc(t)->srf, t);
    ag_srf_trns(s);
    EXPECT_EQ(ag_q_srf_prc(s), 0);
    EXPECT_EQ(agSrfPrcCounters().destroys, 0);
    ag_srf_trns(t);
    EXPECT_EQ(agSrfPrcCounters().destroys, 1);
}

// The record's copy operation, when there is one, does the copying.
TEST_F(agSrfPrcTest, SupplierCopyOperationDecides)
{
    ag_surface* s = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ag_srf_prc_ops ops{};
    ops.copy = [](ag_surface*, ag_surface*, int mode) { return 40 + mode; };
    attachCone(s, ops);
    ag_surface* t = keep(agTestBicubicS1());
    EXPECT_EQ(ag_srf_copy_prc(s, t, 2), 42);
    EXPECT_EQ(ag_q_srf_prc(t), 0);
}

// The cake of a patch with data holds the exact patch; a patch whose normals turn by more than 30
// degrees gets no cone bound (1.0).
TEST_F(agSrfPrcTest, CakeOfAPatchHoldsTheExactPatch)
{
    struct Case {
        double u1;
        bool bounded;
    } cases[] = {{0.5, true}, {0.5 * M_PI, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u1);
        ag_surface* patch = coneNet(3, 3, 1, 1, 0.0, c.u1, 0.5, 1.0);
        attachCone(patch);
        ag_cake cake{};
        ASSERT_EQ(ag_cake_prc_Bez(patch, &cake), 0);
        EXPECT_NEAR(ag_v_len(cake.n, 3), 1.0, 1e-12);
        if (c.bounded) {
            EXPECT_LT(cake.flat, 0.25);
            EXPECT_GT(cake.flat, 0.0);
        } else {
            EXPECT_EQ(cake.flat, 1.0);
        }
        // Every sampled point lies in the slab (oblique coordinates through the dual axes).
        double dx[3], dy[3];
        ag_V_AxB(cake.n, cake.e2, dx);
        ag_V_aA(1.0 / ag_v_dot(dx, cake.e1, 3), dx, dx, 3);
        ag_V_AxB(cake.n, cake.e1, dy);
        ag_V_aA(1.0 / ag_v_dot(dy, cake.e2, 3), dy, dy, 3);
        const double eps = 1e-9;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                double P[3];
                cone(c.u1 * i / 20, 0.5 + 0.5 * j / 20, P);
                const double a = ag_v_difdot(P, cake.corner, dx, 3), b = ag_v_difdot(P, cake.corner, dy, 3);
                const double h = ag_v_difdot(P, cake.corner, cake.n, 3);
                EXPECT_GE(a, -eps);
                EXPECT_LE(a, cake.w1 + eps);
                EXPECT_GE(b, -eps);
                EXPECT_LE(b, cake.w2 + eps);
                EXPECT_LE(std::fabs(h), cake.thick + eps);
            }
    }
    // A supplier's cake operation does the work.
    ag_surface* patch = coneNet(3, 3, 1, 1, 0.0, 0.5, 0.5, 1.0);
    ag_srf_prc_ops ops{};
    ops.cake = [](ag_surface*, ag_cake* cake) {
        cake->flat = 0.5;
        return 2;
    };
    attachCone(patch, ops);
    ag_cake cake{};
    EXPECT_EQ(ag_cake_prc_Bez(patch, &cake), 2);
    EXPECT_EQ(cake.flat, 0.5);
}

// A degenerate partial at the patch's centre gives 2.
TEST_F(agSrfPrcTest, CakeOfADegeneratePatch)
{
    ag_surface* patch = coneNet(3, 3, 1, 1, 0.0, 0.5, 0.0, 0.0);
    attachCone(patch);
    ag_cake cake{};
    EXPECT_EQ(ag_cake_prc_Bez(patch, &cake), 2);
}

// Iso-curves through the record evaluate on the exact surface.
TEST_F(agSrfPrcTest, IsoCurvesEvaluateTheExactSurface)
{
    ag_surface* s = wholeCone();
    for (int dir = 0; dir < 2; ++dir) {
        SCOPED_TRACE(dir);
        const double fixed = dir == 0 ? 1.25 : 0.6;
        ag_spline* bs = ag_srf_prc_bs(s, nullptr, dir, fixed);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(ag_q_bs_prc(bs), 1);
        for (double t : {0.1, 0.45, 0.9}) {
            const double tt = dir == 0 ? t : t * 2.0 * M_PI;
            double X[3], D[3], E[3], Ed[3];
            ag_cpoint e0{}, e1{};
            ag_eval_bs(tt, 1, bs, ag_set_cp1(&e0, &e1, X, D));
            if (dir == 0) {
                cone(fixed, tt, E);
                agSrfPrcConePartial(fixed, tt, 0, 1, Ed);
            } else {
                cone(tt, fixed, E);
                agSrfPrcConePartial(tt, fixed, 1, 0, Ed);
            }
            EXPECT_LE(dist(X, E), 1e-12);
            EXPECT_LE(dist(D, Ed), 1e-12);
        }
        ag_db_bs(&bs);
    }
}

} // namespace
