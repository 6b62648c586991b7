// The natural boundary of a surface closed in u or v: the edges that run round the closed
// direction meet the seam edge exactly where the seam columns agree to rounding, so the face checks
// with the builder's e_tol of 0; a real gap at the seam is still reported.

#include "Projection/agFaceShell.h"
#include "Projection/agTedge.h"
#include "agFaceShellFixture.h"
#include "agGeneric.h"
#include "agTestAnalytic.h"
#include "agTestSurfaces.h"
#include "agTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agSeamBoundaryTest : public agFaceShellFixture {
protected:
    static std::vector<AG_TEDGE*> loop(AG_FACE* face)
    {
        std::vector<AG_TEDGE*> out;
        AG_TEDGE* te = face->ob->te0;
        do {
            out.push_back(te);
            te = te->next;
        } while (te != face->ob->te0);
        return out;
    }
    // The largest distance from the edge's points at the pedge's quarter points to the surface at
    // the pedge's (u, v) there: how far the edge left its surface.
    static double offSurface(AG_TEDGE* te, ag_surface* srf)
    {
        double d[2], worst = 0.0;
        EXPECT_EQ(ag_domain(ob(te->pedge), d), 0);
        for (int i = 0; i <= 4; ++i) {
            const double s = d[0] + (d[1] - d[0]) * i / 4.0;
            double uv[2], E[3], S[3];
            ag_eval1_0(s, ob(te->pedge), uv);
            ag_eval1_0(te->revedge == 1 ? -s : s, ob(ag_edge_of_te(te)), E);
            ag_eval_srf_0(uv[0], uv[1], srf, S);
            worst = std::max(worst, ag_v_dist(E, S, 3));
        }
        return worst;
    }
};

TEST_F(agSeamBoundaryTest, RationalSurfacesClosedToRoundingCheckClean)
{
    agTestFrame far;
    far.O[0] = 1000.0, far.O[1] = -250.0, far.O[2] = 3.0;
    far.Z[0] = 0.0, far.Z[1] = 0.6, far.Z[2] = 0.8;
    far.X[0] = 1.0, far.X[1] = 0.0, far.X[2] = 0.0;
    struct Case {
        const char* name;
        ag_surface* srf;
        bool closedU, closedV;
    };
    const std::vector<Case> cases = {
        {"cylinder closed in u", agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER), true, false},
        {"cylinder closed in v", agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER, agTestFrame(), true),
         false, true},
        {"cylinder far from the origin", agTestTurned({{0.5, 0, 1}, {0.5, 7, 1}}, 1, {0, 1}, AG_CYLINDER, far), true,
         false},
        {"torus closed both ways",
         agTestTurned(agTestRevolve::torusProfile(3, 1), 2, agTestFullCircleKnots(), AG_TORUS), true, true},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.srf, nullptr) << c.name;
        c.srf->formu = c.closedU ? 1 : 0;
        c.srf->formv = c.closedV ? 1 : 0;
        AG_FACE* face = keep(ag_face_srf(c.srf));
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(ag_check(ob(face->ob)), 0) << c.name;
        EXPECT_EQ(ag_check(ob(face)), 0) << c.name;
        int twins = 0;
        for (AG_TEDGE* te : loop(face)) {
            twins += te->twin ? 1 : 0;
            EXPECT_EQ(te->e_tol, 0.0) << c.name;
            EXPECT_LE(offSurface(te, c.srf), 1e-12) << c.name;
        }
        EXPECT_EQ(twins, (c.closedU ? 2 : 0) + (c.closedV ? 2 : 0)) << c.name;
        // The copy keeps the exact joints.
        AG_FACE* copy = keep(reinterpret_cast<AG_FACE*>(ag_copy(ob(face))));
        EXPECT_EQ(ag_check(ob(copy)), 0) << c.name;
    }
}

// A surface flagged closed whose last seam column lies 1e-9 off its first: a gap far above
// rounding, which the boundary check still reports.
TEST_F(agSeamBoundaryTest, ARealGapAtTheSeamIsStillReported)
{
    ag_surface* srf = agTestTurned({{2, 0, 1}, {2, 3, 1}}, 1, {0, 1}, AG_CYLINDER);
    for (ag_snode* row = ag_srf_corner(srf); row; row = row->vnext) {
        ag_snode* p = row;
        while (p->unext)
            p = p->unext;
        p->Pw[1] += 1e-9;
    }
    srf->formu = 1;
    AG_FACE* face = keep(ag_face_srf(srf));
    ASSERT_NE(face, nullptr);
    const int answer = ag_check(ob(face->ob));
    EXPECT_TRUE(answer == 14 || answer == 15) << answer;
}

} // namespace
