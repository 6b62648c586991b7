#include "PCoreChunkBlockAllocator.h"

#include "PCoreMemMgr.h"
#include "awThreadMutex.h"
#include "awThreadMutexOp.h"

#include <algorithm>
#include <cstdlib>
#include <new>

PCoreChunkBlockAllocator::PCoreChunkBlockAllocator(unsigned long element, int perChunk)
    : m_elementSize((std::max<unsigned long>(element, sizeof(void*)) + 15) / 16 * 16),
      m_chunkSize(static_cast<unsigned long>(perChunk) * m_elementSize + sizeof(ChunkHeader)),
      m_perChunk(perChunk)
{
    // Pools are static objects whose records may be freed by other static destructors, so the
    // mutex is never destroyed; it comes from malloc so that making it never needs the manager.
    void* memory = std::malloc(sizeof(awThread::Mutex));
    if (!memory)
        throw std::bad_alloc();
    m_mutex = new (memory) awThread::Mutex(true);
}

PCoreChunkBlockAllocator::~PCoreChunkBlockAllocator() = default;

void* PCoreChunkBlockAllocator::alloc()
{
    awThread::MutexOp op(*m_mutex, true);
    op.lock();
    if (m_freeHead) {
        void* p = m_freeHead;
        m_freeHead = *static_cast<void**>(p);
        ++m_allocated;
        --m_free;
        return p;
    }
    if (!m_chunks || m_chunks->used >= m_perChunk) {
        void* memory = std::malloc(m_chunkSize);
        if (!memory) {
            // The manager's lock comes before this pool's (the page cache takes records from
            // pools while it pages out under the manager's lock), so this one is let go meanwhile.
            op.unlock();
            memory = PCoreMemMgr::alloc(m_chunkSize);
            op.lock();
            if (!memory)
                return nullptr;
            // Another thread may have opened a chunk meanwhile; the rest of it is left unused.
        }
        auto* chunk = new (memory) ChunkHeader{0, m_chunks};
        m_chunks = chunk;
        m_totalSize += m_chunkSize;
    }
    char* const records = reinterpret_cast<char*>(m_chunks + 1);
    void* p = records + static_cast<std::size_t>(m_chunks->used) * m_elementSize;
    ++m_chunks->used;
    ++m_allocated;
    return p;
}

bool PCoreChunkBlockAllocator::free(void* p)
{
    awThread::MutexOp op(*m_mutex, true);
    op.lock();
    *static_cast<void**>(p) = m_freeHead;
    m_freeHead = p;
    --m_allocated;
    ++m_free;
    return true;
}
