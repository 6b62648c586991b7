#pragma once

#include "awThreadMutex.h"

#include <cstddef>

class PCoreMemMgr;

// Cuts one block of memory into equal elements and hands them out one at a time. The block is
// the caller's: the allocator never frees it. Free elements are kept on an intrusive list whose
// link lives in an element's first word, so no per-element header is stored; elements never
// handed out are served in address order straight from the block, so that an untouched block
// stays untouched (the memory manager reserves its blocks as address space only).
//
// The memory manager owns every block allocator of its tables and serialises calls to them
// with its own lock; alloc() and free() also take this allocator's recursive mutex, always after
// the manager's. The list links (prev/next) belong to the manager, or to the chain of a tiny
// allocator.
class PCoreMemBlockAllocator {
public:
    // Element sizes below a pointer are raised to a pointer (the free-list link). With data,
    // every element is free; without, the allocator serves nothing until it gets a block.
    PCoreMemBlockAllocator(void* data, unsigned long total, unsigned long element);
    virtual ~PCoreMemBlockAllocator();

    PCoreMemBlockAllocator(PCoreMemBlockAllocator const&) = delete;
    PCoreMemBlockAllocator& operator=(PCoreMemBlockAllocator const&) = delete;

    // One element, or null when none is free.
    virtual void* alloc();
    // alloc(), noting whether the element was never touched since the block was reserved or its
    // memory given back to the system (zero: every byte 0, the system's fresh memory).
    void* allocNotingZero(bool& zero);
    // Takes p back when it lies in this block (true); false lets the caller try another owner.
    virtual bool free(void* p);
    // Forgets every element: nothing is handed out and nothing is free.
    virtual void freeEverything();
    // data <= p < data + total; never true without a block.
    virtual bool isInside(void const* p) const;

    // Makes every element free again, in address order; the handed-out count is left alone.
    void initFreeElements();
    // True: the whole block is handed out as one piece (no element free or out, emptying mark set
    // too). False: every element is free again, whatever was handed out before.
    void setFrozen(bool b);
    // Marks a block being emptied by page-out: no element may be served from it meanwhile.
    void setFrozenAlloc(bool b) { m_frozenAlloc = b; }
    void setFixed(bool b) { m_fixed = b; }
    // Changes the block's length in bytes; the free list is not rebuilt.
    void setTotalSize(unsigned long total);

    bool frozen() const { return m_frozen; }
    bool frozenAlloc() const { return m_frozenAlloc; }
    bool isFixed() const { return m_fixed; }
    void* dataPtr() const { return m_data; }
    unsigned long totalSize() const { return m_totalSize; }
    unsigned long elementSize() const { return m_elementSize; }
    int elementCount() const { return m_count; }
    int numAllocated() const { return m_allocated; }
    int numFreed() const { return m_free; }
    bool isFull() const { return m_count == m_allocated; }
    // True once an element or the whole block was handed out since the block was last given
    // back to the system (see PCoreMemMgr::releaseFreeBlocks): the block may hold memory.
    bool touched() const { return m_touched; }
    // After the block's memory went back to the system (its contents, the free list links
    // included, are gone): every element is free and untouched again.
    void forgetContents()
    {
        initFreeElements();
        m_touched = false;
        m_untouched = 0;
    }

protected:
    // Base alloc/free without the ownership test, for subclasses that hold the mutex already.
    void* popElement(bool* zero = nullptr);
    void pushElement(void* p);
    void setData(void* data) { m_data = static_cast<char*>(data); }

    char* m_data = nullptr;
    void* m_freeHead = nullptr;
    unsigned long m_elementSize = 0;
    unsigned long m_totalSize = 0;
    int m_count = 0;
    int m_allocated = 0;
    // Elements that can be served: those on the free list plus the never-served tail.
    int m_free = 0;
    // Index of the first element never served since the list was last rebuilt; elements from
    // here to the end are free without being linked.
    int m_fresh = 0;
    // Index of the first element whose memory nothing has written since the block was reserved
    // (or its memory given back): elements from here on still read as zero. Unlike m_fresh it
    // never moves back when the list is rebuilt.
    int m_untouched = 0;
    bool m_frozen = false;
    bool m_frozenAlloc = false;
    bool m_touched = false;
    bool m_fixed = false;
    mutable awThread::Mutex m_mutex;
    PCoreMemBlockAllocator* m_prev = nullptr;
    PCoreMemBlockAllocator* m_next = nullptr;

private:
    friend class PCoreMemMgr;
    // Which of the manager's lists holds this allocator (PCoreMemMgr's list numbers; 0 = none).
    int m_list = 0;
};
