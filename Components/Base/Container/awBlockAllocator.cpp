/*
 * Hands out equal-sized blocks, taking the most recently freed one first and otherwise cutting the
 * next unused one from the newest chunk. A new chunk is allocated only when the free list is empty
 * and the newest chunk is used up, so older chunks are always fully cut. Freed blocks hold the
 * free-list links themselves, and a chunk's used count never goes down.
 */
#include "awBlockAllocator.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace aw {

// A chunk starts with this header; its blocks follow at the header size rounded up to the
// block alignment.
struct BlockAllocator::Chunk {
    std::int32_t used; // blocks of this chunk handed out at least once
    Chunk* next;
};

namespace {

// Expects a positive alignment; 20 with alignment 8 gives 27 / 8 * 8 = 24.
int roundUpTo(int n, int alignment)
{
    return (n + alignment - 1) / alignment * alignment;
}

} // namespace

BlockAllocator::BlockAllocator(int blockSize, int blocksPerChunk, int alignment)
{
    if (alignment < 1 || (alignment & (alignment - 1)) != 0)
        alignment = alignof(std::max_align_t);
    // Chunks come from malloc, whose alignment bounds what the blocks can be given.
    if (alignment > static_cast<int>(alignof(std::max_align_t)))
        alignment = alignof(std::max_align_t);
    if (blockSize < static_cast<int>(sizeof(FreeBlock)))
        blockSize = sizeof(FreeBlock);
    if (alignment < static_cast<int>(alignof(FreeBlock)))
        alignment = alignof(FreeBlock);
    // Alignment must be settled before this point, because block size, header size and chunk size
    // all derive from it.
    m_blockSize = roundUpTo(blockSize, alignment);
    m_blocksPerChunk = blocksPerChunk < 1 ? 1 : blocksPerChunk;
    m_headerSize = roundUpTo(static_cast<int>(sizeof(Chunk)), alignment);
    m_chunkSize = static_cast<std::size_t>(m_blocksPerChunk) * static_cast<std::size_t>(m_blockSize) + m_headerSize;
}

BlockAllocator::~BlockAllocator()
{
    Chunk* c = m_chunks;
    while (c) {
        // The link has to be read before its chunk is released. No destructors run for objects
        // still in the blocks.
        Chunk* next = c->next;
        std::free(c);
        c = next;
    }
}

void* BlockAllocator::alloc()
{
    if (m_freeList) {
        FreeBlock* b = m_freeList;
        m_freeList = b->next;
        --m_numFree;
        ++m_numAllocated;
        return b;
    }
    if (!m_chunks || m_chunks->used == m_blocksPerChunk) {
        Chunk* c = static_cast<Chunk*>(std::malloc(m_chunkSize));
        // Throwing here leaves the pool unchanged, since no link or counter has been touched yet.
        if (!c)
            throw std::bad_alloc();
        c->used = 0;
        c->next = m_chunks;
        m_chunks = c;
    }
    char* block = reinterpret_cast<char*>(m_chunks) + m_headerSize +
                  static_cast<std::size_t>(m_chunks->used) * static_cast<std::size_t>(m_blockSize);
    ++m_chunks->used;
    ++m_numAllocated;
    return block;
}

// The block must come from this pool and be currently handed out. Its first bytes are overwritten
// by the link, so any object in it must be destroyed beforehand.
void BlockAllocator::free(void* block)
{
    if (!block)
        return;
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = m_freeList;
    m_freeList = b;
    ++m_numFree;
    --m_numAllocated;
}

void BlockAllocator::swap(BlockAllocator& other) noexcept
{
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_freeList, other.m_freeList);
    std::swap(m_blockSize, other.m_blockSize);
    std::swap(m_blocksPerChunk, other.m_blocksPerChunk);
    std::swap(m_chunkSize, other.m_chunkSize);
    std::swap(m_numAllocated, other.m_numAllocated);
    std::swap(m_numFree, other.m_numFree);
    std::swap(m_headerSize, other.m_headerSize);
}

int BlockAllocator::numChunks() const
{
    int n = 0;
    for (Chunk* c = m_chunks; c; c = c->next)
        ++n;
    return n;
}

} // namespace aw
