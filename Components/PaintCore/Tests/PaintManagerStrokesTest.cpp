// Brush strokes through PaintCore: when a stroke begins, what each interpolation kind paints,
// the stroke record's adjustments, the redraw timing on the host clock, symmetry, and pen-path
// replay.

#include "PaintManagerTestSupport.h"

#include "ImagePaintObj.h"
#include "PaintOps.h"
#include "LayerStackTransform.h"
#include "PntKernelSlots.h"
#include "Stamp.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "agKernel.h"
#include "agSpline.h"

#include <algorithm>
#include <cmath>

using namespace PaintManagerTestSupport;

class PaintManagerStrokesTest : public PaintManagerFixture {
protected:
    void makeCanvas(int w, int h, int layers = 1)
    {
        slot = addCanvas(w, h, layers);
        stack = PaintCore.GetLayerStack(slot);
        layer = stack->GetCurrentLayerPtr();
        area = ilTile(0, 0, 0, w, h, 1);
    }
    // Pixel at canvas (x, y) of the current layer (offset 0).
    std::uint32_t pixel(int x, int y) { return readPixels(layer->GetImage(), ilTile(x, y, 0, 1, 1, 1))[0]; }

    int slot = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
    ilTile area;
};

TEST_F(PaintManagerStrokesTest, HiddenOrLockedLayersTakeNoStroke)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "locked");
        makeCanvas(64, 64);
        setBrush(4, 4, 1, 1);
        const int index = stack->GetCurrentLayer();
        if (hidden)
            stack->SetLayerActive(index, false, 0);
        else
            stack->SetLayerLocked(index, true);
        PaintCore.BeginBrushStroke();
        EXPECT_FALSE(PaintCore.InBrushStroke());
        PaintCore.AddStrokePoint(20, 20, 4, 1, 1, 0, false, false);
        PaintCore.EndBrushStroke();
        EXPECT_FALSE(anyNonZero(layerPixels(layer, area)));
        EXPECT_TRUE(undoSerials().empty());
        EXPECT_EQ(PaintCore.m_pendingStrokeRecord, nullptr);
        resetEngine();
    }
    // Without a canvas nothing begins either.
    PaintCore.BeginBrushStroke();
    EXPECT_FALSE(PaintCore.InBrushStroke());
}

TEST_F(PaintManagerStrokesTest, EveryInterpolationKindPaints)
{
    // Kind 3 without a guide and unknown kinds fall back to straight segments instead of
    // leaving the stroke without positions.
    struct Case {
        int kind;
        bool withGuide;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {2, true}, {3, false}, {3, true}, {-1, false}, {4, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interpolation " << c.kind << (c.withGuide ? " with a guide" : ""));
        makeCanvas(64, 64);
        setBrush(3, 3, 1, 1);
        StrokeParameters s = *PaintCore.GetStrokeParameters();
        s.interpolation = c.kind;
        // A fresh guide per stroke: a curve-guided one (kind 2) hands it to its kernel curve.
        ag_spline* guide = c.withGuide ? host->makePolyline({{8.0, 32.0}, {56.0, 32.0}}, false) : nullptr;
        s.guideCurve = guide;
        PaintCore.SetStrokeParameters(s);
        EXPECT_TRUE(paintLine(8, 32, 56, 32, 3, 12));
        EXPECT_TRUE(anyNonZero(layerPixels(layer, area)));
        EXPECT_FALSE(PaintCore.InBrushStroke());
        EXPECT_EQ(PaintCore.m_stroke, nullptr);
        EXPECT_EQ(PaintCore.m_strokeImpl, nullptr);
        resetEngine();
        if (guide && c.kind != 2)
            host->freeSpline(guide);
    }
}

// A curve-guided stroke through the geometry kernel's own slots, as the canvas host fills them:
// the pen runs outside a closed circle across its seam, the dabs stay on the circle and go the
// short way round, and the kernel curve (with the spline it took over) goes with the stroke (LSan).
TEST_F(PaintManagerStrokesTest, AGuidedStrokeFollowsAKernelCurve)
{
    ag_init();
    PntHostCallbacks table = host->table();
    PntFillKernelSlots(table);
    PntHostCallbacks::sInstall(table);
    makeCanvas(64, 64);
    setBrush(1, 1, 1, 1);
    const double r = 20.0, c = 32.0, pi = std::acos(-1.0);
    ag_spline* circle = FakePaintHostKernelCircle(c, c, r);
    ASSERT_NE(circle, nullptr);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.interpolation = 2;
    s.guideCurve = circle; // the stroke's curve takes it over
    PaintCore.SetStrokeParameters(s);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    for (int degrees = -40; degrees <= 40; degrees += 5) {
        const double a = degrees * pi / 180.0;
        PaintCore.AddStrokePoint(static_cast<float>(c + 26 * std::cos(a)), static_cast<float>(c + 26 * std::sin(a)),
                                 1, 1, 1, 0, false, false);
    }
    PaintCore.EndBrushStroke();
    const std::vector<std::uint32_t> pixels = layerPixels(layer, area);
    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (!pixels[y * 64 + x])
                continue;
            ++painted;
            const double off = std::abs(std::hypot(x + 0.5 - c, y + 0.5 - c) - r);
            EXPECT_LE(off, 2.5) << x << ", " << y;
            EXPECT_GT(x + 0.5, c) << "the short way across the seam";
        }
    EXPECT_GT(painted, 20);
    resetEngine();
    PntHostCallbacks::sInstall(host->table());
}

// The guide's curve comes in screen (window) coordinates like the stroke points: on a view at
// 200 %, turned 30 degrees, the engine converts its control points to the layer's as the stroke
// begins, so the dabs land on the layer's circle, and it lets go of the pointer (the stroke's
// kernel curve owns the spline now).
TEST_F(PaintManagerStrokesTest, AGuideCurveInScreenCoordinatesIsTakenIntoTheLayer)
{
    ag_init();
    PntHostCallbacks table = host->table();
    PntFillKernelSlots(table);
    PntHostCallbacks::sInstall(table);
    makeCanvas(64, 64);
    setBrush(1, 1, 1, 1);
    LayerStackTransform t;
    t.scaleX = t.scaleY = 2.0f;
    t.rotation = 30.0f;
    t.centerX = 32.0f;
    t.centerY = 32.0f;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    const double r = 20.0, c = 32.0, pi = std::acos(-1.0);
    float sx = static_cast<float>(c), sy = static_cast<float>(c);
    PaintCore.LayerStackToScreenCoords(sx, sy, PaintManager::kCurrentSlot);
    ag_spline* circle = FakePaintHostKernelCircle(sx, sy, 2.0 * r);
    ASSERT_NE(circle, nullptr);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.interpolation = 2;
    s.guideCurve = circle;
    PaintCore.SetStrokeParameters(s);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    EXPECT_EQ(PaintCore.GetStrokeParameters()->guideCurve, nullptr);
    for (int degrees = -40; degrees <= 40; degrees += 5) {
        const double a = degrees * pi / 180.0;
        PaintCore.AddStrokePoint(static_cast<float>(sx + 52 * std::cos(a)), static_cast<float>(sy + 52 * std::sin(a)),
                                 1, 1, 1, 0, false, false);
    }
    PaintCore.EndBrushStroke();
    const std::vector<std::uint32_t> pixels = layerPixels(layer, area);
    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (!pixels[y * 64 + x])
                continue;
            ++painted;
            EXPECT_LE(std::abs(std::hypot(x + 0.5 - c, y + 0.5 - c) - r), 2.5) << x << ", " << y;
        }
    EXPECT_GT(painted, 20);
    resetEngine();
    PntHostCallbacks::sInstall(host->table());
}

TEST_F(PaintManagerStrokesTest, TheStrokeRecordIsAdjustedAtTheStart)
{
    makeCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.spacingBias = 0.05f;
    PaintCore.SetStrokeParameters(s);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    EXPECT_EQ(PaintCore.GetStrokeParameters()->spacingBias, 0.1f);
    // Settings are ignored while stroking.
    s.spacingBias = 3.0f;
    PaintCore.SetStrokeParameters(s);
    EXPECT_EQ(PaintCore.GetStrokeParameters()->spacingBias, 0.1f);

    // Radius and squish of a sample are kept sane.
    PaintCore.AddStrokePoint(20, 20, 0.0f, 1, 0.5f, 0, false, false);
    ASSERT_EQ(PaintCore.m_stroke->count(), 1);
    EXPECT_EQ(PaintCore.m_stroke->point(0).radius, 0.01f);
    EXPECT_EQ(PaintCore.m_stroke->point(0).squish, 100.0f);
    const float xy[4] = {30, 30, 40, 40};
    PaintCore.AddStrokePoints(xy, 2, 0.0f, 1, 0.5f, 0, false, false);
    ASSERT_EQ(PaintCore.m_stroke->count(), 3);
    EXPECT_EQ(PaintCore.m_stroke->point(2).radius, 1.0f);
    EXPECT_EQ(PaintCore.m_stroke->point(2).squish, 1.0f);
    PaintCore.EndBrushStroke();
    EXPECT_FALSE(PaintCore.m_dabsDrawn);
}

TEST_F(PaintManagerStrokesTest, MarkerStrokesPaintAsMarkersWithCloserDabs)
{
    struct Case {
        float radius;
        double factor;
    };
    const Case cases[] = {{8, 0.3}, {14, 0.55}, {30, 0.9}, {50, 1.0}, {4, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        makeCanvas(64, 64);
        setBrush(c.radius, c.radius, 1, 1);
        StrokeParameters s = *PaintCore.GetStrokeParameters();
        s.useMarkerBlend = true;
        s.stampBlendStyle = StrokeParameters::eSmudge;
        PaintCore.SetStrokeParameters(s);
        PaintCore.BeginBrushStroke();
        ASSERT_TRUE(PaintCore.InBrushStroke());
        EXPECT_EQ(stack->GetCurrentLayerPainter()->GetStampBlendStyle(), StrokeParameters::eMarker);
        EXPECT_NEAR(StampStrokeImpl::StampStrokeSpacingBias_, c.factor, 1e-6);
        PaintCore.EndBrushStroke();
        resetEngine();
    }
}

TEST_F(PaintManagerStrokesTest, RedrawIntervalFollowsTheLargestRadius)
{
    struct Case {
        float radius;
        double milliseconds;
    };
    const Case cases[] = {{32, 37}, {4, 10}, {5, 10}, {96, 100}, {200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        makeCanvas(64, 64);
        setBrush(c.radius, c.radius, 1, 1);
        PaintCore.BeginBrushStroke();
        ASSERT_TRUE(PaintCore.InBrushStroke());
        host->clearCalls();
        host->advance((c.milliseconds - 0.5) / 1000.0);
        EXPECT_EQ(host->calls(14), 0);
        host->advance(0.001);
        EXPECT_EQ(host->calls(14), 1);
        PaintCore.EndBrushStroke();
        resetEngine();
    }
}

TEST_F(PaintManagerStrokesTest, LargeDamageRedrawsAtOnce)
{
    // With no symmetry and radius 64 the threshold is 224 pixels.
    for (const int width : {200, 230}) {
        SCOPED_TRACE(width);
        makeCanvas(512, 384);
        setBrush(64, 64, 1, 1);
        PaintCore.BeginBrushStroke();
        ASSERT_TRUE(PaintCore.InBrushStroke());
        PaintCore.AddStrokePoint(256, 192, 64, 1, 1, 0, false, false);
        PaintCore.DamageRegion(ilTile(256 - width / 2, 150, 0, width, 10, 1), slot);
        const int before = host->calls(38);
        PaintCore.AddStrokePoint(256, 192, 64, 1, 1, 0, false, false);
        EXPECT_EQ(host->calls(38) - before, width > 224 ? 1 : 0);
        PaintCore.EndBrushStroke();
        resetEngine();
    }
    EXPECT_EQ(PaintCore.StrokeRedrawThreshold(64), 224);
    EXPECT_EQ(PaintCore.StrokeRedrawThreshold(1000), 512);
    EXPECT_EQ(PaintCore.StrokeRedrawThreshold(-1), 128);
}

TEST_F(PaintManagerStrokesTest, SymmetryThatStopsAtTheCentreKeepsToTheStartingHalf)
{
    makeCanvas(128, 128);
    setBrush(2, 2, 1, 1);
    PaintCore.m_xSymmetry = true;
    PaintCore.m_symmetryStopsAtCentre = true;
    // Up the canvas from the lower half across the centre line (y 64).
    ASSERT_TRUE(paintLine(30, 40, 30, 100, 2, 31));
    EXPECT_EQ(PaintCore.m_xSymmetryRange[0], 0);
    EXPECT_EQ(PaintCore.m_xSymmetryRange[1], 64);
    EXPECT_NE(pixel(30, 50), 0u) << "drawn below the line";
    EXPECT_NE(pixel(30, 75), 0u) << "the mirror image of a point below the line";
    EXPECT_EQ(pixel(30, 95), 0u) << "a point above the line is not drawn";
    EXPECT_EQ(pixel(30, 32), 0u) << "nor its mirror image";

    // Without stopping at the centre both halves take the whole stroke.
    resetEngine();
    makeCanvas(128, 128);
    setBrush(2, 2, 1, 1);
    PaintCore.m_xSymmetry = true;
    ASSERT_TRUE(paintLine(30, 40, 30, 100, 2, 31));
    EXPECT_NE(pixel(30, 95), 0u);
    EXPECT_NE(pixel(30, 32), 0u);
}

TEST_F(PaintManagerStrokesTest, StrokesLeaveOneRecordAndStaleRunsBehind)
{
    makeCanvas(64, 64);
    setBrush(3, 3, 1, 1);
    ASSERT_TRUE(paintLine(10, 10, 50, 10, 3));
    ASSERT_EQ(undoSerials().size(), 1u);
    EXPECT_EQ(undoList().GetCount(), 1);
    EXPECT_EQ(PaintCore.m_pendingStrokeRecord, nullptr);
    EXPECT_TRUE(stack->isLayerThumbnailDirty(stack->GetCurrentLayer()));
    EXPECT_NE(PaintManager::sThumbnailTimer(), -1);
}

TEST_F(PaintManagerStrokesTest, PenPathsPaintByPressure)
{
    makeCanvas(96, 32);
    setBrush(1, 6, 0.5f, 1);
    aw::vector<StrokePointData> path;
    StrokePointData p;
    p.y = 16;
    for (const auto& [x, pressure] : {std::pair{16.0f, 1.5f}, std::pair{80.0f, -1.0f}}) {
        p.x = x;
        p.pressure = pressure;
        path.push_back(p);
    }
    PaintCore.drawPaintCorePath(path, 1.0f, 0.0f);
    EXPECT_FALSE(PaintCore.InBrushStroke());
    EXPECT_FALSE(PaintCore.InOperation());
    EXPECT_EQ(stack->GetCompositesSuspended(), 0);
    EXPECT_EQ(PaintCore.GetStrokeParameters()->interpolation, 1) << "the interpolation comes back";
    EXPECT_EQ(undoSerials().size(), 1u);
    // Full pressure paints the wide end, negative pressure the narrow one.
    EXPECT_NE(pixel(16, 21), 0u);
    EXPECT_EQ(pixel(80, 21), 0u);
    EXPECT_NE(pixel(80, 16), 0u);
}

TEST_F(PaintManagerStrokesTest, SmoothPointsNeedASmoother)
{
    int count = -1;
    PaintCore.m_pointSmoother = nullptr;
    EXPECT_EQ(PaintCore.SmoothPoints(ilXYobj<ilXYstruct<float>, float>(1, 1), count), nullptr);
    EXPECT_EQ(count, 0);
    PaintCore.ResetPointSmoother();
    (void)PaintCore.SmoothPoints(ilXYobj<ilXYstruct<float>, float>(0, 0), count);
    const auto* points = PaintCore.SmoothPoints(ilXYobj<ilXYstruct<float>, float>(10, 0), count);
    ASSERT_NE(points, nullptr);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 16);
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(points[i].x, 0.0f);
        EXPECT_LE(points[i].x, 10.0f);
    }
}

TEST_F(PaintManagerStrokesTest, BlurBrushPaintsFromAProcessedImageOnlyWhereAllowed)
{
    makeCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    ASSERT_TRUE(paintLine(10, 32, 54, 32, 4));
    PaintCore.SetBlurEnabled(slot, false);
    PaintCore.SetBlurBrush(true, true);
    EXPECT_TRUE(PaintCore.m_blurBrush);
    EXPECT_EQ(stack->GetProcessedImage(), nullptr);
    PaintCore.SetBlurEnabled(slot, true);
    PaintCore.SetBlurBrush(true, true);
    ASSERT_NE(stack->GetProcessedImage(), nullptr);
    // The processed copy is softer than the layer: the line's edge spreads.
    const auto countPainted = [](const std::vector<std::uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != 0; });
    };
    EXPECT_GT(countPainted(readPixels(stack->GetProcessedImage(), area)), countPainted(layerPixels(layer, area)));
    PaintCore.SetBlurBrush(false, true);
    EXPECT_FALSE(PaintCore.m_blurBrush);
    EXPECT_EQ(stack->GetProcessedImage(), nullptr);

    // Suspending keeps the mode to come back (blur in the low byte).
    PaintCore.SetSharpenBrush(true, true);
    const std::uint16_t packed = PaintCore.SuspendProcessedImageBrushes();
    EXPECT_EQ(packed, 0x100u);
    EXPECT_FALSE(PaintCore.m_sharpenBrush);
    PaintCore.RestoreProcessedImageBrushes(packed);
    EXPECT_TRUE(PaintCore.m_sharpenBrush);
    EXPECT_NE(stack->GetProcessedImage(), nullptr);
}

// The processed copy's dab material (with its reductions) is made with the copy: a stroke from
// the copy reuses it, and a new copy gets new material.
TEST_F(PaintManagerStrokesTest, StrokesFromTheProcessedImageReuseItsMaterial)
{
    makeCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    ASSERT_TRUE(paintLine(10, 32, 54, 32, 4));
    PaintCore.SetSharpenBrush(true, true);
    ilSmartImage* processed = stack->GetProcessedImage();
    ASSERT_NE(processed, nullptr);
    ImagePaintObj* material = PaintCore.m_stamp->get_source();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getLevel(0), processed);
    EXPECT_GT(material->getLevelCount(), 1);
    // The copy is up to date (the line above marked it to be made again at the next stroke).
    PaintCore.m_processedImageStale = false;
    PaintCore.BeginBrushStroke();
    EXPECT_EQ(stack->GetProcessedImage(), processed);
    EXPECT_EQ(PaintCore.m_stamp->get_source(), material) << "the stroke made the reductions again";
    PaintCore.EndBrushStroke();
    PaintCore.SetSharpenBrush(false, true);
    EXPECT_EQ(stack->GetProcessedImage(), nullptr);
    PaintCore.SetSharpenBrush(true, true);
    ASSERT_NE(stack->GetProcessedImage(), nullptr);
    ASSERT_NE(PaintCore.m_stamp->get_source(), nullptr);
    EXPECT_EQ(PaintCore.m_stamp->get_source()->getLevel(0), stack->GetProcessedImage());
    PaintCore.SetSharpenBrush(false, true);
}

TEST_F(PaintManagerStrokesTest, StrokesWithUndoOffLeaveNoStaleCompositeBehind)
{
    // The composite of the layers below the top one is cached as a run; a stroke on a layer of
    // that run must drop it even when no undo record swapped the layer's images.
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "undo on" : "undo off");
        slot = addCanvas(64, 64, 5);
        stack = PaintCore.GetLayerStack(slot);
        stack->SetCurrentLayer(5, true, false);
        PaintCore.UpdateImagePlaneBits(true, true);
        stack->SetCurrentLayer(2, true, false);
        setBrush(6, 6, 1, 1, 1.0f, 0.0f, 0.0f);
        (void)PaintCore.SuspendUndo(!undo);
        ASSERT_TRUE(paintLine(10, 32, 54, 32, 6));
        (void)PaintCore.SuspendUndo(false);
        stack->SetCurrentLayer(5, true, false);
        PaintCore.UpdateImagePlaneBits(true, true);
        const std::uint32_t shown = readPixels(PaintCore.GetUpdateImage(slot, false), ilTile(32, 32, 0, 1, 1, 1))[0];
        EXPECT_LT((shown >> 8) & 0xFFu, 0x20u) << std::hex << shown << ": red, not the white of the stale run";
        resetEngine();
    }
}

TEST_F(PaintManagerStrokesTest, SetColorGivesTheStampPremultipliedColour)
{
    // The stamp's colour is its 1 by 1 source: bytes R, G, B, A (red in the low byte).
    const auto stampColour = [] {
        ImagePaintObj* source = PaintCore.m_stamp->get_source();
        std::uint32_t word = 0;
        if (source && source->image(1, 1)) {
            EXPECT_EQ(source->image(1, 1)->getTile3D(0, 0, 0, 1, 1, 1, &word), ilStatusOK);
        }
        return word;
    };
    struct Case {
        const char* what;
        bool swap, marker, scale, force;
        PaintColor colour;
        std::uint32_t stamp;
        PaintColor stored;
    };
    const Case cases[] = {
        {"plain, premultiplied", false, false, false, true, {1.0f, 0.5f, 0.0f, 0.5f}, 0x7F003F7Fu, {1.0f, 0.5f, 0.0f, 0.5f}},
        {"red and blue exchanged", true, false, false, true, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000u, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"marker saturation, forced", false, true, true, true, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFF2626FFu, {1.0f, 0.15f, 0.15f, 1.0f}},
        {"marker saturation, stored as given", false, true, true, false, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFF2626FFu, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"saturation needs the marker", false, false, true, true, {1.0f, 0.0f, 0.0f, 1.0f}, 0xFF0000FFu, {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeParameters s;
        s.useMarkerBlend = c.marker;
        s.scaleSaturation = c.scale;
        PaintCore.SetStrokeParameters(s);
        PaintCore.m_swapRedBlue = c.swap;
        PaintCore.SetColor(PaintColor{0.2f, 0.2f, 0.2f, 1.0f}, true);
        PaintCore.SetColor(c.colour, c.force);
        EXPECT_EQ(stampColour(), c.stamp) << std::hex << stampColour();
        const float* stored = PaintCore.GetBrushParameters()->color;
        EXPECT_NEAR(stored[0], c.stored.r, 1e-5);
        EXPECT_NEAR(stored[1], c.stored.g, 1e-5);
        EXPECT_NEAR(stored[2], c.stored.b, 1e-5);
        EXPECT_NEAR(stored[3], c.stored.a, 1e-5);
    }
    PaintCore.m_swapRedBlue = false;
}

TEST_F(PaintManagerStrokesTest, StencilApplicationPaintsTheStencilAndUndoesIt)
{
    makeCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    ilImage* stencilBefore = layer->GetStencilImage();
    ASSERT_NE(stencilBefore, nullptr);
    const ilTile probe(20, 20, 0, 24, 1, 1);
    const auto readStencil = [&] {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(probe.nx));
        EXPECT_EQ(layer->GetStencilImage()->getTile3D(probe.x, probe.y, 0, probe.nx, 1, 1, row.data()), ilStatusOK);
        return row;
    };
    // A stencil that hides everything, so that the stroke shows in it.
    std::vector<std::uint8_t> hidden(64 * 64, 0);
    ASSERT_EQ(stencilBefore->setTile3D(0, 0, 0, 64, 64, 1, hidden.data()), ilStatusOK);
    const auto untouched = readStencil();
    PaintCore.SetPaintApplication(3);
    ASSERT_TRUE(paintLine(10, 20, 54, 20, 4));
    PaintCore.SetPaintApplication(0);
    EXPECT_FALSE(anyNonZero(layerPixels(layer, area))) << "the colour image is not painted";
    const auto painted = readStencil();
    EXPECT_NE(painted, untouched);
    EXPECT_FALSE(stack->IsTargetStencil()) << "strokes end on the colour image";
    ASSERT_EQ(undoSerials().size(), 1u);
    EXPECT_TRUE(undoList().Undo(undoSerials()[0], nullptr));
    EXPECT_EQ(readStencil(), untouched);
    EXPECT_TRUE(undoList().Redo(undoSerials()[0], nullptr));
    EXPECT_EQ(readStencil(), painted);
}

TEST_F(PaintManagerStrokesTest, TimedStrokesPaintAndStopTheirTimers)
{
    makeCanvas(64, 64);
    setBrush(3, 3, 1, 1);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.useStrokeTimer = true;
    s.bleedInterval = 10;
    PaintCore.SetStrokeParameters(s);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    for (int i = 0; i < 10; ++i) {
        PaintCore.AddStrokePoint(10.0f + 4.0f * i, 30.0f, 3, 1, 1, 0, false, false);
        host->advance(0.02);
    }
    PaintCore.EndBrushStroke();
    EXPECT_TRUE(anyNonZero(layerPixels(layer, area)));
    // Only the thumbnail timer is left running.
    EXPECT_EQ(host->timers().runningCount(), 1);
    EXPECT_TRUE(host->timers().isRunning(PaintManager::sThumbnailTimer()));
}

TEST_F(PaintManagerStrokesTest, CloneStrokesTakeTheirColourFromTheSourceLayer)
{
    makeCanvas(64, 64, 2);
    Layer* source = stack->GetLayerFromIndex(1);
    const std::uint32_t red = 0xFF0000FFu;
    std::vector<std::uint32_t> fill(64 * 64, red);
    ASSERT_EQ(source->GetImage()->setTile3D(0, 0, 0, 64, 64, 1, fill.data()), ilStatusOK);
    setBrush(4, 4, 1, 1, 0.0f, 0.0f, 1.0f); // blue, which the clone must not paint
    BrushParameters clone = *PaintCore.GetBrushParameters();
    clone.cloneFromLayer = true;
    clone.sourceLayer = source->GetLayerID();
    PaintCore.SetBrushParameters(clone, true);
    ASSERT_EQ(stack->GetCurrentLayer(), 2);
    ASSERT_TRUE(paintLine(10, 32, 54, 32, 4));
    const std::uint32_t centre = readPixels(stack->GetLayerFromIndex(2)->GetImage(), ilTile(32, 32, 0, 1, 1, 1))[0];
    // Red within the blends' dither of full, no blue.
    EXPECT_GE(centre & 0xFFu, 0xFCu) << std::hex << centre;
    EXPECT_EQ((centre >> 16) & 0xFFu, 0u) << std::hex << centre;
    EXPECT_EQ(StampStrokeImpl::StampStrokeSmear_, 0);
}

TEST_F(PaintManagerStrokesTest, NonsenseFromThePenIsTakenAsTheSmallestValue)
{
    makeCanvas(64, 64);
    setBrush(3, 3, 1, 1);
    const float nan = std::nanf("");
    EXPECT_EQ(PaintCore.StrokeRedrawThreshold(nan), 128);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.largestRadius = nan;
    s.updateIntervalScale = 1e30f;
    PaintCore.SetStrokeParameters(s);
    EXPECT_EQ(PaintCore.StrokeRedrawInterval(), 2147483647);
    s.updateIntervalScale = nan;
    PaintCore.SetStrokeParameters(s);
    EXPECT_EQ(PaintCore.StrokeRedrawInterval(), 0);
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    PaintCore.AddStrokePoint(20, 20, nan, 1, 1, 0, false, false);
    const float xy[2] = {30, 30};
    PaintCore.AddStrokePoints(xy, 1, nan, 1, 1, 0, false, false);
    ASSERT_EQ(PaintCore.m_stroke->count(), 2);
    EXPECT_EQ(PaintCore.m_stroke->point(0).radius, 0.01f);
    EXPECT_EQ(PaintCore.m_stroke->point(1).radius, 1.0f);
    PaintCore.EndBrushStroke();
}

TEST_F(PaintManagerStrokesTest, TheBlurBrushFollowsTheCurrentCanvas)
{
    const int first = addCanvas(32, 32);
    const int second = addCanvas(32, 32);
    PaintCore.SetBlurBrush(true, true);
    ASSERT_NE(PaintCore.GetLayerStack(second)->GetProcessedImage(), nullptr);
    PaintCore.SetCurrentLayerStack(first);
    EXPECT_TRUE(PaintCore.m_blurBrush);
    EXPECT_EQ(PaintCore.GetLayerStack(second)->GetProcessedImage(), nullptr);
    EXPECT_NE(PaintCore.GetLayerStack(first)->GetProcessedImage(), nullptr);
    // A stroke then takes its colour from the processed image.
    setBrush(3, 3, 1, 1);
    PaintCore.m_processedImageStale = true;
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    EXPECT_FALSE(PaintCore.m_processedImageStale);
    EXPECT_EQ(PaintCore.m_stamp->get_method(), eSrcToStampCanvas);
    PaintCore.EndBrushStroke();
}

// Where a stroke's ink ends, for the display's provisional stripe to the pen: nothing outside a
// stroke or before its first dab; then the last dab, on the path between the samples and
// trailing the newest one (the steady stroke's smoothing), in screen coordinates through a
// moved view; nothing again once the stroke ended.
TEST_F(PaintManagerStrokesTest, TheInkEndIsTheLastDabOnTheScreen)
{
    makeCanvas(200, 100);
    setBrush(3, 3, 1, 1);
    StrokeParameters s = *PaintCore.GetStrokeParameters();
    s.interpolation = 1;
    PaintCore.SetStrokeParameters(s);
    LayerStackTransform view = *PaintCore.GetLayerStackTransform(slot);
    view.offsetX = -30.0f; // canvas x 0 shows at screen x 30
    PaintCore.SetLayerStackTransform(view, slot);
    float x = -1.0f, y = -1.0f;
    EXPECT_FALSE(PaintCore.StrokeInkEnd(x, y)) << "outside a stroke";
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    PaintCore.AddStrokePoint(40, 50, 3, 1, 1, 0, false, false);
    EXPECT_FALSE(PaintCore.StrokeInkEnd(x, y)) << "one sample lays no dab";
    for (float sx : {60.0f, 80.0f, 100.0f, 120.0f}) {
        SCOPED_TRACE(sx);
        PaintCore.AddStrokePoint(sx, 50, 3, 1, 1, 0, false, false);
        ASSERT_TRUE(PaintCore.StrokeInkEnd(x, y));
        EXPECT_GT(x, 40.0f);
        EXPECT_LT(x, sx) << "the smoothed path trails the newest sample";
        EXPECT_NEAR(y, 50.0f, 0.01f);
        // The dab is in the layer where the screen point lies.
        float cx = x, cy = y;
        PaintCore.ScreenToLayerStackCoords(cx, cy, slot);
        EXPECT_NE(pixel(static_cast<int>(cx), static_cast<int>(cy)), 0u);
    }
    PaintCore.EndBrushStroke();
    EXPECT_FALSE(PaintCore.StrokeInkEnd(x, y));
}
