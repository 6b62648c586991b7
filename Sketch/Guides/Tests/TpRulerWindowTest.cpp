// The ruler in the drawing window, tried as a new user would: the ruler command shows it; the
// pointer over an end lights its handle; dragging the end turns the ruler; a wavy stroke drawn
// across comes out along the ruler under a faded ruler, which comes back at the release; a quick
// second press on an end lays it level. The ellipse moved by its handle and a circle drawn round
// it lands on it; X symmetry from the menu shows its axis. The window's picture is compared with
// what the memory viewer paints over the same stack with the same overlays. Real window, real
// OpenGL, under Xvfb (label gl).

#include "CanvasQtFixture.h"
#include "GuideTestSupport.h"
#include "SketchWindowTestSupport.h"

#include "TpEllipseTool.h"
#include "TpGuideManipulators.h"
#include "TpRulerTool.h"
#include "TpSymmetryTool.h"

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
#include "awEventFactory.h"
#include "awTestDisplay.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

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
        TpSymmetryTool::sRegister();
        window = std::make_unique<TpQtSketchWindow>(&parent);
        window->resize(800, 600);
        ASSERT_TRUE(window->createWindow());
        tools = TpSketchToolManager::instance();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        canvas()->setFocus();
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
            if (EventCompressHelper* compressor = ruler()->compressor(); compressor && compressor->timer())
                loop.fire(*compressor->timer());
            if (i == path.size() / 2 && midway)
                midway();
        }
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, path.back());
        s_rulerWindowNow += 1.0;
    }
    // Pixels of the window's picture that differ from the memory viewer's, drawn with the same
    // overlays, by more than 2 in a channel (-1 when the memory viewer draws nothing).
    int screenDifference()
    {
        PaintCore.UpdateImagePlaneBits(true, true);
        canvas()->redrawAll();
        for (int t = 0; t < 3; ++t)
            canvas()->timerUpdate();
        const QImage screen = canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
        TpLSVBase* shown = canvas()->viewer();
        int over = 0;
        const int worst = canvasqt::differenceFromMemoryViewer(
            *canvas(), screen,
            [shown](TpLSVBase& memory) {
                ilSPMemoryImg* image = nullptr;
                int x = 0, y = 0, z = 0;
                float opacity = 0;
                ilTile bounds;
                for (int i = 0; shown->getManipOverlay(i, image, x, y, bounds, opacity, z); ++i)
                    memory.addManipOverlay(image, x, y, false, opacity, false);
            },
            2, &over);
        return worst < 0 ? -1 : over;
    }
    // The painted layer pixels' greatest distance from the line through window pixels a and b.
    float worstDistanceFrom(float ax, float ay, float bx, float by, int& painted)
    {
        PaintCore.ScreenToLayerStackCoords(ax, ay, PaintManager::kCurrentSlot);
        PaintCore.ScreenToLayerStackCoords(bx, by, PaintManager::kCurrentSlot);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        painted = 0;
        if (image == nullptr)
            return 1e9f;
        const int w = image->getWidth(), h = image->getHeight();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        if (image->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
            return 1e9f;
        const float dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
        float worst = 0.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >>
                     24) != 0) {
                    ++painted;
                    const float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
                    worst = std::max(worst, std::fabs(px * dy - py * dx) / length);
                }
        return worst;
    }

    // Every painted layer pixel, in window pixels (y up).
    std::vector<TpGuidePoint> paintedPixels()
    {
        std::vector<TpGuidePoint> out;
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr)
            return out;
        const int w = image->getWidth(), h = image->getHeight();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        if (image->getTile3D(0, 0, 0, w, h, 1, pixels.data()) != ilStatusOK)
            return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >>
                     24) != 0) {
                    float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    PaintCore.LayerStackToScreenCoords(px, py, PaintManager::kCurrentSlot);
                    out.emplace_back(px, py);
                }
        return out;
    }

    std::unique_ptr<RoutingTestApplication> application;
    Menus menus;
    ManualRunLoop loop;
    GuidePictures pictures;
    WindowController parent;
    std::unique_ptr<TpQtSketchWindow> window;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TpBrush> brush;
};

TEST_F(TpRulerWindowTest, DragTheEndsDrawAlongTheRulerAndLevelIt)
{
    // The ruler command: the ruler comes up in the middle with its handles.
    tools->toggleGuide(eToolRuler);
    ASSERT_NE(ruler(), nullptr);
    ASSERT_TRUE(ruler()->isActive());
    ASSERT_EQ(TpSnapTool::activeTool(), ruler());
    s_rulerWindowNow += 1.0;

    // Hovering an end lights its handle.
    const QPoint endB = widgetAt(handle(TpRulerTool::eRotateB)->getPosition());
    hover(endB);
    EXPECT_EQ(static_cast<TpRulerManipulator*>(handle(TpRulerTool::eRotateB))->state(), IRulerManipulator::eOver);
    hover(endB + QPoint(200, 0));
    EXPECT_EQ(static_cast<TpRulerManipulator*>(handle(TpRulerTool::eRotateB))->state(), IRulerManipulator::eDefault);

    // Dragging the end turns the ruler about A.
    const float slopeBefore = ruler()->slope();
    drag({endB, endB + QPoint(20, 30), endB + QPoint(40, 60)});
    EXPECT_NE(ruler()->slope(), slopeBefore);
    EXPECT_FALSE(ruler()->isDimmed());

    // A wavy stroke across the window comes out along the ruler, the ruler faded while drawing.
    const float ax = ruler()->ax(), ay = ruler()->ay(), bx = ruler()->bx(), by = ruler()->by();
    std::vector<QPoint> wave;
    for (int i = 0; i <= 40; ++i)
        wave.push_back(QPoint(150 + 12 * i, 420 + static_cast<int>(50.0 * std::sin(i * 0.5))));
    bool fadedMidway = false;
    drag(wave, [&] { fadedMidway = ruler()->isDimmed(); });
    EXPECT_TRUE(fadedMidway);
    EXPECT_FALSE(ruler()->isDimmed());
    int painted = 0;
    const float worst = worstDistanceFrom(ax, ay, bx, by, painted);
    EXPECT_GT(painted, 200);
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.0f);

    // The window shows the stroke under the ruler as the engine has them.
    const int differing = screenDifference();
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 8);

    // A quick second press on end A lays the ruler level or stands it up.
    const QPoint endA = widgetAt(handle(TpRulerTool::eRotateA)->getPosition());
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, endA);
    s_rulerWindowNow += 0.2;
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, endA);
    s_rulerWindowNow += 1.0;
    EXPECT_TRUE(ruler()->slope() == 0.0f || ruler()->slope() == kTpVerticalSlope) << ruler()->slope();

    // The ruler command again switches it off and its overlays go.
    tools->toggleGuide(eToolRuler);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(canvas()->viewer()->manipOverlayCount(), 0);
}

TEST_F(TpRulerWindowTest, MoveTheEllipseDrawRoundItAndShowTheSymmetryAxis)
{
    tools->toggleGuide(eToolEllipse);
    auto* ellipse = dynamic_cast<TpEllipseTool*>(tools->getTool(eToolEllipse));
    ASSERT_NE(ellipse, nullptr);
    ASSERT_EQ(TpSnapTool::activeTool(), ellipse);
    s_rulerWindowNow += 1.0;

    // Move it 40 points right by its middle handle.
    auto* handles = static_cast<TpGuideHandlesOf<IEllipseManipulator>*>(ellipse->handles());
    const float cx = ellipse->getCenter().x;
    const QPoint middle = widgetAt(handles->at(TpEllipseTool::eMove)->getPosition());
    drag({middle, middle + QPoint(20, 0), middle + QPoint(40, 0)});
    EXPECT_NEAR(ellipse->getCenter().x - cx, 40.0f * canvas()->penEvent(QPointF(0, 0), 1.0f, Qt::NoModifier,
                                                                         TpPenEvent::eDeviceMouse).viewScale, 1.0f);

    // A rough circle drawn round its centre comes out on the ellipse.
    const QPoint centre = widgetAt(TpManipPoint(static_cast<int>(ellipse->getCenter().x),
                                                static_cast<int>(ellipse->getCenter().y)));
    std::vector<QPoint> round;
    for (int i = 0; i <= 48; ++i) {
        const double a = i * 3.141592653589793 / 24.0;
        round.push_back(centre + QPoint(static_cast<int>(180 * std::cos(a)), static_cast<int>(120 * std::sin(a))));
    }
    drag(round);
    const std::vector<TpGuidePoint> painted = paintedPixels();
    ASSERT_GT(painted.size(), 300u);
    // Each painted pixel's distance from the ellipse (unturned here), against a dense sampling.
    const TpGuidePoint c = ellipse->getCenter();
    const float semiA = std::fabs(ellipse->definition().getPA()->x - c.x);
    const float semiB = std::fabs(ellipse->definition().getPB()->y - c.y);
    std::vector<TpGuidePoint> curve;
    for (int i = 0; i < 4000; ++i) {
        const double a = i * 2.0 * 3.141592653589793 / 4000.0;
        curve.emplace_back(c.x + semiA * static_cast<float>(std::cos(a)), c.y + semiB * static_cast<float>(std::sin(a)));
    }
    float worst = 0.0f;
    for (const TpGuidePoint& p : painted) {
        float nearest = 1e9f;
        for (const TpGuidePoint& q : curve)
            nearest = std::min(nearest, std::hypot(q.x - p.x, q.y - p.y));
        worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.5f);
    const int differing = screenDifference();
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 8);
    tools->toggleGuide(eToolEllipse);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);

    // X symmetry from the menu: the axis appears over the canvas, on screen as in the engine's
    // frame (the mirrored paint itself is the engine's, checked headless).
    menus.onToggleXSymmetry();
    auto* symmetry = dynamic_cast<TpSymmetryTool*>(tools->getTool(eToolSymmetry));
    ASSERT_NE(symmetry, nullptr);
    ASSERT_TRUE(symmetry->isActive());
    EXPECT_TRUE(PaintCore.m_xSymmetry);
    ASSERT_EQ(symmetry->xAxis().size(), 2u);
    const int axisRow = static_cast<int>(symmetry->xAxis()[0].y);
    // The axis spans the canvas, which may be narrower than the window: paint at its middle.
    const int axisMiddle = static_cast<int>((symmetry->xAxis()[0].x + symmetry->xAxis()[1].x) * 0.5f);
    const auto* axisPixels = static_cast<const std::uint32_t*>(symmetry->overlay()->getDataPtr());
    EXPECT_NE(axisPixels[static_cast<std::size_t>(axisRow) * static_cast<std::size_t>(symmetry->overlay()->getWidth()) +
                         static_cast<std::size_t>(axisMiddle)] >>
                  24,
              0u);
    EXPECT_TRUE(symmetry->isActive());
    const int withAxes = screenDifference();
    EXPECT_GE(withAxes, 0);
    EXPECT_LE(withAxes, 8);
    menus.onToggleXSymmetry();
    EXPECT_FALSE(symmetry->isActive());
}
