#include "Intersection/agEdgeFace.h"

#include "agGeneric.h"
#include "agKernel.h"
#include "agTestClasses.h"
#include "agTestCrease.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

namespace {

class agTedgeDefTest : public ::testing::Test {
protected:
    void SetUp() override { agTestRegisterClasses(); }
    void TearDown() override
    {
        ag_delete(&m_shell);
        ag_cleanup();
    }
    // The first tedge of the shell's first face that owns an edge shared with a twin.
    AG_TEDGE* sharedTedge(AG_SHELL* shell)
    {
        m_shell = reinterpret_cast<ag_ob*>(shell);
        for (AG_FACE* f = shell->face0;;) {
            AG_TEDGE* te = f->ob->te0;
            do {
                if (te->twin && te->edge)
                    return te;
                te = te->next;
            } while (te != f->ob->te0);
            f = f->next;
            if (f == shell->face0)
                return nullptr;
        }
    }
    // Both sides inexact: every decision goes past the tolerances.
    static void loosen(AG_TEDGE* te)
    {
        te->e_tol = te->twin->e_tol = 1e-4;
        te->pe_tol = te->twin->pe_tol = 1e-4;
        te->gcon = te->twin->gcon = -1;
    }
    ag_ob* m_shell = nullptr;
};

TEST_F(agTedgeDefTest, CodesInTheirOrder)
{
    AG_TEDGE* te = sharedTedge(agTestCubeShell());
    ASSERT_NE(te, nullptr);
    AG_TEDGE* tw = te->twin;
    ASSERT_EQ(tw->edge, nullptr);
    // 1: the edge's owner is exact, whatever the pedges; asked from the twin too.
    te->pe_tol = tw->pe_tol = 1e-4;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_EDGE);
    EXPECT_EQ(ag_def_tedge(tw), AG_TE_DEF_EDGE);
    // The twin's own e_tol is not the edge's.
    te->e_tol = 1e-4;
    tw->e_tol = 0.0;
    EXPECT_NE(ag_def_tedge(tw), AG_TE_DEF_EDGE);
    // 2: the own pedge exact; 3: the twin's pedge exact.
    loosen(te);
    te->pe_tol = 0.0;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PEDGE);
    EXPECT_EQ(ag_def_tedge(tw), AG_TE_DEF_TWIN_PEDGE);
    // 6: the cube's faces meet in a crease; the class is stored on both.
    loosen(te);
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_INTERSECTION);
    EXPECT_EQ(te->gcon, 0);
    EXPECT_EQ(tw->gcon, 0);
    // 4: the twin without a face; 5: the tedge without one.
    AG_FACE* twinFace = tw->owner->owner;
    tw->owner->owner = nullptr;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PROJ_OWN);
    EXPECT_EQ(ag_def_tedge(tw), AG_TE_DEF_PROJ_TWIN);
    tw->owner->owner = twinFace;
    // 4: without a twin.
    te->twin = nullptr;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PROJ_OWN);
    te->twin = tw;
    EXPECT_EQ(ag_def_tedge(nullptr), 0);
}

TEST_F(agTedgeDefTest, TangentJoinIsTheProjection)
{
    // Neighbouring squares in one plane: no crease, the edge projected onto the own surface.
    AG_TEDGE* te = sharedTedge(agTestStripShell(2));
    ASSERT_NE(te, nullptr);
    loosen(te);
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PROJ_OWN);
    EXPECT_EQ(te->gcon, 1);
}

TEST_F(agTedgeDefTest, SingularTedgeSkipsTheEdgeTolerance)
{
    // A tedge without a 3-D edge on either side (a collapsed one): its e_tol says nothing.
    AG_TEDGE* te = sharedTedge(agTestCubeShell());
    ASSERT_NE(te, nullptr);
    AG_TEDGE* tw = te->twin;
    ag_curve* edge = te->edge;
    te->edge = nullptr;
    te->e_tol = tw->e_tol = 0.0;
    te->pe_tol = tw->pe_tol = 1e-4;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PROJ_OWN); // no crease without an edge to judge it by
    te->pe_tol = 0.0;
    EXPECT_EQ(ag_def_tedge(te), AG_TE_DEF_PEDGE);
    te->edge = edge;
}

TEST_F(agTedgeDefTest, CylinderMeetingAPlane)
{
    // The cylinder and a slanted plane meet in an ellipse at an angle; the plane y = 1 touches the
    // cylinder along a line. Edges and pcurves carry 1e-4; the continuity is found afresh.
    agTestCrease crease;
    crease.te.gcon = crease.tw.gcon = -1;
    EXPECT_EQ(ag_def_tedge(&crease.te), AG_TE_DEF_INTERSECTION);
    EXPECT_EQ(ag_def_tedge(&crease.tw), AG_TE_DEF_INTERSECTION);
    agTestCrease tangent{agTestCrease::Tangent{}};
    tangent.te.gcon = tangent.tw.gcon = -1;
    EXPECT_EQ(ag_def_tedge(&tangent.te), AG_TE_DEF_PROJ_OWN);
    EXPECT_EQ(tangent.te.gcon, 1);
    // An exact edge decides before anything else.
    crease.te.e_tol = 0.0;
    EXPECT_EQ(ag_def_tedge(&crease.tw), AG_TE_DEF_EDGE);
}

} // namespace
