/*
 * Sends every allocation, reallocation and free through three static function pointers, each
 * falling back on its own to the C library when null.
 */
#include "awMemAllocator.h"

#include <cstdlib>

awMemAllocator::AllocFunction awMemAllocator::sm_alloc = nullptr;
awMemAllocator::ReallocFunction awMemAllocator::sm_realloc = nullptr;
awMemAllocator::FreeFunction awMemAllocator::sm_free = nullptr;

void* awMemAllocator::alloc(unsigned long size)
{
    if (sm_alloc)
        return sm_alloc(size);
    return std::malloc(size);
}

void* awMemAllocator::realloc(void* p, unsigned long size)
{
    if (sm_realloc)
        return sm_realloc(p, size);
    return std::realloc(p, size);
}

void awMemAllocator::free(void* p, unsigned long size)
{
    if (!p)
        return;
    // A hook that answers true has disposed of the block, so returning here keeps std::free from
    // releasing it a second time.
    if (sm_free && sm_free(p, size))
        return;
    std::free(p);
}

void awMemAllocator::setMemAllocator(AllocFunction a, ReallocFunction r, FreeFunction f)
{
    sm_alloc = a;
    sm_realloc = r;
    sm_free = f;
}

void awMemAllocator::getMemAllocator(AllocFunction& a, ReallocFunction& r, FreeFunction& f)
{
    a = sm_alloc;
    r = sm_realloc;
    f = sm_free;
}
