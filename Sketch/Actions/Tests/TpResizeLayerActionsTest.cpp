// The canvas size, grow and image size actions and the layer property actions (rename, text
// edit, opacity), performed on the real engine with the document's undo manager.

#include "CommandTestSupport.h"
#include "LayerTestSupport.h"
#include "LayerTextObj.h"
#include "PropertyTestSupport.h"
#include "RecordingTestSupport.h"
#include "TpActionCatalogue.h"
#include "TpCanvasSizeAction.h"
#include "TpEditTextLayerAction.h"
#include "TpGrowCanvasAction.h"
#include "TpImageSizeAction.h"
#include "TpLayerTransparencyAction.h"
#include "TpRedoAction.h"
#include "TpRenameLayerAction.h"
#include "TpSelectionMaskAction.h"
#include "TpUndoAction.h"
#include "awActionFactory.h"
#include "awAlertMessage.h"
#include "awImageValue.h"
#include "awPlaybackManager.h"
#include "awNumberValue.h"
#include "awStringValue.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace TpResizeLayerActionsTestLocal {

using ActionPtr = std::unique_ptr<awAction, void (*)(awAction*)>;
using propertytest::dict;

// The action registered under name, rebuilt from properties (released here) as a recording
// rebuilds it.
ActionPtr rebuilt(const char* name, awDictionary* properties)
{
    // The action is built with an empty event list, so everything it knows must come from its
    // properties. The dictionary is released only after createAction has read it, and the caller
    // must not touch it again.
    awAction* action = awActionFactory::instance()->createAction(name, properties, aw::vector<awActionEvent*>());
    properties->release();
    // The deleter is awAction::destroy, so the action goes back through its own class instead of
    // through a plain delete.
    return ActionPtr(action, &awAction::destroy);
}

// The same action as a recording gives it back: its properties written and read again.
ActionPtr roundTripped(awAction& action) { return rebuilt(action.stringName().asChar(), action.properties()); }

// Stands in for the alert display as long as it lives, so a test can count beeps without anything
// appearing on screen. The destructor sets the backend to null and does not put back an earlier
// one, so keep only one of these alive at a time.
class CountingBeeps final : public awAlertBackend {
public:
    CountingBeeps() { awAlertMessage::setBackend(this); }
    ~CountingBeeps() override { awAlertMessage::setBackend(nullptr); }
    // Answers a dialog request with 0 at once, so an action that asks something cannot block the
    // test. Such a request does not count as a beep.
    int run(const Request&) override { return 0; }
    void beep() override { ++beeps; }
    int beeps = 0;
};

// A snapshot of what a resize can change: the canvas tile, the layer stack's offset and the layer
// pixels. Tests take one before and one after and compare them whole, which only means something
// when both were read over the same area.
struct ResizedCanvas {
    ilTile canvas;
    int offsetX = 0, offsetY = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const ResizedCanvas&) const = default;
};

// Adds to the command fixture the registered actions, a counting alert backend and helpers to
// snapshot a canvas. Each test gets a fresh fixture, so the beep count starts at 0.
class TpResizeLayerActionsTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // Actions must be registered before rebuilt() can create them by name, and the hook that
        // runs when a recording starts is installed here too.
        TpActionCatalogue::sRegisterAll();
    }
    // A canvas of one painted layer, the history empty.
    void paintedCanvas(int width, int height)
    {
        // The stroke runs corner to corner, from (2, 2) to (37, 27) on a 40 x 30 canvas, so a
        // shift along either axis changes the pixels. The history is emptied afterwards, otherwise
        // the stroke would be counted among the groups a test checks.
        const int slot = addCanvas(width, height, 1);
        host->setCurrentViewer(PaintCore.GetViewer(slot));
        setBrush(3, 3, 1, 1);
        ASSERT_TRUE(paintLine(2, 2, float(width - 3), float(height - 3), 3));
        manager->clearAllGroups();
        PaintCore.FlushUndoQueue();
    }
    // The area may reach past the canvas. Tests use that to include the rows and columns a resize
    // adds, and to notice pixels that undo fails to put back.
    ResizedCanvas state(const ilTile& area) const
    {
        ResizedCanvas s;
        s.canvas = canvasTile();
        PaintCore.GetLayerStackOffset(s.offsetX, s.offsetY, PaintManager::kCurrentSlot);
        s.pixels = allLayerPixels(area);
        return s;
    }
    // The canvas origin the last crop, grow or scale moved to, from the stack's offset (which
    // moves by the opposite amount).
    static std::pair<int, int> originShift(const ResizedCanvas& before, const ResizedCanvas& after)
    {
        // Growing by 300 rows at the top raises the stack's y offset by 300, so before minus after
        // gives -300: the new origin lies 300 rows above the old one.
        return {before.offsetX - after.offsetX, before.offsetY - after.offsetY};
    }

    CountingBeeps alerts;
};

} // namespace TpResizeLayerActionsTestLocal

using namespace TpResizeLayerActionsTestLocal;

// Only the sign of an anchor counts, as the rows with 5 and -7 show. The low edge gives shift 0,
// the high edge the whole difference old minus new, and the centre half of it cut towards zero:
// 1001 to 1000 gives 1 / 2 = 0, and 1000 to 1003 gives -3 / 2 = -1.
TEST_F(TpResizeLayerActionsTest, CanvasSizeKeepsTheAnchoredSideAndUndoes)
{
    struct Row {
        const char* what;
        int fromWidth, fromHeight, width, height, anchorX, anchorY;
        int shiftX, shiftY; // where the new canvas's origin lies in the old one
    } rows[] = {
        {"one narrower about the centre: the half rounds to 0", 1001, 20, 1000, 20, 0, 0, 0, 0},
        {"three wider about the centre", 1000, 20, 1003, 20, 0, 0, -1, 0},
        {"three wider kept at the high edge", 1000, 20, 1003, 20, 1, 0, -3, 0},
        {"three wider kept at the low edge", 1000, 20, 1003, 20, -1, 0, 0, 0},
        {"ten shorter kept at the high edge", 40, 60, 40, 50, 0, 5, 0, 10},
        {"ten taller about the centre, narrower at the low edge", 40, 60, 30, 70, -7, 0, 0, -5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        paintedCanvas(row.fromWidth, row.fromHeight);
        // A margin of 8 on each side is wider than the largest outward shift in the table, 5 rows,
        // so the enlarged canvas lies inside the compared area.
        const ilTile area(-8, -8, 0, row.fromWidth + 16, row.fromHeight + 16, 1);
        const ResizedCanvas before = state(area);
        const int groups = manager->getNumGroups(false);

        ASSERT_TRUE(TpCanvasSizeAction(row.width, row.height, row.anchorX, row.anchorY).performAction());
        const ResizedCanvas after = state(area);
        EXPECT_EQ(after.canvas.nx, row.width);
        EXPECT_EQ(after.canvas.ny, row.height);
        EXPECT_EQ(originShift(before, after), (std::pair<int, int>(row.shiftX, row.shiftY)));
        // The whole resize has to be a single undo group, because the one undo below must bring
        // back tile, offset and pixels together.
        EXPECT_EQ(manager->getNumGroups(false), groups + 1);
        EXPECT_EQ(groupNames().back(), "CropCommand");

        TpUndoAction::OnUndo();
        EXPECT_TRUE(state(area) == before);
        TpRedoAction::OnRedo();
        EXPECT_TRUE(state(area) == after);
    }
}

// A side may run from 16 to 30000, and the area has its own limit: 9000 x 5000 is 45000000 pixels,
// more than the 40960000 seen in the grow test. A refused size returns false, leaves the canvas
// alone and records nothing.
TEST_F(TpResizeLayerActionsTest, CanvasSizeRefusesSizesOutsideTheLimits)
{
    (void)addCanvas(64, 48);
    struct Row {
        int width, height;
        bool performed;
    } rows[] = {
        {15, 48, false},
        {64, 15, false},
        {30001, 48, false},
        {64, 30001, false},
        {9000, 5000, false}, // each side allowed, but past the area: no cut to a smaller canvas
        {64, 48, false},     // the canvas's own size
        {16, 16, true},
        {30000, 16, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        const ilTile before = canvasTile();
        // Emptying the history for each row lets the count below be exactly 0 or 1.
        manager->clearAllGroups();
        EXPECT_EQ(TpCanvasSizeAction(row.width, row.height, 0, 0).performAction(), row.performed);
        EXPECT_EQ(manager->getNumGroups(false), row.performed ? 1 : 0);
        if (row.performed) {
            EXPECT_EQ(canvasTile().nx, row.width);
            EXPECT_EQ(canvasTile().ny, row.height);
            // Each row must start from 64 x 48 again. The row with the canvas's own size depends
            // on it, as does the comparison after this block.
            TpUndoAction::OnUndo();
        }
        EXPECT_EQ(canvasTile(), before);
    }
    // Loaded without a size: refused.
    EXPECT_FALSE(TpCanvasSizeAction().performAction());
}

// An amount of 0 asks the action to work out the rows from the height of the canvas view. The
// resolved number is then kept in the action, so it is what a recording stores.
TEST_F(TpResizeLayerActionsTest, GrowTakesRowsFromTheViewAndKeepsTheFarEdge)
{
    paintedCanvas(40, 30);
    // With a view 500 high the action settles on 300 rows, which takes the canvas from 30 to 330.
    links->canvas.viewHeight = 500;
    // Starts at row -400 and ends at row 46, so it covers both the 300 rows added above the old
    // origin and the old canvas.
    const ilTile area(-8, -400, 0, 56, 446, 1);
    const ResizedCanvas before = state(area);

    TpGrowCanvasAction grow(0);
    ASSERT_TRUE(grow.performAction());
    EXPECT_EQ(grow.dy(), 300);
    // The recording must carry the 300 rows that were added, not the 0 that was asked for, or a
    // replay would depend on the view it runs in.
    ActionPtr recorded = roundTripped(grow);
    EXPECT_EQ(dynamic_cast<TpGrowCanvasAction&>(*recorded).dy(), 300);

    const ResizedCanvas after = state(area);
    EXPECT_EQ(after.canvas.nx, 40);
    EXPECT_EQ(after.canvas.ny, 330);
    // The rows go on the side of the origin: the old canvas now starts 300 rows in.
    EXPECT_EQ(originShift(before, after), (std::pair<int, int>(0, -300)));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"GrowCanvasCommand"});
    EXPECT_EQ(alerts.beeps, 0);
    TpUndoAction::OnUndo();
    EXPECT_TRUE(state(area) == before);

    // Without a canvas view there is no height to take.
    TpCanvasLink::sInstall(nullptr);
    EXPECT_FALSE(TpGrowCanvasAction(0).performAction());
    // Rows cannot be added by taking them away.
    EXPECT_FALSE(TpGrowCanvasAction(-5).performAction());
    EXPECT_EQ(canvasTile(), before.canvas);
}

// The largest height is the smaller of 30000 and 40960000 divided by the width, but never below
// the present height. For width 1000 the area would allow 40960, so the side decides; for 4000 it
// gives 10240; for 8000 it gives 5120, and the present 6000 stands.
TEST_F(TpResizeLayerActionsTest, GrowStopsAtTheSideAndAreaLimits)
{
    struct Row {
        int width, height;
        int largest;
    } rows[] = {
        {40, 30, 30000},
        {1000, 29900, 30000}, // the side
        {4000, 10000, 10240}, // the area: 4000 x 10240 is 40960000 pixels
        {4000, 10240, 10240}, // no room left
        {8000, 6000, 6000},   // already past the area: never less than the canvas
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        EXPECT_EQ(TpGrowCanvasAction::sLargestHeight(row.width, row.height), row.largest);
    }

    // Past the area the grow command would cut every long side: the grow stops at the area.
    (void)addCanvas(4000, 10000);
    // 10000 + 300 would be 10300, past the 10240 allowed at this width, so only 240 rows are
    // added. A shortened grow still counts as a grow and does not beep.
    ASSERT_TRUE(TpGrowCanvasAction(300).performAction());
    EXPECT_EQ(canvasTile().nx, 4000);
    EXPECT_EQ(canvasTile().ny, 10240);
    EXPECT_EQ(alerts.beeps, 0);
}

// At the largest side there is no row left to add. The action still reports success, unlike a
// refused one, but the user hears one beep and the history stays empty, so undo has no step that
// does nothing.
TEST_F(TpResizeLayerActionsTest, GrowAtTheLimitBeepsAndRecordsNothing)
{
    (void)addCanvas(16, 30000);
    const ilTile before = canvasTile();
    ASSERT_TRUE(TpGrowCanvasAction(300).performAction());
    EXPECT_EQ(alerts.beeps, 1);
    EXPECT_EQ(manager->getNumGroups(false), 0);
    EXPECT_EQ(canvasTile(), before);
}

// Halving 100 x 80 about the centre moves the origin by (100 - 50) / 2 = 25 and (80 - 40) / 2 =
// 20. Size and resolution change in one group, so a single undo has to restore both.
TEST_F(TpResizeLayerActionsTest, ImageSizeScalesAboutTheCentre)
{
    paintedCanvas(100, 80);
    // The starting resolution differs from the new one in both number and unit, so an undo that
    // restored only one of them would show.
    ASSERT_TRUE(document->setResolution(72.0f, TpUnits::ePixelsPerInch));
    const ResizedCanvas before = state(ilTile(0, 0, 0, 100, 80, 1));

    ASSERT_TRUE(TpImageSizeAction(50, 40, 30.0f, TpUnits::ePixelsPerCentimeter).performAction());
    const ResizedCanvas after = state(ilTile(0, 0, 0, 100, 80, 1));
    EXPECT_EQ(after.canvas.nx, 50);
    EXPECT_EQ(after.canvas.ny, 40);
    EXPECT_EQ(originShift(before, after), (std::pair<int, int>(25, 20)));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"ScaleCanvasCommand"});
    EXPECT_GT(links->canvas.redraws, 0);
    float resolution = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    document->getResolution(resolution, unit);
    EXPECT_EQ(resolution, 30.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerCentimeter);

    TpUndoAction::OnUndo();
    EXPECT_EQ(canvasTile(), before.canvas);
    document->getResolution(resolution, unit);
    EXPECT_EQ(resolution, 72.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerInch);
}

// The limits on side and area refuse the same kinds of sizes as for the canvas size action. Each
// performed row is undone so that the next one starts from a canvas 64 wide.
TEST_F(TpResizeLayerActionsTest, ImageSizeRefusesSmallOrHugeSizesAndNeedsADocument)
{
    (void)addCanvas(64, 48);
    struct Row {
        int width, height;
        bool performed;
    } rows[] = {{15, 16, false}, {16, 15, false}, {30001, 16, false}, {9000, 5000, false}, {16, 16, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        EXPECT_EQ(TpImageSizeAction(row.width, row.height, 100.0f, TpUnits::ePixelsPerInch).performAction(),
                  row.performed);
        if (row.performed) {
            EXPECT_EQ(canvasTile().nx, row.width);
            TpUndoAction::OnUndo();
        }
        EXPECT_EQ(canvasTile().nx, 64);
    }
    (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
    // The pointer is cleared because the document has just been released and must not be used
    // again through the fixture.
    document = nullptr;
    // 32 x 32 is within the limits, so the refusal can only come from the missing document.
    EXPECT_FALSE(TpImageSizeAction(32, 32, 100.0f, TpUnits::ePixelsPerInch).performAction());
    EXPECT_EQ(canvasTile().nx, 64);
}

// The size equals the canvas's own, so only the resolution changes. Image size accepts that,
// whereas the canvas size action refuses an unchanged size.
TEST_F(TpResizeLayerActionsTest, ARecordedImageSizeReplaysWithItsUnit)
{
    (void)addCanvas(64, 48);
    ASSERT_TRUE(document->setResolution(100.0f, TpUnits::ePixelsPerInch));
    ActionPtr replay = rebuilt("ImageSize", dict({{L"width", new awNumberValue(64)},
                                                  {L"height", new awNumberValue(48)},
                                                  {L"resolution", new awNumberValue(40.0f)},
                                                  {L"resolutionUnit", new awStringValue(L"pixels/cm")}}));
    ASSERT_TRUE(replay->performAction());
    float resolution = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    document->getResolution(resolution, unit);
    EXPECT_EQ(resolution, 40.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerCentimeter);

    // The unit is written by its name and an unknown one reads as none.
    awDictionary* written = replay->properties();
    EXPECT_EQ(std::string(written->stringValueForKey(L"resolutionUnit").asUTF8()), "pixels/cm");
    written->release();
    ActionPtr unknown = rebuilt("ImageSize", dict({{L"resolutionUnit", new awStringValue(L"furlongs")}}));
    EXPECT_EQ(dynamic_cast<TpImageSizeAction&>(*unknown).resolutionUnit(), TpUnits::eNoResolutionUnit);
}

// Undo must return to the label, flags and name image found when the action was performed, not
// when it was made. The live action and its replayed copy go through the same steps, so both have
// to take that old state in performAction.
TEST_F(TpResizeLayerActionsTest, RenameUndoesToTheLabelOfTheMomentItPerformed)
{
    (void)addCanvas(16, 16, 2);
    void* handle = PaintCore.GetLayerHandle(1, PaintManager::kCurrentSlot);
    PaintCore.SetLayerName("First", 1, PaintManager::kCurrentSlot);
    aw::Reference<ilSmartImage> nameImage = LayerTestSupport::image(4, 0x40);
    // The accented letter checks that a label outside ASCII survives both the engine's narrow
    // string and the trip through the recording.
    TpRenameLayerAction live(true, true, awString::IString("Sky \u00e9", awString::eUTF8), nameImage.get(), 1);
    // The recorded action as a replay rebuilds it, with its own copy of the picture.
    ActionPtr replay = roundTripped(live);
    auto& replayed = dynamic_cast<TpRenameLayerAction&>(*replay);
    ASSERT_NE(replayed.layerImage(), nullptr);
    // The replayed action must own a separate picture, since a replay from a saved recording has
    // no live action to share one with.
    EXPECT_NE(replayed.layerImage(), nameImage.get());

    for (TpRenameLayerAction* action : {&live, &replayed}) {
        SCOPED_TRACE(action == &live ? "live" : "replayed");
        // The label changes after the action was made: undo goes back to this one, and the layer
        // had no name image.
        PaintCore.SetLayerName("Changed since", 1, PaintManager::kCurrentSlot);
        // Clears the two flag bits that a rename sets, so that the check after performing sees
        // them being set and the check after undo sees them cleared again.
        PaintCore.SetLayerFlags(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot) & ~0xA0u, handle,
                                PaintManager::kCurrentSlot);
        const unsigned flagsBefore = PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot);
        ASSERT_EQ(PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot), nullptr);

        ASSERT_TRUE(action->performAction());
        EXPECT_STREQ(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Sky \u00e9");
        EXPECT_EQ(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot) & 0xA0u, 0xA0u);
        ilImage* shown = PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot);
        ASSERT_NE(shown, nullptr);
        // Compared by pixel and not by pointer, so the layer is free to hold a copy of the
        // picture.
        EXPECT_EQ(LayerTestSupport::pixel(shown, 1, 1), LayerTestSupport::pixel(nameImage.get(), 1, 1));

        TpUndoAction::OnUndo();
        EXPECT_STREQ(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Changed since");
        EXPECT_EQ(PaintCore.GetLayerFlags(handle, PaintManager::kCurrentSlot), flagsBefore);
        EXPECT_EQ(PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot), nullptr);
    }

    // A layer that had a name image gets a copy of it back.
    aw::Reference<ilSmartImage> oldImage = LayerTestSupport::image(4, 0x80);
    PaintCore.ReplaceLayerAuxImage(oldImage.get(), handle, PaintManager::kCurrentSlot);
    // The same action is performed a second time, now over a layer with a name image, so it must
    // take the old state afresh and not reuse what it found in the loop.
    ASSERT_TRUE(live.performAction());
    TpUndoAction::OnUndo();
    ilImage* restored = PaintCore.GetLayerAuxImage(handle, PaintManager::kCurrentSlot);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(LayerTestSupport::pixel(restored, 2, 2), LayerTestSupport::pixel(oldImage.get(), 2, 2));
}

// Each row spoils one thing and keeps the rest valid: the first four have a real layer but no
// usable picture, the last two a good picture but no such layer. A refusal leaves the history
// empty and the label as it was.
TEST_F(TpResizeLayerActionsTest, RenameRefusesWithoutAnImageOrALayer)
{
    (void)addCanvas(16, 16);
    aw::Reference<ilSmartImage> nameImage = LayerTestSupport::image(4, 0x40);
    struct Row {
        const char* what;
        awValue* image; // the recorded "layerImage"
        int layer;
    } rows[] = {
        {"a number where the picture was", new awNumberValue(7), 1},
        {"a text where the picture was", new awStringValue(L"picture.tif"), 1},
        {"no picture at all", nullptr, 1},
        {"an image value without an image", new awImageValue(nullptr), 1},
        {"a layer above the stack", new awImageValue(new ilSPMemoryImg(nameImage.get())), 5},
        {"no layer", new awImageValue(new ilSPMemoryImg(nameImage.get())), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        awDictionary* properties = dict({{L"layerText", new awStringValue(L"Name")}, {L"layerIndex", new awNumberValue(row.layer)}});
        // A null entry leaves the key out altogether, which is a different case from a key whose
        // value holds no image.
        if (row.image)
            properties->setValueForKey(L"layerImage", row.image);
        ActionPtr action = rebuilt("RenameLayer", properties);
        EXPECT_FALSE(action->performAction());
        EXPECT_EQ(manager->getNumGroups(false), 0);
    }
    EXPECT_STRNE(PaintCore.GetLayerName(1, PaintManager::kCurrentSlot), "Name");
}

// Both ends of the range are allowed. NaN has to be refused as well, and since every ordered
// comparison with it is false, a check that only asks for "below 0 or above 1" would let it
// through; the check must ask whether the value lies within the range.
TEST_F(TpResizeLayerActionsTest, TransparencyOnlyWithinZeroAndOne)
{
    (void)addCanvas(16, 16);
    struct Row {
        float opacity;
        bool performed;
    } rows[] = {{0.0f, true}, {1.0f, true}, {0.5f, true}, {1.01f, false}, {-0.01f, false}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opacity);
        // Each row starts from 0.25, a value not among the opacities tried, so a refused change
        // and an undone one can both be told from a performed one.
        PaintCore.SetLayerOpacity(0.25f, 1, PaintManager::kCurrentSlot);
        manager->clearAllGroups();
        EXPECT_EQ(TpLayerTransparencyAction(row.opacity, 0.25f, 1).performAction(), row.performed);
        EXPECT_EQ(manager->getNumGroups(false), row.performed ? 1 : 0);
        EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, PaintManager::kCurrentSlot), row.performed ? row.opacity : 0.25f);
        if (row.performed) {
            TpUndoAction::OnUndo();
            EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(1, PaintManager::kCurrentSlot), 0.25f);
        }
    }
    // Loaded without an opacity: refused. The opacity the layer already has: nothing to undo.
    manager->clearAllGroups();
    EXPECT_FALSE(TpLayerTransparencyAction().performAction());
    // Setting the present opacity counts as success but adds no group, while the refused cases
    // return false.
    EXPECT_TRUE(TpLayerTransparencyAction(0.25f, 0.25f, 1).performAction());
    EXPECT_EQ(manager->getNumGroups(false), 0);
}

// The texts travel through a recording as strings, and the panels' converter is needed to write
// and read them. The test goes from no converter, through a full round trip with undo, to a
// recording that cannot be read.
TEST_F(TpResizeLayerActionsTest, ATextEditComesBackFromItsRecording)
{
    (void)addCanvas(16, 16);
    const char* before[] = {"before"};
    const char* after[] = {"after"};
    const LayerTextObj::Point pivot(0.0f, 0.0f);
    aw::Reference<LayerTextObj> oldText(new LayerTextObj(before, nullptr, 1, 1.0f, 1.0f, 0.0f, pivot));
    aw::Reference<LayerTextObj> newText(new LayerTextObj(after, nullptr, 1, 1.0f, 1.0f, 0.0f, pivot));
    TpEditTextLayerAction live(oldText.get(), newText.get());

    // Without the converter nothing is written that a replay could use, and nothing is done.
    awDictionary* empty = live.properties();
    EXPECT_EQ(std::string(empty->stringValueForKey(L"oldText").asUTF8()), "");
    EXPECT_EQ(std::string(empty->stringValueForKey(L"newText").asUTF8()), "");
    empty->release();
    EXPECT_FALSE(live.performAction());
    EXPECT_TRUE(links->panels.texts.empty());

    // From here the texts can be written, so the round trip below builds its text objects from
    // strings alone and not from the live ones.
    links->panels.textConverter = true;
    ActionPtr replay = roundTripped(live);
    auto& replayed = dynamic_cast<TpEditTextLayerAction&>(*replay);
    ASSERT_NE(replayed.oldText(), nullptr);
    ASSERT_NE(replayed.newText(), nullptr);
    ASSERT_TRUE(replayed.performAction());
    EXPECT_EQ(groupNames(), std::vector<std::string>{"EditTextLayerCommand"});
    // The panels keep the texts they are given in order, so the last entry is the one in force:
    // "after" once performed and "before" once undone.
    ASSERT_EQ(links->panels.texts.size(), 1u);
    EXPECT_STREQ(links->panels.texts.back()->getTextString(0), "after");
    TpUndoAction::OnUndo();
    EXPECT_STREQ(links->panels.texts.back()->getTextString(0), "before");

    // A recording whose texts do not read gives no text objects and is refused.
    ActionPtr damaged = rebuilt("EditTextLayer", dict({{L"oldText", new awStringValue(L"not rtf")}}));
    EXPECT_FALSE(damaged->performAction());
}

// The selection in force when a recording starts is its first action, and the replay puts it
// back before the input it confined: a recording replays the drawing it recorded. Without a
// selection nothing is added.
TEST_F(TpResizeLayerActionsTest, ARecordingKeepsTheSelectionItBeganWith)
{
    const int slot = addCanvas(64, 48, 1);
    host->setCurrentViewer(PaintCore.GetViewer(slot));
    awPlaybackManager* playback = awPlaybackManager::instance();
    // The catalogue (registered by the fixture, as the application does) hooks the start.
    const auto recordStart = [&] {
        playback->startRecording();
        playback->stopRecording();
        return playback->getActions().numItems();
    };
    // The mask over the canvas (255 protects), as the canvas's pixels see it.
    const auto maskValues = [] {
        int x = 0, y = 0;
        bool active = false;
        ilImage* mask = PaintCore.GetSelectionMaskState(x, y, active, PaintManager::kCurrentSlot);
        // When there is no mask or it is not active the values stay 0, which means nothing is
        // protected.
        std::vector<std::uint8_t> values(64 * 48, 0);
        if (mask && active) {
            // The mask has its own origin at (x, y) on the canvas, so canvas pixel (0, 0) is read
            // at (-x, -y) in the mask.
            EXPECT_EQ(mask->getTile3D(-x, -y, 0, 64, 48, 1, values.data()), ilStatusOK);
        }
        return values;
    };
    EXPECT_EQ(recordStart(), 0) << "no selection, nothing to keep";

    // The mask is filled first and the lasso then opens the square in it, from (10, 10) to (40,
    // 30). The checks below confirm this: the corner pixel reads 255, and pixel (20, 20), at index
    // 20 * 64 + 20, reads 0.
    PaintCore.FillSelectionMask(PaintManager::kCurrentSlot);
    const float square[] = {10, 10, 40, 10, 40, 30, 10, 30};
    ASSERT_EQ(PaintCore.LassoSelection(square, 4, PaintManager::kCurrentSlot), 1);
    const std::vector<std::uint8_t> selected = maskValues();
    ASSERT_EQ(selected[0], 255);
    ASSERT_EQ(selected[20 * 64 + 20], 0);
    ASSERT_EQ(recordStart(), 1);
    // As a saved recording gives it back.
    ActionPtr replay = roundTripped(*playback->getActions().at(0));
    ASSERT_EQ(std::string(replay->stringName().asChar()), "SelectionMask");

    // The selection is removed before the replay, so a matching mask afterwards can only come from
    // what the recorded action carries.
    ASSERT_TRUE(PaintCore.ClearSelectionMask(PaintManager::kCurrentSlot));
    const std::vector<std::uint8_t> cleared = maskValues();
    ASSERT_NE(cleared, selected);
    manager->clearAllGroups();
    ASSERT_TRUE(replay->performAction());
    EXPECT_EQ(maskValues(), selected);
    EXPECT_EQ(manager->getNumGroups(false), 1) << "one undoable step";
    TpUndoAction::OnUndo();
    EXPECT_EQ(maskValues(), cleared);
    playback->startLoadFromFile();
    playback->stopLoadFromFile();
}
