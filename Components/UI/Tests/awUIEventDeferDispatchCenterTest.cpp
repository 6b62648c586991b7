// The deferred dispatch of pointer moves with the timer fired by hand: only the latest move of
// a burst is delivered, presses and releases flush it first, enter and leave wait for it.

#include "awUIEventDeferDispatchCenter.h"
#include "awUIEvent.h"
#include "awUIRecordingFactory.h"
#include "awUITimer.h"
#include "awUIWindowInteractionHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using awLinear::Point2;
using awUI::MouseEvent;

// Logs what reaches its hooks: "move 3" (the local x), "press", "release", "enter", "cursor".
class RecordingHandler : public awUI::IWindowInteractionHandler {
public:
    // Whatever is neither an initial press nor a final release is logged as a move, with x cut to
    // an integer. The hook runs after the entry is written, so an event deferred from inside it
    // comes later than the entry of the event being handled.
    bool onMouseEvent(MouseEvent& e) override
    {
        if (e.isInitialPress())
            log.push_back("press");
        else if (e.isFinalRelease())
            log.push_back("release");
        else
            log.push_back("move " + std::to_string(static_cast<int>(e.getLocalXY().x)));
        if (onMove)
            onMove(e);
        return true;
    }
    bool onEnter() override
    {
        log.push_back("enter");
        return true;
    }
    bool onLeave() override
    {
        log.push_back("leave");
        return true;
    }
    // Counted instead of logged, so the exact comparisons of the log do not have to allow for
    // cursor updates.
    bool onCursorUpdate() override
    {
        ++cursorUpdates;
        return true;
    }

    std::vector<std::string> log;
    int cursorUpdates = 0;
    std::function<void(MouseEvent&)> onMove;
};

// No changed button and none held makes it plain motion. The x is the same in all three coordinate
// systems, so the logged local x identifies the event.
MouseEvent move(double x)
{
    return MouseEvent(Point2(x, 0), Point2(x, 0), Point2(x, 0), MouseEvent::eNone, 0, 0, 0);
}

// Left changed and left now held: an initial press. The release below has the same changed button
// with nothing held any more.
MouseEvent press()
{
    return MouseEvent(Point2(), Point2(), Point2(), MouseEvent::eLeft, 1, 1, 0);
}

MouseEvent release()
{
    return MouseEvent(Point2(), Point2(), Point2(), MouseEvent::eLeft, 0, 1, 0);
}

using Log = std::vector<std::string>;

} // namespace

TEST(awUIEventDeferDispatchCenter, OnlyTheLastMoveOfABurstIsDelivered)
{
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    for (int x : {1, 2, 3}) {
        // The event dies at the end of each pass, long before the timer fires, so what the tick
        // delivers cannot be the caller's object.
        MouseEvent e = move(x);
        EXPECT_TRUE(handler.deferForwardEvent(e));
    }
    EXPECT_TRUE(handler.log.empty());
    EXPECT_EQ(factory.count("realizeTimer"), 1);
    // Moves 2 and 3 replace the held event without starting the timer again. A restart for each
    // move would put off delivery for as long as the pointer keeps moving.
    EXPECT_EQ(factory.count("TimerImpl.startImpl"), 1);
    EXPECT_EQ(handler.deferCenter().timer()->getInterval(), 0.05);
    EXPECT_EQ(factory.fireTimers(), 1);
    EXPECT_EQ(handler.log, Log{"move 3"});
    EXPECT_EQ(handler.cursorUpdates, 1);
    // The timer does not repeat: after its tick nothing is running until another move is deferred.
    EXPECT_EQ(factory.fireTimers(), 0);

    // The next burst reuses the centre's timer.
    MouseEvent e = move(4);
    handler.deferForwardEvent(e);
    factory.fireTimers();
    EXPECT_EQ(handler.log, (Log{"move 3", "move 4"}));
    EXPECT_EQ(factory.count("realizeTimer"), 1);
    // One more start but no more realizing: the timer made for the first burst is started again.
    EXPECT_EQ(factory.count("TimerImpl.startImpl"), 2);
}

TEST(awUIEventDeferDispatchCenter, APressDeliversTheHeldMoveFirstAndTheTickThenNothing)
{
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    MouseEvent m = move(7), p = press(), r = release();
    handler.deferForwardEvent(m);
    // The press is delivered within this call, after move 7. Were the move left to the timer, the
    // handler would see it after the press, out of order.
    handler.deferForwardEvent(p);
    EXPECT_EQ(handler.log, (Log{"move 7", "press"}));
    EXPECT_EQ(factory.runningTimers(), 1); // still pending
    // The flush leaves the timer running, so a tick with nothing held has to be harmless.
    EXPECT_EQ(factory.fireTimers(), 1);
    EXPECT_EQ(handler.log, (Log{"move 7", "press"}));
    // Nothing is held at this point, so the release goes straight through.
    handler.deferForwardEvent(r);
    EXPECT_EQ(handler.log, (Log{"move 7", "press", "release"}));
}

TEST(awUIEventDeferDispatchCenter, DeferralOffDeliversEachMoveAndMakesNoTimer)
{
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    EXPECT_TRUE(handler.deferEnabled());
    handler.enableDefer(false);
    EXPECT_FALSE(handler.deferEnabled());
    for (int x : {1, 2, 3}) {
        MouseEvent e = move(x);
        handler.deferForwardEvent(e);
    }
    EXPECT_EQ(handler.log, (Log{"move 1", "move 2", "move 3"}));
    EXPECT_EQ(factory.count("realizeTimer"), 0);
    // The timer is made on the first deferred move, not with the centre, so a handler that never
    // defers has none.
    EXPECT_EQ(handler.deferCenter().timer(), nullptr);
}

TEST(awUIEventDeferDispatchCenter, EnterAndLeaveComeAfterTheHeldMove)
{
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    MouseEvent a = move(1), b = move(2);
    handler.deferForwardEvent(a);
    // forwardEnter and forwardLeave first deliver the held move and then call the hook, so each
    // move is logged before the crossing that followed it.
    EXPECT_TRUE(handler.forwardEnter());
    handler.deferForwardEvent(b);
    EXPECT_TRUE(handler.forwardLeave());
    EXPECT_EQ(handler.log, (Log{"move 1", "enter", "move 2", "leave"}));
    // The timer may still be due from the moves above. Its tick must not deliver either of them a
    // second time, so the log stays at four entries.
    factory.fireTimers();
    EXPECT_EQ(handler.log.size(), 4u);
}

TEST(awUIEventDeferDispatchCenter, MovesHeldWhileTheLastIsHandledAreDropped)
{
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    // Lets the hook defer only once. Without it a delivered late move would defer another one in
    // turn.
    bool reentered = false;
    handler.onMove = [&](MouseEvent&) {
        if (reentered)
            return;
        reentered = true;
        MouseEvent late = move(9);
        handler.deferForwardEvent(late);
    };
    MouseEvent e = move(5);
    handler.deferForwardEvent(e);
    // Delivers move 5, and the hook defers move 9 while that delivery is still going on. The
    // second firing would bring out move 9 if it had been kept.
    factory.fireTimers();
    factory.fireTimers();
    EXPECT_EQ(handler.log, Log{"move 5"});
    // The log alone would not show a move that is still held with no timer to deliver it.
    EXPECT_FALSE(handler.deferCenter().hasPendingEvent());
}

TEST(awUIEventDeferDispatchCenter, TheTickKeepsItsTimerAlive)
{
    // The tick runs inside the platform timer's callout: it must not delete that timer. The
    // centre keeps its timer and restarts it for the next burst.
    awUI::RecordingFactory factory;
    RecordingHandler handler;
    MouseEvent e = move(1);
    handler.deferForwardEvent(e);
    // Kept to compare identity after the tick: the same Timer object must still be there, not a
    // new one in its place.
    awUI::Timer* timer = handler.deferCenter().timer();
    EXPECT_EQ(factory.fireTimers(), 1);
    EXPECT_EQ(handler.log, Log{"move 1"});
    EXPECT_EQ(factory.liveTimerImpls(), 1);
    EXPECT_EQ(factory.count("TimerImpl.delete"), 0);
    EXPECT_EQ(handler.deferCenter().timer(), timer);
    EXPECT_FALSE(handler.deferCenter().timerPending());
}

TEST(awUIEventDeferDispatchCenter, DeletingTheHandlerDropsTheHeldMove)
{
    awUI::RecordingFactory factory;
    {
        // The inner scope ends the handler while the factory lives on, so the factory can still be
        // asked what is left.
        RecordingHandler handler;
        MouseEvent e = move(1);
        handler.deferForwardEvent(e);
    }
    // The timer's implementation went with the handler. One left behind could fire into a
    // destroyed object.
    EXPECT_EQ(factory.liveTimerImpls(), 0);
    EXPECT_EQ(factory.fireTimers(), 0);
}

TEST(awUIEventDeferDispatchCenter, WithoutAPlatformTimerMovesGoOutAtOnce)
{
    // The portable factory of a headless run realizes no timer: nothing may wait for one.
    awUI::Factory factory(true);
    // Deferral is left on here, so it is the lack of a timer and not a setting that makes each
    // move go out within its own call.
    RecordingHandler handler;
    for (int x : {1, 2}) {
        MouseEvent e = move(x);
        handler.deferForwardEvent(e);
    }
    EXPECT_EQ(handler.log, (Log{"move 1", "move 2"}));
    EXPECT_FALSE(handler.deferCenter().hasPendingEvent());
}

TEST(awUIWindowInteractionHandler, DefaultsTakeNothing)
{
    awUI::IWindowInteractionHandler handler;
    MouseEvent m = press();
    awUI::WheelEvent w(1, true, Point2(), Point2(), Point2(), 0, 0);
    awUI::KeyEvent k;
    EXPECT_FALSE(handler.forwardEvent(m));
    EXPECT_FALSE(handler.forwardEvent(w));
    EXPECT_FALSE(handler.forwardEvent(k));
    EXPECT_FALSE(handler.forwardEnter());
    EXPECT_FALSE(handler.forwardLeave());
    // With nothing held this still returns true, unlike the forwarding calls above, so its result
    // does not tell that an event was delivered.
    EXPECT_TRUE(handler.dispatchLastDeferEvent());
}
