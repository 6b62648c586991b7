/*
 * Checks surface evaluation, normals, patch extraction, basis conversion, iso-curves, edges and
 * shape queries against values known independently. The broad evaluation test draws random
 * surfaces, builds each one both as a plain description and as a kernel surface, and compares the
 * kernel's partials with an exact rational evaluation. Most other tests use small fixed nets whose
 * answers can be worked out by hand. Many calls act on the patch under the surface's cursor
 * (s->node), so a lookup with ag_find_snode or an evaluation has to come before them. The last
 * group attaches a cone record to the surface and expects results from that record.
 */
#include "agSurfaceFixture.h"

#include "agSrfPrcFixture.h"

#include "agBox.h"
#include "agCurveQuery.h"
#include "agSpline.h"
#include "agSplineEval.h"
#include "agSurfaceAlgebra.h"
#include "agVector.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

class agSurfaceAlgebraTest : public agSurfaceFixture {};

// ---- A reference evaluator: Cox-de Boor basis derivatives on the full knot vector, the
// homogeneous partials summed term by term, then the two-variable quotient rule, all in exact
// rational arithmetic (every double is a binary fraction, so the inputs are taken as they are and
// the reference value is the true one, not one more rounded approximation).

using Real = mpq_class;

// Plain description of a surface from which both the kernel surface and the exact reference are
// made. A point has dim values, plus a weight when rational. With homogeneous set, the stored
// coordinates are already multiplied by that weight, so refEval must not multiply them again.
struct RefSurface {
    // Degrees mu, mv and span counts nu, nv, empty spans included. There are nu + mu columns and
    // nv + mv rows of points.
    int dim, mu, mv, nu, nv;
    bool rational, homogeneous;
    std::vector<double> uKnots, vKnots; // as given to agTestMakeSurface
    std::vector<double> points;         // row by row, w values each
};

// All derivatives up to n of the p + 1 basis functions non-zero on span s of X (The NURBS Book's
// A2.3, exactly).
std::vector<std::vector<Real>> refBasisDers(int s, Real t, int p, int nAsked, const std::vector<Real>& X)
{
    // Derivatives above the degree are zero.
    const int n = std::min(nAsked, p);
    // ndu does two jobs: on and above the diagonal, column j holds the values of the degree j
    // functions; below it, ndu[j][r] with r < j holds the knot differences that the derivative
    // loop divides by later. The two rows of a hold the coefficients of the previous and the
    // current derivative.
    std::vector<std::vector<Real>> ndu(p + 1, std::vector<Real>(p + 1)), a(2, std::vector<Real>(p + 1));
    std::vector<Real> left(p + 1), right(p + 1);
    // Sized by the order asked for, not by n, so callers can index rows above the degree and read
    // zeros.
    std::vector<std::vector<Real>> ders(nAsked + 1, std::vector<Real>(p + 1, 0));
    ndu[0][0] = 1;
    // Raises the degree one step at a time. With p = 1, knots 0 and 1 and t = 0.25, left is 0.25
    // and right 0.75, so the two values become 0.75 and 0.25.
    for (int j = 1; j <= p; ++j) {
        left[j] = t - X[s + 1 - j];
        right[j] = X[s + j] - t;
        Real saved = 0;
        for (int r = 0; r < j; ++r) {
            // This difference is X[s + r + 1] - X[s + 1 - j + r], which spans at least [X[s], X[s
            // + 1]]. It is non-zero as long as s is the last index of its knot value, which
            // refSpan provides; an earlier index of a repeated knot could divide by zero.
            ndu[j][r] = right[r + 1] + left[j - r];
            const Real temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        ders[0][j] = ndu[j][p];
    // Derivatives are built for one function r at a time. Order k uses the coefficients of order k
    // - 1, so a starts again from 1 for each r and the row indices are reset with it.
    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1;
        for (int k = 1; k <= n; ++k) {
            Real d = 0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // Clips the sum to the lower degree functions that exist on the span. For p = 3, r =
            // 0, k = 2, rk is -2, so j1 is 2 and j2 is 1: the loop does nothing and only the
            // closing term for r <= pk contributes.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            // The row just written becomes the source for the next order, and the older one is
            // overwritten.
            std::swap(s1, s2);
        }
    }
    // The factor left out above is p! / (p - k)!. For p = 3 it runs 3, 6, 6 for k = 1, 2, 3.
    Real f = p;
    for (int k = 1; k <= n; ++k) {
        for (int j = 0; j <= p; ++j)
            ders[k][j] *= f;
        f *= p - k;
    }
    return ders;
}

// The full knot vector (one dummy knot added at each end) and the span starting at the knot value
// start (the last index holding it).
std::vector<Real> refKnots(const std::vector<double>& k)
{
    // Knots 0, 0, 1, 1 of degree 2 become -1, 0, 0, 1, 1, 2. The added ends only shift the
    // indices, so that the first domain span sits at index p and its first control point at index
    // 0; their values are not used by the basis functions of a domain span.
    std::vector<Real> X;
    X.push_back(k.front() - 1);
    for (double x : k)
        X.push_back(x);
    X.push_back(k.back() + 1);
    return X;
}
int refSpan(const std::vector<Real>& X, Real start)
{
    // Exact comparison works because start is the same double that was put in the knot vector, and
    // both convert to rationals without rounding. Taking the last match skips the empty spans of a
    // repeated knot. The answer is -1 when the value is not a knot.
    int s = -1;
    for (int i = 0; i < static_cast<int>(X.size()); ++i)
        if (X[i] == start)
            s = i;
    return s;
}

// Partials S(i, j) for i + j <= n at (u, v) on the patch starting at (us, vs), dim values each.
std::vector<std::vector<std::vector<Real>>> refEval(const RefSurface& r, double u, double v, double us, double vs,
                                                    int n)
{
    const std::vector<Real> X = refKnots(r.uKnots), Y = refKnots(r.vKnots);
    // The caller names the span by its starting knots rather than having it looked up from (u, v).
    // On a knot line two patches share the point, and their higher partials may differ.
    const int su = refSpan(X, us), sv = refSpan(Y, vs);
    const auto Nu = refBasisDers(su, u, r.mu, n, X);
    const auto Nv = refBasisDers(sv, v, r.mv, n, Y);
    const int w = r.dim + (r.rational ? 1 : 0);
    const int cols = r.nu + r.mu;
    // Homogeneous partials A(i, j), dim + 1 values (the weight 1 when polynomial).
    std::vector<std::vector<std::vector<Real>>> A(n + 1, std::vector<std::vector<Real>>(n + 1, std::vector<Real>(r.dim + 1, 0)));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j)
            for (int a = 0; a <= r.mu; ++a)
                for (int b = 0; b <= r.mv; ++b) {
                    // Span su is touched by columns su - mu to su. For the first domain span su
                    // equals mu, which gives columns 0 to mu.
                    const int col = su - r.mu + a, row = sv - r.mv + b;
                    const double* P = &r.points[(row * cols + col) * w];
                    const Real weight = r.rational ? P[r.dim] : 1.0;
                    const Real f = (i <= r.mu ? Nu[i][a] : Real(0)) * (j <= r.mv ? Nv[j][b] : Real(0));
                    // The product of coordinate and weight is formed as a rational, so weighting a
                    // plain point adds no rounding to the reference.
                    for (int k = 0; k < r.dim; ++k)
                        A[i][j][k] += f * (r.homogeneous ? Real(P[k]) : Real(P[k] * weight));
                    A[i][j][r.dim] += f * weight;
                }
    // Binomial coefficient as a running product: after step k, x is C(a - b + k, k). For (2, 1)
    // the single step gives 1 * 2 / 1 = 2.
    auto binom = [](int a, int b) {
        Real x = 1;
        for (int k = 1; k <= b; ++k)
            x = x * (a - b + k) / k;
        return x;
    };
    std::vector<std::vector<std::vector<Real>>> S(n + 1, std::vector<std::vector<Real>>(n + 1, std::vector<Real>(r.dim, 0)));
    // Goes by total order t, because S(i, j) is solved from partials of lower order that must be
    // there already. For order (1, 0) this is S10 = (A10 - W10 * S00) / W00.
    for (int t = 0; t <= n; ++t)
        for (int j = 0; j <= t; ++j) {
            const int i = t - j;
            for (int k = 0; k < r.dim; ++k) {
                Real x = A[i][j][k];
                // Takes away the product rule terms in which the weight is differentiated; a = b =
                // 0 is left out since it is the unknown itself. For a polynomial surface the
                // weight is 1 and its partials are 0, so the sum vanishes.
                for (int a = 0; a <= i; ++a)
                    for (int b = 0; b <= j; ++b)
                        if (a || b)
                            x -= binom(i, a) * binom(j, b) * A[a][b][r.dim] * S[i - a][j - b][k];
                S[i][j][k] = x / A[0][0][r.dim];
            }
        }
    return S;
}

// x to the nearest multiple of 2^-16: short binary fractions keep the exact reference cheap.
double refShort(double x) { return std::ldexp(std::round(std::ldexp(x, 16)), -16); }

// A random surface of the given degrees and knot shape, its knots, coordinates and weights short
// binary fractions.
enum class Shape { Clamped, Unclamped, DoubleKnots, Periodic };

// Draws from the caller's generator, so adding, removing or reordering a draw here changes the
// surfaces and parameters of the cases that follow. The sign of ratu selects the form: 0
// polynomial, 1 plain coordinates with weights, -1 coordinates already multiplied.
RefSurface refRandom(std::mt19937& rng, int mu, int mv, Shape shape, int ratu)
{
    std::uniform_real_distribution<double> coord(-2.0, 2.0), weight(0.5, 2.0), gap(0.3, 1.2);
    // Makes the n + 2m - 1 knots of a direction of degree m with n spans; the domain runs from k[m
    // - 1] to k[m - 1 + n]. Clamped with m = 3, n = 3 gives 0, 0, 0, x1, x2, x3, x3, x3.
    auto knots = [&](int m, int n) {
        std::vector<double> k;
        const int count = n + 2 * m - 1;
        double x = 0;
        if (shape == Shape::Clamped || shape == Shape::DoubleKnots) {
            for (int i = 0; i < m; ++i)
                k.push_back(0);
            for (int i = 1; i < n; ++i) {
                x += refShort(gap(rng));
                k.push_back(x);
                // The repeated knot uses up one of the places at the end, as the total is fixed: m
                // = 3, n = 3 gives 0, 0, 0, x1, x1, x2, x3, x3, whose domain ends at k[5] = x2.
                // Degree 1 keeps single knots.
                if (shape == Shape::DoubleKnots && i == n / 2 && m > 1)
                    k.push_back(x);
            }
            x += refShort(gap(rng));
            while (static_cast<int>(k.size()) < count)
                k.push_back(x);
        } else if (shape == Shape::Periodic) {
            // Whole-number knots shifted so the domain starts at 0: m = 3, n = 3 gives -2 to 5
            // with domain [0, 3]. Equal spacing makes the knots outside the domain repeat those
            // inside, as a period needs.
            for (int i = 0; i < count; ++i)
                k.push_back(i - (m - 1));
        } else {
            for (int i = 0; i < count; ++i) {
                k.push_back(x);
                x += refShort(gap(rng));
            }
        }
        return k;
    };
    RefSurface r;
    r.dim = 3;
    r.mu = mu;
    r.mv = mv;
    r.uKnots = knots(mu, 3);
    r.vKnots = knots(mv, 2);
    // Inverts the knot count: 8 knots of degree 3 give 8 - 6 + 1 = 3 spans.
    r.nu = static_cast<int>(r.uKnots.size()) - 2 * mu + 1;
    r.nv = static_cast<int>(r.vKnots.size()) - 2 * mv + 1;
    r.rational = ratu != 0;
    r.homogeneous = ratu < 0;
    const int cols = r.nu + mu, rows = r.nv + mv;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // The weight is drawn for polynomial surfaces too, though it is then not stored.
            const double w = refShort(weight(rng));
            // Coordinates and weights have at most 16 binary places and stay within 2 in size, so
            // the homogeneous product fits a double without rounding and both evaluators start
            // from the same numbers.
            for (int k = 0; k < 3; ++k)
                r.points.push_back(r.homogeneous ? refShort(coord(rng)) * w : refShort(coord(rng)));
            if (r.rational)
                r.points.push_back(w);
        }
    if (shape == Shape::Periodic) {
        // Periodic data in u: the last mu columns repeat the first ones.
        const int w = 3 + (r.rational ? 1 : 0);
        // Columns must be copied in rising order. With mu = 4 there are 7 columns and the offset
        // is 3, so column 6 reads column 3, which by then already holds column 0.
        for (int j = 0; j < rows; ++j)
            for (int i = cols - mu; i < cols; ++i)
                for (int k = 0; k < w; ++k)
                    r.points[(j * cols + i) * w + k] = r.points[(j * cols + i - (cols - mu)) * w + k];
    }
    return r;
}

// Builds the kernel surface from the same knots and points as the reference, with the same
// rational form in both directions. Callers pass formu 2 for surfaces that are periodic in u.
ag_surface* refBuild(const RefSurface& r, int formu)
{
    const int rat = r.rational ? (r.homogeneous ? -1 : 1) : 0;
    return agTestMakeSurface(r.dim, r.mu, r.mv, r.uKnots, r.vKnots, r.points, rat, rat, formu, 0);
}

// The largest coordinate error of a against the exact ref, relative to ref's largest coordinate
// (at least 1), itself exact until the answer is rounded.
double relErr(const double* a, const std::vector<Real>& ref, int dim)
{
    Real e = 0, m = 1;
    for (int k = 0; k < dim; ++k) {
        const Real error = abs(Real(a[k]) - ref[k]), size = abs(ref[k]);
        if (error > e)
            e = error;
        if (size > m)
            m = size;
    }
    return Real(e / m).get_d();
}

// One combination of degrees, knot shape and rational form; rat is 0, 1 or -1 as in refRandom.
struct EvalCase {
    int mu, mv;
    Shape shape;
    int rat;
};

// Runs 4 * 4 degree pairs, 4 knot shapes and 3 rational forms, 192 cases, comparing the point and
// its five partials up to second order with refEval.
TEST_F(agSurfaceAlgebraTest, EvaluationAgreesWithTheExactReferenceToSecondOrder)
{
    // The fixed seed makes a failure repeatable; the trace message names the case that failed.
    std::mt19937 rng(104);
    std::vector<EvalCase> cases;
    for (int mu = 1; mu <= 4; ++mu)
        for (int mv = 1; mv <= 4; ++mv)
            for (Shape shape : {Shape::Clamped, Shape::Unclamped, Shape::DoubleKnots, Shape::Periodic})
                for (int rat : {0, 1, -1})
                    cases.push_back({mu, mv, shape, rat});
    double worst = 0;
    for (const EvalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mu " << c.mu << " mv " << c.mv << " shape " << int(c.shape) << " rat "
                                        << c.rat);
        RefSurface r = refRandom(rng, c.mu, c.mv, c.shape, c.rat);
        ag_surface* s = keep(refBuild(r, c.shape == Shape::Periodic ? 2 : 0));
        ASSERT_NE(s, nullptr);
        const double u0 = *s->node0->u, u1 = *s->noden->u, v0 = *s->node0->v, v1 = *s->noden->v;
        std::uniform_real_distribution<double> fu(u0, u1), fv(v0, v1), pick(0, 1);
        // Indices of the knots inside the domain, both ends included: degree 3 with 3 spans gives
        // 2 to 5. Knots outside it would make ag_eval_srf answer other than 1.
        std::uniform_int_distribution<int> ku(c.mu - 1, c.mu - 1 + s->nu), kv(c.mv - 1, c.mv - 1 + s->nv);
        ag_spts2 pts;
        ag_spoint* g = ag_init_spts2(&pts);
        // With 192 cases this is 5 + 6 = 11 parameter pairs each; the 6 keeps a minimum however
        // long the case list grows.
        const int points = 1000 / static_cast<int>(cases.size()) + 6;
        for (int k = 0; k < points; ++k) {
            // A fifth of the parameters lie on knot lines.
            const double u = pick(rng) < 0.2 ? r.uKnots[ku(rng)] : refShort(fu(rng));
            const double v = pick(rng) < 0.2 ? r.vKnots[kv(rng)] : refShort(fv(rng));
            ASSERT_EQ(ag_eval_srf(u, v, 2, 2, s, g), 1);
            // Must follow ag_eval_srf, which leaves the cursor on the patch it used. The reference
            // then takes that same patch, which matters on a knot line: at degree 1, for instance,
            // the first partial jumps from one side to the other.
            const auto ref = refEval(r, u, v, *s->node->u, *s->node->v, 2);
            const double* got[6] = {pts.P, pts.Pu, pts.Pv, pts.Puu, pts.Puv, pts.Pvv};
            // Pairs the kernel's named partials with the (i, j) index of the reference, in the
            // order of got.
            const int order[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
            for (int q = 0; q < 6; ++q) {
                const double e = relErr(got[q], ref[order[q][0]][order[q][1]], 3);
                worst = std::max(worst, e);
                EXPECT_LE(e, 1e-12) << "partial " << q << " at " << u << ", " << v << " got " << got[q][0] << " "
                                    << got[q][1] << " " << got[q][2] << " ref "
                                    << ref[order[q][0]][order[q][1]][0].get_d() << " "
                                    << ref[order[q][0]][order[q][1]][1].get_d() << " "
                                    << ref[order[q][0]][order[q][1]][2].get_d();
            }
        }
        if (c.shape == Shape::Periodic) {
            // One period further gives the same point.
            double a[3], b[3];
            // The parameter lies at 0.7 of the domain and again one domain length on: for [0, 3],
            // at 2.1 and 5.1.
            ag_eval_srf_0(0.3 * u0 + 0.7 * u1, 0.5 * (v0 + v1), s, a);
            ag_eval_srf_0(0.3 * u0 + 0.7 * u1 + (u1 - u0), 0.5 * (v0 + v1), s, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-12);
        }
    }
    RecordProperty("worst", std::to_string(worst));
}

// The point and first partials must be bit for bit the same whichever kind of output the caller
// supplies, so the distances are compared with 0 and not with a tolerance.
TEST_F(agSurfaceAlgebraTest, PointGridsOfBothKindsAndPackedOrderReceiveThePartials)
{
    ag_surface* s = keep(agTestBicubicS1());
    double p[3], pu[3], pv[3];
    ASSERT_EQ(ag_eval_srf_1(0.7, 1.3, s, p, pu, pv), 1);
    ag_spt* grid = ag_bld_spt_n(2, 2, 3);
    ASSERT_NE(grid, nullptr);
    // In the 2 by 2 grid the point goes to the corner, the u partial to its unext neighbour and
    // the v partial to its vnext neighbour.
    EXPECT_EQ(ag_eval_srf(0.7, 1.3, 1, 1, s, grid), 1);
    EXPECT_EQ(ag_v_dist(grid->P, p, 3), 0.0);
    EXPECT_EQ(ag_v_dist(grid->unext->P, pu, 3), 0.0);
    EXPECT_EQ(ag_v_dist(grid->vnext->P, pv, 3), 0.0);
    // Outside the domain: the nearest patch, answer 0.
    EXPECT_EQ(ag_eval_srf(2.5, 1.0, 0, 0, s, grid), 0);
    ag_db_spt_blk(&grid, 3);
    // The cast chooses between the two overloads, since a bare nullptr would suit both output
    // types.
    EXPECT_EQ(ag_eval_srf(0.5, 0.5, 0, 0, nullptr, static_cast<ag_spoint*>(nullptr)), 0);
    // At the cursor without lookup.
    ag_find_snode(1.5, 0.5, s);
    ag_spts1 one;
    // ag_eval_spsp works on the patch the cursor is on, so the lookup just above is what makes it
    // the right one.
    ag_eval_spsp(1.5, 0.5, 1, 1, s, ag_init_spts1(&one));
    // The lambda's array is static so that the returned pointer stays valid while ag_v_dist reads
    // it.
    EXPECT_EQ(ag_v_dist(one.P, [&] { static double q[3]; ag_eval_srf_0(1.5, 0.5, s, q); return q; }(), 3), 0.0);
}

// At u = 1 the cursor is first set from 0.5 and then from 1.5, so the same parameter is evaluated
// by the patches on both sides of the knot. The knot is single and the degree 3, so the point and
// first partials must agree up to rounding.
TEST_F(agSurfaceAlgebraTest, KnotLineGivesTheSamePointFromEitherPatch)
{
    ag_surface* s = keep(agTestBicubicS1());
    for (double v : {0.3, 1.0, 1.7}) {
        ag_spts1 left, right;
        ag_find_snode(0.5, v, s);
        ag_eval_spsp(1.0, v, 1, 1, s, ag_init_spts1(&left));
        ag_find_snode(1.5, v, s);
        ag_eval_spsp(1.0, v, 1, 1, s, ag_init_spts1(&right));
        EXPECT_LE(ag_v_dist(left.P, right.P, 3), 1e-14);
        EXPECT_LE(ag_v_dist(left.Pu, right.Pu, 3), 1e-13);
        EXPECT_LE(ag_v_dist(left.Pv, right.Pv, 3), 1e-13);
    }
}

// A bi-quadratic cone-like cap whose vmin row collapses to the apex (polev 1).
ag_surface* poleSurface()
{
    // For j = 0 both the ring terms and z vanish, so the three points of the first row coincide at
    // the origin. The point j = 2, i = 1 is (2 + 0.4, 2, 1).
    const double ring[3][2] = {{1, 0}, {1, 1}, {0, 1}};
    const double z[3] = {0, 0.5, 1.0};
    std::vector<double> pts;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            pts.push_back(j * ring[i][0] + 0.1 * j * j * i);
            pts.push_back(j * ring[i][1]);
            pts.push_back(z[j]);
        }
    ag_surface* s = agTestMakeSurface(3, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, pts);
    if (s)
        s->polev = 1;
    return s;
}

// On the collapsed row Pu is zero, so Pu x Pv gives no direction. With the pole flag set, the
// normal is expected from Puv x Pv, the direction that Pu takes as v leaves the edge.
TEST_F(agSurfaceAlgebraTest, NormalOnACollapsedEdgeComesFromTheMixedPartial)
{
    ag_surface* s = keep(poleSurface());
    for (double u : {0.0, 0.3, 0.8, 1.0}) {
        double P[3], Pu[3], Pv[3], N[3], Nnear[3];
        ASSERT_EQ(ag_eval_srf_1_n(u, 0.0, s, P, Pu, Pv, N), 0) << u;
        EXPECT_LE(ag_v_len(Pu, 3), 1e-15);
        // Puv x Pv by hand.
        ag_spts2 pts;
        ag_eval_srf(u, 0.0, 2, 2, s, ag_init_spts2(&pts));
        double cross[3];
        ag_V_AxB(pts.Puv, pts.Pv, cross);
        ag_V_norm(cross, 3);
        EXPECT_LE(ag_v_dist(N, cross, 3), 1e-14);
        // A point just off the edge checks the orientation as well as the line: a normal of the
        // wrong sign would lie at distance 2, not within 1e-5.
        ASSERT_GE(ag_eval_srf_0_n(u, 1e-6, s, nullptr, Nnear), 0);
        EXPECT_LE(ag_v_dist(N, Nnear, 3), 1e-5) << u;
    }
    // Without the pole flag the product is zero: no normal.
    s->polev = 0;
    // Starts non-zero so the test can tell that the failing call itself sets N to zero along with
    // its answer of -1.
    double N[3] = {1, 1, 1};
    EXPECT_EQ(ag_eval_srf_0_n(0.5, 0.0, s, nullptr, N), -1);
    EXPECT_EQ(ag_v_len(N, 3), 0.0);
}

// Answers of -1 are expected for a null surface, a missing output for the normal, and a surface
// with two coordinates.
TEST_F(agSurfaceAlgebraTest, NormalRefusesWhatItCannotServe)
{
    ag_surface* s = keep(agTestBicubicS1());
    double N[3];
    EXPECT_EQ(ag_eval_srf_1_n(0.5, 0.5, nullptr, nullptr, nullptr, nullptr, N), -1);
    EXPECT_EQ(ag_eval_srf_1_n(0.5, 0.5, s, nullptr, nullptr, nullptr, nullptr), -1);
    ag_surface* flat = keep(agTestMakeSurface(2, 1, 1, {0, 1}, {0, 1}, {0, 0, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(ag_eval_srf_0_n(0.5, 0.5, flat, nullptr, N), -1);
    double P[3];
    EXPECT_EQ(ag_eval_srf_norm_mid(s, P, N), 0);
    double Q[3], M[3];
    // The middle of S1's domain [0, 2] x [0, 2] is (1, 1), so evaluating there directly must give
    // identical values.
    ag_eval_srf_0_n(1.0, 1.0, s, Q, M);
    EXPECT_EQ(ag_v_dist(P, Q, 3), 0.0);
    EXPECT_EQ(ag_v_dist(N, M, 3), 0.0);
    EXPECT_NEAR(ag_v_len(N, 3), 1.0, 1e-15);
}

// A tenth of the knot tolerance beyond the edge still counts as inside (answer 1), while ten
// tolerances beyond counts as outside (answer 0). The last call goes below both minima at once.
TEST_F(agSurfaceAlgebraTest, PlaneShortcutAcceptsTheKnotToleranceOutsideTheDomain)
{
    ag_surface* s = unitSquare();
    s->stype = AG_PLANE;
    ASSERT_EQ(ag_q_pln(s), 1);
    double P[3];
    EXPECT_EQ(ag_eval_srf_0(1.0 + 0.1 * AG_tol_knot, 0.5, s, P), 1);
    EXPECT_NEAR(P[0], 1.0, 1e-9);
    EXPECT_EQ(ag_eval_srf_0(1.0 + 10 * AG_tol_knot, 0.5, s, P), 0);
    EXPECT_EQ(ag_eval_srf_0(-0.1 * AG_tol_knot, -0.1 * AG_tol_knot, s, P), 1);
}

// The domain is [2, 4] x [1, 5], so (0.25, 0.75) maps to 2 + 0.25 * 2 = 2.5 and 1 + 0.75 * 4 = 4.
// The points play no part and are left at zero.
TEST_F(agSurfaceAlgebraTest, UnitSquareMapsBothWays)
{
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {2, 4}, {1, 5}, std::vector<double>(12, 0.0)));
    const double sr[2] = {0.25, 0.75};
    double uv[2], back[2];
    EXPECT_EQ(ag_uv01_to_uv(sr, s, uv), uv);
    EXPECT_DOUBLE_EQ(uv[0], 2.5);
    EXPECT_DOUBLE_EQ(uv[1], 4.0);
    EXPECT_EQ(ag_uv_to_uv01(back, s, uv), 0);
    EXPECT_DOUBLE_EQ(back[0], 0.25);
    EXPECT_DOUBLE_EQ(back[1], 0.75);
    *s->noden->v = *s->node0->v; // a v side of zero length
    // A side without length cannot be divided by: the answer becomes 1 and that coordinate 0.5,
    // while the other one is still converted.
    EXPECT_EQ(ag_uv_to_uv01(back, s, uv), 1);
    EXPECT_DOUBLE_EQ(back[0], 0.25);
    EXPECT_DOUBLE_EQ(back[1], 0.5);
}

// A bicubic by biquadratic Bezier patch on [2, 4] x [0, 1], optionally rational.
ag_surface* bezierPatch(int rat, int stype = 0)
{
    std::vector<double> pts;
    // The generator restarts at each call, so two calls with the same rat give identical patches.
    // Tests rely on this to convert one copy in place and keep the other for comparison. A
    // rational patch draws weights in between, so its coordinates differ from the polynomial
    // one's.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> c(-1, 1), w(0.5, 2);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            pts.push_back(i + 0.3 * c(rng));
            pts.push_back(j + 0.3 * c(rng));
            pts.push_back(c(rng));
            if (rat)
                pts.push_back(w(rng));
        }
    ag_surface* s = agTestMakeSurface(3, 3, 2, {2, 2, 2, 4, 4, 4}, {0, 0, 1, 1}, pts, rat, rat);
    if (s)
        s->stype = stype;
    return s;
}

// The tolerance grows with the size of the partial in b, so b must be the reference grid; lengths
// below 1 count as 1.
void expectGridsNear(const ag_spts2& a, const ag_spts2& b, double tol)
{
    const double* x[6] = {a.P, a.Pu, a.Pv, a.Puu, a.Puv, a.Pvv};
    const double* y[6] = {b.P, b.Pu, b.Pv, b.Puu, b.Puv, b.Pvv};
    for (int q = 0; q < 6; ++q)
        EXPECT_LE(ag_v_dist(x[q], y[q], 3), tol * std::max(1.0, ag_v_len(y[q], 3))) << "partial " << q;
}

// The conversion works in place, hence the second patch built from the same numbers. The power
// form keeps the domain, so both are evaluated at the same u and v, corners included.
TEST_F(agSurfaceAlgebraTest, PowerBasisPatchEvaluatesAsItsBezier)
{
    for (int rat : {0, 1}) {
        SCOPED_TRACE(rat);
        ag_surface* bez = keep(bezierPatch(rat));
        ag_surface* pow = keep(bezierPatch(rat));
        ag_srf_Bez_to_pow(pow);
        EXPECT_EQ(pow->stype, AG_POWER);
        for (double u : {2.0, 2.7, 4.0})
            for (double v : {0.0, 0.4, 1.0}) {
                ag_spts2 a, b;
                ag_eval_srf(u, v, 2, 2, bez, ag_init_spts2(&a));
                ag_eval_bipow(u, v, 2, 2, pow, ag_init_spts2(&b));
                expectGridsNear(b, a, 1e-12);
            }
    }
}

TEST_F(agSurfaceAlgebraTest, Power01PatchGivesUnitSquareDerivatives)
{
    ag_surface* bez = keep(bezierPatch(0));
    ag_surface* pow = keep(bezierPatch(0, AG_BEZIER01));
    ag_srf_Bez_to_pow(pow);
    EXPECT_EQ(pow->stype, AG_POWER01);
    ag_spts2 a, b;
    ag_eval_srf(3.0, 0.5, 2, 2, bez, ag_init_spts2(&a));
    ag_eval_bipow(0.5, 0.5, 2, 2, pow, ag_init_spts2(&b));
    // d/ds = 2 d/du on [2, 4].
    ag_V_aA(2.0, a.Pu, a.Pu, 3);
    // Two u derivatives bring the factor 2 twice, the mixed partial once. Pv and Pvv need none, as
    // the v side has length 1.
    ag_V_aA(4.0, a.Puu, a.Puu, 3);
    ag_V_aA(2.0, a.Puv, a.Puv, 3);
    expectGridsNear(b, a, 1e-12);
}

// ---- Conversions ----

TEST_F(agSurfaceAlgebraTest, EveryPatchOfS1ReproducesIt)
{
    ag_surface* s = keep(agTestBicubicS1());
    for (int pu = 0; pu < 2; ++pu)
        for (int pv = 0; pv < 2; ++pv) {
            // Extraction takes the patch under the cursor, so each one is first located by a point
            // in its middle.
            ASSERT_EQ(ag_find_snode(pu + 0.5, pv + 0.5, s), 1);
            int err = -1;
            ag_surface* patch = keep(ag_srf_sp_to_Bez(s, nullptr, &err));
            ASSERT_NE(patch, nullptr);
            EXPECT_EQ(err, 0);
            EXPECT_EQ(ag_q_biBez(patch), 1);
            // The patch keeps its place in the parameter domain, which lets the loop below
            // evaluate both surfaces at the same (u, v).
            EXPECT_EQ(*patch->node0->u, pu);
            EXPECT_EQ(*patch->noden->v, pv + 1);
            // k runs through a 10 by 10 lattice with the patch edges included: k = 37 gives u = pu
            // + 7/9 and v = pv + 3/9.
            for (int k = 0; k < 100; ++k) {
                const double u = pu + (k % 10) / 9.0, v = pv + (k / 10) / 9.0;
                double a[3], b[3];
                ag_eval_srf_0(u, v, s, a);
                ag_eval_srf_0(u, v, patch, b);
                EXPECT_LE(ag_v_dist(a, b, 3), 1e-13) << u << ", " << v;
            }
        }
}

TEST_F(agSurfaceAlgebraTest, PatchesOfRationalSurfacesKeepTheirForm)
{
    std::mt19937 rng(11);
    for (int rat : {1, -1}) {
        SCOPED_TRACE(rat);
        RefSurface r = refRandom(rng, 3, 2, Shape::Unclamped, rat);
        ag_surface* s = keep(refBuild(r, 0));
        // A patch inside, into a destination from the patch store.
        ag_find_snode(0.5 * (*s->node0->u + *s->noden->u), *s->node0->v, s);
        // A destination from the patch store goes back with ag_ret_bi_Bez at the end of the loop
        // and is not handed to keep. Its degrees and rational form match the source; a destination
        // that does not fit is refused with error 3.
        ag_surface* dest = ag_get_bi_Bez(3, 2, rat, rat, 3);
        ASSERT_NE(dest, nullptr);
        int err = -1;
        ASSERT_EQ(ag_srf_sp_to_Bez(s, dest, &err), dest);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(dest->ratu, rat);
        EXPECT_EQ(dest->ratv, rat);
        const double u0 = *dest->node0->u, u1 = *dest->noden->u, v0 = *dest->node0->v, v1 = *dest->noden->v;
        for (int k = 0; k < 25; ++k) {
            const double u = u0 + (u1 - u0) * (k % 5) / 4.0, v = v0 + (v1 - v0) * (k / 5) / 4.0;
            double a[3], b[3];
            ag_eval_srf_0(u, v, s, a);
            ag_eval_srf_0(u, v, dest, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-12);
        }
        ag_ret_bi_Bez(&dest);
    }
}

// Tells the refusals apart by err: -1 for no surface, 0 for an empty patch, 3 for an unsuitable
// destination.
TEST_F(agSurfaceAlgebraTest, PatchExtractionRefusals)
{
    ag_surface* s = keep(agTestBicubicS1());
    int err = -1;
    EXPECT_EQ(ag_srf_sp_to_Bez(nullptr, nullptr, &err), nullptr);
    EXPECT_EQ(err, -1);
    // The cursor on a node whose right neighbour shares its knot: a patch of no length.
    s->node = s->node0->uprev;
    EXPECT_EQ(ag_srf_sp_to_Bez(s, nullptr, &err), nullptr);
    // A null answer with err 0 means there is nothing to extract, so callers have to look at the
    // pointer and not just at err.
    EXPECT_EQ(err, 0);
    // The cursor goes back to a real patch so that the next refusal is due to the destination and
    // not to an empty span.
    s->node = s->node0;
    ag_surface* wrong = keep(ag_bld_srf_Bez(3, 0, 2, 3, 0, 0, 0, 0));
    EXPECT_EQ(ag_srf_sp_to_Bez(s, wrong, &err), nullptr);
    EXPECT_EQ(err, 3);
}

TEST_F(agSurfaceAlgebraTest, PolesOfPatchesFollowTheirPlace)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The pole flags are bits: 1 for the minimum end, 2 for the maximum end, 3 for both. A patch
    // keeps just the bits of the ends it touches, so in u the first patch gets 1 and the second 2,
    // and in v they get 0 and 2.
    s->poleu = 3;
    s->polev = 2;
    const int expectU[2] = {1, 2}, expectV[2] = {0, 2};
    for (int pu = 0; pu < 2; ++pu)
        for (int pv = 0; pv < 2; ++pv) {
            ag_find_snode(pu + 0.5, pv + 0.5, s);
            int err = 0;
            ag_surface* patch = keep(ag_srf_sp_to_Bez(s, nullptr, &err));
            ASSERT_NE(patch, nullptr);
            EXPECT_EQ(patch->poleu, expectU[pu]);
            EXPECT_EQ(patch->polev, expectV[pv]);
        }
}

TEST_F(agSurfaceAlgebraTest, BezierToPowerAndBackReturnsThePoints)
{
    for (int rat : {0, 1, -1}) {
        // The cast gives both list elements the type int, without which the loop's element type
        // could not be deduced.
        for (int stype : {0, int(AG_BEZIER01)}) {
            SCOPED_TRACE(testing::Message() << rat << " " << stype);
            ag_surface* a = keep(bezierPatch(rat, stype));
            ag_surface* b = keep(bezierPatch(rat, stype));
            // Both conversions return the surface they changed, so they can be chained. The way
            // back ends at AG_BEZIER even when the patch started as AG_BEZIER01.
            ag_srf_pow_to_Bez(ag_srf_Bez_to_pow(b));
            EXPECT_EQ(b->stype, AG_BEZIER);
            const int len = ag_srf_point_len(a);
            for (int j = 0; j <= 2; ++j)
                for (int i = 0; i <= 3; ++i)
                    EXPECT_LE(ag_v_dist(ag_srf_step(a->node0, i, j)->Pw, ag_srf_step(b->node0, i, j)->Pw, len), 1e-13);
        }
    }
    EXPECT_EQ(ag_srf_Bez_to_pow(nullptr), nullptr);
    EXPECT_EQ(ag_srf_pow_to_Bez(nullptr), nullptr);
}

// A boundary at fixed u runs along v, so it has degree 2 on [0, 1]; one at fixed v has degree 3 on
// [2, 4]. Side 0 is the minimum and side 1 the maximum, and the curves go back through ag_Bez_ret.
TEST_F(agSurfaceAlgebraTest, BoundaryBeziersOfAPatch)
{
    ag_surface* p = keep(bezierPatch(1));
    for (int side : {0, 1}) {
        ag_spline* c = ag_bs_Bez_ukn(side, p, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m, 2);
        EXPECT_EQ(*c->node0->t, 0.0);
        EXPECT_EQ(*c->noden->t, 1.0);
        ag_spline* d = ag_bs_Bez_vkn(side, p, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->m, 3);
        EXPECT_EQ(*d->node0->t, 2.0);
        for (double t : {0.0, 0.3, 1.0}) {
            double a[3], b[3];
            ag_eval_bs_0(t, c, a);
            ag_eval_srf_0(side ? 4.0 : 2.0, t, p, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-13);
            ag_eval_bs_0(2 + 2 * t, d, a);
            ag_eval_srf_0(2 + 2 * t, side ? 1.0 : 0.0, p, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-13);
        }
        ag_Bez_ret(&c);
        ag_Bez_ret(&d);
    }
}

// ---- Iso-curves and edges ----

TEST_F(agSurfaceAlgebraTest, IsoCurveAtAFullMultiplicityKnotIsAGridRow)
{
    // S1's ends, and a surface with a triple interior u knot.
    ag_surface* s = keep(agTestBicubicS1());
    // S1 has 2 spans of degree 3 in u, hence 5 columns, and u = 2 is the last one, index 4. The
    // values are compared without tolerance because the curve's points must be the net's own.
    ag_spline* c = ag_bs_srf_u(2.0, s, nullptr);
    ASSERT_NE(c, nullptr);
    ag_cnode* q = c->node0;
    for (ag_snode* p = ag_srf_step(s->node0, 4, 0); p; p = p->vnext, q = q->next)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(q->Pw[k], p->Pw[k]);
    ag_db_bs(&c);
    std::vector<double> pts;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 7; ++i) {
            pts.push_back(i);
            pts.push_back(j);
            pts.push_back(std::sin(i + 2.0 * j));
        }
    ag_surface* t = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 1, 1, 1}, pts));
    ASSERT_NE(t, nullptr);
    // Knot 1 has multiplicity 3, equal to the degree, so the surface passes through the column at
    // index 3 of the 7, and the iso-curve inside the domain must equal that column.
    c = ag_bs_srf_u(1.0, t, nullptr);
    ASSERT_NE(c, nullptr);
    q = c->node0;
    for (ag_snode* p = ag_srf_step(t->node0, 3, 0); p; p = p->vnext, q = q->next)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(q->Pw[k], p->Pw[k]);
    ag_db_bs(&c);
}

TEST_F(agSurfaceAlgebraTest, PowerIsoCurvesMatchTheSurface)
{
    for (int rat : {0, 1}) {
        ag_surface* bez = keep(bezierPatch(rat));
        ag_surface* pow = keep(bezierPatch(rat));
        ag_srf_Bez_to_pow(pow);
        // Fixing u = 2.5 leaves a curve over v in [0, 1], fixing v = 0.25 one over u in [2, 4].
        // Each keeps the range of its free parameter, so cv is evaluated at 2 + 2t.
        ag_spline* cu = ag_bs_pow_u(2.5, pow, nullptr);
        ag_spline* cv = ag_bs_pow_v(0.25, pow, nullptr);
        ASSERT_NE(cu, nullptr);
        ASSERT_NE(cv, nullptr);
        EXPECT_EQ(cu->ctype, AG_POWER);
        EXPECT_EQ(*cu->node0->t, 0.0);
        EXPECT_EQ(*cu->noden->t, 1.0);
        EXPECT_EQ(*cv->node0->t, 2.0);
        for (double t : {0.0, 0.6, 1.0}) {
            double a[3], b[3];
            // The evaluator writes through the pointer in the point, so the result lands in a.
            ag_cpoint point{nullptr, nullptr, a};
            ag_eval_pow(t, 0, cu, &point);
            ag_eval_srf_0(2.5, t, bez, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-12) << rat << " " << t;
            ag_eval_pow(2 + 2 * t, 0, cv, &point);
            ag_eval_srf_0(2 + 2 * t, 0.25, bez, b);
            EXPECT_LE(ag_v_dist(a, b, 3), 1e-12) << rat << " " << t;
        }
        ag_Bez_ret(&cu);
        ag_Bez_ret(&cv);
    }
}

// Edges 0 to 3 go round the domain: along vmin, up umax, back along vmax, down umin. Each starts
// where the one before ended, and an edge number of 4 is refused.
TEST_F(agSurfaceAlgebraTest, ParameterSpaceEdgesRunCounterClockwise)
{
    ag_surface* s = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 2}, std::vector<double>(12, 0.0)));
    const double from[4][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
    const double to[4][2] = {{1, 0}, {1, 2}, {0, 2}, {0, 0}};
    for (int e = 0; e < 4; ++e) {
        ag_curve* c = ag_crv_srf_uv_e(s, e);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->dim, 2);
        ag_spline* bs = c->bs0;
        EXPECT_EQ(bs->ctype, AG_LINE);
        // A curve of one spline links that spline to itself.
        EXPECT_EQ(bs->next, bs);
        EXPECT_EQ(*bs->node0->t, (e % 2) ? 0.0 : 0.0);
        EXPECT_EQ(*bs->noden->t, (e % 2) ? 2.0 : 1.0);
        EXPECT_EQ(bs->node0->Pw[0], from[e][0]);
        EXPECT_EQ(bs->node0->Pw[1], from[e][1]);
        EXPECT_EQ(bs->noden->Pw[0], to[e][0]);
        EXPECT_EQ(bs->noden->Pw[1], to[e][1]);
        ASSERT_TRUE(ag_q_box_valid(bs->box));
        // Edges 2 and 3 run towards smaller parameters, so the box corners have to come from the
        // smaller and larger end and not from the first and last.
        EXPECT_EQ(bs->box->min[0], std::min(from[e][0], to[e][0]));
        EXPECT_EQ(bs->box->max[1], std::max(from[e][1], to[e][1]));
        ag_db_crv(&c);
    }
    EXPECT_EQ(ag_bs_srf_uv_e(s, 4), nullptr);
}

// Edge curves in space keep the parameter range of the side they follow, but edges 2 and 3 are
// traversed backwards, so their parameter must be mirrored before the surface is evaluated.
TEST_F(agSurfaceAlgebraTest, SpaceEdgesFollowTheBoundary)
{
    std::mt19937 rng(3);
    // Clamped (rows taken directly) and unclamped (iso-curves), polynomial and rational, on
    // [0, 1] x [0, 2]-like domains.
    for (Shape shape : {Shape::Clamped, Shape::Unclamped})
        for (int rat : {0, 1, -1}) {
            SCOPED_TRACE(testing::Message() << int(shape) << " " << rat);
            RefSurface r = refRandom(rng, 3, 2, shape, rat);
            ag_surface* s = keep(refBuild(r, 0));
            const double u0 = *s->node0->u, u1 = *s->noden->u, v0 = *s->node0->v, v1 = *s->noden->v;
            for (int e = 0; e < 4; ++e) {
                ag_curve* c = ag_crv_srf_e(s, e);
                ASSERT_NE(c, nullptr) << e;
                ag_spline* bs = c->bs0;
                const bool alongU = e % 2 == 0;
                EXPECT_NEAR(*bs->node0->t, alongU ? u0 : v0, 1e-12);
                EXPECT_NEAR(*bs->noden->t, alongU ? u1 : v1, 1e-12);
                EXPECT_TRUE(ag_q_bs_mek(bs));
                for (int k = 0; k <= 8; ++k) {
                    const double f = k / 8.0;
                    const double t = alongU ? u0 + f * (u1 - u0) : v0 + f * (v1 - v0);
                    double a[3], b[3];
                    ag_eval_bs_0(t, bs, a);
                    double u = 0, v = 0;
                    // On edge 2 the curve at t lies at u = u0 + u1 - t: on [0, 1], t = 0.25 is the
                    // point at u = 0.75. Edge 3 does the same in v.
                    switch (e) {
                    case 0: u = t, v = v0; break;
                    case 1: u = u1, v = t; break;
                    case 2: u = u0 + u1 - t, v = v1; break;
                    default: u = u0, v = v0 + v1 - t; break;
                    }
                    ag_eval_srf_0(u, v, s, b);
                    EXPECT_LE(ag_v_dist(a, b, 3), 1e-12) << e << " " << t;
                }
                ag_db_crv(&c);
            }
        }
    // A collapsed edge has no curve.
    ag_surface* cap = keep(poleSurface());
    // The cap's vmin row is its pole, which is edge 0. Edge 2 at vmax has length and still yields
    // a curve.
    EXPECT_EQ(ag_bs_srf_e(cap, 0), nullptr);
    ag_spline* top = ag_bs_srf_e(cap, 2);
    EXPECT_NE(top, nullptr);
    ag_db_bs(&top);
}

TEST_F(agSurfaceAlgebraTest, QuadraticEdgeOfARecognisedCylinderIsACircle)
{
    // A quarter cylinder of radius 1 and height 2: rational quadratic arcs in u, straight in v.
    const double h = std::sqrt(0.5);
    // The middle weight is the cosine of half the arc's 90 degrees. At u = 0.5 both x and y are (1
    // + 2h) / (2 + 2h) = 0.7071, which lies on the unit circle.
    const double arc[3][3] = {{1, 0, 1}, {1, 1, h}, {0, 1, 1}};
    std::vector<double> pts;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            pts.push_back(arc[i][0]);
            pts.push_back(arc[i][1]);
            pts.push_back(2.0 * j);
            pts.push_back(arc[i][2]);
        }
    ag_surface* cyl = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1}, {0, 1}, pts, 1, 0));
    cyl->stype = AG_CYLINDER;
    ag_spline* e = ag_bs_srf_e(cyl, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ctype, AG_CIRCLE);
    ag_db_bs(&e);
    e = ag_bs_srf_e(cyl, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ctype, AG_LINE);
    ag_db_bs(&e);
    // Declared a cylinder but bent off it, the arcs' weights decide (1, h, 1: an ellipse).
    pts[4 * 4 + 2] = 2.5;
    // Only the middle point of the upper row moved, from z = 2 to 2.5. Edge 0 lies in the
    // unchanged lower row, so its new type shows that the whole surface is checked before a circle
    // is reported.
    ag_surface* bent = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1}, {0, 1}, pts, 1, 0));
    bent->stype = AG_CYLINDER;
    e = ag_bs_srf_e(bent, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ctype, AG_ELLIPSE);
    ag_db_bs(&e);
}

TEST_F(agSurfaceAlgebraTest, FlatRowsEvaluateByDeBoor)
{
    ag_surface* s = keep(agTestBicubicS1());
    // The row of node0 along u holds the control points of the iso-curve at v = 0.
    double coef[4 * 4];
    // Column 1 is the first of the four control points (1 to 4) acting on the span [1, 2]. They
    // are laid out four slots apart, the fourth being the place for a weight.
    EXPECT_EQ(ag_ld_uv_coef(3, ag_srf_step(s->node0, 1, 0), 1, 0, 1, coef, 3), 4);
    // The span [1, 2] of the u knots 0,0,0,1,2,2,2: knots t[-2..3] around the span start.
    const double knots[6] = {0, 0, 1, 2, 2, 2};
    double P[4], Q[3];
    // The pointer is set to the span's starting knot, and the evaluator reaches back from there,
    // so the array must hold the earlier knots as well. At v = 0 the clamped surface follows its
    // first row, so both results must agree.
    ag_eval_sp_ary(1.4, 0, knots + 2, coef, 3, 0, P, 3);
    ag_eval_srf_0(1.4, 0.0, s, Q);
    EXPECT_LE(ag_v_dist(P, Q, 3), 1e-14);
    double back[4 * 4];
    // With the third argument 0 the points come out in reverse: the first slot of back is the
    // fourth point of coef, at 3 * 4 = 12.
    EXPECT_EQ(ag_ld_uv_coef(3, ag_srf_step(s->node0, 1, 0), 0, 0, 1, back, 3), -1);
    EXPECT_EQ(back[0], coef[12]);
    // Rational slots: coordinates times the weight.
    ag_surface* r = keep(bezierPatch(1));
    ag_ld_uv_coef(3, r->node0, 1, 1, 1, coef, 3);
    EXPECT_EQ(coef[0], r->node0->Pw[0] * r->node0->Pw[3]);
    EXPECT_EQ(coef[3], r->node0->Pw[3]);
    const double bk[6] = {2, 2, 2, 4, 4, 4};
    // The coefficients were loaded already multiplied by their weights, so the rational flag is
    // passed here to have the result divided again.
    ag_eval_sp_ary(3.0, 0, bk + 2, coef, 3, 1, P, 3);
    ag_eval_srf_0(3.0, 0.0, r, Q);
    EXPECT_LE(ag_v_dist(P, Q, 3), 1e-14);
}

// ---- Queries and setters ----

TEST_F(agSurfaceAlgebraTest, SpanCountsSkipEmptySpans)
{
    // The u knots 0, 0, 1, 1, 2, 2 of degree 2 give 6 - 4 + 1 = 3 spans, [0, 1], [1, 1] and [1,
    // 2]. nu counts the empty middle one, the query does not.
    ag_surface* t = keep(agTestMakeSurface(3, 2, 1, {0, 0, 1, 1, 2, 2}, {0, 1, 2}, std::vector<double>(3 * 5 * 3, 0.0)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nu, 3);
    EXPECT_EQ(ag_n_spu_in_srf(t), 2);
    EXPECT_EQ(ag_n_spv_in_srf(t), 2);
    EXPECT_EQ(ag_n_spu_in_srf(nullptr), 0);
}

TEST_F(agSurfaceAlgebraTest, PlanarityAndParallelograms)
{
    ag_surface* flat = keep(agTestWavyBicubic(2));
    // Puts each control point on the plane z = 0.5x - 0.25y + 1, which makes the surface itself
    // lie in it. Nodes without a point are passed over. The unit normal's z is 1 / sqrt(1.3125) =
    // 0.873, of either sign.
    for (ag_snode* row = ag_srf_corner(flat); row; row = row->vnext)
        for (ag_snode* p = row; p; p = p->unext)
            if (p->Pw)
                p->Pw[2] = 0.5 * p->Pw[0] - 0.25 * p->Pw[1] + 1.0;
    double P[3], N[3];
    EXPECT_EQ(ag_q_srf_plnr(flat, 1e-9, P, N), 1);
    EXPECT_NEAR(std::abs(N[2]), 1.0 / std::sqrt(1 + 0.25 + 0.0625), 1e-12);
    EXPECT_EQ(ag_q_srf_on_pln(flat, 1e-9, P, N), 1);
    // One point leaves the plane by 1e-3, which lies between the two tolerances used next: too far
    // for 1e-6, close enough for 1e-2.
    ag_srf_step(flat->node0, 2, 2)->Pw[2] += 1e-3;
    EXPECT_EQ(ag_q_srf_plnr(flat, 1e-6, P, N), 0);
    EXPECT_EQ(ag_q_srf_on_pln(flat, 1e-2, P, N), 1);

    ag_surface* square = unitSquare();
    EXPECT_EQ(ag_q_pln_prll(square), 1);
    EXPECT_EQ(ag_set_stype(square), AG_PLANE);
    // Flat, but the lower side has length 2 and the upper 1, so it is a plane quadrilateral and
    // not a parallelogram.
    ag_surface* trap = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(ag_q_pln_prll(trap), 0);
    EXPECT_EQ(ag_set_stype(trap), AG_PLNQUAD);
    // The fourth corner is lifted to z = 1, so the four corners share no plane and no special type
    // applies.
    ag_surface* twisted = keep(agTestMakeSurface(3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(ag_set_stype(twisted), 0);
}

TEST_F(agSurfaceAlgebraTest, FormsComeFromCornersAndBoundaryCurves)
{
    // A tube: the first and last rows along v coincide (closed in v), the u ends differ.
    std::vector<double> pts;
    const double ring[5][2] = {{1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, 0}};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) {
            pts.push_back(ring[j][0] * (1 + 0.1 * i));
            pts.push_back(ring[j][1] * (1 + 0.1 * i));
            pts.push_back(i);
        }
    ag_surface* s = keep(agTestMakeSurface(3, 3, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 2, 2, 2}, pts));
    // A value that is no valid result, so the checks show that both forms were really written.
    s->formu = s->formv = -2;
    EXPECT_EQ(ag_set_formuv(s), 0);
    EXPECT_EQ(s->formv, 1);
    EXPECT_EQ(s->formu, 0);
    // A direction already marked periodic keeps its 2; finding it closed does not lower it to 1.
    s->formv = 2;
    ag_set_formuv(s);
    EXPECT_EQ(s->formv, 2);
    ag_surface* square = unitSquare();
    ag_set_formuv(square);
    EXPECT_EQ(square->stype, AG_PLANE);
}

// The box encloses the control points acting on the patch, not the surface piece alone. For the
// patch [1, 2] x [0, 1] these are columns 1 to 4 and rows 0 to 3, which gives x from 1 to 4 and y
// from 0 to 3.
TEST_F(agSurfaceAlgebraTest, PatchBoxHoldsThePatchNet)
{
    ag_surface* s = keep(agTestBicubicS1());
    ag_find_snode(1.5, 0.5, s);
    ag_mmbox* box = ag_box_spsp(s, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->min[0], 1.0);
    EXPECT_EQ(box->max[0], 4.0);
    EXPECT_EQ(box->min[1], 0.0);
    EXPECT_EQ(box->max[1], 3.0);
    // A box passed in is filled and returned, so there is still just one to free.
    EXPECT_EQ(ag_box_spsp(s, box), box);
    ag_db_mmbox(&box, 3);
}

TEST_F(agSurfaceAlgebraTest, SurfaceDataRecordOfAFlatPatch)
{
    ag_surface* s = unitSquare();
    double uv[2], P[3], Pu[3], Pv[3], N[3];
    ag_spoint g[3];
    ag_set_sp1(&g[0], &g[1], &g[2], nullptr, nullptr, nullptr);
    ag_srfdata d;
    int aux = 0;
    // The record and its points refer to the caller's arrays and copy nothing, so these must
    // outlive d. ag_srfd_init_pl later writes the point, partials and normal through them.
    EXPECT_EQ(ag_set_srfdat(s, uv, P, Pu, Pv, N, g, &aux, &d), &d);
    EXPECT_EQ(g[1].P, Pu);
    EXPECT_EQ(d.aux, &aux);
    EXPECT_EQ(ag_srfd_init_pl(&d), 1);
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    EXPECT_EQ(ag_v_dist(Pu, ex, 3), 0.0);
    EXPECT_EQ(ag_v_dist(Pv, ey, 3), 0.0);
    EXPECT_EQ(ag_v_dist(N, ez, 3), 0.0);
    *s->noden->v = *s->node0->v;
    // With the v side shrunk to nothing there is no v partial to form, and the set-up reports 0.
    EXPECT_EQ(ag_srfd_init_pl(&d), 0);
}

} // namespace

// ---- Surfaces carrying pre-computed patch data ----

namespace {

class agSurfaceAlgebraPrcTest : public agSrfPrcFixture {};

// Compares with the exact cone, and the supplier's counter confirms that the evaluation went
// through the record and not just through the control net.
TEST_F(agSurfaceAlgebraPrcTest, EvaluationAndNormalsComeFromTheRecord)
{
    ag_surface* s = wholeCone();
    double P[3], N[3], exact[3];
    ASSERT_GE(ag_eval_srf_0_n(1.0, 0.5, s, P, N), 0);
    cone(1.0, 0.5, exact);
    EXPECT_LE(ag_v_dist(P, exact, 3), 1e-15);
    // The cone's normal (v cos u, v sin u, v) / |.| up to orientation.
    const double n[3] = {std::cos(1.0) / std::sqrt(2.0), std::sin(1.0) / std::sqrt(2.0), 1.0 / std::sqrt(2.0)};
    EXPECT_NEAR(std::abs(ag_v_dot(N, n, 3)), 1.0, 1e-14);
    EXPECT_GT(agSrfPrcCounters().evaluations, 0);
}

TEST_F(agSurfaceAlgebraPrcTest, Power01PatchWithARecordGivesUnitSquareDerivatives)
{
    // One patch over [2, 4] x [0, 1]: the record's partials at (3, 0.5), d/ds = 2 d/du.
    ag_surface* s = coneNet(3, 1, 1, 1, 2.0, 4.0, 0.0, 1.0);
    attachCone(s);
    // Only the type is changed, the net is not converted: the values are expected from the record,
    // whose partials refer to [2, 4] and must be rescaled to the unit square.
    s->stype = AG_POWER01;
    ag_spts1 p;
    ag_eval_bipow(0.5, 0.5, 1, 1, s, ag_init_spts1(&p));
    double P[3], Pu[3], Pv[3];
    agSrfPrcConePartial(3.0, 0.5, 0, 0, P);
    agSrfPrcConePartial(3.0, 0.5, 1, 0, Pu);
    agSrfPrcConePartial(3.0, 0.5, 0, 1, Pv);
    ag_V_aA(2.0, Pu, Pu, 3);
    EXPECT_LE(ag_v_dist(p.P, P, 3), 1e-15);
    EXPECT_LE(ag_v_dist(p.Pu, Pu, 3), 1e-15);
    EXPECT_LE(ag_v_dist(p.Pv, Pv, 3), 1e-15);
}

// A patch taken from a surface with a record must carry the record too, so that it evaluates to
// the exact cone. When copying the record fails, no patch may be returned.
TEST_F(agSurfaceAlgebraPrcTest, PatchesShareTheRecordOrFailWithError2)
{
    ag_surface* s = wholeCone();
    ag_find_snode(2.0, 0.5, s);
    int err = -1;
    ag_surface* patch = keep(ag_srf_sp_to_Bez(s, nullptr, &err));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ag_q_srf_prc(patch), 1);
    double P[3], exact[3];
    ag_eval_srf_0(2.0, 0.5, patch, P);
    cone(2.0, 0.5, exact);
    EXPECT_LE(ag_v_dist(P, exact, 3), 1e-15);
    // A supplier whose copy fails: error 2, no patch, nothing left behind.
    ag_surface* t = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ag_srf_prc_ops ops{};
    // Any non-zero answer from the copy means failure. The caller sees error 2 and not the
    // supplier's own 7.
    ops.copy = [](ag_surface*, ag_surface*, int) { return 7; };
    attachCone(t, ops);
    ag_find_snode(2.0, 0.5, t);
    EXPECT_EQ(ag_srf_sp_to_Bez(t, nullptr, &err), nullptr);
    EXPECT_EQ(err, 2);
}

TEST_F(agSurfaceAlgebraPrcTest, PatchBoxAndIsoCurvesComeFromTheRecord)
{
    ag_surface* s = coneNet(3, 1, 4, 1, 0.0, 2.0 * M_PI, 0.0, 1.0);
    ag_srf_prc_ops ops{};
    // The mode is worked into the box so the test can see which one was asked for: a maximum of 11
    // means the patch box was requested with mode 1.
    ops.box = [](ag_surface*, int mode, ag_mmbox* box) {
        for (int k = 0; k < 3; ++k) {
            box->min[k] = -10.0 - mode;
            box->max[k] = 10.0 + mode;
        }
        return 0;
    };
    attachCone(s, ops);
    ag_mmbox* box = ag_box_spsp(s, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[0], 11.0);
    ag_db_mmbox(&box, 3);
    // A boundary of a patch along v at its last u: the record's iso-curve there.
    ag_find_snode(2.0, 0.5, s);
    int err = 0;
    ag_surface* patch = keep(ag_srf_sp_to_Bez(s, nullptr, &err));
    ASSERT_NE(patch, nullptr);
    // Side 1 is the patch's last u. The curve keeps v as its parameter, so its value at 0.25 is
    // the cone at (u1, 0.25).
    ag_spline* edge = ag_bs_Bez_ukn(1, patch, nullptr);
    ASSERT_NE(edge, nullptr);
    double P[3], exact[3];
    const double u1 = *patch->noden->u;
    ag_eval_bs_0(0.25, edge, P);
    cone(u1, 0.25, exact);
    EXPECT_LE(ag_v_dist(P, exact, 3), 1e-14);
    ag_db_bs(&edge);
}

} // namespace
