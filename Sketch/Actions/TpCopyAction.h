#pragma once
// "Copy": copies the selected region: of the current layer (shallow, Edit > Copy) or of the
// composite of all layers (Edit > Copy Merged).

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpCopyAction : public awAction {
public:
    // The load defaults.
    TpCopyAction();
    explicit TpCopyAction(bool copyShallow);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Copy"; }

    // "copyShallow".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool copyShallow() const { return m_copyShallow; }

private:
    bool m_copyShallow = true;
};
