/*
 * Finds the current document or the undo manager afresh on each call and keeps no state between
 * calls.
 */
#include "TpCommandSupport.h"

#include "TpDocumentManager.h"
#include "TpSketchDocument.h"
#include "awUndoManager.h"

namespace TpCommandSupport {

void markDocumentDirty()
{
    if (TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument())
        document->setDirty(true);
}

void markDocumentDirtyWithoutUndo()
{
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    if (document == nullptr)
        return;
    // Undoing the groups before it would not take this change back.
    if (awUndo::Manager* manager = document->undoManager())
        manager->loseCleanPoint();
    // Reached even when the document has no undo manager.
    document->setDirty(true);
}

awUndo::Group* newGroup(const char* name)
{
    // This is the installed manager, not one asked of the current document as above.
    awUndo::Manager* manager = awUndo::getInstalledManager();
    return manager != nullptr ? manager->newGroup(name, false) : nullptr;
}

} // namespace TpCommandSupport
