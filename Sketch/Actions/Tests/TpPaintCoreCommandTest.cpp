/*
 * Checks how paint strokes in the engine become steps in the document's undo manager. A stroke
 * leaves a record in the engine's undo list, and a command holding that record's serial number
 * goes into the receiving group, or into a group of its own when none is set. Undo and redo then
 * run through the actions, and the tests compare layer pixels, the document's dirty flag, panel
 * blocking and redraw counts. Dropping the history, by clearing groups, flushing or closing the
 * drawing, must empty the engine's list as well.
 */
#include "CommandTestSupport.h"
#include "TpRedoAction.h"
#include "TpUndoAction.h"
#include "awActionFactory.h"

using PaintManagerTestSupport::anyNonZero;

namespace {
const ilTile kArea(0, 0, 0, 64, 64, 1);
}

class TpPaintCoreCommandTest : public CommandFixture {};

TEST_F(TpPaintCoreCommandTest, RecordWithoutReceivingGroupOpensItsOwnGroup)
{
    (void)addCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    ASSERT_TRUE(paintLine(10, 10, 50, 50, 4));

    EXPECT_EQ(groupNames(), std::vector<std::string>{"GenericPaintCore"});
    awUndo::Group* group = manager->getGroup(0);
    ASSERT_EQ(group->getNumCommands(), 1);
    auto* command = dynamic_cast<TpPaintCoreCommand*>(group->getCommand(0));
    ASSERT_NE(command, nullptr);
    // The serial number is the link between the two histories: the command must name the record
    // the stroke has just appended.
    EXPECT_EQ(command->serial(), PaintUndoList()->GetRecords().back()->GetSerialNumber());
    EXPECT_EQ(command->getName(), nullptr);
    EXPECT_TRUE(document->isDirty());
}

TEST_F(TpPaintCoreCommandTest, ReceivingGroupCollectsRecordsUndoneAndRedoneAsOneStep)
{
    (void)addCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    // Taken before the group opens, so that one undo can be held against the state ahead of both
    // strokes.
    const auto before = allLayerPixels(kArea);

    awUndo::Group* group = manager->newGroup("Edit", false);
    // Setting a receiving group also blocks panel updates; setting null at the end lifts the
    // block. The two calls must be paired or the panels stay blocked.
    TpPaintCoreCommand::setUndoGroup(group);
    EXPECT_EQ(links->panels.updatesBlocked, std::vector<bool>{true});
    ASSERT_TRUE(paintLine(10, 10, 50, 10, 4));
    setBrush(6, 6, 1, 1, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(paintLine(10, 8, 50, 40, 6)); // over the first line: order matters on undo
    TpPaintCoreCommand::setUndoGroup(nullptr);
    EXPECT_EQ(links->panels.updatesBlocked, (std::vector<bool>{true, false}));

    const auto after = allLayerPixels(kArea);
    // Without paint on the layers the later comparisons with before and after would pass even if
    // undo did nothing.
    ASSERT_TRUE(anyNonZero(after));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Edit"});
    ASSERT_EQ(group->getNumCommands(), 2);
    EXPECT_EQ(PaintUndoList()->GetCount(), 2);

    // Forgets the pair logged while recording, so the next check sees just the block and release
    // made by the undo itself.
    links->panels.updatesBlocked.clear();
    TpUndoAction undo;
    EXPECT_TRUE(undo.performAction());
    EXPECT_EQ(allLayerPixels(kArea), before);
    EXPECT_EQ(links->panels.updatesBlocked, (std::vector<bool>{true, false}));
    // Back where the drawing was made: unedited.
    EXPECT_FALSE(document->isDirty());

    TpRedoAction redo;
    EXPECT_TRUE(redo.performAction());
    EXPECT_EQ(allLayerPixels(kArea), after);
    EXPECT_TRUE(document->isDirty());

    // The group's end frees both records in the engine.
    manager->clearAllGroups();
    EXPECT_EQ(PaintUndoList()->GetCount(), 0);
}

TEST_F(TpPaintCoreCommandTest, BytesAndRefusals)
{
    // With no group and serial 0 there is no record behind the command: it reports its fixed 24
    // bytes and refuses to run either way.
    TpPaintCoreCommand none(nullptr, 0);
    EXPECT_EQ(none.getNumBytesUsed(), 24);
    EXPECT_FALSE(none.commandDoIt());
    EXPECT_FALSE(none.commandUndoIt());

    (void)addCanvas(64, 64);
    setBrush(4, 4, 1, 1);
    ASSERT_TRUE(paintLine(10, 10, 50, 50, 4));
    auto* command = dynamic_cast<TpPaintCoreCommand*>(manager->getGroup(0)->getCommand(0));
    ASSERT_NE(command, nullptr);
    const std::size_t recordBytes = PntUndoDB()->GetBytesUsed(command->serial());
    EXPECT_GT(recordBytes, 0u);
    // The size is the fixed 24 bytes plus whatever the engine reports for the record, so it is
    // computed here from the engine's answer.
    EXPECT_EQ(command->getNumBytesUsed(), 24 + static_cast<std::int64_t>(recordBytes));

    // A record the engine no longer knows fails, so the manager can drop the history.
    TpPaintCoreCommand stale(nullptr, 0xFFFFFFF0u);
    EXPECT_FALSE(stale.commandUndoIt());
    EXPECT_EQ(stale.getNumBytesUsed(), 24);

    // Undo switched off: no group, no command, the engine told so.
    manager->setUndoGroupLimit(-1);
    const int groups = manager->getNumGroups(false);
    // The refusal is reported through the return value, and the group count taken just before must
    // not move.
    EXPECT_FALSE(TpPaintCoreCommand::addUndoOperCallback(4242));
    EXPECT_EQ(manager->getNumGroups(false), groups);
}

TEST_F(TpPaintCoreCommandTest, UndoAndRedoWithNothingAvailableChangeNothing)
{
    (void)addCanvas(32, 32);
    const int redraws = host->calls(1);
    TpUndoAction::OnUndo();
    TpRedoAction::OnRedo();
    // The log is empty rather than holding a true and false pair: with nothing to undo, the
    // actions return before they touch the panels.
    EXPECT_TRUE(links->panels.updatesBlocked.empty());
    EXPECT_EQ(host->calls(1), redraws);
    EXPECT_FALSE(document->isDirty());
}

namespace {
// A command that asks for a redraw whenever it runs.
class RefreshingCommand final : public awUndo::Command {
public:
    // The base constructor receives the group, which is how the command joins it; the tests keep
    // no pointer of their own.
    explicit RefreshingCommand(awUndo::Group* g) : awUndo::Command(g, "Refreshing") {}
    bool commandDoIt() override
    {
        setRefreshScreen(true);
        return true;
    }
    bool commandUndoIt() override
    {
        setRefreshScreen(true);
        return true;
    }
};
} // namespace

TEST_F(TpPaintCoreCommandTest, RefreshingUndoRedrawsOnce)
{
    (void)addCanvas(32, 32);
    awUndo::Group* group = manager->newGroup("Refresh", false);
    // Two commands in one group both ask for a redraw, yet one undo step must redraw once: the
    // count goes up by 1, not by 2, and again by 1 for the redo.
    new RefreshingCommand(group);
    new RefreshingCommand(group);
    const int redraws = host->calls(1);
    TpUndoAction::OnUndo();
    EXPECT_EQ(host->calls(1), redraws + 1);
    TpRedoAction::OnRedo();
    EXPECT_EQ(host->calls(1), redraws + 2);
}

// Closing a drawing drops its whole paint history at once: no record folds its changes into the
// images before it (work for nothing, and the images before the first stroke stay as they were).
TEST_F(TpPaintCoreCommandTest, ClosingTheDrawingDropsEveryRecordWithoutFolding)
{
    // The second pass runs on the document and manager that the first pass put in place, so both
    // ways of dropping the history are tried in one fixture.
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "document closed" : "history flushed");
        (void)addCanvas(64, 64);
        int x = 0, y = 0;
        // The reference keeps the image from before the first stroke alive after the drawing is
        // closed, so its pixels can still be read at the end.
        const aw::Reference<ilSmartImage> first(PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(1, PaintManager::kCurrentSlot)));
        ASSERT_TRUE(first);
        const auto untouched = PaintManagerTestSupport::readPixels(first.get(), kArea);
        setBrush(4, 4, 1, 1);
        ASSERT_TRUE(paintLine(10, 10, 50, 10, 4));
        ASSERT_TRUE(paintLine(10, 30, 50, 30, 4));
        // Both records must exist first, or the count of 0 further down would prove nothing.
        ASSERT_EQ(PaintUndoList()->GetCount(), 2);

        if (close) {
            (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
            // The fixture's document and manager belonged to the closed drawing, so both are
            // fetched anew before the checks below use them.
            document = TpDocumentManager::theOne()->createNewSketchDocument();
            manager = awUndo::getInstalledManager();
        } else {
            document->FlushUndoQueue();
        }
        EXPECT_EQ(PaintUndoList()->GetCount(), 0);
        EXPECT_EQ(manager->getNumGroups(false), 0);
        // Folding a stroke into the earlier image would show up here as changed pixels. The
        // comparison is done inside EXPECT_TRUE, so a failure does not print the pixel data.
        EXPECT_TRUE(PaintManagerTestSupport::readPixels(first.get(), kArea) == untouched);
    }
}

TEST(TpUndoAction, RegisteredUnderTheirNames)
{
    for (const char* name : {"Undo", "Redo"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<awAction> action(awActionFactory::instance()->createAction(name, nullptr, {}));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(std::string(action->stringName().asChar()), name);
        // Undo and redo have nothing to record about themselves, so callers must expect null here.
        EXPECT_EQ(action->properties(), nullptr);
    }
}
