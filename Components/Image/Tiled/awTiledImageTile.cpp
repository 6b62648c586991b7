/*
 * Stores and moves the pixels of single tiles. A tile keeps either one value or a full buffer;
 * setColor and getRect branch on that kind, while the rectangle writes need the buffer. The pixel
 * size comes from a virtual call and the block code works on raw bytes, so the same code serves
 * one-byte and four-byte pixels. A filled tile takes its buffer from the memory manager on
 * creation and hands it back in its destructor.
 */
#include "awTiledImageTile.h"

#include "awImagePixelType.h"
#include "awTiledImageMemoryManager.h"

#include <cassert>
#include <cstring>

namespace awTiledImage {

namespace {

constexpr int kTileRowPixels = kTileSide;

// Copies h rows of rowBytes between blocks of their own strides.
void tileCopyRows(unsigned char* dst, std::ptrdiff_t dstStride, const unsigned char* src, std::ptrdiff_t srcStride,
                  std::size_t rowBytes, int h)
{
    // Only rowBytes of each row are touched, so destination bytes between there and the stride
    // survive. The two blocks must not overlap, as memcpy requires.
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + row * dstStride, src + row * srcStride, rowBytes);
}

} // namespace

Tile::~Tile() = default;

void Tile::map(bool) const {}

void Tile::unmap(bool) const {}

int Tile::numBytesUsed() const { return 16; }

void Tile::setColor(const void* value)
{
    // A filled tile's rows are packed, so its stride is 128 * 4 = 512 bytes for four-byte pixels.
    const int size = sizeofPixel();
    if (m_kind == Solid)
        std::memcpy(m_raw, value, static_cast<std::size_t>(size));
    else
        FillBuffer(m_raw, kTileRowPixels * size, kTileSide, kTileSide, value, size);
}

void Tile::setColor(const void* value, const Rect& dataRect)
{
    assert(m_kind == Filled);
    const int size = sizeofPixel();
    // At four bytes a pixel, a rectangle at (3, 2) starts (2 * 128 + 3) * 4 = 1036 bytes into the
    // buffer.
    auto* start = static_cast<unsigned char*>(m_raw) + (std::ptrdiff_t(dataRect.y) * kTileRowPixels + dataRect.x) * size;
    FillBuffer(start, kTileRowPixels * size, dataRect.w, dataRect.h, value, size);
}

void Tile::getRect(void* dst, int stride, const Rect& dataRect) const
{
    // In a solid tile m_raw points at the value itself, so only the size of dataRect matters, not
    // its position.
    if (m_kind == Solid)
        FillBuffer(dst, stride, dataRect.w, dataRect.h, m_raw, sizeofPixel());
    else
        getRectFilled(dst, stride, dataRect);
}

void Tile::getRectFilled(void* dst, int stride, const Rect& dataRect) const
{
    const int size = sizeofPixel();
    const int tileStride = kTileRowPixels * size;
    // With the full tile and equal strides both blocks are contiguous, so one copy replaces 128
    // row copies.
    if (dataRect == Rect(0, 0, kTileSide, kTileSide) && stride == tileStride) {
        std::memcpy(dst, m_raw, static_cast<std::size_t>(numBytesRawData()));
        return;
    }
    const auto* src = static_cast<const unsigned char*>(m_raw) + (std::ptrdiff_t(dataRect.y) * kTileRowPixels + dataRect.x) * size;
    tileCopyRows(static_cast<unsigned char*>(dst), stride, src, tileStride, std::size_t(dataRect.w) * size, dataRect.h);
}

void Tile::setRect(const void* src, int stride, const Rect& dataRect)
{
    assert(m_kind == Filled);
    const int size = sizeofPixel();
    const int tileStride = kTileRowPixels * size;
    // The same shortcut as in getRectFilled; a caller's block with padded rows takes the row loop
    // below instead.
    if (dataRect == Rect(0, 0, kTileSide, kTileSide) && stride == tileStride) {
        std::memcpy(m_raw, src, static_cast<std::size_t>(numBytesRawData()));
        return;
    }
    auto* dst = static_cast<unsigned char*>(m_raw) + (std::ptrdiff_t(dataRect.y) * kTileRowPixels + dataRect.x) * size;
    tileCopyRows(dst, tileStride, static_cast<const unsigned char*>(src), stride, std::size_t(dataRect.w) * size, dataRect.h);
}

template <class T>
aw::Reference<Tile> TypedTileFilled<T>::sCreate()
{
    void* buffer = GetMemoryManager()->allocate(kTilePixels * sizeof(T));
    // The buffer is obtained before the object, so a failure leaves no tile without pixels behind.
    if (!buffer)
        return nullptr;
    return aw::Reference<Tile>(new TypedTileFilled<T>(buffer));
}

template <class T>
TypedTileFilled<T>::~TypedTileFilled()
{
    // The base class holds the pointer without releasing it, so the buffer goes back here.
    GetMemoryManager()->free(rawData());
}

template class TypedTileSolid<unsigned char>;
template class TypedTileSolid<awImage::Byte4>;
// sCreate and this destructor are defined in this file, so a further pixel type needs its own
// instantiation here to link.
template class TypedTileFilled<unsigned char>;
template class TypedTileFilled<awImage::Byte4>;

void FillBuffer(void* dst, int stride, int w, int h, const void* value, int pixelSize)
{
    // Returning early also keeps a negative width from becoming a huge unsigned row length.
    if (w <= 0 || h <= 0)
        return;
    auto* base = static_cast<unsigned char*>(dst);
    const std::size_t rowBytes = std::size_t(w) * pixelSize;
    // One row is built in place (the first row of the block) and copied into the others.
    if (pixelSize == 1) {
        std::memset(base, *static_cast<const unsigned char*>(value), rowBytes);
    } else {
        for (int i = 0; i < w; ++i)
            std::memcpy(base + std::size_t(i) * pixelSize, value, static_cast<std::size_t>(pixelSize));
    }
    // Starts at row 1 because row 0 is the source of the copies.
    for (int row = 1; row < h; ++row)
        std::memcpy(base + std::ptrdiff_t(row) * stride, base, rowBytes);
}

bool isSolidBuffer(const void* data, int stride, int w, int h, const void* value, int pixelSize)
{
    if (h <= 0 || w <= 0)
        return true;
    const auto* base = static_cast<const unsigned char*>(data);
    if (pixelSize == 4) {
        // Whole words: this runs over every tile after each bulk copy.
        std::uint32_t v;
        // Copying into a word avoids any alignment demand on the caller's data.
        std::memcpy(&v, value, 4);
        for (int row = 0; row < h; ++row) {
            const unsigned char* p = base + std::ptrdiff_t(row) * stride;
            // Differences are gathered over the row and tested once after it, which keeps branches
            // out of the inner loop; a mismatch ends the scan at the end of its row.
            std::uint32_t differs = 0;
            for (int i = 0; i < w; ++i) {
                std::uint32_t pixel;
                std::memcpy(&pixel, p + std::size_t(i) * 4, 4);
                differs |= pixel ^ v;
            }
            if (differs)
                return false;
        }
        return true;
    }
    for (int row = 0; row < h; ++row) {
        const unsigned char* p = base + std::ptrdiff_t(row) * stride;
        for (int i = 0; i < w; ++i)
            if (std::memcmp(p + std::size_t(i) * pixelSize, value, static_cast<std::size_t>(pixelSize)) != 0)
                return false;
    }
    return true;
}

} // namespace awTiledImage
