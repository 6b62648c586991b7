#pragma once
// "ActualSize": shows the canvas at 100 % (the marking menus' and the lagoon's Actual Size).

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpActualSizeAction : public awAction {
public:
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ActualSize"; }

    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
};
