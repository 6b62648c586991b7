#pragma once
// A pool of fixed-size blocks cut from malloc'd chunks, for the nodes of the ordered tree
// and the hash table. Blocks go back on a free list and are reused; chunks are released
// only when the pool is destroyed. Not synchronised: one thread at a time.

#include <cstddef>
#include <cstdint>

namespace aw {

class BlockAllocator {
public:
    // blockSize is raised to at least a pointer (a free block holds the free-list link) and
    // rounded up to a multiple of alignment (a power of two), so every block is aligned for
    // alignment; blocksPerChunk below 1 becomes 1.
    BlockAllocator(int blockSize, int blocksPerChunk, int alignment = alignof(std::max_align_t));
    ~BlockAllocator();
    BlockAllocator(BlockAllocator const&) = delete;
    BlockAllocator& operator=(BlockAllocator const&) = delete;

    // A block of blockSize() bytes; throws std::bad_alloc when no chunk can be had.
    void* alloc();
    // Returns a block of this pool to the free list; null is ignored.
    void free(void* block);

    // Exchanges every chunk and counter with other (both keep working on the other's blocks).
    void swap(BlockAllocator& other) noexcept;

    int blockSize() const { return m_blockSize; }
    int blocksPerChunk() const { return m_blocksPerChunk; }
    std::size_t chunkSize() const { return m_chunkSize; }
    int numAllocated() const { return m_numAllocated; }   // blocks handed out and not freed
    int numFree() const { return m_numFree; }             // blocks on the free list
    int numChunks() const;

private:
    struct Chunk;
    struct FreeBlock {
        FreeBlock* next;
    };

    Chunk* m_chunks = nullptr;        // newest first
    FreeBlock* m_freeList = nullptr;
    int m_blockSize;
    int m_blocksPerChunk;
    std::size_t m_chunkSize;          // header (rounded to the alignment) + blocks
    int m_numAllocated = 0;
    int m_numFree = 0;
    int m_headerSize;
};

} // namespace aw
