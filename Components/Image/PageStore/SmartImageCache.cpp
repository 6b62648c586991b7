#include "SmartImageCache.h"

#include "PCoreMemMgr.h"
#include "PageFunctions.h"
#include "SidHostCallbacks.h"
#include "SmartImageFlags.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::uint64_t kCacheMB = 1048576;
constexpr std::uint64_t kCacheMaxBudget = 1073741824; // 1 GB
constexpr std::uint64_t kCacheMinBudget = 33554432;   // 32 MB

// Storage of the one cache: never destroyed, so page records released by static destructors at
// exit still find it.
alignas(SmartImageCache) unsigned char g_cacheStorage[sizeof(SmartImageCache)];
SmartImageCache* g_cacheInstance = nullptr;

void* cacheHookBigPage()
{
    return SmartImageCache::GetInstance()->PageOutForBigPage();
}

void* cacheHookSmallPage()
{
    return SmartImageCache::GetInstance()->PageOutForSmallPage();
}

unsigned long cacheHookRange(void* lo, void* hi, int count)
{
    return SmartImageCache::GetInstance()->PageOut(lo, hi, count);
}

int cacheHookInMemCount()
{
    return SmartImageCache::GetInstance()->GetInMemPageCount();
}

int cacheHookSwapCount()
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    return cache->GetBigSwapFile().liveObjects() + cache->GetSmallSwapFile().liveObjects();
}

// The marker pattern of a page whose swap copy was lost: 8 by 8 squares of opaque magenta and
// opaque black (masks: 255 and 0), which no brush produces by accident.
void cacheFillLost(PageData* record)
{
    for (int y = 0; y < kPageSide; ++y)
        for (int x = 0; x < kPageSide; ++x) {
            const bool on = ((x >> 3) ^ (y >> 3)) & 1;
            if (record->isBig())
                record->bigPixels()[y * kPageSide + x] = on ? 0xffff00ffu : 0xff000000u;
            else
                record->smallPixels()[y * kPageSide + x] = on ? 255 : 0;
        }
}

} // namespace

SmartImageCache* SmartImageCache::GetInstance()
{
    // Made once; the static's guard makes a race between two first users safe.
    static SmartImageCache* const instance = [] {
        g_cacheInstance = new (g_cacheStorage) SmartImageCache();
        // Registered after the cache is complete, so the exit function never sees half of it.
        std::atexit(SIDCleanUpTempFiles);
        return g_cacheInstance;
    }();
    return instance;
}

SmartImageCache::SmartImageCache()
{
    m_bigSwap.setRecordSize(kBigPageBytes);
    m_bigSwap.setPlanes(true);
    m_bigSwap.setCompress(true);
    m_smallSwap.setRecordSize(kSmallPageBytes);
    m_smallSwap.setCompress(true);

    if (SmartImageFlags::SmartImageParanoidChecking_ == -1) {
        SmartImageFlags::SmartImageParanoidChecking_ = std::getenv("ORBEL_SP_SMARTIMAGE_CHECKING") ? 1 : 0;
        if (SmartImageFlags::SmartImageParanoidChecking_) {
            std::printf("SID: SmartImage checking is enabled.");
            std::printf("\n");
        }
    }
    m_budget = std::min<std::uint64_t>(static_cast<std::uint64_t>(MaxSPImageCacheSize()) * kCacheMB, kCacheMaxBudget);
    ConfirmListCounts();

    if (std::getenv("ORBEL_SP_USE_OLD_IMAGEID")) {
        std::printf("\nSID: Using Old ImageID method. Performance may be degraded.");
        std::printf("\n");
        std::printf("Tarnvale: to use the new method, unsetenv ORBEL_SP_USE_OLD_IMAGEID\n");
        SmartImageFlags::UseNewImageID = 0;
    } else {
        SmartImageFlags::UseNewImageID = 1;
    }
    std::fflush(stdout);

    // The hooks take this cache's lock. The manager calls them only inside a page request of
    // the calling thread (allocBigPage with page-out allowed and allocSmallPage, which only this
    // cache calls, from AllocPageData and PageIn, under the lock) or after the enter hook took
    // the lock (pageOutAll, the debug dump), so the lock always comes before the manager's. The
    // victims are never pages that some thread uses through a raw pointer: those are pinned or
    // retained. General allocations of any thread never page out.
    PCoreMemMgr::PageOutHooks hooks;
    hooks.pageOutForBigPage = cacheHookBigPage;
    hooks.pageOutForSmallPage = cacheHookSmallPage;
    hooks.pageOutRange = cacheHookRange;
    hooks.inMemoryPageCount = cacheHookInMemCount;
    hooks.swapObjectCount = cacheHookSwapCount;
    hooks.enter = &SmartImageCache::sHookEnter;
    hooks.leave = &SmartImageCache::sHookLeave;
    PCoreMemMgr::setPageOutHooks(hooks);
}

void SmartImageCache::sHookEnter()
{
    GetInstance()->m_mutex.lock();
}

void SmartImageCache::sHookLeave()
{
    GetInstance()->m_mutex.unlock();
}

SmartImageCache::~SmartImageCache()
{
    m_smallSwap.Kill();
    m_bigSwap.Kill();
    m_signature = kDeadSignature;
}

void SIDCleanUpTempFiles()
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    const SmartImageCache::Lock lock;
    if (SmartImageFlags::GoingDown)
        return;
    SmartImageFlags::sSetGoingDown();
    cache->m_bigSwap.Kill();
    cache->m_smallSwap.Kill();
}

// --- Budget. ---

int SmartImageCache::sBudgetMegabytes(std::uint64_t m)
{
    std::uint64_t budget;
    if (m >= 768)
        budget = m - 256;
    else if (m >= 384)
        budget = m - 192;
    else if (m >= 256)
        budget = m - 128;
    else if (m >= 192)
        budget = m - 96;
    else if (m >= 128)
        budget = m - 80;
    else if (m >= 96)
        budget = m - 64;
    else if (m >= 64)
        budget = m - 48;
    else
        budget = 16;
    return static_cast<int>(std::clamp<std::uint64_t>(budget, 16, 1536));
}

int SmartImageCache::MaxSPImageCacheSize()
{
    static const int budget = [] {
        auto total = SidHostCallbacks::sGet().TotalPhysicalMemory;
        const std::uint64_t m = total ? (total() >> 10) : 2048;
        return sBudgetMegabytes(m);
    }();
    return budget;
}

std::uint64_t SmartImageCache::PhysicalMemoryTotal()
{
    auto total = SidHostCallbacks::sGet().TotalPhysicalMemory;
    return total ? (total() >> 10) : 2048;
}

std::uint64_t SmartImageCache::PhysicalMemoryAvail()
{
    auto avail = SidHostCallbacks::sGet().AvailablePhysicalMemory;
    return avail ? (avail() >> 10) : 2048;
}

std::uint64_t SmartImageCache::SpaceLeft() const
{
    const std::uint64_t budget = GetBudget(), inUse = GetBytesInUse();
    return (budget > inUse ? budget - inUse : 0) + SwapFile::sFolderSpaceLeft();
}

void SmartImageCache::SetImageCacheSize(std::int64_t bytes)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (SmartImageFlags::GoingDown)
        return;
    m_lock.WriteLock(-1, 0);
    const std::uint64_t limit = static_cast<std::uint64_t>(MaxSPImageCacheSize()) * kCacheMB;
    std::uint64_t budget = bytes > 0 ? std::min(static_cast<std::uint64_t>(bytes), limit) : 0;
    budget = std::min(std::max(budget, kCacheMinBudget), kCacheMaxBudget);
    m_budget = budget;
    m_fixedBudget = false;
    trimToBudget(0);
    // Blocks that the trim emptied keep their memory until it is given back explicitly.
    PCoreMemMgr::releaseFreeBlocks();
    m_lock.UnLock();
}

void SmartImageCache::SetBudgetForTest(std::uint64_t bytes)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (bytes == 0) {
        m_fixedBudget = false;
        m_budget = std::min<std::uint64_t>(static_cast<std::uint64_t>(MaxSPImageCacheSize()) * kCacheMB,
                                           kCacheMaxBudget);
        return;
    }
    m_budget = bytes;
    m_fixedBudget = true;
    trimToBudget(0);
    PCoreMemMgr::releaseFreeBlocks();
}

bool SmartImageCache::ResetSwapFilesForTest()
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    bool closed = true;
    for (SwapFile* file : {&m_bigSwap, &m_smallSwap}) {
        if (file->liveObjects() == 0)
            file->Kill();
        closed = closed && !file->isOpen();
    }
    return closed;
}

// Solid-tests scan-list records while the bytes in use plus incoming exceed limit. Each test
// takes the record off the scan list (a uniform one also gives its memory back), so this ends.
void SmartImageCache::solidScanDownTo(std::uint64_t limit, std::uint64_t incoming)
{
    while (m_bytesInUse + incoming > limit) {
        PageData* candidate = m_scanHead;
        while (candidate && candidate->isHeld())
            candidate = candidate->m_scanNext;
        if (!candidate)
            break;
        if (!PageData::sCheck(candidate)) {
            RemoveFromScanList(candidate);
            continue;
        }
        candidate->WalkPage(nullptr);
        if (candidate->m_scanMark == 0)
            RemoveFromScanList(candidate); // never stay on: the loop must make progress
    }
}

// Brings the memory in use under the budget: uniform pages first, then the least recently used
// 4-byte pages, then 1-byte pages. With incoming (the bytes of a page about to be allocated)
// room is made for it too; without, the memory in use ends below the budget.
void SmartImageCache::trimToBudget(std::uint64_t incoming)
{
    auto over = [&] { return incoming ? m_bytesInUse + incoming > m_budget : m_bytesInUse >= m_budget; };
    solidScanDownTo(m_budget, incoming);
    while (over()) {
        void* memory = pageOutVictim(true);
        if (!memory)
            break;
        PCoreMemMgr::freeBigPage(memory, false);
    }
    while (over()) {
        void* memory = pageOutVictim(false);
        if (!memory)
            break;
        PCoreMemMgr::freeSmallPage(memory);
    }
}

// --- Page memory. ---

void* SmartImageCache::obtainPageMemory(bool big, bool& zero)
{
    zero = false;
    // Uniform pages give their memory back before anything is paged out.
    const std::uint64_t budget = m_budget;
    solidScanDownTo(budget - budget / 4, 0);

    const std::uint64_t incoming = big ? kBigPageBytes : kSmallPageBytes;
    if (PCoreMemMgr::wasStartedup() || m_fixedBudget) {
        // With the memory manager started the budget holds as set: the manager pages out only
        // when its blocks are full, which is far beyond a budget the application chose.
        trimToBudget(incoming);
    } else if (m_bytesInUse >= m_budget) {
        // Grow by 16 MB while the machine has memory to spare (64-bit: machines have more than
        // 4 GB), else page out down to the budget.
        const std::uint64_t avail = PhysicalMemoryAvail();
        std::uint64_t grow = 0;
        if (avail >= 97)
            grow = std::min<std::uint64_t>(avail * kCacheMB - 67108864, 16777216);
        SetImageCacheSize(static_cast<std::int64_t>(m_budget + grow));
    }

    void* memory = big ? PCoreMemMgr::allocBigPage(true, false, zero) : PCoreMemMgr::allocSmallPage();
    if (!memory) {
        // The manager could neither serve nor page out; the system allocator is the last
        // resort, and freeBigPage / freeSmallPage hand memory no block owns to the system free.
        memory = std::malloc(big ? kBigPageBytes : kSmallPageBytes);
    }
    if (!memory) {
        SmartImageFlags::sSetGoingDown();
        throw std::bad_alloc();
    }
    return memory;
}

void SmartImageCache::adoptPageMemory(PageData* record, void* memory)
{
    record->m_pixels = memory;
    m_bytesInUse += static_cast<std::uint64_t>(record->pageBytes());
    record->m_state = PageData::eValidInMem;
    UpdateListPlacement(record);
}

void SmartImageCache::releasePageMemory(bool big, void* memory)
{
    if (big)
        PCoreMemMgr::freeBigPage(memory, false);
    else
        PCoreMemMgr::freeSmallPage(memory);
}

void SmartImageCache::AllocPageData(PageData* record) { (void)allocPageData(record, false); }

bool SmartImageCache::AllocZeroPageData(PageData* record) { return allocPageData(record, true); }

bool SmartImageCache::allocPageData(PageData* record, bool wantZero)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!PageData::sCheck(record) || record->m_state == PageData::eValidInMem)
        return false;
    if (record->m_bytesPerPixel != 1 && record->m_bytesPerPixel != 4) {
        SmartImageFlags::sSetGoingDown();
        return false;
    }
    m_lock.WriteLock(-1, 0);
    const bool big = record->isBig();
    bool zero = false;
    void* memory = obtainPageMemory(big, zero);
    // A zero page wanted and had: nothing to mark, since its caller would clear the markers at
    // once; left unwritten, its memory arrives only where it is painted. (The checking fill
    // still goes in: that mode is there to show pages used unwritten.)
    zero = zero && wantZero && !SmartImageFlags::sChecking();
    if (zero) {
        // Left as the system gave it.
    } else if (big) {
        // Corner markers: a page handed out without being written shows where it came from.
        auto* words = static_cast<unsigned*>(memory);
        words[0] = 0x11111111u;
        words[127] = 0x22222222u;
        words[16256] = 0x33333333u;
        words[16383] = 0x44444444u;
        if (SmartImageFlags::sChecking())
            Set64K(words, 0xff10ff10u);
    } else {
        auto* bytes = static_cast<unsigned char*>(memory);
        bytes[0] = 17;
        bytes[127] = 34;
        bytes[16256] = 51;
        bytes[16383] = 68;
        if (SmartImageFlags::sChecking())
            Set16K(bytes, 53);
    }
    adoptPageMemory(record, memory);
    ++m_pagesRealized;
    m_lock.UnLock();
    ConfirmListCounts();
    return zero;
}

void SmartImageCache::FreePageData(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!PageData::sCheck(record))
        return;
    if (record->m_retained || record->m_retainCount != 0) {
        // Someone holds this page's memory; giving it back would pull it from under them.
        SmartImageFlags::sSetGoingDown();
        return;
    }
    m_lock.WriteLock(-1, 0);
    switch (record->m_state) {
    case PageData::eSwapped:
        ReleaseSwapObject(record);
        RemoveFromSwapList(record);
        record->m_state = PageData::eFreed;
        break;
    case PageData::eValidInMem: {
        void* memory = record->m_pixels;
        if (memory && SmartImageFlags::sChecking()) {
            if (record->isBig())
                Set64K(record->bigPixels(), 0xff1010ffu);
            else
                Set16K(record->smallPixels(), 165);
        }
        RemoveFromInMemList(record);
        RemoveFromScanList(record);
        ReleaseSwapObject(record);
        record->m_pixels = nullptr;
        record->m_state = PageData::eFreed;
        if (memory) {
            releasePageMemory(record->isBig(), memory);
            m_bytesInUse -= std::min<std::uint64_t>(m_bytesInUse, static_cast<std::uint64_t>(record->pageBytes()));
        }
        break;
    }
    default:
        record->m_pixels = nullptr;
        break;
    }
    UpdateListPlacement(record);
    m_lock.UnLock();
}

void SmartImageCache::markLost(PageData* record)
{
    cacheFillLost(record);
    ReleaseSwapObject(record); // the copy in the file is unreadable; the marker page is what remains
    record->m_lost = 1;
    record->m_clean = 0;
    record->m_transparency = 0;
    ++m_lostPages;
    std::printf("SID: Error: A page could not be read back from the swap file and has been lost; it is shown as a "
                "pattern of squares.\n");
    std::fflush(stdout);
}

bool SmartImageCache::PageIn(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!PageData::sCheck(record))
        return false;
    if (record->m_state != PageData::eSwapped) {
        SmartImageFlags::sSetGoingDown();
        return false;
    }
    m_lock.WriteLock(-1, 0);
    const bool big = record->isBig();
    // Memory first: finding it may page other records out, but never this one (it is swapped).
    bool zero = false;
    void* memory = obtainPageMemory(big, zero);
    SwapFile& file = big ? m_bigSwap : m_smallSwap;
    bool ok = false;
    if (record->m_swapObject) {
        ok = file.Read(record->m_swapObject, static_cast<unsigned char*>(memory)) == file.recordSize();
    }
    RemoveFromSwapList(record);
    adoptPageMemory(record, memory);
    if (!ok)
        markLost(record);
    m_lock.UnLock();
    ConfirmListCounts();
    return ok;
}

SmartImageCache::PageOutResult SmartImageCache::PageOut(PageData* record, void*& memory, bool allowWrite)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    return pageOutLocked(record, memory, allowWrite);
}

SmartImageCache::PageOutResult SmartImageCache::pageOutLocked(PageData* record, void*& memory, bool allowWrite)
{
    memory = nullptr;
    if (!PageData::sCheck(record) || record->m_state != PageData::eValidInMem || !record->m_pixels) {
        SmartImageFlags::sSetGoingDown();
        return eKeptInMemory;
    }
    record->WriteLock(-1, 906);
    const bool big = record->isBig();
    // A record paged in and not written since still has a valid copy in the file (every write
    // access releases the object, SmartImgPage::Realize): the copy was not uniform, or it would
    // not have been written, and its alpha code was noted with it. Such a page goes without a
    // look at its pixels; a stack of more layers than the budget holds pages every layer in and
    // another out again at each composite.
    const bool copyKept = record->m_swapObject && (!big || record->m_swappedAlpha >= 0);
    const bool solid = !copyKept && (big ? IsSolidBig(record->bigPixels(), nullptr)
                                         : IsSolidSmall(record->smallPixels(), nullptr));
    PageOutResult result;
    if (solid) {
        record->m_solidValue = big ? record->bigPixels()[0] : record->smallPixels()[0];
        RemoveFromInMemList(record);
        RemoveFromScanList(record);
        ReleaseSwapObject(record);
        record->m_state = PageData::eSolid;
        result = ePagedOutSolid;
    } else {
        SwapFile& file = big ? m_bigSwap : m_smallSwap;
        if (!record->m_swapObject) {
            if (!allowWrite) {
                record->UnLock();
                return eKeptInMemory;
            }
            SwapFileObject* object = file.GetSwapFileObj();
            const int error = object ? file.Write(object, static_cast<const unsigned char*>(record->m_pixels)) : ENOMEM;
            if (error != 0) {
                // Nothing is lost: the page stays in memory, where it is.
                file.ReleaseSwapFileObj(object);
                record->UnLock();
                return eKeptInMemory;
            }
            record->m_swapObject = object;
            ++m_swapWrites;
        }
        if (!copyKept)
            record->m_swappedAlpha =
                big ? static_cast<std::int8_t>(AnalyseAlphas(record->bigPixels(), kPagePixels)) : std::int8_t(-1);
        RemoveFromInMemList(record);
        RemoveFromScanList(record);
        record->m_state = PageData::eSwapped;
        result = ePagedOutSwapped;
    }
    memory = record->m_pixels;
    record->m_pixels = nullptr;
    m_bytesInUse -= std::min<std::uint64_t>(m_bytesInUse, static_cast<std::uint64_t>(record->pageBytes()));
    UpdateListPlacement(record);
    record->UnLock();
    ConfirmListCounts();
    return result;
}

bool SmartImageCache::isVictim(const PageData* record) const
{
    // A pinned record's memory is in use by some thread right now.
    return record->m_signature == PageData::kAlive && record->m_state == PageData::eValidInMem && record->m_pixels &&
           !record->isHeld() && record->m_semaphore.m_readCount <= 0 && record->m_semaphore.m_writeCount <= 0;
}

void* SmartImageCache::pageOutVictim(bool big)
{
    if (SmartImageFlags::GoingDown)
        return nullptr;
    PageData* record = big ? m_bigTail : m_smallTail;
    const int listCount = big ? m_bigCount : m_smallCount;
    int walked = 0;
    bool allowWrite = true;
    while (record) {
        PageData* previous = record->m_listPrev;
        ++walked;
        if (isVictim(record)) {
            void* memory = nullptr;
            const PageOutResult result = pageOutLocked(record, memory, allowWrite);
            if (result != eKeptInMemory)
                return memory;
            // The swap file refused the page (reported once); look only for pages that need no
            // write from here on, rather than failing on every one of them.
            allowWrite = false;
        }
        record = previous;
    }
    if (allowWrite && walked != listCount)
        SmartImageFlags::sSetGoingDown();
    return nullptr;
}

void* SmartImageCache::PageOutForSmallPage()
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_lock.WriteLock(-1, 994);
    void* memory = pageOutVictim(false);
    if (!memory)
        memory = pageOutVictim(true);
    m_lock.UnLock();
    return memory;
}

void* SmartImageCache::PageOutForBigPage()
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    m_lock.WriteLock(-1, 1022);
    void* memory = pageOutVictim(true);
    m_lock.UnLock();
    return memory;
}

unsigned long SmartImageCache::PageOut(void* lo, void* hi, int count)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    unsigned long handled = 0;
    bool canMove = true;
    auto* const low = static_cast<unsigned char*>(lo);
    auto* const high = static_cast<unsigned char*>(hi);
    PageData* record = m_bigTail;
    while (record && handled < static_cast<unsigned long>(std::max(count, 0))) {
        PageData* previous = record->m_listPrev;
        auto* const at = static_cast<unsigned char*>(record->m_pixels);
        if (isVictim(record) && at >= low && at < high) {
            record->WriteLock(-1, 1069);
            void* old = record->m_pixels;
            bool done = false;
            if (canMove) {
                if (void* fresh = PCoreMemMgr::allocBigPage(false, false)) {
                    Copy64K(fresh, old);
                    record->m_pixels = fresh; // stays in memory, elsewhere
                    done = true;
                } else {
                    canMove = false;
                }
            }
            if (!done) {
                void* memory = nullptr;
                done = pageOutLocked(record, memory, true) != eKeptInMemory;
            }
            record->UnLock();
            if (done) {
                PCoreMemMgr::freeBigPage(old, false);
                ++handled;
            }
        }
        record = previous;
    }
    return handled * static_cast<unsigned long>(kBigPageBytes);
}

void SmartImageCache::ReleaseSwapObject(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!record || !record->m_swapObject)
        return;
    SwapFile& file = record->isBig() ? m_bigSwap : m_smallSwap;
    file.ReleaseSwapFileObj(record->m_swapObject);
    record->m_swapObject = nullptr;
    record->m_swappedAlpha = -1; // the code was the copy's
}

// --- Lists. ---

SmartImageCache::ListRef SmartImageCache::listRef(std::uint8_t list)
{
    switch (list) {
    case PageData::eBigList:
        return {&m_bigHead, &m_bigTail, &m_bigCount};
    case PageData::eSmallList:
        return {&m_smallHead, &m_smallTail, &m_smallCount};
    case PageData::eLockedList:
        return {&m_lockedHead, nullptr, &m_lockedCount};
    case PageData::eSwapList:
        return {&m_swapHead, nullptr, &m_swapCount};
    default:
        return {};
    }
}

void SmartImageCache::unlinkFromList(PageData* record)
{
    const ListRef l = listRef(record->m_list);
    if (!l.head)
        return;
    if (record->m_listPrev)
        record->m_listPrev->m_listNext = record->m_listNext;
    else
        *l.head = record->m_listNext;
    if (record->m_listNext)
        record->m_listNext->m_listPrev = record->m_listPrev;
    else if (l.tail)
        *l.tail = record->m_listPrev;
    record->m_listNext = record->m_listPrev = nullptr;
    record->m_list = PageData::eNoList;
    --*l.count;
}

void SmartImageCache::linkIntoList(PageData* record, std::uint8_t list)
{
    const ListRef l = listRef(list);
    if (!l.head)
        return;
    record->m_listPrev = nullptr;
    record->m_listNext = *l.head;
    if (*l.head)
        (*l.head)->m_listPrev = record;
    else if (l.tail)
        *l.tail = record;
    *l.head = record;
    record->m_list = list;
    ++*l.count;
}

void SmartImageCache::UpdateListPlacement(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    std::uint8_t want = PageData::eNoList;
    if (record->m_retained && record->m_state != PageData::eSwapped)
        want = PageData::eLockedList;
    else if (record->m_state == PageData::eValidInMem)
        want = record->isBig() ? PageData::eBigList : PageData::eSmallList;
    else if (record->m_state == PageData::eSwapped)
        want = PageData::eSwapList;
    if (record->m_list == want)
        return;
    if (want == PageData::eLockedList && record->m_list != PageData::eLockedList) {
        unlinkFromList(record);
        AddToLockedList(record);
        return;
    }
    unlinkFromList(record);
    linkIntoList(record, want);
    ConfirmListCounts();
}

void SmartImageCache::DropTemporaryRetain(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (--record->m_retainCount <= 0) {
        record->m_retainCount = 0;
        record->m_retained = 0;
        UpdateListPlacement(record);
    }
}

void SmartImageCache::AddToInMemList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_state != PageData::eValidInMem) {
        std::printf("SID: Error: Adding a page that's not ValidInMem");
        std::printf("\n");
        std::fflush(stdout);
        SmartImageFlags::sSetGoingDown();
        return;
    }
    unlinkFromList(record);
    linkIntoList(record, record->isBig() ? PageData::eBigList : PageData::eSmallList);
    ConfirmListCounts();
}

void SmartImageCache::RemoveFromInMemList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_list == PageData::eBigList || record->m_list == PageData::eSmallList)
        unlinkFromList(record);
    ConfirmListCounts();
}

void SmartImageCache::AddToScanList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_state != PageData::eValidInMem || record->m_scanMark != 1)
        return;
    record->m_scanMark = 0;
    record->m_scanPrev = nullptr;
    record->m_scanNext = m_scanHead;
    if (m_scanHead)
        m_scanHead->m_scanPrev = record;
    m_scanHead = record;
    ++m_scanCount;
    m_scanPending = 1;
    ConfirmListCounts();
}

void SmartImageCache::RemoveFromScanList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_scanMark == 0) {
        if (record->m_scanPrev)
            record->m_scanPrev->m_scanNext = record->m_scanNext;
        else
            m_scanHead = record->m_scanNext;
        if (record->m_scanNext)
            record->m_scanNext->m_scanPrev = record->m_scanPrev;
        --m_scanCount;
    }
    record->m_scanNext = record->m_scanPrev = nullptr;
    record->m_scanMark = 1;
    ConfirmListCounts();
}

void SmartImageCache::AddToSwapList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    unlinkFromList(record);
    linkIntoList(record, PageData::eSwapList);
    ConfirmListCounts();
}

void SmartImageCache::RemoveFromSwapList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_list == PageData::eSwapList)
        unlinkFromList(record);
    ConfirmListCounts();
}

void SmartImageCache::AddToLockedList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const int before = m_lockedCount;
    unlinkFromList(record);
    linkIntoList(record, PageData::eLockedList);
    if (before <= 255)
        m_lockedWarned = false;
    warnLockedCount();
    ConfirmListCounts();
}

void SmartImageCache::RemoveFromLockedList(PageData* record)
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (record->m_list == PageData::eLockedList)
        unlinkFromList(record);
    ConfirmListCounts();
}

// Many retained pages means someone forgot to end their retains; say so now and then, not on
// every addition.
void SmartImageCache::warnLockedCount()
{
    if (m_lockedCount <= 512)
        return;
    if (!m_lockedWarned) {
        m_lockedWarned = true;
        m_lockedWarnCounter = 0;
        std::printf("SID: WARNING -- SmartImage Locked list count = %4d, %3d\n", m_lockedCount, m_lockedWarnCounter);
        std::fflush(stdout);
    } else if (m_lockedWarnCounter >= 257) {
        std::printf("SID: WARNING -- SmartImage Locked list count = %4d, %3d\n", m_lockedCount, m_lockedWarnCounter);
        std::fflush(stdout);
        m_lockedWarnCounter = 0;
    } else {
        ++m_lockedWarnCounter;
    }
}

void SmartImageCache::ConfirmListCounts()
{
    const std::lock_guard<std::recursive_mutex> hold(m_mutex);
    if (!SmartImageFlags::sChecking())
        return;
    bool ok = true;
    auto checkInMem = [&](PageData* head, PageData* tail, int count, std::uint8_t list) {
        int forward = 0;
        for (PageData* r = head; r && forward <= count; r = r->m_listNext) {
            ++forward;
            if (ok && (r->m_signature != PageData::kAlive || r->m_state != PageData::eValidInMem || !r->m_pixels ||
                       r->m_list != list))
                ok = false;
        }
        int backward = 0;
        for (PageData* r = tail; r && backward <= count; r = r->m_listPrev)
            ++backward;
        if (forward != count || backward != count)
            ok = false;
    };
    auto countList = [&](PageData* head, int count, bool scan) {
        int n = 0;
        for (PageData* r = head; r && n <= count; r = scan ? r->m_scanNext : r->m_listNext)
            ++n;
        if (n != count)
            ok = false;
    };
    checkInMem(m_bigHead, m_bigTail, m_bigCount, PageData::eBigList);
    checkInMem(m_smallHead, m_smallTail, m_smallCount, PageData::eSmallList);
    countList(m_swapHead, m_swapCount, false);
    countList(m_lockedHead, m_lockedCount, false);
    countList(m_scanHead, m_scanCount, true);
    if (!ok)
        SmartImageFlags::sSetGoingDown();
}
