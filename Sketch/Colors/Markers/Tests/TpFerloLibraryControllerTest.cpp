// The marker colour library's controller: picks, the drag rules over the custom colours, resets,
// the colourless mode and the colour remembered for the next start.

#include "MarkerColorsTestSupport.h"

#include "FakeToolLink.h"
#include "TpChangeColorAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpFerloPanelPart.h"
#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"

#include "awAction.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

#include <string>
#include <vector>

using markercolors::narrow;
using markercolors::utf8;

namespace {

// A headless controller that counts the window's redraws.
class CountingController final : public TpFerloLibraryController {
public:
    // Only counts and does not call the base. The using-declaration below is needed because this
    // override would otherwise hide the overload that takes a colour and its source.
    void notifyColorChanged(bool rebuild) override { (rebuild ? rebuilds : redraws)++; }
    using TpFerloLibraryController::notifyColorChanged;
    int rebuilds = 0, redraws = 0;
};

// Makes a new controller on each call. It is a plain function so that its address can be handed to
// sInstallMaker.
TpFerloLibraryController* makeCounting() { return new CountingController(); }

} // namespace

class TpFerloLibraryControllerTest : public MarkerColorsFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because it destroys any controller and store left over and installs
        // the fixture catalogue. The two preferences are set before a controller exists, since a
        // new one takes its starting selection from them.
        MarkerColorsFixture::SetUp();
        *awUserPreferenceInt::sCreate(utf8("InitialFerloID"), -1) = -1;
        *awUserPreferenceInt::sCreate(utf8("InitialFerloGroupID"), 0) = 0;
        // Must come before the first call of controller(), which casts whatever instance() returns
        // to CountingController without a check.
        TpFerloLibraryController::sInstallMaker(&makeCounting);
        // The link points at a member of this fixture, so TearDown takes it out before the member
        // is gone.
        TpToolLink::sInstall(&tools);
        // From here recorded() sees only what the test itself causes.
        awPlaybackManager::instance()->startRecording();
    }
    void TearDown() override
    {
        // Starting drops what this test recorded.
        awPlaybackManager::instance()->startRecording();
        // Recording is ended here so that it does not run on into the next test.
        awPlaybackManager::instance()->stopRecording();
        TpToolLink::sInstall(nullptr);
        // The controller goes while its maker is still installed. The base destroys it again,
        // which also covers tests that use the base fixture alone.
        TpFerloLibraryController::sDestroy();
        TpFerloLibraryController::sInstallMaker(nullptr);
        MarkerColorsFixture::TearDown();
    }
    // instance() builds the controller on first use, so the first call here decides when the
    // preferences are read. A test that changes them, or that asks whether a controller exists,
    // has to do so before calling this.
    CountingController& controller() { return *static_cast<CountingController*>(TpFerloLibraryController::instance()); }
    std::vector<std::string> recorded()
    {
        // Gives the names of the recorded actions, oldest first, so a test can compare the whole
        // list and notice an extra action as well as a missing one.
        std::vector<std::string> out;
        awActionList& actions = awPlaybackManager::instance()->getActions();
        for (int i = 0; i < actions.numItems(); ++i)
            out.push_back(std::string(actions.at(i)->stringName().asChar()));
        return out;
    }
    std::vector<std::uint32_t> customIds()
    {
        // Gives the ids in the group's own order, which the drag tests rely on. Without a "Custom"
        // group the list is empty.
        std::vector<std::uint32_t> out;
        if (TpFerloGroup* group = store().GetGroup(utf8("Custom")))
            for (const TpFerloPreset* p : group->GetPresets())
                out.push_back(p->GetCommandID());
        return out;
    }

    // Stands in for the tools and notes in madeCurrent which one was made current.
    FakeToolLink tools;
};

TEST_F(TpFerloLibraryControllerTest, APickIsOneRecordedChangeColorFromTheController)
{
    // Ids run through the fixture's groups in file order: Warm takes 20001 to 20003, so 20004 is
    // B1, the first of Cool, and its 0,0,255 becomes the colour expected below.
    controller().setSelected(20004, 1);
    // ASSERT, because the next line reads action 0 and needs it to be there.
    ASSERT_EQ(recorded(), std::vector<std::string>{"ChangeColor"});
    auto* change = dynamic_cast<TpChangeColorAction*>(awPlaybackManager::instance()->getActions().at(0));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->color(), (PaintColor{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(change->source(), &controller());
    EXPECT_EQ(tools.madeCurrent, std::vector<int>{0}) << "the brush paints with the queue head's default";
    EXPECT_EQ(store().selectedPreset(), byId(20004));
    // A pick stores both of its arguments, the colour's id and the part it was picked in.
    EXPECT_EQ(*awUserPreferenceInt::sCreate(utf8("InitialFerloID"), -1), 20004);
    EXPECT_EQ(*awUserPreferenceInt::sCreate(utf8("InitialFerloGroupID"), 0), 1);

    // The same colour again, or an id that names no colour, changes no paint colour.
    controller().setSelected(20004, 1);
    controller().setSelected(16777168, 1);
    EXPECT_EQ(recorded().size(), 1u);
    // The id is taken as the selection even though it names no colour; only the paint colour is
    // left alone.
    EXPECT_EQ(controller().getSelectedColorId(), 16777168);

    // Its own change keeps the selection; another's clears it, redrawing once.
    controller().setSelected(20005, 1);
    // Black is not the colour of 20005, so it is the source argument, not the colour, that decides
    // whether the selection stays.
    controller().notifyColorChanged(PaintColor{0, 0, 0, 1}, &controller());
    EXPECT_EQ(controller().getSelectedColorId(), 20005);
    controller().notifyColorChanged(PaintColor{0, 0, 0, 1}, nullptr);
    EXPECT_EQ(controller().getSelectedColorId(), -1);
    EXPECT_EQ(store().selectedPreset(), nullptr);
    // The counter runs from the start of the test, so this also shows that none of the picks above
    // asked for a rebuild.
    EXPECT_EQ(controller().rebuilds, 1);
    controller().notifyColorChanged(PaintColor{0, 0, 0, 1}, nullptr);
    EXPECT_EQ(controller().rebuilds, 1) << "nothing selected, nothing to clear";
}

TEST_F(TpFerloLibraryControllerTest, TheDragRules)
{
    // Parts: 1 the standard colours, 2 the current colour view, 3 the custom set, -1 outside.
    struct Case {
        const char* name;
        int customs;        // custom colours made first (copies of 20001, 20002, …)
        int dragged;        // id pressed: a library id, or custom index -1, -2, … (first, second)
        int fromPart;
        int target;         // the id released on (custom index as above), or -5 for no colour
        int toPart;
        std::vector<int> expectCustoms; // resulting custom order as source library ids
        int expectRebuilds;
    };
    // In the third row the customs are copies of 20001 and 20002, and target -2 is the second.
    // Dropping 20004 there puts its copy before that one: 20001, 20004, 20002. Dropping a custom
    // colour on another exchanges their places instead of inserting.
    const Case cases[] = {
        {"the same colour", 1, -1, 3, -1, 3, {20001}, 0},
        {"standard onto the custom space: appended", 1, 20004, 1, -5, 3, {20001, 20004}, 1},
        {"standard onto a custom colour: inserted in front", 2, 20004, 1, -2, 3, {20001, 20004, 20002}, 1},
        {"standard onto a standard colour: nothing moves (the library is drawn again)", 1, 20004, 1, 20005, 1, {20001}, 1},
        {"custom onto custom: swapped", 2, -1, 3, -2, 3, {20002, 20001}, 1},
        {"custom out of the library: removed", 2, -1, 3, -5, -1, {20002}, 1},
        {"standard out of the library: nothing", 1, 20004, 1, -5, -1, {20001}, 0},
        {"the current colour view's colour out: nothing", 1, -1, 2, -5, -1, {20001}, 0},
    };
    for (const Case& c : cases) {
        // Each row starts with an empty custom set and a new controller. Taking down first and
        // setting up again keeps the pair balanced with the SetUp before the test and the TearDown
        // after it.
        TearDown();
        SetUp();
        std::vector<std::uint32_t> made;
        for (int i = 0; i < c.customs; ++i)
            made.push_back(store().PushCustomPreset(20001 + static_cast<std::uint32_t>(i))->GetCommandID());
        // Turns -1 into made[0] and -2 into made[1], and passes library ids and -5 through
        // unchanged. A row may therefore only use a custom index that its customs count covers.
        auto resolve = [&](int id) { return id < 0 && id > -5 ? static_cast<int>(made[static_cast<std::size_t>(-id - 1)]) : id; };
        const int dragged = resolve(c.dragged);
        // The order of a real drag: the press is noted, the colour is selected in its part, and
        // changeSelected is the release.
        controller().setSelectedIdonMouseDown(dragged);
        controller().setSelected(dragged, c.fromPart);
        // Read after the pick, so only rebuilds caused by the release are counted.
        const int rebuildsBefore = controller().rebuilds;
        controller().changeSelected(resolve(c.target), c.toPart);

        // The order is compared by source colour, so the table needs no knowledge of the ids the
        // store hands out to copies.
        std::vector<int> sources;
        for (std::uint32_t id : customIds()) {
            // Each custom colour maps back to its library colour by its base name.
            const TpFerloPreset* library = store().GetGroup(utf8("Illustration"))->GetPreset(byId(id)->GetBaseName());
            // A copy with no library colour becomes -1, which matches no row, so it fails the
            // comparison instead of being passed over.
            sources.push_back(library ? static_cast<int>(library->GetCommandID()) : -1);
        }
        EXPECT_EQ(sources, c.expectCustoms) << c.name;
        EXPECT_EQ(controller().rebuilds - rebuildsBefore, c.expectRebuilds) << c.name;
    }
}

TEST_F(TpFerloLibraryControllerTest, AfterADragTheCopyOrTheDraggedColourIsSelected)
{
    const std::uint32_t first = store().PushCustomPreset(20001)->GetCommandID();
    const std::uint32_t second = store().PushCustomPreset(20002)->GetCommandID();
    controller().setSelected(static_cast<int>(first), 3);
    // Swapping changes places only. Both colours keep their ids, so the dragged one can be checked
    // by the id it had before.
    controller().setSelectedIdonMouseDown(static_cast<int>(first));
    controller().changeSelected(static_cast<int>(second), 3);
    EXPECT_EQ(controller().getSelectedColorId(), static_cast<int>(first)) << "swapped, the dragged one selected";
    EXPECT_EQ(store().selectedPreset()->GetCommandID(), first);

    controller().setSelected(20005, 1);
    // Here -1 stands for no colour under the pointer. Released on the custom part, 20005 is added
    // at the end, and the selection moves to the new entry and from part 1 to part 3.
    controller().changeSelected(-1, 3);
    const std::uint32_t appended = customIds().back();
    EXPECT_EQ(controller().getSelectedColorId(), static_cast<int>(appended));
    EXPECT_EQ(controller().getSelectedGroupId(), 3);

    controller().setSelected(static_cast<int>(appended), 3);
    controller().changeSelected(-1, -1);
    EXPECT_EQ(store().selectedPreset(), nullptr);
    // Two copies were made, one was appended and that one was dragged out, so the first two must
    // be left.
    EXPECT_EQ(customIds().size(), 2u);
}

TEST_F(TpFerloLibraryControllerTest, APermissionTable)
{
    const std::uint32_t copy = store().PushCustomPreset(20001)->GetCommandID();
    struct Case {
        int id;
        bool out, in, del;
    };
    // A library colour can only be dragged out, while a custom one can also be dropped on and
    // deleted. Zero, a negative id and an unknown id get no permission.
    const Case cases[] = {
        {20001, true, false, false}, {static_cast<int>(copy), true, true, true}, {0, false, false, false},
        {-3, false, false, false},   {99999, false, false, false},
    };
    // The rows have no names, so the id is printed to tell which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(controller().isAllowDragOut(c.id), c.out) << c.id;
        EXPECT_EQ(controller().isAllowDragIn(c.id), c.in) << c.id;
        EXPECT_EQ(controller().isAllowDelete(c.id), c.del) << c.id;
    }
}

TEST_F(TpFerloLibraryControllerTest, AColourResetEmptiesTheCustomSetAndExpandsBothGroups)
{
    const std::uint32_t copy = store().PushCustomPreset(20001)->GetCommandID();
    // The copy itself is selected, so emptying the custom set must also clear the selection. Both
    // groups are collapsed beforehand, otherwise the checks for expanding would pass without a
    // reset.
    controller().setSelected(static_cast<int>(copy), 3);
    *controller().standardGroupCollapsed() = true;
    *controller().customGroupCollapsed() = true;

    awPersistentData::reset(awPersistentData::eResetBrushPalette);
    EXPECT_EQ(customIds().size(), 1u) << "another bit leaves the colours alone";
    awPersistentData::reset(awPersistentData::eResetColorPalette);
    EXPECT_TRUE(customIds().empty());
    EXPECT_FALSE(*controller().standardGroupCollapsed());
    EXPECT_FALSE(*controller().customGroupCollapsed());
    EXPECT_EQ(controller().getSelectedColorId(), -1);

    // The selected id is the library colour's, not that of the copy made next, so the reset has no
    // cause to clear it.
    controller().setSelected(20002, 1);
    store().PushCustomPreset(20002);
    awPersistentData::reset(awPersistentData::eResetAllPreferences);
    EXPECT_EQ(controller().getSelectedColorId(), 20002) << "a standard colour stays selected";
}

TEST_F(TpFerloLibraryControllerTest, ColourlessModeRedrawsOnlyOnAChange)
{
    // A new controller is not colourless, so this call changes nothing and must not redraw.
    controller().setColorlessMode(false);
    EXPECT_EQ(controller().redraws, 0);
    controller().setColorlessMode(true);
    controller().setColorlessMode(true);
    // Two calls with true make one redraw, because the second finds the mode already set.
    EXPECT_EQ(controller().redraws, 1);
    EXPECT_TRUE(controller().getColorlessMode());
}

TEST_F(TpFerloLibraryControllerTest, TheRememberedColourIsSelectedAtStartAndCloseIsRecorded)
{
    // The remembered colour is read when a controller is made, so none may exist while the
    // preferences are written. The next controller() call builds it.
    TpFerloLibraryController::sDestroy();
    *awUserPreferenceInt::sCreate(utf8("InitialFerloID"), -1) = 20008;
    *awUserPreferenceInt::sCreate(utf8("InitialFerloGroupID"), 0) = 1;
    EXPECT_EQ(controller().getSelectedColorId(), 20008);
    EXPECT_EQ(controller().getSelectedGroupId(), 1);
    EXPECT_EQ(store().selectedPreset(), byId(20008));
    // 20008 belongs to the Design groups, so selecting it at start also switches the store to tab
    // 2.
    EXPECT_EQ(store().currentTab(), 2);
    EXPECT_TRUE(recorded().empty()) << "selecting at start paints nothing";

    controller().show();
    // The counting controller has no window, so visibility is read from the dialog manager's flag.
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    controller().hide();
    EXPECT_FALSE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    controller().onClose();
    // The list holds this one name, so neither show() nor hide() recorded anything; only closing
    // does.
    EXPECT_EQ(recorded(), std::vector<std::string>{"DisplayEditors"});
}

TEST_F(TpFerloLibraryControllerTest, ThePanelLinkReachesTheLibrary)
{
    // Registering the part and installing the router are both needed before a call on the static
    // link can reach the controller. Both are undone at the end, so the next test finds no link.
    TpFerloPanelPart::sRegister();
    TpPanelLinkRouter::sInstall();
    ASSERT_EQ(TpPanelLink::sInstalled(), &TpPanelLinkRouter::sRouter());
    controller().setSelected(20004, 1);
    TpPanelLink::sNotifyColorChanged(PaintColor{0, 0, 0, 1}, &controller());
    EXPECT_EQ(controller().getSelectedColorId(), 20004) << "its own pick";
    TpPanelLink::sNotifyColorChanged(PaintColor{0, 0, 0, 1}, nullptr);
    EXPECT_EQ(controller().getSelectedColorId(), -1) << "another's change";

    TpPanelLink* link = TpPanelLink::sInstalled();
    EXPECT_FALSE(link->isVisible(TpPanelLink::eMarkerColorLibrary)) << "no window";
    link->show(TpPanelLink::eMarkerColorLibrary);
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    link->hide(TpPanelLink::eMarkerColorLibrary);
    EXPECT_FALSE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    // hide() has just cleared the flag, so this shows that persistVisible alone sets it again.
    link->persistVisible(TpPanelLink::eMarkerColorLibrary);
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible());
    // Sent while the library's flag is set, so a router that ignored the panel's id would clear
    // it.
    link->hide(TpPanelLink::eColorPad);
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible()) << "another panel";

    TpFerloPanelPart::sUnregister();
    TpPanelLinkRouter::sUninstall();
    EXPECT_EQ(TpPanelLink::sInstalled(), nullptr);
}

TEST_F(TpFerloLibraryControllerTest, AskingWhetherTheLibraryShowsDoesNotBuildIt)
{
    // The drawing window asks about every panel while it starts; building the library's window
    // and colour store then would only delay the window.
    TpFerloPanelPart::sRegister();
    TpPanelLinkRouter::sInstall();
    TpPanelLink* link = TpPanelLink::sInstalled();
    ASSERT_NE(link, nullptr);
    // Holds only because neither SetUp nor this test has called controller(), which would build
    // one.
    ASSERT_FALSE(TpFerloLibraryController::sMade());
    EXPECT_FALSE(link->isVisible(TpPanelLink::eMarkerColorLibrary));
    // The Window menu asks by another route, through the service link, and that must not build the
    // library either.
    EXPECT_FALSE(TpServiceLink::sIsShown(TpServiceLink::eMarkerColorLibrary));
    EXPECT_FALSE(TpFerloLibraryController::sMade()) << "a question built the library";

    // Showing it builds it, and from then on the answer is the window's.
    link->show(TpPanelLink::eMarkerColorLibrary);
    // Showing is the first request that needs a controller, so it is made now and not at install
    // time.
    EXPECT_TRUE(TpFerloLibraryController::sMade());
    EXPECT_TRUE(TpModelessDialogManager::theOne().getFerloLibraryVisible());

    TpFerloPanelPart::sUnregister();
    TpPanelLinkRouter::sUninstall();
}

TEST_F(TpFerloLibraryControllerTest, TheWindowMenuOffersTheLibraryOnlyWhileAWindowCanBeMade)
{
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eMarkerColorLibrary));
    // No controller has to exist for this; the installed maker alone decides the answer, and
    // putting it back restores it.
    TpFerloLibraryController::sInstallMaker(nullptr);
    EXPECT_FALSE(TpServiceLink::sCanPerform(TpServiceLink::eMarkerColorLibrary));
    TpFerloLibraryController::sInstallMaker(&makeCounting);
    EXPECT_TRUE(TpServiceLink::sCanPerform(TpServiceLink::eMarkerColorLibrary));
}
