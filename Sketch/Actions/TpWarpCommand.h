#pragma once
// One step of the warp tool: the warp states before and after, which the tool reads to redo or
// undo it. Without a warp tool the command only marks the document changed.

#include "TpWarpCommandState.h"
#include "awUndoCommand.h"

class TpWarpCommand : public awUndo::Command {
public:
    TpWarpCommand(awUndo::Group* group, const char* name, aw::Reference<TpWarpCommandState> before,
                  aw::Reference<TpWarpCommandState> after);

    bool commandDoIt() override;
    bool commandUndoIt() override;

    TpWarpCommandState* before() const { return m_before.get(); }
    TpWarpCommandState* after() const { return m_after.get(); }
    // The command's group also holds a paint record of the layer's images before and after the
    // warp, which undo and redo put back: the tool then leaves the pixels to it.
    void setLayerRecorded() { m_layerRecorded = true; }
    bool layerRecorded() const { return m_layerRecorded; }

private:
    aw::Reference<TpWarpCommandState> m_before;
    aw::Reference<TpWarpCommandState> m_after;
    bool m_layerRecorded = false;
};
