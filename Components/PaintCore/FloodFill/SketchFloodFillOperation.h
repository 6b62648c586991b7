#pragma once
// The smooth flood fill of one click: computes an 8-bit fill mask (coverage 0 to 255) from a
// seed point over a sampled image, then blends a solid colour into a target image through it.
//
// The fill does not stop at the first pixel outside the tolerance: along a scan line it keeps
// going while the colour distance from the seed keeps rising, so the soft, partly covered rim of
// a line drawing gets partial coverage and no light halo is left between the fill and the line.
// A ragged result (many isolated spikes) is replaced by a thresholded mask with smoothed edges
// and a light blur ("Reverting to BasicFill!" on standard output).
//
// Coordinates are those of the sampled image: the target layer's pixels, or canvas coordinates
// for a fill that samples all layers (offset target: the target is then addressed at mask
// position minus the layer offset). Rectangles hold left, top, right, bottom with both ends
// included; "top" is the smaller y.
//
// All pixel access goes through page read caches (CachedSmartImage); a pixel the cache cannot
// give (a page beyond the stored range) stops the fill, and nothing is then blended. The caller
// keeps the sampled and target images alive across DoFlood and BlendSolidColor. Not copyable;
// main thread only.

#include "PaintColor.h"
#include "awReference.h"
#include "ilTile.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class CachedSmartImage;
class ilImage;
class ilSmartImage;

class SketchFloodFillOperation {
public:
    struct Point {
        std::int32_t x = 0, y = 0;
    };
    // Both ends included.
    struct Rect {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool contains(std::int64_t x, std::int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    };

    // Two spikes more than this (rows and columns together) make the mask ragged.
    static constexpr int kMaxSpikes = 40;
    // A spike differs from both neighbours along a scan line by at least this much.
    static constexpr int kSpikeStep = 129;
    static constexpr const char* kRevertMessage = "Reverting to BasicFill!";

    // canvas: the canvas bounds (canvas coordinates); region: the content bounds of what is
    // sampled (its own coordinates); (offsetX, offsetY): the target layer's integer offset.
    // byteMode: the target is a one-channel mask layer (samples are read as one byte).
    // offsetTarget: the fill works in canvas coordinates (the canvas is not moved by the
    // offset, the target is). Makes the empty fill mask, filled with 0 over the working
    // rectangle.
    SketchFloodFillOperation(ilTile canvas, ilTile region, int offsetX, int offsetY, bool byteMode, bool offsetTarget,
                             bool skipSmoothTest);
    virtual ~SketchFloodFillOperation();
    SketchFloodFillOperation(const SketchFloodFillOperation&) = delete;
    SketchFloodFillOperation& operator=(const SketchFloodFillOperation&) = delete;

    // Computes the fill mask from the seed (x, y) (nothing unless the canvas rectangle holds it)
    // over sampled, a paged image of four channels (one in byte mode). tolerance is 0 to 1.
    void DoFlood(int x, int y, float tolerance, ilSmartImage* sampled);
    // Blends colour (premultiplied, 0 to 1) into target through the mask: four channels per
    // pixel, or one (the colour's alpha) for a mask layer's image. Nothing after a stopped fill
    // or for a target that is not a paged image of one or four channels.
    void BlendSolidColor(const PaintColor& colour, ilImage* target);
    // (min x, min y, 0, max x - min x, max y - min y, 1): one short of the fill box's far edges.
    void GetFillBoundingRegion(ilTile& tile) const;

    // The coverage of a pixel at colour distance d (0 to 255) under tolerance (0 to 255):
    // 255 within the tolerance, else 255 scaled down by d in single precision, at least 1.
    static std::uint8_t sCoverage(int d, int tolerance);
    // The distance of pixel p from seed value s as GetDist computes it, before the tolerance
    // (four-channel words, channel 1 in the low byte; or single bytes in byte mode).
    static int sRawDistance(std::uint32_t p, std::uint32_t s, bool byteMode);

    // --- State, for the stack and for tests
    int GetTolerance() const { return m_tolerance; }
    std::uint32_t GetSeedValue() const { return m_seedValue; }
    Point GetSeed() const { return Point{m_seedX, m_seedY}; }
    const PaintColor& GetColor() const { return m_color; }
    const Rect& GetLimitRect() const { return m_limit; }
    const Rect& GetCanvasRect() const { return m_canvas; }
    const Rect& GetWorkingRect() const { return m_working; }
    // min x, min y, max x, max y.
    const Rect& GetFillBox() const { return m_fillBox; }
    // The fill mask (one channel, the sampled image's coordinates); valid while this lives.
    ilSmartImage* GetFillMask() const { return m_maskImage.get(); }
    // The mask value at (x, y) (0 also where the mask has no page).
    std::uint8_t GetMaskValue(int x, int y);
    // The most seeds the stack held at once during the last DoFlood.
    std::size_t GetPeakSeedCount() const { return m_peakSeeds; }
    // True when a pixel could not be had: the fill stopped and blends nothing.
    bool IsStopped() const { return m_stopped; }
    bool WasReverted() const { return m_reverted; }

private:
    void InitFlood(int x, int y, float tolerance);
    // The distance at (x, y) as the fill compares it: 0 within the tolerance in four-channel
    // mode, the raw distance in byte mode. 0 (and the fill stops) when the pixel cannot be had.
    int GetDist(int x, int y) const;
    // The last column of the run grown from (x, y) to the right (left); fills it into the mask.
    int FillToRight(int x, int y);
    int FillToLeft(int x, int y);
    // Pushes at most one seed per run of row next to the filled run of filledRow, from x up to
    // right; returns the first column not walked (beyond right, or one already filled).
    int PushLineSeeds(int x, int right, int row, int filledRow);
    // The fill ran into the empty surroundings of the content: they are filled at once, up to
    // the canvas edges, and the fill box grows to hold them.
    void HandleOverflow();
    // Replaces a ragged mask by the thresholded one with smoothed edges and a light blur.
    void SmoothFillMask();
    bool IsFillSmooth() const;
    // The run steps of FillToRight and FillToLeft (step +1 or -1).
    int fillRun(int x, int y, int step);
    // The mask pixel's address, null (and the fill stops) when it cannot be had.
    unsigned char* maskPixel(int x, int y) const;
    // The mask value; 255 where the mask cannot be had, so that no walk goes there.
    int maskValue(int x, int y) const;
    void setMask(int x, int y, std::uint8_t value) const;
    // The fill mask's working rectangle back to 0.
    void clearWorkingRect();
    void pushSeed(int x, int y);

    std::int32_t m_tolerance = 0;
    std::int32_t m_seedX = 0, m_seedY = 0;
    std::uint32_t m_seedValue = 0;
    PaintColor m_color;
    std::unique_ptr<CachedSmartImage> m_sampleCache; // during DoFlood only
    bool m_byteMode = false;
    bool m_offsetTarget = false;
    bool m_skipSmoothTest = false;
    aw::Reference<ilSmartImage> m_maskImage;
    std::unique_ptr<CachedSmartImage> m_mask;
    std::int32_t m_layerOffsetX = 0, m_layerOffsetY = 0;
    Rect m_limit;
    Rect m_canvas;
    Rect m_working;
    Rect m_fillBox;
    std::deque<Point> m_seeds;
    std::size_t m_peakSeeds = 0;
    // Set by a const read that could not have its pixel: the scans stop at their next test.
    mutable bool m_stopped = false;
    bool m_reverted = false;
};
