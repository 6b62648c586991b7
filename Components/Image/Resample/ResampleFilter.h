#pragma once
// Resample filters: one destination pixel from the source tiled image at a real-valued source
// position, for the triangle resampler (PolygonShader). Source pixel (i, j) covers the square
// (i, j) to (i + 1, j + 1), centre (i + 0.5, j + 0.5). A pass reads through a pixel reader,
// limited to source bounds whose outside the wrap mode handles. resample1 works on 8-bit
// one-channel pixels, resample4 on 32-bit words of four 8-bit channels; results are clamped to
// 0 .. 255 per channel.
//
// Reference-counted engine objects (Resource). A filter is configured (setWrapMode,
// setFilterSize) and started by one thread; while started, resample1 and resample4 change nothing
// in the object and may run on several threads at once. start refuses a started filter, so one
// filter serves one pass at a time.

#include "Resource.h"
#include "awReference.h"

#include <cstdint>

namespace awTiledImage {
class PixelReader;
}

enum EResampleFilterType : std::int32_t {
    eNearest = 0,
    eBilinear = 1,
    eBicubic = 2,  // cubic convolution, parameter -0.75
    eLanczos = 3,  // the same cubic stretched over a chosen number of taps (LanczosFilter)
    eSolid = 4,    // a constant colour, the source unread
};

class ResampleFilter : public Resource {
public:
    enum EWrapMode : std::int32_t {
        eClampToEdge = 0,  // texels outside the bounds count as 0
        eRepeatEdge = 1,   // the nearest edge texel
        eRepeatPattern = 2, // the source repeats in both directions
    };

    ~ResampleFilter() override;

    EResampleFilterType type() const { return m_type; }
    EWrapMode wrapMode() const { return m_wrapMode; }
    // Stores the mode; 0, 1 and 2 select their texel check, another value keeps the check.
    void setWrapMode(EWrapMode mode);
    // Taps per axis. Only LanczosFilter (and the solid filter, which stores them) takes sizes;
    // the others answer false and keep theirs.
    virtual bool setFilterSize(int sx, int sy);
    int filterSizeX() const { return m_sizeX; }
    int filterSizeY() const { return m_sizeY; }

    // Starts a pass over reader (not owned; its pixel size must be the one the pass resamples)
    // with source bounds x0 .. x1 - 1, y0 .. y1 - 1. False, and nothing changed, when already
    // started or when the bounds are empty.
    virtual bool start(awTiledImage::PixelReader* reader, int x0, int y0, int x1, int y1);
    // False when not started. The reader and bounds stay until the next start.
    virtual bool stop();
    bool started() const { return m_started; }

    // One pixel at source position (u, v) (the destination pixel's centre mapped into the source).
    // Positions beyond 1e9 (and not-a-number) give 0.
    virtual void resample1(unsigned char* out, double u, double v) const = 0;
    virtual void resample4(unsigned int* out, double u, double v) const = 0;
    // count pixels of one destination row: pixel i is resampled at (u, v) after i steps of
    // u += du, v += dv, which is what a caller stepping along the row itself would pass. Filters
    // with a cheap pixel override these to spare the call per pixel; the pixels stay the same.
    virtual void resampleRow1(unsigned char* out, int count, double u, double v, double du, double dv) const;
    virtual void resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const;

    // The texel checks: true when (x, y) may be read, possibly after moving it into the bounds.
    // Clamp-to-edge answers false outside and sets both to -1.
    bool checkTexelXYClampToEdge(int& x, int& y) const;
    bool checkTexelXYRepeatEdge(int& x, int& y) const;
    bool checkTexelXYRepeatPattern(int& x, int& y) const;

protected:
    ResampleFilter(EResampleFilterType type, int sizeX, int sizeY);

    // The texel at (x, y) after the wrap mode's check, 0 when the check fails.
    unsigned int texel4(int x, int y) const;
    unsigned char texel1(int x, int y) const;
    // texel4 or texel1 by the pixel word T.
    template <class T>
    T texel(int x, int y) const;
    // The nearest texel of each pixel of a row (NearestFilter's resampleRow), the wrap mode's
    // check and the reader inlined.
    template <class T>
    void nearestRow(T* out, int count, double u, double v, double du, double dv) const;
    // Whether the texels from (x0, y0) to (x1, y1) (inclusive) all lie inside the bounds, which
    // the pass's reader covers: a filter may then read them itself, without the wrap mode.
    bool tapsInside(int x0, int y0, int x1, int y1) const { return x0 >= m_x0 && y0 >= m_y0 && x1 < m_x1 && y1 < m_y1; }
    const awTiledImage::PixelReader* pixelReader() const { return m_reader; }

    std::int32_t m_sizeX, m_sizeY;

private:
    bool checkTexel(int& x, int& y) const { return (this->*m_check)(x, y); }

    EResampleFilterType m_type;
    const awTiledImage::PixelReader* m_reader = nullptr;
    std::int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    std::int32_t m_width = 0, m_height = 0;
    EWrapMode m_wrapMode = eClampToEdge;
    bool (ResampleFilter::*m_check)(int&, int&) const = &ResampleFilter::checkTexelXYClampToEdge;
    bool m_started = false;
};

// A new filter of the type with the wrap mode, not started; null for a type outside 0 .. 4.
aw::Reference<ResampleFilter> createResampleFilter(EResampleFilterType type, ResampleFilter::EWrapMode mode);

// The nearest texel.
class NearestFilter final : public ResampleFilter {
public:
    NearestFilter() : ResampleFilter(eNearest, 1, 1) {}
    bool setFilterSize(int, int) override { return false; }
    void resample1(unsigned char* out, double u, double v) const override;
    void resample4(unsigned int* out, double u, double v) const override;
    void resampleRow1(unsigned char* out, int count, double u, double v, double du, double dv) const override;
    void resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const override;

private:
    template <class T>
    void resample(T* out, double u, double v) const;
};

// 2 by 2 texels with 8-bit fixed-point weights.
class BilinearFilter final : public ResampleFilter {
public:
    BilinearFilter() : ResampleFilter(eBilinear, 2, 2) {}
    bool setFilterSize(int, int) override { return false; }
    void resample1(unsigned char* out, double u, double v) const override;
    void resample4(unsigned int* out, double u, double v) const override;
    void resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const override;

private:
    template <class T>
    void resample(T* out, double u, double v) const;
};

// 4 by 4 texels with cubic-convolution weights, in double precision.
class BicubicFilter final : public ResampleFilter {
public:
    BicubicFilter() : ResampleFilter(eBicubic, 4, 4) {}
    bool setFilterSize(int, int) override { return false; }
    void resample1(unsigned char* out, double u, double v) const override;
    void resample4(unsigned int* out, double u, double v) const override;
    void resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const override;
    // The cubic convolution kernel with parameter -0.75, of |t|.
    static double kernel(double t);
    // The weighted sum of 4 by 4 texels (row by row), truncated and clamped to 0 .. 255: per
    // channel byte for words (with 1e-8 added before the truncation), directly for bytes.
    static unsigned int convolve4(const unsigned int* texels, const double* wx, const double* wy);
    static unsigned char convolve1(const unsigned char* texels, const double* wx, const double* wy);

private:
    template <class T>
    void resample(T* out, double u, double v) const;
};

// The cubic kernel stretched over size-x by size-y taps (4 by 4, the bicubic filter, until
// setFilterSize); the weights are scaled back to a sum of about 1.
class LanczosFilter final : public ResampleFilter {
public:
    LanczosFilter();
    // Sizes below 4 become 4. No upper bound: above 16 taps a side each pixel takes one heap
    // block for its working arrays.
    bool setFilterSize(int sx, int sy) override;
    void resample1(unsigned char* out, double u, double v) const override;
    void resample4(unsigned int* out, double u, double v) const override;

    int firstTapX() const { return m_firstX; }
    int firstTapY() const { return m_firstY; }
    int windowX() const { return m_windowX; }
    int windowY() const { return m_windowY; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }

private:
    template <class T>
    void resample(T* out, double u, double v) const;

    std::int32_t m_firstX = 0, m_firstY = 0; // tap offsets from floor(u - 0.5)
    std::int32_t m_endX = 0, m_endY = 0;     // first plus size
    std::int32_t m_windowX = 0, m_windowY = 0; // the size made odd
    double m_scaleX = 1.0, m_scaleY = 1.0;   // 5 / window
    double m_scaleProduct = 1.0;
};

// A constant colour: 0xff00ff00 as a word (green and alpha 255), its lowest byte (0) as a byte.
class SolidFilter final : public ResampleFilter {
public:
    static constexpr std::uint32_t kColor = 0xff00ff00u;
    SolidFilter() : ResampleFilter(eSolid, 1, 1) {}
    void resample1(unsigned char* out, double u, double v) const override;
    void resample4(unsigned int* out, double u, double v) const override;
};
