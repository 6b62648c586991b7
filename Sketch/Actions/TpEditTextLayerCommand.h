#pragma once
// A text layer's text edited, one undo step "EditTextLayerCommand": the text editor gets the text
// object, the layer is placed for it through the layer transform tool (its box, scales and angle
// about its pivot: the texts before and after an edit differ in size) and its text is rendered
// again. Also the base of the text transform.

#include "LayerTextObj.h"
#include "awReference.h"
#include "awUndoCommand.h"

class TpEditTextLayerCommand : public awUndo::Command {
public:
    TpEditTextLayerCommand(awUndo::Group* group, LayerTextObj* oldText, LayerTextObj* newText);
    // False, changing nothing, without an undo manager.
    static bool performCommand(LayerTextObj* oldText, LayerTextObj* newText);
    bool commandDoIt() override;
    bool commandUndoIt() override;

protected:
    void apply(LayerTextObj* text);

private:
    aw::Reference<LayerTextObj> m_old;
    aw::Reference<LayerTextObj> m_new;
};
