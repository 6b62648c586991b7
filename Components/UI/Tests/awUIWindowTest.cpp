// Windows: realizing through the factory, the hit point rule, the scale factor, forwarding to
// the implementation with and without one, and the registry.

#include "awUIWindow.h"
#include "awUIRecordingFactory.h"
#include "awUIToolkitImpl.h"
#include "awUIWindowLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using awUI::Rectangle;

// Logs its hooks into the factory's call log, so that they interleave with the Impl calls.
class LoggingPanel : public awUI::PanelWindow {
public:
    // Keeps a reference to the factory's log, so the factory must outlive the panel.
    explicit LoggingPanel(awUI::RecordingFactory& f) : log(f.calls) {}
    void onInit() override { log.push_back(std::string("onInit registered=") + (registered() ? "1" : "0")); }
    void onWindowCreated(awUI::Window*) override { log.push_back("onWindowCreated"); }
    void handleMoveDone(awUI::Window* moved) override
    {
        log.push_back("handleMoveDone");
        // The base class must still run, as it passes the finished move on to the position
        // algorithms.
        PanelWindow::handleMoveDone(moved);
    }
    void onScaleFactorChanged() override { ++scaleChanges; }
    bool registered() { return awUI::WindowManager::instance()->isRegistered(this); }

    std::vector<std::string>& log;
    int scaleChanges = 0;
};

struct Listener : awRTB::SignalClient {
    // Writes down the window's state at the moment of the signal, which a check after
    // realizeWindow() could not tell. The log pointer must be set before the signal fires.
    void onCreated(awUI::Window* w) { log->push_back(std::string("created visible=") + (w->isVisible() ? "1" : "0") + " realized=" + (w->isRealized() ? "1" : "0")); }
    void onFrame(awUI::Window*) { ++frames; }
    void onScale(awUI::Window*, float f) { scales.push_back(f); }
    std::vector<std::string>* log = nullptr;
    int frames = 0;
    std::vector<float> scales;
};

// The platform owns window implementations; the tests play its part.
void destroyImpl(awUI::Window& w)
{
    // Must run while the window is still alive, since the window takes part by clearing its
    // pointer and sending implDestroyedSignal.
    delete w.getToolkitImpl();
}

class NullFactory : public awUI::RecordingFactory {
public:
    awUI::ToolkitPanelWindowImpl* realizePanelWindow(awUI::PanelWindow*) override { return nullptr; }
};

// Counts what the algorithm list asks.
class CountingAlg : public awUI::IWindowPosAlg {
public:
    bool allowMove(awUI::Window*, double& dx, double&) override
    {
        ++asked;
        // Changed whatever the answer, so a test can see that the caller's value is written even
        // by an algorithm that refuses.
        dx = 1;
        return allow;
    }
    bool handleMoveDone(awUI::Window*) override
    {
        ++told;
        return handled;
    }
    int asked = 0, told = 0;
    bool allow = true, handled = false;
};

} // namespace

TEST(awUIWindow, RealizingRunsItsStepsInOrder)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    Listener l;
    l.log = &factory.calls;
    w.createdSignal.connect(&l, &Listener::onCreated);
    w.realizeWindow();
    // The order is the point here: onInit runs before the window is registered and before the
    // implementation is realized, and the created signal comes when the window is already visible
    // and realized.
    const std::vector<std::string> expected = {"realizePanelWindow", "onInit registered=0", "WindowImpl.realizeImpl",
                                               "created visible=1 realized=1", "onWindowCreated"};
    EXPECT_EQ(factory.calls, expected);
    EXPECT_TRUE(w.registered());
    // The move-done connection: a frame set now reaches the position algorithms.
    factory.calls.clear();
    w.setFrame(Rectangle(1, 2, 3, 4));
    EXPECT_EQ(factory.calls, (std::vector<std::string>{"WindowImpl.setFrameImpl", "handleMoveDone"}));
    EXPECT_EQ(w.getFrame(), Rectangle(1, 2, 3, 4));
    destroyImpl(w);
}

TEST(awUIWindow, ANullImplementationLeavesThePanelUnrealized)
{
    NullFactory factory;
    LoggingPanel w(factory);
    w.realizeWindow();
    EXPECT_FALSE(w.isRealized());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.registered());
    // Realizing stops as soon as the factory returns null, before the first hook.
    EXPECT_EQ(factory.count("onInit"), 0);
}

TEST(awUIWindow, WithoutAnImplementationForwardingDoesNothing)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    Listener l;
    w.frameChangedSignal.connect(&l, &Listener::onFrame);
    w.setFrame(Rectangle(5, 6, 70, 80));
    // The frame is stored in the window itself, but nobody is told: no frame signal and no
    // finished move.
    EXPECT_EQ(w.getFrame(), Rectangle(5, 6, 70, 80));
    EXPECT_EQ(l.frames, 0);
    EXPECT_EQ(factory.count("handleMoveDone"), 0);
    w.closeWindow();
    w.minimizeWindow(true, true);
    EXPECT_FALSE(w.isWindowMinimized());
    awLinear::Point2 p(1, 1);
    EXPECT_FALSE(w.toScreenAtLeftUpper(p));
    Rectangle screen;
    EXPECT_FALSE(w.getWorkScreenFrame(screen));
    EXPECT_EQ(w.raiseModalWindow(), 0);
    w.raiseWindow();
    // Raising marks the window visible even though there is nothing to forward the call to.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(factory.calls.empty());
}

TEST(awUIWindow, CloseRemovesOnlyTheWindowsOwnConnections)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    w.realizeWindow();
    Listener l;
    // Connected from outside, so closing the window must leave this connection in place.
    w.frameChangedSignal.connect(&l, &Listener::onFrame);
    w.closeWindow();
    EXPECT_FALSE(w.isRealized());
    EXPECT_EQ(factory.count("WindowImpl.closeImpl"), 1);
    factory.calls.clear();
    // The implementation still exists after the close and reports the frame: the listener counts
    // it, while the window's own link to handleMoveDone is gone.
    w.setFrame(Rectangle(0, 0, 10, 10));
    EXPECT_EQ(factory.count("handleMoveDone"), 0);
    EXPECT_EQ(l.frames, 1);
    destroyImpl(w);
}

TEST(awUIWindow, ImplementationEndIsNoticed)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    w.realizeWindow();
    int told = 0;
    awRTB::SignalClient client;
    w.implDestroyedSignal.connect(client, [&](awUI::Window*) { ++told; });
    // The implementation goes first here, as when the platform destroys it. The window drops its
    // pointer and signals once; later calls find no implementation and do nothing.
    destroyImpl(w);
    EXPECT_EQ(w.getToolkitImpl(), nullptr);
    EXPECT_EQ(told, 1);
    factory.calls.clear();
    w.refresh();
    w.display();
    w.hideWindow();
    EXPECT_TRUE(factory.calls.empty());
}

TEST(awUIWindow, ModalPanelReturnsTheCodeAndHides)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    w.setModal(true);
    w.realizeWindow();
    w.minimizeWindow(true, true);
    EXPECT_TRUE(w.isWindowMinimized());
    // The modal run ends by hiding the window and clearing its minimised state, with 0 as the code
    // from the recording implementation.
    EXPECT_EQ(w.raiseModalWindow(), 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isWindowMinimized());
    EXPECT_EQ(factory.count("WindowImpl.raiseModalImpl"), 1);
    EXPECT_EQ(factory.count("WindowImpl.hideImpl"), 1);
    destroyImpl(w);
}

TEST(awUIWindow, HitAddsAHalfAndTruncatesTowardZero)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    awUI::WindowLayout* root = w.rootLayout();
    // The root needs a size, since a point outside it hits nothing.
    root->setSize(100, 100);
    // Single-point items tell which integral point was tested.
    auto* a = root->addItem(new awUI::WindowLayoutItem("a"));
    a->setFrame(Rectangle(10, 21, 1, 1));
    auto* b = root->addItem(new awUI::WindowLayoutItem("b"));
    b->setFrame(Rectangle(0, 3, 1, 1));
    // 10.4 + 0.5 = 10.9 becomes 10, and 20.6 + 0.5 = 21.1 becomes 21.
    EXPECT_EQ(w.hit(awLinear::Point2(10.4, 20.6)), a);
    // -0.7 + 0.5 = -0.2 truncates to 0. Rounding down would give -1 and miss the item.
    EXPECT_EQ(w.hit(awLinear::Point2(-0.7, 3.0)), b);
    // 10.6 + 0.5 = 11.1 becomes 11, just past the item that covers only 10.
    EXPECT_EQ(w.hit(awLinear::Point2(10.6, 20.6)), nullptr);
}

TEST(awUIWindow, ScaleFactorChangesBeyondTheTolerance)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    Listener l;
    w.scaleFactorSignal.connect(&l, &Listener::onScale);
    // A difference this small counts as no change: neither the hook nor the signal runs.
    w.setScaleFactor(1.0000001f);
    EXPECT_EQ(w.scaleChanges, 0);
    EXPECT_TRUE(l.scales.empty());
    w.setScaleFactor(2.0f);
    EXPECT_EQ(w.scaleChanges, 1);
    EXPECT_EQ(l.scales, std::vector<float>{2.0f});
    EXPECT_EQ(w.toPixelSize(15), 30);
    w.setScaleFactor(1.5f);
    // 15 * 1.5 = 22.5 is rounded up to 23.
    EXPECT_EQ(w.toPixelSize(15), 23);
}

TEST(awUIWindow, PositionAlgorithmsAreAskedInOrder)
{
    awUI::RecordingFactory factory;
    LoggingPanel w(factory);
    double dx = 5, dy = 5;
    // With an empty list of algorithms every move is allowed.
    EXPECT_TRUE(w.allowMove(dx, dy));
    aw::Reference<CountingAlg> first(new CountingAlg), second(new CountingAlg);
    w.posAlgs().add(first.get());
    w.posAlgs().add(second.get());
    first->allow = false;
    // The first refusal ends the round: the second algorithm is not asked, but the dx written by
    // the first one stays.
    EXPECT_FALSE(w.allowMove(dx, dy));
    EXPECT_EQ(dx, 1);
    EXPECT_EQ(second->asked, 0);
    // The same holds for finished moves: the first algorithm that reports one as handled keeps it
    // from the rest.
    first->handled = true;
    EXPECT_TRUE(w.posAlgs().handleMoveDone(&w));
    EXPECT_EQ(second->told, 0);
}

TEST(awUIWindowManager, RegistersOnceAndListsChildren)
{
    awUI::RecordingFactory factory;
    LoggingPanel parent(factory), child(factory);
    child.setParent(&parent);
    awUI::WindowManager* m = awUI::WindowManager::instance();
    // The manager is shared by the whole process, so the counts are compared with the number at
    // the start, not with zero.
    const int before = m->numWindows();
    m->regWindow(&child);
    // Registering a window twice keeps a single entry, so one unregWindow() is enough to remove
    // it.
    m->regWindow(&child);
    EXPECT_EQ(m->numWindows(), before + 1);
    // Children are counted among the registered windows by their parent; the parent itself need
    // not be registered.
    EXPECT_EQ(m->numChildren(&parent), 1);
    m->unregWindow(&parent); // never registered: nothing
    EXPECT_EQ(m->numWindows(), before + 1);
    m->unregWindow(&child);
    EXPECT_EQ(m->numWindows(), before);
    EXPECT_EQ(m->numChildren(&parent), 0);
}

TEST(awUIFakeMainWindow, RealizesWithTheGivenImplementationAndDocks)
{
    awUI::RecordingFactory factory;
    awUI::FakeMainWindow main;
    main.realizeWindow(); // no implementation given yet: nothing
    EXPECT_FALSE(main.isRealized());
    awUI::PanelWindow donor;
    donor.realizeWindow();
    awUI::ToolkitWindowImpl* impl = donor.getToolkitImpl();
    // Unlike a panel, which gets its implementation from the factory while realizing, this window
    // must be given one beforehand.
    main.setToolkitImpl(impl);
    main.realizeWindow();
    EXPECT_TRUE(main.isRealized());
    // Realizing also gives the window one position algorithm of its own.
    EXPECT_EQ(main.posAlgs().size(), 1);
    EXPECT_EQ(main.barHeight(), 23);
    factory.setFakeMainWindowTarget(&main);
    EXPECT_EQ(factory.fakeMainWindow(), &main);
    // Two windows have used this implementation, but it is one object and is deleted once.
    delete impl;
}
