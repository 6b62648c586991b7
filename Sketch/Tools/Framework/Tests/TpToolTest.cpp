/*
 * Checks the point helpers, redraw bookkeeping and clock reading of TpTool, together with TpCoords
 * and the polygon clipper. The first tests need no canvas: they pass inputs straight to the
 * functions and compare the results with worked values. The tests on the canvas fixture call
 * makeCanvas first, place the view with setView where coordinates matter, and read what the
 * fixture's repainter and recorder collected. The redraw box and the clock are shared by the tools
 * rather than held by one, so the tests set them before relying on them.
 */
#include "TpTool.h"
#include "PolygonClipper.h"
#include "TpCoords.h"

#include "ToolsTestSupport.h"

#include "TpPenEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Smallest concrete tool: it supplies the name queries and opens up the start point, which
// constrainPoint takes as its anchor. It is built with a null manager, so nothing here depends on
// tool switching.
class ProbeTool final : public TpTool {
public:
    ProbeTool() : TpTool(nullptr) {}
    int getToolName() const override { return 17; }
    awString::IString getToolNameString() const override { return awString::IString(L"ProbeTool"); }
    void setStart(float x, float y) { m_startPoint = Point(x, y); }
};

// Compares origin and size exactly on all three axes, so a box that is one pixel off, or has the
// wrong depth, fails.
bool sameTile(const ilTile& a, const ilTile& b)
{
    return a.x == b.x && a.y == b.y && a.nx == b.nx && a.ny == b.ny && a.z == b.z && a.nz == b.nz;
}
} // namespace

TEST(TpTool, ConstrainPointGoesOntoTheDiagonalOfTheLargerDistance)
{
    // The larger of the two distances from the anchor is applied to both axes, and each axis keeps
    // its own sign. For (7, 24) the distances are -3 and 4, so 4 wins and the result is (10 - 4,
    // 20 + 4) = (6, 24). A distance of zero counts as positive.
    struct Case {
        float x, y, wantX, wantY;
    } const cases[] = {
        {13, 15, 15, 15}, // (ax + 3, ay - 5)
        {10, 20, 10, 20}, // the anchor itself
        {10, 25, 15, 25}, // level in x: the positive side
        {5, 20, 5, 25},   // level in y
        {7, 24, 6, 24},
        {4, 1, -9, 1},
    };
    ProbeTool tool;
    tool.setStart(10, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TpTool::Point p(c.x, c.y);
        tool.constrainPoint(p);
        EXPECT_EQ(p.x, c.wantX);
        EXPECT_EQ(p.y, c.wantY);
    }
}

TEST(TpTool, HorizontalOrVerticalPointSnapsOnlyWithShift)
{
    // Position times scale gives the screen point, and the distances from the anchor (0, 0) are
    // compared there. With Shift, (10, 1) at scale 2 becomes (20, 2); 20 is the larger distance,
    // so y takes the anchor's 0. On a tie x takes the anchor's value instead.
    struct Case {
        float x, y, scale;
        std::uint32_t modifiers;
        float wantX, wantY;
    } const cases[] = {
        {3, 4, 2, 0, 6, 8},                            // screen position, no snap
        {3, 4, 2, TpPenEvent::eModifierControl, 6, 8}, // Control is not Shift
        {10, 2, 1, TpPenEvent::eModifierShift, 10, 0}, // horizontal
        {5, 5, 1, TpPenEvent::eModifierShift, 0, 5},   // a tie snaps vertically
        {-5, 5, 1, TpPenEvent::eModifierShift, 0, 5},
        {10, 1, 2, TpPenEvent::eModifierShift, 20, 0}, // in screen pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " scale " << c.scale << " mods " << c.modifiers);
        TpPenEvent event(c.x, c.y, 1.0f, c.modifiers, TpPenEvent::eDeviceTablet, c.scale);
        TpTool::Point out;
        TpTool::getHorizontalOrVerticalPoint(event, TpTool::Point(0, 0), out);
        EXPECT_EQ(out.x, c.wantX);
        EXPECT_EQ(out.y, c.wantY);
    }
}

TEST(TpTool, ToolExecutesOnlyWhileOn)
{
    struct Executing final : TpTool {
        Executing() : TpTool(nullptr) {}
        int getToolName() const override { return 17; }
        awString::IString getToolNameString() const override { return awString::IString(); }
        void gesture(bool on) { m_executing = on; }
    } tool;
    // The executing flag alone is not enough: the tool must also be active. Either condition
    // missing makes the answer false, which is why the flag is set before setActive and cleared
    // after it.
    tool.gesture(true);
    EXPECT_FALSE(tool.isToolExecuting());
    tool.setActive();
    EXPECT_TRUE(tool.isToolExecuting());
    tool.gesture(false);
    EXPECT_FALSE(tool.isToolExecuting());
    EXPECT_EQ(tool.sketchToolManager(), nullptr);
}

TEST(TpCoords, RotatePoint)
{
    // A positive angle takes (1, 0) to (0, -1) here, the opposite sense to
    // TpXFormMatrix::rotateMatrix, which takes it to (0, 1). Mixing the two needs a change of
    // sign.
    TpCoords::Point p(1, 0);
    TpCoords::rotatePoint(p, 90, TpCoords::Point(0, 0));
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);

    TpCoords::Point q(3, 4);
    TpCoords::rotatePoint(q, 180, TpCoords::Point(1, 1));
    EXPECT_NEAR(q.x, -1.0f, 1e-5f);
    EXPECT_NEAR(q.y, -2.0f, 1e-5f);

    // Zero degrees must return the point bit for bit, even about a distant centre. Floats near 3e7
    // are 2 apart, so subtracting the centre and adding it back in float would turn -7.5 into -8.
    TpCoords::Point still(1.25f, -7.5f);
    TpCoords::rotatePoint(still, 0, TpCoords::Point(1e6f, -3e7f));
    EXPECT_EQ(still, TpCoords::Point(1.25f, -7.5f));
}

TEST(PolygonClipper, ClipsToTheRectangleIncludingTheClosingEdge)
{
    using PCore::ClipPoint;
    // One output vector serves all cases, so the clipper has to drop the previous result;
    // otherwise the empty cases at the end would still hold old vertices.
    aw::vector<ClipPoint> out;
    // Area by the shoelace formula.
    auto area = [](const aw::vector<ClipPoint>& v) {
        double a = 0;
        // The modulo joins the last vertex to the first. For an empty polygon the body does not
        // run, so there is no division by zero and the area is 0.
        for (int i = 0; i < v.size(); ++i) {
            const ClipPoint& p = v[i];
            const ClipPoint& q = v[(i + 1) % v.size()];
            a += double(p.x) * q.y - double(q.x) * p.y;
        }
        return std::fabs(a) / 2;
    };
    // The rectangle spans 0 to 10 in x and 0 to 8 in y. The "closing edge cut" triangle has area
    // 10 * 4 / 2 = 20; the part left of x = 0 is 5 wide and 2 high at the cut, area 5, which
    // leaves 15.
    struct Case {
        const char* name;
        std::vector<ClipPoint> polygon;
        double area;
    } const cases[] = {
        {"inside", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, 6},
        {"over the lower left corner", {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, 25},
        {"over every side", {{-1, -1}, {11, -1}, {11, 9}, {-1, 9}}, 80},
        // The edge from the last vertex back to the first crosses the boundary.
        {"closing edge cut", {{5, 2}, {5, 6}, {-5, 2}}, 15},
        {"wholly outside", {{20, 20}, {30, 20}, {30, 30}}, 0},
        {"no vertices", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PCore::clipToRectangle(c.polygon.data(), static_cast<int>(c.polygon.size()), 10, 8, out);
        EXPECT_NEAR(area(out), c.area, 1e-4);
        for (const ClipPoint& p : out) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 10.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 8.0f);
        }
        // A polygon with nothing left inside must give no vertices at all, not a degenerate
        // outline of zero area.
        EXPECT_EQ(out.empty(), c.area == 0);
    }
}

class TpToolCanvas : public ToolCanvasFixture {};

TEST_F(TpToolCanvas, FirstRedrawRepaintsTheViewLaterOnesTheUnionGrownByThree)
{
    makeCanvas(800, 600);
    // The previous box outlives a single tool, so it is cleared to make the next generateRedraw
    // count as the first.
    TpTool::sForgetRedrawBox();
    ProbeTool tool;
    tool.generateRedraw(ilTile(10, 10, 0, 5, 5, 1));
    EXPECT_EQ(repainter->fullRepaints, 1);

    recorder->damaged.clear();
    // The union of both boxes runs from (10, 10) to (40, 50). Grown by 3 on each side it starts at
    // (7, 7) and measures 36 by 46.
    tool.generateRedraw(ilTile(30, 40, 0, 10, 10, 1));
    EXPECT_EQ(repainter->fullRepaints, 1);
    ASSERT_EQ(recorder->damaged.size(), 1u);
    EXPECT_TRUE(sameTile(recorder->damaged[0], ilTile(7, 7, 0, 36, 46, 1)));

    // A shrinking box still covers the previous one; another tool shares the box.
    recorder->damaged.clear();
    // Only the latest box is remembered, not the running union: (30, 40) to (40, 50) already
    // contains the new box, and growing it by 3 gives (27, 37) with size 16 by 16.
    ProbeTool other;
    other.generateRedraw(ilTile(32, 42, 0, 2, 2, 1));
    ASSERT_EQ(recorder->damaged.size(), 1u);
    EXPECT_TRUE(sameTile(recorder->damaged[0], ilTile(27, 37, 0, 16, 16, 1)));
    TpTool::sForgetRedrawBox();
}

TEST_F(TpToolCanvas, UpdateScreenRegionInvalidatesTheBoundingBox)
{
    makeCanvas(200, 100);
    // A single point still yields a box one pixel wide and high, at the rounded-down position.
    const float one[] = {5.7f, 8.2f};
    TpTool::updateScreenRegion(one, 1);
    // The box includes the pixels that hold the extreme points: x covers 10 to 30, which is 21
    // pixels, and y covers 5 to 40, which is 36.
    const float three[] = {10, 20, 30.5f, 5, 12, 40.9f};
    TpTool::updateScreenRegion(three, 3);
    // A count of zero and a null array add no invalidation, so two boxes remain in total.
    TpTool::updateScreenRegion(three, 0);
    TpTool::updateScreenRegion(nullptr, 3);
    ASSERT_EQ(repainter->invalidated.size(), 2u);
    EXPECT_TRUE(sameTile(repainter->invalidated[0], ilTile(5, 8, 0, 1, 1, 1)));
    EXPECT_TRUE(sameTile(repainter->invalidated[1], ilTile(10, 5, 0, 21, 36, 1)));
}

TEST_F(TpToolCanvas, ConvertTileToScreen)
{
    makeCanvas(800, 600);
    setView(-200, -150);
    // The view offset is subtracted: 10 + 200 = 210 and 20 + 150 = 170. The tile comes back flat,
    // with z 0 and depth 1, whatever depth it had.
    ilTile one(10, 20, 5, 1, 1, 3);
    TpCoords::convertToScreenCoords(one);
    EXPECT_TRUE(sameTile(one, ilTile(210, 170, 0, 1, 1, 1)));

    float x = 10, y = 20;
    TpCoords::convertToScreenCoords(x, y);
    TpCoords::convertToLayerStackCoords(x, y);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 20);

    // Turned a quarter: the box of the four corners, width and height exchanged.
    setView(0, 0, 90);
    // The tolerance of one pixel leaves room for rounding the turned corners to whole pixels.
    ilTile box(0, 0, 0, 10, 20, 1);
    TpCoords::convertToScreenCoords(box);
    EXPECT_NEAR(box.nx, 20, 1);
    EXPECT_NEAR(box.ny, 10, 1);
    EXPECT_EQ(box.nz, 1);
}

TEST_F(TpToolCanvas, PointsInsideVisibleCanvas)
{
    makeCanvas(800, 600);
    showCanvas(400, 300);
    int cx, cy, cw, ch;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, PaintManager::kCurrentSlot);
    ASSERT_EQ(cw, 400);
    ASSERT_EQ(ch, 300);

    // Points are screen positions stored as x, y pairs. The lower bound of each axis is excluded
    // and the upper one included, so x = 200 fails while x = 600 passes. One point outside makes
    // the whole answer false.
    struct Case {
        const char* name;
        float offsetX, offsetY;
        std::vector<float> points;
        bool inside;
    } const cases[] = {
        // The canvas shows at (200, 150) to (600, 450).
        {"centre", -200, -150, {400, 300}, true},
        {"left edge", -200, -150, {200, 300}, false},
        {"lower edge", -200, -150, {400, 150}, false},
        {"right edge", -200, -150, {600, 300}, true},
        {"upper edge", -200, -150, {400, 450}, true},
        {"all of several", -200, -150, {250, 200, 590, 440, 400, 300}, true},
        {"one of several outside", -200, -150, {250, 200, 650, 300}, false},
        {"scrolled wholly away", -2000, -150, {400, 300}, false},
        // The canvas shows at (600, 150) to (1000, 450): its right part lies beyond the view.
        {"on the canvas inside the view", -600, -150, {700, 300}, true},
        {"on the canvas beyond the view", -600, -150, {900, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setView(c.offsetX, c.offsetY);
        EXPECT_EQ(TpTool::arePointsInsideVisibleCanvas(c.points.data(), static_cast<int>(c.points.size() / 2)),
                  c.inside);
    }
    const float centre[] = {400, 300};
    setView(-200, -150);
    // No points means false, not a vacuous true.
    EXPECT_FALSE(TpTool::arePointsInsideVisibleCanvas(centre, 0));
    EXPECT_FALSE(TpTool::arePointsInsideVisibleCanvas(nullptr, 1));
}

TEST_F(TpToolCanvas, TurnedViewKeepsOnlyWhatLiesInsideTheTurnedViewRectangle)
{
    makeCanvas(800, 600);
    showCanvas(2000, 1500);
    // The canvas centre (1000, 750) shows at the view centre (400, 300); it covers the whole view.
    const float corner[] = {10, 10}, centre[] = {400, 300}, edge[] = {400, 20};
    setView(600, 450);
    EXPECT_TRUE(TpTool::arePointsInsideVisibleCanvas(corner, 1));
    EXPECT_TRUE(TpTool::arePointsInsideVisibleCanvas(edge, 1));
    // Both signs are tried because the corner leaves the rectangle through a different side each
    // time. It lies about 486 from the centre, still on the canvas with its half height of 750, so
    // it is the view rectangle that rejects it.
    for (float degrees : {30.0f, -30.0f}) {
        SCOPED_TRACE(degrees);
        setView(600, 450, degrees, 400, 300);
        EXPECT_TRUE(TpTool::arePointsInsideVisibleCanvas(centre, 1));
        // The view's corner lies outside the view rectangle turned about its centre.
        EXPECT_FALSE(TpTool::arePointsInsideVisibleCanvas(corner, 1));
        // 250 below the centre: inside the turned rectangle too.
        const float inTurned[] = {400, 50};
        EXPECT_TRUE(TpTool::arePointsInsideVisibleCanvas(inTurned, 1));
    }
}

TEST_F(TpToolCanvas, TimeIsTheEnginesMonotonicClock)
{
    makeCanvas(100, 100);
    // Both values are exact in binary, so they can be compared for equality. The second is smaller
    // than the first, so a reading that was held to its previous maximum would fail.
    CanvasTestSupport::clockNow() = 12345.25;
    EXPECT_EQ(TpTool::get_time(), 12345.25);
    CanvasTestSupport::clockNow() = 7.5; // a test clock may go anywhere; the tools read it as it is
    EXPECT_EQ(TpTool::get_time(), 7.5);
}
