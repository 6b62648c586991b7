// A trimmed edge against a face, and the orientation of a closed shell by a ray through its faces.

#include "Intersection/agTedgeFace.h"
#include "Projection/agFaceShell.h"
#include "agFaceShellFixture.h"
#include "agTestCappedCylinder.h"
#include "agRing.h"
#include "agShellQuery.h"
#include "agTestAnalytic.h"
#include "agTestCrvSrf.h"
#include "agTestTopology.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    // The six-sided cube, and the cube whose sides are cut into 4 x 4 squares (rays may meet the
    // edges between the squares).
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        AG_SHELL* cube = keep(agTestCubeShell(n));
        EXPECT_EQ(ag_check(ob(cube)), 0);
        cube->outer = 0;
        ag_sh_set_outer(cube);
        EXPECT_EQ(cube->outer, 1);

        ag_ring_for_each(cube->face0, [](AG_FACE* f) { f->flipnorm = 1 - f->flipnorm; });
        cube->outer = 0;
        ag_sh_set_outer(cube);
        EXPECT_EQ(cube->outer, -1);

        cube->outer = -1;
        ag_sh_set_outer(cube);
        EXPECT_EQ(cube->outer, -1); // a decided closed shell keeps its flag
    }
}

TEST_F(agTeFaceTest, AnOpenShellIsNotOriented)
{
    AG_SHELL* strip = keep(agTestStripShell(3));
    strip->outer = 1;
    ag_sh_set_outer(strip);
    EXPECT_EQ(strip->outer, 0);
}

} // namespace

namespace {

// 200 random segments against the bicubic graph z = 10 v f(u) trimmed to [0.1, 0.9]^2: the
// contacts against a reference that samples the segment densely and polishes each sign change of
// z - 10 y f(x) (the vertical offset from the graph) by bisection in long double, keeping the feet
// inside the trims. Segments with a reference contact near a trim line or two contacts close
// together are skipped (either side is right there).
long double teFaceGraphOffset(const double* A, const double* B, long double t)
{
    const long double x = A[0] + t * (B[0] - A[0]), y = A[1] + t * (B[1] - A[1]), z = A[2] + t * (B[2] - A[2]);
    const long double f = (x - 0.23L) * (x - 0.52L) * (x - 0.81L);
    return z - 10 * y * f;
}

TEST_F(agTeFaceTest, RandomSegmentsAgainstATrimmedBicubicMatchAReference)
{
    AG_BOUNDARY* outer = agTestPlaneLoop({0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9}, nullptr, nullptr, nullptr, 0, false);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestCubicGraphSurface(), 0, 0, outer));
    unsigned seed = 12345u;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    int compared = 0;
    for (int k = 0; k < 200; ++k) {
        const double A[3] = {rnd(), rnd(), -1.2 + 0.4 * rnd()};
        const double B[3] = {rnd(), rnd(), 0.8 + 0.4 * rnd()};
        std::vector<double> ref;
        bool skip = false;
        const int n = 4000;
        long double g0 = teFaceGraphOffset(A, B, 0);
        for (int i = 1; i <= n; ++i) {
            const long double t1 = static_cast<long double>(i) / n;
            const long double g1 = teFaceGraphOffset(A, B, t1);
            if ((g0 < 0) != (g1 < 0)) {
                long double lo = t1 - 1.0L / n, hi = t1;
                for (int it = 0; it < 80; ++it) {
                    const long double mid = 0.5L * (lo + hi);
                    if ((teFaceGraphOffset(A, B, mid) < 0) == (g0 < 0))
                        lo = mid;
                    else
                        hi = mid;
                }
                const double t = static_cast<double>(0.5L * (lo + hi));
                const double x = A[0] + t * (B[0] - A[0]), y = A[1] + t * (B[1] - A[1]);
                const double margin = std::min({std::fabs(x - 0.1), std::fabs(x - 0.9), std::fabs(y - 0.1), std::fabs(y - 0.9)});
                if (margin < 1e-3)
                    skip = true;
                if (!ref.empty() && t - ref.back() < 1e-3)
                    skip = true;
                if (x > 0.1 && x < 0.9 && y > 0.1 && y < 0.9)
                    ref.push_back(t);
            }
            g0 = g1;
        }
        if (skip)
            continue;
        AG_TEDGE* te = segment({A[0], A[1], A[2]}, {B[0], B[1], B[2]});
        const auto pts = run(te, face, 1e-7);
        ++compared;
        ASSERT_EQ(pts.size(), ref.size()) << "segment " << k;
        for (size_t i = 0; i < ref.size(); ++i)
            EXPECT_NEAR(pts[i]->t, ref[i], 1e-6) << "segment " << k;
    }
    EXPECT_GT(compared, 150);
}

} // namespace

namespace {

// Along u at v = 0.5 the graph z = 10 v f(u) has a maximum where f' = 0; a segment along u at that
// height touches the face there: one point whose codes are both 2 or both -2.
TEST_F(agTeFaceTest, ASegmentTouchingACurvedFaceIsATouch)
{
    AG_BOUNDARY* outer = agTestPlaneLoop({0.1, 0.1, 0.9, 0.1, 0.9, 0.9, 0.1, 0.9}, nullptr, nullptr, nullptr, 0, false);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestCubicGraphSurface(), 0, 0, outer));
    const double u = (3.12 - std::sqrt(3.12 * 3.12 - 12 * 0.7271)) / 6;
    const double z = 5 * agTestCubicF(u);
    const auto pts = run(segment({0.2, 0.5, z}, {0.5, 0.5, z}), face);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0]->tefxd0->uv[0], u, 1e-5);
    const int from = pts[0]->tefxd0->side[0], to = pts[0]->tefxd0->side[1];
    EXPECT_EQ(std::abs(from), 2);
    EXPECT_EQ(from, to);
}

} // namespace

namespace {

// A quadratic net whose bottom row is the one point (0, 0, 4): the face's tedge along v = 0 has no
// edge, its pedge is the line (0, 0) -> (1, 0) over [0, 1] (the surface parameter u itself).
class agTeFaceSingular : public agTeFaceTest {
protected:
    AG_TEDGE* collapsed(double uEnd = 1.0)
    {
        std::vector<double> pts;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                pts.insert(pts.end(), {j == 0 ? 0.0 : 1.0 * i, j == 0 ? 0.0 : 1.0 * j, j == 0 ? 4.0 : 0.0});
        ag_surface* s = agTestMakeSurface(3, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, pts);
        const double P[4] = {0, 0, uEnd, 0}, knots[2] = {0, 1};
        int err = 0;
        ag_curve* pedge = ag_crv_bs(ag_bs_array(1, 1, knots, 0, P, 2, 0, &err));
        AG_TEDGE* te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, -1, -1, 1, pedge, 0.0, nullptr);
        AG_BOUNDARY* bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
        keep(ag_bld_face(nullptr, nullptr, nullptr, s, 0, 0, bnd));
        return te;
    }
};

TEST_F(agTeFaceSingular, AFaceWithoutSurfaceGivesStatus91)
{
    AG_TEDGE* te = collapsed();
    AG_FACE* face = unitFace(false);
    ag_surface* srf = face->srf;
    face->srf = nullptr;
    int status = 0, err = 0;
    ag_x_te_face_eps(te, face, 1e-5, &m_list, &status, &err);
    face->srf = srf;
    EXPECT_EQ(status, 91);
    EXPECT_EQ(m_list, nullptr);
}

TEST_F(agTeFaceSingular, APoleAwayFromTheFaceGivesNothing)
{
    AG_TEDGE* te = collapsed();
    AG_FACE* face = unitFace(false); // z = 0, the pole lies at z = 4
    EXPECT_TRUE(run(te, face).empty());
}

} // namespace

namespace {

// The plane x = y / 2 through the pole cuts the collapsed surface in one branch leaving the pole.
TEST_F(agTeFaceSingular, APlaneThroughThePoleGivesOnePointPerBranch)
{
    AG_TEDGE* te = collapsed();
    const double O[3] = {-1, -2, 0}, A[3] = {2, 4, 0}, B[3] = {0, 0, 8};
    AG_FACE* face = keep(agTestPlaneFace(O, A, B));
    const auto pts = run(te, face);
    ASSERT_EQ(pts.size(), 1u);
    const ag_tefxdp* p = pts[0];
    EXPECT_NE(p->sing, nullptr);
    EXPECT_LE(ag_v_dist(p->P, std::vector<double>{0, 0, 4}.data(), 3), 1e-9);
    EXPECT_GT(p->t, 0.0);
    EXPECT_LT(p->t, 1.0);
    EXPECT_EQ(p->t, p->s);
    EXPECT_NEAR(p->tefxd0->uv[0], 0.5, 1e-9);
    EXPECT_NEAR(p->tefxd0->uv[1], 0.5, 1e-9);
    EXPECT_EQ(p->tefxd0->bte, nullptr);
    EXPECT_EQ(p->tefxd0->bdist, 1.0);
}

} // namespace

namespace {

// The unit cube without its top: five faces twinned where they meet, the top rim without twins.
TEST_F(agTeFaceTest, AnOpenBoxIsNotOriented)
{
    const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    const double O[3] = {0, 0, 0}, Oy[3] = {0, 1, 0}, Ox[3] = {1, 0, 0};
    std::vector<AG_FACE*> faces = {agTestPlaneFace(O, X, Y, 1), agTestPlaneFace(O, X, Z, 0),
                                   agTestPlaneFace(Oy, X, Z, 1), agTestPlaneFace(O, Y, Z, 1),
                                   agTestPlaneFace(Ox, Y, Z, 0)};
    for (std::size_t k = 0; k < faces.size(); ++k) {
        faces[k]->next = faces[(k + 1) % faces.size()];
        faces[k]->prev = faces[(k + faces.size() - 1) % faces.size()];
    }
    agTestTwinFaces(faces);
    AG_SHELL* box = keep(ag_bld_sh(nullptr, nullptr, nullptr, 0, faces[0]));
    ag_sh_set_outer(box);
    EXPECT_EQ(box->outer, 0);
}

} // namespace

namespace {

// The cylinder of radius 1 and height 2 closed by two discs: the ray from the top disc leaves
// through it alone when the normals point out (one hit), and crosses both discs when they point in.
TEST_F(agTeFaceTest, ACappedCylinderIsOrientedByARay)
{
    AG_SHELL* can = keep(agTestCappedCylinder(1.0, 2.0));
    AG_FACE* f = can->face0;
    int faces = 0;
    do {
        EXPECT_EQ(ag_n_face_null_twin(f, 0), 0);
        ++faces;
        f = f->next;
    } while (f != can->face0);
    ASSERT_EQ(faces, 3);
    ag_sh_set_outer(can);
    EXPECT_EQ(can->outer, 1);
    EXPECT_EQ(ag_check(ob(can)), 0); // closed, decided, its normals consistent

    ag_ring_for_each(can->face0, [](AG_FACE* face) { face->flipnorm = 1 - face->flipnorm; });
    can->outer = 0;
    ag_sh_set_outer(can);
    EXPECT_EQ(can->outer, -1);
}

// The unit-radius cylinder face about z (the seam on the x axis): straight edges near it at 45
// degrees round, away from the seam.
class agTeFaceCylinder : public agTeFaceTest {
protected:
    AG_FACE* cylinder(int flipnorm = 0)
    {
        AG_FACE* face = keep(agTestCylinderFace(1.0, 2.0));
        face->flipnorm = flipnorm;
        return face;
    }
    static constexpr double kEps = 1e-5;
    const double m_c = std::sqrt(0.5);
};

// An edge parallel to the axis at radius 1 + 0.5 eps (and 1 - 0.5 eps): within eps of the face all
// along, but off it by more than the distance tolerance on one side: no contact. At 0.5 of the
// distance tolerance it lies on the face: the overlap's ends with code 3 between them.
TEST_F(agTeFaceCylinder, AnEdgeAlongTheFaceJustOffItIsNoContact)
{
    AG_FACE* face = cylinder();
    for (double off : {0.5 * kEps, -0.5 * kEps}) {
        const double q = m_c * (1.0 + off);
        EXPECT_TRUE(run(segment({q, q, 0.5}, {q, q, 1.5}), face, kEps).empty()) << off;
    }
    const double q = m_c * (1.0 + 0.5 * AG_tol_dist);
    const auto on = run(segment({q, q, 0.5}, {q, q, 1.5}), face, kEps);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0]->tefxd0->side[1], 3);
    EXPECT_EQ(on[1]->tefxd0->side[0], 3);
}

// A line across the axis touching the cylinder from outside at (c, c, 1): one point there whose
// codes are both 2 on the normal's side (outside), both -2 with the normal turned in; either way
// along the line.
TEST_F(agTeFaceCylinder, ALineTangentToTheCylinderIsATouch)
{
    for (int flip : {0, 1})
        for (double dir : {1.0, -1.0}) {
            AG_FACE* face = cylinder(flip);
            const std::vector<double> A = {m_c + dir * 0.6, m_c - dir * 0.6, 1.0};
            const std::vector<double> B = {m_c - dir * 0.4, m_c + dir * 0.4, 1.0};
            const auto pts = run(segment(A, B), face, kEps);
            ASSERT_EQ(pts.size(), 1u) << flip << " " << dir;
            const ag_tefxdp* p = pts[0];
            EXPECT_NEAR(p->P[0], m_c, 1e-6);
            EXPECT_NEAR(p->P[1], m_c, 1e-6);
            EXPECT_NEAR(p->t, 0.6, 1e-6);
            const int from = p->tefxd0->side[0], to = p->tefxd0->side[1];
            EXPECT_EQ(from, flip ? -2 : 2) << dir;
            EXPECT_EQ(to, from) << dir;
            EXPECT_EQ(p->tefxd0->bte, nullptr);
        }
}

// A sphere of radius 2 about the origin as a face of its natural boundary: its v = vmax tedge is
// collapsed to the north pole (0, 0, 2), its pedge the line v = 2 run from u = 4 back to 0. A plane
// through the pole cuts the sphere in a circle that leaves the pole along two opposite meridians:
// one point per branch, each at the pole with its branch record and the tedge parameter where the
// meridian leaves (mirrored: u runs backwards along the side).
TEST_F(agTeFaceTest, ASphereTedgeCollapsedToItsPoleMeetsAPlaneThroughItOncePerBranch)
{
    ag_surface* sphere = agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE);
    sphere->formu = 1;
    AG_FACE* ball = keep(ag_face_srf(sphere));
    ASSERT_NE(ball, nullptr);
    AG_TEDGE* pole = ball->ob->te0->next->next;
    ASSERT_EQ(pole->edge, nullptr);
    ASSERT_EQ(pole->twin, nullptr);
    struct Case {
        const char* name;
        double O[3], A[3], B[3]; // the plane face O + [0, 1] A + [0, 1] B around the pole
        double u[2];             // the branches' sphere parameters u, in the order of the tedge
    };
    const Case cases[] = {
        {"the plane x = 0", {0, -3, -1}, {0, 6, 0}, {0, 0, 6}, {3, 1}},
        {"the plane y = 0", {-3, 0, -1}, {6, 0, 0}, {0, 0, 6}, {2, 0}},
    };
    for (const Case& c : cases) {
        AG_FACE* face = keep(agTestPlaneFace(c.O, c.A, c.B));
        const auto pts = run(pole, face);
        std::vector<double> ts;
        for (const ag_tefxdp* p : pts) {
            EXPECT_NE(p->sing, nullptr) << c.name;
            EXPECT_LE(ag_v_dist(p->P, std::vector<double>{0, 0, 2}.data(), 3), 1e-9) << c.name;
            EXPECT_EQ(p->t, p->s) << c.name;
            EXPECT_GE(p->t, -1e-9) << c.name;
            EXPECT_LE(p->t, 4 + 1e-9) << c.name;
            EXPECT_EQ(p->tefxd0->bte, nullptr) << c.name;
            ts.push_back(p->t);
        }
        ASSERT_EQ(ts.size(), 2u) << c.name;
        EXPECT_NE(pts[0]->sing, pts[1]->sing) << c.name;
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(ts[k], 4.0 - c.u[k], 1e-6) << c.name << " branch " << k;
    }
}

} // namespace
