#pragma once

#include <cstddef>

class PCoreMemBlockAllocator;
class PCoreTinyBlockAllocator;

// The paint-core memory manager: the process-wide allocator behind paged-image pages, tiled-image
// tiles, the container library's allocation hooks and (when the build routes them) the global
// operator new and delete. It serves
//   - big pages: 64 KB elements of a few very large blocks (200, 100, 50, 25, 10, 5 and 2 MB),
//   - small pages: 16 KB elements of 2 MB blocks,
//   - general allocations: up to 256 KB from eight size classes (32 B to 256 KB) in 2 MB blocks;
//     bigger ones take a whole block of the closest size (never one more than five times the
//     request) or, above 200 MB, the system allocator.
// Blocks are reserved as address space; memory arrives as it is touched. They are never given
// back to the system. When the blocks are full the manager asks the page cache, through the
// page-out hooks, to page least recently used pages out and reuses their memory.
//
// A static class, started once by the process entry. Any thread: one recursive mutex serialises
// every operation on the tables and lists (recursive because page-out runs back through the page
// cache, which allocates and frees); the block allocators' own mutexes are always taken after it.
// Every size class and the ordinary (not fixed) 64 KB pages keep a cache per thread, so that most
// general allocations, page requests and frees take no lock and threads do not queue on it: a
// thread takes elements in batches, gives them back in batches when it holds too many, and gives
// back all it holds when it ends. For the three largest classes and the pages those batches pass
// between threads through a small shared shelf of whole batches (a lock held for a pointer move),
// so that threads allocating and freeing in bursts do not queue on the manager's lock either.
// Which block an address belongs to is read from a map of the address space by 2 MB granules,
// without the lock. An element in a thread's cache or on the shelf still counts as handed out in
// its block: the counting inspections and page-out give the calling thread's cache and the shelf
// back first (see flushThreadCache).
// Before startup() every call uses the system allocator.
class PCoreMemMgr {
public:
    PCoreMemMgr() = delete;

    // Reserves one block of every size level, makes the small-page and size-class allocators,
    // installs the container library's allocation hooks and takes over the global operators (in
    // builds that route them). Runs once; later calls do nothing. Throws std::bad_alloc only when
    // the lock cannot be made.
    static void startup();
    static bool wasStartedup();
    // While set, the global operators bypass the manager (system allocator). Returns the previous
    // value. Frees of the manager's memory are still recognised while it is set.
    static bool setUseSystemOperator(bool useSystem);

    // A general allocation, 16-byte aligned; falls back to the system allocator when no block can
    // serve it. Null only when the system allocator fails too. actual receives the bytes reserved
    // (the element or block size, or size itself from the system allocator). Pages out to empty a
    // block only inside a PageOutScope of the calling thread.
    static void* alloc(unsigned long size);
    static void* alloc(unsigned long size, unsigned long& actual);
    // Keeps p when size fits what p already has; otherwise moves it to a new allocation (null, p
    // untouched, when that fails). Null p is alloc(size).
    static void* realloc(void* p, unsigned long size);
    // Takes p back when the manager owns it (true). False means p is not the manager's: the
    // caller gives it to the system free. Before startup, frees p itself and answers true. size is
    // not needed and may be 0.
    static bool free(void* p, unsigned long size = 0);

    // One 64 KB page, or null. pageOutAllowed lets the page cache page a page out to make room
    // (the hooks then run on the calling thread, which must be the one using pages); fixed takes
    // the page from blocks kept for fixed pages (tiled-image tiles).
    static void* allocBigPage(bool pageOutAllowed, bool fixed);
    // The same, with zero set when the page is known to read as zero throughout: memory the
    // system has never had written since the block was reserved. A caller that wants a zero
    // page then need not write it, so that the parts it never paints cost no memory.
    static void* allocBigPage(bool pageOutAllowed, bool fixed, bool& zero);
    // Gives a big page back (to its block, or to the system free when no block owns it).
    static void freeBigPage(void* p, bool fixed);
    // One 16 KB page; when no block can be had, the page cache pages one out (on the calling
    // thread, which must be the one using pages). Null when that fails too.
    static void* allocSmallPage();
    // Gives a small page back, also one that the page cache served from a 64 KB element.
    static void freeSmallPage(void* p);
    // A whole block for a size class's chain: a 2 MB block from the empty list or a new one
    // (another size: the closest level's block); never page-out, never the system allocator, so
    // that page memory stays within the blocks. Null when none can be had. sizeClass (0 to 7, or
    // -1 for a chain that is not one of the manager's classes) lets frees of the block's elements
    // be recognised without the lock.
    static void* allocClassBlock(unsigned long size, unsigned long& actual, int sizeClass = -1);
    // Takes back a block that allocClassBlock handed out.
    static void freeClassBlock(void* block);
    // An element of the smallest size class of at least size (up to 262144 bytes), else of a
    // larger class; null when none can be had. The classes up to 4096 bytes are served from a
    // cache of the calling thread, filled and emptied in batches under the lock.
    static void* allocTiny(unsigned long size);
    // Gives back a size-class element or a whole block (how a size class returns its block).
    static void freeTiny(void* p);

    // Reserves one more block of a size level (0 = 200 MB ... 6 = 2 MB); null when refused (the
    // level is complete, 1227 MB are reserved, 500 slots are in use) or the system refuses.
    static PCoreMemBlockAllocator* createAllocator(int level);
    // A block allocator of a level with nothing handed out, emptying one by page-out if needed
    // and permitted on this thread (pageOutPermitted).
    static PCoreMemBlockAllocator* findFreeAllocator(int level);
    // The block allocator whose block holds p; index receives the position p would take in the
    // address-sorted table.
    static PCoreMemBlockAllocator* findBigAllocator(void const* p, int& index);

    // Gives what the calling thread's cache and the shared shelf hold back to the size classes and
    // blocks. pageMemory, listLength, listEntry, releaseFreeBlocks, pageOutAll and emptying a block
    // by page-out call it first; the caches of other threads stay (at most a few MB each).
    static void flushThreadCache();

    // Pages out every page held in blocks that are neither fixed nor whole-block allocations;
    // true when they all became empty.
    static bool pageOutAll();
    // Bracket a layout refresh that reallocates tiled images: blocks of fixed pages emptied
    // meanwhile are kept for fixed pages. Nests.
    static void lockFixedAllocators();
    static void unlockFixedAllocators();
    // Bytes of 64 KB elements handed out (whole-block allocations not counted).
    static unsigned long pageMemory();
    // Gives the memory of every block with nothing handed out back to the system
    // (madvise MADV_DONTNEED): the address space stays reserved and fills again as it is used.
    // Returns the bytes given back. The page cache calls it when it trims to its budget.
    static unsigned long releaseFreeBlocks();
    // Prints the allocator tables to standard output, then pages everything out.
    static void dump();

    // What the page cache does for the manager; installed by the page cache when it is made. An
    // entry left null answers nothing (null or 0).
    //
    // When the hooks run: only on a thread that is inside a page request — allocBigPage with
    // page-out allowed, allocSmallPage, pageOutAll (and dump), or an open PageOutScope — and never
    // while a hook already runs on that thread (a page-out that itself allocates does not page out
    // again). They run under the manager's lock. Every other allocation (general allocations, the
    // global operators, the container hooks, from any thread) never reaches them: when the blocks
    // are full it takes a new block or the system allocator instead. The page cache's page
    // requests come under its own lock; pageOutAll and dump take that lock first through the
    // enter hook, so the cache's lock always comes before the manager's.
    struct PageOutHooks {
        // Pages out the least recently used 4-byte page and returns its 64 KB memory, which
        // stays handed out and passes to the caller; null when there is none.
        void* (*pageOutForBigPage)() = nullptr;
        // The same for a 16 KB page, else a 4-byte page's 64 KB memory; null when none.
        void* (*pageOutForSmallPage)() = nullptr;
        // Empties the address range [lo, hi) of up to count 4-byte pages, moving each into a
        // page from allocBigPage(false, false) while that succeeds, else paging it out, and giving
        // the old memory back with freeBigPage. Returns 65536 times the pages handled.
        unsigned long (*pageOutRange)(void* lo, void* hi, int count) = nullptr;
        // For dump(): pages held in memory, and swap objects in use.
        int (*inMemoryPageCount)() = nullptr;
        int (*swapObjectCount)() = nullptr;
        // Take and release the page cache's own lock. The operations that page out on the
        // manager's initiative rather than inside a page request of the cache (pageOutAll, dump)
        // call enter before taking the manager's lock and leave after releasing it, so that the
        // cache's lock always comes first, as in the cache's own page requests.
        void (*enter)() = nullptr;
        void (*leave)() = nullptr;
    };
    static void setPageOutHooks(PageOutHooks const& hooks);

    // Lets the calls made on this thread while it is open page out through the hooks (see
    // PageOutHooks), general allocations included. Page requests open one themselves; page
    // storage code that must make room in some other way may open one where no page memory is
    // held through a raw pointer that is not retained. Nests; one thread only.
    class PageOutScope {
    public:
        PageOutScope();
        ~PageOutScope();
        PageOutScope(PageOutScope const&) = delete;
        PageOutScope& operator=(PageOutScope const&) = delete;
    };
    // True when the calling thread may page out now: inside a PageOutScope and not inside a hook.
    static bool pageOutPermitted();

    // --- Inspection, for the memory display and tests. ---
    enum OwnerKind {
        eSystem = 0,     // not the manager's (system allocator)
        eTinyClass = 1,  // an element of a size class; size is the class's element size
        eSmallPage = 2,  // a 16 KB element of the small-page allocator
        eBigPage = 3,    // a 64 KB element of a block
        eWholeBlock = 4  // a block handed out whole; size is the block size
    };
    struct Owner {
        OwnerKind kind = eSystem;
        unsigned long size = 0;
        int slot = -1;  // allocator-table slot of the block holding p, -1 when none
    };
    static Owner findOwner(void const* p);

    enum AllocatorList { eEmptyList = 1, eFreeList = 2, eFixedList = 3 };
    static int listLength(AllocatorList list);
    // The index-th allocator from the list's head; null past the end.
    static PCoreMemBlockAllocator const* listEntry(AllocatorList list, int index);
    // Slots in use of the allocator table (a level owns as many slots as its maximum count).
    static int bigAllocatorCount();
    // The allocator in a slot; null for a slot whose block was not made.
    static PCoreMemBlockAllocator const* bigAllocator(int slot);
    // Bit j set while size level j may still reserve blocks.
    static unsigned treeAllocMask();
    // Megabytes of blocks reserved so far.
    static unsigned long allocatedMegabytes();
    // Size class 0 to 7 (32, 128, 512, 1024, 4096, 16384, 65536, 262144 bytes), and the small-page
    // allocator; null before startup.
    static PCoreTinyBlockAllocator const* tinyAllocator(int sizeClass);
    static PCoreTinyBlockAllocator const* smallPageAllocator();
    // True in builds where the global operator new and delete come through the manager.
    static bool routesGlobalOperators();

    // --- Test hooks: simulate a small machine without exhausting this one. ---
    // System allocations above bytes fail (0: no limit).
    static void setSystemAllocLimitForTest(unsigned long bytes);
    // Blocks are refused once more than megabytes are reserved (the default is 1227). Set before
    // startup(), it also keeps start-up from reserving the first block of a level that would
    // pass it.
    static void setReserveLimitForTest(unsigned long megabytes);

private:
    static void init();
    static bool _freeBigPage(PCoreMemBlockAllocator* allocator, void* p, bool fixed);
    static bool freeToBlock(void* p, bool fixed);
    static bool emptyByPageOut(PCoreMemBlockAllocator* allocator);
    static void* takeWholeBlock(PCoreMemBlockAllocator* allocator, unsigned long& actual);
    static PCoreMemBlockAllocator* firstEmpty2MB();
    static PCoreMemBlockAllocator* takeForFixedPages();
    static void* serveOrdinary(PCoreMemBlockAllocator* allocator, bool& zero);
    // Caller holds the lock: one page from the ordinary blocks, a new block if need be; never
    // pages out. Null when no block can serve. zero: as allocBigPage's.
    static void* allocOrdinaryPage(bool& zero);
    static void insertSorted(PCoreMemBlockAllocator* allocator);
    // Links an allocator that is on no list at the head or the tail of a list.
    static void pushOnto(int list, PCoreMemBlockAllocator* allocator, bool atHead);
    static void unlink(PCoreMemBlockAllocator* allocator);
    static void pushEmpty(PCoreMemBlockAllocator* allocator);
};

// The bodies of the global operators. PCoreNew throws std::bad_alloc when neither the manager
// nor the system allocator has memory; PCoreNewNoThrow returns null then. PCoreDelete recognises
// the manager's memory and gives anything else to the system free.
void* PCoreNew(std::size_t size);
void* PCoreNewNoThrow(std::size_t size) noexcept;
void PCoreDelete(void* p) noexcept;
