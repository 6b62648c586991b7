#include "awTiledImageMemoryManager.h"

#include "PCoreMemMgr.h"

namespace awTiledImage {

MemoryManager::~MemoryManager() = default;

void* MemoryManager::allocate(unsigned long)
{
    // Page-out allowed (a full memory pages layers out rather than failing a transform), and a
    // fixed page: tiles are not in the page cache and cannot be paged out themselves.
    return PCoreMemMgr::allocBigPage(true, true);
}

void MemoryManager::free(void* p)
{
    if (p)
        PCoreMemMgr::freeBigPage(p, true);
}

MemoryManager* GetMemoryManager()
{
    static MemoryManager manager;
    return &manager;
}

} // namespace awTiledImage
