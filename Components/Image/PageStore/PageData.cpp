/*
 * Runs a page record's life: taking it from a pool, copying it for copy-on-write, collapsing
 * uniform pixels into one value and classifying alpha. CheckForSolid is the centre: WalkPage and
 * the copying constructor lead into it, and it either gives the memory back through the cache or
 * goes on to TestTransparency, then takes the record off the scan list. These methods call each
 * other and the cache while holding the page-storage lock, so that lock must be recursive.
 */
#include "PageData.h"

#include "PCoreChunkBlockAllocator.h"
#include "PageFunctions.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"

#include <cstdio>
#include <new>

namespace {

PCoreChunkBlockAllocator& pageRecordPool()
{
    // Elements have exactly the size of PageData, so a derived class with added fields would not
    // fit.
    static PCoreChunkBlockAllocator pool(sizeof(PageData), 64);
    return pool;
}

bool pageDataWholeTile(const ilTile* tile)
{
    return !tile || (tile->x == 0 && tile->y == 0 && tile->nx == kPageSide && tile->ny == kPageSide);
}

} // namespace

void* PageData::operator new(std::size_t)
{
    void* p = pageRecordPool().alloc();
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Also runs when a constructor throws, as the copying one can when no page memory is found.
void PageData::operator delete(void* p) noexcept
{
    if (p)
        pageRecordPool().free(p);
}

bool PageData::sCheck(const PageData* record)
{
    if (!record)
        return false;
    if (record->m_signature == kAlive)
        return true;
    if (SmartImageFlags::GoingDown == 0) {
        std::printf("Tarnvale: Invalid page -- Unrefed at %d (Sig - %8x)\n", record->m_stamp, record->m_signature);
        std::fflush(stdout);
        SmartImageFlags::sSetGoingDown();
    }
    return false;
}

PageData::PageData(int stamp) : m_stamp(stamp) {}

PageData::PageData(PageData* source, int stamp) : m_stamp(stamp)
{
    const SmartImageCache::Lock lock;
    const bool threaded = SmartImageFlags::SP_Multi_Threaded != 0;
    if (threaded) {
        source->WriteLock(-1, 0);
        WriteLock(-1, 0);
    }
    // Set before AllocPageData, which chooses the page size from it.
    m_bytesPerPixel = source->m_bytesPerPixel;
    m_pixelShift = source->m_pixelShift;
    m_duplicateOf = source;
    if (source->m_state != eValidInMem && source->m_state != eSolid)
        SmartImageFlags::sSetGoingDown();

    // A source waiting for its solid test gets it now: copying a uniform page should give two
    // solid records, not two pages of memory. Not while a painter is blending into pages.
    if (source->m_scanMark == 0 && PaintOpsActivity::InOperation() == 0 && source->m_retainCount == 0)
        source->CheckForSolid(nullptr);

    SmartImageCache* cache = SmartImageCache::GetInstance();
    // The state is read only after the solid test, which may just have turned the source from
    // eValidInMem into eSolid.
    if (source->m_state == eValidInMem) {
        // Pin the source while memory is found for the copy: that search may page records out,
        // and the source must still be in memory when its pixels are copied.
        const bool pinned = !source->m_retained;
        // ForceRetain adds no count to a record already retained, so only a retain made here may
        // be dropped; otherwise another holder's would end.
        if (pinned)
            source->ForceRetain();
        try {
            cache->AllocPageData(this);
        } catch (...) {
            // Without this the source would stay on the locked list and could not be paged out.
            if (pinned)
                cache->DropTemporaryRetain(source);
            throw;
        }
        if (pinned)
            cache->DropTemporaryRetain(source);
        if (m_pixels && source->m_pixels) {
            if (isBig())
                Copy64K(m_pixels, source->m_pixels);
            else
                Copy16K(m_pixels, source->m_pixels);
        }
        m_transparency = source->m_transparency;
        m_lost = source->m_lost; // a copy of the marker pattern is no more the user's pixels
    } else {
        m_solidValue = isBig() ? source->m_solidValue : (source->m_solidValue & 0xffu);
        m_state = eSolid;
    }
    if (threaded) {
        source->UnLock();
        UnLock();
    }
    sCheck(this);
}

// The list links are not touched here, so the record must have left the cache's lists before it is
// destroyed.
PageData::~PageData()
{
    m_signature = kDead;
    m_pixels = nullptr;
    if (m_swapObject)
        SmartImageCache::GetInstance()->ReleaseSwapObject(this);
}

int PageData::CheckForSolid(const ilTile* tile)
{
    const SmartImageCache::Lock lock;
    WriteLock(-1, 0);
    int answer = 0;
    if (m_bytesPerPixel != 1 && m_bytesPerPixel != 4) {
        SmartImageFlags::sSetGoingDown();
    } else if (m_state == eSolid) {
        answer = 1;
    } else if (m_pins != 0) {
        // Its memory is being written or read by some thread: no test now.
    } else if (!pageDataWholeTile(tile)) {
        if (m_state == eValidInMem && m_pixels)
            answer = isBig() ? IsSolidBig(bigPixels(), tile) : IsSolidSmall(smallPixels(), tile);
    } else if (m_scanMark == 0) {
        SmartImageCache* cache = SmartImageCache::GetInstance();
        if (m_state == eValidInMem && m_pixels && !isHeld()) {
            const bool solid = isBig() ? IsSolidBig(bigPixels(), nullptr) : IsSolidSmall(smallPixels(), nullptr);
            if (solid) {
                // Read before FreePageData, which clears m_pixels and leaves the state eFreed;
                // eSolid is therefore set after it.
                const std::uint32_t value = isBig() ? bigPixels()[0] : smallPixels()[0];
                cache->FreePageData(this);
                m_state = eSolid;
                m_solidValue = value;
                answer = 1;
            } else {
                // Must come before the removal below: once m_scanMark is 1, TestTransparency
                // returns the cached code without looking at the pixels.
                TestTransparency(nullptr);
            }
        }
        cache->RemoveFromScanList(this);
    }
    UnLock();
    return answer;
}

int PageData::TestTransparency(const ilTile* tile)
{
    const SmartImageCache::Lock lock;
    if (m_state == eSolid) {
        // The value answers at once, in or out of the scan list (a solid record normally is
        // out of it), and also after the value was changed in place.
        int answer;
        // Alpha is the top byte: 0xff102030 gives 2, 0x00000000 gives 1 and 0x80402010 gives 0.
        if (isBig())
            answer = m_solidValue >= 0xff000000u ? 2 : m_solidValue < 0x01000000u ? 1 : 0;
        else
            answer = (m_solidValue & 0xffu) == 255 ? 2 : (m_solidValue & 0xffu) == 0 ? 1 : 0;
        m_transparency = answer;
        return answer;
    }
    // A cached 1 or 2 holds for every part of the page, so it answers a partial tile too. Outside
    // the scan list, or while pinned, a 0 means only that nothing is known.
    if (m_transparency != 0 || m_scanMark != 0 || m_pins != 0)
        return m_transparency;
    WriteLock(-1, 0);
    int answer = 0;
    if (m_state == eValidInMem && m_pixels) {
        if (isBig()) {
            answer = TestTransBig(bigPixels(), tile);
            // A partial result is not cached, since the rest of the page may differ.
            if (pageDataWholeTile(tile))
                m_transparency = answer;
        }
    } else {
        m_transparency = 0;
    }
    UnLock();
    return answer;
}

int PageData::WalkPage(const ilTile* tile)
{
    const SmartImageCache::Lock lock;
    // A retained record stays on the scan list here; solidScanDownTo removes it itself so that its
    // loop advances.
    if (m_retainCount != 0)
        return 0;
    return CheckForSolid(tile);
}

void PageData::ForceRetain()
{
    const SmartImageCache::Lock lock;
    if (m_retained)
        return;
    // Set before UpdateListPlacement, which reads it to choose the locked list.
    m_retained = 0xff;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    if (m_retainCount == 0) {
        cache->UpdateListPlacement(this);
        cache->RemoveFromScanList(this);
    }
    // DropTemporaryRetain undoes this: from 1 back to 0 it clears m_retained and relinks the
    // record by its state, but does not put it back on the scan list.
    ++m_retainCount;
}

// Like the three calls after it, this excludes no other thread, as the semaphore's methods are
// empty; callers must hold the page-storage lock or a pin.
void PageData::ReadLock(int owner, int place)
{
    if (SmartImageFlags::SP_Multi_Threaded)
        m_semaphore.ReadLock(owner, place);
}

void PageData::WriteLock(int owner, int place)
{
    if (SmartImageFlags::SP_Multi_Threaded)
        m_semaphore.WriteLock(owner, place);
}

void PageData::UnLock()
{
    if (SmartImageFlags::SP_Multi_Threaded)
        m_semaphore.UnLock();
}

void PageData::UnReadLock()
{
    if (SmartImageFlags::SP_Multi_Threaded)
        m_semaphore.UnReadLock();
}
