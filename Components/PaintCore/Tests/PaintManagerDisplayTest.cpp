// PaintCore's screen updates and thumbnail timer on the fake host's clock, and a whole pressure
// stroke from the brush settings to the pixels the viewer shows, undone and redone.

#include "PaintManagerTestSupport.h"

#include "BlendDither.h"
#include "awPictureReader.h"
#include "awStringIString.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

using namespace PaintManagerTestSupport;

namespace {

// Notifications of the thumbnail timer (host slot 39).
constexpr int kDelayedNotify = 39;

std::vector<std::uint8_t> asBytes(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

} // namespace

using PaintManagerDisplayTest = PaintManagerFixture;

TEST_F(PaintManagerDisplayTest, EditsCoalesceIntoOneThumbnailNotice)
{
    (void)addCanvas(32, 32);
    PaintCore.StartThumbnailUpdateTimer();
    host->advance(1.0);
    PaintCore.StartThumbnailUpdateTimer();
    host->advance(2.029);
    EXPECT_EQ(host->calls(kDelayedNotify), 0);
    host->advance(0.002);
    EXPECT_EQ(host->calls(kDelayedNotify), 1);
    host->advance(5.0);
    EXPECT_EQ(host->calls(kDelayedNotify), 1);
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1);
}

TEST_F(PaintManagerDisplayTest, ABusyHostPostponesTheNotice)
{
    (void)addCanvas(32, 32);
    PaintCore.StartThumbnailUpdateTimer();
    host->setBusy(true);
    host->advance(2.1); // fires busy: stays armed, due again at 4.13
    host->advance(2.1); // and again, due at 6.23
    EXPECT_EQ(host->calls(kDelayedNotify), 0);
    EXPECT_NE(PaintManager::sThumbnailTimer(), -1);
    host->setBusy(false);
    host->advance(1.0);
    EXPECT_EQ(host->calls(kDelayedNotify), 0) << "nothing before the timer's next turn";
    host->advance(1.1);
    EXPECT_EQ(host->calls(kDelayedNotify), 1);
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1);
}

TEST_F(PaintManagerDisplayTest, AStrokeNotifiesOnlyAfterItEnds)
{
    const int slot = addCanvas(64, 64);
    setBrush(3, 3, 1, 1);
    PaintCore.StartThumbnailUpdateTimer();
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    for (int i = 0; i < 30; ++i) {
        PaintCore.AddStrokePoint(10.0f + i, 20.0f, 3, 1, 1, 0, false, false);
        host->advance(0.1);
    }
    EXPECT_EQ(host->calls(kDelayedNotify), 0);
    PaintCore.EndBrushStroke();
    host->advance(2.029);
    EXPECT_EQ(host->calls(kDelayedNotify), 0);
    host->advance(0.002);
    EXPECT_EQ(host->calls(kDelayedNotify), 1);
    PaintCore.StopTimers();
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1);
    (void)slot;
}

TEST_F(PaintManagerDisplayTest, ScreenTilesDamageTheirCanvasTiles)
{
    const int slot = addCanvas(64, 64);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    struct Case {
        float scale;
        bool canvas;
        ilTile screen, expected;
    };
    const Case cases[] = {
        {1.0f, true, ilTile(10, 10, 0, 5, 5, 1), ilTile(10, 10, 0, 5, 5, 1)},
        {2.0f, true, ilTile(10, 10, 0, 5, 5, 1), ilTile(5, 5, 0, 3, 3, 1)},
        {1.0f, false, ilTile(3, 4, 0, 6, 2, 1), ilTile(3, 4, 0, 6, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.canvas ? " canvas" : " frame buffer"));
        LayerStackTransform view;
        view.scaleX = view.scaleY = c.scale;
        view.RegenMatrix();
        stack->SetTransform(view);
        stack->ResetUpdateRegion();
        PaintCore.DamageScreenRegion(c.screen, c.canvas, PaintManager::kCurrentSlot);
        const ilTile got = c.canvas ? PaintCore.GetUpdateRegion(slot) : stack->GetFrameBufferRegion();
        EXPECT_EQ(got, c.expected);
    }
    const ilTile none = PaintCore.GetUpdateRegion(slot + 1);
    EXPECT_EQ(none, ilTile(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(PaintCore.GetCanvasScrnBounds(slot + 1), ilTile(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(PaintCore.GetUpdateImage(slot + 1, false), nullptr);
}

TEST_F(PaintManagerDisplayTest, EndingTheScreenUpdateEndsAPendingPreview)
{
    const int slot = addCanvas(32, 32);
    PaintCore.DamageRegion(ilTile(0, 0, 0, 8, 8, 1), slot);
    PaintCore.BeginScreenUpdate(slot);
    EXPECT_FALSE(PaintCore.GetUpdateRegion(slot).empty());
    PaintCore.EndScreenUpdate(slot);
    EXPECT_TRUE(PaintCore.GetUpdateRegion(slot).empty());
    EXPECT_FALSE(PaintCore.m_previewProxyPending);

    PaintCore.m_previewProxyPending = true;
    PaintCore.EndScreenUpdate(slot);
    EXPECT_FALSE(PaintCore.m_previewProxyPending);
}

TEST_F(PaintManagerDisplayTest, DisplayFlagsAndCompositesAddressTheirSlot)
{
    const int slot = addCanvas(16, 16);
    PaintCore.SetDisplayUpdate(slot, true, false);
    EXPECT_TRUE(PaintCore.GetDisplayUpdate(slot));
    EXPECT_FALSE(PaintCore.GetResetDamagedTile(slot));
    EXPECT_FALSE(PaintCore.GetDisplayUpdate(slot + 1));
    PaintCore.SuspendLayerStackComposites(PaintManager::kCurrentSlot);
    EXPECT_EQ(PaintCore.GetLayerStack(slot)->GetCompositesSuspended(), 1);
    PaintCore.ResumeLayerStackComposites(slot);
    EXPECT_EQ(PaintCore.GetLayerStack(slot)->GetCompositesSuspended(), 0);
    const aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(slot);
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->getWidth(), 16);
    EXPECT_EQ(PaintCore.GetThumbnailNotReadyLayerCount(slot + 1), 0);
}

// Through PaintCore alone: a white canvas with one layer, an airbrush from 2 to 16 pixels and
// from 0.3 to full opacity in blue, one stroke of 200 samples along an S with the pressure
// rising and falling, shown through the screen update and compared with the reference picture
// checked by eye. Undo gives the blank canvas back exactly, redo the stroke.
TEST_F(PaintManagerDisplayTest, PressureStrokeThroughTheScreenUpdate)
{
    constexpr int kWidth = 512, kHeight = 384;
    const int slot = addCanvas(kWidth, kHeight);
    ASSERT_GE(slot, 0);
    setBrush(2.0f, 16.0f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f);
    const BrushParameters& brush = *PaintCore.GetBrushParameters();
    const ilTile all(0, 0, 0, kWidth, kHeight, 1);
    const auto blank = readPixels(PaintCore.GetUpdateImage(slot, false), all);

    // The blends' dither runs on through the process: start it where a fresh process does.
    BlendDitherCounter = 0;
    BlendDitherUsed = false;
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    constexpr int kSamples = 200;
    for (int i = 0; i < kSamples; ++i) {
        const double t = static_cast<double>(i) / (kSamples - 1);
        const float x = static_cast<float>(56.0 + 400.0 * t);
        const float y = static_cast<float>(192.0 + 110.0 * std::sin(2.0 * std::numbers::pi * t));
        const float pressure = static_cast<float>(std::sin(std::numbers::pi * t));
        const float radius = brush.minRadius + pressure * (brush.maxRadius - brush.minRadius);
        const float opacity = brush.minOpacity + pressure * (brush.maxOpacity - brush.minOpacity);
        PaintCore.AddStrokePoint(x, y, radius, opacity, 1.0f, 0.0f, false, false);
    }
    PaintCore.EndBrushStroke();
    ASSERT_EQ(undoSerials().size(), 1u);
    const unsigned serial = undoSerials().front();

    // The viewer's redraw.
    PaintCore.DamageRegion(all, slot);
    PaintCore.BeginScreenUpdate(slot);
    ilSPMemoryImg* frame = PaintCore.GetUpdateImage(slot, false);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->getWidth(), kWidth);
    ASSERT_EQ(frame->getHeight(), kHeight);
    const auto shown = readPixels(frame, all);
    PaintCore.EndScreenUpdate(slot);
    EXPECT_NE(shown, blank);

    // Written as PNG and read back as the application reads pictures.
    const auto shownBytes = asBytes(shown);
    awTest::TempFolder folder;
    const std::string written = folder.path() + "/pressure-stroke.png";
    ASSERT_TRUE(awTest::writePng(written, awTest::RgbaView{shownBytes.data(), kWidth, kHeight, 4 * kWidth, true}));
    aw::Reference<ilSPMemoryImg> decoded, reference;
    ASSERT_TRUE(awPictureReader::read(awString::IString(written.c_str(), awString::eUTF8), decoded).ok());
    const std::string referencePath = std::string(PAINTCORE_TESTDATA_DIR) + "/pressure-stroke.png";
    const auto decodedBytes = asBytes(readPixels(decoded.get(), all));
    const awTest::RgbaView decodedView{decodedBytes.data(), kWidth, kHeight, 4 * kWidth, true};
    if (!awPictureReader::read(awString::IString(referencePath.c_str(), awString::eUTF8), reference).ok()) {
        const std::string kept = awTest::testOutputFolder() + "/pressure-stroke.png";
        (void)awTest::writePng(kept, decodedView);
        FAIL() << "no reference picture " << referencePath << "; this run's picture is " << kept;
    }
    EXPECT_EQ(decodedBytes, shownBytes) << "the picture file holds the frame as it was shown";
    const auto referenceBytes = asBytes(readPixels(reference.get(), all));
    EXPECT_TRUE(awTest::rgbaEqual(decodedView, awTest::RgbaView{referenceBytes.data(), kWidth, kHeight, 4 * kWidth, true},
                                  "pressure-stroke"));

    // Undo and redo, each redrawing the canvas itself.
    ASSERT_TRUE(undoList().Undo(serial, nullptr));
    EXPECT_EQ(readPixels(PaintCore.GetUpdateImage(slot, false), all), blank);
    ASSERT_TRUE(undoList().Redo(serial, nullptr));
    EXPECT_EQ(readPixels(PaintCore.GetUpdateImage(slot, false), all), shown);
}

TEST_F(PaintManagerDisplayTest, TheBrushPreviewShowsUntilTheNextScreenUpdateEnds)
{
    const int slot = addCanvas(64, 64);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    Layer* layer = stack->GetCurrentLayerPtr();
    setBrush(5, 5, 1, 1, 0.0f, 0.0f, 1.0f);
    const ilTile all(0, 0, 0, 64, 64, 1);
    const auto blank = readPixels(PaintCore.GetUpdateImage(slot, false), all);

    PaintCore.BrushPreviewPoint(32, 32, 5, 1, 1, 0);
    EXPECT_TRUE(PaintCore.m_previewProxyPending);
    EXPECT_TRUE(stack->InProxy());
    EXPECT_FALSE(PaintCore.m_drawingBrushPreview);
    EXPECT_FALSE(stack->GetBrushPreviewRegion().empty());
    PaintCore.BeginScreenUpdate(slot);
    const auto withDab = readPixels(PaintCore.GetUpdateImage(slot, false), all);
    PaintCore.EndScreenUpdate(slot);
    EXPECT_NE(withDab, blank);
    EXPECT_FALSE(PaintCore.m_previewProxyPending);
    EXPECT_FALSE(stack->InProxy());
    // The layer itself never took the dab.
    EXPECT_FALSE(anyNonZero(layerPixels(layer, all)));
    PaintCore.ClearBrushPreview();
    PaintCore.UpdateImagePlaneBits(true, true);
    EXPECT_EQ(readPixels(PaintCore.GetUpdateImage(slot, false), all), blank);

    // Locked layers and smearing brushes show no preview.
    stack->SetLayerLocked(stack->GetCurrentLayer(), true);
    PaintCore.BrushPreviewPoint(32, 32, 5, 1, 1, 0);
    EXPECT_FALSE(PaintCore.m_previewProxyPending);
    stack->SetLayerLocked(stack->GetCurrentLayer(), false);
    BrushParameters smear = *PaintCore.GetBrushParameters();
    smear.smear = true;
    PaintCore.SetBrushParameters(smear, false);
    PaintCore.BrushPreviewPoint(32, 32, 5, 1, 1, 0);
    EXPECT_FALSE(PaintCore.m_previewProxyPending);
}

// A brush preview dab the host showed (a tool change puts one at the pointer) is out of the image
// plane as soon as the preview is taken away, and so out of what a save or a print reads after
// UpdateImagePlaneBits: the same whether the stack composites at once or, since a fill (undone or
// not), leaves compositing to the host's next paint.
TEST_F(PaintManagerDisplayTest, TheImagePlaneAfterAnUpdateHoldsNoPreviewTakenAway)
{
    const struct {
        const char* name;
        bool fill, undoFill;
    } rows[] = {{"no fill", false, false}, {"after a fill", true, false}, {"after a fill undone", true, true}};
    const ilTile all(0, 0, 0, 64, 64, 1);
    const auto hostPaints = [](int slot) {
        PaintCore.BeginScreenUpdate(slot);
        (void)PaintCore.GetUpdateImage(slot, false);
        PaintCore.EndScreenUpdate(slot);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetEngine();
        const int slot = addCanvas(64, 64);
        ASSERT_GE(slot, 0);
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        setBrush(3, 3, 1, 1, 0.0f, 0.0f, 1.0f);
        PaintCore.BeginBrushStroke();
        PaintCore.AddStrokePoint(8, 8, 3, 1, 1, 0, false, false);
        PaintCore.AddStrokePoint(8.1f, 8.1f, 3, 1, 1, 0, false, false);
        PaintCore.EndBrushStroke();
        if (row.fill)
            PaintCore.DoSmoothFloodFill(40, 40, 0.0f, PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, false,
                                        Layer::sHandleFromId(-2), slot);
        EXPECT_EQ(stack->IsDeferredUpdate(), row.fill);
        if (row.undoFill) {
            ASSERT_FALSE(undoSerials().empty());
            ASSERT_TRUE(undoList().Undo(undoSerials().back(), nullptr));
        }
        hostPaints(slot);
        const auto layers = readPixels(PaintCore.GetCompositeImage(slot).get(), all);
        ASSERT_EQ(readPixels(stack->GetImagePlane(), all), layers) << "the plane shows the layers to begin with";

        setBrush(6, 6, 1, 1, 0.0f, 1.0f, 0.0f);
        PaintCore.BrushPreviewPoint(32, 24, 6, 1, 1, 0);
        hostPaints(slot);
        ASSERT_NE(readPixels(stack->GetImagePlane(), all), layers) << "the host showed the dab";
        PaintCore.ClearBrushPreview();
        EXPECT_EQ(readPixels(stack->GetImagePlane(), all), layers) << "the preview taken away";
        // Shown again, and the plane brought up to date with the preview not taken away first:
        // the proxy that held the dab ended with the host's paint.
        PaintCore.BrushPreviewPoint(32, 24, 6, 1, 1, 0);
        hostPaints(slot);
        PaintCore.UpdateImagePlaneBits(true, true);
        EXPECT_EQ(readPixels(stack->GetImagePlane(), all), layers) << "the plane brought up to date";
        PaintCore.ClearBrushPreview();
    }
}
