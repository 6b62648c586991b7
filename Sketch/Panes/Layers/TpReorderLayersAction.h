#pragma once
// "ReorderLayers": a layer moved up or down the stack (the end of a move drag in the layer pane).
// The engine's layer-stack record makes it one undo step.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpReorderLayersAction : public awAction {
public:
    // The load defaults: both indices -1.
    TpReorderLayersAction() = default;
    TpReorderLayersAction(int sourceLayerIndex, int destinationLayerIndex);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "ReorderLayers"; }

    // "sourceLayerIndex" and "destinationLayerIndex" (int).
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // False for source -1; otherwise as the layer operation action (pane, palette, neither).
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    int sourceLayerIndex() const { return m_source; }
    int destinationLayerIndex() const { return m_destination; }

private:
    std::int32_t m_source = -1;
    std::int32_t m_destination = -1;
};
