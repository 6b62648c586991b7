// The French curve guide on a memory canvas with the real engine: the first activation, the
// Switch cycle at one displayed height, the curve image's frame and a size the engine refuses,
// the handles' calls (a collapse refused), the stroke copies, and strokes through the memory
// controller and the brush that land along the curve, also on a zoomed, turned view, with
// refused strokes among many leaking nothing and the engine keeping no curve afterwards.

#include "GuideTestSupport.h"

#include "TpFrenchCurveTool.h"
#include "TpFrenchCurveTables.h"
#include "TpGuideManipulators.h"

#include "ActionTestSupport.h"
#include "EventCompressHelper.h"
#include "FakeToolLink.h"
#include "PenRowFeeder.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "awBrushPreset.h"

#include "LayerStackTransform.h"
#include "PaintManager.h"
#include "agGeneric.h"
#include "agSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>


namespace {
// Whether (x, y) lies inside the closed polyline (x, y pairs or points).
bool curveInside(const std::vector<TpGuidePoint>& polygon, float x, float y)
{
    // Even-odd rule: a ray runs from the point toward +x and each edge it crosses flips the
    // answer. For the square (0,0), (2,0), (2,2), (0,2) and the point (1,1), the edge at x = 2
    // flips it and the edge at x = 0 doesn't, so the point is inside.
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the polygon. With no points
    // size() - 1 wraps round, but the loop body never runs and the result is false.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const TpGuidePoint& a = polygon[i];
        const TpGuidePoint& b = polygon[j];
        // The first test passes only when the edge's ends lie on different sides of y, so b.y -
        // a.y can't be zero in the division. Comparing with > at both ends counts a vertex shared
        // by two edges once.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The second curve's template as the pictures draw it: opaque inside the curve at its default
// scale, row 0 at the bottom.
class CurveTemplatePictures final : public PictureResources {
public:
    // Ignores the requested name and builds a new picture at each call, so it only suits a tool
    // that shows the second curve, index 1.
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        const TpFrenchCurveTables::Stock& stock = TpFrenchCurveTables::stock(1);
        const std::vector<double> outline = TpFrenchCurveTables::outline(1, 2000);
        std::vector<TpGuidePoint> polygon;
        float hx = 0.0f, hy = 0.0f;
        // The outline is a flat list of x, y pairs; the bound i + 1 keeps the read of y inside the
        // list. hx and hy collect the largest distance from the origin on each axis, because the
        // picture is centred on the origin and not on the curve's box.
        for (std::size_t i = 0; i + 1 < outline.size(); i += 2) {
            polygon.emplace_back(static_cast<float>(outline[i] * stock.defaultScale),
                                 static_cast<float>(outline[i + 1] * stock.defaultScale));
            hx = std::max(hx, std::fabs(polygon.back().x));
            hy = std::max(hy, std::fabs(polygon.back().y));
        }
        // Rounding up and adding 4 leaves at least two clear pixels on each side, and the size is
        // always even. With hx = 100.3 the width is 2 * 101 + 4 = 206.
        const int w = 2 * static_cast<int>(std::ceil(hx)) + 4, h = 2 * static_cast<int>(std::ceil(hy)) + 4;
        // Four interleaved bytes a pixel let the loop below write each pixel as one 32-bit value.
        // All bits set or all clear means the same in whatever order the channels lie.
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                p[j * w + i] = curveInside(polygon, static_cast<float>(i) + 0.5f - static_cast<float>(w) * 0.5f,
                                           static_cast<float>(j) + 0.5f - static_cast<float>(h) * 0.5f)
                                   ? 0xFFFFFFFFu
                                   : 0u;
        return image;
    }
};
} // namespace

// Holds an activated French curve tool and, for the stroke tests, a brush. Strokes enter through
// the canvas controller and are compared with the tool's curve in layer-stack coordinates, so
// brush, view transform and guide are tested together. Tests that paint must call makeBrush before
// stroke.
class TpFrenchCurveToolTest : public GuideCanvasFixture {
protected:
    void SetUp() override { start(1000, 800, 1.0f); }
    // The canvas must exist before the tool is made and activated on it. If init fails, the fatal
    // failure ends the set-up and gtest skips the test body, but TearDown still runs.
    void start(int width, int height, float scale)
    {
        makeGuideCanvas(width, height, scale);
        tool = std::make_unique<TpFrenchCurveTool>(nullptr);
        ASSERT_TRUE(tool->init());
        advance(1.0);
    }
    // Tool and brush go while the canvas still exists, and the brush may be null here since only
    // some tests make one. The calls after that clear state shared between tests: the active
    // guide, the brush switching and the preset library.
    void TearDown() override
    {
        tool.reset();
        brush.reset();
        TpSnapTool::deactivate();
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        GuideCanvasFixture::TearDown();
    }
    // The cast is unchecked and relies on this tool's handles all having the French curve
    // interface. The index is one of the tool's own enumerators; the caller must not delete the
    // result.
    IFrenchCurveManipulator* handle(int index)
    {
        return static_cast<TpGuideHandlesOf<IFrenchCurveManipulator>*>(tool->handles())->at(index);
    }
    // The colour is given to both the brush and the paint engine. The 2B pencil matters to the
    // tests below, since its largest radius sets how far paint may lie from the curve.
    void makeBrush()
    {
        brush = std::make_unique<TpBrush>();
        ASSERT_TRUE(brush->init());
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
        const float black[4] = {0, 0, 0, 1};
        brush->setColor(black);
        PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
    }
    // A stroke through the memory controller (view points), 10 ms a sample.
    void stroke(const std::vector<TpGuidePoint>& windowPoints, float scale = 1.0f)
    {
        // Dividing by the backing scale turns window pixels into view points: at a scale of 2, x =
        // 350 is sent as 175. The last value is the wait before the sample, so the first one has
        // none and 41 points take 400 ms.
        std::vector<brushtest::PenRow> rows;
        for (std::size_t i = 0; i < windowPoints.size(); ++i)
            rows.push_back({windowPoints[i].x / scale, windowPoints[i].y / scale, 0.7f, i == 0 ? 0 : 10});
        // Two clocks have to move together, the one in the action seams and the fixture's own.
        brushtest::feedStroke(*controller, rows, [this](double seconds) {
            seams.time.advance(seconds);
            advance(seconds);
        });
        advance(0.1);
    }
    // A wavy stroke along the curve's lower edge (window pixels).
    std::vector<TpGuidePoint> wave() const
    {
        std::vector<TpGuidePoint> points;
        // 41 points with x from 350 to 670 and y swinging up to 15 either side of 215.
        for (int i = 0; i <= 40; ++i)
            points.emplace_back(350.0f + 8.0f * static_cast<float>(i),
                                215.0f + 15.0f * std::sin(static_cast<float>(i) * 0.5f));
        return points;
    }
    // The curve as it lies in the window, densely sampled, in layer-stack coordinates.
    std::vector<TpGuidePoint> curveInLayer()
    {
        // The tool's curve is stored about the origin, so the centre is added to each sample to
        // get window coordinates, which the engine then converts in place. That conversion uses
        // the view transform of the moment: call this with the same transform and centre as the
        // stroke had.
        std::vector<TpGuidePoint> out;
        ag_ob* curve = reinterpret_cast<ag_ob*>(tool->definition().getCurve());
        double domain[2] = {0, 0};
        EXPECT_EQ(ag_domain(curve, domain), 0);
        const TpManipPoint c = tool->getCenter();
        // The samples run over the curve's domain in 8000 equal steps, and the last one lies one
        // step before the end.
        for (int i = 0; i < 8000; ++i) {
            double p[3] = {0, 0, 0};
            (void)ag_eval1_0(domain[0] + (domain[1] - domain[0]) * i / 8000.0, curve, p);
            float x = static_cast<float>(p[0]) + static_cast<float>(c.x), y = static_cast<float>(p[1]) + static_cast<float>(c.y);
            PaintCore.ScreenToLayerStackCoords(x, y, PaintManager::kCurrentSlot);
            out.emplace_back(x, y);
        }
        return out;
    }
    // Every painted layer pixel's centre, layer-stack coordinates.
    static std::vector<TpGuidePoint> paintedLayerPixels()
    {
        // A missing layer image or a failed read gives an empty list. Callers therefore check the
        // number of pixels first, as a distance taken over no pixels would prove nothing.
        std::vector<TpGuidePoint> out;
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr)
            return out;
        const int w = image->getWidth(), h = image->getHeight();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        if (image->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
            return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24)
                    out.emplace_back(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        return out;
    }

    // Members are destroyed in reverse order, so the fake link and the seams outlive the tool and
    // the brush that are declared after them.
    ScopedFakeToolLink tools;
    actiontest::ScopedActionSeams seams;
    std::unique_ptr<TpFrenchCurveTool> tool;
    std::unique_ptr<TpBrush> brush;
};

TEST_F(TpFrenchCurveToolTest, TheFirstActivationCentresTheSecondCurve)
{
    EXPECT_EQ(TpSnapTool::activeTool(), tool.get());
    EXPECT_EQ(tool->getToolName(), 22);
    EXPECT_EQ(tool->getToolNameString().asUTF8(), std::string("FrenchCurveTool"));
    EXPECT_EQ(tool->getInterpType(), 2);
    EXPECT_EQ(tool->getCenter().x, 500);
    EXPECT_EQ(tool->getCenter().y, 400);
    EXPECT_EQ(tool->curveIndex(), 1);
    EXPECT_EQ(tool->definition().getScale(), 12.0f);
    EXPECT_EQ(static_cast<TpFrenchCurveSwitchManipulator*>(handle(TpFrenchCurveTool::eSwitch))->curveIndex(), 1);
    // Curve indices start at 0 but the picture names at 1, hence index 1 and the 2 in the name.
    EXPECT_EQ(pictures.nameOf(tool->renderer().reloadCurveImage().get()), "french_curve_2.png");
    // The overlay: centred on the curve, opacity 1.
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(tool->shownOverlay(), x, y, opacity));
    EXPECT_EQ(x, 500 - tool->shownOverlay()->getWidth() / 2);
    EXPECT_EQ(y, 400 - tool->shownOverlay()->getHeight() / 2);
    EXPECT_EQ(opacity, 1.0f);
    // The handles round the curve's box (margin 20): Rotate right, Scale left, Flip above,
    // Close below, Switch 40 beyond Flip.
    const float hh = 0.5f * tool->definition().width() * 12.0f + 20.0f;
    const float hv = 0.5f * tool->definition().height() * 12.0f + 20.0f;
    EXPECT_EQ(handle(TpFrenchCurveTool::eMove)->getPosition().x, 500);
    // The 0.5 is added before the cast so that the sum is rounded and not cut off: a half width of
    // 120.3 gives 620.8 and so 620 on the right, and 380.2 and so 380 on the left.
    EXPECT_EQ(handle(TpFrenchCurveTool::eRotate)->getPosition().x, static_cast<int>(hh + 0.5f + 500.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eScale)->getPosition().x, static_cast<int>(-hh + 0.5f + 500.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eFlip)->getPosition().y, static_cast<int>(hv + 0.5f + 400.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eClose)->getPosition().y, static_cast<int>(-hv + 0.5f + 400.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eSwitch)->getPosition().y, static_cast<int>(hv + 40.0f + 0.5f + 400.0f));
    // Off and on again: the same place, the same curve.
    tool->onMove(TpManipPoint(450, 380));
    tool->exit();
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    ASSERT_TRUE(tool->init());
    EXPECT_EQ(tool->getCenter().x, 450);
    EXPECT_EQ(tool->getCenter().y, 380);
}

TEST_F(TpFrenchCurveToolTest, SwitchCyclesTheCurvesAtOneDisplayedHeight)
{
    // The curves differ in height in their own units, so each switch has to choose a new scale
    // that keeps height times scale where it was.
    const float shown = tool->definition().height() * tool->definition().getScale();
    // Starting from index 1, the cycle wraps after 2 and ends where it began.
    const int expected[] = {2, 0, 1};
    for (int want : expected) {
        tool->onSwitchCurve();
        SCOPED_TRACE(want);
        EXPECT_EQ(tool->curveIndex(), want);
        EXPECT_EQ(static_cast<TpFrenchCurveSwitchManipulator*>(handle(TpFrenchCurveTool::eSwitch))->curveIndex(), want);
        EXPECT_NEAR(tool->definition().height() * tool->definition().getScale(), shown, 0.05f);
        int x = 0, y = 0;
        float opacity = 0;
        ASSERT_TRUE(overlayOf(tool->shownOverlay(), x, y, opacity));
    }
    // A flipped curve stays flipped when switched away and back.
    tool->onFlip();
    EXPECT_TRUE(tool->definition().mirrored());
    // Three switches are one full cycle, so the same curve is back when the flip is checked.
    for (int i = 0; i < 3; ++i)
        tool->onSwitchCurve();
    EXPECT_TRUE(tool->definition().mirrored());
}

TEST_F(TpFrenchCurveToolTest, TheImageFrameAndASizeTheEngineRefuses)
{
    // The frame is symmetric about the origin and follows the largest absolute coordinate. Here
    // that is 100 in x and 40.2 in y: the half sizes 128 and 68 are 100 + 28 and 40 + 28, and the
    // negative -40.2 counts as much as a positive value would.
    TpGuidePoints points{{100.0f, 10.0f}, {-20.0f, -40.2f}, {3.0f, 40.0f}};
    int w = 0, h = 0, dx = 0, dy = 0;
    TpPaintCoreCurveRenderer::imageFrame(points, w, h, dx, dy);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 136);
    EXPECT_EQ(dx, 128);
    EXPECT_EQ(dy, 68);
    // A coordinate far beyond what an int can hold must still give a size that the engine's own
    // check refuses.
    TpGuidePoints huge{{std::numeric_limits<float>::max(), 0.0f}};
    TpPaintCoreCurveRenderer::imageFrame(huge, w, h, dx, dy);
    EXPECT_FALSE(PaintCore.isValidSize(w, h));
    // The rendered image has that frame, the template under the outline.
    aw::Reference<ilSPMemoryImg> image = tool->renderer().render();
    ASSERT_NE(image.get(), nullptr);
    TpGuidePoints curve;
    tool->definition().getDescriptionPoints(curve, 0.0f, false);
    TpPaintCoreCurveRenderer::imageFrame(curve, w, h, dx, dy);
    EXPECT_EQ(image->getWidth(), w);
    EXPECT_EQ(image->getHeight(), h);
    EXPECT_NE(tool->renderer().transformedTemplate(), nullptr);
    // A curve too large for the engine's limits draws nothing, and the old image stays shown.
    ilSPMemoryImg* shown = tool->shownOverlay();
    // The limits belong to the shared engine and are put back on the last line. The checks in
    // between are EXPECTs, so a failure among them doesn't skip that.
    PaintCore.SetCanvasLimits(300, 300 * 300);
    EXPECT_EQ(tool->renderer().render().get(), nullptr);
    // The flip asks for a new picture, which the limits refuse, so the overlay pointer has to stay
    // the same.
    tool->onFlip();
    EXPECT_EQ(tool->shownOverlay(), shown);
    PaintCore.SetCanvasLimits(PaintManager::kDefaultLargestSide, PaintManager::kDefaultLargestArea);
}

TEST_F(TpFrenchCurveToolTest, AScaleDragToTheCentreChangesNothing)
{
    // Takes the x of each control point by walking the node list, passing over nodes without one.
    // The later comparison is exact, so scaling down and back up with a rounding error would show.
    const std::vector<double> before = [&] {
        std::vector<double> v;
        for (ag_cnode* n = tool->definition().getCurve()->node0; n; n = n->next)
            if (n->Pw)
                v.push_back(n->Pw[0]);
        return v;
    }();
    const TpManipPoint scaleAt = handle(TpFrenchCurveTool::eScale)->getPosition();
    tool->onManipulateBegin();
    // The argument is the new scale itself and not a factor. Zero would collapse the curve to a
    // point, so the call must leave scale, control points and handles alone.
    tool->onScale(0.0f);
    tool->onManipulateEnd();
    EXPECT_EQ(tool->definition().getScale(), 12.0f);
    EXPECT_EQ(handle(TpFrenchCurveTool::eScale)->getPosition().x, scaleAt.x);
    std::vector<double> after;
    for (ag_cnode* n = tool->definition().getCurve()->node0; n; n = n->next)
        if (n->Pw)
            after.push_back(n->Pw[0]);
    EXPECT_EQ(after, before);
    // A real step rescales about the centre, the handles following.
    tool->onScale(6.0f);
    EXPECT_EQ(tool->definition().getScale(), 6.0f);
    // Half the scale halves the curve's half width while the margin stays, so the handle on the
    // left moves toward the centre, to a larger x.
    EXPECT_GT(handle(TpFrenchCurveTool::eScale)->getPosition().x, scaleAt.x + 100);
}

TEST_F(TpFrenchCurveToolTest, EachStrokeGetsItsOwnCopyWhereTheCurveLies)
{
    ag_spline* a = tool->getInterpCurve();
    ag_spline* b = tool->getInterpCurve();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, tool->definition().getCurve());
    // Both copies were taken with the centre at (500, 400). Moving the tool afterwards must not
    // touch them, as a stroke already under way keeps the curve it began with.
    tool->onMove(TpManipPoint(600, 300));
    ag_ob* oa = reinterpret_cast<ag_ob*>(a);
    ag_ob* ob = reinterpret_cast<ag_ob*>(b);
    const double* first = tool->definition().getCurve()->node0->Pw;
    // The tool's own control points stay relative to the centre, so a copy's points are those plus
    // the centre at the time of copying.
    EXPECT_DOUBLE_EQ(a->node0->Pw[0], first[0] + 500.0);
    EXPECT_DOUBLE_EQ(b->node0->Pw[1], first[1] + 400.0);
    // The caller owns the copies and frees them through the generic object pointer; the tool's own
    // curve isn't freed here.
    ag_delete(&oa);
    ag_delete(&ob);
    // The snap goes through the same place.
    float x = 600.0f, y = 900.0f;
    tool->snapTo(x, y);
    // From far above the centre the snap should land near 300 + 199.8 = 499.8, with 30 allowed for
    // the shape of the edge.
    EXPECT_NEAR(y, 300.0f + 12.0f * 16.653f, 30.0f);
}

TEST_F(TpFrenchCurveToolTest, AWavyStrokeComesOutAlongTheCurve)
{
    makeBrush();
    stroke(wave());
    const std::vector<TpGuidePoint> painted = paintedLayerPixels();
    EXPECT_GT(painted.size(), 300u);
    // The wave strays from the curve, but each painted pixel may lie only the pencil's largest
    // radius plus one pixel away from it.
    EXPECT_LE(farthestFrom(painted, curveInLayer()), awBrushPreset::pencil2B.maxRadius + 1.0f);
    EXPECT_FALSE(tool->isDimmed()) << "faded for the stroke and back";
    EXPECT_EQ(PaintCore.GetStrokeParameters()->guideCurve, nullptr) << "the engine keeps no curve";
}

TEST_F(TpFrenchCurveToolTest, OnAZoomedTurnedViewTheStrokeStillFollowsTheCurve)
{
    makeBrush();
    LayerStackTransform t;
    t.scaleX = t.scaleY = 2.0f;
    t.rotation = 30.0f;
    t.centerX = 500.0f;
    t.centerY = 400.0f;
    // Setting the fields doesn't rebuild the matrix, so this comes after them and before the
    // engine gets the transform.
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    stroke(wave());
    const std::vector<TpGuidePoint> painted = paintedLayerPixels();
    // At a zoom of 2 the same window stroke covers half the length on the layer, so fewer pixels
    // are asked for than in the unzoomed test. The tolerance below is in layer pixels.
    EXPECT_GT(painted.size(), 100u);
    EXPECT_LE(farthestFrom(painted, curveInLayer()), awBrushPreset::pencil2B.maxRadius + 1.0f);
}

TEST_F(TpFrenchCurveToolTest, ManyStrokesWithRefusedOnesLeakNoCurve)
{
    makeBrush();
    awBrushPreset broken = awBrushPreset::pencil2B;
    // A radius that isn't a number gives a preset the engine can't start a stroke with.
    broken.maxRadius = std::numeric_limits<float>::quiet_NaN();
    const std::vector<TpGuidePoint> points = wave();
    const std::vector<TpGuidePoint> shortStroke(points.begin(), points.begin() + 4);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // Of the 100 strokes, 10 use the broken preset and 10 erase on a layer with its channel
        // lock on. The ordinary branch that follows each of them sets the pencil and the unlocked
        // layer again.
        if (i % 10 == 3) {
            TpBrush::SetEffectiveBrushPreset(broken);
        } else if (i % 10 == 7) {
            TpBrush::SetEffectiveBrushPreset(awBrushPreset::eraserFine);
            PaintCore.SetChannelLock(1, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
        } else {
            TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
            PaintCore.SetChannelLock(0, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
        }
        stroke(shortStroke);
        // Checked after each stroke, refused ones included, so a curve left behind is reported
        // with the round that left it.
        ASSERT_EQ(PaintCore.GetStrokeParameters()->guideCurve, nullptr);
    }
    PaintCore.SetChannelLock(0, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
}

TEST_F(TpFrenchCurveToolTest, TheTemplateTurnsScalesAndFlipsWithTheCurve)
{
    CurveTemplatePictures templates;
    // The tool already loaded its picture from the fixture's source, so after the change of source
    // reloadCurveImage has to run before render; otherwise the old template would be used.
    awResourceManager::installPlatformManager(&templates);
    awResourceManager::makeMeTheOne();
    tool->onScale(8.0f);
    tool->onRotate(0.5f);
    tool->onFlip();
    tool->renderer().reloadCurveImage();
    tool->renderer().setInInteractive(false);
    ASSERT_NE(tool->renderer().render().get(), nullptr);
    ilSPMemoryImg* shown = tool->renderer().transformedTemplate();
    ASSERT_NE(shown, nullptr);
    TpGuidePoints curve;
    tool->definition().getDescriptionPoints(curve, 0.0f, false);
    const int tw = shown->getWidth(), th = shown->getHeight();
    const auto* p = static_cast<const std::uint32_t*>(shown->getDataPtr());
    int agree = 0, opaque = 0, total = 0;
    // Looks at each third pixel in both directions and leaves out a border of two.
    for (int j = 2; j < th - 2; j += 3)
        for (int i = 2; i < tw - 2; i += 3) {
            const std::uint32_t alpha = p[j * tw + i] >> 24;
            // Pixels that are partly covered could fall on either side of the outline, so only
            // nearly clear and nearly opaque ones are compared.
            if (alpha > 32 && alpha < 224)
                continue; // the resampled edge
            const bool in = curveInside(curve, static_cast<float>(i) + 0.5f - static_cast<float>(tw) * 0.5f,
                                        static_cast<float>(j) + 0.5f - static_cast<float>(th) * 0.5f);
            ++total;
            opaque += alpha >= 224 ? 1 : 0;
            // Counts agreement both ways: opaque inside the curve and clear outside it.
            agree += (alpha >= 224) == in ? 1 : 0;
        }
    // An empty template would agree with the whole outside, so a quarter of the compared pixels
    // must be opaque. This also fails when nothing was compared.
    EXPECT_GT(opaque, total / 4);
    EXPECT_GE(agree, total * 98 / 100) << agree << " of " << total;
    // The picture source is a local of this test, so the fixture's own source is installed again
    // before the local goes away.
    awResourceManager::installPlatformManager(&pictures);
    awResourceManager::makeMeTheOne();
}

// At a backing scale above 1 the handles keep twice the margin: 40 beyond the box, and Switch
// 80 beyond Flip's anchor distance.
class TpFrenchCurveToolHighResolutionTest : public TpFrenchCurveToolTest {
protected:
    // Replaces the base SetUp instead of calling it, so just one canvas and one tool are made. The
    // 2000 by 1600 window pixels are 1000 by 800 view points at this scale.
    void SetUp() override { start(2000, 1600, 2.0f); }
};

TEST_F(TpFrenchCurveToolHighResolutionTest, TheHandlesStandTwiceAsFarOut)
{
    EXPECT_EQ(tool->getCenter().x, 1000);
    EXPECT_EQ(tool->getCenter().y, 800);
    // The curve keeps its scale of 12 in window pixels; only the distances double, 20 to 40 for
    // the margin and 40 to 80 for Switch.
    const float hv = 0.5f * tool->definition().height() * 12.0f + 40.0f;
    const float hh = 0.5f * tool->definition().width() * 12.0f + 40.0f;
    EXPECT_EQ(handle(TpFrenchCurveTool::eFlip)->getPosition().y, static_cast<int>(hv + 0.5f + 800.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eRotate)->getPosition().x, static_cast<int>(hh + 0.5f + 1000.0f));
    EXPECT_EQ(handle(TpFrenchCurveTool::eSwitch)->getPosition().y, static_cast<int>(hv + 80.0f + 0.5f + 800.0f));
}
