#include "Intersection/agSingBranch.h"

#include "agGeneric.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agTestStream.h"
#include "agVector.h"

#include <cmath>

namespace {

using agTestRevolve::ProfilePoint;

class agSingBranchTest : public agSurfaceFixture {
protected:
    // The cone x^2 + y^2 = z^2, 0 <= z <= 1, its apex at the origin on side 0 (apex first in v),
    // 2 (apex last in v), 3 (apex first in u, transposed) or 1 (apex last in u).
    ag_surface* cone(int side)
    {
        const bool apexFirst = side == 0 || side == 3;
        const std::vector<ProfilePoint> profile =
            apexFirst ? std::vector<ProfilePoint>{{0, 0, 1}, {1, 1, 1}} : std::vector<ProfilePoint>{{1, 1, 1}, {0, 0, 1}};
        return keep(agTestTurned(profile, 1, {0, 1}, AG_CONE, agTestFrame(), side == 1 || side == 3));
    }
    // The plane o + u a + v b over [0, 2] x [0, 1] (u knots 0, 1, 2), its cursor on (u, v).
    ag_surface* plane(const double* o, const double* a, const double* b, double u, double v)
    {
        std::vector<double> points;
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 2; ++i)
                for (int k = 0; k < 3; ++k)
                    points.push_back(o[k] + i * a[k] + j * b[k]);
        ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1, 2}, {0, 1}, points));
        ag_find_snode(u, v, s);
        return s;
    }
    // The plane through the origin with unit normal n, the origin at (u, v) = (1, 0.5), the
    // cursor on the first u span.
    ag_surface* planeThroughOrigin(const double* n)
    {
        double a[3], b[3], w[3], o[3];
        ag_V_basis_3d(n, w, a, b);
        ag_V_aApbB(-1.0, a, -0.5, b, o, 3);
        return plane(o, a, b, 0.5, 0.5);
    }
    static double point(ag_surface* s, double u, double v, double* P)
    {
        double N[3];
        return ag_eval_srf_0_n(u, v, s, P, N);
    }
    static void normal(ag_surface* s, double u, double v, double* N)
    {
        double P[3];
        ag_eval_srf_0_n(u, v, s, P, N);
    }
    static int count(const ag_xss_sing_pt* r)
    {
        int n = 0;
        for (; r; r = r->next)
            ++n;
        return n;
    }
};

TEST_F(agSingBranchTest, SideCurveFollowsTheCrossDerivative)
{
    // The cone's sides (facing weights equal) and the sphere's poles (facing weights differ, the
    // quotient-rule numerator): the curve's value is parallel to the derivative across the side,
    // pointing into the surface.
    struct Case {
        ag_surface* s;
        int side;
    };
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const Case cases[] = {{cone(0), 0}, {cone(2), 2}, {cone(1), 1}, {cone(3), 3}, {sphere, 0}, {sphere, 2}};
    for (const Case& c : cases) {
        ag_spline* T = ag_bs_srf_side_tan(c.s, c.side);
        ASSERT_NE(T, nullptr) << c.side;
        EXPECT_EQ(T->rat, 0);
        double d[4];
        ASSERT_EQ(ag_domain(ob(c.s), d), 0);
        const bool alongU = c.side == 0 || c.side == 2;
        for (int i = 0; i <= 8; ++i) {
            const double w = (alongU ? d[0] + (d[2] - d[0]) * (i + 0.37) / 9.0 : d[1] + (d[3] - d[1]) * (i + 0.37) / 9.0);
            const double u = alongU ? w : (c.side == 1 ? d[2] : d[0]);
            const double v = alongU ? (c.side == 0 ? d[1] : d[3]) : w;
            ag_find_snode(u, v, c.s);
            double S[4], Su[4], Sv[4];
            double* r[3] = {S, Su, Sv};
            ASSERT_EQ(ag_eval_bisp(u, v, 1, 1, c.s, r), 0);
            const double* V = alongU ? Sv : Su;
            double Tw[3];
            ASSERT_EQ(ag_eval_bs_0(w, T, Tw), 0);
            double cross[3];
            ag_V_AxB(Tw, V, cross);
            EXPECT_LT(ag_v_len(cross, 3), 1e-12 * ag_v_len(Tw, 3) * ag_v_len(V, 3)) << c.side << " " << w;
            // From the side into the surface: against the derivative on the far sides.
            EXPECT_GT(ag_v_dot(Tw, V, 3) * (c.side == 1 || c.side == 2 ? -1.0 : 1.0), 0.0) << c.side;
        }
        ag_db_bs(&T);
    }
    EXPECT_EQ(ag_bs_srf_side_tan(cone(0), 4), nullptr);
}

TEST_F(agSingBranchTest, PlaneThroughTheApexAlongTheAxisGivesTwoRulings)
{
    // The plane through the axis at 20 degrees: the rulings (-sin, cos, 1) and (sin, -cos, 1)
    // over sqrt 2, leaving along the cone's parameter lines (duvA straight into the domain).
    const double phi = 20.0 * M_PI / 180.0;
    const double n[3] = {std::cos(phi), std::sin(phi), 0};
    const double into[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int side = 0; side < 4; ++side) {
        ag_surface* A = cone(side);
        ag_surface* B = planeThroughOrigin(n);
        ag_snode* cursor = A->node;
        int err = -1;
        ag_xss_sing_pt* list = ag_xss_at_singA(A, side, B, 1.0, 0.5, &err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(count(list), 2) << side;
        EXPECT_EQ(A->node, cursor);
        int crossSum = 0;
        for (ag_xss_sing_pt* r = list; r; r = r->next) {
            EXPECT_EQ(r->kind, 1);
            EXPECT_EQ(r->degen, 0);
            EXPECT_EQ(r->mult, 1);
            EXPECT_EQ(r->mark1 + r->mark2 + r->mark3, 297);
            EXPECT_NE(r->cross, 0);
            crossSum += r->cross;
            // Along a ruling in the plane, leaving the apex.
            EXPECT_NEAR(ag_v_len(r->T, 3), 1.0, 1e-14);
            EXPECT_NEAR(ag_v_dot(r->T, n, 3), 0.0, 1e-12) << side;
            EXPECT_NEAR(r->T[2], std::sqrt(0.5), 1e-12) << side;
            EXPECT_NEAR(r->duvA[0], into[side][0], 1e-12) << side;
            EXPECT_NEAR(r->duvA[1], into[side][1], 1e-12) << side;
            // A's normal along the branch is the surface's normal just off the apex.
            double Nnear[3];
            normal(A, r->uvA[0] + 1e-6 * r->duvA[0], r->uvA[1] + 1e-6 * r->duvA[1], Nnear);
            EXPECT_NEAR(ag_v_dot(r->NA, Nnear, 3), 1.0, 1e-9) << side;
            EXPECT_NEAR(ag_v_dot(r->NB, n, 3), 1.0, 1e-15);
            // The point off the apex along duvA lies on the ruling; duvB maps onto T.
            double P[3];
            point(A, r->uvA[0] + 0.25 * r->duvA[0], r->uvA[1] + 0.25 * r->duvA[1], P);
            EXPECT_NEAR(ag_v_dot(P, n, 3), 0.0, 1e-12);
            double Q[3];
            point(B, r->uvB[0] + 0.1 * r->duvB[0], r->uvB[1] + 0.1 * r->duvB[1], Q);
            double a[3];
            ag_V_AxB(Q, r->T, a);
            EXPECT_NEAR(ag_v_len(a, 3), 0.0, 1e-12);
            EXPECT_GT(ag_v_dot(Q, r->T, 3), 0.0);
            // Where the branch lies in the two domains.
            EXPECT_EQ(side == 0 || side == 2 ? r->Av : r->Au, side == 0 || side == 3 ? -2 : 2);
            EXPECT_EQ(r->Bu, 1);
            EXPECT_EQ(r->Bv, 0);
            EXPECT_EQ(r->uvB[0], 1.0);
        }
        EXPECT_EQ(crossSum, 0); // the side function goes down once and up once
        EXPECT_LT(list->uvA[side == 0 || side == 2 ? 0 : 1], list->next->uvA[side == 0 || side == 2 ? 0 : 1]);
        ag_db_xss_sing_pt_lst(&list);
    }
}

TEST_F(agSingBranchTest, SphereThroughTheApexTurnsTheBranchAtTheRateGiven)
{
    // A sphere of radius R through the apex, its centre off the axis: the branch leaves along a
    // ruling and turns; the side parameter's rate along it is the slope du/dv of the curve found
    // on the cone, to first order.
    const double R = 1.5, alpha = 0.35;
    const double c[3] = {0, R * std::cos(alpha), R * std::sin(alpha)};
    ag_surface* A = cone(0);
    // The sphere's south pole towards c's opposite: turned so that the origin is a regular point.
    agTestFrame f;
    ag_V_copy(c, f.O, 3);
    ag_V_set3(f.Z, 1, 0, 0);
    ag_V_set3(f.X, 0, 1, 0);
    ag_surface* B = keep(agTestTurned(agTestRevolve::sphereProfile(R), 2, agTestRevolve::kHalfCircle, AG_SPHERE, f));
    // (u, v) of the origin on B: on the great circle facing -c.
    double d[4];
    ASSERT_EQ(ag_domain(ob(B), d), 0);
    double best = 1e300, ub = 0, vb = 0;
    for (int i = 0; i <= 400; ++i)
        for (int j = 1; j < 400; ++j) {
            const double u = d[0] + (d[2] - d[0]) * i / 400.0, v = d[1] + (d[3] - d[1]) * j / 400.0;
            double P[3];
            point(B, u, v, P);
            if (ag_v_len(P, 3) < best) {
                best = ag_v_len(P, 3);
                ub = u;
                vb = v;
            }
        }
    for (int it = 0; it < 50; ++it) { // Newton on the two tangential coordinates
        ag_find_snode(ub, vb, B);
        double S[4], Su[4], Sv[4];
        double* r[3] = {S, Su, Sv};
        ag_eval_bisp(ub, vb, 1, 1, B, r);
        const double a11 = ag_v_dot(Su, Su, 3), a12 = ag_v_dot(Su, Sv, 3), a22 = ag_v_dot(Sv, Sv, 3);
        const double b1 = -ag_v_dot(S, Su, 3), b2 = -ag_v_dot(S, Sv, 3), det = a11 * a22 - a12 * a12;
        ub += (a22 * b1 - a12 * b2) / det;
        vb += (a11 * b2 - a12 * b1) / det;
    }
    double O[3];
    point(B, ub, vb, O);
    ASSERT_LT(ag_v_len(O, 3), 1e-13);
    ag_find_snode(ub, vb, B);
    int err = -1;
    ag_xss_sing_pt* list = ag_xss_at_singA(A, 0, B, ub, vb, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(count(list), 2);
    // The curve on the cone near each branch: u(v) with |A(u, v) - c| = R, by bisection.
    auto onSphere = [&](double u, double v) {
        double P[3];
        point(A, u, v, P);
        return ag_v_dist2(P, c, 3) - R * R;
    };
    for (ag_xss_sing_pt* r = list; r; r = r->next) {
        const double u0 = r->uvA[0];
        auto curveU = [&](double v) {
            double lo = u0 - 0.2, hi = u0 + 0.2;
            const double flo = onSphere(lo, v);
            for (int k = 0; k < 200; ++k) {
                const double mid = 0.5 * (lo + hi);
                if ((onSphere(mid, v) > 0) == (flo > 0))
                    lo = mid;
                else
                    hi = mid;
            }
            return 0.5 * (lo + hi);
        };
        const double h = 1e-4;
        const double slope = 2.0 * (curveU(h) - u0) / h - (curveU(2 * h) - u0) / (2 * h);
        const double expected[2] = {slope / std::hypot(slope, 1.0), 1.0 / std::hypot(slope, 1.0)};
        EXPECT_GT(std::fabs(slope), 0.05);
        EXPECT_NEAR(r->duvA[0], expected[0], 1e-5);
        EXPECT_NEAR(r->duvA[1], expected[1], 1e-5);
        // The branch leaves in B's tangent plane.
        EXPECT_NEAR(ag_v_dot(r->T, c, 3), 0.0, 1e-12);
    }
    ag_db_xss_sing_pt_lst(&list);
}

TEST_F(agSingBranchTest, PlanesThatCrossOnlyAtTheApexOrTouchAlongARuling)
{
    int err = -1;
    // Perpendicular to the axis: the cone stays above it, no branch.
    const double up[3] = {0, 0, 1};
    EXPECT_EQ(ag_xss_at_singA(cone(0), 0, planeThroughOrigin(up), 1.0, 0.5, &err), nullptr);
    EXPECT_EQ(err, 0);
    // Tangent along a ruling: one branch, a double zero, no sign change, whichever way rounding
    // leaves the side function (just short of zero or just across it).
    for (const double degrees : {30.0, 45.0, 90.0, 137.0, 210.0, 333.0}) {
        const double theta = degrees * M_PI / 180.0;
        const double n[3] = {std::cos(theta) * std::sqrt(0.5), std::sin(theta) * std::sqrt(0.5), -std::sqrt(0.5)};
        err = -1;
        ag_xss_sing_pt* list = ag_xss_at_singA(cone(0), 0, planeThroughOrigin(n), 1.0, 0.5, &err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(count(list), 1) << degrees;
        EXPECT_EQ(list->mult, 2);
        EXPECT_EQ(list->cross, 0);
        EXPECT_EQ(list->sgn_before, list->sgn_after);
        EXPECT_NEAR(list->T[0], std::cos(theta) * std::sqrt(0.5), 1e-6) << degrees;
        EXPECT_NEAR(list->T[1], std::sin(theta) * std::sqrt(0.5), 1e-6) << degrees;
        ag_db_xss_sing_pt_lst(&list);
    }
}

TEST_F(agSingBranchTest, PoleTouchingATangentPlaneHasNoBranch)
{
    // A sphere's south pole on its tangent plane: every direction leaving the pole lies in the
    // plane (the side function vanishes all along the side), and a plane through the pole along
    // the axis meets it in two meridians (the one at the seam once).
    ag_surface* A = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const double o[3] = {-1, -0.5, -1}, a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    int err = -1;
    EXPECT_EQ(ag_xss_at_singA(A, 0, plane(o, a, b, 0.5, 0.5), 1.0, 0.5, &err), nullptr);
    EXPECT_EQ(err, 0);
    const double o2[3] = {-1, 0, -1.5}, c[3] = {0, 0, 1};
    ag_xss_sing_pt* list = ag_xss_at_singA(A, 0, plane(o2, a, c, 0.5, 0.5), 1.0, 0.5, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(count(list), 2);
    for (ag_xss_sing_pt* r = list; r; r = r->next) {
        EXPECT_NEAR(std::fabs(r->T[0]), 1.0, 1e-12);
        EXPECT_NEAR(r->duvA[0], 0.0, 1e-9); // a meridian keeps its longitude
    }
    ag_db_xss_sing_pt_lst(&list);
}

TEST_F(agSingBranchTest, FailedAllocationsLeaveNothingBehind)
{
    // The cone (facing weights equal) and the sphere's pole (the quotient rule's four splines),
    // each with the k-th allocation failing until a call runs through: no records and error 2, or
    // the whole list; nothing leaked or freed twice. A failure in the zero finder is one too: it
    // must not read as a side without branches.
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const double axisPlane[3] = {0.6, 0.8, 0}, o[3] = {-1, 0, -1.5}, a[3] = {1, 0, 0}, c[3] = {0, 0, 1};
    struct Case {
        ag_surface* A;
        ag_surface* B;
        double u, v;
    };
    const Case cases[] = {{cone(0), planeThroughOrigin(axisPlane), 1.0, 0.5}, {sphere, plane(o, a, c, 0.5, 0.5), 1.0, 0.5}};
    for (const Case& k : cases) {
        int err = 0;
        ag_xss_sing_pt* warm = ag_xss_at_singA(k.A, 0, k.B, k.u, k.v, &err);
        ASSERT_EQ(count(warm), 2);
        ag_db_xss_sing_pt_lst(&warm);
        bool whole = false;
        for (int n = 0; n < 2000 && !whole; ++n) {
            agTestCountingAllocator counting;
            counting.failAfter(n);
            err = -1;
            ag_xss_sing_pt* list = ag_xss_at_singA(k.A, 0, k.B, k.u, k.v, &err);
            whole = counting.allocations() < n;
            if (list) {
                EXPECT_EQ(count(list), 2) << n;
                EXPECT_EQ(err, 0);
            } else {
                EXPECT_EQ(err, 2) << n;
            }
            ag_db_xss_sing_pt_lst(&list);
        }
        EXPECT_TRUE(whole);
    }
}

// One allocation failing alone, the k-th, while every other succeeds: the steps after it cannot
// mask it by failing too, so a failure the zero finder reports must reach err, not pass for a
// side without branches.
void* singBranchOneFailure(std::size_t bytes);
void* (*sSingBranchAlloc)(std::size_t) = nullptr;
int sSingBranchCountdown = -1;
void* singBranchOneFailure(std::size_t bytes)
{
    if (sSingBranchCountdown >= 0 && sSingBranchCountdown-- == 0)
        return nullptr;
    return sSingBranchAlloc(bytes);
}

TEST_F(agSingBranchTest, OneFailedAllocationIsAnErrorNotNoBranch)
{
    const double axisPlane[3] = {0.6, 0.8, 0};
    ag_surface* A = cone(0);
    ag_surface* B = planeThroughOrigin(axisPlane);
    int err = 0;
    ag_xss_sing_pt* warm = ag_xss_at_singA(A, 0, B, 1.0, 0.5, &err);
    ASSERT_EQ(count(warm), 2);
    ag_db_xss_sing_pt_lst(&warm);
    bool whole = false;
    for (int n = 0; n < 2000 && !whole; ++n) {
        agTestCountingAllocator counting;
        sSingBranchAlloc = ag_al_mem;
        ag_al_mem = &singBranchOneFailure;
        sSingBranchCountdown = n;
        err = -1;
        ag_xss_sing_pt* list = ag_xss_at_singA(A, 0, B, 1.0, 0.5, &err);
        whole = sSingBranchCountdown >= 0;
        sSingBranchCountdown = -1;
        ag_al_mem = sSingBranchAlloc;
        if (list) {
            EXPECT_EQ(count(list), 2) << n;
            EXPECT_EQ(err, 0) << n;
        } else {
            EXPECT_EQ(err, 2) << n;
        }
        ag_db_xss_sing_pt_lst(&list);
    }
    EXPECT_TRUE(whole);
}

TEST_F(agSingBranchTest, RefusedCalls)
{
    const double n[3] = {1, 0, 0};
    int err = -1;
    // B's cursor on the first u span, the point in the second.
    ag_surface* B = planeThroughOrigin(n);
    EXPECT_EQ(ag_xss_at_singA(cone(0), 0, B, 1.5, 0.5, &err), nullptr);
    EXPECT_EQ(err, 5);
    // A not collapsed on that side.
    err = -1;
    EXPECT_EQ(ag_xss_at_singA(cone(0), 2, B, 1.0, 0.5, &err), nullptr);
    EXPECT_EQ(err, 1);
    // B without a normal: a patch collapsed to a line.
    const double o[3] = {0, 0, 0}, a[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    ag_surface* flat = plane(o, a, zero, 0.5, 0.5);
    err = -1;
    EXPECT_EQ(ag_xss_at_singA(cone(0), 0, flat, 0.0, 0.5, &err), nullptr);
    EXPECT_EQ(err, 3);
    // The point at B's last u knot.
    const double b[3] = {0, 0, 1}, o2[3] = {0, -2, -0.5}, a2[3] = {0, 1, 0};
    ag_surface* last = plane(o2, a2, b, 2.0, 0.5);
    err = -1;
    ag_xss_sing_pt* list = ag_xss_at_singA(cone(0), 0, last, 2.0, 0.5, &err);
    ASSERT_EQ(count(list), 2);
    EXPECT_EQ(list->Bu, 2);
    ag_db_xss_sing_pt_lst(&list);
}

} // namespace
