// The brush in the drawing window as a person paints with it: the mouse pressed and moved one
// step shows ink at the step's end, and each later step has ink at its own position when the
// window shows its next frame, before the pen moves on; after the pen goes up the window shows
// exactly the stroke the layer holds. The blank drawing is put on screen first; then the window's
// picture is taken as its own paint leaves it (the view's frame tick run by hand). The same again
// with the mouse moved through the X server and the screen read back from it, the program's own
// loop running (TpBrushXPointerTest), and a click's dot. Real window, real OpenGL, under Xvfb (gl).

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

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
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

// The mouse as a person moves it: presses, moves and releases made by the X server's test
// extension on a connection of the test's own, so each goes through the server and Qt's reading
// of it like the program's real input; and the screen as the server holds it.
class ServerMouse {
public:
    ServerMouse() : m_display(XOpenDisplay(nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        m_ok = m_display != nullptr && XTestQueryExtension(m_display, &event, &error, &major, &minor);
    }
    ~ServerMouse()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    ServerMouse(const ServerMouse&) = delete;
    ServerMouse& operator=(const ServerMouse&) = delete;

    bool ok() const { return m_ok; }
    void moveTo(QPoint global)
    {
        XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
        XSync(m_display, False);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    // The screen's pixels in the rectangle (root coordinates), opaque RGBA.
    QImage screen(QRect box)
    {
        QImage out(box.size(), QImage::Format_RGBA8888);
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), box.x(), box.y(),
                                  static_cast<unsigned>(box.width()), static_cast<unsigned>(box.height()), AllPlanes,
                                  ZPixmap);
        if (image == nullptr)
            return {};
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out.setPixel(x, y, qRgba(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), 255));
            }
        XDestroyImage(image);
        return out;
    }

private:
    Display* m_display = nullptr;
    bool m_ok = false;
};

// A brush and how much darker than the blank canvas its faintest ink under the mouse is sure to
// be: the pencil a new user starts with paints a mouse stroke's first samples faintly (their
// pressure ramps up).
struct InkBrush {
    const char* name;
    const awBrushPreset* preset;
    int threshold;
};
inline void PrintTo(const InkBrush& brush, std::ostream* out) { *out << brush.name; }

// The brush driven through the X server, the screen read back from it: nothing in the test runs
// the view's frame tick or hands a sample on; the program's own event loop turns while the test
// waits for the screen.
class TpBrushXPointerTest : public TpBrushWindowTest, public testing::WithParamInterface<InkBrush> {
protected:
    void afterShow() override
    {
        TpBrushWindowTest::afterShow();
        TpBrush::SetEffectiveBrushPreset(*GetParam().preset);
        ASSERT_TRUE(pointer.ok()) << "the X server has the test extension";
        settle(200);
    }
    QPoint global(QPoint at) { return canvas()->mapToGlobal(at); }
    QRect canvasOnScreen() { return QRect(global(QPoint(0, 0)), canvas()->size()); }
    // The canvas as the screen shows it.
    QImage onScreen() { return pointer.screen(canvasOnScreen()); }
    // The event loop turns for the time given, or until done answers true (checked every turn);
    // whether done did.
    static bool turnUntil(int milliseconds, const std::function<bool()>& done = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (done && done())
                return true;
            QTest::qSleep(1);
        }
        return false;
    }
    static void settle(int milliseconds) { (void)turnUntil(milliseconds); }
    // Whether the screen shows ink (darker than blank by more than threshold) within one pixel of
    // at, within the time given. Without the ink at the pen it never comes while the pointer is
    // still: the wait is long only so that a loaded machine does not fail it.
    bool inkShowsAt(QPoint at, const QImage& blank, int threshold, int milliseconds = 3000)
    {
        const QRect box(global(at) - QPoint(1, 1), QSize(3, 3));
        const QRect onBlank(at - QPoint(1, 1), QSize(3, 3));
        return turnUntil(milliseconds, [&] {
            const QImage now = pointer.screen(box);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    if (qGreen(blank.pixel(onBlank.topLeft() + QPoint(x, y))) - qGreen(now.pixel(x, y)) > threshold)
                        return true;
            return false;
        });
    }
    // The button pressed (released), and the loop turned until the stroke has begun (ended).
    void pressButton()
    {
        pointer.button(true);
        EXPECT_TRUE(turnUntil(3000, [] { return PaintCore.InBrushStroke(); })) << "the press began a stroke";
    }
    void releaseButton()
    {
        pointer.button(false);
        EXPECT_TRUE(turnUntil(3000, [] { return !PaintCore.InBrushStroke(); })) << "the release ended the stroke";
    }
    // Pixels of the screen's canvas that differ from the memory viewer's picture of the same
    // stack by more than 2 in a channel, once the screen is quiet (two reads 100 ms apart agree).
    int screenAgainstEngine()
    {
        QImage last = onScreen();
        for (int i = 0; i < 50; ++i) {
            settle(100);
            QImage now = onScreen();
            if (now == last)
                break;
            last = std::move(now);
        }
        int over = 0;
        return canvasqt::differenceFromMemoryViewer(*canvas(), onScreen(), {}, 2, &over) < 0 ? -1 : over;
    }
    // The layer's painted bounds (canvas pixels, y up).
    static QRect layerBounds()
    {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetLayerBounds(x, y, w, h, true, -2, PaintManager::kCurrentSlot, true);
        return QRect(x, y, w, h);
    }
    static int ink() { return GetParam().threshold; }

    ServerMouse pointer;
};

INSTANTIATE_TEST_SUITE_P(Brushes, TpBrushXPointerTest,
                         testing::Values(InkBrush{"SmallBrush", &awBrushPreset::brushSmall, 128},
                                         InkBrush{"Pencil2B", &awBrushPreset::pencil2B, 8}),
                         [](const testing::TestParamInfo<InkBrush>& info) { return std::string(info.param.name); });

TEST_P(TpBrushXPointerTest, APressAndOneStepShowInkAtTheStepsEndWithNoFurtherInput)
{
    const QPoint press(200, 200), step(240, 210);
    pointer.moveTo(global(press));
    settle(100);
    const QImage blank = onScreen();
    pressButton();
    pointer.moveTo(global(step));
    EXPECT_TRUE(inkShowsAt(step, blank, ink())) << "ink at the step's end, the pen held still";
    EXPECT_TRUE(PaintCore.InBrushStroke()) << "the ink is the stroke's, not the hover's preview";
    releaseButton();
}

// Each sample's own position has ink before the pointer moves again, with nothing but the
// program's own loop running; after the release the screen is the engine's picture of the stack.
TEST_P(TpBrushXPointerTest, InkReachesEachSampleBeforeTheNextAndTheScreenIsTheEnginesAfterTheRelease)
{
    const QPoint press(120, 300);
    pointer.moveTo(global(press));
    settle(100);
    const QImage blank = onScreen();
    pressButton();
    const std::vector<QPoint> samples = {{140, 296}, {170, 288}, {210, 270}, {230, 250}, {240, 236},
                                         {252, 240}, {290, 260}, {320, 290}, {330, 320}, {318, 340}};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        pointer.moveTo(global(samples[i]));
        EXPECT_TRUE(inkShowsAt(samples[i], blank, ink())) << "ink at the sample's own position";
    }
    releaseButton();
    EXPECT_EQ(screenAgainstEngine(), 0);
    EXPECT_GT(layerBounds().width(), 150) << "the stroke is on the layer";
}

// A press and a release with no move between leaves a dot where the pointer was, on the layer
// and on the screen as the engine draws it.
TEST_P(TpBrushXPointerTest, AClickLeavesADot)
{
    const QPoint at(300, 240);
    pointer.moveTo(global(at));
    settle(100);
    pressButton();
    releaseButton();
    // The pointer leaves the window, taking the hover's preview dab with it.
    pointer.moveTo(global(QPoint(canvas()->width() + 40, canvas()->height() + 40)));
    settle(100);
    const QRect dot = layerBounds();
    ASSERT_FALSE(dot.isEmpty()) << "the click painted";
    EXPECT_LE(dot.width(), 24);
    EXPECT_LE(dot.height(), 24);
    EXPECT_EQ(screenAgainstEngine(), 0);
    const QImage shown = onScreen();
    EXPECT_GT(255 - qGreen(shown.pixel(at)), ink()) << "the dot shows under where the pointer was";
}

// Strokes of the mouse from x = 100 to x = 340 in steps of 5, 24 and 60 pixels: each one's ink
// starts at the press and ends at the release, and goes no farther than the brush's reach past
// it; the ink shown at the last sample while the button is held is still there once it is
// released; and then the screen is the engine's picture of the stack.
TEST_P(TpBrushXPointerTest, AStrokesInkSpansPressToReleaseAndNeverRetractsAtTheRelease)
{
    const int reach = static_cast<int>(std::ceil(GetParam().preset->maxRadius));
    int row = 120;
    // The blank canvas without the hover's preview dab.
    const QPoint outside(canvas()->width() + 40, canvas()->height() + 40);
    pointer.moveTo(global(outside));
    settle(100);
    const QImage blank = onScreen();
    for (const int step : {5, 24, 60}) {
        SCOPED_TRACE("steps of " + std::to_string(step) + " pixels");
        const QPoint press(100, row), release(340, row);
        pointer.moveTo(global(press));
        settle(50);
        pressButton();
        for (int x = press.x() + step; x <= release.x(); x += step) {
            const QPoint at(x, row);
            pointer.moveTo(global(at));
            EXPECT_TRUE(inkShowsAt(at, blank, ink())) << "ink at the sample at x = " << x;
        }
        releaseButton();
        // The pointer leaves the window, taking the hover's preview dab with it.
        pointer.moveTo(global(outside));
        settle(100);
        EXPECT_TRUE(inkShowsAt(release, blank, ink(), 200)) << "the ink at the last sample stays after the release";
        EXPECT_TRUE(inkShowsAt(press, blank, ink(), 200)) << "the ink starts at the press";
        const QImage after = onScreen();
        for (int x = release.x() + reach + 2; x <= release.x() + reach + 30; ++x)
            EXPECT_LE(qGreen(blank.pixel(x, row)) - qGreen(after.pixel(x, row)), ink())
                << "no ink past the release at x = " << x;
        for (int x = press.x() - reach - 30; x <= press.x() - reach - 2; ++x)
            EXPECT_LE(qGreen(blank.pixel(x, row)) - qGreen(after.pixel(x, row)), ink())
                << "no ink before the press at x = " << x;
        row += 120;
    }
    EXPECT_EQ(screenAgainstEngine(), 0);
}
