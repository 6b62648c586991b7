/*
 * Links the record list to the application by serial number: adding reports the serial through the
 * callback, and undo, redo and dropping look it up again.
 */
#include "PntUndoList.h"

#include "PntUndoOper.h"

bool PntUndoList::AddUndoOperation(aw::Reference<PntUndoOper> record)
{
    if (!record)
        return false;
    // Read before the move below empties the reference.
    const std::uint32_t serial = record->GetSerialNumber();
    PntUndoDatabase::AddUndoOperation(std::move(record));
    // Called after the append, so a callback that looks the serial up finds the record.
    return m_callback ? m_callback(serial) : true;
}

bool PntUndoList::FlushUndoDatabase(std::uint32_t serial, bool archive)
{
    if (m_records.empty())
        return true;
    if (m_records.front()->GetSerialNumber() == serial) {
        // Held here until it is out of the list, so that its destruction never meets the list
        // half changed.
        const aw::Reference<PntUndoOper> oldest = m_records.front();
        // Must come before the pop: a stroke's Archive skips the list's first entry when it seeks
        // its successor. With serials 5, 6, 7, dropping 5 searches from 6; popped first, it would
        // start at 7.
        if (archive)
            oldest->Archive(this);
        m_records.pop_front();
        return true;
    }
    for (auto it = m_records.end(); it != m_records.begin();) {
        --it;
        if ((*it)->GetSerialNumber() == serial) {
            const aw::Reference<PntUndoOper> record = *it;
            m_records.erase(it);
            return true;
        }
    }
    return false;
}

bool PntUndoList::Undo(std::uint32_t serial, bool* redraw)
{
    // This reference keeps the record alive until UndoOper returns, even if the list drops it
    // meanwhile.
    const aw::Reference<PntUndoOper> record = GetUndoOper(serial);
    if (!record)
        return false;
    record->UndoOper(redraw);
    return true;
}

bool PntUndoList::Redo(std::uint32_t serial, bool* redraw)
{
    const aw::Reference<PntUndoOper> record = GetUndoOper(serial);
    if (!record)
        return false;
    record->RedoOper(redraw);
    return true;
}
