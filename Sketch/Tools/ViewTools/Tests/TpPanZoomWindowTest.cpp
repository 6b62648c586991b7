// The pan, zoom and rotate tool in the drawing window, tried as a new user would: space held,
// the puck follows the pointer; a drag from the inner disc zooms about the press with the
// percentage in the heads-up display; the ring pans; the inner disc's lower part turns the canvas,
// snapping at right angles; space released, the brush is back; chosen as a tool (the strip's
// button), its close button gives the brush back; a scroll arrow moves the view 10 pixels. Each
// step is checked against the engine's view transform, and the window's picture against what the
// memory viewer paints over the same stack. Real window, real OpenGL, under Xvfb (label gl).

#include "CanvasQtFixture.h"
#include "PuckTestSupport.h"
#include "SketchWindowTestSupport.h"
#include "ToolDragFixture.h"
#include "ToolWindowFixture.h"

#include "TpPanZoomTool.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHUD.h"
#include "TpHostCallbacks.h"
#include "TpPanZoomScale.h"

#include "PaintManager.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace sketchwindowtest;

class TpPanZoomWindowTest : public ToolDragFixture<ToolWindowFixture> {
protected:
    void registerTools() override { TpPanZoomTool::sRegister(); }
    void beforeShow() override { window->canvasController()->setUseScrollBar(true); }

    TpPanZoomTool* panZoom() { return dynamic_cast<TpPanZoomTool*>(tools->getTool(eToolPanZoom)); }
    static LayerStackTransform view() { return *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot); }

    void space(bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(canvas(), &event);
    }
    EventCompressHelper* dragCompressor() override { return panZoom() ? panZoom()->compressor() : nullptr; }

    PuckPictures pictures;
};

TEST_F(TpPanZoomWindowTest, SpaceDragZoomsPansAndTurnsTheCanvasAndReleasingItGivesTheBrushBack)
{
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);

    // Zoom: the puck comes up under the pointer; a drag left from its middle zooms out about the
    // press.
    const QPoint press = centre + QPoint(-60, 40);
    hover(press);
    space(true);
    ASSERT_EQ(tools->momentaryToolId(), eToolPanZoom);
    hover(press);
    const ScreenPixel p = pixel(press);
    EXPECT_TRUE(panZoom()->puck().isActive());
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaZoom);
    EXPECT_EQ(panZoom()->puck().centerX(), static_cast<int>(p.x)) << "the puck follows the pointer";
    EXPECT_EQ(panZoom()->puck().centerY(), static_cast<int>(p.y));
    const LayerStackTransform before = view();
    bool hudShown = false;
    dragFromTo(press, press + QPoint(-100, 0), [&] { hudShown = TpHUD::theOne().image() != nullptr; });
    EXPECT_TRUE(hudShown) << "the percentage while zooming";
    EXPECT_EQ(TpHUD::theOne().image(), nullptr) << "gone at the release";
    const float dx = pixel(press + QPoint(-100, 0)).x - p.x;
    float expected = static_cast<float>(before.scaleX * std::pow(1.005, static_cast<double>(dx)));
    TpPanZoomScale::clampScale(expected);
    EXPECT_EQ(view().scaleX, expected);
    float x = p.x, y = p.y;
    before.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    view().XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, p.x, 1.0f) << "the canvas point under the press stays";
    EXPECT_NEAR(y, p.y, 1.0f);
    space(false);
    EXPECT_EQ(tools->momentaryToolId(), -1);
    ASSERT_NE(tools->currentTool(), nullptr);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush) << "the brush is back";
    EXPECT_FALSE(panZoom()->puck().isActive());
    // The canvas's edge falls between pixels at this zoom: the two viewers may blend that one
    // pixel wide band differently, nothing else.
    int width = 0, height = 0;
    window->canvasController()->getCanvasSize(width, height);
    const auto edgeBand = [&] { return static_cast<int>(2.0f * (width + height) * view().scaleX) + 8; };
    const int zoomed = screenDifference();
    EXPECT_GE(zoomed, 0);
    EXPECT_LE(zoomed, edgeBand()) << "the window shows the zoomed canvas";
    EXPECT_LT(view().scaleX, 1.0f);

    // Pan: from 50 points right of the puck's middle (its ring), 80 points further right.
    hover(centre);
    space(true);
    hover(centre);
    hover(centre + QPoint(50, 0));
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaPan);
    const LayerStackTransform beforePan = view();
    dragFromTo(centre + QPoint(50, 0), centre + QPoint(130, 0));
    const float moved = pixel(centre + QPoint(130, 0)).x - pixel(centre + QPoint(50, 0)).x;
    EXPECT_EQ(view().offsetX, std::trunc(beforePan.offsetX - moved));
    EXPECT_EQ(view().offsetY, beforePan.offsetY);
    EXPECT_EQ(view().scaleX, beforePan.scaleX);
    space(false);

    // Turn: the puck above the view's centre; from 20 points below its middle round to the right
    // of the view's centre.
    const QPoint above = centre + QPoint(0, -120);
    hover(above);
    space(true);
    hover(above);
    const QPoint lower = above + QPoint(0, 20);
    hover(lower);
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaRotate);
    dragFromTo(lower, centre + QPoint(95, 0));
    EXPECT_EQ(std::fabs(view().rotation), 90.0f) << "snapped at a right angle";
    EXPECT_EQ(view().centerX, static_cast<float>(canvas()->widthInPixel() >> 1));
    EXPECT_EQ(view().centerY, static_cast<float>(canvas()->heightInPixel() >> 1));
    space(false);
    const int turned = screenDifference();
    EXPECT_GE(turned, 0);
    EXPECT_LE(turned, edgeBand()) << "the window shows the turned canvas";

    // Chosen as a tool (the strip's button does this): the close button, 45 points right of and
    // above the puck's middle, gives the brush back and leaves the view as it was.
    hover(centre);
    tools->activateTool(static_cast<unsigned>(eToolPanZoom));
    hover(centre);
    const QPoint close = centre + QPoint(45, -45);
    hover(close);
    ASSERT_EQ(panZoom()->puck().highlightArea(), TpPanZoomTool::eAreaClose);
    const LayerStackTransform beforeClose = view();
    click(close);
    ASSERT_NE(tools->currentTool(), nullptr);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_EQ(view().offsetX, beforeClose.offsetX);
    EXPECT_EQ(view().rotation, beforeClose.rotation);
}

TEST_F(TpPanZoomWindowTest, AScrollArrowMovesTheView10Pixels)
{
    // Zoomed in about the middle, the canvas reaches past the view: the scroll bars come.
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
    int width = 0, height = 0;
    window->canvasController()->getCanvasSize(width, height);
    const int reach = static_cast<int>(std::ceil(std::log(2.0 * canvas()->widthInPixel() / width) / std::log(1.005)));
    hover(centre);
    space(true);
    hover(centre);
    dragFromTo(centre, centre + QPoint(reach, 0)); // twice as wide as the view
    space(false);
    QScrollBar* bar = window->horizontalScroller();
    ASSERT_TRUE(bar->isVisible());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar);
    ASSERT_FALSE(arrow.isEmpty());
    const float offset = view().offsetX;
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
    EXPECT_EQ(view().offsetX, offset + 10.0f);
}
