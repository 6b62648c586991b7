/*
 * Finds tile nodes by position in one row-major vector and rebuilds that vector when the covered
 * rectangle changes. Position lookups go through indexOf first, so a miss gives null instead of a
 * bad element. The index depends on the rectangle, so nodes and rectangle change together, and
 * node pointers must be fetched again after reserve changes the grid.
 */
#include "awTiledImageTileContainer.h"

#include "awImagePixelType.h"
#include "awTiledImageImage.h"

#include <utility>

namespace awTiledImage {

TileContainer::~TileContainer() = default;

int TileContainer::indexOf(const Pos& tile) const
{
    if (tile.x < m_tileRect.x || tile.y < m_tileRect.y || tile.x >= m_tileRect.right() || tile.y >= m_tileRect.top())
        return -1;
    // In a grid at (-1, 0) that is four tiles wide, tile (1, 2) has index 2 + 2 * 4 = 10.
    return (tile.x - m_tileRect.x) + (tile.y - m_tileRect.y) * m_tileRect.w;
}

const TileNode* TileContainer::getTileNode(const Pos& tile) const
{
    const int index = indexOf(tile);
    return index < 0 ? nullptr : getTileNode(index);
}

TileNode* TileContainer::getTileNode(const Pos& tile)
{
    const int index = indexOf(tile);
    return index < 0 ? nullptr : getTileNode(index);
}

template <class T>
void TypedTileContainer<T>::reserve(const Rect& pixelRect)
{
    Rect tiles = Image::pixelSpcToTileSpc(pixelRect);
    if (tiles.empty())
        tiles = Rect::Empty;
    if (tiles == m_tileRect)
        return;
    std::vector<TypedTileNode<T>> nodes(static_cast<std::size_t>(tiles.w) * static_cast<std::size_t>(tiles.h));
    // Tiles keep their place in pixel space: a node moves to the index of its tile in the new grid.
    const Rect kept = intersectRect(tiles, m_tileRect);
    for (int j = kept.y; j < kept.top(); ++j)
        for (int i = kept.x; i < kept.right(); ++i) {
            const std::size_t to = std::size_t(i - tiles.x) + std::size_t(j - tiles.y) * std::size_t(tiles.w);
            // Copying a node shares its tile, so no pixels move; the old holder goes with the old
            // vector.
            nodes[to] = m_nodes[static_cast<std::size_t>(indexOf(Pos(i, j)))];
        }
    m_nodes.swap(nodes);
    m_tileRect = tiles;
}

template <class T>
void TypedTileContainer<T>::swapNodes(TileContainer& other)
{
    auto& typed = static_cast<TypedTileContainer<T>&>(other);
    m_nodes.swap(typed.m_nodes);
    std::swap(m_tileRect, typed.m_tileRect);
}

template class TypedTileContainer<unsigned char>;
template class TypedTileContainer<awImage::Byte4>;

} // namespace awTiledImage
