/*
 * Checks how choosing, toggling and flipping brushes changes three things together: a queue of two
 * brush ids, the preset in force and the parameters handed to the stroke engine. The tests call
 * TpBrush directly, through its link, or through actions and pen signals, then read the results
 * from a recorder standing in for the engine and from fake panel and tool links. The queue, the
 * effective brush, the preset registry and the installed links are shared through static calls, so
 * a test that installs a local fake takes it out again before the fake goes out of scope. Later
 * tests extend the same path to texture files, stored ids and the icon shown for the brush.
 */
#include "FakeLinks.h"
#include "FakeToolLink.h"
#include "RecordingStrokeCalls.h"

#include "TpBrushLink.h"
#include "TpBrushPresetIconManager.h"
#include "TpCustomBrushManager.h"
#include "TpChangeBrushAction.h"
#include "TpChangeColorAction.h"
#include "TpLastBrushAction.h"

#include "ImagePaintObj.h"
#include "PaintManager.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpSketchToolManager.h"
#include "awFolderResourceManager.h"
#include "awImageFileManager.h"
#include "awTestFiles.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

using brushtest::RecordingStrokeCalls;
using brushtest::registerStockBrushes;

// GoogleTest constructs the fixture before it calls SetUp, so the recorder already exists when the
// stock brushes are registered, and it lasts until the test body has finished.
class TpBrushSwitching : public ::testing::Test {
protected:
    void SetUp() override { registerStockBrushes(); }
    RecordingStrokeCalls engine;
    // The result refers to the registry's own entry. A test that deletes or resets brushes must
    // copy it first.
    const awBrushPreset& registryPreset(std::uint32_t id) { return TpBrushPresets::theOne()->getPresetById(id); }
};

TEST_F(TpBrushSwitching, QueueKeepsTheLastTwoBrushesAndToggles)
{
    // Each choice moves the old head to the tail: after 5 and then 7 the head is 7 and the tail 5.
    // The last choice is also the effective brush and the id given to the engine.
    EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(5));
    EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(7));
    EXPECT_EQ(TpBrush::queueHead(), 7u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);
    EXPECT_EQ(TpBrush::effectiveBrushId(), 7u);
    EXPECT_EQ(engine.initialBrushId, 7u);

    // Toggling swaps the two entries instead of adding one, so 7/5 becomes 5/7 and a second toggle
    // restores 7/5.
    TpBrush::ToggleBrush();
    EXPECT_EQ(TpBrush::queueHead(), 5u);
    EXPECT_EQ(TpBrush::effectiveBrushId(), 5u);
    EXPECT_EQ(TpBrush::GetBrushPreset(), registryPreset(5));
    TpBrush::ToggleBrush();
    EXPECT_EQ(TpBrush::queueHead(), 7u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);
}

TEST_F(TpBrushSwitching, UnknownIdsAndADisabledTailChooseBrushZero)
{
    TpBrush::SetAndEnqueueBrush(5);
    // An unknown id is not refused while the stock brushes are there: the call returns true and
    // queues brush 0, and the former head 5 becomes the tail as with an ordinary choice.
    EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(4242));
    EXPECT_EQ(TpBrush::queueHead(), 0u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);

    // Choosing 20 and then 3 leaves the disabled choice behind 3. The toggle has to go back to it
    // and ends at brush 0, both in the queue and in effect.
    TpBrush::SetAndEnqueueBrush(20); // the disabled preset
    TpBrush::SetAndEnqueueBrush(3);
    TpBrush::ToggleBrush();
    EXPECT_EQ(TpBrush::queueHead(), 0u);
    EXPECT_EQ(TpBrush::effectiveBrushId(), 0u);
}

TEST_F(TpBrushSwitching, FlipMakesTheEraserEffectiveWithoutTouchingTheQueue)
{
    TpBrush::SetAndEnqueueBrush(5);
    TpBrush::SetAndEnqueueBrush(7);
    EXPECT_TRUE(TpBrush::DoFlip());
    EXPECT_EQ(TpBrush::effectiveBrushId(), TpBrush::kEraserId);
    // An opacity of zero shows that the preset itself has become the eraser's, not just the
    // reported id. The queue still reads 7/5, because a flip lies over the queue and is not a
    // choice.
    EXPECT_EQ(TpBrush::GetBrushPreset().paintOpacity, 0.0f);
    EXPECT_EQ(TpBrush::queueHead(), 7u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);

    // Chosen while flipped: the head moves, the eraser stays in the engine.
    TpBrush::SetAndEnqueueBrush(3);
    EXPECT_EQ(TpBrush::queueHead(), 3u);
    EXPECT_EQ(TpBrush::effectiveBrushId(), TpBrush::kEraserId);
    // Turning back applies whatever is at the head now, which is 3, and not the 7 that was in
    // force when the flip began.
    EXPECT_TRUE(TpBrush::DoUnflip());
    EXPECT_EQ(TpBrush::effectiveBrushId(), 3u);
    EXPECT_EQ(TpBrush::GetBrushPreset(), registryPreset(3));
    EXPECT_FALSE(TpBrush::isUpsideDown());
}

TEST_F(TpBrushSwitching, ColourChangeLeavesTheEraserForTheLastOtherBrush)
{
    TpBrush::SetAndEnqueueBrush(5);
    TpBrush::SetAndEnqueueBrush(10);
    // Brush 10 counts as an eraser, so it takes the head while the remembered id stays at 5.
    EXPECT_EQ(TpBrush::lastNonEraserId(), 5u);
    // This works like choosing brush 5 again: 5 returns to the head and the eraser moves to the
    // tail, so a later toggle could bring the eraser back.
    TpBrush::setLastNonEraser();
    EXPECT_EQ(TpBrush::queueHead(), 5u);
    EXPECT_EQ(TpBrush::queueTail(), 10u);
    EXPECT_EQ(TpBrush::effectiveBrushId(), 5u);

    // Not an eraser: nothing moves.
    TpBrush::SetAndEnqueueBrush(3);
    TpBrush::setLastNonEraser();
    EXPECT_EQ(TpBrush::queueHead(), 3u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);
}

// Plain TEST is used instead of the fixture so that registerStockBrushes does not run. Even brush
// 0 is then absent, so an id that cannot be found makes the calls return false, where the stocked
// registry would have fallen back to brush 0.
TEST(TpBrushSwitchingEmpty, ABrushTheRegistryLacksChangesNothing)
{
    RecordingStrokeCalls engine;
    EXPECT_FALSE(TpBrush::SetAndEnqueueBrush(5));
    EXPECT_FALSE(TpBrush::ToggleBrush());
    EXPECT_FALSE(TpBrush::DoFlip());
    EXPECT_FALSE(TpBrush::isUpsideDown());
    EXPECT_EQ(TpBrush::queueHead(), 0u);
    // The empty log and the unchanged id show that the refused calls stopped before they reached
    // the engine.
    EXPECT_TRUE(engine.log.empty());
    EXPECT_EQ(engine.initialBrushId, 9999u);
    // The fallback before any brush: the 2B pencil.
    EXPECT_EQ(TpBrush::GetBrushPreset(), awBrushPreset::pencil2B);
}

TEST_F(TpBrushSwitching, TheEffectivePresetOutlivesItsDeletionFromTheRegistry)
{
    TpBrush::SetAndEnqueueBrush(5);
    // This must be a copy and not a reference, since the next two calls remove the entry it would
    // refer to. For the same reason TpBrush cannot rely on the registry's entry for the preset in
    // force.
    const awBrushPreset expected = registryPreset(5);
    TpBrushPresets::theOne()->deleteBrush(5);
    TpBrushPresets::theOne()->reset();
    EXPECT_EQ(TpBrush::GetBrushPreset(), expected);
}

TEST_F(TpBrushSwitching, ToolForSelectedBrush)
{
    TpBrush tool; // the brush link the tool manager asks
    // Brushes 6 and 7 lead to the tools of the same number, while 5 and 0 stay with tool 0. The
    // last row follows 7 on purpose: tool 7 must not stick once an ordinary brush is chosen.
    const struct {
        std::uint32_t id;
        unsigned tool;
    } rows[] = {{5, 0}, {6, 6}, {7, 7}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        TpBrush::SetAndEnqueueBrush(row.id);
        EXPECT_EQ(TpSketchToolManager::toolForSelectedBrush(), row.tool);
    }
}

TEST_F(TpBrushSwitching, EngineRecordsOfAPreset)
{
    // The presets are applied one after another to the same engine, bypassing the queue. The
    // pencil comes last to show that a plain preset switches off the effects its predecessors
    // switched on.
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::brushBlur);
    EXPECT_EQ(engine.blurRadius, 20.0f);
    EXPECT_TRUE(engine.blurOn);
    EXPECT_FALSE(engine.sharpenOn);
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::brushSharpen);
    EXPECT_TRUE(engine.sharpenOn);
    TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
    EXPECT_FALSE(engine.blurOn);
    EXPECT_FALSE(engine.sharpenOn);
    EXPECT_EQ(engine.brush.maxRadius, awBrushPreset::pencil2B.maxRadius);
    // The preset's maxRadius feeds both records, so the brush and the stroke must agree on the
    // largest radius.
    EXPECT_EQ(engine.stroke.largestRadius, awBrushPreset::pencil2B.maxRadius);

    // The stroke timer, and the media types whose wetness is their own.
    for (int media : {0, 4, 14, 19, 23}) {
        SCOPED_TRACE(media);
        awBrushPreset preset = awBrushPreset::markerFine;
        preset.mediaType = static_cast<awBrushPreset::eMediaType>(media);
        preset.strokeParms.useStrokeTimer = true;
        preset.strokeParms.scaleSaturation = false;
        preset.wetness = 0.3f;
        BrushParameters brush;
        StrokeParameters stroke;
        TpBrush::GetParmsFromPreset(preset, brush, stroke);
        EXPECT_EQ(stroke.bleedInterval, 10u);
        // Types 14 to 19 and 23 keep the preset's wetness, so 14, 19 and 23 give 0.3. Types 0 and
        // 4 ignore it and give 0.6.
        const bool own = (media >= 14 && media <= 19) || media == 23;
        EXPECT_EQ(brush.markerWetness, own ? 0.3f : 0.6f);
        // The preset asks for no saturation scaling, yet media type 4 turns it on regardless. The
        // other types tested follow the preset.
        EXPECT_EQ(stroke.scaleSaturation, media == 4);
        EXPECT_EQ(stroke.interpolation, 1);
    }
}

TEST_F(TpBrushSwitching, ShapeTextureBecomesAOneChannelTip)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved));
    // Two pixels of four channels. Their first channels, 7 and 9, differ from all the other
    // values, so the tip's bytes reveal which channel was taken.
    unsigned char pixels[8] = {7, 1, 2, 3, 9, 4, 5, 6};
    ASSERT_EQ(image->setTile3D(0, 0, 0, 2, 1, 1, pixels), ilStatusOK);
    BrushParameters brush;
    // The type is written in capitals here and in small letters in the next test, and both select
    // the tip shape, so case does not matter.
    TpBrush::setBrushTexture(brush, image.get(), awString::IString(L"SHAPE"));
    ASSERT_NE(brush.GetBrushShape(), nullptr);
    EXPECT_EQ(brush.GetBrushTexture(), nullptr);
    ilImage* tip = brush.GetBrushShape()->image(0, 0);
    ASSERT_NE(tip, nullptr);
    ilSize size;
    tip->getSize(size);
    EXPECT_EQ(size.c, 1);
    unsigned char bytes[2] = {};
    ASSERT_EQ(tip->getTile3D(0, 0, 0, 2, 1, 1, bytes), ilStatusOK);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 9);

    BrushParameters textured;
    // A type other than shape fills the texture slot and leaves the shape slot empty. The two
    // slots are separate, and one call fills just one of them.
    TpBrush::setBrushTexture(textured, image.get(), awString::IString(L"paper"));
    EXPECT_NE(textured.GetBrushTexture(), nullptr);
    EXPECT_EQ(textured.GetBrushShape(), nullptr);
}

TEST_F(TpBrushSwitching, PresetTexturesComeFromTheTextureFoldersAndACaptureIsKeptBeforeTheBrushChanges)
{
    awTest::TempFolder stock;
    awTest::TempFolder preferences;
    // The manager is a single shared instance, so the folders set here would carry over into later
    // tests if they were not cleared at the end.
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    textures.setCommonTexturesDirectory(awString::IString(stock.path().c_str(), awString::eUTF8));
    textures.setPreferenceFolder(awString::IString(preferences.path().c_str(), awString::eUTF8));
    FakePanelLink editor;
    TpPanelLink::sInstall(&editor);
    aw::Reference<ilSPMemoryImg> paper(new ilSPMemoryImg(ilSize(2, 1, 1, 4), ilUChar, ilInterleaved));
    unsigned char pixels[8] = {7, 1, 2, 255, 9, 4, 5, 255};
    ASSERT_EQ(paper->setTile3D(0, 0, 0, 2, 1, 1, pixels), ilStatusOK);
    ASSERT_TRUE(textures.saveBrushTexture(paper.get(), awString::IString(L"paper.tif")));

    // A preset naming a texture that exists gets it; one naming a missing texture, none.
    awBrushPreset textured = awBrushPreset::brushMedium;
    textured.textureName = L"paper.tif";
    textured.textureType = L"texture";
    TpBrush::SetEffectiveBrushPreset(textured);
    ASSERT_NE(engine.brush.GetBrushTexture(), nullptr);
    unsigned char loaded[8] = {};
    ASSERT_EQ(engine.brush.GetBrushTexture()->image(0, 0)->getTile3D(0, 0, 0, 2, 1, 1, loaded), ilStatusOK);
    EXPECT_TRUE(std::equal(pixels, pixels + 8, loaded));
    // This reads the texture back out of the engine's brush, with all four channels intact, unlike
    // a shape, which is reduced to one.
    aw::Reference<ilSPMemoryImg> copy = TpBrush::getBrushTexture(L"texture");
    ASSERT_TRUE(copy);
    unsigned char copied[8] = {};
    ASSERT_EQ(copy->getTile3D(0, 0, 0, 2, 1, 1, copied), ilStatusOK);
    EXPECT_TRUE(std::equal(pixels, pixels + 8, copied));
    textured.textureName = L"gone.tif";
    // A missing file must clear the slot. Otherwise the new preset would go on painting with the
    // previous brush's paper.
    TpBrush::SetEffectiveBrushPreset(textured);
    EXPECT_EQ(engine.brush.GetBrushTexture(), nullptr);
    EXPECT_FALSE(TpBrush::getBrushTexture(L"texture")) << "nothing in the engine";

    // A tip shape captured with a "shape" preset in force is saved under its name, as grey, when
    // another brush is chosen; once. The editor is told, to refresh the brush's icons.
    ASSERT_TRUE(textures.saveBrushTexture(paper.get(), awString::IString(L"my tip.tif")));
    const std::string tipFile = preferences / "BrushTextures/my tip.tif";
    awBrushPreset tipped = awBrushPreset::brushMedium;
    tipped.textureName = L"my tip.tif";
    tipped.textureType = L"shape";
    TpBrush::SetEffectiveBrushPreset(tipped);
    ASSERT_NE(engine.brush.GetBrushShape(), nullptr);
    // With the file saved above removed, anything found under that name later can only have been
    // written by the brush change, from the tip held in the engine.
    ASSERT_EQ(std::remove(tipFile.c_str()), 0);
    // This flag marks the tip in the engine as not yet saved. The next brush change must save it
    // before the new preset replaces the tip, and then clears the flag.
    TpBrush::sm_newCaptured = true;
    EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(5));
    EXPECT_FALSE(TpBrush::sm_newCaptured);
    EXPECT_EQ(editor.savedTextures, std::vector<std::string>{"my tip.tif shape"});
    aw::Reference<ilSPMemoryImg> kept = textures.loadBrushTexture(awString::IString(L"my tip.tif"));
    ASSERT_TRUE(kept);
    unsigned char grey[8] = {};
    ASSERT_EQ(kept->getTile3D(0, 0, 0, 2, 1, 1, grey), ilStatusOK);
    // The tip holds one byte per pixel, so saving repeats it in red, green and blue and adds full
    // alpha: 7 becomes 7, 7, 7, 255 and 9 becomes 9, 9, 9, 255.
    EXPECT_EQ(std::vector<unsigned char>(grey, grey + 8), (std::vector<unsigned char>{7, 7, 7, 255, 9, 9, 9, 255}));
    EXPECT_TRUE(TpBrush::SetAndEnqueueBrush(3));
    // The flag is already clear, so this second change saves nothing and the editor's list stays
    // at one entry.
    EXPECT_EQ(editor.savedTextures.size(), 1u);
    // The fake editor and the temporary folders are locals, so the shared objects must let go of
    // them before the test returns.
    TpPanelLink::sInstall(nullptr);
    textures.setCommonTexturesDirectory(awString::IString());
    textures.setPreferenceFolder(awString::IString());
}

TEST_F(TpBrushSwitching, TheToolIsTheBrushLink)
{
    TpBrush tool;
    // Constructing a TpBrush is enough to install it as the link. Calls through the link act on
    // the same queue and effective brush as the static calls.
    ASSERT_NE(TpBrushLink::sInstalled(), nullptr);
    TpBrush::SetAndEnqueueBrush(3);
    EXPECT_EQ(TpBrushLink::sInstalled()->GetBrushPreset(), registryPreset(3));
    EXPECT_EQ(TpBrushLink::sInstalled()->getQueueHead(), 3u);
    EXPECT_TRUE(TpBrushLink::sInstalled()->DoFlip());
    EXPECT_EQ(TpBrush::effectiveBrushId(), TpBrush::kEraserId);
    EXPECT_TRUE(TpBrushLink::sInstalled()->DoUnflip());
    EXPECT_EQ(TpBrush::effectiveBrushId(), 3u);
}

TEST_F(TpBrushSwitching, AStoredBrushTheLibraryLacksStartsAsBrushZero)
{
    {
        // The inner scope ends this controller before the next one is made, so the id 4242 can
        // reach the second only through storage.
        TpMemoryZazevaDeroController first;
        first.setInitialBrushId(4242);
    }
    TpMemoryZazevaDeroController second;
    EXPECT_EQ(second.initialBrushId(), 0);
    second.setInitialBrushId(5);
    // The second controller is still alive here, so the 5 must have been stored when it was set
    // and not when the controller is destroyed.
    TpMemoryZazevaDeroController third;
    EXPECT_EQ(third.initialBrushId(), 5);
}

TEST_F(TpBrushSwitching, TheToolManagerMakesTheBrushToolAsToolZero)
{
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    ASSERT_NE(manager, nullptr);
    auto* brush = dynamic_cast<TpBrush*>(manager->getTool(0));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(TpBrush::sTool(), brush);
    EXPECT_EQ(brush->getToolNameString(), awString::IString(L"BrushTool"));
    // The manager's tools go with it, so the brush pointer above must not be used after this call.
    // sTool has to become null instead of keeping the old address.
    TpSketchToolManager::sDestroyInstance();
    EXPECT_EQ(TpBrush::sTool(), nullptr);
}

TEST_F(TpBrushSwitching, ThePenEndsTurnThroughTheFlipAction)
{
    TpBrush tool;
    // The tool is initialised before the pen signals are sent, and exit follows once both have
    // been handled.
    ASSERT_TRUE(tool.init());
    TpBrush::SetAndEnqueueBrush(5);
    TpToolLink::sPenSignals().penFlipSignal.send();
    EXPECT_EQ(TpBrush::effectiveBrushId(), TpBrush::kEraserId);
    EXPECT_TRUE(TpBrush::isUpsideDown());
    TpToolLink::sPenSignals().penUnflipSignal.send();
    EXPECT_EQ(TpBrush::effectiveBrushId(), 5u);
    EXPECT_TRUE(tool.exit());
}

TEST_F(TpBrushSwitching, TheColourAndBrushActionsReachTheTool)
{
    TpBrush tool; // the brush link the actions use
    FakePanelLink panels;
    TpPanelLink::sInstall(&panels);
    TpBrush::SetAndEnqueueBrush(5);
    // The queue is now the eraser with 5 behind it, the state in which a colour change has to
    // switch brushes as well.
    TpBrush::SetAndEnqueueBrush(TpBrush::kEraserId);
    const PaintColor red{1, 0, 0, 1};
    EXPECT_TRUE(TpChangeColorAction(red, nullptr).performAction());
    EXPECT_EQ(panels.brushChanges, 1) << "the brush panels show the brush the colour brought back";
    EXPECT_EQ(panels.colorChanges.size(), 1u);
    // The eraser leaves for the last brush that is not one.
    EXPECT_EQ(TpBrush::queueHead(), 5u);
    EXPECT_EQ(TpBrush::queueTail(), TpBrush::kEraserId);
    EXPECT_EQ(TpBrush::effectiveBrushId(), 5u);
    EXPECT_EQ(TpBrush::GetBrushPreset(), registryPreset(5));
    EXPECT_EQ(std::vector<float>(tool.color(), tool.color() + 4), (std::vector<float>{1, 0, 0, 1}));
    // This local hides the fixture's recorder of the same name. It points at the colour in
    // PaintCore's own brush parameters, so the test covers both the tool's copy and the one used
    // for painting.
    const float* engine = PaintCore.GetBrushParameters()->color;
    EXPECT_EQ((PaintColor{engine[0], engine[1], engine[2], engine[3]}), red);

    EXPECT_TRUE(TpChangeBrushAction(7).performAction());
    EXPECT_EQ(TpBrush::queueHead(), 7u);
    EXPECT_EQ(TpBrush::queueTail(), 5u);
    // The queue is 7/5 at this point, so the action for the last brush brings back 5.
    EXPECT_TRUE(TpLastBrushAction(true).performAction());
    EXPECT_EQ(TpBrush::effectiveBrushId(), 5u);
    // The id a recording without "brushType" asks for: brush 0.
    EXPECT_TRUE(TpChangeBrushAction(TpChangeBrushAction::kNoBrush).performAction());
    EXPECT_EQ(TpBrush::queueHead(), 0u);

    // While the editor captures a brush, the brush stays.
    TpBrush::sm_captureMode = 1;
    EXPECT_FALSE(TpChangeBrushAction(3).performAction());
    EXPECT_EQ(TpBrush::queueHead(), 0u);
    TpPanelLink::sInstall(nullptr);
}

TEST_F(TpBrushSwitching, TheLagoonShowsTheEffectiveBrushsIconWhileTheBrushToolIsCurrent)
{
    FakeToolLink tools;
    FakePanelLink panels;
    TpToolLink::sInstall(&tools);
    TpPanelLink::sInstall(&panels);
    // Another tool is current: the lagoon shows that tool's icon, not the brush's.
    tools.activeTool = 2;
    TpBrush::SetAndEnqueueBrush(3);
    EXPECT_TRUE(panels.toolIcons.empty());

    tools.activeTool = 0;
    TpBrush::SetAndEnqueueBrush(5);
    TpBrush::DoFlip();
    TpBrush::SetAndEnqueueBrush(12); // chosen while flipped: the eraser stays effective
    TpBrush::DoUnflip();
    TpBrush::SetAndEnqueueBrush(4242); // unknown: brush 0
    // Five calls give four icons: brush 5, the eraser on the flip, brush 12 on turning back, and
    // the pencil of brush 0 for the unknown id. Choosing 12 while flipped adds none, because the
    // effective brush did not change.
    EXPECT_EQ(panels.toolIcons, (std::vector<std::string>{"modeIndicator_brush.png", "modeIndicator_hardEraser.png",
                                                          "modeIndicator_brushBlur.png", "modeIndicator_pencil.png"}));
    // The table by media type, and a brush the registry lacks.
    EXPECT_EQ(TpBrush::GetBrushPicId(3).asUTF8(), std::string("modeIndicator_airbrush.png"));
    EXPECT_EQ(TpBrush::GetBrushPicId(6).asUTF8(), std::string("modeIndicator_floodFill.png"));
    EXPECT_EQ(TpBrush::GetBrushPicId(7).asUTF8(), std::string("modeIndicator_floodFillAll.png"));
    EXPECT_EQ(TpBrush::GetBrushPicId(20).asUTF8(), std::string("modeIndicator_pencil.png")) << "disabled";
    EXPECT_EQ(TpBrush::GetBrushPicId(99).asUTF8(), std::string("modeIndicator_pencil.png"));
    TpPanelLink::sInstall(nullptr);
    TpToolLink::sInstall(nullptr);
}

namespace {
// A square picture of side pixels painted (opaque red) only in the rectangle given.
bool writeIcon(const std::string& path, int side, int x0, int y0, int w, int h)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    // Zero is fully transparent, so only the rectangle counts as painted. In 0xFF0000FFu the top
    // byte is alpha and the lowest is red.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side * side), 0);
    // The rectangle is not clipped and must fit inside the square. Columns past the side would run
    // into the next row, and rows past it would leave the vector.
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            pixels[static_cast<std::size_t>(y * side + x)] = 0xFF0000FFu;
    (void)image->setTile3D(0, 0, 0, side, side, 1, pixels.data());
    return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(
        *image, awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), awString::CString("png"), nullptr);
}
} // namespace

TEST_F(TpBrushSwitching, PersonalAndCustomBrushesShowTheirOwnIcons)
{
    awTest::TempFolder resources;
    awTest::TempFolder preferences;
    ASSERT_TRUE(writeIcon(resources / "modeIndicator_outline.png", 40, 0, 0, 40, 40));
    ASSERT_TRUE(writeIcon(resources / "modeIndicator_outline@2x.png", 80, 0, 0, 80, 80));
    ASSERT_TRUE(writeIcon(resources / "modeIndicator_star.png", 40, 0, 0, 40, 40));
    awFolderResourceManager folder(awString::IString(resources.path().c_str(), awString::eUTF8));
    // The global resource manager is swapped for one that reads the temporary folder. The old
    // pointer is kept because folder is a local and must not stay installed after the test.
    awResourceManager* before = awResourceManager::_theOne;
    awResourceManager::_theOne = &folder;
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    icons.setPreferenceFolder(awString::IString(preferences.path().c_str(), awString::eUTF8));
    // The file name matches the personalizedIcon of the custom preset below, which is how the
    // picture is found in the preference folder.
    ASSERT_TRUE(writeIcon(preferences / "BrushPresetIcons/mine.png", 40, 10, 10, 8, 4));

    TpBrushPresets* registry = TpBrushPresets::theOne();
    awBrushPreset star = awBrushPreset::pencil2B;
    star.cmdId = 10001;
    // The name palette_star leads to the resource modeIndicator_star.png, so this brush shows a
    // ready-made file and needs no composing.
    star.personalizedIcon = L"palette_star";
    awBrushPreset mine = awBrushPreset::pencil2B;
    mine.cmdId = 10002;
    mine.mediaType = awBrushPreset::eCustom;
    mine.personalizedIcon = L"mine";
    registry->addPresetToGroup(registry->getGroup(0), new TpBrushPreset(star));
    registry->addPresetToGroup(registry->getGroup(0), new TpBrushPreset(mine));

    FakeToolLink tools;
    FakePanelLink panels;
    TpToolLink::sInstall(&tools);
    TpPanelLink::sInstall(&panels);
    tools.activeTool = 0;
    TpBrush::SetAndEnqueueBrush(10001);
    TpBrush::SetAndEnqueueBrush(10002);
    // The first brush sends a file name, while the custom one sends a picture in two sizes,
    // matching the 40 pixel outline and its 80 pixel @2x version.
    EXPECT_EQ(panels.toolIcons, (std::vector<std::string>{"modeIndicator_star.png", "composed 40x40 80x80"}));
    // The 8 x 4 painted part is scaled to 20 across and centred in the frame, over it.
    ASSERT_TRUE(panels.composedIcon);
    std::vector<std::uint32_t> composed(40 * 40);
    ASSERT_EQ(panels.composedIcon->getTile3D(0, 0, 0, 40, 40, 1, composed.data()), ilStatusOK);
    // Scaling 8 x 4 by 2.5 gives 20 x 10, which centred in 40 x 40 covers columns 10 to 29 and
    // rows 15 to 24. The pixel read is column 20 of row 20, inside that area.
    EXPECT_EQ(composed[20 * 40 + 20], 0xFF0000FFu);
    TpPanelLink::sInstall(nullptr);
    TpToolLink::sInstall(nullptr);
    icons.setPreferenceFolder(awString::IString());
    awResourceManager::_theOne = before;
}
