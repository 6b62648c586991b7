// The drawing window as a person uses it: keys typed on the canvas through the application's
// event router (with a Ctrl+Z menu item in the window), held hotkeys, Option alone, the window's
// scroll bars, full screen and close box, and the wheel through the window controller.

#include "SketchWindowTestSupport.h"
#include "ActionTestSupport.h"
#include "TpQtEventRouter.h"
#include "TpQtHotkeyHandler.h"
#include "TpQtSketchWindow.h"
#include "TpQtZazevaDero.h"

#include "../../../Canvas/Tests/ManualRunLoop.h"
#include "../../../Tools/Framework/Tests/HotkeyTestTools.h"

#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpPanelLink.h"
#include "TpSketchMenuManager.h"
#include "TpSketchWindowController.h"

#include "PaintManager.h"
#include "awActionFactory.h"
#include "awRTBSignalClient.h"
#include "awTestDisplay.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sketchwindowtest {
// Undo and redo as the menus issue them: the actions are only logged.
awAction* logUndo(awDictionary*, const aw::vector<awActionEvent*>&)
{
    // The log entry is the whole effect: no action object is handed back, so the tests judge an
    // undo by the log alone.
    log().push_back("undo");
    return nullptr;
}
awAction* logRedo(awDictionary*, const aw::vector<awActionEvent*>&)
{
    log().push_back("redo");
    return nullptr;
}

// The floating editors: shown or hidden, each change logged.
class Editors final : public TpPanelLink {
public:
    bool isVisible(Panel panel) override { return visible[panel]; }
    // The number in the log is the panel's enum value, which is why the minimising test builds its
    // expected lines with std::to_string.
    void show(Panel panel) override { visible[panel] = true, log().push_back("show " + std::to_string(panel)); }
    void hide(Panel panel) override { visible[panel] = false, log().push_back("hide " + std::to_string(panel)); }
    void persistVisible(Panel) override {}
    bool isLagoonNub() override { return false; }
    void setLagoonNub(bool) override {}
    void updateUndoConnection() override {}
    void refreshLayerPanel() override {}
    void setUpdatesBlocked(bool, bool) override {}
    void onActiveLayerChanged(int) override {}
    void setText(LayerTextObj*) override {}
    bool visible[ePanelCount] = {};
};

} // namespace sketchwindowtest
using namespace sketchwindowtest;

// Builds a shown, active drawing window with its hotkey handler and tools, and routes everything
// of interest into the shared log(). Tests send keys and clicks to the canvas and then compare the
// log, or ask tools, hotkeys and window for their state.
class TpQtSketchWindowTest : public testing::Test {
protected:
    // A member rather than a local of SetUp, so it outlives both the test body and TearDown.
    actiontest::ScopedActionRegistrations standIns;
    void SetUp() override
    {
        // A window with an OpenGL canvas needs a real display (label gl, under xvfb-run).
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        // Decided before the application is made: a skipped test leaves application null, and
        // TearDown goes by that.
        if (!platform || std::strcmp(platform, "xcb") != 0 || !std::getenv("DISPLAY"))
            VQ_SKIP_WITHOUT_DISPLAY("the drawing window needs an X display");
        // Qt needs the application object before any widget exists, so it comes ahead of the
        // window.
        application = std::make_unique<RoutingTestApplication>();
        log().clear();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        standIns.add("Undo", &logUndo);
        standIns.add("Redo", &logRedo);
        hotkeytools::registerHotkeyTools();

        // The window gets parent as its controller; the close box and wheel tests work through
        // that same object.
        window = std::make_unique<TpQtSketchWindow>(&parent);
        window->resize(640, 480);
        ASSERT_TRUE(window->createWindow());
        tools = TpSketchToolManager::instance();
        // The handler shares menus with the fixture, so a test can change what it sees by setting
        // menus.canUndo.
        hotkeys = std::make_unique<TpQtHotkeyHandler>(&menus, tools);
        // This item claims the same Ctrl+Z as the canvas hotkey. Were the menu to take the key,
        // the log would read "menu undo" in place of "undo", and the comparison would fail.
        undoItem = window->menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Undo"));
        undoItem->setShortcut(QKeySequence::Undo);
        QObject::connect(undoItem, &QAction::triggered, [] { log().push_back("menu undo"); });
        // Each pen press that reaches the tools adds "stroke", so an empty log after a click shows
        // that no press got through.
        TpToolLink::sPenSignals().penDownSignal.connect(client, [](const TpPenEvent&) { log().push_back("stroke"); });
        // Made active for Qt without asking the X server for the focus: tests run side by side on
        // one Xvfb without a window manager, and a focus request would take it from the others.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        // The canvas takes the focus last, after the window is exposed and active, so that key
        // handling starts from the state of a person drawing.
        canvas()->setFocus();
    }
    void TearDown() override
    {
        // Google Test calls TearDown even when SetUp skipped; without an application there is no
        // window to ask below.
        if (!application)
            return;
        // The handler was given the tool manager's pointer, so it goes before the manager is
        // destroyed.
        hotkeys.reset();
        TpHotkeyLink::sInstall(nullptr);
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        // Read while the window still lives; the layer stack itself is deleted after the window is
        // gone.
        const int handle = window->zazevaDero()->layerStackHandle();
        awTest::keepOpenGLDriversLoaded();
        window.reset();
        if (handle >= 0) {
            // Undo is suspended around the deletion, and the earlier setting is put back
            // afterwards instead of being assumed to be off.
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(handle);
            PaintCore.SuspendUndo(suspended);
        }
        // Timers and their table are shared by the whole process, so they are emptied here before
        // the next test makes its own window.
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
    }
    TpQtZazevaDero* canvas() { return window->zazevaDero(); }
    // A key as the keyboard sends it; repeats as held keys send them.
    void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        // sendEvent delivers at once and passes through the application's notify, so the log is
        // complete when this returns and no event loop has to turn.
        QCoreApplication::sendEvent(canvas(), &event);
    }
    void release(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(canvas(), &event);
    }

    // Members are destroyed in reverse order, so the application, declared ahead of the window,
    // outlives it even if TearDown did not reset the window.
    std::unique_ptr<RoutingTestApplication> application;
    // Timers are fired by hand through this loop, so tests don't wait for real time to pass.
    ManualRunLoop loop;
    WindowController parent;
    Menus menus;
    std::unique_ptr<TpQtSketchWindow> window;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TpQtHotkeyHandler> hotkeys;
    QAction* undoItem = nullptr;
    awRTB::SignalClient client;
};

TEST_F(TpQtSketchWindowTest, CtrlZUndoesThroughTheCanvasNotTheMenu)
{
    // Each row gives a key, whether the menus report something to undo, and the exact log
    // afterwards. An empty list means that neither the hotkey nor the menu item acted.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool canUndo;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true, {"undo"}},
        {"Ctrl+Z, nothing to undo", Qt::Key_Z, Qt::ControlModifier, false, {}},
        {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true, {"redo"}},
        {"Ctrl+Y, as the redo buttons say", Qt::Key_Y, Qt::ControlModifier, true, {"redo"}},
        {"z", Qt::Key_Z, Qt::NoModifier, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        // Set before the click, because the handler's answer depends on it: with false, Ctrl+Z
        // leaves the log empty and does not fall through to the menu item.
        menus.canUndo = c.canUndo;
        QTest::keyClick(canvas(), c.key, c.modifiers);
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(TpQtSketchWindowTest, HeldKeysRepeatOnlyWhereTheyShould)
{
    press(Qt::Key_BracketLeft, {}, QStringLiteral("["));
    // One press and 19 repeats make 20 key events for the bracket, and each of them must act.
    for (int i = 0; i < 19; ++i)
        press(Qt::Key_BracketLeft, {}, QStringLiteral("["), true);
    release(Qt::Key_BracketLeft, {}, QStringLiteral("["));
    press(Qt::Key_E, {}, QStringLiteral("e"));
    for (int i = 0; i < 9; ++i)
        press(Qt::Key_E, {}, QStringLiteral("e"), true);
    release(Qt::Key_E, {}, QStringLiteral("e"));
    // The bracket gives 20 entries of "smaller", one per event, while the ten events of e give a
    // single "cmd 605": its nine repeats are swallowed.
    std::vector<std::string> expected(20, "smaller");
    expected.push_back("cmd 605");
    EXPECT_EQ(log(), expected);
}

TEST_F(TpQtSketchWindowTest, AltAloneFor20MsIsTheEyedropperAndAKeyCancelsIt)
{
    TpHotkeyKeyMap& keys = window->canvasController()->keyMap();
    press(Qt::Key_Alt, Qt::AltModifier);
    // fire() returning true shows that the timer was pending; the tool changes when it fires,
    // without a real wait of 20 ms.
    ASSERT_TRUE(loop.fire(keys.altTimer()));
    EXPECT_EQ(tools->momentaryToolId(), eToolEyedropper);
    release(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(tools->momentaryToolId(), -1) << "released: the eyedropper ends";

    press(Qt::Key_Alt, Qt::AltModifier);
    press(Qt::Key_BracketRight, Qt::AltModifier, QStringLiteral("]"));
    // The second key has already cancelled the timer, so there is nothing left to fire and no
    // momentary tool starts.
    EXPECT_FALSE(loop.fire(keys.altTimer()));
    EXPECT_EQ(tools->momentaryToolId(), -1);
}

// n's simulated pen is a press like the pen's: Ctrl+Z during it lets it go first (its stroke a
// step of its own), ends n's hold, and undoes; n's release then only lifts the simulated pen.
TEST_F(TpQtSketchWindowTest, CtrlZWhileNIsHeldEndsItsPressThenUndoes)
{
    press(Qt::Key_N, {}, QStringLiteral("n"));
    EXPECT_TRUE(tools->isFakePenDown()) << "n: the simulated pen goes down";
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    // Both logs are accepted: the simulated pen's stroke may or may not have been reported, but if
    // it was it must come before the one undo.
    EXPECT_TRUE(log() == (std::vector<std::string>{"undo"}) || log() == (std::vector<std::string>{"stroke", "undo"}));
    // The hold has ended although no release of n has been sent yet.
    EXPECT_FALSE(hotkeys->isHolding());
    release(Qt::Key_N, {}, QStringLiteral("n"));
    EXPECT_FALSE(tools->isFakePenDown()) << "its release lifts it";
    // Starts from an empty log to show that a plain Ctrl+Z still works after the interrupted hold.
    log().clear();
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log(), (std::vector<std::string>{"undo"}));
}

TEST_F(TpQtSketchWindowTest, AMarkingMenuKeyHeldTakesThePenDown)
{
    press(Qt::Key_3, {}, QStringLiteral("3"));
    EXPECT_TRUE(window->canvasController()->getShowMMOnDown());
    // The same click at the same point is repeated after the release, where it does log a stroke;
    // so the silence here comes from the held key and not from the position.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(log().empty()) << "no stroke";
    release(Qt::Key_3, {}, QStringLiteral("3"));
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(log(), (std::vector<std::string>{"stroke"}));
}

TEST_F(TpQtSketchWindowTest, LosingTheActiveWindowEndsAHeldSpace)
{
    press(Qt::Key_Space, {}, QStringLiteral(" "));
    EXPECT_EQ(tools->momentaryToolId(), eToolPanZoom);
    // Another window takes the keyboard (Xvfb has no window manager to move it on its own).
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(window->isActiveWindow());
    // No release of Space was sent, so the change of active window alone must have ended the
    // momentary tool.
    EXPECT_EQ(tools->momentaryToolId(), -1);
    EXPECT_FALSE(hotkeys->isHolding());
}

TEST_F(TpQtSketchWindowTest, ScrollBarsShowForProportionsStrictlyBetweenZeroAndOne)
{
    const int changes = window->canvasFrameChanges();
    // The arguments are position and proportion for the horizontal bar, then the same for the
    // vertical one. Proportions of 0.0 and 1.0 are the two excluded ends, so both bars stay
    // hidden.
    window->setScrollers(0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_FALSE(window->horizontalScroller()->isVisible());
    EXPECT_FALSE(window->verticalScroller()->isVisible());
    EXPECT_EQ(window->canvasFrameChanges(), changes);
    window->setScrollers(0.25f, 0.999f, 0.5f, 0.5f);
    EXPECT_TRUE(window->horizontalScroller()->isVisible());
    EXPECT_TRUE(window->verticalScroller()->isVisible());
    // Two bars appear in one call, yet the canvas frame changes once.
    EXPECT_EQ(window->canvasFrameChanges(), changes + 1);
    const int narrower = canvas()->width();
    window->setScrollers(0.75f, 0.999f, 0.5f, 0.5f);
    EXPECT_EQ(window->canvasFrameChanges(), changes + 1) << "the same set: no frame change";
    EXPECT_EQ(canvas()->width(), narrower);
    float h = 0, v = 0;
    window->getScrollers(h, v);
    // The tolerance leaves room for rounding, since a scroll bar holds integers.
    EXPECT_NEAR(h, 0.75f, 0.01f);
    EXPECT_NEAR(v, 0.5f, 0.01f);
    window->setScrollers(0, 1, 0, 0);
    window->getScrollers(h, v);
    // A hidden bar reports -1 rather than its last position; here the proportions are 1 and 0, so
    // both are hidden.
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(v, -1.0f);
}

TEST_F(TpQtSketchWindowTest, FullScreenTwiceIsOneChangeAndTheCloseBoxAsksTheController)
{
    EXPECT_TRUE(window->setFullScreenOn());
    // Asking again still reports success, but the count below stays at 1.
    EXPECT_TRUE(window->setFullScreenOn());
    EXPECT_EQ(window->fullScreenChanges(), 1);
    EXPECT_TRUE(window->isFullScreenOn());
    EXPECT_TRUE(window->setFullScreenOff());
    EXPECT_EQ(window->fullScreenChanges(), 2);

    log().clear();
    // The controller is asked, which logs "close", and refuses because mayClose has not been set;
    // the window must then stay visible.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(log(), (std::vector<std::string>{"close"}));
    EXPECT_TRUE(window->isVisible());
    parent.mayClose = true;
    EXPECT_TRUE(window->close());
}

TEST_F(TpQtSketchWindowTest, MinimisingHidesTheVisibleEditorsAndRestoringShowsThemAgain)
{
    Editors editors;
    TpPanelLink::sInstall(&editors);
    // Set directly, not through show(), so the preparation leaves nothing in the log.
    editors.visible[TpPanelLink::eColorEditor] = true;
    log().clear();
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    // editors is a local, so the link is cleared before it goes out of scope and before any check.
    TpPanelLink::sInstall(nullptr);
    const std::string colour = std::to_string(TpPanelLink::eColorEditor);
    // Just the editor that was visible is hidden and shown again; restoring must not open one that
    // was closed beforehand.
    EXPECT_EQ(log(), (std::vector<std::string>{"hide " + colour, "show " + colour})) << "the layers editor was hidden";
}

TEST_F(TpQtSketchWindowTest, TheWindowControllersWheelZoomsAsTheViewsDoes)
{
    // Copied by value, because the wheel changes the transform that the pointer leads to.
    const LayerStackTransform before = *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    parent.onMouseWheel(100, 50, 1);
    const LayerStackTransform after = *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    EXPECT_NEAR(after.scaleX / before.scaleX, 1.02f, 1e-4f);
    float x = 100, y = 50;
    // Takes the window point (100, 50) back to the canvas with the old transform and forward again
    // with the new one. Landing within a pixel of where it began shows that the zoom is centred on
    // the pointer.
    before.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    after.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 100.0f, 1.0f);
    EXPECT_NEAR(y, 50.0f, 1.0f);
}
