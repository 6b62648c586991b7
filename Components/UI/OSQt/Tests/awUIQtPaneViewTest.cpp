// Panels and their pane views on the offscreen platform: where a panel opens, what marking and
// resizing do to the picture, how the picture is drawn, where pointer input goes, and who owns a
// panel the platform closes.
#include "awTestScopedEnv.h"
#include "awUIImageUtil.h"
#include "awUIQtPanelTestSupport.h"
#include "awUIQtUtil.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>

#include <cstdlib>
#include <functional>

using namespace awUIQtTest;

namespace {

std::uint32_t pixelAt(awUI::Image* image, int x, int y)
{
    auto const* bytes = static_cast<std::uint8_t const*>(image->memImg()->getDataPtr());
    std::uint32_t v;
    std::memcpy(&v, bytes + (std::size_t(y) * image->width() + x) * 4, 4);
    return v;
}

QImage render(QWidget* view, QRect const& region)
{
    QImage out(view->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // The region lands at the target offset: keep it where it is in the view.
    view->render(&out, region.topLeft(), QRegion(region), QWidget::DrawWindowBackground);
    return out;
}

bool isGrey(QColor c)
{
    return c.alpha() > 100 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.red() > 100;
}

// The panels' scale as the environment forces it, for one scope.
struct ScopedHdFactor : awTest::ScopedEnv {
    explicit ScopedHdFactor(char const* value) : awTest::ScopedEnv("QVX_HD_FACTOR", value) {}
};

struct awUIQtPanel : ::testing::Test, PanelFixture {};

TEST_F(awUIQtPanel, OpensAtTheFlippedFrame)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 200, 300));
    ASSERT_NE(paneOf(panel), nullptr);
    const int h = awUIQtUtil::primaryScreenHeight();
    EXPECT_EQ(paneOf(panel)->geometry(), QRect(10, h - 400, 200, 300));
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        ASSERT_EQ(h, 1080) << "the test program's offscreen screen";
        EXPECT_EQ(paneOf(panel)->geometry(), QRect(10, 680, 200, 300));
    }
    EXPECT_TRUE(paneOf(panel)->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(paneOf(panel)->parentWidget(), &document) << "the document window is the panel's transient parent";
    ASSERT_NE(viewOf(panel)->image(), nullptr);
    EXPECT_EQ(viewOf(panel)->image()->width(), 200);
}

TEST_F(awUIQtPanel, HdFactorDoublesThePictureAndBadValuesFallBack)
{
    struct Case {
        char const* value;
        int width;
    } const cases[] = {{"2", 200}, {"x", 100}, {"-1", 100}};
    for (Case const& c : cases) {
        ScopedHdFactor hd(c.value);
        RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 50));
        ASSERT_NE(viewOf(panel)->image(), nullptr) << c.value;
        EXPECT_EQ(viewOf(panel)->image()->width(), c.width) << c.value;
    }
}

TEST_F(awUIQtPanel, MarkingUnderOnePointRedrawsEverything)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 200, 300));
    awUI::QtPaneView* view = viewOf(panel);
    view->updateItems();
    view->markUpdate(awUI::Rectangle(10, 10, 1, 1));
    view->markUpdate(awUI::Rectangle(20, 20, 5, 5));
    EXPECT_EQ(view->dirtyRects().size(), 2u);
    view->markUpdate(awUI::Rectangle(10, 10, 0.5, 40));
    EXPECT_TRUE(view->dirtyRects().empty());
    EXPECT_TRUE(view->updateNeeded());
    panel->updates.clear();
    view->updateItems();
    ASSERT_EQ(panel->updates.size(), 1u);
    EXPECT_TRUE(panel->updates[0].empty()) << "the whole view is repainted";
}

TEST_F(awUIQtPanel, AWholeUpdatePendingStaysWholeAndARemadePictureIsDrawnWhole)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 200, 300));
    awUI::QtPaneView* view = viewOf(panel);
    // A rectangle marked while the first (whole) update is pending: a button that changes its
    // look as the pane is first placed must not leave the rest of the picture blank.
    ASSERT_TRUE(view->updateNeeded());
    ASSERT_TRUE(view->dirtyRects().empty());
    view->markUpdate(awUI::Rectangle(20, 20, 5, 5));
    EXPECT_TRUE(view->dirtyRects().empty());
    panel->updates.clear();
    view->updateItems();
    ASSERT_EQ(panel->updates.size(), 1u);
    EXPECT_TRUE(panel->updates[0].empty()) << "the whole view is painted";

    // A picture remade for a new size starts blank: the next update draws all of it.
    ASSERT_FALSE(view->updateNeeded());
    view->updateFrame(QRectF(0, 0, 250, 300));
    EXPECT_TRUE(view->updateNeeded());
    view->markUpdate(awUI::Rectangle(20, 20, 5, 5));
    panel->updates.clear();
    view->updateItems();
    ASSERT_EQ(panel->updates.size(), 1u);
    EXPECT_TRUE(panel->updates[0].empty());
}

TEST_F(awUIQtPanel, DirtyRectanglesFillInPixelsAndReachTheLayoutInPoints)
{
    ScopedHdFactor hd("2");
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 100));
    awUI::QtPaneView* view = viewOf(panel);
    view->updateItems();
    awUI::Image* image = view->image();
    ASSERT_EQ(image->width(), 200);
    aw::Reference<awUI::Color> blue = awUI::Color::fromRGBA(0, 0, 255, 255);
    awUI::awUIImageUtil::fillColor(image, blue.get(), true);
    const std::uint32_t before = pixelAt(image, 0, 0);
    panel->updates.clear();
    view->markUpdate(awUI::Rectangle(10, 20, 30, 40));
    view->updateItems();
    ASSERT_EQ(panel->updates.size(), 1u);
    ASSERT_EQ(panel->updates[0].size(), 1u);
    EXPECT_EQ(panel->updates[0][0], awUI::Rectangle(10, 20, 30, 40));
    const std::uint32_t red = pixelAt(image, 20, 40);
    EXPECT_NE(red, before);
    struct Probe {
        int x, y;
        bool filled;
    } const probes[] = {{20, 40, true}, {79, 119, true}, {19, 40, false}, {80, 60, false}, {30, 39, false}, {30, 120, false}};
    for (Probe const& p : probes)
        EXPECT_EQ(pixelAt(image, p.x, p.y) == red, p.filled) << p.x << "," << p.y;
}

TEST_F(awUIQtPanel, PictureIsRemadeOnlyWhenItsPixelSizeChanges)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 50));
    awUI::QtPaneView* view = viewOf(panel);
    view->updateFrame(QRectF(0, 0, 100.4, 50));
    aw::Reference<awUI::Image> first(view->image());
    ASSERT_EQ(first->width(), 100);
    view->updateFrame(QRectF(0, 0, 100.6, 50));
    EXPECT_NE(view->image(), first.get());
    EXPECT_EQ(view->image()->width(), 101);
    view->updateFrame(QRectF(0, 0, 100.2, 50));
    aw::Reference<awUI::Image> second(view->image());
    EXPECT_EQ(second->width(), 100);
    view->updateFrame(QRectF(0, 0, 100.4, 50));
    EXPECT_EQ(view->image(), second.get()) << "the same pixel size keeps the picture";
}

TEST_F(awUIQtPanel, AWholeUpdateRoundsTheCornersAndOutlinesThePane)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    QWidget* view = viewOf(panel);
    const QImage whole = render(view, view->rect());
    EXPECT_EQ(whole.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner";
    EXPECT_EQ(whole.pixelColor(99, 79).alpha(), 0);
    EXPECT_TRUE(isGrey(whole.pixelColor(50, 0))) << whole.pixelColor(50, 0).name(QColor::HexArgb).toStdString();
    EXPECT_TRUE(isGrey(whole.pixelColor(0, 40)));
    EXPECT_EQ(whole.pixelColor(50, 40), QColor(200, 40, 30));

    viewOf(panel)->markUpdate(awUI::Rectangle(40, 30, 20, 20));
    const QImage middle = render(view, QRect(40, 30, 20, 20));
    EXPECT_EQ(middle.pixelColor(40, 30), QColor(200, 40, 30)) << "a plain fill to the rectangle's corner";
    EXPECT_EQ(middle.pixelColor(59, 49), QColor(200, 40, 30));
    EXPECT_EQ(middle.pixelColor(50, 0).alpha(), 0) << "no outline outside a middle rectangle";
}

TEST_F(awUIQtPanel, DragsAreDeferredUnlessThePanelIsModal)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    QWidget* view = viewOf(panel);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    auto enterLeave = [&] {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), view->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(view, &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
    };
    for (bool modal : {false, true}) {
        panel->setModal(modal);
        panel->calls.clear();
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        enterLeave();
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        enterLeave();
        send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
        QWheelEvent wheel(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        const std::string drag = modal ? "forward:drag" : "defer:drag";
        EXPECT_EQ(panel->calls, (std::vector<std::string>{"forward:initialPress", drag, "forward:finalRelease", "enter",
                                                          "leave", "wheel"}))
            << "modal " << modal;
    }
}

// A drag's moves are held until the next timer tick; a release before it (a quick pull of a slider,
// a busy machine) delivers the held move first, so the panel sees the drag reach the place where
// the button came up, not end a move short.
TEST_F(awUIQtPanel, AReleaseDeliversTheHeldMoveFirst)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    panel->deferForReal = true;
    QWidget* view = viewOf(panel);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, double y) {
        QMouseEvent e(type, QPointF(20, y), view->mapToGlobal(QPointF(20, y)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 10);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 30);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 60);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 60);
    ASSERT_EQ(panel->calls, (std::vector<std::string>{"forward:initialPress", "forward:drag", "forward:finalRelease"}));
    EXPECT_EQ(panel->heights[1], panel->heights[2]) << "the drag reached the release";
    EXPECT_NE(panel->heights[0], panel->heights[1]);
    // The tick that was due brings nothing more.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(panel->calls.size(), 3u);
}

// A drag whose release cannot come (a modal window opens over it, the window is blocked or made
// inactive, the view loses the pointer's grab or the focus, or is hidden) ends at once: the panel
// gets exactly one release, where the pointer last was, and the real release and moves after it
// reach nothing. An ordinary drag still gets its one release.
TEST_F(awUIQtPanel, ADragWhoseReleaseIsLostGetsOneReleaseWhereThePointerWas)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    panel->deferForReal = true;
    QWidget* view = viewOf(panel);
    QWidget* window = view->window();
    ASSERT_NE(window, view);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, double y) {
        QMouseEvent e(type, QPointF(20, y), view->mapToGlobal(QPointF(20, y)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    auto post = [](QWidget* to, QEvent::Type type) {
        QEvent e(type);
        QCoreApplication::sendEvent(to, &e);
    };
    const struct {
        const char* name;
        std::function<void()> lose; // null: the release comes
    } rows[] = {
        {"the release comes", nullptr},
        {"a modal window opens",
         [&] {
             QDialog dialog;
             dialog.setWindowModality(Qt::ApplicationModal);
             dialog.show();
             QCoreApplication::processEvents();
             dialog.hide();
         }},
        {"the window is blocked", [&] { post(window, QEvent::WindowBlocked); }},
        {"the window is made inactive", [&] { post(window, QEvent::WindowDeactivate); }},
        {"the grab is lost", [&] { post(view, QEvent::UngrabMouse); }},
        {"the focus leaves", [&] { post(view, QEvent::FocusOut); }},
        {"the view is hidden", [&] { post(view, QEvent::Hide); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel->calls.clear();
        panel->heights.clear();
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 10);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 40);
        if (row.lose) {
            row.lose();
            EXPECT_EQ(panel->calls.size(), 3u) << "released at once";
            send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 70);
        }
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 70);
        // A tick that was due brings nothing more.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(panel->calls, (std::vector<std::string>{"forward:initialPress", "forward:drag", "forward:finalRelease"}));
        if (row.lose)
            EXPECT_EQ(panel->heights[2], panel->heights[1]) << "released where the pointer last was";
        else
            EXPECT_NE(panel->heights[2], panel->heights[0]);
        if (!view->isVisible())
            window->show();
    }
}

TEST_F(awUIQtPanel, SettingThePresentFrameDoesNothing)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    awUI::QtPaneView* view = viewOf(panel);
    view->updateItems();
    ASSERT_FALSE(view->updateNeeded());
    implOf(panel)->setFrameImpl(awUI::Rectangle(10, 100, 100, 80));
    EXPECT_FALSE(view->updateNeeded()) << "no refresh for the present frame";
    aw::Reference<awUI::Image> before(view->image());
    implOf(panel)->setFrameImpl(awUI::Rectangle(10, 100, 101, 80));
    EXPECT_NE(view->image(), before.get());
    EXPECT_EQ(view->image()->width(), 101);
    EXPECT_EQ(paneOf(panel)->width(), 101);
}

// A pane moved by something other than itself (the window manager, a person's Alt-drag, a
// screen that went away) and then grown or shrunk by its own layout, as the layer pane does
// when its rows change: it keeps the top-left corner it was moved to.
TEST_F(awUIQtPanel, APaneMovedByTheToolkitKeepsThatPlaceWhenItChangesSize)
{
    const struct {
        const char* name;
        int grow;
    } rows[] = {{"grown", 60}, {"shrunk", -40}, {"same size", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 170, 300));
        awUI::QtPaneImpl* pane = paneOf(panel);
        ASSERT_NE(pane, nullptr);
        const QPoint movedTo(pane->x() + 333, pane->y() + 77);
        pane->move(movedTo);
        ASSERT_TRUE(spinUntil([&] { return pane->pos() == movedTo; }));
        // The pane's own change of size, from the frame it keeps: its bottom moves, its top stays.
        const awUI::Rectangle kept = panel->getFrame();
        panel->setFrame(awUI::Rectangle(kept.x(), kept.y() - row.grow, kept.width(), kept.height() + row.grow));
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->geometry(), QRect(movedTo, QSize(170, 300 + row.grow)));
        EXPECT_EQ(awUIQtUtil::toQtScreenRect(panel->getFrame()), pane->geometry());
    }
}

// A move the window manager makes is a move done, as a drag's is: the panel hears of it once,
// at the frame it was moved to, so that its docking follows and its place is kept.
TEST_F(awUIQtPanel, AMoveByTheToolkitIsAMoveDone)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 170, 300));
    awUI::QtPaneImpl* pane = paneOf(panel);
    ASSERT_NE(pane, nullptr);
    QCoreApplication::processEvents();
    panel->framesDone.clear();
    const QPoint movedTo(pane->x() + 333, pane->y() + 77);
    pane->move(movedTo);
    ASSERT_TRUE(spinUntil([&] { return pane->pos() == movedTo; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->framesDone.size(), 1u);
    EXPECT_EQ(awUIQtUtil::toQtScreenRect(panel->framesDone[0]), QRect(movedTo, QSize(170, 300)));
    EXPECT_EQ(awUIQtUtil::toQtScreenRect(panel->getFrame()), pane->geometry());
}

// A late report of an earlier geometry (another place and another size, as the window manager
// answers a request the pane made before it was carried along) is no move: the window goes back
// to the pane's frame, which stays where the program put it.
TEST_F(awUIQtPanel, ALateReportOfAnEarlierGeometryLeavesThePaneWhereItIs)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 170, 300));
    awUI::QtPaneImpl* pane = paneOf(panel);
    ASSERT_NE(pane, nullptr);
    QCoreApplication::processEvents();
    const QRect held = awUIQtUtil::toQtScreenRect(panel->getFrame());
    panel->framesDone.clear();
    pane->setGeometry(QRect(held.topLeft() - QPoint(0, 19), held.size() - QSize(40, 0)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->framesDone.empty());
    EXPECT_EQ(awUIQtUtil::toQtScreenRect(panel->getFrame()), held);
    EXPECT_TRUE(spinUntil([&] { return pane->geometry() == held; })) << "the window shows the pane's frame";
}

// The pane's own moves leave its frame exactly as it set it.
TEST_F(awUIQtPanel, APanesOwnMoveLeavesItsFrameAsSet)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 170, 300));
    const awUI::Rectangle wanted(250.5, 140.25, 170, 300);
    panel->setFrame(wanted);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->getFrame(), wanted);
}

TEST_F(awUIQtPanel, APanelClosedByThePlatformGoesOnce)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    QPointer<awUI::QtPaneImpl> pane(paneOf(panel));
    ASSERT_TRUE(pane->close());
    ASSERT_TRUE(spinUntil([&] { return pane.isNull(); }));
    EXPECT_EQ(panel->getToolkitImpl(), nullptr) << "the panel hears that its implementation went";
    spinUntil([] { return false; }, 5);
}

TEST_F(awUIQtPanel, TipsComeFromTheItemsUnderThePointer)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    panel->rootLayout()->setTip(awString::IString(L"Whole pane"));
    implOf(panel)->refreshTipImpl();
    EXPECT_EQ(paneOf(panel)->tipAt(5, 5), QString("Whole pane"));
    EXPECT_TRUE(paneOf(panel)->tipAt(150, 5).isEmpty());
    // The pointer resting over the pane asks for its tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), paneOf(panel)->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(paneOf(panel), &help);
    EXPECT_EQ(QToolTip::text(), QString("Whole pane"));
    QToolTip::hideText();
}

// Where two items overlap, the tip is that of the item a click there reaches (the pane's hit rule
// takes the first item holding the point); a hidden item names nothing.
TEST_F(awUIQtPanel, TheTipIsThatOfTheItemAClickWouldReach)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    awUI::WindowLayout* root = panel->rootLayout();
    root->setTip(awString::IString(L"Whole pane"));
    auto* first = new awUI::WindowLayoutItem("first");
    root->addItem(first)->setSize(60, 40)->setPos(0, 0);
    first->setTip(awString::IString(L"First"));
    auto* second = new awUI::WindowLayoutItem("second");
    root->addItem(second)->setSize(60, 40)->setPos(40, 0);
    second->setTip(awString::IString(L"Second"));
    auto* hidden = new awUI::WindowLayoutItem("hidden");
    root->addItem(hidden)->setSize(100, 20)->setPos(0, 50);
    hidden->setTip(awString::IString(L"Hidden"));
    hidden->setVisible(false);
    implOf(panel)->refreshTipImpl();
    const struct {
        double x, y;
        const char* tip;
    } cases[] = {{10, 10, "First"}, {50, 10, "First"}, {90, 10, "Second"}, {50, 60, "Whole pane"}, {50, 45, "Whole pane"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(paneOf(panel)->tipAt(c.x, c.y).toStdString(), c.tip);
    }
    EXPECT_EQ(panel->hit(awLinear::Point2(50, 10)), first);
}

TEST_F(awUIQtPanel, AHiddenFollowerLeavesTheDocumentWindowUntilRaised)
{
    RecordingPanel* panel = makePanel(awUI::Rectangle(10, 100, 100, 80));
    qtMain()->followMoving(paneOf(panel), true, true);
    ASSERT_TRUE(qtMain()->isAttached(paneOf(panel)));
    panel->hideWindow();
    EXPECT_FALSE(qtMain()->isAttached(paneOf(panel)));
    EXPECT_TRUE(qtMain()->isFollowing(paneOf(panel))) << "the choice is kept";
    panel->raiseWindow();
    EXPECT_TRUE(qtMain()->isAttached(paneOf(panel)));

    // Attached without recording: a reactivation leaves it alone.
    RecordingPanel* other = makePanel(awUI::Rectangle(200, 100, 100, 80));
    qtMain()->followMoving(paneOf(other), true, false);
    EXPECT_TRUE(qtMain()->isAttached(paneOf(other)));
    EXPECT_FALSE(qtMain()->hasFollowerEntry(paneOf(other)));
}

TEST_F(awUIQtPanel, WithoutADocumentWindowNothingIsMade)
{
    awUI::QtFactory::getInstance()->destroyQtFakeMainWindow();
    aw::Reference<RecordingPanel> loose(new RecordingPanel);
    loose->realizeWindow();
    auto* impl = dynamic_cast<awUI::QtPanelWindow*>(loose->getToolkitImpl());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->pane(), nullptr);
    impl->raiseImpl();
    impl->setFrameImpl(awUI::Rectangle(0, 0, 10, 10));
    delete impl;
}

TEST_F(awUIQtPanel, DeactivationAndMinimisingHideTheVisiblePanels)
{
    RecordingPanel* shown = makePanel(awUI::Rectangle(10, 100, 100, 80));
    RecordingPanel* hidden = makePanel(awUI::Rectangle(200, 100, 100, 80));
    hidden->hideWindow();
    qtMain()->followMoving(paneOf(shown), true, true);
    qtMain()->followMoving(paneOf(hidden), true, true);
    ASSERT_TRUE(qtMain()->isAttached(paneOf(shown)));

    qtMain()->onApplicationActive(false);
    EXPECT_FALSE(paneOf(shown)->isVisible());
    EXPECT_FALSE(qtMain()->isAttached(paneOf(shown)));
    qtMain()->onApplicationActive(true);
    EXPECT_TRUE(paneOf(shown)->isVisible());
    EXPECT_FALSE(paneOf(hidden)->isVisible()) << "only the panels that were visible come back";
    EXPECT_TRUE(qtMain()->isAttached(paneOf(shown)));

    qtMain()->onMinimized(true);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(paneOf(shown)->isVisible());
    qtMain()->onMinimized(false);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(paneOf(shown)->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

} // namespace

namespace {

TEST_F(awUIQtPanel, ClosingAPanelTakesItsWidgetAlong)
{
    aw::Reference<RecordingPanel> panel(new RecordingPanel);
    panel->setParent(main.get());
    panel->setFrame(awUI::Rectangle(10, 100, 100, 80));
    panel->realizeWindow();
    QPointer<awUI::QtPaneImpl> pane(paneOf(panel.get()));
    ASSERT_FALSE(pane.isNull());
    panel->closeWindow();
    EXPECT_TRUE(pane.isNull());
    EXPECT_EQ(panel->getToolkitImpl(), nullptr);
    panel = nullptr;
    spinUntil([] { return false; }, 5);
}

} // namespace
