// Convolution and blur: the fast blur against a direct sum of its four windows, the fixed and
// floating-point convolutions against double-precision sums over their own weights, and what
// Convolve does to the image's buffer (kept in place, border kept, nothing on failure).

#include "ConvolutionKernel.h"
#include "ConvolveImage.h"
#include "awMemAllocator.h"
#include "ilConvolutionImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> convNoise(std::size_t bytes, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> v(bytes);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(random());
    return v;
}

// The fast blur computed directly: every pixel the sum of its four windows over the pixels
// inside the line, divided by the number of samples; rows first, then columns.
std::vector<std::uint8_t> convBlurReference(const std::vector<std::uint8_t>& in, int channels, int side, int width,
                                            int height)
{
    const int r = side >> 1;
    const int radii[4] = {r, (176 * r + 128) >> 8, (122 * r + 128) >> 8, (65 * r + 128) >> 8};
    auto pass = [&](const std::vector<std::uint8_t>& src, bool rows) {
        std::vector<std::uint8_t> out(src.size());
        const int lines = rows ? height : width, length = rows ? width : height;
        for (int line = 0; line < lines; ++line)
            for (int p = 0; p < length; ++p)
                for (int c = 0; c < channels; ++c) {
                    unsigned sum = 0, count = 0;
                    for (int radius : radii)
                        for (int q = std::max(0, p - radius); q <= std::min(length - 1, p + radius); ++q) {
                            const int x = rows ? q : line, y = rows ? line : q;
                            sum += src[(std::size_t(y) * width + x) * channels + c];
                            ++count;
                        }
                    const int x = rows ? p : line, y = rows ? line : p;
                    out[(std::size_t(y) * width + x) * channels + c] = static_cast<std::uint8_t>(sum / count);
                }
        return out;
    };
    return pass(pass(in, true), false);
}

bool convBlur(std::vector<std::uint8_t>& dst, const std::vector<std::uint8_t>& src, int channels, int side, int width,
              int height)
{
    if (channels == 4)
        return FastBlurImage4(reinterpret_cast<unsigned*>(dst.data()), reinterpret_cast<const unsigned*>(src.data()),
                              side, width, height);
    return FastBlurImage1(dst.data(), src.data(), side, width, height);
}

// The window sum of one channel in double precision over the given weights.
template <class W>
double convWindowSum(const std::vector<std::uint8_t>& src, int channels, int width, const W* weights, int side, int row,
                     int col, int c)
{
    const int h = side >> 1;
    double sum = 0.0;
    for (int a = 0; a < side; ++a)
        for (int b = 0; b < side; ++b)
            sum += double(src[(std::size_t(row - h + a) * width + (col - h + b)) * channels + c]) * double(weights[a * side + b]);
    return sum;
}

// An ilConvolutionImg holding bytes (width by height, channels 1 or 4).
void convFill(ilConvolutionImg& image, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(image.resetCheck(), ilStatusOK);
    std::memcpy(image.getDataPtr(), bytes.data(), bytes.size());
}

std::vector<std::uint8_t> convBytes(ilConvolutionImg& image, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr());
    return std::vector<std::uint8_t>(p, p + count);
}

// Refuses every allocation through awMemAllocator for its lifetime; frees still reach the hooks
// that were installed before.
class ConvRefusingAllocator {
public:
    ConvRefusingAllocator()
    {
        awMemAllocator::getMemAllocator(m_alloc, m_realloc, m_free);
        awMemAllocator::setMemAllocator(&sRefuse, &sRefuseRealloc, m_free);
    }
    ~ConvRefusingAllocator() { awMemAllocator::setMemAllocator(m_alloc, m_realloc, m_free); }
    ConvRefusingAllocator(const ConvRefusingAllocator&) = delete;
    ConvRefusingAllocator& operator=(const ConvRefusingAllocator&) = delete;

private:
    static void* sRefuse(unsigned long) { return nullptr; }
    static void* sRefuseRealloc(void*, unsigned long) { return nullptr; }

    awMemAllocator::AllocFunction m_alloc = nullptr;
    awMemAllocator::ReallocFunction m_realloc = nullptr;
    awMemAllocator::FreeFunction m_free = nullptr;
};

} // namespace

// A kernel of side 3 for the fast blur: inside a row (2 left + 4 centre + 2 right) / 8, at the
// first column (4 first + 2 second) / 6, each channel on its own; the same down a column.
TEST(FastBlurImage, SideThreeWeighsTwoFourTwo)
{
    const std::uint32_t row[4] = {0x08040200u, 0x10200840u, 0x80402010u, 0x00ff0000u};
    auto channel = [](std::uint32_t w, int c) { return int((w >> (8 * c)) & 0xff); };
    auto expect = [&](const std::uint32_t* out, const char* what) {
        SCOPED_TRACE(what);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(channel(out[0], c), (4 * channel(row[0], c) + 2 * channel(row[1], c)) / 6) << c;
            EXPECT_EQ(channel(out[1], c), (2 * channel(row[0], c) + 4 * channel(row[1], c) + 2 * channel(row[2], c)) / 8) << c;
            EXPECT_EQ(channel(out[2], c), (2 * channel(row[1], c) + 4 * channel(row[2], c) + 2 * channel(row[3], c)) / 8) << c;
            EXPECT_EQ(channel(out[3], c), (2 * channel(row[2], c) + 4 * channel(row[3], c)) / 6) << c;
        }
    };
    std::uint32_t out[4] = {};
    ASSERT_TRUE(FastBlurImage4(out, row, 3, 4, 1));
    expect(out, "along a row");
    ASSERT_TRUE(FastBlurImage4(out, row, 3, 1, 4));
    expect(out, "down a column");

    const std::uint8_t mask[3] = {0, 90, 255};
    std::uint8_t blurred[3] = {};
    ASSERT_TRUE(FastBlurImage1(blurred, mask, 3, 3, 1));
    EXPECT_EQ(blurred[0], (2 * 90) / 6);
    EXPECT_EQ(blurred[1], (4 * 90 + 2 * 255) / 8);
    EXPECT_EQ(blurred[2], (2 * 90 + 4 * 255) / 6);
}

// Running sums against the direct sums, at radii from 0 to past the image, in place too.
TEST(FastBlurImage, MatchesTheDirectSumOfItsWindowsAtEveryRadius)
{
    const int width = 37, height = 23;
    for (int channels : {1, 4})
        for (int side : {1, 3, 7, 21, 61, 201}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, side " << side);
            const auto src = convNoise(std::size_t(width) * height * channels, side * 7 + channels);
            const auto expected = convBlurReference(src, channels, side, width, height);
            std::vector<std::uint8_t> dst(src.size(), 0);
            ASSERT_TRUE(convBlur(dst, src, channels, side, width, height));
            EXPECT_EQ(dst, expected);
            std::vector<std::uint8_t> inPlace = src;
            ASSERT_TRUE(convBlur(inPlace, inPlace, channels, side, width, height));
            EXPECT_EQ(inPlace, expected) << "dst may be src";
        }
}

// On noise, each path against a double-precision sum over its own weights: the fixed path
// exactly, rounded to nearest; the floating-point path truncated, within 1. The fixed path is
// the one Convolve takes; the border strip keeps its pixels.
TEST(ilConvolutionImg, ConvolutionMatchesDoubleSumsOverItsOwnWeights)
{
    const int width = 41, height = 29;
    for (int channels : {1, 4})
        for (float radius : {1.0f, 3.0f, 7.0f}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, radius " << radius);
            ConvolutionKernel kernel(1.5f, radius, 0.6f);
            const int side = kernel.GetSide(), h = side >> 1;
            ASSERT_NE(kernel.GetFixedWeights(), nullptr);
            const auto src = convNoise(std::size_t(width) * height * channels, unsigned(radius) + 10 * channels);

            ilConvolutionImg image(ilSize(width, height, 1, channels), ilUChar, ilInterleaved);
            convFill(image, src);
            ASSERT_EQ(image.Convolve(kernel), ilStatusOK);
            const auto fixedOut = convBytes(image, src.size());

            std::vector<std::uint8_t> floatOut = src;
            if (channels == 4)
                ConvolveImage4(reinterpret_cast<unsigned*>(floatOut.data()), reinterpret_cast<const unsigned*>(src.data()),
                               kernel.GetWeights(), side, width, height);
            else
                ConvolveImage1(floatOut.data(), src.data(), kernel.GetWeights(), side, width, height);

            for (int row = 0; row < height; ++row)
                for (int col = 0; col < width; ++col)
                    for (int c = 0; c < channels; ++c) {
                        const std::size_t i = (std::size_t(row) * width + col) * channels + c;
                        if (row < h || row >= height - h || col < h || col >= width - h) {
                            ASSERT_EQ(fixedOut[i], src[i]) << "border " << col << ", " << row;
                            continue;
                        }
                        const double fixedSum =
                            convWindowSum(src, channels, width, kernel.GetFixedWeights(), side, row, col, c) / 2048.0;
                        ASSERT_EQ(fixedOut[i], std::clamp(std::floor(fixedSum + 0.5), 0.0, 255.0))
                            << col << ", " << row << ", " << c;
                        const double floatSum = convWindowSum(src, channels, width, kernel.GetWeights(), side, row, col, c);
                        ASSERT_NEAR(floatOut[i], std::clamp(std::trunc(floatSum), 0.0, 255.0), 1.0)
                            << col << ", " << row << ", " << c;
                    }
        }
}

// A flat area passes unchanged: exactly on the fixed path, within 1 on the floating-point one.
TEST(ilConvolutionImg, FlatGreyStaysFlat)
{
    const int width = 40, height = 30;
    for (float radius : {1.0f, 3.0f, 7.0f}) {
        SCOPED_TRACE(radius);
        ConvolutionKernel kernel(1.0f, radius, 1.0f);
        const std::vector<std::uint8_t> grey(std::size_t(width) * height * 4, 128);
        ilConvolutionImg image(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
        convFill(image, grey);
        ASSERT_EQ(image.Convolve(kernel), ilStatusOK);
        EXPECT_EQ(convBytes(image, grey.size()), grey);

        std::vector<std::uint8_t> floatOut = grey;
        ConvolveImage4(reinterpret_cast<unsigned*>(floatOut.data()), reinterpret_cast<const unsigned*>(grey.data()),
                       kernel.GetWeights(), kernel.GetSide(), width, height);
        for (std::uint8_t v : floatOut)
            ASSERT_NEAR(v, 128, 1);
    }
}

// A kernel without fixed weights (a weight of 16 or more) filters in floating point.
TEST(ilConvolutionImg, StrongKernelsFilterInFloatingPoint)
{
    const int width = 12, height = 9;
    ConvolutionKernel strong(20.0f, 1.0f, 1.0f);
    ASSERT_EQ(strong.GetFixedWeights(), nullptr);
    const auto src = convNoise(std::size_t(width) * height * 4, 5);
    ilConvolutionImg image(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    convFill(image, src);
    ASSERT_EQ(image.Convolve(strong), ilStatusOK);
    std::vector<std::uint8_t> expected = src;
    ConvolveImage4(reinterpret_cast<unsigned*>(expected.data()), reinterpret_cast<const unsigned*>(src.data()),
                   strong.GetWeights(), 3, width, height);
    EXPECT_EQ(convBytes(image, src.size()), expected);
    EXPECT_STREQ(image.getDefaultDescription(), "Convolution Image");
    EXPECT_STREQ(image.getClassName(), "ilConvolutionImg");
    EXPECT_EQ(image.derivesFrom(&ilSPMemoryImg::classList), 2);
}

// The image's own buffer is filtered where it is: caller memory stays the caller's (the
// sanitizer would catch a free of it), and so does every pixel the window cannot reach.
TEST(ilConvolutionImg, FiltersCallerMemoryInPlace)
{
    const int width = 20, height = 15;
    auto caller = convNoise(std::size_t(width) * height * 4, 3);
    const auto before = caller;
    ilConvolutionImg image(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(image.resetCheck(), ilStatusOK);
    image.setDataPtr(caller.data());
    ASSERT_EQ(image.Convolve(ConvolutionKernel(1.0f, 2.0f, 1.0f)), ilStatusOK);
    EXPECT_EQ(image.getDataPtr(), caller.data());
    EXPECT_NE(caller, before);
    ASSERT_EQ(image.Convolve(ConvolutionKernel(-1.0f, 4.0f, 1.0f)), ilStatusOK);
    EXPECT_EQ(image.getDataPtr(), caller.data());
}

// An image not larger than the kernel has no inner region: nothing changes.
TEST(ilConvolutionImg, ImagesNoLargerThanTheKernelStayAsTheyAre)
{
    const struct {
        int width, height;
    } sizes[] = {{7, 7}, {7, 40}, {40, 7}, {3, 3}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " by " << s.height);
        const auto src = convNoise(std::size_t(s.width) * s.height * 4, 9);
        ilConvolutionImg image(ilSize(s.width, s.height, 1, 4), ilUChar, ilInterleaved);
        convFill(image, src);
        ASSERT_EQ(image.Convolve(ConvolutionKernel(1.0f, 3.0f, 1.0f)), ilStatusOK);
        EXPECT_EQ(convBytes(image, src.size()), src);
    }
}

// Without scratch memory the filters change nothing and say so.
TEST(ilConvolutionImg, FailedAllocationChangesNothing)
{
    const int width = 30, height = 20;
    for (int channels : {1, 4})
        for (float amount : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, amount " << amount);
            const ConvolutionKernel kernel(amount, 2.0f, 1.0f);
            const auto src = convNoise(std::size_t(width) * height * channels, 11);
            ilConvolutionImg image(ilSize(width, height, 1, channels), ilUChar, ilInterleaved);
            convFill(image, src);
            {
                ConvRefusingAllocator refuse;
                EXPECT_EQ(image.Convolve(kernel), ilStatusNoMemory);
            }
            EXPECT_EQ(convBytes(image, src.size()), src);
        }
    ConvRefusingAllocator refuse;
    std::vector<std::uint8_t> pixels(64, 7), out(64, 1);
    EXPECT_FALSE(FastBlurImage1(out.data(), pixels.data(), 3, 8, 8));
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 1));
}
