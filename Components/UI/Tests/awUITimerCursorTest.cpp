// Timers and cursors realized through the installed factory, and what happens when it cannot.

#include "awUICursor.h"
#include "awUIImageUtil.h"
#include "awUIRecordingFactory.h"
#include "awUITimer.h"
#include "awUIToolkitImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Calls = std::vector<std::string>;

TEST(awUITimer, NegativeIntervalBecomesZeroAndStillStarts)
{
    // The factory is declared before the timer, so it is destroyed after it and its call log
    // outlives the timer's implementation.
    awUI::RecordingFactory factory;
    aw::Reference<awUI::Timer> timer(new awUI::Timer(-1));
    EXPECT_EQ(timer->getInterval(), 0.0);
    EXPECT_FALSE(timer->isRealized());
    timer->start();
    EXPECT_TRUE(timer->isRealized());
    EXPECT_EQ(factory.runningTimers(), 1);
    // The log below shows one realizeTimer but two startImpl calls: a second start reuses the
    // implementation and passes the start on again.
    timer->start(); // restarts, realized once
    timer->stop();
    // Dropping the last reference deletes the implementation too, which must happen before the log
    // is compared.
    timer = nullptr;
    EXPECT_EQ(factory.calls, (Calls{"realizeTimer", "TimerImpl.startImpl", "TimerImpl.startImpl",
                                    "TimerImpl.stopImpl", "TimerImpl.delete"}));
}

TEST(awUITimer, TicksReachTheSignalAndOneShotTimersFireOnce)
{
    awUI::RecordingFactory factory;
    struct Counter : awRTB::SignalClient {
        void onTick(awUI::Timer*) { ++ticks; }
        int ticks = 0;
    } oneShot, repeating;
    // A new timer is one-shot; only b is switched to repeating.
    aw::Reference<awUI::Timer> a(new awUI::Timer(0.1)), b(new awUI::Timer(0.1));
    b->setRepeating(true);
    a->tickSignal.connect(&oneShot, &Counter::onTick);
    b->tickSignal.connect(&repeating, &Counter::onTick);
    a->start();
    b->start();
    // fireTimers() returns how many timers fired: both the first time, then only b, since a
    // stopped after its single tick.
    EXPECT_EQ(factory.fireTimers(), 2);
    EXPECT_EQ(factory.fireTimers(), 1);
    EXPECT_EQ(oneShot.ticks, 1);
    EXPECT_EQ(repeating.ticks, 2);
}

TEST(awUITimer, WithoutARealizationStartDoesNothingAndAsksAgain)
{
    {
        // No factory installed at all.
        aw::Reference<awUI::Timer> timer(new awUI::Timer(1));
        timer->start();
        timer->stop();
        EXPECT_FALSE(timer->isRealized());
    }
    awUI::RecordingFactory factory;
    factory.realizesTimers = false;
    aw::Reference<awUI::Timer> timer(new awUI::Timer(1));
    // A failed realization is not remembered. This start logs one realizeTimer, and the later
    // start logs another before it reaches startImpl.
    timer->start();
    EXPECT_FALSE(timer->isRealized());
    factory.realizesTimers = true;
    timer->start();
    EXPECT_TRUE(timer->isRealized());
    EXPECT_EQ(factory.calls, (Calls{"realizeTimer", "realizeTimer", "TimerImpl.startImpl"}));
}

TEST(awUICursor, SetRealizesLoadsOnceAndRemembersTheOutcome)
{
    awUI::RecordingFactory factory;
    // The factory cannot realize it: false, and the next set asks again.
    factory.realizesCursors = false;
    aw::Reference<awUI::Cursor> arrow(new awUI::Cursor(awUI::Cursor::eArrow));
    // Both failing calls log a realizeCursor and nothing else. The third call realizes, loads and
    // sets the cursor; the fourth goes straight to setImpl.
    EXPECT_FALSE(arrow->set());
    EXPECT_FALSE(arrow->set());
    factory.realizesCursors = true;
    EXPECT_TRUE(arrow->set());
    EXPECT_TRUE(arrow->set());
    EXPECT_TRUE(arrow->isValid());
    EXPECT_EQ(factory.calls, (Calls{"realizeCursor", "realizeCursor", "realizeCursor", "CursorImpl.loadImpl",
                                    "CursorImpl.setImpl", "CursorImpl.setImpl"}));

    // Realized but the platform cursor cannot be loaded: false from then on, never reloaded.
    factory.calls.clear();
    factory.cursorsLoad = false;
    aw::Reference<awUI::Cursor> beam(new awUI::Cursor(awUI::Cursor::eIBeam));
    EXPECT_FALSE(beam->set());
    // Loading would work from here on, but the cursor keeps the outcome of its first load, so
    // set() stays false and no second loadImpl is logged.
    factory.cursorsLoad = true;
    EXPECT_FALSE(beam->set());
    EXPECT_FALSE(beam->isValid());
    EXPECT_EQ(factory.calls, (Calls{"realizeCursor", "CursorImpl.loadImpl"}));
}

TEST(awUICursor, KindsNamesAndPictureCursors)
{
    // The order matters: the index of each name is the numeric value of its ECursorKind, 0 to 5.
    const char* names[] = {"com.vrnh.qvx.cursors.arrow", "com.vrnh.qvx.cursors.cross",
                           "com.vrnh.qvx.cursors.ibeam", "com.vrnh.qvx.cursors.pointHand",
                           "com.vrnh.qvx.cursors.leftRightResize", "com.vrnh.qvx.cursors.upDownResize"};
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(awUI::Cursor::name(static_cast<awUI::Cursor::ECursorKind>(kind)).asUTF8(), names[kind]);
    }
    // Values past the named kinds, and negative ones, give an empty name.
    for (int kind : {6, 7, 8, -3})
        EXPECT_TRUE(awUI::Cursor::name(static_cast<awUI::Cursor::ECursorKind>(kind)).isEmpty());

    aw::Reference<awUI::Image> picture = awUI::awUIImageUtil::create(16, 16, nullptr);
    // No factory exists in this test: a cursor made from a picture is valid at once, without set()
    // or a realization.
    aw::Reference<awUI::Cursor> cursor(
        new awUI::Cursor(awString::IString(L"pen"), picture.get(), awLinear::Point2(3, 4)));
    EXPECT_TRUE(cursor->isMemImage());
    EXPECT_FALSE(cursor->isCustom());
    EXPECT_TRUE(cursor->isValid());
    EXPECT_EQ(cursor->memImage(), picture.get());
    // One reference is held by the local variable and one by the cursor, so the picture lives at
    // least as long as the cursor.
    EXPECT_EQ(picture->getRefCount(), 2);
    EXPECT_EQ(cursor->getHotspot(), awLinear::Point2(3, 4));
    // The name given to the constructor, "pen", does not turn up as a resource name.
    EXPECT_TRUE(cursor->getResourceName().isEmpty());
}
