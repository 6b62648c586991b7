#pragma once
// Where a window may dock: for each allowed target a record naming the kind and the set of
// allowed positions, and the sensitive distance (points from a snap line within which a move
// docks). Every window has one, empty by default. Reference-counted; main thread only.

#include "awMap.h"
#include "awReference.h"
#include "awReferenceCount.h"
#include "awUIDockAttribute.h"

namespace awUI {

class WindowDockStyle : public aw::ReferenceCount {
public:
    typedef aw::map<Window*, aw::Reference<DockAttribute>> Targets;

    bool dockable() const { return !m_targets.empty(); }
    int sensitveDistance() const { return m_sensitiveDistance; }
    void setSensitiveDistance(int distance) { m_sensitiveDistance = distance; }
    Targets& allDockTargets() { return m_targets; }
    // A new record for target, replacing any earlier one; no signal.
    void addDockTarget(Window* target, DockAttribute::EDockKind kind, int allowedPositions);
    // addDockTarget with the installed factory's fake main window; this style.
    WindowDockStyle& addDockMainWnd(DockAttribute::EDockKind kind, int allowedPositions);

private:
    Targets m_targets;
    int m_sensitiveDistance = 8;
};

} // namespace awUI
