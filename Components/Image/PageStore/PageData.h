#pragma once
// The page record: the pixels of one 128 by 128 page of a paged image. Either 64 KB of page
// memory for 4-byte pixels (premultiplied RGBA words), 16 KB for 1-byte pixels (masks), or, when
// every pixel is the same, one solid value and no memory. A record is shared copy-on-write by the
// page slots (SmartImgPage) of several images; its memory is moved in and out of the swap files by
// the page cache (SmartImageCache), which also keeps it on the cache's lists.
//
// Records are plain records driven by SmartImgPage and SmartImageCache: the paged image reads and
// sets a few fields directly (transparency, clean flag, page-set locks, duplicate-of). They come
// from a process-wide pool, so a destroyed record's memory stays readable and a stale pointer is
// caught by its signature instead of crashing.
//
// Any thread, under the page-storage lock (SmartImageCache::Lock): the operations here take it,
// and code that reads or sets the fields directly holds it, or holds a pin on the record (then
// the state, the pixel pointer and the solid value stay as they are; see m_pins). The lock calls
// of PageSemaphore exist but do nothing.

#include "PageGeometry.h"
#include "PageSemaphore.h"
#include "ilTile.h"

#include <cstddef>
#include <cstdint>

class ilImage;
struct SwapFileObject;

class PageData {
public:
    static constexpr std::uint32_t kAlive = kAliveSignature;
    static constexpr std::uint32_t kDead = kDeadSignature;

    // The page states. Transitions are driven by SmartImgPage and SmartImageCache.
    enum State : std::int32_t {
        eInvalid = 0,    // made and not yet set up
        eValidInMem = 1, // pixels in page memory
        eSwapped = 2,    // pixels in a swap file, no memory
        eSolid = 3,      // every pixel equals the solid value, no memory
        eSeeded = 6,     // pixels still to be copied from the seed record's image
        eFreed = 7,      // memory or swap copy given back
        eUnrealized = 8, // emptied by SmartImgPage::UnRealize before a fill
        eZeroRef = 9     // the last reference was dropped; being destroyed
    };

    // Which cache list holds the record through its list links. The cache keeps this so that
    // unlinking never depends on guessing from the state.
    enum CacheList : std::uint8_t { eNoList = 0, eBigList, eSmallList, eLockedList, eSwapList };

    // For a seeded page: the image whose 128 by 128 area at (x, y) the page copies on first use.
    struct SeedRecord {
        std::uint32_t signature = kAlive;
        ilImage* image = nullptr; // not owned
        int x = 0, y = 0;
    };

    // An empty record: state eInvalid, share count 1, clean, not in the scan list. The creator
    // sets bytes per pixel, pixel shift, state and solid value.
    explicit PageData(int stamp);
    // A private copy of source for copy-on-write. source must be eValidInMem or eSolid. A page in
    // memory gets fresh page memory from the cache (which may page other records out; source is
    // pinned meanwhile) and source's pixels; a solid one copies the value. Throws std::bad_alloc
    // when no page memory can be had at all.
    PageData(PageData* source, int stamp);
    // Writes kDead and releases the swap object. The memory must already be given back.
    ~PageData();
    PageData(const PageData&) = delete;
    PageData& operator=(const PageData&) = delete;

    // Records come from a pool of record-sized elements (the size argument is not needed).
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // 1 when the page (or the part given by tile, in page coordinates) is all one value. With no
    // tile or the whole tile, a record in memory that waits in the scan list and is not retained
    // is tested and, when solid, gives its memory back and becomes eSolid; the record leaves the
    // scan list in any case. A partial tile changes nothing. A pinned record is left alone
    // (answer 0, still waiting in the scan list): some thread is using its memory.
    int CheckForSolid(const ilTile* tile);
    // 0 unknown or mixed, 1 every alpha 0, 2 every alpha 255; cached for the whole page. A Solid
    // record always answers from its value (alpha 0 transparent, 255 opaque; for a 1-byte
    // record the byte itself).
    int TestTransparency(const ilTile* tile);
    // 0 for a retained record, else CheckForSolid(tile).
    int WalkPage(const ilTile* tile);
    // Pins the record in memory: retained, on the locked list, out of the scan list. Nothing when
    // already retained. SmartImgPage::DontRetain ends it.
    void ForceRetain();

    void ReadLock(int owner, int place);
    void WriteLock(int owner, int place);
    void UnLock();
    void UnReadLock();

    // The consistency check: answers true when the signature is kAlive. Otherwise (unless
    // already going down) prints "Tarnvale: Invalid page -- Unrefed at %d (Sig - %8x)\n" with
    // the stamp and the signature found, sets the going-down flag and answers false. A null
    // record answers false without a message.
    static bool sCheck(const PageData* record);

    bool isBig() const { return m_bytesPerPixel == 4; }
    // 65536 or 16384 (0 for a record whose size is not set).
    int pageBytes() const { return m_bytesPerPixel == 4 ? kBigPageBytes : m_bytesPerPixel == 1 ? kSmallPageBytes : 0; }
    unsigned* bigPixels() const { return static_cast<unsigned*>(m_pixels); }
    unsigned char* smallPixels() const { return static_cast<unsigned char*>(m_pixels); }
    bool inScanList() const { return m_scanMark == 0; }
    // Retained or pinned: its memory is in use, so it is neither paged out, moved, collapsed into
    // a solid value nor freed.
    bool isHeld() const { return m_retained || m_retainCount != 0 || m_pins != 0; }

    // --- Fields. ---
    std::uint64_t m_poolLink = 0; // first word: the pool's free-list link once destroyed, so
                                  // that the dead signature below stays readable
    std::uint32_t m_signature = kAlive;
    void* m_pixels = nullptr;            // page memory, null when not in memory
    SeedRecord* m_seed = nullptr;        // for a seeded page; owned
    std::uint32_t m_solidValue = 0;      // a 1-byte page uses only the low byte
    SwapFileObject* m_swapObject = nullptr; // the page's copy in a swap file; owned by the cache
    PageData* m_listNext = nullptr;      // in-memory, locked or swap list
    PageData* m_listPrev = nullptr;
    PageData* m_scanNext = nullptr;      // the scan list
    PageData* m_scanPrev = nullptr;
    PageData* m_duplicateOf = nullptr;   // the record this one was copied from; not owned
    std::int32_t m_pageSetLocks = 0;     // outstanding page-set locks, counted by the paged image
    std::int32_t m_shareCount = 1;       // page slots holding this record
    std::int32_t m_stamp = 0;            // last access (page clock), or the code of the last UnRef
    std::int16_t m_retainCount = 0;
    std::int32_t m_state = eInvalid;
    std::uint8_t m_retained = 0;         // 0xff while retained (on the locked list)
    std::uint8_t m_bytesPerPixel = 0;    // 4 or 1
    std::uint8_t m_pixelShift = 0;       // 2 or 0
    std::uint8_t m_clean = 1;            // 0 once anything was written into the page
    std::uint8_t m_scanMark = 1;         // 1 not in the scan list, 0 in it
    std::uint8_t m_list = eNoList;       // CacheList
    std::uint8_t m_lost = 0;             // 1 when the swap copy could not be read back: the page
                                         // holds a marker pattern instead of its pixels
    std::int32_t m_transparency = 0;     // cached TestTransparency of the whole page
    std::int8_t m_swappedAlpha = -1;     // for a 4-byte page with a swap copy (m_swapObject):
                                         // AnalyseAlphas of the copy's pixels, noted as they
                                         // were written out, so that an alpha check of the
                                         // swapped page and the page-out of a page read back and
                                         // unchanged need not look at them; -1 unknown or no
                                         // copy.
    std::int32_t m_pins = 0;             // page requests using the record right now, from any
                                         // thread (SmartImgPage::RealizeAndPin); changed under
                                         // the lock
    PageSemaphore m_semaphore;
};
