// The layer transform tool in the drawing window, tried as a new user would: with the tool chosen
// the puck follows the pointer; a drag in its ring turns the layer live and Ctrl+Z turns it back;
// with v held over the brush a drag moves the layer and letting go of v commits it, and a key
// pressed while v is held only ends the hotkey. The window's picture is compared each time with
// what the memory viewer paints over the same stack. Real window, real OpenGL, under Xvfb (gl).

#include "CanvasQtFixture.h"
#include "PuckTestSupport.h"
#include "SketchWindowTestSupport.h"
#include "ToolDragFixture.h"
#include "ToolWindowFixture.h"

#include "TpTransformLayerTool.h"

#include "TpBrush.h"

#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpDocumentManager.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace sketchwindowtest;

class TpTransformLayerWindowTest : public ToolDragFixture<DocumentToolWindowFixture> {
protected:
    void registerTools() override { TpTransformLayerTool::sRegister(); }
    void afterShow() override { paintBlock(); }

    TpTransformLayerTool* xform() { return dynamic_cast<TpTransformLayerTool*>(tools->getTool(eToolTransformLayer)); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    std::string lastGroup()
    {
        awUndo::Group* g = undo() ? undo()->getGroup(-1) : nullptr;
        return g && g->getName() ? g->getName() : "";
    }

    // An opaque block with a gradient over the left half of the canvas, on the current layer.
    void paintBlock()
    {
        int width = 0, height = 0;
        window->canvasController()->getCanvasSize(width, height);
        const int w = width / 2, h = height, x = 0, y = 0;
        blockArea = w * h;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(j) * w + i) * 4u];
                p[0] = static_cast<unsigned char>(40 + i), p[1] = static_cast<unsigned char>(2 * j), p[2] = 200, p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(x, y, 0, w, h, 1, bytes.data()), ilStatusOK);
        PaintCore.DamageRegion(ilTile(0, 0, 0, width, height, 1), PaintManager::kCurrentSlot);
    }

    void key(bool down, Qt::Key k, const QString& text)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(canvas(), &event);
    }
    // v held with the pen over p: the transform comes as the momentary tool, and the pen, moved 60
    // to the right, rests over the puck's move area. (An ASSERT in a helper returns from it alone:
    // callers check HasFatalFailure.)
    void holdVOverTheMoveArea(const QPoint& p)
    {
        hover(p);
        key(true, Qt::Key_V, QStringLiteral("v"));
        ASSERT_EQ(tools->momentaryToolId(), eToolTransformLayer);
        hover(p);
        hover(p + QPoint(60, 0));
        ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaMove);
    }
    EventCompressHelper* dragCompressor() override { return xform() ? xform()->compressor() : nullptr; }
    // The screen comparison without the puck, a view overlay the memory viewer does not draw.
    int screenDifference()
    {
        if (xform() && xform()->hasPuck())
            xform()->puck().deactivate();
        return ToolDragFixture::screenDifference();
    }
    static void layerOffset(float& x, float& y) { PaintCore.GetCurrentLayerOffset(x, y, -2, PaintManager::kCurrentSlot); }

    PuckPictures pictures;
    int blockArea = 0;
};

TEST_F(TpTransformLayerWindowTest, ARingDragTurnsTheLayerLiveAndCtrlZTurnsItBack)
{
    ASSERT_NE(undo(), nullptr);
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
    const QImage before = grab();
    tools->activateTool(static_cast<unsigned>(eToolTransformLayer));
    ASSERT_NE(xform(), nullptr);

    // The puck comes up under the pointer and follows it.
    const QPoint q = centre + QPoint(120, 60);
    hover(q);
    ASSERT_TRUE(xform()->puck().isActive());
    EXPECT_EQ(xform()->puck().centerX(), static_cast<int>(std::trunc(pixel(q).x + 0.5f)));
    EXPECT_EQ(xform()->puck().centerY(), static_cast<int>(std::trunc(pixel(q).y + 0.5f)));
    hover(q + QPoint(200, 0));
    EXPECT_GT(xform()->puck().centerX(), static_cast<int>(pixel(q).x) + 100) << "pulled along by the pointer";
    // 30 right of the puck's middle, in its ring.
    const int toCentre = xform()->puck().centerX() - static_cast<int>(pixel(q + QPoint(200, 0)).x);
    const QPoint press = q + QPoint(200 + toCentre + 30, 0);
    hover(press);
    ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaRotate);

    // A drag in the ring, round the layer's middle: the layer turns while the pen moves.
    bool turningLive = false;
    int liveDifference = -1;
    dragFromTo(press, centre + QPoint(-120, -200), [&] {
        turningLive = xform()->inProxy() && !xform()->currentMatrix().isIdentity();
        liveDifference = screenDifference();
    });
    EXPECT_TRUE(turningLive) << "the preview follows the drag";
    EXPECT_GE(liveDifference, 0);
    EXPECT_LE(liveDifference, 40) << "the window shows the turning layer";
    ASSERT_NE(xform()->committedMatrix().asLayerStackTransform().rotation, 0.0f);
    EXPECT_EQ(lastGroup(), "TransformLayer");
    const int turned = screenDifference();
    EXPECT_GE(turned, 0);
    EXPECT_LE(turned, 40) << "the window shows the turned layer";
    const QImage afterTurn = grab();
    EXPECT_GT(changedPixels(before, afterTurn), blockArea / 4) << "the layer did turn on screen";

    // Ctrl+Z: the layer is back where it was, on screen too.
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    EXPECT_TRUE(xform()->currentMatrix().isIdentity());
    const int back = screenDifference();
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 40);
    EXPECT_LE(changedPixels(before, grab()), 40) << "the picture before the turn";
}

TEST_F(TpTransformLayerWindowTest, HoldingVADragMovesTheLayerAndLettingGoCommitsIt)
{
    ASSERT_NE(undo(), nullptr);
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
    float ox = 0.0f, oy = 0.0f;
    layerOffset(ox, oy);
    const QPoint p = centre + QPoint(60, 80);
    hover(p);
    key(true, Qt::Key_V, QStringLiteral("v"));
    ASSERT_EQ(tools->momentaryToolId(), eToolTransformLayer);
    hover(p);
    ASSERT_TRUE(xform()->puck().isActive());
    // Outside the ring: a move, 50 right and 30 down on the screen.
    hover(p + QPoint(60, 0));
    ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaMove);
    const ScreenPixel from = pixel(p + QPoint(60, 0)), to = pixel(p + QPoint(110, 30));
    dragFromTo(p + QPoint(60, 0), p + QPoint(110, 30));
    EXPECT_EQ(tools->momentaryToolId(), eToolTransformLayer) << "still held";
    const int moving = screenDifference();
    EXPECT_GE(moving, 0);
    EXPECT_LE(moving, 40) << "the window shows the moved layer";
    key(false, Qt::Key_V, QStringLiteral("v"));
    EXPECT_EQ(tools->momentaryToolId(), -1);
    ASSERT_NE(tools->currentTool(), nullptr);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_EQ(lastGroup(), "TransformLayerCommit") << "letting go of v commits";
    float nx = 0.0f, ny = 0.0f;
    layerOffset(nx, ny);
    EXPECT_EQ(nx - ox, to.x - from.x);
    EXPECT_EQ(ny - oy, to.y - from.y);
    EXPECT_LT(ny, oy) << "down on the screen is down on the canvas";
    const int committed = screenDifference();
    EXPECT_GE(committed, 0);
    EXPECT_LE(committed, 40);

    // A key pressed while v is held only ends the hotkey.
    const int groups = undo()->getNumGroups(false);
    key(true, Qt::Key_V, QStringLiteral("v"));
    ASSERT_EQ(tools->momentaryToolId(), eToolTransformLayer);
    key(true, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(tools->momentaryToolId(), -1);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    key(false, Qt::Key_B, QStringLiteral("b"));
    key(false, Qt::Key_V, QStringLiteral("v"));
    EXPECT_EQ(tools->momentaryToolId(), -1) << "b did not start its own tool";
    EXPECT_EQ(undo()->getNumGroups(false), groups);
}

// v held over the brush while the platform repeats it during a drag: as releases and presses
// marked automatic (X11's repeat), as marked presses alone, and as presses not marked at all (a
// repeat the platform took for a fresh press). The drag goes on to its end and moves the layer
// the whole way, nothing is committed until v really goes up, and then once.
TEST_F(TpTransformLayerWindowTest, RepeatsOfAHeldVDuringADragNeitherEndNorCommitIt)
{
    ASSERT_NE(undo(), nullptr);
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
    float ox = 0.0f, oy = 0.0f;
    layerOffset(ox, oy);
    const int groups = undo()->getNumGroups(false);
    const QPoint p = centre + QPoint(60, 80);
    ASSERT_NO_FATAL_FAILURE(holdVOverTheMoveArea(p));
    const QPoint from = p + QPoint(60, 0), to = p + QPoint(110, 30);
    const ScreenPixel a = pixel(from), b = pixel(to);
    const auto send = [&](QEvent::Type type, bool marked) {
        QKeyEvent e(type, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"), marked);
        QCoreApplication::sendEvent(canvas(), &e);
    };
    const struct {
        const char* name;
        bool release, marked;
    } repeats[] = {{"release and press, marked", true, true},
                   {"press alone, marked", false, true},
                   {"press alone, not marked", false, false}};
    std::vector<std::string> ended;
    // Mid-drag the history holds the drag's own step, still live, and nothing more.
    const auto dragging = [&] {
        return tools->momentaryToolId() == eToolTransformLayer && undo()->getNumGroups(false) == groups + 1 &&
               undo()->getGroup(-1)->isPreview();
    };
    dragThrough({from, to}, [&] {
        EXPECT_TRUE(dragging());
        for (const auto& r : repeats)
            for (int n = 0; n < 3; ++n) {
                if (r.release)
                    send(QEvent::KeyRelease, r.marked);
                send(QEvent::KeyPress, r.marked);
                if (!dragging())
                    ended.push_back(r.name);
            }
    });
    EXPECT_TRUE(ended.empty()) << "ended or committed mid-drag by " << (ended.empty() ? "" : ended.front());
    EXPECT_EQ(tools->momentaryToolId(), eToolTransformLayer) << "still held";
    EXPECT_EQ(lastGroup(), "TransformLayer");
    key(false, Qt::Key_V, QStringLiteral("v"));
    EXPECT_EQ(tools->momentaryToolId(), -1);
    EXPECT_EQ(lastGroup(), "TransformLayerCommit") << "letting go of v commits";
    EXPECT_EQ(undo()->getNumGroups(false), groups + 2) << "one drag, one commit";
    float nx = 0.0f, ny = 0.0f;
    layerOffset(nx, ny);
    EXPECT_EQ(nx - ox, b.x - a.x) << "moved the whole way";
    EXPECT_EQ(ny - oy, b.y - a.y);
}

// The same with strokes of the real brush tool, and the window's picture taken as the window
// paints it on its own (no forced recomposite or full redraw first): what the transform
// composites outside a paint has to reach the screen.
class TpTransformLayerBrushWindowTest : public TpTransformLayerWindowTest {
protected:
    void registerTools() override
    {
        TpTransformLayerWindowTest::registerTools();
        TpBrush::sRegister();
    }
    void afterShow() override {}

    // Three strokes across the canvas with the brush, as a person draws them.
    void paintStrokes()
    {
        tools->activateTool(static_cast<unsigned>(eToolBrush));
        ASSERT_NE(dynamic_cast<TpBrush*>(tools->currentTool()), nullptr);
        const QImage blank = shown();
        int width = 0, height = 0;
        window->canvasController()->getCanvasSize(width, height);
        const int hw = width / 2 - 6, hh = height / 2 - 4;
        const QPoint c(canvas()->width() / 2, canvas()->height() / 2);
        dragThrough({c + QPoint(-hw, -hh), c + QPoint(0, -hh / 2), c + QPoint(hw, 0)});
        dragThrough({c + QPoint(-hw, hh), c + QPoint(0, 0), c + QPoint(hw, -hh)});
        dragThrough({c + QPoint(-hw, 0), c + QPoint(hw / 2, hh), c + QPoint(hw, hh)});
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetLayerBounds(x, y, w, h, true, -2, PaintManager::kCurrentSlot, true);
        ASSERT_GT(w, width / 2) << "the strokes are on the current layer";
        ASSERT_GT(h, height / 2);
        ink = changedPixels(blank, shown(), 2);
        ASSERT_GT(ink, 2 * width) << "the strokes are on screen";
    }
    // The window's picture as its own paint leaves it.
    QImage shown()
    {
        QCoreApplication::processEvents();
        return canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    }
    // Pixels of that picture (without the puck) that differ from the memory viewer's fresh paint
    // of the stack by more than 2 in a channel; -1 when the memory viewer draws nothing.
    int shownDifference()
    {
        if (xform() && xform()->hasPuck())
            xform()->puck().deactivate();
        const QImage screen = shown();
        int over = 0;
        return canvasqt::differenceFromMemoryViewer(*canvas(), screen, {}, 2, &over) < 0 ? -1 : over;
    }

    // Screen pixels the strokes changed.
    int ink = 0;
};

TEST_F(TpTransformLayerBrushWindowTest, BrushStrokesTurnLiveComeBackOnCtrlZAndMoveWhileVIsHeld)
{
    ASSERT_NE(undo(), nullptr);
    paintStrokes();
    const QImage painted = shown();
    const int paintedDifference = shownDifference();
    EXPECT_GE(paintedDifference, 0);
    EXPECT_LE(paintedDifference, 40) << "the strokes are on screen";

    // The ring drag turns the strokes on screen while the pen moves, and they stay turned.
    tools->activateTool(static_cast<unsigned>(eToolTransformLayer));
    ASSERT_NE(xform(), nullptr);
    const QPoint centre(canvas()->width() / 2, canvas()->height() / 2);
    const QPoint q = centre + QPoint(120, 60);
    hover(q);
    ASSERT_TRUE(xform()->puck().isActive());
    const int toCentre = xform()->puck().centerX() - static_cast<int>(pixel(q).x);
    const QPoint press = q + QPoint(toCentre + 30, 0);
    hover(press);
    ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaRotate);
    int liveDifference = -1, liveChanged = -1;
    dragFromTo(press, centre + QPoint(-120, -200), [&] {
        ASSERT_TRUE(xform()->inProxy());
        liveChanged = changedPixels(painted, shown());
        liveDifference = shownDifference();
    });
    EXPECT_GT(liveChanged, ink / 2) << "the strokes turn on screen during the drag";
    EXPECT_GE(liveDifference, 0);
    EXPECT_LE(liveDifference, 40) << "the window shows the turning layer as the engine has it";
    ASSERT_EQ(lastGroup(), "TransformLayer");
    const int turned = shownDifference();
    EXPECT_GE(turned, 0);
    EXPECT_LE(turned, 40) << "the window shows the turned layer";

    // Ctrl+Z: the strokes are back where they were, on screen.
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    const int back = shownDifference();
    EXPECT_GE(back, 0);
    EXPECT_LE(back, 40);
    EXPECT_LE(changedPixels(painted, shown(), 2), 40) << "the picture before the turn";

    // Back to the brush; v held over it: a drag moves the strokes on screen, letting go commits.
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    const QPoint p = centre + QPoint(60, 80);
    ASSERT_NO_FATAL_FAILURE(holdVOverTheMoveArea(p));
    int movingChanged = -1, movingDifference = -1;
    dragFromTo(p + QPoint(60, 0), p + QPoint(110, 30), [&] {
        movingChanged = changedPixels(painted, shown());
        movingDifference = shownDifference();
    });
    EXPECT_GT(movingChanged, ink / 2) << "the strokes move on screen during the drag";
    EXPECT_GE(movingDifference, 0);
    EXPECT_LE(movingDifference, 40);
    key(false, Qt::Key_V, QStringLiteral("v"));
    EXPECT_EQ(tools->momentaryToolId(), -1);
    EXPECT_EQ(lastGroup(), "TransformLayerCommit") << "letting go of v commits";
    const int committed = shownDifference();
    EXPECT_GE(committed, 0);
    EXPECT_LE(committed, 40) << "the window shows the moved layer";
    EXPECT_GT(changedPixels(painted, shown(), 2), ink / 2);
}
