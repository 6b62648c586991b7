// The steps from raw tedge-face contacts to finished points, and the contacts of a tedge with a
// face's boundary tedges.

#include "Intersection/agEdgeFace.h"
#include "Intersection/agTedgeFace.h"
#include "agFaceShellFixture.h"
#include "agCurveObjects.h"
#include "agIntersect.h"
#include "agSpline.h"
#include "agTestTopology.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class agTedgeFaceTest : public agFaceShellFixture {
protected:
    void TearDown() override
    {
        (void)ag_db_tefxdpl(&m_work.list);
        agFaceShellFixture::TearDown();
    }
    // A free tedge (no boundary, no twin) whose edge is the segment P -> Q over [0, 1].
    AG_TEDGE* segment(const std::vector<double>& P, const std::vector<double>& Q, double eTol = 0.0)
    {
        ag_curve* edge = ag_crv_line_t2pt(0.0, 1.0, P.data(), Q.data(), 3);
        return keep(ag_bld_te(nullptr, nullptr, nullptr, edge, eTol, 0, -1, 0, nullptr, 0.0, nullptr));
    }
    // The face [0, 1]^2 of the plane z = 0, counter-clockwise: tedges v = 0, u = 1, v = 1, u = 0.
    AG_FACE* unitFace(int flipnorm = 0)
    {
        const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
        return keep(agTestPlaneFace(O, X, Y, flipnorm));
    }
    static AG_TEDGE* side(AG_FACE* face, int k)
    {
        AG_TEDGE* te = face->ob->te0;
        while (k-- > 0)
            te = te->next;
        return te;
    }
    static std::vector<ag_tefxdp*> points(ag_tefxdp* head)
    {
        std::vector<ag_tefxdp*> out;
        if (ag_tefxdp* p = head)
            do {
                out.push_back(p);
                p = p->next;
            } while (p != head);
        return out;
    }
    static int dataCount(const ag_tefxdp* p)
    {
        int n = 0;
        if (const ag_tefxd* d = p->tefxd0)
            do {
                ++n;
                d = d->next;
            } while (d != p->tefxd0);
        return n;
    }
    // Appends a raw point at t with P and one datum on face.
    ag_tefxdp* addPoint(double t, const std::vector<double>& P, AG_FACE* face, const std::vector<double>& uv,
                        int from, int to, AG_TEDGE* bte = nullptr, double bt = 1e11, int stat = 0)
    {
        const std::int32_t sides[2] = {from, to};
        ag_tefxd* d = ag_bld_tefxd(nullptr, face, uv.data(), ag_tefx_no_class, sides, bte, bt);
        ag_tefxdp* p = ag_bld_tefxdp(m_work.list, stat, P.data(), nullptr, t, t, 1e11, 0, d);
        if (!m_work.list)
            m_work.list = p;
        return p;
    }
    ag_tefxdp* boundary(AG_TEDGE* te, AG_FACE* face, double eps = 1e-5)
    {
        int status = -7, err = 0;
        ag_tefxdp* list = nullptr;
        ag_x_te_bnd_eps(te, face, eps, &list, &status, &err);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, 0);
        m_work.list = list;
        return list;
    }
    ag_tefx_work m_work{nullptr, nullptr};
};

TEST_F(agTedgeFaceTest, RecordsBecomePointsWithTheirSideCodes)
{
    struct Case {
        int from, to, parallel, flip;
        int wantFrom, wantTo;
    };
    const Case cases[] = {
        {1, -1, 0, 0, 1, -1}, {1, -1, 0, 1, -1, 1}, {1, -1, 1, 1, -2, 2},
        {-1, 1, 1, 0, -2, 2}, {0, -2, 0, 0, 3, 0},  {0, 0, 1, 1, 3, 3},
    };
    for (const Case& c : cases) {
        AG_FACE* face = unitFace(c.flip);
        AG_XCS_HEADER hdr{0, 1e-5, nullptr, nullptr, nullptr};
        auto* r = static_cast<ag_csxd*>(ag_al_loop(nullptr, nullptr, sizeof(ag_csxd)));
        *r = ag_csxd{r, r, 0.5, {0.25, 0.75}, {0.25, 0.75, 0}, {0.25, 0.75, 0}, 0, 0, 0, 0, 0, 0, 0, c.parallel, c.from, c.to};
        hdr.csxd0 = r;
        m_work.te = segment({0.25, 0.75, -1}, {0.25, 0.75, 1});
        ag_tefxdp_from_csxd(&m_work, &hdr, face);
        ASSERT_NE(m_work.list, nullptr);
        EXPECT_EQ(m_work.list->next, m_work.list);
        EXPECT_EQ(m_work.list->tefxd0->side[0], c.wantFrom) << c.from << " " << c.to << " " << c.parallel << c.flip;
        EXPECT_EQ(m_work.list->tefxd0->side[1], c.wantTo) << c.from << " " << c.to << " " << c.parallel << c.flip;
        EXPECT_EQ(m_work.list->stat, -999);
        EXPECT_DOUBLE_EQ(m_work.list->t, 0.5);
        EXPECT_TRUE(ag_tefxd_bte_pending(m_work.list->tefxd0));
        EXPECT_EQ(m_work.list->tefxd0->tan[0], 11111);
        EXPECT_EQ(hdr.csxd0, r); // the header keeps its record
        ag_db_csxdl_eps(&hdr.csxd0);
        (void)ag_db_tefxdpl(&m_work.list);
    }
}

// The v = 0 tedge of the face z = 0 meets the plane x = 0.5 at its middle; its edge is not exact
// (e_tol set), so the raw contact is moved onto the tedge through its pedge.
TEST_F(agTedgeFaceTest, RefinementMovesABoundedTedgePointOntoBothFaces)
{
    AG_FACE* own = unitFace();
    const double O[3] = {0.5, -1, -1}, Y2[3] = {0, 2, 0}, Z2[3] = {0, 0, 2};
    AG_FACE* face = keep(agTestPlaneFace(O, Y2, Z2));
    m_work.te = side(own, 0);
    m_work.te->e_tol = 1e-4;
    AG_XCS_HEADER hdr{0, 1e-5, nullptr, nullptr, nullptr};
    auto* r = static_cast<ag_csxd*>(ag_al_loop(nullptr, nullptr, sizeof(ag_csxd)));
    *r = ag_csxd{r, r, 0.5003, {0.5001, 0.4999}, {0.5003, 0, 0}, {0.5, 0.0002, -0.0002}, 4e-4, 0, 0, 0, 0, 0, 0, 0, -1, 1};
    hdr.csxd0 = r;
    ag_tefxdp_from_csxd(&m_work, &hdr, face);
    ag_db_csxdl_eps(&hdr.csxd0);
    int status = -1, err = 0;
    ag_tefxdp_refine(&m_work, &status, &err);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(err, 0);
    ag_tefxdp* p = m_work.list;
    EXPECT_NEAR(p->t, 0.5, 1e-8);
    EXPECT_NEAR(p->P[0], 0.5, 1e-8);
    EXPECT_NEAR(p->P[1], 0.0, 1e-8);
    EXPECT_NEAR(p->tefxd0->uv[0], 0.5, 1e-8);
    EXPECT_NEAR(p->tefxd0->uv[1], 0.5, 1e-8);
    EXPECT_NEAR(p->uv[0], 0.5, 1e-8); // on the tedge's own face
    EXPECT_NEAR(p->uv[1], 0.0, 1e-8);
    EXPECT_NEAR(p->s, 0.5, 1e-8);
    EXPECT_EQ(p->tefxd0->bte, nullptr);
    EXPECT_EQ(p->tefxd0->tan[0], AG_FF_CROSSING);
    EXPECT_EQ(p->tefxd0->tan[1], 11111); // no twin
    EXPECT_EQ(p->mark, 0);
}

TEST_F(agTedgeFaceTest, APointNearTheEdgeStartIsSnappedToIt)
{
    AG_FACE* face = unitFace();
    m_work.te = segment({0.5, 0.5, 0}, {0.5, 0.5, 1});
    const double dt = 500 * AG_tol_knot;
    addPoint(dt, {0.5, 0.5, 0.5 * AG_tol_dist}, face, {0.5, 0.5}, 1, -1);
    ag_tefxdp_snap(&m_work);
    ASSERT_NE(m_work.list, nullptr);
    EXPECT_EQ(m_work.list->t, 0.0);
    EXPECT_EQ(m_work.list->s, 0.0);
    EXPECT_EQ(m_work.list->P[2], 0.0);
}

TEST_F(agTedgeFaceTest, OfTwoDuplicatesOnTheEdgeTheBoundaryOneSurvivesAndTakesTheOuterCode)
{
    AG_FACE* face = unitFace();
    // The segment crosses the face's u = 1 side at t = 0.5.
    m_work.te = segment({0.5, 0.5, 0}, {1.5, 0.5, 0});
    const double h = 0.5 * AG_tol_dist;
    addPoint(0.5, {1.0, 0.5, 0}, face, {1.0, 0.5}, -1, 0);
    addPoint(0.5 + h, {1.0 + h, 0.5, 0}, face, {1.0, 0.5}, 0, 3, side(face, 1), 0.5);
    ag_tefxdp_snap(&m_work);
    const auto pts = points(m_work.list);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0]->tefxd0->bte, side(face, 1));
    EXPECT_EQ(pts[0]->tefxd0->side[0], -1); // inherited from the removed point
    EXPECT_EQ(pts[0]->tefxd0->side[1], 3);
}

TEST_F(agTedgeFaceTest, CoincidentPointsMergeAndTheirAlikeDataCombine)
{
    AG_FACE* face = unitFace();
    m_work.te = segment({-0.5, 0.5, 0}, {1.5, 0.5, 0});
    addPoint(0.25, {0, 0.5, 0}, face, {0, 0.5}, 100, 100, nullptr, 1e11, 1);
    addPoint(0.25, {0, 0.5, 0}, face, {0, 0.5}, 4, 3, side(face, 3), 0.5, 2);
    addPoint(0.75, {1, 0.5, 0}, face, {1, 0.5}, 1, -1);
    ag_tefxdp_merge(&m_work);
    auto pts = points(m_work.list);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0]->stat, 2);
    EXPECT_EQ(dataCount(pts[0]), 2);
    ag_tefxd_merge(&m_work);
    pts = points(m_work.list);
    ASSERT_EQ(dataCount(pts[0]), 1);
    const ag_tefxd* d = pts[0]->tefxd0;
    EXPECT_EQ(d->side[0], 4); // 100 gives way
    EXPECT_EQ(d->side[1], 3); // 100 gives way to 3
    EXPECT_EQ(d->bte, side(face, 3));
    EXPECT_EQ(dataCount(pts[1]), 1);
}

TEST_F(agTedgeFaceTest, ASegmentAcrossTheFaceMeetsTwoBoundaryTedges)
{
    AG_FACE* face = unitFace();
    AG_TEDGE* te = segment({-0.5, 0.5, 0}, {1.5, 0.5, 0});
    const auto pts = points(boundary(te, face));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0]->t, 0.25, 1e-9);
    EXPECT_NEAR(pts[1]->t, 0.75, 1e-9);
    EXPECT_EQ(pts[0]->tefxd0->bte, side(face, 3));
    EXPECT_EQ(pts[1]->tefxd0->bte, side(face, 1));
    for (const ag_tefxdp* p : pts) {
        EXPECT_EQ(p->stat, 1);
        EXPECT_EQ(p->tefxd0->bdist, 0.0);
        EXPECT_EQ(p->tefxd0->side[0], 100);
        EXPECT_EQ(p->tefxd0->side[1], 100);
        EXPECT_EQ(p->tefxd0->tan[0], 11111);
    }
    EXPECT_NEAR(pts[0]->tefxd0->uv[0], 0.0, 1e-9);
    EXPECT_NEAR(pts[1]->tefxd0->uv[0], 1.0, 1e-9);
    EXPECT_NEAR(pts[1]->tefxd0->uv[1], 0.5, 1e-9);
}

TEST_F(agTedgeFaceTest, ASegmentThroughACornerGivesOnePoint)
{
    AG_FACE* face = unitFace();
    AG_TEDGE* te = segment({-0.5, -0.5, 0}, {0.5, 0.5, 0});
    const auto pts = points(boundary(te, face));
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-9);
    EXPECT_NEAR(ag_v_len(pts[0]->P, 3), 0.0, 1e-9);
}

TEST_F(agTedgeFaceTest, ASegmentAlongPartOfABoundaryTedgeReducesToTheOverlapEnds)
{
    AG_FACE* face = unitFace();
    AG_TEDGE* te = segment({-0.5, 0, 0}, {0.5, 0, 0});
    const auto pts = points(boundary(te, face));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[0]->t, 0.5, 1e-9);
    EXPECT_NEAR(pts[1]->t, 1.0, 1e-9);
    EXPECT_EQ(pts[0]->tefxd0->side[1], 4); // along the v = 0 tedge after the corner
    EXPECT_EQ(pts[0]->tefxd0->bte, side(face, 0));
    EXPECT_EQ(pts[1]->tefxd0->side[0], 4);
    EXPECT_EQ(pts[1]->tefxd0->bte, side(face, 0));
}

TEST_F(agTedgeFaceTest, ATedgeWithoutEdgeLeavesTheListAlone)
{
    AG_FACE* face = unitFace();
    AG_TEDGE* te = keep(ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0.0, 0, -1, 0, nullptr, 0.0, nullptr));
    ag_tefxdp* sentinel = reinterpret_cast<ag_tefxdp*>(&m_work);
    ag_tefxdp* list = sentinel;
    int status = -1, err = 0;
    ag_x_te_bnd_eps(te, face, 1e-5, &list, &status, &err);
    EXPECT_EQ(list, sentinel);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, 0);
}

// A face whose outer loop has a comb of 150 teeth on top: a segment across the teeth meets every
// slanted side once and the two straight sides, more points than a fixed table of 100 holds.
TEST_F(agTedgeFaceTest, EveryCrossingOfAManyToothedBoundaryIsKept)
{
    const int teeth = 150;
    std::vector<double> uv = {0, 0, 1, 0};
    for (int i = 0; i <= teeth; ++i) {
        const double x = 1.0 - static_cast<double>(i) / teeth;
        uv.insert(uv.end(), {x, 0.9});
        if (i < teeth)
            uv.insert(uv.end(), {x - 0.5 / teeth, 0.7});
    }
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    AG_BOUNDARY* loop = agTestPlaneLoop(uv, O, X, Y, 0);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(O, X, Y), 0, 0, loop));
    AG_TEDGE* te = segment({-0.1, 0.8, 0}, {1.1, 0.8, 0});
    const auto pts = points(boundary(te, face));
    ASSERT_EQ(pts.size(), static_cast<size_t>(2 * teeth + 2));
    for (size_t k = 1; k < pts.size(); ++k)
        EXPECT_LT(pts[k - 1]->t, pts[k]->t);
}

} // namespace

namespace {

int tedgeFaceErrNumber = 0, tedgeFaceErrCode = 0;
void tedgeFaceRecordError(int number, int code1, int, int, int* status)
{
    tedgeFaceErrNumber = number;
    tedgeFaceErrCode = code1;
    if (status)
        *status = number;
}

// The v = 0 tedge of the face z = 0 meets the u = 0 boundary tedge of a face in the plane x = 0.5
// whose surface cannot give a normal: error 4347, sub-number 1, status 0, no list.
TEST_F(agTedgeFaceTest, AFaceNormalThatCannotBeFormedReportsTheBoundaryError)
{
    AG_FACE* own = unitFace();
    const double O[3] = {0.5, 0, -1}, Y[3] = {0, 1, 0}, Z2[3] = {0, 0, 2};
    AG_FACE* face = keep(agTestPlaneFace(O, Y, Z2));
    ag_surface* srf = face->srf;
    face->srf = nullptr;
    auto* hook = ag_error;
    ag_error = &tedgeFaceRecordError;
    tedgeFaceErrNumber = tedgeFaceErrCode = 0;
    ag_tefxdp* sentinel = reinterpret_cast<ag_tefxdp*>(&m_work);
    ag_tefxdp* list = sentinel;
    int status = -1, err = 0;
    ag_x_te_bnd_eps(side(own, 0), face, 1e-5, &list, &status, &err);
    ag_error = hook;
    face->srf = srf;
    EXPECT_EQ(tedgeFaceErrNumber, AG_TE_BND_ERR);
    EXPECT_EQ(tedgeFaceErrCode, 1);
    EXPECT_EQ(status, 0);
    EXPECT_NE(err, 0);
    EXPECT_EQ(list, sentinel);
}

// The other failures of the boundary intersection, each on a fixture where that step alone fails:
// the plane face z = 0 ([0, 1]^2, "own") whose v = 0 tedge runs along the x axis, against faces
// standing on it. Each reports error 4347 with its sub-number and status, and hands back no list.
class agTedgeFaceBndErr : public agTedgeFaceTest {
protected:
    // The quadratic (A, B, C) over [0, 1]: with two equal control points its tangent vanishes at
    // that end.
    static ag_curve* quadratic(const std::vector<double>& A, const std::vector<double>& B, const std::vector<double>& C)
    {
        std::vector<double> P = A;
        P.insert(P.end(), B.begin(), B.end());
        P.insert(P.end(), C.begin(), C.end());
        const double knots[4] = {0, 0, 1, 1};
        int err = 0;
        return ag_crv_bs(ag_bs_array(2, 1, knots, 0, P.data(), 3, 0, &err));
    }
    static void replaceEdge(AG_TEDGE* te, ag_curve* edge)
    {
        ag_db_crv(&te->edge);
        te->edge = edge;
    }
    // The face of the plane x = x0 over y in [0, 1], z in [-1, 1]; its u = 0 tedge (side 3) runs
    // down the line (x0, 0, z) and meets the x axis at its middle.
    AG_FACE* standing(double x0)
    {
        const double O[3] = {x0, 0, -1}, Y[3] = {0, 1, 0}, Z2[3] = {0, 0, 2};
        return keep(agTestPlaneFace(O, Y, Z2));
    }
    struct Outcome {
        int number = 0, code = 0, status = -1, err = 0;
        bool listUntouched = false;
    };
    Outcome fail(AG_TEDGE* te, AG_FACE* face)
    {
        auto* hook = ag_error;
        ag_error = &tedgeFaceRecordError;
        tedgeFaceErrNumber = tedgeFaceErrCode = 0;
        ag_tefxdp* sentinel = reinterpret_cast<ag_tefxdp*>(&m_work);
        ag_tefxdp* list = sentinel;
        Outcome o;
        ag_x_te_bnd_eps(te, face, 1e-5, &list, &o.status, &o.err);
        ag_error = hook;
        o.number = tedgeFaceErrNumber;
        o.code = tedgeFaceErrCode;
        o.listUntouched = list == sentinel;
        return o;
    }
    // Builds the fixture whose step `code` fails, runs the intersection, and puts back what it
    // took away.
    Outcome runFixture(int code)
    {
        switch (code) {
        case 2: {
            AG_FACE* own = unitFace();
            AG_FACE* face = standing(0.5);
            own->ob->owner = nullptr;
            const Outcome o = fail(side(own, 0), face);
            own->ob->owner = own;
            return o;
        }
        case 3: {
            AG_FACE* own = unitFace();
            const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Z[3] = {0, 0, 1};
            AG_FACE* wall = keep(agTestPlaneFace(O, X, Z, 1));
            agTestTwinFaces({own, wall});
            EXPECT_EQ(side(own, 0)->twin, side(wall, 0));
            AG_FACE* face = standing(0.5);
            wall->ob->owner = nullptr;
            const Outcome o = fail(side(own, 0), face);
            wall->ob->owner = wall;
            return o;
        }
        case 4: {
            // Not exact (e_tol), the boundary tedge is evaluated through its pedge on the face's
            // surface, which is gone.
            AG_FACE* face = standing(0.5);
            AG_TEDGE* V = side(face, 3);
            V->e_tol = 1e-9;
            ag_surface* srf = face->srf;
            face->srf = nullptr;
            const Outcome o = fail(segment({0, 0, 0}, {1, 0, 0}), face);
            face->srf = srf;
            V->e_tol = 0.0;
            return o;
        }
        case 5: {
            AG_FACE* own = unitFace();
            replaceEdge(side(own, 0), quadratic({0, 0, 0}, {1, 0, 0}, {1, 0, 0}));
            return fail(side(own, 0), standing(1.0));
        }
        default: {
            AG_FACE* face = unitFace();
            replaceEdge(side(face, 0), quadratic({0, 0, 0}, {0, 0, 0}, {1, 0, 0}));
            return fail(segment({0, 0, -1}, {0, 0, 1}), face);
        }
        }
    }
};

TEST_F(agTedgeFaceBndErr, EachFailingStepReportsItsSubNumberAndStatus)
{
    struct Case {
        const char* name;
        int code, status;
    };
    const Case cases[] = {
        {"the tedge's own boundary belongs to no face", 2, 0},
        {"the twin's boundary belongs to no face", 3, 0},
        {"the boundary tedge cannot be evaluated in the distance iteration", 4, 2},
        {"the tedge's tangent vanishes where it meets the boundary", 5, 2},
        {"the boundary tedge's tangent vanishes where the tedge meets it", 6, 2},
    };
    for (const Case& c : cases) {
        const Outcome o = runFixture(c.code);
        EXPECT_EQ(o.number, AG_TE_BND_ERR) << c.name;
        EXPECT_EQ(o.code, c.code) << c.name;
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_NE(o.err, 0) << c.name;
        EXPECT_TRUE(o.listUntouched) << c.name;
    }
}

} // namespace

namespace {

// The bottom of the square in two tedges meeting at (0.5, 0): a segment along both through that
// vertex is found there once per tedge (running along the first before it, along the second after
// it); merged into the holder's (empty) list, one point stays, with 4 on both sides.
TEST_F(agTedgeFaceTest, AVertexOfTwoBoundaryTedgesAlongTheSegmentIsOnePointAlongOnBothSides)
{
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    AG_BOUNDARY* loop = agTestPlaneLoop({0, 0, 0.5, 0, 1, 0, 1, 1, 0, 1}, O, X, Y, 0);
    AG_FACE* face = keep(ag_bld_face(nullptr, nullptr, nullptr, agTestPlanePatch(O, X, Y), 0, 0, loop));
    m_work.te = segment({0.25, 0, 0}, {0.75, 0, 0});
    EXPECT_EQ(points(boundary(m_work.te, face)).size(), 4u); // the vertex once per tedge
    (void)ag_db_tefxdpl(&m_work.list);
    int status = 0, err = 0;
    ag_tefxdp_add_bnd(&m_work, face, m_work.te, 1e-5, &status, &err);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(err, 0);
    const auto pts = points(m_work.list);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[1]->t, 0.5, 1e-9);
    EXPECT_EQ(dataCount(pts[1]), 1);
    EXPECT_EQ(pts[1]->tefxd0->side[0], 4);
    EXPECT_EQ(pts[1]->tefxd0->side[1], 4);
    EXPECT_EQ(pts[0]->tefxd0->side[1], 4);
    EXPECT_EQ(pts[2]->tefxd0->side[0], 4);
}

// The merge of boundary points into face points: the segment through the u = 1 tedge has a face
// point there (codes -1, 1); the boundary point at the same t and (u, v) takes its place in the
// face point, keeping the boundary tedge and taking the face datum's codes.
TEST_F(agTedgeFaceTest, AFacePointTakesTheBoundaryDatumWithItsOwnCodes)
{
    AG_FACE* face = unitFace();
    m_work.te = segment({1, 0.5, -1}, {1, 0.5, 1});
    ag_tefxdp* facePoint = addPoint(0.5, {1, 0.5, 0}, face, {1, 0.5}, -1, 1);
    int status = 0, err = 0;
    ag_tefxdp_add_bnd(&m_work, face, m_work.te, 1e-5, &status, &err);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(err, 0);
    const auto pts = points(m_work.list);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0], facePoint);
    EXPECT_EQ(dataCount(pts[0]), 1);
    const ag_tefxd* d = pts[0]->tefxd0;
    EXPECT_EQ(d->bte, side(face, 1));
    EXPECT_EQ(d->bdist, 0.0);
    EXPECT_EQ(d->side[0], -1);
    EXPECT_EQ(d->side[1], 1);
    EXPECT_EQ(pts[0]->stat, 1);
}

} // namespace
