#pragma once
// Joins the paint engine's undo records to the document's undo groups: every record the engine
// adds to its paint undo list is wrapped in one TpPaintCoreCommand in an undo group, so that
// undoing or redoing the group undoes or redoes the record and discarding the group frees it.
//
// A command that edits through the engine names the receiving group right after opening its
// own group and clears it when the engine work is done; a record made while no group receives
// gets a group "GenericPaintCore" of its own (a brush stroke, say).
//
// The receiving group is a plain process-wide setting. The layer work of a canvas scale or
// rotation makes its records on the background worker while the main thread waits without
// touching the undo manager; the main thread sets the group before the job is submitted and
// clears it after the job has ended, so the worker only reads it.

#include "awUndoCommand.h"

#include <cstdint>

namespace awUndo {
class Group;
}

class TpPaintCoreCommand : public awUndo::Command {
public:
    // Adds itself to group (no command name) holding the record with that serial (0: none).
    TpPaintCoreCommand(awUndo::Group* group, std::uint32_t serial);
    // Frees the record in the engine.
    ~TpPaintCoreCommand() override;

    // Redo or undo the record; false when there is none or the engine no longer knows it.
    bool commandDoIt() override;
    bool commandUndoIt() override;
    // This command's 24 bytes plus the record's.
    std::int64_t getNumBytesUsed() const override;

    std::uint32_t serial() const { return m_serial; }

    // Makes g the receiving group (null clears it) and holds the layer panel's updates back while
    // one is set.
    static void setUndoGroup(awUndo::Group* g);
    // The same without the layer panel (the selection and transform tools around their edits).
    static void setUndoGroupNoUpdate(awUndo::Group* g);
    static awUndo::Group* undoGroup();

    // The paint undo list's callback, installed at start-up (SetupPntUndoList): wraps the record
    // in a command in the receiving group, or in a new "GenericPaintCore" group, and marks the
    // document changed. False, making nothing, without an undo manager or when it refuses groups.
    static bool addUndoOperCallback(unsigned int serial);

    static constexpr std::int64_t kOwnBytes = 24;

private:
    bool run(bool redo);

    std::uint32_t m_serial;
};
