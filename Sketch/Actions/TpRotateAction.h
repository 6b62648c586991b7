#pragma once
// "RotateCanvas": turns the canvas a quarter, to the right (clockwise) or to the left.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpRotateAction : public awAction {
public:
    // The load defaults.
    TpRotateAction();
    explicit TpRotateAction(bool rotateRight);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "RotateCanvas"; }

    // "rotateRight".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool rotateRight() const { return m_rotateRight; }

private:
    bool m_rotateRight = true;
};
