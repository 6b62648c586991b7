#pragma once
// Fast random access to single pixels of a paged image, for scan-line algorithms such as the
// flood fill: up to 32 pages are kept locked for writing through the image's page-set lock, and
// GetPixel answers the address of a pixel in page memory, so that pixels are read and written
// without a tile transfer each. A pixel in the page of the last one costs two subtractions and
// two comparisons. Also carries the edge smoothing of thresholded 8-bit masks (AntiAliasEdges).
//
// Slots fill on demand, going backwards from the current one, and stay locked (the page cache
// keeps their pages in memory) until CleanupPages, their replacement or destruction. The user
// must clean up or destroy the cache before the image is changed by other means, and must not
// let the image go first: the cache holds no reference on it. One thread at a time.

#include "ilPage.h"
#include "ilTile.h"

#include <cstdint>

class ilSmartImage;

class CachedSmartImage {
public:
    static constexpr int kSlots = 32;
    // The origin of an empty slot: no page origin (a multiple of 128) is ever this.
    static constexpr std::int32_t kEmptyOrigin = static_cast<std::int32_t>(0x80000001u);

    // One locked page.
    struct CSImgPage {
        unsigned char* m_pixels = nullptr;    // the page memory; null when empty or refused
        unsigned char* m_lastPixel = nullptr; // the address last answered from this slot
        std::int32_t m_originX = kEmptyOrigin;
        std::int32_t m_originY = kEmptyOrigin;
        std::int32_t m_lastX = 0;
        ilSmartImage* m_image = nullptr;      // the image the page is locked from
        ilLockRequest m_lock;                 // holds the page object, to unlock it
        std::uint8_t m_bytesPerPixel = 0;     // the image's channel count (1 or 4)
        std::uint8_t m_pixelShift = 0;        // 2 for 4 bytes per pixel, else 0

        // True when (x, y) lies in the slot's page; in unsigned arithmetic, so the empty
        // origin holds nothing and nothing overflows.
        bool Holds(int x, int y) const
        {
            return static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(m_originX) < 128u &&
                   static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(m_originY) < 128u;
        }
        // Unlocks the page held (if any), then locks the page holding (x, y) of image for
        // writing (mode 0x200: realized, copied on write, retained until unlocked) and takes its
        // memory. A refused page (beyond the stored range) leaves the slot at its origin without
        // memory, and, like any other inconsistency, sets the going-down flag.
        void SetupPage(int x, int y, ilSmartImage* image);
        // Unlocks the page held and empties the slot.
        void Release();
    };

    // All slots empty, the first one current. A null image sets the going-down flag.
    CachedSmartImage(ilSmartImage* image, int offsetX, int offsetY);
    // Unlocks and empties every slot.
    ~CachedSmartImage();
    CachedSmartImage(const CachedSmartImage&) = delete;
    CachedSmartImage& operator=(const CachedSmartImage&) = delete;

    // The address of pixel (x - offsetX, y - offsetY) in page memory: 1 or 4 bytes, valid while
    // its page stays in a slot. Null when the page has no memory (a point beyond the stored
    // range of +-102400, or any inconsistency, which also sets the going-down flag): the caller
    // must stop there.
    unsigned char* GetPixel(int x, int y);
    // The slot holding (x, y) (offsets already subtracted): the slots after the current one are
    // searched, wrapping round, up to the current one; when none holds it, the slot before the
    // current one is loaded. The answer becomes the current slot.
    CSImgPage* searchList(int x, int y);
    // Unlocks and empties every slot; the first one becomes current.
    void CleanupPages();

    // Smooths the stair steps of an 8-bit mask inside tile (in the coordinates GetPixel takes):
    // linear ramps along the steps of the mask thresholded at threshold (a value at the
    // threshold is inside) are drawn into an edge image, which is then laid over the mask with
    // the painter's factors (1, 7). Nothing for an image that is not one channel.
    void AntiAliasEdges(unsigned char threshold, ilTile tile);
    // The two passes: along pairs of neighbouring rows, then along pairs of neighbouring columns
    // (from the pair x + 1, x + 2: the columns x, x + 1 are not visited). Each reads the mask
    // through this cache and writes the larger of old and new into the edge cache.
    void antiAliasHorizontalEdges(unsigned char threshold, ilTile tile);
    void antiAliasVerticalEdges(unsigned char threshold, ilTile tile);

    ilSmartImage* GetImage() const { return m_image; }
    int GetCurrentIndex() const { return m_currentIndex; }
    const CSImgPage& GetSlot(int index) const { return m_slots[index]; }

private:
    // The shared rule of both passes over one pair of lines, positions from..to.
    template <class Value, class Ramp>
    static bool antiAliasPair(unsigned char threshold, int from, int to, Value value, Ramp ramp);
    // Writes the ramp between fromValue and toValue over positions start..end - 1 of one line of
    // the edge cache, keeping larger values already there; point(position) gives the (x, y).
    template <class Point>
    void drawRamp(int start, int end, int fromValue, int toValue, Point point);

    CSImgPage m_slots[kSlots];
    ilSmartImage* m_image = nullptr;
    std::int32_t m_lastX = kEmptyOrigin;
    std::int32_t m_lastY = kEmptyOrigin;
    std::int32_t m_offsetX = 0;
    std::int32_t m_offsetY = 0;
    CSImgPage* m_current = nullptr;
    std::uint8_t m_currentIndex = 0;
    CachedSmartImage* m_edgeCache = nullptr; // only while AntiAliasEdges runs
};
