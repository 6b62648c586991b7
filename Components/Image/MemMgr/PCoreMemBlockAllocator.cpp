/*
 * Serves equal elements from two sources: a last-in, first-out list threaded through freed
 * elements, and the unserved tail of the block starting at m_fresh. popElement and pushElement
 * move elements and keep m_allocated and m_free in step, while alloc, allocNotingZero and free
 * wrap them in the mutex. Freezing, resizing and rebuilding take no lock here, so callers must
 * serialise them.
 */
#include "PCoreMemBlockAllocator.h"

#include "awThreadMutexOp.h"

#include <cassert>
#include <cstdint>

PCoreMemBlockAllocator::PCoreMemBlockAllocator(void* data, unsigned long total, unsigned long element)
    : m_data(static_cast<char*>(data)),
      m_elementSize(element < sizeof(void*) ? sizeof(void*) : element),
      m_totalSize(total),
      m_count(static_cast<int>(total / m_elementSize))
{
    if (m_data) {
        m_fresh = 0;
        m_free = m_count;
    } else {
        // With no block the tail is closed and m_free stays 0, so popElement answers null.
        m_fresh = m_count;
    }
}

PCoreMemBlockAllocator::~PCoreMemBlockAllocator() = default;

void* PCoreMemBlockAllocator::popElement(bool* zero)
{
    void* p = nullptr;
    bool untouched = false;
    if (m_freeHead) {
        p = m_freeHead;
        m_freeHead = *static_cast<void**>(p);
    } else if (m_data && m_fresh < m_count) {
        p = m_data + static_cast<std::size_t>(m_fresh) * m_elementSize;
        // A rebuild rewinds m_fresh but not m_untouched. After 5 elements are served and the list
        // is rebuilt, elements 0 to 4 report false; element 5 reports true and moves m_untouched
        // to 6.
        untouched = m_fresh >= m_untouched;
        ++m_fresh;
        if (untouched)
            m_untouched = m_fresh;
    } else {
        return nullptr;
    }
    if (zero)
        *zero = untouched;
    ++m_allocated;
    --m_free;
    m_touched = true;
    return p;
}

void PCoreMemBlockAllocator::pushElement(void* p)
{
    // An address inside an element would splice garbage into the list.
    assert((static_cast<char*>(p) - m_data) % static_cast<std::ptrdiff_t>(m_elementSize) == 0);
    *static_cast<void**>(p) = m_freeHead;
    m_freeHead = p;
    --m_allocated;
    ++m_free;
}

void* PCoreMemBlockAllocator::alloc()
{
    awThread::MutexOp op(m_mutex, true);
    op.lock();
    return popElement();
}

void* PCoreMemBlockAllocator::allocNotingZero(bool& zero)
{
    awThread::MutexOp op(m_mutex, true);
    op.lock();
    return popElement(&zero);
}

bool PCoreMemBlockAllocator::free(void* p)
{
    awThread::MutexOp op(m_mutex, true);
    op.lock();
    if (!isInside(p))
        return false;
    pushElement(p);
    return true;
}

void PCoreMemBlockAllocator::freeEverything()
{
    m_freeHead = nullptr;
    // Closes the tail as well as the list; otherwise popElement would still serve from the block.
    m_fresh = m_count;
    m_allocated = 0;
    m_free = 0;
}

bool PCoreMemBlockAllocator::isInside(void const* p) const
{
    if (!p || !m_data)
        return false;
    // Unsigned distance: also right for a block that ends at the top of the address space.
    std::uintptr_t const offset =
        reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(m_data);
    return reinterpret_cast<std::uintptr_t>(p) >= reinterpret_cast<std::uintptr_t>(m_data) &&
           offset < m_totalSize;
}

void PCoreMemBlockAllocator::initFreeElements()
{
    if (!m_data)
        return;
    m_freeHead = nullptr;
    m_fresh = 0;
    m_free = m_count;
}

void PCoreMemBlockAllocator::setFrozen(bool b)
{
    m_frozen = b;
    m_frozenAlloc = b;
    if (b) {
        m_touched = true;
        // After unfreezing, no element is reported as zero until forgetContents() resets this
        // mark.
        m_untouched = m_count; // the whole block is handed out as one piece
        freeEverything();
    } else {
        m_count = static_cast<int>(m_totalSize / m_elementSize);
        // Cleared here because initFreeElements() leaves the handed-out count alone.
        m_allocated = 0;
        initFreeElements();
    }
}

void PCoreMemBlockAllocator::setTotalSize(unsigned long total)
{
    if (total == m_totalSize)
        return;
    if (m_elementSize < sizeof(void*))
        m_elementSize = sizeof(void*);
    m_totalSize = total;
    // Division rounds down, so a remainder smaller than one element is never served.
    m_count = static_cast<int>(total / m_elementSize);
}
