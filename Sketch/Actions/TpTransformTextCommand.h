#pragma once
// A text layer's text transformed, one undo step "TransformTextCommand": as a text edit.

#include "TpEditTextLayerCommand.h"

class TpTransformTextCommand : public TpEditTextLayerCommand {
public:
    TpTransformTextCommand(awUndo::Group* group, LayerTextObj* oldText, LayerTextObj* newText)
        : TpEditTextLayerCommand(group, oldText, newText)
    {
    }
    // Marks the document changed first. False, changing nothing, without an undo manager.
    static bool performCommand(LayerTextObj* oldText, LayerTextObj* newText);
};
