// Closest point on a surface by the kept subdivision tree: agreement with a brute-force minimum
// and with the surface's own closest point on a polynomial and a homogeneous rational bicubic,
// the single-span root, tree reuse without allocation, the keep flag, splits of a thin block and
// the tree's destruction.

#include "Projection/agClspTree.h"

#include "Projection/agSrfClosest.h"
#include "agGeneric.h"
#include "agSurfaceFixture.h"
#include "agTestStream.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

// The 5 x 4-span bicubic of these tests on [0, 5] x [0, 4], polynomial or stored homogeneous
// (rat -1) with weights between 0.6 and 1.4.
ag_surface* clspTreeBicubic(bool rational)
{
    std::vector<double> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 8; ++i) {
            const double X[3] = {i * 5.0 / 7.0, j * 4.0 / 6.0, 1.2 * std::sin(1.1 * i) * std::cos(0.8 * j) + 0.05 * i * j};
            const double w = rational ? 1.0 + 0.4 * std::sin(i + 2.0 * j) : 1.0;
            for (double x : X)
                pts.push_back(x * w);
            if (rational)
                pts.push_back(w);
        }
    return agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 2, 3, 4, 5, 5, 5}, {0, 0, 0, 1, 2, 3, 4, 4, 4}, pts,
                             rational ? -1 : 0, rational ? -1 : 0);
}

// The minimum of |S - P| written out plainly: a 200 x 200 sample grid over the domain, then a
// projected Newton polish in long double from the grid's best local minima.
class clspTreeBruteForce {
public:
    explicit clspTreeBruteForce(ag_surface* srf) : m_srf(srf)
    {
        double d[4];
        ag_domain(ob(), d);
        m_lo[0] = d[0];
        m_lo[1] = d[1];
        m_hi[0] = d[2];
        m_hi[1] = d[3];
        m_points.resize(kN * kN * 3);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j)
                ag_eval2_0(param(0, i), param(1, j), ob(), &m_points[(i * kN + j) * 3]);
    }
    // The distance and its parameters.
    double solve(const double* P, double* uv) const
    {
        // Plain pointers: these loops run millions of times in an unoptimised, sanitized test build.
        std::vector<double> squared(kN * kN);
        double* const d2 = squared.data();
        const double* const points = m_points.data();
        for (int k = 0; k < kN * kN; ++k) {
            const double* S = &points[k * 3];
            d2[k] = (S[0] - P[0]) * (S[0] - P[0]) + (S[1] - P[1]) * (S[1] - P[1]) + (S[2] - P[2]) * (S[2] - P[2]);
        }
        std::vector<std::pair<double, int>> minima;
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                bool local = true;
                for (int a = -1; a <= 1 && local; ++a)
                    for (int b = -1; b <= 1 && local; ++b) {
                        const int ii = i + a, jj = j + b;
                        if ((a || b) && ii >= 0 && ii < kN && jj >= 0 && jj < kN && d2[ii * kN + jj] < d2[i * kN + j])
                            local = false;
                    }
                if (local)
                    minima.push_back({d2[i * kN + j], i * kN + j});
            }
        std::sort(minima.begin(), minima.end());
        double best = HUGE_VAL;
        for (std::size_t k = 0; k < minima.size() && k < 6; ++k) {
            double u = param(0, minima[k].second / kN), v = param(1, minima[k].second % kN);
            const double d = polish(P, &u, &v);
            if (d < best) {
                best = d;
                uv[0] = u;
                uv[1] = v;
            }
        }
        return best;
    }

private:
    static constexpr int kN = 200;
    ag_ob* ob() const { return reinterpret_cast<ag_ob*>(m_srf); }
    double param(int k, int i) const { return m_lo[k] + (m_hi[k] - m_lo[k]) * i / (kN - 1); }
    long double dist2(const double* P, double u, double v) const
    {
        double S[3];
        ag_eval2_0(u, v, ob(), S);
        long double s = 0;
        for (int k = 0; k < 3; ++k)
            s += (static_cast<long double>(S[k]) - P[k]) * (static_cast<long double>(S[k]) - P[k]);
        return s;
    }
    double polish(const double* P, double* u, double* v) const
    {
        long double f = dist2(P, *u, *v);
        for (int it = 0; it < 60; ++it) {
            double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            ag_eval2_2(*u, *v, ob(), S, Su, Sv, Suu, Suv, Svv);
            long double gu = 0, gv = 0, huu = 0, huv = 0, hvv = 0;
            for (int k = 0; k < 3; ++k) {
                const long double W = static_cast<long double>(S[k]) - P[k];
                gu += W * Su[k];
                gv += W * Sv[k];
                huu += static_cast<long double>(Su[k]) * Su[k] + W * Suu[k];
                huv += static_cast<long double>(Su[k]) * Sv[k] + W * Suv[k];
                hvv += static_cast<long double>(Sv[k]) * Sv[k] + W * Svv[k];
            }
            const bool fixU = (*u <= m_lo[0] && gu > 0) || (*u >= m_hi[0] && gu < 0);
            const bool fixV = (*v <= m_lo[1] && gv > 0) || (*v >= m_hi[1] && gv < 0);
            long double du = 0, dv = 0;
            if (fixU && fixV)
                break;
            const long double det = huu * hvv - huv * huv;
            if (fixU)
                dv = hvv > 0 ? -gv / hvv : -gv;
            else if (fixV)
                du = huu > 0 ? -gu / huu : -gu;
            else if (det > 0 && huu > 0) {
                du = -(hvv * gu - huv * gv) / det;
                dv = -(huu * gv - huv * gu) / det;
            } else {
                du = -gu;
                dv = -gv;
            }
            bool moved = false;
            for (int half = 0; half < 60; ++half, du /= 2, dv /= 2) {
                const double nu = std::clamp(static_cast<double>(*u + du), m_lo[0], m_hi[0]);
                const double nv = std::clamp(static_cast<double>(*v + dv), m_lo[1], m_hi[1]);
                const long double nf = dist2(P, nu, nv);
                if (nf <= f) {
                    moved = nu != *u || nv != *v;
                    *u = nu;
                    *v = nv;
                    f = nf;
                    break;
                }
            }
            if (!moved)
                break;
        }
        return static_cast<double>(std::sqrt(f));
    }

    ag_surface* m_srf;
    double m_lo[2], m_hi[2];
    std::vector<double> m_points;
};

class agClspTreeTest : public agSurfaceFixture {
protected:
    void TearDown() override
    {
        as_db_st(&m_tree);
        agSurfaceFixture::TearDown();
    }
    static double distAt(ag_surface* s, const double* uv, const double* P)
    {
        double S[3];
        EXPECT_GE(ag_eval2_0(uv[0], uv[1], ob(s), S), 0);
        return std::sqrt((S[0] - P[0]) * (S[0] - P[0]) + (S[1] - P[1]) * (S[1] - P[1]) + (S[2] - P[2]) * (S[2] - P[2]));
    }
    static int countNodes(const as_st* n)
    {
        if (!n)
            return 0;
        int c = 1;
        for (const as_st* k : n->child)
            c += countNodes(k);
        return c;
    }
    // 1000 points on, near and far from the surface.
    static std::vector<std::array<double, 3>> randomPoints(ag_surface* s, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> U(0, 5), V(0, 4), unit(0, 1);
        std::vector<std::array<double, 3>> points;
        for (int k = 0; k < 1000; ++k) {
            double S[3], Su[3], Sv[3], N[3];
            ag_eval2_1normal(U(rng), V(rng), ob(s), 1, S, Su, Sv, N);
            const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
            std::array<double, 3> P{S[0], S[1], S[2]};
            if (k % 3 == 1) {
                const double t = sign * (1e-4 + 0.1 * unit(rng));
                for (int c = 0; c < 3; ++c)
                    P[c] += t * N[c];
            } else if (k % 3 == 2) {
                P = {-3 + 11 * unit(rng), -3 + 10 * unit(rng), -4 + 8 * unit(rng)};
            }
            points.push_back(P);
        }
        return points;
    }
    as_st* m_tree = nullptr;
};

TEST_F(agClspTreeTest, AgreesWithBruteForceAndTheSurfaceClosestPoint)
{
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rat -1" : "polynomial");
        ag_surface* s = keep(clspTreeBicubic(rational));
        clspTreeBruteForce brute(s);
        as_st* tree = nullptr;
        int flat = 0;
        for (const auto& P : randomPoints(s, rational ? 7u : 3u)) {
            double bound = 0.0, uv[2] = {-1, -1}, ref[2];
            ASSERT_EQ(as_clsp_srf_tree(s, P.data(), &bound, &tree, 0, 1, uv), 1) << P[0] << " " << P[1] << " " << P[2];
            EXPECT_NEAR(distAt(s, uv, P.data()), bound, 1e-12);
            const double expected = brute.solve(P.data(), ref);
            EXPECT_NEAR(bound, expected, 2e-8) << P[0] << " " << P[1] << " " << P[2];
            double cls[2];
            int err = 0;
            ASSERT_EQ(ag_cls_pt_srf(s, P.data(), cls, &err), 1);
            const double other = distAt(s, cls, P.data());
            // The two agree. Near a focal point of the surface the minimum is so flat that the
            // surface's own linearly converging iterations stop short of it: there the distances
            // may differ by a little more, never the tree being the farther.
            EXPECT_LE(bound, other + 2e-8) << P[0] << " " << P[1] << " " << P[2];
            if (std::abs(bound - other) > 2e-8)
                ++flat;
            EXPECT_NEAR(bound, other, 1e-4) << P[0] << " " << P[1] << " " << P[2];
        }
        EXPECT_LE(flat, 1);
        as_db_st(&tree);
    }
}

TEST_F(agClspTreeTest, SingleSpanSurfaceIsSolvedAtTheRoot)
{
    ag_surface* s = keep(agTestBicubicS1());
    // One span: knots 0, 0, 0, 1, 1, 1 of the same points as the two-span test bicubic's first patch.
    std::vector<double> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            pts.insert(pts.end(), {double(i), double(j), 0.3 * ((i * 7 + j * 3) % 5)});
    ag_surface* one = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, pts));
    (void)s;
    clspTreeBruteForce brute(one);
    const double points[][3] = {{1.5, 1.5, 2.0}, {0.2, 2.9, -1.0}, {4.0, -1.0, 0.5}, {1.0, 1.0, 0.6}};
    for (const auto& P : points) {
        double bound = 0.0, uv[2], ref[2];
        ASSERT_EQ(as_clsp_srf_tree(one, P, &bound, &m_tree, 0, 1, uv), 1);
        EXPECT_EQ(m_tree->kind, 2);
        EXPECT_EQ(m_tree->patch_state, -1);
        EXPECT_EQ(countNodes(m_tree), 1);
        EXPECT_EQ(m_tree->mark, 3);
        EXPECT_NEAR(bound, brute.solve(P, ref), 2e-8);
    }
    const double pbox[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m_tree->pbox[k], pbox[k]);
}

TEST_F(agClspTreeTest, ReusedTreeAllocatesNothingOnASecondPassAndFreesEveryNode)
{
    ag_surface* s = keep(clspTreeBicubic(false));
    std::vector<std::array<double, 3>> path;
    for (int k = 0; k < 200; ++k) {
        const double t = k / 199.0;
        path.push_back({0.2 + 4.6 * t, 0.3 + 3.4 * t * t, 0.8 * std::sin(6 * t) + 0.3});
    }
    int nodes = 0;
    {
        agTestCountingAllocator counter;
        for (const auto& P : path) {
            double bound = 0.0, uv[2];
            ASSERT_EQ(as_clsp_srf_tree(s, P.data(), &bound, &m_tree, 0, 1, uv), 1);
        }
        nodes = countNodes(m_tree);
        EXPECT_GT(nodes, 1);
        const int before = agTestCountingAllocator::allocations();
        for (const auto& P : path) {
            double bound = 0.0, uv[2];
            ASSERT_EQ(as_clsp_srf_tree(s, P.data(), &bound, &m_tree, 0, 1, uv), 1);
        }
        EXPECT_EQ(agTestCountingAllocator::allocations(), before);
        EXPECT_EQ(countNodes(m_tree), nodes);
        const int freed = agTestCountingAllocator::frees();
        as_db_st(&m_tree);
        EXPECT_EQ(m_tree, nullptr);
        EXPECT_EQ(agTestCountingAllocator::frees() - freed, nodes);
        as_db_st(&m_tree); // a null slot: nothing
        as_db_st(nullptr);
        EXPECT_EQ(agTestCountingAllocator::frees() - freed, nodes);
    }
}

TEST_F(agClspTreeTest, KeepFlagWithBoundZeroFindsNothing)
{
    ag_surface* s = keep(clspTreeBicubic(true));
    const double P[3] = {2.5, 2.0, 0.3};
    double bound = 0.0, uv[2] = {-7, -8};
    EXPECT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 1, 1, uv), 0);
    EXPECT_EQ(bound, 0.0);
    EXPECT_EQ(uv[0], -7);
    EXPECT_EQ(uv[1], -8);
    // A kept bound larger than the answer is lowered to it.
    bound = 100.0;
    ASSERT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 1, 1, uv), 1);
    EXPECT_LT(bound, 100.0);
    EXPECT_NEAR(distAt(s, uv, P), bound, 1e-12);
}

TEST_F(agClspTreeTest, ThinBlockSplitsOnlyAlongV)
{
    // One u span by four v spans.
    std::vector<double> pts;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 4; ++i)
            pts.insert(pts.end(), {double(i), double(j), 0.2 * i * (j % 3)});
    ag_surface* s = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 2, 3, 4, 4, 4}, pts));
    const double P[3] = {1.5, 1.0, 0.5};
    double bound = 0.0, uv[2];
    ASSERT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 0, 0, uv), 1);
    ASSERT_NE(m_tree, nullptr);
    EXPECT_EQ(m_tree->nu_sp, 1);
    EXPECT_EQ(m_tree->nv_sp, 4);
    EXPECT_EQ(m_tree->child[1], nullptr);
    EXPECT_EQ(m_tree->child[2], nullptr);
    ASSERT_NE(m_tree->child[0], nullptr);
    ASSERT_NE(m_tree->child[3], nullptr);
    EXPECT_EQ(m_tree->child[0]->nu_sp, 1);
    EXPECT_EQ(m_tree->child[0]->nv_sp, 2);
    EXPECT_EQ(m_tree->child[3]->corner->v, s->node0->vnext->vnext->v); // two v spans up
    clspTreeBruteForce brute(s);
    double ref[2];
    EXPECT_NEAR(bound, brute.solve(P, ref), 2e-8);
}

TEST_F(agClspTreeTest, FailedNodeAllocationEndsTheQueryAndTheTreeStaysFreeable)
{
    ag_surface* s = keep(clspTreeBicubic(false));
    const double P[3] = {2.0, 1.0, 0.0};
    int ended = 0;
    for (int successes = 0; successes < 8; ++successes) {
        agTestCountingAllocator counter;
        agTestCountingAllocator::failAfter(successes);
        double bound = 0.0, uv[2] = {-1, -1};
        if (!as_clsp_srf_tree(s, P, &bound, &m_tree, 0, 0, uv)) {
            ++ended;
            EXPECT_EQ(uv[0], -1);
            EXPECT_EQ(uv[1], -1);
        }
        as_db_st(&m_tree); // every node built so far is freed (LSan)
        EXPECT_EQ(m_tree, nullptr);
    }
    EXPECT_GT(ended, 0);
    // Without failures the same query succeeds.
    double bound = 0.0, uv[2];
    EXPECT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 0, 0, uv), 1);
}

TEST_F(agClspTreeTest, LeavesThatCannotBeSampledArePruned)
{
    // Two bilinear patches whose shared column and left column have weight 0: no grid sample of
    // either patch can be evaluated, so both leaves are pruned and nothing is found.
    std::vector<double> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            const double w = i == 2 ? 1.0 : 0.0;
            pts.insert(pts.end(), {i * w, j * w, 0.0, w});
        }
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1, 2}, {0, 1}, pts, -1, -1));
    const double P[3] = {1.5, 0.5, 1.0};
    double bound = 0.0, uv[2] = {-3, -4};
    EXPECT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 0, 0, uv), 0);
    EXPECT_EQ(uv[0], -3);
    EXPECT_EQ(uv[1], -4);
    ASSERT_NE(m_tree, nullptr);
    for (const as_st* c : m_tree->child) {
        if (c && c->kind == 2) {
            EXPECT_EQ(c->mark, -1);
        }
    }
}

TEST_F(agClspTreeTest, PatchWithTwoMinimaAnswersTheCloserOne)
{
    // Over the patch [0, 1] x [3, 4] of the test bicubic this point has two minima on the patch's
    // sides: (0, 3.8505) at 0.97425 and (0.1275, 4) at 0.96789. The grid's best sample leads to
    // the first; the sample (0.25, 4), below its four neighbours, leads to the second.
    ag_surface* s = keep(clspTreeBicubic(false));
    const double P[3] = {-0.1786681705327533, 3.722468043065164, 0.95772335489772864};
    const double box[4] = {0, 3, 1, 4};
    double u = -1, v = -1, d = -1, ref[2];
    ASSERT_EQ(as_clsp_bisp(s, box, P, 3, 3, &u, &v, &d), 1);
    clspTreeBruteForce brute(s);
    EXPECT_NEAR(d, brute.solve(P, ref), 2e-8);
    EXPECT_NEAR(u, 0.1275, 1e-4);
    EXPECT_EQ(v, 4.0);
    double bound = 0.0, uv[2];
    ASSERT_EQ(as_clsp_srf_tree(s, P, &bound, &m_tree, 0, 1, uv), 1);
    EXPECT_NEAR(bound, d, 2e-8);
}

TEST_F(agClspTreeTest, PatchSolveSamplesThenIterates)
{
    ag_surface* s = unitSquare();
    const double box[4] = {0, 0, 1, 1};
    // On the surface at a grid sample: the sampling alone answers.
    const double on[3] = {1.0 / 3.0, 2.0 / 3.0, 0.0};
    double u = -1, v = -1, d = -1;
    EXPECT_EQ(as_clsp_bisp(s, box, on, 1, 1, &u, &v, &d), 1);
    EXPECT_LT(d, AG_tol_machsqrt);
    // Above an interior point: the iteration finishes.
    const double above[3] = {0.3, 0.45, 2.0};
    EXPECT_EQ(as_clsp_bisp(s, box, above, 0, 0, &u, &v, &d), 1);
    EXPECT_NEAR(u, 0.3, 1e-9);
    EXPECT_NEAR(v, 0.45, 1e-9);
    EXPECT_NEAR(d, 2.0, 1e-12);
}

TEST_F(agClspTreeTest, FailedFootIterationFallsBackFromTheGridPoint)
{
    // On the rational patch [0, 1] x [3, 4] the foot iteration from the grid's point fails for this
    // far point and stops clamped on a corner; the alternating projection must start from the
    // grid's point, not from that corner (whose nearest minimum, on u = 0, lies 0.15 farther).
    ag_surface* s = keep(clspTreeBicubic(true));
    const double X[3] = {-0.262551, 3.92783, -3.51484};
    s->node = ag_srf_step(s->node0, 0, 3);
    int status = 0;
    ag_surface* patch = ag_srf_sp_to_Bez(s, nullptr, &status);
    ASSERT_NE(patch, nullptr);
    double st[2], d2 = 0.0;
    EXPECT_EQ(ag_cls_pt_Bezs(patch, nullptr, X, st, &d2), 1);
    ag_db_srf(&patch);
    const double uv[2] = {st[0], 3.0 + st[1]};
    EXPECT_NEAR(std::sqrt(d2), distAt(s, uv, X), 1e-9);
    EXPECT_NEAR(std::sqrt(d2), 3.37716, 1e-4);
    EXPECT_NEAR(st[0], 0.4115, 2e-3);
    EXPECT_NEAR(st[1], 0.1758, 2e-3);
}

} // namespace
