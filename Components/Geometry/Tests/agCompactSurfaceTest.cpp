/*
 * Checks the compact surface against the kernel by building kernel surfaces, converting them, and
 * comparing round trips, partial derivatives and stored state. The fixture's helpers make knot
 * vectors and wavy control nets, so a test picks only degrees, knots and rational flags.
 * Evaluation tests run both evaluators at the same parameters and sides. Other tests take an
 * evaluation context, load a patch into it, inspect or evaluate it, and hand it back at the end.
 */
#include "agCompactFixture.h"

#include "agKnotJoin.h"

#include <cstring>
#include <random>
#include <string>

using namespace awAG;

namespace {

class agCompactSurfaceTest : public agCompactFixture {
protected:
    // Ends have multiplicity m and the interior knots are single: m - 1 extra copies of 0, then 0
    // to n, then m - 1 extra copies of n. clamped(3, 2) gives 0 0 0 1 2 2 2, seven knots for five
    // control points, with domain [0, 2].
    static std::vector<double> clamped(int m, int n)
    {
        std::vector<double> k(static_cast<std::size_t>(m - 1), 0.0);
        for (int i = 0; i <= n; ++i)
            k.push_back(i);
        k.insert(k.end(), static_cast<std::size_t>(m - 1), static_cast<double>(n));
        return k;
    }
    // Simple knots spaced 0.5 that run past the domain on both sides. uniform(2, 3) gives -0.5 0
    // 0.5 1 1.5 2, so the domain is [0, 1.5] and the end control points are not interpolated.
    static std::vector<double> uniform(int m, int n)
    {
        std::vector<double> k;
        for (int i = 1 - m; i <= n + m - 1; ++i)
            k.push_back(0.5 * i);
        return k;
    }
    // A wavy surface from the knot vectors; w = 3 (+ weight) doubles per point, u fastest.
    ag_surface* surface(int mu, int mv, const std::vector<double>& uk, const std::vector<double>& vk, int ratu = 0,
                        int ratv = 0, int formu = 0, int formv = 0)
    {
        // A direction of degree m with k knots has k - m + 1 control points, because the vectors
        // leave out the extra knot that some conventions add at each end. Seven knots at degree 3
        // give 5.
        const int cu = static_cast<int>(uk.size()) - mu + 1;
        const int cv = static_cast<int>(vk.size()) - mv + 1;
        std::vector<double> P;
        for (int j = 0; j < cv; ++j)
            for (int i = 0; i < cu; ++i) {
                P.insert(P.end(), {i + 0.3 * std::sin(1.1 * j), j + 0.2 * std::cos(0.7 * i),
                                   std::sin(0.9 * i) * std::cos(0.4 * j) + 0.05 * i * j});
                // One weight per point serves both directions, so it is appended when either flag
                // is set. It stays between 0.7 and 1.1, which keeps the denominator positive.
                if (ratu || ratv)
                    P.push_back(0.7 + 0.4 * std::fabs(std::sin(0.8 * i + 1.3 * j)));
            }
        return keep(agTestMakeSurface(3, mu, mv, uk, vk, P, ratu, ratv, formu, formv));
    }
    // Groups the knots along one direction by the address they are stored at, not by value. Nodes
    // sharing one stored knot fall into one run, while equal knots stored separately give separate
    // runs, so comparing the result checks the sharing as well as the values.
    static std::vector<std::vector<double>> runs(const ag_surface* s, bool alongU)
    {
        std::vector<std::vector<double>> out;
        const double* last = nullptr;
        for (const ag_snode* p = AGI_getFirstSurfaceNode(s); p; p = alongU ? p->unext : p->vnext) {
            const double* k = alongU ? p->u : p->v;
            if (k != last)
                out.emplace_back();
            out.back().push_back(*k);
            last = k;
        }
        return out;
    }
    // Compact (pooled) against the kernel's evaluation, all partials to total order n.
    void expectSameEvaluation(const agCompactSurface& c, ag_surface* s, double u, double v, int quadrant, int n,
                              double tol = 1e-12)
    {
        // A triangle of partials: 1 of order 0, 2 of order 1, and so on, so n = 3 needs 10 points.
        const int count = (n + 1) * (n + 2) / 2;
        const int d = c.dim;
        std::vector<double> a(static_cast<std::size_t>(count * d)), b(a.size());
        std::vector<double*> ra, rb;
        for (int k = 0; k < count; ++k) {
            ra.push_back(a.data() + k * d);
            rb.push_back(b.data() + k * d);
        }
        // The two flags say whether u and v are approached from above. Quadrant 1 is above in
        // both, 2 is below in u only, 3 is below in both and 4 is below in v only.
        c.eval_n(u, v, quadrant == 1 || quadrant == 4, quadrant == 1 || quadrant == 2, ra.data(), n);
        ASSERT_GE(ag_eval2_n(u, v, ob(s), quadrant, n, rb.data()), 0);
        // Relative to the largest partial of the same order: a partial near zero carries the
        // rounding of its neighbours.
        for (int order = 0, k = 0; order <= n; ++order) {
            double scale = 1.0;
            // Order o has o + 1 partials of d doubles each, starting at entry k, so this covers
            // exactly that block. Here k still points at the block's start; the comparison loop
            // below moves it on to the next order.
            for (int e = 0; e <= order * d + d - 1; ++e)
                scale = std::max(scale, std::fabs(b[static_cast<std::size_t>(k * d + e)]));
            for (int j = 0; j <= order; ++j, ++k)
                for (int c = 0; c < d; ++c)
                    EXPECT_LE(std::fabs(ra[k][c] - rb[k][c]), tol * scale)
                        << "(" << u << ", " << v << ") quadrant " << quadrant << " entry " << k << ": " << ra[k][c]
                        << " against " << rb[k][c];
        }
    }
};

TEST_F(agCompactSurfaceTest, ConversionBackComparesEqualAndKeepsTheKnotRuns)
{
    struct Case {
        const char* name;
        int mu, mv;
        std::vector<double> uk, vk;
        int rat;
    };
    // The last case has domain [0, 2] in u with a double knot at 1 and simple knots outside, so it
    // covers a shared interior knot and ends that are not clamped.
    const std::vector<Case> cases = {
        {"bicubic", 3, 3, clamped(3, 4), clamped(3, 3), 0},
        {"biquintic", 5, 5, clamped(5, 2), clamped(5, 3), 0},
        {"rational bicubic", 3, 3, clamped(3, 3), clamped(3, 2), 1},
        {"rational quadratic by quartic", 2, 4, clamped(2, 3), clamped(4, 2), 1},
        {"unclamped with a double knot", 3, 2, {-2, -1, 0, 1, 1, 2, 3, 4}, uniform(2, 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_surface* s = surface(c.mu, c.mv, c.uk, c.vk, c.rat, c.rat);
        ASSERT_NE(s, nullptr);
        agCompactSurface compact(s);
        // A rational surface gets one more stored coordinate for the weight; dim stays the real
        // dimension.
        EXPECT_EQ(compact.dimh, 3 + c.rat);
        ag_surface* back = keep(compact.toAG());
        ASSERT_NE(back, nullptr);
        // Both boxes are dropped first, so the comparison cannot depend on which of the two
        // surfaces has had one computed.
        ag_boxdel(ob(s));
        ag_boxdel(ob(back));
        EXPECT_EQ(ag_compare(ob(s), ob(back)), 0);
        EXPECT_EQ(runs(back, true), runs(s, true));
        EXPECT_EQ(runs(back, false), runs(s, false));
    }
}

// The compact form keeps a single rational flag for the whole surface, so which direction was
// rational on input is lost and the way back sets both.
TEST_F(agCompactSurfaceTest, OneRationalDirectionComesBackRationalInBoth)
{
    ag_surface* s = surface(2, 2, clamped(2, 2), clamped(2, 2), 1, 0);
    agCompactSurface compact(s);
    EXPECT_TRUE(compact.inputRat);
    ag_surface* back = keep(compact.toAG());
    EXPECT_EQ(back->ratu, 1);
    EXPECT_EQ(back->ratv, 1);
}

TEST_F(agCompactSurfaceTest, HomogeneousSurfacesBecomeFourDimensional)
{
    ag_surface* s = surface(2, 2, clamped(2, 2), clamped(2, 2), 1, 1);
    // After this the weight is an ordinary fourth coordinate, so the conversion must treat the
    // surface as polynomial and do no division.
    ASSERT_EQ(ag_srf_to_hom(s), 0);
    agCompactSurface compact(s);
    EXPECT_EQ(compact.dim, 4);
    EXPECT_FALSE(compact.inputRat);
    ag_surface* back = keep(compact.toAG());
    EXPECT_EQ(back->dim, 4);
    EXPECT_EQ(back->ratu, 0);
}

TEST_F(agCompactSurfaceTest, EvaluationMatchesTheKernelInAllFourQuadrants)
{
    // A fixed seed repeats the same sequence of random numbers on each run, so a failure can be
    // reproduced.
    std::mt19937 random(1050);
    struct Case {
        const char* name;
        int mu, mv;
        std::vector<double> uk, vk;
        int rat;
        int n;
    };
    const std::vector<Case> cases = {
        {"bicubic", 3, 3, clamped(3, 5), clamped(3, 4), 0, 3},
        {"biquintic", 5, 5, clamped(5, 2), clamped(5, 2), 0, 3},
        {"rational bicubic", 3, 3, clamped(3, 3), clamped(3, 3), 1, 3},
        {"quadratic by cubic, double knots", 2, 3, {0, 0, 1, 1, 2, 3, 3}, {0, 0, 0, 1, 2, 2, 3, 3, 3}, 0, 2},
        {"bilinear", 1, 1, {0, 1, 2}, {0, 0.5, 1}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_surface* s = surface(c.mu, c.mv, c.uk, c.vk, c.rat, c.rat);
        agCompactSurface compact(s);
        double u0, u1, v0, v1;
        compact.getUDomain(u0, u1);
        compact.getVDomain(v0, v1);
        std::uniform_real_distribution<double> ur(u0, u1), vr(v0, v1);
        // The quadrant cycles through 1 to 4, giving 250 points to each. Inside a span the side
        // should make no difference; the knot loops below are where it selects the span.
        for (int k = 0; k < 1000; ++k)
            expectSameEvaluation(compact, s, ur(random), vr(random), 1 + k % 4, c.n);
        // On the knot lines, from every side.
        for (double u : c.uk)
            for (double v : c.vk)
                if (u >= u0 && u <= u1 && v >= v0 && v <= v1)
                    for (int quadrant = 1; quadrant <= 4; ++quadrant)
                        expectSameEvaluation(compact, s, u, v, quadrant, std::min(c.n, 2));
    }
}

TEST_F(agCompactSurfaceTest, HighOrdersConvertToRealCoordinates)
{
    // The 15 partials of a rational bicubic at n = 4, and order 8 on a biquintic.
    ag_surface* rational = surface(3, 3, clamped(3, 2), clamped(3, 2), 1, 1);
    agCompactSurface compact(rational);
    // The tolerance loosens as the order rises, since rational partials are built from lower ones
    // and gather rounding.
    expectSameEvaluation(compact, rational, 0.7, 1.3, 1, 4, 1e-11);
    // u = 1 is an interior knot, so quadrant 3 must take the span before it.
    expectSameEvaluation(compact, rational, 1.0, 0.25, 3, 4, 1e-11);
    ag_surface* quintic = surface(5, 5, clamped(5, 1), clamped(5, 2), 1, 1);
    agCompactSurface high(quintic);
    // Order 8 is beyond the degree of 5, yet the partials do not vanish, because a quotient of
    // polynomials goes on having derivatives. That makes 45 entries.
    expectSameEvaluation(high, quintic, 0.4, 1.6, 2, 8, 1e-9);
}

TEST_F(agCompactSurfaceTest, UnrolledPathsGiveTheGeneralLoopsBits)
{
    for (int m : {3, 5}) {
        SCOPED_TRACE(m);
        ag_surface* s = surface(m, m, clamped(m, 3), clamped(m, 3));
        agCompactSurface compact(s);
        for (int n = 0; n <= 4; ++n) {
            // Two contexts are loaded with the same patch and parameters, so any difference comes
            // from the evaluation routine alone.
            agCompactSurfaceEval* a = getSurfaceEvalCtx(m, m, 3, 3);
            agCompactSurfaceEval* b = getSurfaceEvalCtx(m, m, 3, 3);
            a->resize(n + 1);
            b->resize(n + 1);
            compact.loadWorkspace(1.37, 2.11, true, true, a);
            compact.loadWorkspace(1.37, 2.11, true, true, b);
            if (m == 3)
                a->doEvaluation_3_3x3(n);
            else
                a->doEvaluation_3_5x5(n);
            // The general loops are the reference. The memcmp below demands identical bits, so
            // reordering the arithmetic in an unrolled path fails here even if the result differs
            // only in the last place or in the sign of a zero.
            b->doEvaluation_3(n);
            for (int i = 0; i <= n; ++i)
                for (int j = 0; i + j <= n; ++j)
                    EXPECT_EQ(std::memcmp(a->point(i, j), b->point(i, j), 3 * sizeof(double)), 0) << i << " " << j;
            returnSurfaceEvalCtx(a);
            returnSurfaceEvalCtx(b);
        }
    }
}

TEST_F(agCompactSurfaceTest, ResultsGoInTriangularOrderAndNegativeCountsWriteNothing)
{
    ag_surface* s = surface(2, 2, clamped(2, 1), clamped(2, 1));
    agCompactSurface compact(s);
    double v[6][3];
    for (auto& row : v)
        std::fill(row, row + 3, 7.0);
    // Entry 2 is null, so the evaluator must skip it without shifting the later ones. The 7.0 fill
    // shows which rows were written.
    double* r[6] = {v[0], v[1], nullptr, v[3], v[4], v[5]};
    compact.eval_n(0.5, 0.5, true, true, r, -1);
    EXPECT_EQ(v[0][0], 7.0);
    compact.eval_n(0.5, 0.5, true, true, r, 2);
    // P(i, j) bilinear-ish: Suv, Svv against the kernel.
    double k[6][3];
    double* rk[6] = {k[0], k[1], k[2], k[3], k[4], k[5]};
    ASSERT_GE(ag_eval2_n(0.5, 0.5, ob(s), 1, 2, rk), 0);
    for (int e : {0, 1, 3, 4, 5})
        EXPECT_TRUE(near(v[e], k[e], 3, 1e-12)) << e;
    EXPECT_EQ(v[2][0], 7.0); // null entry skipped
}

TEST_F(agCompactSurfaceTest, PatchLoadingSidesAndDirections)
{
    // Closed in u and open in v, with four unit spans numbered 0 to 3 each way, so the same
    // parameter can be tested under both rules.
    ag_surface* s = surface(2, 2, clamped(2, 4), clamped(2, 4), 0, 0, 1, 0);
    agCompactSurface compact(s);
    agCompactSurfaceEval* c = getSurfaceEvalCtx(2, 2, 3, 3);
    // The exact middle of a span loads backwards (unlike the spline).
    compact.loadWorkspace(1.5, 2.25, true, true, c);
    EXPECT_FALSE(c->forwardU);
    EXPECT_TRUE(c->forwardV);
    // From below at an interior knot the span before it; at the start of a closed direction the
    // last span, one period on.
    compact.loadWorkspace(2.0, 2.0, false, true, c);
    EXPECT_EQ(c->intervalU, 1);
    EXPECT_EQ(c->intervalV, 2);
    // Both ask for the side below the start. Closed u wraps to span 3 and the parameter moves from
    // 0 to 4 to match it; open v has nothing before it and stays in span 0.
    compact.loadWorkspace(0.0, 0.0, false, false, c);
    EXPECT_EQ(c->intervalU, 3);
    EXPECT_EQ(c->paramU, 4.0);
    EXPECT_EQ(c->intervalV, 0);
    // Within (hi - lo) * AG_tol_knot of a knot counts as on it only when strictly closer.
    compact.loadWorkspace(2.0 + 0.5 * 4 * AG_tol_knot, 1.0, false, true, c);
    EXPECT_EQ(c->intervalU, 1);
    compact.loadWorkspace(2.0 + 4 * AG_tol_knot * 1.5, 1.0, false, true, c);
    EXPECT_EQ(c->intervalU, 2);
    returnSurfaceEvalCtx(c);
}

TEST_F(agCompactSurfaceTest, CollapsedEdgesGiveThePoleCodes)
{
    // Clamped in v with the first CV row one repeated point: edge 0 collapses.
    auto pinched = [&](const std::vector<double>& vk, bool pinchU) {
        const std::vector<double> uk = clamped(2, 2);
        const int cu = static_cast<int>(uk.size()) - 1; // nu + mu for degree 2
        const int cv = static_cast<int>(vk.size()) - 1;
        std::vector<double> P;
        for (int j = 0; j < cv; ++j)
            for (int i = 0; i < cu; ++i) {
                // With pinchU the first and last columns each shrink to one point, (0, 0, 0) and
                // (0, 3, 0); otherwise the row j = 0 becomes (0, 0, 0.5).
                const bool collapsed = pinchU ? (i == 0 || i == cu - 1) : j == 0;
                P.insert(P.end(), {collapsed ? 0.0 : i + 1.0, collapsed ? (pinchU ? i : 0.0) : j + 1.0, 0.1 * i * j});
                if (collapsed)
                    P[P.size() - 1] = pinchU ? 0.0 : 0.5;
            }
        return keep(agTestMakeSurface(3, 2, 2, uk, vk, P));
    };
    {
        agCompactSurface compact(pinched(clamped(2, 2), false));
        EXPECT_TRUE(compact.edgeIsSingular(0));
        EXPECT_FALSE(compact.edgeIsSingular(2));
        ag_surface* back = keep(compact.toAG());
        EXPECT_EQ(back->polev, 1);
        EXPECT_EQ(back->poleu, 0);
    }
    {
        // With a single start knot the edge v = 0 blends the first two control rows, so a repeated
        // first row no longer makes it a point.
        agCompactSurface compact(pinched({-1, 0, 1, 2, 3}, false)); // start knot single
        EXPECT_FALSE(compact.edgeIsSingular(0));
    }
    {
        agCompactSurface compact(pinched(clamped(2, 2), true));
        compact.determineSingularities();
        // Both ends in u collapse and give 3, while the start alone gave 1 for v above.
        EXPECT_EQ(compact.poleu, 3);
        EXPECT_EQ(compact.polev, 0);
        // Changed data makes the pole codes stale, so they return to 0 and must be determined
        // again.
        compact.modified();
        EXPECT_EQ(compact.poleu, 0);
        EXPECT_FALSE(compact.singularitiesKnown);
    }
}

TEST_F(agCompactSurfaceTest, CallersContextServesAnotherSurfaceAsAFreshOne)
{
    ag_surface* big = keep(agTestWavyBicubic(10));
    ag_surface* patch = surface(2, 3, clamped(2, 1), clamped(3, 1), 1, 1);
    agCompactSurface a(big), b(patch);
    agCompactSurfaceEval* mine = getSurfaceEvalCtx(3, 3, 3, 3);
    double r1[3][3], r2[3][3];
    double* out1[3] = {r1[0], r1[1], r1[2]};
    double* out2[3] = {r2[0], r2[1], r2[2]};
    // Span 9 does not exist on the second surface, which has one span each way, and its degrees
    // and rational flag differ too. The next call must therefore reload the context instead of
    // reusing the patch in it.
    a.eval_n(mine, 9.5, 8.7, true, true, out1, 1); // leaves the context on patch (9, 8)
    EXPECT_EQ(mine->intervalU, 9);
    b.eval_n(mine, 0.3, 0.6, true, true, out1, 1);
    // Evaluates without the caller's context for reference; the comparison is exact, not within a
    // tolerance.
    b.eval_n(0.3, 0.6, true, true, out2, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<double>(r1[k], r1[k] + 3), std::vector<double>(r2[k], r2[k] + 3));
    // The remembered patches of the object are not touched by the caller's context.
    EXPECT_EQ(a.lastIntervalU, 0);
    returnSurfaceEvalCtx(mine);
}

TEST_F(agCompactSurfaceTest, CopiesAndTheBox)
{
    ag_surface* s = surface(3, 3, clamped(3, 2), clamped(3, 2), 1, 1);
    agCompactSurface compact(s);
    double lo[3], hi[3];
    // Asking for the box before copying leaves it computed, so the copy must carry both the box
    // and its valid flag.
    compact.getBoundingBox(lo, hi);
    agCompactSurface copy(compact);
    EXPECT_NE(copy.buffer, compact.buffer);
    EXPECT_TRUE(copy.boxValid);
    double clo[3], chi[3];
    copy.getBoundingBox(clo, chi);
    EXPECT_EQ(std::vector<double>(clo, clo + 3), std::vector<double>(lo, lo + 3));
    // The buffer holds one more knot at each end than the kernel's vectors, hence n + 2m + 1. Here
    // that is 9 knots each way and 5 x 5 control points of 4 doubles, 118 doubles in all.
    const std::size_t count = static_cast<std::size_t>(compact.nu + 2 * compact.mu + 1 + compact.nv + 2 * compact.mv + 1 +
                                                       compact.numCVsU * compact.numCVsV * compact.dimh);
    EXPECT_EQ(std::memcmp(copy.buffer, compact.buffer, count * sizeof(double)), 0);
    double* before = compact.buffer;
    agCompactSurface& self = compact;
    // Self-assignment must leave the buffer in place; releasing it before copying would destroy
    // the source.
    compact = self;
    EXPECT_EQ(compact.buffer, before);
}

// The writer is a plain function pointer and can carry no state, so the lines collect here. A test
// must clear this before it prints.
std::string sCompactSurfaceLines;
void compactSurfaceTestLine(const char* line)
{
    sCompactSurfaceLines += line;
    sCompactSurfaceLines += '\n';
}

TEST_F(agCompactSurfaceTest, PrintHandsLinesToTheWriter)
{
    // The points are given with u fastest, but the print runs through v fastest: the second point
    // given, (1, 0, 0), is listed as cv 1 0. The knots 0 1 print as 0 0 1 1 because of the extra
    // knot at each end.
    ag_surface* s = agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    keep(s);
    agCompactSurface compact(s);
    sCompactSurfaceLines.clear();
    compact.print(&compactSurfaceTestLine);
    EXPECT_EQ(sCompactSurfaceLines, "--------------------\n"
                                    "agCompactSurface: mu mv: 1 1\n"
                                    "                  nu nv: 1 1\n"
                                    "                  formu, formv: 0 0\n"
                                    "                  poleu, polev: 0 0\n"
                                    "                  dim dimh: 3 3\n"
                                    "                  input rat: 0 really rat: 0\n"
                                    "U-knots: \n"
                                    "       : 0.000000\n"
                                    "       : 0.000000\n"
                                    "       : 1.000000\n"
                                    "       : 1.000000\n"
                                    "V-knots: \n"
                                    "       : 0.000000\n"
                                    "       : 0.000000\n"
                                    "       : 1.000000\n"
                                    "       : 1.000000\n"
                                    "CVs:\n"
                                    "  cv   0   0: 0.000000 0.000000 0.000000\n"
                                    "  cv   0   1: 0.000000 1.000000 0.000000\n"
                                    "  cv   1   0: 1.000000 0.000000 0.000000\n"
                                    "  cv   1   1: 1.000000 1.000000 0.000000\n");
}

} // namespace
