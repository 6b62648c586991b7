/*
 * Bundles several undo records so that they are undone, redone, measured and archived as one edit.
 * The constructor fixes the member list. Undo walks it forwards and redo backwards, so the record
 * of the latest change belongs first. Comparison takes two steps: GetOper finds a match by id
 * list, and CompareOper then asks that match to compare itself with the other record.
 */
#include "PntUndoCombo.h"

#include <cstring>

namespace {

bool isCombination(const PntUndoOper* record) { return std::strcmp(record->getName(), "SidCombo") == 0; }

} // namespace

PntUndoCombo::PntUndoCombo(PntUndoOper* a, PntUndoOper* b, PntUndoOper* c, PntUndoOper* d, PntUndoOper* e,
                           const char* name)
    : PntUndoOper(name)
{
    SetID("SidCombo");
    for (PntUndoOper* record : {a, b, c, d, e}) {
        if (!record || isCombination(record))
            continue;
        SetID(record->getName());
        m_members.emplace_back(record);
    }
}

PntUndoCombo::~PntUndoCombo() = default;

void PntUndoCombo::UndoOper(bool* redraw)
{
    for (auto& member : m_members)
        member->UndoOper(redraw);
}

void PntUndoCombo::RedoOper(bool* redraw)
{
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        (*it)->RedoOper(redraw);
}

std::size_t PntUndoCombo::GetBytesUsed() { return sizeof(PntUndoCombo) + GetAllocatedBytes(); }

std::size_t PntUndoCombo::GetAllocatedBytes()
{
    std::size_t total = 0;
    for (auto& member : m_members)
        total += member->GetBytesUsed();
    return total;
}

void PntUndoCombo::Archive(PntUndoDatabase* list)
{
    for (auto& member : m_members)
        member->Archive(list);
}

aw::Reference<PntUndoOper> PntUndoCombo::GetOper(aw::Reference<PntUndoOper> other)
{
    if (!other)
        return nullptr;
    for (auto& member : m_members) {
        if (isCombination(member.get()))
            continue;
        // The other record is asked about each member in turn, and the first non-null answer ends
        // the search, so member order decides when several would match.
        if (aw::Reference<PntUndoOper> match = other->CompareOperFromIDList(member))
            return match;
    }
    return nullptr;
}

aw::Reference<PntUndoOper> PntUndoCombo::CompareOper(aw::Reference<PntUndoOper> other)
{
    aw::Reference<PntUndoOper> member = GetOper(other);
    return member ? member->CompareOper(other) : nullptr;
}
