// Rotated reads of the in-memory image: the destination box of a turned rectangle, the rotated
// readers and the canvas-rotation read.

#include "ilSPMemoryImg.h"

#include "SidHostCallbacks.h"
#include "ilInterpKernels.h"
#include "ilSPMemoryImgImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ilSPMemoryImgImpl;

namespace {

// 1/65535 as the float the fixed-point positions are read back with.
constexpr float kRotateUnit = 1.5259022e-05f;
// Positions beyond this many 1/65535 units (2^24 pixels) lie far outside any image; keeping
// them there bounds every sum of steps well inside 64 bits.
constexpr std::int64_t kRotateFar = std::int64_t(1) << 40;

// A value in units of 1/65535: trunc(v * 65535 + 0.5) in single precision, limited to
// kRotateFar (NaN counts as far away).
std::int64_t rotateFixed(float v)
{
    const float t = v * 65535.0f + 0.5f;
    if (!(t > -static_cast<float>(kRotateFar)))
        return std::isnan(t) ? kRotateFar : -kRotateFar;
    if (t > static_cast<float>(kRotateFar))
        return kRotateFar;
    return ilValueConvImpl::truncToInt64(t);
}

// The turn and scale of the image's settings: source (x, y) to destination (X, Y), each
// coordinate rounded to single precision.
struct RotateTurn {
    double c, s, sx, sy, px, py;

    RotateTurn(float angle, float scaleX, float scaleY, float pivotX, float pivotY)
    {
        // The degree factor is slightly above pi / 180: boxes of quarter turns come out one
        // pixel larger each way, and callers size their images by those boxes.
        constexpr double kDegree = 0.0174532929420652;
        const double t = static_cast<double>(angle) * kDegree;
        c = std::cos(t);
        s = std::sin(t);
        sx = scaleX;
        sy = scaleY;
        px = pivotX;
        py = pivotY;
    }
    float X(double x, double y) const { return ilValueConvImpl::roundToFloat(sx * px + c * sx * (x - px) - s * sy * (y - py)); }
    float Y(double x, double y) const { return ilValueConvImpl::roundToFloat(sy * py + s * sx * (x - px) + c * sy * (y - py)); }
};

// The extremes of the four turned corners of (x, y, w, h).
struct RotateBox {
    float minX, maxX, minY, maxY;
};

RotateBox rotateBox(const RotateTurn& turn, double x, double y, double w, double h)
{
    const double cx[4] = {x, x, x + w, x + w};
    const double cy[4] = {y, y + h, y + h, y};
    RotateBox b{};
    for (int k = 0; k < 4; ++k) {
        const float X = turn.X(cx[k], cy[k]), Y = turn.Y(cx[k], cy[k]);
        // NaN stays in the box (std::min keeps its first argument), so a box of a wild
        // setting comes out empty rather than as a finite guess.
        b.minX = k == 0 ? X : std::min(b.minX, X);
        b.maxX = k == 0 ? X : std::max(b.maxX, X);
        b.minY = k == 0 ? Y : std::min(b.minY, Y);
        b.maxY = k == 0 ? Y : std::max(b.maxY, Y);
    }
    return b;
}

// The positions (inclusive, in 1/65535 units) where a reader's neighbourhood lies wholly
// inside the image, so that its fast sampler needs no edge handling.
struct RotateInner {
    std::int64_t loX, hiX, loY, hiY;
};

// Positions whose pixel lies in [first, last] (an empty range when first > last).
void rotateInnerAxis(std::int64_t first, std::int64_t last, std::int64_t& lo, std::int64_t& hi)
{
    lo = first * 65536;
    hi = last * 65536 + 0xFFFF;
}

RotateInner rotateInner(std::int64_t firstX, std::int64_t lastX, std::int64_t firstY, std::int64_t lastY)
{
    RotateInner in{};
    rotateInnerAxis(firstX, lastX, in.loX, in.hiX);
    rotateInnerAxis(firstY, lastY, in.loY, in.hiY);
    return in;
}

std::int64_t rotateFloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t rotateCeilDiv(std::int64_t a, std::int64_t b) { return -rotateFloorDiv(-a, b); }

// Narrows [k0, k1) to the k with lo <= p0 + k * step <= hi (the positions are linear in k).
void rotateNarrow(std::int64_t p0, std::int64_t step, std::int64_t lo, std::int64_t hi, std::int64_t& k0,
                  std::int64_t& k1)
{
    if (lo > hi) {
        k1 = k0;
        return;
    }
    if (step == 0) {
        if (p0 < lo || p0 > hi)
            k1 = k0;
        return;
    }
    std::int64_t first, last;
    if (step > 0) {
        first = rotateCeilDiv(lo - p0, step);
        last = rotateFloorDiv(hi - p0, step);
    } else {
        first = rotateCeilDiv(hi - p0, step);
        last = rotateFloorDiv(lo - p0, step);
    }
    k0 = std::max(k0, first);
    k1 = std::min(k1, last + 1);
    if (k1 < k0)
        k1 = k0;
}

// Writes the destination box of job at (dstX, dstY), cut to the buffer: row j of the box runs
// from the left edge point L = C0 + (j + 1) * stepL to R = C1 + (j + 1) * stepR, and column i
// samples L + (i + 1) * (R - L) / (outW * 65536 / 65535), the far corner of its cell. Along a
// row the positions are linear, so the run of columns inside inner is found at once and taken
// by fast; the columns around it by slow, which handles the edges and the outside.
template <class Px, class Fast, class Slow>
void rotateRows(const RotateJob& job, Px* buf, int dstX, int dstY, int bufW, int bufH, const RotateInner& inner,
                Fast fast, Slow slow)
{
    const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t(dstX));
    const std::int64_t i1 = std::min<std::int64_t>(job.outW, std::int64_t(bufW) - dstX);
    const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t(dstY));
    const std::int64_t j1 = std::min<std::int64_t>(job.outH, std::int64_t(bufH) - dstY);
    if (i0 >= i1 || j0 >= j1)
        return;
    const float across = static_cast<float>(job.outW) * 65536.0f / 65535.0f;
    for (std::int64_t j = j0; j < j1; ++j) {
        const std::int64_t lx = job.c0x + (j + 1) * job.stepLx, ly = job.c0y + (j + 1) * job.stepLy;
        const std::int64_t rx = job.c1x + (j + 1) * job.stepRx, ry = job.c1y + (j + 1) * job.stepRy;
        const std::int64_t colX = rotateFixed((static_cast<float>(rx) * kRotateUnit - static_cast<float>(lx) * kRotateUnit) / across);
        const std::int64_t colY = rotateFixed((static_cast<float>(ry) * kRotateUnit - static_cast<float>(ly) * kRotateUnit) / across);
        // Column i samples (lx + colX) + i * colX.
        std::int64_t a = i0, b = i1;
        rotateNarrow(lx + colX, colX, inner.loX, inner.hiX, a, b);
        rotateNarrow(ly + colY, colY, inner.loY, inner.hiY, a, b);
        Px* out = buf + (std::int64_t(dstY) + j) * bufW + dstX;
        const auto run = [&](std::int64_t from, std::int64_t to, auto sample) {
            std::int64_t px = lx + (from + 1) * colX, py = ly + (from + 1) * colY;
            for (std::int64_t i = from; i < to; ++i, px += colX, py += colY) {
                const Px v = static_cast<Px>(sample(px, py));
                std::memcpy(out + i, &v, sizeof v);
            }
        };
        if (a >= b) {
            run(i0, i1, slow);
        } else {
            run(i0, a, slow);
            run(a, b, fast);
            run(b, i1, slow);
        }
    }
}

// The pixel (c, r) of job's source, which the caller has kept inside it.
template <class Px>
std::uint32_t rotatePixel(const RotateJob& job, std::int64_t c, std::int64_t r)
{
    return loadPx<Px>(job.src + (r * job.width + c) * std::int64_t(sizeof(Px)));
}

bool rotateOutside(const RotateJob& job, std::int64_t px, std::int64_t py)
{
    return px < 0 || py < 0 || (px >> 16) >= job.width || (py >> 16) >= job.height;
}

template <class Px>
std::uint32_t rotateSamplePoint(const RotateJob& job, std::int64_t px, std::int64_t py)
{
    return rotateOutside(job, px, py) ? job.fill : rotatePixel<Px>(job, px >> 16, py >> 16);
}

// Beyond the last column or row a 4-channel neighbour is transparent black, a 1-channel one
// the fill value.
template <class Px>
std::uint32_t rotateSampleBilinear(const RotateJob& job, std::int64_t px, std::int64_t py)
{
    if (rotateOutside(job, px, py))
        return job.fill;
    const std::int64_t c = px >> 16, r = py >> 16;
    const unsigned fx = static_cast<unsigned>((px >> 8) & 0xFF), fy = static_cast<unsigned>((py >> 8) & 0xFF);
    const std::uint32_t missing = sizeof(Px) == 1 ? job.fill : 0u;
    const bool right = c + 1 < job.width, up = r + 1 < job.height;
    const std::uint32_t p00 = rotatePixel<Px>(job, c, r);
    const std::uint32_t p10 = right ? rotatePixel<Px>(job, c + 1, r) : missing;
    const std::uint32_t p01 = up ? rotatePixel<Px>(job, c, r + 1) : missing;
    const std::uint32_t p11 = right && up ? rotatePixel<Px>(job, c + 1, r + 1) : missing;
    if constexpr (sizeof(Px) == 1) {
        const unsigned char top[2] = {static_cast<unsigned char>(p00), static_cast<unsigned char>(p10)};
        const unsigned char bottom[2] = {static_cast<unsigned char>(p01), static_cast<unsigned char>(p11)};
        unsigned char out;
        BilinearInterp(top, bottom, static_cast<unsigned char>(fx), static_cast<unsigned char>(fy), &out);
        return out;
    } else {
        return ilBilinearWord(p00, p10, p01, p11, fx, fy);
    }
}

template <class Px>
std::uint32_t rotateSampleBicubic(const RotateJob& job, const std::uint32_t* table, std::int64_t px, std::int64_t py)
{
    if (rotateOutside(job, px, py))
        return job.fill;
    const std::int64_t c = px >> 16, r = py >> 16;
    std::uint32_t wx[4], wy[4];
    unpackWeights(table[(px >> 8) & 0xFF], wx);
    unpackWeights(table[(py >> 8) & 0xFF], wy);
    std::int64_t cols[4], rows[4];
    for (int k = 0; k < 4; ++k) {
        cols[k] = std::clamp<std::int64_t>(c - 1 + k, 0, job.width - 1);
        rows[k] = std::clamp<std::int64_t>(r - 1 + k, 0, job.height - 1);
    }
    std::uint32_t h[4];
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t p[4] = {rotatePixel<Px>(job, cols[0], rows[k]), rotatePixel<Px>(job, cols[1], rows[k]),
                                    rotatePixel<Px>(job, cols[2], rows[k]), rotatePixel<Px>(job, cols[3], rows[k])};
        h[k] = sizeof(Px) == 1 ? cubicBytes(p, wx) : cubicWords(p, wx);
    }
    return sizeof(Px) == 1 ? cubicBytes(h, wy) : cubicWords(h, wy);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Destination box

int ilSPMemoryImg::getTargetSizeAndOffset(int x, int y, int w, int h, int& outW, int& outH, int& outX, int& outY)
{
    (void)resetCheck();
    const RotateTurn turn(m_angle, m_hMap.scale, m_vMap.scale, m_pivotX, m_pivotY);
    const RotateBox b = rotateBox(turn, x, y, w, h);
    const double fx = std::floor(b.minX), fy = std::floor(b.minY);
    outW = countFrom(std::ceil(b.maxX) - fx);
    outH = countFrom(std::ceil(b.maxY) - fy);
    outX = roundHalfAway(fx);
    outY = roundHalfAway(fy);
    return outY;
}

void ilSPMemoryImg::calculateDestRect(float x, float y, float w, float h, int, int, int, int, float& c0x, float& c0y,
                                      float& c1x, float& c1y, float& c2x, float& c2y, float& c3x, float& c3y,
                                      int& outX, int& outY, unsigned& outW, unsigned& outH)
{
    (void)resetCheck();
    const RotateTurn turn(m_angle, m_hMap.scale, m_vMap.scale, m_pivotX, m_pivotY);
    const RotateBox b = rotateBox(turn, x, y, w, h);
    outX = outY = 0;
    outW = static_cast<unsigned>(countFrom(std::ceil(b.maxX) - std::floor(b.minX)));
    outH = static_cast<unsigned>(countFrom(std::ceil(b.maxY) - std::floor(b.minY)));
    // Each corner of the box turned and scaled back, relative to the turned origin.
    const double ox = turn.X(x, y), oy = turn.Y(x, y);
    const auto back = [&](float X, float Y, float& cx, float& cy) {
        const double dX = X - ox, dY = Y - oy;
        cx = ilValueConvImpl::roundToFloat((turn.c * dX + turn.s * dY) / turn.sx);
        cy = ilValueConvImpl::roundToFloat((-turn.s * dX + turn.c * dY) / turn.sy);
    };
    back(b.minX, b.minY, c0x, c0y);
    back(b.maxX, b.minY, c1x, c1y);
    back(b.minX, b.maxY, c2x, c2y);
    back(b.maxX, b.maxY, c3x, c3y);
}

bool ilSPMemoryImg::rotateCorners(float x, float y, float w, float h, bool relative, RotateJob& job)
{
    float c[8];
    int ox = 0, oy = 0;
    unsigned ow = 0, oh = 0;
    calculateDestRect(x, y, w, h, 0, 0, 0, 0, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], ox, oy, ow, oh);
    if (ow == 0 || oh == 0)
        return false;
    const float bx = relative ? 0.0f : x, by = relative ? 0.0f : y;
    std::int64_t fixedC[8];
    for (int k = 0; k < 8; ++k)
        fixedC[k] = rotateFixed((k % 2 == 0 ? bx : by) + c[k]);
    const float perRow = 1.0f / static_cast<float>(oh);
    const auto step = [&](std::int64_t from, std::int64_t to) {
        return rotateFixed((static_cast<float>(to) * kRotateUnit - static_cast<float>(from) * kRotateUnit) * perRow);
    };
    job.src = static_cast<const std::uint8_t*>(m_data);
    job.width = m_size.x;
    job.height = m_size.y;
    job.fill = readerFill();
    job.outW = static_cast<int>(ow);
    job.outH = static_cast<int>(oh);
    job.c0x = fixedC[0];
    job.c0y = fixedC[1];
    job.c1x = fixedC[2];
    job.c1y = fixedC[3];
    job.stepLx = step(fixedC[0], fixedC[4]);
    job.stepLy = step(fixedC[1], fixedC[5]);
    job.stepRx = step(fixedC[2], fixedC[6]);
    job.stepRy = step(fixedC[3], fixedC[7]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rotated readers

template <class Px>
void ilSPMemoryImg::rotateWith(int filter, float x, float y, float w, float h, Px* buf, int dstX, int dstY, int bufW,
                               int bufH)
{
    RotateJob job;
    if (!rotateCorners(x, y, w, h, false, job))
        return;
    const std::int64_t lastX = job.width - 1, lastY = job.height - 1;
    if (filter == eFilterBicubic) {
        // Inside, the 4 x 4 neighbourhood needs no clamping: the same sum as the edge sampler's.
        const std::uint32_t* table = ilBicubicWeights();
        const auto sample = [job, table](std::int64_t px, std::int64_t py) {
            return rotateSampleBicubic<Px>(job, table, px, py);
        };
        rotateRows(job, buf, dstX, dstY, bufW, bufH, rotateInner(1, lastX - 2, 1, lastY - 2), sample, sample);
    } else if (filter == eFilterBilinear) {
        const std::uint8_t* src = job.src;
        const std::int64_t rowBytes = std::int64_t(job.width) * std::int64_t(sizeof(Px));
        const auto fast = [src, rowBytes](std::int64_t px, std::int64_t py) -> std::uint32_t {
            const std::uint8_t* p = src + (py >> 16) * rowBytes + (px >> 16) * std::int64_t(sizeof(Px));
            const unsigned fx = static_cast<unsigned>((px >> 8) & 0xFF), fy = static_cast<unsigned>((py >> 8) & 0xFF);
            if constexpr (sizeof(Px) == 1) {
                unsigned char v;
                BilinearInterp(p, p + rowBytes, static_cast<unsigned char>(fx), static_cast<unsigned char>(fy), &v);
                return v;
            } else {
                return ilBilinearWord(load32(p), load32(p + 4), load32(p + rowBytes), load32(p + rowBytes + 4), fx, fy);
            }
        };
        rotateRows(job, buf, dstX, dstY, bufW, bufH, rotateInner(0, lastX - 1, 0, lastY - 1), fast,
                   [job](std::int64_t px, std::int64_t py) { return rotateSampleBilinear<Px>(job, px, py); });
    } else {
        const auto fast = [job](std::int64_t px, std::int64_t py) { return rotatePixel<Px>(job, px >> 16, py >> 16); };
        rotateRows(job, buf, dstX, dstY, bufW, bufH, rotateInner(0, lastX, 0, lastY), fast,
                   [job](std::int64_t px, std::int64_t py) { return rotateSamplePoint<Px>(job, px, py); });
    }
}

// The scaled reads choose the reader by filter (see ilSPMemoryImgScale.cpp).
template void ilSPMemoryImg::rotateWith<unsigned char>(int, float, float, float, float, unsigned char*, int, int, int,
                                                       int);
template void ilSPMemoryImg::rotateWith<unsigned>(int, float, float, float, float, unsigned*, int, int, int, int);

ilStatus ilSPMemoryImg::rotateTilePoint(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                        int bufW, int bufH)
{
    rotateWith(eFilterPoint, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::rotateTilePoint(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                        int bufW, int bufH)
{
    rotateWith(eFilterPoint, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::rotateTileBilinear(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                           int bufW, int bufH)
{
    rotateWith(eFilterBilinear, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::rotateTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                           int bufW, int bufH)
{
    rotateWith(eFilterBilinear, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::rotateTileBicubic(float x, float y, float w, float h, unsigned char* buf, int dstX, int dstY,
                                          int bufW, int bufH)
{
    rotateWith(eFilterBicubic, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

ilStatus ilSPMemoryImg::rotateTileBicubic(float x, float y, float w, float h, unsigned* buf, int dstX, int dstY,
                                          int bufW, int bufH)
{
    rotateWith(eFilterBicubic, x, y, w, h, buf, dstX, dstY, bufW, bufH);
    return ilStatusOK;
}

// ---------------------------------------------------------------------------------------------
// Canvas rotation

ilStatus ilSPMemoryImg::getCanvasRotateScaleTile(float x, float y, float w, float h, void* buf, int dstX, int dstY,
                                                 int bufW, int bufH, bool extend)
{
    if (const ilStatus st = beginRead())
        return st;
    if (!buf)
        return storeReadStatus(ilStatusBadInput);
    if (!readerLayout() || m_size.c != 4)
        return ilStatusNotSupported;
    if (w > 0.0f && h > 0.0f && bufW > 0 && bufH > 0)
        (void)rotateCanvasRotateTileBilinear(x, y, w, h, static_cast<unsigned*>(buf), dstX, dstY, bufW, bufH, extend);
    return storeReadStatus(ilStatusOK);
}

ilStatus ilSPMemoryImg::rotateCanvasRotateTileBilinear(float x, float y, float w, float h, unsigned* buf, int dstX,
                                                       int dstY, int bufW, int bufH, bool extend)
{
    RotateJob job;
    if (!rotateCorners(x, y, w, h, true, job))
        return ilStatusOK;
    const std::uint32_t background = SidBackgroundWord();
    // Positions are relative to (x, y); the image pixel is found by adding its whole part. A
    // coordinate far outside any image is kept far, so the sums below cannot overflow.
    const auto whole = [](double v) {
        return std::isnan(v) ? kRotateFar : std::clamp<double>(std::trunc(v), -double(kRotateFar), double(kRotateFar));
    };
    const auto nearest = [](double v) {
        return std::isnan(v) ? kRotateFar : std::clamp<double>(std::round(v), -double(kRotateFar), double(kRotateFar));
    };
    const std::int64_t tx = static_cast<std::int64_t>(whole(x)), ty = static_cast<std::int64_t>(whole(y));
    const std::int64_t rx = static_cast<std::int64_t>(nearest(x)), ry = static_cast<std::int64_t>(nearest(y));
    const std::int64_t width = m_size.x, height = m_size.y, rowBytes = width * 4;
    // The samplers hold copies: the stores into the buffer cannot alias them, so nothing is
    // reloaded per pixel.
    const std::uint8_t* src = job.src;
    // Where the relative pixel lies inside the image and its absolute pixel one inside the
    // outermost rows and columns, the blend needs no test.
    const RotateInner inner = rotateInner(std::max<std::int64_t>(0, 1 - tx), std::min(width - 1, width - 2 - tx),
                                          std::max<std::int64_t>(0, 1 - ty), std::min(height - 1, height - 2 - ty));
    const auto fast = [=](std::int64_t px, std::int64_t py) {
        const std::uint8_t* p = src + (((py >> 16) + ty) * width + (px >> 16) + tx) * 4;
        return ilBilinearWord(load32(p), load32(p + 4), load32(p + rowBytes), load32(p + rowBytes + 4),
                              static_cast<unsigned>((px >> 8) & 0xFF), static_cast<unsigned>((py >> 8) & 0xFF));
    };
    rotateRows(job, buf, dstX, dstY, bufW, bufH, inner, fast, [=](std::int64_t px, std::int64_t py) -> std::uint32_t {
        const std::int64_t pc = px >> 16, pr = py >> 16;
        if (px >= 0 && py >= 0 && pc < width && pr < height) {
            // The outermost pixels show the background: the bilinear neighbours of an inner
            // pixel all lie inside the image.
            const std::int64_t c = pc + tx, r = pr + ty;
            if (c > 0 && c < width - 1 && r > 0 && r < height - 1) {
                const std::uint8_t* p = src + (r * width + c) * 4;
                return ilBilinearWord(load32(p), load32(p + 4), load32(p + rowBytes), load32(p + rowBytes + 4),
                                      static_cast<unsigned>((px >> 8) & 0xFF), static_cast<unsigned>((py >> 8) & 0xFF));
            }
            return background;
        }
        if (extend) {
            const double ex = whole(static_cast<double>(pc) + x), ey = whole(static_cast<double>(pr) + y);
            if (ex > 0 && ex < width - 1 && ey > 0 && ey < height - 1)
                return load32(src + ((pr + ry) * width + pc + rx) * 4);
        }
        return background;
    });
    return ilStatusOK;
}
