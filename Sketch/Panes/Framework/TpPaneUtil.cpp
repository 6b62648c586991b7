/*
 * Finds where items lie in a window, walks whole layouts and switches the picture resolution.
 * Region queries search down from the window's root layout with a toolkit finder. The two walks
 * are visitor contexts handed to a layout's visit: one forgets placement, the other resets
 * representations. The resource manager is one shared object, so a mode scope affects every load
 * made through it until the scope ends.
 */
#include "TpPaneUtil.h"

#include "awUIColor.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Forgets positions and sizes, leaving the contents of the spared layouts alone.
class PosAndSizeUninitContext final : public awUI::IWindowCustomVisitContext {
public:
    explicit PosAndSizeUninitContext(aw::vector<awUI::WindowLayout*>& spared)
        : IWindowCustomVisitContext("com.vrnh.qvx.Uninit"), m_spared(spared)
    {
    }
    void visit(awUI::WindowLayoutItem const* visited) override
    {
        // The visitor interface passes items as const, but forgetting a placement modifies them.
        auto* item = const_cast<awUI::WindowLayoutItem*>(visited);
        if (std::find(m_spared.begin(), m_spared.end(), item) != m_spared.end()) {
            // Only the position goes: the size stays, along with the contents that were laid out
            // in it.
            item->setPosUninited();
            return;
        }
        // Inside a spared layout when one of the walk's ancestors is one (not a search of each
        // spared layout per item, which grows with the square of a long list).
        awUI::WindowLayoutItemStack& path = stack();
        // The visited item was already tested above, so only its ancestors matter here.
        for (int i = 0; i < path.size(); ++i) {
            awUI::WindowLayoutItem* above = path.at(i);
            if (above != item && std::find(m_spared.begin(), m_spared.end(), above) != m_spared.end())
                return;
        }
        item->setPosUninited();
        // Plain items lose their position but keep their size.
        if (item->isLayout())
            item->setSizeUninited();
    }

private:
    // Borrowed from the caller, so the list must outlive the walk.
    aw::vector<awUI::WindowLayout*>& m_spared;
};

class ItemRepResetContext final : public awUI::IWindowCustomVisitContext {
public:
    ItemRepResetContext() : IWindowCustomVisitContext("com.vrnh.qvx.itemRepResetContext") {}
    void visit(awUI::WindowLayoutItem const* item) override
    {
        if (awUI::WindowLayoutItemRep* rep = item->itemRep())
            rep->reset();
    }
};

} // namespace

aw::Reference<awUI::Color> TpPaneUtil::bkDockedColor()
{
    return awUI::Color::fromRGBA(198, 198, 198, 255);
}

bool TpPaneUtil::isHDScale(float scaleFactor)
{
    // Scales such as 1.5 or 3 therefore count as normal resolution.
    return std::fabs(scaleFactor - 2.0f) < 0.001f;
}

awResourceManager& TpPaneUtil::resources()
{
    // makeMeTheOne has to leave _theOne set, because it is dereferenced right after.
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return *awResourceManager::_theOne;
}

bool TpPaneUtil::itemRegion(awUI::Window* window, awUI::WindowLayoutItem* item, awUI::Rectangle& out)
{
    if (!window || !item)
        return false;
    awUI::WindowLayoutItemFinder finder;
    // The finder reports the region of what it has found, so find must succeed before itemRegion
    // is asked; the && keeps that order.
    return finder.find(window->rootLayout(), item) && finder.itemRegion(out);
}

awUI::WindowLayoutItem* TpPaneUtil::itemRegion(awUI::Window* window, awString::CString const& name, awUI::Rectangle& out)
{
    if (!window)
        return nullptr;
    awUI::WindowLayoutItemFinder finder;
    awUI::WindowLayoutItem* item = finder.find(window->rootLayout(), name);
    return item && finder.itemRegion(out) ? item : nullptr;
}

bool TpPaneUtil::itemVisibleRegion(awUI::Window* window, awUI::WindowLayout* layout, awUI::WindowLayoutItem* item,
                                   awUI::Rectangle& region, awUI::Rectangle& visible)
{
    awUI::Rectangle layoutRegion, itemArea, overlap;
    if (!itemRegion(window, layout, layoutRegion) || !itemRegion(window, item, itemArea))
        return false;
    // The caller's two rectangles are written only after the last check, so a false result leaves
    // both as they were.
    if (!layoutRegion.intersect(itemArea, overlap))
        return false;
    region = itemArea;
    // Moves the overlap into item coordinates. With a layout at 0, 0 of 100 by 100 and an item at
    // 10, -15 of 50 by 40, the overlap is at 10, 0 of 50 by 25, and visible becomes 0, 15, 50, 25.
    visible.set(overlap.x() - itemArea.x(), overlap.y() - itemArea.y(), overlap.width(), overlap.height());
    return true;
}

void TpPaneUtil::uninitPosAndSize(awUI::WindowLayout& layout, aw::vector<awUI::WindowLayout*>& spared)
{
    aw::Reference<PosAndSizeUninitContext> ctx(new PosAndSizeUninitContext(spared));
    layout.visit(ctx.get());
}

void TpPaneUtil::resetLayoutRep(awUI::WindowLayout& layout)
{
    aw::Reference<ItemRepResetContext> ctx(new ItemRepResetContext);
    layout.visit(ctx.get());
}

// m_resources is declared before m_saved, so it is already bound when its mode is read to be
// saved.
TpPaneHDModeScope::TpPaneHDModeScope(float scaleFactor)
    : m_resources(TpPaneUtil::resources()), m_saved(m_resources.mode())
{
    m_resources.setHDMode(TpPaneUtil::isHDScale(scaleFactor) ? eHighResolution : eNormalResolution);
}

TpPaneHDModeScope::~TpPaneHDModeScope()
{
    // Nested scopes end in reverse order, each restoring the mode it found.
    m_resources.setHDMode(m_saved);
}
