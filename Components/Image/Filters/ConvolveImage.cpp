#include "ConvolveImage.h"

#include "ConvolutionKernel.h"

#include "awMemAllocator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

// The 4-byte loops treat a packed word as its four bytes in memory, channel 0 (bits 0-7) first.
static_assert(std::endian::native == std::endian::little, "packed pixels are read byte by byte");

namespace {

// The window loop shared by the four convolutions. For each output row the window's products
// are gathered into one accumulator per channel of the row: the terms of one pixel are still
// added kernel row by row, so the floating-point sums are those of a pixel-by-pixel loop, and
// the inner loop runs over contiguous bytes.
template <class Acc, class Weight, class Finish>
void convolveWindow(std::uint8_t* dst, const std::uint8_t* src, const Weight* weights, int side, unsigned width,
                    unsigned height, int channels, Finish finish)
{
    if (side < 1 || width <= static_cast<unsigned>(side) || height <= static_cast<unsigned>(side))
        return;
    const int half = side >> 1;
    const std::size_t rowBytes = std::size_t(width) * channels;
    const std::size_t span = std::size_t(width - 2 * half) * channels;
    std::vector<Acc> acc(span);
    for (unsigned r = half; r < height - half; ++r) {
        std::fill(acc.begin(), acc.end(), Acc(0));
        for (int a = 0; a < side; ++a) {
            const std::uint8_t* row = src + (r - half + a) * rowBytes;
            for (int b = 0; b < side; ++b) {
                const Acc w = static_cast<Acc>(weights[a * side + b]);
                const std::uint8_t* s = row + std::size_t(b) * channels;
                for (std::size_t j = 0; j < span; ++j)
                    acc[j] += static_cast<Acc>(s[j]) * w;
            }
        }
        std::uint8_t* out = dst + r * rowBytes + std::size_t(half) * channels;
        for (std::size_t j = 0; j < span; ++j)
            out[j] = finish(acc[j]);
    }
}

std::uint8_t convolveFinishFloat(float sum)
{
    // Clamping first keeps the conversion defined; truncation then drops the fraction.
    return static_cast<std::uint8_t>(static_cast<int>(std::clamp(sum, 0.0f, 255.0f)));
}

std::uint8_t convolveFinishFixed(std::int32_t sum)
{
    constexpr std::int32_t half = ConvolutionKernel::kFixedOne / 2;
    return static_cast<std::uint8_t>(std::clamp((sum + half) >> ConvolutionKernel::kFixedShift, 0, 255));
}

// Exact integer division of sums below 2^31 by one divisor through a multiplication: with
// l = ceil(log2 d) and m = ceil(2^(31 + l) / d), floor(s / d) = (s * m) >> (31 + l) for every
// s < 2^31, and the product fits 64 bits.
class BlurDivider {
public:
    void set(std::uint32_t d)
    {
        if (d == m_divisor)
            return;
        m_divisor = d;
        const int l = d <= 1 ? 0 : std::bit_width(d - 1);
        m_shift = 31 + l;
        m_multiplier = ((std::uint64_t(1) << m_shift) + d - 1) / d;
    }
    std::uint32_t operator()(std::uint32_t s) const
    {
        return static_cast<std::uint32_t>((std::uint64_t(s) * m_multiplier) >> m_shift);
    }

private:
    std::uint32_t m_divisor = 0;
    std::uint64_t m_multiplier = 0;
    int m_shift = 0;
};

// The four window radii of the fast blur for a kernel side.
struct BlurRadii {
    int r[4];
};

BlurRadii blurRadii(int side)
{
    const int r = side > 1 ? side >> 1 : 0;
    return {{r, (176 * r + 128) >> 8, (122 * r + 128) >> 8, (65 * r + 128) >> 8}};
}

// One line of the row pass: n pixels of channels bytes from in to out.
template <int Channels>
void blurLine(std::uint8_t* out, const std::uint8_t* in, int n, const BlurRadii& radii, BlurDivider& divide)
{
    std::uint32_t sum[Channels] = {};
    std::uint32_t count = 0;
    auto add = [&](int i) {
        for (int c = 0; c < Channels; ++c)
            sum[c] += in[i * Channels + c];
    };
    auto remove = [&](int i) {
        for (int c = 0; c < Channels; ++c)
            sum[c] -= in[i * Channels + c];
    };
    // Before position 0 each window holds the pixels up to one short of its radius.
    for (int k = 0; k < 4; ++k) {
        const int end = std::min(radii.r[k], n);
        for (int i = 0; i < end; ++i)
            add(i);
        count += static_cast<std::uint32_t>(end);
    }
    for (int x = 0; x < n; ++x) {
        for (int k = 0; k < 4; ++k) {
            const int entering = x + radii.r[k];
            if (entering < n) {
                add(entering);
                ++count;
            }
        }
        divide.set(count);
        for (int c = 0; c < Channels; ++c)
            out[x * Channels + c] = static_cast<std::uint8_t>(divide(sum[c]));
        for (int k = 0; k < 4; ++k) {
            const int leaving = x - radii.r[k];
            if (leaving >= 0) {
                remove(leaving);
                --count;
            }
        }
    }
}

// The column pass, a whole row at a time: one running sum per byte of a row, and one sample
// count for all of them.
template <int Channels>
void blurColumns(std::uint8_t* out, const std::uint8_t* in, int width, int height, const BlurRadii& radii,
                 std::uint32_t* sums, BlurDivider& divide)
{
    const std::size_t rowBytes = std::size_t(width) * Channels;
    std::fill_n(sums, rowBytes, 0u);
    std::uint32_t count = 0;
    auto addRow = [&](int y) {
        const std::uint8_t* row = in + y * rowBytes;
        for (std::size_t j = 0; j < rowBytes; ++j)
            sums[j] += row[j];
        ++count;
    };
    auto removeRow = [&](int y) {
        const std::uint8_t* row = in + y * rowBytes;
        for (std::size_t j = 0; j < rowBytes; ++j)
            sums[j] -= row[j];
        --count;
    };
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < std::min(radii.r[k], height); ++y)
            addRow(y);
    for (int y = 0; y < height; ++y) {
        for (int k = 0; k < 4; ++k)
            if (y + radii.r[k] < height)
                addRow(y + radii.r[k]);
        divide.set(count);
        std::uint8_t* row = out + y * rowBytes;
        for (std::size_t j = 0; j < rowBytes; ++j)
            row[j] = static_cast<std::uint8_t>(divide(sums[j]));
        for (int k = 0; k < 4; ++k)
            if (y - radii.r[k] >= 0)
                removeRow(y - radii.r[k]);
    }
}

template <int Channels>
bool fastBlur(std::uint8_t* dst, const std::uint8_t* src, int side, int width, int height)
{
    if (width <= 0 || height <= 0)
        return true;
    // The sums stay below 2^31 (as the divider needs) up to 2 million pixels a side.
    constexpr int kMaxSide = (1 << 21) - 1;
    if (width > kMaxSide || height > kMaxSide)
        return false;
    const BlurRadii radii = blurRadii(side);
    const std::size_t rowBytes = std::size_t(width) * Channels;
    awMemBlock<std::uint8_t> scratch(rowBytes * height);
    awMemBlock<std::uint32_t> sums(rowBytes);
    if (!scratch.data() || !sums.data())
        return false;
    BlurDivider divide;
    for (int y = 0; y < height; ++y)
        blurLine<Channels>(scratch.data() + y * rowBytes, src + y * rowBytes, width, radii, divide);
    blurColumns<Channels>(dst, scratch.data(), width, height, radii, sums.data(),
                          divide);
    return true;
}

} // namespace

void ConvolveImage4(unsigned* dst, const unsigned* src, const float* weights, int side, unsigned width, unsigned height)
{
    convolveWindow<float>(reinterpret_cast<std::uint8_t*>(dst), reinterpret_cast<const std::uint8_t*>(src), weights,
                          side, width, height, 4, convolveFinishFloat);
}

void ConvolveImage4_(unsigned* dst, const unsigned* src, const std::int16_t* weights, int side, unsigned width,
                     unsigned height)
{
    convolveWindow<std::int32_t>(reinterpret_cast<std::uint8_t*>(dst), reinterpret_cast<const std::uint8_t*>(src),
                                 weights, side, width, height, 4, convolveFinishFixed);
}

void ConvolveImage1(unsigned char* dst, const unsigned char* src, const float* weights, int side, unsigned width,
                    unsigned height)
{
    convolveWindow<float>(dst, src, weights, side, width, height, 1, convolveFinishFloat);
}

void ConvolveImage1_(unsigned char* dst, const unsigned char* src, const std::int16_t* weights, int side,
                     unsigned width, unsigned height)
{
    convolveWindow<std::int32_t>(dst, src, weights, side, width, height, 1, convolveFinishFixed);
}

bool FastBlurImage4(unsigned* dst, const unsigned* src, int side, int width, int height, int)
{
    return fastBlur<4>(reinterpret_cast<std::uint8_t*>(dst), reinterpret_cast<const std::uint8_t*>(src), side, width,
                       height);
}

bool FastBlurImage1(unsigned char* dst, const unsigned char* src, int side, int width, int height, int)
{
    return fastBlur<1>(dst, src, side, width, height);
}
