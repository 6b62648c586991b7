// The brush-resize pad in the drawing window, tried as a new user would: the pad's centre pressed
// and dragged right grows the brush with its outline centred on the pressed point, the pad's own
// pixels fade on the screen while the drag lasts and come back at the release. Real window, real
// OpenGL, under Xvfb (gl).

#include "PuckTestSupport.h"
#include "ToolWindowFixture.h"

#include "TpBrushResizePad.h"
#include "TpBrushResizeTool.h"

#include "ManualRunLoop.h"

#include "TpBrush.h"
#include "TpBrushLink.h"
#include "TpDrawImage.h"
#include "TpLSVBase.h"
#include "TpPanelLinkRouter.h"

#include "PaintManager.h"
#include "awTimer.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sketchwindowtest;

// The brush's size as a meta parameter from 1 to 100 (the brush editor's part).
class PadWindowSizeLink final : public TpBrushLink {
public:
    const awBrushPreset& GetBrushPreset() override { return TpBrush::GetBrushPreset(); }
    float getMetaParameter(int index) override { return index == 0 ? size : 0.0f; }
    float getMetaParameterRange(int index) override { return index == 0 ? 99.0f : 0.0f; }
    void updateMetaParameter(int index, float value, bool) override
    {
        if (index == 0)
            size = std::clamp(value, 1.0f, 100.0f);
    }
    float brushSizeRangMax() override { return 100.0f; }
    float size = 10.0f;
};

class TpBrushResizePadWindowTest : public DocumentToolWindowFixture {
protected:
    void registerTools() override { TpBrushResizeTool::sRegister(); }
    void afterShow() override
    {
        TpPanelLinkRouter::sRouter().clear();
        TpPanelLinkRouter::sInstall();
        TpBrushResizePad::sInstallPanelPart(true);
        brushTool = std::make_unique<TpBrush>();
        brushTool->SetEffectiveBrushPreset(awBrushPreset::brushMedium);
        TpBrushLink::sInstall(&sizeLink);
        pad = TpBrushResizePad::instance();
        pad->init();
        pad->enable(true);
        if (!pad->visible())
            pad->toggle();
        pad->layout(TpView::Position(120, 120));
        pad->onDraw();
    }
    void beforeWindowGoes() override
    {
        TpBrushLink::sInstall(nullptr);
        brushTool.reset();
        TpBrushResizePad::sInstallPanelPart(false);
        TpBrushResizePad::sDestroyInstance();
        TpPanelLinkRouter::sUninstall();
        DocumentToolWindowFixture::beforeWindowGoes();
    }

    // The widget point (y down) of a view point (y up).
    QPoint widgetPoint(int x, int y) { return QPoint(x, canvas()->height() - y); }
    // Every pending engine-loop timer (the pen-event compressors) ticks once.
    void fireTimers()
    {
        const std::map<int, unsigned> pending = loop.pending;
        for (const auto& [id, interval] : pending) {
            (void)interval;
            loop.pending.erase(id);
            awTimer::handleTimerCallback(id);
        }
    }
    void move(QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), canvas()->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &event);
        fireTimers();
    }
    // What the window shows now, without asking it to redraw everything: only what was damaged
    // has been painted again.
    QImage shown()
    {
        QCoreApplication::processEvents();
        for (int t = 0; t < 3; ++t)
            canvas()->timerUpdate();
        return canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    }
    static void save(const QImage& image, const char* name)
    {
        if (const char* folder = std::getenv("VQ_SCREENSHOT_DIR"))
            (void)image.save(QString::fromUtf8(folder) + "/" + name);
    }
    ManualRunLoop loop;
    PuckPictures pictures;
    PadWindowSizeLink sizeLink;
    std::unique_ptr<TpBrush> brushTool;
    TpBrushResizePad* pad = nullptr;
};

TEST_F(TpBrushResizePadWindowTest, DraggingFromTheCentreGrowsTheOutlineAboutThePressAndFadesThePad)
{
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->visible());
    const TpView::Position at = pad->getPos();
    const QPoint press = widgetPoint(at.x + 46, at.y + 49);
    // A pixel of the pad's picture far from the centre, where the outline does not reach.
    const QPoint padPixel = widgetPoint(at.x + 130, at.y + 10);
    const QImage before = shown();
    save(before, "pad-before.png");
    const float size0 = TpBrushLink::sInstalled()->getMetaParameter(0);

    move(press, Qt::NoButton);
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, press);
    fireTimers();
    ASSERT_TRUE(tools->isMomentaryToolActive(eToolBrushResize)) << "the centre starts the resize tool";
    for (int i = 1; i <= 8; ++i)
        move(press + QPoint(5 * i, 0), Qt::LeftButton);
    const QImage during = shown();
    save(during, "pad-during.png");
    const float size1 = TpBrushLink::sInstalled()->getMetaParameter(0);
    EXPECT_GT(size1, size0) << "the drag grows the brush";
    EXPECT_LT(pad->getOpacity(), 1.0f);

    // The outline lies on the window's viewer centred on the pressed point.
    ASSERT_NE(brushTool->outlineImage(), nullptr) << "the outline is forced on while resizing";
    int ox = 0, oy = 0, oz = 0;
    ilTile bounds;
    float outlineOpacity = 0.0f;
    ASSERT_TRUE(canvas()->viewer()->getManipOverlayInformation(brushTool->outlineImage(), ox, oy, bounds,
                                                               outlineOpacity, oz));
    const int side = brushTool->outlineImage()->getWidth();
    const float cx = ox + side / 2.0f, cy = oy + side / 2.0f;
    EXPECT_NEAR(cx, at.x + 46 + 0.5f, 1.0f) << "outline left " << ox << ", " << side << " across";
    EXPECT_NEAR(cy, at.y + 49 + 0.5f, 1.5f) << "outline bottom " << oy << ", " << side << " high";

    const QRgb paper = before.pixel(canvas()->width() - 20, canvas()->height() - 20);
    // The pad's own pixel is fainter on screen: nearer the paper than before.
    const QRgb was = before.pixel(padPixel), now = during.pixel(padPixel);
    ASSERT_NE(was, paper) << "the pad's picture is on the screen";
    const auto distance = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    };
    EXPECT_LT(distance(now, paper), distance(was, paper) / 4)
        << "the pad at opacity " << pad->getOpacity() << " shows faded";

    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, press + QPoint(40, 0));
    fireTimers();
    EXPECT_FALSE(tools->isMomentaryToolActive(eToolBrushResize));
    EXPECT_EQ(pad->getOpacity(), 1.0f);
    const QImage after = shown();
    save(after, "pad-after.png");
    EXPECT_LE(distance(after.pixel(padPixel), was), 6) << "the pad is back at full strength";
}

// Put back at its default place (a window-layout reset), the pad shows in the top left corner of
// the canvas: 92 points from the left, its top 42 points below the canvas's top (pad positions
// count up from the bottom, as pen positions do).
TEST_F(TpBrushResizePadWindowTest, AtItsDefaultPlaceThePadShowsNearTheTopLeft)
{
    ASSERT_NE(pad, nullptr);
    pad->toggle();
    ASSERT_FALSE(pad->visible());
    const QImage without = shown();
    pad->OnToResetData(awPersistentData::eResetWindowLayout);
    pad->OnToUpdateUI(awPersistentData::eResetWindowLayout);
    ASSERT_TRUE(pad->visible());
    const QImage with = shown();
    save(with, "pad-default-place.png");
    ASSERT_EQ(with.size(), without.size());
    // The box of the pixels the pad changed, in widget pixels (y down).
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the pad shows";
    EXPECT_EQ(left, 92);
    EXPECT_EQ(top, 42) << "below the canvas's top, not above its bottom";
    EXPECT_EQ(bottom - top + 1, pad->getHeight());
    EXPECT_LT(bottom, canvas()->height() / 2) << "in the upper half of a " << canvas()->height() << " high view";
}
