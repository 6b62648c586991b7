/*
 * Checks the sketch lagoon through a real TpLagoonWorld: which hot spots its layouts yield, where
 * the panel sits, which overlay states show, and how colour, undo, nub and handedness changes
 * reach it. The fixture resets two user preferences around its tests, because a lagoon reads them
 * when it is made and writes them when its mode changes. A test therefore sets the preferences
 * first, builds the world next, and then compares regions, overlays and the panel's redraw
 * counter. Set 0 holds the normal pictures and set 1 the doubled ones. The layout parser and the
 * background pictures are tested without a world.
 */
#include "TpLagoonWorld.h"

#include "TpColorIndicatorLagoonOverlay.h"
#include "TpLagoonImage.h"
#include "TpLagoonMMData.h"
#include "TpMMLagoonOverlay.h"
#include "TpToolIndicatorLagoonOverlay.h"

#include "HDImageUtil.h"
#include "TpChangeColorAction.h"
#include "TpDocumentManager.h"
#include "TpLSVBase.h"
#include "TpNubAction.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"

#include "awPlaybackManager.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <set>
#include <tuple>

namespace {

using Spot = std::tuple<std::uint32_t, int, int, std::uint64_t>; // id, x, y, squared radius

// Flattens a region into an ordered set, so comparisons do not depend on the order in which the
// layout added its spots. Identical spots would collapse into one entry.
std::set<Spot> spots(const awHotRegion& region)
{
    std::set<Spot> out;
    for (const awHotSpot& s : region.spots())
        out.insert({s.id, s.x, s.y, s.squaredRadius});
    return out;
}

// Handed out by reference, so a test can both set the preference before a world exists and see
// what the lagoon wrote into it later.
bool& leftHandedPreference() { return *awTypedUserPreference<bool>::sGet(L"Left Handed"); }
bool& nubPreference() { return *awTypedUserPreference<bool>::sGet(L"IsNub"); }

} // namespace

// The preferences outlive a single test. Resetting them in the constructor gives the body a
// right-handed lagoon without nub to start from, and resetting them again in the destructor keeps
// a test that ends left-handed or as a nub from changing the next one.
class TpSketchLagoonTest : public testing::Test {
protected:
    TpSketchLagoonTest()
    {
        leftHandedPreference() = false;
        nubPreference() = false;
    }
    ~TpSketchLagoonTest() override
    {
        leftHandedPreference() = false;
        nubPreference() = false;
    }
};

// The fourth number of each spot is the squared radius, so 676 stands for a radius of 26 and 1225
// for 35.
TEST_F(TpSketchLagoonTest, TheRightHandedLagoonHasTheElevenSpotsOfItsLayout)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    ASSERT_NE(lagoon, nullptr);
    // Spot ids of the menus are one higher than their overlay index: spot 1 is MM0 at (55, 131),
    // and spot 6 is MM5, overlay 5. Id 7, MM6, is absent because it belongs to the left hand.
    const std::set<Spot> expected = {{1, 55, 131, 676},  {2, 96, 111, 1225}, {3, 131, 87, 625}, {4, 159, 56, 625},
                                     {5, 179, 18, 625},  {6, 6, 141, 400},   {9, 17, 60, 225},  {10, 16, 87, 225},
                                     {8, 16, 16, 225},   {11, 94, 16, 225},  {12, 128, 16, 169}};
    EXPECT_EQ(spots(lagoon->hotRegion(0)), expected);
    EXPECT_EQ(lagoon->panelX(), 0);
    EXPECT_EQ(lagoon->panelY(), 0);
    // The overlays sit on their spots; MM6 is hidden, MM5 shown.
    EXPECT_EQ(lagoon->overlay(0, 1)->centerX(), 96);
    EXPECT_EQ(lagoon->overlay(0, TpSketchLagoon::eRedo)->centerY(), 16);
    EXPECT_EQ(lagoon->overlay(0, 6)->GetState(), TpLagoonOverlay::eHidden);
    EXPECT_EQ(lagoon->overlay(0, 5)->GetState(), TpLagoonOverlay::eNormal);
    // The panel is the viewer's interface overlay at the lower-left corner.
    TpLSVBase* viewer = world.controller->getLayerStackViewer();
    // Asserted rather than expected, since the next lines dereference the viewer.
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->uiOverlayBounds().x, 0);
    EXPECT_EQ(viewer->uiOverlayBounds().nx, lagoon->getWidth());
    EXPECT_GT(lagoon->getWidth(), 0);
}

// Feeds layout strings straight to sReadHotSpot. Two numbers are enough and leave the radius at
// 25; a single number, a missing parenthesis or a semicolon inside the parentheses makes the entry
// no spot. Blanks before a number are accepted, and a number too large for 32 bits comes back as
// 0xFFFFFFFF instead of wrapping.
TEST(TpSketchLagoonLayout, RadiusDefaultsOneNumberIsNoSpotAndCaseDoesNotMatter)
{
    const struct {
        const wchar_t* layout;
        const wchar_t* name;
        bool found;
        unsigned x, y, r;
    } cases[] = {{L"Hotspot[MM2]=(131,87)", L"MM2", true, 131, 87, 25},
                 {L"Hotspot[MM0]=(55, 131,26)", L"mm0", true, 55, 131, 26},
                 {L"hotspot[curcolor]=( 17,  60,15);Hotspot[MM1]=(1,2,3)", L"CurColor", true, 17, 60, 15},
                 {L"Hotspot[MM3]=(159)", L"MM3", false, 0, 0, 0},
                 {L"Hotspot[MM3]=159,56", L"MM3", false, 0, 0, 0},
                 {L"Hotspot[MM3]=(159;56)", L"MM3", false, 0, 0, 0},
                 {L"Hotspot[MM4]=(1,2,3)", L"MM3", false, 0, 0, 0},
                 {L"Hotspot[MM5]=(99999999999,2)", L"MM5", true, 0xFFFFFFFFu, 2, 25},
                 {L"Hotspot[MM6]=", L"MM6", false, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << awString::IString(c.layout).asUTF8());
        unsigned x = 0, y = 0, r = 0;
        ASSERT_EQ(TpSketchLagoon::sReadHotSpot(c.layout, c.name, x, y, r), c.found);
        // The three numbers are compared only for a spot that was found; for the others the result
        // alone counts.
        if (c.found) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(r, c.r);
        }
    }
}

TEST_F(TpSketchLagoonTest, DoubleResolutionDoublesTheLayoutAndCentresTheOverlaysThere)
{
    TpLagoonWorld::Options options;
    options.viewScale = 2.0f;
    TpLagoonWorld world(options);
    TpSketchLagoon* lagoon = world.lagoon();
    // All three numbers of the layout double: (55, 131) with radius 26 becomes (110, 262) with
    // radius 52, which is stored squared as 2704.
    EXPECT_EQ(spots(lagoon->hotRegion(1)).count(Spot{1, 110, 262, 52 * 52}), 1u);
    EXPECT_EQ(lagoon->overlay(1, 0)->centerX(), 110);
    EXPECT_EQ(lagoon->overlay(1, 0)->centerY(), 262);
    EXPECT_EQ(lagoon->getWidth(), 2 * lagoon->lagoonImage(0)->GetImage()->getWidth()) << "the doubled set is shown";
}

TEST_F(TpSketchLagoonTest, LeftHandedThePanelSitsAtTheRightEdgeWithMM6)
{
    // Has to come before the world, whose lagoon takes its hand from the preference while it is
    // being created.
    leftHandedPreference() = true;
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    EXPECT_TRUE(lagoon->isLeftHanded());
    // The view is 800 wide here, so a panel flush with the right edge starts at 800 less its own
    // width.
    EXPECT_EQ(lagoon->panelX(), 800 - lagoon->getWidth());
    const std::set<Spot> left = spots(lagoon->hotRegion(0));
    // The left-handed layout swaps spot 6 at x 6 for spot 7 at x 245, both with radius 20, so just
    // one of MM5 and MM6 can be hit at a time.
    EXPECT_EQ(left.count(Spot{7, 245, 141, 400}), 1u);
    for (const Spot& s : left)
        EXPECT_NE(std::get<0>(s), 6u) << "no MM5";
    EXPECT_EQ(lagoon->overlay(0, 5)->GetState(), TpLagoonOverlay::eHidden);
    EXPECT_EQ(lagoon->overlay(0, 6)->GetState(), TpLagoonOverlay::eNormal);
    // Back to the right hand: the preference follows, the panel goes to the left edge.
    lagoon->setHandedness(false);
    EXPECT_FALSE(leftHandedPreference());
    EXPECT_EQ(lagoon->panelX(), 0);
    EXPECT_EQ(spots(lagoon->hotRegion(0)).count(Spot{6, 6, 141, 400}), 1u);
    // A resize keeps a left-handed panel at the right edge.
    lagoon->setHandedness(true);
    // The panel's x is derived from the view's width, so it must be worked out again on a resize:
    // 640 less the panel's width instead of 800 less it.
    world.view->setSize(640, 480);
    EXPECT_EQ(lagoon->panelX(), 640 - lagoon->getWidth());
}

// Switches nub mode and handedness in turn on one lagoon, because each switch must pick the layout
// for the combination of both settings and not just undo the previous one.
TEST_F(TpSketchLagoonTest, TheNubHasOnlyItsMenuUndoAndRedoWithTheOverlaysHidden)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    lagoon->setNubMode(true);
    EXPECT_TRUE(nubPreference());
    EXPECT_EQ(spots(lagoon->hotRegion(0)),
              (std::set<Spot>{{6, 6, 141, 400}, {11, 94, 16, 225}, {12, 128, 16, 169}}));
    // Both picture sets are checked, including the one not on show, since a state left behind in
    // it would appear once the view's scale changes.
    for (int set = 0; set < 2; ++set)
        for (int item = 0; item < TpSketchLagoon::eItemCount; ++item)
            EXPECT_EQ(lagoon->overlay(set, item)->GetState(), TpLagoonOverlay::eHidden) << set << " " << item;
    EXPECT_TRUE(lagoon->lagoonImage(0)->isNub());
    // Changing hands keeps the nub: still three spots, but the menu is now id 7, and undo moves
    // from x 94 to 120 and redo from 128 to 154.
    lagoon->setHandedness(true);
    EXPECT_EQ(spots(lagoon->hotRegion(0)),
              (std::set<Spot>{{7, 245, 141, 400}, {11, 120, 16, 225}, {12, 154, 16, 169}}));
    EXPECT_EQ(lagoon->overlay(0, 6)->GetState(), TpLagoonOverlay::eHidden) << "the nub shows its own button";
    // Leaving the nub must not simply set every overlay to normal. MM5 stays hidden for the left
    // hand, and undo comes back disabled because there is nothing to undo.
    lagoon->setNubMode(false);
    EXPECT_EQ(lagoon->overlay(0, 6)->GetState(), TpLagoonOverlay::eNormal);
    EXPECT_EQ(lagoon->overlay(0, 5)->GetState(), TpLagoonOverlay::eHidden);
    EXPECT_EQ(lagoon->overlay(0, TpSketchLagoon::eUndo)->GetState(), TpLagoonOverlay::eDisabled);
    EXPECT_EQ(lagoon->overlay(0, TpSketchLagoon::eCurColor)->GetState(), TpLagoonOverlay::eNormal);
    EXPECT_EQ(spots(lagoon->hotRegion(0)).size(), 11u);
}

// Runs through the stored combinations that differ from the defaults. The world is built without a
// lagoon, so that createLagoon can be called while the playback manager is recording and its
// actions can be counted.
TEST_F(TpSketchLagoonTest, CreateLagoonRestoresTheStoredNubAndHand)
{
    const struct {
        bool nub, left;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nub << c.left);
        nubPreference() = c.nub;
        leftHandedPreference() = c.left;
        TpLagoonWorld::Options options;
        options.createLagoon = false;
        TpLagoonWorld world(options);
        awPlaybackManager* playback = awPlaybackManager::instance();
        // Recording spans createLagoon alone, so whatever is in the action list was caused by
        // making the lagoon.
        playback->startRecording();
        world.controller->createLagoon();
        playback->stopRecording();
        int nubs = 0, colours = 0;
        for (int i = 0; i < playback->getActions().numItems(); ++i) {
            awAction* action = playback->getActions().at(i);
            // The list holds base pointers of mixed kinds; the casts pick out the two kinds that
            // matter and let other actions pass uncounted.
            if (auto* nub = dynamic_cast<TpNubAction*>(action)) {
                ++nubs;
                EXPECT_EQ(nub->isNub(), c.nub);
                EXPECT_EQ(nub->isLeftHanded(), c.left);
            }
            if (auto* colour = dynamic_cast<TpChangeColorAction*>(action)) {
                ++colours;
                const PaintColor initial = world.controller->initialColor();
                EXPECT_EQ(colour->color().r, initial.r);
                EXPECT_EQ(colour->color().a, 1.0f);
            }
        }
        // Exactly one of each: restoring nub and hand together must give a single action carrying
        // both flags, not one action per setting.
        EXPECT_EQ(nubs, 1);
        EXPECT_EQ(colours, 1);
        TpSketchLagoon* lagoon = world.lagoon();
        ASSERT_NE(lagoon, nullptr);
        EXPECT_EQ(lagoon->isNub(), c.nub);
        EXPECT_EQ(lagoon->isLeftHanded(), c.left);
        if (c.left) {
            EXPECT_EQ(lagoon->panelX(), 800 - lagoon->getWidth());
        }
        playback->startRecording();
        playback->stopRecording();
    }
}

TEST_F(TpSketchLagoonTest, TheStartColourNoticeDoesNotReachTheLagoonBeingMade)
{
    // The controller's initial colour is the one the lagoon shows; its own ChangeColor notice
    // comes back through the panel link only once the lagoon is registered with its controller.
    TpLagoonWorld::Options options;
    options.createLagoon = false;
    TpLagoonWorld world(options);
    // Set before createLagoon, so the lagoon has to take this colour over from the controller
    // while it is made.
    world.controller->setInitialColor(PaintColor{0.2f, 0.4f, 0.6f, 1.0f});
    world.controller->createLagoon();
    TpSketchLagoon* lagoon = world.lagoon();
    // Red sits in the lowest byte and alpha in the highest: 0.2, 0.4 and 0.6 times 255 are 51, 102
    // and 153, or 0x33, 0x66 and 0x99, which reads 0xFF996633.
    EXPECT_EQ(lagoon->packedColor(), 0xFF996633u);
    const int updates = lagoon->panelUpdates();
    TpPanelLink::sNotifyColorChanged(PaintColor{1.0f, 0.0f, 0.0f, 1.0f}, nullptr);
    EXPECT_EQ(lagoon->packedColor(), 0xFF0000FFu) << "registered now";
    // One notice costs one redraw, although the lagoon keeps two sets of overlays.
    EXPECT_EQ(lagoon->panelUpdates(), updates + 1);
    // An eyedropper's sample shows too, though nothing is recorded.
    int eyedropper = 0;
    TpPanelLink::sInstalled()->notifyEyedropperSample(PaintColor{0.0f, 1.0f, 0.0f, 1.0f}, &eyedropper);
    EXPECT_EQ(lagoon->packedColor(), 0xFF00FF00u);
}

// Covers the way from float channels to packed bytes and back, and then the early exit taken when
// the packed value does not change.
TEST_F(TpSketchLagoonTest, SetCurrentColorClampsRoundTripsAndIgnoresTheSameColour)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    // Values outside 0 to 1 are clamped and NaN becomes 0. Channels round to the nearest byte: 0.5
    // gives 127.5 and so 0x80, 0.25 gives 63.75 and so 0x40. Alpha 0 does not clear the other
    // channels, as 0x00FF4080 shows.
    const struct {
        PaintColor in;
        std::uint32_t packed;
    } cases[] = {{{1.02f, 0.0f, 0.0f, 1.0f}, 0xFF0000FFu},
                 {{-0.5f, 2.0f, NAN, 1.0f}, 0xFF00FF00u},
                 {{0.5f, 0.25f, 1.0f, 0.0f}, 0x00FF4080u},
                 {{0.0f, 0.0f, 0.0f, 0.0f}, 0u}};
    for (const auto& c : cases) {
        lagoon->SetCurrentColor(c.in);
        EXPECT_EQ(lagoon->packedColor(), c.packed) << std::hex << c.packed;
    }
    // Every byte value survives the round trip through currentColor.
    for (std::uint32_t b = 0; b < 256; ++b) {
        lagoon->SetCurrentColor(PaintColor{b / 255.0f, 1.0f - b / 255.0f, 0.5f, 1.0f});
        const std::uint32_t packed = lagoon->packedColor();
        ASSERT_EQ(packed & 0xFFu, b);
        const PaintColor back = lagoon->currentColor();
        // A different colour has to go in between. Setting the same packed colour is ignored, so
        // without this step the next call would do nothing and the comparison would pass whatever
        // currentColor returned.
        lagoon->SetCurrentColor(PaintColor{0.0f, 0.0f, 0.0f, 0.0f});
        lagoon->SetCurrentColor(back);
        ASSERT_EQ(lagoon->packedColor(), packed);
    }
    lagoon->SetCurrentColor(PaintColor{0.2f, 0.4f, 0.6f, 1.0f});
    const PaintColor shown = lagoon->currentColor();
    EXPECT_NEAR(shown.r, 51 / 255.0f, 1e-6);
    EXPECT_EQ(shown.a, 1.0f);
    lagoon->SetCurrentColor(shown);
    EXPECT_EQ(lagoon->packedColor(), 0xFF996633u);
    // The same packed colour: no preference written, no redraw.
    world.controller->setInitialColor(PaintColor{0.9f, 0.9f, 0.9f, 1.0f});
    const int updates = lagoon->panelUpdates();
    // 0.2001 times 255 is about 51.03, which packs to 51 just as 0.2 does. The comparison is made
    // on packed bytes and not on floats, so neither the redraw counter nor the stored 0.9 may
    // move.
    lagoon->SetCurrentColor(PaintColor{0.2001f, 0.4f, 0.6f, 1.0f});
    EXPECT_EQ(lagoon->panelUpdates(), updates);
    EXPECT_NEAR(world.controller->initialColor().r, 0.9f, 1e-6);
    // A red of 0.3 packs to another byte, so now both effects must appear: one redraw and the new
    // initial colour.
    lagoon->SetCurrentColor(PaintColor{0.3f, 0.4f, 0.6f, 1.0f});
    EXPECT_EQ(lagoon->panelUpdates(), updates + 1);
    EXPECT_NEAR(world.controller->initialColor().r, 0.3f, 1e-6);
}

// Takes the undo button through a document's whole life: nothing to undo, a first group, pen
// contact, release of the document, and a second document with an empty undo history.
TEST_F(TpSketchLagoonTest, TheUndoButtonFollowsARealUndoManagerWithOneRedraw)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    // The document's undo manager is reached only after this call, and it is the object whose
    // signal the button follows.
    document->InitUndo();
    auto* undo = lagoon->overlay(0, TpSketchLagoon::eUndo);
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eDisabled);
    // Rolled over or pressed, nothing to undo: still disabled.
    EXPECT_TRUE(lagoon->OnPenMoveInAir(world.at(94, 16)));
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eDisabled);
    EXPECT_TRUE(lagoon->OnPenDown(world.at(94, 16)));
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eDisabled);
    EXPECT_TRUE(lagoon->OnPenUp(world.at(94, 16)));
    // The press still sends its command exactly once, even though the button looks disabled: the
    // overlay's state governs the picture and not the click.
    EXPECT_EQ(world.menus()->commands, std::vector<int>{532});
    // Counted after the pen events, so redraws caused by those do not enter the comparison below.
    const int updates = lagoon->panelUpdates();
    ASSERT_NE(document->undoManager(), nullptr);
    // The group gives the manager something to undo; the signal is then sent by hand to announce
    // it.
    document->undoManager()->newGroup("stroke");
    document->undoManager()->queueChangedSignal.send(true);
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eNormal);
    EXPECT_EQ(lagoon->overlay(1, TpSketchLagoon::eUndo)->GetState(), TpLagoonOverlay::eNormal);
    // The undo overlays of both sets changed state, yet the panel is redrawn once and not once per
    // set.
    EXPECT_EQ(lagoon->panelUpdates(), updates + 1);
    EXPECT_TRUE(lagoon->undoAvailable());
    // Now rolled over and pressed show.
    EXPECT_TRUE(lagoon->OnPenMoveInAir(world.at(94, 16)));
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eRolledOver);
    EXPECT_TRUE(lagoon->OnPenDown(world.at(94, 16)));
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::ePressed);
    EXPECT_TRUE(lagoon->OnPenUp(world.at(94, 16)));
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eNormal);
    // Releasing the document takes its undo manager along, so the lagoon must let go of the old
    // connection and must not carry over that undo was available.
    TpDocumentManager::theOne()->releaseSketchDocument(document);
    // The manager went: the next document connects afresh.
    TpSketchDocument* next = TpDocumentManager::theOne()->createNewSketchDocument();
    next->InitUndo();
    EXPECT_FALSE(lagoon->undoAvailable());
    EXPECT_EQ(undo->GetState(), TpLagoonOverlay::eDisabled);
    TpDocumentManager::theOne()->releaseSketchDocument(next);
}

TEST_F(TpSketchLagoonTest, MissingOverlayNamesInADefinitionAreNoPicture)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    // A user's definition without its four names (as a damaged file may leave it).
    TpLagoonMMData::sGet(L"MM2") = TpMMDefinition();
    ASSERT_EQ(TpLagoonMMData::sGet(L"MM2").overlays().size(), 0);
    // MM3 keeps only its first name, the one for the normal state; the other three are empty.
    TpLagoonMMData::sGet(L"MM3").setOverlays(L"EditMM.png", L"", L"", L"");
    // The overlays take up the changed definitions through this call, so they are fetched only
    // afterwards.
    lagoon->reloadMMOverlays();
    auto* mm2 = dynamic_cast<TpMMLagoonOverlay*>(lagoon->overlay(0, 2));
    auto* mm3 = dynamic_cast<TpMMLagoonOverlay*>(lagoon->overlay(0, 3));
    ASSERT_NE(mm2, nullptr);
    ASSERT_NE(mm3, nullptr);
    EXPECT_FALSE(mm2->GetImage());
    EXPECT_TRUE(mm3->GetImage());
    // Roll-over has no picture of its own here, and the normal one must not be shown in its place.
    mm3->SetState(TpLagoonOverlay::eRolledOver);
    EXPECT_FALSE(mm3->GetImage());
    EXPECT_EQ(mm3->centerX(), 159) << "centred on its spot again";
    EXPECT_EQ(spots(lagoon->hotRegion(0)).size(), 11u);
    // The seven menus occupy positions 0 to 6 of the image's overlay list, so position 7 must
    // still be the first indicator after the reload.
    EXPECT_EQ(lagoon->lagoonImage(0)->GetOverlay(7), lagoon->overlay(0, TpSketchLagoon::eNotification))
        << "the menus stay below the indicators";
}

// Markers are extra overlays on the lagoon image, one for each hot spot. They must be rebuilt
// whenever the layout changes and be removed completely when switched off.
TEST_F(TpSketchLagoonTest, HotSpotMarkersFollowTheLayout)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    const int before = lagoon->lagoonImage(0)->overlayCount();
    lagoon->showHotspotOverlay(true);
    EXPECT_EQ(lagoon->markerCount(0), 11u);
    EXPECT_EQ(lagoon->markerCount(1), 11u);
    // Compared with the count taken before, so the test does not depend on how many overlays the
    // lagoon has itself.
    EXPECT_EQ(lagoon->lagoonImage(0)->overlayCount(), before + 11);
    // With the markers showing, the change of layout must replace the eleven by the nub's three
    // and not add to them.
    lagoon->setNubMode(true);
    EXPECT_EQ(lagoon->markerCount(0), 3u);
    lagoon->showHotspotOverlay(false);
    EXPECT_EQ(lagoon->markerCount(0), 0u);
    EXPECT_EQ(lagoon->lagoonImage(0)->overlayCount(), before);
    // The menu's toggle reaches it without any service link installed.
    ASSERT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eHotspotOverlay));
    EXPECT_FALSE(TpServiceLink::sIsShown(TpServiceLink::eHotspotOverlay));
    EXPECT_TRUE(TpServiceLink::sPerform(TpServiceLink::eHotspotOverlay, {}));
    EXPECT_TRUE(lagoon->hotspotOverlayShown());
    EXPECT_TRUE(TpServiceLink::sIsShown(TpServiceLink::eHotspotOverlay));
    EXPECT_EQ(lagoon->markerCount(1), 3u) << "the nub's three";
}

// An icon given by name is looked up for both sets, whereas a pair supplies the two pictures
// directly and either may be null.
TEST_F(TpSketchLagoonTest, TheToolIconComesByNameOrAsAPair)
{
    TpLagoonWorld world;
    TpSketchLagoon* lagoon = world.lagoon();
    auto* tool = dynamic_cast<TpToolIndicatorLagoonOverlay*>(lagoon->overlay(0, TpSketchLagoon::eCurTool));
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->icon(), nullptr) << "the pencil at start";
    TpPanelLink::sInstalled()->setCurrentToolIcon(awString::IString(L"modeIndicator_airbrush.png"));
    ASSERT_NE(tool->icon(), nullptr);
    auto* doubled = dynamic_cast<TpToolIndicatorLagoonOverlay*>(lagoon->overlay(1, TpSketchLagoon::eCurTool));
    EXPECT_EQ(doubled->icon()->getWidth(), 2 * tool->icon()->getWidth());
    aw::Reference<ilSPMemoryImg> a = TpLagoonPictureResources::sUniform(10, 10, 0xFF0000FFu);
    TpPanelLink::sInstalled()->setCurrentToolIcon(a.get(), nullptr);
    EXPECT_EQ(tool->icon(), a.get());
    // The null half of the pair clears the doubled icon; the airbrush set before must not linger
    // there.
    EXPECT_EQ(doubled->icon(), nullptr);
}

// A press on a hot spot should land on something visible, so this ties the drawn backgrounds to
// the layout strings. Moving a spot or redrawing a picture without the other makes it fail.
TEST(TpLagoonPictures, EveryHotSpotLiesOnOpaquePixels)
{
    // The four backgrounds and their layouts; each spot's disc is opaque at both scales.
    TpLagoonPictureResources resources;
    const struct {
        const char* picture;
        const wchar_t* layout;
    } cases[] = {{"SketchLagoon.png", TpSketchLagoon::kRightLagoonLayout},
                 {"SketchLagoon_L.png", TpSketchLagoon::kLeftLagoonLayout},
                 {"Nub.png", TpSketchLagoon::kRightNubLayout},
                 {"Nub_L.png", TpSketchLagoon::kLeftNubLayout}};
    for (const auto& c : cases)
        for (int scale : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.picture << " x" << scale);
            aw::Reference<ilSPMemoryImg> image = resources.loadImage(
                scale == 1 ? awString::IString(c.picture, awString::eUTF8)
                           : HDImageUtil::name2x(awString::IString(c.picture, awString::eUTF8)));
            ASSERT_TRUE(image);
            const std::wstring layout(c.layout);
            int checked = 0;
            // Walks the entries by their prefix and reads the numbers after the next equals sign.
            // Starting the next search at at + 1 keeps it from finding the same entry again.
            for (std::size_t at = layout.find(L"Hotspot["); at != std::wstring::npos;
                 at = layout.find(L"Hotspot[", at + 1)) {
                // The radius is preset to 25 because an entry may give only two numbers; swscanf
                // then returns 2 and leaves r alone.
                unsigned x = 0, y = 0, r = 25;
                const std::wstring rest = layout.substr(layout.find(L'=', at) + 1);
                ASSERT_GE(std::swscanf(rest.c_str(), L"(%u,%u,%u)", &x, &y, &r), 2);
                const auto* px = static_cast<const std::uint8_t*>(image->getDataPtr());
                const int w = image->getWidth(), h = image->getHeight();
                for (int py = 0; py < h; ++py)
                    for (int pxl = 0; pxl < w; ++pxl) {
                        const long dx = pxl - long(x) * scale, dy = py - long(y) * scale;
                        // Layout numbers are in points and the loop runs over pixels, so centre
                        // and radius are scaled: radius 15 at scale 2 admits squared distances up
                        // to 900. Parts of a disc beyond the picture's edge are never visited.
                        if (dx * dx + dy * dy <= long(r * r) * scale * scale) {
                            // Byte 3 of each pixel is its alpha; 26 of 255, about a tenth, is the
                            // least that passes.
                            ASSERT_GE(px[(py * w + pxl) * 4 + 3], 26) << pxl << ", " << py;
                        }
                    }
                ++checked;
            }
            // Guards against a layout in which the search finds nothing, which would otherwise
            // pass unchecked. The nub layouts have just three spots.
            EXPECT_GE(checked, 3);
        }
}
