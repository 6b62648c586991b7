#pragma once
// Random read access to the pixels of one rectangle of a tiled image, for the resample filters:
// the address of any pixel of the access rectangle, inside its filled tile, or the value of a
// solid tile, or the background colour for an absent tile or one outside the image's grid. It
// never copies or converts tiles.
//
// Made and re-aimed on one thread; getPixel may then be called from several threads at once, as
// long as nobody changes the image meanwhile (the resampler's bands do this).

#include "awReference.h"
#include "awTiledImageImage.h"
#include "awTiledImageRect.h"
#include "awTiledImageTileNode.h"

#include <cstdint>
#include <vector>

namespace awTiledImage {

class PixelReader : public aw::ReferenceCount {
public:
    // The image must outlive the reader.
    PixelReader(const Image* image, const Rect& access);
    ~PixelReader() override;
    PixelReader(const PixelReader&) = delete;
    PixelReader& operator=(const PixelReader&) = delete;

    // Aims the reader at another rectangle of the same image.
    void setAccessRect(const Rect& access);
    const Rect& accessRect() const { return m_access; }
    const Image* image() const { return m_image; }
    int sizeofPixel() const { return m_image->sizeofPixel(); }

    // The last tile a run of reads met: while the reads stay in it, the grid is not walked again.
    // Each thread keeps its own; a fresh one remembers no tile.
    struct TileMemo {
        std::uint32_t column = ~0u, row = ~0u; // in tiles from the access rectangle's origin
        const unsigned char* data = nullptr;
        std::uint32_t pixelStep = 0; // bytes from pixel to pixel; 0 when every pixel is at data
    };

protected:
    // The pixel at (x, y), which must lie in the access rectangle (not checked).
    const void* pixelAddress(int x, int y, int pixelSize) const
    {
        TileMemo memo;
        return pixelAddress(x, y, pixelSize, memo);
    }
    // Inlined even into long loops: a call would cost more than the read.
    [[gnu::always_inline]] const void* pixelAddress(int x, int y, int pixelSize, TileMemo& memo) const
    {
        const auto dx = static_cast<std::uint32_t>(x - m_originX);
        const auto dy = static_cast<std::uint32_t>(y - m_originY);
        const std::uint32_t column = dx >> kTileShift, row = dy >> kTileShift;
        if (column != memo.column || row != memo.row)
            rememberTile(column, row, pixelSize, memo);
        return memo.data + ((((dy & kTileMask) << kTileShift) | (dx & kTileMask)) * memo.pixelStep);
    }

private:
    // Points memo at the tile in column, row of the access rectangle's tiles.
    void rememberTile(std::uint32_t column, std::uint32_t row, int pixelSize, TileMemo& memo) const;

    const Image* m_image;
    // One entry per tile of the access rectangle, row by row; null outside the image's grid.
    std::vector<const TileNode*> m_nodes;
    // Open for as long as the reader is aimed at them.
    std::vector<TileNodeReader> m_readers;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    Rect m_access = Rect::Empty;
    std::int32_t m_originX = 0, m_originY = 0; // the access rectangle's origin rounded down to tiles
    const void* m_background = nullptr;
};

// The reader of an image of pixel type T: unsigned char, or unsigned int for awImage::Byte4.
template <class T>
class TypedPixelReader final : public PixelReader {
public:
    using PixelReader::PixelReader;
    // The address of pixel (x, y) for reading; (x, y) must lie in the access rectangle.
    const T* getPixel(int x, int y) const { return static_cast<const T*>(pixelAddress(x, y, sizeof(T))); }
    // The same, remembering the tile in memo for the next read.
    [[gnu::always_inline]] const T* getPixel(int x, int y, TileMemo& memo) const
    {
        return static_cast<const T*>(pixelAddress(x, y, sizeof(T), memo));
    }
};

} // namespace awTiledImage
