#pragma once
// "Select": the recorded gestures and commands of the rectangle selection tool.

#include "TpSelectActionBase.h"

class awActionEvent;
class awDictionary;

class TpSelectAction : public TpSelectActionBase {
public:
    explicit TpSelectAction(bool registerIt) : TpSelectActionBase(registerIt) {}
    // Registered with the playback manager; no properties of its own, the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Select"; }

    awPersistentAction* newInstance() override { return new TpSelectAction(false); }
    awString::CString stringName() const override { return sName(); }
    TpSelectRole* selectTool() override;
};
