/*
 * Moves a page record between its states (Solid, Seeded, in memory, swapped) on behalf of the slot
 * that holds it. Realize is the hub: it resolves a seed, then either starts the page afresh for an
 * overwrite or brings the pixels in and copies a shared record before a write, and last marks the
 * result as written. Any step may replace m_data, so callers read it again afterwards. A record
 * dies in sDestroyRecord once its shares, retains and pins are all gone, whichever of UnRef, Unpin
 * or DontRetain ends the last one. Operations take the page-storage lock and call one another
 * while holding it, so one thread must be able to take it repeatedly.
 */
#include "SmartImgPage.h"

#include "PageFunctions.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SwapFile.h"
#include "ilImage.h"

#include <cstdio>
#include <cstring>
#include <memory>

std::int32_t SmartImgPage::AccessTimer_ = 0;
// While this is null, SetSeed and SetSmartSeed fall back to a Seeded record that copies its pixels
// on first use.
SmartImgPage::SeedPageFinder SmartImgPage::sm_seedPageFinder = nullptr;

namespace {

// The shift is the base-2 logarithm of the pixel size, so 16384 pixels shifted by 2 give 65536
// bytes, and shifted by 0 give 16384. For any other size both fields keep what the record's
// constructor gave them.
void slotSetSize(PageData* record, int bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        record->m_bytesPerPixel = 4;
        record->m_pixelShift = 2;
    } else if (bytesPerPixel == 1) {
        record->m_bytesPerPixel = 1;
        record->m_pixelShift = 0;
    } else {
        SmartImageFlags::sSetGoingDown();
    }
}

// Flushed at once, so that the text is not left in the stdout buffer if the process ends
// abnormally soon after.
void slotMessage(const char* text)
{
    std::printf("%s", text);
    std::fflush(stdout);
    SmartImageFlags::sSetGoingDown();
}

} // namespace

// No share is added here: only Reference and SetSmartSeed add one, for records that exist already.
// The code relies on a new record starting with this slot's share counted.
SmartImgPage::SmartImgPage(unsigned value, int bytesPerPixel)
{
    const SmartImageCache::Lock lock;
    m_data = new PageData(0);
    m_data->WriteLock(-1, 190);
    slotSetSize(m_data, bytesPerPixel);
    // A 1-byte page keeps just the low byte: 0x12345678 becomes 0x78.
    m_data->m_solidValue = bytesPerPixel == 1 ? (value & 0xffu) : value;
    m_data->m_state = PageData::eSolid;
    m_data->UnLock();
}

// Takes no lock itself, so the caller must hold it. The scan list, the seed, the memory and the
// list placement are all settled before the delete, because the cache works with records by
// pointer. The state changes before UpdateListPlacement, so that the placement is decided on the
// dead state and not on the old one.
void SmartImgPage::sDestroyRecord(PageData* record, int code)
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    cache->RemoveFromScanList(record);
    delete record->m_seed;
    record->m_seed = nullptr;
    cache->FreePageData(record);
    record->m_state = PageData::eZeroRef;
    record->m_stamp = code;
    cache->UpdateListPlacement(record);
    delete record;
}

// With a share count of 2 the slot is emptied and the record lives on with 1. With a count of 1
// the record is destroyed at once, unless a retain keeps it in this slot or a pin puts the
// destruction off until Unpin.
void SmartImgPage::UnRef(int code)
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!record)
        return;
    // A record that fails the check is neither counted down nor freed; the slot just forgets it.
    if (!PageData::sCheck(record)) {
        m_data = nullptr;
        return;
    }
    // A slot that kept a retained record can be asked to drop it again. Without this test the
    // count would go from 0 to -1.
    if (record->m_shareCount <= 0) {
        // This slot already gave up its share; the record waits for DontRetain.
        return;
    }
    --record->m_shareCount;
    if (record->m_shareCount > 0) {
        m_data = nullptr; // the other slots keep it
        return;
    }
    if (record->m_retained || record->m_retainCount > 0)
        return; // retained: this slot keeps it so that DontRetain can destroy it
    m_data = nullptr;
    if (record->m_pins > 0) {
        // The stamp carries the code until the last Unpin passes it on to sDestroyRecord.
        record->m_stamp = code;
        return; // the last Unpin destroys it
    }
    sDestroyRecord(record, code);
}

// Realizing and pinning happen under one hold of the lock; between two separate holds another
// thread could page the record out again.
PageData* SmartImgPage::RealizeAndPin(int mode)
{
    const SmartImageCache::Lock lock;
    Realize(mode);
    // m_data is looked up only now, because Realize may have put a private copy in place of the
    // shared record.
    if (m_data)
        ++m_data->m_pins;
    return m_data;
}

// Takes the record and not the slot, since the slot may have moved on to another record while the
// pin lasted. Pass the pointer that RealizeAndPin returned.
void SmartImgPage::Unpin(PageData* record)
{
    if (!record)
        return;
    const SmartImageCache::Lock lock;
    if (--record->m_pins > 0)
        return;
    record->m_pins = 0;
    // Dropped by its last slot while pinned (see UnRef).
    if (record->m_shareCount <= 0 && !record->m_retained && record->m_retainCount == 0)
        sDestroyRecord(record, record->m_stamp);
}

void SmartImgPage::Reference(PageData* record)
{
    const SmartImageCache::Lock lock;
    // Must come before UnRef: if the slot held the only share, dropping it would destroy the very
    // record about to be shared.
    if (record == m_data)
        return;
    if (record && !PageData::sCheck(record))
        return;
    UnRef(1234001);
    m_data = record;
    if (record)
        ++record->m_shareCount;
}

// Leaves other sharers of the old record untouched, since only this slot's share is dropped.
// ForceAlphaValid relies on that to change a shared solid value.
void SmartImgPage::MakeFilled(unsigned value, int bytesPerPixel)
{
    const SmartImageCache::Lock lock;
    UnRef(1234002);
    m_data = new PageData(0);
    m_data->WriteLock(-1, 777);
    slotSetSize(m_data, bytesPerPixel);
    m_data->m_solidValue = bytesPerPixel == 1 ? (value & 0xffu) : value;
    m_data->m_state = PageData::eSolid;
    // The page was written (a whole-page fill): a merge into the seed must carry it.
    m_data->m_clean = 0;
    m_data->UnLock();
}

void SmartImgPage::Touch()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!record)
        return;
    // With the clock at 7 and a stamp of 3, the stamp becomes 7 and the clock 8. A stamp that
    // already equals the clock changes neither.
    if (record->m_stamp != AccessTimer_) {
        record->m_stamp = AccessTimer_;
        // Counted as unsigned so that the clock wraps: after 2147483647 comes -2147483648, where a
        // signed addition would be undefined behaviour.
        AccessTimer_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(AccessTimer_) + 1u);
    }
    // Only an unretained page in memory changes its place in the list. Testing the head first
    // saves unlinking and relinking when the same page is touched repeatedly.
    if (record->m_state == PageData::eValidInMem && !record->m_retained) {
        SmartImageCache* cache = SmartImageCache::GetInstance();
        if (cache->GetInMemListHead(record->isBig()) != record)
            cache->AddToInMemList(record); // unlinks and re-inserts at the head
    }
}

void SmartImgPage::MakeInMemFromSolid()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record) || record->m_state != PageData::eSolid)
        return;
    // Read before the allocation, which turns the record into a page in memory.
    const std::uint32_t value = record->m_solidValue;
    // A clear page (the usual new page of a layer) whose memory is fresh from the system is left
    // unwritten: only the parts that get painted then cost the system any memory.
    SmartImageCache* cache = SmartImageCache::GetInstance();
    // Only a 4-byte page of value 0 asks for zeroed memory, and the answer tells whether the fill
    // can be skipped. In the other cases the comma expression allocates and then yields false, so
    // the fill below runs.
    const bool zero = value == 0 && record->isBig() ? cache->AllocZeroPageData(record) : (cache->AllocPageData(record), false);
    if (record->m_state != PageData::eValidInMem || !record->m_pixels || zero)
        return;
    if (record->isBig())
        Set64K(record->bigPixels(), value);
    else
        Set16K(record->smallPixels(), static_cast<unsigned char>(value));
}

void SmartImgPage::CopyFromSeed()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record))
        return;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    if (record->m_state == PageData::eSeeded) {
        // Held in a local variable, as the seed is needed after AllocPageData has changed the
        // record.
        PageData::SeedRecord* seed = record->m_seed;
        cache->AllocPageData(record);
        if (record->m_pixels) {
            // The seed image is read straight into the page memory; pinned meanwhile, so that
            // whatever the seed allocates cannot page this page out from under the read.
            const bool pinned = !record->m_retained;
            // An existing retain is left alone, so that the temporary one dropped below never ends
            // a retain the caller still relies on.
            if (pinned)
                record->ForceRetain();
            // Starts as a failure, so a missing seed, a seed with a bad signature or one without
            // an image ends in the blank page below.
            ilStatus status = ilStatusBadInput;
            if (seed && seed->signature == PageData::kAlive && seed->image)
                status = seed->image->getSubTile3D(seed->x, seed->y, 0, kPageSide, kPageSide, 1, record->m_pixels,
                                                   seed->x, seed->y, 0, kPageSide, kPageSide, 1, nullptr);
            if (status != ilStatusOK) {
                // A seed that cannot be read gives a blank page, not uninitialised memory.
                std::memset(record->m_pixels, 0, static_cast<std::size_t>(record->pageBytes()));
            }
            if (pinned)
                cache->DropTemporaryRetain(record);
        }
        delete seed;
        record->m_seed = nullptr;
    }
    // A transparency of 0 means unknown, so the scan list is where the new pixels wait to be
    // tested.
    record->m_transparency = 0;
    cache->AddToScanList(record);
}

// Realizing for reading first resolves a seed or a swap copy, which leaves two normal cases: a
// Solid page, written without any page memory, and a page in memory.
ilStatus SmartImgPage::CopyToSeed(ilImage* image, int x, int y, const ilConfig* config)
{
    const SmartImageCache::Lock lock;
    if (!image)
        return ilStatusBadInput;
    Realize(eRead);
    PageData* record = m_data;
    if (!PageData::sCheck(record))
        return ilStatusBadInput;
    // The address of the solid value serves as a single source pixel for the whole 128 by 128
    // tile.
    if (record->m_state == PageData::eSolid)
        return image->fillTile3D(x, y, 0, kPageSide, kPageSide, 1, &record->m_solidValue, config, nullptr);
    if (record->m_state == PageData::eValidInMem && record->m_pixels) {
        // Pinned while the seed reads the page memory (see CopyFromSeed).
        const bool pinned = !record->m_retained;
        if (pinned)
            record->ForceRetain();
        const ilStatus status = image->setSubTile3D(x, y, 0, kPageSide, kPageSide, 1, record->m_pixels, x, y, 0,
                                                    kPageSide, kPageSide, 1, config);
        if (pinned)
            SmartImageCache::GetInstance()->DropTemporaryRetain(record);
        return status;
    }
    // Realize should leave the page Solid or in memory, so any other state counts as a consistency
    // failure.
    SmartImageFlags::sSetGoingDown();
    return ilStatusNotAllowed;
}

bool SmartImgPage::sIsPagedImage(ilImage* image)
{
    if (!image)
        return false;
    if (SmartImageFlags::UseNewImageID)
        return image->getClassNum() == 100;
    const char* name = image->getClassName(0);
    return name && std::strcmp(name, "ilSmartImage") == 0;
}

void SmartImgPage::SetSeed(ilImage* image, int x, int y)
{
    const SmartImageCache::Lock lock;
    UnRef(1234099);
    // A paged image takes the sharing path only when a finder is installed; otherwise it is
    // treated like any other image.
    if (sIsPagedImage(image) && sm_seedPageFinder) {
        SetSmartSeed(image, x, y);
        return;
    }
    m_data = new PageData(0);
    m_data->WriteLock(-1, 838);
    // The channel count stands for the bytes per pixel, so seeds need 4 channels or 1. A null
    // image gives 0, which sets the going-down flag.
    slotSetSize(m_data, image ? image->getNumChans() : 0);
    // Nothing is read from the image yet: it must still exist when the page is first realized.
    m_data->m_seed = new PageData::SeedRecord{PageData::kAlive, image, x, y};
    m_data->m_state = PageData::eSeeded;
    m_data->UnLock();
}

// Sharing moves no pixels; the first write through either slot makes the private copy in
// copyOnWrite. The UnRef here does nothing when SetSeed has emptied the slot already.
void SmartImgPage::SetSmartSeed(ilImage* pagedImage, int x, int y)
{
    const SmartImageCache::Lock lock;
    UnRef(1234097);
    PageData* source = sm_seedPageFinder ? sm_seedPageFinder(pagedImage, x, y) : nullptr;
    if (source && PageData::sCheck(source)) {
        m_data = source;
        ++source->m_shareCount;
        return;
    }
    // No finder (or no page): copy the area on first use instead; the pixels are the same.
    m_data = new PageData(0);
    slotSetSize(m_data, pagedImage ? pagedImage->getNumChans() : 0);
    m_data->m_seed = new PageData::SeedRecord{PageData::kAlive, pagedImage, x, y};
    m_data->m_state = PageData::eSeeded;
}

void SmartImgPage::UnRealize()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record))
        return;
    // Retained memory is in direct use by someone, so giving it back would leave them with a stale
    // pointer.
    if (record->m_retainCount != 0 || record->m_retained) {
        SmartImageFlags::sSetGoingDown();
        return;
    }
    // A Seeded record has a seed record to delete and no page memory yet.
    if (record->m_state == PageData::eSeeded) {
        delete record->m_seed;
        record->m_seed = nullptr;
    } else {
        SmartImageCache::GetInstance()->FreePageData(record);
    }
    // Realize reports this state as an error, so the caller must give the record a new state, as
    // FillPage does straight after the call.
    record->m_state = PageData::eUnrealized;
}

// There are three cases. An unretained page gives up its memory and becomes Solid, a retained page
// in memory is filled in place, and a retained Solid page just changes its value.
void SmartImgPage::FillPage(unsigned value)
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record))
        return;
    // For a share count of 3, Realize gives this slot a new Solid 0 record and leaves the old one
    // with 2 shares, hence the fresh look at m_data.
    if (record->m_shareCount > 1 && !record->m_retained) {
        // Filling a shared record would fill every image that shares it.
        Realize(eOverwriteForFill);
        record = m_data;
    }
    record->WriteLock(-1, 220);
    const std::uint32_t solid = record->isBig() ? value : (value & 0xffu);
    if (!record->m_retained && record->m_retainCount == 0) {
        // Gives back the memory, swap copy or seed first; overwriting the state alone would lose
        // track of them.
        if (record->m_state != PageData::eSolid)
            UnRealize();
        record->m_state = PageData::eSolid;
        record->m_solidValue = solid;
        SmartImageCache::GetInstance()->ReleaseSwapObject(record);
    } else if (record->m_state == PageData::eValidInMem && record->m_pixels) {
        if (record->isBig())
            Set64K(record->bigPixels(), value);
        else
            Set16K(record->smallPixels(), static_cast<unsigned char>(value));
        // The memory changed: an older swap copy no longer holds this page.
        SmartImageCache::GetInstance()->ReleaseSwapObject(record);
    } else if (record->m_state == PageData::eSolid) {
        record->m_solidValue = solid;
    }
    record->m_clean = 0;
    record->m_transparency = 0;
    record->m_lost = 0; // every pixel holds the fill value now
    record->UnLock();
}

// Example: a Solid record with two shares is realized with eWrite. bringIntoMemory leaves it Solid
// because it is shared, copyOnWrite then gives this slot a private copy with memory, and
// finishRealize marks that copy as written.
void SmartImgPage::Realize(int mode)
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!record) {
        SmartImageFlags::sSetGoingDown();
        return;
    }
    if (!PageData::sCheck(record))
        return;
    if (record->m_shareCount <= 0)
        SmartImageFlags::sSetGoingDown();

    record = realizeSeed();
    // Worked out after the seed step, on the record the slot holds now.
    const bool retained = record->m_retained || record->m_retainCount != 0;
    // The mode values are ordered: 2 and 3 need no old contents, 0 and 1 do. A retained record
    // takes the other branch even for an overwrite, because its memory must stay where it is.
    if (mode >= eOverwrite && !retained) {
        record = realizeForOverwrite(record, mode);
    } else {
        bringIntoMemory(record, mode);
        if (mode != eRead && record->m_shareCount >= 2 &&
            (record->m_state == PageData::eValidInMem || record->m_state == PageData::eSolid))
            record = copyOnWrite(record);
    }
    finishRealize(record, mode);
}

PageData* SmartImgPage::realizeSeed()
{
    // Makes at most one copy: either the state leaves eSeeded or the break ends the loop.
    while (m_data->m_state == PageData::eSeeded) {
        CopyFromSeed();
        if (m_data->m_state == PageData::eSeeded)
            break; // no memory could be had; reported by the caller's final check
    }
    return m_data;
}

// Tries the cheapest way first: reuse private memory, then reuse the private record, and only for
// a shared record make a new one. The old pixels are not read in any of them.
PageData* SmartImgPage::realizeForOverwrite(PageData* record, int mode)
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    if (record->m_shareCount == 1 && record->m_state == PageData::eValidInMem) {
        // The memory is reused as it is: the caller overwrites all of it, a lost page's marker
        // pattern included.
        cache->CountRealizeHit();
        Touch();
        record->m_lost = 0;
        return record;
    }
    if (record->m_shareCount == 1) {
        // The swap copy is dropped without reading it back, since the whole page is about to be
        // replaced.
        if (record->m_state == PageData::eSwapped)
            cache->FreePageData(record);
    } else {
        // Shared: the other slots keep the old record; this one starts afresh.
        auto* fresh = new PageData(91);
        fresh->m_bytesPerPixel = record->m_bytesPerPixel;
        fresh->m_pixelShift = record->m_pixelShift;
        // The lock passes from the old record to the new one. UnRef works on m_data, so it has to
        // run before the slot takes the new record.
        record->UnLock();
        UnRef(1234005);
        m_data = fresh;
        fresh->WriteLock(-1, 401);
        record = fresh;
    }
    // Both ways meet here as Solid 0, which is already the final state for eOverwriteForFill. The
    // list placement is updated after the state, on which it depends.
    record->m_pixels = nullptr;
    record->m_state = PageData::eSolid;
    record->m_solidValue = 0;
    record->m_lost = 0;
    cache->UpdateListPlacement(record);
    if (mode == eOverwrite) {
        // The contents of this memory are unspecified, so an eOverwrite caller must write every
        // pixel.
        cache->AllocPageData(record);
        if (record->m_state != PageData::eValidInMem)
            SmartImageFlags::sSetGoingDown();
    }
    // Counted as a hit because no swap file had to be read.
    cache->CountRealizeHit();
    return record;
}

// Brings pixels in but does not separate a shared record; Realize does that afterwards through
// copyOnWrite. The error states print a message, set the going-down flag and leave the record as
// it is.
void SmartImgPage::bringIntoMemory(PageData* record, int mode)
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    switch (record->m_state) {
    case PageData::eInvalid:
        slotMessage("\nSID: Error: Invalid page");
        break;
    case PageData::eValidInMem:
        cache->CountRealizeHit();
        Touch();
        break;
    case PageData::eSwapped:
        cache->PageIn(record);
        cache->CountPageIn();
        break;
    case PageData::eSolid:
        // A reader can use the solid value directly. A shared Solid record stays as it is too,
        // since giving it memory here would serve the sharers and not this slot's private copy.
        if (mode != eRead && record->m_shareCount == 1)
            MakeInMemFromSolid();
        break;
    case PageData::eFreed:
        slotMessage("\nSID: Error: Freed page");
        break;
    case PageData::eUnrealized:
        slotMessage("\nSID: Error: Unrealized page");
        break;
    case PageData::eZeroRef:
        slotMessage("\nSID: Error: Attempting to realize a zero refcount page!");
        break;
    default:
        // A page that is still Seeded because its copy got no memory ends up here.
        SmartImageFlags::sSetGoingDown();
        break;
    }
}

PageData* SmartImgPage::copyOnWrite(PageData* record)
{
    // This slot gets a private copy; the others keep the shared record.
    Touch();
    // Copied while the slot still holds its share. There were at least two shares, so the UnRef
    // below only lowers the count, say from 3 to 2, and empties the slot.
    auto* copy = new PageData(record, 0);
    record->UnLock();
    UnRef(1234006);
    m_data = copy;
    copy->WriteLock(-1, 479);
    // The copy of a Solid record is Solid as well, but a writer needs pixels to change.
    if (copy->m_state == PageData::eSolid)
        MakeInMemFromSolid();
    if (copy->m_state != PageData::eValidInMem)
        SmartImageFlags::sSetGoingDown();
    return copy;
}

// The last step for each mode. Reading changes no marks; the other modes drop the swap copy, so
// that a later page-in cannot bring back the old pixels.
void SmartImgPage::finishRealize(PageData* record, int mode)
{
    SmartImageCache* cache = SmartImageCache::GetInstance();
    if (mode != eRead && record->m_state == PageData::eValidInMem) {
        // Written from now on: the cache tests it for solid later, and a merge carries it.
        record->m_transparency = 0;
        record->m_clean = 0;
        cache->AddToScanList(record);
    }
    if (record->m_state != PageData::eValidInMem && record->m_state != PageData::eSolid)
        SmartImageFlags::sSetGoingDown();
    if (mode != eRead)
        cache->ReleaseSwapObject(record); // the swap copy is stale from now on
    cache->ConfirmListCounts();
    PageData::sCheck(record);
}

// Needs a matching DontRetain; retains are counted, so they may nest.
void SmartImgPage::ForceRetain()
{
    const SmartImageCache::Lock lock;
    if (PageData::sCheck(m_data))
        m_data->ForceRetain();
}

void SmartImgPage::DontRetain()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record) || !record->m_retained)
        return;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    // With two retains, the first call lowers the count to 1 and the memory stays fixed; only the
    // second releases it to the cache's lists.
    if (--record->m_retainCount <= 0) {
        record->m_retainCount = 0;
        record->m_retained = 0;
        cache->UpdateListPlacement(record);
        record->m_transparency = 0;
        cache->AddToScanList(record);
    }
    // Reached with no shares when UnRef left the retained record in this slot. The slot is emptied
    // even if a pin still delays the destruction.
    if (record->m_shareCount <= 0 && !record->m_retained) {
        record->m_shareCount = 0;
        record->UnLock();
        m_data = nullptr;
        if (record->m_pins == 0)
            sDestroyRecord(record, record->m_stamp); // else the last Unpin does
    }
}

// Never realizes the page. A Seeded page, or a swapped one without a noted code, therefore answers
// 0, the same as a page with valid alpha.
int SmartImgPage::CheckAlpha()
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record) || !record->isBig())
        return 0;
    // One pixel speaks for the whole page.
    if (record->m_state == PageData::eSolid)
        return AnalyseAlphas(&record->m_solidValue, 1);
    if (record->m_state == PageData::eValidInMem && record->m_pixels)
        return AnalyseAlphas(record->bigPixels(), kPagePixels);
    if (HasSwappedAlpha())
        return record->m_swappedAlpha;
    return 0;
}

bool SmartImgPage::HasSwappedAlpha() const
{
    const SmartImageCache::Lock lock;
    const PageData* record = m_data;
    // A negative m_swappedAlpha means that no code was noted.
    return record && record->m_signature == PageData::kAlive && record->isBig() &&
           record->m_state == PageData::eSwapped && record->m_swappedAlpha >= 0;
}

void SmartImgPage::ForceAlphaValid(int kind)
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    if (!PageData::sCheck(record) || !record->isBig() || kind < 1 || kind > 3)
        return;
    // Works on any number of pixels, so a solid value is repaired as a page of one pixel.
    auto repair = [kind](unsigned* p, int count) {
        if (kind == 1)
            ForcePixelsAlphaOne(p, count);
        else if (kind == 2)
            BumpBadAlphas(p, count);
        else
            PreMultiplyPixels(p, count);
    };
    if (record->m_state == PageData::eSolid) {
        unsigned value = record->m_solidValue;
        repair(&value, 1);
        // An unchanged value returns early, so the page is not marked as written and no record is
        // made.
        if (value == record->m_solidValue)
            return;
        if (record->m_shareCount > 1 || record->m_retained) {
            // The other sharers (the grid's fill page, snapshots) keep the old value; this slot
            // gets a Solid record of its own rather than a page of memory.
            MakeFilled(value, 4);
            return;
        }
        record->m_solidValue = value;
        record->m_clean = 0;
        record->m_transparency = 0;
        return;
    }
    // Realized for reading only, so that a shared page can be examined without being copied.
    Realize(eRead);
    record = m_data;
    if (!record || record->m_state != PageData::eValidInMem || !record->m_pixels)
        return;
    if (record->m_shareCount > 1) {
        // A shared page is copied only when the repair changes it.
        std::unique_ptr<unsigned[]> repaired(new unsigned[kPagePixels]);
        std::memcpy(repaired.get(), record->m_pixels, kBigPageBytes);
        repair(repaired.get(), kPagePixels);
        if (std::memcmp(repaired.get(), record->m_pixels, kBigPageBytes) == 0)
            return;
        // Changing pixels is a write: the shared record is copied first, and a swap copy made
        // before the repair must not stand in for the repaired page.
        Realize(eWrite);
        record = m_data;
        // The private copy still holds the unrepaired pixels, so the finished buffer replaces them
        // all.
        if (record && record->m_state == PageData::eValidInMem && record->m_pixels)
            std::memcpy(record->m_pixels, repaired.get(), kBigPageBytes);
        return;
    }
    // A private page is repaired in place and counts as written even if no pixel changes.
    Realize(eWrite);
    record = m_data;
    if (record && record->m_state == PageData::eValidInMem && record->m_pixels)
        repair(record->bigPixels(), kPagePixels);
}

int SmartImgPage::WalkPage(const ilTile* tile)
{
    const SmartImageCache::Lock lock;
    PageData* record = m_data;
    // The test comes before the link is cleared, so a retained record keeps its duplicate-of link.
    if (!record || record->m_retained || record->m_retainCount != 0)
        return 1;
    record->m_duplicateOf = nullptr;
    return record->WalkPage(tile);
}

void SmartImgPage::MergeWithPotentialDuplicate()
{
    const SmartImageCache::Lock lock;
    if (m_data)
        m_data->m_duplicateOf = nullptr;
}

// With pages of 128 by 128, the point (300, 130) belongs to the page at (256, 128).
void SmartImgPage::FindOrigin(int x, int y, int& ox, int& oy)
{
    ox = PageBase(x);
    oy = PageBase(y);
}

// This and the three calls below act on the record the slot holds at that moment and do nothing
// for an empty slot. When Realize replaces the record, it unlocks the old one and write-locks the
// new one itself.
void SmartImgPage::ReadLock(int owner, int place)
{
    if (m_data)
        m_data->ReadLock(owner, place);
}

void SmartImgPage::WriteLock(int owner, int place)
{
    if (m_data)
        m_data->WriteLock(owner, place);
}

void SmartImgPage::UnLock()
{
    if (m_data)
        m_data->UnLock();
}

void SmartImgPage::UnReadLock()
{
    if (m_data)
        m_data->UnReadLock();
}

int PageListSortComparison(const SmartImgPage* a, const SmartImgPage* b)
{
    // Key: (group, offset or state, newest stamp first). Every part depends on one page only,
    // so comparing keys is a strict weak order, and a stable sort keeps ties in list order.
    struct Key {
        int group = 0;
        std::uint64_t second = 0;
        std::int64_t stamp = 0;
    };
    auto keyOf = [](const SmartImgPage* slot) {
        Key k;
        const PageData* r = slot ? slot->GetPageData() : nullptr;
        // An empty slot keeps group 0 and so sorts before every page.
        if (!r)
            return k;
        if (r->m_state == PageData::eSwapped) {
            k.group = 2;
            // Swapped pages leave the stamp at 0, so only the file offset orders them; one without
            // a swap object counts as offset 0.
            k.second = r->m_swapObject ? r->m_swapObject->m_offset : 0;
        } else {
            k.group = 1;
            k.second = static_cast<std::uint64_t>(static_cast<std::uint32_t>(r->m_state));
            // Negated so that the newest comes first: stamps 5 and 9 become -5 and -9, and 9 wins.
            // It is widened to 64 bits first, because the lowest 32-bit value has no 32-bit
            // negative.
            k.stamp = -static_cast<std::int64_t>(r->m_stamp);
        }
        return k;
    };
    const Key ka = keyOf(a);
    const Key kb = keyOf(b);
    if (ka.group != kb.group)
        return ka.group < kb.group ? -1 : 1;
    if (ka.second != kb.second)
        return ka.second < kb.second ? -1 : 1;
    if (ka.stamp != kb.stamp)
        return ka.stamp < kb.stamp ? -1 : 1;
    // Two different pages may tie, for example two slots that share one record.
    return 0;
}
