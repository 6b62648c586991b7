/*
 * Keeps one docking record per window and signals when a record is added, changed or removed.
 * setTargets replaces the whole set through the two single operations, so its changes are
 * signalled in the same way, additions before removals.
 */
#include "awUIWindowDockTargets.h"

#include <algorithm>

namespace awUI {

int WindowDockTargets::targets(aw::vector<Window*>& windows, aw::vector<DockAttribute*>& records) const
{
    for (auto const& entry : m_records) {
        windows.push_back(entry.first);
        records.push_back(entry.second.get());
    }
    return m_records.size();
}

DockAttribute* WindowDockTargets::addDockTarget(Window* window, DockAttribute::EDockKind kind, int pos)
{
    aw::Reference<DockAttribute>* found = m_records.findValue(window);
    // Stops repeated docking at the same place from signalling again.
    if (found && (*found)->window() == window && (*found)->kind() == kind && (*found)->pos() == pos)
        return found->get();
    if (!found) {
        aw::Reference<DockAttribute> record(new DockAttribute(window, kind, pos));
        record->setWindowClassFrom(window);
        m_records.insert(window, record);
        // Looked up again to get the map's own entry, which the update below then shares with
        // existing records.
        found = m_records.findValue(window);
    }
    DockAttribute* record = found->get();
    record->set(window, kind, pos);
    if (dockSignal.isConnected())
        dockSignal(record, true);
    return record;
}

void WindowDockTargets::removeDockTarget(Window* window)
{
    aw::Reference<DockAttribute>* found = m_records.findValue(window);
    if (!found)
        return;
    // Held across the signal: a receiver may look the record up or drop other references.
    aw::Reference<DockAttribute> record = *found;
    // Sent before the erase, so a receiver can still find the record.
    dockSignal(record.get(), false);
    m_records.erase(window);
}

void WindowDockTargets::setTargets(aw::vector<Window*>& windows, aw::vector<DockAttribute::EDockKind>& kinds,
                                   aw::vector<int>& positions)
{
    // The shortest list sets the count; with 3 windows and 2 kinds, the third window is treated as
    // not given and loses its record.
    const int count = std::min({windows.size(), kinds.size(), positions.size()});
    for (int i = 0; i < count; ++i)
        addDockTarget(windows[i], kinds[i], positions[i]);
    // Collected first, because removeDockTarget erases from the map being walked.
    aw::vector<Window*> stale;
    for (auto const& entry : m_records)
        if (std::find(windows.begin(), windows.begin() + count, entry.first) == windows.begin() + count)
            stale.push_back(entry.first);
    for (Window* window : stale)
        removeDockTarget(window);
}

DockAttribute* WindowDockTargets::findDockAttribute(Window* window) const
{
    aw::Reference<DockAttribute> const* found = m_records.findValue(window);
    return found ? found->get() : nullptr;
}

} // namespace awUI
