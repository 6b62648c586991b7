#pragma once

#include <cstddef>

namespace awThread {
class Mutex;
}

// A pool of small fixed-size records (page records, swap objects) carved from chunks that are
// never given back: the pool only grows, and its chunks live until the process ends, so records
// stay valid during static destruction. Freed records are reused before a new chunk is opened.
// Every record is aligned for any type (16 bytes). Any thread; alloc() and free() take the
// pool's own recursive mutex.
class PCoreChunkBlockAllocator {
public:
    // Element sizes are rounded up to a multiple of 16 bytes (at least a pointer, the free-list
    // link); a chunk holds perChunk elements after its header.
    PCoreChunkBlockAllocator(unsigned long element, int perChunk);
    // Does nothing: chunks and the mutex outlive the pool object on purpose.
    ~PCoreChunkBlockAllocator();

    PCoreChunkBlockAllocator(PCoreChunkBlockAllocator const&) = delete;
    PCoreChunkBlockAllocator& operator=(PCoreChunkBlockAllocator const&) = delete;

    // One record (a freed one first); null when no new chunk can be had.
    void* alloc();
    // Takes p back unchecked; p must come from this pool's alloc(). Answers true.
    bool free(void* p);

    unsigned long elementSize() const { return m_elementSize; }
    // Bytes of one chunk, header included.
    unsigned long chunkSize() const { return m_chunkSize; }
    // Bytes of all chunks taken so far.
    unsigned long totalSize() const { return m_totalSize; }
    int numAllocated() const { return m_allocated; }
    int numFreed() const { return m_free; }

private:
    // Starts every chunk; sized and aligned so that the records after it are 16-byte aligned.
    struct alignas(16) ChunkHeader {
        int used;
        ChunkHeader* previous;
    };

    void* m_freeHead = nullptr;
    ChunkHeader* m_chunks = nullptr;
    unsigned long m_elementSize;
    unsigned long m_chunkSize;
    unsigned long m_totalSize = 0;
    int m_perChunk;
    int m_allocated = 0;
    int m_free = 0;
    awThread::Mutex* m_mutex;
};
