#include "ActionTestSupport.h"

#include "awPlaybackManager.h"
#include "awPlaybackStats.h"

#include <gtest/gtest.h>

using namespace actiontest;

namespace {

// Playback with a guard: a run that has not ended after many pumps is stopped and reported,
// instead of hanging the test.
bool playGuarded(ScopedActionSeams& seams, awPlaybackStats& stats, bool* blocked = nullptr)
{
    seams.pump.onPump = [blocked, previous = seams.pump.onPump](int n) {
        if (previous)
            previous(n);
        if (n > 200000) {
            if (blocked)
                *blocked = true;
            awPlaybackManager::instance()->stopPlayback();
            awPlaybackManager::instance()->setGestureOpen(false);
        }
    };
    return awPlaybackManager::instance()->playback(stats);
}

FakeAction* stampedAction(ActionLog& log, const std::string& label, float start)
{
    auto* action = new FakeAction(&log, label);
    action->setStartTime(start);
    return action;
}

// A recording installed the way the recording reader does it.
void install(std::initializer_list<awAction*> actions, float duration)
{
    awActionList list;
    for (awAction* a : actions)
        list.addAction(a);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startLoadFromFile();
    manager->setActions(list);
    manager->stopLoadFromFile();
    manager->setRecordedDuration(duration);
}

} // namespace

TEST(awPlaybackManager, ScalesRecordedTimesBySpeed)
{
    ScopedActionSeams seams;
    ActionLog log;
    install({stampedAction(log, "a", 0.0f), stampedAction(log, "b", 1.0f), stampedAction(log, "c", 3.0f)}, 3.0f);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->setPlaybackSpeed(2.0f);
    const double t0 = seams.time.now();
    awPlaybackStats stats;
    EXPECT_TRUE(playGuarded(seams, stats));
    ASSERT_EQ(log.names(), (std::vector<std::string>{"perform a", "perform b", "perform c"}));
    EXPECT_NEAR(log.entries[0].at - t0, 0.0, 0.001);
    EXPECT_NEAR(log.entries[1].at - t0, 0.5, 0.001);
    EXPECT_NEAR(log.entries[2].at - t0, 1.5, 0.001);
    EXPECT_GT(seams.pump.count(), 0);
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_NEAR(stats.totalTime(), 1.5, 0.01);

    for (float speed : {0.0f, -3.0f}) {
        manager->setPlaybackSpeed(speed);
        EXPECT_FLOAT_EQ(manager->playbackSpeed(), 0.1f);
    }
}

TEST(awPlaybackManager, UnsortedStartsAndShortDurationsDoNotBlock)
{
    ScopedActionSeams seams;
    ActionLog log;
    // "b" starts after "c"; the duration ends before "c" starts.
    install({stampedAction(log, "a", 0.0f), stampedAction(log, "b", 2.0f), stampedAction(log, "c", 1.0f),
             stampedAction(log, "d", 4.0f)},
            3.0f);
    const double t0 = seams.time.now();
    awPlaybackStats stats;
    bool blocked = false;
    EXPECT_TRUE(playGuarded(seams, stats, &blocked));
    EXPECT_FALSE(blocked);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"perform a", "perform b", "perform c", "perform d"}));
    EXPECT_NEAR(log.entries[1].at - t0, 2.0, 0.002);
    EXPECT_NEAR(log.entries[2].at - t0, 2.0, 0.002); // at once: its time has passed
    EXPECT_NEAR(log.entries[3].at - t0, 4.0, 0.002);
}

TEST(awPlaybackManager, CountsRefusalsAcrossRuns)
{
    ScopedActionSeams seams;
    ActionLog log;
    auto* refuses = new FakeAction(&log, "refuses", false);
    refuses->setStartTime(0.0f);
    install({refuses, stampedAction(log, "ok", 0.0f)}, 0.0f);
    awPlaybackStats stats;
    EXPECT_FALSE(playGuarded(seams, stats));
    EXPECT_EQ(stats.numErrors(), 1);
    EXPECT_EQ(log.names().size(), 2u); // the run went on after the refusal
    EXPECT_FALSE(playGuarded(seams, stats));
    EXPECT_EQ(stats.numErrors(), 2);

    // An empty recording plays nothing and succeeds with fresh stats.
    install({}, 0.0f);
    awPlaybackStats fresh;
    EXPECT_TRUE(playGuarded(seams, fresh));
}

TEST(awPlaybackManager, RecordsOnlyStampedActionsAndPerformsOnRequest)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    auto* early = new FakeAction(&log, "made before recording"); // start time -1
    manager->startRecording();
    seams.time.advance(0.5);
    manager->addAction(early, true);
    manager->addAction(new FakeAction(&log, "performed"), true);
    manager->addAction(new FakeAction(&log, "recorded only"), false);
    manager->stopRecording();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"perform made before recording", "perform performed"}));
    ASSERT_EQ(manager->getActions().numItems(), 2);
    EXPECT_EQ(static_cast<FakeAction*>(manager->getActions().at(0))->label(), "performed");
    EXPECT_FLOAT_EQ(manager->getActions().at(0)->startTime(), 0.5f);

    // Not recording: performed and deleted (ASan sees a leak or a double delete otherwise).
    manager->addAction(new FakeAction(&log, "idle"), true);
    manager->addAction(new FakeAction(&log, "idle, not performed"), false);
    manager->addAction(nullptr, true);
    EXPECT_EQ(log.names().back(), "perform idle");
    EXPECT_EQ(manager->getActions().numItems(), 2);
}

namespace {
// The hook of the test below; it records only while the test arms it (hooks stay for the process).
ActionLog* s_startStateLog = nullptr;
void recordStartState()
{
    if (s_startStateLog)
        awPlaybackManager::instance()->addAction(new FakeAction(s_startStateLog, "start state"), false);
}
} // namespace

// What a recording must replay from is recorded by the start hooks as its first action, once
// however often its hook was added, and is recorded, not performed.
TEST(awPlaybackManager, StartHooksRecordTheStateARecordingBeginsWith)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->addRecordingStartHook(&recordStartState);
    manager->addRecordingStartHook(&recordStartState);
    manager->addRecordingStartHook(nullptr);
    s_startStateLog = &log;
    manager->startRecording();
    seams.time.advance(0.5);
    manager->addAction(new FakeAction(&log, "drawn"), false);
    manager->stopRecording();
    s_startStateLog = nullptr;
    ASSERT_EQ(manager->getActions().numItems(), 2);
    EXPECT_EQ(static_cast<FakeAction*>(manager->getActions().at(0))->label(), "start state");
    EXPECT_FLOAT_EQ(manager->getActions().at(0)->startTime(), 0.0f);
    EXPECT_EQ(static_cast<FakeAction*>(manager->getActions().at(1))->label(), "drawn");
    EXPECT_TRUE(log.names().empty());
}

TEST(awPlaybackManager, SplitsEventRunsAroundOrdinaryActions)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    FakePersistentAction tool(&log, "tool");
    tool.inputEvent(new FakeEvent("before")); // input before the recording is not kept

    manager->startRecording();
    seams.time.advance(1.0);
    tool.inputEvent(new FakeEvent("e1"));
    seams.time.advance(0.5);
    tool.inputEvent(new FakeEvent("e2"));
    seams.time.advance(0.5);
    manager->addAction(new FakeAction(&log, "ordinary"), true); // at 2.0
    seams.time.advance(1.0);
    tool.inputEvent(new FakeEvent("e3"));
    seams.time.advance(1.0);
    manager->stopRecording();

    awActionList& recorded = manager->getActions();
    ASSERT_EQ(recorded.numItems(), 3);
    auto* first = dynamic_cast<FakePersistentAction*>(recorded.at(0));
    auto* ordinary = dynamic_cast<FakeAction*>(recorded.at(1));
    auto* second = dynamic_cast<FakePersistentAction*>(recorded.at(2));
    ASSERT_TRUE(first && ordinary && second);
    // The tool was current when recording started: its run is stamped from that moment.
    EXPECT_EQ(first->eventLabels(), (std::vector<std::string>{"e1", "e2"}));
    EXPECT_FLOAT_EQ(first->startTime(), 0.0f);
    EXPECT_FLOAT_EQ(ordinary->startTime(), 2.0f);
    EXPECT_EQ(second->eventLabels(), (std::vector<std::string>{"e3"}));
    EXPECT_FLOAT_EQ(second->startTime(), 2.0f); // the moment of the interruption
    EXPECT_FLOAT_EQ(manager->recordedDuration(), 4.0f);
    EXPECT_DOUBLE_EQ(first->events()[1]->timeStamp(), 0.5);
    EXPECT_EQ(tool.numEvents(), 0u);
    EXPECT_EQ(tool.startTime(), -1.0f);
}

TEST(awPlaybackManager, RegisteredActionHandedBackIsRecordedOnceAndNotPerformed)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    auto* gesture = new FakePersistentAction(&log, "drag", true);
    seams.time.advance(1.0);
    gesture->inputEvent(new FakeEvent("a"));
    manager->addAction(gesture, true); // the tool hands its finished gesture over
    EXPECT_FALSE(manager->isRegistered(gesture));
    EXPECT_EQ(manager->currentPersistentAction(), nullptr);

    // A registered action that is not current is deleted (ASan checks).
    manager->addAction(new FakePersistentAction(&log, "unused", true), true);
    manager->stopRecording();
    EXPECT_EQ(log.names(), (std::vector<std::string>{"drag:a"}));
    ASSERT_EQ(manager->getActions().numItems(), 1);
    EXPECT_EQ(manager->getActions().at(0), gesture);
    EXPECT_FLOAT_EQ(gesture->startTime(), 1.0f);
}

TEST(awPlaybackManager, PiecesWithoutInputAreNotRecorded)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    auto* tool = new FakePersistentAction(&log, "tool", true);
    tool->inputEvent(new FakeEvent("e1"));
    seams.time.advance(1.0);
    // Commands after the tool's run: the run is recorded once, the tool's emptiness never.
    manager->addAction(new FakeAction(&log, "first"), true);
    seams.time.advance(1.0);
    manager->addAction(new FakeAction(&log, "second"), true);
    manager->stopRecording();
    std::vector<std::string> recorded;
    for (int i = 0; i < manager->getActions().numItems(); ++i)
        recorded.push_back(manager->getActions().at(i)->stringName().asChar());
    EXPECT_EQ(recorded, (std::vector<std::string>{"FakePersistent", "FakeAction", "FakeAction"}));

    // Handed back by its tool with nothing since the last command: not recorded either.
    manager->startRecording();
    tool->inputEvent(new FakeEvent("e2"));
    manager->addAction(new FakeAction(&log, "third"), true);
    manager->addAction(tool, false);
    manager->stopRecording();
    EXPECT_EQ(manager->getActions().numItems(), 2);
}

TEST(awPlaybackManager, ReplaysEventTimingAndFinishesAnOpenGestureWhenStopped)
{
    ScopedActionSeams seams;
    ActionLog log;
    auto* stroke = new FakePersistentAction(&log, "stroke");
    aw::vector<awActionEvent*> events;
    const char* labels[] = {"down", "m1", "m2", "up", "after"};
    for (int i = 0; i < 5; ++i) {
        events.push_back(new FakeEvent(labels[i]));
        events.back()->setTimeStamp(0.2 * i);
    }
    stroke->setEvents(events);
    stroke->setStartTime(0.0f);
    stroke->afterEvent = [](const std::string& label) {
        if (label == "m1")
            awPlaybackManager::instance()->stopPlayback();
    };
    install({stroke, stampedAction(log, "next", 5.0f)}, 5.0f);
    awPlaybackManager::instance()->setPlaybackSpeed(2.0f);
    const double t0 = seams.time.now();
    awPlaybackStats stats;
    EXPECT_TRUE(playGuarded(seams, stats));
    // Stopped inside the gesture: replay goes on to its pen-up, then stops.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"stroke:down", "stroke:m1", "stroke:m2", "stroke:up"}));
    EXPECT_NEAR(log.entries[1].at - t0, 0.1, 0.002);
    EXPECT_NEAR(log.entries[3].at - t0, 0.3, 0.002);
    EXPECT_FALSE(awPlaybackManager::instance()->isGestureOpen());
}

TEST(awPlaybackManager, ARecordingCutMidGestureLeavesNoGestureOpen)
{
    ScopedActionSeams seams;
    ActionLog log;
    auto* stroke = new FakePersistentAction(&log, "stroke");
    stroke->setEvents(aw::vector<awActionEvent*>{new FakeEvent("down"), new FakeEvent("m1")});
    stroke->setStartTime(0.0f);
    install({stroke, stampedAction(log, "a", 1.0f), stampedAction(log, "b", 2.0f)}, 2.0f);
    awPlaybackStats stats;
    EXPECT_TRUE(playGuarded(seams, stats));
    EXPECT_FALSE(awPlaybackManager::instance()->isGestureOpen());

    // A later recording can be stopped: a stop at the first pump ends it after its first action.
    log.entries.clear();
    install({stampedAction(log, "c", 0.0f), stampedAction(log, "d", 1.0f)}, 1.0f);
    seams.pump.onPump = [](int) { awPlaybackManager::instance()->stopPlayback(); };
    awPlaybackManager::instance()->playback(stats);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"perform c"}));
    EXPECT_FALSE(awPlaybackManager::instance()->isGestureOpen());
}

TEST(awPlaybackManager, SetActionsWithAnEmptyListKeepsTheRecording)
{
    ScopedActionSeams seams;
    ActionLog log;
    install({stampedAction(log, "kept", 0.0f)}, 0.0f);
    awActionList empty;
    EXPECT_EQ(awPlaybackManager::instance()->setActions(empty), 0);
    ASSERT_EQ(awPlaybackManager::instance()->getActions().numItems(), 1);

    auto* replacement = stampedAction(log, "new", 0.0f);
    awActionList list;
    list.addAction(replacement);
    awAction* old = awPlaybackManager::instance()->getActions().at(0);
    EXPECT_EQ(awPlaybackManager::instance()->setActions(list), 1);
    EXPECT_EQ(awPlaybackManager::instance()->getActions().at(0), replacement);
    awAction::destroy(old); // setActions hands the old pointers back to their holder
}

TEST(awPlaybackManager, ReplayReadsTheSpeedAtEveryStep)
{
    ScopedActionSeams seams;
    ActionLog log;
    auto* drag = new FakePersistentAction(&log, "drag");
    aw::vector<awActionEvent*> events;
    for (int i = 0; i < 3; ++i) {
        events.push_back(new FakeEvent("e" + std::to_string(i)));
        events.back()->setTimeStamp(i * 1.0);
    }
    drag->setEvents(events);
    drag->setStartTime(0.0f);
    drag->afterEvent = [](const std::string& label) {
        if (label == "e0")
            awPlaybackManager::instance()->setPlaybackSpeed(2.0f);
    };
    install({drag}, 2.0f);
    const double t0 = seams.time.now();
    awPlaybackStats stats;
    EXPECT_TRUE(playGuarded(seams, stats));
    ASSERT_EQ(log.names(), (std::vector<std::string>{"drag:e0", "drag:e1", "drag:e2"}));
    EXPECT_NEAR(log.entries[1].at - t0, 0.5, 0.002);
    EXPECT_NEAR(log.entries[2].at - t0, 1.0, 0.002);
}

namespace {
// The hook of the test below: it notes whether the manager still played when it ran.
ActionLog* s_endLog = nullptr;
void noteEnd()
{
    if (s_endLog)
        s_endLog->add(awPlaybackManager::instance()->isPlaying() ? "end while playing" : "end");
}
} // namespace

// The end hooks run once after every playback, when it is over, whether it ran to its end, was
// stopped or had nothing to play; a hook added twice runs once.
TEST(awPlaybackManager, EndHooksRunOnceWhenEveryPlaybackIsOver)
{
    ScopedActionSeams seams;
    ActionLog log;
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->addPlaybackEndHook(&noteEnd);
    manager->addPlaybackEndHook(&noteEnd);
    manager->addPlaybackEndHook(nullptr);
    s_endLog = &log;
    awPlaybackStats stats;

    install({stampedAction(log, "a", 0.0f), stampedAction(log, "b", 0.5f)}, 0.5f);
    EXPECT_TRUE(playGuarded(seams, stats));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"perform a", "perform b", "end"}));

    log.entries.clear();
    install({stampedAction(log, "c", 0.0f), stampedAction(log, "d", 1.0f)}, 1.0f);
    seams.pump.onPump = [](int) { awPlaybackManager::instance()->stopPlayback(); };
    manager->playback(stats);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"perform c", "end"}));
    s_endLog = nullptr;
}

namespace {

// A recorded action that notes, while it is performed, which actions the manager says it replays.
class ReplayProbe final : public awAction {
public:
    explicit ReplayProbe(std::vector<const awAction*> asked) : m_asked(std::move(asked)) {}
    bool performAction() override
    {
        m_asked.push_back(this);
        for (const awAction* action : m_asked)
            seen.push_back(awPlaybackManager::instance()->isReplaying(action));
        return true;
    }
    awString::CString stringName() const override { return "ReplayProbe"; }
    std::vector<bool> seen;

private:
    std::vector<const awAction*> m_asked;
};

} // namespace

// Only the action the playback performs at that moment is replayed: not a command the person
// gives meanwhile (another action), not the recording's other actions, and nothing between
// actions or once the playback is over.
TEST(awPlaybackManager, OnlyTheActionBeingPerformedIsReplayed)
{
    ScopedActionSeams seams;
    ActionLog log;
    FakeAction persons(&log, "the person's");
    FakeAction* later = stampedAction(log, "later", 1.0f);
    auto* probe = new ReplayProbe({&persons, later, nullptr});
    probe->setStartTime(0.0f);
    install({probe, later}, 1.0f);
    awPlaybackManager* manager = awPlaybackManager::instance();
    bool replayedBetween = false;
    seams.pump.onPump = [&](int) { replayedBetween = replayedBetween || manager->isReplaying(probe) || manager->isReplaying(later); };
    awPlaybackStats stats;
    EXPECT_TRUE(playGuarded(seams, stats));
    // The person's, the later one, none, the probe itself.
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(replayedBetween);
    EXPECT_FALSE(manager->isReplaying(probe));
}
