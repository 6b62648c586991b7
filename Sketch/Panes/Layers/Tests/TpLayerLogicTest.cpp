// The layer logic against the real paint engine: requests through the layer pane controller and
// the panel link, the recorded actions performed by the playback manager, undo through the
// document's undo manager, message boxes answered from a script, and a pane view that counts its
// refreshes.

#include "RTFController.h"
#include "TpChangeLayerAction.h"
#include "TpEditTextLayerController.h"
#include "TpLayerPaneController.h"
#include "TpLayerPaneView.h"
#include "TpLayerPanelPart.h"
#include "TpLayersEditorControllerProxy.h"
#include "TpLayersEditorOperationAction.h"
#include "TpLayersIntroController.h"
#include "TpRenameLayerController.h"
#include "TpReorderLayersAction.h"

#include "ActionTestSupport.h"
#include "CommandTestSupport.h"
#include "LayerTextObj.h"
#include "PropertyTestSupport.h"
#include "RecordingTestSupport.h"
#include "TpHotkeyHandler.h"
#include "TpPanelLinkRouter.h"
#include "TpRedoAction.h"
#include "TpSketchToolManager.h"
#include "TpUndoAction.h"
#include "awActionFactory.h"
#include "awActionIO.h"
#include "awAlertMessage.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestTempFolder.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace TpLayerLogicTestLocal {

using E = TpLayersEditorController;

// Logs each box as "title | message" and presses the queued buttons (else the default).
class ScriptedAlerts final : public awAlertBackend {
public:
    // The backend is process-wide, so the object installs itself when built and takes itself out
    // when destroyed. As a fixture member it is in place before SetUp and stays until after
    // TearDown, so boxes raised while the base fixture starts or stops are caught as well.
    ScriptedAlerts() { awAlertMessage::setBackend(this); }
    ~ScriptedAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        // Logged before an answer is looked for, so a test can compare the whole list of boxes
        // even when it queued no answer. Comparing that list for equality also proves that no
        // second box came up.
        boxes.push_back(std::string(request.title.asUTF8()) + " | " + request.message.asUTF8());
        styles.push_back(request.style);
        // With nothing queued the box returns index 0, the first button offered.
        // MergeAllOfHiddenLayersLeavesOneVisibleUnlockedLayer relies on this: it queues no answer
        // and still expects the merge to go through.
        if (answers.empty())
            return 0;
        const awAlertMessage::Button wanted = answers.front();
        answers.pop_front();
        // The queue holds kinds of button while the caller wants a position, so the wanted kind is
        // looked up among those offered. If eCancel is the second button, the result is 1. A kind
        // that the box does not offer fails the test instead of quietly pressing something else.
        for (int i = 0; i < request.count; ++i)
            if (request.buttons[i] == wanted)
                return i;
        ADD_FAILURE() << "no such button";
        return 0;
    }
    void beep() override {}

    std::vector<std::string> boxes;
    std::vector<awAlertMessage::Category> styles;
    std::deque<awAlertMessage::Button> answers;
};

// A layer pane that is shown and counts what it is asked.
class CountingPaneView final : public TpLayerPaneView {
public:
    TpPane* pane() override { return nullptr; }
    bool isVisible() override { return visible; }
    // Full layouts are counted here, and changes of the current layer are noted apart in
    // activeLayers, so a test can tell a refresh of the pane from a mere move of the highlighted
    // row.
    void updateAllLayout(bool, bool) override { ++refreshes; }
    void updateActiveLayer(int layer) override { activeLayers.push_back(layer); }
    // Rows get made-up places, 100 apart, in the order of the layer numbers. Layer 2 is at y 200,
    // which the rename test uses to see a corner below 400 being raised.
    void getLayerPosition(int layer, int& x, int& y) override
    {
        x = 10;
        y = 100 * layer;
    }
    bool visible = true;
    int refreshes = 0;
    std::vector<int> activeLayers;
};

// These four strings are compared letter for letter with the logged "title | message", line break
// included, so a change of wording in the merge warnings must be made here too.
const char kHiddenTitle[] = "Warning: Merging hidden layer";
const char kHiddenText[] = "The information on the hidden layer(s) will be lost.";
const char kLockedTitle[] = "Warning: Merging locked/hidden layer";
const char kLockedText[] = "One or more layers are hidden and/or locked.\nInformation on hidden layers will be lost.\n"
                           "Information on locked layers will be flattened into the image.";

// Each test starts with one canvas of a single layer, a fresh layer pane controller bound to the
// counting view, the panel link router installed and recording switched on. Setup that calls
// PaintCore directly is not recorded, whereas setup through the controller is, which is why many
// tests call startRecording again before the part they check.
class TpLayerLogicTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        useNewCanvas();
        ASSERT_GE(slot, 0);
        // The controller is a singleton, so one left by an earlier test would bring its counter
        // and block count along. Destroying it first makes the instance() call further down build
        // a new one.
        TpLayerPaneController::sDestroy();
        TpLayerPaneController::sRegisterActions();
        // The application's panel link: the router with the layer part.
        TpPanelLink::sInstall(nullptr);
        TpPanelLinkRouter::sRouter().setPart(TpPanelLinkRouter::eLayerPart, &TpLayerPanelPart::sPart());
        TpPanelLinkRouter::sInstall();
        ASSERT_EQ(TpPanelLink::sInstalled(), &TpPanelLinkRouter::sRouter());
        controller = TpLayerPaneController::instance();
        // The controller only points at the view, which belongs to the fixture. The view outlives
        // TearDown, where the controller is destroyed, so the pointer stays valid for as long as
        // the controller does.
        controller->setView(&view);
        playback = awPlaybackManager::instance();
        playback->startRecording();
    }
    void TearDown() override
    {
        playback->stopRecording();
        TpLayerPaneController::sDestroy();
        TpPanelLinkRouter::sRouter().setPart(TpPanelLinkRouter::eLayerPart, nullptr);
        TpPanelLinkRouter::sUninstall();
        TpPanelLink::sInstall(&links->panels);
        CommandFixture::TearDown();
    }

    // A canvas of one layer, current and shown (the engine undoes whole-stack records only on
    // the stack the current viewer shows).
    void useNewCanvas()
    {
        // The helpers below read slot at each call, so after a second useNewCanvas they describe
        // the new canvas without further change. The playback test depends on this to compare two
        // canvases with one lambda.
        slot = addCanvas(64, 48, 1);
        PaintCore.SetCurrentLayerStack(slot);
        host->setCurrentViewer(PaintCore.GetViewer(slot));
    }
    E& editor() { return controller->editor(); }
    int count() const { return PaintCore.GetLayerCount(slot); }
    int current() const { return PaintCore.GetCurrentLayer(slot); }
    // Layers are numbered from 1 at the bottom, but the engine's per-layer getters want a handle,
    // so the number is turned into one at each call. A handle kept across an add, delete or
    // reorder is thereby avoided.
    int blendMode(int layer) { return PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(layer, slot), slot); }
    unsigned flags(int layer) { return PaintCore.GetLayerFlags(PaintCore.GetLayerHandle(layer, slot), slot); }
    std::string name(int layer) const
    {
        // The engine may return null here, and building a std::string from null is undefined, so
        // null becomes an empty name.
        const char* n = PaintCore.GetLayerName(layer, slot);
        return n ? n : "";
    }
    // Adds layers through the controller until the stack holds n.
    void growTo(int n)
    {
        // Goes through the menu request, so each added layer is a recorded action and an undo
        // group, and the newest layer ends up current. Layers are never removed: a stack that
        // already holds more than n fails the assertion below.
        while (count() < n)
            controller->handleMenuSelection(E::eAddLayer);
        ASSERT_EQ(count(), n);
    }
    // The names of the actions recorded since the test began.
    std::vector<std::string> recorded()
    {
        // The list is the one the playback manager is filling now. A new startRecording begins it
        // afresh, so after such a call the names and counts cover only what followed it.
        std::vector<std::string> names;
        awActionList& list = playback->getActions();
        for (int i = 0; i < list.numItems(); ++i)
            names.emplace_back(list.at(i)->stringName().asChar());
        return names;
    }
    int recordedCount() { return playback->getActions().numItems(); }
    bool undo()
    {
        // Undo runs as the action a user's undo performs and not as a direct call on the manager,
        // so the result also tells whether that action found something to undo.
        TpUndoAction action;
        return action.performAction();
    }
    // A text layer of one run added at the top of the stack, current.
    void addTextLayer(const char* text)
    {
        const char* texts[] = {text};
        TxtStyle style;
        // Calls the engine directly, so no action is recorded;
        // RasterizeTurnsATextLayerIntoAPaintLayer counts on that when it expects its own request
        // to be the only entry. The Reference keeps the text object alive during the call.
        aw::Reference<LayerTextObj> object(new LayerTextObj(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0)));
        ASSERT_NE(PaintCore.AddTextLayer(object.get(), 0, 0, slot), nullptr);
        ASSERT_TRUE(PaintCore.isTextLayer(current(), slot));
    }
    // A filled square painted on the current layer.
    void paintSquare(float x, float y)
    {
        setBrush(4, 4, 1, 1);
        // The stroke is one pixel long with a small brush, so the ink stays close to (x, y). The
        // tests read it back in a tile around that point, for example x and y from 6 to 15 for a
        // square painted at (10, 10).
        ASSERT_TRUE(paintLine(x, y, x + 1, y, 4, 2));
    }
    std::vector<std::uint32_t> pixels(int layer, const ilTile& tile)
    {
        int x = 0, y = 0;
        ilSmartImage* image = PaintCore.GetRawLayerImage(x, y, PaintCore.GetLayerHandle(layer, slot));
        if (!image)
            return {};
        // The raw image need not begin at the canvas's corner; x and y say where it lies. The tile
        // is given in canvas coordinates and shifted by them: with an image at (5, 3), a tile at
        // (34, 24) is read from (29, 21).
        return PaintManagerTestSupport::readPixels(image, ilTile(tile.x - x, tile.y - y, 0, tile.nx, tile.ny, 1));
    }

    actiontest::ScopedActionSeams seams;
    ScriptedAlerts alerts;
    CountingPaneView view;
    // Not owned. sDestroy leaves it dangling, so a test that destroys the controller must fetch
    // the new instance and give it the view again before using any helper that goes through
    // controller or editor().
    TpLayerPaneController* controller = nullptr;
    awPlaybackManager* playback = nullptr;
    int slot = -1;
};

// --- Operations

TEST_F(TpLayerLogicTest, BlendModesFollowTheTableAndEachIsUndoneAlone)
{
    growTo(2);
    struct Case {
        int id;
        int mode;
    };
    // Not in mode order: 614 is add (2), 615 multiply (1).
    const Case cases[] = {{E::eAddBlend, 2}, {E::eMultiplyBlend, 1}, {E::eScreenBlend, 3}, {E::eNormalBlend, 0}};
    // The mode expected after an undo is the one the preceding case left, not normal. The first
    // case goes from the start mode to 2, back, and to 2 again by redo; the next case goes to 1
    // and its undo must stop at 2.
    int previous = blendMode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Counting the groups before and after proves that each blend change opens a group of its
        // own. If two were joined, one undo would skip past previous.
        const int groups = manager->getNumGroups(false);
        controller->setBlendMode(c.id);
        EXPECT_EQ(blendMode(2), c.mode);
        EXPECT_EQ(manager->getNumGroups(false), groups + 1);
        ASSERT_TRUE(undo());
        EXPECT_EQ(blendMode(2), previous);
        TpRedoAction redo;
        ASSERT_TRUE(redo.performAction());
        EXPECT_EQ(blendMode(2), c.mode);
        previous = c.mode;
    }
    EXPECT_TRUE(document->isDirty());
}

TEST_F(TpLayerLogicTest, ColorLabelsAndARepeatedLabelLeavesTheDocumentClean)
{
    for (int id = E::eFirstColorLabel; id <= E::eLastColorLabel; ++id) {
        // forwardMenuSelection names the layer it works on, so a label can be given to a row that
        // is not current. The label number is the distance of the id from the first one, so the
        // fifth id gives label 4.
        controller->forwardMenuSelection(id, 1);
        EXPECT_EQ(controller->getLayerColorLabel(1), id - E::eFirstColorLabel);
    }
    // Clearing the flag stands for a save. The loop ended with the last label on layer 1, so
    // asking for that label again is a change to the same value and must leave the document clean.
    document->setDirty(false);
    controller->forwardMenuSelection(E::eLastColorLabel, 1);
    EXPECT_FALSE(document->isDirty());
    controller->forwardMenuSelection(E::eFirstColorLabel + 2, 1);
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(controller->getLayerColorLabel(1), 2);
}

TEST_F(TpLayerLogicTest, RasterizeTurnsATextLayerIntoAPaintLayer)
{
    controller->handleMenuSelection(E::eRasterizeTextLayer); // not a text layer: nothing
    EXPECT_EQ(recordedCount(), 0);
    addTextLayer("words");
    controller->handleMenuSelection(E::eRasterizeTextLayer);
    // 161 is 128 + 32 + 1. The rename tests read 32 as the thumbnail being shown and 128 as the
    // text name being shown. Comparing the whole number also requires that no other flag is left
    // over from the text layer.
    EXPECT_EQ(flags(current()), 161u);
    EXPECT_FALSE(PaintCore.isTextLayer(current(), slot));
    EXPECT_EQ(recorded(), std::vector<std::string>{"LayersEditorOperation"});
}

TEST_F(TpLayerLogicTest, MergeWithAHiddenLayerAsksAndCancelRecordsNothing)
{
    // The two squares lie apart, at (10, 10) on the lower layer and (40, 30) on the upper one, so
    // that after the merge the pixels tell which layer's ink was kept.
    paintSquare(10, 10);
    growTo(2);
    paintSquare(40, 30);
    const ilTile upperSquare(34, 24, 0, 14, 14, 1);
    // Hidden by a direct engine call, so this adds nothing to the recording. The layer stays
    // current while hidden, which is the case the merge request has to ask about.
    PaintCore.SetLayerActive(false, 2, slot, 1);
    ASSERT_EQ(count(), 2);
    ASSERT_EQ(current(), 2);
    playback->startRecording(); // only what follows

    alerts.answers = {awAlertMessage::eCancel};
    controller->handleMenuSelection(E::eMergeWithBelow);
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{std::string(kHiddenTitle) + " | " + kHiddenText});
    EXPECT_EQ(alerts.styles, std::vector<awAlertMessage::Category>{awAlertMessage::eWarning});
    EXPECT_EQ(recordedCount(), 0);
    EXPECT_EQ(count(), 2);

    alerts.answers = {awAlertMessage::eOK};
    controller->handleMenuSelection(E::eMergeWithBelow);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(recorded(), std::vector<std::string>{"LayersEditorOperation"});
    // Clearing the hidden layer and merging it share this one group, so the single undo below
    // brings back both layers together.
    EXPECT_EQ(groupNames().back(), "Merge Layers");
    // The hidden layer was cleared first: its square is not in the merged layer.
    EXPECT_FALSE(PaintManagerTestSupport::anyNonZero(pixels(1, upperSquare)));
    // The counterpart of the check above: the visible lower layer's ink must survive. Without it,
    // a merge that emptied both layers would pass.
    EXPECT_TRUE(PaintManagerTestSupport::anyNonZero(pixels(1, ilTile(6, 6, 0, 10, 10, 1))));
    // Undone in one step.
    ASSERT_TRUE(undo());
    EXPECT_EQ(count(), 2);
}

TEST_F(TpLayerLogicTest, MergeAllWarnsAboutLockedLayersAndEndsWithOneVisibleUnlockedLayer)
{
    growTo(3);
    // The locked layer is the bottom one while the top one is current, so the warning can only
    // come from a look through the whole stack. The lock is set directly in the engine and leaves
    // no record.
    PaintCore.SetLayerLocked(true, 1, slot);
    playback->startRecording();
    alerts.answers = {awAlertMessage::eCancel};
    controller->handleMenuSelection(E::eMergeAll);
    EXPECT_EQ(alerts.boxes, std::vector<std::string>{std::string(kLockedTitle) + " | " + kLockedText});
    EXPECT_EQ(recordedCount(), 0);
    EXPECT_EQ(count(), 3);

    alerts.answers = {awAlertMessage::eOK};
    controller->handleMenuSelection(E::eMergeAll);
    EXPECT_EQ(count(), 1);
    // The one layer that remains must not take over the lock of the layer it was merged from, or
    // the user could not draw on the result. The counter is back at 1 as well, so the next layer
    // is numbered as in a new drawing.
    EXPECT_FALSE(PaintCore.isLayerLocked(1, slot));
    EXPECT_TRUE(PaintCore.isLayerActive(1, slot));
    EXPECT_EQ(editor().layerCounter(), 1);
    EXPECT_EQ(groupNames().back(), "Merge Layers");

    // Every layer visible and unlocked: no box.
    growTo(2);
    // The log still holds the two boxes from above, so it is emptied before the check that a merge
    // of visible, unlocked layers asks nothing.
    alerts.boxes.clear();
    controller->handleMenuSelection(E::eMergeAll);
    EXPECT_TRUE(alerts.boxes.empty());
    EXPECT_EQ(count(), 1);
}

TEST_F(TpLayerLogicTest, MergeAllOfHiddenLayersLeavesOneVisibleUnlockedLayer)
{
    growTo(3);
    // Every source layer is hidden and one of them is locked too, so neither state may reach the
    // result. Both conditions together still bring up just one box, and with no answer queued its
    // first button is pressed.
    for (int i = 1; i <= 3; ++i)
        PaintCore.SetLayerActive(false, i, slot, 1);
    PaintCore.SetLayerLocked(true, 2, slot);
    controller->handleMenuSelection(E::eMergeAll);
    ASSERT_EQ(alerts.boxes.size(), 1u);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(PaintCore.isLayerActive(1, slot));
    EXPECT_FALSE(PaintCore.isLayerLocked(1, slot));
    EXPECT_EQ(editor().layerCounter(), 1);
}

TEST_F(TpLayerLogicTest, TextMergedIntoTextIsRasterisedInTheMergeGroup)
{
    addTextLayer("below");
    addTextLayer("above");
    ASSERT_EQ(count(), 3);
    // The request refuses a text layer below; the layer transform tool's end merges directly.
    EXPECT_FALSE(controller->canMergeLayerWithBelow());
    // mergeLayerWithBelow tests the same predicate and so leaves the three layers alone.
    // removeTextLayerAndMergeBelow skips that test, which is why only the second call brings the
    // count to 2.
    controller->mergeLayerWithBelow();
    EXPECT_EQ(count(), 3);
    const int groups = manager->getNumGroups(false);
    controller->removeTextLayerAndMergeBelow();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(flags(current()), 161u);
    // Turning the text into paint and merging it must be one group. If they were two, the single
    // undo below would stop halfway, with the layers apart but the current one no longer text.
    EXPECT_EQ(manager->getNumGroups(false), groups + 1);
    EXPECT_EQ(groupNames().back(), "Merge Layers");
    ASSERT_TRUE(undo());
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(PaintCore.isTextLayer(current(), slot));
}

TEST_F(TpLayerLogicTest, NewLayersAreNamedFromTheCounter)
{
    // The reset takes place with one layer in the stack, so numbering begins at 01. The panel link
    // test resets with three layers and then gets "Layer 03".
    editor().resetLayerCounter();
    growTo(3);
    // chooseLayerName does more than read: for a layer above the first it takes the next number
    // from the counter, and the name reaches the engine, as the name() checks show. The expected
    // names therefore hold for this order of calls.
    EXPECT_EQ(std::string(editor().chooseLayerName(1).asChar()), "Background");
    EXPECT_EQ(std::string(editor().chooseLayerName(2).asChar()), "Layer 01");
    EXPECT_EQ(std::string(editor().chooseLayerName(3).asChar()), "Layer 02");
    EXPECT_EQ(name(1), "Background");
    EXPECT_EQ(name(2), "Layer 01");
    EXPECT_EQ(name(3), "Layer 02");

    // A layer with a name of its own keeps it, and still takes a number.
    growTo(4);
    PaintCore.SetLayerName("Inks", 4, slot);
    // The returned name and the stored one differ on purpose here: number 03 is used up although
    // the layer stays "Inks", so the layer after it becomes "Layer 04" and not 03.
    EXPECT_EQ(std::string(editor().chooseLayerName(4).asChar()), "Layer 03");
    EXPECT_EQ(name(4), "Inks");
    growTo(5);
    EXPECT_EQ(std::string(editor().chooseLayerName(5).asChar()), "Layer 04");
    // Three digits from 100 on.
    EXPECT_EQ(std::string(E::sFormatLayerNumber(100).asChar()), "Layer 100");
}

TEST_F(TpLayerLogicTest, ATemporarySelectionLayerIsHiddenFromThePredicates)
{
    growTo(2);
    // The name alone marks a layer as the temporary selection layer. Giving the layer another name
    // further down makes it an ordinary layer again.
    PaintCore.SetLayerName(E::kTempSelectionLayerName, 2, slot);
    EXPECT_EQ(controller->tempSelectionLayerIndex(), 2);
    // In the engine layer 2 is current, but the controller answers for the layer under the
    // selection. With the temporary layer left out only one layer counts, so both delete and merge
    // all are refused.
    EXPECT_TRUE(controller->isLayerCurrentOne(1));
    EXPECT_EQ(controller->numVisibleLayers(), 1);
    EXPECT_FALSE(controller->canDeleteLayer());
    EXPECT_FALSE(controller->canMergeAll());
    // A third layer (the selection's still on top) makes delete possible.
    PaintCore.SetLayerName("Layer", 2, slot);
    growTo(3);
    PaintCore.SetLayerName(E::kTempSelectionLayerName, 3, slot);
    EXPECT_TRUE(controller->canDeleteLayer());
    EXPECT_TRUE(controller->isLayerCurrentOne(2));
}

TEST_F(TpLayerLogicTest, DeleteAndMergeRequestsTestTheirPredicates)
{
    // The only layer is not deleted (the engine would clear it).
    paintSquare(10, 10);
    // Refusal is checked in two ways: nothing is recorded, and the painted square is still there,
    // since a cleared layer would leave the count at 1 as well.
    controller->handleMenuSelection(E::eDeleteLayer);
    EXPECT_EQ(recordedCount(), 0);
    EXPECT_TRUE(PaintManagerTestSupport::anyNonZero(pixels(1, ilTile(6, 6, 0, 10, 10, 1))));
    growTo(3);
    PaintCore.SetLayerLocked(true, 3, slot);
    playback->startRecording();
    controller->handleMenuSelection(E::eDeleteLayer);
    controller->handleMenuSelection(E::eMergeWithBelow);
    EXPECT_EQ(recordedCount(), 0);
    EXPECT_EQ(count(), 3);
    // Only the lock changes between the refused delete and this one, which shows that the lock was
    // the reason for the refusal and not the number of layers or the position.
    PaintCore.SetLayerLocked(false, 3, slot);
    controller->handleMenuSelection(E::eDeleteLayer);
    EXPECT_EQ(count(), 2);
}

TEST_F(TpLayerLogicTest, ARecordedTextLayerIsAddedFromItsRtfAndCentred)
{
    const char* texts[] = {"Title"};
    TxtStyle style;
    LayerTextObj text(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0));
    // The action carries the text as RTF in a wide string, the form that a recording can store, so
    // the bytes are decoded as UTF-8 on the way in. No dialog takes part: performing the action
    // parses the RTF itself.
    const awString::IString rtf(RTFController::writeBytes(&text).c_str(), awString::eUTF8);
    view.refreshes = 0;
    TpLayersEditorOperationAction add(E::eAddTextLayer, -1, rtf);
    EXPECT_TRUE(add.performAction());
    ASSERT_EQ(count(), 2);
    EXPECT_TRUE(PaintCore.isTextLayer(2, slot));
    EXPECT_EQ(view.refreshes, 1);
    LayerTextObj* added = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot));
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->getRunCount(), 1);
    EXPECT_STREQ(added->getTextString(0), "Title");
    // Centred: the pivot is the canvas's middle.
    EXPECT_FLOAT_EQ(added->getPivot().x, 32.0f);
    EXPECT_FLOAT_EQ(added->getPivot().y, 24.0f);
}

// --- Actions

TEST_F(TpLayerLogicTest, ActionsRoundTripThroughARecordingFileAndPlaybackRebuildsTheStack)
{
    editor().resetLayerCounter();
    controller->handleMenuSelection(E::eAddLayer);                // 2
    controller->handleMenuSelection(E::eAddLayer);                // 3
    controller->setBlendMode(E::eMultiplyBlend);                  // on 3
    controller->forwardMenuSelection(E::eFirstColorLabel + 4, 2); // green on 2
    controller->changeDisplayedCurrentLayer(1);
    controller->handleMenuSelection(E::eDuplicateLayer);          // 2, a copy of 1
    controller->forwardMenuSelection(E::eFirstColorLabel + 1, 2); // red on the copy
    controller->reorderLayers(2, 4);
    controller->setLayerHidden(true, 1);
    ASSERT_EQ(count(), 4);
    // Recording ends before anything is compared or saved, so the list stays at the nine requests
    // made above.
    playback->stopRecording();

    // Reads slot and controller through this at each call. Both are replaced later in the test, so
    // the same lambda describes the original stack first and the rebuilt one afterwards.
    auto describe = [this] {
        std::vector<std::string> rows;
        for (int i = 1; i <= count(); ++i)
            rows.push_back(std::to_string(blendMode(i)) + " " + std::to_string(controller->getLayerColorLabel(i)) +
                           (controller->isHidden(i) ? " hidden" : " shown"));
        return rows;
    };
    const std::vector<std::string> live = describe();
    // From the bottom up: layer 1 was hidden; the first added layer has label 4; the second has
    // multiply, mode 1; and the copy with label 1 was made just above layer 1 and then moved from
    // 2 to 4, so the two added layers slid down by one.
    EXPECT_EQ(live, (std::vector<std::string>{"0 0 hidden", "0 4 shown", "1 0 shown", "0 1 shown"}));
    const std::vector<std::string> names = recorded();
    EXPECT_EQ(names, (std::vector<std::string>{"LayersEditorOperation", "LayersEditorOperation",
                                               "LayersEditorOperation", "LayersEditorOperation", "ChangeLayer",
                                               "LayersEditorOperation", "LayersEditorOperation", "ReorderLayers",
                                               "LayersEditorOperation"}));

    // Through the file: each action comes back equal, every property of the three kinds.
    awTest::TempFolder tmp;
    const awString::IString path = recordingtest::wide(tmp / "layers.xml");
    // Loading replaces the recorded list, so a copy of each action is built beforehand for the
    // comparison. Actions are given back through awAction::destroy and not by plain delete, hence
    // the explicit deleter.
    std::vector<std::unique_ptr<awAction, void (*)(awAction*)>> twins;
    {
        awActionList& list = playback->getActions();
        for (int i = 0; i < list.numItems(); ++i) {
            awDictionary* properties = list.at(i)->properties();
            twins.emplace_back(awActionFactory::instance()->createAction(list.at(i)->stringName().asChar(),
                                                                         properties, aw::vector<awActionEvent*>()),
                               &awAction::destroy);
            // The factory receives only the name, the properties and the events, so the start time
            // is copied separately; without it the comparison with the loaded action could differ
            // in that field. The dictionary from properties() is released by the test once the
            // copy is made.
            twins.back()->setStartTime(list.at(i)->startTime());
            properties->release();
        }
    }
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));

    // A fresh canvas of one layer, and a new controller over it.
    TpLayerPaneController::sDestroy();
    // From here slot means a second canvas, whose single layer is the state from which the
    // recording began. Playback has to rebuild the other three layers from the loaded actions
    // alone.
    useNewCanvas();
    controller = TpLayerPaneController::instance();
    controller->setView(&view);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
    awActionList& loaded = playback->getActions();
    // Equal counts show that loading replaced the list. Had it been appended to the nine actions
    // already there, it would hold eighteen. sameAction returns a description of the first
    // difference, so an empty string means equal.
    ASSERT_EQ(loaded.numItems(), static_cast<int>(twins.size()));
    for (int i = 0; i < loaded.numItems(); ++i)
        EXPECT_EQ(recordingtest::sameAction(twins[static_cast<std::size_t>(i)].get(), loaded.at(i)), "") << i;
    awPlaybackStats stats;
    EXPECT_TRUE(playback->playback(stats));
    EXPECT_EQ(stats.numErrors(), 0);
    EXPECT_EQ(describe(), live);
}

TEST_F(TpLayerLogicTest, EachKindOfChangeIsOneNamedUndoGroup)
{
    growTo(2);
    // Drops the group that growTo made, so the list compared below holds exactly the five changes
    // of this test.
    manager->clearAllGroups();
    // This makes layer 1 current, and lockLayer and unLockLayer act on the current layer. The next
    // two calls name layer 2 themselves, so the undos have to restore states on two different
    // layers.
    controller->selectLowerLayer();
    editor().lockLayer();
    editor().unLockLayer();
    controller->setLayerHidden(true, 2);
    controller->preserveTransparencyON(2);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"ChangeLayerCommand", "LockLayer", "LockLayer", "HideLayer",
                                                      "PreserveTransparency"}));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(controller->isTransparencyLocked(2), true);
    // Undo in turn: transparency, visibility, the lock, the current layer.
    ASSERT_TRUE(undo());
    EXPECT_FALSE(controller->isTransparencyLocked(2));
    ASSERT_TRUE(undo());
    EXPECT_FALSE(controller->isHidden(2));
    ASSERT_TRUE(undo());
    // The undo before this one took back the unlocking and so left layer 1 locked. This one takes
    // back the locking itself, and only now is the layer free.
    ASSERT_TRUE(undo());
    EXPECT_FALSE(controller->isLocked(1));
    ASSERT_TRUE(undo());
    EXPECT_EQ(current(), 2);
    // The last undo changes the current layer, and the view must hear of it too, or the pane would
    // go on marking layer 1.
    EXPECT_EQ(view.activeLayers.back(), 2);
}

// Every change the layer pane makes to the drawing marks it edited, whichever command brings it;
// undone right after a save, it gives the drawing back unedited. A colour label has no undo: the
// drawing stays edited until the next save.
TEST_F(TpLayerLogicTest, EveryChangeOfTheLayersMarksTheDrawingEdited)
{
    // Each row gives a change and whether it leaves an undo step. All rows start from the same
    // three painted layers with layer 2 current, so they do not depend on their order.
    const struct {
        const char* name;
        std::function<void()> perform;
        bool undoable;
    } rows[] = {
        {"add", [&] { controller->handleMenuSelection(E::eAddLayer); }, true},
        {"duplicate", [&] { controller->handleMenuSelection(E::eDuplicateLayer); }, true},
        {"delete", [&] { controller->handleMenuSelection(E::eDeleteLayer); }, true},
        {"merge with below", [&] { controller->handleMenuSelection(E::eMergeWithBelow); }, true},
        {"merge all", [&] { controller->handleMenuSelection(E::eMergeAll); }, true},
        {"reorder", [&] { controller->reorderLayers(1, 3); }, true},
        {"lock", [&] { editor().lockLayer(); }, true},
        {"hide", [&] { controller->setLayerHidden(true, 2); }, true},
        {"lock transparency", [&] { controller->handleMenuSelection(E::eLockTransparency); }, true},
        {"blend", [&] { controller->setBlendMode(E::eMultiplyBlend); }, true},
        {"opacity",
         [&] {
             ASSERT_TRUE(controller->startChangeTransparency());
             // The second argument marks the last value of the drag. Start, final value and stop
             // make up a complete drag, which leaves one undo step.
             controller->doChangeTransparency(0.4f, true);
             controller->stopChangeTransparency();
         },
         true},
        {"colour label", [&] { controller->forwardMenuSelection(E::eFirstColorLabel + 3, 2); }, false},
    };
    growTo(3);
    for (int layer = 1; layer <= 3; ++layer) {
        // Each layer gets some ink, so deleting or merging has something to restore. The strokes
        // also guarantee an older undo step, which the colour label row needs.
        PaintCore.SetCurrentLayer(layer, slot, true, false);
        paintSquare(8.0f * static_cast<float>(layer), 8.0f);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaintCore.SetCurrentLayer(2, slot, true, false);
        document->setDirty(false); // saved here
        // getGroup(-1) is the newest group. IDs are compared instead of the number of groups,
        // since an ID shows a new group even if an old one is dropped at the same moment.
        const int newest = manager->getGroup(-1)->getID();
        row.perform();
        EXPECT_TRUE(document->isDirty());
        // The canvas link notes every edited mark it is sent. The last one must agree with the
        // document's own flag, or the window would show something other than what Quit asks about.
        ASSERT_FALSE(links->canvas.dirtyMarks.empty());
        EXPECT_TRUE(links->canvas.dirtyMarks.back());
        if (row.undoable) {
            EXPECT_GT(manager->getGroup(-1)->getID(), newest);
            ASSERT_TRUE(undo());
        } else {
            // A label makes no group, so the newest one is unchanged and the undo takes back the
            // last painted square instead. The drawing then differs from the saved one in both the
            // label and the ink, and stays edited.
            EXPECT_EQ(manager->getGroup(-1)->getID(), newest);
            ASSERT_TRUE(undo()); // the painting before the save
        }
        EXPECT_EQ(document->isDirty(), !row.undoable);
        EXPECT_EQ(links->canvas.dirtyMarks.back(), !row.undoable);
        TpRedoAction redo;
        // Redo crosses the saved state in the other direction and must mark the drawing edited
        // again. For the label row it repaints the square, which puts the layers back as they
        // were, so that row needs no further undo.
        ASSERT_TRUE(redo.performAction());
        EXPECT_TRUE(document->isDirty());
        // The next row starts from the same three layers.
        if (row.undoable) {
            ASSERT_TRUE(undo());
        }
        ASSERT_EQ(count(), 3);
    }
}

// Whatever interrupts an opacity drag ends it there as if let go: the change is one step of its
// own that one undo takes back, never lost or credited to another step, and the edited mark and
// Quit's question (isDirty) say whether the drawing differs from its file. A release after that
// does nothing.
TEST_F(TpLayerLogicTest, AnInterruptedOpacityDragEndsAsAStepOfItsOwn)
{
    // A parameter named undo hides the fixture's undo() inside this lambda, so the actions are
    // built here. ASSERT macros need a function that returns void, and a failure leaves only the
    // lambda, not the test.
    const auto stepAction = [](bool undo) {
        if (undo) {
            TpUndoAction action;
            ASSERT_TRUE(action.performAction());
        } else {
            TpRedoAction action;
            ASSERT_TRUE(action.performAction());
        }
    };
    // dirty, undo and redo are the states expected after the release. In the first row
    // undosToOpacity is 2: one undo removes the added layer and leaves 0.4, the second gives back
    // 1.0. In the second row the drag ends at its starting value, so no undo has an opacity to
    // restore.
    const struct {
        const char* name;
        float dragTo;
        std::function<void()> interrupt;
        bool dirty, undo, redo;
        // Undos after the release until the one that gives the opacity back (0: none does).
        int undosToOpacity;
    } rows[] = {
        {"another step", 0.4f, [&] { controller->handleMenuSelection(E::eAddLayer); }, true, true, false, 2},
        {"another step, dragged back", 1.0f, [&] { controller->handleMenuSelection(E::eAddLayer); }, true, true,
         false, 0},
        {"undo", 0.4f, [&] { stepAction(true); }, false, false, true, 0},
        {"redo", 0.4f, [&] { stepAction(false); }, true, true, false, 1},
        {"save", 0.4f, [&] { document->setDirty(false); }, false, true, false, 1},
        {"stopped from outside (a lost release, New, Open)", 0.4f, [&] { controller->stopChangeTransparency(); },
         true, true, false, 1},
        {"history cleared", 0.4f, [&] { document->FlushUndoQueue(); }, true, false, false, 0},
        {"undo switched off", 0.4f, [&] { manager->setUndoGroupLimit(-1); }, true, false, true, 0},
    };
    growTo(2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, because one of them switches undo off with a limit of -1 and the
        // rows after it would otherwise record nothing.
        manager->setUndoGroupLimit(30);
        // The row that drags back to 1.0 runs no undo afterwards, so the layer it added is still
        // there and is removed before the next row.
        while (count() > 2)
            controller->handleMenuSelection(E::eDeleteLayer);
        PaintCore.SetCurrentLayer(2, slot, true, false);
        PaintCore.SetLayerOpacity(1.0f, 2, slot);
        // A step undone waits to be redone; the drawing is saved here.
        controller->setBlendMode(E::eMultiplyBlend);
        ASSERT_TRUE(undo());
        document->FlushUndoQueue();
        // After the flush this change and its undo are the whole history: nothing to undo and one
        // step to redo. Whatever can be undone after the drag therefore comes from the drag or its
        // interruption, and a redo that is lost shows that a new step was recorded.
        controller->setBlendMode(E::eMultiplyBlend);
        ASSERT_TRUE(undo());
        document->setDirty(false);
        // Undo has to be off before the drag begins, so this row acts early and nothing breaks
        // into its drag. No step is recorded, so the waiting redo survives, which is why the row
        // expects redo to be available.
        if (std::strcmp(row.name, "undo switched off") == 0)
            row.interrupt();

        // Two moves without the final mark leave the drag open, the state in which each
        // interruption arrives.
        ASSERT_TRUE(controller->startChangeTransparency());
        controller->doChangeTransparency(0.6f, false);
        controller->doChangeTransparency(row.dragTo, false);
        if (std::strcmp(row.name, "undo switched off") != 0)
            row.interrupt();
        const float shown = PaintCore.GetLayerOpacity(2, slot);
        // The release, as the pane gives it: nothing once the drag has ended.
        if (controller->isChangingTransparency()) {
            // With undo switched off nothing has ended the drag, so that row does get a release
            // here. It repeats the opacity now shown, so the release itself does not change the
            // value.
            controller->doChangeTransparency(shown, true);
            controller->stopChangeTransparency();
        }
        EXPECT_FALSE(controller->isChangingTransparency());
        // Undo ends the drag as a step and takes that same step back, so the opacity is 1.0 again.
        // In the other rows the last dragged value must stay.
        EXPECT_EQ(PaintCore.GetLayerOpacity(2, slot), row.name == std::string("undo") ? 1.0f : row.dragTo);
        EXPECT_EQ(document->isDirty(), row.dirty);
        EXPECT_EQ(manager->undoAvailable(), row.undo);
        EXPECT_EQ(manager->doAvailable(), row.redo);
        for (int i = 1; i <= row.undosToOpacity; ++i) {
            ASSERT_TRUE(undo());
            EXPECT_EQ(PaintCore.GetLayerOpacity(2, slot), i == row.undosToOpacity ? 1.0f : row.dragTo);
        }
        // The save row is left out because its drawing was saved at 0.4: undoing to 1.0 moves away
        // from the file, so it is then rightly edited.
        if (row.undosToOpacity > 0 && std::strcmp(row.name, "save") != 0) {
            EXPECT_FALSE(document->isDirty()) << "undone: the drawing as saved";
        }
        document->FlushUndoQueue();
    }
}

TEST_F(TpLayerLogicTest, ReorderMovesTheLayerOntoTheDestination)
{
    growTo(5);
    const char* letters[] = {"A", "B", "C", "D", "E"};
    for (int i = 1; i <= 5; ++i)
        PaintCore.SetLayerName(letters[i - 1], i, slot);
    // Names from the bottom up as one string, so "ACDBE" means that B moved from place 2 to place
    // 4 while C and D each slid down by one.
    auto order = [this] {
        std::string s;
        for (int i = 1; i <= count(); ++i)
            s += name(i);
        return s;
    };
    // Up: 2 onto 4 (the engine is told 5); down: 4 onto 2 (told 2).
    controller->reorderLayers(2, 4);
    EXPECT_EQ(order(), "ACDBE");
    // The moved layer becomes the current one at its new place, so the selection follows the layer
    // and not the old index.
    EXPECT_EQ(current(), 4);
    controller->reorderLayers(4, 2);
    EXPECT_EQ(order(), "ABCDE");
    EXPECT_EQ(current(), 2);
    // Undone in one step.
    controller->reorderLayers(1, 5);
    EXPECT_EQ(order(), "BCDEA");
    ASSERT_TRUE(undo());
    EXPECT_EQ(order(), "ABCDE");

    // Equal indices: nothing, not even a refresh.
    const int groups = manager->getNumGroups(false);
    view.refreshes = 0;
    // Calls the performing half directly, past the request. The block count is checked too, since
    // leaving early after blocking updates would keep the pane frozen.
    controller->performReorderLayers(3, 3);
    EXPECT_EQ(order(), "ABCDE");
    EXPECT_EQ(view.refreshes, 0);
    EXPECT_EQ(editor().updateBlockCount(), 0);
    EXPECT_EQ(manager->getNumGroups(false), groups);
}

TEST_F(TpLayerLogicTest, SelectionsThatChangeNothingRecordNothing)
{
    growTo(3);
    playback->startRecording();
    controller->selectUpperLayer(); // on top
    controller->changeDisplayedCurrentLayer(3);
    // Set in the engine, so that reaching layer 1 adds no action of its own to the count checked
    // below.
    PaintCore.SetCurrentLayer(1, slot, true, false);
    controller->selectLowerLayer(); // on layer 1
    EXPECT_EQ(recordedCount(), 0);
    controller->selectUpperLayer();
    EXPECT_EQ(current(), 2);
    ASSERT_EQ(recordedCount(), 1);
    auto* change = dynamic_cast<TpChangeLayerAction*>(playback->getActions().at(0));
    ASSERT_NE(change, nullptr);
    // The action keeps the layer it goes to and the one it came from. The second is the target of
    // undo; when it is missing, undo changes nothing, as the next test shows.
    EXPECT_EQ(change->layerIndex(), 2);
    EXPECT_EQ(change->oldLayerIndex(), 1);
    EXPECT_TRUE(change->makeCurrent());
}

TEST_F(TpLayerLogicTest, ActionsWithoutTheirKeysKeepTheDefaults)
{
    using propertytest::dict;
    awDictionary* none = dict({});
    TpLayersEditorOperationAction operation(E::eAddLayer, 3, L"{\\rtf1 x}");
    operation.setProperties(none);
    EXPECT_EQ(operation.operation(), E::eAddLayer);
    EXPECT_EQ(operation.layerIndex(), 3);
    // The operation and the index survive the empty dictionary, but the text does not: a missing
    // text key resets it to empty, although the constructor was given RTF.
    EXPECT_TRUE(operation.textRtf().isEmpty());
    none->release();

    auto make = [](const char* name, awDictionary* properties) {
        return std::unique_ptr<awAction, void (*)(awAction*)>(
            awActionFactory::instance()->createAction(name, properties, aw::vector<awActionEvent*>()),
            &awAction::destroy);
    };
    auto loaded = make("LayersEditorOperation", nullptr);
    // Built by the factory without properties, the action names no operation. It must report
    // failure and leave the one layer alone.
    EXPECT_FALSE(loaded->performAction()); // no operation
    EXPECT_EQ(count(), 1);
    auto reorder = make("ReorderLayers", nullptr);
    EXPECT_FALSE(reorder->performAction());

    // Without "oldLayerIndex" the undo target is -1: the undo changes nothing.
    growTo(2);
    awDictionary* noOld = dict({{L"makeCurrent", new awNumberValue(true)}, {L"layerIndex", new awNumberValue(1)}});
    auto change = make("ChangeLayer", noOld);
    noOld->release();
    EXPECT_EQ(dynamic_cast<TpChangeLayerAction&>(*change).oldLayerIndex(), -1);
    EXPECT_TRUE(change->performAction());
    EXPECT_EQ(current(), 1);
    // The step exists, so undo succeeds, but with -1 as its target there is no layer to return to
    // and layer 1 stays current.
    ASSERT_TRUE(undo());
    EXPECT_EQ(current(), 1);
    // makeCurrent false does nothing, and succeeds.
    TpChangeLayerAction stay(false, 2, 1);
    EXPECT_TRUE(stay.performAction());
    EXPECT_EQ(current(), 1);
}

TEST_F(TpLayerLogicTest, RequestsWithoutTheirDialogsOrWithOtherLooksDoNothing)
{
    // Rename, add text and edit text wait for their dialogs; 617 to 620 and 647 to 654 are other
    // looks of the blend and label rows and never arrive as operations.
    for (int id : {int(E::eRenameLayer), int(E::eAddTextLayer), int(E::eEditTextLayer), 617, 620, 647, 654, 700})
        controller->handleMenuSelection(id);
    // No dialog maker is installed in this fixture, so the three dialog requests end without
    // recording. The numeric ids are refused in the request itself, before an action is made.
    EXPECT_EQ(recordedCount(), 0);
    EXPECT_EQ(count(), 1);
    // An unknown recorded operation only refreshes the pane.
    view.refreshes = 0;
    controller->performLayerOperation(650, 1, {});
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(count(), 1);
}

TEST_F(TpLayerLogicTest, LayerActionsNeedThePaneInterface)
{
    // The two settings and what is expected: whether the actions report success, and how many
    // layers the stack holds afterwards. The third case succeeds with one layer, because with no
    // interface at all the action counts as done without doing anything.
    struct Case {
        bool hidePanes;
        bool palette;
        bool performed;
        int layers;
    };
    // The pane interface does the work; the palette alone has no layers editor; neither: success
    // without work.
    const Case cases[] = {{false, false, true, 2}, {true, true, false, 1}, {true, false, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hidePanes) + std::to_string(c.palette));
        if (c.hidePanes)
            setenv("QVX_HIDE_PANE_UI", "", 1);
        if (c.palette)
            setenv("QVX_SHOW_PALETTE_UI", "1", 1);
        TpLayersEditorOperationAction add(E::eAddLayer, -1, {});
        // Equal indices make the reorder change nothing, so only its result is tested and the
        // layer count below depends on the add alone.
        TpReorderLayersAction reorder(1, 1);
        EXPECT_EQ(add.performAction(), c.performed);
        EXPECT_EQ(reorder.performAction(), c.performed);
        // The environment belongs to the whole process. Both variables are cleared in every pass,
        // so neither leaks into the next case or into later tests.
        unsetenv("QVX_HIDE_PANE_UI");
        unsetenv("QVX_SHOW_PALETTE_UI");
        EXPECT_EQ(count(), c.layers);
        // Only the first case adds a layer. Removing it directly in the engine lets the next case
        // start from one layer again.
        if (count() > 1)
            PaintCore.DeleteCurrentLayer(slot);
    }
    EXPECT_EQ(TpLayersEditorController::instance(), nullptr);
}

// --- Refreshes

TEST_F(TpLayerLogicTest, OperationsInOneOpenGroupRefreshThePaneOnce)
{
    growTo(2);
    view.refreshes = 0;
    awUndo::Group* group = manager->newGroup("Edit", false);
    // While a group is set, the commands that follow join it and the pane's refresh waits. Three
    // changes, one of them a label without any undo, leave the count at 0 until the group is let
    // go below, which causes a single refresh.
    TpPaintCoreCommand::setUndoGroup(group);
    controller->setBlendMode(E::eScreenBlend);
    controller->forwardMenuSelection(E::eFirstColorLabel + 3, 1);
    controller->handleMenuSelection(E::eAddLayer);
    EXPECT_EQ(view.refreshes, 0);
    TpPaintCoreCommand::setUndoGroup(nullptr);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(count(), 3);

    // An unblock at 0 stays 0 and still refreshes; a hidden pane is not refreshed.
    controller->setUpdatesBlocked(false, true);
    EXPECT_EQ(editor().updateBlockCount(), 0);
    EXPECT_EQ(view.refreshes, 2);
    view.visible = false;
    controller->handleMenuSelection(E::eAddLayer);
    EXPECT_EQ(view.refreshes, 2);
    EXPECT_EQ(count(), 4);
}

TEST_F(TpLayerLogicTest, ANewCurrentLayerDropsAForgottenBlock)
{
    growTo(2);
    // Two blocks without a matching release, as a caller might forget them. Selecting another
    // layer brings the count straight to 0 instead of taking off one, so the pane cannot stay
    // frozen.
    controller->setUpdatesBlocked(true, true);
    controller->setUpdatesBlocked(true, true);
    EXPECT_TRUE(controller->ignoreUpdate());
    controller->selectLowerLayer();
    EXPECT_EQ(editor().updateBlockCount(), 0);
    EXPECT_FALSE(controller->ignoreUpdate());
}

// A tool's hold on the pane through the panel link (a floating selection): on or off whatever
// the count, the pane read again at its release and not before; a second release is no release
// of anything the count would have to make up for.
TEST_F(TpLayerLogicTest, AToolsHoldIsOnOrOffAndItsReleaseRefreshes)
{
    growTo(2);
    const int refreshes = view.refreshes;
    TpPanelLink::sSetUpdatesHeld(true);
    EXPECT_TRUE(TpPanelLink::sUpdatesHeld());
    EXPECT_TRUE(controller->ignoreUpdate());
    // The hold stops only the pane. The layer is still added to the stack, and the refresh it
    // would have caused is made up for once by the release.
    controller->handleMenuSelection(E::eAddLayer);
    EXPECT_EQ(view.refreshes, refreshes) << "held: no refresh";
    TpPanelLink::sSetUpdatesHeld(false);
    EXPECT_FALSE(controller->ignoreUpdate());
    EXPECT_EQ(view.refreshes, refreshes + 1) << "the release reads the layers again";
    TpPanelLink::sSetUpdatesHeld(false);
    EXPECT_EQ(editor().updateBlockCount(), 0);
    TpPanelLink::sSetUpdatesHeld(true);
    TpPanelLink::sSetUpdatesHeld(false);
    EXPECT_FALSE(controller->ignoreUpdate()) << "two releases and a hold leave the pane free";
}

// --- The panel link

TEST_F(TpLayerLogicTest, PanelLinkHotkeysAndTheCounterAfterANewDrawing)
{
    TpPanelLink* link = TpPanelLink::sInstalled();
    growTo(2);
    // The locked layer is current, so hotkey 31 must be refused by the same predicates that the
    // link answers for below.
    PaintCore.SetLayerLocked(true, 2, slot);
    playback->startRecording();
    {
        // The canvas's hotkeys, as the keys Ctrl+E, Alt+[ and Ctrl+L give them.
        TpHotkeyHandler hotkeys;
        // 31 on a locked layer: nothing merged, nothing recorded.
        hotkeys.onInstantaneous(31);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(recordedCount(), 0);
        EXPECT_FALSE(link->layerTest(TpPanelLink::eCanMergeLayerWithBelow));
        EXPECT_FALSE(link->layerTest(TpPanelLink::eCanDeleteLayer));
        // 22: the layer below becomes current.
        hotkeys.onInstantaneous(22);
        EXPECT_EQ(recorded(), std::vector<std::string>{"ChangeLayer"});
        EXPECT_EQ(current(), 1);
        EXPECT_EQ(view.activeLayers.back(), 1);
        hotkeys.onInstantaneous(30);
        EXPECT_EQ(count(), 3);
        // The hotkey link and the tool manager are taken down while the handler still exists, so
        // that neither outlasts this block.
        TpHotkeyLink::sInstall(nullptr);
        TpSketchToolManager::sDestroyInstance();
    }
    EXPECT_FALSE(link->layerTest(TpPanelLink::eCanEditTextLayer));
    // A locked layer does not rule out merging all: the predicate allows it, and the request then
    // asks through the warning box.
    EXPECT_TRUE(link->layerTest(TpPanelLink::eCanMergeAll));
    EXPECT_TRUE(link->addNewLayer());
    EXPECT_EQ(count(), 4);
    link->handleLayerMenuSelection(E::eAddBlend);
    EXPECT_EQ(blendMode(current()), 2);
    // The new layer over an unlocked one merges.
    ASSERT_FALSE(PaintCore.isLayerLocked(current() - 1, slot));
    EXPECT_TRUE(link->layerTest(TpPanelLink::eCanMergeLayerWithBelow));
    link->mergeLayerWithBelow();
    EXPECT_EQ(count(), 3);

    // The counter moved on in this drawing; then a new drawing of one layer in the same stack
    // (as the canvas view keeps its stack): its first new layer is "Layer 01".
    editor().resetLayerCounter();
    EXPECT_EQ(std::string(editor().chooseLayerName(2).asChar()), "Layer 03");
    // The stack is emptied and refilled behind the controller's back, so its counter still belongs
    // to the old drawing. The reset through the link is what starts the numbering again; without
    // it the new layer would continue the old series.
    PaintCore.DeleteAllLayers(slot);
    (void)PaintCore.GetLayerStack(slot)->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0,
                                                  false);
    ASSERT_EQ(count(), 1);
    link->resetLayerCounter();
    growTo(2);
    EXPECT_EQ(std::string(editor().chooseLayerName(2).asChar()), "Layer 01");
}

TEST_F(TpLayerLogicTest, TextsConvertThroughTheLink)
{
    TpPanelLink* link = TpPanelLink::sInstalled();
    ASSERT_TRUE(link->convertsText());
    const char* texts[] = {"ab"};
    TxtStyle style;
    LayerTextObj text(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0));
    // Both directions go through the installed link, so text converted to RTF and back must keep
    // its run and its characters.
    const awString::CString rtf = link->textToRTF(text);
    aw::Reference<LayerTextObj> back = link->textFromRTF(rtf);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getRunCount(), 1);
    EXPECT_STREQ(back->getTextString(0), "ab");
}

// --- The layer name dialog, the text-layer dialog and the layers introduction

// A name dialog whose run is the test's script; it notes what the engine looked like meanwhile.
class ScriptedNameDialog final : public TpRenameLayerController {
public:
    // The controller creates the dialog itself through the maker, so a test never holds it
    // beforehand and leaves its script in this shared place. Scripts capture locals of the test by
    // reference, so TearDown has to clear them.
    static std::function<bool(ScriptedNameDialog&, int, int)>& script()
    {
        static std::function<bool(ScriptedNameDialog&, int, int)> s;
        return s;
    }
    static TpRenameLayerController* make() { return new ScriptedNameDialog; }
    // Ink pixels of the shown picture (alpha above 0).
    int inked() const
    {
        // The picture holds four bytes a pixel with alpha as the fourth, so pixel i has its alpha
        // at i * 4 + 3. Counting alpha finds ink of any colour.
        ilSPMemoryImg* image = drawing();
        const auto* p = static_cast<const std::uint8_t*>(image->getDataPtr());
        int n = 0;
        for (int i = 0; i < image->getWidth() * image->getHeight(); ++i)
            n += p[i * 4 + 3] != 0 ? 1 : 0;
        return n;
    }

protected:
    // The script plays the user and its result is the way the dialog closed: true for OK, false
    // for Cancel. x and y are the corner that the controller worked out for the window.
    bool runModal(int x, int y) override { return script()(*this, x, y); }
    void updateControls() override { ++updates; }

public:
    int updates = 0;
};

class ScriptedTextDialog final : public TpEditTextLayerController::Dialog {
public:
    static std::function<bool(const LayerTextObj*)>& script()
    {
        static std::function<bool(const LayerTextObj*)> s;
        return s;
    }
    // What the dialog hands back after OK. Left null, it plays a text that could not be converted.
    static aw::Reference<LayerTextObj>& answer()
    {
        static aw::Reference<LayerTextObj> a;
        return a;
    }
    static TpEditTextLayerController::Dialog* make() { return new ScriptedTextDialog; }
    bool doModal(const LayerTextObj* text) override { return script()(text); }
    aw::Reference<LayerTextObj> getText() override { return answer(); }
    void getDialogPosition(float& x, float& y) override
    {
        x = 120;
        y = 700;
    }
};

aw::Reference<LayerTextObj> oneRun(const char* text, float red)
{
    const char* texts[] = {text};
    TxtStyle style;
    style.color[0] = red;
    return aw::Reference<LayerTextObj>(new LayerTextObj(texts, &style, 1, 1, 1, 0, LayerTextObj::Point(0, 0)));
}

// Adds the scripted dialogs to the fixture. The makers are installed after the base SetUp and
// removed before the base TearDown, so tests of the plain fixture still run without dialogs.
class TpLayerDialogsTest : public TpLayerLogicTest {
protected:
    void SetUp() override
    {
        TpLayerLogicTest::SetUp();
        TpRenameLayerController::sInstallMaker(&ScriptedNameDialog::make);
        TpEditTextLayerController::sInstallMaker(&ScriptedTextDialog::make);
    }
    void TearDown() override
    {
        TpRenameLayerController::sInstallMaker(nullptr);
        TpEditTextLayerController::sInstallMaker(nullptr);
        ScriptedNameDialog::script() = nullptr;
        ScriptedTextDialog::script() = nullptr;
        ScriptedTextDialog::answer() = nullptr;
        TpLayerLogicTest::TearDown();
    }
    // The picture that the layer keeps for its name card, which the rename dialog edits and the
    // tests compare.
    ilImage* aux(int layer) { return PaintCore.GetLayerAuxImage(PaintCore.GetLayerHandle(layer, slot), slot); }
};

TEST_F(TpLayerDialogsTest, RenameOkRecordsOneStepWithTheNameTheFlagsAndTheHandwriting)
{
    growTo(2);
    PaintCore.SetChannelLock(1, 2, slot);
    const int before = recordedCount();
    // These start with values that the checks below reject, so the test also fails if the dialog's
    // script never runs.
    bool undoAllowedInside = true;
    unsigned lockInside = 99;
    int cornerY = 0;
    ScriptedNameDialog::script() = [&](ScriptedNameDialog& d, int, int y) {
        undoAllowedInside = PaintCore.IsUndoAllowed();
        lockInside = PaintCore.GetChannelLock(2, slot);
        cornerY = y;
        EXPECT_EQ(std::string(d.textName().asUTF8()), "Layer 01");
        // The thumbnail goes off first, because the surface refuses the pen while it is shown and
        // the stroke would be lost.
        d.onShowThumbnail(false);
        d.penDown(10, 10, 1.0f, false);
        d.penDrag(60, 30, 1.0f);
        d.penUp();
        d.onShowTextName();
        d.onOk(L"Sky");
        return true;
    };
    // The name card is made when the row has not been drawn yet.
    controller->handleMenuSelection(E::eRenameLayer);
    EXPECT_FALSE(undoAllowedInside) << "no undo records while the dialog is open";
    EXPECT_EQ(lockInside, 0u) << "the channel lock is cleared for the dialog";
    // The view puts layer 2 at y 200, which is below the limit, so the dialog gets 400.
    EXPECT_EQ(cornerY, 400) << "a row corner below 400 is raised to it";
    EXPECT_TRUE(PaintCore.IsUndoAllowed());
    EXPECT_EQ(PaintCore.GetChannelLock(2, slot), 1u) << "and put back afterwards";
    ASSERT_EQ(recordedCount(), before + 1);
    EXPECT_EQ(recorded().back(), "RenameLayer");
    EXPECT_EQ(name(2), "Sky");
    EXPECT_EQ(flags(2) & 32u, 0u) << "the thumbnail turned off";
    EXPECT_EQ(flags(2) & 128u, 0u) << "the text name hidden";
    // The handwriting reached the layer's picture: a dark line across the card.
    auto* picture = dynamic_cast<ilSPMemoryImg*>(aux(2));
    ASSERT_NE(picture, nullptr);
    const auto* px = static_cast<const std::uint8_t*>(picture->getDataPtr());
    const int w = picture->getWidth(), h = picture->getHeight();
    // The stroke runs from (10, 10) to (60, 30), so its middle is (35, 20). The picture's rows are
    // stored from the bottom up while the pen counts from the top, hence h - 1 - 20: in a picture
    // 66 rows high that is row 45.
    const std::uint8_t* mid = px + (static_cast<std::size_t>(h - 1 - 20) * w + 35) * 4;
    EXPECT_GT(mid[3], 200) << "ink along the stroke";
    EXPECT_LT(mid[0], 40);
    ASSERT_TRUE(undo());
    EXPECT_EQ(name(2), "Layer 01") << "Ctrl+Z gives the old name back";
}

TEST_F(TpLayerDialogsTest, RenameCancelAndTheShownThumbnailLeaveTheLayerAlone)
{
    growTo(2);
    const int before = recordedCount();
    // The script changes the thumbnail and draws a line before it returns false. Cancel has to
    // throw away both, not just the name.
    ScriptedNameDialog::script() = [](ScriptedNameDialog& d, int, int) {
        d.onShowThumbnail(false);
        d.penDown(10, 10, 1.0f, false);
        d.penDrag(50, 20, 1.0f);
        d.penUp();
        return false;
    };
    controller->handleMenuSelection(E::eRenameLayer);
    EXPECT_EQ(recordedCount(), before) << "Cancel records nothing";
    EXPECT_EQ(name(2), "Layer 01");

    // With the thumbnail shown the surface refuses the pen, Clear does nothing to the card, and
    // OK keeps the picture the layer had.
    ilSPMemoryImg card(aux(2));
    int inkedWhileLocked = -1, updatesBefore = -1;
    ScriptedNameDialog::script() = [&](ScriptedNameDialog& d, int, int) {
        d.onShowThumbnail(true);
        EXPECT_TRUE(d.isLocked());
        EXPECT_EQ(d.shownImage(), d.thumbnail());
        // The thumbnail may have inked pixels of its own, so the pen's effect is measured as a
        // difference from this count and not against zero.
        const int inkBefore = d.inked();
        d.penDown(10, 10, 1.0f, false);
        d.penDrag(50, 20, 1.0f);
        EXPECT_FALSE(d.isStroking());
        inkedWhileLocked = d.inked() - inkBefore;
        updatesBefore = d.updates;
        d.onShowThumbnail(false);
        EXPECT_FALSE(d.isLocked()) << "turning the thumbnail off allows drawing again";
        EXPECT_GT(d.updates, updatesBefore);
        // Shown again before OK, so the dialog closes in the state where the layer must keep its
        // old picture.
        d.onShowThumbnail(true);
        return true;
    };
    controller->handleMenuSelection(E::eRenameLayer);
    EXPECT_EQ(inkedWhileLocked, 0);
    auto* after = dynamic_cast<ilSPMemoryImg*>(aux(2));
    ASSERT_NE(after, nullptr);
    // The comparison below reads as many bytes as the earlier copy holds, so the sizes have to
    // agree before it runs.
    ASSERT_EQ(after->getWidth(), card.getWidth());
    EXPECT_EQ(std::memcmp(after->getDataPtr(), card.getDataPtr(),
                          static_cast<std::size_t>(card.getWidth()) * card.getHeight() * 4),
              0);
    EXPECT_NE(flags(2) & 32u, 0u) << "the thumbnail shown";
}

TEST_F(TpLayerDialogsTest, TheNameDialogsPenClearAndEraser)
{
    ScriptedNameDialog d;
    aw::Reference<ilSPMemoryImg> blank(new ilSPMemoryImg(ilSize(150, 66, 1, 4), ilUChar, ilInterleaved));
    // All bytes zero means transparent everywhere, so the ink count starts at 0 and every inked
    // pixel later comes from the pen.
    std::memset(blank->getDataPtr(), 0, 150 * 66 * 4);
    d.init(true, false, L"x", blank.get(), slot);
    d.penDrag(5, 5, 1);
    EXPECT_EQ(d.inked(), 0) << "a drag without a pen-down draws nothing";
    d.penDown(20, 20, 1, false);
    d.penDrag(120, 20, 1);
    d.penUp();
    const int inked = d.inked();
    // The stroke is 100 pixels long, so more than 200 inked pixels means a line wider than two
    // pixels on average.
    EXPECT_GT(inked, 200);
    // The eraser end takes the ink away to transparent.
    d.penDown(20, 20, 1, true);
    // Twelve passes to and fro over the same line: even ones end at 120, odd ones at 20. The check
    // asks for less than a quarter of the inked pixels to remain, not for none.
    for (int pass = 0; pass < 12; ++pass)
        d.penDrag(pass % 2 ? 20.0f : 120.0f, 20, 1);
    d.penUp();
    EXPECT_LT(d.inked(), inked / 4);
    d.penDown(20, 40, 0.0f, false);
    d.penDrag(120, 40, 0.0f);
    d.penUp();
    EXPECT_GT(d.inked(), 0);
    d.onClear();
    EXPECT_EQ(d.inked(), 0);
    // Strokes off the picture and non-numbers draw nothing and do not fail.
    d.penDown(-50, -50, 1, false);
    d.penDrag(1e9f, std::nanf(""), 1);
    d.penDrag(1e9f, 1e9f, 1);
    d.penUp();
    EXPECT_EQ(d.inked(), 0);
}

TEST(TpRenameLayerPlacement, AWindowStickingOutOnTheRightMovesLeft)
{
    int x = 0, y = 0;
    // The y passed in is the top edge and the result is the bottom one: 800 - 200 = 600. In x, 100
    // + 300 stays within 1920, so nothing moves.
    TpRenameLayerController::sWindowOrigin(100, 800, 300, 200, 1920, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 600);
    // Here 1800 + 300 = 2100 goes past the screen's 1920, so the window is pushed back to 1920 -
    // 300 = 1620.
    TpRenameLayerController::sWindowOrigin(1800, 800, 300, 200, 1920, x, y);
    EXPECT_EQ(x, 1620);
}

TEST_F(TpLayerDialogsTest, AddTextLayerRecordsItsRtfAndStartsTheTransformTool)
{
    const int before = recordedCount();
    bool undoAllowedInside = true;
    bool startedEmpty = false;
    // A null text tells the dialog that it starts a new layer; editing passes the layer's text
    // instead. Undo must already be forbidden at this point, as it is for the rename dialog.
    ScriptedTextDialog::script() = [&](const LayerTextObj* text) {
        undoAllowedInside = PaintCore.IsUndoAllowed();
        startedEmpty = text == nullptr;
        return true;
    };
    ScriptedTextDialog::answer() = oneRun("Hello", 0.0f);
    controller->handleMenuSelection(E::eAddTextLayer);
    EXPECT_TRUE(startedEmpty);
    EXPECT_FALSE(undoAllowedInside);
    ASSERT_EQ(recordedCount(), before + 1);
    EXPECT_EQ(recorded().back(), "LayersEditorOperation");
    ASSERT_EQ(count(), 2);
    ASSERT_TRUE(PaintCore.isTextLayer(2, slot));
    LayerTextObj* added = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot));
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->getTextString(0), "Hello");
    // Once the layer is there, the transform tool is made current so that the user can place the
    // text. The block count checked next must be back at 0, or the pane would not show the new
    // layer.
    ASSERT_FALSE(tools->link.madeCurrent.empty());
    EXPECT_EQ(tools->link.madeCurrent.back(), eToolTransformLayer);
    EXPECT_EQ(editor().updateBlockCount(), 0);
    float x = 0, y = 0;
    TpEditTextLayerController::theOne().getDialogPosition(x, y);
    EXPECT_EQ(x, 120.0f);
    EXPECT_EQ(y, 700.0f);

    // Cancel, and an OK whose text could not be converted, record nothing.
    for (bool ok : {false, true}) {
        // First a cancelled dialog, then an accepted one that has no text to give. Both must stop
        // before an action is made, leaving the count and the stack alone.
        ScriptedTextDialog::script() = [ok](const LayerTextObj*) { return ok; };
        ScriptedTextDialog::answer() = nullptr;
        const int n = recordedCount();
        controller->handleMenuSelection(E::eAddTextLayer);
        EXPECT_EQ(recordedCount(), n);
        EXPECT_EQ(count(), 2);
    }
}

TEST_F(TpLayerDialogsTest, EditTextKeepsTheLayersPlacementAndIsOneUndoStep)
{
    addTextLayer("old");
    LayerTextObj* present = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot));
    // Scale, rotation and pivot get values that a new text object would not have. The dialog's
    // answer carries none of them, so finding them afterwards proves that they were carried over
    // from the old text.
    present->setScales(2.0f, 3.0f);
    present->setRotation(0.5f);
    present->setPivot(LayerTextObj::Point(7.0f, 9.0f));
    const int before = recordedCount();
    std::string shown;
    ScriptedTextDialog::script() = [&](const LayerTextObj* text) {
        shown = text && text->getRunCount() > 0 ? text->getTextString(0) : "";
        return true;
    };
    ScriptedTextDialog::answer() = oneRun("new", 1.0f);
    document->setDirty(false); // saved here
    controller->handleMenuSelection(E::eEditTextLayer);
    EXPECT_EQ(shown, "old") << "the dialog edits a copy of the layer's text";
    EXPECT_TRUE(document->isDirty()) << "the new text is the drawing's";
    ASSERT_EQ(recordedCount(), before + 1);
    EXPECT_EQ(recorded().back(), "EditTextLayer");
    // Fetched again after the edit, and once more after the undo, because the layer may hold a
    // different object by then. The pointer taken at the start must not be relied on.
    LayerTextObj* now = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot));
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->getTextString(0), "new");
    float sx = 0, sy = 0;
    now->getScales(sx, sy);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 3.0f);
    EXPECT_EQ(now->getRotation(), 0.5f);
    EXPECT_EQ(now->getPivot().x, 7.0f);
    ASSERT_TRUE(undo());
    now = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(2, slot));
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now->getTextString(0), "old");
    EXPECT_FALSE(document->isDirty());

    // Cancel, and a paint layer, record nothing.
    const int afterUndo = recordedCount();
    ScriptedTextDialog::script() = [](const LayerTextObj*) { return false; };
    controller->handleMenuSelection(E::eEditTextLayer);
    EXPECT_EQ(recordedCount(), afterUndo);
    controller->changeDisplayedCurrentLayer(1);
    // Counted after the change of layer, because that change is itself a recorded action.
    const int n = recordedCount();
    ScriptedTextDialog::script() = [](const LayerTextObj*) {
        ADD_FAILURE() << "no dialog on a paint layer";
        return true;
    };
    controller->handleMenuSelection(E::eEditTextLayer);
    EXPECT_EQ(recordedCount(), n);
}

TEST_F(TpLayerDialogsTest, TheTextPreferencesAndTheirReset)
{
    TpEditTextLayerController& text = TpEditTextLayerController::theOne();
    EXPECT_EQ(text.fontSize(), 36.0f);
    EXPECT_TRUE(text.color() == (PaintColor{0, 0, 0, 1}));
    EXPECT_TRUE(text.fontFamily().isEmpty());
    // fontSize() and bold() hand out references to the preferences, so these assignments change
    // the values that the resets below work on.
    text.fontSize() = 12.0f;
    text.bold() = true;
    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_EQ(text.fontSize(), 12.0f) << "another group's reset leaves them";
    // Only this group's own reset brings the values back. The reset of the brush palette above
    // must pass them by, or resetting brushes would lose the user's text settings.
    awPersistentData::reset(TpEditTextLayerController::kTextPreferencesReset);
    EXPECT_EQ(text.fontSize(), 36.0f);
    EXPECT_FALSE(text.bold());
}

TEST_F(TpLayerDialogsTest, TheLayersIntroductionShowsOnceAStartUntilTurnedOff)
{
    struct CountingWindow final : TpLayersIntroController::Window {
        bool showWindow() override
        {
            ++shown();
            return true;
        }
        // A local class cannot have static data members, so the count lives in a static function.
        // The controller makes the windows itself, and the test reads the count without holding
        // one.
        static int& shown()
        {
            static int n = 0;
            return n;
        }
    };
    TpLayersIntroController::sInstallMaker(
        [](TpLayersIntroController&) -> TpLayersIntroController::Window* { return new CountingWindow; });
    TpLayersIntroController& intro = TpLayersIntroController::instance();
    // The controller is a singleton and may carry state from elsewhere, so both switches are set:
    // whether the introduction is wanted at all, and whether the next showing of the pane should
    // bring it up.
    intro.setShowLayersIntro(true);
    intro.setShouldShowLayersIntroAgain(true);
    CountingWindow::shown() = 0;
    TpPanelLink* link = TpPanelLink::sInstalled();
    EXPECT_TRUE(link->shouldShowLayersIntro());

    intro.onLayerPaneShown();
    EXPECT_EQ(CountingWindow::shown(), 1) << "the first show after the start";
    intro.onLayerPaneShown();
    EXPECT_EQ(CountingWindow::shown(), 1) << "not again in the same run";

    // Ticked and closed: the preference off, the request set; the next show clears it, shows nothing.
    intro.onClose(true);
    EXPECT_FALSE(link->shouldShowLayersIntro());
    EXPECT_TRUE(intro.shouldShowLayersIntroAgain());
    // The request is used up even though nothing is shown, because the preference is off. Turning
    // the preference on later is therefore not enough by itself, and the request is set again
    // below.
    intro.onLayerPaneShown();
    EXPECT_EQ(CountingWindow::shown(), 1);
    EXPECT_FALSE(intro.shouldShowLayersIntroAgain());

    // The preferences turn it back on (and ask for it through the panel link).
    intro.setShowLayersIntro(true);
    link->setShouldShowLayersIntroAgain(true);
    intro.onLayerPaneShown();
    EXPECT_EQ(CountingWindow::shown(), 2);
    // Closed without the tick: it stays on, nothing asked again.
    intro.onClose(false);
    EXPECT_TRUE(intro.shouldShowLayersIntro());
    EXPECT_FALSE(intro.shouldShowLayersIntroAgain());
    // With no maker there is no window to create. Showing the pane with a request pending must
    // still go through, and show() reports false.
    TpLayersIntroController::sInstallMaker(nullptr);
    intro.setShouldShowLayersIntroAgain(true);
    intro.onLayerPaneShown();
    EXPECT_FALSE(intro.show()) << "without a window nothing shows";
}

TEST(TpLayersIntroPlacement, BesideTheCanvasAndMirroredLeftHanded)
{
    float x = 0, y = 0;
    // The left edge is 260 right of the canvas's left edge, 100 + 260 = 360, and the top is 24
    // below the canvas's top, 900 - 24 = 876.
    TpLayersIntroController::sWindowTopLeft(100, 900, 1200, 400, false, x, y);
    EXPECT_EQ(x, 360.0f);
    EXPECT_EQ(y, 876.0f);
    // Left-handed: the right edge 260 inside the canvas's right edge, wherever the canvas is.
    TpLayersIntroController::sWindowTopLeft(100, 900, 1200, 400, true, x, y);
    // That makes 640 for a canvas starting at 100. With the canvas at 0 below, the same sum gives
    // 1200 - 400 - 260 = 540, so the canvas's own position must be part of it.
    EXPECT_EQ(x, 100.0f + 1200.0f - 400.0f - 260.0f);
    TpLayersIntroController::sWindowTopLeft(0, 900, 1200, 400, true, x, y);
    EXPECT_EQ(x, 540.0f);
}

} // namespace TpLayerLogicTestLocal
