#include "PntUndoDatabase.h"

#include "PntUndoList.h"
#include "PntUndoOper.h"

namespace {

// The process's paint undo database; reachable for the whole process.
PntUndoDatabase* installedDatabase = nullptr;

} // namespace

PntUndoDatabase::~PntUndoDatabase() = default;

bool PntUndoDatabase::AddUndoOperation(aw::Reference<PntUndoOper> record)
{
    m_records.push_back(std::move(record));
    return true;
}

bool PntUndoDatabase::FlushUndoDatabase()
{
    // Nothing is archived: a fold keeps the records after the folded one whole, and none stays.
    Records dropped;
    dropped.swap(m_records);
    dropped.clear();
    return true;
}

aw::Reference<PntUndoOper> PntUndoDatabase::GetUndoOper(std::uint32_t serial)
{
    for (const auto& record : m_records)
        if (record->GetSerialNumber() == serial)
            return record;
    return nullptr;
}

std::size_t PntUndoDatabase::GetBytesUsed(std::uint32_t serial)
{
    const aw::Reference<PntUndoOper> record = GetUndoOper(serial);
    return record ? record->GetBytesUsed() : 0;
}

void SetPntUndoDatabase(PntUndoDatabase* database) { installedDatabase = database; }

PntUndoDatabase* PntUndoDB() { return installedDatabase; }

PntUndoList* PaintUndoList() { return dynamic_cast<PntUndoList*>(installedDatabase); }

bool SetupPntUndoList(bool (*callback)(unsigned int serial))
{
    if (installedDatabase)
        return false;
    installedDatabase = new PntUndoList(callback);
    return true;
}
