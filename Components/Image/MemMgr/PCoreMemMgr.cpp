#include "PCoreMemMgr.h"

#include "PCoreMemBlockAllocator.h"
#include "PCoreTinyBlockAllocator.h"
#include "awMemAllocator.h"
#include "awThreadMutex.h"
#include "awThreadMutexOp.h"

#include <sys/mman.h>

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr unsigned long kPCoreMB = 1048576;
constexpr unsigned long kPCoreBigPage = 65536;
constexpr unsigned long kPCoreSmallPage = 16384;
constexpr unsigned long kPCoreTinyBlock = 2097152;
// The block map's granule: one 2 MB block.
constexpr unsigned kPCoreGranuleShift = 21;
constexpr std::uintptr_t kPCoreGranule = std::uintptr_t(1) << kPCoreGranuleShift;
// Requests of this size and above leave the size classes.
constexpr unsigned long kPCoreTinyLimit = 262144;
// Requests above the largest block go straight to the system allocator.
constexpr unsigned long kPCoreLargest = 209715200;
constexpr int kPCoreLevelCount = 7;
constexpr int kPCoreSmallestLevel = 6;
constexpr int kPCoreSlotCount = 500;
// Past this many 2 MB blocks, fixed pages prefer a new block of the larger levels.
constexpr int kPCoreFixed2MBLimit = 100;
constexpr int kPCoreTinyClassCount = 8;
constexpr unsigned long kPCoreTinyClasses[kPCoreTinyClassCount] = {32,    128,   512,   1024,
                                                                   4096,  16384, 65536, 262144};

struct PCoreLevel {
    unsigned long blockSize;
    int maxCount;  // slots the level owns in the allocator table
    int createdCount;
};

// An intrusive list of block allocators through their prev/next links.
struct PCoreAllocList {
    PCoreMemBlockAllocator* head;
    PCoreMemBlockAllocator* tail;
    int count;
};

// Every field is constant-initialised: global operator new may run before any dynamic
// initialiser of this file, and nothing here is ever destroyed, so operator delete stays valid
// during static destruction.
struct PCoreMemMgrState {
    std::atomic<bool> s_startup{false};
    std::atomic<bool> s_useSystemNew{true};
    bool initDone = false;
    awThread::Mutex* mutex = nullptr;
    PCoreLevel levels[kPCoreLevelCount] = {
        {209715200, 2, 0}, {104857600, 2, 0}, {52428800, 2, 0}, {26214400, 2, 0},
        {10485760, 5, 0},  {5242880, 10, 0},  {2097152, 1, 0},
    };
    int LeveLStartIndex[kPCoreLevelCount] = {};
    unsigned MEM_TREE_ALLOC_MASK = 0;
    PCoreMemBlockAllocator* s_bigBlockAllocators[kPCoreSlotCount] = {};
    int s_bigAllocatorCount = 0;
    PCoreMemBlockAllocator* s_sortedBlockAllocators[kPCoreSlotCount] = {};
    int s_sortedBigAllocatorCount = 0;
    // Indexed by PCoreMemMgr::AllocatorList; entry 0 (on no list) is unused.
    PCoreAllocList lists[4] = {};
    PCoreMemBlockAllocator* s_lastBigAllocator = nullptr;
    PCoreTinyBlockAllocator* s_smallBlockAllocator = nullptr;
    PCoreTinyBlockAllocator* s_tinyBlockAllocators[kPCoreTinyClassCount] = {};
    unsigned long s_allocatedMem = 0;
    int s_fixedMemLockCount = 0;
    PCoreMemMgr::PageOutHooks hooks{};
    unsigned long reserveLimitMB = 1227;
    std::atomic<unsigned long> systemAllocLimit{0};
};

constinit PCoreMemMgrState g_pcore;

// Page-out permission of the calling thread (see PCoreMemMgr::PageOutHooks): open page-out
// scopes, and whether a hook is running on this thread. Constant-initialised, so the global
// operators may read them at any time.
thread_local int t_pcorePageOutScopes = 0;
thread_local bool t_pcoreInHook = false;

// Opens a page-out scope when asked to; the page requests open one only when page-out is allowed.
class PCoreScopeIf {
public:
    explicit PCoreScopeIf(bool on) : m_on(on)
    {
        if (m_on)
            ++t_pcorePageOutScopes;
    }
    ~PCoreScopeIf()
    {
        if (m_on)
            --t_pcorePageOutScopes;
    }
    PCoreScopeIf(PCoreScopeIf const&) = delete;
    PCoreScopeIf& operator=(PCoreScopeIf const&) = delete;

private:
    bool m_on;
};

// Runs a page-out hook with this thread marked as inside it, so that what the hook allocates
// (swap objects, a page to move a page into) never pages out in turn.
template <class Call>
auto pcoreRunHook(Call call)
{
    bool const outer = t_pcoreInHook;
    t_pcoreInHook = true;
    struct Restore {
        bool value;
        ~Restore() { t_pcoreInHook = value; }
    } const restore{outer};
    return call();
}
alignas(awThread::Mutex) unsigned char g_pcoreMutexStorage[sizeof(awThread::Mutex)];
std::once_flag g_pcoreStartOnce;

// Holds the manager's lock for a scope. Only valid once the mutex exists (after startup began).
class PCoreMemMgrLock {
public:
    PCoreMemMgrLock() : m_op(*g_pcore.mutex, true) { m_op.lock(); }

private:
    awThread::MutexOp m_op;
};

bool pcoreStarted() { return g_pcore.s_startup.load(std::memory_order_acquire); }

// The page cache's lock (PageOutHooks::enter and leave), held around the manager's own lock by
// the operations that page out on the manager's initiative.
std::atomic<void (*)()> g_pcoreEnter{nullptr};
std::atomic<void (*)()> g_pcoreLeave{nullptr};

class PCoreCacheEntry {
public:
    PCoreCacheEntry() : m_leave(g_pcoreLeave.load(std::memory_order_acquire))
    {
        m_enter = g_pcoreEnter.load(std::memory_order_acquire);
        if (m_enter && m_leave)
            m_enter();
    }
    ~PCoreCacheEntry()
    {
        if (m_enter && m_leave)
            m_leave();
    }
    PCoreCacheEntry(PCoreCacheEntry const&) = delete;
    PCoreCacheEntry& operator=(PCoreCacheEntry const&) = delete;

private:
    void (*m_leave)();
    void (*m_enter)() = nullptr;
};

void* pcoreSystemAlloc(unsigned long size)
{
    unsigned long const limit = g_pcore.systemAllocLimit.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit)
        return nullptr;
    return std::malloc(size ? size : 1);
}

// Address space only: MAP_NORESERVE and no touching, so a block costs memory as its pages are
// first written. Aligned to 2 MB (the block map's granule): a 2 MB block then owns its granule
// alone, which lets the size classes recognise their elements without the lock.
void* pcoreReserveBlock(unsigned long size)
{
    void* raw = mmap(nullptr, size + kPCoreGranule, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto const start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t const aligned = (start + kPCoreGranule - 1) & ~(kPCoreGranule - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    std::uintptr_t const end = start + size + kPCoreGranule;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // The system may back the block with 2 MB pages: a layer's pages are served from a block in
    // address order, so one fault then brings the memory of 32 pages instead of a 4 KB piece,
    // and a stroke over a new area of the canvas takes a few faults instead of thousands. (The
    // memory still arrives only where the block is used; at most the 2 MB around the last page
    // served is brought before it is needed.)
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// ---- Block map ----------------------------------------------------------------------------
// What the manager has at each 2 MB granule of the address space, readable without the lock:
// nothing (the system's memory), a size-class block (the class + 1; the block fills the granule,
// being 2 MB and aligned), or some other block of the manager (the locked path decides). Two
// levels: leaves of granule marks made on first use, never freed.
constexpr unsigned kPCoreMapLeafBits = 14;
constexpr unsigned kPCoreMapTopBits = 13; // with the 21 granule bits: 48-bit addresses
constexpr std::uint8_t kPCoreMapNone = 0;
constexpr std::uint8_t kPCoreMapOther = 0xff;

using PCoreMapLeaf = std::atomic<std::uint8_t>;
constinit std::atomic<PCoreMapLeaf*> g_pcoreMap[1u << kPCoreMapTopBits] = {};

std::uint8_t pcoreMapLookup(void const* p)
{
    std::uintptr_t const granule = reinterpret_cast<std::uintptr_t>(p) >> kPCoreGranuleShift;
    if (granule >> (kPCoreMapLeafBits + kPCoreMapTopBits))
        return kPCoreMapNone;
    PCoreMapLeaf* leaf = g_pcoreMap[granule >> kPCoreMapLeafBits].load(std::memory_order_acquire);
    return leaf ? leaf[granule & ((1u << kPCoreMapLeafBits) - 1)].load(std::memory_order_relaxed) : kPCoreMapNone;
}

// Caller holds the manager's lock. Marks every granule that [p, p + size) touches.
void pcoreMapMark(void const* p, unsigned long size, std::uint8_t mark)
{
    std::uintptr_t const first = reinterpret_cast<std::uintptr_t>(p) >> kPCoreGranuleShift;
    std::uintptr_t const last = (reinterpret_cast<std::uintptr_t>(p) + size - 1) >> kPCoreGranuleShift;
    for (std::uintptr_t granule = first; granule <= last; ++granule) {
        if (granule >> (kPCoreMapLeafBits + kPCoreMapTopBits))
            return;
        std::atomic<PCoreMapLeaf*>& slot = g_pcoreMap[granule >> kPCoreMapLeafBits];
        PCoreMapLeaf* leaf = slot.load(std::memory_order_acquire);
        if (!leaf) {
            void* memory = mmap(nullptr, sizeof(PCoreMapLeaf) << kPCoreMapLeafBits, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                return; // unmarked granules take the locked path or the system free: slower, not wrong
            leaf = new (memory) PCoreMapLeaf[1u << kPCoreMapLeafBits]{};
            slot.store(leaf, std::memory_order_release);
        }
        leaf[granule & ((1u << kPCoreMapLeafBits) - 1)].store(mark, std::memory_order_relaxed);
    }
}

// ---- Thread caches ------------------------------------------------------------------------
// Every size class, and the ordinary 64 KB pages, keep a few free elements per thread, so that
// most allocations and frees take no lock: a thread takes elements in batches under the lock and
// gives them back in batches when it holds too many, and all of them when it ends. The batches
// shrink with the element size, so that a thread holds at most about 3 MB (1 MB of it pages).
// A cached element stays handed out as far as its block knows; the counting inspections and the
// page-out paths give the calling thread's cache back first (PCoreMemMgr::flushThreadCache).
constexpr int kPCoreCachedClasses = kPCoreTinyClassCount;
constexpr int kPCoreBatch[kPCoreCachedClasses] = {64, 64, 32, 16, 8, 4, 4, 2};
constexpr int kPCorePageBatch = 8;

struct PCoreThreadBin {
    void* head;
    int count;
};

enum PCoreCacheState { ePCoreCacheUnused = 0, ePCoreCacheActive = 1, ePCoreCacheGone = 2 };

// Trivially constructed and destroyed: the fast path reads it with no initialisation check.
struct PCoreThreadCache {
    PCoreThreadBin bins[kPCoreCachedClasses];
    PCoreThreadBin pages;  // ordinary (not fixed) 64 KB pages
    int state;
};
constinit thread_local PCoreThreadCache t_pcoreCache{};

// ---- Shared batches -----------------------------------------------------------------------
// Between the thread caches and the blocks, for the large classes and the pages: a thread whose
// bin overflows leaves a whole batch here, and a thread whose bin runs empty takes one, each under
// a lock held for a pointer move alone. Without it every overflow and refill of these bins (one
// in two frees of a 100 KB block) went to the blocks under the manager's lock, one element at a
// time, and threads allocating and freeing in bursts queued there. Only when the shelf is full
// or empty do batches go to or come from the blocks. Like the bins, its elements count as handed
// out in their blocks: flushThreadCache empties it too. The small classes' batches are long
// enough that their bins rarely reach the lock.
constexpr int kPCoreShelfFirstClass = 5;
constexpr int kPCoreShelfCount = kPCoreCachedClasses - kPCoreShelfFirstClass + 1;  // the last: pages
constexpr int kPCoreShelfPages = kPCoreShelfCount - 1;
constexpr int kPCoreShelfBatches = 16;

struct PCoreShelf {
    std::atomic<bool> busy{false};
    int count = 0;
    void* batches[kPCoreShelfBatches] = {};  // each a list of one full batch, through the first word
};
// Constant-initialised and trivially destroyed, as the manager's state.
constinit PCoreShelf g_pcoreShelves[kPCoreShelfCount];

class PCoreShelfLock {
public:
    explicit PCoreShelfLock(PCoreShelf& shelf) : m_shelf(shelf)
    {
        while (m_shelf.busy.exchange(true, std::memory_order_acquire)) {
            while (m_shelf.busy.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    ~PCoreShelfLock() { m_shelf.busy.store(false, std::memory_order_release); }
    PCoreShelfLock(PCoreShelfLock const&) = delete;
    PCoreShelfLock& operator=(PCoreShelfLock const&) = delete;

private:
    PCoreShelf& m_shelf;
};

// An element's link word in a bin or on a shelf: the next element, with its lowest bit set when
// the element holding the word is a page that went in reading as zero apart from this word
// (elements are at least 16-byte aligned, so the bit is free). Every walk of a list strips it; a
// walk that rewrites a link drops it, and the page is then simply not known to be zero.
inline void* pcoreTagLink(void* next, bool zero)
{
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(next) | (zero ? 1u : 0u));
}
inline void* pcoreUntagLink(void* link)
{
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(link) & ~std::uintptr_t(1));
}

// Moves batch elements from the head of bin onto the shelf; false (bin untouched) when the shelf
// is full.
bool pcoreShelve(PCoreShelf& shelf, PCoreThreadBin& bin, int batch)
{
    if (bin.count < batch)
        return false;
    {
        PCoreShelfLock const lock(shelf);
        if (shelf.count == kPCoreShelfBatches)
            return false;
    }
    void* const first = bin.head;
    void* last = first;
    for (int k = 1; k < batch; ++k)
        last = pcoreUntagLink(*static_cast<void**>(last));
    bin.head = pcoreUntagLink(*static_cast<void**>(last));
    bin.count -= batch;
    *static_cast<void**>(last) = nullptr;
    PCoreShelfLock const lock(shelf);
    if (shelf.count < kPCoreShelfBatches) {
        shelf.batches[shelf.count++] = first;
        return true;
    }
    // Filled meanwhile: the batch goes back to the bin.
    *static_cast<void**>(last) = bin.head;
    bin.head = first;
    bin.count += batch;
    return false;
}

// Takes a batch from the shelf into bin (which is empty) and returns its first element, which
// leaves the bin; null when the shelf is empty.
void* pcoreUnshelve(PCoreShelf& shelf, PCoreThreadBin& bin, int batch)
{
    void* first = nullptr;
    {
        PCoreShelfLock const lock(shelf);
        if (shelf.count == 0)
            return nullptr;
        first = shelf.batches[--shelf.count];
    }
    bin.head = pcoreUntagLink(*static_cast<void**>(first));
    bin.count = batch - 1;
    return first;
}

// Everything on the shelf, as one list (the batches joined), leaving it empty.
void* pcoreClearShelf(PCoreShelf& shelf, int batch)
{
    void* all = nullptr;
    PCoreShelfLock const lock(shelf);
    for (int k = 0; k < shelf.count; ++k) {
        void* last = shelf.batches[k];
        for (int n = 1; n < batch; ++n)
            last = pcoreUntagLink(*static_cast<void**>(last));
        *static_cast<void**>(last) = all;
        all = shelf.batches[k];
    }
    shelf.count = 0;
    return all;
}

void pcoreFlushThreadCache();

// Made on a thread's first refill; its destruction at thread exit gives the thread's elements
// back, after which the thread's allocations take the locked path.
struct PCoreThreadCacheOwner {
    ~PCoreThreadCacheOwner() { pcoreFlushThreadCache(); }
};
thread_local PCoreThreadCacheOwner t_pcoreCacheOwner;

int pcoreClassOf(unsigned long size)
{
    int c = 0;
    while (kPCoreTinyClasses[c] < size)
        ++c;
    return c;
}

// Allocator objects live as long as the process and come from the system allocator, so making
// one never re-enters the manager.
PCoreMemBlockAllocator* pcoreMakeBlockAllocator(void* block, unsigned long size)
{
    void* memory = std::malloc(sizeof(PCoreMemBlockAllocator));
    if (!memory)
        return nullptr;
    return new (memory) PCoreMemBlockAllocator(block, size, kPCoreBigPage);
}

PCoreTinyBlockAllocator* pcoreMakeTinyAllocator(unsigned long element)
{
    void* memory = std::malloc(sizeof(PCoreTinyBlockAllocator));
    if (!memory)
        return nullptr;
    auto* tiny = new (memory) PCoreTinyBlockAllocator(kPCoreTinyBlock, element);
    tiny->setHeader(true);
    return tiny;
}

// Free for any use: not fixed, not handed out whole, not being emptied.
bool pcoreIsCandidate(PCoreMemBlockAllocator const* a)
{
    return a && !a->isFixed() && !a->frozen() && !a->frozenAlloc();
}

// The table slots [begin, end) of a level.
void pcoreLevelSlots(int level, int& begin, int& end)
{
    begin = g_pcore.LeveLStartIndex[level];
    end = level == kPCoreSmallestLevel ? g_pcore.s_bigAllocatorCount
                                       : begin + g_pcore.levels[level].maxCount;
}

int pcoreLevelOfSlot(int slot)
{
    for (int level = 0; level < kPCoreSmallestLevel; ++level) {
        int begin = 0;
        int end = 0;
        pcoreLevelSlots(level, begin, end);
        if (slot >= begin && slot < end)
            return level;
    }
    return kPCoreSmallestLevel;
}

int pcoreSlotOf(PCoreMemBlockAllocator const* a)
{
    for (int slot = 0; slot < g_pcore.s_bigAllocatorCount; ++slot) {
        if (g_pcore.s_bigBlockAllocators[slot] == a)
            return slot;
    }
    return -1;
}

}  // namespace

// ---- Lists --------------------------------------------------------------------------------

void PCoreMemMgr::pushOnto(int list, PCoreMemBlockAllocator* a, bool atHead)
{
    assert(a->m_list == 0);
    PCoreAllocList& l = g_pcore.lists[list];
    // Linked as the new head (no prev) or the new tail (no next); the end it joins is `neighbour`.
    PCoreMemBlockAllocator*& end = atHead ? l.head : l.tail;
    PCoreMemBlockAllocator* const neighbour = end;
    a->m_prev = atHead ? nullptr : neighbour;
    a->m_next = atHead ? neighbour : nullptr;
    if (!neighbour)
        l.head = l.tail = a;
    else if (atHead)
        neighbour->m_prev = a;
    else
        neighbour->m_next = a;
    end = a;
    ++l.count;
    a->m_list = list;
}

void PCoreMemMgr::unlink(PCoreMemBlockAllocator* a)
{
    if (a->m_list == 0)
        return;
    PCoreAllocList& l = g_pcore.lists[a->m_list];
    if (a->m_prev)
        a->m_prev->m_next = a->m_next;
    else
        l.head = a->m_next;
    if (a->m_next)
        a->m_next->m_prev = a->m_prev;
    else
        l.tail = a->m_prev;
    --l.count;
    a->m_prev = nullptr;
    a->m_next = nullptr;
    a->m_list = 0;
}

void PCoreMemMgr::pushEmpty(PCoreMemBlockAllocator* a)
{
    unlink(a);
    pushOnto(eEmptyList, a, true);
    g_pcore.s_lastBigAllocator = nullptr;
}

// ---- Start-up -----------------------------------------------------------------------------

void PCoreMemMgr::startup()
{
    std::call_once(g_pcoreStartOnce, [] {
        // Keeps the object file with the global operators in the link (see PCoreMemMgrNew.cpp).
        (void)routesGlobalOperators();
        g_pcore.mutex = new (g_pcoreMutexStorage) awThread::Mutex(true);
        {
            PCoreMemMgrLock lock;
            init();
        }
        awMemAllocator::setMemAllocator(static_cast<void* (*)(unsigned long)>(&PCoreMemMgr::alloc),
                                        &PCoreMemMgr::realloc, &PCoreMemMgr::free);
        g_pcore.s_useSystemNew.store(false, std::memory_order_relaxed);
        g_pcore.s_startup.store(true, std::memory_order_release);
    });
}

void PCoreMemMgr::init()
{
    if (g_pcore.initDone)
        return;
    g_pcore.initDone = true;
    for (int level = 0; level < kPCoreLevelCount; ++level) {
        PCoreLevel& info = g_pcore.levels[level];
        g_pcore.LeveLStartIndex[level] = g_pcore.s_bigAllocatorCount;
        g_pcore.s_bigAllocatorCount += info.maxCount;
        // The start-up blocks (392 MB) are far below the reserve limit; only a test's smaller
        // limit leaves levels without their first block.
        bool const withinLimit = g_pcore.s_allocatedMem + info.blockSize / kPCoreMB <= g_pcore.reserveLimitMB;
        void* block = withinLimit ? pcoreReserveBlock(info.blockSize) : nullptr;
        PCoreMemBlockAllocator* a = block ? pcoreMakeBlockAllocator(block, info.blockSize) : nullptr;
        if (a) {
            pcoreMapMark(block, info.blockSize, kPCoreMapOther);
            g_pcore.s_bigBlockAllocators[g_pcore.LeveLStartIndex[level]] = a;
            insertSorted(a);
            pushEmpty(a);
            info.createdCount = 1;
            g_pcore.s_allocatedMem += info.blockSize / kPCoreMB;
        } else if (block) {
            munmap(block, info.blockSize);
        }
        if (info.createdCount < info.maxCount)
            g_pcore.MEM_TREE_ALLOC_MASK |= 1u << level;
    }
    g_pcore.s_smallBlockAllocator = pcoreMakeTinyAllocator(kPCoreSmallPage);
    for (int c = 0; c < kPCoreTinyClassCount; ++c) {
        g_pcore.s_tinyBlockAllocators[c] = pcoreMakeTinyAllocator(kPCoreTinyClasses[c]);
        if (g_pcore.s_tinyBlockAllocators[c])
            g_pcore.s_tinyBlockAllocators[c]->setSizeClass(c);
    }
}

bool PCoreMemMgr::wasStartedup() { return pcoreStarted(); }

bool PCoreMemMgr::setUseSystemOperator(bool useSystem)
{
    return g_pcore.s_useSystemNew.exchange(useSystem, std::memory_order_relaxed);
}

// ---- Blocks -------------------------------------------------------------------------------

void PCoreMemMgr::insertSorted(PCoreMemBlockAllocator* a)
{
    int index = 0;
    (void)findBigAllocator(a->dataPtr(), index);
    PCoreMemBlockAllocator** sorted = g_pcore.s_sortedBlockAllocators;
    std::memmove(sorted + index + 1, sorted + index,
                 sizeof(*sorted) * static_cast<std::size_t>(g_pcore.s_sortedBigAllocatorCount - index));
    sorted[index] = a;
    ++g_pcore.s_sortedBigAllocatorCount;
}

PCoreMemBlockAllocator* PCoreMemMgr::createAllocator(int level)
{
    if (!pcoreStarted() && !g_pcore.initDone)
        return nullptr;
    if (level < 0 || level >= kPCoreLevelCount)
        return nullptr;
    PCoreMemMgrLock lock;
    PCoreLevel& info = g_pcore.levels[level];
    if (g_pcore.s_allocatedMem > g_pcore.reserveLimitMB)
        return nullptr;
    if (level == kPCoreSmallestLevel ? g_pcore.s_bigAllocatorCount >= kPCoreSlotCount
                                     : info.createdCount >= info.maxCount)
        return nullptr;
    void* block = pcoreReserveBlock(info.blockSize);
    if (!block)
        return nullptr;
    PCoreMemBlockAllocator* a = pcoreMakeBlockAllocator(block, info.blockSize);
    if (!a) {
        munmap(block, info.blockSize);
        return nullptr;
    }
    pcoreMapMark(block, info.blockSize, kPCoreMapOther);
    int const slot = level == kPCoreSmallestLevel ? g_pcore.s_bigAllocatorCount++
                                                  : g_pcore.LeveLStartIndex[level] + info.createdCount;
    g_pcore.s_bigBlockAllocators[slot] = a;
    insertSorted(a);
    pushEmpty(a);
    ++info.createdCount;
    if (level != kPCoreSmallestLevel && info.createdCount >= info.maxCount)
        g_pcore.MEM_TREE_ALLOC_MASK &= ~(1u << level);
    g_pcore.s_allocatedMem += info.blockSize / kPCoreMB;
    return a;
}

PCoreMemBlockAllocator* PCoreMemMgr::findBigAllocator(void const* p, int& index)
{
    index = 0;
    if (!g_pcore.mutex)
        return nullptr;
    PCoreMemMgrLock lock;
    PCoreMemBlockAllocator* const* sorted = g_pcore.s_sortedBlockAllocators;
    int lo = 0;
    int hi = g_pcore.s_sortedBigAllocatorCount;
    // First block starting above p; the block before it is the only one that can hold p.
    while (lo < hi) {
        int const mid = (lo + hi) / 2;
        if (static_cast<char const*>(sorted[mid]->dataPtr()) <= static_cast<char const*>(p))
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    if (lo > 0 && sorted[lo - 1]->isInside(p))
        return sorted[lo - 1];
    return nullptr;
}

bool PCoreMemMgr::emptyByPageOut(PCoreMemBlockAllocator* a)
{
    flushThreadCache();
    if (a->numAllocated() == 0)
        return true;
    auto const pageOutRange = g_pcore.hooks.pageOutRange;
    if (!pageOutRange || !pageOutPermitted())
        return false;
    char* const lo = static_cast<char*>(a->dataPtr());
    a->setFrozenAlloc(true);
    (void)pcoreRunHook([&] { return pageOutRange(lo, lo + a->totalSize(), a->numAllocated()); });
    a->setFrozenAlloc(false);
    return a->numAllocated() == 0;
}

PCoreMemBlockAllocator* PCoreMemMgr::firstEmpty2MB()
{
    for (PCoreMemBlockAllocator* a = g_pcore.lists[eEmptyList].head; a; a = a->m_next) {
        if (a->totalSize() == kPCoreTinyBlock && !a->frozen() && !a->frozenAlloc())
            return a;
    }
    return nullptr;
}

PCoreMemBlockAllocator* PCoreMemMgr::findFreeAllocator(int level)
{
    if (!pcoreStarted() || level < 0 || level >= kPCoreLevelCount)
        return nullptr;
    PCoreMemMgrLock lock;
    int begin = 0;
    int end = 0;
    pcoreLevelSlots(level, begin, end);
    PCoreMemBlockAllocator** const table = g_pcore.s_bigBlockAllocators;

    for (int slot = begin; slot < end; ++slot) {
        PCoreMemBlockAllocator* a = table[slot];
        if (pcoreIsCandidate(a) && a->numAllocated() == 0)
            return a;
    }
    if (g_pcore.MEM_TREE_ALLOC_MASK & (1u << level)) {
        if (PCoreMemBlockAllocator* a = createAllocator(level))
            return a;
    }
    PCoreMemBlockAllocator* fewest = nullptr;
    for (int slot = begin; slot < end; ++slot) {
        PCoreMemBlockAllocator* a = table[slot];
        if (pcoreIsCandidate(a) && (!fewest || a->numAllocated() < fewest->numAllocated()))
            fewest = a;
    }
    if (fewest && emptyByPageOut(fewest))
        return fewest;
    if (level == kPCoreSmallestLevel) {
        PCoreMemBlockAllocator* a = firstEmpty2MB();
        if (!a)
            a = createAllocator(kPCoreSmallestLevel);
        if (a)
            return a;
    }
    // The page-out above may have created level-6 slots; re-read the end.
    pcoreLevelSlots(level, begin, end);
    for (int slot = begin; slot < end; ++slot) {
        PCoreMemBlockAllocator* a = table[slot];
        if (a != fewest && pcoreIsCandidate(a) && emptyByPageOut(a))
            return a;
    }
    return nullptr;
}

void* PCoreMemMgr::takeWholeBlock(PCoreMemBlockAllocator* a, unsigned long& actual)
{
    unlink(a);
    a->setFrozen(true);
    if (g_pcore.s_lastBigAllocator == a)
        g_pcore.s_lastBigAllocator = nullptr;
    actual = a->totalSize();
    return a->dataPtr();
}

// ---- General allocations ------------------------------------------------------------------

void* PCoreMemMgr::alloc(unsigned long size)
{
    unsigned long actual = 0;
    return alloc(size, actual);
}

void* PCoreMemMgr::alloc(unsigned long size, unsigned long& actual)
{
    actual = size;
    if (!pcoreStarted())
        return pcoreSystemAlloc(size);
    // The size classes first, outside the lock: the small ones are served from the thread's cache.
    if (size < kPCoreTinyLimit) {
        if (void* p = allocTiny(size))
            return p;
    }
    PCoreMemMgrLock lock;
    init();
    if (size > kPCoreLargest)
        return pcoreSystemAlloc(size);
    if (size == kPCoreTinyBlock) {
        PCoreMemBlockAllocator* a = firstEmpty2MB();
        if (!a)
            a = createAllocator(kPCoreSmallestLevel);
        if (a)
            return takeWholeBlock(a, actual);
    }
    int first = 0;
    for (int level = 0; level < kPCoreLevelCount; ++level) {
        if (g_pcore.levels[level].blockSize >= size)
            first = level;
    }
    for (int level = first; level >= 0; --level) {
        unsigned long const blockSize = g_pcore.levels[level].blockSize;
        // A block more than five times the request is not used, and the levels above are
        // larger still. (size is at most 200 MB, so 5 * size cannot overflow.)
        if (blockSize != kPCoreTinyBlock && blockSize > 5 * size)
            break;
        if (PCoreMemBlockAllocator* a = findFreeAllocator(level)) {
            unsigned long const total = a->totalSize();
            if (total == kPCoreTinyBlock || total <= 5 * size)
                return takeWholeBlock(a, actual);
            break;
        }
    }
    if (size <= kPCoreTinyBlock) {
        if (PCoreMemBlockAllocator* a = createAllocator(kPCoreSmallestLevel))
            return takeWholeBlock(a, actual);
    }
    return pcoreSystemAlloc(size);
}

void* PCoreMemMgr::allocClassBlock(unsigned long size, unsigned long& actual, int sizeClass)
{
    actual = 0;
    if (!pcoreStarted() || size == 0 || size > kPCoreLargest)
        return nullptr;
    PCoreMemMgrLock lock;
    init();
    PCoreMemBlockAllocator* a = nullptr;
    if (size == kPCoreTinyBlock) {
        a = firstEmpty2MB();
        if (!a)
            a = createAllocator(kPCoreSmallestLevel);
    } else {
        // The smallest level that holds size, then larger ones, taking only blocks with nothing
        // handed out.
        for (int level = kPCoreSmallestLevel; !a && level >= 0; --level) {
            if (g_pcore.levels[level].blockSize < size)
                continue;
            int begin = 0;
            int end = 0;
            pcoreLevelSlots(level, begin, end);
            for (int slot = begin; !a && slot < end; ++slot) {
                PCoreMemBlockAllocator* candidate = g_pcore.s_bigBlockAllocators[slot];
                if (pcoreIsCandidate(candidate) && candidate->numAllocated() == 0)
                    a = candidate;
            }
            if (!a && (g_pcore.MEM_TREE_ALLOC_MASK & (1u << level)))
                a = createAllocator(level);
        }
    }
    if (!a)
        return nullptr;
    void* block = takeWholeBlock(a, actual);
    // A 2 MB block fills its granule alone: its elements are recognised from the map.
    if (sizeClass >= 0 && sizeClass < kPCoreCachedClasses && actual == kPCoreGranule &&
        (reinterpret_cast<std::uintptr_t>(block) & (kPCoreGranule - 1)) == 0)
        pcoreMapMark(block, actual, static_cast<std::uint8_t>(sizeClass + 1));
    return block;
}

void PCoreMemMgr::freeClassBlock(void* block)
{
    if (!block)
        return;
    if (!pcoreStarted()) {
        std::free(block);
        return;
    }
    PCoreMemMgrLock lock;
    // Unmarked first: from now on an address in the block is no size class's element.
    int index = 0;
    if (PCoreMemBlockAllocator* owner = findBigAllocator(block, index))
        pcoreMapMark(owner->dataPtr(), owner->totalSize(), kPCoreMapOther);
    if (!freeToBlock(block, false))
        std::free(block);
}

namespace {

// Caller holds the lock: gives up to count elements of the bin back to their class.
void pcoreReturnFromBin(int c, int count)
{
    PCoreThreadBin& bin = t_pcoreCache.bins[c];
    PCoreTinyBlockAllocator* tiny = g_pcore.s_tinyBlockAllocators[c];
    while (bin.head && count-- > 0) {
        void* p = bin.head;
        bin.head = *static_cast<void**>(p);
        --bin.count;
        (void)tiny->free(p);
    }
}

void pcorePushOnBin(PCoreThreadBin& bin, void* p, bool zero)
{
    *static_cast<void**>(p) = pcoreTagLink(bin.head, zero);
    bin.head = p;
    ++bin.count;
}

void pcorePushOnBin(PCoreThreadBin& bin, void* p) { pcorePushOnBin(bin, p, false); }

// The head of bin, taken off it; zero tells whether it went in as a zero page (its link word is
// then cleared again, so that the whole page reads as zero once more).
void* pcorePopFromBin(PCoreThreadBin& bin, bool& zero)
{
    void* p = bin.head;
    zero = false;
    if (p) {
        void* const link = *static_cast<void**>(p);
        bin.head = pcoreUntagLink(link);
        zero = link != bin.head;
        if (zero)
            *static_cast<void**>(p) = nullptr;
        --bin.count;
    }
    return p;
}

void* pcorePopFromBin(PCoreThreadBin& bin)
{
    bool zero = false;
    return pcorePopFromBin(bin, zero);
}

// Caller holds the lock: gives up to count cached pages back to their blocks. The cache is
// marked gone meanwhile, so that freeBigPage takes them to their blocks instead of the bin.
void pcoreReturnPages(int count)
{
    PCoreThreadCache& cache = t_pcoreCache;
    int const state = cache.state;
    cache.state = ePCoreCacheGone;
    while (count-- > 0) {
        void* p = pcorePopFromBin(cache.pages);
        if (!p)
            break;
        PCoreMemMgr::freeBigPage(p, false);
    }
    cache.state = state;
}

// Caller holds the lock: gives everything on the shelves back to the size classes and blocks.
void pcoreReturnShelves()
{
    for (int k = 0; k < kPCoreShelfPages; ++k) {
        int const c = kPCoreShelfFirstClass + k;
        PCoreThreadBin all{pcoreClearShelf(g_pcoreShelves[k], kPCoreBatch[c]), 0};
        while (void* p = pcorePopFromBin(all))
            (void)g_pcore.s_tinyBlockAllocators[c]->free(p);
    }
    PCoreThreadBin pages{pcoreClearShelf(g_pcoreShelves[kPCoreShelfPages], kPCorePageBatch), 0};
    PCoreThreadCache& cache = t_pcoreCache;
    int const state = cache.state;
    cache.state = ePCoreCacheGone;
    while (void* p = pcorePopFromBin(pages))
        PCoreMemMgr::freeBigPage(p, false);
    cache.state = state;
}

// Gives back everything the calling thread's cache holds, and the shared batches; ending says the
// thread is ending, after which its allocations and frees take the locked path.
void pcoreEmptyThreadCache(bool ending)
{
    PCoreThreadCache& cache = t_pcoreCache;
    if (g_pcore.mutex) {
        PCoreMemMgrLock lock;
        if (cache.state == ePCoreCacheActive) {
            for (int c = 0; c < kPCoreCachedClasses; ++c)
                pcoreReturnFromBin(c, cache.bins[c].count);
            pcoreReturnPages(cache.pages.count);
        }
        pcoreReturnShelves();
    }
    if (ending)
        cache.state = ePCoreCacheGone;
}

void pcoreFlushThreadCache() { pcoreEmptyThreadCache(true); }

// Makes the calling thread's cache usable; false once the thread is ending (its cache is gone).
bool pcoreActivateCache()
{
    PCoreThreadCache& cache = t_pcoreCache;
    if (cache.state == ePCoreCacheGone)
        return false;
    if (cache.state == ePCoreCacheUnused) {
        // The first use of the owner makes it, which registers the flush at thread exit.
        PCoreThreadCacheOwner* volatile owner = &t_pcoreCacheOwner;
        (void)owner;
        cache.state = ePCoreCacheActive;
    }
    return true;
}

// The slow half of a cached allocation: a batch of the class's elements for this thread's bin.
// Null when the thread is ending (its cache is gone) or the class has nothing left.
void* pcoreRefill(int c)
{
    PCoreThreadCache& cache = t_pcoreCache;
    if (!pcoreActivateCache())
        return nullptr;
    if (c >= kPCoreShelfFirstClass) {
        if (void* p = pcoreUnshelve(g_pcoreShelves[c - kPCoreShelfFirstClass], cache.bins[c], kPCoreBatch[c]))
            return p;
    }
    PCoreMemMgrLock lock;
    PCoreTinyBlockAllocator* tiny = g_pcore.s_tinyBlockAllocators[c];
    void* first = tiny ? tiny->alloc() : nullptr;
    if (!first)
        return nullptr;
    PCoreThreadBin& bin = cache.bins[c];
    for (int k = 1; k < kPCoreBatch[c]; ++k) {
        void* p = tiny->alloc();
        if (!p)
            break;
        *static_cast<void**>(p) = bin.head;
        bin.head = p;
        ++bin.count;
    }
    return first;
}

}  // namespace

void* PCoreMemMgr::allocTiny(unsigned long size)
{
    if (!pcoreStarted())
        return pcoreSystemAlloc(size);
    if (size > kPCoreTinyClasses[kPCoreTinyClassCount - 1])
        return nullptr;
    int c = pcoreClassOf(size);
    if (c < kPCoreCachedClasses) {
        PCoreThreadBin& bin = t_pcoreCache.bins[c];
        if (void* p = bin.head) {
            bin.head = *static_cast<void**>(p);
            --bin.count;
            return p;
        }
        if (void* p = pcoreRefill(c))
            return p;
    }
    PCoreMemMgrLock lock;
    init();
    for (; c < kPCoreTinyClassCount; ++c) {
        PCoreTinyBlockAllocator* tiny = g_pcore.s_tinyBlockAllocators[c];
        if (void* p = tiny ? tiny->alloc() : nullptr)
            return p;
    }
    return nullptr;
}

bool PCoreMemMgr::free(void* p, unsigned long /*size*/)
{
    if (!p)
        return false;
    if (!pcoreStarted()) {
        std::free(p);
        return true;
    }
    std::uint8_t const mark = pcoreMapLookup(p);
    if (mark == kPCoreMapNone)
        return false; // no block of the manager reaches this granule: the system's memory
    if (mark <= kPCoreCachedClasses && t_pcoreCache.state == ePCoreCacheActive) {
        int const c = mark - 1;
        // An address inside an element would splice garbage into the list (block and elements
        // are aligned to the element size).
        assert((reinterpret_cast<std::uintptr_t>(p) & (kPCoreTinyClasses[c] - 1)) == 0);
        PCoreThreadBin& bin = t_pcoreCache.bins[c];
        *static_cast<void**>(p) = bin.head;
        bin.head = p;
        if (++bin.count > 2 * kPCoreBatch[c]) {
            if (c >= kPCoreShelfFirstClass && pcoreShelve(g_pcoreShelves[c - kPCoreShelfFirstClass], bin, kPCoreBatch[c]))
                return true;
            PCoreMemMgrLock lock;
            pcoreReturnFromBin(c, kPCoreBatch[c]);
        }
        return true;
    }
    PCoreMemMgrLock lock;
    // The ownership test first: it needs no allocator lock, the chains change only under ours.
    for (PCoreTinyBlockAllocator* tiny : g_pcore.s_tinyBlockAllocators) {
        if (tiny && tiny->isInside(p))
            return tiny->free(p);
    }
    // The small pages before the blocks: a small page at the start of its block must not be
    // taken for the whole block.
    if (g_pcore.s_smallBlockAllocator && g_pcore.s_smallBlockAllocator->free(p))
        return true;
    return freeToBlock(p, false);
}

// Caller holds the lock. True when a block took p back, or p lies in a block that does not own
// it (an address inside a whole-block allocation, or a second free): the system free would
// corrupt its heap with such an address, so it is kept. False when no block holds p.
bool PCoreMemMgr::freeToBlock(void* p, bool fixed)
{
    if (_freeBigPage(g_pcore.s_lastBigAllocator, p, fixed))
        return true;
    int index = 0;
    PCoreMemBlockAllocator* owner = findBigAllocator(p, index);
    if (_freeBigPage(owner, p, fixed))
        return true;
    assert(!owner && "freed address inside a memory-manager block that nobody owns");
    return owner != nullptr;
}

void* PCoreMemMgr::realloc(void* p, unsigned long size)
{
    if (!pcoreStarted())
        return std::realloc(p, size);
    PCoreMemMgrLock lock;
    if (!p)
        return alloc(size);
    unsigned long oldSize = 0;
    for (PCoreTinyBlockAllocator const* tiny : g_pcore.s_tinyBlockAllocators) {
        for (PCoreTinyBlockAllocator const* a = tiny; a && !oldSize; a = a->next()) {
            if (a->PCoreMemBlockAllocator::isInside(p))
                oldSize = a->elementSize();
        }
    }
    for (PCoreTinyBlockAllocator const* a = g_pcore.s_smallBlockAllocator; a && !oldSize;
         a = a->next()) {
        if (a->PCoreMemBlockAllocator::isInside(p))
            oldSize = a->elementSize();
    }
    if (!oldSize) {
        int index = 0;
        if (PCoreMemBlockAllocator* owner = findBigAllocator(p, index)) {
            // A whole block, or one 64 KB element of a block of elements.
            oldSize = owner->frozen() ? owner->totalSize() : owner->elementSize();
        }
    }
    if (!oldSize) {
        unsigned long const limit = g_pcore.systemAllocLimit.load(std::memory_order_relaxed);
        if (limit != 0 && size > limit)
            return nullptr;
        return std::realloc(p, size);
    }
    if (size <= oldSize)
        return p;
    void* moved = alloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, p, oldSize);
    if (!free(p))
        std::free(p);
    return moved;
}

// ---- Pages --------------------------------------------------------------------------------

bool PCoreMemMgr::_freeBigPage(PCoreMemBlockAllocator* a, void* p, bool /*fixed*/)
{
    if (!a)
        return false;
    if (a->frozen()) {
        if (p != a->dataPtr())
            return false;
        a->setFrozen(false);
        pushEmpty(a);
        return true;
    }
    if (!a->free(p))
        return false;
    // The allocator's own mark decides, not the caller's flag: a page asked for as fixed may
    // have come from an ordinary block when no block could be set aside for fixed pages.
    if (a->isFixed()) {
        if (a->numAllocated() == 0 && g_pcore.s_fixedMemLockCount == 0) {
            unlink(a);
            a->setFixed(false);
            pushEmpty(a);
        } else if (a->numAllocated() > 0) {
            unlink(a);
            pushOnto(eFixedList, a, true);
        }
        return true;
    }
    if (a->numAllocated() == 0) {
        pushEmpty(a);
    } else if (a->numFreed() == 1) {
        unlink(a);
        pushOnto(eFreeList, a, true);
        g_pcore.s_lastBigAllocator = a;
    }
    return true;
}

void PCoreMemMgr::freeBigPage(void* p, bool fixed)
{
    if (!p)
        return;
    if (!pcoreStarted()) {
        std::free(p);
        return;
    }
    // An ordinary page goes to the thread's bin; a page asked for as fixed never came from the
    // bin (its block, fixed or not, decides under the lock where it belongs). Inside a page-out
    // hook pages go straight to their blocks: the hook may be emptying that block.
    PCoreThreadCache& cache = t_pcoreCache;
    if (!fixed && !t_pcoreInHook && cache.state == ePCoreCacheActive &&
        pcoreMapLookup(p) == kPCoreMapOther) {
        assert((reinterpret_cast<std::uintptr_t>(p) & (kPCoreBigPage - 1)) == 0);
        pcorePushOnBin(cache.pages, p);
        if (cache.pages.count > 2 * kPCorePageBatch) {
            if (pcoreShelve(g_pcoreShelves[kPCoreShelfPages], cache.pages, kPCorePageBatch))
                return;
            PCoreMemMgrLock lock;
            pcoreReturnPages(kPCorePageBatch);
        }
        return;
    }
    PCoreMemMgrLock lock;
    if (!freeToBlock(p, fixed))
        std::free(p);
}

void PCoreMemMgr::freeTiny(void* p)
{
    // A size class gives its block back only after forgetting it, so a block's first address is
    // claimed by a size class only when it is an element still in use; free() then offers it to
    // the small pages and the blocks.
    if (p && !free(p))
        std::free(p);
}

void* PCoreMemMgr::allocSmallPage()
{
    if (!pcoreStarted())
        return pcoreSystemAlloc(kPCoreSmallPage);
    PCoreMemMgrLock lock;
    PCoreScopeIf const scope(true);
    init();
    if (void* p = g_pcore.s_smallBlockAllocator ? g_pcore.s_smallBlockAllocator->alloc() : nullptr)
        return p;
    if (!pageOutPermitted())
        return nullptr;
    PageOutHooks const& hooks = g_pcore.hooks;
    if (hooks.pageOutForSmallPage) {
        if (void* p = pcoreRunHook(hooks.pageOutForSmallPage))
            return p;
    }
    return hooks.pageOutForBigPage ? pcoreRunHook(hooks.pageOutForBigPage) : nullptr;
}

void PCoreMemMgr::freeSmallPage(void* p)
{
    if (!p)
        return;
    if (pcoreStarted()) {
        PCoreMemMgrLock lock;
        if (g_pcore.s_smallBlockAllocator && g_pcore.s_smallBlockAllocator->free(p))
            return;
    }
    freeTiny(p);
}

// Serves one ordinary page from a and files a under the list its new state calls for.
void* PCoreMemMgr::serveOrdinary(PCoreMemBlockAllocator* a, bool& zero)
{
    void* p = a->allocNotingZero(zero);
    if (!p)
        return nullptr;
    if (a->isFull()) {
        unlink(a);
    } else if (a->m_list != eFreeList) {
        unlink(a);
        pushOnto(eFreeList, a, true);
    }
    return p;
}

PCoreMemBlockAllocator* PCoreMemMgr::takeForFixedPages()
{
    for (PCoreMemBlockAllocator* a = g_pcore.lists[eEmptyList].tail; a; a = a->m_prev) {
        if (!a->frozen() && !a->frozenAlloc())
            return a;
    }
    PCoreMemBlockAllocator* a = nullptr;
    if (g_pcore.levels[kPCoreSmallestLevel].createdCount < kPCoreFixed2MBLimit)
        a = createAllocator(kPCoreSmallestLevel);
    for (int level = 0; !a && level < kPCoreSmallestLevel; ++level) {
        if (g_pcore.MEM_TREE_ALLOC_MASK & (1u << level))
            a = createAllocator(level);
    }
    if (!a)
        a = createAllocator(kPCoreSmallestLevel);
    if (a)
        return a;
    // Slot 0, the first 200 MB block, is never emptied for fixed pages.
    for (int slot = 1; slot < g_pcore.s_bigAllocatorCount; ++slot) {
        PCoreMemBlockAllocator* candidate = g_pcore.s_bigBlockAllocators[slot];
        if (pcoreIsCandidate(candidate) && emptyByPageOut(candidate))
            return candidate;
    }
    return nullptr;
}

void* PCoreMemMgr::allocBigPage(bool pageOutAllowed, bool fixed)
{
    bool zero = false;
    return allocBigPage(pageOutAllowed, fixed, zero);
}

void* PCoreMemMgr::allocBigPage(bool pageOutAllowed, bool fixed, bool& zero)
{
    zero = false;
    if (!pcoreStarted())
        return pcoreSystemAlloc(kPCoreBigPage);
    // A page-out hook takes its pages from the blocks, so that no page it moves or frees waits
    // in the bin of the thread that pages out.
    PCoreThreadCache& cache = t_pcoreCache;
    if (!fixed && !t_pcoreInHook) {
        if (void* p = pcorePopFromBin(cache.pages, zero))
            return p;
        if (pcoreActivateCache()) {
            if (void* p = pcoreUnshelve(g_pcoreShelves[kPCoreShelfPages], cache.pages, kPCorePageBatch))
                return p;
            // A batch without page-out: the first is served, the rest wait in the bin in the
            // order the blocks served them, each marked when it reads as zero.
            PCoreMemMgrLock lock;
            init();
            void* batch[kPCorePageBatch] = {};
            bool zeros[kPCorePageBatch] = {};
            int served = 0;
            while (served < kPCorePageBatch && (batch[served] = allocOrdinaryPage(zeros[served])))
                ++served;
            for (int k = served - 1; k > 0; --k)
                pcorePushOnBin(cache.pages, batch[k], zeros[k]);
            if (served > 0) {
                zero = zeros[0];
                return batch[0];
            }
        }
    }
    PCoreMemMgrLock lock;
    PCoreScopeIf const scope(pageOutAllowed);
    init();
    PCoreAllocList& fixedList = g_pcore.lists[eFixedList];
    if (fixed) {
        if (PCoreMemBlockAllocator* a = fixedList.head) {
            if (void* p = a->alloc()) {
                if (a->numFreed() == 0 && fixedList.count > 1) {
                    unlink(a);
                    pushOnto(eFixedList, a, false);
                }
                return p;
            }
        }
        if (PCoreMemBlockAllocator* a = takeForFixedPages()) {
            unlink(a);
            a->setFixed(true);
            pushOnto(eFixedList, a, true);
            if (g_pcore.s_lastBigAllocator == a)
                g_pcore.s_lastBigAllocator = nullptr;
            if (void* p = a->alloc())
                return p;
        }
    }
    if (void* p = allocOrdinaryPage(zero))
        return p;
    if (pageOutAllowed && pageOutPermitted() && g_pcore.hooks.pageOutForBigPage)
        return pcoreRunHook(g_pcore.hooks.pageOutForBigPage);
    return nullptr;
}

void* PCoreMemMgr::allocOrdinaryPage(bool& zero)
{
    for (PCoreMemBlockAllocator* a = g_pcore.lists[eFreeList].head; a; a = a->m_next) {
        if (a->frozenAlloc())
            continue;
        if (void* p = serveOrdinary(a, zero))
            return p;
    }
    for (PCoreMemBlockAllocator* a = g_pcore.lists[eEmptyList].tail; a; a = a->m_prev) {
        if (a->frozen() || a->frozenAlloc())
            continue;
        if (void* p = serveOrdinary(a, zero))
            return p;
    }
    PCoreMemBlockAllocator* a = nullptr;
    for (int level = 0; !a && level < kPCoreSmallestLevel; ++level) {
        if (g_pcore.MEM_TREE_ALLOC_MASK & (1u << level))
            a = createAllocator(level);
    }
    if (!a)
        a = g_pcore.s_lastBigAllocator;
    if (!a)
        a = createAllocator(kPCoreSmallestLevel);
    if (a) {
        g_pcore.s_lastBigAllocator = a;
        if (!a->frozen() && !a->frozenAlloc() && !a->isFixed()) {
            if (void* p = serveOrdinary(a, zero))
                return p;
        }
    }
    return nullptr;
}

// ---- Page-out and fixed blocks ------------------------------------------------------------

bool PCoreMemMgr::pageOutAll()
{
    if (!pcoreStarted())
        return true;
    flushThreadCache();
    PCoreCacheEntry const entry;
    PCoreMemMgrLock lock;
    PCoreScopeIf const scope(true);
    for (int slot = 0; slot < g_pcore.s_bigAllocatorCount; ++slot) {
        PCoreMemBlockAllocator* a = g_pcore.s_bigBlockAllocators[slot];
        if (pcoreIsCandidate(a) && !emptyByPageOut(a))
            return false;
    }
    return true;
}

void PCoreMemMgr::flushThreadCache() { pcoreEmptyThreadCache(false); }

PCoreMemMgr::PageOutScope::PageOutScope() { ++t_pcorePageOutScopes; }

PCoreMemMgr::PageOutScope::~PageOutScope() { --t_pcorePageOutScopes; }

bool PCoreMemMgr::pageOutPermitted() { return t_pcorePageOutScopes > 0 && !t_pcoreInHook; }

void PCoreMemMgr::lockFixedAllocators()
{
    if (!pcoreStarted())
        return;
    PCoreMemMgrLock lock;
    ++g_pcore.s_fixedMemLockCount;
}

void PCoreMemMgr::unlockFixedAllocators()
{
    if (!pcoreStarted())
        return;
    PCoreMemMgrLock lock;
    if (g_pcore.s_fixedMemLockCount > 0)
        --g_pcore.s_fixedMemLockCount;
    if (g_pcore.s_fixedMemLockCount != 0)
        return;
    PCoreMemBlockAllocator* a = g_pcore.lists[eFixedList].head;
    while (a) {
        PCoreMemBlockAllocator* const next = a->m_next;
        if (a->numAllocated() == 0) {
            unlink(a);
            a->setFixed(false);
            pushOnto(eEmptyList, a, false);
            g_pcore.s_lastBigAllocator = nullptr;
        }
        a = next;
    }
}

unsigned long PCoreMemMgr::pageMemory()
{
    if (!pcoreStarted())
        return 0;
    flushThreadCache();
    PCoreMemMgrLock lock;
    unsigned long bytes = 0;
    for (int slot = 0; slot < g_pcore.s_bigAllocatorCount; ++slot) {
        PCoreMemBlockAllocator const* a = g_pcore.s_bigBlockAllocators[slot];
        if (a && !a->frozen())
            bytes += static_cast<unsigned long>(a->numAllocated()) * a->elementSize();
    }
    return bytes;
}

unsigned long PCoreMemMgr::releaseFreeBlocks()
{
    if (!pcoreStarted())
        return 0;
    flushThreadCache();
    PCoreMemMgrLock lock;
    unsigned long released = 0;
    for (PCoreMemBlockAllocator* a = g_pcore.lists[eEmptyList].head; a; a = a->m_next) {
        if (a->frozen() || a->frozenAlloc() || a->numAllocated() != 0 || !a->touched())
            continue;
        if (::madvise(a->dataPtr(), a->totalSize(), MADV_DONTNEED) == 0) {
            a->forgetContents();
            released += a->totalSize();
        }
    }
    return released;
}

void PCoreMemMgr::setPageOutHooks(PageOutHooks const& hooks)
{
    g_pcoreLeave.store(hooks.leave, std::memory_order_release);
    g_pcoreEnter.store(hooks.enter, std::memory_order_release);
    if (g_pcore.mutex) {
        PCoreMemMgrLock lock;
        g_pcore.hooks = hooks;
    } else {
        g_pcore.hooks = hooks;
    }
}

// ---- Dump ---------------------------------------------------------------------------------

void PCoreMemMgr::dump()
{
    if (!pcoreStarted()) {
        std::puts("\nPaint Core Memory Manager doesn't startup!");
        std::fflush(stdout);
        return;
    }
    PCoreCacheEntry const entry;
    PCoreMemMgrLock lock;
    std::puts("\n------------------------------------------------");
    std::printf("Big allocator count: %d.\n", g_pcore.s_bigAllocatorCount);
    std::puts("#: TSize(M)-ESize-ACount");
    unsigned long totalMB = 0;
    unsigned long usedBytes = 0;
    for (int slot = 0; slot < g_pcore.s_bigAllocatorCount; ++slot) {
        PCoreMemBlockAllocator const* a = g_pcore.s_bigBlockAllocators[slot];
        if (!a) {
            std::printf("%d: %ud------\n", slot,
                        static_cast<unsigned>(g_pcore.levels[pcoreLevelOfSlot(slot)].blockSize / kPCoreMB));
            continue;
        }
        std::printf("%d: %ld-", slot, static_cast<long>(a->totalSize() / kPCoreMB));
        totalMB += a->totalSize() / kPCoreMB;
        if (a->frozen()) {
            std::puts("*Frozen");
            usedBytes += a->totalSize();
        } else if (a->isFixed()) {
            std::puts("#Fixed");
            usedBytes += a->totalSize();
        } else if (a->frozenAlloc()) {
            std::puts("*frozenAlloc");
            usedBytes += a->totalSize();
        } else if (a->numFreed() > 0) {
            std::printf("%ld-%d/%d\n", static_cast<long>(a->elementSize()), a->numAllocated(),
                        a->elementCount());
            usedBytes += static_cast<unsigned long>(a->numAllocated()) * a->elementSize();
        } else {
            std::puts("@(Free=0)");
            usedBytes += a->totalSize();
        }
    }
    std::printf("---Big Free Allocators is %u.\n", static_cast<unsigned>(g_pcore.lists[eFreeList].count));
    std::printf("---Fixed Big Free Allocators is %u.\n",
                static_cast<unsigned>(g_pcore.lists[eFixedList].count));
    std::printf("---Empty Big Allocators is %u.\n", static_cast<unsigned>(g_pcore.lists[eEmptyList].count));
    double const bigPercent =
        totalMB ? 100.0 * static_cast<double>(usedBytes) / (static_cast<double>(totalMB) * kPCoreMB) : 0.0;
    std::printf("---------------Big Total Size = %uM, Used = %uB (%.2f%%)---------------------------------\n",
                static_cast<unsigned>(totalMB), static_cast<unsigned>(usedBytes), bigPercent);

    std::puts("\n------------------------------------------------");
    std::printf("Tiny allocator count: %d.\n", kPCoreTinyClassCount);
    std::puts("#: TSize(M)-ESize-ACount");
    unsigned long tinyBytes = 0;
    unsigned long tinyUsed = 0;
    for (int c = 0; c < kPCoreTinyClassCount; ++c) {
        for (PCoreTinyBlockAllocator const* a = g_pcore.s_tinyBlockAllocators[c]; a; a = a->next()) {
            bool const head = a == g_pcore.s_tinyBlockAllocators[c];
            long const blockMB = static_cast<long>(a->totalSize() / kPCoreMB);
            unsigned long const element = a->elementSize();
            double const percent =
                a->elementCount() ? 100.0 * a->numAllocated() / a->elementCount() : 0.0;
            if (head && element < 1024)
                std::printf("%d: %ld-%lu-%u(%.2f%%)", c, blockMB, element,
                            static_cast<unsigned>(a->numAllocated()), percent);
            else if (head)
                std::printf("%d: %ld-%luK-%u(%.2f%%)", c, blockMB, element / 1024,
                            static_cast<unsigned>(a->numAllocated()), percent);
            else if (element < 1024)
                std::printf("\t->%ld-%ld-%d(%.2f%%)", blockMB, static_cast<long>(element),
                            a->numAllocated(), percent);
            else
                std::printf("\t->%ld-%ldK-%u(%.2f%%)", blockMB, static_cast<long>(element / 1024),
                            static_cast<unsigned>(a->numAllocated()), percent);
            if (head && a->dataPtr())
                std::puts("$(DataPtr is non-NULL)");
            else if (!head && !a->dataPtr())
                std::puts("@(DataPtr is NULL)");
            else
                std::printf("\n");
            if (a->dataPtr()) {
                tinyBytes += a->totalSize();
                tinyUsed += static_cast<unsigned long>(a->numAllocated()) * element;
            }
        }
    }
    std::printf("---------------Tiny Size = %uB, Used = %uB(%.2f%%) ---------------------------------\n",
                static_cast<unsigned>(tinyBytes), static_cast<unsigned>(tinyUsed),
                tinyBytes ? 100.0 * static_cast<double>(tinyUsed) / static_cast<double>(tinyBytes) : 0.0);
    PageOutHooks const& hooks = g_pcore.hooks;
    std::printf("In Memory Page Count = %d.\n", hooks.inMemoryPageCount ? hooks.inMemoryPageCount() : 0);
    std::printf("Swap object count = %d.\n", hooks.swapObjectCount ? hooks.swapObjectCount() : 0);
    if (int const fixedCount = g_pcore.lists[eFixedList].count) {
        std::puts("------------------------*****----------------------");
        std::printf("There are %d fixed allocator(s).\n", fixedCount);
        std::puts("------------------------*****----------------------");
    }
    if (pageOutAll())
        std::puts("Succeeded to page out all blocks!");
    std::fflush(stdout);
}

// ---- Inspection and test hooks ------------------------------------------------------------

PCoreMemMgr::Owner PCoreMemMgr::findOwner(void const* p)
{
    Owner owner;
    if (!p || !pcoreStarted())
        return owner;
    PCoreMemMgrLock lock;
    int index = 0;
    PCoreMemBlockAllocator* block = findBigAllocator(p, index);
    owner.slot = pcoreSlotOf(block);
    for (int c = 0; c < kPCoreTinyClassCount; ++c) {
        for (PCoreTinyBlockAllocator const* a = g_pcore.s_tinyBlockAllocators[c]; a; a = a->next()) {
            if (a->PCoreMemBlockAllocator::isInside(p)) {
                owner.kind = eTinyClass;
                owner.size = a->elementSize();
                return owner;
            }
        }
    }
    for (PCoreTinyBlockAllocator const* a = g_pcore.s_smallBlockAllocator; a; a = a->next()) {
        if (a->PCoreMemBlockAllocator::isInside(p)) {
            owner.kind = eSmallPage;
            owner.size = a->elementSize();
            return owner;
        }
    }
    if (block) {
        owner.kind = block->frozen() ? eWholeBlock : eBigPage;
        owner.size = block->frozen() ? block->totalSize() : block->elementSize();
    }
    return owner;
}

int PCoreMemMgr::listLength(AllocatorList list)
{
    if (!pcoreStarted())
        return 0;
    flushThreadCache();
    PCoreMemMgrLock lock;
    return g_pcore.lists[list].count;
}

PCoreMemBlockAllocator const* PCoreMemMgr::listEntry(AllocatorList list, int index)
{
    if (!pcoreStarted())
        return nullptr;
    flushThreadCache();
    PCoreMemMgrLock lock;
    PCoreMemBlockAllocator const* a = g_pcore.lists[list].head;
    while (a && index-- > 0)
        a = a->m_next;
    return a;
}

int PCoreMemMgr::bigAllocatorCount()
{
    if (!pcoreStarted())
        return 0;
    PCoreMemMgrLock lock;
    return g_pcore.s_bigAllocatorCount;
}

PCoreMemBlockAllocator const* PCoreMemMgr::bigAllocator(int slot)
{
    if (!pcoreStarted())
        return nullptr;
    PCoreMemMgrLock lock;
    if (slot < 0 || slot >= g_pcore.s_bigAllocatorCount)
        return nullptr;
    return g_pcore.s_bigBlockAllocators[slot];
}

unsigned PCoreMemMgr::treeAllocMask()
{
    if (!pcoreStarted())
        return 0;
    PCoreMemMgrLock lock;
    return g_pcore.MEM_TREE_ALLOC_MASK;
}

unsigned long PCoreMemMgr::allocatedMegabytes()
{
    if (!pcoreStarted())
        return 0;
    PCoreMemMgrLock lock;
    return g_pcore.s_allocatedMem;
}

PCoreTinyBlockAllocator const* PCoreMemMgr::tinyAllocator(int sizeClass)
{
    if (!pcoreStarted() || sizeClass < 0 || sizeClass >= kPCoreTinyClassCount)
        return nullptr;
    return g_pcore.s_tinyBlockAllocators[sizeClass];
}

PCoreTinyBlockAllocator const* PCoreMemMgr::smallPageAllocator()
{
    return pcoreStarted() ? g_pcore.s_smallBlockAllocator : nullptr;
}

void PCoreMemMgr::setSystemAllocLimitForTest(unsigned long bytes)
{
    g_pcore.systemAllocLimit.store(bytes, std::memory_order_relaxed);
}

void PCoreMemMgr::setReserveLimitForTest(unsigned long megabytes)
{
    if (g_pcore.mutex) {
        PCoreMemMgrLock lock;
        g_pcore.reserveLimitMB = megabytes;
    } else {
        g_pcore.reserveLimitMB = megabytes;
    }
}

// ---- Global operator bodies ---------------------------------------------------------------

namespace {

void* pcoreNewOnce(std::size_t size)
{
    if (pcoreStarted() && !g_pcore.s_useSystemNew.load(std::memory_order_relaxed))
        return PCoreMemMgr::alloc(size);
    return pcoreSystemAlloc(size);
}

}  // namespace

void* PCoreNew(std::size_t size)
{
    for (;;) {
        if (void* p = pcoreNewOnce(size))
            return p;
        // As the standard operator: let the new-handler free memory, else report the failure
        // instead of handing callers a null pointer.
        std::new_handler const handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* PCoreNewNoThrow(std::size_t size) noexcept
{
    try {
        return PCoreNew(size);
    } catch (...) {
        return nullptr;
    }
}

void PCoreDelete(void* p) noexcept
{
    if (p && !PCoreMemMgr::free(p))
        std::free(p);
}
