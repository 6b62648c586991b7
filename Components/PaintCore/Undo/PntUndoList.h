#pragma once
// The paint undo list: the database that tells the application of every record it receives,
// through the paint-undo callback, and that undoes, redoes and drops records by serial number
// for the application's undo commands. Only a record leaving the old end of the history (the
// oldest) is archived when it is dropped.

#include "PntUndoDatabase.h"
#include "PntUndoOper.h"  // the list's records are destroyed wherever a list is

class PntUndoList : public PntUndoDatabase {
public:
    using Callback = bool (*)(unsigned int serial);

    explicit PntUndoList(Callback callback) : m_callback(callback) {}

    // A null record: false. Otherwise appended; then the callback's answer (true without one).
    // The record stays in the list whatever the callback answers.
    bool AddUndoOperation(aw::Reference<PntUndoOper> record) override;
    bool FlushUndoDatabase() override { return PntUndoDatabase::FlushUndoDatabase(); }
    // Drops one record: the oldest, archived first when archive is set; any other without
    // archiving (searched from the newest). True when the list was empty or the record was
    // found, false when no record has the number.
    virtual bool FlushUndoDatabase(std::uint32_t serial, bool archive);
    // False when no record has the number; else the record's UndoOper (RedoOper) with redraw,
    // and true.
    bool Undo(std::uint32_t serial, bool* redraw);
    bool Redo(std::uint32_t serial, bool* redraw);

    Callback GetCallback() const { return m_callback; }

private:
    Callback m_callback = nullptr;
};
