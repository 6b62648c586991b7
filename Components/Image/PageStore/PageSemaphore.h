#pragma once
// The lock hooks of a page record and of the page cache. They take nothing: the page store is
// guarded by one lock of its own (SmartImageCache::Lock) and pins (PageData::m_pins). The calls
// mark the places of the original per-page locking, are made only while
// SmartImageFlags::SP_Multi_Threaded is set, and the counts stay 0.

#include <cstdint>

struct PageSemaphore {
    std::int32_t m_owner = -1;       // -1: free
    std::int16_t m_readCount = 0;
    std::int16_t m_writeCount = 0;
    std::int32_t m_word = 0;
    std::uint8_t m_byte = 0;

    // owner: who locks (-1 for anyone); place: a code naming the calling place, for debugging.
    void ReadLock(int owner, int place) noexcept { (void)owner, (void)place; }
    void WriteLock(int owner, int place) noexcept { (void)owner, (void)place; }
    void UnLock() noexcept {}
    void UnReadLock() noexcept {}
};
