#include "awUndoCommand.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "awUndoReport.h"

#include "awRTBSignalClient.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace awUndoManagerTestLocal {

// Records every do and undo in a shared log so tests can check order and count.
class RecordingCommand : public awUndo::Command {
public:
    RecordingCommand(awUndo::Group* group, const char* name, std::vector<std::string>* log,
                     std::int64_t bytes = 1024)
        : awUndo::Command(group, name), m_log(log), m_bytes(bytes)
    {
    }
    ~RecordingCommand() override
    {
        if (m_log)
            m_log->push_back(std::string("delete ") + getName());
    }

    bool commandDoIt() override
    {
        m_log->push_back(std::string("do ") + getName());
        return !failDo;
    }
    bool commandUndoIt() override
    {
        m_log->push_back(std::string("undo ") + getName());
        return !failUndo;
    }
    std::int64_t getNumBytesUsed() const override { return m_bytes; }

    bool failDo = false;
    bool failUndo = false;

private:
    std::vector<std::string>* m_log;
    std::int64_t m_bytes;
};

class UndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override { m_manager.reset(awUndo::newManager()); }

    // Opens a group named name holding one command per entry of commands.
    awUndo::Group* addGroup(const char* name, std::vector<const char*> commands, bool dynamic = false,
                            std::int64_t bytes = 1024)
    {
        awUndo::Group* g = m_manager->newGroup(name, dynamic);
        if (g)
            for (const char* c : commands)
                new RecordingCommand(g, c, &m_log, bytes);
        return g;
    }

    std::vector<std::string> takeLog()
    {
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }

    std::vector<int> groupIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < m_manager->getNumGroups(false); ++i)
            ids.push_back(m_manager->getGroup(i)->getID());
        return ids;
    }

    std::vector<std::string> m_log;
    std::unique_ptr<awUndo::Manager> m_manager;
};

typedef std::vector<std::string> Strings;

TEST_F(UndoManagerTest, NewManagerHasTheDefaultLimitsAndAnEmptyHistory)
{
    EXPECT_EQ(m_manager->getUndoGroupLimit(), 0);
    EXPECT_EQ(m_manager->getUndoMemoryLimit(), 10000000);
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
    EXPECT_EQ(m_manager->getCurrentGroup(), nullptr);
    EXPECT_FALSE(m_manager->undoAvailable());
    EXPECT_FALSE(m_manager->doAvailable());
    // Undo at the beginning and redo at the end are not errors.
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(UndoManagerTest, CommandsAndGroupsTakeIdsFromOne)
{
    awUndo::Group* g1 = addGroup("A", {"a1", "a2"});
    awUndo::Group* g2 = addGroup("B", {});
    EXPECT_EQ(g1->getID(), 1);
    EXPECT_EQ(g2->getID(), 2);
    EXPECT_STREQ(g1->getName(), "A");
    ASSERT_EQ(g1->getNumCommands(), 2);
    EXPECT_EQ(g1->getCommand(0)->getID(), 1);
    EXPECT_EQ(g1->getCommand(1)->getID(), 2);
    EXPECT_EQ(g1->getCommand(-1), g1->getCommand(1));
    EXPECT_EQ(g1->getCommand(-3), nullptr);
    EXPECT_EQ(g1->getCommand(2), nullptr);
    EXPECT_EQ(g1->getCurrentCommandIndex(), 1);
    EXPECT_EQ(g1->getNumBytesUsed(), 2048);

    // A command made without a group gets its id when a group adopts it.
    RecordingCommand* loose = new RecordingCommand(nullptr, "loose", &m_log);
    EXPECT_EQ(loose->getID(), 0);
    g2->addCommand(loose);
    EXPECT_EQ(loose->getID(), 1);
    g2->addCommand(nullptr);
    EXPECT_EQ(g2->getNumCommands(), 1);
    EXPECT_EQ(m_manager->getGroup(-1), g2);
    EXPECT_EQ(m_manager->getGroup(0), g1);
    EXPECT_EQ(m_manager->getGroup(2), nullptr);
    EXPECT_EQ(m_manager->getGroup(-3), nullptr);
    EXPECT_EQ(m_manager->findGroupWithID(2), g2);
    EXPECT_EQ(m_manager->findGroupWithID(9), nullptr);
}

TEST_F(UndoManagerTest, UndoAndRedoRunTheGroupsCommandsInOrder)
{
    addGroup("A", {"a1", "a2"});
    addGroup("B", {"b1"});
    EXPECT_TRUE(m_manager->undoAvailable());
    EXPECT_FALSE(m_manager->doAvailable());

    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo b1"}));
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo a2", "undo a1"}));
    EXPECT_FALSE(m_manager->undoAvailable());
    EXPECT_TRUE(m_manager->doAvailable());
    EXPECT_EQ(m_manager->getCurrentGroup(), m_manager->getGroup(0));
    EXPECT_TRUE(m_manager->undoIt());   // at the beginning: nothing happens
    EXPECT_TRUE(takeLog().empty());

    EXPECT_TRUE(m_manager->doIt());
    EXPECT_EQ(takeLog(), Strings({"do a1", "do a2"}));
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_EQ(takeLog(), Strings({"do b1"}));
    EXPECT_FALSE(m_manager->doAvailable());
    EXPECT_EQ(m_manager->getCurrentGroup(), nullptr);
}

TEST_F(UndoManagerTest, RefreshFlagIsSetByACommandThatAsksForIt)
{
    awUndo::Group* g = addGroup("A", {"a1", "a2"});
    g->getCommand(1)->setRefreshScreen(true);
    bool refresh = false;
    EXPECT_TRUE(m_manager->undoIt(&refresh));
    EXPECT_TRUE(refresh);
    refresh = false;
    g->getCommand(1)->setRefreshScreen(false);
    EXPECT_TRUE(m_manager->doIt(&refresh));
    EXPECT_FALSE(refresh);
}

TEST_F(UndoManagerTest, GroupLimitDropsTheOldestFreeableGroup)
{
    m_manager->setUndoGroupLimit(3);
    addGroup("1", {"c1"});
    addGroup("2", {"c2"});
    addGroup("3", {"c3"});
    takeLog();
    addGroup("4", {"c4"});
    EXPECT_EQ(groupIds(), std::vector<int>({2, 3, 4}));
    EXPECT_EQ(takeLog(), Strings({"delete c1"}));

    // An oldest group that is not freeable is never dropped, so the history grows past the limit.
    m_manager->getGroup(0)->setGroupFreeable(false);
    addGroup("5", {"c5"});
    EXPECT_EQ(groupIds(), std::vector<int>({2, 3, 4, 5}));
}

TEST_F(UndoManagerTest, GroupLimitCountsDynamicGroupsWithTheGroupBefore)
{
    m_manager->setUndoGroupLimit(2);
    addGroup("1", {"c1"});
    addGroup("1+", {"c1b"}, true);
    addGroup("2", {"c2"});
    EXPECT_EQ(m_manager->getNumGroups(false), 3);
    EXPECT_EQ(m_manager->getNumGroups(true), 2);
    takeLog();
    // Dropping group 1 takes its dynamic follower with it.
    addGroup("3", {"c3"});
    EXPECT_EQ(groupIds(), std::vector<int>({3, 4}));
    EXPECT_EQ(takeLog(), Strings({"delete c1", "delete c1b"}));
}

TEST_F(UndoManagerTest, LoweringTheGroupLimitAppliesItAtOnce)
{
    for (const char* name : {"1", "2", "3", "4"})
        addGroup(name, {name});
    m_manager->setUndoGroupLimit(2);
    EXPECT_EQ(groupIds(), std::vector<int>({3, 4}));
    // A negative limit switches undo off: every freeable group goes and no group can be opened.
    m_manager->setUndoGroupLimit(-1);
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
    EXPECT_EQ(m_manager->newGroup("off", false), nullptr);
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
}

TEST_F(UndoManagerTest, MemoryLimitDropsTheOldestGroupBeforeTheNewOneFills)
{
    ASSERT_EQ(m_manager->getUndoMemoryLimit(), 10000000);
    addGroup("1", {"c1"}, false, 4000000);
    addGroup("2", {"c2"}, false, 4000000);
    addGroup("3", {"c3"}, false, 4000000);
    // Three groups hold 12000000 bytes; the limit is checked when the next group opens.
    EXPECT_EQ(m_manager->getNumGroups(false), 3);
    awUndo::Group* g4 = m_manager->newGroup("4", false);
    ASSERT_NE(g4, nullptr);
    EXPECT_EQ(groupIds(), std::vector<int>({2, 3, 4}));
    EXPECT_EQ(m_manager->getNumBytesUsed(), 8000000);
}

TEST_F(UndoManagerTest, ByteCountsDoNotWrapPastTwoGigabytes)
{
    m_manager->setUndoMemoryLimit(0);
    addGroup("big", {"p1", "p2"}, false, 1500000000);
    addGroup("bigger", {"p3"}, false, 1500000000);
    EXPECT_EQ(m_manager->getGroup(0)->getNumBytesUsed(), INT64_C(3000000000));
    EXPECT_EQ(m_manager->getNumBytesUsed(), INT64_C(4500000000));
    // A 32-bit sum would wrap to about 205 MB and keep both groups; the true sum is over the
    // limit until the oldest group goes.
    m_manager->setUndoMemoryLimit(2000000000);
    EXPECT_EQ(groupIds(), std::vector<int>({2}));
}

TEST_F(UndoManagerTest, DynamicGroupsUndoAndRedoWithTheGroupBefore)
{
    addGroup("base", {"a"});
    addGroup("edit", {"b"});
    addGroup("edit+1", {"c"}, true);
    addGroup("edit+2", {"d"}, true);
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo d", "undo c", "undo b"}));
    EXPECT_EQ(m_manager->getCurrentGroup()->getID(), 2);
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_EQ(takeLog(), Strings({"do b", "do c", "do d"}));
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo d", "undo c", "undo b", "undo a"}));
}

TEST_F(UndoManagerTest, AssociatedGroupsUndoAsOne)
{
    for (const char* name : {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8"})
        addGroup(name, {name});
    m_manager->associateGroups(5, 7);
    for (int id : {5, 6, 7})
        EXPECT_EQ(m_manager->findGroupWithID(id)->isGroupDynamic(), id != 5) << id;
    EXPECT_EQ(m_manager->getNumGroups(true), 6);
    takeLog();

    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo g8"}));
    EXPECT_TRUE(m_manager->willGroupBeUndone(5));
    EXPECT_FALSE(m_manager->willGroupBeUndone(4));
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo g7", "undo g6", "undo g5"}));
    EXPECT_TRUE(m_manager->willGroupBeUndone(4));
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_EQ(takeLog(), Strings({"do g5", "do g6", "do g7"}));
}

TEST_F(UndoManagerTest, OpeningAGroupAfterUndoDestroysTheUndoneGroups)
{
    addGroup("1", {"c1"});
    addGroup("2", {"c2"});
    addGroup("3", {"c3"});
    m_manager->undoIt();
    m_manager->undoIt();
    m_manager->undoIt();
    takeLog();
    awUndo::Group* g = m_manager->newGroup("4", false);
    EXPECT_EQ(takeLog(), Strings({"delete c1", "delete c2", "delete c3"}));
    EXPECT_EQ(m_manager->getNumGroups(false), 1);
    EXPECT_EQ(m_manager->getGroup(0), g);
    EXPECT_FALSE(m_manager->doAvailable());
}

TEST_F(UndoManagerTest, OpeningAGroupKeepsTheAppliedPartOfAPartlyUndoneGroup)
{
    addGroup("1", {"c1"});
    awUndo::Group* steps = addGroup("steps", {"s1", "s2", "s3"});
    steps->setCommandUndoRedoStep(1);
    addGroup("3", {"c3"});
    m_manager->undoIt();
    m_manager->undoIt();   // undoes s3 only: s1 and s2 are still in the document
    ASSERT_EQ(m_manager->getCurrentGroup(), steps);
    takeLog();

    awUndo::Group* next = addGroup("4", {"c4"});
    EXPECT_EQ(takeLog(), Strings({"delete s3", "delete c3"}));
    EXPECT_EQ(groupIds(), std::vector<int>({1, 2, 4}));
    EXPECT_EQ(steps->getNumCommands(), 2);
    EXPECT_EQ(m_manager->getCurrentGroup(), nullptr);
    EXPECT_FALSE(m_manager->doAvailable());

    // Undo walks back through the kept commands before reaching the older group.
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo c4"}));
    EXPECT_EQ(m_manager->getCurrentGroup(), next);
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo s2", "undo s1", "undo c1"}));
    EXPECT_FALSE(m_manager->undoAvailable());
}

TEST_F(UndoManagerTest, SteppedGroupUndoesAndRedoesOneCommandPerCall)
{
    awUndo::Group* g = addGroup("steps", {"s1", "s2", "s3"});
    g->setCommandUndoRedoStep(1);
    EXPECT_EQ(g->commandUndoRedoStep(), 1);

    const struct { const char* expected; int index; } undos[] = {
        {"undo s3", 1}, {"undo s2", 0}, {"undo s1", -1}};
    for (const auto& u : undos) {
        SCOPED_TRACE(u.expected);
        EXPECT_TRUE(m_manager->undoIt());
        EXPECT_EQ(takeLog(), Strings({u.expected}));
        EXPECT_EQ(g->getCurrentCommandIndex(), u.index);
        EXPECT_EQ(m_manager->getCurrentGroup(), g);   // the cursor stays on the group
    }
    EXPECT_TRUE(g->isUndone());
    EXPECT_FALSE(m_manager->undoAvailable());

    const struct { const char* expected; int index; bool cursorOnGroup; } dos[] = {
        {"do s1", 0, true}, {"do s2", 1, true}, {"do s3", 2, false}};
    for (const auto& d : dos) {
        SCOPED_TRACE(d.expected);
        EXPECT_TRUE(m_manager->doAvailable());
        EXPECT_TRUE(m_manager->doIt());
        EXPECT_EQ(takeLog(), Strings({d.expected}));
        EXPECT_EQ(g->getCurrentCommandIndex(), d.index);
        EXPECT_EQ(m_manager->getCurrentGroup() == g, d.cursorOnGroup);
    }
    EXPECT_FALSE(m_manager->doAvailable());
}

TEST_F(UndoManagerTest, AddingACommandDropsTheUndoneCommandsOfItsGroup)
{
    awUndo::Group* g = addGroup("steps", {"s1", "s2", "s3"});
    g->setCommandUndoRedoStep(1);
    m_manager->undoIt();
    m_manager->undoIt();
    takeLog();
    new RecordingCommand(g, "s4", &m_log);
    EXPECT_EQ(takeLog(), Strings({"delete s2", "delete s3"}));
    ASSERT_EQ(g->getNumCommands(), 2);
    EXPECT_STREQ(g->getCommand(1)->getName(), "s4");
    EXPECT_EQ(g->getCurrentCommandIndex(), 1);
    g->removeCommands(1, 1);   // empty range: nothing
    g->removeCommands(0, 3);   // past the end: nothing
    EXPECT_EQ(g->getNumCommands(), 2);
    g->removeCommands(0, 1);
    EXPECT_EQ(takeLog(), Strings({"delete s1"}));
    EXPECT_EQ(g->getNumCommands(), 1);
}

TEST_F(UndoManagerTest, UndoSkipsEmptyGroups)
{
    addGroup("A", {"a"});
    addGroup("empty1", {});
    addGroup("empty2", {});
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"undo a"}));
    EXPECT_FALSE(m_manager->undoAvailable());
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_EQ(takeLog(), Strings({"do a"}));
}

TEST_F(UndoManagerTest, DeleteLastGroupClearsAppliedHistoryButRemovesAnEmptyGroupAlone)
{
    addGroup("1", {"c1"});
    addGroup("2", {"c2"});
    addGroup("empty", {});
    m_manager->deleteLastGroup();
    EXPECT_EQ(groupIds(), std::vector<int>({1, 2}));
    m_manager->deleteLastGroup();
    EXPECT_EQ(m_manager->getNumGroups(false), 0);

    // Not at the end of the history: nothing happens.
    addGroup("3", {"c3"});
    m_manager->undoIt();
    m_manager->deleteLastGroup();
    EXPECT_EQ(m_manager->getNumGroups(false), 1);
}

TEST_F(UndoManagerTest, FailingUndoEmptiesTheHistoryAndAnswersFalse)
{
    addGroup("1", {"c1"});
    awUndo::Group* g = addGroup("2", {"c2", "c3"});
    static_cast<RecordingCommand*>(g->getCommand(0))->failUndo = true;
    EXPECT_FALSE(m_manager->undoIt());
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
    EXPECT_FALSE(m_manager->undoAvailable());
    EXPECT_FALSE(m_manager->doAvailable());
    Strings log = takeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "undo c3");
    EXPECT_EQ(log[1], "undo c2");
}

TEST_F(UndoManagerTest, FailingRedoEmptiesTheHistoryAndAnswersFalse)
{
    awUndo::Group* g = addGroup("1", {"c1"});
    m_manager->undoIt();
    static_cast<RecordingCommand*>(g->getCommand(0))->failDo = true;
    EXPECT_FALSE(m_manager->doIt());
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
}

TEST_F(UndoManagerTest, GroupWhoseDeclaredObjectWentFailsAndClearsTheHistory)
{
    int object = 0;
    addGroup("1", {"c1"});
    awUndo::Group* g = addGroup("2", {"c2"});
    g->declarePtr(&object);
    g->declarePtr(nullptr);
    EXPECT_TRUE(g->isPointerPresent(&object));
    EXPECT_FALSE(g->isPointerPresent(nullptr));
    m_manager->deletePtr(&object);
    EXPECT_FALSE(g->isValid());
    takeLog();
    // No command runs, and the failure is reported although nothing was undone.
    EXPECT_FALSE(m_manager->undoIt());
    EXPECT_EQ(m_manager->getNumGroups(false), 0);
    EXPECT_EQ(takeLog(), Strings({"delete c1", "delete c2"}));
}

TEST_F(UndoManagerTest, TrailingInvalidGroupsArePrunedWhenAGroupOpens)
{
    int object = 0;
    addGroup("1", {"c1"});
    awUndo::Group* g = addGroup("2", {"c2"});
    g->declarePtr(&object);
    m_manager->deletePtr(&object);
    addGroup("3", {"c3"});
    EXPECT_EQ(groupIds(), std::vector<int>({1, 3}));
}

TEST_F(UndoManagerTest, DestroyingTheGroupUnderTheCursorMovesTheCursorOn)
{
    awUndo::Group* g1 = addGroup("1", {"c1"});
    awUndo::Group* g2 = addGroup("2", {"c2"});
    awUndo::Group* g3 = addGroup("3", {"c3"});
    m_manager->undoIt();
    m_manager->undoIt();
    ASSERT_EQ(m_manager->getCurrentGroup(), g2);
    takeLog();

    delete g2;   // its owner drops it while the cursor is on it
    EXPECT_EQ(m_manager->getNumGroups(false), 2);
    EXPECT_EQ(m_manager->getCurrentGroup(), g3);
    EXPECT_TRUE(m_manager->doIt());
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_EQ(takeLog(), Strings({"delete c2", "do c3", "undo c3", "undo c1"}));
    EXPECT_EQ(m_manager->getCurrentGroup(), g1);

    // The last group under the cursor: the cursor goes to the end.
    m_manager->doIt();
    m_manager->doIt();
    m_manager->undoIt();
    ASSERT_EQ(m_manager->getCurrentGroup(), g3);
    delete g3;
    EXPECT_EQ(m_manager->getCurrentGroup(), nullptr);
    EXPECT_TRUE(m_manager->undoIt());
    EXPECT_TRUE(m_manager->doIt());
}

// A preview removed is a step cancelled: the group after it is redone next, as before it came.
TEST_F(UndoManagerTest, RemovingAPreviewGroupUnderTheCursorMovesTheCursorOn)
{
    addGroup("1", {"c1"});
    awUndo::Group* preview = addGroup("preview", {"p"});
    preview->setAsPreview(true);
    addGroup("3", {"c3"});
    m_manager->undoIt();
    m_manager->undoIt();
    ASSERT_EQ(m_manager->getCurrentGroup(), preview);
    std::vector<awUndo::Group*> removed;
    struct Listener : awRTB::SignalClient {
        std::vector<awUndo::Group*>* removed;
        void onRemoved(awUndo::Group* g) { removed->push_back(g); }
    } listener;
    listener.removed = &removed;
    m_manager->groupRemovedSignal.connect(&listener, &Listener::onRemoved);
    delete preview;
    EXPECT_EQ(removed, std::vector<awUndo::Group*>({preview}));
    EXPECT_EQ(m_manager->getCurrentGroup(), m_manager->getGroup(-1));
    EXPECT_TRUE(m_manager->doAvailable());
}

TEST_F(UndoManagerTest, PreviewGroupsChangeAvailability)
{
    awUndo::Group* g = addGroup("preview", {"p1", "p2"});
    g->setAsPreview(true);
    g->setCommandUndoRedoStep(2);
    EXPECT_TRUE(m_manager->undoAvailable());
    m_manager->undoIt();
    EXPECT_EQ(g->getCurrentCommandIndex(), -1);
    EXPECT_FALSE(m_manager->undoAvailable());
    EXPECT_TRUE(m_manager->doAvailable());
}

TEST_F(UndoManagerTest, SignalsTellListenersAboutActivityAndQueueChanges)
{
    struct Listener : awRTB::SignalClient {
        std::vector<bool> active, queue;
        void onActive(bool a) { active.push_back(a); }
        void onQueue(bool q) { queue.push_back(q); }
    } listener;
    m_manager->activeSignal.connect(&listener, &Listener::onActive);
    m_manager->queueChangedSignal.connect(&listener, &Listener::onQueue);

    struct ActiveProbe : RecordingCommand {
        using RecordingCommand::RecordingCommand;
        awUndo::Manager* manager = nullptr;
        bool sawActive = false;
        bool commandUndoIt() override
        {
            sawActive = manager->currentlyActive();
            return RecordingCommand::commandUndoIt();
        }
    };
    awUndo::Group* g = m_manager->newGroup("g", false);
    ActiveProbe* probe = new ActiveProbe(g, "probe", &m_log);
    probe->manager = m_manager.get();
    EXPECT_FALSE(listener.queue.empty());
    listener.active.clear();
    listener.queue.clear();

    m_manager->undoIt();
    EXPECT_TRUE(probe->sawActive);
    EXPECT_FALSE(m_manager->currentlyActive());
    EXPECT_EQ(listener.active, std::vector<bool>({true, false}));
    EXPECT_EQ(listener.queue, std::vector<bool>({true}));

    // The manager's last word is queueChanged(false).
    listener.queue.clear();
    m_manager.reset();
    ASSERT_FALSE(listener.queue.empty());
    EXPECT_FALSE(listener.queue.back());
}

namespace {
// A document edit: reports the change to the manager whenever it is done or undone.
class ChangingCommand final : public awUndo::Command {
public:
    ChangingCommand(awUndo::Group* group, awUndo::Manager& manager, bool failUndo)
        : awUndo::Command(group, "change"), m_manager(manager), m_failUndo(failUndo)
    {
    }
    bool commandDoIt() override { return m_manager.noteDocumentChanged(); }
    bool commandUndoIt() override { return !m_failUndo && m_manager.noteDocumentChanged(); }

private:
    awUndo::Manager& m_manager;
    bool m_failUndo;
};

// Steps, one letter each: e an edit (a group whose command changes the document), n a group that
// changes nothing in it (a new current layer), f an edit whose undo fails, u undo, r redo, s save
// (the saved position here), x a change no group holds, c the history cleared. A live step: w a
// drag of a preview group (opened by the first, stepped, one changing command per drag), l a
// slider's live change (an empty preview group holding the change), k the step kept, a the step
// cancelled (the group deleted); an e over an open step is the step's record.
void playSteps(awUndo::Manager& manager, const char* steps, std::vector<std::string>* log)
{
    awUndo::Group* live = nullptr;
    for (const char* step = steps; *step != '\0'; ++step) {
        switch (*step) {
        case 'e':
        case 'f':
            new ChangingCommand(manager.newGroup("edit", false), manager, *step == 'f');
            EXPECT_TRUE(manager.noteDocumentChanged());
            live = nullptr;
            break;
        case 'n':
            new RecordingCommand(manager.newGroup("layer", false), "layer", log);
            break;
        case 'w':
            if (live == nullptr) {
                live = manager.newPreviewGroup("warp");
                ASSERT_NE(live, nullptr);
                live->setCommandUndoRedoStep(1);
            }
            new ChangingCommand(live, manager, false);
            EXPECT_TRUE(manager.noteDocumentChanged());
            break;
        case 'l':
            live = manager.newPreviewGroup("opacity");
            ASSERT_NE(live, nullptr);
            EXPECT_TRUE(manager.noteDocumentChanged());
            EXPECT_FALSE(manager.atCleanPoint());
            break;
        case 'k':
            live->setAsPreview(false);
            live = nullptr;
            break;
        case 'a':
            delete live;
            live = nullptr;
            break;
        case 'u':
            (void)manager.undoIt();
            break;
        case 'r':
            (void)manager.doIt();
            break;
        case 's':
            manager.setCleanPoint();
            break;
        case 'x':
            (void)manager.noteDocumentChanged();
            break;
        case 'c':
            manager.clearAllGroups();
            break;
        }
    }
}
} // namespace

TEST_F(UndoManagerTest, TheDocumentIsSavedOnlyAtTheSavedPositionWhileItCanBeReached)
{
    const struct {
        const char* steps;
        int groupLimit;
        bool saved;
    } cases[] = {
        {"", 0, true},
        {"e", 0, false},
        {"eu", 0, true},
        {"es", 0, true},
        {"esu", 0, false},
        {"esur", 0, true},
        // Undo past the save, then a new edit: the saved state is gone for good.
        {"esue", 0, false},
        {"esueu", 0, false},
        {"esueur", 0, false},
        {"eesuue", 0, false},
        // The branch cut away only what came after the save.
        {"eeuse", 0, false},
        {"eeuseu", 0, true},
        {"eesueeu", 0, false},
        // Groups that change nothing in the document leave it saved.
        {"esn", 0, true},
        {"esnu", 0, true},
        {"nsnnu", 0, true},
        {"esun", 0, false},
        {"esunu", 0, false},
        // A change the history does not hold.
        {"sx", 0, false},
        {"esx", 0, false},
        {"esxur", 0, false},
        {"esxs", 0, true},
        // The limits trim the history: what was saved at its beginning can no longer be reached,
        // a save after the trimmed group becomes the new beginning.
        {"seeeuu", 2, false},
        {"eseeu", 2, false},
        {"eseeuu", 2, true},
        // A cleared history keeps the document as it was.
        {"esc", 0, true},
        {"esec", 0, false},
        {"esecu", 0, false},
        {"eseuc", 0, true},
        // A failed undo leaves the document between two states.
        {"sfu", 0, false},
        {"esfu", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        m_manager.reset(awUndo::newManager());
        m_manager->setUndoGroupLimit(c.groupLimit);
        playSteps(*m_manager, c.steps, &m_log);
        EXPECT_EQ(m_manager->atCleanPoint(), c.saved);
    }
}

TEST_F(UndoManagerTest, SteppedGroupIsSavedAtTheStepOfTheSave)
{
    awUndo::Group* g = m_manager->newGroup("warp", false);
    g->setCommandUndoRedoStep(1);
    for (int i = 0; i < 3; ++i) {
        new ChangingCommand(g, *m_manager, false);
        ASSERT_TRUE(m_manager->noteDocumentChanged());
    }
    ASSERT_TRUE(m_manager->undoIt());
    m_manager->setCleanPoint();
    EXPECT_TRUE(m_manager->atCleanPoint());
    ASSERT_TRUE(m_manager->undoIt());
    EXPECT_FALSE(m_manager->atCleanPoint());
    ASSERT_TRUE(m_manager->doIt());
    EXPECT_TRUE(m_manager->atCleanPoint());
    // A new command in the group replaces its undone step: the saved state is gone.
    ASSERT_TRUE(m_manager->undoIt());
    new ChangingCommand(g, *m_manager, false);
    EXPECT_TRUE(m_manager->noteDocumentChanged());
    EXPECT_FALSE(m_manager->atCleanPoint());
}

// A live step holds its change from the first; cancelled, it leaves the history as it found it:
// the same saved state, undo and redo (steps as above).
TEST_F(UndoManagerTest, ALiveStepHoldsItsChangeAndItsCancelLeavesTheHistoryAsItWas)
{
    const struct {
        const char* steps;
        bool saved, undo, redo;
    } cases[] = {
        {"sw", false, true, false},
        {"swa", true, false, false},
        {"eeuswa", true, true, true},
        {"esuwa", false, false, true},
        {"eeuswua", true, true, true},
        {"eeuswr", false, true, false},
        {"eeuswwur", false, true, false},
        {"eeuswrar", false, true, false},
        // Kept: the redone groups go, as for any new step.
        {"eeuswk", false, true, false},
        {"eeuswku", true, true, true},
        {"eeuswwuk", false, true, false},
        {"eeuswwuku", true, true, true},
        // Saved with the step's change, which the cancel takes away.
        {"swsa", false, false, false},
        {"swsk", true, true, false},
        // The slider: its live change is the step's from the first.
        {"sl", false, false, false},
        {"sla", true, false, false},
        {"sle", false, true, false},
        {"sleu", true, false, true},
        {"eeusle", false, true, false},
        {"eeusleu", true, true, true},
        {"esuleu", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        m_manager.reset(awUndo::newManager());
        playSteps(*m_manager, c.steps, &m_log);
        EXPECT_EQ(m_manager->atCleanPoint(), c.saved);
        EXPECT_EQ(m_manager->undoAvailable(), c.undo);
        EXPECT_EQ(m_manager->doAvailable(), c.redo);
    }
}

namespace {
// A slider's live change: an empty live step while it moves; let go, it records one step
// ("undo live" in the log) when the value moved, or withdraws the step when it came back.
class SliderOwner final : public awUndo::LiveStepOwner {
public:
    SliderOwner(awUndo::Manager& manager, std::vector<std::string>* log) : m_manager(manager), m_log(log) {}
    void move(bool changes)
    {
        m_live = m_manager.newPreviewGroup("slider", this);
        ASSERT_NE(m_live, nullptr);
        m_changes = changes;
        EXPECT_TRUE(m_manager.noteDocumentChanged());
    }
    void endLiveStep() override
    {
        ++ended;
        if (!m_changes) {
            delete m_live;
            return;
        }
        awUndo::Group* record = m_manager.newGroup("record", false);
        ASSERT_NE(record, nullptr);
        struct Record final : RecordingCommand {
            Record(awUndo::Group* g, std::vector<std::string>* log, awUndo::Manager& m)
                : RecordingCommand(g, "live", log), manager(m)
            {
            }
            bool commandUndoIt() override { return RecordingCommand::commandUndoIt() && manager.noteDocumentChanged(); }
            bool commandDoIt() override { return RecordingCommand::commandDoIt() && manager.noteDocumentChanged(); }
            awUndo::Manager& manager;
        };
        new Record(record, m_log, m_manager);
        EXPECT_TRUE(m_manager.noteDocumentChanged());
    }
    int ended = 0;

private:
    awUndo::Manager& m_manager;
    std::vector<std::string>* m_log;
    awUndo::Group* m_live = nullptr;
    bool m_changes = false;
};
} // namespace

// Whatever uses the history while an owned live step is open ends it first, as its release
// would: one step of its own that a single undo takes back, or nothing when it changed nothing;
// never merged into the step that interrupted it.
TEST_F(UndoManagerTest, AnOwnedLiveStepEndsAsAStepOfItsOwnWhateverInterruptsIt)
{
    enum Entry { eNewGroup,
                 eNewLiveStep,
                 eUndo,
                 eRedo,
                 eSave,
                 eClear,
                 eDeleteLast };
    // Saved after one edit, with a second edit undone waiting to be redone; or the cursor at the
    // end, where a last group can be deleted.
    const char* const withRedo = "esneu";
    const char* const atEnd = "es";
    const struct {
        const char* name;
        const char* before;
        Entry entry;
        bool changes;
        bool saved, undo, redo;
        // Undos after the interruption until the one that takes back the live change alone
        // (0: it is not in the history).
        int undosToLive;
    } rows[] = {
        {"another step", withRedo, eNewGroup, true, false, true, false, 2},
        {"another step, unchanged", withRedo, eNewGroup, false, false, true, false, 0},
        {"another live step", withRedo, eNewLiveStep, true, false, true, false, 1},
        {"undo", withRedo, eUndo, true, true, true, true, 0},
        {"undo, unchanged", withRedo, eUndo, false, true, true, true, 0},
        {"redo", withRedo, eRedo, true, false, true, false, 1},
        {"redo, unchanged", withRedo, eRedo, false, false, true, false, 0},
        {"save", withRedo, eSave, true, true, true, false, 1},
        {"save, unchanged", withRedo, eSave, false, true, true, true, 0},
        {"history cleared", withRedo, eClear, true, false, false, false, 0},
        {"last group deleted", atEnd, eDeleteLast, true, false, true, false, 1},
        // Dropped: the group meant goes, and with its commands the whole history.
        {"last group deleted, unchanged", atEnd, eDeleteLast, false, true, false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_manager.reset(awUndo::newManager());
        m_log.clear();
        playSteps(*m_manager, row.before, &m_log);
        SliderOwner slider(*m_manager, &m_log);
        slider.move(row.changes);
        // The slider has changed the drawing, whether or not it came back.
        EXPECT_TRUE(m_manager->undoAvailable());
        EXPECT_FALSE(m_manager->doAvailable());
        switch (row.entry) {
        case eNewGroup:
            new ChangingCommand(m_manager->newGroup("edit", false), *m_manager, false);
            EXPECT_TRUE(m_manager->noteDocumentChanged());
            break;
        case eNewLiveStep: {
            SliderOwner other(*m_manager, &m_log);
            other.move(false);
            EXPECT_EQ(slider.ended, 1);
            other.endLiveStep();
            break;
        }
        case eUndo:
            EXPECT_TRUE(m_manager->undoIt());
            break;
        case eRedo:
            EXPECT_TRUE(m_manager->doIt());
            break;
        case eSave:
            m_manager->setCleanPoint();
            break;
        case eClear:
            m_manager->clearAllGroups();
            break;
        case eDeleteLast:
            m_manager->deleteLastGroup();
            break;
        }
        EXPECT_EQ(slider.ended, 1);
        EXPECT_EQ(m_manager->atCleanPoint(), row.saved);
        EXPECT_EQ(m_manager->undoAvailable(), row.undo);
        EXPECT_EQ(m_manager->doAvailable(), row.redo);
        for (int i = 1; i <= row.undosToLive; ++i) {
            m_log.clear();
            ASSERT_TRUE(m_manager->undoIt());
            if (i == row.undosToLive) {
                EXPECT_EQ(m_log, std::vector<std::string>({"undo live"}));
            }
        }
        if (row.undosToLive > 0 && row.entry != eSave) {
            EXPECT_TRUE(m_manager->atCleanPoint()) << "undone: the drawing as saved";
        }
        slider.ended = 0;
        m_manager->clearAllGroups();
        EXPECT_EQ(slider.ended, 0);
    }
}

TEST(UndoInstall, InstallingAnotherManagerDestroysTheOld)
{
    std::vector<std::string> log;
    awUndo::Manager* first = awUndo::newManager();
    new RecordingCommand(first->newGroup("g", false), "first", &log);
    awUndo::installManager(first);
    EXPECT_EQ(awUndo::getInstalledManager(), first);
    awUndo::installManager(first);   // the same manager again: kept
    EXPECT_EQ(awUndo::getInstalledManager(), first);
    EXPECT_TRUE(log.empty());

    awUndo::Manager* second = awUndo::newManager();
    awUndo::installManager(second);
    EXPECT_EQ(log, std::vector<std::string>({"delete first"}));
    EXPECT_EQ(awUndo::getInstalledManager(), second);
    awUndo::installManager(nullptr);
    EXPECT_EQ(awUndo::getInstalledManager(), nullptr);
}

TEST(UndoInstall, ExchangingKeepsTheManagerThatWasInstalled)
{
    std::vector<std::string> log;
    awUndo::Manager* drawing = awUndo::newManager();
    new RecordingCommand(drawing->newGroup("g", false), "drawing", &log);
    awUndo::installManager(drawing);
    std::unique_ptr<awUndo::Manager> own(awUndo::newManager());
    EXPECT_EQ(awUndo::exchangeInstalledManager(own.get()), drawing);
    EXPECT_EQ(awUndo::getInstalledManager(), own.get());
    EXPECT_EQ(awUndo::exchangeInstalledManager(drawing), own.get());
    EXPECT_TRUE(log.empty()) << "neither manager destroyed";
    EXPECT_EQ(awUndo::getInstalledManager(), drawing);
    EXPECT_EQ(drawing->getNumGroups(false), 1);
    awUndo::installManager(nullptr);
    EXPECT_EQ(log, std::vector<std::string>({"delete drawing"}));
}

TEST(UndoReport, TracesGoToAnOpenReportFileOnly)
{
    awTest::TempFolder folder;
    const std::string path = folder / "report.txt";
    EXPECT_FALSE(awUndoReportIsOpen());
    awUndoReport("dropped %d\n", 1);
    ASSERT_TRUE(awUndoReportOpen(path.c_str()));
    {
        std::unique_ptr<awUndo::Manager> m(awUndo::newManager());
        m->newGroup("Crop", false);
        m->clearAllGroups();
    }
    awUndoReportClose();
    awUndoReport("dropped %d\n", 2);
    const std::string text = awTest::readFile(path);
    EXPECT_NE(text.find("awUndo::newGroup (Crop, dynamic = 0)\n"), std::string::npos);
    EXPECT_NE(text.find("awUndo::Manager: clearAllGroups()\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

} // namespace awUndoManagerTestLocal
