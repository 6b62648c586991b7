#pragma once
// "Nub": shows the lagoon as its nub or whole, over the full screen or not, on the left-hand side or
// not, and draws the view again.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpNubAction : public awAction {
public:
    // The load defaults.
    TpNubAction();
    TpNubAction(bool isNub, bool isFullScreen, bool isLeftHanded);
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Nub"; }

    // "isNub", "isFullScreen", "isLeftHanded".
    awDictionary* properties() override;
    // Each key present sets its field; a missing one leaves it.
    void setProperties(awDictionary* properties) override;
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool isNub() const { return m_isNub; }
    bool isFullScreen() const { return m_isFullScreen; }
    bool isLeftHanded() const { return m_isLeftHanded; }

private:
    bool m_isNub = false;
    bool m_isFullScreen = false;
    bool m_isLeftHanded = false;
};
