#pragma once
// A record combining up to five records into one edit: undo runs the members from the first to
// the last, redo from the last to the first. Combinations do not nest: a combination given
// another leaves it out. Each member's name is appended to the id list.

#include "PntUndoOper.h"

#include <vector>

class PntUndoCombo : public PntUndoOper {
public:
    // Nulls and combinations are left out; the others are kept in argument order.
    PntUndoCombo(PntUndoOper* a, PntUndoOper* b, PntUndoOper* c, PntUndoOper* d, PntUndoOper* e, const char* name);
    ~PntUndoCombo() override;

    void UndoOper(bool* redraw) override;
    void RedoOper(bool* redraw) override;
    std::size_t GetBytesUsed() override;
    std::size_t GetAllocatedBytes() override;
    void Archive(PntUndoDatabase* list) override;
    aw::Reference<PntUndoOper> CompareOper(aw::Reference<PntUndoOper> other) override;

    // The first member (combinations skipped) that other matches by id list, else null.
    aw::Reference<PntUndoOper> GetOper(aw::Reference<PntUndoOper> other);
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    PntUndoOper* GetMember(int i) const { return m_members[static_cast<std::size_t>(i)].get(); }

private:
    std::vector<aw::Reference<PntUndoOper>> m_members;
};
