#pragma once
// The process-wide page cache: keeps the memory of page records (PageData) on least-recently-
// used lists, pages records out to two swap files and back in, turns uniform pages into solid
// ones lazily through the scan list, and holds page memory under a byte budget derived from the
// host's memory size.
//
// Page memory comes from the paint-core memory manager (PCoreMemMgr). The cache pages out itself
// when the memory in use reaches the budget; once the manager has started, the budget stays as
// set (before, it grows while the machine has memory to spare). The manager also pages out,
// through the page-out hooks that the cache installs when it is made, when its blocks are full.
//
// Lists (all linked through the records, insertion at the head):
//  - big and small in-memory lists: unretained 4-byte and 1-byte records in memory, most
//    recently used at the head; page-out victims are taken from the tail;
//  - the locked list: retained records (pinned in memory, never paged out);
//  - the swap list: records whose pixels are only in a swap file;
//  - the scan list: records written since their last solid test, newest first.
//
// Any thread. One recursive lock, the page-storage lock (SmartImageCache::Lock), guards the lists,
// the swap files, the budget, every page record's state and fields, and the page grids of the
// paged images; every operation here, of the page slots (SmartImgPage) and of the grids takes
// it. Pixels are copied outside it: a page request that hands out page memory pins the record
// (PageData::m_pins, SmartImgPage::RealizeAndPin), and a pinned record is never paged out, moved,
// collapsed into a solid value or freed by another thread until it is unpinned. So several
// threads may use their own paged images at once, and several threads may read one image at once;
// the writers of one image stay one at a time, and not alongside its readers.
// Lock order: this lock, then the memory manager's (the manager takes this one first, through
// the enter hook, before it pages out on its own initiative), then the pools'.

#include "PageGeometry.h"
#include "Observer.h"
#include "PageData.h"
#include "PageSemaphore.h"
#include "SwapFile.h"

#include <cstdint>
#include <mutex>

class SmartImageCache : public Observer {
public:
    static constexpr std::uint32_t kAlive = kAliveSignature;

    // Holds the page-storage lock for a scope. Recursive: code holding it may call any page,
    // grid or cache operation, each of which takes it again.
    class Lock {
    public:
        Lock() : m_mutex(GetInstance()->m_mutex) { m_mutex.lock(); }
        ~Lock() { m_mutex.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        std::recursive_mutex& m_mutex;
    };

    // The cache, made on first use (see the constructor's notes in the source). Never destroyed:
    // the swap files are closed by SIDCleanUpTempFiles at process exit.
    static SmartImageCache* GetInstance();

    // --- Page memory. ---
    // Gives a record page memory and makes it eValidInMem (nothing for a record already in
    // memory). May test scan-list pages for solid and page others out first. The contents are
    // not set (marker words in the corners). Throws std::bad_alloc when neither the memory
    // manager nor the system has a page.
    void AllocPageData(PageData* record);
    // The same for a page about to be filled with zeros: true when its memory is known to read
    // as zero already (then it is left unwritten, the corner markers too), false when the
    // caller must still write it.
    bool AllocZeroPageData(PageData* record);
    // Gives back a record's memory or swap copy; state eFreed. Refused (going-down flag) for a
    // retained record.
    void FreePageData(PageData* record);
    // A swapped record gets memory and is read back; its swap object is kept, so paging it out
    // again before a write costs no write. Answers false when the record could not be read: the
    // page is then marked lost (PageData::m_lost), filled with a marker pattern (magenta and
    // black squares, or 255 and 0 for masks) and reported on standard output; it stays usable.
    // The mark travels with copies of the record and ends when the page is overwritten whole;
    // paged-image reads that meet it answer ilStatusPageLost.
    bool PageIn(PageData* record);

    enum PageOutResult {
        ePagedOutSolid = 0,   // the page was uniform: it became eSolid, nothing written
        ePagedOutSwapped = 1, // it is in a swap file now (written, or its earlier copy still valid)
        eKeptInMemory = 2     // it could not be written (reported); it stays in memory
    };
    // Takes a record in memory out of memory. On success memory receives the former page
    // memory, which the caller frees or reuses, and the bytes in use are lowered; on
    // eKeptInMemory nothing changes. With allowWrite false only pages that need no write go.
    PageOutResult PageOut(PageData* record, void*& memory, bool allowWrite = true);
    // Page out the least recently used unlocked record and return its memory (stays allocated,
    // passes to the caller): a 1-byte one (else a 4-byte one) for a small page; a 4-byte one for
    // a big page. Null when there is none, every candidate failed to be written, or going down.
    void* PageOutForSmallPage();
    void* PageOutForBigPage();
    // Empties the address range [lo, hi) of up to count 4-byte pages: each is moved into a page
    // elsewhere while the memory manager has one (allocBigPage without page-out), else paged out;
    // the old memory goes back through freeBigPage. Returns 65536 times the pages handled.
    unsigned long PageOut(void* lo, void* hi, int count);
    // Sets the budget (clamped to [32 MB, min(MaxSPImageCacheSize MB, 1 GB)]) and pages out down
    // to it; the memory manager's blocks left with nothing handed out give their memory back to
    // the system. Nothing when going down.
    void SetImageCacheSize(std::int64_t bytes);
    // Returns the record's swap object to its swap file and clears the pointer.
    void ReleaseSwapObject(PageData* record);

    // --- Lists. Each is followed by ConfirmListCounts(). ---
    void AddToInMemList(PageData* record);
    void RemoveFromInMemList(PageData* record);
    void AddToScanList(PageData* record);
    void RemoveFromScanList(PageData* record);
    void AddToSwapList(PageData* record);
    void RemoveFromSwapList(PageData* record);
    void AddToLockedList(PageData* record);
    void RemoveFromLockedList(PageData* record);
    // Moves the record to the list that its state and retain mark call for (head insertion):
    // retained and not swapped -> locked; eValidInMem -> its in-memory list; eSwapped -> swap
    // list; otherwise out of every list. Nothing when it is already there.
    void UpdateListPlacement(PageData* record);
    // Ends a retain taken for the duration of an operation (the copy constructor's): retain count
    // - 1, and at 0 the record leaves the locked list for its in-memory list.
    void DropTemporaryRetain(PageData* record);
    // In checking mode, verifies every list; a mismatch sets the going-down flag.
    void ConfirmListCounts();

    // The counts and heads; lists and records change under the lock, so a caller that walks
    // from a head holds it.
    int GetSwapListCount() const { return locked(m_swapCount); }
    int GetInMemPageCount() const { return locked(m_bigCount); }
    int GetSmallInMemPageCount() const { return locked(m_smallCount); }
    int GetScanListCount() const { return locked(m_scanCount); }
    int GetLockedListCount() const { return locked(m_lockedCount); }
    // The first (newest) record of the scan list; null when empty. For walking with m_scanNext.
    PageData* GetScanListHead() const { return locked(m_scanHead); }
    // The head (most recently used) of the big or small in-memory list.
    PageData* GetInMemListHead(bool big) const { return locked(big ? m_bigHead : m_smallHead); }

    // --- Budget. ---
    std::uint64_t GetBudget() const { return locked(m_budget); }
    std::uint64_t GetBytesInUse() const { return locked(m_bytesInUse); }
    // Page bytes that can still be kept: what the budget leaves in memory plus the space left for
    // the swap files.
    std::uint64_t SpaceLeft() const;
    // The page-cache budget in MB for the host's memory, computed once: see sBudgetMegabytes.
    static int MaxSPImageCacheSize();
    // Budget in MB for a machine of totalMegabytes: total minus a reserve that grows with it
    // (256 MB from 768 MB on), 16 below 64 MB, limited to 16..1536.
    static int sBudgetMegabytes(std::uint64_t totalMegabytes);
    // The host's total and available memory in MB, 2048 when the host gives no callback.
    static std::uint64_t PhysicalMemoryTotal();
    static std::uint64_t PhysicalMemoryAvail();
    static int FSCacheSize() { return 8; }

    // --- Statistics. ---
    int GetRealizeHits() const { return locked(m_realizeHits); }
    int GetPageIns() const { return locked(m_pageIns); }
    // Records written to a swap file, and pages found lost on page-in, since the cache was made.
    int GetSwapWrites() const { return locked(m_swapWrites); }
    int GetLostPages() const { return locked(m_lostPages); }
    // Pages given memory for their pixels (a realized page; a page-in not counted) since the
    // cache was made.
    int GetPagesRealized() const { return locked(m_pagesRealized); }
    // Caller holds the lock.
    void CountRealizeHit() { ++m_realizeHits; }
    void CountPageIn() { ++m_pageIns; }

    // The swap files; used under the lock.
    SwapFile& GetBigSwapFile() { return m_bigSwap; }
    SwapFile& GetSmallSwapFile() { return m_smallSwap; }
    std::uint32_t signature() const { return m_signature; }

    // --- Test hooks. ---
    // Sets the budget to exactly bytes (no clamping) and keeps it there: the cache no longer
    // grows it on its own, and pages out down to it now and whenever memory reaches it. 0
    // returns to the normal budget.
    void SetBudgetForTest(std::uint64_t bytes);
    // Closes both swap files when no object of theirs is in use, so that the next page-out
    // makes new ones (in the caches folder of the moment). True when both are closed.
    bool ResetSwapFilesForTest();

    // The observer side does nothing: the cache observes nothing in particular.
    void update(Observable*) override {}
    void disconnect(Observable*) override {}

private:
    SmartImageCache();
    ~SmartImageCache() override;

    template <class T>
    T locked(const T& field) const
    {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        return field;
    }

    // zero: set when the memory is known to read as zero (fresh from the system).
    void* obtainPageMemory(bool big, bool& zero);
    bool allocPageData(PageData* record, bool wantZero);
    void adoptPageMemory(PageData* record, void* memory);
    void releasePageMemory(bool big, void* memory);
    void solidScanDownTo(std::uint64_t limit, std::uint64_t incoming);
    void trimToBudget(std::uint64_t incoming);
    void* pageOutVictim(bool big);
    bool isVictim(const PageData* record) const;
    PageOutResult pageOutLocked(PageData* record, void*& memory, bool allowWrite);
    void markLost(PageData* record);
    // Where a list (PageData::CacheList) keeps its head, tail (null for lists without one) and
    // count; all null for eNoList.
    struct ListRef {
        PageData** head = nullptr;
        PageData** tail = nullptr;
        int* count = nullptr;
    };
    ListRef listRef(std::uint8_t list);
    void unlinkFromList(PageData* record);
    void linkIntoList(PageData* record, std::uint8_t list);
    void warnLockedCount();
    // The memory manager's enter and leave hooks: the lock, taken first.
    static void sHookEnter();
    static void sHookLeave();

    friend void SIDCleanUpTempFiles();

    int m_scanPending = 0;
    std::uint32_t m_signature = kAlive;
    std::uint64_t m_budget = 0;
    std::uint64_t m_bytesInUse = 0;
    int m_realizeHits = 0;
    int m_pageIns = 0;
    int m_swapWrites = 0;
    int m_lostPages = 0;
    int m_pagesRealized = 0;
    int m_scanCount = 0;
    PageData* m_scanHead = nullptr;
    int m_bigCount = 0;
    PageData* m_bigHead = nullptr;
    PageData* m_bigTail = nullptr;
    int m_smallCount = 0;
    PageData* m_smallHead = nullptr;
    PageData* m_smallTail = nullptr;
    int m_lockedCount = 0;
    PageData* m_lockedHead = nullptr;
    int m_swapCount = 0;
    PageData* m_swapHead = nullptr;
    SwapFile m_bigSwap;
    SwapFile m_smallSwap;
    PageSemaphore m_lock;
    mutable std::recursive_mutex m_mutex;
    bool m_fixedBudget = false;
    bool m_lockedWarned = false;
    int m_lockedWarnCounter = 0;
};

// Run at process exit (registered when the cache is made): sets the going-down flag, unless it
// is set already, and closes both swap files.
void SIDCleanUpTempFiles();
