/*
 * Copies ids, names and icon names out of the brush library singleton into plain records for the
 * panels. The quick list is a cached copy that changes only on refill, while group and brush
 * records are read from the library at each call.
 */
#include "TpBrushManager.h"

#include "TpBrushPresets.h"

TpBrushManager& TpBrushManager::instance()
{
    static TpBrushManager manager;
    return manager;
}

TpBrushManager::TpBrushManager() { refill(); }

void TpBrushManager::refill()
{
    const TpBrushPresets* library = TpBrushPresets::theOne();
    m_quickAccessBrushes.clear();
    for (int i = 0; i < library->getQuickBrushCount(); ++i)
        m_quickAccessBrushes.push_back(library->getQuickBrushId(i));
}

const std::vector<std::uint32_t>& TpBrushManager::getQuickAccessBrushes(bool refresh)
{
    if (refresh)
        refill();
    // This refers to the member itself, so a later call with refresh changes the list under a
    // caller that kept the reference.
    return m_quickAccessBrushes;
}

bool TpBrushManager::getAllPreDefinedGroupInfo(std::vector<BrushGroupInfo>& out) const
{
    const TpBrushPresets* library = TpBrushPresets::theOne();
    for (int g = 0; g < library->getGroupCount(); ++g) {
        BrushGroupInfo group;
        group.index = g;
        group.displayName = library->getGroupDisplayName(g);
        for (int j = 0; j < library->getBrushCount(g); ++j) {
            BrushIconInfo info;
            getBrushIconInfo(library->getId(g, j), info);
            group.brushes.push_back(std::move(info));
        }
        // A group without brushes gets a record too, so records appended to an empty vector sit at
        // their group's index.
        out.push_back(std::move(group));
    }
    return true;
}

bool TpBrushManager::getBrushIconInfo(std::uint32_t id, BrushIconInfo& info) const
{
    const TpBrushPresets* library = TpBrushPresets::theOne();
    info.id = id;
    info.displayName = library->getBrushDisplayName(id);
    library->getBrushIconOverlay(id, info.normalIcon, info.selectedIcon, info.disabledIcon, info.fourthIcon);
    return true;
}
