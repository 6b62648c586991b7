#pragma once
// A generic representation that takes its look from one of several sub-representations, chosen
// by index (a button with several faces): the active one's picture names and its first colour.
// State changes and resets reach every sub-representation. Until an index is chosen there is no
// picture. Counted; main thread only.

#include "TpPaneGenericItemRep.h"

class TpMultiStateGenericItemRep : public TpPaneGenericItemRep {
public:
    explicit TpMultiStateGenericItemRep(awString::CString const& name);
    ~TpMultiStateGenericItemRep() override;

    void addRep(aw::Reference<awUI::GenericLayoutItemRep> rep);
    // Makes the sub-representation at index the active one; an index outside the list is ignored.
    void setRep(int index);
    // -1 before any setRep.
    int activeRep() const { return m_active; }
    int numReps() const { return m_reps.size(); }

    void setState(EState state) override;
    void reset() override;
    // The picture kept for the state, else the active sub-representation's current one (kept
    // for the state); null without an active one.
    awUI::Image* stateImage(EState state) override;
    using TpPaneGenericItemRep::stateImage;

    static TpMultiStateGenericItemRep* asMe(awUI::WindowLayoutItemRep* rep);

private:
    aw::vector<aw::Reference<awUI::GenericLayoutItemRep>> m_reps;
    int m_active = -1;
};
