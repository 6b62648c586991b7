#pragma once
// A page slot of a paged image: a handle on one shared page record (PageData). The slot drives
// the page state machine: realizing the record for reading or writing (copy on write when it is
// shared, memory for a solid page, reading back a swapped page, copying a seeded page from its
// seed), solid fills, sharing another slot's record, retaining the record's memory while its
// pixels are used directly, and dropping the slot's share.
//
// Share accounting: each slot that holds a record owns one share of it (PageData::m_shareCount).
// A slot is not copyable; Reference() shares a record explicitly. The destructor does nothing:
// the owner drops the record with UnRef first.
//
// Any thread: every operation takes the page-storage lock (SmartImageCache::Lock). A slot belongs
// to its image; the image's writers are one at a time, its readers may be many (see
// RealizeAndPin).

#include "PageData.h"
#include "ilTypes.h"

#include <cstdint>

struct ilConfig;
class ilImage;

class SmartImgPage {
public:
    // The page clock: every Touch() of a record stamps it with the clock's value and advances it.
    static std::int32_t AccessTimer_;

    // Realize modes.
    enum RealizeMode {
        eRead = 0,             // the pixels are read
        eWrite = 1,            // the pixels are changed in part: they are kept (copy on write)
        eOverwrite = 2,        // the whole page will be overwritten: memory, contents not kept
        eOverwriteForFill = 3  // the whole page will be filled: left Solid 0 for FillPage
    };

    // An empty slot (no record).
    SmartImgPage() = default;
    // A slot with a new Solid record of value; bytesPerPixel 4 (whole word) or 1 (low byte).
    // Other sizes set the going-down flag and leave the record's size unset.
    SmartImgPage(unsigned value, int bytesPerPixel);
    // Does nothing; the owner calls UnRef first.
    ~SmartImgPage() = default;
    SmartImgPage(const SmartImgPage&) = delete;
    SmartImgPage& operator=(const SmartImgPage&) = delete;

    // The record, or null.
    PageData* GetPageData() const { return m_data; }

    // Makes the record usable in the given mode (RealizeMode). Afterwards the record is
    // eValidInMem or eSolid: eSolid only for reading, or for eOverwriteForFill. For any writing
    // mode the record is private to this slot (copied first when shared), in memory, marked
    // written (clean 0, transparency unknown, on the scan list) and has no swap copy. Throws
    // std::bad_alloc when no page memory can be had at all.
    void Realize(int mode);
    // Realize(mode), then pins the record the slot holds afterwards (PageData::m_pins): until the
    // matching Unpin no other thread pages it out, moves its memory, collapses it into a solid
    // value or frees it, so the caller may use its pixels and read its state without the lock.
    // Returns the pinned record (null when the slot has none). Readers of one image on several
    // threads pin the same records; a writer's pin keeps the record private to its slot.
    PageData* RealizeAndPin(int mode);
    // Ends a pin. A record that lost its last slot while pinned is destroyed now. Null does
    // nothing.
    static void Unpin(PageData* record);
    // Drops the seed record, or gives back the memory or swap copy; state eUnrealized. Refused
    // (going-down flag) for a retained record.
    void UnRealize();
    // Makes the page Solid with value (after Realize(eOverwriteForFill)); a retained record in
    // memory is filled in place instead, since its memory is in use.
    void FillPage(unsigned value);
    // Drops the current record and makes a new Solid one of value.
    void MakeFilled(unsigned value, int bytesPerPixel);
    // A Solid record gets memory filled with its solid value (eValidInMem).
    void MakeInMemFromSolid();
    // A Seeded record gets memory and its 128 by 128 area from the seed image; the seed record
    // is deleted. The page then waits in the scan list.
    void CopyFromSeed();
    // Writes the page into image at (x, y) through config (null: the image's own layout):
    // a Solid page with image->fillTile3D, a page in memory with image->setSubTile3D. Returns
    // the image's status.
    ilStatus CopyToSeed(ilImage* image, int x, int y, const ilConfig* config);
    // Drops the current record; a paged image then shares its record at (x, y) (SetSmartSeed),
    // any other image gives a new Seeded record that copies its 128 by 128 area at (x, y) on
    // first realize. x and y lie on the page grid.
    void SetSeed(ilImage* image, int x, int y);
    // Drops the current record and shares the record of pagedImage's page at the origin (x, y),
    // found through the finder the paged image installs (sm_seedPageFinder). Without a finder
    // the page becomes a Seeded copy of the area instead.
    void SetSmartSeed(ilImage* pagedImage, int x, int y);
    // Drops the current record and shares record (share count + 1). Nothing for the slot's own
    // record.
    void Reference(PageData* record);
    // Drops this slot's share. When it was the last one and the record is not retained, the
    // record gives back its memory and is destroyed (its stamp becomes code, which the
    // invalid-page message shows if a stale pointer is used later). The slot is empty afterwards,
    // except when the record lives on only because it is retained: the slot then keeps it, and
    // its DontRetain() destroys it.
    void UnRef(int code);
    // Stamps the record from the page clock and moves it to the head of its in-memory list.
    void Touch();
    // Pins the record in memory (PageData::ForceRetain) with the consistency check.
    void ForceRetain();
    // Ends a retain: the record goes back to its in-memory list and the scan list; a record no
    // slot shares any more is destroyed and the slot emptied.
    void DontRetain();
    // 4-byte records only: AnalyseAlphas over the page or the solid value (0 valid, 1 rounding
    // noise, 2 not premultiplied, 3 no alpha), for a swapped page the code noted when it was
    // written out (HasSwappedAlpha); 0 for 1-byte records.
    int CheckAlpha();
    // True for a 4-byte record in a swap file whose alpha code was noted as it went there:
    // CheckAlpha answers it without reading the page back.
    bool HasSwappedAlpha() const;
    // 4-byte records only: kind 1 sets alpha to 255, 2 raises alphas (BumpBadAlphas), 3
    // premultiplies, over the page or the solid value. A shared record is copied first so the
    // other sharers keep their pixels.
    void ForceAlphaValid(int kind);
    // 1 when there is no record or it is retained; else clears the duplicate-of link and answers
    // PageData::WalkPage(tile).
    int WalkPage(const ilTile* tile);
    // Clears the record's duplicate-of link.
    void MergeWithPotentialDuplicate();
    // The page origin of (x, y).
    static void FindOrigin(int x, int y, int& ox, int& oy);

    void ReadLock(int owner, int place);
    void WriteLock(int owner, int place);
    void UnLock();
    void UnReadLock();

    // True when image is a paged image: class number 100, or, with
    // SmartImageFlags::UseNewImageID cleared, the class name "ilSmartImage". False for null.
    static bool sIsPagedImage(ilImage* image);
    // How a slot finds the record of a paged image's page at a page origin without creating the
    // page (outside the image's bounds: its fill page's record). Installed by the paged image.
    using SeedPageFinder = PageData* (*)(ilImage* pagedImage, int ox, int oy);
    static SeedPageFinder sm_seedPageFinder;

private:
    // Gives back the memory of a record that no slot holds and destroys it; code becomes its
    // stamp.
    static void sDestroyRecord(PageData* record, int code);
    // The steps of Realize. Each answers the record the slot holds afterwards.
    // A Seeded record copies its pixels from its seed.
    PageData* realizeSeed();
    // Modes eOverwrite and eOverwriteForFill on an unretained record: a private record, Solid 0
    // (eOverwriteForFill) or in memory with its contents not kept (eOverwrite).
    PageData* realizeForOverwrite(PageData* record, int mode);
    // Reading and writing: the pixels are brought where they can be used (paged in, memory for
    // a private Solid record written to).
    void bringIntoMemory(PageData* record, int mode);
    // A shared record about to be written: the slot takes a private copy in memory.
    PageData* copyOnWrite(PageData* record);
    // Marks a written record (scan list, no swap copy) and checks the outcome.
    void finishRealize(PageData* record, int mode);

    PageData* m_data = nullptr;
};

// The order in which a paged image brings a list of pages in: a strict total order (for
// std::stable_sort), negative when a comes first. Empty slots first, then pages that need no
// swap-file read (by state, then the most recently used first), then swapped pages in
// ascending swap-file offset, so that the files are read front to back.
int PageListSortComparison(const SmartImgPage* a, const SmartImgPage* b);
// The same as a less-than predicate.
inline bool PageListLess(const SmartImgPage* a, const SmartImgPage* b)
{
    return PageListSortComparison(a, b) < 0;
}
