#pragma once
// Process-wide allocation hooks. The paint-core memory manager installs its allocator here
// at start-up; image buffers and other large allocations go through these calls. All hooks
// are null until installed, which means the system allocator. Install once, before other
// threads exist: the hooks themselves are not synchronised.

#include <cstddef>
#include <cstdint>

class awMemAllocator {
public:
    typedef void* (*AllocFunction)(unsigned long size);
    typedef void* (*ReallocFunction)(void* p, unsigned long size);
    // Answers true when it took the block; false hands it back to the system free.
    typedef bool (*FreeFunction)(void* p, unsigned long size);

    // The hook's block, or malloc's when no hook is installed; null when out of memory.
    static void* alloc(unsigned long size);
    static void* realloc(void* p, unsigned long size);
    // Offers p to the hook; calls the system free when there is no hook or it declines.
    // size is the size p was allocated with (a hint for the hook). Null does nothing.
    static void free(void* p, unsigned long size);

    // Replaces all three hooks at once; null restores the system allocator for that call.
    static void setMemAllocator(AllocFunction a, ReallocFunction r, FreeFunction f);
    // The three hooks installed now (null where none is). Code that installs hooks for a while
    // keeps these and puts them back afterwards: blocks a hook handed out must go back to it.
    static void getMemAllocator(AllocFunction& a, ReallocFunction& r, FreeFunction& f);

private:
    static AllocFunction sm_alloc;
    static ReallocFunction sm_realloc;
    static FreeFunction sm_free;
};

// count values of T (trivial types only) from awMemAllocator, freed with the block; data() is
// null when the memory could not be had (or count is 0). Sizes are taken in size_t, so a block of
// a large tile's pixels never wraps.
template <class T>
class awMemBlock {
public:
    explicit awMemBlock(std::size_t count)
        : m_bytes(count * sizeof(T)),
          m_data(count && count <= SIZE_MAX / sizeof(T)
                     ? static_cast<T*>(awMemAllocator::alloc(static_cast<unsigned long>(m_bytes)))
                     : nullptr)
    {
    }
    ~awMemBlock() { awMemAllocator::free(m_data, static_cast<unsigned long>(m_bytes)); }
    awMemBlock(const awMemBlock&) = delete;
    awMemBlock& operator=(const awMemBlock&) = delete;
    T* data() const { return m_data; }
    std::size_t size() const { return m_data ? m_bytes / sizeof(T) : 0; }

private:
    std::size_t m_bytes;
    T* m_data;
};
