#pragma once
// "Crop": the recorded gestures and commands of the crop tool.

#include "TpSelectActionBase.h"

class awActionEvent;
class awDictionary;

class TpCropAction : public TpSelectActionBase {
public:
    explicit TpCropAction(bool registerIt) : TpSelectActionBase(registerIt) {}
    // Registered with the playback manager; no properties of its own, the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "Crop"; }

    awPersistentAction* newInstance() override { return new TpCropAction(false); }
    awString::CString stringName() const override { return sName(); }
    TpSelectRole* selectTool() override;
};
