/*
 * Tests finding the point of a surface nearest to a given point, by global search and by iteration
 * from a caller's start. Expected answers come mainly from a brute-force sampler, from closed
 * forms for the sphere and torus, and from points built a known step along the surface normal,
 * whose foot is known beforehand. Global results are compared largely as distances, evaluated at
 * the returned parameters, because two feet can be equally near. The later tests wrap a surface
 * and a start in a FootRecord, whose parameters the iterations move in place.
 */
#include "Projection/agSrfClosest.h"

#include "Intersection/agSrfDist.h"
#include "agGeneric.h"
#include "agKernel.h"
#include "agSurfaceAlgebra.h"
#include "agSurfaceFixture.h"
#include "agTestAnalytic.h"
#include "agVector.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Boehm's insertion of x into a clamped knot vector in the kernel's form (the degree's outer knots
// dropped) with its control points (w doubles each): the refined knots and points.
void insertKnot(std::vector<double>& knots, std::vector<std::vector<double>>& points, int p, double x)
{
    // Putting one knot back at each end restores the full clamped vector that the index arithmetic
    // below relies on. x must be at least the first knot and less than the last: at the last knot
    // k would run to the end of U and the copy branch would read past the control points.
    std::vector<double> U = knots;
    U.insert(U.begin(), U.front());
    U.push_back(U.back());
    int k = 0;
    // k ends as the last index with U[k] <= x, so a repeated knot counts in full. For the knots 0
    // to 5 of refinedWavy and x = 2.5, U is {0,0,0,0,1,2,3,4,5,5,5,5} and k = 5.
    while (k + 1 < static_cast<int>(U.size()) && U[k + 1] <= x)
        ++k;
    std::vector<std::vector<double>> Q(points.size() + 1);
    for (int i = 0; i < static_cast<int>(Q.size()); ++i) {
        // Points up to k - p lie before the influence of x and keep their index. With k = 5 and p
        // = 3 these are 0, 1 and 2.
        if (i <= k - p) {
            Q[i] = points[i];
        } else if (i >= k + 1) {
            // Points after the changed stretch move up by one, making room for the extra point;
            // with k = 5 this starts at Q[6] = points[5].
            Q[i] = points[i - 1];
        } else {
            // Only p points are blended. For x = 2.5 and i = 3, 4, 5 the ratios are 2.5/3, 1.5/3
            // and 0.5/3. The divisor spans p knots around x, so it is positive while x is inside
            // the domain.
            const double a = (x - U[i]) / (U[i + p] - U[i]);
            Q[i].resize(points[i].size());
            for (std::size_t c = 0; c < Q[i].size(); ++c)
                Q[i][c] = (1.0 - a) * points[i - 1][c] + a * points[i][c];
        }
    }
    // Both arguments are replaced in place, so a caller refining several rows must start each one
    // from the original knots.
    points = Q;
    knots.insert(std::upper_bound(knots.begin(), knots.end(), x), x);
}

// The wavy bicubic of agTestWavyBicubic(5) with x inserted in u and in v.
ag_surface* refinedWavy(double x)
{
    // A clamped cubic with 5 spans has 5 + 3 = 8 control points each way. The vector built below
    // has 10 knots, two fewer than the full 12, which is the form insertKnot expects.
    const int spans = 5, n = spans + 3;
    std::vector<double> knots = {0, 0};
    for (int i = 0; i <= spans; ++i)
        knots.push_back(i);
    knots.insert(knots.end(), {double(spans), double(spans)});
    std::vector<std::vector<std::vector<double>>> grid(n); // grid[j][i]
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            grid[j].push_back({double(i), double(j), std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n});
    std::vector<double> uk = knots, vk = knots;
    for (auto& row : grid) {
        // insertKnot also changes the knots it is given, so they are reset for every row. Without
        // the reset the second row would be refined against a vector that already holds x, and uk
        // would end up with x eight times.
        uk = knots;
        insertKnot(uk, row, 3, x);
    }
    // Rows now hold 9 points, while there are still 8 rows. The second pass gathers each of the 9
    // columns, refines it to 9 points and writes it back, giving a 9 by 9 net with 6 spans each
    // way.
    const std::size_t columns = grid[0].size();
    std::vector<std::vector<std::vector<double>>> out(n + 1, std::vector<std::vector<double>>(columns));
    for (std::size_t i = 0; i < columns; ++i) {
        std::vector<std::vector<double>> column;
        for (int j = 0; j < n; ++j)
            column.push_back(grid[j][i]);
        vk = knots;
        insertKnot(vk, column, 3, x);
        for (int j = 0; j <= n; ++j)
            out[j][i] = column[j];
    }
    // Flattened with u running fastest, the order in which the other surfaces here list their
    // points too.
    std::vector<double> points;
    for (const auto& row : out)
        for (const auto& P : row)
            points.insert(points.end(), P.begin(), P.end());
    return agTestMakeSurface(3, 3, 3, uk, vk, points);
}

class agSrfClosestTest : public agSurfaceFixture {
protected:
    // The closest point by brute force: the nearest of a dense grid of samples, polished by Newton
    // steps on the foot equations within the domain.
    struct Brute {
        // The surface is only borrowed, so it must outlive this object. The samples are taken once
        // in the constructor, which lets one Brute serve many query points.
        ag_surface* s;
        double d[4];
        int n;
        std::vector<double> samples;
        Brute(ag_surface* surface, int count) : s(surface), n(count)
        {
            ag_domain(reinterpret_cast<ag_ob*>(s), d);
            // The grid has (n + 1) squared points, both domain ends included, with v in the outer
            // loop. Sample k therefore has u index k % (n + 1) and v index k / (n + 1), which
            // distance() uses to recover the parameters: for n = 150, k = 152 is the sample (1,
            // 1).
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    double P[3];
                    ag_eval_srf_0(d[0] + (d[2] - d[0]) * i / n, d[1] + (d[3] - d[1]) * j / n, s, P);
                    samples.insert(samples.end(), P, P + 3);
                }
        }
        double distance(const double* X) const
        {
            std::size_t best = 0;
            double bestD2 = 1e300;
            for (std::size_t k = 0; k < samples.size() / 3; ++k) {
                const double d2 = ag_v_dist2(&samples[3 * k], X, 3);
                if (d2 < bestD2) {
                    bestD2 = d2;
                    best = k;
                }
            }
            double uv[2] = {d[0] + (d[2] - d[0]) * double(best % (n + 1)) / n,
                            d[1] + (d[3] - d[1]) * double(best / (n + 1)) / n};
            // Newton on f.Pu = 0 and f.Pv = 0 with f = P - X. The matrix {a, b; b, c} includes the
            // second derivatives, so convergence is fast close to a foot. The step count is capped
            // because a start near a border or a flat spot may not settle.
            for (int step = 0; step < 30; ++step) {
                double P[3], Pu[3], Pv[3], Puu[3], Puv[3], Pvv[3], f[3], x[2];
                ag_eval2_2(uv[0], uv[1], reinterpret_cast<ag_ob*>(s), P, Pu, Pv, Puu, Puv, Pvv);
                ag_V_AmB(P, X, f, 3);
                const double a = ag_v_dot(Pu, Pu, 3) + ag_v_dot(f, Puu, 3), b = ag_v_dot(Pu, Pv, 3) + ag_v_dot(f, Puv, 3),
                             c = ag_v_dot(Pv, Pv, 3) + ag_v_dot(f, Pvv, 3);
                const double det = a * c - b * b;
                // Written as a negation so that a NaN determinant stops the loop as well as a zero
                // or negative one.
                if (!(det > 0.0))
                    break;
                x[0] = (-c * ag_v_dot(f, Pu, 3) + b * ag_v_dot(f, Pv, 3)) / det;
                x[1] = (b * ag_v_dot(f, Pu, 3) - a * ag_v_dot(f, Pv, 3)) / det;
                // Clamping keeps the evaluation inside the domain and lets the iterate slide along
                // an edge when the nearest point lies on the border.
                const double nu = std::clamp(uv[0] + x[0], d[0], d[2]), nv = std::clamp(uv[1] + x[1], d[1], d[3]);
                double Q[3];
                ag_eval_srf_0(nu, nv, s, Q);
                // A step that would increase the distance is dropped and the last good parameters
                // stay. This also stops a step towards a farthest point, where the determinant is
                // positive too.
                if (!(ag_v_dist2(Q, X, 3) <= ag_v_dist2(P, X, 3)))
                    break;
                uv[0] = nu;
                uv[1] = nv;
            }
            double P[3];
            ag_eval_srf_0(uv[0], uv[1], s, P);
            // Both candidates are distances to real surface points, so the result can't fall below
            // the true minimum except by rounding, and it is no worse than the best sample.
            return std::min(std::sqrt(bestD2), ag_v_dist(P, X, 3));
        }
    };
    static double distanceAt(ag_surface* s, const double* uv, const double* X)
    {
        double P[3];
        ag_eval_srf_0(uv[0], uv[1], s, P);
        return ag_v_dist(P, X, 3);
    }
};

TEST_F(agSrfClosestTest, RandomPointsMatchBruteForce)
{
    ag_surface* s = keep(agTestWavyBicubic(6));
    const Brute brute(s, 150);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> xy(-1.5, 7.5), z(-2.5, 2.5);
    for (int i = 0; i < 1000; ++i) {
        const double X[3] = {xy(random), xy(random), z(random)};
        double uv[2] = {-1, -1};
        int err = -1;
        ASSERT_EQ(ag_cls_pt_srf(s, X, uv, &err), 1);
        EXPECT_EQ(err, 0);
        // One-sided on purpose: the brute-force value is an upper bound, so a search that finds
        // something nearer must pass, while one that settles on a farther foot fails.
        EXPECT_LT(distanceAt(s, uv, X), brute.distance(X) + 1e-9) << X[0] << " " << X[1] << " " << X[2];
    }
}

TEST_F(agSrfClosestTest, RationalSurfacesMatchTheirClosedFormDistances)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, 0));
    ag_surface* torus = keep(agTestTurned(agTestRevolve::torusProfile(3.0, 1.0), 2, agTestFullCircleKnots(), 0));
    std::mt19937 random(21);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    for (int i = 0; i < 300; ++i) {
        const double X[3] = {coordinate(random), coordinate(random), coordinate(random)};
        double uv[2];
        int err = 0;
        ASSERT_EQ(ag_cls_pt_srf(sphere, X, uv, &err), 1);
        // The distance to a sphere about the origin is the gap between |X| and the radius, inside
        // or outside. For X = (5, 0, 0) that is 3.
        EXPECT_NEAR(distanceAt(sphere, uv, X), std::abs(ag_v_len(X, 3) - 2.0), 1e-9) << X[0] << " " << X[1] << " " << X[2];
        ASSERT_EQ(ag_cls_pt_srf(torus, X, uv, &err), 1);
        // The inner hypot is the distance from the axis; less 3 and combined with z it gives the
        // distance to the tube's centre circle, and the tube radius 1 comes off last. X = (5, 0,
        // 0) gives 2 - 1 = 1.
        EXPECT_NEAR(distanceAt(torus, uv, X), std::abs(std::hypot(std::hypot(X[0], X[1]) - 3.0, X[2]) - 1.0), 1e-9)
            << X[0] << " " << X[1] << " " << X[2];
    }
}

TEST_F(agSrfClosestTest, StackAndHeapPatchArraysGiveTheSameAnswer)
{
    ag_surface* coarse = keep(agTestWavyBicubic(5)); // 25 patches
    ag_surface* fine = keep(refinedWavy(2.5));       // 36 patches, the same surface
    // The inserted 2.5 splits the span [2, 3], turning 5 spans into 6. If this failed, both
    // surfaces could have the same patch count and the comparison below would prove little.
    ASSERT_EQ(fine->nu, 6);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> xy(-1.0, 6.0), z(-2.0, 2.0);
    for (int i = 0; i < 100; ++i) {
        const double X[3] = {xy(random), xy(random), z(random)};
        double a[2], b[2];
        int err = 0;
        ASSERT_EQ(ag_cls_pt_srf(coarse, X, a, &err), 1);
        ASSERT_EQ(ag_cls_pt_srf(fine, X, b, &err), 1);
        EXPECT_NEAR(distanceAt(coarse, a, X), distanceAt(fine, b, X), 1e-10);
    }
}

TEST_F(agSrfClosestTest, PointsBeyondTheCornersGetTheCornersExactly)
{
    ag_surface* s = keep(agTestWavyBicubic(6));
    const double corners[4][2] = {{0, 0}, {6, 0}, {0, 6}, {6, 6}};
    for (const auto& c : corners) {
        double P[3], Pu[3], Pv[3];
        ag_eval_srf_1(c[0], c[1], s, P, Pu, Pv);
        // Out along both parameter directions from the corner.
        const double su = c[0] == 0 ? -1 : 1, sv = c[1] == 0 ? -1 : 1;
        double X[3];
        // X lies one unit outward along each normalised derivative. At (0, 6), for instance, it
        // goes against Pu and along Pv.
        ag_V_ApbBpcC(P, su / ag_v_len(Pu, 3), Pu, sv / ag_v_len(Pv, 3), Pv, X, 3);
        double uv[2];
        int err = 0;
        ASSERT_EQ(ag_cls_pt_srf(s, X, uv, &err), 1);
        // Exact equality is meant: a foot held at the border must come back as the domain bound
        // itself, not as a value close to it.
        EXPECT_EQ(uv[0], c[0]);
        EXPECT_EQ(uv[1], c[1]);
    }
}

TEST_F(agSrfClosestTest, NearestBoxHoldingTheWrongPatchStillGivesTheNearestPatch)
{
    // Two quadratic patches in u: the first's control point reaches up to z = 10 (its surface only
    // to 5), the second's to 17 (its surface to 8.5 at x = 1.5). The point lies inside the first
    // patch's box, but nearer the second patch.
    std::vector<double> points;
    const double xz[5][2] = {{0, 0}, {0.5, 10}, {1, 0}, {1.5, 17}, {2, 0}};
    for (int j = 0; j < 2; ++j)
        for (const auto& p : xz)
            points.insert(points.end(), {p[0], double(j), p[1]});
    ag_surface* s = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1, 2, 2}, {0, 1}, points));
    // The point is at distance 0 from the first patch's control box and 0.5 from the second's. The
    // first patch peaks at (0.5, 5), about 4 below the point, while the second's peak (1.5, 8.5)
    // is only sqrt(1.25), about 1.12, away. Stopping after the nearest box would give the wrong
    // patch.
    const double X[3] = {0.5, 0.5, 9.0};
    double uv[2];
    int err = 0;
    ASSERT_EQ(ag_cls_pt_srf(s, X, uv, &err), 1);
    EXPECT_GT(uv[0], 1.0);
    EXPECT_NEAR(distanceAt(s, uv, X), Brute(s, 400).distance(X), 1e-9);
    // The class method answers the same.
    double viaClass[2];
    // The return conventions differ: 0 is success here, 1 for ag_cls_pt_srf.
    ASSERT_EQ(ag_close_point(reinterpret_cast<ag_ob*>(s), const_cast<double*>(X), viaClass), 0);
    EXPECT_EQ(viaClass[0], uv[0]);
    EXPECT_EQ(viaClass[1], uv[1]);
}

TEST_F(agSrfClosestTest, HomogeneousPatchesReusingTheScratchPatchAreBoxedAfresh)
{
    // Four bilinear patches stored homogeneous (rat -1), each one unit higher than the one before.
    // The patch loop converts every patch into one reused scratch patch and prunes on its box: a
    // box left from an earlier patch would wrongly drop the nearest one.
    std::vector<double> points;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) {
            // The weights vary from 0.5 to 1.75 and the coordinates are stored multiplied by them.
            // A box taken from the stored numbers without dividing would miss the limits expected
            // below. Every point lies on the plane z = 3x.
            const double w = 0.5 + 0.25 * (i + j);
            for (double x : {double(i), double(j), 3.0 * i})
                points.push_back(x * w);
            points.push_back(w);
        }
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1, 2, 3, 4}, {0, 1}, points, -1, -1));
    ag_surface* patch = ag_get_bi_Bez(1, 1, -1, -1, 3);
    ASSERT_NE(patch, nullptr);
    // The order goes up and then down so that a leftover box shows either way. The z ranges are 0
    // to 3, 9 to 12 and 3 to 6; a box that only grew would read 0 to 12 at the last one.
    for (int i : {0, 3, 1}) {
        // The conversion takes the patch at the surface's current node, so the node has to be set
        // first.
        s->node = ag_srf_step(s->node0, i, 0);
        int status = 0;
        ASSERT_EQ(ag_srf_sp_to_Bez(s, patch, &status), patch);
        const ag_mmbox* box = ag_box(reinterpret_cast<ag_ob*>(patch));
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(box->min[2], 3.0 * i, 1e-12) << i;
        EXPECT_NEAR(box->max[2], 3.0 * i + 3.0, 1e-12) << i;
    }
    ag_ret_bi_Bez(&patch);
    // Points beside each patch: the closest point is on that patch, as brute force says.
    for (double x : {0.5, 1.5, 2.5, 3.5}) {
        // On the plane z = 3x the foot of this point has x coordinate x + 0.02, so 0.5 leads to
        // 0.52 on the first patch and 3.5 to 3.52 on the last. The distance is 3.4 / sqrt(10),
        // about 1.075, each time.
        const double X[3] = {x - 1.0, 0.5, 3.0 * x + 0.4};
        double uv[2];
        int err = 0;
        ASSERT_EQ(ag_cls_pt_srf(s, X, uv, &err), 1);
        EXPECT_NEAR(distanceAt(s, uv, X), Brute(s, 400).distance(X), 1e-9) << x;
    }
}

TEST_F(agSrfClosestTest, LocalEntriesIterateFromTheCallersStart)
{
    ag_surface* s = keep(agTestWavyBicubic(4));
    double P[3], N[3], X[3];
    ASSERT_EQ(ag_eval_srf_0_n(1.3, 2.6, s, P, N), 0);
    // X is 0.25 along the normal at (1.3, 2.6), which makes that the foot and +0.25 the signed
    // distance expected further down.
    ag_V_ApbB(P, 0.25, N, X, 3);
    double u = 1.5, v = 2.4, Q[3];
    ASSERT_EQ(ag_cls_pt_srf_uv(s, X, &u, &v, Q, 1e-9), 1);
    EXPECT_NEAR(u, 1.3, 1e-7);
    EXPECT_NEAR(v, 2.6, 1e-7);
    // Held in a box that excludes the foot: the box's edge.
    const double lo[2] = {1.4, 2.0}, hi[2] = {2.0, 3.0};
    // u and v are both start and result, so they are set back before each call; otherwise the next
    // one would begin at the foot already found.
    u = 1.5;
    v = 2.4;
    ag_cls_pt_srf_pbox(s, X, &u, &v, lo, hi, Q, 1e-9);
    EXPECT_EQ(u, 1.4);
    // The signed normal distance.
    u = 1.5;
    v = 2.4;
    int err = -1;
    double S[3];
    EXPECT_NEAR(ag_dm_pt_srf_uv(s, X, S, &u, &v, -1.0, &err), 0.25, 1e-9);
    EXPECT_EQ(err, 0);
    const double foot[2] = {u, v}, start[2] = {1.5, 2.4};
    // The foot left in u and v by the previous call must have next to no error, and the untouched
    // start a clear one, so a function that returned zero for everything would fail.
    EXPECT_LT(ag_pt_to_srf_error(X, s, foot, nullptr, nullptr), 1e-9);
    EXPECT_GT(ag_pt_to_srf_error(X, s, start, nullptr, nullptr), 1e-3);
}

TEST_F(agSrfClosestTest, NormalDistanceAboveAPoleComesFromTheDegenerateNormal)
{
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, AG_SPHERE));
    const double X[3] = {0, 0, 3}; // above the north pole (v = 2)
    double u = 1.0, v = 1.9, S[3];
    int err = -1;
    // At the pole a whole parameter edge shrinks to one point, so Pu x Pv vanishes and gives no
    // normal. The code 3 reports that case while the distance and foot are still delivered. u is
    // arbitrary there and not checked, and the sign depends on the orientation, hence the absolute
    // value.
    const double d = ag_dm_pt_srf_uv(sphere, X, S, &u, &v, -1.0, &err);
    EXPECT_EQ(err, 3);
    EXPECT_NEAR(std::abs(d), 1.0, 1e-6);
    EXPECT_NEAR(S[2], 2.0, 1e-6);
}

TEST_F(agSrfClosestTest, AlternatingProjectionOnAPowerPatchKeepsItsParameters)
{
    ag_surface* s = keep(agTestBicubicS1());
    ASSERT_EQ(ag_find_snode(1.5, 0.5, s), 1); // the patch [1, 2] x [0, 1]
    int status = 0;
    // Converts the patch selected by ag_find_snode just above; passing null asks for a new surface
    // instead of filling an existing one.
    ag_surface* pow = keep(ag_srf_sp_to_Bez(s, nullptr, &status));
    ag_srf_Bez_to_pow(pow);
    double P[3], N[3], X[3];
    ASSERT_EQ(ag_eval_srf_0_n(1.6, 0.3, s, P, N), 0);
    ag_V_ApbB(P, 0.05, N, X, 3);
    for (int stype : {AG_POWER, AG_POWER01}) {
        pow->stype = stype;
        // AG_POWER reads the patch's own parameters, AG_POWER01 the unit square.
        double uv[2] = {stype == AG_POWER ? 1.5 : 0.5, 0.5}, d2 = 0.0;
        ASSERT_EQ(ag_dm_pows_pt_it(pow, X, 1e-10, 100, uv, &d2), 1) << stype;
        EXPECT_EQ(pow->stype, stype);
        const double u = stype == AG_POWER ? uv[0] : 1.0 + uv[0];
        EXPECT_NEAR(u, 1.6, 1e-6) << stype;
        EXPECT_NEAR(uv[1], 0.3, 1e-6) << stype;
        // d2 is the squared distance, 0.05 * 0.05 = 0.0025.
        EXPECT_NEAR(d2, 0.0025, 1e-9) << stype;
    }
}

// ---- The foot iterations ----

struct FootRecord {
    double uv[2];
    double P[3], Pu[3], Pv[3], N[3];
    ag_spoint g[3];
    // Refers to the arrays above instead of holding its own parameters: the tests pass only sd and
    // then read the moved uv. A copied record would still point into the original, so records are
    // built in place and passed by address.
    ag_srfdata sd;
    FootRecord(ag_surface* s, double u, double v, ag_mmbox* box = nullptr)
    {
        uv[0] = u;
        uv[1] = v;
        ag_set_srfdat(s, uv, P, Pu, Pv, N, ag_set_sp1(&g[0], &g[1], &g[2], P, Pu, Pv), box, &sd);
    }
};

TEST_F(agSrfClosestTest, FootIterationStartedAtTheFootTakesOneStep)
{
    ag_surface* s = keep(agTestWavyBicubic(4));
    double P[3], N[3], G[3];
    ASSERT_EQ(ag_eval_srf_0_n(2.2, 1.7, s, P, N), 0);
    ag_V_ApbB(P, 0.4, N, G, 3);
    FootRecord at(s, 2.2, 1.7);
    double Q[3];
    // The return value counts steps, with 0 kept for failure. Starting at the foot, one step
    // confirms it and leaves uv bit for bit as it was.
    EXPECT_EQ(ag_d_pt_srf_it(G, &at.sd, Q, 1e-6), 1);
    EXPECT_EQ(at.uv[0], 2.2);
    EXPECT_EQ(at.uv[1], 1.7);
    // From a neighbour: a stop at the tolerance takes no more steps than polishing, which ends
    // nearer the foot.
    FootRecord stop(s, 2.4, 1.5), polish(s, 2.4, 1.5);
    const int stopSteps = ag_d_pt_srf_it(G, &stop.sd, Q, 1e-3);
    const int polishSteps = ag_d_pt_srf_it(G, &polish.sd, Q, -1.0);
    ASSERT_GT(stopSteps, 0);
    ASSERT_GT(polishSteps, 0);
    EXPECT_LE(stopSteps, polishSteps);
    EXPECT_LT(std::hypot(polish.uv[0] - 2.2, polish.uv[1] - 1.7), 1e-9);
    EXPECT_LE(std::hypot(polish.uv[0] - 2.2, polish.uv[1] - 1.7), std::hypot(stop.uv[0] - 2.2, stop.uv[1] - 1.7));
}

TEST_F(agSrfClosestTest, FootIterationFailsOnADegeneratePowerPatch)
{
    // Power basis: a constant patch, Pu x Pv zero everywhere.
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Under this type the twelve numbers are power coefficients: the constant term is (1, 2, 3)
    // and the others are zero, so both derivatives vanish and no tangent plane exists to step on.
    s->stype = AG_POWER01;
    FootRecord r(s, 0.5, 0.5);
    const double G[3] = {0, 0, 0};
    double Q[3];
    EXPECT_EQ(ag_d_pt_srf_it(G, &r.sd, Q, 1e-6), 0);
}

TEST_F(agSrfClosestTest, CommonPointOfTwoSurfaces)
{
    const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0}, C[3] = {0, 4, 0}, D[3] = {4, 4, 0};
    ag_surface* floor = keep(agTestBilinear(A, B, C, D, AG_PLNQUAD));
    const double E[3] = {1, 0, -2}, F[3] = {1, 0, 2}, H[3] = {1, 4, -2}, I[3] = {1, 4, 2};
    ag_surface* wall = keep(agTestBilinear(E, F, H, I, AG_PLNQUAD)); // x = 1
    const double G[3] = {1.7, 2.5, 0.6};
    FootRecord a(floor, 0.5, 0.5), b(wall, 0.3, 0.3);
    double Q[3];
    // The planes z = 0 and x = 1 meet in a line along y, and the point of it nearest to G = (1.7,
    // 2.5, 0.6) is (1, 2.5, 0).
    ASSERT_GT(ag_d_pt_ss_it(G, &a.sd, &b.sd, Q, 1e-9), 0);
    EXPECT_NEAR(Q[0], 1.0, 1e-12);
    EXPECT_NEAR(Q[1], 2.5, 1e-12);
    EXPECT_NEAR(Q[2], 0.0, 1e-12);
    // Polishing (tol 0) on a sphere and the wall: Q on both.
    ag_surface* sphere = keep(agTestTurned(agTestRevolve::sphereProfile(2.0), 2, agTestRevolve::kHalfCircle, 0));
    FootRecord e(sphere, 0.4, 1.2), g(wall, 0.5, 0.6);
    const double H2[3] = {1.0, 1.5, 1.0};
    ASSERT_GT(ag_d_pt_ss_it(H2, &e.sd, &g.sd, Q, 0.0), 0);
    EXPECT_NEAR(ag_v_len(Q, 3), 2.0, 1e-9);
    EXPECT_NEAR(Q[0], 1.0, 1e-9);
    // Parallel tangent planes: 0.
    const double J[3] = {0, 0, 1}, K[3] = {4, 0, 1}, L[3] = {0, 4, 1}, M[3] = {4, 4, 1};
    ag_surface* ceiling = keep(agTestBilinear(J, K, L, M, AG_PLNQUAD));
    // The floor gets a fresh record, as the first call may have moved the parameters in a. The
    // planes z = 0 and z = 1 share no point, so there is nothing to converge to.
    FootRecord c(floor, 0.5, 0.5), d(ceiling, 0.5, 0.5);
    EXPECT_EQ(ag_d_pt_ss_it(G, &c.sd, &d.sd, Q, 1e-9), 0);
}

} // namespace
