/*
 * Builds a text edit command in its own undo group and carries it out at once, returning that
 * command's result.
 */
#include "TpTransformTextCommand.h"

#include "TpCommandSupport.h"
#include "awBusyCursor.h"

bool TpTransformTextCommand::performCommand(LayerTextObj* oldText, LayerTextObj* newText)
{
    awBusyCursor busy;
    awUndo::Group* group = TpCommandSupport::newGroup("TransformTextCommand");
    // Checked before the document is marked or a command is made.
    if (group == nullptr)
        return false;
    TpCommandSupport::markDocumentDirty();
    auto* command = new TpTransformTextCommand(group, oldText, newText);
    return command->commandDoIt();
}
