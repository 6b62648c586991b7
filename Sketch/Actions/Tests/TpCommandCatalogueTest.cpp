/*
 * Runs the layer, colour, selection, text and tool commands, takes them back and forth through
 * TpUndoAction and TpRedoAction, and compares the engine after each step. Each fixture test first
 * adds a canvas, since the commands work on its layers. The fixture's manager keeps the undo
 * groups, while its panel and canvas links record what the commands told them. Commands that
 * belong to a tool find it through the tool link, so fake transform, warp and selection tools are
 * defined beside the tests that need them. The colour record and the tool lookup are tested
 * without a canvas.
 */
#include "ColorAdjustParm.h"
#include "CommandTestSupport.h"
#include "LayerTestSupport.h"
#include "TpAdjustColorCommand.h"
#include "TpBlockLayerEditorUpdateCommand.h"
#include "TpChangeLayerCommand.h"
#include "TpEditTextLayerCommand.h"
#include "TpEnterProxyCommand.h"
#include "TpHideLayerCommand.h"
#include "TpLayerTransparencyCommand.h"
#include "TpLockLayerCommand.h"
#include "TpPreserveTransparencyCommand.h"
#include "TpRedoAction.h"
#include "TpRenameLayerCommand.h"
#include "TpSelectCommand.h"
#include "TpSelectState.h"
#include "TpSetSelectMaskImgCommand.h"
#include "TpSetSelectOrigLayerImgCommand.h"
#include "TpTransformLayerCommand.h"
#include "TpTransformTextCommand.h"
#include "TpUndoAction.h"
#include "TpWarpCommand.h"
#include "TpXFormSelectionCommand.h"
#include "ilSmartImage.h"

#include <functional>

using PaintManagerTestSupport::anyNonZero;

class TpCommandCatalogueTest : public CommandFixture {};

TEST_F(TpCommandCatalogueTest, LockLayerIsOneStepThatUndoesAndRedoes)
{
    (void)addCanvas(16, 16, 2);
    // performCommand opens its own group, does the work and marks the document as edited. Undo and
    // redo then move over that same group, which is why the count is still one after both.
    ASSERT_TRUE(TpLockLayerCommand::performCommand(true, 1));
    EXPECT_TRUE(PaintCore.isLayerLocked(1, PaintManager::kCurrentSlot));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"LockLayer"});
    EXPECT_EQ(links->panels.layerPanelRefreshes, 1);
    EXPECT_TRUE(document->isDirty());
    TpUndoAction::OnUndo();
    EXPECT_FALSE(PaintCore.isLayerLocked(1, PaintManager::kCurrentSlot));
    TpRedoAction::OnRedo();
    EXPECT_TRUE(PaintCore.isLayerLocked(1, PaintManager::kCurrentSlot));
    EXPECT_EQ(manager->getNumGroups(false), 1);

    ASSERT_TRUE(TpPreserveTransparencyCommand::performCommand(true, 2));
    // Only asks whether some lock bit is set, not which one; after the undo all of them must be
    // clear.
    EXPECT_NE(PaintCore.GetChannelLock(2, PaintManager::kCurrentSlot), 0u);
    TpUndoAction::OnUndo();
    EXPECT_EQ(PaintCore.GetChannelLock(2, PaintManager::kCurrentSlot), 0u);
}

TEST_F(TpCommandCatalogueTest, OpacityChangeOnlyWhenItChanges)
{
    (void)addCanvas(16, 16);
    // The first value is the new opacity and the second the old one. When they are equal the
    // command declines before making a group, so a slider let go where it started leaves no empty
    // undo step.
    EXPECT_FALSE(TpLayerTransparencyCommand::performCommand(0.5f, 0.5f, 1, nullptr));
    EXPECT_EQ(manager->getNumGroups(false), 0);

    ASSERT_TRUE(TpLayerTransparencyCommand::performCommand(0.25f, 1.0f, 1, nullptr));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"LayerTransparency"});
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, PaintManager::kCurrentSlot), 0.25f);
    TpUndoAction::OnUndo();
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, PaintManager::kCurrentSlot), 1.0f);

    // Into the caller's group.
    awUndo::Group* group = manager->newGroup("Slider", false);
    // With a group passed in, the command joins it instead of opening its own, so the last group
    // is still "Slider". The old value is 1.0 again because the undo above restored it.
    ASSERT_TRUE(TpLayerTransparencyCommand::performCommand(0.75f, 1.0f, 1, group));
    EXPECT_EQ(group->getNumCommands(), 1);
    EXPECT_EQ(groupNames().back(), "Slider");
}

TEST_F(TpCommandCatalogueTest, ShowingALayerRaisesATransparentCurrentLayer)
{
    (void)addCanvas(16, 16, 2); // layer 2 current
    // Sets up the special case: layer 1 is hidden, and the current layer 2 is visible but fully
    // transparent.
    PaintCore.SetLayerActive(false, 1, PaintManager::kCurrentSlot, 1);
    PaintCore.SetLayerOpacity(0.0f, 2, PaintManager::kCurrentSlot);

    // The first argument is whether to hide, so false shows layer 1. The rise of layer 2 from 0 to
    // 1 belongs to the same step: one undo hides layer 1 again and also returns layer 2 to 0.
    ASSERT_TRUE(TpHideLayerCommand::performCommand(false, 1));
    EXPECT_TRUE(PaintCore.isLayerActive(1, PaintManager::kCurrentSlot));
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(2, PaintManager::kCurrentSlot), 1.0f);
    TpUndoAction::OnUndo();
    EXPECT_FALSE(PaintCore.isLayerActive(1, PaintManager::kCurrentSlot));
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(2, PaintManager::kCurrentSlot), 0.0f);
    TpRedoAction::OnRedo();
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(2, PaintManager::kCurrentSlot), 1.0f);

    // Hiding leaves the opacity alone.
    PaintCore.SetLayerOpacity(0.0f, 2, PaintManager::kCurrentSlot);
    // The redo had raised layer 2 to 1, so its opacity was set back to 0 first; otherwise this
    // could not show that hiding leaves it alone.
    ASSERT_TRUE(TpHideLayerCommand::performCommand(true, 1));
    EXPECT_FALSE(PaintCore.isLayerActive(1, PaintManager::kCurrentSlot));
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(2, PaintManager::kCurrentSlot), 0.0f);
}

TEST_F(TpCommandCatalogueTest, RenameUndoRestoresNameFlagsAndImage)
{
    (void)addCanvas(16, 16);
    void* handle = PaintCore.GetLayerHandle(1, PaintManager::kCurrentSlot);
    PaintCore.SetLayerName("Sky", 1, PaintManager::kCurrentSlot);
    // Bits 0x80 and 0x1 are switched on so that the rename has one bit to clear and one to leave
    // alone. The flags are then read back from the engine, and that value is what undo must
    // restore.
    PaintCore.SetLayerFlags(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot) | 0x80u | 0x1u, handle,
                            PaintManager::kCurrentSlot);
    const unsigned flagsBefore = PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot);
    aw::Reference<ilSmartImage> oldImage = LayerTestSupport::image(4);
    aw::Reference<ilSmartImage> newImage = LayerTestSupport::image(4);
    PaintCore.ReplaceLayerAuxImage(oldImage.get(), handle, PaintManager::kCurrentSlot);

    // The third and fourth arguments are the new and the old state of bit 0x20. Taking them from
    // flagsBefore makes the rename flip the bit whichever way it stood.
    ASSERT_TRUE(TpRenameLayerCommand::performCommand(false, true, (flagsBefore & 0x20u) == 0,
                                                     (flagsBefore & 0x20u) != 0,
                                                     awString::IString("Wolken \u00e9", awString::eUTF8),
                                                     awString::IString("Sky", awString::eUTF8), newImage.get(),
                                                     oldImage.get(), 1));
    EXPECT_STREQ(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Wolken \u00e9");
    // Bit 0x80 goes, bit 0x20 flips and the others stay. With flags of 0x81 before, clearing 0x80
    // leaves 0x01 and flipping 0x20 gives 0x21.
    EXPECT_EQ(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot), (flagsBefore & ~0x80u) ^ 0x20u);
    // Compares addresses: the layer must hold the very image that was passed in, and after the
    // undo the very one it had before.
    EXPECT_EQ(PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot), newImage.get());

    newImage = nullptr; // the command keeps its own reference
    TpUndoAction::OnUndo();
    EXPECT_STREQ(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Sky");
    EXPECT_EQ(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot), flagsBefore);
    EXPECT_EQ(PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot), oldImage.get());
    TpRedoAction::OnRedo();
    EXPECT_STREQ(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Wolken \u00e9");
}

TEST(TpAdjustColorCommand, ParametersBecomeTheEngineRecord)
{
    {
        const float p[4] = {0.2f, -0.3f, 0.4f, 1.0f};
        ColorAdjustParm parm;
        // Type 2 fills a colour balance. The negative second amount becomes a positive magenta
        // value and green stays 0, and the three ranges get the same numbers.
        TpAdjustColorCommand::sFillParm(2, p, parm);
        EXPECT_EQ(parm.m_adjustType, ColorAdjustParm::eColorBalance);
        for (int range = 0; range < 3; ++range) {
            SCOPED_TRACE(range);
            // The magenta share is reduced by the blue amount: 0.3 * (1 - 0.4) = 0.18. In the next
            // block the third amount is 0, so the full 0.3 remains.
            EXPECT_FLOAT_EQ(parm.m_balance[range][ColorAdjustParm::eMagenta], 0.3f * (1.0f - 0.4f));
            EXPECT_EQ(parm.m_balance[range][ColorAdjustParm::eGreen], 0.0f);
            EXPECT_FLOAT_EQ(parm.m_balance[range][ColorAdjustParm::eBlue], 0.4f);
        }
        EXPECT_EQ(parm.m_addHueToGray, 1);
    }
    {
        // Only the second amount: index 5 holds exactly 0.3.
        const float p[4] = {0.0f, -0.3f, 0.0f, 0.0f};
        ColorAdjustParm parm;
        TpAdjustColorCommand::sFillParm(2, p, parm);
        EXPECT_FLOAT_EQ(parm.m_balance[0][ColorAdjustParm::eMagenta], 0.3f);
        // The fourth parameter is 0 here and was 1 above, where this flag came out as 1.
        EXPECT_EQ(parm.m_addHueToGray, 0);
    }
    // In type 1 a third amount of 0 becomes a lightness of 0.01, while -0.5 passes through
    // unchanged. Type 3 gives 0.1 although its third amount is 0.7. Types 4 and 9 both come out as
    // an inversion with a lightness of 0.
    struct Row {
        int type;
        float p3;
        ColorAdjustParm::AdjustType adjust;
        float lightness;
    } rows[] = {{1, 0.0f, ColorAdjustParm::eHSLAllColor, 0.01f},
                {1, -0.5f, ColorAdjustParm::eHSLAllColor, -0.5f},
                {3, 0.7f, ColorAdjustParm::eHSLAllColor, 0.1f},
                {4, 0.0f, ColorAdjustParm::eInvert, 0.0f},
                {9, 0.0f, ColorAdjustParm::eInvert, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // The row's p3 is the third amount, at index 2; the other three are the same for all rows.
        const float p[4] = {0.25f, 0.5f, row.p3, 0.0f};
        ColorAdjustParm parm;
        TpAdjustColorCommand::sFillParm(row.type, p, parm);
        EXPECT_EQ(parm.m_adjustType, row.adjust);
        EXPECT_FLOAT_EQ(parm.m_lightnessPair[1], row.lightness);
        if (row.type == 1) {
            // The hue amount changes sign on its way into the record, 0.25 becoming -0.25, while
            // the saturation amount of 0.5 is copied as it is.
            EXPECT_FLOAT_EQ(parm.m_huePair[1], -0.25f);
            EXPECT_FLOAT_EQ(parm.m_saturationPair[1], 0.5f);
        }
        if (row.type == 3) {
            EXPECT_FLOAT_EQ(parm.m_saturationPair[1], -1.0f);
        }
    }
}

TEST_F(TpCommandCatalogueTest, AdjustColorIsUndoneByItsRecord)
{
    (void)addCanvas(32, 32);
    setBrush(4, 4, 1, 1);
    // Something has to be painted first, so that the adjustment has pixels to change and the undo
    // has pixels to bring back.
    ASSERT_TRUE(paintLine(4, 4, 28, 28, 4));
    const ilTile area(0, 0, 0, 32, 32, 1);
    const auto before = allLayerPixels(area);
    const float p[4] = {};
    // Type 4 is the inversion from the table above, so it has a visible effect even with all four
    // amounts at 0.
    ASSERT_TRUE(TpAdjustColorCommand::performCommand(4, p));
    EXPECT_EQ(groupNames().back(), "AdjustColor");
    awUndo::Group* group = manager->getGroup(-1);
    ASSERT_EQ(group->getNumCommands(), 2);
    // The second command in the group is the one tied to the engine's own undo record; it is what
    // brings the pixels back.
    EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(group->getCommand(1)), nullptr);
    // The shared undo group must be null again once the command has finished, or later engine work
    // could be attached to a step that is already complete.
    EXPECT_EQ(TpPaintCoreCommand::undoGroup(), nullptr);
    const auto inverted = allLayerPixels(area);
    // The comparison sits inside EXPECT_FALSE, so a failure prints a truth value and not two whole
    // pixel buffers.
    EXPECT_FALSE(inverted == before);
    TpUndoAction::OnUndo();
    EXPECT_TRUE(allLayerPixels(area) == before);
    TpRedoAction::OnRedo();
    EXPECT_TRUE(allLayerPixels(area) == inverted);
}

TEST_F(TpCommandCatalogueTest, ChangeLayerAndProxyFrames)
{
    (void)addCanvas(16, 16, 3);
    // Takes the old layer and then the new one. Layer 3 is current after adding three layers, so
    // undo returns to 3, and the panels hear of 1 and then 3.
    ASSERT_TRUE(TpChangeLayerCommand::performCommand(3, 1, nullptr));
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), 1);
    EXPECT_EQ(groupNames(), std::vector<std::string>{"ChangeLayerCommand"});
    TpUndoAction::OnUndo();
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), 3);
    EXPECT_EQ(links->panels.activeLayers, (std::vector<int>{1, 3}));

    awUndo::Group* group = manager->newGroup("Tool", false);
    // Each call acts at once and also joins the group, as the proxy checks between the calls show.
    // The flag picks the direction and with it the command's name: BlockUpdate or UnBlockUpdate,
    // BeginProxy or EndProxy. The pairs are nested, so the panel is held for the whole time in the
    // proxy.
    TpBlockLayerEditorUpdateCommand::performCommand(group, true);
    TpEnterProxyCommand::performCommand(group, true);
    EXPECT_TRUE(PaintCore.InProxy(PaintManager::kCurrentSlot));
    TpEnterProxyCommand::performCommand(group, false);
    TpBlockLayerEditorUpdateCommand::performCommand(group, false);
    EXPECT_FALSE(PaintCore.InProxy(PaintManager::kCurrentSlot));
    EXPECT_STREQ(group->getCommand(0)->getName(), "BlockUpdate");
    EXPECT_STREQ(group->getCommand(1)->getName(), "BeginProxy");
    EXPECT_STREQ(group->getCommand(2)->getName(), "EndProxy");
    EXPECT_STREQ(group->getCommand(3)->getName(), "UnBlockUpdate");

    // Undo runs backwards: held again, in proxy again, out, released... ending free and out; the
    // undo itself blocks the panel around its work.
    links->panels.updatesBlocked.clear();
    // Cleared so that only the calls made by the undo remain to be compared.
    links->panels.holds.clear();
    TpUndoAction::OnUndo();
    EXPECT_FALSE(PaintCore.InProxy(PaintManager::kCurrentSlot));
    // Undoing UnBlockUpdate holds the panel and undoing BlockUpdate frees it, hence true and then
    // false. The blocking that undo itself does is logged apart, in updatesBlocked.
    EXPECT_EQ(links->panels.holds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(links->panels.held);
    EXPECT_EQ(links->panels.updatesBlocked, (std::vector<bool>{true, false}));
}

// A selection floats in one group (the panel held) and Delete releases it twice in the next (the
// put-down's release and its own): undoing both groups, and redoing them, leaves the hold as it
// was after each, never held for good.
TEST_F(TpCommandCatalogueTest, HoldsOnTheLayerPanelUndoToWhatTheyWere)
{
    (void)addCanvas(16, 16, 1);
    awUndo::Group* floating = manager->newGroup("Select", false);
    TpBlockLayerEditorUpdateCommand::performCommand(floating, true);
    EXPECT_TRUE(links->panels.held);
    awUndo::Group* cleared = manager->newGroup("Clear", false);
    TpBlockLayerEditorUpdateCommand::performCommand(cleared, false);
    // This second release finds the panel already free. Its undo must therefore leave the panel
    // free, and only the undo of the first release may hold it again.
    TpBlockLayerEditorUpdateCommand::performCommand(cleared, false);
    EXPECT_FALSE(links->panels.held);
    TpUndoAction::OnUndo();
    EXPECT_TRUE(links->panels.held) << "undoing Delete floats the selection again";
    // Were the two releases undone as two holds that add up, this single release would not be
    // enough and the panel would stay held.
    TpUndoAction::OnUndo();
    EXPECT_FALSE(links->panels.held) << "undoing the selection frees the panel";
    TpRedoAction::OnRedo();
    EXPECT_TRUE(links->panels.held);
    TpRedoAction::OnRedo();
    EXPECT_FALSE(links->panels.held);
}

namespace {
// Logs which callback ran. The redo entry also says whether the command was a committed one, so a
// test can tell the two kinds apart. Text commands are seen through "offset".
class FakeTransformTool final : public TpTransformLayerRole {
public:
    int getToolName() const override { return eToolTransformLayer; }
    void onRedo(const TpTransformLayerCommand& c) override { log.push_back(c.committed() ? "redo committed" : "redo"); }
    void onUndo(const TpTransformLayerCommand&) override { log.push_back("undo"); }
    void updateTextLayerOffset(int) override { log.push_back("offset"); }
    void onStart(TpTransformLayerAction*) override {}
    void onDown(float, float) override {}
    void onDrag(float, float) override {}
    void onUp(float, float) override {}
    void onFinish() override {}
    std::vector<std::string> log;
};

// Stands in for the warp engine by storing whatever it is given and handing it back, so a test can
// fill one instance, cache it and restore into another.
class FakeWarpEngine final : public TpWarpEngineRole {
public:
    ilSIDImage* getSampleImage() override { return image.get(); }
    // Takes its own reference, so the image outlives the caller's; getSampleImage returns a plain
    // pointer that stays owned here.
    void setSampleImage(ilSIDImage* i) override { image = aw::Reference<ilSIDImage>(i); }
    ilTile getSampleTile() override { return tile; }
    void setSampleTile(const ilTile& t) override { tile = t; }
    bool getBoundaryPoints(awLinear::PointFlt& a, awLinear::PointFlt& b, awLinear::PointFlt& c,
                           awLinear::PointFlt& d) override
    {
        a = points[0], b = points[1], c = points[2], d = points[3];
        // The points are written even when the answer is false, so a caller has to go by the
        // return value and not by the points.
        return hasPoints;
    }
    void setBoundaryPoints(const awLinear::PointFlt& a, const awLinear::PointFlt& b, const awLinear::PointFlt& c,
                           const awLinear::PointFlt& d) override
    {
        points[0] = a, points[1] = b, points[2] = c, points[3] = d;
    }
    bool getBiasPosition(awLinear::PointFlt& p) override
    {
        p = bias;
        return true;
    }
    bool setBias(const awLinear::PointFlt& p, float& u, float& v, bool) override
    {
        bias = p;
        biasArgs = {u, v};
        return true;
    }
    aw::Reference<ilSIDImage> image;
    ilTile tile;
    awLinear::PointFlt points[4];
    awLinear::PointFlt bias;
    bool hasPoints = true;
    // Starts at -1 so that a setBias call with zeros can be told from no call at all.
    std::pair<float, float> biasArgs{-1.0f, -1.0f};
};

class FakeWarpTool final : public TpWarpRole {
public:
    int getToolName() const override { return eToolWarp; }
    // The command carries both states and the tool only applies one to its engine: the state after
    // for a redo, the state before for an undo.
    void onRedo(const TpWarpCommand& c) override { c.after()->restore(&engine); }
    void onUndo(const TpWarpCommand& c) override { c.before()->restore(&engine); }
    void onStart(TpWarpAction*) override {}
    void onDown(float, float) override {}
    void onDrag(float, float) override {}
    void onUp(float, float) override {}
    void onFinish() override {}
    TpWarpEngineRole* getWarpEngine() override { return &engine; }
    FakeWarpEngine engine;
};
} // namespace

TEST_F(TpCommandCatalogueTest, ToolCommandsCallTheirToolOrOnlyMarkTheDocument)
{
    (void)addCanvas(16, 16, 2);
    const TpXFormMatrix before, after(2, 0, 1, 0, 2, 1);
    awUndo::Group* group = manager->newGroup("TransformLayer", false);
    // Constructing the command with a group enters it there, so the pointer is not kept or deleted
    // here. This form takes a matrix and two numbers for each side, and the test expects it to be
    // uncommitted.
    new TpTransformLayerCommand(group, "TransformLayer", before, 1, 2, after, 3, 4);
    aw::Reference<TpWarpCommandState> s0(new TpWarpCommandState), s1(new TpWarpCommandState);
    new TpWarpCommand(group, "WarpLayer", s0, s1);
    EXPECT_TRUE(document->isDirty());

    // No tools 4 and 23: only the edited mark follows.
    TpUndoAction::OnUndo();
    // Constructing the commands marked the document as edited. Undo and redo must carry that mark
    // along even when there is no tool to call.
    EXPECT_FALSE(document->isDirty());
    TpRedoAction::OnRedo();
    EXPECT_TRUE(document->isDirty());

    FakeTransformTool transform;
    FakeWarpTool warp;
    tools->link.addTool(&transform);
    tools->link.addTool(&warp);
    TpUndoAction::OnUndo();
    TpRedoAction::OnRedo();
    // The earlier undo and redo ran before the tools were added, so only the second pair is
    // logged. Plain "redo" shows that the first command is not a committed one.
    EXPECT_EQ(transform.log, (std::vector<std::string>{"undo", "redo"}));

    (void)PaintCore.SetCurrentLayer(1, PaintManager::kCurrentSlot, false, false);
    // This form takes one matrix and four numbers, and the command counts as committed. The matrix
    // is its after side, while the 5 turns up as before().a and the 8 as extra2().
    auto* committed = new TpTransformLayerCommand(group, "TransformLayerCommit", after, 5, 6, 7, 8);
    EXPECT_TRUE(committed->committed());
    EXPECT_EQ(committed->before().a, 5.0f);
    EXPECT_TRUE(committed->after().matrix.equals(after));
    EXPECT_EQ(committed->extra2(), 8.0f);
    EXPECT_EQ(committed->layer(), 1); // the layer current when it was made
    aw::Reference<ilSmartImage> snapshot = LayerTestSupport::image(4);
    committed->setLayerSnapshot(snapshot.get(), 1.5f, 2.5f);
    aw::Reference<ilSmartImage> out;
    float x = 0, y = 0;
    // The out parameters are filled only through this call. The snapshot comes back as the same
    // image object, not a copy.
    EXPECT_TRUE(committed->getLayerSnapshot(out, x, y));
    EXPECT_EQ(out.get(), snapshot.get());
    EXPECT_EQ(x, 1.5f);
}

TEST_F(TpCommandCatalogueTest, WarpStateCachesAndRestoresTheEngine)
{
    (void)addCanvas(16, 16, 3);
    FakeWarpEngine engine;
    engine.image = aw::Reference<ilSIDImage>(LayerTestSupport::image(4).get());
    engine.tile = ilTile(1, 2, 0, 3, 4, 1);
    // Gives each corner its own values, from (0, 0) to (3, 30), so that swapped or repeated points
    // would be noticed.
    for (int i = 0; i < 4; ++i)
        engine.points[i] = awLinear::PointFlt(float(i), float(10 * i), 0.0f);
    engine.bias = awLinear::PointFlt(5, 6, 7);

    aw::Reference<TpWarpCommandState> state(new TpWarpCommandState);
    // A state that has not been cached has layer -1, no image and an empty tile.
    EXPECT_EQ(state->layer(), -1);
    EXPECT_EQ(state->sampleImage(), nullptr);
    EXPECT_TRUE(state->sampleTile().empty());
    (void)PaintCore.SetCurrentLayer(2, PaintManager::kCurrentSlot, false, false);
    // Besides the engine's values, the state notes the current layer, which is 2 at this moment.
    EXPECT_TRUE(state->cache(&engine));
    engine.hasPoints = false;
    aw::Reference<TpWarpCommandState> partial(new TpWarpCommandState);
    // Without boundary points the engine cannot be captured in full, and cache says so by
    // returning false.
    EXPECT_FALSE(partial->cache(&engine));

    FakeWarpEngine target;
    (void)PaintCore.SetCurrentLayer(3, PaintManager::kCurrentSlot, false, false);
    // Restoring into a second engine proves that the values come from the state. Layer 3 was made
    // current first, so ending on layer 2 shows that restore also switches the layer back.
    EXPECT_TRUE(state->restore(&target));
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), 2);
    EXPECT_EQ(target.image.get(), engine.image.get());
    EXPECT_EQ(target.tile, engine.tile);
    EXPECT_EQ(target.points[3].y, 30.0f);
    EXPECT_EQ(target.bias.z, 7.0f);
    // restore passes 0 for both bias arguments; since they began at -1, this also proves that the
    // call was made.
    EXPECT_EQ(target.biasArgs, (std::pair<float, float>(0.0f, 0.0f)));
}

namespace {
class FakeSelectTool final : public NullSelectTool {
public:
    FakeSelectTool() : NullSelectTool(eToolLassoSelect) {}
    // The images are kept as plain pointers without a reference; the test's own reference has to
    // outlive the checks.
    void setSelMaskImg(ilSmartImage* i) override { mask = i; }
    void setOrigLayerImg(ilSmartImage* i) override { orig = i; }
    // Hands out a copy, so a state that a command keeps does not change when the tool's mode does.
    TpSelectState* getSelectState() override { return state.clone(); }
    void setSelectState(TpSelectState* s) override { state.setMode(s->getMode()); }
    void getXForm(TpXFormMatrix& x, TpXFormMatrix& i) override
    {
        x.set(xform);
        i.set(inverse);
    }
    void setXForm(TpXFormMatrix& x, TpXFormMatrix& i) override
    {
        xform.set(x);
        inverse.set(i);
    }
    // Logs only the x translation, which is enough to tell the moved transform from the identity.
    void updateProxyImage(TpXFormMatrix& x) override { proxies.push_back(x.tx()); }
    ilSmartImage* mask = nullptr;
    ilSmartImage* orig = nullptr;
    TpSelectState state;
    TpXFormMatrix xform, inverse;
    std::vector<float> proxies;
};
} // namespace

TEST_F(TpCommandCatalogueTest, SelectionCommandsPutTheToolBack)
{
    (void)addCanvas(16, 16);
    FakeSelectTool tool;
    aw::Reference<ilSmartImage> image = LayerTestSupport::image(1);
    awUndo::Group* group = manager->newGroup("Select", false);

    // true puts the image into the tool and false takes it out. Undo does the reverse, so the
    // original-layer image, cleared here, is set after the undo even though the tool did not hold
    // it before.
    TpSetSelectMaskImgCommand::performCommand(group, true, image.get(), &tool);
    TpSetSelectOrigLayerImgCommand::performCommand(group, false, image.get(), &tool);
    EXPECT_EQ(tool.mask, image.get());
    EXPECT_EQ(tool.orig, nullptr);
    EXPECT_STREQ(group->getCommand(0)->getName(), "SetSelectMaskImg");
    EXPECT_STREQ(group->getCommand(1)->getName(), "SetSelectOrigImg");

    auto* before = new TpSelectState;
    before->setMode(1);
    tool.state.setMode(4);
    // Only the old state, mode 1, is passed in. The mode 4 that redo brings back comes from the
    // tool, which must therefore already be in its new mode here.
    new TpSelectCommand(group, "Select", before, &tool);
    // The third number is the x translation: t1 moves by 7 and i1, its inverse, by -7. t0 is the
    // identity and serves as its own inverse.
    const TpXFormMatrix t0, t1(1, 0, 7, 0, 1, 0), i1(1, 0, -7, 0, 1, 0);
    new TpXFormSelectionCommand(group, "XFormSelectionMove", t0, t0, t1, i1, &tool, true);

    TpUndoAction::OnUndo();
    EXPECT_EQ(tool.mask, nullptr);
    EXPECT_EQ(tool.orig, image.get());
    EXPECT_EQ(tool.state.getMode(), 1);
    EXPECT_TRUE(tool.xform.isIdentity());
    TpRedoAction::OnRedo();
    EXPECT_EQ(tool.mask, image.get());
    EXPECT_EQ(tool.orig, nullptr);
    EXPECT_EQ(tool.state.getMode(), 4);
    EXPECT_EQ(tool.xform.tx(), 7.0f);
    EXPECT_EQ(tool.inverse.tx(), -7.0f);
    // Undo refreshes the proxy with translation 0 and redo with 7. There is no earlier entry, so
    // constructing the command does not touch the proxy.
    EXPECT_EQ(tool.proxies, (std::vector<float>{0.0f, 7.0f}));
}

TEST_F(TpCommandCatalogueTest, TextCommandsHandTheEditorEachText)
{
    (void)addCanvas(16, 16);
    FakeTransformTool transform;
    tools->link.addTool(&transform);
    aw::Reference<LayerTextObj> a(new LayerTextObj), b(new LayerTextObj);
    ASSERT_TRUE(TpEditTextLayerCommand::performCommand(a.get(), b.get()));
    ASSERT_TRUE(TpTransformTextCommand::performCommand(b.get(), a.get()));
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"EditTextLayerCommand", "TransformTextCommand"}));
    TpUndoAction::OnUndo();
    TpUndoAction::OnUndo();
    // Each call takes the old text and then the new one. The edit shows b and the transform shows
    // a; undoing the transform shows b again, and undoing the edit shows a.
    EXPECT_EQ(links->panels.texts, (std::vector<LayerTextObj*>{b.get(), a.get(), b.get(), a.get()}));
    // Each text shown is placed for its own size and angle: an edit's texts differ in size.
    EXPECT_EQ(transform.log, (std::vector<std::string>{"offset", "offset", "offset", "offset"}));
    // One render for each text handed over: two for the commands and two for their undos.
    EXPECT_EQ(links->canvas.textRenders, 4);
}

TEST_F(TpCommandCatalogueTest, WithoutUndoGroupsTheCommandsChangeNothing)
{
    (void)addCanvas(16, 16, 2);
    // With this limit the manager gives out no group. A command that cannot get one must return
    // false before touching the engine, or it would leave a change that cannot be undone.
    manager->setUndoGroupLimit(-1);
    const float p[4] = {};
    // The opacity and layer changes pass a null group, so they too must ask the manager for one.
    // The last row borrows p by reference, which is fine because the rows run within this
    // function.
    const std::pair<const char*, std::function<bool()>> rows[] = {
        {"lock", [] { return TpLockLayerCommand::performCommand(true, 1); }},
        {"preserve", [] { return TpPreserveTransparencyCommand::performCommand(true, 1); }},
        {"hide", [] { return TpHideLayerCommand::performCommand(true, 1); }},
        {"opacity", [] { return TpLayerTransparencyCommand::performCommand(0.5f, 1.0f, 1, nullptr); }},
        {"change", [] { return TpChangeLayerCommand::performCommand(2, 1, nullptr); }},
        {"adjust", [&p] { return TpAdjustColorCommand::performCommand(4, p); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_FALSE(row.second());
    }
    EXPECT_FALSE(PaintCore.isLayerLocked(1, PaintManager::kCurrentSlot));
    EXPECT_TRUE(PaintCore.isLayerActive(1, PaintManager::kCurrentSlot));
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, PaintManager::kCurrentSlot), 1.0f);
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), 2);
    // The engine's own undo list must stay empty too; a record there would have no command to go
    // with it.
    EXPECT_EQ(PaintUndoList()->GetCount(), 0);
    EXPECT_FALSE(document->isDirty());
}

TEST(TpToolLink, LookupAnswersOnlyTheRoleAsked)
{
    EXPECT_EQ(TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry), nullptr); // no link
    TpToolLink::sExitProblemModes(true);                                  // nothing to reach
    ScopedFakeToolLink tools;
    FakeSymmetryTool symmetry;
    tools.link.addTool(&symmetry);
    EXPECT_EQ(TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry), &symmetry);
    // The number finds the symmetry tool, but it does not have the warp role, so the answer is
    // null instead of a pointer of the wrong type. The next line asks for a number under which no
    // tool was added.
    EXPECT_EQ(TpToolLink::sTool<TpWarpRole>(eToolSymmetry), nullptr);
    EXPECT_EQ(TpToolLink::sTool<TpSymmetryRole>(eToolWarp), nullptr);
    TpToolLink::sExitProblemModes(true);
    TpToolLink::sOnUndo();
    TpToolLink::sOnRedo();
    TpToolLink::sOnCurrentLayerChanged();
    // Counts one call although two were made: the first came before any link was installed and
    // reached nothing.
    EXPECT_EQ(tools.link.exitProblemModesCalls, 1);
    EXPECT_EQ(tools.link.undoCalls + tools.link.redoCalls + tools.link.currentLayerChangedCalls, 3);
}
