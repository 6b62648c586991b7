/*
 * Drives a brush through pen-down, drag, pen-up and hover and checks what reaches a recording
 * engine: dabs, previews, warnings, brush colour and stroke parameters. The pen-down settles
 * whether a stroke starts and with which colour and interpolation; drags turn pressure into radius
 * and opacity and may be held on a line or a guide; the pen-up adds a dot or a taper and closes
 * the stroke. The preset and colour must therefore be set before the pen-down. The effective
 * preset, the diagonal flag, the active guide and the installed links are static, so what a test
 * changes there has to be put back.
 */
#include "FakeLinks.h"
#include "FakeToolLink.h"
#include "RecordingStrokeCalls.h"

#include "TpSnapTool.h"

#include "ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using brushtest::Dab;
using brushtest::RecordingStrokeCalls;

// The engine is declared before the tool and so outlives it. Each test starts from the pencil,
// whatever effective preset the one before it left.
class TpBrushStroke : public ::testing::Test {
protected:
    void SetUp() override { TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B); }
    // A static flag: left raised, it would bend the strokes of later tests onto diagonals.
    void TearDown() override { TpBrush::sm_diagonalConstraint = false; }

    // Linear between the preset's limits: with radii 1 and 3, a pressure of 0.5 gives 2. Pressure
    // is expected within 0 to 1, as nothing is clamped here.
    static float radiusAt(const awBrushPreset& p, float pressure)
    {
        return p.minRadius + (p.maxRadius - p.minRadius) * pressure;
    }
    static float opacityAt(const awBrushPreset& p, float pressure)
    {
        return p.minOpacity + (p.maxOpacity - p.minOpacity) * pressure;
    }

    RecordingStrokeCalls engine;
    TpBrush tool;
};

namespace {

// A guide that moves every point onto the line y = 50.
class HorizontalGuide final : public TpSnapTool {
public:
    int getInterpType() const override { return 2; }
    // The guide's own address stands for the curve, so a test can tell which pointer was taken or
    // deleted. It is no real spline and nothing may read through it.
    ag_spline* getInterpCurve() override { return reinterpret_cast<ag_spline*>(this); }
    void snapTo(float&, float& y) const override
    {
        ++snaps;
        y = 50.0f;
    }
    void terminate() override {}
    bool OnPenDown(const TpPenEvent&) override { return false; }
    bool OnPenDrag(const TpPenEvent&) override { return false; }
    // Mutable because snapTo is const yet has to count its calls.
    mutable int snaps = 0;
};

} // namespace

// A first sample at exactly full pressure is treated as a mouse, which has no pressure of its own,
// and its stroke is eased in. The tablet test below starts at 0.99 and gets no ramp.
TEST_F(TpBrushStroke, MouseDragRampsItsFirstSixSamples)
{
    const awBrushPreset& p = awBrushPreset::pencil2B;
    tool.OnDown(0, 0, 0);
    ASSERT_EQ(engine.strokes, 1);
    tool.OnDrag(1, 0, 1.0f);
    EXPECT_TRUE(engine.dabs.empty()) << "the first sample waits for the second";
    for (int i = 2; i <= 8; ++i)
        tool.OnDrag(static_cast<float>(i), 0, 1.0f);
    // Expected pressures by sample, entry 0 for the drag to x = 1. The sixth is 0.9, and from the
    // seventh on the full 1.0 is used. Eight drags give eight dabs, so the sample held back at
    // first is laid later and not lost.
    const float ramp[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.813f, 0.9f, 1.0f, 1.0f};
    ASSERT_EQ(engine.dabs.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine.dabs[i].x, static_cast<float>(i + 1));
        EXPECT_FLOAT_EQ(engine.dabs[i].radius, radiusAt(p, ramp[i]));
        EXPECT_FLOAT_EQ(engine.dabs[i].opacity, opacityAt(p, ramp[i]));
    }
}

// Starting at 0.99 keeps the stroke out of the mouse ramp. After that -0.5 counts as 0 and 1.7 as
// 1, so the dabs have exactly the preset's smallest and largest values.
TEST_F(TpBrushStroke, TabletPressureIsTakenAsItComesClampedToTheRange)
{
    const awBrushPreset& p = awBrushPreset::pencil2B;
    tool.OnDown(0, 0, 0);
    tool.OnDrag(1, 0, 0.99f);
    tool.OnDrag(2, 0, -0.5f);
    tool.OnDrag(3, 0, 1.7f);
    ASSERT_EQ(engine.dabs.size(), 3u);
    EXPECT_FLOAT_EQ(engine.dabs[0].radius, radiusAt(p, 0.99f));
    EXPECT_EQ(engine.dabs[1].radius, p.minRadius);
    EXPECT_EQ(engine.dabs[1].opacity, p.minOpacity);
    EXPECT_EQ(engine.dabs[2].radius, p.maxRadius);
    EXPECT_EQ(engine.dabs[2].opacity, p.maxOpacity);
}

TEST_F(TpBrushStroke, TapLaysADotUnlessThePresetSmears)
{
    tool.OnDown(10, 20, 0);
    tool.OnUp();
    // No drag came, so the pen-up lays the dot itself, as two dabs 0.1 apart on each axis, before
    // it ends the operation.
    ASSERT_EQ(engine.dabs.size(), 2u);
    EXPECT_EQ(engine.dabs[0].x, 10.0f);
    EXPECT_EQ(engine.dabs[0].y, 20.0f);
    EXPECT_FLOAT_EQ(engine.dabs[1].x, 10.1f);
    EXPECT_FLOAT_EQ(engine.dabs[1].y, 20.1f);
    for (const Dab& d : engine.dabs) {
        EXPECT_FLOAT_EQ(d.radius, 1.1f);
        EXPECT_FLOAT_EQ(d.opacity, 0.55f);
    }
    EXPECT_EQ(engine.log.back(), "EndOperation");
    EXPECT_FALSE(engine.inStroke);

    engine.dabs.clear();
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::smearSmall);
    tool.OnDown(10, 20, 0);
    tool.OnUp();
    // A smearing brush lays nothing on a tap, though the same pen-down and pen-up are made.
    EXPECT_TRUE(engine.dabs.empty());
}

TEST_F(TpBrushStroke, ShiftHoldsTheStrokeOnALineThroughTheStart)
{
    engine.zoomFactor = 2.0f; // 10 view px are 5 canvas px
    // The last argument, 1, is the Shift key. The three drags that follow end about 3.2, 5.8 and
    // 8.9 view pixels from the start, all short of the 10 at which the direction is chosen.
    tool.OnDown(100, 100, 1);
    tool.OnDrag(103, 101, 0.5f);
    tool.OnDrag(105, 103, 0.5f);
    tool.OnDrag(108, 104, 0.5f);
    EXPECT_TRUE(engine.dabs.empty()) << "within 10 view pixels of the start";
    EXPECT_EQ(engine.stroke.interpolation, 0);

    // Leaving at 30 degrees: horizontal, the start laid once, first.
    tool.OnDrag(100 + 20 * std::cos(0.5236f), 110, 0.5f);
    // The sample before this is 20 pixels out, at about (117.3, 110), nearer to the horizontal
    // than to the vertical. Three dabs are due: the start, that sample and this one, the last two
    // brought back to y = 100.
    tool.OnDrag(130, 118, 0.5f);
    ASSERT_EQ(engine.dabs.size(), 3u);
    EXPECT_FLOAT_EQ(engine.dabs[0].x, 100.0f);
    for (const Dab& d : engine.dabs)
        EXPECT_FLOAT_EQ(d.y, 100.0f);
    EXPECT_FLOAT_EQ(engine.dabs[2].x, 130.0f);
}

// The first sample past 10 pixels picks the diagonal: (20, 10) from the start gives dy = dx, (20,
// -10) gives dy = -dx. The earlier drag to (101, 101) is only 1.4 pixels out and decides nothing.
// The check is that dabs lie on the diagonal, not where along it.
TEST_F(TpBrushStroke, DiagonalKeyHoldsTheStrokeOnADiagonal)
{
    TpBrush::sm_diagonalConstraint = true;
    const struct {
        const char* name;
        float x, y;
        float sign; // dy = sign * dx
    } rows[] = {{"rising", 120, 110, 1.0f}, {"falling", 120, 90, -1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.dabs.clear();
        tool.OnDown(100, 100, 0);
        tool.OnDrag(101, 101, 0.5f);
        tool.OnDrag(row.x, row.y, 0.5f);
        tool.OnDrag(row.x + 5, row.y, 0.5f);
        ASSERT_EQ(engine.dabs.size(), 3u);
        for (std::size_t i = 1; i < 3; ++i)
            EXPECT_FLOAT_EQ(engine.dabs[i].y - 100.0f, row.sign * (engine.dabs[i].x - 100.0f));
        tool.OnUp();
    }
}

// Erasing would change the locked transparency, so the pen-down is refused. Live it warns once; in
// playback the same refusal is silent.
TEST_F(TpBrushStroke, EraserOnLockedTransparencyStartsNoStroke)
{
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::eraserMedium);
    engine.channelLock = 1;
    tool.OnDown(5, 5, 0);
    ASSERT_EQ(engine.warnings.size(), 1u);
    EXPECT_EQ(engine.warnings[0],
              "The Transparency of the active layer is locked. Unlock it's transparency or select another brush.");
    EXPECT_EQ(engine.strokes, 0);

    engine.warnings.clear();
    engine.playing = true;
    tool.OnDown(5, 5, 0);
    EXPECT_TRUE(engine.warnings.empty());
    EXPECT_EQ(engine.strokes, 0);

    // Unlocked, the eraser paints the empty colour.
    engine.channelLock = 0;
    // Playback is still on here, so the lock alone was what held the stroke back.
    tool.OnDown(5, 5, 0);
    EXPECT_EQ(engine.strokes, 1);
    for (float c : engine.brush.color)
        EXPECT_EQ(c, 0.0f);
}

// The registry brush is one that paints while the effective preset erases, and the stroke must
// follow the preset. Red has two components that are not 0, so a stroke that took the paint colour
// would fail the check.
TEST_F(TpBrushStroke, AReplayedEraserErasesWhateverTheRegistryBrushOfTheIdIs)
{
    brushtest::registerStockBrushes();
    TpBrush::SetAndEnqueueBrush(5); // a brush paints with id 5
    const float red[4] = {1, 0, 0, 1};
    tool.setColor(red);
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::eraserMedium); // as a replayed pen-down does
    tool.OnDown(5, 5, 0);
    ASSERT_EQ(engine.strokes, 1);
    for (float c : engine.brush.color)
        EXPECT_EQ(c, 0.0f);
}

// One property is wrong in each row, so each is shown to be enough by itself. canDraw and the
// cursor have to agree: 13 where drawing is refused, 0 where it is allowed.
TEST_F(TpBrushStroke, LockedHiddenOrTextLayerTakesNoStroke)
{
    const struct {
        const char* name;
        bool locked, visible, text;
    } rows[] = {{"locked", true, true, false}, {"hidden", false, false, false}, {"text", false, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.locked = row.locked;
        engine.visible = row.visible;
        engine.text = row.text;
        EXPECT_FALSE(tool.canDraw(0, 0));
        tool.DoCursor(0, 0);
        EXPECT_EQ(engine.cursor, 13);
    }
    engine.locked = engine.text = false;
    engine.visible = true;
    EXPECT_TRUE(tool.canDraw(0, 0));
    tool.DoCursor(0, 0);
    EXPECT_EQ(engine.cursor, 0);
    // A stroke already under way refuses another, even on a layer that can be drawn on.
    engine.inStroke = true;
    EXPECT_FALSE(tool.canDraw(0, 0));
}

// Comparisons with NaN are false, so a plain test for too large a radius would let it through. The
// last row has equal limits of 40000, which shows that a large minimum is refused too.
TEST_F(TpBrushStroke, ARadiusOrOpacityNoCanvasCouldHoldStartsNoStroke)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float minR, maxR, maxOpacity;
    } rows[] = {{"NaN radius", 1, nan, 1}, {"infinite radius", 1, inf, 1}, {"huge radius", 1, 1e9f, 1}, {"NaN opacity", 1, 2, nan}, {"huge minimum", 4e4f, 4e4f, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        awBrushPreset preset = awBrushPreset::pencil2B;
        preset.minRadius = row.minR;
        preset.maxRadius = row.maxR;
        preset.maxOpacity = row.maxOpacity;
        TpBrush::SetEffectiveBrushPreset(preset);
        // The drag and the pen-up still arrive after a refused pen-down; they must lay no dab, not
        // even the dot of a tap.
        tool.OnDown(5, 5, 0);
        tool.OnDrag(6, 6, 0.5f);
        tool.OnUp();
        EXPECT_EQ(engine.strokes, 0);
        EXPECT_TRUE(engine.dabs.empty());
    }
}

// The interpolation type comes from the guide, and its curve passes to the engine with the stroke.
// The parameters no longer point at the curve afterwards, so a later stroke cannot take it a
// second time.
TEST_F(TpBrushStroke, AnActiveGuideSetsTheInterpolationAndSnapsEverySample)
{
    HorizontalGuide guide;
    guide.activate();
    tool.OnDown(0, 0, 0);
    EXPECT_EQ(engine.stroke.interpolation, 2);
    ASSERT_EQ(engine.takenCurves.size(), 1u);
    EXPECT_EQ(engine.takenCurves[0], reinterpret_cast<ag_spline*>(&guide));
    EXPECT_EQ(engine.stroke.guideCurve, nullptr);
    EXPECT_TRUE(engine.deletedCurves.empty()) << "the stroke owns the copy it took";
    tool.OnDrag(10, 3, 0.5f);
    tool.OnDrag(20, 7, 0.5f);
    // The guide is a local object, so it is deactivated before it goes out of scope. Doing it here
    // also makes the second stroke below one without a guide.
    TpSnapTool::deactivate();
    ASSERT_EQ(engine.dabs.size(), 2u);
    // One snap for each of the two drags; the pen-down added none.
    EXPECT_EQ(guide.snaps, 2);
    for (const Dab& d : engine.dabs)
        EXPECT_EQ(d.y, 50.0f);

    tool.OnUp();
    tool.OnDown(0, 0, 0);
    EXPECT_EQ(engine.stroke.interpolation, 1) << "no guide: smoothing";
}

TEST_F(TpBrushStroke, AGuideCurveNoStrokeTookIsDeletedAndForgotten)
{
    // Refused before the engine is asked (eraser on locked transparency, a radius that is not a
    // number): the guide is not asked for a copy at all.
    HorizontalGuide guide;
    guide.activate();
    awBrushPreset broken = awBrushPreset::pencil2B;
    broken.maxRadius = std::numeric_limits<float>::quiet_NaN();
    TpBrush::SetEffectiveBrushPreset(broken);
    tool.OnDown(0, 0, 0);
    tool.OnUp();
    EXPECT_EQ(engine.strokes, 0);
    EXPECT_TRUE(engine.takenCurves.empty());
    EXPECT_TRUE(engine.deletedCurves.empty());
    EXPECT_EQ(engine.stroke.guideCurve, nullptr);
    // The engine refuses the stroke itself: the brush deletes the copy and the engine's
    // parameters let go of it.
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
    // Now the preset is good and the refusal comes from the engine, after the guide has given its
    // curve.
    engine.refuseStrokes = true;
    tool.OnDown(0, 0, 0);
    tool.OnUp();
    TpSnapTool::deactivate();
    EXPECT_TRUE(engine.takenCurves.empty());
    // Exactly one deletion: none would leak the curve, and a second, from the pen-up that follows
    // the refusal, would free it twice.
    ASSERT_EQ(engine.deletedCurves.size(), 1u);
    EXPECT_EQ(engine.deletedCurves[0], reinterpret_cast<ag_spline*>(&guide));
    EXPECT_EQ(engine.stroke.guideCurve, nullptr);
}

TEST_F(TpBrushStroke, ATapOnAZoomedViewPutsItsDotOnTheGuide)
{
    // The guide's line is in window pixels: the dot's point is snapped after it was turned back
    // into window pixels, not before.
    engine.zoomFactor = 2.0f;
    HorizontalGuide guide;
    guide.activate();
    tool.OnDown(30, 20, 0.5f);
    tool.OnUp();
    TpSnapTool::deactivate();
    ASSERT_FALSE(engine.dabs.empty());
    // The guide changes y alone, so x comes back as 30. Snapped in canvas pixels at zoom 2, the
    // dot would be scaled back to y = 100 and miss the line at 50.
    EXPECT_EQ(engine.dabs.front().x, 30.0f);
    EXPECT_EQ(engine.dabs.front().y, 50.0f);
}

TEST_F(TpBrushStroke, LongStrokeEndsWithATaper)
{
    tool.OnDown(0, 0, 0);
    for (int i = 1; i <= 6; ++i)
        tool.OnDrag(static_cast<float>(10 * i), 0, 0.5f);
    // Counted before the pen-up, so that the one dab it adds can be told from those of the drags.
    // That dab lies on the last sample, x = 60, and is smaller than the one before it.
    const std::size_t laid = engine.dabs.size();
    tool.OnUp();
    ASSERT_EQ(engine.dabs.size(), laid + 1);
    EXPECT_EQ(engine.dabs.back().x, 60.0f);
    EXPECT_LT(engine.dabs.back().radius, engine.dabs[laid - 1].radius);
}

// The hover dab has the smallest radius, and its opacity is the largest one divided by the spacing
// bias, held to 1: 0.2 over 0.5 would give 0.4, and 0.8 over 0.5 would give 1.
TEST_F(TpBrushStroke, PreviewDabOutsideAStroke)
{
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::airbrushLarge);
    const float blue[4] = {0, 0, 1, 1};
    tool.setColor(blue);
    tool.OnMoveInAir(30, 40);
    ASSERT_EQ(engine.previews.size(), 1u);
    const awBrushPreset& p = awBrushPreset::airbrushLarge;
    EXPECT_EQ(engine.previews[0].x, 30.0f);
    EXPECT_EQ(engine.previews[0].radius, p.minRadius);
    EXPECT_FLOAT_EQ(engine.previews[0].opacity, std::min(1.0f, p.maxOpacity / p.strokeParms.spacingBias));
    EXPECT_EQ(engine.brush.color[2], 1.0f);

    TpBrush::SetEffectiveBrushPreset(awBrushPreset::eraserMedium);
    tool.OnMoveInAir(30, 40);
    // Blue is still the tool's colour; the eraser preset replaces it with the empty colour for the
    // preview as well.
    EXPECT_EQ(engine.brush.color[2], 0.0f);
    EXPECT_EQ(engine.brush.color[3], 0.0f);

    // The engine reports a stroke under way, so the third hover draws nothing and the count stays
    // at 2.
    engine.inStroke = true;
    tool.OnMoveInAir(31, 40);
    EXPECT_EQ(engine.previews.size(), 2u) << "nothing during a stroke";
}

TEST_F(TpBrushStroke, WithoutJitterTheStrokeHasThePaintColour)
{
    const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    tool.setColor(colour);
    tool.OnDown(0, 0, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.brush.color[i], colour[i]);
}

// The two refusals differ in playback: a white marker still starts no stroke and just drops the
// warning, while a blur on an empty layer is let through.
TEST_F(TpBrushStroke, WhiteMarkerAndBlurOnAnEmptyLayerAreRefusedLive)
{
    const struct {
        const char* name;
        bool marker, blur;
        const char* warning;
        bool strokesInPlayback;
    } rows[] = {{"white marker", true, false, "invalid brush", false}, {"blur on empty", false, true, "empty layer", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        awBrushPreset preset = row.marker ? awBrushPreset::markerFine : awBrushPreset::brushBlur;
        TpBrush::SetEffectiveBrushPreset(preset);
        const float white[4] = {1, 1, 1, 1};
        tool.setColor(white);
        engine.emptyLayer = row.blur;
        engine.warnings.clear();
        engine.strokes = 0;
        // The row before left playback on, and the first pen-down of each row has to be a live
        // one.
        engine.playing = false;
        tool.OnDown(5, 5, 0);
        ASSERT_EQ(engine.warnings.size(), 1u);
        EXPECT_EQ(engine.warnings[0], row.warning);
        EXPECT_EQ(engine.strokes, 0);
        engine.playing = true;
        tool.OnDown(5, 5, 0);
        EXPECT_EQ(engine.warnings.size(), 1u) << "no warning in playback";
        EXPECT_EQ(engine.strokes, row.strokesInPlayback ? 1 : 0);
        // The playback pen-down of the blur row leaves a stroke open, and it is closed here; the
        // marker row has none to close.
        if (engine.inStroke)
            tool.OnUp();
    }
}

// Each pen-down jitters from the paint colour and not from the last jittered one; otherwise fifty
// strokes could drift out of the range. Blue has hue 240 and the jitter is 20, so 220 to 260 is
// due, with one degree more at either end for rounding.
TEST_F(TpBrushStroke, HueJitterStaysWithinItsRangeAroundThePaintColour)
{
    awBrushPreset preset = awBrushPreset::pencil2B;
    preset.strokeParms.colorJitterH = 20.0f;
    TpBrush::SetEffectiveBrushPreset(preset);
    const float colour[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // hue 240
    tool.setColor(colour);
    int moved = 0;
    for (int i = 0; i < 50; ++i) {
        tool.OnDown(5, 5, 0);
        tool.OnUp();
        float h = 0, s = 0, l = 0;
        const float* c = engine.brush.color;
        ilColorAdjustImg::getHSLFromRGB(c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f, h, s, l);
        EXPECT_GE(h, 219.0f);
        EXPECT_LE(h, 261.0f);
        // Counts the strokes whose hue moved by more than half a degree; without it a brush that
        // ignored the jitter would pass the range checks.
        moved += std::fabs(h - 240.0f) > 0.5f;
        EXPECT_EQ(c[3], 1.0f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(c[k], 0.0f);
            EXPECT_LE(c[k], 1.0f);
        }
    }
    EXPECT_GT(moved, 0) << "the hue is jittered";
}

TEST_F(TpBrushStroke, ThePadsTakeThePenBeforeTheCanvasWhileTheToolIsCurrent)
{
    FakePanelLink panels;
    // Installed before init, which reports the pads as enabled through this link.
    TpPanelLink::sInstall(&panels);
    ASSERT_TRUE(tool.init());
    EXPECT_EQ(panels.padsEnabled, (std::vector<bool>{true}));
    const TpPenEvent pen(20, 20, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f);
    using Offer = std::pair<TpPanelLink::PenTarget, TpPanelLink::PenPhase>;
    const struct {
        const char* what;
        TpPanelLink::PenTarget taker;
        std::vector<Offer> offers;
    } cases[] = {
        {"brush-resize pad", TpPanelLink::eBrushResizePadTarget, {{TpPanelLink::eBrushResizePadTarget, TpPanelLink::eHitTest}}},
        {"colour pad", TpPanelLink::eColorPadTarget, {{TpPanelLink::eBrushResizePadTarget, TpPanelLink::eHitTest}, {TpPanelLink::eColorPadTarget, TpPanelLink::eHitTest}}},
    };
    // The brush-resize pad is asked first, and the colour pad only if it declines. The list is
    // compared after both pen-down and pen-up, so it also shows that the pen-up adds no offer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panels.offers.clear();
        panels.takesPen[TpPanelLink::eBrushResizePadTarget] = c.taker == TpPanelLink::eBrushResizePadTarget;
        panels.takesPen[TpPanelLink::eColorPadTarget] = c.taker == TpPanelLink::eColorPadTarget;
        tool.OnPenDown(pen);
        tool.OnPenUp(pen);
        EXPECT_EQ(panels.offers, c.offers);
        EXPECT_EQ(engine.strokes, 0) << "a pen on a pad starts no stroke";
        // Hovering over a pad shows no preview dab.
        tool.OnPenMoveInAir(pen);
        EXPECT_TRUE(engine.previews.empty());
    }
    // Neither pad under the pen: the stroke and the preview are the canvas's.
    panels.takesPen[TpPanelLink::eBrushResizePadTarget] = panels.takesPen[TpPanelLink::eColorPadTarget] = false;
    tool.OnPenDown(pen);
    EXPECT_EQ(engine.strokes, 1);
    tool.OnPenUp(pen);
    tool.OnPenMoveInAir(pen);
    EXPECT_EQ(engine.previews.size(), 1u);

    // Leaving the tool switches the pads off again, adding false after the true from init.
    ASSERT_TRUE(tool.exit());
    EXPECT_EQ(panels.padsEnabled, (std::vector<bool>{true, false}));

    // Paused for the brush-resize pad's own momentary tool, the pads stay; for any other, not.
    FakeToolLink tools;
    TpToolLink::sInstall(&tools);
    // Each round starts with init, which adds true. Pausing for the brush-resize tool adds
    // nothing, as its pad must stay usable; pausing for pan and zoom adds false.
    for (const int momentary : {int(eToolBrushResize), int(eToolPanZoom)}) {
        SCOPED_TRACE(momentary);
        panels.padsEnabled.clear();
        tools.momentaryTool = momentary;
        ASSERT_TRUE(tool.init());
        tool.pause();
        const std::vector<bool> expected =
            momentary == eToolBrushResize ? std::vector<bool>{true} : std::vector<bool>{true, false};
        EXPECT_EQ(panels.padsEnabled, expected);
    }
    // Both fakes are locals of this test while the tool belongs to the fixture and is destroyed
    // later, so the links must be cleared before the fakes go.
    TpToolLink::sInstall(nullptr);
    TpPanelLink::sInstall(nullptr);
}
