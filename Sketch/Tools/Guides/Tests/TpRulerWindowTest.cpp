// The guides in the drawing window, tried as a new user would on a new 700 x 500 drawing: the
// ruler command shows the ruler; the pointer over an end lights its handle; dragging either end
// turns the ruler about the other; a wavy stroke drawn across comes out along the ruler under a
// faded ruler, which comes back at the release; a quick second press on an end lays it level.
// The ellipse moved, scaled and turned by its handles and a circle drawn round it lands on it.
// "Symmetry X" from the Image menu shows the axis, and a stroke drawn above it is mirrored below
// it while it is drawn. The French curve scaled, moved, turned, switched and flipped by its
// handles, and a wavy stroke along its edge lands on it. Each time the window's picture is compared with what the memory viewer
// paints over the same stack with the same overlays. Real window, real OpenGL, under Xvfb
// (label gl).

#include "CanvasQtFixture.h"
#include "GuideTestSupport.h"
#include "SketchWindowTestSupport.h"

#include "TpEllipseTool.h"
#include "TpFrenchCurveTool.h"
#include "TpGuideManipulators.h"
#include "TpManipulatorCore.h"
#include "TpRulerTool.h"
#include "TpSymmetryTool.h"

#include "TpDocumentManager.h"
#include "TpQtSketchMenuDispatcher.h"
#include "TpSketchDocument.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "ManualRunLoop.h"

#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "TpEngineTimers.h"
#include "TpEventFactory.h"
#include "TpHostCallbacks.h"
#include "awBrushPreset.h"

#include "PaintManager.h"
#include "agGeneric.h"
#include "awEventFactory.h"
#include "awTestDisplay.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace sketchwindowtest;

namespace {
double s_rulerWindowNow = 100.0;
double rulerWindowClock() { return s_rulerWindowNow; }
} // namespace

class TpRulerWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::strcmp(platform, "xcb") != 0 || !std::getenv("DISPLAY"))
            VQ_SKIP_WITHOUT_DISPLAY("the drawing window needs an X display");
        application = std::make_unique<RoutingTestApplication>();
        log().clear();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&rulerWindowClock);
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpSketchToolManager::sUnregisterAll();
        TpRulerTool::sRegister();
        TpEllipseTool::sRegister();
        TpFrenchCurveTool::sRegister();
        TpSymmetryTool::sRegister();
        window = std::make_unique<TpQtSketchWindow>(&parent);
        window->resize(800, 600);
        ASSERT_TRUE(window->createWindow());
        tools = TpSketchToolManager::instance();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        canvas()->setFocus();
        newDocument(700, 500);
        brush = std::make_unique<TpBrush>();
        ASSERT_TRUE(brush->init());
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
        const float black[4] = {0, 0, 0, 1};
        brush->setColor(black);
        PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
    }
    void TearDown() override
    {
        if (!application)
            return;
        brush.reset();
        if (document != nullptr) {
            (void)window->canvasController()->setDocument(nullptr, true, false);
            (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
        }
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpSnapTool::deactivate();
        awEventFactory::sInstall(nullptr);
        const int handle = canvas()->layerStackHandle();
        awTest::keepOpenGLDriversLoaded();
        window.reset();
        if (handle >= 0) {
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(handle);
            PaintCore.SuspendUndo(suspended);
        }
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
    }

    TpQtZazevaDero* canvas() { return window->zazevaDero(); }
    // A new drawing of w x h pixels, as File > New makes it: shown at actual size, unturned.
    void newDocument(int w, int h)
    {
        document = TpDocumentManager::theOne()->createNewSketchDocument();
        document->setRequestedCanvas(w, h, 72.0f, TpUnits::ePixelsPerInch);
        TpQtZazevaDeroController* controller = window->canvasController();
        controller->requestRenewCanvasTextures();
        ASSERT_TRUE(controller->setDocument(document, false, true));
        controller->onResetCanvasRotation();
        controller->onActualSize(true);
    }
    TpRulerTool* ruler() { return dynamic_cast<TpRulerTool*>(tools->getTool(eToolRuler)); }
    IRulerManipulator* handle(int index)
    {
        return static_cast<TpGuideHandlesOf<IRulerManipulator>*>(ruler()->handles())->at(index);
    }
    // The widget point over a window pixel (y up), found from the pen events the view makes.
    QPoint widgetAt(const TpManipPoint& p)
    {
        const TpPenEvent origin = canvas()->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const TpPenEvent below = canvas()->penEvent(QPointF(0, 10), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse);
        const float s = origin.viewScale;
        const float perWidgetY = (below.y - origin.y) * s / 10.0f; // window pixels per widget point down
        return QPoint(static_cast<int>(std::lround(p.x / s)),
                      static_cast<int>(std::lround((static_cast<float>(p.y) - origin.y * s) / perWidgetY)));
    }
    void hover(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &move);
    }
    // A press, moves through the points (each handed on by the ruler's compressor), a release.
    void drag(const std::vector<QPoint>& path, const std::function<void()>& midway = {})
    {
        hover(path.front());
        QTest::mousePress(canvas(), Qt::LeftButton, {}, path.front());
        for (std::size_t i = 1; i < path.size(); ++i) {
            s_rulerWindowNow += 0.01;
            QMouseEvent move(QEvent::MouseMove, QPointF(path[i]), canvas()->mapToGlobal(QPointF(path[i])),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas(), &move);
            if (auto* guide = dynamic_cast<TpSnapGuideFrame*>(TpSnapTool::activeTool()))
                if (EventCompressHelper* compressor = guide->compressor(); compressor && compressor->timer())
                    loop.fire(*compressor->timer());
            if (i == path.size() / 2 && midway)
                midway();
        }
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, path.back());
        s_rulerWindowNow += 1.0;
    }
    // The greatest channel difference between the window's picture and what the memory viewer
    // paints over the same stack with the same overlays (-1 when the memory viewer draws
    // nothing). The picture is kept as name.png in the screenshot folder. redrawFirst: the window
    // draws everything anew first; without it, only what the window itself marked for redrawing
    // (a mark it failed to clear stays).
    int screenWorst(const char* name, bool redrawFirst = true)
    {
        PaintCore.UpdateImagePlaneBits(true, true);
        if (redrawFirst)
            canvas()->redrawAll();
        for (int t = 0; t < 3; ++t)
            canvas()->timerUpdate();
        const QImage screen = canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        (void)screen.save(screenshotPath(name));
        TpLSVBase* shown = canvas()->viewer();
        return canvasqt::differenceFromMemoryViewer(*canvas(), screen, [shown](TpLSVBase& memory) {
            ilSPMemoryImg* image = nullptr;
            int x = 0, y = 0, z = 0;
            float opacity = 0;
            ilTile bounds;
            for (int i = 0; shown->getManipOverlay(i, image, x, y, bounds, opacity, z); ++i)
                memory.addManipOverlay(image, x, y, false, opacity, false);
        });
    }
    static QString screenshotPath(const char* name)
    {
        const char* folder = std::getenv("TMPDIR");
        return QString::fromUtf8(folder && *folder ? folder : "/tmp") + QStringLiteral("/vq-guides-") +
               QString::fromUtf8(name) + QStringLiteral(".png");
    }
    // The painted pixels' greatest distance from the line through window pixels a and b.
    static float worstDistanceFrom(float ax, float ay, float bx, float by, int& painted)
    {
        const std::vector<TpGuidePoint> pixels = paintedWindowPixels();
        painted = static_cast<int>(pixels.size());
        const float dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
        float worst = 0.0f;
        for (const TpGuidePoint& p : pixels)
            worst = std::max(worst, std::fabs((p.x - ax) * dy - (p.y - ay) * dx) / length);
        return worst;
    }

    std::unique_ptr<RoutingTestApplication> application;
    Menus menus;
    ManualRunLoop loop;
    GuidePictures pictures;
    WindowController parent;
    std::unique_ptr<TpQtSketchWindow> window;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TpBrush> brush;
    TpSketchDocument* document = nullptr;
};

TEST_F(TpRulerWindowTest, DragBothEndsDrawAlongTheRulerAndLevelIt)
{
    // The ruler command: the ruler comes up in the middle with its handles.
    tools->toggleGuide(eToolRuler);
    ASSERT_NE(ruler(), nullptr);
    ASSERT_TRUE(ruler()->isActive());
    ASSERT_EQ(TpSnapTool::activeTool(), ruler());
    s_rulerWindowNow += 1.0;
    auto angle = [this] {
        return std::atan2(ruler()->by() - ruler()->ay(), ruler()->bx() - ruler()->ax()) * 180.0f / 3.14159265f;
    };

    // Hovering an end lights its handle.
    const QPoint endB = widgetAt(handle(TpRulerTool::eRotateB)->getPosition());
    hover(endB);
    EXPECT_EQ(static_cast<TpRulerManipulator*>(handle(TpRulerTool::eRotateB))->state(), IRulerManipulator::eOver);
    hover(endB + QPoint(200, 0));
    EXPECT_EQ(static_cast<TpRulerManipulator*>(handle(TpRulerTool::eRotateB))->state(), IRulerManipulator::eDefault);

    // Dragging end B down turns the ruler about A, flatter; dragging end A up turns it about B,
    // flatter still.
    const float startAngle = angle();
    float ax = ruler()->ax(), ay = ruler()->ay();
    drag({endB, endB + QPoint(20, 40), endB + QPoint(40, 80)});
    EXPECT_NEAR(ruler()->ax(), ax, 1.0f);
    EXPECT_NEAR(ruler()->ay(), ay, 1.0f);
    const float afterB = angle();
    EXPECT_LT(afterB, startAngle - 5.0f);
    EXPECT_FALSE(ruler()->isDimmed());
    const float bx = ruler()->bx(), by = ruler()->by();
    const QPoint endA = widgetAt(handle(TpRulerTool::eRotateA)->getPosition());
    drag({endA, endA + QPoint(-20, -30), endA + QPoint(-40, -60)});
    EXPECT_NEAR(ruler()->bx(), bx, 1.0f);
    EXPECT_NEAR(ruler()->by(), by, 1.0f);
    EXPECT_LT(angle(), afterB - 5.0f);
    EXPECT_GT(angle(), 0.0f);

    // A wavy stroke across the window comes out along the ruler, the ruler faded while drawing.
    ax = ruler()->ax(), ay = ruler()->ay();
    const float rbx = ruler()->bx(), rby = ruler()->by();
    std::vector<QPoint> wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back(QPoint(150 + 12 * i, 300 + static_cast<int>(50.0 * std::sin(i * 0.5))));
    bool fadedMidway = false;
    drag(wave, [&] { fadedMidway = ruler()->isDimmed(); });
    EXPECT_TRUE(fadedMidway);
    EXPECT_FALSE(ruler()->isDimmed());
    int painted = 0;
    const float worst = worstDistanceFrom(ax, ay, rbx, rby, painted);
    EXPECT_GT(painted, 200);
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.0f);

    // The window shows the stroke under the ruler as the engine has them.
    const int difference = screenWorst("ruler");
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);

    // A quick second press on end A lays the turned ruler level, through A.
    const QPoint levelA = widgetAt(handle(TpRulerTool::eRotateA)->getPosition());
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, levelA);
    s_rulerWindowNow += 0.2;
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, levelA);
    s_rulerWindowNow += 1.0;
    EXPECT_EQ(ruler()->slope(), 0.0f);
    EXPECT_EQ(ruler()->ay(), ruler()->by());

    // The ruler command again switches it off and its overlays go.
    tools->toggleGuide(eToolRuler);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(canvas()->viewer()->manipOverlayCount(), 0);
}

TEST_F(TpRulerWindowTest, MoveScaleAndTurnTheEllipseThenDrawRoundIt)
{
    tools->toggleGuide(eToolEllipse);
    auto* ellipse = dynamic_cast<TpEllipseTool*>(tools->getTool(eToolEllipse));
    ASSERT_NE(ellipse, nullptr);
    ASSERT_EQ(TpSnapTool::activeTool(), ellipse);
    s_rulerWindowNow += 1.0;
    auto* handles = static_cast<TpGuideHandlesOf<IEllipseManipulator>*>(ellipse->handles());
    const float scale =
        canvas()->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse).viewScale;
    auto semiA = [ellipse] { return std::fabs(ellipse->definition().getPA()->x - ellipse->definition().getPB()->x); };
    auto semiB = [ellipse] { return std::fabs(ellipse->definition().getPA()->y - ellipse->definition().getPB()->y); };

    // Move it 40 points right by its middle handle.
    const float cx = ellipse->getCenter().x;
    const QPoint middle = widgetAt(handles->at(TpEllipseTool::eMove)->getPosition());
    drag({middle, middle + QPoint(20, 0), middle + QPoint(40, 0)});
    EXPECT_NEAR(ellipse->getCenter().x - cx, 40.0f * scale, 1.0f);
    const TpGuidePoint c = ellipse->getCenter();

    // The Scale handle drawn in to four fifths of its distance from the centre: both semi-axes
    // four fifths as long.
    const float a0 = semiA(), b0 = semiB();
    const TpManipPoint scaleAt = handles->at(TpEllipseTool::eScale)->getPosition();
    std::vector<QPoint> inwards;
    for (int i = 0; i <= 5; ++i) {
        const float f = 1.0f - 0.04f * static_cast<float>(i);
        inwards.push_back(widgetAt(TpManipPoint(static_cast<int>(std::lround(c.x + (scaleAt.x - c.x) * f)),
                                                static_cast<int>(std::lround(c.y + (scaleAt.y - c.y) * f)))));
    }
    drag(inwards);
    EXPECT_NEAR(semiA(), 0.8f * a0, 2.0f);
    EXPECT_NEAR(semiB(), 0.8f * b0, 1.0f);

    // The Rotate handle carried 30 degrees round the centre: the ellipse turns with it, its axis
    // shown and the other handles hidden while it turns.
    const TpManipPoint rotateAt = handles->at(TpEllipseTool::eRotate)->getPosition();
    const float reach = std::hypot(rotateAt.x - c.x, rotateAt.y - c.y);
    const float from = std::atan2(rotateAt.y - c.y, rotateAt.x - c.x);
    std::vector<QPoint> arc;
    for (int i = 0; i <= 10; ++i) {
        const float t = from + static_cast<float>(i) * 3.14159265f / 60.0f;
        arc.push_back(widgetAt(TpManipPoint(static_cast<int>(std::lround(c.x + reach * std::cos(t))),
                                            static_cast<int>(std::lround(c.y + reach * std::sin(t))))));
    }
    auto scaleHandleOpacity = [&] {
        ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, z = 0;
        float opacity = -1.0f;
        ilTile bounds;
        const unsigned id = static_cast<TpEllipseScaleManipulator*>(handles->at(TpEllipseTool::eScale))->overlayId();
        (void)canvas()->viewer()->getManipOverlayInformation(id, &image, x, y, bounds, opacity, z);
        return opacity;
    };
    bool axisWhileTurning = false;
    float scaleOpacityWhileTurning = -1.0f;
    drag(arc, [&] {
        axisWhileTurning = ellipse->axisImage() != nullptr;
        scaleOpacityWhileTurning = scaleHandleOpacity();
    });
    EXPECT_TRUE(axisWhileTurning);
    EXPECT_EQ(scaleOpacityWhileTurning, 0.0f);
    EXPECT_EQ(ellipse->axisImage(), nullptr);
    EXPECT_EQ(scaleHandleOpacity(), 1.0f);
    // Turned counter-clockwise on the y-up window: a rotation of minus 30 degrees.
    EXPECT_NEAR(ellipse->getRotate(), -30.0f, 1.0f);

    // A rough circle drawn round the centre, inside the ellipse at its ends and outside at its
    // sides, comes out on the turned ellipse.
    const float a = semiA(), b = semiB();
    const float radius = (a + b) * 0.5f / scale;
    const QPoint centre = widgetAt(TpManipPoint(static_cast<int>(c.x), static_cast<int>(c.y)));
    std::vector<QPoint> round;
    for (int i = 0; i <= 144; ++i) {
        const double t = i * 3.141592653589793 / 72.0;
        round.push_back(centre + QPoint(static_cast<int>(radius * std::cos(t)), static_cast<int>(radius * std::sin(t))));
    }
    drag(round);
    const std::vector<TpGuidePoint> painted = paintedWindowPixels();
    ASSERT_GT(painted.size(), 1000u);
    // Each painted pixel's distance from the ellipse, turned as the guide draws it.
    const float worst = farthestFrom(painted, sampledEllipse(c, a, b, -ellipse->getRotate() * 3.14159265f / 180.0f));
    // The engine smooths between the snapped samples (the ellipse's interpolation type); where
    // the curve turns fastest, at the ends of the long axis, a mouse's samples lie far enough
    // apart for the smoothed path to leave the ellipse by a few tenths of a pixel. The memory
    // controller's denser pen stays within radius + 1.
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.5f);
    const int difference = screenWorst("ellipse");
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);
    tools->toggleGuide(eToolEllipse);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
}

TEST_F(TpRulerWindowTest, XSymmetryFromTheMenuMirrorsTheStrokeWhileItIsDrawn)
{
    // The Image menu's "Symmetry X" item, triggered in the window's own menu bar.
    QMenuBar bar;
    TpQtSketchMenuDispatcher dispatcher(&bar, &menus);
    QAction* item = dispatcher.action("onToggleXSymmetry");
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto* symmetry = dynamic_cast<TpSymmetryTool*>(tools->getTool(eToolSymmetry));
    ASSERT_NE(symmetry, nullptr);
    ASSERT_TRUE(symmetry->isActive());
    EXPECT_TRUE(PaintCore.m_xSymmetry);
    EXPECT_FALSE(PaintCore.m_ySymmetry);
    ASSERT_EQ(symmetry->xAxis().size(), 2u);
    s_rulerWindowNow += 1.0;

    // The axis runs across the middle of the drawing, in the overlay and on the screen.
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, PaintManager::kCurrentSlot);
    float axisX = symmetry->xAxis()[0].x, axisY = symmetry->xAxis()[0].y;
    PaintCore.ScreenToLayerStackCoords(axisX, axisY, PaintManager::kCurrentSlot);
    EXPECT_NEAR(axisY, static_cast<float>(cy + ch / 2), 0.5f);
    const int axisRow = static_cast<int>(symmetry->xAxis()[0].y);
    const int axisMiddle = static_cast<int>((symmetry->xAxis()[0].x + symmetry->xAxis()[1].x) * 0.5f);
    const auto* axisPixels = static_cast<const std::uint32_t*>(symmetry->overlay()->getDataPtr());
    EXPECT_NE(axisPixels[static_cast<std::size_t>(axisRow) * static_cast<std::size_t>(symmetry->overlay()->getWidth()) +
                         static_cast<std::size_t>(axisMiddle)] >>
                  24,
              0u);
    const int withAxis = screenWorst("symmetry-axis");
    EXPECT_GE(withAxis, 0);
    EXPECT_LE(withAxis, 1);

    // A wavy stroke in the upper half; halfway the screen shows it and its mirror (dark pixels,
    // as many on either side), the axis faded.
    const QPoint axisWidget = widgetAt(TpManipPoint(axisMiddle, axisRow));
    std::vector<QPoint> wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back(QPoint(200 + 10 * i, axisWidget.y() - 150 + static_cast<int>(40.0 * std::sin(i * 0.5))));
    int darkAbove = 0, darkBelow = 0;
    float opacityMidway = -1.0f;
    drag(wave, [&] {
        ilTile bounds;
        int x = 0, y = 0, z = 0;
        (void)canvas()->viewer()->getManipOverlayInformation(symmetry->overlay(), x, y, bounds, opacityMidway, z);
        canvas()->redrawAll();
        for (int t = 0; t < 3; ++t)
            canvas()->timerUpdate();
        const QImage screen = canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        (void)screen.save(screenshotPath("symmetry-midway"));
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (const QRgb p = screen.pixel(x, y); qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100) {
                    if (y < axisWidget.y() - 20)
                        ++darkAbove;
                    else if (y > axisWidget.y() + 20)
                        ++darkBelow;
                }
    });
    EXPECT_FLOAT_EQ(opacityMidway, TpSymmetryTool::kDimmedOpacity);
    EXPECT_GT(darkAbove, 100) << "the stroke on screen while drawing";
    EXPECT_GT(darkBelow, 100) << "its mirror on screen while drawing";
    EXPECT_NEAR(darkAbove, darkBelow, darkAbove / 20 + 2);

    // The layer holds both halves, mirrored about the axis within a pixel.
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    ASSERT_NE(image, nullptr);
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    ASSERT_EQ(image->getTile3D(0, 0, 0, w, h, 1, pixels.data()), ilStatusOK);
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    } low, high;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) !=
                0) {
                Box& box = static_cast<float>(y) + 0.5f < axisY ? low : high;
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                ++box.count;
            }
    ASSERT_GT(low.count, 200);
    ASSERT_GT(high.count, 200);
    EXPECT_NEAR(low.count, high.count, low.count / 50 + 2);
    EXPECT_NEAR(low.x0, high.x0, 1);
    EXPECT_NEAR(low.x1, high.x1, 1);
    // Row y's mirror is row 2 * axis - 1 - y.
    EXPECT_NEAR(static_cast<float>(low.y0 + high.y1 + 1) * 0.5f, axisY, 1.0f);
    EXPECT_NEAR(static_cast<float>(low.y1 + high.y0 + 1) * 0.5f, axisY, 1.0f);
    // After the release the axis is back at full strength, and the screen shows what the engine has.
    const int afterStroke = screenWorst("symmetry-stroke");
    EXPECT_GE(afterStroke, 0);
    EXPECT_LE(afterStroke, 1);

    // The menu item again switches the symmetry and its axes off.
    item->trigger();
    EXPECT_FALSE(PaintCore.m_xSymmetry);
    EXPECT_FALSE(symmetry->isActive());
    EXPECT_EQ(canvas()->viewer()->manipOverlayCount(), 0);
}

TEST_F(TpRulerWindowTest, PlaceTheFrenchCurveThenDrawAlongItsEdge)
{
    // The stock pictures stand in for the handles; the curve is drawn as its outline alone.
    for (const char* name : {"french_curve_1.png", "french_curve_2.png", "french_curve_3.png"})
        pictures.missing.insert(name);
    tools->toggleGuide(eToolFrenchCurve);
    auto* curve = dynamic_cast<TpFrenchCurveTool*>(tools->getTool(eToolFrenchCurve));
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(TpSnapTool::activeTool(), curve);
    ASSERT_TRUE(curve->isActive());
    s_rulerWindowNow += 1.0;
    auto* handles = static_cast<TpGuideHandlesOf<IFrenchCurveManipulator>*>(curve->handles());
    auto towards = [](const TpManipPoint& c, const TpManipPoint& p, float f) {
        return TpManipPoint(static_cast<int>(std::lround(c.x + (p.x - c.x) * f)),
                            static_cast<int>(std::lround(c.y + (p.y - c.y) * f)));
    };

    // The Scale handle drawn in to 60 % of its distance: the curve 60 % as large.
    TpManipPoint c = curve->getCenter();
    const TpManipPoint scaleAt = handles->at(TpFrenchCurveTool::eScale)->getPosition();
    std::vector<QPoint> inwards;
    for (int i = 0; i <= 8; ++i)
        inwards.push_back(widgetAt(towards(c, scaleAt, 1.0f - 0.05f * static_cast<float>(i))));
    drag(inwards);
    EXPECT_NEAR(curve->definition().getScale(), 12.0f * 0.6f, 0.3f);

    // Moved 30 points right and 20 up by its middle handle.
    const float scale = canvas()->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier, TpPenEvent::eDeviceMouse).viewScale;
    const QPoint middle = widgetAt(handles->at(TpFrenchCurveTool::eMove)->getPosition());
    drag({middle, middle + QPoint(15, -10), middle + QPoint(30, -20)});
    EXPECT_NEAR(curve->getCenter().x - c.x, 30.0f * scale, 1.0f);
    EXPECT_NEAR(curve->getCenter().y - c.y, 20.0f * scale, 1.0f);
    c = curve->getCenter();

    // The Rotate handle carried a sixth of a right angle round the centre (counter-clockwise on
    // the y-up window): the curve turns with it.
    const TpManipPoint rotateAt = handles->at(TpFrenchCurveTool::eRotate)->getPosition();
    const float reach = std::hypot(static_cast<float>(rotateAt.x - c.x), static_cast<float>(rotateAt.y - c.y));
    const float from = std::atan2(static_cast<float>(rotateAt.y - c.y), static_cast<float>(rotateAt.x - c.x));
    std::vector<QPoint> arc;
    for (int i = 0; i <= 10; ++i) {
        const float t = from + static_cast<float>(i) * 0.026f;
        arc.push_back(widgetAt(TpManipPoint(static_cast<int>(std::lround(c.x + reach * std::cos(t))),
                                            static_cast<int>(std::lround(c.y + reach * std::sin(t))))));
    }
    drag(arc);
    EXPECT_NEAR(curve->definition().getRotate(), from + 0.26f, 0.03f);

    // A click on Switch shows the third curve; a click on Flip flips it.
    drag({widgetAt(handles->at(TpFrenchCurveTool::eSwitch)->getPosition())});
    EXPECT_EQ(curve->curveIndex(), 2);
    drag({widgetAt(handles->at(TpFrenchCurveTool::eFlip)->getPosition())});
    EXPECT_TRUE(curve->definition().mirrored());

    // A wavy stroke along a stretch of its edge inside the window comes out on the curve.
    TpGuidePoints outline;
    curve->definition().getDescriptionPoints(outline, 0.0f, false);
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    std::size_t start = 0, run = 0;
    for (std::size_t i = 0; i < outline.size() && run < 80; ++i) {
        const float x = outline[i].x + static_cast<float>(c.x), y = outline[i].y + static_cast<float>(c.y);
        const bool inside = x > 40.0f && y > 40.0f && x < static_cast<float>(w) - 40.0f && y < static_cast<float>(h) - 40.0f;
        run = inside ? run + 1 : 0;
        if (run == 1)
            start = i;
    }
    ASSERT_GE(run, 80u) << "a stretch of the curve lies in the window";
    std::vector<QPoint> along;
    for (std::size_t i = start; i < start + 80; i += 2) {
        const float wobble = 6.0f * std::sin(static_cast<float>(i) * 0.9f);
        along.push_back(widgetAt(TpManipPoint(static_cast<int>(outline[i].x + static_cast<float>(c.x)),
                                              static_cast<int>(outline[i].y + static_cast<float>(c.y) + wobble))));
    }
    bool fadedMidway = false;
    drag(along, [&] { fadedMidway = curve->isDimmed(); });
    EXPECT_TRUE(fadedMidway);
    EXPECT_FALSE(curve->isDimmed());
    const std::vector<TpGuidePoint> painted = paintedWindowPixels();
    ASSERT_GT(painted.size(), 100u);
    std::vector<TpGuidePoint> dense;
    ag_ob* spline = reinterpret_cast<ag_ob*>(curve->definition().getCurve());
    double domain[2] = {0, 0};
    ASSERT_EQ(ag_domain(spline, domain), 0);
    for (int i = 0; i < 8000; ++i) {
        double p[3] = {0, 0, 0};
        (void)ag_eval1_0(domain[0] + (domain[1] - domain[0]) * i / 8000.0, spline, p);
        dense.emplace_back(static_cast<float>(p[0]) + static_cast<float>(c.x), static_cast<float>(p[1]) + static_cast<float>(c.y));
    }
    EXPECT_LE(farthestFrom(painted, dense), (awBrushPreset::pencil2B.maxRadius + 1.0f) * scale);
    EXPECT_EQ(PaintCore.GetStrokeParameters()->guideCurve, nullptr);

    const int difference = screenWorst("frenchcurve");
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);

    // The command again switches it off and its overlays go.
    tools->toggleGuide(eToolFrenchCurve);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(canvas()->viewer()->manipOverlayCount(), 0);
}

// Each guide's close button, clicked as a person clicks it (the pointer over it first, which lights
// it): the guide goes and the window shows the drawing alone, with no mark where the button was.
TEST_F(TpRulerWindowTest, AGuidesCloseButtonLeavesNothingOnTheScreen)
{
    const struct {
        const char* name;
        int tool;
        std::function<TpManipPoint(TpSnapTool*)> closeAt;
    } guides[] = {
        {"ruler", eToolRuler,
         [](TpSnapTool* guide) {
             return static_cast<TpGuideHandlesOf<IRulerManipulator>*>(static_cast<TpRulerTool*>(guide)->handles())
                 ->at(TpRulerTool::eClose)
                 ->getPosition();
         }},
        {"ellipse", eToolEllipse,
         [](TpSnapTool* guide) {
             return static_cast<TpGuideHandlesOf<IEllipseManipulator>*>(static_cast<TpEllipseTool*>(guide)->handles())
                 ->at(TpEllipseTool::eClose)
                 ->getPosition();
         }},
        {"French curve", eToolFrenchCurve,
         [](TpSnapTool* guide) {
             return static_cast<TpGuideHandlesOf<IFrenchCurveManipulator>*>(
                        static_cast<TpFrenchCurveTool*>(guide)->handles())
                 ->at(TpFrenchCurveTool::eClose)
                 ->getPosition();
         }},
    };
    for (const auto& guide : guides) {
        SCOPED_TRACE(guide.name);
        tools->toggleGuide(guide.tool);
        TpSnapTool* shown = TpSnapTool::activeTool();
        ASSERT_NE(shown, nullptr);
        s_rulerWindowNow += 1.0;
        const QPoint close = widgetAt(guide.closeAt(shown));
        hover(close + QPoint(60, 60));
        hover(close);
        QTest::mousePress(canvas(), Qt::LeftButton, {}, close);
        s_rulerWindowNow += 0.1;
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, close);
        s_rulerWindowNow += 1.0;
        EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
        EXPECT_EQ(canvas()->viewer()->manipOverlayCount(), 0);
        // The pointer moves on, off the canvas, so that nothing it carries is left to see.
        hover(QPoint(20, 20));
        const int difference = screenWorst((std::string("closed-") + guide.name).c_str(), false);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 1);
    }
}
