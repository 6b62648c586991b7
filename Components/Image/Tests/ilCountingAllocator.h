#pragma once
// Test-only allocation hooks that count what goes through awMemAllocator, to see when an image
// allocates or frees its pixel memory. Installed for the life of one object; the system
// allocator serves every block.

#include "awMemAllocator.h"

#include <cstdlib>
#include <vector>

class ilCountingAllocator {
public:
    struct Event {
        bool isAlloc;
        void* p;
        unsigned long size;
    };

    ilCountingAllocator()
    {
        events().clear();
        awMemAllocator::setMemAllocator(&sAlloc, &sRealloc, &sFree);
    }
    ~ilCountingAllocator() { awMemAllocator::setMemAllocator(nullptr, nullptr, nullptr); }
    ilCountingAllocator(const ilCountingAllocator&) = delete;
    ilCountingAllocator& operator=(const ilCountingAllocator&) = delete;

    static std::vector<Event>& events()
    {
        static std::vector<Event> list;
        return list;
    }
    static int count(bool allocs)
    {
        int n = 0;
        for (const Event& e : events())
            n += e.isAlloc == allocs ? 1 : 0;
        return n;
    }
    static bool freed(const void* p)
    {
        for (const Event& e : events())
            if (!e.isAlloc && e.p == p)
                return true;
        return false;
    }

private:
    static void* sAlloc(unsigned long size)
    {
        void* p = std::malloc(size);
        events().push_back({true, p, size});
        return p;
    }
    static void* sRealloc(void* p, unsigned long size) { return std::realloc(p, size); }
    static bool sFree(void* p, unsigned long size)
    {
        events().push_back({false, p, size});
        std::free(p);
        return true;
    }
};
