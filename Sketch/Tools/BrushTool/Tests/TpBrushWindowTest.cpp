// The brush in the drawing window as a person paints with it: the mouse pressed and moved one
// step shows ink at the step's end, and each later step has ink at its own position when the
// window shows its next frame, before the pen moves on; after the pen goes up the window shows
// exactly the stroke the layer holds. The blank drawing is put on screen first; then the window's
// picture is taken as its own paint leaves it (the view's frame tick run by hand). Real window,
// real OpenGL, under Xvfb (gl).

#include "SketchWindowTestSupport.h"
#include "ToolDragFixture.h"
#include "ToolWindowFixture.h"

#include "TpBrush.h"
#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"
#include "TpSketchDocument.h"
#include "TpUnits.h"

#include "PaintManager.h"
#include "awBrushPreset.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace sketchwindowtest;

class TpBrushWindowTest : public ToolDragFixture<DocumentToolWindowFixture> {
protected:
    void registerTools() override { TpBrush::sRegister(); }
    // A white drawing that fills the view, shown at actual size, as File > New makes it, and the
    // brush with a small round tip.
    void afterShow() override
    {
        document->setRequestedCanvas(640, 480, 72.0f, TpUnits::ePixelsPerInch);
        TpQtZazevaDeroController* controller = window->canvasController();
        controller->requestRenewCanvasTextures();
        ASSERT_TRUE(controller->setDocument(document, false, true));
        controller->onResetCanvasRotation();
        controller->onActualSize(true);
        tools->activateTool(static_cast<unsigned>(eToolBrush));
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::brushSmall);
    }
    void beforeWindowGoes() override
    {
        (void)window->canvasController()->setDocument(nullptr, true, false);
        DocumentToolWindowFixture::beforeWindowGoes();
    }
    EventCompressHelper* dragCompressor() override { return nullptr; }

    // The window's picture as its own paint leaves it: what is queued runs and the view's frame
    // tick comes once (a frame shows at most once per tick).
    QImage shown()
    {
        QCoreApplication::processEvents();
        canvas()->timerUpdate();
        QCoreApplication::processEvents();
        return canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    }
    void dragTo(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &move);
    }
    // How much darker than the blank canvas the darkest pixel within one of at is (the brush
    // paints black on white).
    static int inkAt(const QImage& picture, const QImage& blank, QPoint at)
    {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p = at + QPoint(dx, dy);
                if (!picture.rect().contains(p))
                    continue;
                most = std::max(most, qGreen(blank.pixel(p)) - qGreen(picture.pixel(p)));
            }
        return most;
    }
};

TEST_F(TpBrushWindowTest, APressAndOneStepShowInkAtTheStepsEnd)
{
    ASSERT_NE(dynamic_cast<TpBrush*>(tools->currentTool()), nullptr);
    const QPoint press(200, 200), step(240, 210);
    hover(press);
    const QImage blank = grab();
    ASSERT_EQ(inkAt(blank, blank, step), 0);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, press);
    dragTo(step);
    const QImage stepped = shown();
    EXPECT_GT(inkAt(stepped, blank, step), 128) << "ink at the step's end after one step";
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, step);
}

TEST_F(TpBrushWindowTest, InkReachesEachSampleBeforeTheNextAndThePictureIsTheLayersAtTheEnd)
{
    hover(QPoint(120, 300));
    const QImage blank = grab();
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(120, 300));
    // A curve of steps 12 to 40 pixels long, some turning back.
    const std::vector<QPoint> samples = {{140, 296}, {170, 288}, {210, 270}, {230, 250}, {240, 236},
                                         {252, 240}, {290, 260}, {320, 290}, {330, 320}, {318, 340}};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        dragTo(samples[i]);
        const QImage picture = shown();
        EXPECT_GT(inkAt(picture, blank, samples[i]), 128) << "ink at the sample's own position";
    }
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, samples.back());
    (void)shown();
    // The provisional end is gone: what shows is the stroke the layer holds, as the memory viewer
    // paints it from the same stack.
    EXPECT_EQ(screenDifference(), 0);
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetLayerBounds(x, y, w, h, true, -2, PaintManager::kCurrentSlot, true);
    EXPECT_GT(w, 150) << "the stroke is on the layer";
}

// Nothing holds a sample back for the view's tick: the frame showing what it painted is asked of
// Qt before the sample's event returns, sample after sample, with no event processed and no tick
// of the view's timer run meanwhile.
TEST_F(TpBrushWindowTest, EachSampleAsksForItsFrameBeforeItsEventReturns)
{
    hover(QPoint(120, 300));
    (void)shown();
    int frames = canvas()->frameRequests();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(120, 300), canvas()->mapToGlobal(QPointF(120, 300)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas(), &press);
    EXPECT_GT(canvas()->frameRequests(), frames) << "the press's dab";
    for (const QPoint at : {QPoint(140, 296), QPoint(170, 288), QPoint(172, 289), QPoint(210, 270)}) {
        SCOPED_TRACE("sample at " + std::to_string(at.x()) + ", " + std::to_string(at.y()));
        frames = canvas()->frameRequests();
        dragTo(at);
        EXPECT_GT(canvas()->frameRequests(), frames);
    }
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(210, 270));
}
