#pragma once
// The tiles of the tiled image: a solid tile holds one pixel value, a filled tile a 128 by 128
// pixel buffer (rows of 128 pixels) from the tile memory manager. An absent tile has no object
// at all (its node holds none). Tiles are reference-counted and shared copy-on-write between the
// nodes that hold them (TileNode); the count is plain, so only one thread may take or drop
// holders, while several threads may read the pixels of tiles nobody writes.
//
// Rectangles given to the tile operations are in data space (0 .. 127) and lie inside the tile;
// strides are the byte distance between rows of the caller's block.

#include "awReference.h"
#include "awTiledImageRect.h"

#include <cstdint>

namespace awTiledImage {

class Tile : public aw::ReferenceCount {
public:
    // Tile kinds. A node without a tile object is of kind Empty; tile objects are Solid or Filled.
    static constexpr std::int32_t Empty = 0;
    static constexpr std::int32_t Solid = 1;
    static constexpr std::int32_t Filled = 2;

    ~Tile() override;
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    // Hooks around access; every tile kind of this system needs none.
    virtual void map(bool write) const;
    virtual void unmap(bool write) const;
    virtual int sizeofPixel() const = 0;
    // Bytes of the tile object itself (16 for both kinds).
    virtual int numBytesUsed() const;
    // Bytes of the value (solid: 1 or 4) or of the buffer (filled: 16384 or 65536).
    virtual int numBytesRawData() const = 0;

    std::int32_t kind() const { return m_kind; }
    // The value of a solid tile, the buffer of a filled one.
    const void* rawData() const { return m_raw; }
    void* rawData() { return m_raw; }
    const void* getColor() const { return m_raw; }
    void* getColor() { return m_raw; }

    // Solid: takes the value; filled: every pixel becomes value.
    void setColor(const void* value);
    // Filled tiles only: the pixels of dataRect become value.
    void setColor(const void* value, const Rect& dataRect);
    // The w by h block of dataRect into dst: the value of a solid tile, the pixels of a filled one.
    void getRect(void* dst, int stride, const Rect& dataRect) const;
    void getRectFilled(void* dst, int stride, const Rect& dataRect) const;
    // Filled tiles only: the block at src into dataRect.
    void setRect(const void* src, int stride, const Rect& dataRect);

protected:
    Tile(std::int32_t kind, void* raw) : m_kind(kind), m_raw(raw) {}

private:
    std::int32_t m_kind;
    void* m_raw; // kept here rather than behind a virtual call: the resampler reads it per texel
};

// A solid tile of pixel type T (unsigned char or awImage::Byte4); the value field holds 4
// bytes whatever the type.
template <class T>
class TypedTileSolid final : public Tile {
public:
    // The value is not set.
    TypedTileSolid() : Tile(Solid, &m_value) {}
    int sizeofPixel() const override { return sizeof(T); }
    int numBytesRawData() const override { return sizeof(T); }

private:
    alignas(4) unsigned char m_value[4] = {0, 0, 0, 0};
};

// A filled tile of pixel type T. Its buffer comes from the tile memory manager and goes back to
// it with the tile.
template <class T>
class TypedTileFilled final : public Tile {
public:
    // A tile with a new buffer (pixels not set), or null when no buffer can be had.
    static aw::Reference<Tile> sCreate();
    ~TypedTileFilled() override;
    int sizeofPixel() const override { return sizeof(T); }
    int numBytesRawData() const override { return kTilePixels * sizeof(T); }

private:
    explicit TypedTileFilled(void* buffer) : Tile(Filled, buffer) {}
};

// Writes value (pixelSize bytes) into every pixel of a w by h block.
void FillBuffer(void* dst, int stride, int w, int h, const void* value, int pixelSize);
// True when every pixel of the w by h block equals value byte for byte; true when h is 0.
bool isSolidBuffer(const void* data, int stride, int w, int h, const void* value, int pixelSize);

} // namespace awTiledImage
