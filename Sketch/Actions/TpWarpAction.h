#pragma once
// "TpWarpAction": the recorded drag of the warp tool.
// The gesture holds a stopped replay from a pen down to its pen up.

#include "TpPersistentLayerStackAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
class TpWarpRole;

class TpWarpAction : public TpPersistentLayerStackAction {
public:
    explicit TpWarpAction(bool registerIt) : TpPersistentLayerStackAction(registerIt) {}
    // Registered with the playback manager, the properties applied and the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "TpWarpAction"; }

    awPersistentAction* newInstance() override { return new TpWarpAction(false); }
    awString::CString stringName() const override { return sName(); }

    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeFinish(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

protected:
    bool hasTool() override;
    static TpWarpRole* tool();
};
