/*
 * Serves fixed-size elements from a chain of allocators, each holding at most one block taken from
 * PCoreMemMgr. An allocation walks the chain from the head until an allocator yields an element,
 * fetching a block or adding an allocator on the way if need be. A free finds the allocator whose
 * block holds the address and may return an emptied block to the manager. Both hold the head's
 * mutex throughout.
 */
#include "PCoreTinyBlockAllocator.h"

#include "PCoreMemMgr.h"
#include "awThreadMutexOp.h"

#include <cstdlib>
#include <new>

PCoreTinyBlockAllocator::PCoreTinyBlockAllocator(unsigned long blockSize, unsigned long element)
    : PCoreMemBlockAllocator(nullptr, blockSize, element), m_blockSize(blockSize)
{
}

bool PCoreTinyBlockAllocator::fetchBlock()
{
    unsigned long actual = 0;
    void* block = PCoreMemMgr::allocClassBlock(m_blockSize, actual, m_sizeClass);
    if (!block)
        return false;
    setData(block);
    // The manager may hand out a larger block than requested, so the size recorded is the actual
    // one.
    setTotalSize(actual);
    m_allocated = 0;
    initFreeElements();
    return true;
}

void* PCoreTinyBlockAllocator::alloc()
{
    awThread::MutexOp op(m_mutex, true);
    op.lock();
    PCoreTinyBlockAllocator* a = this;
    for (;;) {
        // The walk ends at the first allocator without a block, so those behind it are not tried
        // even if they have room.
        if (!a->m_data)
            return a->fetchBlock() ? a->popElement() : nullptr;
        if (void* p = a->popElement())
            return p;
        if (!a->m_next) {
            // The chain's further allocators live as long as the process; they come from the
            // system allocator so that making one never re-enters the manager's size classes.
            void* memory = std::malloc(sizeof(PCoreTinyBlockAllocator));
            if (!memory)
                return nullptr;
            auto* added = new (memory) PCoreTinyBlockAllocator(m_blockSize, m_elementSize);
            added->m_sizeClass = m_sizeClass;
            added->m_prev = a;
            a->m_next = added;
        }
        a = a->next();
    }
}

PCoreTinyBlockAllocator::~PCoreTinyBlockAllocator()
{
    PCoreMemBlockAllocator* a = m_next;
    // Each link is cut before its allocator is destroyed; otherwise the nested destructor would
    // destroy the rest of the chain a second time.
    m_next = nullptr;
    while (a) {
        auto* const further = static_cast<PCoreTinyBlockAllocator*>(a);
        a = further->m_next;
        further->m_next = nullptr;
        further->~PCoreTinyBlockAllocator();
        std::free(further);
    }
    giveBackBlock();
}

void PCoreTinyBlockAllocator::giveBackBlock()
{
    if (!m_data)
        return;
    // Cleared before the block goes back, so that no size class claims the block's first
    // address while the manager takes the block back.
    void* const block = m_data;
    m_data = nullptr;
    m_freeHead = nullptr;
    m_allocated = 0;
    m_free = 0;
    m_fresh = m_count;
    PCoreMemMgr::freeClassBlock(block);
}

void PCoreTinyBlockAllocator::freeOwn(void* p)
{
    pushElement(p);
    if (m_allocated == 0 && !m_header)
        giveBackBlock();
}

bool PCoreTinyBlockAllocator::free(void* p)
{
    awThread::MutexOp op(m_mutex, true);
    op.lock();
    // The qualified call tests this allocator's block alone; the override covers the whole chain
    // and would push the element onto the wrong allocator.
    if (PCoreMemBlockAllocator::isInside(p)) {
        freeOwn(p);
        return true;
    }
    for (PCoreTinyBlockAllocator* before = this; PCoreTinyBlockAllocator* a = before->next();
         before = a) {
        if (!a->PCoreMemBlockAllocator::isInside(p))
            continue;
        awThread::MutexOp inner(a->m_mutex, true);
        inner.lock();
        a->freeOwn(p);
        // Keeps blockless allocators behind those with blocks, where alloc would otherwise stop
        // early: when B empties, A-B-C becomes A-C-B.
        if (!a->m_data && a->m_next) {
            // Move the blockless allocator to the end of the chain.
            PCoreTinyBlockAllocator* const after = a->next();
            before->m_next = after;
            after->m_prev = before;
            PCoreTinyBlockAllocator* last = after;
            while (last->next())
                last = last->next();
            last->m_next = a;
            a->m_prev = last;
            a->m_next = nullptr;
        }
        return true;
    }
    return false;
}

bool PCoreTinyBlockAllocator::isInside(void const* p) const
{
    for (PCoreTinyBlockAllocator const* a = this; a; a = a->next()) {
        if (a->PCoreMemBlockAllocator::isInside(p))
            return true;
    }
    return false;
}
