#pragma once
// The grid of tile nodes of a tiled image, over a rectangle of tile space: the node of tile
// (i, j) is element (i - x0) + (j - y0) * w. Embedded in its image; one thread changes it.

#include "awTiledImageRect.h"
#include "awTiledImageTileNode.h"

#include <vector>

namespace awTiledImage {

class TileContainer {
public:
    TileContainer() = default;
    TileContainer(const TileContainer&) = delete;
    TileContainer& operator=(const TileContainer&) = delete;
    virtual ~TileContainer();

    virtual int numTileNodes() const = 0;
    virtual const TileNode* getTileNode(int index) const = 0;
    virtual TileNode* getTileNode(int index) = 0;
    // Makes the grid cover the tiles that pixelRect touches. A node whose tile lies in both the
    // old and the new grid keeps its tile at its place (so the same rectangle keeps every tile);
    // nodes leaving the grid drop theirs, and new nodes are absent.
    virtual void reserve(const Rect& pixelRect) = 0;
    // Exchanges the nodes and the tile rectangle with a container of the same pixel type.
    virtual void swapNodes(TileContainer& other) = 0;

    // The grid in tile space.
    const Rect& tileRect() const { return m_tileRect; }
    // The node index of tile, -1 outside the grid.
    int indexOf(const Pos& tile) const;
    // The node of tile, null outside the grid.
    const TileNode* getTileNode(const Pos& tile) const;
    TileNode* getTileNode(const Pos& tile);

protected:
    Rect m_tileRect = Rect::Empty;
};

template <class T>
class TypedTileContainer final : public TileContainer {
public:
    int numTileNodes() const override { return static_cast<int>(m_nodes.size()); }
    const TileNode* getTileNode(int index) const override { return &m_nodes[static_cast<std::size_t>(index)]; }
    TileNode* getTileNode(int index) override { return &m_nodes[static_cast<std::size_t>(index)]; }
    using TileContainer::getTileNode;
    void reserve(const Rect& pixelRect) override;
    void swapNodes(TileContainer& other) override;

private:
    std::vector<TypedTileNode<T>> m_nodes;
};

} // namespace awTiledImage
