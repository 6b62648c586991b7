/*
 * Records, for each registered layout, the full content size and the rectangle now shown. Resizing
 * and scrolling follow one path: find the entry, let a toolkit algorithm take the children from
 * the old rectangle to the new one, then store the new one. The stored rectangle has to match the
 * children's real placement, because the next change starts from it.
 */
#include "TpPaneScrolledLayoutManager.h"

#include "awUIWindowPosAlg.h"

void TpPaneScrolledLayoutManager::addInfo(awUI::WindowLayout* layout, int fullWidth, int fullHeight,
                                          awUI::Rectangle const& visible)
{
    const awUI::Rectangle whole(0, 0, fullWidth, fullHeight);
    // Recorded as showing everything first, so that the resize below has a true starting point,
    // for example from 200 by 900 down to 200 by 300.
    m_infos.push_back(aw::Reference<TpScrolledLayoutInfo>(new TpScrolledLayoutInfo(layout, fullWidth, fullHeight, whole)));
    if (visible != whole)
        resizeLayout(layout, visible);
}

TpScrolledLayoutInfo* TpPaneScrolledLayoutManager::find(awUI::WindowLayout* layout) const
{
    for (auto const& info : m_infos)
        if (info->layout == layout)
            return info.get();
    return nullptr;
}

bool TpPaneScrolledLayoutManager::resizeLayout(awUI::WindowLayout* layout, awUI::Rectangle const& visible)
{
    TpScrolledLayoutInfo* info = find(layout);
    if (!info || info->visible == visible)
        return false;
    // Has to run before the record changes, as it needs the old rectangle.
    awUI::WindowLayoutResizeAlg().resize(layout, info->visible, visible);
    info->visible = visible;
    return true;
}

bool TpPaneScrolledLayoutManager::scrollLayout(awUI::WindowLayout* layout, awUI::Rectangle const& visible)
{
    TpScrolledLayoutInfo* info = find(layout);
    if (!info || info->visible == visible)
        return false;
    awUI::WindowLayoutScrollAlg().scroll(layout, info->visible, visible);
    info->visible = visible;
    return true;
}

bool TpPaneScrolledLayoutManager::getVisibleRect(awUI::WindowLayout* layout, awUI::Rectangle& out) const
{
    TpScrolledLayoutInfo* info = find(layout);
    if (!info)
        return false;
    out = info->visible;
    return true;
}

bool TpPaneScrolledLayoutManager::updateFullSize(awUI::WindowLayout* layout, int fullWidth, int fullHeight)
{
    TpScrolledLayoutInfo* info = find(layout);
    if (!info)
        return false;
    info->fullWidth = fullWidth;
    info->fullHeight = fullHeight;
    // From here the full rectangle counts as already shown: asking resizeLayout or scrollLayout
    // for it returns false and moves nothing.
    info->visible.set(0, 0, fullWidth, fullHeight);
    return true;
}

void TpPaneScrolledLayoutManager::getAllScrolledLayout(aw::vector<awUI::WindowLayout*>& out) const
{
    for (auto const& info : m_infos)
        out.push_back(info->layout);
}
