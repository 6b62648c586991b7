#pragma once
// Test-only allocation hooks that count what goes through awMemAllocator, to see when an image
// allocates or frees its pixel memory. Installed for the life of one object, over whatever hooks
// were installed before (the paint-core memory manager's, once it has started): every call is
// passed on to those, so blocks they handed out before go back to them, and they are put back
// when the object goes. One object at a time.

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
        Previous& prev = previous();
        awMemAllocator::getMemAllocator(prev.alloc, prev.realloc, prev.free);
        awMemAllocator::setMemAllocator(&sAlloc, &sRealloc, &sFree);
    }
    ~ilCountingAllocator()
    {
        const Previous& prev = previous();
        awMemAllocator::setMemAllocator(prev.alloc, prev.realloc, prev.free);
    }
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
    // The hooks found at construction (null: the system allocator), in the form awMemAllocator
    // uses them.
    struct Previous {
        awMemAllocator::AllocFunction alloc = nullptr;
        awMemAllocator::ReallocFunction realloc = nullptr;
        awMemAllocator::FreeFunction free = nullptr;
    };
    static Previous& previous()
    {
        static Previous hooks;
        return hooks;
    }

    static void* sAlloc(unsigned long size)
    {
        const Previous& prev = previous();
        void* p = prev.alloc ? prev.alloc(size) : std::malloc(size);
        events().push_back({true, p, size});
        return p;
    }
    static void* sRealloc(void* p, unsigned long size)
    {
        const Previous& prev = previous();
        return prev.realloc ? prev.realloc(p, size) : std::realloc(p, size);
    }
    static bool sFree(void* p, unsigned long size)
    {
        events().push_back({false, p, size});
        const Previous& prev = previous();
        if (prev.free && prev.free(p, size))
            return true;
        std::free(p);
        return true;
    }
};
