/*
 * Stores each identifier as its own fixed-size heap copy, filled by one helper that cuts and pads,
 * so the record never depends on the caller's strings.
 */
#include "IdList.h"

#include <cstring>

namespace {

// Copies at most kFieldBytes - 1 bytes of src and terminates.
void idListCopyField(char* dst, const char* src)
{
    std::size_t n = 0;
    if (src) {
        while (n < IdList::kFieldBytes - 1 && src[n])
            ++n;
        std::memcpy(dst, src, n);
    }
    // n is at most 127, so at least one zero is written as the terminator.
    std::memset(dst + n, 0, IdList::kFieldBytes - n);
}

} // namespace

IdList::IdList(const char* name) { idListCopyField(m_name, name); }

IdList::~IdList()
{
    for (char* id : m_ids)
        delete[] id;
    m_ids.clear();
}

void IdList::SetID(const char* id)
{
    char* copy = new char[kFieldBytes];
    idListCopyField(copy, id);
    // If push_back throws, nothing else owns the copy yet.
    try {
        m_ids.push_back(copy);
    } catch (...) {
        delete[] copy;
        throw;
    }
}

bool IdList::hasID(const char* id) const
{
    if (!id)
        return false;
    for (const char* entry : m_ids)
        if (std::strcmp(entry, id) == 0)
            return true;
    return false;
}
