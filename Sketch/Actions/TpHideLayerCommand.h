#pragma once
// Hide or show a layer, one undo step "HideLayer". Showing a layer while the current layer is
// fully transparent also makes the current layer opaque (whichever layer is shown), so that the
// user sees something appear; undo takes that back.

#include "awUndoCommand.h"

class TpHideLayerCommand : public awUndo::Command {
public:
    TpHideLayerCommand(awUndo::Group* group, bool hide, int layer);
    // False, changing nothing, without an undo manager.
    static bool performCommand(bool hide, int layer);
    bool commandDoIt() override;
    bool commandUndoIt() override;

private:
    void setVisible(bool visible);
    bool m_hide;
    int m_layer;
    bool m_raisedOpacity = false;
};
