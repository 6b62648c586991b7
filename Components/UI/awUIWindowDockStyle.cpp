/*
 * Fills a window's map of permitted dock targets, keeping one record for each target window.
 */
#include "awUIWindowDockStyle.h"

#include "awUIFactory.h"

namespace awUI {

void WindowDockStyle::addDockTarget(Window* target, DockAttribute::EDockKind kind, int allowedPositions)
{
    aw::Reference<DockAttribute> record(new DockAttribute(target, kind, allowedPositions));
    record->setWindowClassFrom(target);
    // Any earlier record goes first, so the insert always stores the new kind and positions.
    m_targets.erase(target);
    m_targets.insert(target, record);
}

WindowDockStyle& WindowDockStyle::addDockMainWnd(DockAttribute::EDockKind kind, int allowedPositions)
{
    Factory* factory = Factory::getInstance();
    addDockTarget(factory ? factory->fakeMainWindowTarget() : nullptr, kind, allowedPositions);
    return *this;
}

} // namespace awUI
