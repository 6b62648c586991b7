// The tool-button table: the order with its separators, the commands and flags by id, the
// picture names each kind of button takes, and replacing an item.

#include "TpToolItems.h"
#include "TpPaneTestSupport.h"

#include <gtest/gtest.h>

TEST(TpToolItems, OrderCommandsAndFlags)
{
    TpRecordingResources resources;
    TpToolItems& items = TpToolItems::theOne();
    // The 27 places are 23 buttons and 4 separators. A place in the strip is not an id: place 12
    // holds id 21.
    ASSERT_EQ(items.getItemCount(), 27);
    int buttons = 0;
    for (int i = 0; i < items.getItemCount(); ++i)
        buttons += items.getIdAt(i) != TpToolItem::kSeparator;
    EXPECT_EQ(buttons, 23);
    EXPECT_EQ(items.getIdAt(2), -2);
    EXPECT_EQ(items.getIdAt(12), 21); // the French curve stands among the guides
    EXPECT_EQ(items.getIdAt(17), 23);
    // The 99 put in beforehand shows that the list is replaced; if ids were appended, it would
    // still come first.
    aw::vector<TpToolItems::ToolID> order{99};
    EXPECT_EQ(items.getToolSet(order), 27);
    EXPECT_EQ(order[0], 0);

    // Ids with no button, such as 22, 24 and the separator's -2, answer command -1 and no flags
    // instead of failing.
    const struct {
        int id;
        int command;
        unsigned flags;
    } cases[] = {{0, 532, 11}, {5, 502, 32}, {8, 604, 72}, {17, 504, 10}, {21, 637, 72}, {23, 638, 20}, {22, -1, 0}, {-2, -1, 0}, {24, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(items.getCmdIdById(c.id), c.command);
        EXPECT_EQ(items.getFlagsById(c.id), c.flags);
    }
    EXPECT_EQ(items.getToolTipAt(0), awString::IString(L"Undo (Ctrl+Z)"));
    EXPECT_EQ(items.getToolTipAt(2), awString::IString());
}

TEST(TpToolItems, PictureNamesByKindOfButton)
{
    TpToolItems& items = TpToolItems::theOne();
    // Pictures are asked for by place in the strip, so ids are turned into places first; -1 means
    // the id is not shown.
    auto indexOf = [&items](int id) {
        for (int i = 0; i < items.getItemCount(); ++i)
            if (items.getIdAt(i) == id)
                return i;
        return -1;
    };
    // The names stand in the order normal, over, pressed, disabled. Undo reuses its over picture
    // when pressed, the push button goes back to its normal one, and select has a press picture of
    // its own.
    const struct {
        const char* name;
        int index;
        const wchar_t* names[4];
    } cases[] = {
        {"undo", indexOf(0), {L"palette_undo.png", L"palette_undo_over.png", L"palette_undo_over.png", L"palette_undo_disabled.png"}},
        {"layers (push)", indexOf(17), {L"palette_layerEditor.png", L"palette_layerEditor_over.png", L"palette_layerEditor.png", L""}},
        {"select", indexOf(2), {L"palette_select.png", L"palette_select_over.png", L"palette_select_press.png", L""}},
        {"separator", 2, {L"", L"", L"", L""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with "x" so that a name left unwritten is noticed, even where an empty one is
        // expected.
        awString::IString n[4] = {L"x", L"x", L"x", L"x"};
        items.getImagesAt(c.index, n[0], n[1], n[2], n[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(n[i], awString::IString(c.names[i])) << i;
    }
}

TEST(TpToolItems, CreatingAnItemTwiceKeepsTheSecond)
{
    // The table is shared by the whole process, so item 90 stays in it after this test; it is
    // found by id but takes no place in the strip.
    TpToolItems& items = TpToolItems::theOne();
    items.createItem(90, 8, 700, L"first", L"First");
    items.createItem(90, 2, 701, L"second", L"Second");
    EXPECT_EQ(items.getCmdIdById(90), 701);
    EXPECT_EQ(items.getFlagsById(90), 2u);
    // The separator's id cannot be given a command: the lookup still answers -1 after this call.
    items.createItem(-2, 8, 702, L"separator", L"");
    EXPECT_EQ(items.getCmdIdById(-2), -1);
    EXPECT_EQ(items.getItemCount(), 27); // creating shows nothing
}
