/*
 * Exercises the static command table: the fixed rows built by sInit(), the brush rows that are
 * added, synchronised and deleted later, and the icon items made from rows on request. All of it
 * is process-wide, so the fixture resets it around each test and supplies the custom brushes from
 * its own map. Several look-ups build or synchronise the table themselves, so many tests call no
 * sInit().
 */
#include "TpMMControls.h"

#include "TpLagoonTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TpMMControlsTest : public ::testing::Test, public CommandTableTestBase {};

std::wstring text(const awString::IString& s) { return s.asWChar(); }

TEST_F(TpMMControlsTest, BuildFillsTheFixedTablesWithAndWithoutTheSandbox)
{
    // The sandbox takes away rows 585 and 587. Both carry a disabled icon, so the rows fall from
    // 144 to 142 and the disabled icons from 26 to 24.
    const struct {
        const char* name;
        bool sandboxed;
        int rows;
        int disabledIcons;
    } cases[] = {
        {"no sandbox", false, 144, 26},
        {"sandbox available", true, 142, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, since a build keeps the rows that already exist and the second
        // case would see those of the first.
        TpMMControls::sResetForTest();
        TpSandboxService::install(c.sandboxed ? &sandbox : nullptr);
        TpMMControls::sInit();
        EXPECT_EQ(TpMMControls::sRowCount(), c.rows);
        EXPECT_EQ(TpMMControls::sTemplateRowCount(), 47);
        EXPECT_EQ(TpMMControls::sBrushMapCount(), 47);
        EXPECT_EQ(TpMMControls::sDisabledIconCount(), c.disabledIcons);
        EXPECT_EQ(TpMMControls::sRow(585) != nullptr, !c.sandboxed);
        EXPECT_EQ(TpMMControls::sRow(587) != nullptr, !c.sandboxed);
        // The neighbours stay in both cases, so the removal is by id and not by range.
        EXPECT_NE(TpMMControls::sRow(586), nullptr);
        EXPECT_NE(TpMMControls::sRow(588), nullptr);
        // Stock brush rows wait for the brush library.
        EXPECT_EQ(TpMMControls::sRow(514), nullptr);
    }
}

TEST_F(TpMMControlsTest, RowsCarryTheirIdsAndImages)
{
    TpMMControls::sInit();
    const struct {
        std::uint32_t key;
        // The id stored in the row, which may differ from the key it is found under: 617 carries
        // 613, 654 carries 646, and both 684 and 691 carry 683.
        std::uint32_t carries;
        const wchar_t* icon;
        const wchar_t* iconOver;
        const wchar_t* disabled;
    } cases[] = {
        {541, 541, L"new.png", L"new_over.png", L""},
        {538, 538, L"cut.png", L"cut_over.png", L"cut_disabled.png"},
        {585, 585, L"next.png", L"next_over.png", L"next.png"},
        {587, 587, L"prev.png", L"prev_over.png", L"prev.png"},
        {600, 600, L"layer_transparency_lock.png", L"layer_transparency_lock_over.png",
         L"layer_transparency_update_disabled.png"},
        {613, 613, L"blend_normal_over.png", L"blend_normal_over.png", L""},
        {617, 613, L"blend_normal.png", L"blend_normal_over.png", L""},
        {654, 646, L"layer_label_gray.png", L"layer_label_gray_over.png", L""},
        {683, 683, L"", L"", L""},
        {684, 683, L"", L"", L""},
        {691, 683, L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TpMMControls::IconData* row = TpMMControls::sRow(c.key);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id, c.carries);
        EXPECT_EQ(text(row->icon), c.icon);
        EXPECT_EQ(text(row->iconOver), c.iconOver);
        EXPECT_EQ(text(row->disabledIcon), c.disabled);
        EXPECT_FALSE(row->hidden);
    }
    // Row 660 rolls over to its own picture; its template row gives both names to the library.
    awString::IString icon, iconOver;
    // Both names are outputs and are written only on success, which the failing call for 541
    // relies on below.
    ASSERT_TRUE(TpMMControls::getIcons(660, icon, iconOver));
    EXPECT_EQ(text(icon), L"Smudge_Soft_round_brush_MM.png");
    EXPECT_EQ(text(iconOver), L"Smudge_Soft_round_brush2_MM_over.png");
    // Not a stock brush command: the names stay.
    EXPECT_FALSE(TpMMControls::getIcons(541, icon, iconOver));
    EXPECT_EQ(text(icon), L"Smudge_Soft_round_brush_MM.png");
}

TEST_F(TpMMControlsTest, ItemsAreMadeOnceAndKeptByASecondBuild)
{
    // The tables are still unbuilt here, so the look-up has to build them. The item takes the id
    // its row carries, 613, not the key 617.
    const aw::Reference<awMMIconItem> item = TpMMControls::sGetIcon(617);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->commandId(), 613u);
    EXPECT_EQ(text(item->textId()), L"Normal Blend Mode");
    TpMMControls::sInit();
    // Compared by address: a second build must neither replace the row's item nor make another
    // one.
    EXPECT_EQ(TpMMControls::sGetIcon(617).get(), item.get());
    EXPECT_EQ(TpMMControls::sRow(617)->item.get(), item.get());
}

TEST_F(TpMMControlsTest, ValidCommands)
{
    // Known to the brush source but not to the table: sInit() alone gives it no row, so 10005
    // becomes valid only after sSyncDIY().
    addCustomBrush(10005);
    TpMMControls::sInit();
    const struct {
        std::uint32_t id;
        bool valid;
    } before[] = {{499, false}, {500, true}, {682, true}, {683, false}, {691, false}, {10005, false}};
    for (const auto& c : before) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TpMMControls::sIsValidCmd(c.id), c.valid);
    }
    TpMMControls::sSyncDIY();
    EXPECT_TRUE(TpMMControls::sIsValidCmd(10005));
    EXPECT_TRUE(TpMMControls::brushCmdExists(10005));
    // The two questions have opposite answers around this border: 683 exists as a brush command
    // but is not a valid command, and 682 is valid but no brush command.
    EXPECT_TRUE(TpMMControls::brushCmdExists(683));
    EXPECT_FALSE(TpMMControls::brushCmdExists(682));
}

TEST_F(TpMMControlsTest, IconPtrOfHiddenAndUnknownCommands)
{
    EXPECT_FALSE(TpMMControls::sGetIconPtr(9000));  // 514 has no row yet
    // Hiding keeps the row but makes sGetIconPtr() return null for it.
    TpMMControls::sSetHidden(541, true);
    EXPECT_FALSE(TpMMControls::sGetIconPtr(541));
    TpMMControls::CustomBrushMMData pencil;
    pencil.cmdId = 514;
    pencil.name = L"Pencil";
    pencil.icon = L"pencil_MM.png";
    pencil.rolloverIcon = L"pencil_MM_over.png";
    TpMMControls::sAddDIY(pencil);
    const aw::Reference<awMMIconItem> stand = TpMMControls::sGetIconPtr(9000);
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->commandId(), 514u);
    // 9000 has no item of its own; it resolves to the very object of 514.
    EXPECT_EQ(stand.get(), TpMMControls::sGetIconPtr(514).get());
}

TEST_F(TpMMControlsTest, CustomBrushRowsComeBackAtTheNextSynchronisation)
{
    addCustomBrush(10003);
    // No explicit synchronisation comes first: sGetIcon() fetches the custom brushes itself.
    ASSERT_TRUE(TpMMControls::sGetIcon(10003));
    // Deletes the row alone. The brush is still in customBrushes, so the next sGetIcon(), even for
    // the unrelated command 500, brings it back.
    TpMMControls::sDelDIY(10003);
    EXPECT_EQ(TpMMControls::sRow(10003), nullptr);
    (void)TpMMControls::sGetIcon(500);
    ASSERT_NE(TpMMControls::sRow(10003), nullptr);
    EXPECT_EQ(text(TpMMControls::sRow(10003)->label), L"Brush 10003");
    // A brush gone from the library stays gone.
    customBrushes.clear();
    // This time the source is emptied first, so the synchronisation that follows has nothing to
    // restore.
    TpMMControls::sDelDIY(10003);
    (void)TpMMControls::sGetIcon(500);
    EXPECT_EQ(TpMMControls::sRow(10003), nullptr);
}

TEST_F(TpMMControlsTest, ItemsOutliveTheRowsThatMadeThem)
{
    addCustomBrush(10001);
    aw::Reference<awMMIconItem> held = TpMMControls::sGetIcon(10001);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->getRefCount(), 2);  // the row and this holder
    // A copy, so the name in customBrushes stays as it was.
    TpMMControls::CustomBrushMMData renamed = customBrushes[10001];
    renamed.name = L"Renamed";
    TpMMControls::sSetDIY(renamed);
    // The item keeps the text it was made with; renaming changes the row and not the items already
    // handed out.
    EXPECT_EQ(text(held->textId()), L"Brush 10001");
    TpMMControls::sDelDIY(10001);
    // The row has let go of the item, and this holder alone keeps it alive, with its strings still
    // readable.
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(text(held->iconId()), L"b10001.png");
}

TEST_F(TpMMControlsTest, BrushLookups)
{
    // A marker value: the failing look-ups must leave it at 77.
    std::uint32_t value = 77;
    EXPECT_TRUE(TpMMControls::getBrushId(660, value));
    // Command 660 belongs to brush 154. The other direction is asked next, where brush 0 gives
    // command 514 and brush 20 has no command.
    EXPECT_EQ(value, 154u);
    EXPECT_TRUE(TpMMControls::getBrushMMCmdId(0, value));
    EXPECT_EQ(value, 514u);
    value = 77;
    EXPECT_FALSE(TpMMControls::getBrushMMCmdId(20, value));
    EXPECT_FALSE(TpMMControls::getBrushId(541, value));
    EXPECT_EQ(value, 77u);

    aw::vector<std::uint32_t> stock;
    TpMMControls::getStockBrushCmds(stock);
    EXPECT_TRUE(stock.empty());
    // Added with the higher id first, so the ascending result can't be a leftover of the insertion
    // order.
    for (std::uint32_t id : {660u, 509u}) {
        TpMMControls::CustomBrushMMData data;
        data.cmdId = id;
        TpMMControls::sAddDIY(data);
    }
    TpMMControls::getStockBrushCmds(stock);
    ASSERT_EQ(stock.size(), 2);
    EXPECT_EQ(stock[0], 509u);
    EXPECT_EQ(stock[1], 660u);
}

TEST_F(TpMMControlsTest, CommandListInAscendingOrder)
{
    TpMMControls::sInit();
    (void)TpMMControls::sGetNormalIcon(541);
    aw::map<std::uint32_t, TpMMCmdInfo> list;
    TpMMControls::sGetCmdsText(list);
    // Checked before the entries are read, because indexing the map would insert a missing key and
    // change its size.
    ASSERT_EQ(list.size(), 144);
    // The order is a position and not an offset from the id: the ids run from 500 to 691 with
    // gaps, so the 144 rows are numbered 0 to 143.
    EXPECT_EQ(list[500].order, 0);
    EXPECT_EQ(list[691].order, 143);
    EXPECT_EQ(text(list[541].label), L"New (Ctrl+N)");
}

TEST_F(TpMMControlsTest, TheLinkServesTheBrushLibrary)
{
    // From here the calls on TpMarkingMenuLink reach the command table, which the checks on sRow()
    // confirm.
    TpMMControls::sInstallLink();
    std::uint32_t command = 0;
    EXPECT_TRUE(TpMarkingMenuLink::sGetBrushMMCmdId(5, command));
    EXPECT_EQ(command, 509u);
    TpMarkingMenuLink::CustomBrushMMData data;
    data.cmdId = 509;
    data.name = L"Paintbrush";
    TpMarkingMenuLink::sAddDIY(data);
    EXPECT_NE(TpMMControls::sRow(509), nullptr);
    TpMarkingMenuLink::sDelDIY(509);
    EXPECT_EQ(TpMMControls::sRow(509), nullptr);
    // The link is process-wide and the fixture doesn't reset it, so the test takes it down itself.
    TpMarkingMenuLink::sInstall(nullptr);
}

} // namespace
