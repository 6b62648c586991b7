#pragma once
// One of a window's two sets of docking records, keyed by window (ordered by address): its
// dock-to targets (a record per window it is docked to) or its docked targets (a record per
// window docked onto it, holding the offsets that keep that window in place). The docking
// signal tells each change of docking: a new record, a changed kind or position (true), a
// removed record (false). Reference-counted; main thread only.

#include "awMap.h"
#include "awRTBSignal.h"
#include "awReference.h"
#include "awReferenceCount.h"
#include "awUIDockAttribute.h"
#include "awVector.h"

namespace awUI {

class WindowDockTargets : public aw::ReferenceCount {
public:
    typedef aw::map<Window*, aw::Reference<DockAttribute>> Records;

    int numTargets() const { return m_records.size(); }
    // Appends every window and its record in map order; the number of records.
    int targets(aw::vector<Window*>& windows, aw::vector<DockAttribute*>& records) const;
    // The record of window, made or updated; unchanged and unsignalled when it already names
    // the same kind and position. Not counted for the caller.
    DockAttribute* addDockTarget(Window* window, DockAttribute::EDockKind kind, int pos);
    // Signals false with the record, then drops it; nothing without one.
    void removeDockTarget(Window* window);
    // Makes the set equal to the given lists (of equal length): each is added (signalled when
    // new or changed), then every other window's record is removed in map order.
    void setTargets(aw::vector<Window*>& windows, aw::vector<DockAttribute::EDockKind>& kinds,
                    aw::vector<int>& positions);
    // Null without a record.
    DockAttribute* findDockAttribute(Window* window) const;

    awRTB::Signal2Args<DockAttribute*, bool> dockSignal;

private:
    Records m_records;
};

} // namespace awUI
