#pragma once
// The paint undo list's base: the engine's paint undo records in the order they were added,
// oldest first, each held with one count. It finds records by serial number (the first from the
// oldest) and drops them; it has no limit of its own. The process-wide database is installed
// once (SetupPntUndoList) and never replaced.

#include "awReference.h"

#include <cstddef>
#include <cstdint>
#include <list>

class PntUndoOper;
class PntUndoList;

class PntUndoDatabase {
public:
    using Records = std::list<aw::Reference<PntUndoOper>>;

    PntUndoDatabase() = default;
    // Releases every record, without archiving.
    virtual ~PntUndoDatabase();
    PntUndoDatabase(const PntUndoDatabase&) = delete;
    PntUndoDatabase& operator=(const PntUndoDatabase&) = delete;

    // Appends the record at the new end; true.
    virtual bool AddUndoOperation(aw::Reference<PntUndoOper> record);
    // Releases every record without archiving any; true.
    virtual bool FlushUndoDatabase();
    // That record's GetBytesUsed(), 0 when the list holds no record with the number.
    virtual std::size_t GetBytesUsed(std::uint32_t serial);
    // The first record from the oldest with that number, or null.
    aw::Reference<PntUndoOper> GetUndoOper(std::uint32_t serial);

    const Records& GetRecords() const { return m_records; }
    int GetCount() const { return static_cast<int>(m_records.size()); }

protected:
    Records m_records;
};

// Installs a database (the pointer is replaced; nothing is freed).
void SetPntUndoDatabase(PntUndoDatabase* database);
// The installed database, or null.
PntUndoDatabase* PntUndoDB();
// The same pointer, as the list the application's commands use (null before set-up).
PntUndoList* PaintUndoList();
// Installs a new PntUndoList with callback: true; false, changing nothing, when a database is
// already installed.
bool SetupPntUndoList(bool (*callback)(unsigned int serial));
