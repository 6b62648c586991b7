/*
 * Drives the lagoon editor controller without a window: pen clicks, stock buttons and command ids
 * go in, and the tests read back the selected menu, its overlays, the hot spots and the stored
 * definitions. The editor works on the menus of the fixture's TpLagoonWorld, so a command changed
 * through it shows at once in world.menus(). The file names of the chosen buttons reach
 * TpLagoonMMData through SaveLagoonOverlays, and OnReset brings back both commands and buttons.
 */
#include "TpLagoonEditorController.h"

#include "TpLagoonTestSupport.h"
#include "TpLagoonWorld.h"

#include "TpLagoonImage.h"
#include "TpLagoonMMData.h"
#include "TpMM.h"
#include "TpMMLagoonOverlay.h"
#include "TpMarkingMenu.h"

#include "awMarkItem.h"
#include "awMarkMenu.h"

#include <gtest/gtest.h>

#include <string>

static std::string lagoonU8(const awString::IString& text) { return text.asUTF8(); }

// Positions are in unscaled lagoon points, whatever scale the picture was last built for.
static TpPenEvent click(float x, float y) { return TpPenEvent(x, y, 0, 0, TpPenEvent::eDeviceMouse, 1); }

// Asks for the unpressed picture's name, so it tells which button a menu carries even while that
// menu is selected and its overlay is in the pressed state.
static std::string normalName(TpPreferencesLagoon& lagoon, int menu)
{
    return lagoonU8(lagoon.menuOverlay(menu)->GetImageFilenameForState(TpLagoonOverlay::eNormal));
}

class TpLagoonEditorTest : public ::testing::Test, public CommandTableTestBase {
protected:
    // As a member it is built before the test body and destroyed after it, so the menus outlive
    // the editor, which is a local of each test.
    TpLagoonWorld world;
};

TEST_F(TpLagoonEditorTest, AClickOnAMenuPressesItAndSelectsItsFirstItem)
{
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    ASSERT_NE(editor.GetLagoonImage(1), nullptr);
    // Menu 0 is selected from the start, before any click.
    EXPECT_EQ(lagoon.menuOverlay(0)->GetState(), TpLagoonOverlay::ePressed);

    // This is the exact centre of menu 1's circle, whose radius is 35 points.
    ASSERT_TRUE(editor.OnPenDown(click(96, 111)));
    EXPECT_EQ(lagoon.selectedMenu(), 1u);
    EXPECT_EQ(lagoon.menuOverlay(1)->GetState(), TpLagoonOverlay::ePressed);
    EXPECT_EQ(lagoon.menuOverlay(0)->GetState(), TpLagoonOverlay::eNormal);
    awMarkMenu* menu = editor.GetSelectedMM();
    ASSERT_NE(menu, nullptr);
    // The editor hands out the live menu itself, not a copy; edits made through this pointer
    // change the application's menu.
    EXPECT_EQ(menu, world.menus()->getMMenu(1)->markingMenu());
    EXPECT_EQ(menu->currentItem(), menu->item(0));
    // The item hot spots belong to the selected menu and have to be rebuilt with each new
    // selection, one per item.
    EXPECT_EQ(static_cast<int>(lagoon.itemHotSpots().spots().size()), menu->itemCount());

    // From menu 1's centre at (96, 111) this is 41 across and 20 down: 1681 + 400 = 2081, more
    // than 35 * 35 = 1225, so menu 1 no longer claims the click.
    ASSERT_TRUE(editor.OnPenDown(click(55, 131)));
    EXPECT_EQ(lagoon.selectedMenu(), 0u);

    // Inside no circle: nothing changes.
    EXPECT_FALSE(editor.OnPenDown(click(20, 60)));
    EXPECT_EQ(lagoon.selectedMenu(), 0u);
    EXPECT_EQ(lagoon.menuOverlay(0)->GetState(), TpLagoonOverlay::ePressed);
}

TEST_F(TpLagoonEditorTest, AStockButtonReplacesTheSelectedMenusButtonInPlaceExceptOnMM5)
{
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    ASSERT_EQ(editor.GetOverlaysCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(editor.GetOverlayImage(static_cast<unsigned>(i)), nullptr) << i;
    // Valid indices run from 0 to 9; the first one past the end gives null.
    EXPECT_EQ(editor.GetOverlayImage(10), nullptr);

    ASSERT_TRUE(editor.OnPenDown(click(131, 87)));
    // Noted before the swap, because the new button has to take over the old one's centre.
    const int x = lagoon.menuOverlay(2)->centerX(), y = lagoon.menuOverlay(2)->centerY();
    EXPECT_EQ(x, 131);
    EXPECT_EQ(y, 87);
    // The stock button goes to the selected menu, here 2, which is why the click comes first.
    ASSERT_TRUE(editor.OnOverlaysPenDown(3));
    EXPECT_EQ(normalName(lagoon, 2), "EditMM.png");
    EXPECT_EQ(lagoon.menuOverlay(2)->centerX(), x);
    EXPECT_EQ(lagoon.menuOverlay(2)->centerY(), y);
    EXPECT_EQ(lagoon.menuOverlay(2)->GetState(), TpLagoonOverlay::ePressed);
    // The picture keeps its own overlay list. Both must hold the same object after the swap, or
    // the picture would show another button than the one the editor changes.
    EXPECT_EQ(lagoon.lagoonImage()->GetOverlay(2), lagoon.menuOverlay(2));

    ASSERT_TRUE(editor.OnPenDown(click(6, 141)));
    const std::string before = normalName(lagoon, 5);
    // Menu 5 is selected but keeps its button: the call returns false and the name stays as it
    // was.
    EXPECT_FALSE(editor.OnOverlaysPenDown(3));
    EXPECT_EQ(normalName(lagoon, 5), before);
}

TEST_F(TpLagoonEditorTest, AtScaleTwoTheButtonsMoveWhileTheHotSpotsStay)
{
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    ilImage* image = editor.GetLagoonImage(2);
    ASSERT_NE(image, nullptr);
    // Overlay centres are in pixels of the scaled picture: 96 * 2 = 192 and 111 * 2 = 222.
    EXPECT_EQ(lagoon.menuOverlay(1)->centerX(), 192);
    EXPECT_EQ(lagoon.menuOverlay(1)->centerY(), 222);
    // Hot spots stay in points because clicks arrive in points. The radius is kept squared, so a
    // distance can be compared without a square root.
    const awHotSpot& spot = lagoon.menuHotSpots().spots()[1];
    EXPECT_EQ(spot.id, 1u);
    EXPECT_EQ(spot.x, 96);
    EXPECT_EQ(spot.y, 111);
    EXPECT_EQ(spot.squaredRadius, 35u * 35u);
    // The double-resolution background: twice the points.
    EXPECT_EQ(lagoon.lagoonImage()->GetImage()->getWidth(), 2 * 252);
    // A click still finds the menu in points.
    EXPECT_TRUE(editor.OnPenDown(click(96, 111)));
    EXPECT_EQ(lagoon.selectedMenu(), 1u);
}

TEST_F(TpLagoonEditorTest, ItemsAndCommandsOfTheSelectedMenu)
{
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    awMarkMenu* menu = editor.GetSelectedMM();
    ASSERT_NE(menu, nullptr);
    // Index 2 is used below, so the menu needs at least three items.
    ASSERT_GE(menu->itemCount(), 3);
    // The click goes to the middle of the item's own rectangle, so the test holds wherever the
    // items are laid out.
    const awHotSpot& spot = lagoon.itemHotSpots().spots()[2];
    ASSERT_TRUE(editor.OnMMItemsPenDown(click(static_cast<float>(spot.x + spot.width / 2),
                                              static_cast<float>(spot.y + spot.height / 2))));
    EXPECT_EQ(menu->currentItem(), menu->item(2));

    // The chosen command goes to that item, with its picture.
    auto* marking = dynamic_cast<TpMarkingMenu*>(world.menus()->getMMenu(0));
    ASSERT_NE(marking, nullptr);
    // Despite the method's name the argument is a command id, not a row number.
    editor.OnSelectedRowChange(533);
    EXPECT_EQ(menu->item(2)->command(), 533);
    const awMarkingMenu::eLocation at = marking->locationForCurrentItem();
    ASSERT_TRUE(marking->item(at));
    EXPECT_EQ(marking->item(at)->commandId(), 533u);
}

TEST_F(TpLagoonEditorTest, SaveWritesEveryMenusFourNamesAndResetBringsTheFactoryOnesBack)
{
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    const std::string factoryMM2 = normalName(lagoon, 2);
    // Names the menu directly, so the selection stays on menu 0.
    ASSERT_TRUE(lagoon.SetMMOverlay(2, 7));
    editor.SaveLagoonOverlays();
    const aw::vector<awString::IString>& names = TpLagoonMMData::sGet(L"MM2").overlays();
    // The order is fixed: the plain picture twice, then the "_over" and the "_pressed" one.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(lagoonU8(names[0]), "Generic3MM.png");
    EXPECT_EQ(lagoonU8(names[1]), "Generic3MM.png");
    EXPECT_EQ(lagoonU8(names[2]), "Generic3MM_over.png");
    EXPECT_EQ(lagoonU8(names[3]), "Generic3MM_pressed.png");
    // Menu 0 was not changed, yet its names are written too.
    EXPECT_EQ(lagoonU8(TpLagoonMMData::sGet(L"MM0").overlays()[0]), normalName(lagoon, 0));

    // A command changed in a menu goes back too.
    auto commandsOf = [&](int menu) {
        // Collects the commands in the fixed order of kIdPositions, so two lists can be compared
        // place by place.
        std::vector<int> ids;
        for (awMarkingMenu::eLocation at : TpMarkingMenu::kIdPositions)
            ids.push_back(world.menus()->getMMenu(menu)->markingMenu()->cmdAtCompass(at));
        return ids;
    };
    const std::vector<int> factoryCommands = commandsOf(0);
    editor.OnSelectedRowChange(501);
    // Without a real change here, the comparison after the reset would prove nothing.
    ASSERT_NE(commandsOf(0), factoryCommands);
    editor.OnReset();
    EXPECT_EQ(commandsOf(0), factoryCommands);
    EXPECT_EQ(normalName(lagoon, 2), factoryMM2);
    for (int i = 0; i < 7; ++i) {
        TpMMDefinition factory;
        // The expected names come from the factory definition itself rather than from literals.
        world.menus()->setMMDefinitionWithFactoryDefaults(i, factory);
        awString::IString name;
        name.format(L"MM%d", i);
        EXPECT_TRUE(TpLagoonMMData::sGet(name).overlays() == factory.overlays()) << i;
    }
    // After a reset no button is pressed, unlike in a new editor, where menu 0 is.
    for (int i = 0; i < TpPreferencesLagoon::kMenuCount; ++i)
        EXPECT_NE(lagoon.menuOverlay(i)->GetState(), TpLagoonOverlay::ePressed) << i;
    EXPECT_EQ(lagoon.menuHotSpots().spots().size(), 6u);
}

TEST_F(TpLagoonEditorTest, AStoredMenuWithoutPictureNamesGivesAButtonWithoutPicture)
{
    // Has to happen before the editor is made, so that its buttons start from the emptied
    // definition.
    TpLagoonMMData::sGet(L"MM3") = TpMMDefinition();
    TpLagoonEditorController editor;
    TpPreferencesLagoon& lagoon = editor.lagoon();
    ASSERT_NE(lagoon.menuOverlay(3), nullptr);
    // The overlay exists without an image, so users of GetImage must expect an empty result.
    EXPECT_FALSE(lagoon.menuOverlay(3)->GetImage());
    EXPECT_EQ(normalName(lagoon, 3), "");
    EXPECT_NE(editor.GetLagoonImage(1), nullptr);
}

TEST_F(TpLagoonEditorTest, TheCommandListIsSectionedAndIndented)
{
    // Added and synchronised before the list is requested, so that the brush gets a row of its
    // own.
    addCustomBrush(10001);
    TpMMControls::sSyncDIY();
    TpLagoonEditorController editor;
    aw::map<std::uint32_t, TpMMCmdInfo>& cmds = editor.GetCmdsInfo();
    // Rows count from 0, so -1 can mark a command that is not in the list.
    auto rowOf = [&](std::uint32_t id) {
        const TpMMCmdInfo* info = cmds.findValue(id);
        return info ? info->order : -1;
    };
    // A heading takes a row like a command does, so the first command of the section is on row 1.
    EXPECT_EQ(rowOf(683), 0);
    EXPECT_EQ(lagoonU8(cmds.findValue(683)->label), "File:");
    EXPECT_EQ(rowOf(541), 1);
    EXPECT_EQ(rowOf(542), 2);
    EXPECT_EQ(rowOf(543), 3);
    EXPECT_EQ(rowOf(544), 4);
    EXPECT_EQ(lagoonU8(cmds.findValue(541)->label).rfind("     New", 0), 0u);
    // Without a sandbox the previous and next image commands follow.
    EXPECT_EQ(rowOf(587), 5);
    EXPECT_EQ(rowOf(585), 6);
    // The next heading follows one heading and six commands: 1 + 4 + 2 = 7.
    EXPECT_EQ(rowOf(684), 7);
    for (std::uint32_t removed : {575u, 577u, 524u, 531u, 613u, 622u, 639u, 654u})
        EXPECT_EQ(rowOf(removed), -1) << removed;
    // Headings stand unindented; every command is indented by five blanks; rows are unique.
    std::map<int, std::uint32_t> byRow;
    for (const auto& pair : cmds) {
        const std::string label = lagoonU8(pair.second.label);
        if (pair.first >= 683 && pair.first <= 691)
            EXPECT_NE(label[0], ' ') << pair.first;
        else
            EXPECT_EQ(label.rfind("     ", 0), 0u) << pair.first << " " << label;
        // emplace reports false when the row is already taken, which exposes two entries sharing
        // one.
        EXPECT_TRUE(byRow.emplace(pair.second.order, pair.first).second) << "row " << pair.second.order;
    }
    // Custom brushes come after the last heading, 691.
    EXPECT_GT(rowOf(10001), rowOf(691));
    EXPECT_GT(rowOf(691), rowOf(690));

    useSandbox();
    aw::map<std::uint32_t, TpMMCmdInfo>& sandboxed = editor.GetCmdsInfo();
    // With the two image commands gone, the heading moves up from row 7 to 1 + 4 = 5.
    EXPECT_EQ(sandboxed.findValue(684)->order, 5);
    EXPECT_EQ(sandboxed.findValue(587), nullptr);
}
