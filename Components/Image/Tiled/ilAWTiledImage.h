#pragma once
// A copy-on-write tiled image (awTiledImage::Image) as an image of the library: 8-bit one-channel
// pixels, or four 8-bit channels in one 32-bit word (premultiplied RGBA, red in the low byte).
// Tile operations move pixels in this layout only: the configuration they take is not applied, so
// callers pass buffers of 1 or 4 bytes per pixel, tightly packed rows of the buffer box's width.
// Pixels outside the reserved tiles read as the fill value; writes there are dropped.
//
// The triangle resampler works on pairs of these images: the paged-image transforms copy a
// layer's pages into one (copyFromSmartImage), draw into another and copy the result back
// (copyToSmartImage); solid pages stay solid both ways, without pixel memory.
//
// Reference-counted like every image. One thread at a time, like the paged images it copies.
// Status codes of the tile operations:
//   ilStatusBadInput     a null buffer, image or source
//   ilStatusNoMemory     a tile's memory could not be had: that tile kept what it had
//   ilStatusNotSupported a paged image of another channel count

#include "awReference.h"
#include "awTiledImageImage.h"
#include "ilSIDImage.h"

class ilSmartImage;

class ilAWTiledImage : public ilSIDImage {
public:
    static const ilClassList classList; // "ilAWTiledImage", parent "ilImage"

    // size.x by size.y pixels of one channel (size.c 1) or four (any other count), all tiles
    // absent: every pixel reads as fill.
    ilAWTiledImage(const ilSize& size, const ilPixel& fill);
    // The same with every tile filled from data (size.x by size.y pixels, tightly packed, null:
    // none) and a fill of 0. Status ilStatusNoMemory when a tile's memory could not be had.
    ilAWTiledImage(const ilSize& size, const void* data);
    // Tiles reserved over tile (its x, y, nx, ny), all absent; the size reaches tile's end.
    ilAWTiledImage(const ilTile& tile, const ilPixel& fill);
    // The source's size, channel count (1 or 4) and fill, its pixels of tile copied in. Status
    // ilStatusBadInput for a null source, else the copy's.
    ilAWTiledImage(ilImage* source, const ilTile& tile);
    // Drops the tiled image (tiles still shared elsewhere live on there).
    ~ilAWTiledImage() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "ilAWTiledImage"

    // The library's fill, converted to this image's bytes, becomes the background colour: absent
    // tiles read as it from now on; solid and filled tiles keep their pixels. Returns 0.
    ilStatus setFill(const ilPixel& fill) override;

    // Reads the part of the tile inside the buffer's box (bx, by, bnx, bny) into it at its
    // offset from (bx, by). z and the configuration are not used.
    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                        int bnx, int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // Writes the part of the tile inside the buffer's box from it; the tiles touched become filled
    // and keep their other pixels.
    [[nodiscard]] ilStatus setSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                        int bnx, int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // The raw pixel (1 or 4 bytes at value; null: 0) over the tile except keep: tiles covered
    // whole become solid, partly covered ones filled.
    [[nodiscard]] ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value,
                                      const ilConfig* cfg = nullptr, const ilTile* keep = nullptr) override;
    // into set: other's box at (ox, oy) into this image at (x, y), from a paged image of the same
    // channel count at the same place page by page, else in blocks of at most 512 by 512; then
    // uniform tiles become absent (the fill value) or solid. into 0: this image's box at (x, y)
    // into other at (ox, oy). The configuration is not used.
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy,
                                       int oz, const ilConfig* cfg, int into) override;
    // Each request gets the filled tile that holds its (x, y) (made filled, copy on write
    // resolved) as its page, rows of 128 pixels; writing through the page changes the image at
    // once. A request outside the reserved tiles gets ilStatusBadInput, one whose tile memory
    // cannot be had ilStatusNoMemory, and no page. Returns the last such status, else 0.
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override;
    // Deletes the page objects (the pixels belong to the tiles).
    void unlockPageSet(ilLockRequest* requests, int count) override;
    // Nothing to merge: returns 0.
    ilStatus MergeChangesIntoSeed() override;

    // A new holder of the tiled image.
    aw::Reference<awTiledImage::Image> image() const { return m_tiled; }
    // Copies source's pages over tile (cut to source's bounds) into the tiles at the same place,
    // reserving tiles for tile as needed: solid pages give solid tiles, pages without a record
    // absent ones, pages in part a copy of that part. The size grows to the copied part's end.
    ilStatus copyFromSmartImage(ilSmartImage* source, const ilTile& tile);
    // Copies tile into target's pages at the same place, growing target's bounds: absent and
    // solid tiles make whole pages solid (no page memory), filled tiles are copied.
    ilStatus copyToSmartImage(ilSmartImage* target, const ilTile& tile);

private:
    void init(const ilSize& size, int pixelBytes, const ilPixel& fill);
    int pixelBytes() const { return m_tiled->sizeofPixel(); }
    // copyTileCfg's two directions.
    ilStatus copyIntoThis(const ilTile& tile, ilImage* other, int ox, int oy, int oz);
    ilStatus copyOutOfThis(const ilTile& tile, ilImage* other, int ox, int oy, int oz);
    // The value bytes over rect (tiles covered whole solid, the rest filled).
    bool fillRect(const awTiledImage::Rect& rect, const void* value);

    aw::Reference<awTiledImage::Image> m_tiled;
};
