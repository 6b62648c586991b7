// The brush editor's preview view: the real widget over the real engine, its timer fired by
// hand (offscreen), and on a display (gl label) its picture against the stack's composite.

#include "TpQtBrushPreview.h"

#include "CanvasTestSupport.h"
#include "PreviewStackTestSupport.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpPreviewGenerator.h"

#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <vector>

namespace TpQtBrushPreviewTestLocal {

// SetUp gives each test a 64 by 48 canvas whose stack is the document, with checkers on its layer
// so that a stray write by the preview changes the compared pixels. A brush is made current as
// well, since the view's generator previews whichever brush is current.
class TpQtBrushPreviewFixture : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(64, 48);
        document = PaintCore.GetCurrentLayerStack();
        ASSERT_GE(document, 0);
        PaintCore.FillCurrentLayerWithCheckers(6, PaintManager::kCurrentSlot);
        TpBrushPresets::theOne()->reset();
        ASSERT_TRUE(TpBrush::SetAndEnqueueBrush(5));
    }
    void TearDown() override
    {
        // The slots go back while the canvas still stands. In tests that never filled the table
        // the list is empty and the loop does nothing.
        previewtest::releaseSlots(taken);
        CanvasFixture::TearDown();
    }
    std::vector<std::uint32_t> documentPixels() { return previewtest::stackPixels(document, 64, 48); }

    int document = -1;
    std::vector<int> taken;
};

// A view whose screen's pixel ratio the test sets, as moving the window to another screen would.
class MovedBrushPreview final : public TpQtBrushPreview {
public:
    MovedBrushPreview() : TpQtBrushPreview(nullptr, 50, 30) {}
    // The base constructor asks for the scale before this class is constructed, so the first stack
    // is sized by QWidget's own ratio. The override, and with it this member, counts only from
    // then on.
    double ratio = 1.0;

protected:
    double screenPixelRatio() const override { return ratio; }
};

} // namespace TpQtBrushPreviewTestLocal

using namespace TpQtBrushPreviewTestLocal;

TEST_F(TpQtBrushPreviewFixture, EditsWithinOneTickCostOneRegenerationAndOneRepaint)
{
    TpQtBrushPreview view(nullptr, 120, 80);
    ASSERT_GE(view.layerStack(), 0);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
    // The block starts true and is lifted at the end of a regeneration, so the grab below enters
    // paintEvent and leaves at its first check.
    EXPECT_TRUE(view.isDrawBlocked());
    (void)view.grab();
    EXPECT_EQ(view.pictures(), 0) << "nothing before the first regeneration";

    // Five marks set one flag, which the tick clears before it paints; the second tick therefore
    // finds nothing to do.
    for (int i = 0; i < 5; ++i)
        view.updatePreview();
    view.onUpdateTimer();
    EXPECT_EQ(view.regenerations(), 1);
    EXPECT_EQ(view.displayRequests(), 1);
    view.onUpdateTimer();
    EXPECT_EQ(view.regenerations(), 1) << "nothing pending";
    EXPECT_FALSE(view.isDrawBlocked());
    (void)view.grab();
    EXPECT_EQ(view.pictures(), 1);
    ASSERT_NE(view.lastPicture(), nullptr);
    // The picture is measured in device pixels, so the logical 120 is multiplied by the scale.
    EXPECT_EQ(view.lastPicture()->width(), 120 * view.viewScale());
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);

    // The single-dab preview from now on.
    view.setupStrokePreview(true);
    // Choosing the other kind of preview does not mark the view out of date; without this call the
    // next tick would return at once.
    view.updatePreview();
    view.onUpdateTimer();
    EXPECT_EQ(view.regenerations(), 2);
}

TEST_F(TpQtBrushPreviewFixture, UpdatesOnTwiceMakeOneTimerAndOffTwiceIsHarmless)
{
    TpQtBrushPreview view(nullptr, 60, 40);
    EXPECT_EQ(view.updateTimer(), nullptr);
    view.setUpdatesEnabled(true);
    QTimer* timer = view.updateTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 50);
    EXPECT_TRUE(timer->isActive());
    // The second call finds a timer and returns, so the pointer stays the same and only one child
    // timer exists. A second QTimer would show up in the child count even if the member no longer
    // pointed to it.
    view.setUpdatesEnabled(true);
    EXPECT_EQ(view.updateTimer(), timer);
    EXPECT_EQ(view.findChildren<QTimer*>().size(), 1);
    view.setUpdatesEnabled(false);
    EXPECT_EQ(view.updateTimer(), nullptr);
    view.setUpdatesEnabled(false);
    EXPECT_EQ(view.updateTimer(), nullptr);
}

TEST_F(TpQtBrushPreviewFixture, TheTimerRegeneratesWhileAModalDialogRuns)
{
    TpQtBrushPreview view(nullptr, 60, 40);
    view.setUpdatesEnabled(true);
    view.updatePreview();
    QDialog dialog;
    // 300 ms leaves room for several 50 ms ticks inside the dialog's own event loop. The first one
    // clears the pending flag, so the count stays at one however many follow.
    QTimer::singleShot(300, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(view.regenerations(), 1);
}

TEST_F(TpQtBrushPreviewFixture, TheSlotIsGivenBackAndAFullTableDrawsNothing)
{
    const int stacks = PaintCore.GetStackCount();
    // Without an undo database both readings give -1 and the comparison still holds.
    const int records = PntUndoDB() ? PntUndoDB()->GetCount() : -1;
    {
        TpQtBrushPreview view(nullptr, 60, 40);
        EXPECT_EQ(PaintCore.GetStackCount(), stacks + 1);
        view.updatePreview();
        view.onUpdateTimer();
    }
    EXPECT_EQ(PaintCore.GetStackCount(), stacks);
    EXPECT_EQ(PntUndoDB() ? PntUndoDB()->GetCount() : -1, records) << "making and releasing the view records nothing";

    // With no slot left the view's AddLayerStack fails. Its layer calls address the current slot,
    // which would then be the document's, so layer count and pixels are noted beforehand.
    taken = previewtest::takeEveryFreeSlot();
    const std::vector<std::uint32_t> before = documentPixels();
    const int layers = PaintCore.GetLayerCount(document);

    TpQtBrushPreview view(nullptr, 60, 40);
    EXPECT_EQ(view.layerStack(), -1);
    view.updatePreview();
    view.onUpdateTimer();
    (void)view.grab();
    // The tick clears the pending flag and returns on the slot of -1 before it reaches the
    // generator.
    EXPECT_EQ(view.regenerations(), 0);
    EXPECT_EQ(view.pictures(), 0);
    EXPECT_EQ(PaintCore.GetLayerCount(document), layers);
    EXPECT_EQ(documentPixels(), before);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
}

// On a display (label gl): what a person sees is the stack's composite.
class TpQtBrushPreviewOnDisplay : public TpQtBrushPreviewFixture {};

TEST_F(TpQtBrushPreviewOnDisplay, AShownViewShowsTheStacksComposite)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        // The variable turns the skip into a failure, so a run that is meant to have a display
        // cannot pass without testing anything.
        if (std::getenv("VQ_REQUIRE_GL"))
            FAIL() << "a display is required";
        GTEST_SKIP() << "no display";
    }
    TpQtBrushPreview view(nullptr, 160, 90);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.updatePreview();
    view.onUpdateTimer();
    QApplication::processEvents();
    // The conversion gives the grab the byte order of the engine's picture, so the rows can be
    // compared byte by byte.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int scale = view.viewScale();
    ASSERT_EQ(shown.width(), 160 * scale);
    const int current = PaintCore.GetCurrentLayerStack();
    // The composite is asked for by the current slot, so the view's stack is made current for that
    // one call and the former one put back.
    PaintCore.SetCurrentLayerStack(view.layerStack());
    aw::Reference<ilSPMemoryImg> composite = PaintCore.GetCompositeImage(PaintManager::kCurrentSlot);
    PaintCore.SetCurrentLayerStack(current);
    ASSERT_TRUE(composite);
    const int w = shown.width(), h = shown.height();
    std::vector<std::uint8_t> engine(static_cast<std::size_t>(w) * h * 4);
    ASSERT_EQ(composite->getTile3D(0, 0, 0, w, h, 1, engine.data()), ilStatusOK);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = shown.constScanLine(y);
        // Engine rows run from the bottom up: at scale 1, shown row 0 is compared with engine row
        // 89.
        const std::uint8_t* source = engine.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
        for (int i = 0; i < w * 4; ++i)
            worst = std::max(worst, std::abs(int(row[i]) - int(source[i])));
    }
    EXPECT_LE(worst, 1);
    // And the stroke is there: the picture is not one colour.
    bool varied = false;
    for (int y = 0; y < h && !varied; ++y)
        for (int x = 0; x < w && !varied; ++x)
            varied = shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_TRUE(varied);
}

TEST_F(TpQtBrushPreviewFixture, TheViewScaleRoundsTheScreenRatio)
{
    MovedBrushPreview view;
    const struct {
        double ratio;
        int scale;
    } cases[] = {{1.0, 1}, {1.25, 1}, {1.5, 2}, {2.0, 2}};
    for (const auto& c : cases) {
        view.ratio = c.ratio;
        EXPECT_EQ(view.viewScale(), c.scale) << c.ratio;
    }
}

TEST_F(TpQtBrushPreviewFixture, AScaleChangeRebuildsAtTwiceTheSizeAndPaintsAtTheNextTick)
{
    MovedBrushPreview view;
    view.updatePreview();
    view.onUpdateTimer();
    (void)view.grab();
    ASSERT_EQ(view.pictures(), 1);
    EXPECT_EQ(view.generator().width(), 50);

    // The next paint finds that the recorded scale differs from 2 and rebuilds instead of drawing.
    view.ratio = 2.0;
    (void)view.grab();
    EXPECT_EQ(view.pictures(), 1) << "nothing drawn in the rebuilding pass";
    EXPECT_EQ(view.generator().width(), 100);
    EXPECT_EQ(view.generator().height(), 60);
    // The rebuild leaves the view marked, so the coming tick regenerates once more and asks for
    // the repaint that draws the new picture.
    EXPECT_TRUE(view.isUpdatePending());
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), document);
    const int displays = view.displayRequests();
    view.onUpdateTimer();
    EXPECT_EQ(view.displayRequests(), displays + 1);
    (void)view.grab();
    EXPECT_EQ(view.pictures(), 2);
    ASSERT_NE(view.lastPicture(), nullptr);
    EXPECT_EQ(view.lastPicture()->width(), 100);
    EXPECT_EQ(view.lastPicture()->height(), 60);
}
