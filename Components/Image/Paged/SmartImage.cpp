/*
 * Stores a sparse image as 128 by 128 page slots grouped into clusters of 2048 by 2048 pixels: one
 * cluster at the origin is a member, the others form a linked list that grows on demand. Pixel
 * access and page lists reach a slot through FindPageFromOrigin, which gives an empty slot either
 * the seed or a share of the grid's fill record. A shared record must be realized for writing
 * before its pixels change. Calls nest while SmartImageCache::Lock is held, so it is taken
 * repeatedly by one thread. PageIterator walks a list of locked pages and unlocks each one as it
 * moves on.
 */
#include "SmartImage.h"

#include "PageData.h"
#include "PageFunctions.h"
#include "PageWrapper.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SmartImgPage.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Place codes of the releases, shown by the invalid-page message when a released record is used.
constexpr int kGridReleaseClusterSlot = 1234007;
constexpr int kGridReleaseFillSlot = 1234008;
constexpr int kGridReleaseFillExtra = 1234009;
constexpr int kGridReleaseOutOfRange = 1234010;
constexpr int kGridReplaceOutOfRange = 1234011;
constexpr int kGridPrunedSlot = 1234012;

bool gridSlotHasRecord(const SmartImgPage* slot) { return slot && slot->GetPageData() != nullptr; }

// Drops the slot's share, which empties the slot.
void gridReleaseSlot(SmartImgPage* slot, int code)
{
    if (slot->GetPageData())
        slot->UnRef(code);
}

// True when the page tile at (ox, oy) meets the rectangle.
bool gridPageMeets(int ox, int oy, const Rectangle_& r)
{
    // Ranges are half-open, so touching edges do not meet: for a rectangle from 0 with width 128,
    // the page at 128 fails ox < r.x + r.width. An empty rectangle meets nothing.
    return r.width > 0 && r.height > 0 && ox < r.x + r.width && ox + 128 > r.x && oy < r.y + r.height &&
           oy + 128 > r.y;
}

bool gridOriginStored(int ox, int oy)
{
    return ox >= -SmartImage::kLimit && ox <= SmartImage::kLimit && oy >= -SmartImage::kLimit &&
           oy <= SmartImage::kLimit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PageCluster

void PageCluster::FindOrigin(int x, int y, int& ox, int& oy)
{
    // Floor division by 2048 through the bit pattern: correct for negative values too.
    ox = static_cast<int>(static_cast<unsigned>(x) & ~2047u);
    // Clearing the low 11 bits rounds towards minus infinity: 2047 gives 0, and -1 gives -2048
    // where a plain division would give 0.
    oy = static_cast<int>(static_cast<unsigned>(y) & ~2047u);
}

SmartImgPage* PageCluster::FindPage(int x, int y)
{
    // The shift keeps the sign, so a position left of or above the cluster gives a negative index
    // and is caught by the range test below.
    const int column = (x - m_x) >> 7;
    const int row = (y - m_y) >> 7;
    if (column < 0 || column >= kSide || row < 0 || row >= kSide) {
        // Callers never pass an origin outside the cluster; answer a slot that exists rather
        // than memory beyond the array.
        SmartImageFlags::sSetGoingDown();
        return &m_slots[0];
    }
    // Slots run down each column: a position 256 right of and 128 below the cluster origin is
    // column 2, row 1, slot 2 * kSide + 1. PrunePages and PeekPage depend on the same layout.
    SmartImgPage* slot = &m_slots[column * kSide + row];
    if (slot->GetPageData())
        (void)PageData::sCheck(slot->GetPageData());
    return slot;
}

// Sorts each filled slot into one of three cases: wholly inside the bounds is left alone,
// straddling the edge is filled outside the bounds, and wholly outside is released.
void PageCluster::PrunePages(int x, int y, int w, int h, SmartImage* grid)
{
    const ilTile bounds(x, y, 0, w, h, 1);
    for (int i = 0; i < kSlots; ++i) {
        SmartImgPage* slot = &m_slots[i];
        if (!gridSlotHasRecord(slot))
            continue;
        // The inverse of the index in FindPage: i / kSide is the column and i % kSide the row.
        const ilTile page(m_x + (i / kSide) * 128, m_y + (i % kSide) * 128, 0, 128, 128, 1);
        if (bounds.contains(page))
            continue;
        const ilTile part(page, bounds);
        if (part.nx > 0 && part.ny > 0) {
            // The page straddles the new edge: what lies outside the bounds must read as the
            // fill value if the bounds grow over it again. A page that is already the fill value
            // all over needs nothing (and is not copied).
            const PageData* record = slot->GetPageData();
            const std::uint32_t fill = grid->GetFillWord();
            // With one channel only the low byte of the word is a pixel value, so the upper bytes
            // are left out of the comparison.
            if (record->m_state == PageData::eSolid &&
                (record->m_bytesPerPixel == 1 ? (record->m_solidValue & 0xffu) == (fill & 0xffu)
                                              : record->m_solidValue == fill))
                continue;
            // Mode 1 is the write mode, as in SetPixel, so the fill goes into this slot's own
            // pixels and not into a record other slots share.
            PageWrapper wrapper(*slot, 1, nullptr);
            if (ilImage* image = wrapper.GetImage()) {
                // The bounds in page coordinates, used as the area the fill skips. For a page at x
                // 128 and bounds from 0 to 200, keep starts at -128 with width 200, so columns 0
                // to 71 survive and 72 to 127 take the fill value.
                const ilTile keep(x - page.x, y - page.y, 0, w, h, 1);
                (void)image->fillTile3D(0, 0, 0, 128, 128, 1, &fill, nullptr, &keep); // a page image cannot fail
            }
            continue;
        }
        gridReleaseSlot(slot, kGridPrunedSlot);
    }
}

void PageCluster::ReleaseAll(int code)
{
    for (SmartImgPage& slot : m_slots)
        gridReleaseSlot(&slot, code);
}

// ---------------------------------------------------------------------------------------------
// SmartImage

SmartImage::SmartImage() { CommonInit(4, nullptr); }

// Drops every share the grid holds: the listed clusters, the fill page with its extra share, the
// out-of-range page, and last the root cluster, which is a member and is emptied but not deleted.
SmartImage::~SmartImage()
{
    const SmartImageCache::Lock lock;
    for (PageCluster* c = m_root.m_next; c;) {
        PageCluster* next = c->m_next;
        c->ReleaseAll(kGridReleaseClusterSlot);
        delete c;
        c = next;
    }
    m_root.m_next = nullptr;
    releaseFillPage();
    if (m_outOfRangePage) {
        gridReleaseSlot(m_outOfRangePage, kGridReleaseOutOfRange);
        delete m_outOfRangePage;
        m_outOfRangePage = nullptr;
    }
    m_signature = kDeadSignature;
    m_signature2 = kDeadSignature;
    m_root.ReleaseAll(kGridReleaseClusterSlot);
    m_cachedPage = nullptr;
    m_lastCluster = nullptr;
}

// Order matters here: the fill word is set and the old fill page released before SetChannels,
// which then finds no fill page and builds one from the new word.
void SmartImage::CommonInit(int channels, ilSmartImage* owner)
{
    const SmartImageCache::Lock lock;
    m_signature = kLiveSignature;
    m_signature2 = kLiveSignature;
    m_bounds = Rectangle_{};
    m_fillWord = 0xffffffffu;
    m_lastCluster = nullptr;
    m_cachedPage = nullptr;
    m_owner = owner;
    releaseFillPage();
    SetChannels(channels);
}

void SmartImage::SetChannels(int channels)
{
    const SmartImageCache::Lock lock;
    // Pages hold 1 or 4 bytes per pixel. Any other count raises the going-down flag and continues
    // as 4, so the members stay consistent.
    if (channels != 1 && channels != 4) {
        SmartImageFlags::sSetGoingDown();
        channels = 4;
    }
    m_channels = static_cast<std::uint8_t>(channels);
    m_pixelShift = channels == 4 ? 2 : 0;
    // The fill page is rebuilt only when it is absent or has another pixel size. Slots that are
    // already filled are not converted.
    if (!m_fillPage || m_fillPage->GetPageData() == nullptr || m_fillPage->GetPageData()->m_bytesPerPixel != channels) {
        releaseFillPage();
        makeFillPage(channels, m_fillWord);
    }
}

void SmartImage::makeFillPage(int channels, std::uint32_t word)
{
    m_fillPage = new SmartImgPage(word, channels);
    // The grid's own extra share keeps the record alive for as long as the grid, whatever the
    // slots that share it do.
    m_fillShare.Reference(m_fillPage->GetPageData());
}

// Gives back both of the grid's shares. Slots that still share the record hold their own shares,
// so their pixels outlive this call.
void SmartImage::releaseFillPage()
{
    if (!m_fillPage)
        return;
    gridReleaseSlot(m_fillPage, kGridReleaseFillSlot);
    gridReleaseSlot(&m_fillShare, kGridReleaseFillExtra);
    delete m_fillPage;
    m_fillPage = nullptr;
}

bool SmartImage::CheckValid() const
{
    if (IsValid())
        return true;
    // The message is printed only while the going-down flag is still clear, so repeated calls on a
    // broken image do not flood the output.
    if (!SmartImageFlags::GoingDown)
        std::printf("SID: ERROR: Invalid ilSmartImage");
    SmartImageFlags::sSetGoingDown();
    return false;
}

ilLink* SmartImage::GetSeed() const { return m_owner ? m_owner->GetSeed() : nullptr; }

// Takes over only the seed's channel count and fill value. The seed itself is not stored here;
// GetSeed asks the owner for it.
void SmartImage::SetSeed(ilImage* seed)
{
    const SmartImageCache::Lock lock;
    if (!seed)
        return;
    // A one-channel seed stays one-channel; every other count is stored as four.
    const int channels = seed->getNumChans() == 1 ? 1 : 4;
    const ilPixel& fill = seed->getFill();
    std::uint32_t word = 0;
    if (channels == 1)
        word = *static_cast<const std::uint8_t*>(fill.getData());
    else
        word = *static_cast<const std::uint32_t*>(fill.getData());
    m_fillWord = word;
    SetChannels(channels);
    PageData* record = m_fillPage->GetPageData();
    if (record && record->m_state == PageData::eSolid)
        record->m_solidValue = channels == 1 ? (word & 0xffu) : word;
}

void SmartImage::SetFillWord(std::uint32_t word)
{
    const SmartImageCache::Lock lock;
    // Masked before the comparison, so 0x1ff and 0xff count as the same fill value for a
    // one-channel image.
    if (m_channels == 1)
        word &= 0xffu;
    if (word == m_fillWord && m_fillPage && m_fillPage->GetPageData() &&
        m_fillPage->GetPageData()->m_solidValue == word)
        return;
    m_fillWord = word;
    PageData* record = m_fillPage ? m_fillPage->GetPageData() : nullptr;
    // Two shares are the grid's own (the fill page and its extra share). A record that slots
    // share holds their pixels too: changing it in place would change those pages, in this
    // image and in every image that shares them (snapshots), so the grid moves to a new record.
    if (record && record->m_state == PageData::eSolid && record->m_shareCount <= 2) {
        record->m_solidValue = word;
        return;
    }
    // Slots sharing the old record keep the old value; only slots filled from now on take the new
    // one.
    releaseFillPage();
    makeFillPage(m_channels, word);
}

Rectangle_ SmartImage::GetBounds() const
{
    const SmartImageCache::Lock lock;
    return m_bounds;
}

void SmartImage::AddToBounds_(ilTile& tile)
{
    if (m_owner)
        m_owner->AddToBounds_(tile);
}

// Sets new bounds and, unless keepPages is set, discards what lies outside them. Clusters wholly
// inside are skipped, and the rest are freed or pruned page by page.
void SmartImage::SetBounds(int x, int y, int w, int h, int keepPages)
{
    const SmartImageCache::Lock lock;
    (void)ConformTile(x, y, w, h);
    const ilTile newTile(x, y, 0, w, h, 1);
    const ilTile oldTile(m_bounds.x, m_bounds.y, 0, m_bounds.width, m_bounds.height, 1);
    // When the new bounds cover the old ones nothing is cut off, so the pass over the clusters is
    // skipped.
    if (newTile.contains(oldTile))
        keepPages = 1;
    m_bounds = Rectangle_{x, y, w, h};
    if (keepPages)
        return;

    const bool seeded = GetSeed() != nullptr;
    for (PageCluster* c = m_root.m_next; c;) {
        // Read before the cluster is handled, because freeCluster may delete it.
        PageCluster* next = c->m_next;
        const ilTile area(c->m_x, c->m_y, 0, PageCluster::kPixels, PageCluster::kPixels, 1);
        if (!newTile.empty() && newTile.contains(area)) {
            c = next;
            continue;
        }
        const ilTile part(area, newTile);
        const bool meets = !newTile.empty() && part.nx > 0 && part.ny > 0;
        // With a seed present, a cluster outside the bounds is only pruned: its slots are emptied
        // but it stays in the list.
        if (!meets && !seeded) {
            freeCluster(c);
        } else {
            c->PrunePages(x, y, w, h, this);
        }
        c = next;
    }
    // The root cluster is not in the list and cannot be freed, so it is pruned separately.
    m_root.PrunePages(x, y, w, h, this);
    // The cached slot may have been emptied or deleted with its cluster, so the next lookup must
    // start afresh.
    m_cachedPage = nullptr;
}

void SmartImage::freeCluster(PageCluster* c)
{
    // The first listed cluster has m_root as its m_prev, so unlinking it updates the list head
    // without a special case.
    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    c->ReleaseAll(kGridReleaseClusterSlot);
    if (c == m_lastCluster)
        m_cachedPage = nullptr;
    m_lastCluster = nullptr;
    delete c;
}

void SmartImage::ExpandBounds(int x, int y, int w, int h)
{
    const SmartImageCache::Lock lock;
    if (w <= 0 || h <= 0)
        return;
    // Empty bounds are replaced rather than merged; otherwise their origin would be drawn into the
    // result.
    if (m_bounds.width <= 0 || m_bounds.height <= 0) {
        m_bounds = Rectangle_{x, y, w, h};
        return;
    }
    const int x0 = std::min(m_bounds.x, x);
    const int y0 = std::min(m_bounds.y, y);
    // The last pixel inside, not one past it: bounds from 0 with width 100 joined with x 50, w 100
    // give max(99, 149) = 149, and so a width of 150.
    const int x1 = std::max(m_bounds.x + m_bounds.width - 1, x + w - 1);
    const int y1 = std::max(m_bounds.y + m_bounds.height - 1, y + h - 1);
    m_bounds = Rectangle_{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool SmartImage::checkFillPage()
{
    if (!m_fillPage || !m_fillPage->GetPageData()) {
        SmartImageFlags::sSetGoingDown();
        return false;
    }
    return PageData::sCheck(m_fillPage->GetPageData());
}

void SmartImage::releaseOutOfRange()
{
    if (!m_outOfRangePage)
        return;
    gridReleaseSlot(m_outOfRangePage, kGridReplaceOutOfRange);
    delete m_outOfRangePage;
    m_outOfRangePage = nullptr;
}

// Returns the slot for a page origin. Without create, an origin outside the bounds gets the common
// fill page and no slot is used. With create, a slot is filled wherever the origin can be stored,
// even outside the bounds.
SmartImgPage* SmartImage::FindPageFromOrigin(int ox, int oy, int create)
{
    const SmartImageCache::Lock lock;
    (void)checkFillPage();
    const bool inBounds = gridPageMeets(ox, oy, m_bounds);
    if (!create && !inBounds)
        return m_fillPage;
    if (!gridOriginStored(ox, oy)) {
        releaseOutOfRange();
        m_outOfRangePage = new SmartImgPage(m_fillWord, m_channels);
        return m_outOfRangePage;
    }
    // Repeated access to one page ends here. The record is tested as well as the origin, because
    // the slot may have been emptied since it was cached.
    if (m_cachedPage && m_cachedX == ox && m_cachedY == oy && m_cachedPage->GetPageData() &&
        m_cachedPage->GetPageData()->m_signature == PageData::kAlive)
        return m_cachedPage;

    // A page takes its pixels from the seed when the part of it inside the bounds meets the
    // seed tile (the bounds the image was made with).
    ilImage* seed = nullptr;
    if (inBounds && m_owner) {
        // Intersects page, bounds and seed tile in turn. A page that touches the seed tile only
        // outside the current bounds therefore starts from the fill value.
        const ilTile page(ox, oy, 0, 128, 128, 1);
        const ilTile inside(page, ilTile(m_bounds.x, m_bounds.y, 0, m_bounds.width, m_bounds.height, 1));
        const ilTile meet(inside, m_owner->GetSeedTile());
        if (meet.nx > 0 && meet.ny > 0)
            seed = m_owner->GetSeed();
    }

    PageCluster* cluster = nullptr;
    // The root cluster is tested first and leaves m_lastCluster alone, so the last listed cluster
    // stays remembered while access moves through the root.
    if (ox >= 0 && ox < PageCluster::kPixels && oy >= 0 && oy < PageCluster::kPixels) {
        cluster = &m_root;
    } else if (m_lastCluster && m_lastCluster->Covers(ox, oy)) {
        cluster = m_lastCluster;
    } else {
        for (PageCluster* c = m_root.m_next; c; c = c->m_next) {
            if (c->Covers(ox, oy)) {
                cluster = c;
                break;
            }
        }
        if (!cluster) {
            int cx = 0, cy = 0;
            PageCluster::FindOrigin(ox, oy, cx, cy);
            // Linked in right behind the root, so the newest cluster is the first one a later
            // search meets.
            cluster = new PageCluster(cx, cy);
            cluster->m_next = m_root.m_next;
            cluster->m_prev = &m_root;
            if (m_root.m_next)
                m_root.m_next->m_prev = cluster;
            m_root.m_next = cluster;
        }
        m_lastCluster = cluster;
    }

    SmartImgPage* slot = cluster->FindPage(ox, oy);
    // Seed or fill is decided only while the slot is empty; a slot that already has a record keeps
    // it. Sharing the fill record costs no pixel memory until the page is written.
    if (!slot->GetPageData()) {
        if (seed)
            slot->SetSeed(seed, ox, oy);
        else
            slot->Reference(m_fillPage->GetPageData());
    }
    m_cachedPage = slot;
    m_cachedX = ox;
    m_cachedY = oy;
    return slot;
}

// Reads one pixel without creating a slot outside the bounds. If no usable record can be had, the
// answer is the fill word.
std::uint32_t SmartImage::GetPixel(int x, int y)
{
    const SmartImageCache::Lock lock;
    int ox = 0, oy = 0;
    SmartImgPage::FindOrigin(x, y, ox, oy);
    SmartImgPage* page = FindPageFromOrigin(ox, oy, 0);
    PageData* record = page->GetPageData();
    if (!record)
        return m_fillWord;
    // Solid pages are answered from their single value, so only the remaining states need
    // realizing.
    if (record->m_state != PageData::eValidInMem && record->m_state != PageData::eSolid) {
        page->ReadLock(-1, -1);
        page->Realize(0);
        page->UnLock();
        // Fetched again because Realize may leave the page with another record or state.
        record = page->GetPageData();
        if (!record)
            return m_fillWord;
    }
    // Rows of 128 pixels: x 130, y 5 lies in the page at (128, 0) and gives 5 * 128 + 2 = 642. The
    // index counts pixels, so it serves both pixel sizes.
    const int index = (y - oy) * 128 + (x - ox);
    if (record->m_state == PageData::eValidInMem && record->m_pixels)
        return m_channels == 1 ? record->smallPixels()[index] : record->bigPixels()[index];
    if (record->m_state == PageData::eSolid)
        return m_channels == 1 ? (record->m_solidValue & 0xffu) : record->m_solidValue;
    return m_fillWord;
}

void SmartImage::SetPixel(int x, int y, std::uint32_t value)
{
    const SmartImageCache::Lock lock;
    int ox = 0, oy = 0;
    SmartImgPage::FindOrigin(x, y, ox, oy);
    // A page beyond the stored range is only a temporary stand-in: there is nothing to write.
    if (!gridOriginStored(ox, oy))
        return;
    // Uses the cached slot directly when it matches. Otherwise the lookup passes create, so the
    // result is a real slot and not the common fill page.
    SmartImgPage* page = m_cachedPage;
    if (!page || m_cachedX != ox || m_cachedY != oy || !page->GetPageData())
        page = FindPageFromOrigin(ox, oy, 1);
    PageData* record = page->GetPageData();
    if (!record)
        return;
    // Writing in place needs pixels in memory and a record nobody else shares. A slot that still
    // shares the fill record fails this test, and Realize(1) gives it pixels of its own.
    if (record->m_state != PageData::eValidInMem || record->m_shareCount > 1) {
        page->WriteLock(-1, -1);
        page->Realize(1);
        page->UnLock();
        record = page->GetPageData();
        if (!record || record->m_state != PageData::eValidInMem || !record->m_pixels)
            return;
    }
    const int index = (y - oy) * 128 + (x - ox);
    if (m_channels == 1)
        record->smallPixels()[index] = static_cast<std::uint8_t>(value);
    else
        record->bigPixels()[index] = value;
    // A page written here differs from the seed's and from its cached transparency, also when
    // it was private and in memory already: a merge into the seed must carry it. A copy kept in
    // a swap file since the page was last read in no longer holds it: page-out must write it
    // again rather than trust that copy.
    record->m_clean = 0;
    record->m_transparency = 0;
    if (record->m_swapObject || record->m_scanMark != 0) {
        SmartImageCache* cache = SmartImageCache::GetInstance();
        cache->ReleaseSwapObject(record);
        cache->AddToScanList(record);
    }
    // The owner is told of the whole page, not of the single pixel.
    if (m_owner)
        m_owner->NoteChanged(ilTile(ox, oy, 0, 128, 128, 1));
}

int SmartImage::GetPageListSize(const Rectangle_& r)
{
    // 64-bit, and no more pages per axis than the stored range holds (1600 origins, -102400 to
    // 102272): a rectangle of any size gives a list size that fits an int and the list built
    // by GetPageList, which stops at the range.
    static constexpr long long kMaxPagesPerAxis = 2 * kLimit / 128;
    const auto pages = [](std::int32_t extent) {
        // The 256 allows for a rectangle that starts anywhere in a page: an extent of 130 may
        // touch three pages, and (130 + 256) >> 7 is 3.
        return std::clamp<long long>((static_cast<long long>(extent) + 256) >> 7, 0, kMaxPagesPerAxis);
    };
    // The extra entry is for the terminator GetPageList writes after the last page.
    return static_cast<int>(pages(r.width) * pages(r.height) + 1);
}

// Lists the pages under r and locks each one as it is found. The locks stay held on return, and
// the caller must release them with the matching kind of unlock. The array needs room for one
// entry more than the pages found.
void SmartImage::GetPageList(const Rectangle_& r, PageListItem* items, int& count, int write, int sort)
{
    const SmartImageCache::Lock lock;
    const int x0 = std::max(r.x, -kLimit);
    const int y0 = std::max(r.y, -kLimit);
    // 64-bit ends: a rectangle near the coordinate limit must not wrap.
    const long long xEnd = static_cast<long long>(r.x) + r.width;
    const long long yEnd = static_cast<long long>(r.y) + r.height;
    // Starts at the base of the page holding the first pixel, so a page that is only partly
    // covered is listed too.
    const int px = PageBase(x0);
    const int py = PageBase(y0);
    int n = 0;
    bool allResident = true;
    for (int row = py; row <= kLimit - 1 && row < yEnd; row += 128) {
        for (int column = px; column <= kLimit - 1 && column < xEnd; column += 128) {
            SmartImgPage* page = FindPageFromOrigin(column, row, write);
            if (write)
                page->WriteLock(-1, 551);
            else
                page->ReadLock(-1, 553);
            PageListItem& item = items[n++];
            item.x = column;
            item.y = row;
            item.page = page;
            item.locked = 1;
            const PageData* record = page->GetPageData();
            // A Solid page is ready for reading, but a writer still has to give it pixels, so for
            // writing it counts as not resident.
            const bool resident = record && (record->m_state == PageData::eValidInMem ||
                                             (!write && record->m_state == PageData::eSolid));
            if (!resident)
                allResident = false;
        }
    }
    items[n] = PageListItem{};
    // Reordering pays only when some page must still be realized; short or fully resident lists
    // keep their row order.
    if (sort && n > 4 && !allResident)
        std::stable_sort(items, items + n,
                         [](const PageListItem& a, const PageListItem& b) { return PageListLess(a.page, b.page); });
    count = n;
}

// Looks a slot up without side effects: no cluster is made, no slot is filled and the cached page
// is unchanged. Null means that nothing is stored there.
SmartImgPage* SmartImage::PeekPage(int ox, int oy)
{
    const SmartImageCache::Lock lock;
    PageCluster* cluster = nullptr;
    if (m_root.Covers(ox, oy)) {
        cluster = &m_root;
    } else {
        for (PageCluster* c = m_root.m_next; c && !cluster; c = c->m_next)
            if (c->Covers(ox, oy))
                cluster = c;
    }
    if (!cluster)
        return nullptr;
    SmartImgPage* slot = &cluster->m_slots[((ox - cluster->m_x) >> 7) * PageCluster::kSide + ((oy - cluster->m_y) >> 7)];
    return slot->GetPageData() ? slot : nullptr;
}

// Counts filled slots, root cluster included. Slots that merely share the fill record count as
// well, so this does not measure pixel memory.
int SmartImage::CountPages() const
{
    const SmartImageCache::Lock lock;
    int n = 0;
    for (const PageCluster* c = &m_root; c; c = c->m_next)
        for (const SmartImgPage& slot : c->m_slots)
            if (slot.GetPageData())
                ++n;
    return n;
}

int SmartImage::GetClusterCount() const
{
    const SmartImageCache::Lock lock;
    int n = 0;
    for (const PageCluster* c = m_root.m_next; c; c = c->m_next)
        ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// PageIterator

PageIterator::PageIterator(SmartImage* grid, int x, int y, int w, int h, int write, int sort) : m_write(write)
{
    // An empty rectangle or a null grid leaves the iterator without a list, and GetNext then
    // returns null at once.
    if (w <= 0 || h <= 0 || !grid)
        return;
    const Rectangle_ r{x, y, w, h};
    const int size = SmartImage::GetPageListSize(r) + 1;
    // Zeroed memory makes unused entries carry a null page, which is also the end mark GetNext
    // looks for.
    m_items = static_cast<PageListItem*>(std::calloc(static_cast<std::size_t>(size), sizeof(PageListItem)));
    if (!m_items)
        throw std::bad_alloc();
    grid->GetPageList(r, m_items, m_count, write, sort);
}

PageIterator::~PageIterator()
{
    if (!m_items)
        return;
    // Covers a loop left early: pages already passed have their locked mark cleared and are
    // skipped, and the rest are unlocked here.
    for (int i = 0; i < m_count; ++i)
        unlockItem(m_items[i]);
    std::free(m_items);
}

void PageIterator::unlockItem(PageListItem& item)
{
    if (!item.locked || !item.page)
        return;
    // The unlock must match the lock GetPageList took, which depended on the same write argument.
    if (m_write)
        item.page->UnLock();
    else
        item.page->UnReadLock();
    item.locked = 0;
}

SmartImgPage* PageIterator::GetNext(int& x, int& y)
{
    if (!m_items) {
        x = 0;
        y = 0;
        return nullptr;
    }
    // A page stays locked only until the next call, so the caller must be done with it before
    // asking for another.
    if (m_position > 0)
        unlockItem(m_items[m_position - 1]);
    PageListItem& item = m_items[m_position];
    // The terminator does not advance m_position, so further calls return null again and leave x
    // and y as they were.
    if (!item.page)
        return nullptr;
    x = item.x;
    y = item.y;
    ++m_position;
    return item.page;
}
