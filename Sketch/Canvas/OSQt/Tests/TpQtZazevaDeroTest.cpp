// The Qt canvas view as a person uses it: tablet, mouse and wheel events sent to the real widget,
// the flush rule's frame requests, cursors and drops; and (label gl, under Xvfb) what the screen
// shows compared with the engine's frame buffer.

#include "CanvasQtFixture.h"

#include "TpQtCanvasPresenter.h"
#include "TpQtLayerStackView.h"
#include "TpQtTabletManager.h"
#include "TpTabletManager.h"

#include "FakeToolLink.h"

#include "BrushParameters.h"
#include "TpLSVBase.h"
#include "TpPanZoomScale.h"
#include "awTestDisplay.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"

#include <QApplication>
#include <QPointer>
#include <QFileInfo>
#include <QPrinter>
#include <QScreen>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {
const QPointingDevice* tabletPen(QPointingDevice::PointerType type = QPointingDevice::PointerType::Pen)
{
    static const QPointingDevice* s_pen =
        new QPointingDevice(QStringLiteral("test pen"), 7, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position |
                                                                   QInputDevice::Capability::Pressure,
                            1, 3);
    static const QPointingDevice* s_eraser =
        new QPointingDevice(QStringLiteral("test eraser"), 8, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position |
                                                                      QInputDevice::Capability::Pressure,
                            1, 3);
    return type == QPointingDevice::PointerType::Eraser ? s_eraser : s_pen;
}

void sendTablet(QWidget* widget, QEvent::Type type, QPointF at, double pressure, Qt::KeyboardModifiers modifiers = {},
                Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons buttons = Qt::NoButton,
                QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen)
{
    QTabletEvent event(type, tabletPen(pointer), at, widget->mapToGlobal(at), pressure, 0.0f, 0.0f, 0.0f, 0.0, 0.0f,
                       modifiers, button, buttons);
    QCoreApplication::sendEvent(widget, &event);
}

void tabletStroke(QWidget* widget, QPointF from, QPointF to, int moves, Qt::KeyboardModifiers modifiers = {},
                  double p0 = 0.3, double p1 = 0.8)
{
    sendTablet(widget, QEvent::TabletPress, from, p0, modifiers, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= moves; ++i) {
        const double t = static_cast<double>(i) / moves;
        sendTablet(widget, QEvent::TabletMove, from + (to - from) * t, p0 + (p1 - p0) * t, modifiers, Qt::NoButton,
                   Qt::LeftButton);
    }
    sendTablet(widget, QEvent::TabletRelease, to, p1, modifiers, Qt::LeftButton, Qt::NoButton);
}

void wheel(QWidget* widget, QPointF at, int angle)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

using TpQtZazevaDeroTest = CanvasQtFixture;

TEST_F(TpQtZazevaDeroTest, ATabletDragBecomesPenSamplesInViewUnitsYUp)
{
    makeCanvas(200, 100);
    tabletStroke(view.get(), QPointF(10, 20), QPointF(60, 30), 5, Qt::ShiftModifier | Qt::MetaModifier);
    ASSERT_EQ(kinds(), (std::vector<std::string>{"down", "drag", "drag", "drag", "drag", "drag", "up"}));
    const TpPenEvent& down = pens.front().event;
    EXPECT_EQ(down.device, TpPenEvent::eDeviceTablet);
    EXPECT_FLOAT_EQ(down.x, 10.0f);
    EXPECT_FLOAT_EQ(down.y, 80.0f) << "y = height - y";
    EXPECT_EQ(down.modifiers, 3u) << "Shift and Meta (the pen's Control)";
    EXPECT_NEAR(down.pressure, 0.3f, 1e-4f) << "raw / 65535 without a tablet manager";
    EXPECT_NEAR(pens.back().event.pressure, 0.8f, 1e-4f);

    for (Qt::KeyboardModifier alone : {Qt::ControlModifier, Qt::AltModifier}) {
        pens.clear();
        tabletStroke(view.get(), QPointF(10, 20), QPointF(12, 20), 1, alone);
        EXPECT_EQ(pens.front().event.modifiers, 0u) << alone;
    }
}

TEST_F(TpQtZazevaDeroTest, CullingIsOffDuringAStrokeAndOnAgainAtPenUp)
{
    makeCanvas(200, 100);
    controller->setCullingEnabled(false); // as the brush asks at the start of a stroke
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
    EXPECT_FALSE(controller->isCullingEnabled());
    tabletStroke(view.get(), QPointF(10, 10), QPointF(20, 20), 2);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressTabletEvents));
}

TEST_F(TpQtZazevaDeroTest, EveryTabletMoveWithTheTipDownIsOneDragAndHoveringMovesInAir)
{
    makeCanvas(200, 100);
    tabletStroke(view.get(), QPointF(10, 10), QPointF(110, 60), 100);
    int drags = 0;
    for (const auto& p : pens)
        drags += p.kind == "drag";
    EXPECT_EQ(drags, 100);

    pens.clear();
    sendTablet(view.get(), QEvent::TabletMove, QPointF(30, 40), 0.0);
    ASSERT_EQ(kinds(), (std::vector<std::string>{"air"}));
    EXPECT_EQ(pens[0].event.pressure, 1.0f);
    EXPECT_FALSE(view->isMouseDown());
}

TEST_F(TpQtZazevaDeroTest, TheEraserEndFlipsOnceAndTurningBackUnflipsOnce)
{
    TpQtTabletManager::startup();
    makeCanvas(200, 100);
    auto proximity = [this](QEvent::Type type, QPointingDevice::PointerType pointer) {
        QTabletEvent event(type, tabletPen(pointer), QPointF(), QPointF(), 0.0, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, {},
                           Qt::NoButton, Qt::NoButton);
        EXPECT_TRUE(TpQtTabletManager::handleEvent(event));
    };
    proximity(QEvent::TabletEnterProximity, QPointingDevice::PointerType::Eraser);
    proximity(QEvent::TabletEnterProximity, QPointingDevice::PointerType::Eraser);
    proximity(QEvent::TabletLeaveProximity, QPointingDevice::PointerType::Eraser);
    proximity(QEvent::TabletEnterProximity, QPointingDevice::PointerType::Pen);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"flip", "unflip"}));
    // A sample now goes through the filter once, and tells the tablet manager.
    sendTablet(view.get(), QEvent::TabletMove, QPointF(5, 5), 0.5);
    EXPECT_EQ(pens.back().event.device, TpPenEvent::eDeviceTablet);
    TpQtTabletManager::shutdown();
}

TEST_F(TpQtZazevaDeroTest, TheFirstPaintShowsAtOnceAndAtMostOneFrameFollowsEachTick)
{
    makeCanvas(200, 100);
    EXPECT_EQ(view->timer().interval(), 33);
    EXPECT_EQ(view->timer().timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(view->timer().isActive());
    EXPECT_TRUE(view->timer().isSingleShot() == false);

    EXPECT_EQ(view->frameRequests(), 1) << "the first paint (the controller taking the view's size) at once";
    const int before = view->frameRequests();
    // 100 paints over one second of ticks (30, on the test's clock).
    for (int paint = 0; paint < 100; ++paint) {
        view->damageRegion(ilTile(paint, 0, 0, 4, 4, 1), true);
        if (paint % 10 == 9)
            for (int t = 0; t < 3; ++t) {
                canvasqt::clockNow() += 1.0 / 30;
                view->timerUpdate();
            }
    }
    EXPECT_LE(view->frameRequests() - before, 31);
    EXPECT_GE(view->frameRequests() - before, 2);
}

TEST_F(TpQtZazevaDeroTest, PumpingDropsTheWindowsQueuedInputAndRunsEverythingElse)
{
    makeCanvas(200, 100);
    auto press = [this](QEvent::Type type, Qt::MouseButtons buttons) {
        return new QMouseEvent(type, QPointF(20, 30), view->mapToGlobal(QPointF(20, 30)), Qt::LeftButton, buttons,
                               Qt::NoModifier);
    };
    // A press and release queued for the canvas while a recording plays, and a queued call of
    // the program's own.
    QCoreApplication::postEvent(view.get(), press(QEvent::MouseButtonPress, Qt::LeftButton));
    QCoreApplication::postEvent(view.get(), press(QEvent::MouseButtonRelease, Qt::NoButton));
    bool ownCallRan = false;
    QTimer::singleShot(0, view.get(), [&ownCallRan] { ownCallRan = true; });
    controller->pumpMessages();
    EXPECT_TRUE(pens.empty()) << "queued input reached the canvas";
    EXPECT_TRUE(ownCallRan);
    EXPECT_FALSE(view->isMouseDown());

    // Outside a pump, queued input is the user's stroke as always.
    QCoreApplication::postEvent(view.get(), press(QEvent::MouseButtonPress, Qt::LeftButton));
    QCoreApplication::postEvent(view.get(), press(QEvent::MouseButtonRelease, Qt::NoButton));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(kinds(), (std::vector<std::string>{"down", "up"}));
}

TEST_F(TpQtZazevaDeroTest, WithoutQVX_FPSThereIsNoFrameRateOverlay)
{
    ::unsetenv("QVX_FPS");
    makeCanvas(200, 100);
    EXPECT_FALSE(view->showsFrameRate());
}

TEST_F(TpQtZazevaDeroTest, BecomingTheActiveWindowRefreshesTheBrushCursor)
{
    makeCanvas(200, 100);
    ScopedFakeToolLink tools;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(view.get(), &activate);
    EXPECT_EQ(tools.link.cursorRefreshes, std::vector<int>{eToolBrush});
    EXPECT_TRUE(view->hasMouseTracking());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(view.get(), &deactivate);
    EXPECT_EQ(tools.link.cursorRefreshes.size(), 1u);
}

TEST_F(TpQtZazevaDeroTest, OneWheelNotchZoomsAboutThePointer)
{
    makeCanvas(400, 300);
    const LayerStackTransform t0 = transform();
    wheel(view.get(), QPointF(100, 300 - 50), 120); // view pixel (100, 50), y up
    const LayerStackTransform t1 = transform();
    // One notch of a wheel mouse: the next zoom step, one a person sees.
    EXPECT_FLOAT_EQ(t1.scaleX, TpPanZoomScale::steppedScale(t0.scaleX, 1));
    EXPECT_GE(t1.scaleX / t0.scaleX, 1.2f);
    // The canvas point under the pointer stays within a pixel.
    float x = 100, y = 50;
    t0.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    t1.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 100.0f, 1.0f);
    EXPECT_NEAR(y, 50.0f, 1.0f);
    // Two notches at once take two steps; back down again to where it started.
    wheel(view.get(), QPointF(100, 250), 240);
    EXPECT_FLOAT_EQ(transform().scaleX, TpPanZoomScale::steppedScale(t0.scaleX, 3));
    wheel(view.get(), QPointF(100, 250), -360);
    EXPECT_FLOAT_EQ(transform().scaleX, TpPanZoomScale::steppedScale(TpPanZoomScale::steppedScale(t0.scaleX, 3), -3));

    // Finer deltas (a touchpad) keep the fine steps: 2 % per notch's worth.
    const float before = transform().scaleX;
    wheel(view.get(), QPointF(100, 250), 60); // half a notch waits for the other half
    EXPECT_EQ(transform().scaleX, before);
    for (int i = 0; i < 7; ++i)
        wheel(view.get(), QPointF(100, 250), 60);
    EXPECT_NEAR(transform().scaleX / before, std::pow(1.02f, 4.0f), 0.002f) << "four notches' worth";

    PaintCore.m_inBrushStroke = true;
    const float during = transform().scaleX;
    wheel(view.get(), QPointF(100, 250), 120);
    wheel(view.get(), QPointF(100, 250), 60);
    wheel(view.get(), QPointF(100, 250), 60);
    PaintCore.m_inBrushStroke = false;
    EXPECT_EQ(transform().scaleX, during);
}

TEST_F(TpQtZazevaDeroTest, CursorZeroWithoutTheBrushCursorIsEmpty)
{
    makeCanvas(100, 100);
    int hotX = 0, hotY = 0;
    EXPECT_EQ(TpQtZazevaDeroController::cursorImageName(0, true, hotX, hotY), QStringLiteral("brushCursor.png"));
    EXPECT_EQ(hotX, 9);
    EXPECT_EQ(TpQtZazevaDeroController::cursorImageName(16, true, hotX, hotY), QStringLiteral("warp_rotateCursor.png"));
    EXPECT_TRUE(TpQtZazevaDeroController::cursorImageName(9, true, hotX, hotY).isEmpty()) << "the arrow";
    int32_t* show = awTypedUserPreference<std::int32_t>::sCreate(L"Show Brush Cursor", 1);
    *show = 0;
    controller->setCurrentCursor(0);
    controller->setCursor();
    EXPECT_EQ(TpQtZazevaDeroController::cursorImageName(0, false, hotX, hotY), QStringLiteral("emptyCursor.png"));
    EXPECT_TRUE(controller->currentQCursor().shape() == Qt::BlankCursor ||
                controller->currentQCursor().shape() == Qt::BitmapCursor);
    *show = 1;
    controller->setCurrentCursor(9);
    controller->setCursor();
    EXPECT_EQ(controller->currentQCursor().shape(), Qt::ArrowCursor);
    controller->setCurrentCursor(40); // no such cursor: kept
    controller->setCursor();
    EXPECT_EQ(controller->currentQCursor().shape(), Qt::ArrowCursor);
}

TEST_F(TpQtZazevaDeroTest, ADropWithAnUnreadableFileIsRefusedWhole)
{
    makeCanvas(100, 100);
    using awString::IString;
    EXPECT_TRUE(controller->canDropFilenames({IString(L"/tmp/a.tif")}));
    EXPECT_FALSE(controller->canDropFilenames({IString(L"/tmp/a.tif"), IString(L"/tmp/notes.txt")}));
    EXPECT_TRUE(controller->canDropFilenames({}));
    EXPECT_FALSE(controller->onDropFilenames({IString(L"/tmp/a.tif")})) << "no window controller takes it";
}

TEST(TpQtZazevaDeroPrint, TheCanvasTakesTheWholePageWidthOrHeight)
{
    const struct {
        QSizeF page;
        QSize canvas;
        QRectF expected;
    } cases[] = {
        {{600, 800}, {640, 480}, {0, 0, 600, 450}},
        {{600, 800}, {300, 800}, {0, 0, 300, 800}},
        {{600, 800}, {0, 480}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canvas.width());
        EXPECT_EQ(TpQtZazevaDero::printRectForPage(c.page, c.canvas), c.expected);
    }
}

TEST_F(TpQtZazevaDeroTest, PrintsTheCanvasOnOnePage)
{
    makeCanvas(120, 80);
    awTest::TempFolder folder;
    const QString pdf = QString::fromStdString(folder.path() + "/canvas.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(view->printJobTitle(), QStringLiteral("Untitled"));
    ASSERT_TRUE(view->printTo(printer));
    EXPECT_GT(QFileInfo(pdf).size(), 500);
}

// --- On a real display (label gl)

class TpQtZazevaDeroGL : public CanvasQtFixture {
protected:
    // A 640 x 480 canvas with the pen's dabs set, shown on the screen: false when it was not exposed.
    bool showCanvasWithThePensDabs()
    {
        makeCanvas(640, 480);
        paintDabsWithThePen();
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    // The brush's part, as small as it gets: the pen samples the view sends lay engine dabs.
    void paintDabsWithThePen()
    {
        BrushParameters brush = *PaintCore.GetBrushParameters();
        brush.color[0] = 0.8f, brush.color[1] = 0.1f, brush.color[2] = 0.1f, brush.color[3] = 1.0f;
        brush.minRadius = 2.0f, brush.maxRadius = 6.0f;
        brush.minOpacity = brush.maxOpacity = 1.0f;
        PaintCore.SetBrushParameters(brush, true);
        auto dab = [](const TpPenEvent& e) {
            PaintCore.AddStrokePoint(e.x, e.y, 2.0f + 4.0f * e.pressure, 1.0f, 1.0f, 0.0f, false, false);
        };
        TpPenSignals& penSignals = TpToolLink::sPenSignals();
        penSignals.penDownSignal.connect(client, [dab](const TpPenEvent& e) {
            PaintCore.BeginBrushStroke();
            dab(e);
        });
        penSignals.penDragSignal.connect(client, dab);
        penSignals.penUpSignal.connect(client, [dab](const TpPenEvent& e) {
            dab(e);
            PaintCore.EndBrushStroke();
        });
    }
    // The view's frame as the last paint left it, rows from the bottom.
    QImage keptFrame()
    {
        view->makeCurrent();
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, view->defaultFramebufferObject());
        QImage frame(view->widthInPixel(), view->heightInPixel(), QImage::Format_RGBA8888);
        gl->glReadPixels(0, 0, frame.width(), frame.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
        view->doneCurrent();
        return frame;
    }
    // The rows (from the top) where the screen over the view differs from its kept frame; the
    // pictures are saved under /tmp when any does.
    int rowsOffTheKeptFrame(const char* name)
    {
        const QImage kept = keptFrame().mirrored().convertToFormat(QImage::Format_RGB32);
        const QImage shown = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != kept.size())
            return kept.height();
        int differing = 0;
        for (int y = 0; y < kept.height(); ++y)
            differing += std::memcmp(kept.constScanLine(y), shown.constScanLine(y), static_cast<std::size_t>(kept.width()) * 4) != 0;
        if (differing != 0) {
            kept.save(QStringLiteral("/tmp/vq-canvas-%1-kept.png").arg(QLatin1String(name)));
            shown.save(QStringLiteral("/tmp/vq-canvas-%1-screen.png").arg(QLatin1String(name)));
        }
        return differing;
    }
};

// A pen sample's ink reaches the screen within the sample's own event: its frame is drawn and
// swapped before the event returns, with no event processed and no tick of the view's timer run
// between (an update() would wait for the event loop). Qt composes a window at most once per
// refresh interval, so the samples come as a pen's do, each a refresh interval after the last.
TEST_F(TpQtZazevaDeroGL, EachPenSamplesFrameIsSwappedBeforeItsEventReturns)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(showCanvasWithThePensDabs());
    QCoreApplication::processEvents();
    const double refresh = view->screen() && view->screen()->refreshRate() > 1.0 ? view->screen()->refreshRate() : 60.0;
    const auto interval = std::chrono::microseconds(static_cast<long>(1e6 / refresh)) + std::chrono::milliseconds(2);
    int swapped = 0;
    view->frameSwapped.connect(client, [&swapped] { ++swapped; });
    struct Sample {
        QEvent::Type type;
        QPointF at;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
    } const samples[] = {
        {QEvent::TabletPress, {100, 100}, Qt::LeftButton, Qt::LeftButton},
        {QEvent::TabletMove, {124, 100}, Qt::NoButton, Qt::LeftButton},
        {QEvent::TabletMove, {150, 110}, Qt::NoButton, Qt::LeftButton},
        {QEvent::TabletMove, {151, 111}, Qt::NoButton, Qt::LeftButton},
        {QEvent::TabletMove, {200, 140}, Qt::NoButton, Qt::LeftButton},
        // Away from the last sample, so that its dab paints.
        {QEvent::TabletRelease, {230, 160}, Qt::LeftButton, Qt::NoButton},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE("sample at " + std::to_string(qRound(sample.at.x())) + ", " + std::to_string(qRound(sample.at.y())));
        std::this_thread::sleep_for(interval);
        const int before = swapped;
        sendTablet(view.get(), sample.type, sample.at, 0.5, {}, sample.button, sample.buttons);
        EXPECT_GT(swapped, before);
    }
    // A move in the air paints nothing: its frames wait for the event loop like any other.
    std::this_thread::sleep_for(interval);
    const int before = swapped;
    sendTablet(view.get(), QEvent::TabletMove, QPointF(260, 200), 0.0);
    EXPECT_EQ(swapped, before);
}

TEST_F(TpQtZazevaDeroGL, AStrokeOnScreenShowsTheEngineFrameBuffer)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(showCanvasWithThePensDabs());
    tabletStroke(view.get(), QPointF(100, 100), QPointF(500, 380), 60);
    PaintCore.UpdateImagePlaneBits(true, true);
    view->redrawAll();
    for (int t = 0; t < 3; ++t)
        view->timerUpdate();
    QImage screen = view->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(screen.width(), 640);
    ASSERT_EQ(screen.height(), 480);
    const char* shot = "/tmp/vq-canvas-stroke.png";
    screen.save(QString::fromLatin1(shot));
    // The memory viewer over the same stack draws what the screen must show.
    ASSERT_TRUE(view->viewerDrawsWithGL());
    const int worst = differenceFromMemoryViewer(screen);
    int inked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            inked += screen.constScanLine(y)[x * 4 + 1] < 128; // the red stroke has little green
    EXPECT_GT(pens.size(), 60u);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 1) << "screenshot: " << shot;
    EXPECT_GT(inked, 100) << "the stroke is on the screen: " << shot;
}

// A pen sample's frame drawn in parts over the kept frame shows exactly what a whole paint shows:
// the new dabs and every overlay that changed by any path, without a further word to the viewer
// (tools redraw an overlay's picture in place). An overlay that did not change is not drawn again.
TEST_F(TpQtZazevaDeroGL, APenSamplesFrameDrawnInPartsIsTheWholePaintsFrame)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    makeCanvas(640, 480);
    paintDabsWithThePen();
    auto solid = [](int side, std::uint32_t colour) {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        (void)image->fillTile3D(0, 0, 0, side, side, 1, &colour);
        return image;
    };
    // Premultiplied, red in the low byte. Screen pixels from the lower left, away from the ink.
    aw::Reference<ilSPMemoryImg> still = solid(24, 0xFF804000u), under = solid(40, 0xFF00C000u);
    aw::Reference<ilSPMemoryImg> changing = solid(30, 0xFFC00000u), other = solid(30, 0xFF0000C0u);
    const ilTile stillArea(560, 20, 0, 24, 24, 1);
    TpLSVBase* viewer = view->viewer();
    ASSERT_NE(viewer, nullptr);
    auto* glViewer = dynamic_cast<TpQtLayerStackView*>(viewer);
    ASSERT_NE(glViewer, nullptr);
    (void)viewer->addManipOverlay(still.get(), stillArea.x, stillArea.y, false, 1.0f, false);
    const unsigned underId = viewer->addManipOverlay(under.get(), 60, 30, false, 1.0f, false);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->viewerDrawsWithGL());
    const double refresh = view->screen() && view->screen()->refreshRate() > 1.0 ? view->screen()->refreshRate() : 60.0;
    const auto interval = std::chrono::microseconds(static_cast<long>(1e6 / refresh)) + std::chrono::milliseconds(2);

    // Each case: an overlay over another one changes before each sample but the first, by one
    // path only.
    unsigned id = 0;
    const std::uint32_t shades[] = {0xFF000000u, 0xFF202020u, 0xFF604020u};
    const struct {
        const char* name;
        std::function<void(int)> change;
    } cases[] = {
        {"unchanged", [](int) {}},
        {"moved", [&](int i) { (void)viewer->setManipOverlayOffset(id, 50 + 9 * i, 40, false); }},
        {"redrawn in place", [&](int i) { (void)changing->fillTile3D(0, 0, 0, 30, 30, 1, &shades[i]); }},
        {"opacity", [&](int i) { (void)viewer->setManipOverlayOpacity(id, 1.0f - 0.25f * static_cast<float>(i), false); }},
        {"hidden", [&](int) { (void)viewer->removeManipOverlay(id, false, false); }},
        {"picture replaced", [&](int) { (void)viewer->swapManipOverlayImages(id, other.get(), false); }},
        {"below the other", [&](int i) { (void)viewer->setManipOverlayZPosition(id, -100 - 10 * i, false); }},
        {"bounds", [&](int i) { (void)viewer->setManipOverlayOverrideBounds(id, ilTile(50, 40, 0, 30 - 6 * i, 30, 1), false); }},
        {"puck moved", [&](int i) { viewer->SetPuckPosition(70 + 7 * i, 50); }},
        {"puck hidden", [&](int) { viewer->SetPuckImg(nullptr); }},
        {"interface overlay moved", [&](int i) { viewer->setUIOverlay(changing.get(), 50 + 5 * i, 40 + i); }},
    };
    int stroke = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t red = 0xFFC00000u;
        (void)changing->fillTile3D(0, 0, 0, 30, 30, 1, &red);
        id = viewer->addManipOverlay(changing.get(), 50, 40, false, 1.0f, false);
        // Drawn under the view's own overlays: negative z.
        (void)viewer->setManipOverlayZPosition(underId, -100, false);
        (void)viewer->setManipOverlayZPosition(id, -50, false);
        viewer->SetPuckImg(other.get());
        // Over a corner of the changing overlay.
        viewer->SetPuckPosition(70, 50);
        const int partsBefore = viewer->partialPaintCount();
        for (int i = 0; i <= 2; ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            std::this_thread::sleep_for(interval);
            if (i > 0)
                c.change(i);
            const QPointF at(100 + 40 * i, 60 + 30 * stroke);
            if (i == 0)
                sendTablet(view.get(), QEvent::TabletPress, at, 0.5, {}, Qt::LeftButton, Qt::LeftButton);
            else
                sendTablet(view.get(), QEvent::TabletMove, at, 0.5, {}, Qt::NoButton, Qt::LeftButton);
            const std::vector<ilTile> parts = glViewer->lastFrameParts();
            const QImage kept = keptFrame();
            // A whole paint of the same scene: a grab's paint is not a pen sample's.
            (void)view->grabFramebuffer();
            const QImage whole = keptFrame();
            ASSERT_EQ(kept.size(), whole.size());
            int differing = 0;
            for (int y = 0; y < kept.height(); ++y)
                differing += std::memcmp(kept.constScanLine(y), whole.constScanLine(y), static_cast<std::size_t>(kept.width()) * 4) != 0;
            if (differing != 0) {
                kept.mirrored().save(QStringLiteral("/tmp/vq-canvas-parts.png"));
                whole.mirrored().save(QStringLiteral("/tmp/vq-canvas-whole.png"));
            }
            EXPECT_EQ(differing, 0) << "rows differ: /tmp/vq-canvas-parts.png against /tmp/vq-canvas-whole.png";
            if (i == 0)
                continue;
            ASSERT_FALSE(parts.empty()) << "drawn in parts";
            for (const ilTile& part : parts) {
                EXPECT_TRUE(ilTile(part, stillArea).empty()) << "the unchanged overlay was drawn again";
                if (std::string(c.name) == "unchanged") {
                    EXPECT_TRUE(ilTile(part, ilTile(40, 20, 0, 80, 60, 1)).empty()) << "only the ink's part";
                }
            }
        }
        sendTablet(view.get(), QEvent::TabletRelease, QPointF(260, 60 + 30 * stroke), 0.5, {}, Qt::LeftButton, Qt::NoButton);
        EXPECT_GE(viewer->partialPaintCount() - partsBefore, 3) << "the samples' frames were drawn in parts";
        (void)viewer->removeManipOverlay(id, false, false);
        viewer->setUIOverlay(nullptr, 0, 0);
        ++stroke;
    }
}

// On the software rasteriser the view's frames reach the screen through its native surface,
// which puts on screen only what each frame changed: after each pen sample's event, with no event
// processed, the screen over the view is its frame exactly (a part left out, misplaced or upside
// down shows); then the same after frames the event loop paints, and after the window was
// covered and uncovered.
TEST_F(TpQtZazevaDeroGL, TheScreenShowsTheViewsFrameAfterEachPenSampleThroughItsNativeSurface)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ASSERT_TRUE(showCanvasWithThePensDabs());
    const bool surfaced = QTest::qWaitFor([this] { return view->presenter() && view->presenter()->isExposed(); }, 5000);
    ASSERT_TRUE(surfaced) << "GLX on Mesa's software rasteriser copies sub-buffers: the view gets its native surface";
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOffTheKeptFrame("shown"), 0);
    TpLSVBase* viewer = view->viewer();
    ASSERT_NE(viewer, nullptr);
    const int partsBefore = viewer->partialPaintCount();
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const QPointF at(60 + 60 * i, 420 - 40 * i);
        const int presents = view->presenter()->presentCount();
        if (i == 0)
            sendTablet(view.get(), QEvent::TabletPress, at, 0.5, {}, Qt::LeftButton, Qt::LeftButton);
        else
            sendTablet(view.get(), QEvent::TabletMove, at, 0.3 + 0.08 * i, {}, Qt::NoButton, Qt::LeftButton);
        EXPECT_GT(view->presenter()->presentCount(), presents) << "the sample's frame was put on screen";
        EXPECT_EQ(rowsOffTheKeptFrame("sample"), 0);
    }
    sendTablet(view.get(), QEvent::TabletRelease, QPointF(600, 60), 0.5, {}, Qt::LeftButton, Qt::NoButton);
    EXPECT_GE(viewer->partialPaintCount() - partsBefore, 6) << "the samples' frames were drawn in parts";
    // Frames from the event loop: a whole redraw, through the view's own paint.
    view->redrawAll();
    for (int t = 0; t < 3; ++t)
        view->timerUpdate();
    QTest::qWait(50);
    EXPECT_EQ(rowsOffTheKeptFrame("redrawn"), 0);
    // Covered by another window and uncovered: the surface's expose shows the frame again.
    QWidget cover;
    cover.setAttribute(Qt::WA_OpaquePaintEvent);
    cover.setGeometry(view->geometry());
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    QTest::qWait(100);
    EXPECT_EQ(rowsOffTheKeptFrame("uncovered"), 0);
}

// The window that holds the view maps as a plain window: at its first expose the view has made
// no OpenGL context (the driver would load before the window could show) and Qt has not made the
// window an OpenGL one (it composes such a window through OpenGL and rebuilds it when an OpenGL
// widget joins later). Just after, the view's context and surface exist in the same window, and
// the screen shows the view's frame.
TEST_F(TpQtZazevaDeroGL, TheWindowMapsBeforeTheViewMakesItsOpenGLAndIsNotRebuilt)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    makeCanvas(320, 240);
    paintDabsWithThePen();
    view->winId(); // the window made, not shown
    QWindow* top = view->windowHandle();
    ASSERT_NE(top, nullptr);
    struct FirstExpose : QObject {
        TpQtZazevaDero* view = nullptr;
        bool seen = false, hadContext = false;
        QSurface::SurfaceType surface = QSurface::OpenGLSurface;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (!seen && event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
                seen = true;
                hadContext = view->context() != nullptr;
                surface = static_cast<QWindow*>(watched)->surfaceType();
            }
            return false;
        }
    } watch;
    watch.view = view.get();
    top->installEventFilter(&watch);
    const WId before = view->winId();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->presenter() && view->presenter()->isExposed(); }, 5000));
    top->removeEventFilter(&watch);
    ASSERT_TRUE(watch.seen);
    EXPECT_FALSE(watch.hadContext) << "the view made its OpenGL before the window was on screen";
    EXPECT_EQ(watch.surface, QSurface::RasterSurface) << "Qt composes the window through OpenGL";
    EXPECT_EQ(view->windowHandle(), top);
    EXPECT_EQ(view->winId(), before) << "the window was rebuilt";
    EXPECT_EQ(top->surfaceType(), QSurface::RasterSurface);
    EXPECT_NE(view->context(), nullptr);
    EXPECT_FALSE(view->openGLFailed());
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOffTheKeptFrame("first"), 0);
    // A pen stroke reaches the screen as in any view.
    sendTablet(view.get(), QEvent::TabletPress, QPointF(40, 40), 0.5, {}, Qt::LeftButton, Qt::LeftButton);
    sendTablet(view.get(), QEvent::TabletMove, QPointF(200, 160), 0.5, {}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(rowsOffTheKeptFrame("stroke"), 0);
    sendTablet(view.get(), QEvent::TabletRelease, QPointF(260, 200), 0.5, {}, Qt::LeftButton, Qt::NoButton);
}

// With VQ_CANVAS_SURFACE=whole, as on a display whose driver is not a software one, each frame is
// copied and swapped whole: after each pen sample, a resize and an uncover the screen is the
// view's frame.
TEST_F(TpQtZazevaDeroGL, WithTheWholeChoiceEveryFrameIsSwappedWholeAndShown)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    const awTest::ScopedEnv whole("VQ_CANVAS_SURFACE", "whole");
    ASSERT_TRUE(showCanvasWithThePensDabs());
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->presenter() && view->presenter()->isExposed(); }, 5000));
    EXPECT_FALSE(view->presenter()->putsParts());
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOffTheKeptFrame("whole-shown"), 0);
    for (int i = 0; i <= 4; ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const QPointF at(60 + 100 * i, 400 - 70 * i);
        const int presents = view->presenter()->presentCount();
        if (i == 0)
            sendTablet(view.get(), QEvent::TabletPress, at, 0.5, {}, Qt::LeftButton, Qt::LeftButton);
        else
            sendTablet(view.get(), QEvent::TabletMove, at, 0.5, {}, Qt::NoButton, Qt::LeftButton);
        EXPECT_GT(view->presenter()->presentCount(), presents) << "the sample's frame was put on screen";
        EXPECT_EQ(rowsOffTheKeptFrame("whole-sample"), 0);
    }
    sendTablet(view.get(), QEvent::TabletRelease, QPointF(560, 80), 0.5, {}, Qt::LeftButton, Qt::NoButton);
    view->resize(500, 400);
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->presenter()->size() == QSize(500, 400); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(view->widthInPixel(), 500);
    EXPECT_EQ(rowsOffTheKeptFrame("whole-resized"), 0);
}

TEST_F(TpQtZazevaDeroGL, WithQVX_FPSTheOverlayShowsTheFramesOfTheLastFullSecond)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("no X display");
    ::setenv("QVX_FPS", "", 1);
    makeCanvas(200, 100);
    ::unsetenv("QVX_FPS");
    ASSERT_TRUE(view->showsFrameRate());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    // A frame well after the frames of showing the window closes their second and starts one.
    const double start = canvasqt::clockNow() + 5.0;
    canvasqt::clockNow() = start;
    view->grabFramebuffer();
    const unsigned shownBefore = view->viewer()->lastFramesPerSecond();
    for (double at : {0.2, 0.5, 0.9}) {
        canvasqt::clockNow() = start + at;
        view->grabFramebuffer();
    }
    EXPECT_EQ(view->viewer()->lastFramesPerSecond(), shownBefore) << "nothing new within the second";
    canvasqt::clockNow() = start + 1.4;
    view->grabFramebuffer();
    ASSERT_NE(view->viewer()->fpsImage(), nullptr);
    EXPECT_EQ(view->viewer()->lastFramesPerSecond(), 3u);
    // The frame after a second without frames closes an empty second: the overlay keeps 3.
    canvasqt::clockNow() = start + 3.0;
    view->grabFramebuffer();
    EXPECT_EQ(view->viewer()->lastFramesPerSecond(), 3u);
}
