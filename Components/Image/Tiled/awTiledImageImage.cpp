/*
 * Implements the tiled image's reservation, its pixel-to-tile mapping and the operations that
 * read, write and reclassify the tiles under a pixel rectangle. Each operation walks the grid with
 * TileIteratorRect and looks up the node at the walk's index. A write takes two steps:
 * ConvertTileTypes gives the tiles the kind they need, then SetColor or SetRect fills them and
 * returns false if some tile was not ready. AnalyzeTileTypes goes the other way and shrinks filled
 * tiles that turn out uniform.
 */
#include "awTiledImageImage.h"

#include "awImagePixelType.h"

#include <algorithm>
#include <cstring>

namespace awTiledImage {

Image::~Image() = default;

int Image::numBytesUsed() const { return 0; }

void Image::reserve(int w, int h) { reserve(Rect(0, 0, w, h)); }

void Image::reserve(const Rect& r)
{
    m_reserved = r;
    tileContainer().reserve(r);
}

void Image::reserveToCover(const Rect& r)
{
    // An empty r must not reach the minimum below, where its origin alone would stretch the cover.
    if (r.empty())
        return;
    if (m_reserved.empty()) {
        reserve(r);
        return;
    }
    // The cover includes the gap between the two: (0, 0, 100, 100) with (200, -50, 10, 10) gives
    // (0, -50, 210, 150). Its extents must fit in 32 bits.
    const std::int64_t x0 = std::min(m_reserved.x, r.x), y0 = std::min(m_reserved.y, r.y);
    const std::int64_t x1 = std::max(m_reserved.right(), r.right()), y1 = std::max(m_reserved.top(), r.top());
    const Rect cover(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
                     static_cast<std::int32_t>(y1 - y0));
    // When r already lies inside the reservation, the cover equals it and the grid is left alone.
    if (!(cover == m_reserved))
        reserve(cover);
}

void Image::swapBase(Image& other) { std::swap(m_reserved, other.m_reserved); }

Pos Image::pixelSpcToTileSpc(const Pos& p)
{
    // An arithmetic shift rounds toward minus infinity.
    return Pos(p.x >> kTileShift, p.y >> kTileShift);
}

Rect Image::pixelSpcToTileSpc(const Rect& r)
{
    // The last tile comes from the last pixel, not from the end. For x = -1 and w = 130 the last
    // pixel is 128, so the tiles run from -1 to 1 and the width is 3.
    const std::int32_t x0 = r.x >> kTileShift, y0 = r.y >> kTileShift;
    const auto x1 = static_cast<std::int32_t>((r.right() - 1) >> kTileShift);
    const auto y1 = static_cast<std::int32_t>((r.top() - 1) >> kTileShift);
    return Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

template <class T>
TypedImage<T>::TypedImage() : Image(sizeof(T) == 1 ? awImage::eUChar : awImage::eByte4)
{
}

template <class T>
void TypedImage<T>::swap(Image& other)
{
    // The cast is unchecked: other must have the same pixel type.
    auto& typed = static_cast<TypedImage<T>&>(other);
    swapBase(other);
    std::swap(m_background, typed.m_background);
    m_container.swapNodes(typed.m_container);
}

template <class T>
void TypedImage<T>::backgroundColor(const void* value)
{
    // A byte copy lets value be unaligned.
    std::memcpy(&m_background, value, sizeof(T));
}

// The member functions are defined in this source file, so other sources can link only against
// these two pixel types.
template class TypedImage<unsigned char>;
template class TypedImage<awImage::Byte4>;

// ---------------------------------------------------------------------------------------------
// Tile walk

TileIteratorRect::TileIteratorRect(const Image& image, const Rect& rect)
    : m_container(image.tileContainer()),
      m_tiles(intersectRect(Image::pixelSpcToTileSpc(rect), image.tileContainer().tileRect()))
{
    // The tiles are clipped to the grid, and an empty walk never asks the container for an index.
    m_more = !m_tiles.empty();
    m_tile = Pos(m_tiles.x, m_tiles.y);
    if (m_more)
        m_index = m_container.indexOf(m_tile);
}

void TileIteratorRect::next()
{
    m_first = false;
    if (++m_tile.x >= m_tiles.right()) {
        m_tile.x = m_tiles.x;
        // Past the top row the walk must stop before the lookup below, since m_tile now lies
        // outside the walked tiles.
        if (++m_tile.y >= m_tiles.top()) {
            m_more = false;
            return;
        }
    }
    m_index = m_container.indexOf(m_tile);
}

// A cheap filter that spares inner tiles the projection: in a walk of 4 by 3 tiles, only the two
// middle ones of the middle row are not border tiles.
bool TileIteratorRect::border() const
{
    return m_first || m_tile.x == m_tiles.x || m_tile.y == m_tiles.y || m_tile.x == m_tiles.right() - 1 ||
           m_tile.y == m_tiles.top() - 1;
}

// ---------------------------------------------------------------------------------------------
// Whole-image operations

bool ConvertTileTypes(Image& image, const Rect& rect, int kind, bool preserve)
{
    // A failed tile only clears this flag; the walk goes on, so the remaining tiles are still
    // prepared.
    bool ok = true;
    TileContainer& container = image.tileContainer();
    for (TileIteratorRect walk(image, rect); walk.more(); walk.next()) {
        TileNode* node = container.getTileNode(walk.nodeIndex());
        // With kind Solid and rect (0, 0, 200, 128), tile (0, 0) is covered whole and becomes
        // solid, while tile (1, 0) is covered in 72 columns only and becomes filled.
        int want = kind;
        // A tile the rectangle covers only in part is written in part: it must hold pixels.
        if (kind != Tile::Filled && walk.border() && !(TileNode::projectOntoDataSpc(rect, walk.tile()) == Image::TileRect))
            want = Tile::Filled;
        if (node->tileType() == want) {
            // The write that follows must not reach the other sharers: copy on write now.
            TileNodeWriter writer(node);
            ok = writer.ok() && ok;
            continue;
        }
        // A new tile is private to this node, so a shared old one needs no copy first.
        if (!node->convertTileType(want, image, preserve))
            ok = false;
    }
    return ok;
}

bool SetColor(Image& image, const void* value, const Rect& rect)
{
    bool ok = true;
    TileContainer& container = image.tileContainer();
    for (TileIteratorRect walk(image, rect); walk.more(); walk.next()) {
        TileNodeWriter writer(container.getTileNode(walk.nodeIndex()));
        TileNode* node = writer.node();
        const Rect data = TileNode::projectOntoDataSpc(rect, walk.tile());
        // A solid tile has one value for all its pixels, so colouring a partly covered one would
        // also change pixels outside rect; that case is refused below.
        const bool whole = data == Image::TileRect;
        const std::int32_t type = node->tileType();
        if (!writer.ok() || type == Tile::Empty || (type == Tile::Solid && !whole)) {
            // The conversion before this could not give the tile what a write needs.
            ok = false;
            continue;
        }
        // A tile covered whole may still be filled; it then takes the colour through data, which
        // spans all 128 by 128 pixels.
        if (type == Tile::Solid)
            node->setColor(value);
        else
            node->setColor(value, data);
    }
    return ok;
}

bool SetRect(Image& image, const void* src, const Rect& rect, int stride)
{
    bool ok = true;
    const int size = image.sizeofPixel();
    if (stride == 0)
        stride = rect.w * size;
    TileContainer& container = image.tileContainer();
    for (TileIteratorRect walk(image, rect); walk.more(); walk.next()) {
        TileNodeWriter writer(container.getTileNode(walk.nodeIndex()));
        TileNode* node = writer.node();
        // Only a filled tile has a buffer that can take differing pixels.
        if (!writer.ok() || node->tileType() != Tile::Filled) {
            ok = false;
            continue;
        }
        const Rect pixels = TileNode::projectOntoPixelSpc(rect, walk.tile());
        const Rect data = TileNode::projectOntoDataSpc(rect, walk.tile());
        // Finds where this tile's part starts in the block. The row and column differences are
        // widened before the multiplication, because the byte offset in a large block can pass the
        // int range.
        const auto* from = static_cast<const unsigned char*>(src) + std::ptrdiff_t(pixels.y - rect.y) * stride +
                           std::ptrdiff_t(pixels.x - rect.x) * size;
        node->setRect(from, stride, data);
    }
    return ok;
}

void GetRect(const Image& image, void* dst, const Rect& rect, int stride)
{
    const int size = image.sizeofPixel();
    if (stride == 0)
        stride = rect.w * size;
    const TileContainer& container = image.tileContainer();
    for (TileIteratorRect walk(image, rect); walk.more(); walk.next()) {
        TileNodeReader reader(container.getTileNode(walk.nodeIndex()));
        // Both rectangles describe the same overlap, one placing it in the block and one in the
        // tile. For rect (120, 0, 20, 1), tile (1, 0) starts 8 pixels into the block and at x = 0
        // in the tile.
        const Rect pixels = TileNode::projectOntoPixelSpc(rect, walk.tile());
        const Rect data = TileNode::projectOntoDataSpc(rect, walk.tile());
        auto* to = static_cast<unsigned char*>(dst) + std::ptrdiff_t(pixels.y - rect.y) * stride +
                   std::ptrdiff_t(pixels.x - rect.x) * size;
        reader.node()->getRect(to, stride, data, image);
    }
}

// A tile equal to value becomes absent and then reads as the background colour, so the visible
// pixels stay the same only if value is that colour.
void AnalyzeTileTypes(Image& image, const Rect& rect, const void* value)
{
    const int size = image.sizeofPixel();
    TileContainer& container = image.tileContainer();
    for (TileIteratorRect walk(image, rect); walk.more(); walk.next()) {
        TileNode* node = container.getTileNode(walk.nodeIndex());
        if (node->tileType() != Tile::Filled)
            continue;
        // Only read: a uniform tile is replaced, not written, so a shared one needs no copy.
        int become = Tile::Filled;
        // Four bytes hold the larger of the two pixel types.
        unsigned char first[4] = {0, 0, 0, 0};
        {
            // This block closes the reader before the conversion below replaces the tile it reads.
            TileNodeReader reader(node);
            const void* pixels = node->tile()->rawData();
            // The test against value comes first, so a tile uniform in that value becomes absent
            // rather than solid.
            if (isSolidBuffer(pixels, kTileSide * size, kTileSide, kTileSide, value, size)) {
                become = Tile::Empty;
            } else {
                // The pixel is copied out because it is needed after the conversion, when the
                // filled tile has been replaced.
                std::memcpy(first, pixels, static_cast<std::size_t>(size));
                if (isSolidBuffer(pixels, kTileSide * size, kTileSide, kTileSide, first, size))
                    become = Tile::Solid;
            }
        }
        // Neither conversion needs tile memory (a solid tile's value lives in the tile object).
        if (become != Tile::Filled && node->convertTileType(become, image, false) && become == Tile::Solid)
            node->setColor(first);
    }
}

} // namespace awTiledImage
