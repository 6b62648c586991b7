#pragma once
// The page grid of a paged image: the map from page origins (multiples of 128) to page slots
// (SmartImgPage) over the plane of 204800 by 204800 pixels centred on 0, 0. Slots live in
// clusters of 16 by 16 pages (2048 by 2048 pixels) made on demand; everything outside the
// owner's bounds is answered by one shared Solid fill page, so that reads there hold no memory.
// Page lists over a rectangle (PageIterator) are how every tile operation walks the pages.
//
// Embedded in and owned by one ilSmartImage. Every operation takes the page-storage lock
// (SmartImageCache::Lock), so the image's readers may look pages up from several threads at once
// (a lookup may make a slot or a cluster); its writers are one at a time. The lock hooks
// (Lock/UnLock) do nothing. Coordinates are signed 32-bit pixels; bounds are clamped to
// -102400 .. 102400.

#include "PageGeometry.h"
#include "SmartImgPage.h"
#include "ilTile.h"

#include <cstdint>

class ilImage;
class ilLink;
class ilSmartImage;
class SmartImage;

// A rectangle of pixels: x, y, width, height.
struct Rectangle_ {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// One entry of a page list: the page origin, the slot (null in the terminating entry) and
// whether the list still holds the lock it took on the slot.
struct PageListItem {
    std::int32_t x = 0, y = 0;
    SmartImgPage* page = nullptr;
    std::int32_t locked = 0;
};

// 16 by 16 page slots with their origin (a multiple of 2048). Slot index: column * 16 + row.
class PageCluster {
public:
    static constexpr int kSide = 16;                    // pages per cluster side
    static constexpr int kPixels = kSide * 128;         // 2048 pixels per cluster side
    static constexpr int kSlots = kSide * kSide;

    PageCluster() = default;
    PageCluster(int ox, int oy) : m_x(ox), m_y(oy) {}
    PageCluster(const PageCluster&) = delete;
    PageCluster& operator=(const PageCluster&) = delete;

    // x and y rounded down (towards minus infinity) to multiples of 2048.
    static void FindOrigin(int x, int y, int& ox, int& oy);
    // True when the page origin (x, y) lies in this cluster.
    bool Covers(int x, int y) const { return x >= m_x && x < m_x + kPixels && y >= m_y && y < m_y + kPixels; }
    // The slot of the page origin (x, y), which must lie in the cluster. A slot whose record
    // carries a wrong signature prints the invalid-page message.
    SmartImgPage* FindPage(int x, int y);
    // Applies the bounds (x, y, w, h): slots inside are kept, slots across the edge get the
    // fill value outside the bounds, slots outside are released.
    void PrunePages(int x, int y, int w, int h, SmartImage* grid);
    // Releases every slot with the given place code.
    void ReleaseAll(int code);

    std::int32_t m_x = 0, m_y = 0;
    PageCluster* m_next = nullptr;
    PageCluster* m_prev = nullptr;
    SmartImgPage m_slots[kSlots];
};

class SmartImage {
public:
    static constexpr std::uint32_t kLiveSignature = kAliveSignature;
    static constexpr std::uint32_t kDeadSignature = ::kDeadSignature;
    // Page origins beyond this on either side are not stored (answered by a temporary page).
    static constexpr int kLimit = kPageCoordLimit;

    // Four channels and no owner until CommonInit is called again by the owner.
    SmartImage();
    ~SmartImage();
    SmartImage(const SmartImage&) = delete;
    SmartImage& operator=(const SmartImage&) = delete;

    // Signatures, empty bounds, fill word 0xffffffff, channels (1 or 4; anything else sets the
    // going-down flag) and a new Solid fill page. Only before any slot is made.
    void CommonInit(int channels, ilSmartImage* owner);

    // The grid lock hooks do nothing: the grid's operations take the page-storage lock.
    static void Lock() {}
    static void UnLock() {}

    bool IsValid() const { return m_signature == kLiveSignature && m_signature2 == kLiveSignature; }
    // Prints "SID: ERROR: Invalid ilSmartImage" and sets the going-down flag when not valid.
    bool CheckValid() const;

    // The owner's seed (input 0), or null.
    ilLink* GetSeed() const;
    // The fill page takes the seed's channel count and, when Solid, its fill word. Only while
    // no slot shares the fill page (at construction).
    void SetSeed(ilImage* seed);
    // Changes the channel count (1 or 4), making a new fill page. Only before any slot is made.
    void SetChannels(int channels);
    // The fill word: one byte for one channel, one 32-bit word (red in the low byte) for four.
    // While no slot shares the fill record the record is changed in place; otherwise the grid
    // gets a new fill record and the slots keep the old one (their pixels do not change).
    void SetFillWord(std::uint32_t word);
    std::uint32_t GetFillWord() const { return m_fillWord; }
    int GetChannels() const { return m_channels; }
    SmartImgPage* GetFillPage() const { return m_fillPage; }
    ilSmartImage* GetOwner() const { return m_owner; }

    // The owner's AddToBounds_.
    void AddToBounds_(ilTile& tile);
    // New bounds (clamped with ConformTile). Without keepPages, and unless the new bounds
    // contain the old, pages outside are released and the parts of border pages outside get
    // the fill value.
    void SetBounds(int x, int y, int w, int h, int keepPages);
    // Grows the bounds to cover (x, y, w, h) too; nothing is dropped or clamped.
    void ExpandBounds(int x, int y, int w, int h);
    Rectangle_ GetBounds() const;

    // The slot at a page origin; never null. Outside the bounds without create: the fill page.
    // Beyond +-102400: a temporary Solid page of the fill value, valid until the next such
    // lookup. Otherwise the slot is made when empty (from the owner's seed when the page meets
    // the seed tile, else sharing the fill record).
    SmartImgPage* FindPageFromOrigin(int ox, int oy, int create);

    // One pixel: a byte (one channel) or a word (four). Reads outside the bounds answer the
    // fill word. Writes do not change the bounds; writes beyond +-102400 are ignored.
    std::uint32_t GetPixel(int x, int y);
    void SetPixel(int x, int y, std::uint32_t value);

    // An upper bound of the pages over r plus the terminating entry.
    static int GetPageListSize(const Rectangle_& r);
    // Fills items (at least GetPageListSize(r) entries) with the pages over r, row by row from
    // the bottom, left to right, each locked; write creates pages. With sort, a list of more
    // than four pages not all resident is sorted so that swapped pages come in file order.
    // count receives the number of entries before the terminating one.
    void GetPageList(const Rectangle_& r, PageListItem* items, int& count, int write, int sort);

    // The slot at a page origin when it holds a record, else null; creates nothing.
    SmartImgPage* PeekPage(int ox, int oy);
    // Slots that hold a record, and clusters beyond the root: for tests and statistics.
    int CountPages() const;
    int GetClusterCount() const;
    const PageCluster* GetFirstCluster() const { return m_root.m_next; }
    // The cluster at the origin, which every grid has; the others follow through m_next.
    const PageCluster& GetRootCluster() const { return m_root; }

private:
    void makeFillPage(int channels, std::uint32_t word);
    void releaseFillPage();
    void releaseOutOfRange();
    void freeCluster(PageCluster* c);
    bool checkFillPage();

    std::uint32_t m_signature = kLiveSignature;
    std::uint32_t m_signature2 = kLiveSignature;
    Rectangle_ m_bounds;
    std::uint32_t m_fillWord = 0xffffffffu;
    SmartImgPage* m_fillPage = nullptr;
    SmartImgPage m_fillShare; // holds the fill record's extra share
    SmartImgPage* m_outOfRangePage = nullptr;
    PageCluster* m_lastCluster = nullptr;
    std::int32_t m_cachedX = 0, m_cachedY = 0;
    SmartImgPage* m_cachedPage = nullptr;
    PageCluster m_root;
    std::uint8_t m_channels = 4;
    std::int8_t m_pixelShift = 2;
    ilSmartImage* m_owner = nullptr;
};

// The pages over a rectangle, handed out one at a time with a lock held on the one handed out.
// Write mode creates missing pages; read mode answers pages outside the owner's bounds with the
// fill page. Unsorted lists are row by row from the bottom row, left to right.
class PageIterator {
public:
    PageIterator(SmartImage* grid, int x, int y, int w, int h, int write, int sort);
    ~PageIterator();
    PageIterator(const PageIterator&) = delete;
    PageIterator& operator=(const PageIterator&) = delete;

    // Releases the lock on the entry handed out before, then hands out the next (its origin in
    // x, y); null at the end (and for an empty rectangle, with x = y = 0).
    SmartImgPage* GetNext(int& x, int& y);
    int GetCount() const { return m_count; }

private:
    void unlockItem(PageListItem& item);

    PageListItem* m_items = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_position = 0;
    std::int32_t m_write = 0;
};
