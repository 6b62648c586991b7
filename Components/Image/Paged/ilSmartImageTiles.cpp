// The tile transfers of the paged image: every pixel that enters or leaves an ilSmartImage passes
// here, page by page over the page grid, each page shown as an image of its own (PageWrapper).
// Whole pages are shared instead of copied, overwritten without copying their old pixels, and
// filled as one stored value.

#include "ilSmartImage.h"

#include "PageData.h"
#include "PageFunctions.h"
#include "PageWrapper.h"
#include "SmartImageCache.h"
#include "SmartImageFlags.h"
#include "SmartImgPage.h"
#include "ilConstImg.h"
#include "ilSPMemoryImg.h"
#include "ilTileUnion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTilePage = 128;
constexpr int kTileLimit = kPageCoordLimit; // pixels from -102400 up to 102399 are stored

// Cuts the tile to the stored coordinate range on x and y. Unlike ConformTile, which moves a
// tile's origin, cutting keeps every remaining pixel at its place, so the caller's buffer box
// still describes it.
void tilesCutToRange(ilTile& t)
{
    const long long x0 = std::max<long long>(t.x, -kTileLimit);
    const long long y0 = std::max<long long>(t.y, -kTileLimit);
    const long long x1 = std::min<long long>(static_cast<long long>(t.x) + t.nx, kTileLimit);
    const long long y1 = std::min<long long>(static_cast<long long>(t.y) + t.ny, kTileLimit);
    t.x = static_cast<int>(std::clamp<long long>(x0, -kTileLimit, kTileLimit));
    t.y = static_cast<int>(std::clamp<long long>(y0, -kTileLimit, kTileLimit));
    t.nx = static_cast<int>(std::max<long long>(0, x1 - x0));
    t.ny = static_cast<int>(std::max<long long>(0, y1 - y0));
}

bool tilesInsideRange(const ilTile& t)
{
    return t.x >= -kTileLimit && t.y >= -kTileLimit && static_cast<long long>(t.x) + t.nx <= kTileLimit &&
           static_cast<long long>(t.y) + t.ny <= kTileLimit;
}

// The part of request on the page at (px, py): x and y cut to the page, z as requested.
ilTile tilesPagePart(const ilTile& request, int px, int py)
{
    ilTile part(request, ilTile(px, py, request.z, kTilePage, kTilePage, request.nz));
    return part;
}

bool tilesWholePage(const ilTile& part, int px, int py)
{
    return part.x == px && part.y == py && part.nx == kTilePage && part.ny == kTilePage && part.nz == 1;
}

// True when a transfer through cfg sets every channel of an image of `channels` channels, so a
// page may be overwritten whole without keeping its old pixels.
bool tilesCoversAllChannels(const ilConfig* cfg, int channels)
{
    if (!cfg)
        return true;
    const int n = cfg->channels > 0 ? cfg->channels : channels;
    if (n != channels)
        return false;
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < n; ++i) {
        const int c = cfg->imageChannel(i);
        if (c < 0 || c >= channels)
            return false;
        seen[c] = true;
    }
    for (int c = 0; c < channels; ++c)
        if (!seen[c])
            return false;
    return true;
}

// Page-local coordinates for the page images: moved by the page origin, then, when the caller
// works in another coordinate space, mapped back into it over the 128 by 128 page.
struct TilesSpace {
    bool mapped = false;
    ilCoordSpace space = ilOwnSpace;

    ilTile toPage(const ilTile& t, int px, int py) const
    {
        ilTile local(t.x - px, t.y - py, t.z, t.nx, t.ny, t.nz);
        if (mapped) {
            ilFlip flip = ilNoFlip;
            int transposed = 0;
            ilSpcMapTile(ilLowerLeftOrigin, local, flip, transposed, space, ilSize(kTilePage, kTilePage, 1, 1));
        }
        return local;
    }
};

bool tilesCheckPage(SmartImgPage* page, int channels)
{
    PageData* record = page ? page->GetPageData() : nullptr;
    if (!PageData::sCheck(record))
        return false;
    if (record->m_bytesPerPixel != channels) {
        SmartImageFlags::sSetGoingDown();
        return false;
    }
    return true;
}

// Holds the grid lock hook for the duration of an operation in thread mode.
class TilesGridLock {
public:
    TilesGridLock() : m_on(SmartImageFlags::SP_Multi_Threaded != 0)
    {
        if (m_on)
            SmartImage::Lock();
    }
    ~TilesGridLock()
    {
        if (m_on)
            SmartImage::UnLock();
    }
    TilesGridLock(const TilesGridLock&) = delete;
    TilesGridLock& operator=(const TilesGridLock&) = delete;

private:
    bool m_on;
};

// Holds a pin on a page's record while its pixels are used directly (SmartImgPage::RealizeAndPin),
// so that no thread pages it out meanwhile; the copy itself runs without the lock.
class TilesPin {
public:
    TilesPin() = default;
    TilesPin(SmartImgPage& page, int mode) { pin(page, mode); }
    ~TilesPin() { release(); }
    TilesPin(const TilesPin&) = delete;
    TilesPin& operator=(const TilesPin&) = delete;
    PageData* pin(SmartImgPage& page, int mode)
    {
        release();
        m_record = page.RealizeAndPin(mode);
        return m_record;
    }
    void release()
    {
        SmartImgPage::Unpin(m_record);
        m_record = nullptr;
    }
    PageData* record() const { return m_record; }

private:
    PageData* m_record = nullptr;
};


// Calls visit(page, part, px, py) for every page of the grid over request, part being request
// cut to the page; pages of another channel count or with a broken record are passed over. The
// first non-zero status of visit stops the walk and is returned.
template <class Visit>
ilStatus tilesForEachPage(SmartImage& grid, const ilTile& request, int write, int sort, int channels, Visit visit)
{
    PageIterator pages(&grid, request.x, request.y, request.nx, request.ny, write, sort);
    int px = 0, py = 0;
    while (SmartImgPage* page = pages.GetNext(px, py)) {
        if (!tilesCheckPage(page, channels))
            continue;
        const ilTile part = tilesPagePart(request, px, py);
        if (part.empty())
            continue;
        if (const ilStatus st = visit(*page, part, px, py))
            return st;
    }
    return ilStatusOK;
}

} // namespace

void ilSmartImage::mapIntoOwnSpace(const ilConfig* cfg, ilTile& request, ilTile* box)
{
    if (!cfg || cfg->coordSpace == ilOwnSpace || cfg->coordSpace == m_coordSpace)
        return;
    mapTile(cfg->coordSpace, request, ilOwnSpace);
    if (box)
        mapTile(cfg->coordSpace, *box, ilOwnSpace);
}

// ---------------------------------------------------------------------------------------------
// Reads and writes

ilStatus ilSmartImage::getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                    int bnx, int bny, int bnz, const ilConfig* cfg)
{
    return transferTile(false, ilTile(x, y, z, nx, ny, nz), buf, ilTile(bx, by, bz, bnx, bny, bnz), cfg);
}

ilStatus ilSmartImage::setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                    int bnx, int bny, int bnz, const ilConfig* cfg)
{
    return transferTile(true, ilTile(x, y, z, nx, ny, nz), buf, ilTile(bx, by, bz, bnx, bny, bnz), cfg);
}

ilStatus ilSmartImage::transferTile(bool write, ilTile request, void* buf, ilTile box, const ilConfig* cfg)
{
    (void)CheckValid();
    if (request.empty())
        return ilStatusOK;
    lockedResetCheck();
    if (!buf)
        return ilStatusBadInput;
    TilesGridLock lock;

    if (!write && !tilesInsideRange(request)) {
        // Pages end at the stored range; what lies beyond reads as the fill value. The buffer
        // elements do not depend on the coordinate space, so the caller's own coordinates are
        // used with the space taken out.
        ilConstImg fill(m_fill);
        ilConfig plain;
        if (cfg) {
            plain = *cfg;
            plain.coordSpace = ilOwnSpace;
        }
        if (const ilStatus st = fill.getSubTile3D(request.x, request.y, request.z, request.nx, request.ny, request.nz,
                                                  buf, box.x, box.y, box.z, box.nx, box.ny, box.nz,
                                                  cfg ? &plain : nullptr))
            return st;
    }
    TilesSpace space;
    if (cfg && cfg->coordSpace != ilOwnSpace && cfg->coordSpace != m_coordSpace) {
        space.mapped = true;
        space.space = cfg->coordSpace;
    }
    mapIntoOwnSpace(cfg, request, &box);
    // Only what the buffer holds moves: a request larger than its buffer must neither make
    // pages nor grow the bounds beyond it.
    request = ilTile(request, box);
    if (request.empty())
        return ilStatusOK;
    if (write) {
        tilesCutToRange(request);
        if (request.empty())
            return ilStatusOK;
        noteWritten(request);
    }

    // A write may overwrite a whole page without keeping its old pixels only when it sets every
    // channel and the buffer holds every pixel of the page: what the buffer does not cover would
    // otherwise be left as whatever the fresh page memory held.
    const bool allChannels = tilesCoversAllChannels(cfg, m_size.c);
    bool lost = false;
    PageWrapper wrapper;
    const auto transferPage = [&](SmartImgPage& page, const ilTile& part, int px, int py) -> ilStatus {
        int mode = SmartImgPage::eRead;
        if (write)
            mode = allChannels && tilesWholePage(part, px, py) && box.contains(part) ? SmartImgPage::eOverwrite
                                                                                     : SmartImgPage::eWrite;
        wrapper.NextPage(page, cfg, mode);
        {
            const SmartImageCache::Lock lock;
            if (PageData* record = page.GetPageData()) {
                if (write) {
                    record->m_transparency = 0;
                    record->m_clean = 0;
                } else if (record->m_lost) {
                    lost = true;
                }
            }
        }
        ilStatus pageStatus = ilStatusOK;
        if (ilImage* image = wrapper.GetImage()) {
            const ilTile local = space.toPage(part, px, py);
            const ilTile localBox = space.toPage(box, px, py);
            pageStatus = write ? image->setSubTile3D(local.x, local.y, local.z, local.nx, local.ny, local.nz, buf,
                                                     localBox.x, localBox.y, localBox.z, localBox.nx, localBox.ny,
                                                     localBox.nz, cfg)
                               : image->getSubTile3D(local.x, local.y, local.z, local.nx, local.ny, local.nz, buf,
                                                     localBox.x, localBox.y, localBox.z, localBox.nx, localBox.ny,
                                                     localBox.nz, cfg);
        }
        if (write)
            page.MergeWithPotentialDuplicate();
        return pageStatus;
    };
    const ilStatus st = tilesForEachPage(m_grid, request, write ? 1 : 0, 1, m_size.c, transferPage);
    if (st)
        return st;
    if (write)
        AddToBounds_(request);
    if (lost) {
        // Every pixel was read, the lost pages' marker pattern included; the status says that
        // the buffer does not hold the image's pixels there, and stays on the image.
        keepStatus(ilStatusPageLost);
        return ilStatusPageLost;
    }
    return ilStatusOK;
}

// ---------------------------------------------------------------------------------------------
// Fills

ilStatus ilSmartImage::fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg,
                                  const ilTile* keep)
{
    (void)CheckValid();
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    lockedResetCheck();
    TilesGridLock lock;

    ilTile request(x, y, z, nx, ny, nz);
    ilTile keepTile = keep ? *keep : ilTile();
    ilConfig ownSpaceCfg;
    const ilConfig* passCfg = cfg;
    if (cfg && cfg->coordSpace != ilOwnSpace && cfg->coordSpace != m_coordSpace) {
        mapTile(cfg->coordSpace, request, ilOwnSpace);
        if (keep)
            mapTile(cfg->coordSpace, keepTile, ilOwnSpace);
    }
    if (cfg) {
        ownSpaceCfg = *cfg;
        ownSpaceCfg.coordSpace = m_coordSpace;
        passCfg = &ownSpaceCfg;
    }
    tilesCutToRange(request);
    if (request.nx < 1 || request.ny < 1 || request.nz < 1)
        return ilStatusOK;
    const bool hasKeep = keep && keepTile.nx > 0 && keepTile.ny > 0 && keepTile.nz > 0;
    if (hasKeep && keepTile.contains(request))
        return ilStatusOK;
    noteWritten(request);

    const bool plainChannels = tilesCoversAllChannels(passCfg, m_size.c);
    bool haveWord = false;
    std::uint32_t word = 0;
    const auto solidWord = [&]() {
        if (haveWord)
            return word;
        haveWord = true;
        if (!passCfg) {
            if (value)
                std::memcpy(&word, value, m_size.c == 1 ? 1 : 4);
        } else {
            // The value in cfg's layout becomes the page's own through a one-pixel image.
            std::uint32_t pixel = 0;
            ilSPMemoryImg one(&pixel, ilSize(1, 1, 1, m_size.c), ilUChar, ilInterleaved);
            (void)one.fillTile3D(0, 0, 0, 1, 1, 1, value, passCfg, nullptr);
            word = m_size.c == 1 ? (pixel & 0xffu) : pixel;
        }
        return word;
    };

    int filled = 0;
    PageWrapper wrapper;
    const auto fillPage = [&](SmartImgPage& page, const ilTile& part, int px, int py) -> ilStatus {
        if (hasKeep && keepTile.contains(part))
            return ilStatusOK;
        ilTile localKeep;
        bool haveKeep = false;
        if (hasKeep) {
            const ilTile k(part, keepTile);
            if (!k.empty()) {
                localKeep = ilTile(k.x - px, k.y - py, k.z, k.nx, k.ny, k.nz);
                haveKeep = true;
            }
        }
        ++filled;
        if (tilesWholePage(part, px, py) && !haveKeep && plainChannels) {
            const std::uint32_t w = solidWord();
            const SmartImageCache::Lock lock;
            page.Realize(SmartImgPage::eOverwriteForFill);
            page.FillPage(w);
            return ilStatusOK;
        }
        wrapper.NextPage(page, passCfg, SmartImgPage::eWrite);
        ilImage* image = wrapper.GetImage();
        if (!image)
            return ilStatusOK;
        return image->fillTile3D(part.x - px, part.y - py, part.z, part.nx, part.ny, part.nz, value, passCfg,
                                 haveKeep ? &localKeep : nullptr);
    };
    const ilStatus st = tilesForEachPage(m_grid, request, 1, 0, m_size.c, fillPage);
    if (filled > 0) {
        if (hasKeep && request.contains(m_bounds) && !(m_bounds.nx <= 0 || m_bounds.ny <= 0)) {
            ilTile inside(keepTile, m_bounds);
            if (inside.nx <= 0 || inside.ny <= 0 || inside.nz <= 0)
                inside = ilTile(0, 0, 0, 0, 0, 1);
            SetBounds_(inside, 1);
        } else {
            m_shrinkPending = 1;
            (void)setAltered(ilAttrContents);
        }
    }
    AddToBounds_(request);
    keepStatus(st);
    return st;
}

// ---------------------------------------------------------------------------------------------
// Copies between images

ilStatus ilSmartImage::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                   const ilConfig* cfg, int into)
{
    (void)CheckValid();
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    lockedResetCheck();
    if (!other)
        return ilStatusBadInput;
    if (cfg && cfg->channels > 0 && cfg->channels != m_size.c) {
        // Page memory holds this image's channel count: a transfer of another count cannot go
        // straight through it, so it takes the way through a scratch buffer.
        return ilImage::copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);
    }
    const ilConfig transfer = copyTransferConfig(cfg);
    // Without a configuration other may read and write page memory in its own layout when that
    // is this image's.
    const bool direct = !cfg && other->getNumChans() == m_size.c && other->getDataType() == m_dataType &&
                        other->getOrder() == m_order && other->getCoordSpace() == m_coordSpace;
    const ilConfig* transferCfg = direct ? nullptr : &transfer;
    const ilTile request(x, y, z, nx, ny, nz);
    const ilTile offset(ox - x, oy - y, oz - z, 0, 0, 0); // from this image's tile to other's
    const ilStatus st = into ? copyIntoPages(request, other, offset, transferCfg, !cfg)
                             : copyOutOfPages(request, other, offset, transferCfg);
    keepStatus(st);
    return st;
}

ilConfig ilSmartImage::copyTransferConfig(const ilConfig* cfg) const
{
    // Other's side of the transfer: this image's layout (page memory), with cfg's channels.
    ilConfig transfer(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
    if (cfg) {
        transfer.choff = cfg->choff;
        transfer.chanList = cfg->chanList;
    }
    return transfer;
}

ilStatus ilSmartImage::copyIntoPages(ilTile request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg,
                                     bool mayShare)
{
    const int dx = offset.x, dy = offset.y, dz = offset.z;
    tilesCutToRange(request);
    if (request.nx < 1 || request.ny < 1)
        return ilStatusOK;
    noteWritten(request);
    // Whole pages of a paged image of this channel count, at an offset on the page grid, share
    // its records instead of copying pixels.
    ilSmartImage* source = nullptr;
    if (mayShare && isSmartImage(other) && dx % kTilePage == 0 && dy % kTilePage == 0 &&
        other->getNumChans() == m_size.c)
        source = dynamic_cast<ilSmartImage*>(other);
    // So does a part of a page that holds all of other's bounds on that page, when this page
    // still holds only the fill value both images share: the rest of other's page reads as that
    // fill, as this page did. (A layer taking a picture of a few pixels a page keeps one page,
    // not two.)
    const ilTile sourceBounds = source ? source->getBounds() : ilTile(0, 0, 0, 0, 0, 1);
    const bool sameFill = source && source->m_grid.GetFillWord() == m_grid.GetFillWord();
    const auto sharesAsPart = [&](const SmartImgPage& page, const ilTile& part, int px, int py) {
        const PageData* mine = page.GetPageData();
        if (!sameFill || part.nz != 1 || !mine || mine->m_state != PageData::eSolid ||
            mine->m_solidValue != m_grid.GetFillWord())
            return false;
        const ilTile square(px + dx, py + dy, 0, kTilePage, kTilePage, 1);
        const ilTile used(ilTile(sourceBounds.x, sourceBounds.y, 0, sourceBounds.nx, sourceBounds.ny, 1), square);
        return ilTile(part.x + dx, part.y + dy, 0, part.nx, part.ny, 1).contains(used);
    };

    const auto copyIntoPage = [&](SmartImgPage& page, const ilTile& part, int px, int py) -> ilStatus {
        TilesPin pin;
        {
            const SmartImageCache::Lock lock;
            PageData* shared = nullptr;
            if (source) {
                shared = source->m_grid.FindPageFromOrigin(px + dx, py + dy, 0)->GetPageData();
                if (shared && (tilesWholePage(part, px, py) || sharesAsPart(page, part, px, py))) {
                    // No pixel moves: the page shares other's record until one side writes.
                    page.Reference(shared);
                    return ilStatusOK;
                }
            }
            const std::int32_t before = page.GetPageData()->m_transparency;
            // Pinned for the copy: other's read goes straight into the page memory.
            PageData* record = pin.pin(page, SmartImgPage::eWrite);
            if (!record || !record->m_pixels)
                return ilStatusNoMemory;
            if (!(shared && shared->m_transparency == before))
                record->m_transparency = 0;
            record->m_clean = 0;
        }
        const ilStatus pageStatus =
            other->getSubTile3D(part.x + dx, part.y + dy, part.z + dz, part.nx, part.ny, part.nz,
                                pin.record()->m_pixels, px + dx, py + dy, dz, kTilePage, kTilePage, 1, transferCfg);
        pin.release();
        page.MergeWithPotentialDuplicate();
        return pageStatus;
    };
    const ilStatus st = tilesForEachPage(m_grid, request, 1, 1, m_size.c, copyIntoPage);
    AddToBounds_(request);
    return st;
}

bool ilSmartImage::fillOutsideBounds(ilTile& request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg)
{
    const int dx = offset.x, dy = offset.y, dz = offset.z;
    const ilTile bounds = getBounds();
    const bool boundsEmpty = bounds.nx <= 0 || bounds.ny <= 0;
    const ilTile inBounds(bounds.x, bounds.y, request.z, bounds.nx, bounds.ny, request.nz);
    if (!boundsEmpty && inBounds.contains(request))
        return true;
    // The destination gets the fill first, except where the pages will write.
    const ilTile moved(bounds.x + dx, bounds.y + dy, bounds.z + dz, bounds.nx, bounds.ny, bounds.nz);
    (void)other->fillTile3D(request.x + dx, request.y + dy, request.z + dz, request.nx, request.ny, request.nz,
                            m_fill.getData(), transferCfg,
                            boundsEmpty ? nullptr : &moved); // a destination without fills keeps its pixels
    request = ilTile(inBounds, request);
    return !boundsEmpty && request.nx > 0 && request.ny > 0 && request.nz > 0;
}

ilStatus ilSmartImage::copyOutOfPages(ilTile request, ilImage* other, const ilTile& offset, const ilConfig* transferCfg)
{
    // What lies outside the bounds is the fill value.
    if (!fillOutsideBounds(request, other, offset, transferCfg))
        return ilStatusOK;
    const int dx = offset.x, dy = offset.y, dz = offset.z;
    bool lost = false;
    const auto copyOutOfPage = [&](SmartImgPage& page, const ilTile& part, int px, int py) -> ilStatus {
        // A swapped or seeded page is brought into a readable state first, and pinned while
        // other reads the page memory (the state of a pinned record stays as it is).
        const TilesPin pin(page, SmartImgPage::eRead);
        const PageData* record = pin.record();
        if (record && record->m_lost)
            lost = true;
        if (record && record->m_state == PageData::eValidInMem && record->m_pixels)
            return other->setSubTile3D(part.x + dx, part.y + dy, part.z + dz, part.nx, part.ny, part.nz,
                                       record->m_pixels, px + dx, py + dy, dz, kTilePage, kTilePage, 1, transferCfg);
        if (record && record->m_state == PageData::eSolid) {
            std::uint32_t value = record->m_solidValue;
            return other->fillTile3D(part.x + dx, part.y + dy, part.z + dz, part.nx, part.ny, part.nz, &value,
                                     transferCfg, nullptr);
        }
        SmartImageFlags::sSetGoingDown();
        return ilStatusNotAllowed;
    };
    const ilStatus st = tilesForEachPage(m_grid, request, 0, 1, m_size.c, copyOutOfPage);
    if (st == ilStatusOK && lost)
        return ilStatusPageLost; // the destination holds the marker pattern there
    return st;
}

ilStatus ilSmartImage::seekTile3D(int, int, int, int, int, int, const ilConfig*, ilSemaphore*, ilImage*)
{
    return ilStatusNotAllowed;
}

int ilSmartImage::hasPages() { return 0; }

// ---------------------------------------------------------------------------------------------
// Page-set locking

ilStatus ilSmartImage::lockPageSet(ilLockRequest* requests, int mode, int count)
{
    (void)CheckValid();
    lockedResetCheck();
    const bool write = (mode & 0x200) != 0;
    const SmartImageCache::Lock lock;
    for (int i = 0; i < count; ++i) {
        ilLockRequest& r = requests[i];
        const int ox = PageBase(r.x), oy = PageBase(r.y);
        r.page = nullptr;
        if (ox < -kTileLimit || ox > kTileLimit || oy < -kTileLimit || oy > kTileLimit) {
            // Beyond the stored range the grid has only a stand-in page, replaced at the next
            // lookup: there is no page whose memory could be handed out.
            r.status = ilStatusBadInput;
            continue;
        }
        SmartImgPage* page = m_grid.FindPageFromOrigin(ox, oy, 1);
        const ilTile tile(ox, oy, 0, kTilePage, kTilePage, 1);
        // A read leaves the bounds as they are when the page meets them: its part outside them
        // holds the fill value already. Widening them to the page would make every later
        // composite, shrink and save of a small layer work over the whole page. A page outside
        // the bounds gets its slot now, so the bounds take it in.
        const ilTile meet(tile, m_bounds);
        if (write || meet.nx <= 0 || meet.ny <= 0)
            AddToBounds_(tile);
        r.status = ilStatusOK;
        if (!tilesCheckPage(page, m_size.c))
            continue;
        if (write)
            noteWritten(tile);
        if (write)
            page->WriteLock(9999, 9999);
        else
            page->ReadLock(9999, 9999);
        page->Realize(write ? SmartImgPage::eWrite : SmartImgPage::eRead);
        if (write)
            page->UnLock();
        else
            page->UnReadLock();
        page->WriteLock(9999, 9999);
        PageData* record = page->GetPageData();
        ++record->m_pageSetLocks;
        if (record->m_state == PageData::eSolid) {
            // A read lock hands out memory too: the caller reads the page memory directly.
            const std::int32_t transparency = record->m_transparency;
            page->MakeInMemFromSolid();
            record = page->GetPageData();
            record->m_transparency = transparency;
        }
        page->ForceRetain();
        if (record->m_lost) {
            // The memory handed out holds the marker pattern, not the image's pixels.
            r.status = ilStatusPageLost;
            m_status = ilStatusPageLost;
        }
        r.page = new ilPage(ox, oy, 0, record->m_bytesPerPixel, record->m_pixels);
    }
    return ilStatusOK;
}

void ilSmartImage::unlockPageSet(ilLockRequest* requests, int count)
{
    const SmartImageCache::Lock lock;
    for (int i = 0; i < count; ++i) {
        ilLockRequest& r = requests[i];
        // A request that holds no page (refused, or unlocked already) holds no lock: releasing
        // one would end a lock that another request holds on the same page.
        if (!r.page)
            continue;
        SmartImgPage* page = m_grid.FindPageFromOrigin(PageBase(r.x), PageBase(r.y), 0);
        if (PageData* record = page->GetPageData()) {
            if (record->m_pageSetLocks > 0)
                --record->m_pageSetLocks;
            const bool last = record->m_pageSetLocks <= 0;
            if (last && record->m_retained)
                page->DontRetain();
            page->UnLock();
            if (last && page->GetPageData())
                page->MergeWithPotentialDuplicate();
        }
        delete r.page;
        r.page = nullptr;
    }
}
