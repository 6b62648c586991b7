#include "ResampleFilter.h"

#include "awTiledImagePixelReader.h"
#include "ilInterpKernels.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using FilterReader4 = awTiledImage::TypedPixelReader<unsigned int>;
using FilterReader1 = awTiledImage::TypedPixelReader<unsigned char>;

// Positions a filter accepts: beyond this every tap offset and texel index still fits an int.
constexpr double kFilterPositionLimit = 1e9;

bool filterPositionOk(double u, double v)
{
    return std::fabs(u) < kFilterPositionLimit && std::fabs(v) < kFilterPositionLimit;
}

int filterFloor(double d) { return static_cast<int>(std::floor(d)); }

// A weighted sum truncated and clamped to a byte.
unsigned char filterClampByte(double s)
{
    if (!(s > 0.0))
        return 0;
    if (s >= 255.0)
        return 255;
    return static_cast<unsigned char>(static_cast<int>(s));
}

// Sum over rows of wy times (sum over columns of wx times the texel channel at shift), texels
// row by row in rows of w.
double filterChannelSum(const unsigned int* texels, const double* wx, const double* wy, int w, int h, int shift)
{
    double s = 0.0;
    for (int r = 0; r < h; ++r) {
        double row = 0.0;
        for (int c = 0; c < w; ++c)
            row += wx[c] * double((texels[r * w + c] >> shift) & 0xffu);
        s += wy[r] * row;
    }
    return s;
}

double filterByteSum(const unsigned char* texels, const double* wx, const double* wy, int w, int h)
{
    double s = 0.0;
    for (int r = 0; r < h; ++r) {
        double row = 0.0;
        for (int c = 0; c < w; ++c)
            row += wx[c] * double(texels[r * w + c]);
        s += wy[r] * row;
    }
    return s;
}

// Each channel's sum times scale, with 1e-8 added so that sums a rounding error below a whole
// number (254.999999995) are not truncated a step down.
unsigned int filterConvolveWords(const unsigned int* texels, const double* wx, const double* wy, int w, int h,
                                 double scale)
{
    unsigned int result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= unsigned(filterClampByte(filterChannelSum(texels, wx, wy, w, h, shift) * scale + 1e-8)) << shift;
    return result;
}

// filterConvolveWords over 4 by 4 texels with a scale of 1, the four channels summed side by
// side: each channel's products and sums are taken one by one in the same order (a product, then
// its sum, never fused), so every channel's bytes are the same.
[[gnu::always_inline]] inline unsigned int filterCubicWord(const unsigned int* texels, const double* wx,
                                                            const double* wy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128d sumLow = _mm_setzero_pd(), sumHigh = _mm_setzero_pd(); // channels 0, 1 and 2, 3
    for (int r = 0; r < 4; ++r) {
        __m128d rowLow = _mm_setzero_pd(), rowHigh = _mm_setzero_pd();
        for (int c = 0; c < 4; ++c) {
            const __m128i channels = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texels[r * 4 + c])), zero), zero);
            const __m128d weight = _mm_set1_pd(wx[c]);
            rowLow = _mm_add_pd(rowLow, _mm_mul_pd(weight, _mm_cvtepi32_pd(channels)));
            rowHigh = _mm_add_pd(rowHigh, _mm_mul_pd(weight, _mm_cvtepi32_pd(_mm_shuffle_epi32(channels, 0xee))));
        }
        const __m128d weight = _mm_set1_pd(wy[r]);
        sumLow = _mm_add_pd(sumLow, _mm_mul_pd(weight, rowLow));
        sumHigh = _mm_add_pd(sumHigh, _mm_mul_pd(weight, rowHigh));
    }
    // filterClampByte of each sum plus 1e-8: the sums are finite, so clamping to 0 .. 255 and
    // truncating is the same.
    const __m128d allowance = _mm_set1_pd(1e-8), low = _mm_setzero_pd(), high = _mm_set1_pd(255.0);
    const __m128i bytesLow =
        _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(sumLow, allowance), low), high));
    const __m128i bytesHigh =
        _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_add_pd(sumHigh, allowance), low), high));
    const __m128i four = _mm_unpacklo_epi64(bytesLow, bytesHigh);
    return static_cast<unsigned int>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(four, zero), zero)));
#else
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (int r = 0; r < 4; ++r) {
        double row[4] = {0.0, 0.0, 0.0, 0.0};
        for (int c = 0; c < 4; ++c) {
            const unsigned int t = texels[r * 4 + c];
            for (int k = 0; k < 4; ++k)
                row[k] += wx[c] * double((t >> (8 * k)) & 0xffu);
        }
        for (int k = 0; k < 4; ++k)
            sum[k] += wy[r] * row[k];
    }
    unsigned int result = 0;
    for (int k = 0; k < 4; ++k)
        result |= unsigned(filterClampByte(sum[k] + 1e-8)) << (8 * k);
    return result;
#endif
}

// The weights resample takes for the fractions fx and fy (both in [0, 1)): kernel(1 + f),
// kernel(f), kernel(1 - f) and kernel(2 - f), x and y side by side. Each argument lies on one
// side of 1 (an argument of exactly 1 or 2 gives a zero either way, which adds nothing to a
// sum), so each weight is the kernel's own expression for that side, taken in its order.
[[gnu::always_inline]] inline void filterCubicWeights(double fx, double fy, double* wx, double* wy)
{
#if defined(__SSE2__)
    const __m128d f = _mm_set_pd(fy, fx), one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0);
    // 1.25 t^3 - 2.25 t^2 + 1, for t up to 1.
    const auto near = [](__m128d t) {
        const __m128d cube = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(1.25), t), t), t);
        const __m128d square = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.25), t), t);
        return _mm_add_pd(_mm_sub_pd(cube, square), _mm_set1_pd(1.0));
    };
    // -0.75 (t^3 - 5 t^2 + 8 t - 4), for t from 1 to 2.
    const auto far = [](__m128d t) {
        const __m128d cube = _mm_mul_pd(_mm_mul_pd(t, t), t);
        const __m128d square = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(5.0), t), t);
        const __m128d sum = _mm_sub_pd(_mm_add_pd(_mm_sub_pd(cube, square), _mm_mul_pd(_mm_set1_pd(8.0), t)),
                                       _mm_set1_pd(4.0));
        return _mm_mul_pd(_mm_set1_pd(-0.75), sum);
    };
    const __m128d w0 = far(_mm_add_pd(one, f)), w1 = near(f), w2 = near(_mm_sub_pd(one, f)),
                  w3 = far(_mm_sub_pd(two, f));
    _mm_storeu_pd(wx, _mm_unpacklo_pd(w0, w1));
    _mm_storeu_pd(wx + 2, _mm_unpacklo_pd(w2, w3));
    _mm_storeu_pd(wy, _mm_unpackhi_pd(w0, w1));
    _mm_storeu_pd(wy + 2, _mm_unpackhi_pd(w2, w3));
#else
    const double x[4] = {BicubicFilter::kernel(1.0 + fx), BicubicFilter::kernel(fx), BicubicFilter::kernel(1.0 - fx),
                         BicubicFilter::kernel(2.0 - fx)};
    const double y[4] = {BicubicFilter::kernel(1.0 + fy), BicubicFilter::kernel(fy), BicubicFilter::kernel(1.0 - fy),
                         BicubicFilter::kernel(2.0 - fy)};
    for (int k = 0; k < 4; ++k) {
        wx[k] = x[k];
        wy[k] = y[k];
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VQ_FILTER_AVX2 1
// filterCubicWord with the four channels in one register of four doubles: the same products
// and sums, one by one (no fused multiply-add), so the same bytes.
[[gnu::target("avx2")]] unsigned int filterCubicWordAvx2(const unsigned int* texels, const double* wx, const double* wy)
{
    __m256d sum = _mm256_setzero_pd();
    for (int r = 0; r < 4; ++r) {
        __m256d row = _mm256_setzero_pd();
        for (int c = 0; c < 4; ++c) {
            const __m256d channels =
                _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[r * 4 + c]))));
            row = _mm256_add_pd(row, _mm256_mul_pd(_mm256_set1_pd(wx[c]), channels));
        }
        sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(wy[r]), row));
    }
    const __m256d clamped = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(sum, _mm256_set1_pd(1e-8)), _mm256_setzero_pd()),
                                          _mm256_set1_pd(255.0));
    const __m128i zero = _mm_setzero_si128();
    const __m128i four = _mm256_cvttpd_epi32(clamped);
    return static_cast<unsigned int>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(four, zero), zero)));
}
#endif

unsigned int filterCubicWordPlain(const unsigned int* texels, const double* wx, const double* wy)
{
    return filterCubicWord(texels, wx, wy);
}

// The sum of the cubic rows: with four doubles a register where the processor has them.
using FilterCubicWordFunction = unsigned int (*)(const unsigned int*, const double*, const double*);
FilterCubicWordFunction filterCubicRowWord()
{
#if defined(VQ_FILTER_AVX2)
    static const FilterCubicWordFunction chosen =
        __builtin_cpu_supports("avx2") ? &filterCubicWordAvx2 : &filterCubicWordPlain;
    return chosen;
#else
    return &filterCubicWordPlain;
#endif
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The base

ResampleFilter::ResampleFilter(EResampleFilterType type, int sizeX, int sizeY)
    : m_sizeX(sizeX), m_sizeY(sizeY), m_type(type)
{
}

ResampleFilter::~ResampleFilter() = default;

void ResampleFilter::setWrapMode(EWrapMode mode)
{
    m_wrapMode = mode;
    switch (mode) {
    case eClampToEdge: m_check = &ResampleFilter::checkTexelXYClampToEdge; break;
    case eRepeatEdge: m_check = &ResampleFilter::checkTexelXYRepeatEdge; break;
    case eRepeatPattern: m_check = &ResampleFilter::checkTexelXYRepeatPattern; break;
    default: break;
    }
}

bool ResampleFilter::setFilterSize(int sx, int sy)
{
    m_sizeX = sx;
    m_sizeY = sy;
    return true;
}

bool ResampleFilter::start(awTiledImage::PixelReader* reader, int x0, int y0, int x1, int y1)
{
    // Empty bounds would leave repeat-edge nothing to move to and repeat-pattern a period of 0.
    if (m_started || std::int64_t(x1) <= x0 || std::int64_t(y1) <= y0 || std::int64_t(x1) - x0 > INT32_MAX ||
        std::int64_t(y1) - y0 > INT32_MAX)
        return false;
    m_started = true;
    m_reader = reader;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_width = x1 - x0;
    m_height = y1 - y0;
    return true;
}

bool ResampleFilter::stop()
{
    if (!m_started)
        return false;
    m_started = false;
    return true;
}

bool ResampleFilter::checkTexelXYClampToEdge(int& x, int& y) const
{
    if (x >= m_x0 && x < m_x1 && y >= m_y0 && y < m_y1)
        return true;
    x = -1;
    y = -1;
    return false;
}

bool ResampleFilter::checkTexelXYRepeatEdge(int& x, int& y) const
{
    x = x < m_x0 ? m_x0 : x >= m_x1 ? m_x1 - 1 : x;
    y = y < m_y0 ? m_y0 : y >= m_y1 ? m_y1 - 1 : y;
    return true;
}

bool ResampleFilter::checkTexelXYRepeatPattern(int& x, int& y) const
{
    // In 64 bits: the distance to the bounds may not fit an int.
    if (x < m_x0 || x >= m_x1)
        x = static_cast<int>(m_x0 + (m_width + (std::int64_t(x) - m_x0) % m_width) % m_width);
    if (y < m_y0 || y >= m_y1)
        y = static_cast<int>(m_y0 + (m_height + (std::int64_t(y) - m_y0) % m_height) % m_height);
    return true;
}

unsigned int ResampleFilter::texel4(int x, int y) const
{
    if (!checkTexel(x, y))
        return 0;
    assert(m_reader && m_reader->sizeofPixel() == 4);
    return *static_cast<const FilterReader4*>(m_reader)->getPixel(x, y);
}

unsigned char ResampleFilter::texel1(int x, int y) const
{
    if (!checkTexel(x, y))
        return 0;
    assert(m_reader && m_reader->sizeofPixel() == 1);
    return *static_cast<const FilterReader1*>(m_reader)->getPixel(x, y);
}

void ResampleFilter::resampleRow1(unsigned char* out, int count, double u, double v, double du, double dv) const
{
    for (int i = 0; i < count; ++i, u += du, v += dv)
        resample1(out + i, u, v);
}

void ResampleFilter::resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const
{
    for (int i = 0; i < count; ++i, u += du, v += dv)
        resample4(out + i, u, v);
}

namespace {

// floor for the positions a filter accepts (below the position limit, so within an int).
int filterFloorInRange(double d)
{
    const int i = static_cast<int>(d);
    return i - (static_cast<double>(i) > d ? 1 : 0);
}

} // namespace

namespace {

// Rows up to this long gather less rounding error along their steps than the margin of
// filterRowInside.
constexpr int kFilterInsideRowLimit = 1 << 20;

// Whether every position from a towards b (b one step past the row's last pixel) lies at least
// one pixel inside lo .. hi and well within the accepted positions; false for a position that
// is not a number.
bool filterRowInside(double a, double b, int lo, int hi)
{
    const double first = lo + 1.0, last = hi - 1.0;
    return a >= first && b >= first && a <= last && b <= last && first > -kFilterPositionLimit / 2 &&
           last < kFilterPositionLimit / 2;
}

// The n by n texels from (x, y) on, row by row, all inside the reader's access rectangle: taken
// straight from the tile when the window lies in one (tiles lie on multiples of the tile side, so
// a pixel's place in its tile is its coordinates' low bits; a solid tile gives its one value at
// every step), else read one by one. memo is the caller's, kept from pixel to pixel.
template <int N>
void filterWindow(const FilterReader4& reader, awTiledImage::PixelReader::TileMemo& memo, int x, int y,
                  unsigned int* texels)
{
    using awTiledImage::kTileMask;
    using awTiledImage::kTileSide;
    if ((x & kTileMask) <= kTileSide - N && (y & kTileMask) <= kTileSide - N) {
        const unsigned int* first = reader.getPixel(x, y, memo);
        if (memo.pixelStep == 0) {
            for (int k = 0; k < N * N; ++k)
                texels[k] = *first;
            return;
        }
        if (memo.pixelStep == sizeof(unsigned int)) {
            for (int r = 0; r < N; ++r)
                for (int c = 0; c < N; ++c)
                    texels[r * N + c] = first[r * kTileSide + c];
            return;
        }
    }
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            texels[r * N + c] = *reader.getPixel(x + c, y + r, memo);
}

} // namespace

template <class T>
void ResampleFilter::nearestRow(T* out, int count, double u, double v, double du, double dv) const
{
    const auto* reader = static_cast<const awTiledImage::TypedPixelReader<T>*>(m_reader);
    awTiledImage::PixelReader::TileMemo memo;
    // A row wholly inside the bounds (most of them) needs neither the position check nor the
    // wrap mode's; over bounds that start at 0 or beyond its positions are positive, so the
    // conversion to int is already their floor.
    if (count <= kFilterInsideRowLimit && filterRowInside(u, u + du * count, m_x0, m_x1) &&
        filterRowInside(v, v + dv * count, m_y0, m_y1)) {
        if (m_x0 >= 0 && m_y0 >= 0) {
            for (int i = 0; i < count; ++i, u += du, v += dv)
                out[i] = *reader->getPixel(static_cast<int>(u), static_cast<int>(v), memo);
        } else {
            for (int i = 0; i < count; ++i, u += du, v += dv)
                out[i] = *reader->getPixel(filterFloorInRange(u), filterFloorInRange(v), memo);
        }
        return;
    }
    // One loop per wrap mode, each with its check inlined: check(x, y) answers whether (x, y),
    // possibly moved, may be read.
    const auto run = [&](auto check) {
        for (int i = 0; i < count; ++i, u += du, v += dv) {
            T value = 0;
            if (filterPositionOk(u, v)) {
                int x = filterFloorInRange(u), y = filterFloorInRange(v);
                if (check(x, y))
                    value = *reader->getPixel(x, y, memo);
            }
            out[i] = value;
        }
    };
    const int x0 = m_x0, y0 = m_y0;
    const auto width = static_cast<std::uint32_t>(m_width), height = static_cast<std::uint32_t>(m_height);
    if (m_check == &ResampleFilter::checkTexelXYClampToEdge)
        run([=](int& x, int& y) {
            return static_cast<std::uint32_t>(x - x0) < width && static_cast<std::uint32_t>(y - y0) < height;
        });
    else if (m_check == &ResampleFilter::checkTexelXYRepeatEdge)
        run([this](int& x, int& y) { return checkTexelXYRepeatEdge(x, y); });
    else
        run([this](int& x, int& y) { return checkTexel(x, y); });
}

aw::Reference<ResampleFilter> createResampleFilter(EResampleFilterType type, ResampleFilter::EWrapMode mode)
{
    aw::Reference<ResampleFilter> filter;
    switch (type) {
    case eNearest: filter = new NearestFilter(); break;
    case eBilinear: filter = new BilinearFilter(); break;
    case eBicubic: filter = new BicubicFilter(); break;
    case eLanczos: filter = new LanczosFilter(); break;
    case eSolid: filter = new SolidFilter(); break;
    default: return nullptr;
    }
    filter->setWrapMode(mode);
    return filter;
}

// ---------------------------------------------------------------------------------------------
// Nearest, bilinear and bicubic: each pixel type through one template

template <class T>
T ResampleFilter::texel(int x, int y) const
{
    if constexpr (sizeof(T) == 4)
        return texel4(x, y);
    else
        return texel1(x, y);
}

namespace {

// The texel to the lower right of the position's nearest corner, and the weights of the right
// column and lower row in 1/256 (0 .. 254).
struct FilterBilinearTaps {
    int x0, y0;
    unsigned char wx, wy;
};

FilterBilinearTaps filterBilinearTaps(double u, double v)
{
    FilterBilinearTaps t;
    t.x0 = filterFloor(u + 0.5);
    t.y0 = filterFloor(v + 0.5);
    t.wx = static_cast<unsigned char>(static_cast<int>((u + 0.5 - t.x0) * 255.0));
    t.wy = static_cast<unsigned char>(static_cast<int>((v + 0.5 - t.y0) * 255.0));
    return t;
}

} // namespace

template <class T>
void NearestFilter::resample(T* out, double u, double v) const
{
    *out = filterPositionOk(u, v) ? texel<T>(filterFloor(u), filterFloor(v)) : 0;
}

void NearestFilter::resample1(unsigned char* out, double u, double v) const { resample(out, u, v); }

void NearestFilter::resample4(unsigned int* out, double u, double v) const { resample(out, u, v); }

void NearestFilter::resampleRow1(unsigned char* out, int count, double u, double v, double du, double dv) const
{
    nearestRow(out, count, u, v, du, dv);
}

void NearestFilter::resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const
{
    nearestRow(out, count, u, v, du, dv);
}

template <class T>
void BilinearFilter::resample(T* out, double u, double v) const
{
    if (!filterPositionOk(u, v)) {
        *out = 0;
        return;
    }
    const FilterBilinearTaps t = filterBilinearTaps(u, v);
    T upper[2] = {texel<T>(t.x0 - 1, t.y0 - 1), texel<T>(t.x0, t.y0 - 1)};
    T lower[2] = {texel<T>(t.x0 - 1, t.y0), texel<T>(t.x0, t.y0)};
    // The blend of the in-memory image's bilinear reads: the same pixels from both.
    BeginInterp();
    BilinearInterp(upper, lower, t.wx, t.wy, out);
    EndInterp();
}

void BilinearFilter::resample1(unsigned char* out, double u, double v) const { resample(out, u, v); }

void BilinearFilter::resample4(unsigned int* out, double u, double v) const { resample(out, u, v); }

void BilinearFilter::resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const
{
    // A pixel whose taps all lie inside the bounds (most of a transform's) reads its texels
    // straight from the tile; the others go through resample4. The blend is resample's.
    const auto& reader = *static_cast<const FilterReader4*>(pixelReader());
    awTiledImage::PixelReader::TileMemo memo;
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        if (filterPositionOk(u, v)) {
            const FilterBilinearTaps t = filterBilinearTaps(u, v);
            if (tapsInside(t.x0 - 1, t.y0 - 1, t.x0, t.y0)) {
                unsigned int texels[4];
                filterWindow<2>(reader, memo, t.x0 - 1, t.y0 - 1, texels);
                out[i] = ilBilinearWord(texels[0], texels[1], texels[2], texels[3], t.wx, t.wy);
                continue;
            }
        }
        resample4(out + i, u, v);
    }
}

double BicubicFilter::kernel(double t)
{
    if (t <= 1.0)
        return 1.25 * t * t * t - 2.25 * t * t + 1.0;
    if (t < 2.0)
        return -0.75 * (t * t * t - 5.0 * t * t + 8.0 * t - 4.0);
    return 0.0;
}

unsigned int BicubicFilter::convolve4(const unsigned int* texels, const double* wx, const double* wy)
{
    return filterCubicWord(texels, wx, wy);
}

unsigned char BicubicFilter::convolve1(const unsigned char* texels, const double* wx, const double* wy)
{
    return filterClampByte(filterByteSum(texels, wx, wy, 4, 4));
}

template <class T>
void BicubicFilter::resample(T* out, double u, double v) const
{
    if (!filterPositionOk(u, v)) {
        *out = 0;
        return;
    }
    // Columns x0 - 1 .. x0 + 2 around the position and their weights, likewise rows.
    const int x0 = filterFloor(u - 0.5), y0 = filterFloor(v - 0.5);
    const double fx = u - 0.5 - x0, fy = v - 0.5 - y0;
    const double wx[4] = {kernel(1.0 + fx), kernel(fx), kernel(1.0 - fx), kernel(2.0 - fx)};
    const double wy[4] = {kernel(1.0 + fy), kernel(fy), kernel(1.0 - fy), kernel(2.0 - fy)};
    T texels[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            texels[r * 4 + c] = texel<T>(x0 - 1 + c, y0 - 1 + r);
    if constexpr (sizeof(T) == 4)
        *out = convolve4(texels, wx, wy);
    else
        *out = convolve1(texels, wx, wy);
}

void BicubicFilter::resample1(unsigned char* out, double u, double v) const { resample(out, u, v); }

void BicubicFilter::resample4(unsigned int* out, double u, double v) const { resample(out, u, v); }

void BicubicFilter::resampleRow4(unsigned int* out, int count, double u, double v, double du, double dv) const
{
    // A pixel whose 4 by 4 taps all lie inside the bounds (most of a transform's) reads them
    // straight from the tile; the others go through resample4. The taps, weights and sums are
    // resample's.
    const auto& reader = *static_cast<const FilterReader4*>(pixelReader());
    awTiledImage::PixelReader::TileMemo memo;
    const FilterCubicWordFunction word = filterCubicRowWord();
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        if (filterPositionOk(u, v)) {
            // std::floor's value: the position is well within an int.
            const int x0 = filterFloorInRange(u - 0.5), y0 = filterFloorInRange(v - 0.5);
            if (tapsInside(x0 - 1, y0 - 1, x0 + 2, y0 + 2)) {
                const double fx = u - 0.5 - x0, fy = v - 0.5 - y0;
                double wx[4], wy[4];
                filterCubicWeights(fx, fy, wx, wy);
                unsigned int texels[16];
                filterWindow<4>(reader, memo, x0 - 1, y0 - 1, texels);
                out[i] = word(texels, wx, wy);
                continue;
            }
        }
        resample4(out + i, u, v);
    }
}

// ---------------------------------------------------------------------------------------------
// Stretched cubic

namespace {

// Up to this many taps a side the working arrays of one pixel live on the stack; a heap block
// would take the memory manager's lock for every pixel of every band.
constexpr int kLanczosStackTaps = 16;

} // namespace

LanczosFilter::LanczosFilter() : ResampleFilter(eLanczos, 4, 4) { (void)setFilterSize(4, 4); }

bool LanczosFilter::setFilterSize(int sx, int sy)
{
    m_sizeX = sx < 4 ? 4 : sx;
    m_sizeY = sy < 4 ? 4 : sy;
    m_firstX = 1 - static_cast<int>((std::int64_t(m_sizeX) + 1) >> 1);
    m_firstY = 1 - static_cast<int>((std::int64_t(m_sizeY) + 1) >> 1);
    m_endX = m_firstX + m_sizeX;
    m_endY = m_firstY + m_sizeY;
    m_windowX = m_sizeX | 1;
    m_windowY = m_sizeY | 1;
    m_scaleX = 5.0 / m_windowX;
    m_scaleY = 5.0 / m_windowY;
    m_scaleProduct = m_scaleX * m_scaleY;
    return true;
}

template <class T>
void LanczosFilter::resample(T* out, double u, double v) const
{
    if (!filterPositionOk(u, v)) {
        *out = 0;
        return;
    }
    const int w = m_sizeX, h = m_sizeY;
    T stackTexels[kLanczosStackTaps * kLanczosStackTaps];
    double stackWeights[2 * kLanczosStackTaps];
    std::unique_ptr<unsigned char[]> heap;
    T* texels = stackTexels;
    double* wx = stackWeights;
    if (w > kLanczosStackTaps || h > kLanczosStackTaps) {
        // One block per pixel: the weights first (their alignment), then the texels.
        const std::size_t weightBytes = (std::size_t(w) + std::size_t(h)) * sizeof(double);
        heap.reset(new unsigned char[weightBytes + std::size_t(w) * std::size_t(h) * sizeof(T)]);
        wx = reinterpret_cast<double*>(heap.get());
        texels = reinterpret_cast<T*>(heap.get() + weightBytes);
    }
    double* wy = wx + w;
    const int x0 = filterFloor(u - 0.5), y0 = filterFloor(v - 0.5);
    const double fx = u - 0.5 - x0, fy = v - 0.5 - y0;
    for (int k = 0; k < w; ++k)
        wx[k] = BicubicFilter::kernel(std::fabs((k + m_firstX - fx) * m_scaleX));
    for (int k = 0; k < h; ++k)
        wy[k] = BicubicFilter::kernel(std::fabs((k + m_firstY - fy) * m_scaleY));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            texels[std::size_t(r) * w + c] = texel<T>(x0 + m_firstX + c, y0 + m_firstY + r);
        }
    if constexpr (sizeof(T) == 4)
        *out = filterConvolveWords(texels, wx, wy, w, h, m_scaleProduct);
    else
        *out = filterClampByte(filterByteSum(texels, wx, wy, w, h) * m_scaleProduct);
}

void LanczosFilter::resample1(unsigned char* out, double u, double v) const { resample(out, u, v); }

void LanczosFilter::resample4(unsigned int* out, double u, double v) const { resample(out, u, v); }

// ---------------------------------------------------------------------------------------------
// Solid

void SolidFilter::resample1(unsigned char* out, double, double) const { *out = kColor & 0xffu; }

void SolidFilter::resample4(unsigned int* out, double, double) const { *out = kColor; }

#undef VQ_FILTER_AVX2
