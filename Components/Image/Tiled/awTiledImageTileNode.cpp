/*
 * Decides when a grid slot keeps, copies or replaces its tile, and forwards pixel access to that
 * tile. A replacement is allocated first and assigned only on success, so running out of memory
 * leaves the old tile in place. Reads of a slot without a tile fall back to the image's background
 * colour.
 */
#include "awTiledImageTileNode.h"

#include "awImagePixelType.h"
#include "awTiledImageImage.h"

#include <cstring>

namespace awTiledImage {

TileNode::~TileNode() = default;

std::int32_t TileNode::tileType() const { return m_tile ? m_tile->kind() : Tile::Empty; }

void TileNode::readBegin() const
{
    if (m_tile)
        m_tile->map(false);
}

void TileNode::readEnd() const
{
    if (m_tile)
        m_tile->unmap(false);
}

bool TileNode::writeBegin()
{
    if (!m_tile)
        return true;
    // Below two there is no other holder, so the tile can be written in place.
    if (m_tile->getRefCount() < 2) {
        m_tile->map(true);
        return true;
    }
    m_tile->map(true);
    aw::Reference<Tile> copy = allocTile(m_tile->kind());
    if (!copy) {
        m_tile->unmap(true);
        return false;
    }
    // Both tiles have the same kind and pixel type, so the byte count of one fits the other.
    std::memcpy(copy->rawData(), m_tile->rawData(), static_cast<std::size_t>(m_tile->numBytesRawData()));
    m_tile->unmap(true);
    m_tile = copy; // the other holders keep the old tile
    return true;
}

void TileNode::writeEnd()
{
    if (m_tile)
        m_tile->unmap(true);
}

bool TileNode::convertTileType(int kind, const Image& image, bool preserve)
{
    const std::int32_t current = tileType();
    // A tile already of the kind stays as it is, even when shared; a caller that goes on to write
    // pixels must open the node with writeBegin first.
    if (kind == current)
        return true;
    if (kind == Tile::Empty) {
        m_tile = nullptr;
        return true;
    }
    aw::Reference<Tile> fresh = allocTile(kind);
    if (!fresh)
        return false;
    if (preserve && current == Tile::Empty)
        fresh->setColor(image.backgroundColor());
    else if (preserve && current == Tile::Solid)
        fresh->setColor(m_tile->getColor()); // the old tile lives until the assignment below
    m_tile = fresh;
    return true;
}

bool TileNode::prepareOverwrite(int kind)
{
    // A shared tile is never reused here, since overwriting it would change the other holders'
    // pixels.
    if (m_tile && m_tile->kind() == kind && m_tile->getRefCount() < 2)
        return true;
    aw::Reference<Tile> fresh = allocTile(kind);
    if (!fresh)
        return false;
    m_tile = fresh;
    return true;
}

void TileNode::getRect(void* dst, int stride, const Rect& dataRect, const Image& image) const
{
    if (m_tile)
        m_tile->getRect(dst, stride, dataRect);
    else
        FillBuffer(dst, stride, dataRect.w, dataRect.h, image.backgroundColor(), image.sizeofPixel());
}

void TileNode::setRect(const void* src, int stride, const Rect& dataRect) { m_tile->setRect(src, stride, dataRect); }

void TileNode::setColor(const void* value) { m_tile->setColor(value); }

void TileNode::setColor(const void* value, const Rect& dataRect) { m_tile->setColor(value, dataRect); }

const void* TileNode::getColor(const Image& image) const
{
    if (m_tile && m_tile->kind() == Tile::Solid)
        return m_tile->getColor();
    return image.backgroundColor();
}

Rect TileNode::projectOntoPixelSpc(const Rect& r, const Pos& tile)
{
    // Tile (-1, 0) covers the pixel columns -128 to -1.
    return intersectRect(r, Rect(tile.x * kTileSide, tile.y * kTileSide, kTileSide, kTileSide));
}

Rect TileNode::projectOntoDataSpc(const Rect& r, const Pos& tile)
{
    const Rect pixels = projectOntoPixelSpc(r, tile);
    if (pixels.empty())
        return Rect::Empty;
    // For r = (120, 0, 20, 10) and tile (1, 0), the pixel part is (128, 0, 12, 10) and the result
    // is (0, 0, 12, 10).
    return Rect(pixels.x - tile.x * kTileSide, pixels.y - tile.y * kTileSide, pixels.w, pixels.h);
}

template <class T>
aw::Reference<Tile> TypedTileNode<T>::allocTile(int kind) const
{
    if (kind == Tile::Filled)
        return TypedTileFilled<T>::sCreate();
    if (kind == Tile::Solid)
        return aw::Reference<Tile>(new TypedTileSolid<T>());
    return nullptr;
}

template class TypedTileNode<unsigned char>;
template class TypedTileNode<awImage::Byte4>;

} // namespace awTiledImage
