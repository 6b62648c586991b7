/*
 * Holds the two warp states by reference and passes itself to the warp tool, which picks the one
 * it needs for undo or redo.
 */
#include "TpWarpCommand.h"

#include "TpCommandSupport.h"
#include "TpToolLink.h"

#include <utility>

TpWarpCommand::TpWarpCommand(awUndo::Group* group, const char* name, aw::Reference<TpWarpCommandState> before,
                             aw::Reference<TpWarpCommandState> after)
    : awUndo::Command(group, name), m_before(std::move(before)), m_after(std::move(after))
{
    TpCommandSupport::markDocumentDirty();
}

// Succeeds without a tool as well; the document is marked changed either way.
bool TpWarpCommand::commandDoIt()
{
    if (auto* tool = TpToolLink::sTool<TpWarpRole>(eToolWarp))
        tool->onRedo(*this);
    TpCommandSupport::markDocumentDirty();
    return true;
}

bool TpWarpCommand::commandUndoIt()
{
    if (auto* tool = TpToolLink::sTool<TpWarpRole>(eToolWarp))
        tool->onUndo(*this);
    TpCommandSupport::markDocumentDirty();
    return true;
}
