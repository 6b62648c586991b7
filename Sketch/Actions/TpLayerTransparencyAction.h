#pragma once
// "LayerTransparency": a layer's opacity (0 to 1) set from the value it had, for undo.

#include "awAction.h"

#include <cstdint>

class awActionEvent;
class awDictionary;

class TpLayerTransparencyAction : public awAction {
public:
    // The load defaults: opacities -1 (refused until one is read), layer 0.
    TpLayerTransparencyAction();
    TpLayerTransparencyAction(float transparency, float oldTransparency, std::int32_t layer);
    static awAction* createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events);
    static awString::CString sName() { return "LayerTransparency"; }

    // "transparency" and "oldTransparency" (real numbers), "layerIndex".
    awDictionary* properties() override;
    void setProperties(awDictionary* properties) override;
    // False for an opacity outside 0 to 1 (or not a number); true, with nothing to undo, when it
    // equals the old one; else the opacity command's answer.
    bool performAction() override;
    awString::CString stringName() const override { return sName(); }

    float transparency() const { return m_transparency; }
    float oldTransparency() const { return m_oldTransparency; }
    std::int32_t layerIndex() const { return m_layer; }

private:
    float m_transparency = -1.0f;
    float m_oldTransparency = -1.0f;
    std::int32_t m_layer = 0;
};
