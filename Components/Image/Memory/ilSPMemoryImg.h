#pragma once
// The system's in-memory image: all pixels in one contiguous buffer of rows, either one
// unsigned byte per pixel (masks, stencils, 8-bit icons) or four interleaved unsigned bytes per
// pixel, one packed 32-bit word with channel 0 (red) in the low byte (colour, premultiplied).
// It is the transfer and scratch image of every subsystem: thumbnails, overlays, icons,
// clipboard and file images, display composites, brush textures and stamp sources.
//
// On top of the memory image it has fast paths for the common transfers of 1- and 4-channel
// unsigned-byte images, in-place byte swaps, flips and quarter turns, a block-averaging
// reduction, the marching-ants writer, and the settings (scale, rotation, pivot, filters, colour
// scale and offset) of scaled reads. Row 0 is the bottom row (lower-left space).
//
// Lifetime: reference-counted like every image (aw::Reference<ilSPMemoryImg>); images handed out
// by Replicate and BoxFilter start with the count 0 and belong to the caller. One thread at a
// time; the live-image count is a plain counter.

#include "ilMemoryImg.h"

#include <cstdint>

namespace ilSPMemoryImgImpl {
struct DestRect;
struct RotateJob;
}
struct Rect8f;
class QuadSolver;

// Filter of scaled, rotated and deformed reads. Any other value reads as point sampling.
enum FilterMethod : std::int32_t {
    eFilterPoint = 0,    // nearest pixel
    eFilterBilinear = 1,
    eFilterBicubic = 2,  // cubic B-spline
};

class ilSPMemoryImg : public ilMemoryImg {
public:
    static const ilClassList classList; // "ilSPMemoryImg", parent "ilMemoryImg"

    // The destination-to-source index map of one axis of a scaled read, with the scale and the
    // filters it was built for. The entries (32-bit, allocated through awMemAllocator) belong to
    // the map; clear() frees them.
    struct ScaleMap {
        std::uint32_t* map = nullptr;
        std::int32_t first = 0;  // first destination index covered
        std::int32_t last = 0;   // last destination index covered
        std::uint32_t srcStart = 0;
        std::uint32_t srcEnd = 0;
        std::int32_t minFilter = eFilterBilinear;
        std::int32_t magFilter = eFilterBilinear;
        float scale = 1.0f;      // the image's scale on this axis

        ScaleMap() = default;
        ~ScaleMap() { clear(); }
        ScaleMap(const ScaleMap&) = delete;
        ScaleMap& operator=(const ScaleMap&) = delete;

        // Frees the entries; map, first, last, srcStart and srcEnd become 0.
        void clear();
        // Replaces the entries by last - first + 1 zeroed ones; false (and a cleared map) when
        // the range is empty or the memory cannot be had.
        bool allocate(int firstIndex, int lastIndex);
        // Rebuilds the map for the source pixels [start, end) of an axis of size pixels: the
        // destination indices round(start * scale) to round(end * scale) get the 24.8 source
        // position index / scale - 0.5, clamped to [low, size - margin]. The margin is 2 (room
        // for the bicubic neighbours) unless the recorded filter of the opposite direction is
        // point sampling (minification filter when magnifying, magnification filter when
        // minifying), then 1. An empty range, a scale that maps nowhere, or no memory leaves
        // the map cleared; srcStart records start.
        void GrowTo_(unsigned start, unsigned end, unsigned low, unsigned size);
    };

    // An empty image (see ilMemoryImg()) with interleaved order.
    ilSPMemoryImg();
    // size.c channels of type in order with an owned buffer, coordinate space 4 and a fill of 0
    // in every channel. Four-channel images get colour model ilABGR (packed words); other channel
    // counts keep the model their count implies, so a one-channel mask stays one channel.
    ilSPMemoryImg(const ilSize& size, ilType type, ilOrder order);
    // The same over caller memory (see ilMemoryImg), which the image never frees.
    ilSPMemoryImg(void* data, const ilSize& size, ilType type, ilOrder order);
    // A copy of source's pixels and attributes (coordinate space, colour model and fill);
    // source becomes the seed, held by a reference (see ilMemoryImg(ilImage*, int)).
    explicit ilSPMemoryImg(ilImage* source);
    ~ilSPMemoryImg() override;

    const ilClassList* getClassId() const override { return &classList; }
    const char* getDefaultDescription() const override; // "SP Memory"

    // Images alive in the process.
    static std::int32_t sGetLiveCount() { return sm_liveCount; }

    // A new image (count 0, the caller's) of the same size, channel count, colour model and
    // fill, of the fill's type, interleaved, holding a copy of this image's pixels. Null when
    // this image failed its check.
    ilSPMemoryImg* Replicate();

    // --- Tile operations: fast paths for unsigned-byte images of 1 or 4 channels without a
    // configuration (or one that asks for exactly the image's own layout); the rest goes to
    // ilMemoryImg with the same arguments.
    [[nodiscard]] ilStatus getSubTile3D(int x, int y, int z, int nx, int ny, int nz, void* buf, int bx, int by, int bz, int bnx,
                          int bny, int bnz, const ilConfig* cfg = nullptr) override;
    // With into set, no configuration and equal channel counts, other reads its tile straight
    // into this image's buffer, converted to this image's type and order.
    [[nodiscard]] ilStatus copyTileCfg(int x, int y, int z, int nx, int ny, int nz, ilImage* other, int ox, int oy, int oz,
                         const ilConfig* cfg, int into) override;
    [[nodiscard]] ilStatus fillTile3D(int x, int y, int z, int nx, int ny, int nz, const void* value, const ilConfig* cfg = nullptr,
                        const ilTile* keep = nullptr) override;
    // Fills the rectangle (cut to the image) with the first byte of value (1 channel) or the
    // 32-bit word at value (4 channels); null value: 0. Nothing for other layouts. Returns 0.
    ilStatus fillTile3D_(int x, int y, int nx, int ny, const void* value);
    // As ilMemoryImg, with every page handed out placed at the origin (the buffer is one page).
    ilStatus lockPageSet(ilLockRequest* requests, int mode, int count) override;

    // --- Pixel operations, in place. Each does nothing on an image that failed its check or has
    // no pixels. ForceAlphaValid, the byte swaps, BoxFilter and MarchingAntsApply need unsigned
    // bytes (four interleaved channels, or one where said); the flips and quarter turns move
    // whole pixels of any interleaved (or one-channel) layout of whole bytes.
    // Repairs four-channel pixels that are not valid premultiplied colour (colour above alpha)
    // with the page storage's ForcePixelsAlphaValid: rounding noise bumps the alpha,
    // unpremultiplied colour is premultiplied, colour without any alpha becomes opaque. 0 when
    // nothing needed repair, else the kind found (1 noise, 2 not premultiplied, 3 no alpha).
    int ForceAlphaValid();
    // Byte exchanges within each four-channel pixel: 0 and 2; 1 and 3; all four reversed.
    void SwapBGRAToRGBA();
    void SwapABGRToARGB();
    void SwapABGRToRGBA();
    // Mirror every plane left to right / bottom to top, in place.
    void HorizontalFlip();
    void VerticalFlip();
    // Quarter turns in the lower-left space (the buffer keeps its byte size); width and height
    // are exchanged. The scratch copy comes from awMemAllocator: std::bad_alloc when it cannot. Left (counter-clockwise): row r, column c goes to row c, column
    // (height - 1 - r). Right (clockwise): row r, column c goes to row (width - 1 - c), column r.
    // Images of more than one plane, or whose pixels are not whole interleaved bytes, are left
    // as they are.
    void SimpleRotateLeft();
    void SimpleRotateRight();
    // Exchanges the width and height without moving pixels (for callers that rearranged the
    // buffer themselves); returns this image.
    ilSPMemoryImg* RotateDimensions();

    // A new image (count 0, the caller's) reduced by averaging k x k blocks: factor at most
    // 0.0625: k = 16; 0.125: 8; 0.25: 4; 0.5: 2. Each output channel is the block's sum shifted
    // right by log2(k * k); source rows and columns that do not fill a whole block are dropped,
    // so a source smaller than one block gives an image without pixels (status ilStatusUndefinedImage). The result
    // has the source's channel count (1 or 4) and type unsigned char. Null for a factor not
    // inside (0.00001, 0.5], for another layout, for a source that failed its check, or when
    // the result's memory cannot be had.
    ilSPMemoryImg* BoxFilter(float factor);

    // Writes the selection outline into a four-channel image: where the mask byte (rows of the
    // image's width, read at the same coordinates) is 0 the pixel becomes 0; elsewhere opaque
    // white (0xFFFFFFFF) when ((phase + row index in the region + x + 1) & 4), else opaque black
    // (0xFF000000). The region is the image's bounds cut to tile when one is given.
    void MarchingAntsApply(const unsigned char* mask, unsigned phase, ilTile* tile);

    // --- Settings of the scaled, rotated and deformed reads.
    // Brings angle (degrees) into (0, 360] by whole turns, or 0; stores the scales (a changed
    // scale clears that axis's map), the angle and the pivot. An angle below 0.001 (or not a
    // finite number) is stored as 0 and sets the no-rotation flag, which is returned.
    bool SetScaleAndRotation(float scaleX, float scaleY, float angle, float pivotX, float pivotY);
    // Each value becomes a byte: 0 below 0, 255 above 1, else value * 255 truncated; packed with
    // red in the low byte into the colour scale and the colour offset. (1, 1, 1, 1, 0, 0, 0, 0)
    // gives 0xFFFFFFFF and 0: no colour transform.
    void SetRGBAScaleAndOffset(float r, float g, float b, float a, float ro, float go, float bo, float ao);
    // Changing a filter clears both maps.
    void setMinFilter(FilterMethod f);
    void setMagFilter(FilterMethod f);
    FilterMethod getMinFilter() const { return m_minFilter; }
    FilterMethod getMagFilter() const { return m_magFilter; }
    void setNoRotation(bool on) { m_noRotation = on; }
    bool getNoRotation() const { return m_noRotation; }
    // Subtracted from scaled source coordinates by the seven-argument getScaleTile.
    void setDestOffset(float x, float y)
    {
        m_dstOffsetX = x;
        m_dstOffsetY = y;
    }
    float getDestOffsetX() const { return m_dstOffsetX; }
    float getDestOffsetY() const { return m_dstOffsetY; }
    float getScaleX() const { return m_hMap.scale; }
    float getScaleY() const { return m_vMap.scale; }
    float getAngle() const { return m_angle; }
    float getPivotX() const { return m_pivotX; }
    float getPivotY() const { return m_pivotY; }
    std::uint32_t getRGBAScale() const { return m_colorScale; }
    std::uint32_t getRGBAOffset() const { return m_colorOffset; }
    const ScaleMap& getHorizontalMap() const { return m_hMap; }
    const ScaleMap& getVerticalMap() const { return m_vMap; }
    ScaleMap& getHorizontalMap() { return m_hMap; }
    ScaleMap& getVerticalMap() { return m_vMap; }

    // --- Scaled reads. The source rectangle (x, y, w, h), in image pixels, clamped to the image,
    // is scaled by the image's scales and written into buf: rows of bufW pixels (one byte per
    // pixel for one channel, one packed word for four), bufH rows; destination columns and
    // rows outside the buffer are not written. The magnification filter serves when either
    // scale is above 1, else the minification filter. A set angle turns the read into a
    // rotated read. Only unsigned-byte images of 1 or 4 (interleaved) channels are read;
    // others answer ilStatusNotSupported and write nothing.
    //
    // Statuses: a null buf gives ilStatusBadInput, an empty rectangle or buffer 0 with nothing
    // written. The status is stored in the image (getStatus()) and, like every status of a
    // memory image, makes tile operations refuse until the next scaled read, which clears it;
    // a status left by a reset (no pixels) is never cleared here and is returned at once.

    // The destination position is the scaled position of the rectangle's origin minus the
    // destination offset (setDestOffset); columns and rows that fall before the buffer are
    // skipped.
    virtual ilStatus getScaleTile(float x, float y, float w, float h, void* buf, int bufW, int bufH);
    // The rectangle's origin goes to (dstX, dstY) (which may be negative: the columns and rows
    // before the buffer are skipped).
    virtual ilStatus getScaleTile(float x, float y, float w, float h, void* buf, int dstX, int dstY, int bufW,
                                  int bufH);
    // The canvas view's read of a turned canvas (4-channel images): the destination box of (x,
    // y, w, h) under the scale, angle and pivot goes to (dstX, dstY) (cut to the buffer), each
    // pixel bilinear from the image, except that the image's outermost row and column on every
    // side, and everything outside the image, show the current layer stack's background
    // colour (SidHostCallbacks::GetBackgroundColor; transparent without one). With extend, box
    // pixels before the rectangle's origin that still fall inside the image are copied
    // unfiltered instead. Statuses as for getScaleTile (ilStatusBadInput for a null buf).
    virtual ilStatus getCanvasRotateScaleTile(float x, float y, float w, float h, void* buf, int dstX, int dstY,
                                              int bufW, int bufH, bool extend);

    // The destination of a scaled read of (x, y, w, h) clamped to the image: its origin in the
    // scaled space (outX, outY) and the columns and rows that fit from (dstX, dstY) into a
    // buffer of bufW by bufH (0 when the start lies at or beyond the buffer's end).
    void calculateDestRect(float x, float y, float w, float h, int dstX, int dstY, int bufW, int bufH, int& outX,
                           int& outY, unsigned& outW, unsigned& outH);
    // The axis-aligned box, in destination pixels, of the source rectangle (x, y, w, h) scaled
    // by the image's scales and turned by its angle about its pivot: a destination image of
    // outW by outH receives the whole rectangle from a scaled read at origin (0, 0); (outX,
    // outY) is the box's corner. Returns outY.
    int getTargetSizeAndOffset(int x, int y, int w, int h, int& outW, int& outH, int& outX, int& outY);
    // The same box for the rotated readers: its size (outX and outY are 0) and the source
    // positions of its corners relative to (x, y): C0 at its lower left, C1 lower right, C2
    // upper left, C3 upper right. The four int arguments are not used.
    void calculateDestRect(float x, float y, float w, float h, int, int, int, int, float& c0x, float& c0y, float& c1x,
                           float& c1y, float& c2x, float& c2y, float& c3x, float& c3y, int& outX, int& outY,
                           unsigned& outW, unsigned& outH);

    // --- Deformed read: fills the bufW by bufH pixels of buf (rows bufW pixels apart, this
    // image's layout) with the image mapped onto quad (destination pixels; unit (0, 0) at P0,
    // u along P0 to P3 across the image's width, v along P0 to P1 up its height), sampled with
    // the minification filter. Each destination pixel (c, r) maps its corner point through the
    // quad's inverse mapping: projective when perspective is set or the quad is a parallelogram,
    // else bilinear; then u = u^biasU and v = v^biasV for non-negative u, v when the bias is
    // not 1. Pixels that map outside the image (or nowhere: a collapsed quad maps no pixel)
    // keep their values, so callers clear or fill the buffer first. Returns 0 (18 for a null
    // buf); the image's status is left as it is. Images of other layouts, and filters other
    // than point, bilinear and bicubic, write nothing.
    virtual ilStatus getDeformTile(const Rect8f& quad, void* buf, int bufW, int bufH, int perspective, double biasU,
                                   double biasV);

    // Writes this image reduced to fit thumb (same channel count, unsigned bytes, interleaved)
    // into thumb's pixels, keeping the aspect ratio: halves step by step (the first halving
    // bilinear, further ones bicubic) while thumb is below half the size in both directions,
    // then scales by the smaller of the two remaining ratios, bilinear. Pixels of thumb outside
    // the scaled area keep their values. Leaves this image with bilinear filters and the last
    // scale. Nothing happens for a null or empty thumb or one of another channel count.
    void CalculateThumbnail(ilSPMemoryImg* thumb);

protected:
    // Keeps a status stored by a read (see getScaleTile) through the memory image's reset, so
    // that the reset still runs in full and the read's status is not taken for the reset's.
    void reset() override;

    // The samplers of the scaled reads: each writes the destination of (x, y, w, h) (see
    // calculateDestRect; negative dstX or dstY skip the columns or rows before the buffer) and
    // returns 0. The map-based ones (1-channel bilinear, both bicubic) need the maps built for
    // the rectangle; a map that does not cover a destination index lends its nearest entry.
    ilStatus scaleTilePoint(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                            int bufH);
    ilStatus scaleTilePoint(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW, int bufH);
    ilStatus scaleTileBilinear(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                               int bufH);
    ilStatus scaleTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW,
                               int bufH);
    ilStatus scaleTileBicubic(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                              int bufH);
    ilStatus scaleTileBicubic(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW,
                              int bufH);

    // The rotated readers: the destination box of (x, y, w, h) (see calculateDestRect) is
    // written at (dstX, dstY), cut to the buffer, each pixel sampled at the far corner of its
    // cell. Positions outside the image take the fill value; neighbours beyond the last
    // column or row are 0 for 4-channel bilinear, the fill value for 1-channel bilinear and
    // the edge pixel for bicubic. Return 0.
    ilStatus rotateTilePoint(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                             int bufH);
    ilStatus rotateTilePoint(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW, int bufH);
    ilStatus rotateTileBilinear(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                                int bufH);
    ilStatus rotateTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW,
                                int bufH);
    ilStatus rotateTileBicubic(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY, int bufW,
                               int bufH);
    ilStatus rotateTileBicubic(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY, int bufW,
                               int bufH);
    // The deformed readers over the whole buffer: point takes the nearest pixel (positions
    // down to -1.5 round to column or row 0); bilinear blends with 8-bit fractions (1 channel
    // only inside the last column and row, 4 channels treating neighbours beyond them as 0);
    // bicubic only at least one pixel inside the left and bottom edges and two inside the
    // right and top ones. Return 0.
    ilStatus deformTilePoint(QuadSolver* solver, unsigned char* buf, int bufW, int bufH);
    ilStatus deformTilePoint(QuadSolver* solver, unsigned* buf, int bufW, int bufH);
    ilStatus deformTileBilinear(QuadSolver* solver, unsigned char* buf, int bufW, int bufH);
    ilStatus deformTileBilinear(QuadSolver* solver, unsigned* buf, int bufW, int bufH);
    ilStatus deformTileBicubic(QuadSolver* solver, unsigned char* buf, int bufW, int bufH);
    ilStatus deformTileBicubic(QuadSolver* solver, unsigned* buf, int bufW, int bufH);

    // The pixels of getCanvasRotateScaleTile. Returns 0.
    ilStatus rotateCanvasRotateTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                            int bufW, int bufH, bool extend);

private:
    void announceCreation();
    // True when the image passed its check and holds unsigned-byte pixels in memory.
    bool pixelsReady();
    // pixelsReady() with four interleaved channels: one packed word per pixel.
    bool hasPackedPixels();
    // Runs rewrite on the four bytes of every pixel of a packed image and announces the change;
    // nothing for other images.
    template <class F>
    void rewritePackedPixels(F rewrite);
    // Moves every pixel of a one-plane image to the index place(row, column, width, height)
    // (in pixels) through a scratch copy, then exchanges width and height.
    template <class Place>
    void quarterTurn(Place place);
    // True when cfg asks for exactly the image's own layout (no list, no offset, unset fields or
    // the image's own values): such a configuration is treated as absent.
    bool cfgIsOwnLayout(const ilConfig* cfg) const;
    // Bytes per pixel of a layout the quarter turns and flips can move whole; 0 for other
    // layouts and for an image that failed its check or has no pixels.
    int movablePixelBytes();
    void exchangeWidthAndHeight();
    // Sets one of the two filter fields; a change clears both maps.
    void setFilter(FilterMethod& field, FilterMethod f);
    // Sets the scale of each axis, clearing the map of an axis whose scale changes.
    void setScales(float scaleX, float scaleY);

    // The where of a sampler's writes: calculateDestRect with the columns and rows before the
    // buffer skipped (outX, outY advance with them, dstX, dstY become 0). False when nothing
    // is to be written.
    bool destRectFor(float x, float y, float w, float h, int dstX, int dstY, int bufW, int bufH,
                     ilSPMemoryImgImpl::DestRect& d);
    // The fixed-point corners and edge steps of a rotated read of (x, y, w, h), with the
    // source the readers sample; the corners relative to (x, y) when relative is set. False
    // when the destination box is empty.
    bool rotateCorners(float x, float y, float w, float h, bool relative, ilSPMemoryImgImpl::RotateJob& job);
    // The rotated reader of one filter (eFilterPoint, eFilterBilinear or eFilterBicubic) into
    // bytes (Px unsigned char) or words (Px unsigned).
    template <class Px>
    void rotateWith(int filter, float x, float y, float w, float h, Px* buf, int dstX, int dstY, int bufW, int bufH);
    // The deformed reader of one filter into bytes or words.
    template <class Px>
    void deformWith(int filter, QuadSolver* solver, Px* buf, int bufW, int bufH);
    // Start of a scaled or rotated read: clears a status stored by an earlier read, then
    // answers the status a reset left (0 when the pixels can be read).
    ilStatus beginRead();
    // Stores a read's status as the image's, to be cleared by the next read; returns it.
    ilStatus storeReadStatus(ilStatus st);
    // True for the layouts the readers handle: unsigned bytes, 1 channel or 4 interleaved, with
    // pixels. Call after beginRead (or a check that tolerates a read's status).
    bool readerLayout() const;
    // The fill value as the readers use it: its first byte (1 channel) or first word (4).
    std::uint32_t readerFill() const;
    // Steps 7 to 14 of a scaled read once the source rectangle is known: rect is what the
    // samplers receive, clamped what the maps, the direct copy and the extreme-magnification
    // fill use. nine selects the nine-argument read's sampler choice.
    ilStatus scaledRead(const float rect[4], const float clamped[4], void* buf, int dstX, int dstY, int bufW, int bufH,
                        bool nine);
    // Runs ApplyScaleAndOffset over the written rows when a colour transform is set.
    void applyColorTransform(const float rect[4], unsigned* buf, int dstX, int dstY, int bufW, int bufH);

    static std::atomic<std::int32_t> sm_liveCount;

    ScaleMap m_hMap;
    ScaleMap m_vMap;
    float m_dstOffsetX = 0.0f, m_dstOffsetY = 0.0f;
    float m_pivotX = 0.0f, m_pivotY = 0.0f;
    float m_angle = 0.0f; // degrees
    FilterMethod m_minFilter = eFilterBilinear;
    FilterMethod m_magFilter = eFilterBilinear;
    std::uint32_t m_colorScale = 0xFFFFFFFFu;
    std::uint32_t m_colorOffset = 0;
    bool m_noRotation = true;
    bool m_readStatus = false; // m_status was stored by a read, not by a reset
};

// A new image (unsigned bytes, interleaved, image's channel count) holding image scaled by sx
// horizontally and sy vertically with bilinear filtering: ceil(width * sx) by ceil(height * sy)
// pixels. It carries one reference, the caller's: release it with ilImage::sRelease (an
// aw::Reference made from it adds a second count). Null for a null image. An image
// whose channel count the scaled reads do not handle (other than 1 and 4) gives a result of
// the right size whose pixels stay 0.
ilSPMemoryImg* ScaleImageBilinear(ilImage* image, float sx, float sy);
