#pragma once
// The identifier record every paint undo record carries: a name and the identifiers that each
// class of the record hierarchy appends for itself ("SidOper", "SidStroke", ...). Names and
// identifiers are short constants; anything past 127 bytes is cut. Not synchronised.

#include "awList.h"

class IdList {
public:
    static constexpr int kFieldBytes = 128; // each identifier and the name, with the NUL

    // Copies name (at most 127 bytes; null counts as empty) and starts with no identifiers.
    explicit IdList(const char* name);
    ~IdList();
    IdList(const IdList&) = delete;
    IdList& operator=(const IdList&) = delete;

    // Appends a copy of id (at most 127 bytes; null counts as empty).
    void SetID(const char* id);

    const char* getName() const { return m_name; }
    int getCount() const { return static_cast<int>(m_ids.size()); }
    // True when one of the identifiers equals id.
    bool hasID(const char* id) const;
    const aw::list<char*>& getIDs() const { return m_ids; }

private:
    aw::list<char*> m_ids; // each entry a kFieldBytes array owned by this record
    char m_name[kFieldBytes];
};
