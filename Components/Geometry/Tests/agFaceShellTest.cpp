/*
 * Checks how smoothly two faces meet along a shared edge, and the projection of a point onto a
 * surface. The class is kept in gcon on both twinned tedges: -1 means not yet known and makes
 * ag_gcon_of_te work it out, while the other values tried here are returned as stored. The global
 * counter ag__gcon_normals shows how much work a call did, so tests compare its value before and
 * after. Tests that alter a shell's links put them back before the fixture deletes it.
 */
#include "Projection/agFaceShell.h"

#include "Projection/agTedge.h"
#include "agFaceShellFixture.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

namespace {

class agFaceShellTest : public agFaceShellFixture {};

// The first tedge of the face that has a twin.
AG_TEDGE* twinnedTe(AG_FACE* face)
{
    AG_TEDGE* te = face->ob->te0;
    do {
        if (te->twin)
            return te;
        te = te->next;
    } while (te != face->ob->te0);
    // Null when the face's first boundary has no shared edge; callers assert on it before use.
    return nullptr;
}

TEST_F(agFaceShellTest, AStoredClassIsAnsweredWithoutEvaluating)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* te = twinnedTe(cube->face0);
    ASSERT_NE(te, nullptr);
    // -1 is left out because it asks for a computation.
    for (int stored : {0, 1, 2, -2}) {
        te->gcon = stored;
        int err = 77;
        const long before = ag__gcon_normals;
        EXPECT_EQ(ag_gcon_of_te(te, &err), stored);
        EXPECT_EQ(ag__gcon_normals, before);
        EXPECT_EQ(err, 77) << "a stored class leaves the status alone";
    }
}

TEST_F(agFaceShellTest, FacesAtARightAngleAreACreaseFromTheStartNormals)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_TEDGE* te = twinnedTe(cube->face0);
    ASSERT_NE(te, nullptr);
    int err = 5;
    const long before = ag__gcon_normals;
    EXPECT_EQ(ag_gcon_of_te(te, &err), 0);
    // One normal from each face: at a right angle the edge's start already settles the class.
    EXPECT_EQ(ag__gcon_normals - before, 2);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(te->gcon, 0);
    EXPECT_EQ(te->twin->gcon, 0);
}

TEST_F(agFaceShellTest, FacesOfOneSmoothSurfaceAreTangentContinuous)
{
    // Plane faces side by side, and a wavy bicubic cut in two (its middle normals found by the
    // point-on test with an exact edge, by the tangent-plane projection with a loose one).
    AG_SHELL* strip = keep(agTestStripShell(2));
    AG_TEDGE* planar = twinnedTe(strip->face0);
    ASSERT_NE(planar, nullptr);
    int err = 0;
    EXPECT_EQ(ag_gcon_of_te(planar, &err), 1);
    EXPECT_EQ(planar->twin->gcon, 1);
    for (double eTol : {0.0, 1e-3}) {
        AG_TEDGE* te = splitWavy(eTol);
        const long before = ag__gcon_normals;
        // Asked through B's tedge; the check on te below shows that the answer reaches the other
        // side too.
        EXPECT_EQ(ag_gcon_of_te(te->twin, &err), 1) << eTol;
        // Six normals against two for the crease: agreement at the start is not enough, so the
        // edge is examined further along.
        EXPECT_EQ(ag__gcon_normals - before, 6);
        EXPECT_EQ(te->gcon, 1);
    }
}

TEST_F(agFaceShellTest, AMissingPartGivesMinusOneInBoth)
{
    AG_SHELL* strip = keep(agTestStripShell(2));
    AG_TEDGE* te = twinnedTe(strip->face0);
    ASSERT_NE(te, nullptr);
    AG_TEDGE* twin = te->twin;
    int err = 0;
    // Without twin.
    te->twin = nullptr;
    // Without this a class stored earlier could be returned and the missing twin never noticed.
    te->gcon = -1;
    EXPECT_EQ(ag_gcon_of_te(te, &err), -1);
    te->twin = twin;
    // The twin's face without surface.
    ag_surface* srf = twin->owner->owner->srf;
    // Taken away only for this call; srf keeps the pointer so it can be put back.
    twin->owner->owner->srf = nullptr;
    te->gcon = twin->gcon = -1;
    EXPECT_EQ(ag_gcon_of_te(te, &err), -1);
    // A failed computation leaves the twin at -1 as well.
    EXPECT_EQ(twin->gcon, -1);
    twin->owner->owner->srf = srf;
    EXPECT_EQ(ag_gcon_of_te(nullptr, &err), -1);
}

TEST_F(agFaceShellTest, ResetModes)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    AG_FACE* face = cube->face0;
    AG_TEDGE* te = face->ob->te0;
    // Sets gcon on the first boundary of each face, so every check below depends on a single
    // reset.
    auto fill = [&](int value) {
        AG_FACE* f = cube->face0;
        do {
            AG_TEDGE* e = f->ob->te0;
            do {
                e->gcon = value;
                e = e->next;
            } while (e != f->ob->te0);
            f = f->next;
        } while (f != cube->face0);
    };
    fill(-2);
    ag_reset_face_gcon(face, 2);
    EXPECT_EQ(te->gcon, -2) << "mode 2 leaves -2";
    fill(1);
    ag_reset_face_gcon(face, 2);
    EXPECT_EQ(te->gcon, -1);
    EXPECT_EQ(te->twin->gcon, 1) << "mode 2 leaves the twins";
    fill(1);
    ag_reset_face_gcon(face, 1);
    // Each edge of the closed cube is shared, so mode 1 finds nothing to reset on this face.
    EXPECT_EQ(te->gcon, 1) << "mode 1 resets twinless tedges only";
    fill(1);
    ag_reset_face_gcon(face, 0);
    EXPECT_EQ(te->gcon, -1);
    EXPECT_EQ(te->twin->gcon, -1);
}

TEST_F(agFaceShellTest, TangentPlaneProjectionFindsTheFoot)
{
    ag_surface* srf = keep(agTestWavyBicubic(2));
    double M[3];
    ASSERT_GE(ag_eval_srf_0(0.7, 1.3, srf, M), 0);
    // Holds the starting guess on entry and the foot on return. M was evaluated at (0.7, 1.3), so
    // those are the parameters to recover.
    double uv[2] = {0.5, 1.6};
    EXPECT_EQ(ag_te_srf_proj(uv, M, srf), 1);
    EXPECT_NEAR(uv[0], 0.7, 1e-7);
    EXPECT_NEAR(uv[1], 1.3, 1e-7);
    // A target beyond the domain is clamped and never settles.
    double far[3] = {M[0] - 50.0, M[1], M[2]};
    double edge[2] = {0.1, 1.0};
    EXPECT_EQ(ag_te_srf_proj(edge, far, srf), 0);
    // The target lies 50 to the negative x side, yet u must not drop below the domain's start at
    // 0.
    EXPECT_GE(edge[0], 0.0);
}

} // namespace
