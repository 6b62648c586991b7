/*
 * Checks actions, their list, the action and event factories, persistent actions and the action
 * clock through the behaviour callers depend on. Tests that need time create a ScopedActionSeams
 * and move its time by hand with advance, so expected start times and event stamps are plain sums
 * of those steps. The playback manager and the factories are reached through instance() and shared
 * between tests, so a test that starts a recording or installs a factory also ends or removes it.
 * Ownership is part of what is tested: events pass to the action that receives them, while an
 * action list only points at its actions.
 */
#include "ActionTestSupport.h"

#include "awActionClock.h"
#include "awActionFactory.h"
#include "awDebugOutput.h"
#include "awActionList.h"
#include "awDictionary.h"
#include "awEventFactory.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"

#include <gtest/gtest.h>

using namespace actiontest;

TEST(awAction, StartTimeIsMinusOneOutsideARecording)
{
    // Declared first so that it is destroyed last, after any local action that may still use it.
    ScopedActionSeams seams;
    awPlaybackManager* manager = awPlaybackManager::instance();
    FakeAction before(nullptr, "before");
    EXPECT_EQ(before.startTime(), -1.0f);

    // Recorded time counts from this call, so an action made 2.5 seconds later starts at 2.5.
    manager->startRecording();
    seams.time.advance(2.5);
    FakeAction during(nullptr, "during");
    EXPECT_FLOAT_EQ(during.startTime(), 2.5f);
    manager->stopRecording();
    // The duration stays readable after the stop, while the time stamp falls back to -1 at once.
    EXPECT_FLOAT_EQ(manager->recordedDuration(), 2.5f);
    EXPECT_EQ(manager->getTimeStamp(), -1.0f);
}

TEST(awAction, SetEventsTakesOwnershipAndReplacesTheOldOnes)
{
    ScopedActionSeams seams;
    FakePersistentAction action(nullptr, "p");
    aw::vector<awActionEvent*> first{new FakeEvent("a"), new FakeEvent("b")};
    action.setEvents(first);
    // The second list shares "b" with the first, so replacing must compare pointers before
    // deleting. After the call first[0] dangles and only first[1] may still be used.
    aw::vector<awActionEvent*> second{first[1], new FakeEvent("c")};
    action.setEvents(second); // "a" is deleted, "b" kept (ASan checks both)
    EXPECT_EQ(action.eventLabels(), (std::vector<std::string>{"b", "c"}));
}

TEST(awActionList, CursorStopsAtTheEnds)
{
    // These actions live on the stack, so neither clearList nor the list's destructor may delete
    // them.
    FakeAction a(nullptr, "a"), b(nullptr, "b");
    awActionList list;
    EXPECT_EQ(list.getFirst(), nullptr);
    EXPECT_EQ(list.getNext(), nullptr);
    EXPECT_EQ(list.peekNext(), nullptr);
    list.addAction(&a);
    list.addAction(&b);
    EXPECT_EQ(list.numItems(), 2);
    EXPECT_EQ(list.getFirst(), &a);
    EXPECT_EQ(list.peekNext(), &b);
    EXPECT_EQ(list.getNext(), &b);
    EXPECT_EQ(list.peekNext(), nullptr); // on the last entry: nothing next, cursor stays
    // Past the end the cursor neither wraps nor moves on: getNext keeps returning null until
    // getFirst rewinds it.
    EXPECT_EQ(list.getNext(), nullptr);
    EXPECT_EQ(list.getNext(), nullptr);
    EXPECT_EQ(list.getFirst(), &a);
    list.clearList();
    EXPECT_EQ(list.numItems(), 0);
    EXPECT_EQ(list.getFirst(), nullptr);
}

namespace {
// createSecond notes its arguments here, where the test can read them after the factory call.
awDictionary* s_seenProperties = nullptr;
int s_seenEvents = 0;

awAction* createFirst(awDictionary*, const aw::vector<awActionEvent*>&) { return new FakeAction(nullptr, "first"); }

// The events go to the new action through setEvents, so the caller must not delete them. The
// dictionary is only noted, and the caller keeps its reference.
awAction* createSecond(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    s_seenProperties = properties;
    s_seenEvents = events.size();
    auto* action = new FakePersistentAction(nullptr, "second");
    if (!events.empty())
        action->setEvents(events);
    return action;
}
} // namespace

TEST(awActionFactory, BuildsByNameAndTheLastRegistrationWins)
{
    ScopedActionSeams seams;
    awActionFactory* factory = awActionFactory::instance();
    const aw::vector<awActionEvent*> none;
    EXPECT_EQ(factory->createAction("awActionFactoryTest.unknown", nullptr, none), nullptr);

    factory->registerAction("awActionFactoryTest.kind", &createFirst);
    factory->registerAction("awActionFactoryTest.kind", &createSecond);
    EXPECT_EQ(factory->createAction("awActionFactoryTest.Kind", nullptr, none), nullptr); // case counts

    auto* properties = new awDictionary;
    aw::vector<awActionEvent*> events{new FakeEvent("x")};
    awAction* action = factory->createAction("awActionFactoryTest.kind", properties, events);
    ASSERT_NE(action, nullptr);
    // The same pointer must arrive, which shows that the factory hands the dictionary on without
    // copying it.
    EXPECT_EQ(s_seenProperties, properties);
    EXPECT_EQ(s_seenEvents, 1);
    EXPECT_EQ(action->numEvents(), 1u);
    awAction::destroy(action);
    awAction::destroy(nullptr);
    properties->release();
}

TEST(awEventFactory, KnowsNoCodeUntilTheApplicationInstallsOne)
{
    EXPECT_EQ(awEventFactory::instance()->createEvent(28), nullptr);

    struct OneCode final : awEventFactory {
        awActionEvent* createEvent(std::uint16_t code) override { return code == 7 ? new FakeEvent("seven") : nullptr; }
    } installed;
    // The installed factory is a local object, so it has to be uninstalled before the test
    // returns.
    awEventFactory::sInstall(&installed);
    awActionEvent* e = awEventFactory::instance()->createEvent(7);
    // EXPECT lets a failed test still reach the uninstall below; ASSERT would return and leave a
    // pointer to a dead local behind.
    EXPECT_NE(e, nullptr);
    EXPECT_EQ(awEventFactory::instance()->createEvent(8), nullptr);
    delete e;
    // Null brings back the default, which answers every code asked for here with null.
    awEventFactory::sInstall(nullptr);
    EXPECT_EQ(awEventFactory::instance()->createEvent(7), nullptr);
}

TEST(awPersistentAction, StampsExecutesAndReportsEachInputEvent)
{
    ScopedActionSeams seams;
    ActionLog log;
    FakePersistentAction action(&log, "p");
    awPlaybackManager* manager = awPlaybackManager::instance();

    // The first event starts the event clock at 0; the next two are stamped 0.25 and 0.25 + 0.5 =
    // 0.75.
    action.inputEvent(new FakeEvent("a"));
    seams.time.advance(0.25);
    action.inputEvent(new FakeEvent("b"));
    seams.time.advance(0.5);
    action.inputEvent(new FakeEvent("c"));

    EXPECT_EQ(log.names(), (std::vector<std::string>{"p:a", "p:b", "p:c"}));
    ASSERT_EQ(action.numEvents(), 3u);
    EXPECT_DOUBLE_EQ(action.events()[0]->timeStamp(), 0.0);
    EXPECT_DOUBLE_EQ(action.events()[1]->timeStamp(), 0.25);
    EXPECT_DOUBLE_EQ(action.events()[2]->timeStamp(), 0.75);
    EXPECT_EQ(manager->currentPersistentAction(), &action);

    // Interrupting hands every event to a new segment with the old start time; the action goes
    // on empty with a fresh start time, and its next event restarts the event clock.
    manager->startRecording(); // (drops the events so far)
    // The recording starts at 0, "d" comes at 1 and the interruption at 2, so the segment keeps
    // start time 0 and the action takes 2.
    seams.time.advance(1.0);
    action.inputEvent(new FakeEvent("d"));
    seams.time.advance(1.0);
    awAction* segment = action.interruptAction();
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(static_cast<FakePersistentAction*>(segment)->eventLabels(), (std::vector<std::string>{"d"}));
    EXPECT_FLOAT_EQ(segment->startTime(), 0.0f);
    EXPECT_FLOAT_EQ(action.startTime(), 2.0f);
    EXPECT_EQ(action.numEvents(), 0u);
    seams.time.advance(3.0);
    action.inputEvent(new FakeEvent("e"));
    EXPECT_DOUBLE_EQ(action.events()[0]->timeStamp(), 0.0);
    // The segment belongs to whoever interrupted the action, so the test destroys it.
    awAction::destroy(segment);
    manager->stopRecording();
}

TEST(awPersistentAction, LeavesTheRegisteredListWhenDestroyed)
{
    ScopedActionSeams seams;
    awPlaybackManager* manager = awPlaybackManager::instance();
    // The last argument registers the action with the manager; input then also makes it the
    // current one.
    auto* action = new FakePersistentAction(nullptr, "p", true);
    EXPECT_TRUE(manager->isRegistered(action));
    action->inputEvent(new FakeEvent("a"));
    EXPECT_EQ(manager->currentPersistentAction(), action);
    // Kept only for comparison: after the delete it must not be dereferenced, by the test or by
    // isRegistered.
    const awAction* address = action;
    delete action;
    EXPECT_FALSE(manager->isRegistered(address));
    EXPECT_EQ(manager->currentPersistentAction(), nullptr);

    // An ordinary action handed over afterwards is performed, not taken for the dead one,
    // even when it happens to get the same address.
    ActionLog log;
    manager->addAction(new FakeAction(&log, "later"), true);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"perform later"}));
}

TEST(awAction, DescribesItsEventsOnTheActionsTrace)
{
    ScopedActionSeams seams;
    FakePersistentAction action(nullptr, "p");
    action.setEvents(aw::vector<awActionEvent*>{new FakeEvent("a"), new FakeEvent("b")});
    awDebugTools::awDebugOutput& trace = awAction::sTrace();
    // Initialized before the capture begins, so the captured text holds only what describeEvents
    // writes.
    trace.initialize(L"actions", awString::IString(awDebugTools::awDebugOutput::sm_Stderr, awString::eUTF8));
    testing::internal::CaptureStderr();
    action.describeEvents();  // the trace is off
    trace.setEnabled(true);
    action.describeEvents();
    trace.setEnabled(false);
    // Each event appears once, so the call made while the trace was off wrote nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\tFake a\n\tFake b\n");
}

TEST(awActionClock, AccumulatesRunsOnTheInstalledTime)
{
    ScopedActionSeams seams;
    awActionClock clock;
    EXPECT_EQ(clock.check(), 0.0);
    clock.start();
    seams.time.advance(2.0);
    // check includes the run still in progress, without a stop first.
    EXPECT_DOUBLE_EQ(clock.check(), 2.0);
    clock.stop();
    seams.time.advance(5.0);  // stopped: not counted
    EXPECT_DOUBLE_EQ(clock.check(), 2.0);
    clock.start();
    seams.time.advance(1.0);
    // Runs add up: 2 seconds before the stop plus 1 after the restart, without the 5 in between.
    EXPECT_DOUBLE_EQ(clock.check(), 3.0);
    EXPECT_TRUE(clock.running());
    // clear also stops a running clock, so the second that follows is not counted.
    clock.clear();
    EXPECT_FALSE(clock.running());
    seams.time.advance(1.0);
    EXPECT_EQ(clock.check(), 0.0);
}
