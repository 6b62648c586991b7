// A trimmed edge against a face, and the orientation of a closed shell by a ray through its faces.

#include "Intersection/agTedgeFace.h"
#include "agFaceShellFixture.h"
#include "agShellQuery.h"
#include "agTestAnalytic.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class agTeFaceTest : public agFaceShellFixture {
protected:
    void TearDown() override
    {
        (void)ag_db_tefxdpl(&m_list);
        agFaceShellFixture::TearDown();
    }
    AG_TEDGE* segment(const std::vector<double>& P, const std::vector<double>& Q)
    {
        ag_curve* edge = ag_crv_line_t2pt(0.0, 1.0, P.data(), Q.data(), 3);
        return keep(ag_bld_te(nullptr, nullptr, nullptr, edge, 0.0, 0, -1, 0, nullptr, 0.0, nullptr));
    }
    // The face [0, 1]^2 of the plane z = 0; planar: the surface carries the plane kind (the
    // straight-segment path), else it is a plain bilinear patch (the general path).
    AG_FACE* unitFace(bool planar, int flipnorm = 0)
    {
        const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
        AG_FACE* face = keep(agTestPlaneFace(O, X, Y, flipnorm));
        if (planar)
            face->srf->stype = 1;
        return face;
    }
    std::vector<ag_tefxdp*> run(AG_TEDGE* te, AG_FACE* face, double eps = 1e-5)
    {
        (void)ag_db_tefxdpl(&m_list);
        int status = -1, err = 0;
        ag_x_te_face_eps(te, face, eps, &m_list, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, 0);
        std::vector<ag_tefxdp*> out;
        if (ag_tefxdp* p = m_list)
            do {
                out.push_back(p);
                EXPECT_EQ(p->stat, 0);
                EXPECT_EQ(p->mark, 0);
                p = p->next;
            } while (p != m_list);
        return out;
    }
    ag_tefxdp* m_list = nullptr;
};

class agTeFacePaths : public agTeFaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(agTeFacePaths, ASegmentFromTheFaceAlongItsNormal)
{
    for (int flip : {0, 1}) {
        AG_FACE* face = unitFace(GetParam(), flip);
        const auto pts = run(segment({0.5, 0.5, 0}, {0.5, 0.5, 1}), face);
        ASSERT_EQ(pts.size(), 1u) << flip;
        EXPECT_EQ(pts[0]->t, 0.0);
        EXPECT_EQ(pts[0]->tefxd0->side[0], 0);
        EXPECT_EQ(pts[0]->tefxd0->side[1], flip ? -1 : 1);
    }
}

TEST_P(agTeFacePaths, ASegmentThroughTheInterior)
{
    AG_FACE* face = unitFace(GetParam());
    const auto pts = run(segment({0.3, 0.3, -1}, {0.3, 0.3, 1}), face);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-9);
    EXPECT_EQ(pts[0]->tefxd0->side[0], -1);
    EXPECT_EQ(pts[0]->tefxd0->side[1], 1);
    EXPECT_EQ(pts[0]->tefxd0->bte, nullptr);
    EXPECT_EQ(pts[0]->tefxd0->tan[0], 11111);
    EXPECT_NEAR(pts[0]->tefxd0->uv[0], 0.3, 1e-9);
}

TEST_P(agTeFacePaths, ASegmentThroughABoundaryTedgeCarriesIt)
{
    AG_FACE* face = unitFace(GetParam());
    const auto pts = run(segment({1, 0.5, -1}, {1, 0.5, 1}), face);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0]->tefxd0->bte, face->ob->te0->next);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-9);
}

TEST_P(agTeFacePaths, ASegmentLyingInTheFace)
{
    AG_FACE* face = unitFace(GetParam());
    const auto pts = run(segment({-0.5, 0.5, 0}, {1.5, 0.5, 0}), face);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0]->tefxd0->uv[0], 0.0, 1e-9);
    EXPECT_NEAR(pts[1]->tefxd0->uv[0], 1.0, 1e-9);
    EXPECT_EQ(pts[0]->tefxd0->side[0], 0);
    EXPECT_EQ(pts[0]->tefxd0->side[1], 3);
    EXPECT_EQ(pts[1]->tefxd0->side[0], 3);
    EXPECT_EQ(pts[1]->tefxd0->side[1], 0);
}

INSTANTIATE_TEST_SUITE_P(PlanarAndGeneral, agTeFacePaths, ::testing::Values(true, false));

TEST_F(agTeFaceTest, NullArgumentsGiveStatusOne)
{
    AG_FACE* face = unitFace(true);
    int status = 0, err = 0;
    ag_x_te_face_eps(nullptr, face, 1e-5, &m_list, &status, &err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_list, nullptr);
    status = 0;
    ag_x_te_face_eps(segment({0, 0, 0}, {1, 1, 1}), nullptr, 1e-5, &m_list, &status, &err);
    EXPECT_EQ(status, 1);
}

TEST_F(agTeFaceTest, ASegmentMissingTheFaceGivesNothing)
{
    AG_FACE* face = unitFace(false);
    EXPECT_TRUE(run(segment({2, 2, -1}, {2, 2, 1}), face).empty());
    EXPECT_TRUE(run(segment({0.2, 0.2, 5e-6}, {0.8, 0.2, 5e-6}), face).empty());
}

TEST_F(agTeFaceTest, ShellOrientationByARay)
{
    AG_SHELL* cube = keep(agTestCubeShell());
    cube->outer = 0;
    ag_sh_set_outer(cube);
    EXPECT_EQ(cube->outer, 1);

    AG_FACE* f = cube->face0;
    do {
        f->flipnorm = 1 - f->flipnorm;
        f = f->next;
    } while (f != cube->face0);
    cube->outer = 0;
    ag_sh_set_outer(cube);
    EXPECT_EQ(cube->outer, -1);

    cube->outer = -1;
    ag_sh_set_outer(cube);
    EXPECT_EQ(cube->outer, -1); // a decided closed shell keeps its flag
}

TEST_F(agTeFaceTest, AnOpenShellIsNotOriented)
{
    AG_SHELL* strip = keep(agTestStripShell(3));
    strip->outer = 1;
    ag_sh_set_outer(strip);
    EXPECT_EQ(strip->outer, 0);
}

} // namespace
