#pragma once
// The process-wide dab cache of the plain and separate-source stamp implementations: rendered
// dab images keyed by everything that shapes a dab (ILStampImgKey, source left out), so that a
// stroke of many equal dabs renders each shape once. Entries form a recency ring (the most
// recently used at the head) and are evicted least recently used first once the accounted
// memory exceeds the limit. The sub-pixel centre offset takes part in neither the hash nor the
// comparison: every dab of one shape shares one entry.
//
// Main thread only: the cache is plain process-wide data.

#include "ComplexTable.h"
#include "ILStampImgKey.h"

#include <cstdint>

class ILStampImg;
class Stamp;

// One rendered dab shape: a private copy of the stamp (one reference held) and the dab image
// drawn from it, linked into the cache's ring (toward less recently used: next).
class StampImplInst {
public:
    // Each entry counts as its dab image's memory plus this.
    static constexpr std::int32_t kOverheadBytes = 196;

    // The key made from (stamp, dx, dy, source left out); the dab image takes the key's matrix
    // and the sub-pixel offset (dx, dy). Both links point to the instance itself.
    StampImplInst(const Stamp* stamp, float dx, float dy);
    StampImplInst(const Stamp* stamp, float dx, float dy, const ILStampImgKey& key);
    ~StampImplInst();
    StampImplInst(const StampImplInst&) = delete;
    StampImplInst& operator=(const StampImplInst&) = delete;

    Stamp* stamp() const { return m_stamp; }
    ILStampImg* image() const { return m_image; }
    const ILStampImgKey& key() const { return m_key; }

private:
    friend class StampImplCache;
    void build(const Stamp* stamp, float dx, float dy);

    StampImplInst* m_next = this;
    StampImplInst* m_prev = this;
    Stamp* m_stamp = nullptr;
    ILStampImg* m_image = nullptr;
    ILStampImgKey m_key;
    std::int32_t m_accounted = 0; // what the cache added to its bytes for this entry
};

class StampImplCache {
public:
    static constexpr std::int32_t kDefaultLimit = 8388608;
    static constexpr int kBuckets = 8192;

    StampImplCache();
    ~StampImplCache();
    StampImplCache(const StampImplCache&) = delete;
    StampImplCache& operator=(const StampImplCache&) = delete;

    // The entry for stamp at sub-pixel offset (dx, dy), made on a miss; it becomes the most
    // recent. A hit whose stamp copy holds another source than stamp's is given stamp's source.
    StampImplInst* get_instance(const Stamp* stamp, float dx, float dy);
    // Destroys every entry and starts a new empty table.
    void invalidate();
    // Evicts least recently used entries while the accounted bytes exceed the limit.
    void trim_cache_();

    int count() const { return m_count; }
    std::int32_t bytes() const { return m_bytes; }
    std::int32_t limit() const { return m_limit; }
    // For tests and memory pressure: a new limit takes effect at the next miss.
    void setLimit(std::int32_t limit) { m_limit = limit; }
    StampImplInst* mostRecent() const { return m_head; }
    // Counts once for every get_instance and every entry destroyed: an entry that get_instance
    // returned while the count stood at n is still the most recent, with the same stamp source,
    // as long as the count still stands at n.
    std::uint64_t changes() const { return m_changes; }
    // A hit on the most recent entry, found by its caller without a look-up (see changes()).
    void countHitOnMostRecent() { ++m_hits; }
    // Hits and misses since the process started (or resetCounters).
    std::int64_t hits() const { return m_hits; }
    std::int64_t misses() const { return m_misses; }
    void resetCounters() { m_hits = m_misses = 0; }

private:
    void unlink(StampImplInst* inst);
    void pushFront(StampImplInst* inst);
    // Unlinks and destroys one entry (its node is already gone), updating count and bytes.
    void destroy(StampImplInst* inst);

    StampImplInst* m_head = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_bytes = 0;
    std::int32_t m_limit = kDefaultLimit;
    ComplexTable<ILStampImgKey, StampImplInst*>* m_table;
    std::int64_t m_hits = 0, m_misses = 0;
    std::uint64_t m_changes = 0;
};
