/*
 * Checks how a surface's declared type is tested against its control net and turned into an
 * analytic record for a plane, cylinder, cone, sphere, torus or surface of revolution. Curved nets
 * come from revolve(), which turns a profile about the z axis, so expected centres, radii and axes
 * can be read off the profile; its transposed flag swaps u and v. The ag_set_pro_* functions and
 * ag_pro_srf fill a record the caller owns, while ag_get_srf_pro hands out one cached in the
 * surface's sub_str list. Because of that cache, the list is cleared before a net that has been
 * moved is judged again.
 */
#include "agSurfaceFixture.h"

#include "agSrfPrc.h"
#include "agSubStr.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceAnalytic.h"
#include "agTestRevolve.h"

#include <cmath>
#include <vector>

namespace {

using agTestRevolve::kHalfCircle;
using agTestRevolve::kLine;
using agTestRevolve::kS;
using agTestRevolve::ProfilePoint;
using agTestRevolve::revolve;
using agTestRevolve::sphereProfile;
using agTestRevolve::torusProfile;
using agTestRevolve::UnitCircle;

// Reads three coordinates, so v must hold at least three. The checks are non-fatal, so one bad
// vector reports its x, y and z together.
void expectVec(const double* v, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// Moves the control points of column (circle index) i radially by d in every row.
void pushColumnOut(ag_surface* s, int i, double d)
{
    // Steps i nodes along u from the start of the row, so this fits nets whose circle runs along
    // u. On a transposed net the same index would pick a profile point instead.
    for (ag_snode* row = s->node0; row; row = row->vnext) {
        ag_snode* p = ag_srf_step(row, i, 0);
        const double len = std::hypot(p->Pw[0], p->Pw[1]);
        // A point on the axis, such as a sphere's pole, has no radial direction, and the scaling
        // below would divide by zero.
        if (len == 0.0)
            continue;
        // Scaling x and y by the same factor keeps the angle and changes only the radius: with len
        // = 2 and d = 0.5 the factor is 1.25 and the new radius 2.5. Height and weight stay as
        // they were.
        p->Pw[0] *= (len + d) / len;
        p->Pw[1] *= (len + d) / len;
    }
}

class agSurfaceAnalyticTest : public agSurfaceFixture {};

// The view is a curve laid over the surface's own data. Only the node array and the view struct
// are the caller's, so the test compares the point and knot pointers themselves; equal values
// would not prove sharing.
TEST_F(agSurfaceAnalyticTest, ViewOfARowSharesTheSurfacesPointsAndKnots)
{
    ag_surface* s = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER));
    const int count = ag_pro_view_count(s, 0);
    // The circle has four quadratic arcs, hence 9 control points and the knots
    // 0,0,1,1,2,2,3,3,4,4: points + degree - 1 = 10.
    ASSERT_EQ(count, 10); // one node per knot
    std::vector<ag_cnode> nodes(count);
    ag_pro_view view{};
    // node0->vnext starts the second row, the end of the profile at height 3. That is why both z
    // limits of the box below are 3.
    ASSERT_EQ(ag_pro_row_crv(s, s->node0->vnext, 0, nodes.data(), count, &view), 1);
    EXPECT_EQ(view.bs.m, 2);
    EXPECT_EQ(view.bs.n, s->nu);
    EXPECT_EQ(view.bs.ctype, AG_CIRCLE);
    EXPECT_EQ(view.bs.node0->Pw, s->node0->vnext->Pw);
    EXPECT_EQ(view.bs.node0->t, s->node0->u);
    EXPECT_EQ(view.bs.noden->t, s->noden->u);
    EXPECT_EQ(view.bs.node, view.bs.node0);
    // The box lies in the view: the circle of radius 2 at height 3 (corners included).
    EXPECT_NEAR(view.box_max[2], 3.0, 1e-12);
    EXPECT_NEAR(view.box_min[2], 3.0, 1e-12);
    EXPECT_NEAR(view.box_max[0], 2.0, 1e-12);
    // The curve's box points into the view struct itself, so a plain copy of the view would still
    // refer to the original's corners. The view has to stay in place while its curve is used.
    EXPECT_EQ(view.bs.box->min, view.box_min);
    // Too few nodes and a surface of another dim are refused.
    EXPECT_EQ(ag_pro_row_crv(s, s->node0, 0, nodes.data(), count - 1, &view), 0);
    ag_surface* flat = unitSquare();
    flat->dim = 2;
    EXPECT_EQ(ag_pro_row_crv(flat, flat->node0, 0, nodes.data(), count, &view), 0);
    // The points hold three coordinates, so dim goes back to 3 once the refusal has been seen.
    flat->dim = 3;
}

TEST_F(agSurfaceAnalyticTest, PlaneRecordHasOriginEdgesAndProducts)
{
    // Points are listed with u running fastest: P00 = (1,1,5), P10 = (3,1,5), P01 = (1,2,5), P11 =
    // (3,2,5). So du = P10 - P00 = (2,0,0) and dv = P01 - P00 = (0,1,0).
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {1, 1, 5, 3, 1, 5, 1, 2, 5, 3, 2, 5}));
    s->stype = AG_PLANE;
    ag_pro_pln pln{};
    ASSERT_EQ(ag_set_pro_pln(s, &pln), 1);
    EXPECT_EQ(pln.one, 1);
    EXPECT_EQ(pln.prll, 1);
    expectVec(pln.P, 1, 1, 5);
    expectVec(pln.du, 2, 0, 0);
    expectVec(pln.dv, 0, 1, 0);
    expectVec(pln.N, 0, 0, 1);
    EXPECT_DOUBLE_EQ(pln.dudu, 4.0);
    EXPECT_DOUBLE_EQ(pln.dvdv, 1.0);
    EXPECT_DOUBLE_EQ(pln.dudv, 0.0);
    // The sign follows dudv * dudv - dudu * dvdv, here 0 - 4 * 1 = -4. Code that divides by det
    // has to expect a negative value for a proper patch.
    EXPECT_DOUBLE_EQ(pln.det, -4.0);
    // The same patch declared CONE has no special type.
    s->stype = AG_CONE;
    EXPECT_EQ(ag_get_srf_type(s), 0);
    // A refused type leaves nothing in the list, so changing stype later starts from a clean
    // state.
    EXPECT_EQ(s->sub_str, nullptr);
}

// The edges at P00 are (1,0,0) and (-1,0,0); their cross product is zero and gives no normal. The
// edges meeting at P11 are (1,1,0) and (-1,1,0), whose cross product (0,0,2) normalises to
// (0,0,1). P stays at P00 although the edges are taken elsewhere.
TEST_F(agSurfaceAnalyticTest, PlaneWithCollinearEdgesAtP00TakesTheOppositeCorner)
{
    // P00 lies between P10 and P01 on the x axis.
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0}));
    s->stype = AG_PLANE;
    ag_pro_pln pln{};
    ASSERT_EQ(ag_set_pro_pln(s, &pln), 1);
    expectVec(pln.du, 1, 1, 0);  // P11 - P01
    expectVec(pln.dv, -1, 1, 0); // P11 - P10
    expectVec(pln.N, 0, 0, 1);
    expectVec(pln.P, 0, 0, 0);
    EXPECT_EQ(pln.prll, 0);
}

TEST_F(agSurfaceAnalyticTest, PlnquadAndNonPlanarPatches)
{
    // A twisted quad is no plane; a flat trapezoid declared PLNQUAD is, with no edge data.
    ag_surface* twisted = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1e-3}));
    twisted->stype = AG_PLANE;
    // One corner lifted by 1e-3 is enough to lose the plane: the type is judged from the points,
    // and the declared stype only says which test to run.
    EXPECT_EQ(ag_get_srf_type(twisted), 0);
    ag_surface* quad = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 4, 0, 0, 1, 1, 0, 2, 1, 0}));
    quad->stype = AG_PLNQUAD;
    EXPECT_EQ(ag_get_srf_type(quad), AG_PLNQUAD);
    // Starts at a value other than 0 so that the check below proves err was written on success.
    int err = 7;
    auto* pln = static_cast<ag_pro_pln*>(ag_get_srf_pro(quad, &err));
    EXPECT_EQ(err, 0);
    ASSERT_NE(pln, nullptr);
    EXPECT_EQ(pln->prll, 0);
    expectVec(pln->du, 0, 0, 0);
    EXPECT_EQ(pln->det, 0.0);
    // Without edge data P is the mean of the four corners: x = (0 + 4 + 1 + 2) / 4 = 1.75 and y =
    // (0 + 0 + 1 + 1) / 4 = 0.5. In the plane records above P was the corner P00.
    expectVec(pln->P, 1.75, 0.5, 0.0);
    expectVec(pln->N, 0, 0, 1);
}

// For a cylinder dir names the direction of the straight lines: 2 when the circle runs along u, 1
// when the net is transposed. Swapping u and v also reverses the cross product of the two
// derivatives, which is why orient changes sign while centres, axis and radius stay the same.
TEST_F(agSurfaceAnalyticTest, CylinderInBothDirectionsWithOrientation)
{
    const std::vector<ProfilePoint> line = {{2, 1, 1}, {2, 4, 1}};
    struct Case {
        bool transposed;
        int dir, orient;
    } cases[] = {{false, 2, 1}, {true, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transposed);
        ag_surface* s = keep(revolve(line, 1, kLine, AG_CYLINDER, c.transposed));
        ag_pro_cyl cyl{};
        ASSERT_EQ(ag_set_pro_cyl(s, &cyl), 1);
        EXPECT_EQ(cyl.srf, s);
        EXPECT_EQ(cyl.dir, c.dir);
        EXPECT_EQ(cyl.orient, c.orient);
        EXPECT_EQ(cyl.nsp, 4);
        expectVec(cyl.C0, 0, 0, 1);
        expectVec(cyl.C1, 0, 0, 4);
        expectVec(cyl.axis, 0, 0, 1);
        EXPECT_NEAR(cyl.r, 2.0, 1e-12);
        // The profile runs from z = 1 to z = 4, so h = 3, the distance from C0 to C1.
        EXPECT_NEAR(cyl.h, 3.0, 1e-12);
        EXPECT_EQ(cyl.sp[1].type, AG_CIRCLE);
        EXPECT_EQ(cyl.sp[1].bs, nullptr); // the view is gone
    }
}

// The same push of 0.2 * AG_tol_dist is applied to three types, which shows that the cylinder is
// held to a tighter limit than the sphere and the torus. A single shared tolerance would break one
// side of this test.
TEST_F(agSurfaceAnalyticTest, MidPointOffByTwoTenthsOfTheToleranceFailsACylinderNotASphere)
{
    // Circle index 4 is the on-curve point at u = 2, the middle of the u domain.
    ag_surface* cyl = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER));
    ASSERT_EQ(ag_get_srf_type(cyl), AG_CYLINDER);
    ag_surface* off = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER));
    pushColumnOut(off, 4, 0.2 * AG_tol_dist);
    EXPECT_EQ(ag_get_srf_type(off), 0);
    EXPECT_EQ(off->sub_str, nullptr);
    ag_surface* sph = keep(revolve(sphereProfile(3), 2, kHalfCircle, AG_SPHERE));
    sph->polev = 3;
    pushColumnOut(sph, 4, 0.2 * AG_tol_dist);
    EXPECT_EQ(ag_get_srf_type(sph), AG_SPHERE);
    ag_surface* tor = keep(revolve(torusProfile(5, 1), 2, UnitCircle(4).knots, AG_TORUS));
    pushColumnOut(tor, 4, 0.2 * AG_tol_dist);
    EXPECT_EQ(ag_get_srf_type(tor), AG_TORUS);
    // Pushed past AG_tol_dist, the sphere fails too.
    pushColumnOut(sph, 4, 2.0 * AG_tol_dist);
    // The sphere was accepted before this second push, which brings the total to 2.2 *
    // AG_tol_dist. The list is cleared so that the answer comes from the moved points and not from
    // an earlier record.
    ag_sub_str_clr(&sph->sub_str);
    EXPECT_EQ(ag_get_srf_type(sph), 0);
}

// r0, C0 belong to the smaller end whichever way the profile runs, and the axis points from the
// small end to the large one. The code keeps what this ordering loses: untransposed it is 0 with
// the small end at node0 and 2 with the large end there; transposed it is 3 and 1.
TEST_F(agSurfaceAnalyticTest, ConeEndsAreStoredSmallFirst)
{
    struct Case {
        double rNode0, rFar;
        bool transposed;
        int code, orient;
    } cases[] = {{1, 3, false, 0, 1}, {3, 1, false, 2, 1}, {1, 3, true, 3, -1}, {3, 1, true, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rNode0 << " " << c.transposed);
        ag_surface* s = keep(revolve({{c.rNode0, 0, 1}, {c.rFar, 2, 1}}, 1, kLine, AG_CONE, c.transposed));
        ag_pro_cne cne{};
        ASSERT_EQ(ag_set_pro_cne(s, &cne), 1);
        EXPECT_EQ(cne.code, c.code);
        EXPECT_EQ(cne.orient, c.orient);
        EXPECT_NEAR(cne.r0, 1.0, 1e-12);
        EXPECT_NEAR(cne.r1, 3.0, 1e-12);
        // h is measured along the axis. The slant length would be sqrt(2 * 2 + 2 * 2), about 2.83.
        EXPECT_NEAR(cne.h, 2.0, 1e-12);
        // For radii 3 then 1 the small circle lies at z = 2, so C0 = (0,0,2), C1 = (0,0,0) and the
        // axis is (0,0,-1).
        const bool smallAtNode0 = c.rNode0 < c.rFar;
        expectVec(cne.C0, 0, 0, smallAtNode0 ? 0 : 2);
        expectVec(cne.C1, 0, 0, smallAtNode0 ? 2 : 0);
        expectVec(cne.axis, 0, 0, smallAtNode0 ? 1 : -1);
        EXPECT_EQ(cne.nsp, 4);
    }
}

TEST_F(agSurfaceAnalyticTest, ConeWithApexAndConeOfEqualRadii)
{
    ag_surface* apex = keep(revolve({{2, 0, 1}, {0, 4, 1}}, 1, kLine, AG_CONE));
    // The profile reaches radius 0 in its last row, so only the vmax edge is flagged as collapsed.
    // The spheres in these tests use 3 because both ends collapse.
    apex->polev = 2;
    ag_pro_cne cne{};
    ASSERT_EQ(ag_set_pro_cne(apex, &cne), 1);
    EXPECT_EQ(cne.code, 2);
    EXPECT_EQ(cne.r0, 0.0);
    expectVec(cne.C0, 0, 0, 4);
    EXPECT_NEAR(cne.r1, 2.0, 1e-12);
    ag_surface* tube = keep(revolve({{2, 0, 1}, {2, 4, 1}}, 1, kLine, AG_CONE));
    // Equal radii are refused even though the shape is a sound cylinder: such a cone has no small
    // end and its sides do not meet in an apex.
    EXPECT_EQ(ag_set_pro_cne(tube, &cne), 0);
}

// Here dir names the direction of the full circle, 1 when it runs along u. That is the opposite of
// the cylinder, where dir follows the straight lines, so dir cannot be compared across record
// types.
TEST_F(agSurfaceAnalyticTest, SphereCentreAxisReferenceAndOrientation)
{
    struct Case {
        bool transposed;
        int dir, orient;
    } cases[] = {{false, 1, 1}, {true, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transposed);
        ag_surface* s = keep(revolve(sphereProfile(3), 2, kHalfCircle, AG_SPHERE, c.transposed));
        (c.transposed ? s->poleu : s->polev) = 3;
        ag_pro_sph sph{};
        ASSERT_EQ(ag_set_pro_sph(s, &sph), 1);
        EXPECT_EQ(sph.dir, c.dir);
        EXPECT_EQ(sph.orient, c.orient);
        expectVec(sph.C, 0, 0, 0);
        // Only the line of the axis is checked; its sign is left open.
        EXPECT_NEAR(std::fabs(sph.axis[2]), 1.0, 1e-12);
        expectVec(sph.ref, 1, 0, 0);
        EXPECT_NEAR(sph.r, 3.0, 1e-12);
        // The half circle has two arcs and the full circle four. Transposing the net moves the two
        // counts to the other parameter.
        EXPECT_EQ(c.transposed ? sph.nspu : sph.nspv, 2);
        EXPECT_EQ(c.transposed ? sph.nspv : sph.nspu, 4);
    }
    // A band about the equator has no poles: the code comes from the row above node0.
    const double h = 3.0 * kS;
    // The profile is one arc between latitudes -45 and 45 degrees. Its ends lie at radius h and
    // height -h or h, so h * sqrt(2) = 3, and its middle point sits where the end tangents meet,
    // at radius 3 / kS with weight kS.
    ag_surface* band = keep(revolve({{h, -h, 1}, {3 / kS, 0, kS}, {h, h, 1}}, 2, {0, 0, 1, 1}, AG_SPHERE));
    ag_pro_sph sph{};
    ASSERT_EQ(ag_set_pro_sph(band, &sph), 1);
    EXPECT_EQ(sph.dir, 1);
    EXPECT_EQ(sph.orient, 1);
    expectVec(sph.C, 0, 0, 0);
    EXPECT_NEAR(sph.r, 3.0, 1e-12);
    // ru is the radius of the circle in the end row, h or about 2.12, and not the sphere's radius
    // 3.
    EXPECT_NEAR(sph.ru, h, 1e-12);
    // The polar sphere without its pole flags views the collapsed row and is not recognised.
    ag_surface* unflagged = keep(revolve(sphereProfile(3), 2, kHalfCircle, AG_SPHERE));
    EXPECT_EQ(ag_set_pro_sph(unflagged, &sph), 0);
}

TEST_F(agSurfaceAnalyticTest, TorusRadiiAndDirections)
{
    struct Case {
        bool transposed;
        int dir, orient;
    } cases[] = {{false, 1, 1}, {true, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transposed);
        ag_surface* s = keep(revolve(torusProfile(5, 1.5), 2, UnitCircle(4).knots, AG_TORUS, c.transposed));
        ag_pro_tor tor{};
        ASSERT_EQ(ag_set_pro_tor(s, &tor), 1);
        EXPECT_EQ(tor.dir, c.dir);
        EXPECT_EQ(tor.orient, c.orient);
        expectVec(tor.C, 0, 0, 0);
        EXPECT_NEAR(std::fabs(tor.axis[2]), 1.0, 1e-12);
        EXPECT_NEAR(tor.R, 5.0, 1e-12);
        EXPECT_NEAR(tor.r, 1.5, 1e-12);
        expectVec(tor.ref, 1, 0, 0);
    }
}

// dir again follows the circle. C and r describe the circle through the profile's first point:
// radius 1 for the cubic and 5 + 1.5 = 6.5 for the torus, whose profile starts at its outermost
// point. The torus is declared AG_SRF_REV and gets that record, not a torus one.
TEST_F(agSurfaceAnalyticTest, RevolutionOfACubicProfileAndOfATorus)
{
    const std::vector<ProfilePoint> cubic = {{1, 0, 1}, {2, 1, 1}, {1.5, 2, 1}, {2, 3, 1}};
    // Four points of degree 3 need 4 + 3 - 1 = 6 knots, in the same convention as the circles.
    const std::vector<double> cubicKnots = {0, 0, 0, 1, 1, 1};
    struct Case {
        std::vector<ProfilePoint> profile;
        int mp;
        std::vector<double> knots;
        bool transposed;
        int dir;
        double r;
    } cases[] = {{cubic, 3, cubicKnots, false, 1, 1.0},
                 {cubic, 3, cubicKnots, true, 2, 1.0},
                 {torusProfile(5, 1.5), 2, UnitCircle(4).knots, false, 1, 6.5},
                 {torusProfile(5, 1.5), 2, UnitCircle(4).knots, true, 2, 6.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mp << " " << c.transposed);
        ag_surface* s = keep(revolve(c.profile, c.mp, c.knots, AG_SRF_REV, c.transposed));
        ag_pro_any any{};
        ASSERT_EQ(ag_pro_srf(s, &any), 1);
        EXPECT_EQ(any.type, AG_SRF_REV);
        // Bound by reference because sp[0].bs points back into the record; in a copy it would
        // still point at the original's view.
        const ag_pro_srv& srv = any.srv;
        EXPECT_EQ(srv.dir, c.dir);
        EXPECT_EQ(srv.nsp, 4);
        expectVec(srv.C, 0, 0, 0);
        EXPECT_NEAR(std::fabs(srv.axis[2]), 1.0, 1e-12);
        EXPECT_NEAR(srv.r, c.r, 1e-12);
        expectVec(srv.ref, 1, 0, 0);
        // Both views stay, on the surface's own points.
        ASSERT_NE(srv.uview.nodes, nullptr);
        ASSERT_NE(srv.vview.nodes, nullptr);
        EXPECT_EQ(srv.uview.bs.node0->Pw, s->node0->Pw);
        EXPECT_EQ(srv.vview.bs.node0->Pw, s->node0->Pw);
        EXPECT_EQ(srv.sp[0].bs, c.dir == 1 ? &srv.uview.bs : &srv.vview.bs);
        // The record is the caller's, and so are the node arrays of its two views. Without this
        // call they would leak.
        ag_pro_srv_clr(&any.srv);
        EXPECT_EQ(any.srv.uview.nodes, nullptr);
    }
}

// Asking twice must give the same pointer, since callers may hold on to the record. Its lifetime
// is that of the sub_str list: it ends when the list is cleared or the surface is destroyed.
TEST_F(agSurfaceAnalyticTest, CachedRecordIsTheSameOnTheSecondAskAndGoesWithTheList)
{
    ag_surface* s = keep(revolve(torusProfile(5, 1.5), 2, UnitCircle(4).knots, AG_SRF_REV));
    int err = 1;
    void* first = ag_get_srf_pro(s, &err);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ag_get_srf_pro(s, &err), first);
    EXPECT_EQ(ag_get_srf_type(s), AG_SRF_REV);
    EXPECT_EQ(ag_sub_str_get(&s->sub_str, AG_SUB_STR_PRO_SRV), first);
    // The record and its two view arrays are freed with the list (the sanitizers watch).
    ag_sub_str_clr(&s->sub_str);
    EXPECT_EQ(s->sub_str, nullptr);
    void* again = ag_get_srf_pro(s, &err);
    ASSERT_NE(again, nullptr);
    // The new record may land at the old address, so the pointers are not compared; the back
    // pointer to s shows that the record was filled.
    EXPECT_EQ(static_cast<ag_pro_srv*>(again)->srf, s);
    // The surface's destroyer frees it too (keep() deletes s at the end).
    ag_surface* sph = keep(revolve(sphereProfile(2), 2, kHalfCircle, AG_SPHERE));
    sph->polev = 3;
    void* rec = ag_get_srf_pro(sph, &err);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ag_get_srf_pro(sph, &err), rec);
    EXPECT_EQ(ag_sub_str_get(&sph->sub_str, AG_SUB_STR_PRO_SPH), rec);
}

// Takes a record, rewrites the net so that coordinates are stored multiplied by their weights, and
// takes a second record. Radii and centres must agree, which fails if a routine reads the
// coordinates without dividing by the weight.
TEST_F(agSurfaceAnalyticTest, HomogeneousNetsGiveTheSameRecords)
{
    const std::vector<ProfilePoint> cubic = {{1, 0, 1}, {2, 1, 1}, {1.5, 2, 1}, {2, 3, 1}};
    struct Case {
        int stype;
        std::vector<ProfilePoint> profile;
        int mp;
        std::vector<double> knots;
        bool transposed;
    } cases[] = {{AG_SPHERE, sphereProfile(2), 2, kHalfCircle, false},
                 {AG_TORUS, torusProfile(4, 1), 2, UnitCircle(4).knots, true},
                 {AG_CONE, {{1, 0, 1}, {3, 2, 1}}, 1, kLine, false},
                 {AG_SRF_REV, cubic, 3, {0, 0, 0, 1, 1, 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stype);
        ag_surface* s = keep(revolve(c.profile, c.mp, c.knots, c.stype, c.transposed));
        if (c.stype == AG_SPHERE)
            s->polev = 3;
        ag_pro_any real{}, hom{};
        ASSERT_EQ(ag_pro_srf(s, &real), 1);
        ag_srf_to_hom(s);
        ASSERT_EQ(s->ratu < 0 || s->ratv < 0, true);
        ASSERT_EQ(ag_pro_srf(s, &hom), 1);
        switch (c.stype) {
        case AG_SPHERE:
            expectVec(hom.sph.C, real.sph.C[0], real.sph.C[1], real.sph.C[2]);
            EXPECT_NEAR(hom.sph.r, real.sph.r, 1e-12);
            EXPECT_EQ(hom.sph.orient, real.sph.orient);
            break;
        case AG_TORUS:
            EXPECT_NEAR(hom.tor.R, real.tor.R, 1e-12);
            EXPECT_NEAR(hom.tor.r, real.tor.r, 1e-12);
            EXPECT_EQ(hom.tor.orient, real.tor.orient);
            break;
        case AG_CONE:
            EXPECT_NEAR(hom.cne.r0, real.cne.r0, 1e-12);
            EXPECT_NEAR(hom.cne.r1, real.cne.r1, 1e-12);
            EXPECT_EQ(hom.cne.orient, real.cne.orient);
            break;
        default:
            EXPECT_EQ(hom.srv.dir, real.srv.dir);
            EXPECT_NEAR(hom.srv.r, real.srv.r, 1e-12);
            expectVec(hom.srv.ref, real.srv.ref[0], real.srv.ref[1], real.srv.ref[2]);
            EXPECT_EQ(hom.srv.uview.bs.rat, -1);
            EXPECT_EQ(hom.srv.vview.bs.rat, -1);
            // Only the revolution records own view arrays, so only this branch has something to
            // release.
            ag_pro_srv_clr(&real.srv);
            ag_pro_srv_clr(&hom.srv);
        }
    }
    // A cached revolution record reads the points in their new form.
    ag_surface* s = keep(revolve(cubic, 3, {0, 0, 0, 1, 1, 1}, AG_SRF_REV));
    int err = 0;
    auto* srv = static_cast<ag_pro_srv*>(ag_get_srf_pro(s, &err));
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv->vview.bs.rat, 1);
    ag_srf_to_hom(s);
    // The views share the surface's points, which now hold multiplied coordinates. The same record
    // is returned, but its views must carry rat = -1, or evaluating them would misread the points.
    EXPECT_EQ(ag_get_srf_pro(s, &err), srv);
    EXPECT_EQ(srv->uview.bs.rat, -1);
    EXPECT_EQ(srv->vview.bs.rat, -1);
}

TEST_F(agSurfaceAnalyticTest, PrecomputedPatchDataHideTheType)
{
    ag_surface* s = keep(revolve(sphereProfile(2), 2, kHalfCircle, AG_SPHERE));
    s->polev = 3;
    // Asks once before the patch data exist, so the checks below show that the answer changes and
    // that no sphere record remains in the list.
    ASSERT_EQ(ag_get_srf_type(s), AG_SPHERE);
    const ag_srf_prc_ops ops{};
    ASSERT_NE(ag_bld_srf_prc(s, &ops), nullptr);
    EXPECT_EQ(ag_get_srf_type(s), 0);
    EXPECT_EQ(ag_sub_str_get(&s->sub_str, AG_SUB_STR_PRO_SPH), nullptr);
}

// An edge takes its ctype from the recognised surface: the cylinder's edge along the circle is
// AG_CIRCLE and the one along the profile AG_LINE, and transposing swaps them. An edge0 of -1
// means that the edge's type is not fixed by this test.
TEST_F(agSurfaceAnalyticTest, QuadraticEdgesOfRecognisedSurfacesAreCircles)
{
    // Edge 0 (v = vmin) runs along u, edge 3 (u = umin) along v.
    struct Case {
        int stype;
        bool transposed;
        double offset; // radial push of the middle column, past the cylinder's tolerance
        int edge0, edge3;
    } cases[] = {{AG_CYLINDER, false, 0.0, AG_CIRCLE, AG_LINE},
                 {AG_CYLINDER, true, 0.0, AG_LINE, AG_CIRCLE},
                 {AG_CYLINDER, false, 0.2 * AG_tol_dist, -1, AG_LINE},
                 {AG_TORUS, false, 0.0, AG_CIRCLE, AG_CIRCLE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stype << " " << c.transposed << " " << c.offset);
        ag_surface* s = c.stype == AG_TORUS
                            ? keep(revolve(torusProfile(5, 1.5), 2, UnitCircle(4).knots, c.stype, c.transposed))
                            : keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, c.stype, c.transposed));
        if (c.offset != 0.0)
            pushColumnOut(s, 4, c.offset);
        ag_spline* e0 = ag_bs_srf_e(s, 0);
        ag_spline* e3 = ag_bs_srf_e(s, 3);
        ASSERT_NE(e0, nullptr);
        ASSERT_NE(e3, nullptr);
        if (c.edge0 >= 0) {
            EXPECT_EQ(e0->ctype, c.edge0);
        } else {
            // Not recognised: the arcs' own shape decides, and the rejected cylinder keeps no record.
            EXPECT_EQ(ag_get_srf_type(s), 0);
            EXPECT_EQ(s->sub_str, nullptr);
        }
        // Holds for the pushed cylinder too, since edge 3 lies in column 0 and only column 4 was
        // moved.
        EXPECT_EQ(e3->ctype, c.edge3);
        // The edges are new curves that belong to the caller, so both are freed here.
        ag_db_bs(&e0);
        ag_db_bs(&e3);
    }
}

// Five circle spans are accepted and six are not, so five is the limit. The later cases reuse one
// net under several declared types, which works because a refusal caches nothing.
TEST_F(agSurfaceAnalyticTest, WhatIsNotRecognised)
{
    // A circle of six spans is more than a record keeps.
    ag_surface* six = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER, false, 6));
    EXPECT_EQ(ag_get_srf_type(six), 0);
    ag_surface* five = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER, false, 5));
    EXPECT_EQ(ag_get_srf_type(five), AG_CYLINDER);
    // A cone's net declared CYLINDER, a cylinder's declared SPHERE or TORUS.
    ag_surface* cone = keep(revolve({{1, 0, 1}, {2, 3, 1}}, 1, kLine, AG_CYLINDER));
    EXPECT_EQ(ag_get_srf_type(cone), 0);
    ag_surface* cyl = keep(revolve({{2, 0, 1}, {2, 3, 1}}, 1, kLine, AG_SPHERE));
    EXPECT_EQ(ag_get_srf_type(cyl), 0);
    cyl->stype = AG_TORUS;
    EXPECT_EQ(ag_get_srf_type(cyl), 0);
    // Types without a record answer as declared; null arguments give nothing.
    cyl->stype = AG_SRF_RULED;
    EXPECT_EQ(ag_get_srf_type(cyl), AG_SRF_RULED);
    int err = 3;
    // No record is not an error here: the pointer is null, yet err is set to 0. Callers must test
    // both.
    EXPECT_EQ(ag_get_srf_pro(cyl, &err), nullptr);
    EXPECT_EQ(err, 0);
    ag_pro_any any{};
    EXPECT_EQ(ag_pro_srf(cyl, &any), 0);
    // The type is filled in even though the call returned 0.
    EXPECT_EQ(any.type, AG_SRF_RULED);
    EXPECT_EQ(ag_pro_srf(nullptr, &any), 0);
    EXPECT_EQ(ag_get_srf_type(nullptr), 0);
    EXPECT_EQ(ag_get_srf_pro(nullptr, &err), nullptr);
    EXPECT_EQ(cyl->sub_str, nullptr);
}

} // namespace
