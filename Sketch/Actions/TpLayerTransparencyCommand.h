#pragma once
// A layer's opacity from an old to a new value, in the caller's group or a new
// "LayerTransparency".

#include "awUndoCommand.h"

class TpLayerTransparencyCommand : public awUndo::Command {
public:
    TpLayerTransparencyCommand(awUndo::Group* group, float newOpacity, float oldOpacity, int layer);
    // False, opening no group, when the opacities are equal or there is no undo manager.
    static bool performCommand(float newOpacity, float oldOpacity, int layer, awUndo::Group* group);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void apply(float opacity);
    float m_new;
    float m_old;
    int m_layer;
};
