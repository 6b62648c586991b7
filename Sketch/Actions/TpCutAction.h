#pragma once
// "Cut": cuts the selected region of the current layer to the clipboard.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpCutAction : public awAction {
public:
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Cut"; }

    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
};
