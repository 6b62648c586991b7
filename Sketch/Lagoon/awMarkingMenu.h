#pragma once
// A marking menu of the library (awMarkMenu, owned) with the command-table item shown at each of
// its eight even compass positions. Each position holds its item (shared, counted): a row of
// the command table that is replaced or erased later leaves the menu's item readable. Main
// thread only.

#include "awMMIconItem.h"
#include "awMap.h"
#include "awReference.h"

#include <cstdint>

class awMarkMenu;

class awMarkingMenu {
public:
    // A compass position c: the direction c × 22.5 degrees; menus here use 0, 2, ..., 14.
    using eLocation = int;
    static constexpr int kPositionCount = 8;
    // The positions in the order the menus walk them.
    static const eLocation kPositions[kPositionCount];  // 4, 2, 0, 14, 12, 10, 8, 6

    // owner is kept for the view the menu belongs to; not owned.
    explicit awMarkingMenu(void* owner);
    virtual ~awMarkingMenu();
    awMarkingMenu(const awMarkingMenu&) = delete;
    awMarkingMenu& operator=(const awMarkingMenu&) = delete;

    // Shows item at c (an even position 0 to 14; others are ignored): an image item of the
    // library at c takes its images, tooltip and command; without a library item at c one is
    // added; a library item of another kind keeps its look and command.
    void setItem(eLocation c, const aw::Reference<awMMIconItem>& item);
    void setItemEnable(eLocation c, bool enable);
    void setItemVisible(eLocation c, bool visible);
    // The position of the library menu's current item (first match in 4, 2, 0, 14, 12, 10, 8, 6;
    // a position without an item matches no current item); 4 when none matches.
    eLocation locationForCurrentItem() const;
    awMarkMenu* markingMenu() const { return m_menu; }
    // The item kept at c; null for none.
    const aw::Reference<awMMIconItem>& item(eLocation c) const;
    // For each position, the command of the item kept there (0 for none).
    void getCmds(aw::map<eLocation, std::uint32_t>& cmds) const;
    void* owner() const { return m_owner; }

private:
    static int slot(eLocation c);

    aw::Reference<awMMIconItem> m_items[kPositionCount];
    awMarkMenu* m_menu;
    void* m_owner;
};
