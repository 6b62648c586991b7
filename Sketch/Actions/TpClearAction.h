#pragma once
// "Clear": clears the selected region of the current layer (Edit > Clear, the layer panel).

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpClearAction : public awAction {
public:
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Clear"; }

    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
};
