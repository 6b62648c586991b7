/*
 * Ties the paint engine's undo records to the undo history: each command holds the serial of one
 * record and has the engine's list undo or redo it. addUndoOperCallback wraps a new serial in a
 * command, placed in the group set beforehand or, when none is set, in a new one. Whoever sets a
 * group has to set null again afterwards.
 */
#include "TpPaintCoreCommand.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "TpCommandSupport.h"
#include "TpPanelLink.h"
#include "awUndoGroup.h"

#include <atomic>

namespace {
// Written by the main thread only, read by whichever thread makes a record (see the header).
std::atomic<awUndo::Group*> s_receivingGroup{nullptr};
} // namespace

TpPaintCoreCommand::TpPaintCoreCommand(awUndo::Group* group, std::uint32_t serial)
    : awUndo::Command(group, nullptr), m_serial(serial)
{
}

TpPaintCoreCommand::~TpPaintCoreCommand()
{
    // The record lives in the engine's list, so it is flushed along with its command; serial 0
    // stands for no record.
    if (m_serial != 0)
        if (PntUndoList* list = PaintUndoList())
            (void)list->FlushUndoDatabase(m_serial, true);
}

bool TpPaintCoreCommand::run(bool redo)
{
    if (m_serial == 0)
        return false;
    PntUndoList* list = PaintUndoList();
    if (list == nullptr)
        return false;
    PaintCore.ClearBrushPreview();
    bool refresh = false;
    const bool known = redo ? list->Redo(m_serial, &refresh) : list->Undo(m_serial, &refresh);
    // A serial the list does not accept ends here, before the document is marked edited.
    if (!known)
        return false;
    TpCommandSupport::markDocumentDirty();
    if (refresh)
        setRefreshScreen(true);
    return true;
}

bool TpPaintCoreCommand::commandDoIt() { return run(true); }

bool TpPaintCoreCommand::commandUndoIt() { return run(false); }

std::int64_t TpPaintCoreCommand::getNumBytesUsed() const
{
    std::int64_t bytes = kOwnBytes;
    if (m_serial != 0)
        if (PntUndoDatabase* db = PntUndoDB())
            bytes += static_cast<std::int64_t>(db->GetBytesUsed(m_serial));
    return bytes;
}

void TpPaintCoreCommand::setUndoGroup(awUndo::Group* g)
{
    s_receivingGroup.store(g);
    // Panel updates stay blocked as long as a group is set, and null lifts the block;
    // setUndoGroupNoUpdate leaves the block as it is.
    TpPanelLink::sSetUpdatesBlocked(g != nullptr, true);
}

void TpPaintCoreCommand::setUndoGroupNoUpdate(awUndo::Group* g) { s_receivingGroup.store(g); }

awUndo::Group* TpPaintCoreCommand::undoGroup() { return s_receivingGroup.load(); }

bool TpPaintCoreCommand::addUndoOperCallback(unsigned int serial)
{
    awUndo::Group* group = s_receivingGroup.load();
    if (group == nullptr) {
        group = TpCommandSupport::newGroup("GenericPaintCore");
        if (group == nullptr)
            return false;
    }
    new TpPaintCoreCommand(group, serial); // the group owns it
    TpCommandSupport::markDocumentDirty();
    return true;
}
