/*
 * Checks arc lengths of splines and curves, and the way back from a length to a point and
 * parameter, against exact values, closed forms and an independent high-precision integration.
 * Computing a length leaves a record of span lengths in the spline's sub_str list, and several
 * tests read that record to see which tolerance was used. The global counter ag__len_speed_calls
 * tells whether a call integrated numerically, so it has to be set to 0 right before the call
 * being watched. Splines built by the fixture are listed in m_splines; once a curve in m_curve
 * holds them, the tests empty that list.
 */
#include "agLength.h"

#include "agConic.h"
#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agKernel.h"
#include "agSplineEval.h"
#include "agSplineFixture.h"
#include "agSubStr.h"
#include "agTestCurves.h"
#include "agVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

class agLengthTest : public agSplineFixture {
protected:
    // The radius-2 quarter circle as a rational quadratic with the given ctype.
    ag_spline* quarter(int ctype, double r = 2.0)
    {
        // The rows are x, y and weight, with x and y not multiplied by the weight. The middle
        // weight √0.5 is what makes the curve circular: at the middle parameter x is r(0.25 +
        // 0.5·0.7071) / (0.5 + 0.5·0.7071) = 0.7071r, a point at 45 degrees.
        const double W[9] = {r, 0, 1, r, r, std::sqrt(0.5), 0, r, 1};
        ag_spline* bs = array(2, 1, nullptr, W, 2, 1);
        // The geometry is the same for either ctype. The label alone decides whether the length
        // comes from the closed form or from integration, so one shape can exercise both.
        bs->ctype = ctype;
        return bs;
    }
    static const ag_lbs* lenRecord(ag_spline* bs)
    {
        // Null when the spline carries no such record, for example after it has been taken out of
        // the list.
        return static_cast<const ag_lbs*>(ag_sub_str_get(&bs->sub_str, AG_SUB_STR_BS_LENGTH));
    }
};

// Reference arc lengths of a spline: Gauss-Legendre (16 points on 8 pieces per span) in long
// double over the kernel's first derivative, inverted by Newton.
class agLengthReference {
public:
    // Tabulates the distinct knots and the length up to each of them, so m_before[i] belongs to
    // m_knots[i]. The table is built once: the spline must outlive this object and must not change
    // afterwards.
    explicit agLengthReference(ag_spline* bs)
        : m_bs(bs)
    {
        m_knots.push_back(*bs->node0->t);
        // Repeated knots are skipped, so 0, 0, 0, 1, 1, 2 becomes 0, 1, 2. An empty span would
        // have length 0 and make the start value in parameterAt divide by zero.
        for (ag_cnode* p = bs->node0; p != bs->noden; p = p->next)
            if (*p->next->t > m_knots.back())
                m_knots.push_back(*p->next->t);
        m_before.push_back(0.0L);
        for (std::size_t i = 0; i + 1 < m_knots.size(); ++i)
            m_before.push_back(m_before.back() + integrate(m_knots[i], m_knots[i + 1]));
    }
    long double total() const { return m_before.back(); }
    long double lengthTo(double t) const
    {
        std::size_t i = 0;
        // Stopping at i + 2 keeps i on the last span even if t lies beyond the final knot. A t
        // exactly on an inner knot stays in the span before it, which gives the same length.
        while (i + 2 < m_knots.size() && t > m_knots[i + 1])
            ++i;
        return m_before[i] + integrate(m_knots[i], t);
    }
    double parameterAt(long double s) const
    {
        std::size_t i = 0;
        while (i + 2 < m_knots.size() && s > m_before[i + 1])
            ++i;
        // The start value assumes constant speed within the span. For a span from 1 to 2 covering
        // lengths 3 to 7, s = 4 starts at 1.25.
        double t = m_knots[i] + (m_knots[i + 1] - m_knots[i]) * static_cast<double>((s - m_before[i]) /
                                                                                   (m_before[i + 1] - m_before[i]));
        // The derivative of length by parameter is the speed, so the Newton step is the length
        // error divided by the speed. This needs a speed other than zero, and after 30 steps the
        // last value is returned whether or not it has settled.
        for (int k = 0; k < 30; ++k) {
            const long double f = m_before[i] + integrate(m_knots[i], t) - s;
            const double step = static_cast<double>(f / speed(t));
            t -= step;
            if (std::abs(step) < 1e-15)
                break;
        }
        return t;
    }

private:
    long double speed(double t) const
    {
        // Two coordinates are reserved, so the reference works for planar splines. The point
        // itself is not used.
        double p[2], d[2];
        ag_eval_bs_1(t, m_bs, p, d);
        return std::sqrt(static_cast<long double>(d[0]) * d[0] + static_cast<long double>(d[1]) * d[1]);
    }
    // Each of the 8 pieces is mapped to a centre c and half width h, and the 8 stored nodes are
    // used on both sides of c, giving 16 points. If b lies below a, h is negative and so is the
    // result, which lets Newton recover from a step before the start of the span.
    long double integrate(double a, double b) const
    {
        static const long double x[8] = {0.0950125098376374401853193354249581L, 0.281603550779258913230460501460496L,
                                         0.458016777657227386342419442983578L, 0.617876244402643748446671764048791L,
                                         0.755404408355003033895101194847442L, 0.865631202387831743880467897712393L,
                                         0.944575023073232576077988415534608L, 0.989400934991649932596154173450333L};
        static const long double w[8] = {0.189450610455068496285396723208283L, 0.182603415044923588866763667969220L,
                                         0.169156519395002538189312079030360L, 0.149595988816576732081501730547479L,
                                         0.124628971255533872052476282192016L, 0.0951585116824927848099251076022462L,
                                         0.0622535239386478928628438369943776L, 0.0271524594117540948517805724560181L};
        long double sum = 0.0L;
        const int pieces = 8;
        for (int j = 0; j < pieces; ++j) {
            const long double lo = a + (static_cast<long double>(b) - a) * j / pieces;
            const long double hi = a + (static_cast<long double>(b) - a) * (j + 1) / pieces;
            const long double c = 0.5L * (lo + hi), h = 0.5L * (hi - lo);
            for (int k = 0; k < 8; ++k)
                sum += h * w[k] * (speed(static_cast<double>(c - h * x[k])) + speed(static_cast<double>(c + h * x[k])));
        }
        return sum;
    }

    ag_spline* m_bs;
    std::vector<double> m_knots;
    std::vector<long double> m_before;
};

TEST_F(agLengthTest, StraightCircularAndIntegratedLengths)
{
    // Points (0,0), (3,4) and (3,10) give segments of 5 and 6, hence exactly 11.
    static const double L[6] = {0, 0, 3, 4, 3, 10};
    ag_spline* line = array(1, 2, nullptr, L, 2);
    int count = -1;
    EXPECT_EQ(ag_len_bs(line, 0.0, &count), 11.0);
    EXPECT_EQ(count, 0);
    int flag = -1;
    ag_spline* circle = quarter(AG_CIRCLE);
    EXPECT_NEAR(ag_len_bs(circle, 0.0, &count), M_PI, 1e-12);
    ag_spline* general = quarter(AG_CTYPE_GENERAL);
    // The general ctype must integrate. A quarter of a circle of radius 2 measures 2·π/2 = π
    // either way.
    ag__len_speed_calls = 0;
    EXPECT_NEAR(ag_len_bs(general, 0.0, &count), M_PI, AG_tol_dist);
    EXPECT_GT(ag__len_speed_calls, 0);
    EXPECT_EQ(count, 0);
    // ag_len_sp measures the span that node points to. The quarter circle has one span, so the
    // result is again the whole length.
    general->node = general->node0;
    EXPECT_NEAR(ag_len_sp(general, AG_tol_dist, &flag), M_PI, AG_tol_dist);
    EXPECT_EQ(flag, 0);
    // Without a spline or curve the length is 0 and the count is left as it was; the 7 would show
    // any write.
    count = 7;
    EXPECT_EQ(ag_len_bs(nullptr, 0.0, &count), 0.0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(ag_len_crv(nullptr, 0.0, &count), 0.0);
    EXPECT_EQ(count, 7);
}

TEST_F(agLengthTest, ThreePointArcs)
{
    // Three points on a line give the straight distance 2. Equal end points give the full circle
    // whose diameter is the distance to the middle point, 1·π. A, C, D is half the unit circle,
    // and a middle point equal to the start gives 0.
    const double O[2] = {0, 0}, A[2] = {1, 0}, B[2] = {2, 0}, C[2] = {0, 1}, D[2] = {-1, 0};
    EXPECT_DOUBLE_EQ(ag_len_carc_3pt(O, A, B, 2), 2.0);
    EXPECT_DOUBLE_EQ(ag_len_carc_3pt(O, A, O, 2), M_PI);
    EXPECT_NEAR(ag_len_carc_3pt(A, C, D, 2), M_PI, 1e-15);
    EXPECT_EQ(ag_len_carc_3pt(O, O, A, 2), 0.0);
}

// The record is reused at the same or a looser tolerance (within AG_tol_dist), recomputed and
// replaced at a tighter one.
TEST_F(agLengthTest, SpanLengthRecordIsReusedByTheToleranceRule)
{
    static const double knots[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1};
    ag_spline* bs = array(3, 3, knots, P, 2);
    // The first request integrates and the second finds its record. The third is ten times
    // tighter, so it integrates and replaces the record, and the fourth is served by that tighter
    // one. The stored tolerance therefore stays at 100 in the last pass.
    const double factors[4] = {1000, 1000, 100, 1000};
    const bool integrates[4] = {true, false, true, false};
    double first = 0.0;
    for (int i = 0; i < 4; ++i) {
        ag__len_speed_calls = 0;
        const double length = ag_len_bs(bs, factors[i] * AG_tol_dist, nullptr);
        EXPECT_EQ(ag__len_speed_calls > 0, integrates[i]) << i;
        if (i == 0)
            first = length;
        EXPECT_NEAR(length, first, 5e-3);
        ASSERT_NE(lenRecord(bs), nullptr);
        EXPECT_EQ(lenRecord(bs)->tolerance, (i < 2 ? 1000 : 100) * AG_tol_dist);
    }
    // One record only.
    auto* removed = static_cast<ag_lbs*>(ag_sub_str_rem(&bs->sub_str, AG_SUB_STR_BS_LENGTH));
    // One removal empties the list, which shows that the tighter result replaced the old record
    // instead of joining it. The removed record no longer belongs to the spline and is deleted
    // here.
    EXPECT_EQ(lenRecord(bs), nullptr);
    ag_db_lbs(&removed);
}

TEST_F(agLengthTest, CurveLengthSplitsTheToleranceAndSkipsEmptySpans)
{
    // The double knot at 1 makes the middle one of the three spans empty, so two entries are
    // expected in the record.
    static const double knots[8] = {0, 0, 0, 1, 1, 2, 2, 2};
    static const double P[12] = {0, 0, 1, 2, 2, -1, 3, 3, 4, 0, 5, 1};
    ag_spline* a = array(3, 3, knots, P, 2);
    static const double L[4] = {5, 1, 8, 5};
    // The segment from (5,1) to (8,5) starts where the first spline ends and has length 5.
    ag_spline* b = array(1, 1, nullptr, L, 2);
    link(a, b);
    ag_curve* curve = ag_crv_bs(a);
    m_curve = curve;
    m_splines.clear();
    int count = -1;
    const double length = ag_len_crv(curve, 0.0, &count);
    EXPECT_EQ(count, 0);
    ASSERT_NE(lenRecord(a), nullptr);
    // A requested tolerance of 0 acts as AG_tol_dist here, and each of the two splines gets half
    // of it.
    EXPECT_EQ(lenRecord(a)->tolerance, AG_tol_dist / 2);
    EXPECT_EQ(lenRecord(b)->tolerance, AG_tol_dist / 2);
    EXPECT_NEAR(length, lenRecord(a)->length + 5.0, 1e-15);
    int entries = 0;
    // The entries form a ring, so the loop runs its body before comparing with the first entry.
    const ag_lsp* e = lenRecord(a)->spans;
    do {
        ++entries;
        EXPECT_NE(e->node->t, e->node->next->t);
        e = e->next;
    } while (e != lenRecord(a)->spans);
    EXPECT_EQ(entries, 2);
}

TEST_F(agLengthTest, PositionsAtTheEndsAndOnALine)
{
    static const double L[4] = {0, 0, 10, 0};
    // The parameter runs from 1 to 5 over a length of 10. Length 2.5 is a quarter of the way, so t
    // = 1 + 0.25·4 = 2, and t = 4 gives 10·3/4 = 7.5.
    const double k[2] = {1, 5};
    ag_curve* curve = ag_crv_bs(array(1, 1, k, L, 2));
    m_curve = curve;
    m_splines.clear();
    double P[2], t = 0;
    int error = -1;
    // The result tells where the position lies: 2 at the start, 3 at the end, 1 in between and 0
    // without a curve. A length just short of the end is still reported as the end.
    EXPECT_EQ(ag_crvp_fs_crv(curve, 0.0, 0.0, P, &t, &error), 2);
    EXPECT_EQ(P[0], 0.0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(ag_crvp_fs_crv(curve, 10.0, 0.0, P, &t, &error), 3);
    EXPECT_EQ(P[0], 10.0);
    EXPECT_EQ(ag_crvp_fs_crv(curve, 10.0 - 0.5e-6, 0.0, P, &t, &error), 3);
    EXPECT_EQ(ag_crvp_fs_crv(curve, 2.5, 0.0, P, &t, &error), 1);
    EXPECT_DOUBLE_EQ(P[0], 2.5);
    EXPECT_DOUBLE_EQ(P[1], 0.0);
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ag_crvd_fs_crv(curve, 1.0 + 0.5e-10, AG_tol_dist, &error), 0.0);
    EXPECT_EQ(ag_crvd_fs_crv(curve, 5.0, AG_tol_dist, &error), 10.0);
    EXPECT_DOUBLE_EQ(ag_crvd_fs_crv(curve, 4.0, AG_tol_dist, &error), 7.5);
    EXPECT_EQ(ag_crvp_fs_crv(nullptr, 1.0, 0.0, P, &t, &error), 0);
}

TEST_F(agLengthTest, CircularSpansAreInvertedInClosedForm)
{
    // With radius 1 the arc length equals the angle, so atan2 of the point must return the length
    // that was asked for. The way back from t to the length is checked with the same values.
    ag_spline* bs = quarter(AG_CIRCLE, 1.0);
    double P[2], t = 0;
    int error = -1;
    ag__len_speed_calls = 0;
    EXPECT_EQ(ag_crvp_fs_bs(bs, M_PI / 4, 0.0, P, &t, &error), 1);
    EXPECT_EQ(ag__len_speed_calls, 0);
    EXPECT_NEAR(P[0], std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(P[1], std::sqrt(0.5), 1e-14);
    EXPECT_EQ(error, 0);
    // From the end of the arc (fraction 0.9).
    EXPECT_EQ(ag_crvp_fs_bs(bs, 0.9 * M_PI / 2, 0.0, P, &t, &error), 1);
    EXPECT_NEAR(P[0], std::cos(0.9 * M_PI / 2), 1e-14);
    EXPECT_NEAR(P[1], std::sin(0.9 * M_PI / 2), 1e-14);
    for (double u : {0.05, 0.3, 0.5, 0.506, 0.51, 0.7, 0.99}) {
        ag_crvp_fs_bs(bs, u * M_PI / 2, 0.0, P, &t, &error);
        EXPECT_NEAR(std::atan2(P[1], P[0]), u * M_PI / 2, 1e-13) << u;
        EXPECT_NEAR(ag_crvd_fs_bs(bs, t, AG_tol_dist, &error), u * M_PI / 2, 1e-13) << u;
    }
}

TEST_F(agLengthTest, FrenchCurvePositionsMatchTheReference)
{
    ag_spline* bs = agTestFrenchCurveSpline();
    ASSERT_NE(bs, nullptr);
    ag_curve* curve = ag_crv_bs(bs);
    m_curve = curve;
    EXPECT_EQ(ag_q_crv_clsd(curve), 1);
    const agLengthReference reference(bs);
    int count = -1;
    const double L = ag_len_crv(curve, 0.0, &count);
    EXPECT_EQ(count, 0);
    EXPECT_NEAR(L, static_cast<double>(reference.total()), 2e-6);
    // The fixed seed repeats the same positions on each run. Each one is checked twice: through
    // its own parameter back to the length, and by distance to the reference point.
    std::mt19937 random(96);
    std::uniform_real_distribution<double> along(0.0, L);
    double P[2], Q[2], t = 0;
    for (int i = 0; i < 1000; ++i) {
        const double s = along(random);
        int error = -1;
        // A random length close to either end may be answered with 2 or 3, so any result from 1 up
        // is accepted.
        ASSERT_GE(ag_crvp_fs_crv(curve, s, 0.0, P, &t, &error), 1);
        EXPECT_EQ(error, 0);
        ASSERT_NEAR(ag_crvd_fs_crv(curve, t, AG_tol_dist, &error), s, 2e-6) << s;
        EXPECT_EQ(error, 0);
        ASSERT_EQ(ag_eval_bs_0(reference.parameterAt(s), bs, Q), 0);
        ASSERT_NEAR(ag_v_dist(P, Q, 2), 0.0, 2e-6) << s;
    }
}

TEST_F(agLengthTest, TwoSplinesHandOverNearTheJoint)
{
    static const double A[8] = {0, 0, 1, 1, 2, 1, 3, 0};
    static const double B[8] = {3, 0, 4, -1, 5, -1, 6, 0};
    const double ka[6] = {0, 0, 0, 1, 1, 1};
    ag_spline* a = array(3, 1, ka, A, 2);
    ag_spline* b = array(3, 1, ka, B, 2);
    link(a, b);
    ag_curve* curve = ag_crv_bs(a);
    m_curve = curve;
    m_splines.clear();
    const double La = ag_len_bs(a, AG_tol_dist, nullptr);
    double P[2], t = 0;
    int error = -1;
    // Both splines were built over 0 to 1, yet t must come out just above 1, since the second
    // one's parameters follow the first's. It leaves the joint at speed 3·√2 ≈ 4.24, so 1e-3 of
    // length is only about 0.00024 in t.
    EXPECT_EQ(ag_crvp_fs_crv(curve, La + 1e-3, 0.0, P, &t, &error), 1);
    EXPECT_GT(t, 1.0);
    EXPECT_LT(t, 1.01);
    EXPECT_NEAR(ag_v_dist(P, B, 2), 1e-3, 1e-6);
}

// A span of 1e-9 at 1e6 holds only a few doubles: the linear guess rounds onto the bracket's end
// and can no longer shrink it. Every position is still answered.
TEST_F(agLengthTest, TinySpanAtLargeKnotsAnswersEveryPosition)
{
    // Doubles near 1e6 are 2^-33 ≈ 1.16e-10 apart, so the span holds about nine steps. One step
    // moves the point by about 0.11, which is why the position is allowed to miss by 0.2.
    const double base = 1e6, end = 1e6 + 1e-9;
    const double knots[6] = {base, base, base, end, end, end};
    static const double P[8] = {0, 0, 1.0 / 3, 0, 2.0 / 3, 0, 1, 0};
    ag_spline* bs = array(3, 1, knots, P, 2);
    const double L = ag_len_bs(bs, AG_tol_dist, nullptr);
    EXPECT_NEAR(L, 1.0, 1e-3);
    double Q[2], t = 0;
    int fellBack = 0;
    for (int i = 1; i < 20; ++i) {
        const double s = i / 20.0;
        int error = 0;
        // ag_crvp_fs_sp works on the span at node, so node is set before each call.
        bs->node = bs->node0;
        EXPECT_EQ(ag_crvp_fs_sp(bs, s, L, 0.0, Q, &t, &error), 1);
        EXPECT_GE(t, base);
        EXPECT_LE(t, end);
        EXPECT_NEAR(Q[0], s, 0.2) << s;
        fellBack += error;
    }
    // The stalled searches say so.
    EXPECT_GT(fellBack, 0);
}

} // namespace
