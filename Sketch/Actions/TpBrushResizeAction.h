#pragma once
// "BrushResize": the recorded drag of the brush resize tool.
// The gesture holds a stopped replay from a pen down to its pen up.

#include "TpPersistentLayerStackAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;
class TpBrushResizeRole;

class TpBrushResizeAction : public TpPersistentLayerStackAction {
public:
    explicit TpBrushResizeAction(bool registerIt) : TpPersistentLayerStackAction(registerIt) {}
    // Registered with the playback manager, the properties applied and the events set.
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "BrushResize"; }

    awPersistentAction* newInstance() override { return new TpBrushResizeAction(false); }
    awString::CString stringName() const override { return sName(); }
    // Replays the events; true whenever the tool is there.
    bool performAction() override;

    void executeBegin(TpSimpleFloatEvent* event) override;
    void executeDown(TpSimpleFloatEvent* event) override;
    void executeDrag(TpSimpleFloatEvent* event) override;
    void executeUp(TpSimpleFloatEvent* event) override;

protected:
    bool hasTool() override;
    static TpBrushResizeRole* tool();
};
