#pragma once
// "LastBrush": with toggleBrush, the brush tool goes back to the brush chosen before the current
// one (so that repeating it alternates between the last two); without, it only has the brush
// displays refreshed.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpLastBrushAction : public awAction {
public:
    // The load defaults: toggleBrush false.
    TpLastBrushAction();
    explicit TpLastBrushAction(bool toggleBrush);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "LastBrush"; }

    // "toggleBrush".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    // With toggleBrush: false, changing nothing, without the brush tool or when the brush
    // library lacks the brush it would choose. Without: true.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool toggleBrush() const { return m_toggleBrush; }

private:
    bool m_toggleBrush = false;
};
