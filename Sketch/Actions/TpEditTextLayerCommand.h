#pragma once
// A text layer's text edited, one undo step "EditTextLayerCommand": the text editor gets the text
// object and the layer's text is rendered again. Also the base of the text transform, which
// recomputes the text layer's offset through the layer transform tool as well.

#include "LayerTextObj.h"
#include "awReference.h"
#include "awUndoCommand.h"

class TpEditTextLayerCommand : public awUndo::Command {
public:
    TpEditTextLayerCommand(awUndo::Group* group, LayerTextObj* oldText, LayerTextObj* newText, bool transform);
    // False, changing nothing, without an undo manager.
    static bool performCommand(LayerTextObj* oldText, LayerTextObj* newText);
    bool commandDoIt() override;
    bool commandUndoIt() override;

protected:
    void apply(LayerTextObj* text);

private:
    aw::Reference<LayerTextObj> m_old;
    aw::Reference<LayerTextObj> m_new;
    bool m_transform;
};
