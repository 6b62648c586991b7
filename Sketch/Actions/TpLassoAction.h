#pragma once
// "Lasso": the recorded gestures and commands of the lasso selection tool.

#include "TpSelectActionBase.h"

class awActionEvent;
class awDictionary;

class TpLassoAction : public TpSelectActionBase {
public:
    explicit TpLassoAction(bool registerIt) : TpSelectActionBase(registerIt) {}
    // Registered with the playback manager; no properties of its own, the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Lasso"; }

    awPersistentAction* newInstance() override { return new TpLassoAction(false); }
    awString::CString stringName() const override { return sName(); }
    TpSelectRole* selectTool() override;
};
