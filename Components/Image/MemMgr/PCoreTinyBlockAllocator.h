#pragma once

#include "PCoreMemBlockAllocator.h"

// A chain of equal-sized blocks cut into equal elements, one size class of the memory manager.
// Each allocator of the chain fetches its block from the memory manager when it first needs one
// (a whole 2 MB block) and gives it back when its last element returns, unless it is the chain's
// header, which keeps its block. Allocators without a block move to the end of the chain, so
// that the allocators serving memory are found first.
//
// Made and owned by the memory manager (the chain's further allocators are never destroyed);
// called under the manager's lock, then this allocator's own.
class PCoreTinyBlockAllocator : public PCoreMemBlockAllocator {
public:
    // An allocator without a block; blockSize is the size asked of the memory manager.
    PCoreTinyBlockAllocator(unsigned long blockSize, unsigned long element);
    // Gives every block of the chain back and destroys the chain's further allocators; elements
    // still handed out become invalid. (The manager's own size classes are never destroyed.)
    ~PCoreTinyBlockAllocator() override;

    // One element from the first allocator of the chain that has one, fetching a block when
    // needed; null when no block can be had.
    void* alloc() override;
    // Takes p back when it lies in any block of the chain from this allocator on.
    bool free(void* p) override;
    bool isInside(void const* p) const override;

    PCoreTinyBlockAllocator* next() const { return static_cast<PCoreTinyBlockAllocator*>(m_next); }
    // The header allocator keeps its block when it empties.
    void setHeader(bool b) { m_header = b; }
    bool header() const { return m_header; }
    // The manager's size class this chain serves (0 to 7), -1 for any other chain; asked for
    // with each block (PCoreMemMgr::allocClassBlock). Applies to blocks fetched from now on.
    void setSizeClass(int sizeClass) { m_sizeClass = sizeClass; }

private:
    // Takes a block from the memory manager; false when none can be had.
    bool fetchBlock();
    // Pushes p on this allocator's own list; gives the block back when it empties.
    void freeOwn(void* p);
    void giveBackBlock();

    unsigned long m_blockSize;
    int m_sizeClass = -1;
    bool m_header = false;
};
