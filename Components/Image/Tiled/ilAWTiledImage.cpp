/*
 * Serves image requests from a grid of tiles that may be absent, solid or filled. The constructors
 * call init to make the one-byte or four-byte tiled image, reserve its tiles, then set or copy
 * pixels. Box writes ask for filled tiles before storing, while fills ask for solid ones. Copies
 * with other images go through a block buffer, except that a paged image with the same origin and
 * channel count is read page by page, because pages and tiles share one grid. Tile writes that run
 * out of memory do not stop the remaining ones; the failure is reported at the end.
 */
#include "ilAWTiledImage.h"

#include "PageData.h"
#include "PageFunctions.h"
#include "SmartImage.h"
#include "SmartImgPage.h"
#include "awImagePixelType.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using awTiledImage::Pos;
using awTiledImage::Rect;
using awTiledImage::Tile;
using awTiledImage::TileNode;
using awTiledImage::TileNodeReader;
using awTiledImage::TileNodeWriter;

const ilClassList ilAWTiledImage::classList = {"ilAWTiledImage", &ilImage::classList};

namespace {

// Copies from other images go in blocks of at most this side, so the block buffer stays at
// 1 MB for four-channel pixels.
constexpr int kTiledBlockSide = 512;

// Calls visit(dx, dy, w, h) for the blocks of an nx by ny box, offsets from its origin; stops at
// the first non-zero status and returns it.
template <class Visit>
ilStatus tiledForEachBlock(int nx, int ny, Visit visit)
{
    // A box 1100 pixels wide is visited in widths of 512, 512 and 76. An empty box has no visits
    // and returns ilStatusOK.
    for (int dy = 0; dy < ny; dy += kTiledBlockSide)
        for (int dx = 0; dx < nx; dx += kTiledBlockSide)
            if (const ilStatus st = visit(dx, dy, std::min(kTiledBlockSide, nx - dx), std::min(kTiledBlockSide, ny - dy)))
                return st;
    return ilStatusOK;
}

// Calls visit(part) for the up to four rectangles that make up r without hole.
template <class Visit>
void tiledForEachOutside(const Rect& r, const Rect& hole, Visit visit)
{
    // The hole is cut to r first, so the four strips below cannot reach outside r.
    const Rect inside = awTiledImage::intersectRect(r, hole);
    if (inside.empty()) {
        visit(r);
        return;
    }
    // Edges stay in 64 bits until a strip is known to have an area; strips without one are
    // dropped, as when the hole touches an edge of r.
    const auto emit = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        if (x1 > x0 && y1 > y0)
            visit(Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)));
    };
    // Below and above take the full width, so left and right span only the hole's rows and no
    // pixel is visited twice. For r = (0, 0, 10, 10) and hole (2, 3, 4, 5) the strips hold 30, 20,
    // 10 and 20 pixels, which with the hole's 20 make 100.
    emit(r.x, r.y, r.right(), inside.y);                          // below
    emit(r.x, inside.top(), r.right(), r.top());                  // above
    emit(r.x, inside.y, inside.x, inside.top());                  // left
    emit(inside.right(), inside.y, r.right(), inside.top());      // right
}

// The tiled image of a pixel size.
awTiledImage::Image* tiledMakeImage(int pixelBytes)
{
    if (pixelBytes == 1)
        return new awTiledImage::TypedImage<unsigned char>();
    return new awTiledImage::TypedImage<awImage::Byte4>();
}

// Byte offset of pixel (x, y) in a box at (bx, by) with rows of bnx pixels.
std::ptrdiff_t tiledBoxOffset(int x, int y, int bx, int by, int bnx, int pixelBytes)
{
    // With four-byte pixels and a box at (10, 5) of 100 pixels a row, pixel (12, 7) lies at (2 *
    // 100 + 2) * 4 = 808.
    return (std::ptrdiff_t(y - by) * bnx + (x - bx)) * pixelBytes;
}

// Tiles and pages share the grid anchored at (0, 0); the stored page range ends at the
// coordinate limit.
Rect tiledCutToPageRange(const Rect& r)
{
    return awTiledImage::intersectRect(r, Rect(-kPageCoordLimit, -kPageCoordLimit, 2 * kPageCoordLimit, 2 * kPageCoordLimit));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

ilAWTiledImage::ilAWTiledImage(const ilSize& size, const ilPixel& fill)
{
    // Any channel count other than one is stored as four bytes a pixel. init comes first because
    // it creates m_tiled, which the following calls use.
    init(size, size.c == 1 ? 1 : 4, fill);
    m_tiled->reserve(size.x, size.y);
    (void)setFill(fill);
}

ilAWTiledImage::ilAWTiledImage(const ilSize& size, const void* data)
{
    const int bytes = size.c == 1 ? 1 : 4;
    const ilPixel zero(ilUChar, bytes);
    init(size, bytes, zero);
    m_tiled->reserve(size.x, size.y);
    if (data) {
        const Rect all(0, 0, size.x, size.y);
        bool ok = awTiledImage::ConvertTileTypes(*m_tiled, all, Tile::Filled, false);
        // SetRect stands before ok in the expression, so it runs even when the conversion failed
        // for some tile.
        ok = awTiledImage::SetRect(*m_tiled, data, all) && ok;
        if (!ok)
            m_status = ilStatusNoMemory;
    }
    (void)setFill(zero);
}

ilAWTiledImage::ilAWTiledImage(const ilTile& tile, const ilPixel& fill)
{
    // The size is measured from the origin to the tile's far corner: x = 100 with nx = 50 gives a
    // width of 150. Only the tile's own rectangle is reserved, and a tile wholly at negative
    // coordinates gives size 0.
    const ilSize size(std::max(0, tile.x + tile.nx), std::max(0, tile.y + tile.ny), 1, fill.getNumChans());
    init(size, size.c == 1 ? 1 : 4, fill);
    m_tiled->reserve(Rect(tile));
    (void)setFill(fill);
}

ilAWTiledImage::ilAWTiledImage(ilImage* source, const ilTile& tile)
{
    // Without a source the object is still set up, empty and with four channels, so m_tiled exists
    // and the status carries the failure.
    if (!source) {
        init(ilSize(0, 0, 1, 4), 4, ilPixel(ilUChar, 4));
        m_status = ilStatusBadInput;
        return;
    }
    ilSize size;
    source->getSize(size);
    const ilPixel fill = source->getFill();
    init(size, size.c == 1 ? 1 : 4, fill);
    m_tiled->reserve(Rect(tile));
    (void)setFill(fill);
    // Source and destination use the same coordinates, so each pixel keeps its position. The fill
    // is set beforehand because the copy may compare tiles against the background colour.
    const ilStatus st = copyTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, source, tile.x, tile.y, 0, nullptr, 1);
    if (st)
        m_status = st;
}

// Common set-up of the constructors. It must run once, before anything touches m_tiled, and it
// reserves no tiles; that is left to the constructor, which knows the rectangle.
void ilAWTiledImage::init(const ilSize& size, int pixelBytes, const ilPixel& fill)
{
    m_tiled = tiledMakeImage(pixelBytes);
    m_allowed |= ilAttrXsize | ilAttrYsize | ilAttrChannels | ilAttrZsize | ilAttrCoordSpace | ilAttrColorModel;
    // The pixels are one or four bytes whatever was asked: the channel count says which.
    m_size = ilSize(size.x, size.y, size.z, pixelBytes);
    m_dataType = ilUChar;
    m_order = ilInterleaved;
    m_coordSpace = ilLowerLeftOrigin;
    initColorModel(0);
    initMinMax(0);
    m_pageSize = ilSize(awTiledImage::kTileSide, awTiledImage::kTileSide, 1, pixelBytes);
    // One page is one tile buffer: 16384 bytes for one channel, 65536 for four.
    m_pageBytes = ilDataSize(ilUChar, pixelBytes * awTiledImage::kTilePixels);
    // The background colour before any tile is written.
    ilPixel bytes;
    // The fill is converted to the stored layout first, since the tiled image reads the colour as
    // raw bytes of its own pixel size.
    bytes.convert(fill, ilUChar, pixelBytes);
    m_tiled->backgroundColor(bytes.getData());
}

ilAWTiledImage::~ilAWTiledImage() = default;

const char* ilAWTiledImage::getDefaultDescription() const { return "ilAWTiledImage"; }

ilStatus ilAWTiledImage::setFill(const ilPixel& fill)
{
    // Elements truncated to integers and kept as bytes: the background colour is raw pixel bytes.
    ilPixel bytes;
    bytes.convert(fill, ilUChar, pixelBytes());
    (void)ilImage::setFill(bytes);
    // Absent tiles show the new colour at once because they are read through the background; solid
    // and filled tiles keep what they hold.
    m_tiled->backgroundColor(bytes.getData());
    return ilStatusOK;
}

ilStatus ilAWTiledImage::MergeChangesIntoSeed() { return ilStatusOK; }

// ---------------------------------------------------------------------------------------------
// Tile operations

namespace {

// The part of a tile operation's request inside the caller's buffer box, and where it starts in
// the buffer (rows of bnx pixels). False when the box is too wide to address.
struct TiledBoxPart {
    Rect region;
    std::ptrdiff_t offset = 0;
    int stride = 0;
};

bool tiledBoxPart(int x, int y, int nx, int ny, int bx, int by, int bnx, int bny, int pixelBytes, TiledBoxPart& part)
{
    // The stride is an int, so at four bytes a pixel the widest box has 536870911 pixels. The
    // product is formed in 64 bits to make the test itself exact.
    if (std::int64_t(bnx) * pixelBytes > INT_MAX)
        return false;
    // The region may come out empty, and then the offset means nothing; callers test the region
    // before using it.
    part.region = awTiledImage::intersectRect(Rect(x, y, nx, ny), Rect(bx, by, bnx, bny));
    part.offset = tiledBoxOffset(part.region.x, part.region.y, bx, by, bnx, pixelBytes);
    part.stride = bnx * pixelBytes;
    return true;
}

} // namespace

ilStatus ilAWTiledImage::getSubTile3D(int x, int y, int, int nx, int ny, int, void* buf, int bx, int by, int, int bnx,
                                      int bny, int, const ilConfig*)
{
    const int size = pixelBytes();
    TiledBoxPart part;
    if (!buf || !tiledBoxPart(x, y, nx, ny, bx, by, bnx, bny, size, part))
        return ilStatusBadInput;
    const Rect& region = part.region;
    // A request that misses the buffer box is a success with nothing to do.
    if (region.empty())
        return ilStatusOK;
    auto* start = static_cast<unsigned char*>(buf) + part.offset;
    // Outside the reserved tiles every pixel is the fill value.
    const Rect grid = m_tiled->tileContainer().tileRect();
    // The grid is scaled from tiles to pixels: three by two tiles cover 384 by 256 pixels.
    const Rect stored = awTiledImage::intersectRect(
        region, Rect(grid.x * awTiledImage::kTileSide, grid.y * awTiledImage::kTileSide, grid.w * awTiledImage::kTileSide,
                     grid.h * awTiledImage::kTileSide));
    if (!(stored == region)) {
        // The start pointer already stands at the region's corner, so offsets are taken from there
        // and not from the buffer box.
        tiledForEachOutside(region, stored, [&](const Rect& outside) {
            awTiledImage::FillBuffer(start + tiledBoxOffset(outside.x, outside.y, region.x, region.y, bnx, size),
                                     part.stride, outside.w, outside.h, m_tiled->backgroundColor(), size);
        });
    }
    awTiledImage::GetRect(*m_tiled, start, region, part.stride);
    return ilStatusOK;
}

ilStatus ilAWTiledImage::setSubTile3D(int x, int y, int, int nx, int ny, int, void* buf, int bx, int by, int, int bnx,
                                      int bny, int, const ilConfig*)
{
    TiledBoxPart part;
    if (!buf || !tiledBoxPart(x, y, nx, ny, bx, by, bnx, bny, pixelBytes(), part))
        return ilStatusBadInput;
    if (part.region.empty())
        return ilStatusOK;
    // Pixels are preserved because the region may cover only part of a tile, whose other pixels
    // must still read as before.
    bool ok = awTiledImage::ConvertTileTypes(*m_tiled, part.region, Tile::Filled, true);
    ok = awTiledImage::SetRect(*m_tiled, static_cast<const unsigned char*>(buf) + part.offset, part.region, part.stride) && ok;
    return ok ? ilStatusOK : ilStatusNoMemory;
}

bool ilAWTiledImage::fillRect(const Rect& rect, const void* value)
{
    // The conversion preserves pixels since rect may cut through tiles. The colour is set even
    // after a failed conversion, and the result is true only when both steps succeeded.
    bool ok = awTiledImage::ConvertTileTypes(*m_tiled, rect, Tile::Solid, true);
    return awTiledImage::SetColor(*m_tiled, value, rect) && ok;
}

ilStatus ilAWTiledImage::fillTile3D(int x, int y, int, int nx, int ny, int, const void* value, const ilConfig*,
                                    const ilTile* keep)
{
    if (nx <= 0 || ny <= 0)
        return ilStatusOK;
    // A null value means zero in every channel; four bytes are enough for either pixel size.
    const unsigned char zero[4] = {0, 0, 0, 0};
    if (!value)
        value = zero;
    const Rect rect(x, y, nx, ny);
    bool ok = true;
    // The keep tile is cut out of the filled area and its pixels stay. One failed part does not
    // stop the others, and ok remembers it.
    if (keep && !keep->empty())
        tiledForEachOutside(rect, Rect(*keep), [&](const Rect& part) { ok = fillRect(part, value) && ok; });
    else
        ok = fillRect(rect, value);
    return ok ? ilStatusOK : ilStatusNoMemory;
}

ilStatus ilAWTiledImage::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                                     const ilConfig*, int into)
{
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    if (!other)
        return ilStatusBadInput;
    // The depth is fixed at one plane whatever nz was, as the image stores a single plane.
    const ilTile tile(x, y, z, nx, ny, 1);
    return into ? copyIntoThis(tile, other, ox, oy, oz) : copyOutOfThis(tile, other, ox, oy, oz);
}

ilStatus ilAWTiledImage::copyIntoThis(const ilTile& tile, ilImage* other, int ox, int oy, int oz)
{
    const Rect rect(tile);
    ilStatus st = ilStatusOK;
    auto* paged = smartAsPaged(other);
    // The page path needs equal origins because a page is copied to the tile at the same position,
    // and equal channel counts because whole records are copied as bytes. Anything else goes
    // through the block buffer.
    if (paged && tile.x == ox && tile.y == oy && paged->getNumChans() == m_size.c) {
        // Page by page, solid pages as solid tiles; beyond the paged image's bounds its pixels
        // are its fill value.
        st = copyFromSmartImage(paged, tile);
        ilPixel outside;
        outside.convert(paged->getFill(), ilUChar, pixelBytes());
        const ilTile bounds = paged->getBounds();
        const Rect inside = bounds.nx > 0 && bounds.ny > 0 ? Rect(bounds) : Rect::Empty;
        tiledForEachOutside(rect, inside, [&](const Rect& part) {
            // An earlier error from the page copy is kept in preference to this one.
            if (!fillRect(part, outside.getData()) && !st)
                st = ilStatusNoMemory;
        });
    } else {
        const int size = pixelBytes();
        // Other delivers this image's own layout.
        const ilConfig layout(ilUChar, ilInterleaved, m_size.c, nullptr, 0, ilLowerLeftOrigin);
        // The buffer is sized for the largest block that will occur: a 100 by 2000 four-byte copy
        // needs 100 * 512 * 4 = 204800 bytes.
        std::vector<unsigned char> block(std::size_t(std::min(tile.nx, kTiledBlockSide)) * std::min(tile.ny, kTiledBlockSide) *
                                         size);
        bool ok = awTiledImage::ConvertTileTypes(*m_tiled, rect, Tile::Filled, true);
        // A failed read ends the loop at that block, with the earlier blocks already stored. A
        // failed tile write only clears ok, and the remaining blocks are still copied.
        st = tiledForEachBlock(tile.nx, tile.ny, [&](int dx, int dy, int w, int h) -> ilStatus {
            // One plane: the block holds one.
            if (const ilStatus got = other->getSubTile3D(ox + dx, oy + dy, oz, w, h, 1, block.data(), ox + dx, oy + dy,
                                                         oz, w, h, 1, &layout))
                return got;
            ok = awTiledImage::SetRect(*m_tiled, block.data(), Rect(tile.x + dx, tile.y + dy, w, h)) && ok;
            return ilStatusOK;
        });
        if (!st && !ok)
            st = ilStatusNoMemory;
    }
    // Runs after both paths, and after an error too, because tiles were made filled without
    // looking at whether their pixels are all alike.
    awTiledImage::AnalyzeTileTypes(*m_tiled, rect, m_tiled->backgroundColor());
    return st;
}

ilStatus ilAWTiledImage::copyOutOfThis(const ilTile& tile, ilImage* other, int ox, int oy, int oz)
{
    // This image is read at (x, y) and other written at (ox, oy). Every pixel of the box is
    // written (outside the reserved tiles the fill value), so other needs no fill first.
    const int size = pixelBytes();
    // Both sides are told the same layout, so the block passes from this image to the other
    // without conversion here.
    const ilConfig layout(ilUChar, ilInterleaved, m_size.c, nullptr, 0, ilLowerLeftOrigin);
    std::vector<unsigned char> block(std::size_t(std::min(tile.nx, kTiledBlockSide)) * std::min(tile.ny, kTiledBlockSide) * size);
    // Each request's box equals its buffer box, so every block starts at the first byte of the
    // buffer with rows w pixels long, even when w is less than 512.
    return tiledForEachBlock(tile.nx, tile.ny, [&](int dx, int dy, int w, int h) -> ilStatus {
        if (const ilStatus st = getSubTile3D(tile.x + dx, tile.y + dy, 0, w, h, 1, block.data(), tile.x + dx,
                                             tile.y + dy, 0, w, h, 1, nullptr))
            return st;
        return other->setSubTile3D(ox + dx, oy + dy, oz, w, h, 1, block.data(), ox + dx, oy + dy, oz, w, h, 1, &layout);
    });
}

// ---------------------------------------------------------------------------------------------
// Page-set locking

ilStatus ilAWTiledImage::lockPageSet(ilLockRequest* requests, int, int count)
{
    // A failed request does not stop the loop: it keeps a null page and its own status, and the
    // later ones are still tried. The return value is the status of the last failure.
    ilStatus result = ilStatusOK;
    awTiledImage::TileContainer& container = m_tiled->tileContainer();
    for (int i = 0; i < count; ++i) {
        ilLockRequest& r = requests[i];
        r.page = nullptr;
        TileNode* node = container.getTileNode(awTiledImage::Image::pixelSpcToTileSpc(Pos(r.x, r.y)));
        if (!node) {
            r.status = result = ilStatusBadInput;
            continue;
        }
        bool ok = false;
        {
            // The writer comes before the conversion because convertTileType leaves an already
            // filled tile alone even when it is shared, and the page would then expose pixels of
            // other holders.
            TileNodeWriter writer(node);
            ok = writer.ok() && node->convertTileType(Tile::Filled, *m_tiled, true);
        }
        if (!ok) {
            r.status = result = ilStatusNoMemory;
            continue;
        }
        // The page is given the tile's own buffer, taken only now because both steps above may
        // have replaced the tile. That pointer is good only while the node keeps this tile.
        r.page = new ilPage(r.x, r.y, 1, pixelBytes(), node->tile()->rawData());
    }
    return result;
}

void ilAWTiledImage::unlockPageSet(ilLockRequest* requests, int count)
{
    for (int i = 0; i < count; ++i) {
        // Only the page object goes; the tile stays in its node. Failed requests hold null, which
        // delete accepts, and clearing the pointer makes a second call harmless.
        delete requests[i].page;
        requests[i].page = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Page copies with paged images

ilStatus ilAWTiledImage::copyFromSmartImage(ilSmartImage* source, const ilTile& tile)
{
    if (!source)
        return ilStatusBadInput;
    const int size = pixelBytes();
    if (source->getNumChans() != size)
        return ilStatusNotSupported; // page and tile records would differ in size
    // More tiles when the copy reaches past the reserved ones; the tiles there keep their place.
    const Rect wanted(tile);
    // Must come before any node is looked up: growing the grid rebuilds the node vector, and tiles
    // outside it have no node to copy into.
    m_tiled->reserveToCover(wanted);
    // Only pixels the source bounds contain are copied here; copyIntoThis fills the rest of the
    // request afterwards.
    const Rect cut = tiledCutToPageRange(awTiledImage::intersectRect(wanted, Rect(source->getBounds())));
    if (cut.empty())
        return ilStatusOK;

    bool ok = true;
    awTiledImage::TileContainer& container = m_tiled->tileContainer();
    const int tileStride = awTiledImage::kTileSide * size;
    PageIterator pages(&source->GetPageGrid(), cut.x, cut.y, cut.w, cut.h, 0, 0);
    int px = 0, py = 0;
    while (SmartImgPage* page = pages.GetNext(px, py)) {
        (void)page->WalkPage(nullptr); // a uniform page may turn solid, and copy as such
        TileNode* node = container.getTileNode(awTiledImage::Image::pixelSpcToTileSpc(Pos(px, py)));
        if (!node)
            continue;
        // A cut from x = 100 with width 50 takes columns 100 to 127 from the page at 0 and 128 to
        // 149 from the page at 128, so border pages are usually partial.
        const Rect part = awTiledImage::intersectRect(cut, Rect(px, py, kPageSide, kPageSide));
        const PageData* record = page->GetPageData();
        if (record && record->m_bytesPerPixel != size)
            continue; // a damaged record
        if (part == Rect(px, py, kPageSide, kPageSide)) {
            if (!record) {
                (void)node->convertTileType(Tile::Empty, *m_tiled, false);
                continue;
            }
            if (record->m_state == PageData::eSolid) {
                const std::uint32_t value = record->m_solidValue; // an 8-bit tile takes the low byte
                // The whole tile is replaced, so prepareOverwrite is used instead of writeBegin,
                // which would first copy a shared tile's old content.
                if (!node->prepareOverwrite(Tile::Solid)) {
                    ok = false;
                    continue;
                }
                node->setColor(&value);
                continue;
            }
            if (!node->prepareOverwrite(Tile::Filled)) {
                ok = false;
                continue;
            }
            page->Realize(SmartImgPage::eRead);
            // The record is fetched again because Realize may change the page's data.
            record = page->GetPageData();
            if (record->m_state == PageData::eValidInMem && record->m_pixels) {
                if (size == 4)
                    Copy64K(node->tile()->rawData(), record->m_pixels);
                else
                    Copy16K(node->tile()->rawData(), record->m_pixels);
            } else {
                // The new buffer's pixels are not set, so without pixels in memory the tile is
                // filled with the record's value instead of being left as it came.
                const std::uint32_t value = record->m_solidValue;
                node->setColor(&value);
            }
            continue;
        }
        // Part of the page: the rest of the tile keeps its pixels.
        {
            // Here old pixels matter: the writer gives the node a private tile, and the conversion
            // then spreads a solid value or the background over a filled one before the part is
            // written.
            TileNodeWriter writer(node);
            if (!writer.ok() || !node->convertTileType(Tile::Filled, *m_tiled, true)) {
                ok = false;
                continue;
            }
        }
        // The part is moved into the page's own coordinates, which are also the tile's: a part at
        // x = 100 in the page at 0 stays at 100, and one at 128 in the next page becomes 0.
        const Rect data(part.x - px, part.y - py, part.w, part.h);
        if (record)
            page->Realize(SmartImgPage::eRead);
        record = page->GetPageData();
        if (record && record->m_state == PageData::eValidInMem && record->m_pixels) {
            const auto* from = static_cast<const unsigned char*>(record->m_pixels) +
                               (std::ptrdiff_t(data.y) * kPageSide + data.x) * size;
            // tileStride serves as the source stride because page and tile rows have the same
            // length.
            node->setRect(from, tileStride, data);
        } else {
            const std::uint32_t value = record ? record->m_solidValue : 0;
            node->setColor(&value, data);
        }
    }
    // The size reaches the copied part's end.
    if (cut.right() > m_size.x)
        m_size.x = static_cast<int>(cut.right());
    if (cut.top() > m_size.y)
        m_size.y = static_cast<int>(cut.top());
    return ok ? ilStatusOK : ilStatusNoMemory;
}

ilStatus ilAWTiledImage::copyToSmartImage(ilSmartImage* target, const ilTile& tile)
{
    if (!target)
        return ilStatusBadInput;
    const int size = pixelBytes();
    if (target->getNumChans() != size)
        return ilStatusNotSupported;
    const Rect cut = tiledCutToPageRange(Rect(tile));
    if (cut.empty())
        return ilStatusOK;
    const ilTile written(cut.x, cut.y, 0, cut.w, cut.h, 1);
    // Bounds and change notice take the cut rectangle and not the request, so pixels beyond the
    // coordinate limit are not recorded as written.
    target->AddToBounds_(written);
    target->NoteChanged(written);

    const awTiledImage::TileContainer& container = m_tiled->tileContainer();
    const int pageStride = kPageSide * size;
    PageIterator pages(&target->GetPageGrid(), cut.x, cut.y, cut.w, cut.h, 0, 0);
    int px = 0, py = 0;
    while (SmartImgPage* page = pages.GetNext(px, py)) {
        (void)page->WalkPage(nullptr);
        // A page outside the reserved tiles takes the background colour, as the image reads there.
        const TileNode* node = container.getTileNode(awTiledImage::Image::pixelSpcToTileSpc(Pos(px, py)));
        TileNodeReader reader(node);
        const bool filled = node && node->tileType() == Tile::Filled;
        // Starts at zero because a one-byte pixel sets only one of the four bytes. For a filled
        // tile this value goes unused, since its pixels are copied from the buffer.
        std::uint32_t value = 0;
        std::memcpy(&value, node ? node->getColor(*m_tiled) : m_tiled->backgroundColor(), static_cast<std::size_t>(size));
        const Rect part = awTiledImage::intersectRect(cut, Rect(px, py, kPageSide, kPageSide));
        const unsigned char* tilePixels = filled ? static_cast<const unsigned char*>(node->tile()->rawData()) : nullptr;

        // A page covered whole by an absent or solid tile becomes a filled page of one value, so
        // no pixels are written one by one.
        if (part == Rect(px, py, kPageSide, kPageSide) && !filled) {
            page->MakeFilled(value, size);
            continue;
        }
        // The part's width decides the access: a whole page is realized for overwriting,
        // full-width rows for writing, and narrower parts for writing under a write lock as well.
        // That lock is released below under the same condition, so the two tests must stay in
        // step.
        const bool wholeRows = part.w == kPageSide;
        if (part == Rect(px, py, kPageSide, kPageSide)) {
            page->Realize(SmartImgPage::eOverwrite);
        } else if (wholeRows) {
            page->Realize(SmartImgPage::eWrite);
        } else {
            page->WriteLock(-1, -1);
            page->Realize(SmartImgPage::eWrite);
        }
        PageData* record = page->GetPageData();
        if (record && record->m_state == PageData::eValidInMem && record->m_pixels) {
            // One offset serves page and tile, as both have the same origin and row length. With
            // four-byte pixels, a part at (130, 5) in the page at (128, 0) starts at (5 * 128 + 2)
            // * 4 = 2568.
            const std::ptrdiff_t offset = (std::ptrdiff_t(part.y - py) * kPageSide + (part.x - px)) * size;
            auto* to = static_cast<unsigned char*>(record->m_pixels) + offset;
            if (wholeRows) {
                // Full-width rows are one contiguous block on both sides.
                if (filled)
                    std::memcpy(to, tilePixels + offset, std::size_t(part.h) * pageStride);
                else
                    awTiledImage::FillBuffer(to, pageStride, kPageSide, part.h, &value, size);
            } else if (filled) {
                // Narrow parts go row by row, so the page's pixels left and right of the part are
                // not touched.
                for (int row = 0; row < part.h; ++row)
                    std::memcpy(to + std::ptrdiff_t(row) * pageStride, tilePixels + offset + std::ptrdiff_t(row) * pageStride,
                                std::size_t(part.w) * size);
            } else {
                awTiledImage::FillBuffer(to, pageStride, part.w, part.h, &value, size);
            }
        }
        if (!wholeRows)
            page->UnLock();
        // Comes last, once the page has its final pixels and the lock of a narrow part is
        // released.
        page->MergeWithPotentialDuplicate();
    }
    return ilStatusOK;
}
