#pragma once
// The copy-on-write tiled image: a sparse raster of 8-bit one-channel or 32-bit four-channel
// pixels in 128 by 128 tiles on a grid anchored at pixel (0, 0). A tile is absent (it reads as the
// background colour), solid (one value) or filled (a pixel buffer); tiles are shared between
// nodes and copied when a sharer writes. It is the working storage of the triangle resampler and
// the pixels of ilAWTiledImage.
//
// Reference-counted (aw::Reference, plain count). One thread changes an image; while nobody
// changes it, any number of threads may read its pixels (the resampler's bands do).
//
// The whole-image operations below walk the tiles of a pixel rectangle that lie in the grid (the
// reserved tiles), row by row from the lowest row, left to right: the order in which a paged
// image's PageIterator hands out its pages. Pixels outside the grid are neither read nor written.

#include "awReference.h"
#include "awTiledImageRect.h"
#include "awTiledImageTileContainer.h"

#include <cstdint>

namespace awTiledImage {

class Image : public aw::ReferenceCount {
public:
    static constexpr Rect TileRect{0, 0, kTileSide, kTileSide};

    explicit Image(int pixelTypeId) : m_pixelTypeId(pixelTypeId) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // Exchanges the reserved rectangle, the background colour and the tiles with an image of the
    // same pixel type; the type id and the holders stay.
    virtual void swap(Image& other) = 0;
    virtual int sizeofPixel() const = 0;
    virtual int numBytesUsed() const;
    // Takes sizeofPixel() bytes from value.
    virtual void backgroundColor(const void* value) = 0;
    virtual const void* backgroundColor() const = 0;
    virtual void* backgroundColor() = 0;
    virtual const TileContainer& tileContainer() const = 0;
    virtual TileContainer& tileContainer() = 0;

    // awImage::PixelTypeId.
    int pixelTypeId() const { return m_pixelTypeId; }
    const Rect& reservedRect() const { return m_reserved; }
    // reserve(Rect(0, 0, w, h)).
    void reserve(int w, int h);
    // Stores r and makes the grid cover its tiles (TileContainer::reserve).
    void reserve(const Rect& r);
    // Grows the reservation to the smallest rectangle holding it and r (an empty one becomes r),
    // so that nothing reserved before is dropped.
    void reserveToCover(const Rect& r);

    // Pixel to tile coordinates, rounding toward minus infinity (pixel -1 is in tile -1, -129 in -2).
    static Pos pixelSpcToTileSpc(const Pos& p);
    // The tiles that r touches; empty for an empty r.
    static Rect pixelSpcToTileSpc(const Rect& r);

protected:
    void swapBase(Image& other);

private:
    std::int32_t m_pixelTypeId;
    Rect m_reserved = Rect::Empty;
};

// The variant of pixel type T: unsigned char (type id 0) or awImage::Byte4 (type id 1).
template <class T>
class TypedImage final : public Image {
public:
    TypedImage();
    void swap(Image& other) override;
    int sizeofPixel() const override { return sizeof(T); }
    void backgroundColor(const void* value) override;
    const void* backgroundColor() const override { return &m_background; }
    void* backgroundColor() override { return &m_background; }
    const TileContainer& tileContainer() const override { return m_container; }
    TileContainer& tileContainer() override { return m_container; }

private:
    TypedTileContainer<T> m_container;
    T m_background{};
};

// The walk over the tiles of a pixel rectangle that lie in the image's grid, lowest row first,
// left to right. A tile is a border tile when it is the first one or lies in the first or last
// row or column of the walk: only those can be partly covered by the rectangle.
class TileIteratorRect {
public:
    TileIteratorRect(const Image& image, const Rect& rect);

    bool more() const { return m_more; }
    void next();
    const Pos& tile() const { return m_tile; }
    bool border() const;
    // The walked tile rectangle (tile space).
    const Rect& tiles() const { return m_tiles; }
    // The index of the current tile's node in the container.
    int nodeIndex() const { return m_index; }

private:
    const TileContainer& m_container;
    Rect m_tiles;
    Pos m_tile;
    int m_index = 0;
    bool m_first = true;
    bool m_more = false;
};

// Prepares the tiles under rect for a write of the given kind: Tile::Filled makes every one
// filled; Tile::Solid (or Empty) gives that kind to the tiles rect covers whole and makes the
// partly covered ones filled. With preserve the visible pixels stay (see convertTileType). False
// when a tile's memory could not be had: that tile keeps what it had.
[[nodiscard]] bool ConvertTileTypes(Image& image, const Rect& rect, int kind, bool preserve);
// Writes value over rect: solid tiles rect covers whole take it, filled tiles get it in their
// covered part. Follows ConvertTileTypes(image, rect, Tile::Solid, ...). False when a tile could
// not be written (its conversion or its copy on write had failed); that tile is left as it was.
[[nodiscard]] bool SetColor(Image& image, const void* value, const Rect& rect);
// Copies a block of rect.w by rect.h pixels (rows stride bytes apart; 0: tightly packed) into the
// image. Follows ConvertTileTypes(image, rect, Tile::Filled, ...). False when a tile could not be
// written; that tile is left as it was.
[[nodiscard]] bool SetRect(Image& image, const void* src, const Rect& rect, int stride = 0);
// Reads rect into a block (rows stride bytes apart; 0: tightly packed); absent tiles give the
// background colour. Parts of the block outside the grid are not touched.
void GetRect(const Image& image, void* dst, const Rect& rect, int stride = 0);
// Shrinks the filled tiles under rect, each tested whole: all pixels equal to value: absent;
// all equal to the tile's first pixel: solid of that value; otherwise it stays filled.
void AnalyzeTileTypes(Image& image, const Rect& rect, const void* value);

} // namespace awTiledImage
