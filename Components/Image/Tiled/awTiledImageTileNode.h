#pragma once
// One slot of the tiled image's grid: the tile there (absent when the node holds none), shared
// copy-on-write with other nodes. Copying a node shares its tile; a node opened for writing gets a
// private copy first (writeBegin). Nodes live by value in their image's container. One thread
// takes and drops tiles; readers of a tile nobody writes may be on any thread.
//
// TileNodeReader and TileNodeWriter open a node for the length of a scope (the begin and end
// calls). A writer whose copy-on-write failed for lack of tile memory is not ok(): its node still
// holds the shared tile, which must not be written.

#include "awReference.h"
#include "awTiledImageRect.h"
#include "awTiledImageTile.h"

#include <cstdint>

namespace awTiledImage {

class Image;

class TileNode {
public:
    TileNode() = default;
    TileNode(const TileNode&) = default;
    // Takes the new tile's holder before dropping the old one.
    TileNode& operator=(const TileNode&) = default;
    virtual ~TileNode();

    // A new tile of the kind and of this node's pixel type, pixels or value not set; null for
    // Tile::Empty (or another kind) and when no tile memory can be had.
    virtual aw::Reference<Tile> allocTile(int kind) const = 0;

    Tile* tile() const { return m_tile.get(); }
    // The tile's kind, Tile::Empty without a tile.
    std::int32_t tileType() const;

    void readBegin() const;
    void readEnd() const;
    // Copy on write: a tile another node holds too is replaced by a private copy of it. False when
    // the copy could not be had: the node keeps the shared tile.
    [[nodiscard]] bool writeBegin();
    void writeEnd();

    // Gives the node a tile of the kind. With preserve the visible pixels stay (an absent tile's
    // background colour, a solid tile's value) except when a filled tile becomes solid or absent,
    // which always drops its pixels; without it the new tile's content is not set. False when no
    // tile memory could be had: the node keeps its tile.
    [[nodiscard]] bool convertTileType(int kind, const Image& image, bool preserve);
    // Gives the node a private tile of the kind (Solid or Filled) that the caller overwrites
    // whole: an unshared tile of that kind is kept, anything else is replaced without copying.
    // False when no tile memory could be had: the node keeps its tile.
    [[nodiscard]] bool prepareOverwrite(int kind);

    // The dataRect block into dst: the tile's pixels or value, the image's background colour
    // without a tile.
    void getRect(void* dst, int stride, const Rect& dataRect, const Image& image) const;
    // Forward to the tile, which must exist (filled for setRect and the rectangle fill).
    void setRect(const void* src, int stride, const Rect& dataRect);
    void setColor(const void* value);
    void setColor(const void* value, const Rect& dataRect);
    // The value of a solid tile, else the image's background colour (also for a filled tile).
    const void* getColor(const Image& image) const;

    // r cut to the pixels of the tile.
    static Rect projectOntoPixelSpc(const Rect& r, const Pos& tile);
    // r moved into the tile's data space and cut to it.
    static Rect projectOntoDataSpc(const Rect& r, const Pos& tile);

protected:
    aw::Reference<Tile> m_tile;
};

// A node of pixel type T (unsigned char or awImage::Byte4).
template <class T>
class TypedTileNode final : public TileNode {
public:
    aw::Reference<Tile> allocTile(int kind) const override;
};

class TileNodeReader {
public:
    explicit TileNodeReader(const TileNode* node) : m_node(node)
    {
        if (m_node)
            m_node->readBegin();
    }
    ~TileNodeReader()
    {
        if (m_node)
            m_node->readEnd();
    }
    TileNodeReader(TileNodeReader&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
    TileNodeReader(const TileNodeReader&) = delete;
    TileNodeReader& operator=(const TileNodeReader&) = delete;
    TileNodeReader& operator=(TileNodeReader&&) = delete;

    const TileNode* node() const { return m_node; }

private:
    const TileNode* m_node;
};

class TileNodeWriter {
public:
    explicit TileNodeWriter(TileNode* node) : m_node(node), m_ok(node ? node->writeBegin() : false) {}
    ~TileNodeWriter()
    {
        if (m_node)
            m_node->writeEnd();
    }
    TileNodeWriter(TileNodeWriter&& other) noexcept : m_node(other.m_node), m_ok(other.m_ok)
    {
        other.m_node = nullptr;
        other.m_ok = false;
    }
    TileNodeWriter(const TileNodeWriter&) = delete;
    TileNodeWriter& operator=(const TileNodeWriter&) = delete;
    TileNodeWriter& operator=(TileNodeWriter&&) = delete;

    TileNode* node() const { return m_node; }
    // False when copy-on-write failed (or there is no node): nothing may be written through it.
    bool ok() const { return m_ok; }

private:
    TileNode* m_node;
    bool m_ok;
};

} // namespace awTiledImage
