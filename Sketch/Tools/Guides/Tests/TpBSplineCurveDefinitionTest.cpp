// The French curve's geometry against the kernel and an independent reference: the stock tables
// and their closed curves, the displayed height kept across a switch, the refused small steps
// and the refused collapse, mirroring back and forth, the snap of random points against a dense
// long-double search, the polyline, and a definition built after another was destroyed.

#include "TpBSplineCurveDefinition.h"
#include "TpFrenchCurveTables.h"

#include "agCurveObjects.h"
#include "agCurveQuery.h"
#include "agGeneric.h"
#include "agKnots.h"
#include "agSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// What a stock table must contain, checked figure by figure. first and last hold the x and y of
// the first two and last two rows; repeated is the index i of the row whose x and y equal those of
// row i + 1.
struct StockRow {
    int count;
    double xmin, xmax, ymin, ymax;
    double first[2][2];
    double last[2][2];
    int repeated; // -1: none
};

// Compared with exact equality, so each figure must match the table digit for digit. In each entry
// the second point of last equals the first point of first: that is how the loop closes.
const StockRow kStockRows[3] = {
    {65, -26.4937, 27.7451, -7.9994, 9.9633, {{20.363, 0.2269}, {20.0951, 0.1119}}, {{20.6309, 0.3419}, {20.363, 0.2269}}, 61},
    {59, -34.7194, 35.1354, -16.9119, 16.653, {{18.6767, -3.7517}, {18.7923, -3.8967}}, {{18.4598, -3.4796}, {18.6767, -3.7517}}, -1},
    {92, -34.9236, 34.9554, -20.1382, 20.3783, {{5.5877, 11.8726}, {5.6656, 12.2847}}, {{5.3849, 10.7998}, {5.5877, 11.8726}}, 88},
};

// The control points of a spline as real coordinates.
std::vector<double> controlPoints(ag_spline* bs)
{
    std::vector<double> out;
    // Nodes without a point are passed over, so the result holds x, y pairs for real control
    // points only. The weight is not divided out; the stock tables have weight 1 in each row.
    for (ag_cnode* node = bs->node0; node != nullptr; node = node->next)
        if (node->Pw != nullptr) {
            out.push_back(node->Pw[0]);
            out.push_back(node->Pw[1]);
        }
    return out;
}

// An independent reference for a clamped uniform cubic B-spline in long double.
class ReferenceCurve {
public:
    // Takes x and y interleaved, and needs at least four points for one cubic span.
    explicit ReferenceCurve(std::vector<long double> points) : m_p(std::move(points))
    {
        const int count = static_cast<int>(m_p.size() / 2);
        // 65 points give 62 spans. The knots are then 0, 0, 0, 0, 1, ..., 61, 62, 62, 62, 62: 69
        // of them, the point count plus 4. The fourfold end knots make the curve start and end on
        // its first and last control points.
        m_spans = count - 3;
        for (int i = 0; i < 3; ++i)
            m_knots.push_back(0);
        for (int i = 0; i <= m_spans; ++i)
            m_knots.push_back(static_cast<long double>(i));
        for (int i = 0; i < 3; ++i)
            m_knots.push_back(static_cast<long double>(m_spans));
    }
    long double end() const { return static_cast<long double>(m_spans); }
    void at(long double t, long double& x, long double& y) const
    {
        t = std::min(std::max(t, 0.0L), end());
        // The cap keeps t = end() in the last span instead of one past it: with 62 spans, t = 62
        // gives min(62, 61) + 3 = 64, and the control points 61 to 64 are used.
        int span = std::min(static_cast<int>(t), m_spans - 1) + 3; // knot index k with knots[k] <= t
        long double dx[4], dy[4];
        for (int j = 0; j < 4; ++j) {
            dx[j] = m_p[2 * static_cast<std::size_t>(span - 3 + j)];
            dy[j] = m_p[2 * static_cast<std::size_t>(span - 3 + j) + 1];
        }
        // De Boor's scheme: three rounds of blending leave the curve point in dx[3], dy[3]. j must
        // run downwards, because entry j needs entry j - 1 as the previous round left it.
        for (int r = 1; r <= 3; ++r)
            for (int j = 3; j >= r; --j) {
                // The blend runs over the knots this control point still influences in round r.
                // For t = 0.5 (span 3) and j = 3, round 1 has lo = 0, hi = 3 and a = 1/6; round 3
                // has lo = 0, hi = 1 and a = 1/2.
                const long double lo = m_knots[static_cast<std::size_t>(span - 3 + j)];
                const long double hi = m_knots[static_cast<std::size_t>(span + 1 + j - r)];
                const long double a = hi > lo ? (t - lo) / (hi - lo) : 0.0L;
                dx[j] = (1 - a) * dx[j - 1] + a * dx[j];
                dy[j] = (1 - a) * dy[j - 1] + a * dy[j];
            }
        x = dx[3];
        y = dy[3];
    }
    // The least distance from (px, py): dense samples, then Newton steps on the squared
    // distance's derivative (central differences).
    long double distance(long double px, long double py) const
    {
        // 64 samples for each unit of t, so 62 spans give 3968 steps. The sampling picks the right
        // valley of the distance; the Newton steps below only refine within it.
        const int n = m_spans * 64;
        long double best = std::numeric_limits<long double>::max(), bestT = 0;
        for (int i = 0; i <= n; ++i) {
            const long double t = end() * i / n;
            long double x, y;
            at(t, x, y);
            const long double d = (x - px) * (x - px) + (y - py) * (y - py);
            if (d < best) {
                best = d;
                bestT = t;
            }
        }
        auto f = [&](long double t) {
            long double x, y;
            at(t, x, y);
            return (x - px) * (x - px) + (y - py) * (y - py);
        };
        long double t = bestT;
        // A step this small is squared in the second difference, which is why the whole reference
        // works in long double.
        const long double h = 1e-7L;
        for (int k = 0; k < 30; ++k) {
            const long double f0 = f(t), fp = f(t + h), fm = f(t - h);
            const long double d1 = (fp - fm) / (2 * h), d2 = (fp - 2 * f0 + fm) / (h * h);
            // Newton finds a minimum only where the curvature is positive. Written with the
            // negation, the test also stops on NaN.
            if (!(d2 > 0))
                break;
            // Held to one sample step on either side of the best sample, so that a long Newton
            // step cannot jump to another branch of the curve.
            const long double next = std::min(std::max(t - d1 / d2, bestT - 1.0L / 64), bestT + 1.0L / 64);
            if (f(next) > f0)
                break;
            t = next;
        }
        // The smaller of the two, so the refinement can never give a worse answer than the
        // samples. Both are squared distances until here.
        return std::sqrt(std::min(best, f(t)));
    }

private:
    std::vector<long double> m_p;
    std::vector<long double> m_knots;
    int m_spans = 0;
};

// The index follows the order of kStockRows; anything but 0 and 1 gives the third table.
std::unique_ptr<TpBSplineDataProvider> makeStock(int index)
{
    switch (index) {
    case 0: return std::make_unique<TpFrenchCurve1DataProvider>();
    case 1: return std::make_unique<TpFrenchCurve2DataProvider>();
    default: return std::make_unique<TpFrenchCurve3DataProvider>();
    }
}

} // namespace

// Checks the raw rows first, then the curve the kernel builds from them, so a wrong figure in a
// table shows up apart from a fault in the construction.
TEST(TpFrenchCurveTables, EachStockTableIsAClosedTangentContinuousLoopOfItsExtent)
{
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const StockRow& want = kStockRows[index];
        auto provider = makeStock(index);
        ASSERT_EQ(provider->getControlPointNumber(), want.count);
        EXPECT_EQ(provider->getDimension(), 2);
        EXPECT_EQ(provider->getDegree(), 3);
        EXPECT_TRUE(provider->isRational());
        // Each row is x, y, weight, hence the stride of 3.
        const double* rows = provider->getControlPoints();
        const int n = want.count;
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(rows[3 * i + 2], 1.0) << i;
            xmin = std::min(xmin, rows[3 * i]);
            xmax = std::max(xmax, rows[3 * i]);
            ymin = std::min(ymin, rows[3 * i + 1]);
            ymax = std::max(ymax, rows[3 * i + 1]);
        }
        EXPECT_EQ(xmin, want.xmin);
        EXPECT_EQ(xmax, want.xmax);
        EXPECT_EQ(ymin, want.ymin);
        EXPECT_EQ(ymax, want.ymax);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(rows[3 * k], want.first[k][0]);
            EXPECT_EQ(rows[3 * k + 1], want.first[k][1]);
            EXPECT_EQ(rows[3 * (n - 2 + k)], want.last[k][0]);
            EXPECT_EQ(rows[3 * (n - 2 + k) + 1], want.last[k][1]);
        }
        // A clamped curve leaves and arrives along its first and last legs, so equal leg
        // directions make the join smooth. In the first table both legs are (-0.2679, -0.115). The
        // angles are subtracted without wrapping, which works because none of the three lies near
        // plus or minus pi.
        const double a0 = std::atan2(rows[4] - rows[1], rows[3] - rows[0]);
        const double a1 = std::atan2(rows[3 * (n - 1) + 1] - rows[3 * (n - 2) + 1], rows[3 * (n - 1)] - rows[3 * (n - 2)]);
        EXPECT_LT(std::fabs(a0 - a1), 1e-4);
        for (int i = 1; i + 1 < n; ++i) {
            const bool same = rows[3 * i] == rows[3 * (i + 1)] && rows[3 * i + 1] == rows[3 * (i + 1) + 1];
            // With repeated at -1 no i matches, so any doubled row fails.
            EXPECT_EQ(same, i == want.repeated) << "row " << i;
        }
        // The kernel closes the curve it builds.
        TpBSplineCurveDefinition definition;
        ASSERT_TRUE(definition.setDataProvider(provider.get()));
        // The curve is built on a copy because it is deleted below, while the definition goes on
        // using its own spline.
        ag_spline* copy = ag_bs_copy(definition.getCurve(), nullptr, nullptr);
        ASSERT_NE(copy, nullptr);
        ag_curve* curve = ag_crv_bs(copy);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(ag_q_crv_clsd(curve), 1);
        ag_ob* ob = reinterpret_cast<ag_ob*>(curve);
        ag_delete(&ob);
        // For the second table this is 18 * 33.8238 = 608.83.
        EXPECT_NEAR(TpFrenchCurveTables::stock(index).defaultScale * definition.height(), 608.83f, 0.01f)
            << "608.83 pixels high at the default scale";
    }
}

TEST(TpBSplineCurveDefinition, ASwitchKeepsTheDisplayedHeight)
{
    // The providers are declared before the definition and so outlive it; the definition works
    // with them after setDataProvider, as mirror() shows by setting the provider's flag.
    TpFrenchCurve2DataProvider two;
    TpFrenchCurve3DataProvider three;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&two));
    EXPECT_EQ(definition.getScale(), 12.0f);
    EXPECT_EQ(definition.getRotate(), 0.0f);
    // The box is centred on the origin: twice the larger of the two extents, here 35.1354 against
    // 34.7194 across and 16.9119 against 16.653 in height.
    EXPECT_EQ(definition.width(), 2.0f * 35.1354f);
    EXPECT_EQ(definition.height(), 2.0f * 16.9119f);
    EXPECT_NEAR(definition.width(), 70.2708f, 1e-4f);
    EXPECT_NEAR(definition.height(), 33.8238f, 1e-4f);
    EXPECT_EQ(definition.getCurveImageName().asUTF8(), std::string("french_curve_2.png"));
    EXPECT_EQ(definition.getDefaultScale(), 18.0f);
    ASSERT_TRUE(definition.setDataProvider(&three));
    // 12 * 33.8238 / 40.7566 = 9.959: the old displayed height divided by the new table's own
    // height.
    EXPECT_NEAR(definition.getScale(), 9.959f, 0.001f);
    EXPECT_NEAR(definition.getScale() * definition.height(), 12.0f * 33.8238f, 1e-3f);
    EXPECT_EQ(definition.getCurveImageName().asUTF8(), std::string("french_curve_3.png"));
}

TEST(TpBSplineCurveDefinition, SmallStepsAreRefusedWithTheirMessage)
{
    TpFrenchCurve2DataProvider two;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&two));
    const std::vector<double> before = controlPoints(definition.getCurve());
    // Each capture covers a single call, so each expected text is exactly one message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(definition.setScale(12.01f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "skip scale within 0.010000.\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(definition.setRotate(0.01f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "skip rotate within 0.010000.\n");
    // Exact equality is right here: a refused step must not touch the points at all, not even by
    // rounding.
    EXPECT_EQ(controlPoints(definition.getCurve()), before);
    EXPECT_EQ(definition.getScale(), 12.0f);
}

TEST(TpBSplineCurveDefinition, AScaleThatWouldLoseTheCurveIsRefused)
{
    // A Scale drag to the centre asks for 0; later factors would divide by it.
    TpFrenchCurve1DataProvider one;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&one));
    const std::vector<double> before = controlPoints(definition.getCurve());
    // The third value would leave the curve half a unit high (about 0.025 for this table). NaN is
    // listed because it compares false with everything and can slip through a plain range check.
    const float refused[] = {0.0f, -3.0f, 0.5f / definition.height(), std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float s : refused) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(definition.setScale(s));
        EXPECT_EQ(definition.getScale(), 12.0f);
        EXPECT_EQ(controlPoints(definition.getCurve()), before);
    }
    EXPECT_FALSE(definition.setRotate(std::numeric_limits<float>::quiet_NaN()));
    // Still usable: scaled and back.
    ASSERT_TRUE(definition.setScale(2.0f / definition.height()));
    // Goes back to the initial 12, not to the default scale. From a height of 2 units that is a
    // factor of about 120, so the points return only to within rounding.
    ASSERT_TRUE(definition.resetScale());
    const std::vector<double> after = controlPoints(definition.getCurve());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4);
}

TEST(TpBSplineCurveDefinition, MirroringTwiceGivesTheCurveBack)
{
    TpFrenchCurve1DataProvider one;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&one));
    const std::vector<double> before = controlPoints(definition.getCurve());
    definition.mirror();
    EXPECT_TRUE(definition.mirrored());
    // The flip is recorded in the provider as well as in the definition.
    EXPECT_TRUE(one.getMirrored());
    const std::vector<double> flipped = controlPoints(definition.getCurve());
    for (std::size_t i = 0; i < before.size(); i += 2) {
        // Unturned, the flip only changes the sign of x, so exact comparison holds.
        EXPECT_EQ(flipped[i], -before[i]);
        EXPECT_EQ(flipped[i + 1], before[i + 1]);
    }
    definition.mirror();
    EXPECT_FALSE(definition.mirrored());
    EXPECT_EQ(controlPoints(definition.getCurve()), before);
    // Turned, the flip is across the turned y axis, and twice is still the identity (to rounding).
    ASSERT_TRUE(definition.setRotate(0.7f));
    const std::vector<double> turned = controlPoints(definition.getCurve());
    definition.mirror();
    definition.mirror();
    const std::vector<double> back = controlPoints(definition.getCurve());
    for (std::size_t i = 0; i < turned.size(); ++i)
        EXPECT_NEAR(back[i], turned[i], 1e-9);
}

TEST(TpBSplineCurveDefinition, RandomPointsSnapToTheNearestCurvePoint)
{
    // A fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> wx(0.0f, 1000.0f), wy(0.0f, 800.0f);
    const float cx = 500.0f, cy = 400.0f, turn = 0.7f;
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        auto provider = makeStock(index);
        TpBSplineCurveDefinition definition;
        ASSERT_TRUE(definition.setDataProvider(provider.get()));
        // Setting 12 again would be refused as too small a step, and the assertion would fail on
        // the false it returns.
        if (definition.getScale() != 12.0f) {
            ASSERT_TRUE(definition.setScale(12.0f));
        }
        ASSERT_TRUE(definition.setRotate(turn));
        definition.mirror();
        // The reference: the table scaled, turned and flipped across the turned y axis.
        const double* rows = provider->getControlPoints();
        std::vector<long double> points;
        const long double c = std::cos(static_cast<long double>(turn)), s = std::sin(static_cast<long double>(turn));
        for (int i = 0; i < provider->getControlPointNumber(); ++i) {
            const long double x = 12.0L * rows[3 * i], y = 12.0L * rows[3 * i + 1];
            // Flipping x before the turn equals flipping across the turned y axis after it. The
            // table point (1, 0) becomes (-12, 0), then about (-9.18, -7.73). The minus sign here
            // relies on rows being unflipped even after mirror().
            const long double rx = c * (-x) - s * y, ry = s * (-x) + c * y; // flip x, then turn
            points.push_back(rx);
            points.push_back(ry);
        }
        const ReferenceCurve reference(points);
        // Two measures are needed: worst compares distances, not positions, since two curve points
        // can be equally near; worstOnCurve catches a result at the right distance but off the
        // curve.
        double worst = 0.0, worstOnCurve = 0.0;
        for (int k = 0; k < 1000; ++k) {
            const float px = wx(random), py = wy(random);
            // The definition works relative to the guide's centre, and the call overwrites x and y
            // with the snapped point.
            float x = px - cx, y = py - cy;
            ASSERT_TRUE(definition.calculateSnapPoint(x, y, 0.0f));
            const long double found = std::hypot(static_cast<long double>(x) - (px - cx),
                                                 static_cast<long double>(y) - (py - cy));
            const long double least = reference.distance(px - cx, py - cy);
            worst = std::max(worst, static_cast<double>(std::fabs(found - least)));
            worstOnCurve = std::max(worstOnCurve, static_cast<double>(reference.distance(x, y)));
        }
        EXPECT_LE(worst, 1e-3);
        EXPECT_LE(worstOnCurve, 1e-3);
    }
}

TEST(TpBSplineCurveDefinition, TheOffsetPushesAlongTheTurnedTangent)
{
    TpFrenchCurve2DataProvider two;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&two));
    // The curve's start point (the table's first row, scaled) snaps to itself.
    const float sx = static_cast<float>(12.0 * 18.6767), sy = static_cast<float>(12.0 * -3.7517);
    float x = sx, y = sy;
    ASSERT_TRUE(definition.calculateSnapPoint(x, y, 0.0f));
    EXPECT_NEAR(x, sx, 1e-3f);
    EXPECT_NEAR(y, sy, 1e-3f);
    // With offset 5, 5 units along (-D.y, D.x): D at the start runs along the first leg.
    x = sx, y = sy;
    ASSERT_TRUE(definition.calculateSnapPoint(x, y, 5.0f));
    // Only the leg's direction counts, so the scale of 12 drops out. The leg (0.1156, -0.145) has
    // length 0.1854, which moves the point by about (3.91, 3.12).
    const double lx = 18.7923 - 18.6767, ly = -3.8967 - -3.7517, l = std::hypot(lx, ly);
    EXPECT_NEAR(x, sx + 5.0 * -ly / l, 1e-3);
    EXPECT_NEAR(y, sy + 5.0 * lx / l, 1e-3);
    // Without a curve nothing moves.
    TpBSplineCurveDefinition empty;
    x = 3.0f, y = 4.0f;
    // Failure is reported by the return value and leaves the caller's coordinates as they were.
    EXPECT_FALSE(empty.calculateSnapPoint(x, y, 0.0f));
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
}

TEST(TpBSplineCurveDefinition, ThePolylineAppendsAndClosesOnItself)
{
    TpFrenchCurve3DataProvider three;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&three));
    TpGuidePoints points;
    definition.getDescriptionPoints(points, 0.0f, true);
    // 100 steps and their closing point. The call with false adds 201 more behind them, making
    // 302, so the caller must clear the list when it wants a fresh one.
    ASSERT_EQ(points.size(), 101u);
    definition.getDescriptionPoints(points, 0.0f, false);
    ASSERT_EQ(points.size(), 302u);
    for (const TpGuidePoint& p : points)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_NEAR(points[0].x, points[100].x, 1e-3f);
    EXPECT_NEAR(points[0].y, points[100].y, 1e-3f);
    EXPECT_NEAR(points[0].x, static_cast<float>(12.0 * 5.5877), 1e-3f) << "the start is the first row";
}

TEST(TpBSplineCurveDefinition, TheHandleAnchorsAreTheTurnedBoxAxesPushedOut)
{
    TpFrenchCurve2DataProvider two;
    TpBSplineCurveDefinition definition;
    ASSERT_TRUE(definition.setDataProvider(&two));
    TpGuidePoint p1, p2, p3, p4;
    definition.getBounds(20, p1, p2, p3, p4);
    // Half the displayed box plus the distance of 20: 202.94 + 20 = 222.94 up and down, 421.62 +
    // 20 = 441.62 to the sides.
    const float hv = 0.5f * definition.height() * 12.0f + 20.0f, hh = 0.5f * definition.width() * 12.0f + 20.0f;
    EXPECT_NEAR(p1.y, hv, 1e-3f);
    EXPECT_NEAR(p2.x, -hh, 1e-3f);
    EXPECT_NEAR(p3.x, hh, 1e-3f);
    EXPECT_NEAR(p4.y, -hv, 1e-3f);
    // A quarter turn counter-clockwise carries the right anchor (hh, 0) to (0, hh) and the top one
    // (0, hv) to (-hv, 0).
    ASSERT_TRUE(definition.setRotate(static_cast<float>(M_PI / 2)));
    definition.getBounds(20, p1, p2, p3, p4);
    EXPECT_NEAR(p3.y, hh, 1e-3f);
    EXPECT_NEAR(p1.x, -hv, 1e-3f);
}

TEST(TpBSplineCurveDefinition, ANewDefinitionWorksAfterAnotherWasDestroyed)
{
    TpFrenchCurve2DataProvider two;
    {
        // The inner block ends the first definition's life before the second is made; the provider
        // is shared by both.
        TpBSplineCurveDefinition first;
        ASSERT_TRUE(first.setDataProvider(&two));
    } // its destructor runs the kernel's clean-ups
    TpBSplineCurveDefinition second;
    ASSERT_TRUE(second.setDataProvider(&two));
    float x = 0.0f, y = 300.0f;
    ASSERT_TRUE(second.calculateSnapPoint(x, y, 0.0f));
    // The wide tolerance allows for the nearest point to (0, 300) not being the very highest
    // point, which lies at 199.84.
    EXPECT_NEAR(y, 12.0f * 16.653f, 30.0f) << "the top of the curve";
    // Copying and deleting directly shows that the kernel itself still works, not only the
    // definition's snap.
    ag_spline* copy = ag_bs_copy(second.getCurve(), nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    ag_ob* ob = reinterpret_cast<ag_ob*>(copy);
    ag_delete(&ob);
}
