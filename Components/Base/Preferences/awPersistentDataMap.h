#pragma once

#include "awMap.h"
#include "awPersistentData.h"

// The entries of one user-data file by key, in IString order. Owns its entries: destroying the
// map deletes every non-null entry once. Not copyable.
class awPersistentDataMap : public aw::map<awString::IString, awPersistentData*> {
public:
    awPersistentDataMap() = default;
    awPersistentDataMap(const awPersistentDataMap&) = delete;
    awPersistentDataMap& operator=(const awPersistentDataMap&) = delete;
    ~awPersistentDataMap();
};
