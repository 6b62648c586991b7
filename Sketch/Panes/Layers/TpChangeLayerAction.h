#pragma once
// "ChangeLayer": another layer becomes current (a click on a row, the hotkeys for the layer above
// and below), one undo step "ChangeLayerCommand" whose undo makes the old layer current again.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpChangeLayerAction : public awAction {
public:
    // The load defaults: makeCurrent true, layerIndex -1, oldLayerIndex -1 (an undo that changes
    // nothing, for a recording without the key).
    TpChangeLayerAction() = default;
    TpChangeLayerAction(bool makeCurrent, int layerIndex, int oldLayerIndex);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ChangeLayer"; }

    // "makeCurrent" (bool), "layerIndex" and "oldLayerIndex" (int), in that order.
    awDictionary* properties() override;
    // A missing key leaves its field.
    void setProperties(awDictionary* properties) override;
    // False for layerIndex -1; with makeCurrent the change as one undo step; true.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    bool makeCurrent() const { return m_makeCurrent; }
    int layerIndex() const { return m_layerIndex; }
    int oldLayerIndex() const { return m_oldLayerIndex; }

private:
    bool m_makeCurrent = true;
    std::int32_t m_layerIndex = -1;
    std::int32_t m_oldLayerIndex = -1;
};
