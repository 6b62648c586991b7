// Rectangle operations of the software painter (read, write, fill, copy) and the page walk that
// blends a source rectangle into the target in place, one overlap of a target page and a source
// page at a time.

#include "SoftPaintOps.h"

#include "BlendDither.h"
#include "StrokeThreads.h"
#include "ilBuffer.h"
#include "ilConfig.h"
#include "ilPage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"
#include "ilTileComposeIter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Scaled coordinates: halves away from zero, in double from the float product.
int rectRound(double v) { return v > 0.0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v); }

// v snapped down to a multiple of step (toward minus infinity); v itself for a step below 1.
std::int64_t rectFloorTo(std::int64_t v, int step)
{
    if (step < 1)
        return v;
    // Page sizes are powers of two: a mask rounds toward minus infinity in two's complement.
    if ((step & (step - 1)) == 0)
        return v & ~std::int64_t(step - 1);
    std::int64_t q = v / step;
    if (v % step != 0 && v < 0)
        --q;
    return q * step;
}

// The tile from (x0, y0) to (x1, y1) inclusive, empty when either range is.
ilTile rectSpan(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    if (x1 < x0 || y1 < y0)
        return ilTile(0, 0, 0, 0, 0, 1);
    return ilTile(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), 0, static_cast<std::int32_t>(x1 - x0 + 1),
                  static_cast<std::int32_t>(y1 - y0 + 1), 1);
}

ilTile rectMoved(const ilTile& t, std::int64_t dx, std::int64_t dy)
{
    if (t.empty())
        return t;
    return rectSpan(t.x + dx, t.y + dy, std::int64_t(t.x) + t.nx - 1 + dx, std::int64_t(t.y) + t.ny - 1 + dy);
}

bool rectMeets(const ilTile& a, const ilTile& b) { return !a.empty() && !b.empty() && !ilTile(a, b).empty(); }

void rectIncompatible()
{
    std::fputs("SoftPaintOps::rect_copy unable to blend due to image format incompatibilities\n", stdout);
}

// The extent a source is read from: what a paged image holds, else its pixels.
ilTile rectSourceExtent(ilImage* source)
{
    if (isSmartImage(source))
        if (ilSIDImage* paged = ilSIDImage::sAsSIDImage(source))
            return paged->getBounds();
    return ilTile(0, 0, 0, source->getWidth(), source->getHeight(), 1);
}

// A source's fill value as one pixel of unsigned bytes (one byte, or a packed word), for the
// parts of a block that the source does not reach.
class RectFillPixel {
public:
    RectFillPixel(ilImage* source, int channels) : m_channels(channels)
    {
        ilPixel fill = source->getFill();
        fill.convert(fill, ilUChar, channels);
        std::memcpy(&m_word, fill.getData(), static_cast<std::size_t>(std::min(channels, 4)));
        m_byte = static_cast<std::uint8_t>(m_word & 0xFF);
    }

    // Blends the parts of block outside inside (target coordinates) with the value, one source
    // pixel for the whole part; (px, py) is the target page's origin.
    void blendOutside(SoftPaintOps& painter, const ilTile& block, const ilTile& inside, std::int64_t px, std::int64_t py,
                      void* page, int pageWidth, int channels, std::uint32_t writeMask, void* lowOrder, void* saved) const
    {
        const void* value = m_channels == 1 ? static_cast<const void*>(&m_byte) : &m_word;
        ilTileComposeIter outside(block, inside, ilAoutB);
        while (outside.more()) {
            const ilTile& t = outside.getTile();
            painter.blend_it_switch_(static_cast<int>(t.x - px), static_cast<int>(t.y - py), t.nx, t.ny, page, pageWidth,
                                     channels, writeMask, value, 0, m_channels, 0, 0, nullptr, 0, 0, 0, lowOrder, saved);
        }
    }

private:
    int m_channels;
    std::uint32_t m_word = 0;
    std::uint8_t m_byte = 0;
};

// The pages locked for one target page: the target's for writing, the low-order image's for
// writing and the saved copy's for reading. Unlocked in that order when it goes.
class RectTargetPages {
public:
    // holder: the painter that may hold target pages across blends (see holdTargetPages), or null.
    RectTargetPages(ilImage* target, ilImage* lowOrder, ilImage* saved, SoftPaintOps* holder)
        : m_target(target), m_lowOrder(lowOrder), m_saved(saved),
          m_holder(holder && holder->holdsTargetPagesOf(target) && !lowOrder && !saved ? holder : nullptr)
    {
    }
    ~RectTargetPages()
    {
        if (!m_holder)
            unlock(m_target, m_targetPage);
        unlock(m_lowOrder, m_lowOrderPage);
        unlock(m_saved, m_savedPage);
    }
    RectTargetPages(const RectTargetPages&) = delete;
    RectTargetPages& operator=(const RectTargetPages&) = delete;

    // Locks what there is at (x, y); the first failed lock's status, else 0.
    ilStatus lock(int x, int y)
    {
        ilStatus st = ilStatusOK;
        if (m_holder) {
            m_targetPage = m_holder->heldTargetPage(x, y);
            if (m_targetPage)
                return st;
        }
        m_targetPage = SoftPaintOps::lock_image_page_(m_target, x, y, st, SoftPaintOps::kLockWrite);
        if (st || !m_targetPage)
            return st;
        if (m_holder)
            m_holder->keepTargetPage(m_targetPage);
        if (m_lowOrder) {
            m_lowOrderPage = SoftPaintOps::lock_image_page_(m_lowOrder, x, y, st, SoftPaintOps::kLockWrite);
            if (st)
                return st;
        }
        if (m_saved)
            m_savedPage = SoftPaintOps::lock_image_page_(m_saved, x, y, st, SoftPaintOps::kLockRead);
        return st;
    }
    // Page memory, or null for a missing page or one whose memory is not valid.
    void* target() const { return memory(m_targetPage); }
    void* lowOrder() const { return memory(m_lowOrderPage); }
    void* saved() const { return memory(m_savedPage); }

private:
    static void* memory(ilPage* page) { return page && page->isValid() ? page->getData() : nullptr; }
    static void unlock(ilImage* image, ilPage* page)
    {
        if (image && page)
            image->unlockPage(page);
    }

    ilImage* m_target;
    ilImage* m_lowOrder;
    ilImage* m_saved;
    SoftPaintOps* m_holder;
    ilPage* m_targetPage = nullptr;
    ilPage* m_lowOrderPage = nullptr;
    ilPage* m_savedPage = nullptr;
};

// The coverage of one blend: a locked page or a buffer of the source alpha image, released when
// the blend ends.
class RectCoverage {
public:
    explicit RectCoverage(ilImage* alpha) : m_alpha(alpha) {}
    ~RectCoverage()
    {
        if (m_page)
            m_alpha->unlockPage(m_page);
        delete m_buffer;
    }
    RectCoverage(const RectCoverage&) = delete;
    RectCoverage& operator=(const RectCoverage&) = delete;

    const std::uint8_t* bytes() const
    {
        if (m_page)
            return static_cast<const std::uint8_t*>(m_page->getData());
        return m_buffer ? static_cast<const std::uint8_t*>(m_buffer->getData()) : nullptr;
    }

    ilPage* m_page = nullptr;
    ilBuffer* m_buffer = nullptr;
    int m_x = 0, m_y = 0, m_stride = 0; // source pixel (m_x, m_y) has coverage byte 0

private:
    ilImage* m_alpha;
};

// Locks each target page under clipped in turn, with its low-order and saved-copy twins when
// those images are given, and hands body (pages, page x, page y, the block: page and clipped
// rectangle in one). Pages without memory are skipped. Stops at the first failed lock or
// non-zero status of body, and returns it.
template <class Body>
ilStatus rectForEachTargetPage(ilImage* target, ilImage* lowOrder, ilImage* saved, const ilTile& clipped,
                               SoftPaintOps* holder, Body body)
{
    const int tpw = target->getPageSizeX(), tph = target->getPageSizeY();
    // The blend reads and writes a twin page in the target page's layout, so only an image paged
    // alike can serve as one; an in-memory target is one page of its own size, and its paged
    // low-order image would be indexed past its 128 x 128 pages.
    const auto twin = [&](ilImage* image) -> ilImage* {
        return image && image->getPageSizeX() == tpw && image->getPageSizeY() == tph &&
                       image->getNumChans() == target->getNumChans()
                   ? image
                   : nullptr;
    };
    lowOrder = twin(lowOrder);
    saved = twin(saved);
    const std::int64_t X2 = std::int64_t(clipped.x) + clipped.nx - 1, Y2 = std::int64_t(clipped.y) + clipped.ny - 1;
    for (std::int64_t py = rectFloorTo(clipped.y, tph); py <= Y2; py += tph) {
        for (std::int64_t px = rectFloorTo(clipped.x, tpw); px <= X2; px += tpw) {
            RectTargetPages pages(target, lowOrder, saved, holder);
            if (const ilStatus st = pages.lock(static_cast<int>(px), static_cast<int>(py)))
                return st;
            if (!pages.target())
                continue;
            const ilTile block(ilTile(static_cast<int>(px), static_cast<int>(py), 0, tpw, tph, 1), clipped);
            if (const ilStatus st = body(pages, px, py, block))
                return st;
        }
    }
    return ilStatusOK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Read, write, copy, fill

bool SoftPaintOps::scaleRect(int& x, int& y, int& w, int& h) const
{
    if (m_scaleX != 1.0f) {
        const int x0 = rectRound(static_cast<float>(x) * m_scaleX);
        const int x1 = rectRound(static_cast<float>(std::int64_t(x) + w) * m_scaleX);
        x = x0;
        w = x1 - x0;
    }
    if (m_scaleY != 1.0f) {
        const int y0 = rectRound(static_cast<float>(y) * m_scaleY);
        const int y1 = rectRound(static_cast<float>(std::int64_t(y) + h) * m_scaleY);
        y = y0;
        h = y1 - y0;
    }
    return w > 0 && h > 0;
}

int SoftPaintOps::rect_read(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    if (!m_target || !pixels)
        return -1;
    return m_target->getSubTile3D(x, y, 0, w, h, 1, pixels, x, y, 0, w, h, 1, config) == ilStatusOK ? 0 : -1;
}

int SoftPaintOps::rect_write(int x, int y, int w, int h, void* pixels, const ilConfig* config)
{
    if (!m_target || !pixels)
        return -1;
    if (w <= 0 || h <= 0)
        return 0;
    const ilType targetType = m_target->getDataType();
    const ilOrder targetOrder = m_target->getOrder();
    const ilCoordSpace targetSpace = m_target->getCoordSpace();
    const int targetChannels = m_target->getNumChans();
    if (!config) {
        ilSPMemoryImg wrapped(pixels, ilSize(w, h, 1, targetChannels), targetType, targetOrder);
        (void)wrapped.setCoordSpace(targetSpace);
        return rect_copy(x, y, w, h, &wrapped, 0, 0, nullptr, 1.0f, 1.0f);
    }
    // The caller's layout describes the pixels; the copy reads them in the target's own format,
    // so a channel list in config is not applied.
    const ilType type = config->type != ilNoType ? config->type : targetType;
    const ilOrder order = config->order != ilNoOrder ? config->order : targetOrder;
    const ilCoordSpace space = config->coordSpace != ilOwnSpace ? config->coordSpace : targetSpace;
    const int channels = config->channels > 0 ? config->channels : targetChannels;
    ilSPMemoryImg wrapped(pixels, ilSize(w, h, 1, channels), type, order);
    (void)wrapped.setCoordSpace(space);
    const ilConfig own(targetType, targetOrder, targetChannels, nullptr, 0, targetSpace, m_target->getColorModel());
    return rect_copy(x, y, w, h, &wrapped, 0, 0, &own, 1.0f, 1.0f);
}

int SoftPaintOps::rect_copy(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                            const ilConfig* config, float scaleX, float scaleY)
{
    if (!m_target)
        return -1;
    if (!scaleRect(x, y, w, h))
        return 0;

    // A list of four zeros reads a one-channel source into every channel; the blend takes it as
    // the identity, since it blends channel by channel anyway.
    const int listCount = config ? (config->channels > 0 ? config->channels : m_target->getNumChans()) : 0;
    const int* list = config ? config->chanList : nullptr;
    const bool zeroList = list && listCount == 4 && list[0] == 0 && list[1] == 0 && list[2] == 0 && list[3] == 0;
    const bool unit = scaleX == 1.0f && scaleY == 1.0f && m_scaleX == 1.0f && m_scaleY == 1.0f;
    const float combinedX = unit ? 1.0f : m_scaleX * scaleX;
    const float combinedY = unit ? 1.0f : m_scaleY * scaleY;

    if (m_srcFactor == eBlendZero && m_dstFactor == eBlendOne) {
        // The destination stays as it is.
    } else if (m_srcFactor == eBlendOne && m_dstFactor == eBlendZero && unit && scaleAndOffsetIsNeutral()) {
        if (!source) {
            rectIncompatible();
        } else if (m_writeMask == kAllChannels) {
            if (m_target->copyTileCfg(x, y, 0, w, h, 1, source, sourceX, sourceY, 0, config, 1) != ilStatusOK)
                return -1;
        } else {
            // Channels that may not be written are mapped to none; the others keep the caller's
            // source channel (four zeros still put source channel 0 into every channel).
            ilConfig cfg = config ? *config
                                  : ilConfig(m_target->getDataType(), m_target->getOrder(), m_target->getNumChans(),
                                             nullptr, 0, m_target->getCoordSpace(), m_target->getColorModel());
            const int n = cfg.channels > 0 ? cfg.channels : m_target->getNumChans();
            std::vector<int> entries(static_cast<std::size_t>(std::max(n, 1)));
            for (int i = 0; i < n; ++i) {
                const bool writable = i >= 4 || (m_writeMask >> (8 * (3 - i)) & 0xFFu) == 0xFFu;
                entries[static_cast<std::size_t>(i)] = !writable ? -1 : (list ? list[i] : i + cfg.choff);
            }
            cfg.channels = n;
            cfg.choff = 0;
            cfg.chanList = entries.data();
            if (m_target->copyTileCfg(x, y, 0, w, h, 1, source, sourceX, sourceY, 0, &cfg, 1) != ilStatusOK)
                return -1;
        }
    } else {
        std::uint32_t mask = m_writeMask;
        bool blendable = source && source->getDataType() == ilUChar;
        if (blendable) {
            const int sc = source->getNumChans(), tc = m_target->getNumChans();
            blendable = (sc == 1 || sc == 4) && (tc == 1 || tc == 4) &&
                        source->getCoordSpace() == m_target->getCoordSpace() &&
                        source->getOrder() == m_target->getOrder();
        }
        for (int i = 0; blendable && list && i < listCount; ++i) {
            const int entry = zeroList ? i : list[i];
            if (entry < 0) {
                if (i < 4)
                    mask &= ~(0xFFu << (8 * (3 - i)));
            } else if (entry != i) {
                blendable = false;
            }
        }
        if (!blendable)
            rectIncompatible();
        else if (blend_in_place_(x, y, w, h, source, sourceX, sourceY, mask, combinedX, combinedY) != ilStatusOK)
            return -1;
    }
    tile_was_modified(ilTile(x, y, 0, w, h, 1));
    return 0;
}

int SoftPaintOps::rect_fill(int x, int y, int w, int h, void* pixel, const ilConfig* config)
{
    if (w <= 0 || h <= 0)
        return 0;
    if (!m_target)
        return -1;
    if (!config && m_writeMask == kAllChannels && m_srcFactor == eBlendOne && m_dstFactor == eBlendZero) {
        if (!scaleRect(x, y, w, h))
            return 0;
        if (const ilStatus st = m_target->fillTile3D(x, y, 0, w, h, 1, pixel, nullptr, nullptr))
            return st;
        tile_was_modified(ilTile(x, y, 0, w, h, 1));
        return 0;
    }
    const ilType type = config && config->type != ilNoType ? config->type : m_target->getDataType();
    const int channels = config && config->channels > 0 ? config->channels : m_target->getNumChans();
    const ilPixel value(type, channels, pixel);
    // A value the fill image cannot take would leave the last fill's value in place: that is a
    // failure, not a fill.
    if (m_fillImage.getFill() != value && m_fillImage.setFill(value) != ilStatusOK)
        return -1;
    if (!config)
        return rect_copy(x, y, w, h, &m_fillImage, 0, 0, nullptr, 1.0f, 1.0f);
    const ilConfig own(m_target->getDataType(), m_target->getOrder(), m_target->getNumChans(), nullptr, 0,
                       m_target->getCoordSpace(), m_target->getColorModel());
    return rect_copy(x, y, w, h, &m_fillImage, 0, 0, &own, 1.0f, 1.0f);
}

int SoftPaintOps::keep_read_valid(int on)
{
    if (!on)
        return 1;
    return is_read_valid() ? 1 : 0;
}

bool SoftPaintOps::is_read_valid() const { return m_scaleX == 1.0f && m_scaleY == 1.0f; }

int SoftPaintOps::image_proxy(ilImage*, int, int, float, ProxyQualityHint) { return 0; }

int SoftPaintOps::grid_warp_image_proxy(ilImage* image, int x, int y, float, ProxyQualityHint)
{
    if (!image)
        return -1;
    return rect_copy(-x, -y, image->getWidth(), image->getHeight(), image, 0, 0, nullptr, 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Pages

ilPage* SoftPaintOps::lock_image_page_(ilImage* image, int x, int y, ilStatus& status, int mode)
{
    status = ilStatusOK;
    if (!image) {
        status = ilStatusBadInput;
        return nullptr;
    }
    const int px = static_cast<int>(rectFloorTo(x, image->getPageSizeX()));
    const int py = static_cast<int>(rectFloorTo(y, image->getPageSizeY()));
    ilPage* page = image->lockPage(px, py, 0, 0, status, mode);
    if (status != ilStatusOK && page) {
        image->unlockPage(page);
        page = nullptr;
    }
    return page;
}

void SoftPaintOps::get_src_alpha_(const ilTile& sourceRect, int sourceX, int sourceY, ilPage*& page, ilBuffer*& buffer,
                                  int& alphaX, int& alphaY, int& alphaStride)
{
    page = nullptr;
    buffer = nullptr;
    alphaX = alphaY = alphaStride = 0;
    if (!m_srcAlphaImg || sourceRect.empty())
        return;
    const int ax = sourceRect.x - sourceX, ay = sourceRect.y - sourceY;
    ilStatus st = ilStatusOK;
    ilPage* locked = lock_image_page_(m_srcAlphaImg, ax, ay, st, kLockRead);
    if (locked) {
        const int pw = m_srcAlphaImg->getPageSizeX(), ph = m_srcAlphaImg->getPageSizeY();
        // Page memory holds one byte per pixel only for a one-channel image.
        if (locked->isValid() && m_srcAlphaImg->getNumChans() == 1 &&
            ilTile(locked->x, locked->y, 0, pw, ph, 1).contains(ilTile(ax, ay, 0, sourceRect.nx, sourceRect.ny, 1))) {
            page = locked;
            alphaX = sourceX + locked->x;
            alphaY = sourceY + locked->y;
            alphaStride = pw;
            return;
        }
        m_srcAlphaImg->unlockPage(locked);
    }
    buffer = new ilBuffer(ilUChar, sourceRect.nx, sourceRect.ny, 1, 1);
    std::memset(buffer->getData(), 0, static_cast<std::size_t>(buffer->getTotalBytes()));
    const ilConfig firstChannel(ilUChar, ilInterleaved, 1);
    (void)m_srcAlphaImg->getSubTile3D(ax, ay, 0, sourceRect.nx, sourceRect.ny, 1, buffer->getData(), ax, ay, 0,
                                      sourceRect.nx, sourceRect.ny, 1, &firstChannel);
    alphaX = sourceRect.x;
    alphaY = sourceRect.y;
    alphaStride = sourceRect.nx;
}

bool SoftPaintOps::update_locked_pages_(ilPage* page, const ilTile& pageBounds, int index, const ilTile& restOfBand,
                                        const ilTile& below)
{
    const bool needed = rectMeets(pageBounds, restOfBand) || rectMeets(pageBounds, below);
    if (needed && index < 0)
        m_pageList.append(page);
    else if (!needed && index >= 0)
        m_pageList.remove(index);
    return needed;
}

int SoftPaintOps::findHeldPage(ilImage* source, int u, int v) const
{
    const int pw = source->getPageSizeX(), ph = source->getPageSizeY();
    for (int i = m_pageList.getCount() - 1; i >= 0; --i) {
        const ilPage* p = m_pageList[i];
        if (u >= p->x && std::int64_t(u) < std::int64_t(p->x) + pw && v >= p->y && std::int64_t(v) < std::int64_t(p->y) + ph)
            return i;
    }
    return -1;
}

void SoftPaintOps::holdTargetPages(bool on)
{
    // The kept blends write into held pages: they run before any is let go.
    runDeferredBlends();
    dropDirectDabSource();
    if (!on) {
        for (ilPage* page : m_heldTargetPages)
            m_heldTarget->unlockPage(page);
        m_heldTargetPages.clear();
    }
    m_heldTarget = on ? m_target : nullptr;
    m_holdTargetPages = on && m_target;
}

ilPage* SoftPaintOps::heldTargetPage(int px, int py) const
{
    const int pw = m_target->getPageSizeX(), ph = m_target->getPageSizeY();
    const int x = static_cast<int>(rectFloorTo(px, pw)), y = static_cast<int>(rectFloorTo(py, ph));
    // From the most recent: a stroke's next dab is most often on the page of the last one.
    for (auto page = m_heldTargetPages.rbegin(); page != m_heldTargetPages.rend(); ++page)
        if ((*page)->x == x && (*page)->y == y)
            return *page;
    return nullptr;
}

void SoftPaintOps::keepTargetPage(ilPage* page)
{
    if (static_cast<int>(m_heldTargetPages.size()) >= kHeldTargetPages) {
        runDeferredBlends();
        for (ilPage* held : m_heldTargetPages)
            m_heldTarget->unlockPage(held);
        m_heldTargetPages.clear();
    }
    m_heldTargetPages.push_back(page);
}

void SoftPaintOps::releaseHeldPages(ilImage* source)
{
    for (int i = 0; i < m_pageList.getCount(); ++i)
        source->unlockPage(m_pageList[i]);
    m_pageList.clear();
}

// ---------------------------------------------------------------------------------------------
// Small dabs

bool SoftPaintOps::DirectDabs = true;
std::int64_t SoftPaintOps::DirectDabsPainted = 0;

SoftPaintOps::DirectDabSource SoftPaintOps::directDabSource(ilImage* colour) const
{
    DirectDabSource found;
    found.colour = colour;
    found.target = m_target;
    if (!isSmartImage(m_target) || m_target->getNumChans() != 4 || colour->getDataType() != ilUChar ||
        colour->getNumChans() != 4 || colour->getCoordSpace() != m_target->getCoordSpace() ||
        colour->getOrder() != m_target->getOrder() || isSmartImage(colour))
        return found;
    found.tpw = m_target->getPageSizeX();
    found.tph = m_target->getPageSizeY();
    found.spw = colour->getPageSizeX();
    if (found.tpw < 1 || found.tph < 1)
        return found;
    // The source holds the whole dab in its first page, so the walk reads no fill value and no
    // second source page.
    const int width = std::min(found.spw, colour->getWidth());
    const int height = std::min(colour->getPageSizeY(), colour->getHeight());
    if (width < 1 || height < 1)
        return found;
    ilStatus st = ilStatusOK;
    found.page = lock_image_page_(colour, 0, 0, st, kLockRead);
    if (st != ilStatusOK || !found.page)
        return found;
    found.width = width;
    found.height = height;
    return found;
}

void SoftPaintOps::dropDirectDabSource()
{
    if (m_directSource.page)
        m_directSource.colour->unlockPage(m_directSource.page);
    if (m_directSource.colour)
        ilImage::sRelease(m_directSource.colour);
    m_directSource = DirectDabSource();
}

std::optional<int> SoftPaintOps::paintDabDirect(int x, int y, int w, int h, ilImage* colour, const std::uint8_t* coverage)
{
    if (!DirectDabs || !m_target || !colour || !coverage || w <= 0 || h <= 0 || m_scaleX != 1.0f ||
        m_scaleY != 1.0f || !scaleAndOffsetIsNeutral() || m_lowOrderImg || (m_maskBlend && m_dstCopyImg))
        return std::nullopt;
    // rect_copy's other branches: the factor pairs that keep the target or copy the source.
    if ((m_srcFactor == eBlendZero && m_dstFactor == eBlendOne) || (m_srcFactor == eBlendOne && m_dstFactor == eBlendZero))
        return std::nullopt;
    // The checks and the source page last the call of dabs that holds the target pages; a dab
    // on its own takes and lets go of them.
    const bool holding = holdsTargetPagesOf(m_target);
    DirectDabSource own;
    if (!holding || m_directSource.colour != colour || m_directSource.target != m_target) {
        own = directDabSource(colour);
        if (holding) {
            dropDirectDabSource();
            colour->ref();
            m_directSource = own;
        }
    }
    const DirectDabSource& source = holding ? m_directSource : own;
    const auto unlockOwn = [&] {
        if (own.page && !holding)
            colour->unlockPage(own.page);
    };
    if (w > source.width || h > source.height || StrokeThreadsBands(std::int64_t(w) * h, h) > 1) {
        unlockOwn();
        return std::nullopt;
    }

    // blend_in_place_ and its walk: one block per target page the dab meets.
    ++DirectDabsPainted;
    BlendDitherAdvance();
    m_pageList.clear();
    const int tpw = source.tpw, tph = source.tph;
    ilPage* spage = source.page;
    const std::int64_t X2 = std::int64_t(x) + w - 1, Y2 = std::int64_t(y) + h - 1;
    for (std::int64_t py = rectFloorTo(y, tph); py <= Y2; py += tph) {
        for (std::int64_t px = rectFloorTo(x, tpw); px <= X2; px += tpw) {
            RectTargetPages pages(m_target, nullptr, nullptr, this);
            if (pages.lock(static_cast<int>(px), static_cast<int>(py)) != ilStatusOK) {
                unlockOwn();
                return -1;
            }
            void* tmem = pages.target();
            if (!tmem || !spage->isValid())
                continue;
            // The block's first pixel, and the source and coverage pixels that go with it: source
            // pixel (0, 0) of the page that holds it goes with target pixel (x, y).
            const std::int64_t bx = std::max<std::int64_t>(px, x), by = std::max<std::int64_t>(py, y);
            const int bw = static_cast<int>(std::min<std::int64_t>(px + tpw - 1, X2) - bx + 1);
            const int bh = static_cast<int>(std::min<std::int64_t>(py + tph - 1, Y2) - by + 1);
            const int cx = static_cast<int>(bx - x), cy = static_cast<int>(by - y);
            blend_it_switch_(static_cast<int>(bx - px), static_cast<int>(by - py), bw, bh, tmem, tpw, 4, m_writeMask,
                             spage->getData(), source.spw, 4, cx - spage->x, cy - spage->y, coverage, w, cx, cy, nullptr,
                             nullptr);
        }
    }
    unlockOwn();
    // Only draw_stamps holds target pages, and it records the rectangle of all its dabs.
    if (!holding)
        tile_was_modified(ilTile(x, y, 0, w, h, 1));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The page walk

ilStatus SoftPaintOps::blend_in_place_(int x, int y, int w, int h, ilImage* source, int sourceX, int sourceY,
                                       std::uint32_t writeMask, float scaleX, float scaleY)
{
    BlendDitherAdvance();
    if (!m_target || !source)
        return ilStatusBadInput;
    // Paged targets are unbounded; anything else is cut to its pixels.
    ilTile clipped(x, y, 0, w, h, 1);
    if (!isSmartImage(m_target))
        clipped = ilTile(clipped, ilTile(0, 0, 0, m_target->getWidth(), m_target->getHeight(), 1));
    if (clipped.nx <= 0 || clipped.ny <= 0)
        return ilStatusOK;
    // An image without a page size has no pixels to walk.
    if (m_target->getPageSizeX() < 1 || m_target->getPageSizeY() < 1 || source->getPageSizeX() < 1 ||
        source->getPageSizeY() < 1)
        return ilStatusOK;
    m_pageList.clear();
    ilStatus st;
    if (scaleX == 1.0f && scaleY == 1.0f)
        st = blendUnit(clipped, x, y, w, h, source, sourceX, sourceY, writeMask);
    else
        st = blendScaled(clipped, x, y, source, sourceX, sourceY, writeMask, scaleX, scaleY);
    releaseHeldPages(source);
    return st;
}

bool SoftPaintOps::blendsPagesApart_() const
{
    // Only the state that a block's blend reads and never writes: no channel-lock copies, no
    // low-order or saved twin pages, no stamp style that carries paint between blends.
    return m_style == StrokeParameters::ePaint && !m_maskBlend && m_channelLock == 0 && !m_lowOrderImg &&
           StrokeThreadCount() > 1;
}

ilStatus SoftPaintOps::blendUnit(const ilTile& clipped, int x, int y, int w, int h, ilImage* source, int sx0, int sy0,
                                 std::uint32_t writeMask)
{
    const ilTile valid(ilTile(sx0, sy0, 0, w, h, 1), rectSourceExtent(source));
    RectCoverage coverage(m_srcAlphaImg);
    if (m_srcAlphaImg && !valid.empty())
        get_src_alpha_(valid, sx0, sy0, coverage.m_page, coverage.m_buffer, coverage.m_x, coverage.m_y,
                       coverage.m_stride);
    const std::uint8_t* cov = coverage.bytes();

    const std::int64_t dx = std::int64_t(x) - sx0, dy = std::int64_t(y) - sy0;
    const ilTile validT = rectMoved(valid, dx, dy);
    const int tpw = m_target->getPageSizeX(), tph = m_target->getPageSizeY();
    const int spw = source->getPageSizeX(), sph = source->getPageSizeY();
    const int tc = m_target->getNumChans(), sc = source->getNumChans();
    // The fill value is wanted only where the rectangle reaches past the source.
    std::optional<RectFillPixel> fill;
    if (!validT.contains(clipped))
        fill.emplace(source, sc);
    const std::int64_t X = clipped.x, Y2 = std::int64_t(clipped.y) + clipped.ny - 1;
    const std::int64_t X2 = X + clipped.nx - 1;

    // The overlap of the target block at (px, py) (area: its part inside the source) with one
    // source page.
    const auto blendPart = [&](void* tmem, std::int64_t px, std::int64_t py, const ilTile& area, ilPage* spage,
                               void* lowOrder, void* saved) {
        const ilTile part(rectMoved(ilTile(spage->x, spage->y, 0, spw, sph, 1), dx, dy), area);
        if (part.empty() || !spage->isValid())
            return;
        const int su = static_cast<int>(part.x - dx), sv = static_cast<int>(part.y - dy);
        blend_it_switch_(static_cast<int>(part.x - px), static_cast<int>(part.y - py), part.nx, part.ny, tmem, tpw, tc,
                         writeMask, spage->getData(), spw, sc, su - spage->x, sv - spage->y, cov, coverage.m_stride,
                         su - coverage.m_x, sv - coverage.m_y, lowOrder, saved);
    };
    // Where the rectangle reaches past the source, the source reads as its fill value.
    const auto blendOutside = [&](void* tmem, std::int64_t px, std::int64_t py, const ilTile& block, void* lowOrder,
                                  void* saved) {
        if (fill)
            fill->blendOutside(*this, block, validT, px, py, tmem, tpw, tc, writeMask, lowOrder, saved);
    };

    // A blend inside one target page from one source page (a small dab): the walk below comes
    // down to this one block and this one source page, without the bookkeeping of the pages
    // that later blocks still read. Only where the walk would lock no twin page and not split
    // the blend over the stroke threads.
    const std::int64_t tx0 = rectFloorTo(X, tpw), ty0 = rectFloorTo(clipped.y, tph);
    const std::int64_t sx = rectFloorTo(valid.x, spw), sy = rectFloorTo(valid.y, sph);
    if (!fill && tx0 == rectFloorTo(X2, tpw) && ty0 == rectFloorTo(Y2, tph) &&
        sx == rectFloorTo(std::int64_t(valid.x) + valid.nx - 1, spw) &&
        sy == rectFloorTo(std::int64_t(valid.y) + valid.ny - 1, sph) && !m_lowOrderImg &&
        !(m_maskBlend && m_dstCopyImg) && StrokeThreadsBands(std::int64_t(clipped.nx) * clipped.ny, clipped.ny) <= 1) {
        RectTargetPages pages(m_target, nullptr, nullptr, this);
        if (const ilStatus st = pages.lock(static_cast<int>(tx0), static_cast<int>(ty0)))
            return st;
        if (!pages.target())
            return ilStatusOK;
        ilStatus st = ilStatusOK;
        ilPage* spage = lock_image_page_(source, valid.x, valid.y, st, kLockRead);
        if (st)
            return st;
        if (spage) {
            blendPart(pages.target(), tx0, ty0, clipped, spage, nullptr, nullptr);
            source->unlockPage(spage);
        }
        return ilStatusOK;
    }

    if (const std::optional<ilStatus> st =
            blendUnitApart_(clipped, valid, source, writeMask, [&](const ApartBlock& b, ilPage* spage) {
                const ilTile area(b.block, validT);
                if (!area.empty())
                    blendPart(b.target, b.px, b.py, area, spage, nullptr, nullptr);
                blendOutside(b.target, b.px, b.py, b.block, nullptr, nullptr);
            }))
        return *st;

    auto blendBlock = [&](const RectTargetPages& pages, std::int64_t px, std::int64_t py, const ilTile& block) -> ilStatus {
        void* tmem = pages.target();
        const ilTile area(block, validT);
        // What later target pages still read: the rest of this row of target pages, and the
        // rows below it (source coordinates).
        const ilTile restOfBand(
            rectMoved(rectSpan(px + tpw, block.y, X2, std::int64_t(block.y) + block.ny - 1), -dx, -dy), valid);
        const ilTile below(rectMoved(rectSpan(X, py + tph, X2, Y2), -dx, -dy), valid);

        if (!area.empty()) {
            const std::int64_t u0 = area.x - dx, v0 = area.y - dy;
            const std::int64_t u1 = u0 + area.nx - 1, v1 = v0 + area.ny - 1;
            for (std::int64_t qv = rectFloorTo(v0, sph); qv <= v1; qv += sph) {
                for (std::int64_t qu = rectFloorTo(u0, spw); qu <= u1; qu += spw) {
                    const int u = static_cast<int>(std::max(qu, u0)), v = static_cast<int>(std::max(qv, v0));
                    const int index = findHeldPage(source, u, v);
                    ilPage* spage = index >= 0 ? m_pageList[index] : nullptr;
                    if (!spage) {
                        ilStatus st = ilStatusOK;
                        spage = lock_image_page_(source, u, v, st, kLockRead);
                        if (st)
                            return st;
                        if (!spage)
                            continue;
                    }
                    blendPart(tmem, px, py, area, spage, pages.lowOrder(), pages.saved());
                    const ilTile pageTile(spage->x, spage->y, 0, spw, sph, 1);
                    if (!update_locked_pages_(spage, ilTile(pageTile, valid), index, restOfBand, below))
                        source->unlockPage(spage);
                }
            }
        }
        blendOutside(tmem, px, py, block, pages.lowOrder(), pages.saved());
        return ilStatusOK;
    };
    return rectForEachTargetPage(m_target, m_lowOrderImg, m_maskBlend ? m_dstCopyImg : nullptr, clipped, this,
                                 blendBlock);
}

template <class BlendBlock>
std::optional<ilStatus> SoftPaintOps::blendUnitApart_(const ilTile& clipped, const ilTile& valid, ilImage* source,
                                                      std::uint32_t writeMask, BlendBlock blendBlock)
{
    // A small blend costs less than waking the helpers. A source or coverage that is the target
    // itself would be read where other threads write.
    const int bands = StrokeThreadsBands(std::int64_t(clipped.nx) * clipped.ny, clipped.ny);
    if (bands <= 1 || valid.empty() || source == m_target || m_srcAlphaImg == m_target || !blendsPagesApart_())
        return std::nullopt;
    const int tpw = m_target->getPageSizeX(), tph = m_target->getPageSizeY();
    const std::int64_t pagesAcross = (rectFloorTo(std::int64_t(clipped.x) + clipped.nx - 1, tpw) - rectFloorTo(clipped.x, tpw)) / tpw + 1;
    const std::int64_t pagesDown = (rectFloorTo(std::int64_t(clipped.y) + clipped.ny - 1, tph) - rectFloorTo(clipped.y, tph)) / tph + 1;
    const std::int64_t pages = pagesAcross * pagesDown;
    if (pages > kHeldTargetPages)
        return std::nullopt;
    // One source page under the whole source rectangle (a dab image is one page); else the walk
    // of source pages stays on this thread.
    const int spw = source->getPageSizeX(), sph = source->getPageSizeY();
    if (!ilTile(static_cast<int>(rectFloorTo(valid.x, spw)), static_cast<int>(rectFloorTo(valid.y, sph)), 0, spw, sph, 1)
             .contains(valid))
        return std::nullopt;
    // A paint blend that deferBlends keeps goes through the walk and is kept there; any other
    // runs the kept ones first and keeps nothing while its bands run on the helpers.
    if (m_deferBlends && defersPaintFrom_(source, writeMask))
        return std::nullopt;
    runDeferredBlends();
    const DeferBlendsPaused paused(*this);
    ilStatus st = ilStatusOK;
    ilPage* spage = lock_image_page_(source, valid.x, valid.y, st, kLockRead);
    if (!spage)
        return std::nullopt;
    if (st || !ilTile(spage->x, spage->y, 0, spw, sph, 1).contains(valid)) {
        source->unlockPage(spage);
        return std::nullopt;
    }

    // Every target page locked here, on this thread, and held until the blend is done: the
    // held pages make room first so that none of this blend's pages is let go in between.
    const bool wasHolding = holdsTargetPagesOf(m_target);
    if (!wasHolding || static_cast<std::int64_t>(m_heldTargetPages.size()) + pages > kHeldTargetPages) {
        holdTargetPages(false);
        holdTargetPages(true);
    }
    // Each page's block cut into the rows of one band per thread: the bands of a dab are about
    // equal whichever way it falls on the pages. A target pixel is in one part only, and it is
    // blended just as the whole block would blend it.
    const int bandRows = (clipped.ny + bands - 1) / bands;
    m_apartBlocks.clear();
    st = rectForEachTargetPage(m_target, nullptr, nullptr, clipped, this,
                               [&](const RectTargetPages& p, std::int64_t px, std::int64_t py, const ilTile& block) {
                                   for (int band = 0; band < bands; ++band) {
                                       const ilTile rows(block.x, clipped.y + band * bandRows, 0, block.nx, bandRows, 1);
                                       const ilTile part(block, rows);
                                       if (!part.empty())
                                           m_apartBlocks.push_back({p.target(), px, py, part, false});
                                   }
                                   return ilStatusOK;
                               });
    if (st == ilStatusOK) {
        struct Run {
            std::vector<ApartBlock>* blocks;
            ilPage* spage;
            BlendBlock* blend;
        } run{&m_apartBlocks, spage, &blendBlock};
        StrokeThreadsRun(static_cast<int>(m_apartBlocks.size()), [](void* context, int i) {
            Run& r = *static_cast<Run*>(context);
            ApartBlock& b = (*r.blocks)[static_cast<std::size_t>(i)];
            BlendDitherReportTo(&b.dithered);
            (*r.blend)(b, r.spage);
            BlendDitherReportTo(nullptr);
        }, &run);
        for (const ApartBlock& b : m_apartBlocks)
            if (b.dithered)
                BlendDitherNoteUsed();
    }
    // A failed lock leaves the blocks before it unblended, where the walk on one thread would have
    // blended them: the walk is taken again from the start then, with nothing blended yet.
    m_apartBlocks.clear();
    if (!wasHolding)
        holdTargetPages(false);
    source->unlockPage(spage);
    if (st != ilStatusOK)
        return std::nullopt;
    return ilStatusOK;
}

ilStatus SoftPaintOps::blendScaled(const ilTile& clipped, int x, int y, ilImage* source, int sx0, int sy0,
                                   std::uint32_t writeMask, float scaleX, float scaleY)
{
    // Source column and row of every target column and row of the clipped rectangle.
    const std::int64_t X = clipped.x, Y = clipped.y;
    const std::int64_t X2 = X + clipped.nx - 1, Y2 = Y + clipped.ny - 1;
    std::vector<int> cols(static_cast<std::size_t>(clipped.nx)), rows(static_cast<std::size_t>(clipped.ny));
    const float invX = 1.0f / scaleX, invY = 1.0f / scaleY;
    for (int i = 0; i < clipped.nx; ++i)
        cols[static_cast<std::size_t>(i)] =
            rectRound(static_cast<double>(static_cast<float>(X + i - x) * invX) + static_cast<double>(sx0));
    for (int j = 0; j < clipped.ny; ++j)
        rows[static_cast<std::size_t>(j)] =
            rectRound(static_cast<double>(static_cast<float>(Y + j - y) * invY) + static_cast<double>(sy0));
    auto col = [&](std::int64_t i) { return cols[static_cast<std::size_t>(i - X)]; };
    auto row = [&](std::int64_t j) { return rows[static_cast<std::size_t>(j - Y)]; };

    // The valid part: target columns and rows whose source column and row lie in the source.
    const ilTile extent = rectSourceExtent(source);
    std::int64_t c0 = X2 + 1, c1 = X - 1, r0 = Y2 + 1, r1 = Y - 1;
    for (std::int64_t i = X; i <= X2; ++i)
        if (col(i) >= extent.x && std::int64_t(col(i)) < std::int64_t(extent.x) + extent.nx) {
            c0 = std::min(c0, i);
            c1 = std::max(c1, i);
        }
    for (std::int64_t j = Y; j <= Y2; ++j)
        if (row(j) >= extent.y && std::int64_t(row(j)) < std::int64_t(extent.y) + extent.ny) {
            r0 = std::min(r0, j);
            r1 = std::max(r1, j);
        }
    const ilTile validPart = rectSpan(c0, r0, c1, r1);
    // The source span of target columns a..b and rows c..d (maps run one way or the other).
    auto sourceSpan = [&](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
        const ilTile t(rectSpan(a, c, b, d), validPart);
        if (t.empty())
            return ilTile(0, 0, 0, 0, 0, 1);
        const std::int64_t e = std::int64_t(t.x) + t.nx - 1, f = std::int64_t(t.y) + t.ny - 1;
        return rectSpan(std::min(col(t.x), col(e)), std::min(row(t.y), row(f)), std::max(col(t.x), col(e)),
                        std::max(row(t.y), row(f)));
    };

    RectCoverage coverage(m_srcAlphaImg);
    if (m_srcAlphaImg && !validPart.empty()) {
        const ilTile span = sourceSpan(validPart.x, std::int64_t(validPart.x) + validPart.nx - 1, validPart.y,
                                       std::int64_t(validPart.y) + validPart.ny - 1);
        get_src_alpha_(span, sx0, sy0, coverage.m_page, coverage.m_buffer, coverage.m_x, coverage.m_y,
                       coverage.m_stride);
    }
    const std::uint8_t* cov = coverage.bytes();

    const int tpw = m_target->getPageSizeX(), tph = m_target->getPageSizeY();
    const int spw = source->getPageSizeX(), sph = source->getPageSizeY();
    const int tc = m_target->getNumChans(), sc = source->getNumChans();
    const RectFillPixel fill(source, sc);
    // The maps of one block relative to one source page, indexed by target page column and row.
    std::vector<int> colRel(static_cast<std::size_t>(tpw)), rowRel(static_cast<std::size_t>(tph));

    auto blendBlock = [&](const RectTargetPages& pages, std::int64_t px, std::int64_t py, const ilTile& block) -> ilStatus {
        void* tmem = pages.target();
        const ilTile area(block, validPart);
        const ilTile restOfBand = sourceSpan(px + tpw, X2, block.y, std::int64_t(block.y) + block.ny - 1);
        const ilTile below = sourceSpan(X, X2, py + tph, Y2);

        // Bands of rows and columns that one source page serves: the dispatch stops where the
        // maps leave the page and says where, and the next band goes on from there.
        const std::int64_t cEnd = std::int64_t(area.x) + area.nx - 1, rEnd = std::int64_t(area.y) + area.ny - 1;
        std::int64_t r = area.y;
        while (!area.empty() && r <= rEnd) {
            // A band that made no progress (a missing source page) moves on by one row.
            std::int64_t c = area.x, nextRow = r + 1;
            bool first = true;
            while (c <= cEnd) {
                const int u = col(c), v = row(r);
                const int index = findHeldPage(source, u, v);
                ilPage* spage = index >= 0 ? m_pageList[index] : nullptr;
                if (!spage) {
                    ilStatus st = ilStatusOK;
                    spage = lock_image_page_(source, u, v, st, kLockRead);
                    if (st)
                        return st;
                }
                int firstCol = static_cast<int>(c - px), pageRow = static_cast<int>(r - py);
                if (spage && spage->isValid()) {
                    for (std::int64_t k = c; k <= cEnd; ++k)
                        colRel[static_cast<std::size_t>(k - px)] = col(k) - spage->x;
                    for (std::int64_t j = r; j <= rEnd; ++j)
                        rowRel[static_cast<std::size_t>(j - py)] = row(j) - spage->y;
                    blend_it_switch_(firstCol, pageRow, static_cast<int>(cEnd - px), static_cast<int>(rEnd - py), tmem,
                                     tpw, tc, writeMask, spage->getData(), spw, sph, sc, colRel.data(), rowRel.data(),
                                     cov, coverage.m_stride, spage->x - coverage.m_x, spage->y - coverage.m_y, nullptr,
                                     nullptr);
                }
                if (spage && !update_locked_pages_(spage, ilTile(ilTile(spage->x, spage->y, 0, spw, sph, 1), extent),
                                                   index, restOfBand, below))
                    source->unlockPage(spage);
                // A source page that took nothing ends this band rather than being asked again.
                if (firstCol + px <= c || pageRow + py <= r)
                    break;
                nextRow = first ? pageRow + py : std::min<std::int64_t>(nextRow, pageRow + py);
                first = false;
                c = firstCol + px;
            }
            r = nextRow;
        }

        fill.blendOutside(*this, block, validPart, px, py, tmem, tpw, tc, writeMask, nullptr, nullptr);
        return ilStatusOK;
    };
    return rectForEachTargetPage(m_target, nullptr, nullptr, clipped, this, blendBlock);
}
