/*
 * Tests the compact spline class directly. Kernel splines are built from knot lists and computed
 * control points, a compact spline is constructed from each, and its values, derivatives and knots
 * are held against the kernel's or against numbers worked out by hand. Most tests evaluate with
 * eval_n; those that look at the chosen span take a context from the pool, fill it with
 * loadWorkspace and return it at the end. Kernel splines, including those that toAG gives back,
 * are handed to the fixture for release.
 */
#include "agCompactFixture.h"

#include "agKnotJoin.h"

#include <cstdio>
#include <limits>
#include <random>
#include <string>

using namespace awAG;

namespace {

class agCompactSplineTest : public agCompactFixture {
protected:
    // A spline of degree m from its n + 2m - 1 knots, with wavy control points (and weights).
    ag_spline* spline(int m, const std::vector<double>& knots, int dim = 3, bool rational = false, int form = 0)
    {
        // Solves the knot count for the number of spans: 7 knots of degree 3 give 7 - 6 + 1 = 2.
        // Empty spans between repeated knots are counted too.
        const int n = static_cast<int>(knots.size()) - 2 * m + 1;
        const int w = dim + (rational ? 1 : 0);
        std::vector<double> P;
        for (int i = 0; i < n + m; ++i) {
            for (int d = 0; d < dim; ++d)
                P.push_back(std::sin(1.3 * i + 0.7 * d) * (d + 2) + i);
            // The weights stay between 0.6 and 1.1, so the division by the weight is harmless.
            if (rational)
                P.push_back(0.6 + 0.5 * std::fabs(std::cos(0.9 * i)));
        }
        int error = 0;
        ag_spline* bs = keep(ag_bs_array(m, n, knots.data(), w, P.data(), dim, rational ? 1 : 0, &error));
        // The form is no argument of ag_bs_array, so it is set afterwards. keep reports a null
        // spline but does not stop, hence the test.
        if (bs)
            bs->form = form;
        return bs;
    }
    // The end knots are repeated m times: clamped(3, 2) is 0 0 0 1 2 2 2, with the domain from 0
    // to 2.
    static std::vector<double> clamped(int m, int n)
    {
        std::vector<double> k(static_cast<std::size_t>(m - 1), 0.0);
        for (int i = 0; i <= n; ++i)
            k.push_back(i);
        k.insert(k.end(), static_cast<std::size_t>(m - 1), static_cast<double>(n));
        return k;
    }
    // Unit steps that run m - 1 knots past the domain at each end: uniform(3, 4) is -2 to 6, with
    // the domain from 0 to 4.
    static std::vector<double> uniform(int m, int n)
    {
        std::vector<double> k;
        for (int i = 1 - m; i <= n + m - 1; ++i)
            k.push_back(i);
        return k;
    }
    // The knot values of the chain grouped by shared pointer.
    static std::vector<std::vector<double>> runs(const ag_spline* bs)
    {
        std::vector<std::vector<double>> out;
        const double* last = nullptr;
        for (const ag_cnode* p = AGI_getFirstSplineNode(bs); p; p = p->next) {
            // The address decides, not the value: equal knots held through different pointers land
            // in separate groups.
            if (p->t != last)
                out.emplace_back();
            out.back().push_back(*p->t);
            last = p->t;
        }
        return out;
    }
    // Compact against kernel evaluation at t from one side, derivatives 0 to n.
    void expectSameEvaluation(const agCompactSpline& c, ag_spline* bs, double t, bool side, int n)
    {
        const int d = c.dim;
        // One block holds n + 1 rows of d values; the pointers below mark the start of each
        // derivative.
        std::vector<double> a(static_cast<std::size_t>((n + 1) * d)), b(a.size());
        std::vector<double*> ra, rb;
        for (int k = 0; k <= n; ++k) {
            ra.push_back(a.data() + k * d);
            rb.push_back(b.data() + k * d);
        }
        c.eval_n(t, side, ra.data(), n);
        // The kernel takes the side as 1 or -1 where the compact class takes a bool. A failing
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_GE(ag_eval1_n(t, ob(bs), side ? 1 : -1, n, rb.data()), 0);
        for (int k = 0; k <= n; ++k)
            EXPECT_TRUE(near(ra[k], rb[k], d, 1e-12)) << "t " << t << " side " << side << " derivative " << k;
    }
};

TEST_F(agCompactSplineTest, PeriodicWrapEndsInTheDomain)
{
    struct Case {
        double t, lo, hi, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{-1, 0, 4, 3}, Case{9, 0, 4, 1}, Case{0, 0, 4, 0}, Case{4, 0, 4, 4}, Case{8, 0, 4, 4},
                          Case{-4, 0, 4, 0}, Case{2.5, 0, 4, 2.5}, Case{inf, 0, 3, inf}, Case{-inf, 0, 3, -inf}}) {
        double t = c.t;
        // Values inside the range stay, both ends included. A whole number of periods away lands
        // on the end it came from: with the range 0 to 4, 8 gives 4 and -4 gives 0. Infinities are
        // left as they are.
        periodicWrap(t, c.lo, c.hi);
        EXPECT_EQ(t, c.expected) << c.t;
    }
    // Far away values: a whole-period loop after a rounded floor step never ended here.
    for (double far : {1e36, -1e36, 1e300, 3e17 + 1.0}) {
        double t = far;
        periodicWrap(t, 0.0, 3.0);
        // Only the range can be asked for: near 3e17 neighbouring doubles are 64 apart, far more
        // than the period of 3.
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 3.0);
    }
    double t = nan;
    periodicWrap(t, 0.0, 3.0);
    EXPECT_TRUE(std::isnan(t));
}

TEST_F(agCompactSplineTest, ConversionBackComparesEqualAndKeepsTheKnotRuns)
{
    struct Case {
        const char* name;
        int m;
        std::vector<double> knots;
        bool rational;
        int form;
    };
    std::vector<Case> cases;
    for (int m = 1; m <= 5; ++m)
        for (bool rational : {false, true}) {
            cases.push_back({"clamped", m, clamped(m, 4), rational, 0});
            cases.push_back({"unclamped", m, uniform(m, 5), rational, 0});
            cases.push_back({"periodic", m, uniform(m, 6), rational, 2});
        }
    // Nine knots of degree 3 make 4 spans, of which the one between the two 1s is empty.
    cases.push_back({"double knots", 3, {0, 0, 0, 1, 1, 2, 3, 3, 3}, false, 0});
    cases.push_back({"triple knot", 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}, true, 0});
    cases.push_back({"uneven", 2, {-0.5, 0, 0.25, 1.75, 1.75, 3, 7}, false, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " degree " + std::to_string(c.m) + (c.rational ? " rational" : ""));
        ag_spline* bs = spline(c.m, c.knots, 3, c.rational, c.form);
        ASSERT_NE(bs, nullptr);
        agCompactSpline compact(bs);
        // Construction counts no reference, so an object on the stack starts at 0.
        EXPECT_EQ(compact.getRefCount(), 0);
        EXPECT_EQ(compact.inputRat, c.rational);
        // dimh is the stored length of a control point, with one more value when there is a
        // weight.
        EXPECT_EQ(compact.dimh, 3 + (c.rational ? 1 : 0));
        ag_spline* back = keep(compact.toAG());
        ASSERT_NE(back, nullptr);
        ag_boxdel(ob(bs));
        EXPECT_EQ(ag_compare(ob(bs), ob(back)), 0);
        // Asked separately from ag_compare: besides the values, the rebuilt chain has to share its
        // knot pointers among the same neighbours.
        EXPECT_EQ(runs(back), runs(bs));
    }
}

TEST_F(agCompactSplineTest, PaddingKnotsRepeatTheOutermostGap)
{
    // One knot is added beyond each end, at index -degree and at span + degree. For degree 1 it
    // repeats the end knot itself, giving 0 and 3 here although the outer gaps are 1 and 2.
    agCompactSpline line(spline(1, {0, 1, 3}));
    EXPECT_EQ(line.knots[-1], 0.0);
    EXPECT_EQ(line.knots[3], 3.0);
    agCompactSpline cubic(spline(3, clamped(3, 2)));
    EXPECT_EQ(cubic.knots[-3], 0.0);
    EXPECT_EQ(cubic.knots[5], 2.0);
    // One span with outer gaps of 1 and 3, so the added knots are -1 - 1 = -2 and 5 + 3 = 8.
    agCompactSpline open(spline(2, {-1, 0, 2, 5}));
    EXPECT_EQ(open.knots[-2], -2.0);
    EXPECT_EQ(open.knots[3], 8.0);
}

TEST_F(agCompactSplineTest, EvaluationMatchesTheKernelFromBothSides)
{
    // A fixed seed, so a failure comes back with the same parameters.
    std::mt19937 random(105);
    struct Case {
        const char* name;
        int m;
        std::vector<double> knots;
        bool rational;
    };
    const std::vector<Case> cases = {
        {"cubic", 3, clamped(3, 7), false},
        {"rational quartic", 4, clamped(4, 5), true},
        {"double knot", 3, {0, 0, 0, 1, 2, 2, 3, 4, 4, 4}, false},
        {"rational double knot", 2, {0, 0, 1, 1, 2, 3, 3}, true},
        {"unclamped quintic", 5, uniform(5, 4), false},
        {"line", 1, {0, 0.5, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_spline* bs = spline(c.m, c.knots, 3, c.rational);
        agCompactSpline compact(bs);
        double lo, hi;
        compact.getDomain(lo, hi);
        // The random points alternate between the sides and go one derivative above the degree,
        // but not beyond 4: the line is taken to 2, the quintic to 4.
        std::uniform_real_distribution<double> inDomain(lo, hi);
        for (int k = 0; k < 1000; ++k)
            expectSameEvaluation(compact, bs, inDomain(random), (k & 1) != 0, std::min(c.m + 1, 4));
        // Every knot from both sides: the one-sided limits skip empty spans as the kernel does.
        for (double t : c.knots)
            if (t >= lo && t <= hi)
                for (bool side : {false, true})
                    expectSameEvaluation(compact, bs, t, side, c.m);
    }
}

TEST_F(agCompactSplineTest, OneSidedDerivativesAtADoubleKnotDiffer)
{
    // In a quadratic a double knot leaves the curve continuous but lets its first derivative jump,
    // which is what the two sides must show at 1.
    ag_spline* bs = spline(2, {0, 0, 1, 1, 2, 2});
    agCompactSpline compact(bs);
    double below[3], above[3], p[3];
    double* rb[2] = {p, below};
    double* ra[2] = {p, above};
    compact.eval_n(1.0, false, rb, 1);
    compact.eval_n(1.0, true, ra, 1);
    EXPECT_NE(below[0], above[0]);
}

TEST_F(agCompactSplineTest, DerivativesAboveTheDegreeAreZeroAndNegativeCountsGiveThePoint)
{
    agCompactSpline compact(spline(3, clamped(3, 3)));
    double v[6][3];
    // The 9s mark rows that were never written, so zeros have to come from the evaluation.
    for (auto& row : v)
        std::fill(row, row + 3, 9.0);
    double* r[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
    compact.eval_n(1.3, true, r, 5);
    for (int k = 4; k <= 5; ++k)
        EXPECT_EQ(std::vector<double>(v[k], v[k] + 3), std::vector<double>(3, 0.0));
    EXPECT_NE(v[3][0], 0.0);
    for (auto& row : v)
        std::fill(row, row + 3, 9.0);
    // A count of -1 acts like 0: the point is written and the next row keeps its 9.
    compact.eval_n(1.3, true, r, -1);
    EXPECT_NE(v[0][0], 9.0);
    EXPECT_EQ(v[1][0], 9.0);
}

TEST_F(agCompactSplineTest, ClosedCurvesWrapAndSwapEndsByTheSide)
{
    // Form 1 alone makes the curve closed here. Its control points do not repeat, so the first and
    // last spans give different points and a wrong wrap would show.
    ag_spline* bs = spline(3, uniform(3, 4), 2, false, 1);
    agCompactSpline compact(bs);
    auto at = [&](double t, bool side) {
        double p[2];
        double* r[1] = {p};
        compact.eval_n(t, side, r, 0);
        return std::vector<double>(p, p + 2);
    };
    // The domain is 0 to 4, so -1 wraps to 3 and, below, 9 goes back two periods to 1.
    EXPECT_EQ(at(-1.0, true), at(3.0, true));
    EXPECT_EQ(at(9.0, true), at(1.0, true));
    // The start from below is the end of the last span, and the end from above the first span.
    agCompactSplineEval* context = getSplineEvalCtx(3, 2, 2);
    // From below, 0 counts as the end of the closed curve: the last of the 4 spans, with the
    // parameter moved to 4.
    compact.loadWorkspace(0.0, false, context);
    EXPECT_EQ(context->interval, 3);
    EXPECT_EQ(context->param, 4.0);
    compact.loadWorkspace(4.0, true, context);
    EXPECT_EQ(context->interval, 0);
    EXPECT_EQ(context->param, 0.0);
    // An open curve keeps its end spans; the exact middle of a span loads forwards.
    agCompactSpline open(spline(3, clamped(3, 4)));
    open.loadWorkspace(0.0, false, context);
    EXPECT_EQ(context->interval, 0);
    open.loadWorkspace(4.0, true, context);
    EXPECT_EQ(context->interval, 3);
    open.loadWorkspace(2.5, true, context);
    EXPECT_TRUE(context->forward);
    // 2.75 lies past the middle of the span from 2 to 3, so this one loads from the other end.
    open.loadWorkspace(2.75, true, context);
    EXPECT_FALSE(context->forward);
    returnSplineEvalCtx(context);
}

TEST_F(agCompactSplineTest, HomogeneousCurvesComeBackPolynomialOfOneMoreDimension)
{
    ag_spline* bs = spline(2, clamped(2, 3), 3, true);
    // Turns the weight into an ordinary coordinate, marked by rat -1, so the compact spline sees a
    // polynomial curve in 4 dimensions.
    ag_bs_to_hom(bs);
    ASSERT_EQ(bs->rat, -1);
    agCompactSpline compact(bs);
    EXPECT_EQ(compact.dim, 4);
    EXPECT_FALSE(compact.inputRat);
    ag_spline* back = keep(compact.toAG());
    EXPECT_EQ(back->dim, 4);
    EXPECT_EQ(back->rat, 0);
    // The undivided homogeneous values come out.
    double p[4];
    double* r[1] = {p};
    compact.eval_n(1.5, true, r, 0);
    double q[4];
    double* rq[1] = {q};
    ASSERT_EQ(ag_eval1_n(1.5, ob(back), 1, 0, rq), 0);
    EXPECT_TRUE(near(p, q, 4, 1e-14));
}

TEST_F(agCompactSplineTest, AZeroWeightLeavesTheResultHomogeneous)
{
    // A rational quadratic whose middle weight is 0 and whose end weights are 1, -1 is 0 at t = 0.5.
    const double P[] = {1, 0, 1, 5, 5, 0, 0, 1, -1};
    int error = 0;
    // The array holds plain coordinates with the weight third, which is multiplied in: (0, 1) with
    // weight -1 becomes (0, -1, -1).
    ag_spline* bs = keep(ag_bs_array(2, 1, nullptr, 3, P, 2, 1, &error));
    agCompactSpline compact(bs);
    agCompactSplineEval* context = getSplineEvalCtx(2, 2, 3);
    compact.loadWorkspace(0.5, true, context);
    double p[2];
    double* r[1] = {p};
    context->doEvaluation(0, r);
    // The weight at 0.5 is 1/4 * 1 + 1/2 * 0 - 1/4 * 1 = 0, so there is nothing to divide by. The
    // quarters are exact in binary, which allows exact comparison.
    EXPECT_EQ(context->rows[0][2], 0.0);
    // Homogeneous points (1, 0, 1), (0, 0, 0), (0, -1, -1) mixed 1/4, 1/2, 1/4, undivided.
    EXPECT_EQ(p[0], 0.25);
    EXPECT_EQ(p[1], -0.25);
    returnSplineEvalCtx(context);
}

TEST_F(agCompactSplineTest, BoxIsCachedUntilModified)
{
    agCompactSpline compact(spline(2, clamped(2, 3), 2, true));
    double lo[2], hi[2];
    compact.getBoundingBox(lo, hi);
    double expectLo[2] = {1e200, 1e200}, expectHi[2] = {-1e200, -1e200};
    // Takes the stored points three values apart and leaves out the weight in third place; the
    // coordinates are not divided by it.
    for (int i = 0; i < compact.numCVs; ++i)
        for (int d = 0; d < 2; ++d) {
            expectLo[d] = std::min(expectLo[d], compact.cvs[i * 3 + d]);
            expectHi[d] = std::max(expectHi[d], compact.cvs[i * 3 + d]);
        }
    EXPECT_EQ(lo[0], expectLo[0]);
    EXPECT_EQ(hi[1], expectHi[1]);
    // Writing to cvs directly tells the spline nothing, so the old box is still returned until
    // modified is called.
    compact.cvs[0] = -100.0;
    compact.getBoundingBox(lo, hi);
    EXPECT_EQ(lo[0], expectLo[0]);
    compact.modified();
    compact.getBoundingBox(lo, hi);
    EXPECT_EQ(lo[0], -100.0);
}

TEST_F(agCompactSplineTest, CopiesShareNothingAndSelfAssignmentKeepsTheObject)
{
    agCompactSpline compact(spline(3, clamped(3, 3)));
    agCompactSpline copy(compact);
    EXPECT_NE(copy.buffer, compact.buffer);
    EXPECT_EQ(copy.span, 3);
    // Ten knots, indices -3 to 6: the padding knots at both ends are copied as well.
    EXPECT_EQ(std::vector<double>(copy.knots - 3, copy.knots + 7), std::vector<double>(compact.knots - 3, compact.knots + 7));
    copy.cvs[0] = 42.0;
    EXPECT_NE(compact.cvs[0], 42.0);
    double* before = compact.buffer;
    agCompactSpline& self = compact;
    compact = self;
    EXPECT_EQ(compact.buffer, before);
    // Re-initialising with the same sizes keeps the buffer.
    compact.initialize(3, 3, 0, 3, false);
    EXPECT_EQ(compact.buffer, before);
    // Four spans instead of three. The knot pointer sits the degree, 3, into the buffer, so that
    // index -3 is its first value.
    compact.initialize(4, 3, 0, 3, false);
    EXPECT_EQ(compact.knots, compact.buffer + 3);
}

TEST_F(agCompactSplineTest, PrintWritesTheDump)
{
    agCompactSpline compact(spline(1, {0, 1}, 2));
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    compact.print(stream);
    // The stream has to be closed before text is read: open_memstream brings the pointer and size
    // up to date only on flush or close. The buffer then belongs to the test, which frees it.
    std::fclose(stream);
    // The knots 0 and 1 appear twice because of the padding. The points follow from the helper's
    // formula: the first y is 3 * sin(0.7) = 1.932653, the second x is 2 * sin(1.3) + 1 =
    // 2.927116.
    EXPECT_EQ(std::string(text), "--------------------\n"
                                 "agCompactSpline: degree: 1\n"
                                 "                 span: 1\n"
                                 "                 form: 0\n"
                                 "                 dim dimh: 2 2\n"
                                 "                  input rat: 0 really rat: 0\n"
                                 "knots: \n"
                                 "       : 0.000000\n"
                                 "       : 0.000000\n"
                                 "       : 1.000000\n"
                                 "       : 1.000000\n"
                                 "CVs:\n"
                                 "  cv: 0.000000 1.932653 \n"
                                 "  cv: 2.927116 3.727892 \n");
    std::free(text);
}

} // namespace
