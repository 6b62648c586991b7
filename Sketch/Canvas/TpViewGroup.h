#pragma once
// A view holding child views, which it owns and deletes: pen events go to the topmost child
// (the one added last) under the pen, and a drag or up to the child that took the down.
// Main thread only.

#include "TpView.h"

#include <vector>

class TpViewGroup : public TpView {
public:
    TpViewGroup(const Position& position, unsigned id);
    ~TpViewGroup() override;

    // Takes ownership and becomes the child's parent.
    void addChildView(TpView* view);
    // The topmost child the event hits, or null.
    TpView* onChildrenHitTest(const TpPenEvent& event);
    const std::vector<TpView*>& children() const { return m_children; }
    TpView* touchedChild() const { return m_touchedChild; }

    bool OnPenDown(const TpPenEvent& event) override;
    bool OnPenDrag(const TpPenEvent& event) override;
    bool OnPenUp(const TpPenEvent& event) override;
    bool OnPenMoveInAir(const TpPenEvent& event) override;
    void update() override;
    // Children move by the same offset as the group.
    void layout(const Position& position) override;
    void notifyVisibilityChanged(int state) override;
    void OnResolutionChanged() override;

private:
    std::vector<TpView*> m_children;
    TpView* m_touchedChild = nullptr;
};
