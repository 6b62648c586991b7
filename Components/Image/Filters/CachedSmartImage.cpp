/*
 * Gives out pixel addresses from a small set of locked 128 by 128 pages, and smooths mask edges on
 * top of that. GetPixel tries the current slot, then searchList looks through the others or has
 * SetupPage lock a new page over an old slot. AntiAliasEdges runs a row pass and a column pass,
 * which read the mask through this cache and draw ramps through a second cache on a temporary
 * image, then lays that image over the mask. m_edgeCache links the two caches and is set only
 * during that call.
 */
#include "CachedSmartImage.h"

#include "PainterCopy.h"
#include "SmartImageFlags.h"
#include "SmartImgPage.h"
#include "ilSmartImage.h"

#include <algorithm>

namespace {

// The page-set lock mode that realizes a page for writing and retains it until unlocked.
constexpr int kCachedLockWrite = 0x200;

// Pair states of the edge smoothing: bit 0 the first line inside, bit 1 the second.
constexpr int kPairOutside = 0;
constexpr int kPairFirstInside = 1;
constexpr int kPairSecondInside = 2;
constexpr int kPairInside = 3;

} // namespace

// ---------------------------------------------------------------------------------------------
// Slots

void CachedSmartImage::CSImgPage::Release()
{
    // The unlock needs m_image and the page in m_lock, so it must come before both are reset
    // below. An empty or refused slot has no page and skips it.
    if (m_image && m_lock.page)
        m_image->unlockPageSet(&m_lock, 1);
    m_pixels = nullptr;
    m_lastPixel = nullptr;
    m_originX = m_originY = kEmptyOrigin;
    m_lastX = 0;
    m_image = nullptr;
    m_lock = ilLockRequest();
    m_bytesPerPixel = 0;
    m_pixelShift = 0;
}

void CachedSmartImage::CSImgPage::SetupPage(int x, int y, ilSmartImage* image)
{
    Release();
    // The origin is set even if the lock then fails. Holds looks only at the origin, so further
    // points in a refused page find this slot again and get null without another lock attempt.
    SmartImgPage::FindOrigin(x, y, m_originX, m_originY);
    if (image) {
        m_lock.x = m_originX;
        m_lock.y = m_originY;
        (void)image->lockPageSet(&m_lock, kCachedLockWrite, 1);
        const ilPage* page = m_lock.page;
        m_pixels = page && page->isValid() ? static_cast<unsigned char*>(page->getData()) : nullptr;
        const int channels = image->getNumChans();
        m_bytesPerPixel = static_cast<std::uint8_t>(channels);
        // Turns a pixel index into a byte offset: shift 2 multiplies by 4, shift 0 leaves it for
        // one byte per pixel.
        m_pixelShift = channels == 4 ? 2 : 0;
        m_image = image;
    }
    if (!m_image || !m_lock.page || !m_pixels || !Holds(x, y))
        SmartImageFlags::sSetGoingDown();
}

// ---------------------------------------------------------------------------------------------
// The cache

CachedSmartImage::CachedSmartImage(ilSmartImage* image, int offsetX, int offsetY)
    : m_image(image), m_offsetX(offsetX), m_offsetY(offsetY), m_current(&m_slots[0])
{
    // A cache without an image can still be called: SetupPage leaves its slots without memory, so
    // GetPixel answers null.
    if (!image)
        SmartImageFlags::sSetGoingDown();
}

// The image must still exist here, because Release unlocks pages through it.
CachedSmartImage::~CachedSmartImage()
{
    for (CSImgPage& slot : m_slots)
        slot.Release();
    m_image = nullptr;
    m_offsetX = m_offsetY = 0;
}

// The image and offsets are kept, so the cache can be used again at once; the next GetPixel misses
// every slot and locks its page afresh.
void CachedSmartImage::CleanupPages()
{
    for (CSImgPage& slot : m_slots)
        slot.Release();
    m_currentIndex = 0;
    m_current = &m_slots[0];
}

unsigned char* CachedSmartImage::GetPixel(int x, int y)
{
    // Offsets are subtracted modulo 2^32: coordinates far out must not overflow.
    x = static_cast<int>(static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(m_offsetX));
    y = static_cast<int>(static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(m_offsetY));
    CSImgPage* slot = m_current;
    if (!slot || !slot->Holds(x, y))
        slot = searchList(x, y);
    m_lastX = x;
    m_lastY = y;
    slot->m_lastX = x;
    // A slot without memory (a refused page) or not holding the point has no address to give:
    // an address computed from null would be written through by the flood fill.
    if (!slot->m_pixels || !slot->Holds(x, y))
        return nullptr;
    // Rows in a page are 128 pixels long. With origin (128, 0), point (130, 5) is pixel 5 * 128 +
    // 2 = 642, which is byte 2568 at 4 bytes per pixel.
    const std::uint32_t index = (static_cast<std::uint32_t>(y - slot->m_originY) * 128u +
                                 static_cast<std::uint32_t>(x - slot->m_originX))
                                << slot->m_pixelShift;
    slot->m_lastPixel = slot->m_pixels + index;
    return slot->m_lastPixel;
}

CachedSmartImage::CSImgPage* CachedSmartImage::searchList(int x, int y)
{
    // The current slot is not examined, since GetPixel has already tested it.
    const int current = m_currentIndex;
    for (int i = (current + 1) % kSlots; i != current; i = (i + 1) % kSlots) {
        if (m_slots[i].Holds(x, y)) {
            m_currentIndex = static_cast<std::uint8_t>(i);
            m_current = &m_slots[i];
            return m_current;
        }
    }
    // Loading moves backwards, 0 to 31 to 30 and so on, while the search above runs forwards. It
    // therefore meets the latest loaded pages first, and in a plain run of misses the slot
    // replaced is the oldest.
    const int before = current == 0 ? kSlots - 1 : current - 1;
    m_currentIndex = static_cast<std::uint8_t>(before);
    m_current = &m_slots[before];
    m_current->SetupPage(x, y, m_image);
    if (!m_current->Holds(x, y))
        SmartImageFlags::sSetGoingDown();
    return m_current;
}

// ---------------------------------------------------------------------------------------------
// Edge smoothing

template <class Value, class Ramp>
bool CachedSmartImage::antiAliasPair(unsigned char threshold, int from, int to, Value value, Ramp ramp)
{
    // Example at threshold 128: the first line holds 200, 200, 200, 200, 0 and the second 200, 0,
    // 0, 0, 0. A segment opens at position 1 with the second line outside and start value 200; at
    // position 4 both are outside, so the second line gets a ramp from 200 to 0 over positions 1
    // to 3.
    int previous = kPairOutside; // the start of a line counts as outside, with values 0
    int previousValue[2] = {0, 0};
    bool open = false;           // a segment (exactly one line inside) is under way
    int start = 0, outsideLine = 0, startValue = 0, stateBefore = kPairOutside;
    for (int pos = from; pos <= to; ++pos) {
        int v[2];
        for (int line = 0; line < 2; ++line) {
            v[line] = value(line, pos);
            // A negative value means the pixel had no address. The false answer makes the calling
            // pass stop altogether; ramps drawn so far stay in the edge image.
            if (v[line] < 0)
                return false;
        }
        const int state = (v[0] >= threshold ? kPairFirstInside : 0) | (v[1] >= threshold ? kPairSecondInside : 0);
        if (state != previous) {
            if (open) {
                if (state == kPairOutside) {
                    // A step down: ramp the outside line down from where it left off, but only
                    // where that line was inside before the segment.
                    const int outsideBit = outsideLine == 0 ? kPairFirstInside : kPairSecondInside;
                    if (stateBefore & outsideBit)
                        ramp(outsideLine, start, pos, startValue, 0);
                } else if (state == kPairInside) {
                    // The outside line comes inside here, so its ramp climbs to the value it has
                    // at this position. A direct switch from one line inside to the other draws
                    // nothing for the old segment and opens a new one.
                    ramp(outsideLine, start, pos, startValue, v[outsideLine]);
                }
                open = false;
            }
            if (state == kPairFirstInside || state == kPairSecondInside) {
                open = true;
                start = pos;
                outsideLine = state == kPairFirstInside ? 1 : 0;
                // The value just before the segment, so the ramp continues from the outside line's
                // last pixel. A segment still open when the line ends gets no ramp.
                startValue = previousValue[outsideLine];
                stateBefore = previous;
            }
        }
        previous = state;
        previousValue[0] = v[0];
        previousValue[1] = v[1];
    }
    return true;
}

template <class Point>
void CachedSmartImage::drawRamp(int start, int end, int fromValue, int toValue, Point point)
{
    const int length = end - start;
    for (int c = 0; c < length; ++c) {
        // Dividing by length + 1 leaves out both end values, which belong to the neighbouring
        // pixels: from 200 to 0 over three positions gives 150, 100 and 50.
        const float u = static_cast<float>(c + 1) / static_cast<float>(length + 1);
        const int value = static_cast<int>((1.0f - u) * static_cast<float>(fromValue) + u * static_cast<float>(toValue));
        int px = 0, py = 0;
        point(start + c, px, py);
        // Neighbouring pairs and both passes can reach the same pixel; taking the larger value
        // makes the result independent of their order.
        if (unsigned char* edge = m_edgeCache->GetPixel(px, py))
            *edge = static_cast<unsigned char>(std::max<int>(*edge, value));
    }
}

void CachedSmartImage::antiAliasHorizontalEdges(unsigned char threshold, ilTile tile)
{
    if (!m_edgeCache)
        return;
    // Stops one row early because each pair also reads row i + 1: a tile of 4 rows has 3 pairs, a
    // tile of 1 row none.
    for (int i = tile.y; i <= tile.y + tile.ny - 2; ++i) {
        auto value = [&](int line, int pos) {
            const unsigned char* p = GetPixel(pos, i + line);
            return p ? int(*p) : -1;
        };
        auto ramp = [&](int line, int start, int end, int fromValue, int toValue) {
            drawRamp(start, end, fromValue, toValue, [&](int pos, int& px, int& py) {
                px = pos;
                py = i + line;
            });
        };
        if (!antiAliasPair(threshold, tile.x, tile.x + tile.nx - 1, value, ramp))
            return;
    }
}

void CachedSmartImage::antiAliasVerticalEdges(unsigned char threshold, ilTile tile)
{
    if (!m_edgeCache)
        return;
    // Column j + 1 reaches the tile's last column at most, so a tile under 3 columns wide has no
    // pairs here.
    for (int j = tile.x + 1; j <= tile.x + tile.nx - 2; ++j) {
        // The pair's first line is column j + 1, its second column j.
        auto column = [j](int line) { return line == 0 ? j + 1 : j; };
        auto value = [&](int line, int pos) {
            const unsigned char* p = GetPixel(column(line), pos);
            return p ? int(*p) : -1;
        };
        auto ramp = [&](int line, int start, int end, int fromValue, int toValue) {
            drawRamp(start, end, fromValue, toValue, [&](int pos, int& px, int& py) {
                px = column(line);
                py = pos;
            });
        };
        if (!antiAliasPair(threshold, tile.y, tile.y + tile.ny - 1, value, ramp))
            return;
    }
}

void CachedSmartImage::AntiAliasEdges(unsigned char threshold, ilTile tile)
{
    // The passes read and write a single byte per pixel, so other channel counts are turned away.
    if (!m_image || m_image->getNumChans() != 1 || tile.nx <= 0 || tile.ny <= 0)
        return;
    const unsigned char clear = 0;
    ilSmartImage* edges = new ilSmartImage(ilPixel(ilUChar, 1, &clear));
    // This reference keeps the edge image alive until sRelease. The inner block ends first, so
    // that edgeCache unlocks its pages while the image still exists.
    edges->ref();
    {
        // The edge image shares the mask's offsets, so that a ramp lands on the mask pixel it
        // was computed for.
        CachedSmartImage edgeCache(edges, m_offsetX, m_offsetY);
        m_edgeCache = &edgeCache;
        antiAliasHorizontalEdges(threshold, tile);
        antiAliasVerticalEdges(threshold, tile);
        // sRectCopy takes image coordinates, so the offsets GetPixel would subtract are removed
        // here: tile.x 10 with offset 4 becomes 6. Source and destination share the position
        // because both caches share the offsets.
        const int x = static_cast<int>(static_cast<std::uint32_t>(tile.x) - static_cast<std::uint32_t>(m_offsetX));
        const int y = static_cast<int>(static_cast<std::uint32_t>(tile.y) - static_cast<std::uint32_t>(m_offsetY));
        (void)PainterCopy::sRectCopy(m_image, x, y, tile.nx, tile.ny, edges, x, y, PainterCopy::eOne,
                                     PainterCopy::eOneMinusSourceAlpha);
        m_edgeCache = nullptr;
    }
    ilImage::sRelease(edges);
}
