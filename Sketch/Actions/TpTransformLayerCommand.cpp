/*
 * Records one transform step and leaves applying it to the layer transform tool, which receives
 * the whole command on undo and redo and reads the states from it. Building a command, undoing it
 * and redoing it each mark the document changed.
 */
#include "TpTransformLayerCommand.h"

#include "PaintManager.h"
#include "TpCommandSupport.h"
#include "TpToolLink.h"
#include "ilSmartImage.h"

// The layer is the one current at construction, so create the command before the current layer
// changes.
TpTransformLayerCommand::TpTransformLayerCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& before,
                                                 float b1, float b2, const TpXFormMatrix& after, float a1, float a2)
    : awUndo::Command(group, name), m_layer(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot)),
      m_before{before, b1, b2}, m_after{after, a1, a2}, m_committed(false)
{
    TpCommandSupport::markDocumentDirty();
}

// f1 and f2 go with the before state only; the after state shares the matrix but has 0 for both
// values.
TpTransformLayerCommand::TpTransformLayerCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& matrix,
                                                 float f1, float f2, float extra1, float extra2)
    : awUndo::Command(group, name), m_layer(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot)),
      m_before{matrix, f1, f2}, m_after{matrix, 0.0f, 0.0f}, m_committed(true), m_extra1(extra1), m_extra2(extra2)
{
    TpCommandSupport::markDocumentDirty();
}

// Reports success even when there is no tool to apply the step.
bool TpTransformLayerCommand::commandDoIt()
{
    if (auto* tool = TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer))
        tool->onRedo(*this);
    TpCommandSupport::markDocumentDirty();
    return true;
}

bool TpTransformLayerCommand::commandUndoIt()
{
    if (auto* tool = TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer))
        tool->onUndo(*this);
    TpCommandSupport::markDocumentDirty();
    return true;
}

void TpTransformLayerCommand::setLayerSnapshot(ilSmartImage* image, float x, float y)
{
    m_snapshot = aw::Reference<ilSmartImage>(image);
    m_snapshotX = x;
    m_snapshotY = y;
}

// All three outputs are overwritten even when false is returned: with no snapshot set, image
// becomes null and x and y become 0.
bool TpTransformLayerCommand::getLayerSnapshot(aw::Reference<ilSmartImage>& image, float& x, float& y) const
{
    image = m_snapshot;
    x = m_snapshotX;
    y = m_snapshotY;
    return static_cast<bool>(m_snapshot);
}
