#pragma once
// "ZoomToFit": fits the whole canvas into the window.

#include "awAction.h"

class awActionEvent;
class awDictionary;

class TpZoomToFitAction : public awAction {
public:
    // Built with the load defaults, then the properties (when given) and the events.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ZoomToFit"; }

    bool performAction() override;
    awString::CString stringName() const override { return sName(); }
};
