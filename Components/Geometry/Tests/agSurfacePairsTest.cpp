#include "Intersection/agSurfacePairs.h"

#include "agKernel.h"
#include "agSurfaceAnalytic.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agVector.h"

#include <cmath>
#include <random>

namespace {

using agTestRevolve::ProfilePoint;

// A cylinder record about the axis from C0 along the unit a for h.
ag_pro_cyl cylinder(const double* C0, const double* a, double h, double r, int orient = 1)
{
    ag_pro_cyl c{};
    ag_V_copy(C0, c.C0, 3);
    ag_V_copy(a, c.axis, 3);
    ag_V_ApbB(C0, h, a, c.C1, 3);
    c.h = h;
    c.r = r;
    c.orient = orient;
    return c;
}

ag_pro_sph sphere(double x, double y, double z, double r, int orient = 1)
{
    ag_pro_sph s{};
    ag_V_set3(s.C, x, y, z);
    ag_V_set3(s.axis, 0, 0, 1);
    ag_V_set3(s.ref, 1, 0, 0);
    s.r = r;
    s.orient = orient;
    return s;
}

// The distance of X from the axis line of a cylinder record.
double offAxis(const ag_pro_cyl& c, const double* X)
{
    double F[3];
    ag_V_ApbB(c.C0, ag_v_difdot(X, c.C0, c.axis, 3), c.axis, F, 3);
    return ag_v_dist(X, F, 3);
}

bool finite(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

struct CylinderAnswer {
    int code;
    double P1[3], Q1[3], D1[3], P2[3], Q2[3], D2[3], T[3], dev;
};

CylinderAnswer classify(const ag_pro_cyl& A, const ag_pro_cyl& B, double tol)
{
    CylinderAnswer a{};
    a.code = ag_xss_cycy_typ(&A, &B, tol, a.P1, a.Q1, a.D1, a.P2, a.Q2, a.D2, a.T, &a.dev);
    return a;
}

class agSurfacePairsTest : public agSurfaceFixture {
protected:
    static agTestFrame frameAt(double x, double y, double z)
    {
        agTestFrame f;
        ag_V_set3(f.O, x, y, z);
        return f;
    }
    // A cylinder surface about the frame's axis from height z0 to z1.
    ag_surface* cylinderSurface(double r, double z0, double z1, const agTestFrame& f = agTestFrame())
    {
        return keep(agTestTurned({{r, z0, 1}, {r, z1, 1}}, 1, {0, 1}, AG_CYLINDER, f));
    }
};

TEST_F(agSurfacePairsTest, SpherePairsByTheirCentresAndRadii)
{
    const double tol = AG_tol_dist;
    const struct {
        ag_pro_sph a, b;
        int code;
        double centre[3], radius;
    } cases[] = {
        // Unit spheres 1 apart: the circle of radius sqrt(3)/2 halfway.
        {sphere(0, 0, 0, 1), sphere(1, 0, 0, 1), 5, {0.5, 0, 0}, std::sqrt(3.0) / 2},
        // Internal tangency, the smaller sphere first or second: the touching point lies on both.
        {sphere(0, 0, 0, 1), sphere(1, 0, 0, 2), 2, {-1, 0, 0}, 0},
        {sphere(1, 0, 0, 2), sphere(0, 0, 0, 1), 2, {-1, 0, 0}, 0},
        {sphere(0, 0, 0, 2), sphere(0, 0, 1, 1), 2, {0, 0, 2}, 0},
        // External tangency.
        {sphere(0, 0, 0, 1), sphere(0, 3, 0, 2), 3, {0, 1, 0}, 0},
        {sphere(0, 0, 0, 1), sphere(0, 0, 0, 1), 4, {0, 0, 0}, 0},
        {sphere(0, 0, 0, 1), sphere(5, 0, 0, 1), 1, {0, 0, 0}, 0},
        {sphere(0, 0, 0, 3), sphere(0.5, 0, 0, 1), 0, {0, 0, 0}, 0},
        {sphere(0, 0, 0, 3), sphere(0, 0, 0, 2), 0, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        double dev = -1, centre[3], axis[3], radius = -1;
        int types[2] = {-1, -1};
        const int code = ag_xss_spsp_typ(&c.a, &c.b, tol, &dev, centre, axis, &radius, types);
        EXPECT_EQ(code, c.code) << c.a.r << " " << c.b.C[0];
        EXPECT_NEAR(radius, c.radius, 1e-15);
        if (code == 2 || code == 3 || code == 5) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(centre[k], c.centre[k], 1e-15) << code;
        }
        if (code == 2 || code == 3) {
            // The touching point lies on both spheres.
            EXPECT_NEAR(ag_v_dist(centre, c.a.C, 3), c.a.r, 1e-15);
            EXPECT_NEAR(ag_v_dist(centre, c.b.C, 3), c.b.r, 1e-15);
        }
        if (code != 5) {
            EXPECT_EQ(types[0] + types[1], 0);
        }
    }
}

TEST_F(agSurfacePairsTest, SphereCircleAxisFollowsTheOrientationsAndTypesTheCircle)
{
    double dev, centre[3], axis[3], radius;
    int types[2];
    // Centres along the pole axis: a latitude circle on both.
    ag_pro_sph a = sphere(0, 0, 0, 1), b = sphere(0, 0, 1, 1);
    ASSERT_EQ(ag_xss_spsp_typ(&a, &b, AG_tol_dist, &dev, centre, axis, &radius, types), 5);
    EXPECT_EQ(types[0], 2);
    EXPECT_EQ(types[1], 2);
    EXPECT_NEAR(axis[2], -1.0, 1e-15); // orientations agree: negated
    b.orient = -1;
    ASSERT_EQ(ag_xss_spsp_typ(&a, &b, AG_tol_dist, &dev, centre, axis, &radius, types), 5);
    EXPECT_NEAR(axis[2], 1.0, 1e-15);
    // Centres across the pole axis: the circle's plane holds the poles of both: meridians.
    b = sphere(1, 0, 0, 1);
    ASSERT_EQ(ag_xss_spsp_typ(&a, &b, AG_tol_dist, &dev, centre, axis, &radius, types), 5);
    EXPECT_EQ(types[0], 1); // the plane x = 0.5 misses A's poles
    // The same circle tested on its own against a sphere whose poles lie in x = 0.5.
    ag_pro_sph c = sphere(0.5, 0, 0, 3);
    EXPECT_EQ(ag_circ_sph_typ(&c, centre, axis, AG_tol_dist, AG_tol_ortho), 3);
    const double tilted[3] = {0.6, 0, 0.8};
    EXPECT_EQ(ag_circ_sph_typ(&c, centre, tilted, AG_tol_dist, AG_tol_ortho), 1);
}

TEST_F(agSurfacePairsTest, ConcentricSpheresWithoutToleranceDoNotDivideByZero)
{
    const ag_pro_sph a = sphere(1, 2, 3, 1), b = sphere(1, 2, 3, 2);
    double dev = -1, centre[3], axis[3], radius = -1;
    int types[2];
    EXPECT_EQ(ag_xss_spsp_typ(&a, &b, 0.0, &dev, centre, axis, &radius, types), 0);
    EXPECT_TRUE(finite(axis));
    EXPECT_TRUE(finite(centre));
    EXPECT_EQ(dev, 1.0);
}

TEST_F(agSurfacePairsTest, ParallelCylinderPairs)
{
    const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, Zdown[3] = {0, 0, -1};
    const double X1[3] = {1, 0, 0}, X2[3] = {2, 0, 0}, X1up[3] = {1, 0, 1}, X5[3] = {0, 5, 0};
    const double tol = AG_tol_dist;
    {
        // Equal coaxial cylinders overlapping half their height; B runs the other way.
        const double top[3] = {0, 0, 3};
        const CylinderAnswer a = classify(cylinder(O, Z, 2, 1), cylinder(top, Zdown, 2, 1), tol);
        EXPECT_EQ(a.code, 6);
        EXPECT_EQ(a.dev, 0.0);
    }
    {
        // Radii 1 and 2, axes 1 apart, both outward: tangent inside along x = 2... of B's side.
        const ag_pro_cyl A = cylinder(X1, Z, 2, 1), B = cylinder(O, Z, 3, 2);
        const CylinderAnswer a = classify(A, B, tol);
        EXPECT_EQ(a.code, 3);
        for (const double* P : {a.P1, a.Q1}) {
            EXPECT_NEAR(offAxis(A, P), 1.0, 1e-15);
            EXPECT_NEAR(offAxis(B, P), 2.0, 1e-15);
        }
        EXPECT_NEAR(a.P1[0], 2.0, 1e-15);
        EXPECT_NEAR(a.P1[2], 0.0, 1e-15);
        EXPECT_NEAR(a.Q1[2], 2.0, 1e-15);
        EXPECT_EQ(a.D1[2], 1.0);
        // The larger first: the same line. One inward: 4.
        const CylinderAnswer b = classify(B, A, tol);
        EXPECT_EQ(b.code, 3);
        EXPECT_NEAR(b.P1[0], 2.0, 1e-15);
        EXPECT_EQ(classify(A, cylinder(O, Z, 3, 2, -1), tol).code, 4);
    }
    {
        // Externally tangent along x = 1: 4 when both face out (the normals oppose there).
        const ag_pro_cyl A = cylinder(O, Z, 1, 1), B = cylinder(X2, Z, 1, 1);
        const CylinderAnswer a = classify(A, B, tol);
        EXPECT_EQ(a.code, 4);
        EXPECT_NEAR(a.P1[0], 1.0, 1e-15);
        EXPECT_NEAR(offAxis(B, a.Q1), 1.0, 1e-15);
        EXPECT_EQ(classify(A, cylinder(X2, Z, 1, 1, -1), tol).code, 3);
    }
    {
        // Two lines, overlap z in [0.5, 1]; exactly one of them reversed.
        const ag_pro_cyl A = cylinder(O, Z, 1, 1), B = cylinder(X1up, Zdown, 0.5, 1);
        const CylinderAnswer a = classify(A, B, tol);
        ASSERT_EQ(a.code, 5);
        for (const double* P : {a.P1, a.Q1, a.P2, a.Q2}) {
            EXPECT_NEAR(offAxis(A, P), 1.0, 1e-15);
            EXPECT_NEAR(offAxis(B, P), 1.0, 1e-15);
            EXPECT_NEAR(P[0], 0.5, 1e-15);
        }
        EXPECT_NEAR(std::fabs(a.P1[1]), std::sqrt(0.75), 1e-15);
        EXPECT_NEAR(a.P1[1], -a.P2[1], 1e-15);
        EXPECT_EQ(a.D1[2] * a.D2[2], -1.0);
        for (const auto& [P, Q, D] : {std::tuple{a.P1, a.Q1, a.D1}, std::tuple{a.P2, a.Q2, a.D2}})
            EXPECT_NEAR(Q[2] - P[2], 0.5 * D[2], 1e-15); // each runs along its direction
        // Flipping one orientation reverses the other line.
        const CylinderAnswer b = classify(A, cylinder(X1up, Zdown, 0.5, 1, -1), tol);
        ASSERT_EQ(b.code, 5);
        EXPECT_EQ(b.D1[2], -a.D1[2]);
    }
    EXPECT_EQ(classify(cylinder(O, Z, 1, 1), cylinder(X5, Z, 1, 1), tol).code, 0);        // apart
    EXPECT_EQ(classify(cylinder(O, Z, 1, 3), cylinder(X1, Z, 1, 1), tol).code, 0);        // inside
    const double far[3] = {0, 0, 10};
    EXPECT_EQ(classify(cylinder(O, Z, 1, 1), cylinder(far, Z, 1, 1), tol).code, 0);       // beyond the end
}

TEST_F(agSurfacePairsTest, CoaxialCylindersThatDoNotCoincideAreApartAndFinite)
{
    // Radii 1 and 1 + 5e-7 with tol 1e-7: not coincident, within the tangency band of each other;
    // the mean axis distance is 0, so no side exists for a tangent line.
    const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
    const double C[3] = {0.3, -1.7, 2.9}, tiltedAxis[3] = {0.48, 0.6, 0.64};
    for (const auto& [base, axis] : {std::pair{O, Z}, std::pair{C, tiltedAxis}}) {
        const CylinderAnswer a = classify(cylinder(base, axis, 2, 1), cylinder(base, axis, 2, 1 + 5e-7), 1e-7);
        EXPECT_EQ(a.code, 0);
        for (const double* v : {a.P1, a.Q1, a.D1, a.P2, a.Q2, a.D2, a.T})
            EXPECT_TRUE(finite(v));
        EXPECT_TRUE(std::isfinite(a.dev));
        EXPECT_NEAR(a.dev, 5e-7, 1e-15);
    }
}

TEST_F(agSurfacePairsTest, SkewCylinderPairs)
{
    const double tol = AG_tol_dist;
    const double O[3] = {0, 0, -2}, Z[3] = {0, 0, 1}, X[3] = {1, 0, 0};
    // Crossing axes: a general curve.
    const double B0[3] = {-2, 0, 0};
    EXPECT_EQ(classify(cylinder(O, Z, 4, 1), cylinder(B0, X, 4, 0.5), tol).code, 1);
    // Axes 1.5 apart with radii 1 and 0.5: touching at one point, 1 from A's axis towards B's.
    const double B1[3] = {-2, 1.5, 0};
    const CylinderAnswer a = classify(cylinder(O, Z, 4, 1), cylinder(B1, X, 4, 0.5), tol);
    EXPECT_EQ(a.code, 2);
    EXPECT_NEAR(a.T[0], 0.0, 1e-15);
    EXPECT_NEAR(a.T[1], 1.0, 1e-15);
    EXPECT_NEAR(a.T[2], 0.0, 1e-15);
    const double B2[3] = {-2, 1.6, 0};
    EXPECT_EQ(classify(cylinder(O, Z, 4, 1), cylinder(B2, X, 4, 0.5), tol).code, 0);
}

// Random plane, cylinder and sphere pairs against closed forms in long double: the same case, and
// the circles and lines within 1e-9.
TEST_F(agSurfacePairsTest, RandomPairsAgreeWithClosedForms)
{
    using LD = long double;
    std::mt19937 random(113);
    std::uniform_real_distribution<double> unit(-1.0, 1.0), radius(0.3, 2.0), spread(0.0, 4.0);
    const double tol = AG_tol_dist;
    int planes = 0;

    // Spheres: the radical plane. Every fourth pair is put within the tangency band inside, every
    // fourth outside (random distances never land there).
    int sphereCodes[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        const ag_pro_sph a = sphere(unit(random), unit(random), unit(random), radius(random));
        ag_pro_sph b = sphere(unit(random), unit(random), unit(random), radius(random));
        double dir[3];
        ag_V_AmB(b.C, a.C, dir, 3);
        if (!ag_V_norm(dir, 3))
            continue;
        double dist = ag_v_dist(a.C, b.C, 3) * spread(random) * 0.6;
        if (i % 4 == 2)
            dist = std::fabs(a.r - b.r) + 3e-7 * unit(random);
        else if (i % 4 == 3)
            dist = a.r + b.r + 3e-7 * unit(random);
        ag_V_ApbB(a.C, dist, dir, b.C, 3);
        LD n[3], d2 = 0;
        for (int k = 0; k < 3; ++k) {
            n[k] = (LD)b.C[k] - (LD)a.C[k];
            d2 += n[k] * n[k];
        }
        const LD d = std::sqrt(d2), ra = a.r, rb = b.r, k = 1e-6L;
        const LD bounds[4] = {std::fabs(ra - rb) - k, std::fabs(ra - rb) + k, ra + rb - k, ra + rb + k};
        bool near = d < 1e-3L;
        for (const LD x : bounds)
            near = near || std::fabs(d - x) < 1e-7L;
        if (near)
            continue;
        const int expected = d < bounds[0] ? 0 : d < bounds[1] ? 2 : d < bounds[2] ? 5 : d < bounds[3] ? 3 : 1;
        double dev, centre[3], axis[3], r;
        int types[2];
        ASSERT_EQ(ag_xss_spsp_typ(&a, &b, tol, &dev, centre, axis, &r, types), expected) << i;
        ++sphereCodes[expected];
        if (expected == 2 || expected == 3) {
            const LD side = expected == 2 && ra < rb ? -1 : 1;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(centre[c], (double)(a.C[c] + side * ra * n[c] / d), 1e-9) << i;
        }
        if (expected != 5)
            continue;
        const LD h = (d2 + ra * ra - rb * rb) / (2 * d);
        EXPECT_NEAR(r, (double)std::sqrt(ra * ra - h * h), 1e-9) << i;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(centre[c], (double)(a.C[c] + h * n[c] / d), 1e-9) << i;
            EXPECT_NEAR(std::fabs(axis[c]), (double)std::fabs(n[c] / d), 1e-9) << i;
        }
    }
    for (const int code : {0, 1, 2, 3, 5})
        EXPECT_GT(sphereCodes[code], 0) << code;

    // Parallel cylinders: the axis distance and the radical line of the cross sections; every
    // fourth pair within the internal tangency band, every fourth within the external one.
    int cylinderCodes[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        double axis[3] = {unit(random), unit(random), unit(random) + 2.0};
        ag_V_norm(axis, 3);
        double e1[3], e2[3], e3[3];
        ag_V_basis_3d(axis, e3, e1, e2);
        const double C0[3] = {unit(random), unit(random), unit(random)};
        const double rA = radius(random), rB = radius(random);
        double H = spread(random);
        if (i % 4 == 2)
            H = std::fabs(rA - rB) + 3e-7 * unit(random);
        else if (i % 4 == 3)
            H = rA + rB + 3e-7 * unit(random);
        const double t0 = unit(random);
        double B0[3];
        ag_V_aApbBpcC(1.0, C0, H, e1, t0, e3, B0, 3);
        const bool flip = i % 2 == 1;
        double Baxis[3];
        ag_V_aA(flip ? -1.0 : 1.0, e3, Baxis, 3);
        const double hB = 2.0 + unit(random);
        if (flip)
            ag_V_ApbB(B0, hB, e3, B0, 3);
        const ag_pro_cyl A = cylinder(C0, e3, 2.0, rA), B = cylinder(B0, Baxis, hB, rB);
        const LD ra = A.r, rb = B.r, k = 1e-6L, HL = H;
        const LD bounds[4] = {std::fabs(ra - rb) - k, std::fabs(ra - rb) + k, ra + rb - k, ra + rb + k};
        bool near = HL < 1e-3L;
        for (const LD x : bounds)
            near = near || std::fabs(HL - x) < 1e-7L;
        if (near)
            continue;
        const int expected = HL < bounds[0] ? 0 : HL < bounds[1] ? 3 : HL < bounds[2] ? 5 : HL < bounds[3] ? 4 : 0;
        const CylinderAnswer got = classify(A, B, tol);
        ASSERT_EQ(got.code, expected) << i;
        ++cylinderCodes[expected];
        const double lo = std::max(0.0, std::min(t0, t0 + hB));
        if (expected == 3 || expected == 4) {
            // The tangent line starts rA off A's axis, towards B's (away from it when A is inside).
            const LD side = expected == 3 && ra < rb ? -1 : 1;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got.P1[c], (double)((LD)C0[c] + (LD)lo * e3[c] + side * ra * e1[c]), 1e-9) << i;
        }
        if (expected != 5)
            continue;
        // The two lines meet the cross section through A's overlap start where the radical line
        // crosses the circles.
        const LD x = (ra * ra - rb * rb + HL * HL) / (2 * HL), s = std::sqrt(ra * ra - x * x);
        LD M[3], E[3];
        for (int c = 0; c < 3; ++c) {
            M[c] = (LD)C0[c] + (LD)lo * e3[c] + x * e1[c];
            E[c] = (LD)e1[(c + 1) % 3] * e3[(c + 2) % 3] - (LD)e1[(c + 2) % 3] * e3[(c + 1) % 3];
        }
        int matched = 0;
        for (const auto& [P, Q] : {std::pair{got.P1, got.Q1}, std::pair{got.P2, got.Q2}}) {
            const double* start = ag_v_difdot(P, C0, e3, 3) < ag_v_difdot(Q, C0, e3, 3) ? P : Q;
            for (const LD sign : {1.0L, -1.0L}) {
                LD dist2 = 0;
                for (int c = 0; c < 3; ++c) {
                    const LD diff = (LD)start[c] - (M[c] + sign * s * E[c]);
                    dist2 += diff * diff;
                }
                if (std::sqrt(dist2) < 1e-9L)
                    matched |= sign > 0 ? 1 : 2;
            }
        }
        EXPECT_EQ(matched, 3) << i;
    }
    for (const int code : {0, 3, 4, 5})
        EXPECT_GT(cylinderCodes[code], 0) << code;

    // Planes: the cross product of the normals.
    for (int i = 0; i < 200; ++i) {
        double NA[3] = {unit(random), unit(random), unit(random)}, NB[3] = {unit(random), unit(random), unit(random)};
        if (!ag_V_norm(NA, 3) || !ag_V_norm(NB, 3))
            continue;
        double uA[3], vA[3], wA[3], uB[3], vB[3], wB[3];
        ag_V_basis_3d(NA, wA, uA, vA);
        ag_V_basis_3d(NB, wB, uB, vB);
        // Patches of side 4 about points near the origin, so they reach across each other.
        const double OA[3] = {0.2 * unit(random), 0.2 * unit(random), 0.2 * unit(random)};
        const double OB[3] = {0.2 * unit(random), 0.2 * unit(random), 0.2 * unit(random)};
        auto patch = [this](const double* o, const double* u, const double* v) {
            double P[4][3];
            for (int c = 0; c < 4; ++c)
                ag_V_aApbBpcC(1.0, o, (c & 1) ? 2.0 : -2.0, u, (c & 2) ? 2.0 : -2.0, v, P[c], 3);
            return keep(agTestBilinear(P[0], P[1], P[2], P[3], AG_PLANE));
        };
        ag_surface* A = patch(OA, uA, vA);
        ag_surface* B = patch(OB, uB, vB);
        LD D[3];
        for (int c = 0; c < 3; ++c)
            D[c] = (LD)NB[(c + 1) % 3] * NA[(c + 2) % 3] - (LD)NB[(c + 2) % 3] * NA[(c + 1) % 3];
        const LD len = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        if (len < 0.05L)
            continue;
        double P[3], Dir[3], dev;
        int err = 0;
        ASSERT_EQ(ag_xss_plpl_typ(A, B, tol, P, Dir, &dev, &err), 1) << i;
        ++planes;
        const auto* pa = static_cast<const ag_pro_pln*>(ag_get_srf_pro(A, &err));
        const auto* pb = static_cast<const ag_pro_pln*>(ag_get_srf_pro(B, &err));
        const double sign = (LD)Dir[0] * D[0] + (LD)Dir[1] * D[1] + (LD)Dir[2] * D[2] > 0 ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Dir[c], (double)(sign * D[c] / len), 1e-9) << i;
        EXPECT_GT(sign, 0.0); // NB x NA
        LD onA = 0, onB = 0;
        for (int c = 0; c < 3; ++c) {
            onA += ((LD)P[c] - OA[c]) * pa->N[c];
            onB += ((LD)P[c] - OB[c]) * pb->N[c];
        }
        EXPECT_LT(std::fabs(onA), 1e-9L) << i;
        EXPECT_LT(std::fabs(onB), 1e-9L) << i;
    }
    EXPECT_GT(planes, 150);
}

TEST_F(agSurfacePairsTest, PlanePairs)
{
    const double tol = AG_tol_dist;
    const double P00[3] = {0, 0, 0}, P10[3] = {1, 0, 0}, P01[3] = {0, 1, 0}, P11[3] = {1, 1, 0};
    auto lifted = [&](double z, int stype) {
        double a[3] = {P00[0], P00[1], z}, b[3] = {P10[0], P10[1], z}, c[3] = {P01[0], P01[1], z},
               d[3] = {P11[0] + 0.2, P11[1] + 0.1, z};
        return keep(agTestBilinear(a, b, c, d, stype));
    };
    ag_surface* A = lifted(0, AG_PLANE);
    double P[3], D[3], dev = -1;
    int err = 0;
    // Parallel 2 tol apart: apart, the deviation the gap.
    EXPECT_EQ(ag_xss_plpl_typ(A, lifted(2 * tol, AG_PLANE), tol, P, D, &dev, &err), 0);
    EXPECT_NEAR(dev, 2 * tol, 1e-20);
    // In one plane, a plane and a general planar quadrilateral: coincident both ways.
    ag_surface* quad = lifted(0.25 * tol, AG_PLNQUAD);
    EXPECT_EQ(ag_xss_plpl_typ(A, quad, tol, P, D, &dev, &err), 2);
    EXPECT_EQ(ag_xss_q_spec_ov(quad, A, tol, &dev, &err), 1);
    // Crossing: the line x = 0.5 in z = 0, direction NB x NA.
    const double Q00[3] = {0.5, -1, -1}, Q10[3] = {0.5, 2, -1}, Q01[3] = {0.5, -1, 1}, Q11[3] = {0.5, 2, 1};
    ag_surface* wall = keep(agTestBilinear(Q00, Q10, Q01, Q11, AG_PLANE));
    ASSERT_EQ(ag_xss_plpl_typ(A, wall, tol, P, D, &dev, &err), 1);
    EXPECT_NEAR(P[0], 0.5, 1e-15);
    EXPECT_NEAR(P[2], 0.0, 1e-15);
    EXPECT_NEAR(std::fabs(D[1]), 1.0, 1e-15);
    // A wall beside the patch, reaching across neither plane... it reaches across A's plane, so
    // the planes still cross.
    const double R00[3] = {5, -1, -1}, R10[3] = {5, 2, -1}, R01[3] = {5, -1, 1}, R11[3] = {5, 2, 1};
    EXPECT_EQ(ag_xss_plpl_typ(A, keep(agTestBilinear(R00, R10, R01, R11, AG_PLANE)), tol, P, D, &dev, &err), 1);
    // A tilted patch wholly above A and A wholly on one side of it: no meeting.
    const double S00[3] = {0, 0, 1}, S10[3] = {1, 0, 1.5}, S01[3] = {0, 1, 1}, S11[3] = {1, 1, 1.5};
    EXPECT_EQ(ag_xss_plpl_typ(A, keep(agTestBilinear(S00, S10, S01, S11, AG_PLANE)), tol, P, D, &dev, &err), 0);
    // Not a plane.
    EXPECT_EQ(ag_xss_plpl_typ(A, cylinderSurface(1, 0, 1), tol, P, D, &dev, &err), -1);
}

TEST_F(agSurfacePairsTest, CoincidenceOfAnalyticSurfaces)
{
    const double tol = AG_tol_dist;
    double dev = -1;
    int err = 0;
    // Cylinders: the same surface over overlapping heights; a wider one.
    EXPECT_EQ(ag_xss_q_spec_ov(cylinderSurface(1, 0, 2), cylinderSurface(1, 1, 3), tol, &dev, &err), 1);
    EXPECT_EQ(ag_xss_q_spec_ov(cylinderSurface(1, 0, 2), cylinderSurface(1.5, 0, 2), tol, &dev, &err), 0);
    EXPECT_NEAR(dev, 0.5, 1e-12);
    // Cones: r = z from z = 1 to 2 and from 1.5 to 3 lie on one cone, from either end.
    ag_surface* c1 = keep(agTestTurned({{1, 1, 1}, {2, 2, 1}}, 1, {0, 1}, AG_CONE));
    ag_surface* c2 = keep(agTestTurned({{3, 3, 1}, {1.5, 1.5, 1}}, 1, {0, 1}, AG_CONE));
    EXPECT_EQ(ag_xss_q_spec_ov(c1, c2, tol, &dev, &err), 1);
    EXPECT_LT(dev, 1e-12);
    // The same axis and heights with the large end the other way: the radii disagree.
    ag_surface* c3 = keep(agTestTurned({{2, 1, 1}, {1, 2, 1}}, 1, {0, 1}, AG_CONE));
    EXPECT_EQ(ag_xss_q_spec_ov(c1, c3, tol, &dev, &err), 0);
    EXPECT_NEAR(dev, 1.0, 1e-12);
    // A cone against a cylinder: different kinds. Against a spline surface: no analytic pair.
    EXPECT_EQ(ag_xss_q_spec_ov(c1, cylinderSurface(1, 0, 2), tol, &dev, &err), 0);
    EXPECT_EQ(ag_xss_q_spec_ov(c1, keep(agTestBicubicS1()), tol, &dev, &err), -1);
    // Spheres and tori.
    ag_surface* s1 = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    ag_surface* s2 = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE,
                                       frameAt(0, 0, 1e-8)));
    ag_surface* s3 = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE,
                                       frameAt(0, 0, 1e-3)));
    EXPECT_EQ(ag_xss_q_spec_ov(s1, s2, tol, &dev, &err), 1);
    EXPECT_EQ(ag_xss_q_spec_ov(s1, s3, tol, &dev, &err), 0);
    ag_surface* t1 = keep(agTestTurned(agTestRevolve::torusProfile(3, 1), 2, agTestFullCircleKnots(), AG_TORUS));
    ag_surface* t2 = keep(agTestTurned(agTestRevolve::torusProfile(3, 1), 2, agTestFullCircleKnots(), AG_TORUS,
                                       frameAt(1e-8, 0, 0)));
    ag_surface* t3 = keep(agTestTurned(agTestRevolve::torusProfile(3, 1.1), 2, agTestFullCircleKnots(), AG_TORUS));
    EXPECT_EQ(ag_xss_q_spec_ov(t1, t2, tol, &dev, &err), 1);
    EXPECT_EQ(ag_xss_q_spec_ov(t1, t3, tol, &dev, &err), 0);
    EXPECT_EQ(err, 0);
}

TEST_F(agSurfacePairsTest, OverlapAtAPoint)
{
    const double tol = AG_tol_dist;
    int err = 0;
    const double mid[2] = {0.5, 0.5};
    // A general surface against its own copy: agreement to second order.
    ag_surface* s = keep(agTestBicubicS1());
    ag_surface* copy = keep(ag_srf_copy(s, nullptr));
    const double uv[2] = {0.7, 1.3};
    EXPECT_EQ(ag_xss_n_ov_pt(uv, s, uv, copy, &err), -1);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ag_xss_q_ov_pt(uv, s, uv, copy, tol, &err), -1);
    // A flat general patch and a plane in it: the planarity test.
    const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 2, 0}, P11[3] = {2, 2, 0};
    ag_surface* flat = keep(agTestBilinear(P00, P10, P01, P11, AG_SRF_GENERAL));
    const double Q00[3] = {0.5, 0.5, 0}, Q10[3] = {1, 0.5, 0}, Q01[3] = {0.5, 1, 0}, Q11[3] = {1, 1, 0};
    ag_surface* inner = keep(agTestBilinear(Q00, Q10, Q01, Q11, AG_SRF_GENERAL));
    EXPECT_EQ(ag_xss_q_ov_pt(mid, flat, mid, inner, tol, &err), 1);
    // A unit sphere touching the plane x = 1 at its equator: different kinds, no overlap; on their
    // own, the second derivatives differ in every direction (an isolated touch, no direction).
    ag_surface* ball = keep(agTestTurned(agTestRevolve::sphereProfile(1.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const double W00[3] = {1, -1, -1}, W10[3] = {1, 1, -1}, W01[3] = {1, -1, 1}, W11[3] = {1, 1, 1};
    ag_surface* wall = keep(agTestBilinear(W00, W10, W01, W11, AG_PLANE));
    double d[4];
    ASSERT_EQ(ag_domain(ob(ball), d), 0);
    const double equator[2] = {d[0], 0.5 * (d[1] + d[3])};
    double P[3], N[3];
    ASSERT_EQ(ag_eval_srf_0_n(equator[0], equator[1], ball, P, N), 0);
    ASSERT_NEAR(P[0], 1.0, 1e-15);
    EXPECT_EQ(ag_xss_q_ov_pt(equator, ball, mid, wall, tol, &err), 0);
    EXPECT_EQ(ag_xss_n_ov_pt(equator, ball, mid, wall, &err), 0);
    // A saddle against its tangent plane: two directions, no overlap either.
    const double H00[3] = {-1, -1, 1}, H10[3] = {1, -1, -1}, H01[3] = {-1, 1, -1}, H11[3] = {1, 1, 1};
    ag_surface* saddle = keep(agTestBilinear(H00, H10, H01, H11, AG_SRF_GENERAL)); // z = x y
    const double F00[3] = {-2, -2, 0}, F10[3] = {2, -2, 0}, F01[3] = {-2, 2, 0}, F11[3] = {2, 2, 0};
    ag_surface* tangent = keep(agTestBilinear(F00, F10, F01, F11, AG_SRF_GENERAL));
    EXPECT_EQ(ag_xss_n_ov_pt(mid, saddle, mid, tangent, &err), 2);
    EXPECT_EQ(ag_xss_q_ov_pt(mid, saddle, mid, tangent, tol, &err), 0);
    EXPECT_EQ(err, 0);
    // A surface that cannot be evaluated sets the error flag and answers no overlap.
    EXPECT_EQ(ag_xss_n_ov_pt(mid, saddle, mid, nullptr, &err), -1);
    EXPECT_NE(err, 0);
}

} // namespace
