/*
 * Fills a marking menu by looking up each command id in the command table and placing the item it
 * yields.
 */
#include "TpMarkingMenu.h"

#include "TpMMControls.h"

const awMarkingMenu::eLocation TpMarkingMenu::kIdPositions[kPositionCount] = {6, 4, 2, 8, 0, 10, 12, 14};

TpMarkingMenu::TpMarkingMenu(void* owner, const std::uint32_t ids[kPositionCount]) : awMarkingMenu(owner)
{
    setCmds(ids);
}

void TpMarkingMenu::setCmds(const std::uint32_t ids[kPositionCount])
{
    // The library adds items in this order, which fixes their order in the menu.
    for (eLocation c : kPositions)
        for (int i = 0; i < kPositionCount; ++i)
            if (kIdPositions[i] == c)
                setIcon(c, ids[i]);
}

void TpMarkingMenu::setIcon(eLocation c, std::uint32_t id)
{
    if (id == 0)
        return;
    const aw::Reference<awMMIconItem> item = TpMMControls::sGetIconPtr(id);
    // A hidden command yields no item, so the position keeps what it held before.
    if (item)
        setItem(c, item);
}
