/*
 * Checks the marking-menu model without a window: where items are placed, which one a pointer
 * position selects, and what a scripted menu answers. Pointer positions are fed in as points
 * relative to the menu's centre, y up, and the tests then read back the current or selected item,
 * mostly by its command number. The class defaults and the scripted menu's call list are shared by
 * the whole process, so the tests using them restore or clear them.
 */
#include "awMarkImageItem.h"
#include "awMarkMenu.h"
#include "awPortableMarkMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Each command is 100 plus the compass point, so a selected command tells the direction: 104 is
// north (4), 100 east (0). Items keep the order of the list, which the tests that select by index
// rely on. EXPECT is used since gtest's ASSERT macros cannot return from a function with a result.
std::unique_ptr<awMarkMenu> menuWith(std::initializer_list<int> compasses)
{
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    for (int compass : compasses)
        EXPECT_NE(menu->addImageItem(L"n", L"s", L"d", L"tip", 100 + compass, compass), nullptr);
    return menu;
}

// The point at distance r in the direction of angle.
void track(awMarkMenu& menu, float angle, float r)
{
    menu.selectItemAt(r * std::cos(angle), r * std::sin(angle), false);
}

}  // namespace

// Sixteen points share the full turn, so one step is pi/8 and point 4 stands at pi/2. The half
// from 8 on counts from -pi upwards, which puts 12 at -pi/2. Numbers outside 0 to 15 do not wrap:
// 17 gives -pi/2 rather than the pi/8 of point 1, yet compass() still returns the number passed
// in.
TEST(awMarkPosition, CompassAnglesFollowTheCompassRose)
{
    const struct { int compass; float angle; } cases[] = {
        {0, 0.0f}, {4, kPi / 2.0f}, {8, -kPi}, {12, -kPi / 2.0f}, {17, -kPi / 2.0f}, {16, 0.0f}, {-1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.compass);
        const awMarkPosition p(c.compass, 36.0f);
        EXPECT_FLOAT_EQ(p.angle(), c.angle);
        EXPECT_EQ(p.compass(), c.compass);
    }
    EXPECT_FALSE(awMarkPosition(12, 1.0f).isDiagonal());
    EXPECT_TRUE(awMarkPosition(13, 1.0f).isDiagonal());
    EXPECT_TRUE(awMarkPosition(17, 1.0f).isDiagonal());

    awMarkPosition p(3.0f, 4.0f);
    EXPECT_EQ(p.compass(), awMark::kFreeCompass);
    EXPECT_FLOAT_EQ(p.distance(), 5.0f);
    float x = 0, y = 0;
    p.getPosition(x, y);
    EXPECT_NEAR(x, 3.0f, 1e-5f);
    EXPECT_NEAR(y, 4.0f, 1e-5f);
}

TEST(awMarkMenu, AddingImageItemsFillsTheCompassAndRefusesTakenOrInvalidPoints)
{
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    // Free items start at north and count down, which is clockwise since 0 is east.
    for (int expected : {4, 3, 2}) {
        awMarkImageItem* item = menu->addImageItem(L"a.png", L"a_over.png", L"", L"A", 7, awMark::kFreeCompass);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->position().compass(), expected);
        EXPECT_FLOAT_EQ(item->position().distance(), 36.0f);
        EXPECT_EQ(item->name(), awString::IString(L"a.png"));
    }
    awMarkItem* north = menu->itemAtCompass(4);
    // A refused add returns null and leaves the menu as it was: north keeps its first item and the
    // count stays 3.
    EXPECT_EQ(menu->addImageItem(L"b", L"", L"", L"", 9, 4), nullptr);
    EXPECT_EQ(menu->itemAtCompass(4), north);
    EXPECT_EQ(menu->addImageItem(L"b", L"", L"", L"", 9, 16), nullptr);
    EXPECT_EQ(menu->addImageItem(L"b", L"", L"", L"", 9, 17), nullptr);
    EXPECT_EQ(menu->itemCount(), 3);
    EXPECT_EQ(menu->item(3), nullptr);
    EXPECT_EQ(menu->item(-1), nullptr);
    EXPECT_EQ(menu->cmdAtCompass(3), 7);
    // An empty point answers command 0, the same value that stands for no choice.
    EXPECT_EQ(menu->cmdAtCompass(0), 0);

    // The automatic point wraps from 0 to 15.
    std::unique_ptr<awMarkMenu> wrapping(awMarkMenu::create());
    // These five take points 4 down to 0, so the sixth has to step from 0 to 15.
    for (int i = 0; i < 5; ++i)
        wrapping->addImageItem(L"x", L"", L"", L"", i, awMark::kFreeCompass);
    EXPECT_EQ(wrapping->addImageItem(L"x", L"", L"", L"", 5, awMark::kFreeCompass)->position().compass(), 15);
}

TEST(awMarkMenu, ItemsSitCloserWhileEveryItemStandsOnAMainPoint)
{
    std::unique_ptr<awMarkMenu> menu = menuWith({0, 4, 8, 12});
    EXPECT_TRUE(menu->isTight());
    for (int i = 0; i < menu->itemCount(); ++i)
        EXPECT_FLOAT_EQ(menu->item(i)->getCenter().distance(), 36.0f + 0.2f * 32.0f);
    // One item between the main points loosens the whole menu, including the four added earlier:
    // every distance goes from 36 + 6.4 = 42.4 to 36 + 16 = 52.
    menu->addImageItem(L"n", L"", L"", L"", 1, 2);
    EXPECT_FALSE(menu->isTight());
    for (int i = 0; i < menu->itemCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(menu->item(i)->getCenter().distance(), 36.0f + 0.5f * 32.0f);
    }
}

TEST(awMarkMenu, TrackingSelectsByDirectionBetweenTheRadii)
{
    // Items on north (104) and east (100); angles in radians from east.
    const struct { const char* name; float angle; float r; int command; bool outOfBounds; } cases[] = {
        {"on the activation radius", kPi / 2, 25.0f, 0, false},
        {"just past it", kPi / 2, 25.01f, 104, false},
        {"beyond the deactivation radius", kPi / 2, 260.0f, 0, true},
        {"back inside", kPi / 2, 240.0f, 104, false},
        {"3 pi/4 from both", -3 * kPi / 4, 100.0f, 0, false},
        {"pi/2 from east, pi from north", -kPi / 2, 100.0f, 0, false},
        {"nearer east", 0.3f, 100.0f, 100, false},
    };
    // One menu runs through all the cases in order, so each starts from the selection the last one
    // left. That matters for "back inside", which shows that going beyond 250 does not stick. The
    // activation radius itself still selects nothing, and neither does a direction a quarter turn
    // from the nearest item.
    std::unique_ptr<awMarkMenu> menu = menuWith({4, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track(*menu, c.angle, c.r);
        EXPECT_EQ(menu->selectedItem() ? menu->selectedItem()->command() : 0, c.command);
        EXPECT_EQ(menu->isOutOfBounds(), c.outOfBounds);
    }
}

TEST(awMarkMenu, ABoxHitInsideTheActivationRadiusSelects)
{
    std::unique_ptr<awMarkMenu> menu = menuWith({4, 0});
    // A wide tight north item reaches inside the activation radius: centre 36 + 0.2 * 64 = 48.8,
    // box bottom 16.8.
    menu->itemAtCompass(4)->setWidth(64.0f);
    menu->selectItemAt(20.0f, 5.0f, false);  // 20.6 from the centre, in no box
    EXPECT_EQ(menu->selectedItem(), nullptr);
    menu->selectItemAt(0.0f, 20.0f, false);
    ASSERT_NE(menu->selectedItem(), nullptr);
    EXPECT_EQ(menu->selectedItem()->command(), 104);

    // Hidden items are still tracked unless the move is to be ignored.
    menu->hideItems();
    // The pointer is due east here, so keeping 104 shows the move was dropped; the same point with
    // false then selects east.
    menu->selectItemAt(200.0f, 0.0f, true);
    EXPECT_EQ(menu->selectedItem()->command(), 104);
    menu->selectItemAt(200.0f, 0.0f, false);
    EXPECT_EQ(menu->selectedItem()->command(), 100);
}

TEST(awMarkMenu, ATieGoesToTheEarlierItem)
{
    std::unique_ptr<awMarkMenu> menu = menuWith({4});
    // addImageItem refuses a taken point, so the twin goes in through addItem. Both items lie in
    // the very same direction, and the first one added has to win.
    menu->addItem(awMarkImageItem::create(L"twin", L"", L"", L"", 999, awMarkPosition(4, 36.0f), nullptr));
    menu->selectItemAt(0.0f, 200.0f, false);
    ASSERT_NE(menu->selectedItem(), nullptr);
    EXPECT_EQ(menu->selectedItem()->command(), 104);
}

TEST(awMarkMenu, ADisabledItemBecomesCurrentButNeverSelected)
{
    std::unique_ptr<awMarkMenu> menu = menuWith({4, 0});
    awMarkItem* north = menu->itemAtCompass(4);
    north->setSelectionState(awMarkItem::eDisabled);
    track(*menu, kPi / 2, 100.0f);
    EXPECT_EQ(menu->currentItem(), north);
    EXPECT_EQ(menu->selectedItem(), nullptr);
    // Moving on to east leaves north disabled; only an item that was selected goes back to normal
    // when the pointer leaves it.
    track(*menu, 0.0f, 100.0f);
    EXPECT_EQ(north->selectionState(), awMarkItem::eDisabled);
    EXPECT_EQ(menu->itemAtCompass(0)->selectionState(), awMarkItem::eSelected);
    // Leaving an item returns it to normal.
    track(*menu, 0.0f, 10.0f);
    EXPECT_EQ(menu->itemAtCompass(0)->selectionState(), awMarkItem::eNormal);
    EXPECT_EQ(menu->currentItem(), nullptr);

    menu->selectItem(0);  // by index even a disabled item is selected
    EXPECT_EQ(menu->selectedItem(), north);
    // The menu has two items, so index 5 is out of range and the selection stays on north.
    menu->selectItem(5);
    EXPECT_EQ(menu->selectedItem(), north);
}

TEST(awMarkMenu, ClassDefaultsApplyToMenusMadeAfterwards)
{
    const float hole = awMarkMenu::gDefaultHoleRadius;
    std::unique_ptr<awMarkMenu> before(awMarkMenu::create());
    awMarkMenu::gDefaultHoleRadius = 50.0f;
    std::unique_ptr<awMarkMenu> after(awMarkMenu::create());
    // Put back before any check runs, so later tests see the usual default. The item added below
    // still lands at 50, because the menu took its radius when it was created.
    awMarkMenu::gDefaultHoleRadius = hole;
    EXPECT_EQ(before->holeRadius(), 36.0f);
    EXPECT_EQ(after->holeRadius(), 50.0f);
    EXPECT_FLOAT_EQ(after->addImageItem(L"n", L"", L"", L"", 1, 0)->position().distance(), 50.0f);
    EXPECT_EQ(before->name(), awString::IString(L"untitled"));
    EXPECT_EQ(before->deactivationRadius(), 250.0f);
    EXPECT_EQ(before->activationRadius(), 25.0f);
}

TEST(awPortableMarkMenu, AnswersScriptedCommandsThenZero)
{
    awPortableMarkMenu::clearCalls();
    // Neither number belongs to an item of this menu, whose only command is 104, so the answers
    // can only come from the script.
    awPortableMarkMenu::scriptCommands({612, 590});
    std::unique_ptr<awMarkMenu> menu = menuWith({4});
    // Selects north first; without a selection to begin with, the null check after the call would
    // prove nothing.
    track(*menu, kPi / 2, 100.0f);
    EXPECT_EQ(menu->commandSelectedByUser(10.0f, 20.0f, true), 612);
    EXPECT_EQ(menu->selectedItem(), nullptr);  // the previous selection is cleared
    EXPECT_FALSE(menu->areItemsShowing());
    EXPECT_EQ(menu->commandSelectedByUser(0.0f, 0.0f, false), 590);
    EXPECT_EQ(menu->commandSelectedByUser(0.0f, 0.0f, false), 0);
    // The third call, made after the script ran out, is recorded as well.
    ASSERT_EQ(awPortableMarkMenu::calls().size(), 3u);
    EXPECT_EQ(awPortableMarkMenu::calls()[0].x, 10.0f);
    EXPECT_TRUE(awPortableMarkMenu::calls()[0].shouldPreview);
}
