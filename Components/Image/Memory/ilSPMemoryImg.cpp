/*
 * Adds fast paths and in-place edits to a memory image, aimed at 8-bit pixels with one channel or
 * four interleaved ones. Tile calls first test whether the request is a single slice in the
 * image's own layout; what does not fit goes to the base class. Edits run the status check before
 * they touch the buffer, because that check may reset the image and replace the buffer, and
 * afterwards mark the pixels as altered so that dependents notice. The scale, rotation, colour and
 * filter setters at the end store state for scaled reads, and drop a scale map once the scale or
 * filter it was built for changes.
 */
#include "ilSPMemoryImg.h"

#include "PageFunctions.h"
#include "SidHostCallbacks.h"
#include "ilTileComposeIter.h"

#include "awMemAllocator.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

const ilClassList ilSPMemoryImg::classList = {"ilSPMemoryImg", &ilMemoryImg::classList};

// Constructions less destructions. Atomic because images may be made and destroyed on several
// threads at once.
std::atomic<std::int32_t> ilSPMemoryImg::sm_liveCount{0};

namespace {

// The host's debug level at which construction and destruction are traced.
constexpr int kSPMemTraceLevel = 8111;

// Writes count copies of the 4-byte word at value from p (p need not be aligned).
void spmemFillWords(std::uint8_t* p, std::int64_t count, std::uint32_t word)
{
    // Storing through a 32-bit pointer needs an aligned address, so the quick fill is kept for
    // that case and the loop below copies byte-wise.
    if (reinterpret_cast<std::uintptr_t>(p) % alignof(std::uint32_t) == 0) {
        std::fill_n(reinterpret_cast<std::uint32_t*>(p), count, word);
        return;
    }
    for (std::int64_t i = 0; i < count; ++i)
        std::memcpy(p + 4 * i, &word, 4);
}

// Maps 0..1 to 0..255, cutting off the fraction: 0.5 gives 127.5 and so 127, and 255 needs a full
// 1.0. Clamping comes before the cast, since converting a float that is out of the integer's range
// is undefined.
std::uint8_t spmemUnitToByte(float v)
{
    if (!(v >= 0.0f)) // below 0, and NaN
        return 0;
    if (v > 1.0f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0f));
}

// Temporary pixel memory of the quarter turns, through the memory manager's hooks.
class SPMemScratchImpl {
public:
    // Throws std::bad_alloc when no memory is had, so code after the construction can use data()
    // without a null test.
    explicit SPMemScratchImpl(std::size_t bytes) : m_bytes(bytes)
    {
        m_data = static_cast<std::uint8_t*>(awMemAllocator::alloc(static_cast<unsigned long>(bytes)));
        if (!m_data)
            throw std::bad_alloc();
    }
    // The memory manager's free takes the block's size, which is why m_bytes is kept.
    ~SPMemScratchImpl() { awMemAllocator::free(m_data, static_cast<unsigned long>(m_bytes)); }
    SPMemScratchImpl(const SPMemScratchImpl&) = delete;
    SPMemScratchImpl& operator=(const SPMemScratchImpl&) = delete;
    std::uint8_t* data() const { return m_data; }

private:
    std::size_t m_bytes;
    std::uint8_t* m_data;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Scale maps

void ilSPMemoryImg::ScaleMap::clear()
{
    // The block's size is worked out again from first and last, so they must still describe the
    // map here and may be zeroed only after the free. With first 2 and last 5 that is 4 words, 16
    // bytes. The scale is left alone.
    if (map)
        awMemAllocator::free(map, static_cast<unsigned long>(std::int64_t(last) - first + 1) * sizeof(std::uint32_t));
    map = nullptr;
    first = last = 0;
    srcStart = srcEnd = 0;
}

// Makes a zero-filled map of one word per index, both ends included. Any old map is gone even when
// this returns false, as it does for an empty range or when memory runs out.
bool ilSPMemoryImg::ScaleMap::allocate(int firstIndex, int lastIndex)
{
    clear();
    if (lastIndex < firstIndex)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(std::int64_t(lastIndex) - firstIndex + 1) * sizeof(std::uint32_t);
    map = static_cast<std::uint32_t*>(awMemAllocator::alloc(static_cast<unsigned long>(bytes)));
    if (!map)
        return false;
    std::memset(map, 0, bytes);
    // Set only once the block exists, because clear() derives the size to free from these two.
    first = firstIndex;
    last = lastIndex;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Construction

ilSPMemoryImg::ilSPMemoryImg()
{
    (void)setOrder(ilInterleaved);
    announceCreation();
}

ilSPMemoryImg::ilSPMemoryImg(const ilSize& size, ilType type, ilOrder order) : ilMemoryImg(size, type, order)
{
    (void)setCoordSpace(ilLowerLeftOrigin);
    // Packed words name their bytes ABGR from the high end. The model only fits four channels:
    // forcing it on a mask would either fail the image or widen the mask to four channels.
    if (size.c == 4)
        (void)setColorModel(ilABGR);
    (void)setFill(ilPixel(type, size.c));
    announceCreation();
}

ilSPMemoryImg::ilSPMemoryImg(void* data, const ilSize& size, ilType type, ilOrder order)
    : ilMemoryImg(data, size, type, order)
{
    (void)setCoordSpace(ilLowerLeftOrigin);
    if (size.c == 4)
        (void)setColorModel(ilABGR);
    (void)setFill(ilPixel(type, size.c));
    announceCreation();
}

// The 0 turns auto-sync off, so the source's pixels are copied once. Unlike the constructors that
// take a size, this one sets no coordinate space, colour model or fill of its own.
ilSPMemoryImg::ilSPMemoryImg(ilImage* source) : ilMemoryImg(source, 0) { announceCreation(); }

ilSPMemoryImg::~ilSPMemoryImg()
{
    // Keeps the result of the atomic decrement, so the trace shows this destruction's own count
    // even if another thread changes the counter before the print.
    const std::int32_t count = --sm_liveCount;
    if (SidCellDebugLevel() == kSPMemTraceLevel)
        std::printf("Destroying ilSPMemoryImg, Count = %d\n", count);
}

// Each constructor must call this once, since the destructor lowers the count unconditionally.
void ilSPMemoryImg::announceCreation()
{
    const std::int32_t count = ++sm_liveCount;
    if (SidCellDebugLevel() == kSPMemTraceLevel)
        std::printf("Creating ilSPMemoryImg, Count = %d\n", count);
}

const char* ilSPMemoryImg::getDefaultDescription() const { return "SP Memory"; }

// Gives a new image with pixels of its own, or null when this image fails its check. The copy is
// interleaved whatever this image's order is, and its type is taken from the fill pixel.
ilSPMemoryImg* ilSPMemoryImg::Replicate()
{
    if (resetCheck() != ilStatusOK)
        return nullptr;
    const ilPixel fill = m_fill;
    auto* copy = new ilSPMemoryImg(m_size, fill.getType(), ilInterleaved);
    // The copy must share the colour model, or the copy below would be refused as a colour
    // conversion (an image made from another one keeps that image's model).
    (void)copy->setColorModel(m_colorModel);
    (void)copy->setFill(fill);
    const ilTile b = getBounds();
    (void)copy->copyTile3D(b.x, b.y, b.z, b.nx, b.ny, b.nz, this, b.x, b.y, b.z, nullptr, 1);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool ilSPMemoryImg::pixelsReady()
{
    // resetCheck() has to stay first: it may run the reset that sets the buffer and attributes
    // tested after it.
    return resetCheck() == ilStatusOK && m_data && m_size.x > 0 && m_size.y > 0 && m_size.z > 0 && m_size.c > 0 &&
           m_dataType == ilUChar;
}

bool ilSPMemoryImg::hasPackedPixels() { return pixelsReady() && m_size.c == 4 && m_order == ilInterleaved; }

// True when a transfer with cfg needs no conversion. Each field must either be left unset or equal
// the image's own value. A channel list or a channel offset is refused outright, even one that
// would change nothing.
bool ilSPMemoryImg::cfgIsOwnLayout(const ilConfig* cfg) const
{
    if (!cfg)
        return true;
    return !cfg->chanList && cfg->choff == 0 && (cfg->type == ilNoType || cfg->type == m_dataType) &&
           (cfg->order == ilNoOrder || cfg->order == m_order) && (cfg->channels == 0 || cfg->channels == m_size.c) &&
           (cfg->coordSpace == ilOwnSpace || cfg->coordSpace == m_coordSpace) &&
           (cfg->colorModel == ilNoModel || cfg->colorModel == m_colorModel);
}

// Size of one pixel when it can be moved as a block of bytes, otherwise 0, which callers take as a
// signal to do nothing. Four interleaved ilUChar channels give 4. ilBit is refused because its
// pixels do not fill whole bytes, and several channels must be interleaved to lie side by side.
// With one channel the order makes no difference.
int ilSPMemoryImg::movablePixelBytes()
{
    if (resetCheck() != ilStatusOK || !m_data || m_size.x <= 0 || m_size.y <= 0 || m_size.z <= 0)
        return 0;
    if (!ilIsValidType(m_dataType) || m_dataType == ilBit)
        return 0;
    if (m_size.c != 1 && m_order != ilInterleaved)
        return 0;
    return ilDataSize(m_dataType, m_size.c);
}

// Changes the shape and moves no pixel: 6 x 4 becomes 4 x 6. A caller that wants a real turn has
// to rearrange the bytes itself, as quarterTurn does.
void ilSPMemoryImg::exchangeWidthAndHeight()
{
    std::swap(m_size.x, m_size.y);
    // Through the attribute machinery, so the page size follows, the page is dropped and the
    // dependents hear of it; the byte count stays the same, so the buffer is kept.
    (void)setAltered(ilAttrXsize | ilAttrYsize);
}

// ---------------------------------------------------------------------------------------------
// Tile operations

ilStatus ilSPMemoryImg::getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz,
                                     int bnx, int bny, int bnz, const ilConfig* cfg)
{
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    // The direct path handles one slice in the image's own layout; depth and conversions are left
    // to the base class.
    if (!cfgIsOwnLayout(cfg) || z != 0 || nz != 1 || bz != 0 || bnz != 1)
        return ilMemoryImg::getSubTile3D(x, y, z, nx, ny, nz, buf, bx, by, bz, bnx, bny, bnz, cfg);
    if (const ilStatus st = resetCheck())
        return st;
    if (!buf)
        return ilStatusBadInput;
    // Cut the tile to the buffer's box (64-bit ends: nothing wraps near the coordinate limits).
    const std::int64_t x0 = std::max<std::int64_t>(x, bx), y0 = std::max<std::int64_t>(y, by);
    // A tile at x 10 with nx 20 and a buffer box at bx 15 with bnx 10 leave columns 15 up to, not
    // including, 25.
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(x) + nx, std::int64_t(bx) + bnx);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(y) + ny, std::int64_t(by) + bny);
    if (x1 <= x0 || y1 <= y0)
        return ilStatusOK;
    const int nc = m_size.c;
    const bool packed = m_dataType == ilUChar && (nc == 1 || (nc == 4 && m_order == ilInterleaved));
    // Rows are copied without further bounds tests, so the whole cut must lie inside the image. A
    // cut that reaches outside goes to the base class below.
    if (packed && m_data && x0 >= 0 && y0 >= 0 && x1 <= m_size.x && y1 <= m_size.y) {
        const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * nc;
        auto* dst = static_cast<std::uint8_t*>(buf);
        const auto* src = static_cast<const std::uint8_t*>(m_data);
        // The two sides have different row lengths: bnx pixels in the buffer, m_size.x in the
        // image. With by 0, bx 15 and bnx 10, the pixel at row 2, column 15 lands at buffer pixel
        // 20.
        for (std::int64_t row = y0; row < y1; ++row)
            std::memcpy(dst + ((row - by) * bnx + (x0 - bx)) * nc, src + (row * m_size.x + x0) * nc, rowBytes);
        return ilStatusOK;
    }
    // Passes on the cut tile. The null configuration is equivalent here, since cfg was found to
    // ask for the image's own layout.
    return ilMemoryImg::getSubTile3D(static_cast<int>(x0), static_cast<int>(y0), 0, static_cast<int>(x1 - x0),
                                     static_cast<int>(y1 - y0), 1, buf, bx, by, bz, bnx, bny, bnz, nullptr);
}

ilStatus ilSPMemoryImg::copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy,
                                    int oz, const ilConfig* cfg, int into)
{
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    if (cfg && cfg->chanList)
        return ilMemoryImg::copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);
    // A copy within this image goes through the memory image's scratch buffer (see there).
    if (into && cfgIsOwnLayout(cfg) && z == 0 && nz == 1 && oz == 0 && other && other != this) {
        // Needed before m_data and m_size are used below, as a reset may change both.
        if (const ilStatus st = resetCheck())
            return st;
        if (other->getNumChans() == m_size.c) {
            // Other writes into this buffer, so it must write this image's layout, whatever its
            // own type and order: otherwise a wider type would run past the buffer's end.
            const ilConfig own(m_dataType, m_order, m_size.c, nullptr, 0, m_coordSpace);
            // This image's whole slice is described as a box in other's coordinates, shifted so
            // that other's column ox falls on column x here. With x 5 and ox 20 the box starts at
            // 15, and other's column 20 is written to column 5. The box has this image's full row
            // length, so rows land at the right pitch without a scratch buffer.
            const ilStatus st = other->getSubTile3D(ox, oy, 0, nx, ny, 1, m_data, ox - x, oy - y, 0, m_size.x,
                                                    m_size.y, 1, &own);
            if (st == ilStatusOK)
                (void)setAltered(ilAltDataOnly);
            return st;
        }
    }
    return ilMemoryImg::copyTileCfg(x, y, z, nx, ny, nz, other, ox, oy, oz, cfg, into);
}

ilStatus ilSPMemoryImg::fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value,
                                   const ilConfig* cfg, const ilTile* keep)
{
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return ilStatusOK;
    if (cfgIsOwnLayout(cfg) && z == 0 && nz == 1) {
        if (const ilStatus st = resetCheck())
            return st;
        const int nc = m_size.c;
        if (m_data && m_dataType == ilUChar && (nc == 1 || (nc == 4 && m_order == ilInterleaved))) {
            // Cuts the tile to the image; a tile wholly outside counts as success and does not
            // mark the image as altered.
            const ilTile cut(ilTile(x, y, 0, nx, ny, 1), ilTile(0, 0, 0, m_size.x, m_size.y, 1));
            if (cut.empty())
                return ilStatusOK;
            if (!keep || keep->empty()) {
                (void)fillTile3D_(cut.x, cut.y, cut.nx, cut.ny, value);
            } else {
                // Walks the pieces of the cut that lie outside keep, so pixels under keep stay as
                // they are. For a 10 x 10 cut whose left 4 columns are kept, a 6 x 10 area is
                // filled.
                ilTileComposeIter parts(cut, *keep, ilAoutB);
                while (parts.more()) {
                    const ilTile& t = parts.getTile();
                    (void)fillTile3D_(t.x, t.y, t.nx, t.ny, value);
                }
            }
            (void)setAltered(ilAltDataOnly);
            return ilStatusOK;
        }
    }
    return ilMemoryImg::fillTile3D(x, y, z, nx, ny, nz, value, cfg, keep);
}

// Fills one slice from value, read as 1 byte for one channel or 4 bytes for four; null writes 0.
// It cuts the tile to the image itself and returns ilStatusOK without writing when the pixels have
// another layout. It does not mark the image as altered, so the caller must, which lets fillTile3D
// do so once for several pieces.
ilStatus ilSPMemoryImg::fillTile3D_(int x, int y, int nx, int ny, const void* value)
{
    if (nx <= 0 || ny <= 0 || !pixelsReady())
        return ilStatusOK;
    const int nc = m_size.c;
    if (nc != 1 && !(nc == 4 && m_order == ilInterleaved))
        return ilStatusOK;
    const ilTile cut(ilTile(x, y, 0, nx, ny, 1), ilTile(0, 0, 0, m_size.x, m_size.y, 1));
    if (cut.empty())
        return ilStatusOK;
    auto* base = static_cast<std::uint8_t*>(m_data);
    if (nc == 1) {
        const std::uint8_t v = value ? *static_cast<const std::uint8_t*>(value) : 0;
        for (int row = cut.y; row < cut.y + cut.ny; ++row)
            std::memset(base + std::ptrdiff_t(row) * m_size.x + cut.x, v, static_cast<std::size_t>(cut.nx));
        return ilStatusOK;
    }
    // Loaded by memcpy because value need not be aligned, and so that the four bytes keep their
    // memory order on any platform.
    std::uint32_t word = 0;
    if (value)
        std::memcpy(&word, value, 4);
    for (int row = cut.y; row < cut.y + cut.ny; ++row)
        spmemFillWords(base + (std::ptrdiff_t(row) * m_size.x + cut.x) * 4, cut.nx, word);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::lockPageSet(ilLockRequest* requests, int mode, int count)
{
    if (const ilStatus st = ilMemoryImg::lockPageSet(requests, mode, count))
        return st;
    // The one page covers the whole image, so its origin is set to the image's first pixel and
    // channel whatever position was asked for. Requests that failed or have no page are left
    // alone.
    for (int i = 0; i < count; ++i) {
        ilPage* page = requests[i].page;
        if (requests[i].status == ilStatusOK && page)
            page->x = page->y = page->z = page->c = 0;
    }
    return ilStatusOK;
}

// ---------------------------------------------------------------------------------------------
// Pixel operations

int ilSPMemoryImg::ForceAlphaValid()
{
    // One analysis decides the repair for the whole image, so the pixels go to the page
    // storage's repair in one call: beyond INT_MAX pixels (no image of the system comes near)
    // nothing is done.
    if (!hasPackedPixels())
        return 0;
    const std::int64_t count = std::int64_t(m_size.x) * m_size.y;
    if (count > INT_MAX)
        return 0;
    const int n = static_cast<int>(count);
    int kind;
    if (reinterpret_cast<std::uintptr_t>(m_data) % alignof(unsigned) == 0) {
        kind = ForcePixelsAlphaValid(static_cast<unsigned*>(m_data), n);
    } else {
        // Caller memory need not be word-aligned; the repair works on words.
        SPMemScratchImpl words(static_cast<std::size_t>(count) * 4);
        std::memcpy(words.data(), m_data, static_cast<std::size_t>(count) * 4);
        kind = ForcePixelsAlphaValid(reinterpret_cast<unsigned*>(words.data()), n);
        // A kind of 0 means no repair was made, so the copy back and the alteration mark are both
        // skipped.
        if (kind != 0)
            std::memcpy(m_data, words.data(), static_cast<std::size_t>(count) * 4);
    }
    if (kind != 0)
        (void)setAltered(ilAltDataOnly);
    return kind;
}

// Calls rewrite with a pointer to each pixel's four bytes, through all slices, then marks the
// image as altered once. rewrite must stay within p[0] to p[3]. Images that are not four
// interleaved ilUChar channels are left unchanged.
template <class F>
void ilSPMemoryImg::rewritePackedPixels(F rewrite)
{
    if (!hasPackedPixels())
        return;
    auto* p = static_cast<std::uint8_t*>(m_data);
    const std::int64_t count = std::int64_t(m_size.x) * m_size.y * m_size.z;
    for (std::int64_t i = 0; i < count; ++i, p += 4)
        rewrite(p);
    (void)setAltered(ilAltDataOnly);
}

// Works on byte positions in memory: 10 20 30 40 becomes 30 20 10 40. A second call restores the
// pixels, as with the two swaps below.
void ilSPMemoryImg::SwapBGRAToRGBA()
{
    rewritePackedPixels([](std::uint8_t* p) { std::swap(p[0], p[2]); });
}

// Bytes 10 20 30 40 become 10 40 30 20.
void ilSPMemoryImg::SwapABGRToARGB()
{
    rewritePackedPixels([](std::uint8_t* p) { std::swap(p[1], p[3]); });
}

// Reverses the four bytes: 10 20 30 40 becomes 40 30 20 10.
void ilSPMemoryImg::SwapABGRToRGBA()
{
    rewritePackedPixels([](std::uint8_t* p) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    });
}

void ilSPMemoryImg::HorizontalFlip()
{
    const int pb = movablePixelBytes();
    if (pb == 0)
        return;
    auto* base = static_cast<std::uint8_t*>(m_data);
    // Slices follow one another without gaps, so the rows of all slices can be treated as one run.
    const std::int64_t rows = std::int64_t(m_size.y) * m_size.z;
    const std::int64_t rowBytes = std::int64_t(m_size.x) * pb;
    for (std::int64_t r = 0; r < rows; ++r) {
        std::uint8_t* row = base + r * rowBytes;
        // Swaps inwards from both ends. With 5 columns, 0 and 4 then 1 and 3 change places, and
        // column 2 stays.
        for (std::int64_t a = 0, b = m_size.x - 1; a < b; ++a, --b)
            std::swap_ranges(row + a * pb, row + (a + 1) * pb, row + b * pb);
    }
    (void)setAltered(ilAltDataOnly);
}

void ilSPMemoryImg::VerticalFlip()
{
    const int pb = movablePixelBytes();
    if (pb == 0)
        return;
    auto* base = static_cast<std::uint8_t*>(m_data);
    const std::int64_t rowBytes = std::int64_t(m_size.x) * pb;
    const std::int64_t planeBytes = rowBytes * m_size.y;
    // Each slice is flipped by itself, so the slices keep their order. With an odd height the
    // middle row stays.
    for (int z = 0; z < m_size.z; ++z) {
        std::uint8_t* plane = base + z * planeBytes;
        // Rows are exchanged in place, which needs no temporary row.
        for (std::int64_t k = 0; k < m_size.y / 2; ++k)
            std::swap_ranges(plane + k * rowBytes, plane + (k + 1) * rowBytes, plane + (m_size.y - 1 - k) * rowBytes);
    }
    (void)setAltered(ilAltDataOnly);
}

// Moves each pixel to the index that place(r, c, w, h) returns, with w and h the size before the
// turn. place must map the pixels one to one onto 0 to w * h - 1, or writes would leave the buffer
// or pixels would be lost. Images with more than one slice are left unchanged.
template <class Place>
void ilSPMemoryImg::quarterTurn(Place place)
{
    const int pb = movablePixelBytes();
    if (pb == 0 || m_size.z != 1)
        return;
    const std::int64_t w = m_size.x, h = m_size.y;
    const std::size_t bytes = static_cast<std::size_t>(w * h * pb);
    // A full copy is needed because a target position may hold a pixel not yet moved. If memory
    // runs out this throws before anything has changed.
    SPMemScratchImpl copy(bytes);
    auto* base = static_cast<std::uint8_t*>(m_data);
    std::memcpy(copy.data(), base, bytes);
    for (std::int64_t r = 0; r < h; ++r)
        for (std::int64_t c = 0; c < w; ++c)
            std::memcpy(base + place(r, c, w, h) * pb, copy.data() + (r * w + c) * pb, static_cast<std::size_t>(pb));
    exchangeWidthAndHeight();
}

// A counter-clockwise turn, as row 0 is the bottom row. In a 3 x 2 image the bottom right pixel
// (row 0, column 2) goes to index 2 * 2 + 1 = 5, the top right of the 2 x 3 result.
void ilSPMemoryImg::SimpleRotateLeft()
{
    // Row r, column c goes to row c, column (h - 1 - r) of an image h pixels wide.
    quarterTurn([](std::int64_t r, std::int64_t c, std::int64_t, std::int64_t h) { return c * h + (h - 1 - r); });
}

// The clockwise counterpart: in a 3 x 2 image the bottom right pixel (row 0, column 2) goes to
// index 0, the bottom left.
void ilSPMemoryImg::SimpleRotateRight()
{
    // Row r, column c goes to row (w - 1 - c), column r of an image h pixels wide.
    quarterTurn([](std::int64_t r, std::int64_t c, std::int64_t w, std::int64_t h) { return (w - 1 - c) * h + r; });
}

// Reads the same bytes with a new row length, which is not a turn: rows 0 1 2 and 3 4 5 become 0
// 1, 2 3 and 4 5. The result is this image, not a new one.
ilSPMemoryImg* ilSPMemoryImg::RotateDimensions()
{
    exchangeWidthAndHeight();
    return this;
}

ilSPMemoryImg* ilSPMemoryImg::BoxFilter(float factor)
{
    // Written as a negated test so that NaN is refused too.
    if (!(factor > 0.00001f && factor < 1.0f))
        return nullptr;
    int k;
    // Picks the block edge k by rounding the factor up to 1/16, 1/8, 1/4 or 1/2: 0.1 uses 8 and
    // 0.3 uses 2. Factors above 0.5 give null, and small ones never reduce by more than 16.
    if (factor <= 0.0625f)
        k = 16;
    else if (factor <= 0.125f)
        k = 8;
    else if (factor <= 0.25f)
        k = 4;
    else if (factor <= 0.5f)
        k = 2;
    else
        return nullptr;
    if (!pixelsReady())
        return nullptr;
    const int nc = m_size.c;
    if (nc != 1 && !(nc == 4 && m_order == ilInterleaved))
        return nullptr;
    // Whole blocks only: 100 columns with k 16 give 6, and the last 4 columns are not read. The
    // same holds for rows.
    const int outW = m_size.x / k, outH = m_size.y / k;
    // The shift divides by the k * k pixels of a block: k 8 has 64 pixels, so 6 bits. The fraction
    // is dropped, so 1 + 2 + 2 + 2 = 7 gives 1 for k 2.
    const int shift = k == 2 ? 2 : k == 4 ? 4 : k == 8 ? 6 : 8;

    auto* out = new ilSPMemoryImg(ilSize(outW, outH, 1, nc), ilUChar, ilInterleaved);
    // A source smaller than one block still gets its (empty) reduction, which reports status ilStatusUndefinedImage
    // like any image without pixels: callers may rely on a result for every factor in range.
    if (outW == 0 || outH == 0)
        return out;
    // getDataPtr() runs the check that allocates the new image's buffer, so null here means that
    // it failed.
    auto* dst = static_cast<std::uint8_t*>(out->getDataPtr());
    if (!dst) {
        delete out;
        return nullptr;
    }
    const auto* src = static_cast<const std::uint8_t*>(m_data);
    const std::int64_t srcRow = std::int64_t(m_size.x) * nc;
    for (int j = 0; j < outH; ++j) {
        for (int i = 0; i < outW; ++i) {
            std::uint32_t sum[4] = {0, 0, 0, 0}; // at most 256 * 255: no overflow
            for (int r = 0; r < k; ++r) {
                const std::uint8_t* p = src + (std::int64_t(j) * k + r) * srcRow + std::int64_t(i) * k * nc;
                for (int c = 0; c < k; ++c, p += nc)
                    for (int ch = 0; ch < nc; ++ch)
                        sum[ch] += p[ch];
            }
            std::uint8_t* q = dst + (std::int64_t(j) * outW + i) * nc;
            for (int ch = 0; ch < nc; ++ch)
                q[ch] = static_cast<std::uint8_t>(sum[ch] >> shift);
        }
    }
    (void)out->setAltered(ilAltDataOnly);
    return out;
}

// Overwrites the region with a striped selection pattern. mask holds one byte per pixel in rows of
// the image's full width, even when tile narrows the region. Where mask is 0 the pixel becomes 0,
// so its old value is lost.
void ilSPMemoryImg::MarchingAntsApply(const unsigned char* mask, unsigned phase, ilTile* tile)
{
    if (!mask || !hasPackedPixels())
        return;
    ilTile region(0, 0, 0, m_size.x, m_size.y, 1);
    if (tile)
        region = ilTile(region, ilTile(tile->x, tile->y, 0, tile->nx, tile->ny, 1));
    if (region.nx <= 0 || region.ny <= 0)
        return;
    auto* base = static_cast<std::uint8_t*>(m_data);
    // phase belongs to the region's first row after cutting, not to row 0. To continue a pattern
    // in a region starting at row 3, pass phase + 3.
    unsigned rowPhase = phase;
    for (int row = region.y; row < region.y + region.ny; ++row, ++rowPhase) {
        const std::int64_t rowStart = std::int64_t(row) * m_size.x;
        for (int x = region.x; x < region.x + region.nx; ++x) {
            std::uint32_t word = 0;
            // Bit 2 of the sum switches every 4 pixels. With phase 0, the first row is black for x
            // 0 to 2, white for 3 to 6, then black for 7 to 10. Each further row shifts the
            // stripes by one pixel, which makes them diagonal. Unsigned wrap-around does not break
            // the pattern, as 2^32 is a multiple of 8.
            if (mask[rowStart + x] != 0)
                word = ((rowPhase + static_cast<unsigned>(x) + 1u) & 4u) ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(base + (rowStart + x) * 4, &word, 4);
        }
    }
    (void)setAltered(ilAltDataOnly);
}

// ---------------------------------------------------------------------------------------------
// Settings of the scaled reads

bool ilSPMemoryImg::SetScaleAndRotation(float scaleX, float scaleY, float angle, float pivotX, float pivotY)
{
    if (!std::isfinite(angle)) {
        angle = 0.0f; // whole turns cannot bring an infinite or undefined angle into range
    } else if (angle > 360.0f) {
        // Whole turns down into (0, 360]: 720 becomes 360 as repeated subtraction would give.
        angle = std::fmod(angle, 360.0f);
        if (angle == 0.0f)
            angle = 360.0f;
    } else if (angle < 0.0f) {
        // fmod keeps the sign, hence the added turn: -450 gives -90 and then 270.
        angle = std::fmod(angle, 360.0f);
        if (angle < 0.0f)
            angle += 360.0f;
    }
    // An unchanged scale keeps its map, so repeated calls with the same values do not discard it.
    // The two axes are tested separately.
    if (!(scaleX == m_hMap.scale)) { // NaN counts as a change
        m_hMap.clear();
        m_hMap.scale = scaleX;
    }
    if (!(scaleY == m_vMap.scale)) {
        m_vMap.clear();
        m_vMap.scale = scaleY;
    }
    // Angles this close to 0 count as no rotation. 360 does not: it is stored as it is, with
    // m_noRotation false.
    if (angle < 0.001f) {
        m_angle = 0.0f;
        m_noRotation = true;
    } else {
        m_angle = angle;
        m_noRotation = false;
    }
    m_pivotX = pivotX;
    m_pivotY = pivotY;
    return m_noRotation;
}

void ilSPMemoryImg::SetRGBAScaleAndOffset(float r, float g, float b, float a, float ro, float go, float bo, float ao)
{
    // The first argument lands in the lowest byte, so red is lowest and alpha highest. Scales 1,
    // 0.5, 0, 1 pack to 0xFF007FFF. Values outside 0..1 are clamped, so a negative offset becomes
    // 0.
    const auto pack = [](float c0, float c1, float c2, float c3) {
        return std::uint32_t(spmemUnitToByte(c0)) | (std::uint32_t(spmemUnitToByte(c1)) << 8) |
               (std::uint32_t(spmemUnitToByte(c2)) << 16) | (std::uint32_t(spmemUnitToByte(c3)) << 24);
    };
    m_colorScale = pack(r, g, b, a);
    m_colorOffset = pack(ro, go, bo, ao);
}

// Shared by both setters, with field naming the member to change. Setting the same filter again
// keeps the maps; a real change drops both, whichever filter it was.
void ilSPMemoryImg::setFilter(FilterMethod& field, FilterMethod f)
{
    if (f == field)
        return;
    field = f;
    // The maps were built for the old filters.
    m_hMap.clear();
    m_vMap.clear();
}

void ilSPMemoryImg::setMinFilter(FilterMethod f) { setFilter(m_minFilter, f); }

void ilSPMemoryImg::setMagFilter(FilterMethod f) { setFilter(m_magFilter, f); }
