/*
 * Keeps a library marking menu and a table of eight shared items in step. setItem stores an item
 * in the table, passes its images, tooltip and command to the library, and hangs the table entry's
 * address on the library item as user data. The enable and visible setters go straight to the
 * library item, while item and getCmds read the table alone.
 */
#include "awMarkingMenu.h"

#include "awMarkImageItem.h"
#include "awMarkMenu.h"

const awMarkingMenu::eLocation awMarkingMenu::kPositions[kPositionCount] = {4, 2, 0, 14, 12, 10, 8, 6};

awMarkingMenu::awMarkingMenu(void* owner) : m_menu(awMarkMenu::create()), m_owner(owner)
{
    m_menu->setWarpToKeepOnscreen(false);
}

// The body runs before m_items is destroyed, so the user data pointers still lead to live entries
// while the library menu is torn down.
awMarkingMenu::~awMarkingMenu() { delete m_menu; }

// Rejects odd and out-of-range positions before halving: 14 gives slot 7, while 5 and 16 give -1.
int awMarkingMenu::slot(eLocation c) { return (c >= 0 && c <= 14 && c % 2 == 0) ? c / 2 : -1; }

void awMarkingMenu::setItem(eLocation c, const aw::Reference<awMMIconItem>& item)
{
    const int s = slot(c);
    if (s < 0 || !item)
        return;
    m_items[s] = item;
    awMarkItem* libraryItem = m_menu->itemAtCompass(c);
    if (auto* image = dynamic_cast<awMarkImageItem*>(libraryItem)) {
        image->setNormalImageName(item->iconId());
        image->setSelectedImageName(item->iconOverId());
        image->setDisabledImageName(item->iconDisabledId());
        image->setTooltip(item->textId());
        image->setCommand(static_cast<int>(item->commandId()));
        m_menu->clobberItem(image);
    } else if (!libraryItem) {
        libraryItem = m_menu->addImageItem(item->iconId(), item->iconOverId(), item->iconDisabledId(), item->textId(),
                                           static_cast<int>(item->commandId()), c);
    }
    // This is the address of the array entry, not of the item, so it stays valid when a later call
    // replaces the item at c.
    if (libraryItem)
        libraryItem->setUserData(&m_items[s]);
}

void awMarkingMenu::setItemEnable(eLocation c, bool enable)
{
    if (awMarkItem* libraryItem = m_menu->itemAtCompass(c))
        libraryItem->setSelectionState(enable ? awMarkItem::eNormal : awMarkItem::eDisabled);
}

void awMarkingMenu::setItemVisible(eLocation c, bool visible)
{
    if (awMarkItem* libraryItem = m_menu->itemAtCompass(c))
        libraryItem->setVisible(visible);
}

awMarkingMenu::eLocation awMarkingMenu::locationForCurrentItem() const
{
    const awMarkItem* current = m_menu->currentItem();
    for (eLocation c : kPositions)
        if (m_menu->itemAtCompass(c) == current)
            return c;
    return 4;
}

const aw::Reference<awMMIconItem>& awMarkingMenu::item(eLocation c) const
{
    static const aw::Reference<awMMIconItem> none;
    const int s = slot(c);
    return s < 0 ? none : m_items[s];
}

void awMarkingMenu::getCmds(aw::map<eLocation, std::uint32_t>& cmds) const
{
    cmds.clear();
    for (eLocation c : kPositions) {
        const aw::Reference<awMMIconItem>& at = item(c);
        cmds[c] = at ? at->commandId() : 0u;
    }
}
