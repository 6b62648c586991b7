#include "Intersection/agCurveCurve.h"

#include "Intersection/agCurveRecords.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agKnots.h"
#include "agSplineEval.h"
#include "agCurveIntersectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A clamped uniform cubic B-spline over [0, n] in long double (de Boor), for the reference.
struct ccxRefCurve {
    std::vector<long double> x, y; // n + 3 control points
    int n = 0;
    void eval(long double t, long double* p, long double* d) const
    {
        int span = std::clamp(static_cast<int>(std::floor(t)), 0, n - 1);
        auto knot = [this](int i) -> long double { return std::clamp(i - 3, 0, n); }; // full knot vector
        // Points P[span .. span + 3], knots knot(span + 1 .. span + 6).
        long double X[4], Y[4];
        for (int j = 0; j < 4; ++j) {
            X[j] = x[span + j];
            Y[j] = y[span + j];
        }
        // Derivative from the hodograph: Q_j = 3 (P_{j+1} - P_j) / (k_{j+4} - k_{j+1}).
        long double DX[3], DY[3];
        for (int j = 0; j < 3; ++j) {
            const long double h = knot(span + j + 4) - knot(span + j + 1);
            DX[j] = 3 * (X[j + 1] - X[j]) / h;
            DY[j] = 3 * (Y[j + 1] - Y[j]) / h;
        }
        for (int r = 1; r <= 3; ++r)
            for (int j = 3; j >= r; --j) {
                const long double k0 = knot(span + j), k1 = knot(span + j + 4 - r);
                const long double a = (t - k0) / (k1 - k0);
                X[j] = (1 - a) * X[j - 1] + a * X[j];
                Y[j] = (1 - a) * Y[j - 1] + a * Y[j];
            }
        for (int r = 1; r <= 2; ++r)
            for (int j = 2; j >= r; --j) {
                const long double k0 = knot(span + j + 1), k1 = knot(span + j + 4 - r);
                const long double a = (t - k0) / (k1 - k0);
                DX[j] = (1 - a) * DX[j - 1] + a * DX[j];
                DY[j] = (1 - a) * DY[j - 1] + a * DY[j];
            }
        p[0] = X[3];
        p[1] = Y[3];
        d[0] = DX[2];
        d[1] = DY[2];
    }
};

class agCurveCurveTest : public agCurveIntersectFixture {
protected:
    // The graph of the cubic polynomial f over [0, 4] with parameter x: one Bezier, then (refined)
    // the interior knots 0.2 .. 3.8 inserted, 20 spans.
    ag_curve* graph(double (*f)(double), double (*df)(double), bool refined = true)
    {
        const double h = 4.0;
        const double P[8] = {0, f(0), h / 3, f(0) + h / 3 * df(0), 2 * h / 3, f(h) - h / 3 * df(h), h, f(h)};
        const double knots[6] = {0, 0, 0, 4, 4, 4};
        ag_spline* bs = spline(3, 1, P, 2, knots);
        for (int k = 1; refined && k < 20; ++k)
            EXPECT_EQ(ag_bs_add_kn_eps(0.2 * k, 1, bs, AG_tol_knot), 1);
        EXPECT_EQ(bs->n, refined ? 20 : 1);
        return own(bs);
    }
};

// The driver's early answers: no work, or an error without records.
TEST_F(agCurveCurveTest, DriverEarlyAnswers)
{
    int err = -1;
    ag_x_crv_crv_eps(nullptr, &err);
    EXPECT_EQ(err, 0);

    const double P[8] = {0, 0, 1, 1, 2, -1, 3, 0};
    ag_curve* A = curve(3, 1, P);
    EXPECT_EQ(intersect(A, A), 0);
    EXPECT_TRUE(records().empty());

    // Dimensions 2 and 3: an error when the boxes meet, nothing when they lie apart.
    const double Q3[12] = {0, 0, 0, 1, -1, 0, 2, 1, 0, 3, 0, 0};
    const double F3[12] = {0, 5, 0, 1, 6, 0, 2, 5, 0, 3, 6, 0};
    EXPECT_EQ(intersect(A, curve(3, 1, Q3, 3)), 4);
    EXPECT_EQ(intersect(A, curve(3, 1, F3, 3)), 0);
    EXPECT_TRUE(records().empty());

    // Two splines that do not join make a broken curve: an error when the boxes meet.
    const double S1[4] = {0, -1, 1, 1};
    const double S2[4] = {2, 1, 3, -1};
    ag_spline* s1 = spline(1, 1, S1);
    ag_spline* s2 = spline(1, 1, S2);
    link(s1, s2);
    ag_curve* broken = own(s1);
    ASSERT_EQ(broken->nbs, 2);
    ASSERT_LT(ag_get_form_crv(broken), 0);
    EXPECT_EQ(intersect(broken, A), 1);
    EXPECT_EQ(intersect(A, broken), 1);
    const double far[4] = {10, 10, 11, 11};
    EXPECT_EQ(intersect(broken, curve(1, 1, far)), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(m_header.eps, AG_tol_dist);

    // A larger eps is kept.
    intersect(A, curve(1, 1, far), 0.5);
    EXPECT_EQ(m_header.eps, 0.5);
}

// The tree walk: leaf pairs are reached, and a header's records stay and merge with new ones.
TEST_F(agCurveCurveTest, PairStack)
{
    const double P[8] = {0, 0, 1, 1, 2, -1, 3, 0};
    const double Q[8] = {0, 1, 1, -1, 2, 2, 3, -1};
    ag_curve* A = curve(3, 1, P);
    ag_curve* B = curve(3, 1, Q);
    const std::uint64_t walks = ag_ccx_tree_walks();
    EXPECT_EQ(intersect(A, B), 0);
    EXPECT_EQ(ag_ccx_tree_walks(), walks + 1);
    const auto first = records();
    ASSERT_GE(first.size(), 1u);
    for (const ag_ccxd* r : first) {
        EXPECT_LE(r->dist, m_header.eps);
        double PA[2], PB[2];
        ag_eval_bs_0(r->s, A->bs0, PA);
        ag_eval_bs_0(r->t, B->bs0, PB);
        EXPECT_NEAR(PA[0], PB[0], 1e-6);
        EXPECT_NEAR(PA[1], PB[1], 1e-6);
    }
    // A second run into the same header finds the same places: merged, not doubled.
    EXPECT_EQ(intersect(A, B), 0);
    EXPECT_EQ(records().size(), first.size());

    // The stack itself: last in, first out, use counts follow the cells.
    ag_scv_tr n1{}, n2{}, n3{};
    ag_ccx_pair* top = nullptr;
    ASSERT_NE(ag_ccx_push(&n1, &n2, &top), nullptr);
    ASSERT_NE(ag_ccx_push(&n1, &n3, &top), nullptr);
    EXPECT_EQ(n1.refs, 2);
    ag_scv_tr* a = nullptr;
    ag_scv_tr* b = nullptr;
    EXPECT_EQ(ag_ccx_pop(&a, &b, &top), 1);
    EXPECT_EQ(b, &n3);
    EXPECT_EQ(n1.refs, 1);
    EXPECT_EQ(n3.refs, 0);
    EXPECT_EQ(ag_ccx_pop(&a, &b, &top), 1);
    EXPECT_EQ(b, &n2);
    EXPECT_EQ(ag_ccx_pop(&a, &b, &top), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

// One-span cubic pairs through the polynomial span route.
TEST_F(agCurveCurveTest, SpanPairs)
{
    struct Expected {
        double s, t;
        int from, to; // 2: not checked
    };
    struct Case {
        const char* name;
        double a[8], b[8];
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"shared start, bending away", {0, 0, 1, 0.2, 2, 1, 3, 3}, {0, 0, -1, 0.2, -2, 1, -3, 3}, {{0, 0, -1, 1}}},
        {"shared start at a right angle", {0, 0, 1, 0, 2, 0.5, 3, 1}, {0, 0, 0, 1, 0.5, 2, 1, 3}, {{0, 0, -1, 2}}},
        {"the same cubic", {0, 0, 1, 1, 2, -1, 3, 0}, {0, 0, 1, 1, 2, -1, 3, 0}, {{0, 0, -1, 0}, {1, 1, 0, -1}}},
        {"the same cubic reversed", {0, 0, 1, 1, 2, -1, 3, 0}, {3, 0, 2, -1, 1, 1, 0, 0}, {{0, 1, -1, 0}, {1, 0, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        EXPECT_EQ(intersect(curve(3, 1, c.a), curve(3, 1, c.b)), 0);
        const auto got = records();
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i]->s, c.expected[i].s, 1e-9) << i;
            EXPECT_NEAR(got[i]->t, c.expected[i].t, 1e-9) << i;
            if (c.expected[i].from != 2) {
                EXPECT_EQ(got[i]->from, c.expected[i].from) << i;
            }
            if (c.expected[i].to != 2) {
                EXPECT_EQ(got[i]->to, c.expected[i].to) << i;
            }
            EXPECT_LE(got[i]->dist, m_header.eps);
        }
    }
}

// y = (x - 1/2)^2 and y = -(x - 1/2)^2 touch at x = 1/2: records only where they lie within eps,
// one at the touching point, no two within 4 AG_tol_dist of each other.
TEST_F(agCurveCurveTest, TangentSpans)
{
    const double a[8] = {0, 0.25, 1.0 / 3, -1.0 / 12, 2.0 / 3, -1.0 / 12, 1, 0.25};
    const double b[8] = {0, -0.25, 1.0 / 3, 1.0 / 12, 2.0 / 3, 1.0 / 12, 1, -0.25};
    EXPECT_EQ(intersect(curve(3, 1, a), curve(3, 1, b)), 0);
    const auto got = records();
    ASSERT_GE(got.size(), 1u);
    double nearest = 1.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_LE(got[i]->dist, m_header.eps);
        EXPECT_NEAR(got[i]->s, 0.5, 1e-3); // 2 (x - 1/2)^2 <= eps
        EXPECT_NEAR(got[i]->t, got[i]->s, 1e-9);
        nearest = std::min(nearest, std::abs(got[i]->s - 0.5));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(std::hypot(got[i]->A[0] - got[j]->A[0], got[i]->A[1] - got[j]->A[1]), 4 * AG_tol_dist);
    }
    EXPECT_LT(nearest, 1e-5);
}

// Two 20-span cubic graphs: a crossing at x = 3.3 and a touching at x = 1.1.
TEST_F(agCurveCurveTest, CubicGraphs)
{
    ag_curve* A = graph([](double x) { return x * x * x / 8; }, [](double x) { return 3 * x * x / 8; });
    ag_curve* B = graph([](double x) { return x * x * x / 8 - (x - 1.1) * (x - 1.1) * (x - 3.3) / 4; },
                        [](double x) {
                            return 3 * x * x / 8 - (2 * (x - 1.1) * (x - 3.3) + (x - 1.1) * (x - 1.1)) / 4;
                        });
    EXPECT_EQ(intersect(A, B), 0);
    const auto got = records();
    int crossings = 0, touchings = 0;
    for (const ag_ccxd* r : got) {
        EXPECT_LE(r->dist, m_header.eps);
        if (std::abs(r->s - 3.3) < 1e-3) {
            ++crossings;
            EXPECT_NEAR(r->s, 3.3, 1e-9);
            EXPECT_NEAR(r->t, 3.3, 1e-9);
            EXPECT_EQ(r->from, 1);
            EXPECT_EQ(r->to, 1);
        } else {
            ++touchings;
            EXPECT_NEAR(r->s, 1.1, 1.5e-3);
            EXPECT_NEAR(r->t, 1.1, 1.5e-3);
        }
    }
    EXPECT_EQ(crossings, 1);
    EXPECT_GE(touchings, 1);
}

// A crossing at x = 2, a knot of the 20-span graphs and none of the single Bezier: found once
// whether it lies on a knot of A, of B or of both (the neighbouring span pairs both meet it).
TEST_F(agCurveCurveTest, CrossingAtAKnotIsOneRecord)
{
    const struct {
        const char* name;
        bool knotA, knotB;
    } cases[] = {{"knot of A", true, false}, {"knot of B", false, true}, {"knot of both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        ag_curve* A = graph([](double x) { return x * x * x / 8; }, [](double x) { return 3 * x * x / 8; }, c.knotA);
        ag_curve* B = graph([](double x) { return x * x * x / 8 - 0.5 * (x - 2); },
                            [](double x) { return 3 * x * x / 8 - 0.5; }, c.knotB);
        EXPECT_EQ(intersect(A, B), 0);
        const auto got = records();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0]->s, 2.0, 1e-9);
        EXPECT_NEAR(got[0]->t, 2.0, 1e-9);
        EXPECT_NEAR(got[0]->A[0], 2.0, 1e-9);
        EXPECT_NEAR(got[0]->A[1], 1.0, 1e-9);
    }
}

// A closed A: the records at the start and at the end of its range describe one place and are
// made to agree, as do records within AG_tol_knot of each other.
TEST_F(agCurveCurveTest, CoincidenceOnClosedCurve)
{
    const double square[10] = {0, 0, 2, 0, 2, 2, 0, 2, 0, 0};
    ag_curve* A = curve(1, 4, square);
    ag_set_form_bs_invalid(A->bs0);
    ag_set_form_crv_invalid(A);
    ASSERT_GT(ag_get_form_crv(A), 0);
    const double diagonal[4] = {-1, -1, 1, 1};
    EXPECT_EQ(intersect(A, curve(1, 1, diagonal)), 0);
    const auto got = records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0]->s, 0.0, 1e-12);
    EXPECT_NEAR(got[1]->s, 4.0, 1e-12);
    for (const ag_ccxd* r : got) {
        EXPECT_EQ(r->from, 1);
        EXPECT_EQ(r->to, 1);
        EXPECT_EQ(r->at_s_knot, 1);
    }
}

// 200 random transversal pairs of 2-D cubic B-splines against a reference: both curves as dense
// polylines, each polyline crossing polished by Newton in long double. Every crossing is reported
// within 1e-9 in s and t, and nothing else.
TEST_F(agCurveCurveTest, RandomTransversalPairs)
{
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), height(-1.5, 1.5), spans(3, 6.999);
    const int samples = 240;
    int pairs = 0, attempts = 0, total = 0;
    while (pairs < 200 && attempts < 5000) {
        ++attempts;
        ccxRefCurve ref[2];
        std::vector<double> P[2];
        for (int c = 0; c < 2; ++c) {
            const int n = static_cast<int>(spans(rng));
            ref[c].n = n;
            for (int i = 0; i < n + 3; ++i) {
                // A runs along x, B along y, each wavering across the other.
                const double along = 4.0 * i / (n + 2) + jitter(rng), across = height(rng);
                const double x = c == 0 ? along : across + 2.0;
                const double y = c == 0 ? across : along - 2.0;
                ref[c].x.push_back(x);
                ref[c].y.push_back(y);
                P[c].push_back(x);
                P[c].push_back(y);
            }
        }
        // The reference crossings, and how close the polylines come elsewhere.
        std::vector<long double> poly[2][2];
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k <= samples; ++k) {
                long double p[2], d[2];
                ref[c].eval(static_cast<long double>(ref[c].n) * k / samples, p, d);
                poly[c][0].push_back(p[0]);
                poly[c][1].push_back(p[1]);
            }
        struct Crossing {
            long double s, t;
        };
        std::vector<Crossing> crossings;
        bool fit = true;
        for (int i = 0; i < samples && fit; ++i)
            for (int j = 0; j < samples && fit; ++j) {
                const long double ax = poly[0][0][i], ay = poly[0][1][i];
                const long double ux = poly[0][0][i + 1] - ax, uy = poly[0][1][i + 1] - ay;
                const long double bx = poly[1][0][j], by = poly[1][1][j];
                const long double vx = poly[1][0][j + 1] - bx, vy = poly[1][1][j + 1] - by;
                const long double det = ux * vy - uy * vx;
                if (det == 0)
                    continue;
                const long double l = ((bx - ax) * vy - (by - ay) * vx) / det;
                const long double m = ((bx - ax) * uy - (by - ay) * ux) / det;
                if (l < 0 || l >= 1 || m < 0 || m >= 1)
                    continue;
                long double s = (i + l) * ref[0].n / samples, t = (j + m) * ref[1].n / samples;
                for (int it = 0; it < 50; ++it) {
                    long double pa[2], da[2], pb[2], db[2];
                    ref[0].eval(s, pa, da);
                    ref[1].eval(t, pb, db);
                    const long double fx = pa[0] - pb[0], fy = pa[1] - pb[1];
                    const long double J = -da[0] * db[1] + da[1] * db[0];
                    const long double ds = (-fx * db[1] + fy * db[0]) / J;
                    const long double dt = (da[0] * fy - da[1] * fx) / J;
                    s -= ds;
                    t -= dt;
                    if (std::abs(ds) + std::abs(dt) < 1e-17L)
                        break;
                }
                long double pa[2], da[2], pb[2], db[2];
                ref[0].eval(s, pa, da);
                ref[1].eval(t, pb, db);
                const long double sine = std::abs(da[0] * db[1] - da[1] * db[0]) /
                                         (std::hypot(da[0], da[1]) * std::hypot(db[0], db[1]));
                // Transversal, inside both domains, one crossing per place.
                if (sine < 0.2L || s < 0.01L || s > ref[0].n - 0.01L || t < 0.01L || t > ref[1].n - 0.01L) {
                    fit = false;
                    break;
                }
                bool known = false;
                for (const Crossing& k : crossings)
                    known |= std::abs(k.s - s) < 1e-6L && std::abs(k.t - t) < 1e-6L;
                if (!known)
                    crossings.push_back({s, t});
            }
        if (!fit || crossings.empty())
            continue;
        // Away from the crossings the curves stay well apart (no near tangency, no near miss).
        for (int i = 0; i <= samples && fit; ++i)
            for (int j = 0; j <= samples && fit; ++j) {
                const long double d = std::hypot(poly[0][0][i] - poly[1][0][j], poly[0][1][i] - poly[1][1][j]);
                if (d >= 0.05L)
                    continue;
                const long double s = static_cast<long double>(ref[0].n) * i / samples;
                bool near = false;
                for (const Crossing& k : crossings)
                    near |= std::abs(k.s - s) < 0.2L;
                fit = near;
            }
        if (!fit)
            continue;
        ++pairs;
        total += static_cast<int>(crossings.size());
        clear();
        ag_curve* A = curve(3, ref[0].n, P[0].data());
        ag_curve* B = curve(3, ref[1].n, P[1].data());
        ASSERT_EQ(intersect(A, B), 0);
        const auto got = records();
        SCOPED_TRACE(pairs);
        EXPECT_EQ(got.size(), crossings.size());
        for (const Crossing& k : crossings) {
            int found = 0;
            for (const ag_ccxd* r : got)
                found += std::abs(r->s - static_cast<double>(k.s)) < 1e-9 &&
                         std::abs(r->t - static_cast<double>(k.t)) < 1e-9;
            EXPECT_EQ(found, 1) << "crossing at s " << static_cast<double>(k.s) << " t " << static_cast<double>(k.t);
        }
        for (const ag_ccxd* r : got) {
            EXPECT_LE(r->dist, m_header.eps);
            EXPECT_EQ(r->from, 1);
            EXPECT_EQ(r->to, 1);
        }
        // The curves go with the next pair.
        for (ag_curve*& c : m_curves)
            ag_db_crv(&c);
        m_curves.clear();
        m_header.crvA = m_header.crvB = nullptr;
    }
    EXPECT_EQ(pairs, 200);
    EXPECT_GT(total, pairs);
}

} // namespace
