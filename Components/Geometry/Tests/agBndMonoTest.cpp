#include "Projection/agBndMono.h"

#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agFaceShellFixture.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Records the errors reported through the kernel's error hook.
std::vector<std::pair<int, int>> gMonoErrors;
void monoRecordError(int number, int code, int, int, int* status)
{
    gMonoErrors.emplace_back(number, code);
    if (status)
        *status = number;
}

class agBndMonoTest : public agFaceShellFixture {
protected:
    void SetUp() override
    {
        agFaceShellFixture::SetUp();
        m_hook = ag_error;
        ag_error = &monoRecordError;
        gMonoErrors.clear();
    }
    void TearDown() override
    {
        ag_error = m_hook;
        agFaceShellFixture::TearDown();
    }
    // A pedge of one spline (knots null: 0 .. n clamped).
    static ag_curve* pedgeOf(int m, int n, const std::vector<double>& uv, const double* knots = nullptr)
    {
        int err = 0;
        ag_spline* bs = ag_bs_array(m, n, knots, 0, uv.data(), 2, 0, &err);
        EXPECT_EQ(err, 0);
        return ag_crv_bs(bs);
    }
    // A ring of tedges over the pedges in a boundary of a face of srf.
    AG_TEDGE* ringOf(ag_surface* srf, const std::vector<ag_curve*>& pedges)
    {
        AG_TEDGE* first = nullptr;
        for (ag_curve* p : pedges) {
            AG_TEDGE* te = ag_bld_te(first, nullptr, nullptr, nullptr, 0.0, 0, -1, 0, p, 0.0, nullptr);
            if (!first)
                first = te;
        }
        keep(ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, ag_bld_bnd(nullptr, nullptr, nullptr, 0, first)));
        return first;
    }
    static bool pointsMonotone(const ag_spline* bs)
    {
        for (int c = 0; c < 2; ++c) {
            int dir = 0;
            const ag_cnode* n = bs->node0;
            for (int i = 0; i + 1 < bs->m + bs->n; ++i, n = n->next) {
                const double d = n->next->Pw[c] - n->Pw[c];
                const int s = std::fabs(d) < AG_tol_knot ? 0 : d > 0 ? 1
                                                                     : -1;
                if (s != 0 && dir != 0 && s != dir)
                    return false;
                if (s != 0)
                    dir = s;
            }
        }
        return true;
    }
    static std::vector<double> breaks(ag_curve* c)
    {
        std::vector<double> k;
        ag_spline* bs = c->bs0;
        for (int i = 0; i < c->nbs; ++i, bs = bs->next)
            k.push_back(*bs->noden->t);
        return k;
    }
    static int nodes(const ag_spline* bs)
    {
        int n = 0;
        for (const ag_cnode* p = bs->node0; p; p = p->next)
            ++n;
        return n;
    }
    void (*m_hook)(int, int, int, int, int*) = nullptr;
    const double kPlaneO[3] = {0, 0, 0}, kPlaneX[3] = {4, 0, 0}, kPlaneY[3] = {0, 4, 0};
};

TEST_F(agBndMonoTest, AStraightPedgeIsMonotoneAsItIs)
{
    AG_TEDGE* te = ringOf(agTestPlanePatch(kPlaneO, kPlaneX, kPlaneY), {pedgeOf(1, 1, {0.2, 0.1, 0.7, 0.9})});
    const int before = nodes(te->pedge->bs0);
    int err = 0;
    ag_tes_pre_bnd(te, te, te->owner->owner->srf, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(te->mono, 1);
    EXPECT_EQ(te->pedge->nbs, 1);
    EXPECT_EQ(nodes(te->pedge->bs0), before);
}

TEST_F(agBndMonoTest, APedgeTurningInsideASpanIsCutAtTheTurn)
{
    // Quadratic: u = 2 t (1 - t) peaks at 0.5. Cubic: u turns at 0.5 too (symmetric net).
    // A cubic of two spans whose second span turns.
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> uv;
        std::vector<double> cuts;
    };
    const Case cases[] = {
        {"quadratic", 2, 1, {0, 0, 1, 0.5, 0, 1}, {0.5, 1.0}},
        {"cubic", 3, 1, {0, 0, 1, 0.3, 1, 0.7, 0, 1}, {0.5, 1.0}},
        {"two spans", 3, 2, {0, 0, 0.3, 0.2, 0.6, 0.4, 1.0, 0.6, 0.5, 1.0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_TEDGE* te = ringOf(agTestPlanePatch(kPlaneO, kPlaneX, kPlaneY), {pedgeOf(c.m, c.n, c.uv)});
        ag_curve* pedge = te->pedge;
        double before[2], after[2];
        ASSERT_GE(ag_eval_crv_0(0.37 * c.n, pedge, before), 0);
        int err = 0;
        ag_tes_pre_bnd(te, te, te->owner->owner->srf, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(te->mono, 1);
        EXPECT_GE(pedge->nbs, 2);
        if (!c.cuts.empty()) {
            EXPECT_EQ(pedge->nbs, 2);
            const std::vector<double> k = breaks(pedge);
            ASSERT_EQ(k.size(), c.cuts.size());
            for (size_t i = 0; i < k.size(); ++i)
                EXPECT_NEAR(k[i], c.cuts[i], 1e-12);
        }
        ag_spline* bs = pedge->bs0;
        for (int i = 0; i < pedge->nbs; ++i, bs = bs->next)
            EXPECT_TRUE(pointsMonotone(bs)) << i;
        EXPECT_EQ(pedge->form, -2);
        EXPECT_EQ(ag_check(ob(pedge)), 0);
        // The curve itself is unchanged.
        ASSERT_GE(ag_eval_crv_0(0.37 * c.n, pedge, after), 0);
        EXPECT_NEAR(after[0], before[0], 1e-12);
        EXPECT_NEAR(after[1], before[1], 1e-12);
    }
}

TEST_F(agBndMonoTest, SmallGapsCloseKeepingTheEndWhoseNeighbourSharesIt)
{
    // E = (1, 0) after S = (0, 0); F = (1 + 0.5 tol, 0) before G = (1 + 0.5 tol, 1): F and G share
    // u, so E moves onto F.
    const double gap = 0.5 * AG_tol_dist;
    AG_TEDGE* te = ringOf(agTestPlanePatch(kPlaneO, kPlaneX, kPlaneY),
                          {pedgeOf(1, 1, {0, 0, 1, 0}), pedgeOf(1, 1, {1 + gap, 0, 1 + gap, 1})});
    EXPECT_EQ(ag_tes_join_pe(te, te->next, te->owner->owner->srf), 3);
    double E[2], F[2];
    ag_q_crv_soe(te->pedge, 1, E);
    ag_q_crv_soe(te->next->pedge, 0, F);
    EXPECT_EQ(E[0], 1 + gap);
    EXPECT_EQ(F[0], 1 + gap);
    EXPECT_EQ(E[1], F[1]);
    // 0.01 apart on an ordinary side: made to meet at the midpoint (neither neighbour shares u).
    AG_TEDGE* far = ringOf(agTestPlanePatch(kPlaneO, kPlaneX, kPlaneY),
                           {pedgeOf(1, 1, {0, 0, 1, 0.5}), pedgeOf(1, 1, {1.01, 0.5, 2, 1})});
    int err = 0;
    ag_tes_pre_bnd(far, far->next, far->owner->owner->srf, &err);
    EXPECT_EQ(err, 0);
    ag_q_crv_soe(far->pedge, 1, E);
    ag_q_crv_soe(far->next->pedge, 0, F);
    EXPECT_EQ(E[0], F[0]);
    EXPECT_DOUBLE_EQ(E[0], 1.005);
    EXPECT_EQ(far->next->next, far) << "no tedge added off a collapsed side";
    // A missing pedge.
    AG_TEDGE* bare = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, nullptr, 0, nullptr));
    EXPECT_EQ(ag_tes_join_pe(bare, far, nullptr), -1);
}

TEST_F(agBndMonoTest, AGapAlongAPoleIsBridgedByANewTedge)
{
    // Two pedges of a sphere face ending and starting on its south pole side v = 0, 0.3 apart in u;
    // also the other way round (the line then runs over [e, e + |f - e|]).
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        ag_surface* sphere = agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, 0);
        const double e = backwards ? 1.3 : 1.0, f = backwards ? 1.0 : 1.3;
        AG_TEDGE* te = ringOf(sphere, {pedgeOf(1, 1, {e, 1.0, e, 0.0}), pedgeOf(1, 1, {f, 0.0, f, 1.0})});
        AG_TEDGE* next = te->next;
        te->pe_tol = 1e-5;
        next->pe_tol = 3e-5;
        int err = 0;
        ag_tes_pre_bnd(te, next, sphere, &err);
        EXPECT_EQ(err, 0);
        AG_TEDGE* bridge = te->next;
        ASSERT_NE(bridge, next);
        EXPECT_EQ(bridge->next, next);
        EXPECT_EQ(bridge->owner, te->owner);
        EXPECT_EQ(bridge->mono, 1);
        EXPECT_EQ(bridge->edge, nullptr);
        EXPECT_EQ(bridge->gcon, -1);
        EXPECT_EQ(bridge->pe_tol, 3e-5);
        double d[2];
        ASSERT_EQ(ag_dom_def_crv(bridge->pedge, d), 0);
        EXPECT_EQ(d[0], e);
        EXPECT_NEAR(d[1], e + 0.3, 1e-15);
        double a[2], b[2];
        ag_q_crv_soe(bridge->pedge, 0, a);
        ag_q_crv_soe(bridge->pedge, 1, b);
        EXPECT_EQ(a[0], e);
        EXPECT_EQ(b[0], f);
        EXPECT_EQ(a[1], 0.0);
        EXPECT_EQ(te->mono, 1);
        EXPECT_EQ(next->mono, 1);
    }
}

TEST_F(agBndMonoTest, RefinementStopsAtDepth32AndPassesTheFailureUp)
{
    // A span whose curve turns in u: one halving leaves a span with the turn inside, whose points
    // are not monotone. Entered at depth 31 the next level is the 32nd: error 6085 code 1 there,
    // code 2 from the level above.
    ag_curve* pedge = keep(pedgeOf(3, 1, {0, 0, 1, 0.3, 0.8, 0.7, 0.1, 1}));
    ag_spline* bs = pedge->bs0;
    int err = 0;
    EXPECT_EQ(ag_tes_refine(bs->node0, bs->node0, bs, 31, &err), -1);
    EXPECT_EQ(err, 6085);
    const std::vector<std::pair<int, int>> chain = {{6085, 1}, {6085, 2}};
    EXPECT_EQ(gMonoErrors, chain);
    EXPECT_EQ(bs->n, 2) << "the 31st level halved the span once";
    gMonoErrors.clear();
    EXPECT_EQ(ag_tes_refine(bs->node0, bs->node0, bs, 32, &err), -1);
    const std::vector<std::pair<int, int>> limit = {{6085, 1}};
    EXPECT_EQ(gMonoErrors, limit);
    EXPECT_EQ(ag_tes_refine(nullptr, bs->node0, bs, 0, &err), 0);
    // A span that refinement straightens: points monotone once its neighbours are refined.
    gMonoErrors.clear();
    ag_curve* wavy = keep(pedgeOf(3, 3, {0, 0, 1, 0.1, 0.9, 0.2, 2, 0.3, 3, 0.4, 4, 0.5}));
    err = 0;
    EXPECT_EQ(ag_tes_refine(wavy->bs0->node0, wavy->bs0->noden->prev, wavy->bs0, 0, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(pointsMonotone(wavy->bs0));
    EXPECT_TRUE(gMonoErrors.empty());
    // A missing tedge.
    ag_tes_pre_bnd(nullptr, nullptr, nullptr, &err);
    ASSERT_EQ(gMonoErrors.size(), 1u);
    EXPECT_EQ(gMonoErrors[0], std::make_pair(6156, 1));
}

TEST_F(agBndMonoTest, AFacePreparedForTessellationTakesEveryTedge)
{
    // ag_set_face_mono runs the preparation on the tedges whose mono is 0.
    AG_TEDGE* te = ringOf(agTestPlanePatch(kPlaneO, kPlaneX, kPlaneY),
                          {pedgeOf(2, 1, {0, 0, 1, 0.5, 0, 1}), pedgeOf(1, 1, {0, 1, 0, 0})});
    int err = 0;
    EXPECT_EQ(ag_set_face_mono(te->owner->owner, &err), 2);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(te->mono, 1);
    EXPECT_EQ(te->next->mono, 1);
    EXPECT_EQ(te->pedge->nbs, 2);
    EXPECT_EQ(ag_set_face_mono(te->owner->owner, &err), 0);
}

} // namespace
