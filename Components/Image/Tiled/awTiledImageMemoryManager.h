#pragma once
// The allocator of filled-tile buffers of the tiled image: one 64 KB fixed big page of the
// paint-core memory manager per tile, so tiles stay out of the general heap and out of the blocks
// the page cache pages out.
//
// allocate may page paged-image pages out to make room, and page-out runs on the calling thread,
// which must be the one that uses pages: never allocate from a worker thread (the resampler's
// bands get their tiles made on the calling thread before they start).

namespace awTiledImage {

class MemoryManager {
public:
    virtual ~MemoryManager();
    // One big page (65536 bytes) whatever size asks for: an 8-bit tile (16384 bytes) takes a
    // whole page too. Null when no page can be had.
    virtual void* allocate(unsigned long size);
    // Gives back a page from allocate; null is ignored.
    virtual void free(void* p);
};

// The one memory manager, made on first call.
MemoryManager* GetMemoryManager();

} // namespace awTiledImage
