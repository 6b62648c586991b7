/*
 * Gives records their identity: a serial from a shared counter, ids gathered as constructors run,
 * and matching that starts from the name.
 */
#include "PntUndoOper.h"

#include <cstring>

std::uint32_t PntUndoOper::sm_nextSerial = 1;

PntUndoOper::PntUndoOper(const char* name) : IdList(name)
{
    SetID("SidOper");
    // The record takes the old value: the first gets 1, the next 2.
    m_serial = sm_nextSerial++;
}

PntUndoOper::~PntUndoOper() = default;

std::size_t PntUndoOper::GetBytesUsed() { return sizeof(PntUndoOper); }

std::size_t PntUndoOper::GetAllocatedBytes() { return 0; }

void PntUndoOper::Archive(PntUndoDatabase*) {}

aw::Reference<PntUndoOper> PntUndoOper::CompareOper(aw::Reference<PntUndoOper>) { return this; }

aw::Reference<PntUndoOper> PntUndoOper::CompareOperFromIDList(aw::Reference<PntUndoOper> other)
{
    if (!other || other->getCount() == 0)
        return nullptr;
    for (const char* id : other->getIDs()) {
        // A record named "SidStroke" skips any other whose ids lack "SidStroke", whatever its
        // target.
        if (std::strcmp(id, getName()) != 0)
            continue;
        if (aw::Reference<PntUndoOper> match = other->CompareOper(this))
            return match;
    }
    return nullptr;
}
