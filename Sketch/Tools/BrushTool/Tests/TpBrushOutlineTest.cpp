// The hover outline: which brushes want it, the radius range (wider while forced), its image,
// reuse and placement under the pen, removal on pen-down, pause and over the lagoon, and the
// reset of its preferences.

#include "FakeLinks.h"
#include "OverlayViewer.h"
#include "RecordingStrokeCalls.h"

#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <cstdint>

using brushtest::RecordingStrokeCalls;

// Members are built in the order declared and destroyed in reverse, so the viewer and the engine
// outlive the tool that draws through them. The destructor body runs before any member goes, which
// lets removeOutline still reach the viewer.
class TpBrushOutline : public ::testing::Test {
protected:
    TpBrushOutline()
    {
        engine.outlineViewer = viewer;
    }
    ~TpBrushOutline() override
    {
        tool.removeOutline();
        // The capture mode is static and would carry over into the next test if a test left it at
        // 1.
        TpBrush::sm_captureMode = 0;
    }
    // The effective brush: the preset with another largest radius.
    static void useBrush(awBrushPreset preset, float maxRadius = -1.0f)
    {
        // The default of -1 keeps the preset's own radius. The preset is a copy, so changing it
        // leaves the shared stock preset as it was.
        if (maxRadius > 0.0f)
            preset.maxRadius = maxRadius;
        TpBrush::SetEffectiveBrushPreset(preset);
    }
    // Where the outline overlay lies, or false when there is none.
    bool overlayAt(int& x, int& y)
    {
        ilTile bounds;
        float opacity;
        int z;
        // With no image the viewer is not asked and x and y keep what the caller put in them, so
        // they may be used after a true result only.
        return tool.outlineImage() && viewer->getManipOverlayInformation(tool.outlineImage(), x, y, bounds, opacity, z);
    }

    brushtest::OverlayViewer overlays;
    TpMemoryLayerStackView* viewer = overlays.viewer;
    RecordingStrokeCalls engine;
    TpBrush tool;
};

// Two questions are asked of each preset: whether isOutlineWanted names it, and whether an update
// then really makes an image. The radius of 10 is one that is shown unforced, so the preset alone
// decides.
TEST_F(TpBrushOutline, FaintSmearingAndErasingBrushesWantItOthersOnlyWhenForced)
{
    const struct {
        const char* name;
        const awBrushPreset& preset;
        bool wanted;
    } cases[] = {
        {"airbrushFine", awBrushPreset::airbrushFine, true},
        {"airbrushSmall", awBrushPreset::airbrushSmall, true},
        {"airbrushMedium", awBrushPreset::airbrushMedium, true},
        {"airbrushLarge", awBrushPreset::airbrushLarge, true},
        {"smearMedium", awBrushPreset::smearMedium, true},
        {"eraserMedium", awBrushPreset::eraserMedium, true},
        {"brushBlur", awBrushPreset::brushBlur, true},
        {"brushSharpen", awBrushPreset::brushSharpen, true},
        {"brushMedium", awBrushPreset::brushMedium, false},
        {"markerFine", awBrushPreset::markerFine, false},
        {"pencil2B", awBrushPreset::pencil2B, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool.isOutlineWanted(c.preset), c.wanted);
        useBrush(c.preset, 10.0f);
        tool.updatePreviewOutline();
        EXPECT_EQ(tool.outlineImage() != nullptr, c.wanted);
        // forceOutlineOn returns the state it replaces: false here, true when the force is taken
        // off again below.
        EXPECT_FALSE(tool.forceOutlineOn(true));
        EXPECT_TRUE(tool.isOutlineWanted(c.preset));
        tool.updatePreviewOutline();
        EXPECT_NE(tool.outlineImage(), nullptr);
        EXPECT_TRUE(tool.forceOutlineOn(false));
        // No update comes between lifting the force and this check, so forceOutlineOn(false)
        // itself has to drop the image, and has to keep it for a brush that wants one.
        EXPECT_EQ(tool.outlineImage() != nullptr, c.wanted) << "forcing off drops an unwanted outline";
        tool.removeOutline();
    }
    TpBrush::sm_captureMode = 1;
    EXPECT_TRUE(tool.isOutlineWanted(awBrushPreset::brushMedium)) << "a capture always shows it";
}

// What counts is the radius on screen, the brush radius times the zoom. 1.5 at zoom 1 is too small
// unforced, yet at zoom 2 it makes 3 and is shown; 400 at zoom 2 makes 800, which needs the force,
// while 900 is too large even then.
TEST_F(TpBrushOutline, TheRadiusRangeWidensWhileForced)
{
    const struct {
        float radius, zoom;
        bool shown, shownForced;
    } cases[] = {
        {1.5f, 1.0f, false, true},
        {700.0f, 1.0f, false, true},
        {900.0f, 1.0f, false, false},
        {10.0f, 1.0f, true, true},
        {1.5f, 2.0f, true, true},
        {400.0f, 2.0f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " at zoom " << c.zoom);
        engine.zoomFactor = c.zoom;
        useBrush(awBrushPreset::airbrushMedium, c.radius);
        tool.updatePreviewOutline();
        EXPECT_EQ(tool.outlineImage() != nullptr, c.shown);
        tool.forceOutlineOn(true);
        tool.updatePreviewOutline();
        EXPECT_EQ(tool.outlineImage() != nullptr, c.shownForced);
        tool.forceOutlineOn(false);
        // Lifting the force has to bring back the narrow range: 700 at zoom 1 gains an image while
        // forced and must lose it again by this update.
        tool.updatePreviewOutline();
        EXPECT_EQ(tool.outlineImage() != nullptr, c.shown);
        tool.removeOutline();
    }
}

// The side is twice the radius plus 5: 25 for radius 10 and 45 for radius 20. Being odd, it leaves
// one middle pixel to put under the pen.
TEST_F(TpBrushOutline, TheImageIsOddSidedAndMovedNotRedrawnForTheSameBrush)
{
    useBrush(awBrushPreset::airbrushMedium, 10.0f);
    tool.OnMoveInAir(100.0f, 80.0f);
    ilSPMemoryImg* image = tool.outlineImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 25);
    EXPECT_EQ(image->getHeight(), 25);
    // A white ring inside a black one: the rightmost ink is black, just inside it white.
    const auto* pixels = static_cast<const std::uint32_t*>(image->getDataPtr());
    // Row 12, column 12 of a 25-pixel row, index 312, is the middle pixel.
    EXPECT_EQ(pixels[12 * 25 + 12], 0u) << "the centre is clear";
    int x = 0, y = 0;
    ASSERT_TRUE(overlayAt(x, y));
    // The sum is 88 across and the next one 69 down: half the side is taken as 12, and the
    // vertical offset is one pixel more than the horizontal one.
    EXPECT_EQ(x, static_cast<int>(100.0f + 0.5f - 12 - 0.5f));
    EXPECT_EQ(y, static_cast<int>(80.0f + 1.5f - 12 - 0.5f));

    static_cast<std::uint32_t*>(image->getDataPtr())[0] = 0x12345678u; // a mark a redraw would clear
    tool.OnMoveInAir(140.0f, 60.0f);
    // The same pointer and the surviving mark together show that the second hover only moved the
    // overlay, now to 140 - 12 = 128.
    EXPECT_EQ(tool.outlineImage(), image);
    EXPECT_EQ(static_cast<std::uint32_t*>(image->getDataPtr())[0], 0x12345678u);
    ASSERT_TRUE(overlayAt(x, y));
    EXPECT_EQ(x, 128) << "half the side in whole pixels";
    EXPECT_EQ(viewer->manipOverlayCount(), 1);
    EXPECT_FALSE(viewer->IsRedrawBlocked());

    // Another radius of the same side redraws in place; another side swaps the overlay's image.
    useBrush(awBrushPreset::airbrushMedium, 20.0f);
    tool.OnMoveInAir(140.0f, 60.0f);
    EXPECT_EQ(tool.outlineImage()->getWidth(), 45);
    // A count still at 1 means the larger image took the old one's place; a second overlay would
    // leave a stale ring on the canvas.
    EXPECT_EQ(viewer->manipOverlayCount(), 1);
    EXPECT_TRUE(viewer->isAManipOverlay(tool.outlineImage()));
}

TEST_F(TpBrushOutline, PenDownPauseAndTheLagoonTakeItAway)
{
    ScopedFakeLinks links;
    useBrush(awBrushPreset::airbrushMedium, 10.0f);
    tool.OnMoveInAir(50.0f, 50.0f);
    ASSERT_EQ(viewer->manipOverlayCount(), 1);
    tool.OnDown(50.0f, 50.0f, 0);
    EXPECT_EQ(viewer->manipOverlayCount(), 0);
    EXPECT_EQ(tool.outlineImage(), nullptr);
    // The stroke has to be closed before the next hover, since hovering during a stroke draws no
    // preview and the count at the end relies on each hover giving one.
    tool.OnUp();

    tool.OnMoveInAir(50.0f, 50.0f);
    ASSERT_EQ(viewer->manipOverlayCount(), 1);
    tool.pause();
    EXPECT_EQ(viewer->manipOverlayCount(), 0);

    tool.OnMoveInAir(50.0f, 50.0f);
    links.panels.penOverLagoon = true;
    tool.OnMoveInAir(52.0f, 50.0f);
    EXPECT_EQ(viewer->manipOverlayCount(), 0);
    // Four hovers were made in this test, the last over the lagoon, and each drew its dab; the
    // lagoon takes away the outline alone.
    EXPECT_EQ(engine.previews.size(), 4u) << "the preview dab is still drawn";
}

// The flags are bits: 2 alone leaves both preferences off, while 1 | 2 = 3 turns them on again, so
// bit 1 is the one that counts. The pointers from sCreate show the stored values directly, so the
// reset is seen without reading them again.
TEST_F(TpBrushOutline, OnlyABrushPaletteResetPutsThePreferencesBack)
{
    bool* shown = awUserPreferenceBool::sCreate(L"Display Brush Outline", true);
    bool* blur = awUserPreferenceBool::sCreate(L"Display Brush Outline For Blur", true);
    *shown = false;
    *blur = false;
    tool.OnToResetData(2);
    EXPECT_FALSE(*shown);
    EXPECT_FALSE(*blur);
    tool.OnToResetData(1 | 2);
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(*blur);
}
