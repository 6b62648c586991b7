// Resample filters: sampling positions, weights and rounding of each filter on 8- and 32-bit
// sources, the wrap modes at the edges of the source bounds, the stretched cubic's taps, and
// the pass bookkeeping (start, stop, factory).

#include "ResampleFilter.h"
#include "awImagePixelType.h"
#include "awTiledImageImage.h"
#include "awTiledImagePixelReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using awTiledImage::Rect;

namespace {

// Eight is the largest side for which the low bytes of filterTestTexel stay distinct: at y = 8, y
// * 2 is 16, the same as one step in x, so (0, 8) and (1, 0) would look alike to the byte tests.
constexpr int kFilterSide = 8;

// A source of 8 by 8 distinct texels; the byte image holds the low byte of each word.
std::uint32_t filterTestTexel(int x, int y)
{
    // For an 8 by 8 source base runs from 3 to 129, so no channel below carries into its
    // neighbour; only the third needs its modulo (129 * 2 gives 2). Example: (2, 3) has base 41
    // and the channels 41, 81, 82 and 214, from low to high.
    const std::uint32_t base = static_cast<std::uint32_t>(x * 16 + y * 2 + 3);
    return base | ((base + 40) << 8) | ((base * 2 % 256) << 16) | (std::uint32_t(255 - base) << 24);
}

// Holds the same picture twice, as words and as their low bytes, so a test can run one set of
// positions through resample4 and resample1 and derive the byte result from the word result.
class ResampleFilterSource {
public:
    ResampleFilterSource()
        : m_words(new awTiledImage::TypedImage<awImage::Byte4>()), m_bytes(new awTiledImage::TypedImage<unsigned char>())
    {
        std::vector<std::uint32_t> words;
        std::vector<unsigned char> bytes;
        // Rows go in the outer loop, so both buffers are filled row by row, x running fastest.
        for (int y = 0; y < kFilterSide; ++y)
            for (int x = 0; x < kFilterSide; ++x) {
                words.push_back(filterTestTexel(x, y));
                bytes.push_back(static_cast<unsigned char>(filterTestTexel(x, y)));
            }
        const Rect all(0, 0, kFilterSide, kFilterSide);
        m_words->reserve(all);
        m_bytes->reserve(all);
        EXPECT_TRUE(awTiledImage::ConvertTileTypes(*m_words, all, awTiledImage::Tile::Filled, false));
        EXPECT_TRUE(awTiledImage::SetRect(*m_words, words.data(), all));
        EXPECT_TRUE(awTiledImage::ConvertTileTypes(*m_bytes, all, awTiledImage::Tile::Filled, false));
        EXPECT_TRUE(awTiledImage::SetRect(*m_bytes, bytes.data(), all));
        // The four-channel image is read as whole unsigned ints, so a texel comes back as the word
        // it was written from and can be compared with filterTestTexel directly.
        m_wordReader = new awTiledImage::TypedPixelReader<unsigned int>(m_words.get(), all);
        m_byteReader = new awTiledImage::TypedPixelReader<unsigned char>(m_bytes.get(), all);
    }

    // A reader over the texels and the background around them, from (-8, -8).
    aw::Reference<awTiledImage::PixelReader> wideReader(bool word) const
    {
        const Rect wide(-8, -8, 3 * kFilterSide, 3 * kFilterSide);
        if (word)
            return aw::Reference<awTiledImage::PixelReader>(new awTiledImage::TypedPixelReader<unsigned int>(m_words.get(), wide));
        return aw::Reference<awTiledImage::PixelReader>(new awTiledImage::TypedPixelReader<unsigned char>(m_bytes.get(), wide));
    }

    // Resamples at (u, v) with a started filter of the type and mode.
    std::uint32_t sample(EResampleFilterType type, ResampleFilter::EWrapMode mode, bool word, double u, double v)
    {
        aw::Reference<ResampleFilter> filter = createResampleFilter(type, mode);
        EXPECT_TRUE(filter->start(word ? m_wordReader.get() : m_byteReader.get(), 0, 0, kFilterSide, kFilterSide));
        // Neither start value can pass for a texel: its low byte is 0xef here and 0xaa for bytes,
        // while texel low bytes end at 129. A filter that writes nothing outside the bounds
        // therefore fails where 0 is expected.
        std::uint32_t result = 0xdeadbeefu;
        if (word) {
            filter->resample4(&result, u, v);
        } else {
            unsigned char byte = 0xaa;
            filter->resample1(&byte, u, v);
            result = byte;
        }
        EXPECT_TRUE(filter->stop());
        return result;
    }

    // The pointer is borrowed; the source keeps its own reference and has to outlive a caller that
    // takes none.
    awTiledImage::PixelReader* wordReader() const { return m_wordReader.get(); }
    awTiledImage::PixelReader* byteReader() const { return m_byteReader.get(); }

private:
    // Images are declared before the readers built on them from raw pointers. Members are
    // destroyed in reverse order, so the readers let go first; keep this order.
    aw::Reference<awTiledImage::Image> m_words;
    aw::Reference<awTiledImage::Image> m_bytes;
    aw::Reference<awTiledImage::PixelReader> m_wordReader;
    aw::Reference<awTiledImage::PixelReader> m_byteReader;
};

// Two texels mixed per channel with the right one weighted wx / 256 (no vertical weight).
std::uint32_t filterTestMix(std::uint32_t a, std::uint32_t b, unsigned wx, bool word)
{
    // The two weights add up to 256 and the shift drops the fraction, so the mix truncates instead
    // of rounding. With wx = 127, the low bytes 71 and 87 give (71 * 129 + 87 * 127) >> 8 = 20208
    // >> 8 = 78.
    std::uint32_t result = 0;
    for (int shift = 0; shift < (word ? 32 : 8); shift += 8)
        result |= ((((a >> shift) & 0xffu) * (256 - wx) + ((b >> shift) & 0xffu) * wx) >> 8) << shift;
    return result;
}

} // namespace

TEST(ResampleFilter, SamplesWhereEachFilterLooks)
{
    ResampleFilterSource source;
    const auto T = [](int x, int y) { return filterTestTexel(x, y); };
    const auto edge = ResampleFilter::eClampToEdge;
    // Texel centres lie at half coordinates for the bilinear and cubic filters, while nearest
    // takes the floor: -0.01 is column -1, not 0. Repeat pattern wraps the floored index by the
    // side of 8: -13.5 becomes -14 and then 2, -1.5 becomes -2 and then 6, 17.2 becomes 17 and
    // then 1. Under clamp-to-edge a texel outside counts as 0, so bilinear at u = 0.0 mixes 0 with
    // column 0. Huge and NaN positions give 0 even in the repeating modes.
    const struct {
        const char* name;
        EResampleFilterType type;
        ResampleFilter::EWrapMode mode;
        double u, v;
        std::uint32_t expected; // for words; bytes expect its low byte (or the mix of low bytes)
        bool mixed = false;     // expected is a bilinear mix: recomputed for bytes
        std::uint32_t a = 0, b = 0;
    } cases[] = {
        {"nearest at a corner", eNearest, edge, 2.0, 3.0, T(2, 3)},
        {"nearest just below the next corner", eNearest, edge, 2.99, 3.99, T(2, 3)},
        {"nearest left of the bounds", eNearest, edge, -0.01, 0.0, 0},
        {"nearest, repeat edge, left of the bounds", eNearest, ResampleFilter::eRepeatEdge, -5.0, 2.5, T(0, 2)},
        {"nearest, repeat pattern, far left and below", eNearest, ResampleFilter::eRepeatPattern, -13.5, -1.5, T(2, 6)},
        {"nearest, repeat pattern, far right", eNearest, ResampleFilter::eRepeatPattern, 17.2, 3.0, T(1, 3)},
        {"bilinear at a texel centre", eBilinear, edge, 4.5, 5.5, T(4, 5)},
        {"bilinear half way to the next column", eBilinear, edge, 5.0, 2.5, 0, true, T(4, 2), T(5, 2)},
        {"bilinear at the left edge, clamped", eBilinear, edge, 0.0, 1.5, 0, true, 0, T(0, 1)},
        {"bilinear at the left edge, repeat edge", eBilinear, ResampleFilter::eRepeatEdge, 0.0, 1.5, T(0, 1)},
        {"bilinear at the left edge, repeat pattern", eBilinear, ResampleFilter::eRepeatPattern, 0.0, 1.5, 0, true,
         T(7, 1), T(0, 1)},
        {"bicubic at a texel centre", eBicubic, edge, 3.5, 4.5, T(3, 4)},
        {"bicubic at the corner texel, clamped", eBicubic, edge, 0.5, 0.5, T(0, 0)},
        {"stretched cubic at a texel centre", eLanczos, edge, 6.5, 2.5, T(6, 2)},
        {"solid", eSolid, edge, 3.0, 3.0, SolidFilter::kColor},
        {"a position beyond any image", eNearest, ResampleFilter::eRepeatEdge, 1e300, 0.0, 0},
        {"a position that is not a number", eBicubic, ResampleFilter::eRepeatPattern, std::nan(""), 1.0, 0},
    };
    for (const auto& c : cases) {
        for (bool word : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (word ? ", 32-bit" : ", 8-bit"));
            std::uint32_t expected = word ? c.expected : c.expected & 0xffu;
            // Half way between two centres the right texel weighs 127 of 256, not 128. Bytes are
            // masked before mixing, so the byte case is worked out from low bytes alone.
            if (c.mixed)
                expected = filterTestMix(word ? c.a : c.a & 0xffu, word ? c.b : c.b & 0xffu, 127, word);
            EXPECT_EQ(source.sample(c.type, c.mode, word, c.u, c.v), expected);
        }
    }
}

TEST(ResampleFilter, TheStretchedCubicAtFourTapsIsTheBicubicFilter)
{
    ResampleFilterSource source;
    // Positions on centres, between them and close to both edges; eRepeatEdge lets taps beyond the
    // bounds contribute real texels to both filters. The stretched cubic is left at its initial
    // size of 4, where its scale is 1.
    for (double u : {0.1, 1.37, 2.5, 3.999, 6.8, 7.9})
        for (double v : {0.3, 2.75, 5.0, 7.6}) {
            SCOPED_TRACE(testing::Message() << u << "," << v);
            for (bool word : {true, false})
                EXPECT_EQ(source.sample(eLanczos, ResampleFilter::eRepeatEdge, word, u, v),
                          source.sample(eBicubic, ResampleFilter::eRepeatEdge, word, u, v));
        }
}

TEST(ResampleFilter, CubicSumsTruncateAfterTheirRoundingAllowance)
{
    // One texel of 255 weighted a hair below 1: the sum is 254.999999995.
    const double w = 254.999999995 / 255.0;
    const double wx[4] = {w, 0, 0, 0}, wy[4] = {1, 0, 0, 0};
    unsigned int words[16] = {0x000000ffu};
    unsigned char bytes[16] = {255};
    EXPECT_EQ(BicubicFilter::convolve4(words, wx, wy), 255u);
    EXPECT_EQ(BicubicFilter::convolve1(bytes, wx, wy), 254);
    // Negative lobes never wrap around, sums above 255 stop there.
    const double over[4] = {2.0, -0.5, 0, 0};
    unsigned int high[16] = {0xff0000ffu, 0x00ff00ffu};
    EXPECT_EQ(BicubicFilter::convolve4(high, over, wy), 0xff000000u | 0x00000000u | 0xffu);
    // A weight of 1 at distance 0 and of 0 at distances 1 and 2 is why a cubic sample on a texel
    // centre returns that texel unchanged, even in a corner where the neighbours are outside.
    EXPECT_EQ(BicubicFilter::kernel(0.0), 1.0);
    EXPECT_EQ(BicubicFilter::kernel(1.0), 0.0);
    EXPECT_EQ(BicubicFilter::kernel(2.0), 0.0);
}

TEST(ResampleFilter, StretchedCubicTapsFollowTheFilterSize)
{
    aw::Reference<ResampleFilter> filter = createResampleFilter(eLanczos, ResampleFilter::eClampToEdge);
    // The cast is unchecked and relies on the factory making a LanczosFilter for eLanczos; filter
    // remains the owner.
    auto* lanczos = static_cast<LanczosFilter*>(filter.get());
    EXPECT_EQ(lanczos->filterSizeX(), 4);
    EXPECT_EQ(lanczos->firstTapX(), -1);
    EXPECT_EQ(lanczos->windowX(), 5);
    EXPECT_EQ(lanczos->scaleX(), 1.0);
    // Each axis is set by itself and a size below 4 is raised to 4, with the call still
    // succeeding. An even size gets one more tap in its window (4 gives 5), an odd one keeps its
    // own (9 taps, from -4 to 4).
    ASSERT_TRUE(lanczos->setFilterSize(2, 9));
    EXPECT_EQ(lanczos->filterSizeX(), 4);
    EXPECT_EQ(lanczos->filterSizeY(), 9);
    EXPECT_EQ(lanczos->firstTapX(), -1);
    EXPECT_EQ(lanczos->firstTapY(), -4);
    EXPECT_EQ(lanczos->windowX(), 5);
    EXPECT_EQ(lanczos->windowY(), 9);
    // Compared exactly, so the scale has to come out as the same double as this division.
    EXPECT_EQ(lanczos->scaleY(), 5.0 / 9.0);
    // The other filters keep their sizes.
    aw::Reference<ResampleFilter> bicubic = createResampleFilter(eBicubic, ResampleFilter::eClampToEdge);
    // False reports that the size was refused, and the 8 leaves no trace.
    EXPECT_FALSE(bicubic->setFilterSize(8, 8));
    EXPECT_EQ(bicubic->filterSizeX(), 4);
}

// Above 16 taps a side the working arrays move to the heap; the result still averages a uniform
// area to about its value.
TEST(ResampleFilter, WideStretchedCubicsAverageAUniformArea)
{
    aw::Reference<awTiledImage::Image> image(new awTiledImage::TypedImage<awImage::Byte4>());
    const Rect all(0, 0, 64, 64);
    image->reserve(all);
    const std::uint32_t grey = 0x80808080u;
    // No texel is written: the whole area is uniform because the reader finds only the background.
    // All four channels are 128, so their order is irrelevant.
    image->backgroundColor(&grey);
    aw::Reference<awTiledImage::PixelReader> reader(new awTiledImage::TypedPixelReader<unsigned int>(image.get(), all));
    // 16 is the last size that fits the fixed arrays, 17 the first that does not, and 40 is well
    // past it. Around (31.3, 30.8) even 40 taps stay inside the 64 texels, so no edge handling
    // affects the result.
    for (int taps : {16, 17, 40}) {
        SCOPED_TRACE(taps);
        aw::Reference<ResampleFilter> filter = createResampleFilter(eLanczos, ResampleFilter::eRepeatEdge);
        ASSERT_TRUE(filter->setFilterSize(taps, taps));
        ASSERT_TRUE(filter->start(reader.get(), 0, 0, 64, 64));
        unsigned int out = 0;
        filter->resample4(&out, 31.3, 30.8);
        // The tolerance of 3 leaves room for sampled weights that do not add up to exactly 1.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(double((out >> shift) & 0xffu), 128.0, 3.0);
    }
}

// A row resampled in one call gives what resampling its pixels one at a time gives, for every
// filter and wrap mode, over bounds from the texels' corner and bounds reaching left of and above
// 0: rows that leave the bounds on either side, stay inside them, step backwards, stand still,
// start on whole and half texels, and run into positions no filter accepts.
TEST(ResampleFilter, ARowInOneCallIsItsPixelsOneByOne)
{
    ResampleFilterSource source;
    // With 40 pixels the first row runs from u = -3.7 to 10.73 and so crosses both sides of the
    // bounds, and the fifth ends at (5.61, 4.54), still inside. The row starting at v = 1e9 - 5
    // reaches 1e9 at its eleventh pixel, so it changes from one kind of position to the other
    // midway.
    const struct {
        double u, v, du, dv;
    } rows[] = {
        {-3.7, 2.2, 0.37, 0.05},
        {9.5, 6.9, -0.61, -0.13},
        {0.0, -2.0, 1.0, 0.25},
        {2.5, 3.5, 0.0, 0.0},
        {2.1, 2.2, 0.09, 0.06},
        {5.9, 4.95, -0.1, -0.07},
        {-3.3, -2.6, 0.21, 0.17},
        {-0.25, -0.25, 0.5, 0.5},
        {4.0, 1e9 - 5.0, 0.3, 0.5},
        {std::nan(""), 2.0, 0.5, 0.0},
    };
    // The second pass starts at (-5, -4), which the ordinary readers do not cover; the wide reader
    // begins at (-8, -8) and does. The bounds measure 6 by 5 and 12 by 10 texels, so the repeat
    // modes wrap by sides other than 8.
    const struct {
        bool wide;
        int x0, y0, x1, y1;
    } passes[] = {{false, 1, 1, 7, 6}, {true, -5, -4, 7, 6}};
    constexpr int kCount = 40;
    for (EResampleFilterType type : {eNearest, eBilinear, eBicubic, eLanczos, eSolid})
        for (auto mode : {ResampleFilter::eClampToEdge, ResampleFilter::eRepeatEdge, ResampleFilter::eRepeatPattern})
            for (bool word : {true, false})
                for (const auto& pass : passes)
                    for (const auto& r : rows) {
                        SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << (word ? " word" : " byte")
                                                        << " bounds from " << pass.x0 << ", " << pass.y0 << " row from "
                                                        << r.u << ", " << r.v);
                        const aw::Reference<awTiledImage::PixelReader> reader =
                            pass.wide ? source.wideReader(word)
                                      : aw::Reference<awTiledImage::PixelReader>(word ? source.wordReader()
                                                                                      : source.byteReader());
                        aw::Reference<ResampleFilter> filter = createResampleFilter(type, mode);
                        ASSERT_TRUE(filter->start(reader.get(), pass.x0, pass.y0, pass.x1, pass.y1));
                        // The single results start at 0 and the row at other values, so a pixel
                        // the row call skips shows up as a difference, even if both calls skip it.
                        std::vector<std::uint32_t> one(kCount), row(kCount, 0xdeadbeefu);
                        std::vector<unsigned char> oneBytes(kCount), rowBytes(kCount, 0xaa);
                        double u = r.u, v = r.v;
                        // Positions build up by repeated addition, not as r.u + i * r.du. The two
                        // can differ in the last bits and land on another texel or weight, and the
                        // comparison below is exact, so a row call has to match the added-up
                        // positions.
                        for (int i = 0; i < kCount; ++i, u += r.du, v += r.dv) {
                            if (word)
                                filter->resample4(&one[i], u, v);
                            else
                                filter->resample1(&oneBytes[i], u, v);
                        }
                        if (word) {
                            filter->resampleRow4(row.data(), kCount, r.u, r.v, r.du, r.dv);
                            EXPECT_EQ(row, one);
                        } else {
                            filter->resampleRow1(rowBytes.data(), kCount, r.u, r.v, r.du, r.dv);
                            EXPECT_EQ(rowBytes, oneBytes);
                        }
                        EXPECT_TRUE(filter->stop());
                    }
}

TEST(ResampleFilter, OnePassAtATimeOverBoundsThatAreNotEmpty)
{
    ResampleFilterSource source;
    ResampleFilterSource other;
    aw::Reference<ResampleFilter> filter = createResampleFilter(eNearest, ResampleFilter::eClampToEdge);
    EXPECT_FALSE(filter->stop());
    // Empty bounds would make repeat-pattern divide by 0.
    EXPECT_FALSE(filter->start(source.wordReader(), 0, 0, 0, 8));
    EXPECT_FALSE(filter->start(source.wordReader(), 3, 0, 2, 8));
    ASSERT_TRUE(filter->start(source.wordReader(), 0, 0, 8, 8));
    // A start during a running pass must fail without touching that pass. Both sources hold equal
    // texels, so the bounds tell them apart: (6.5, 6.5) lies outside the refused 4 by 4 bounds and
    // would give 0.
    EXPECT_FALSE(filter->start(other.wordReader(), 0, 0, 4, 4));
    unsigned int out = 0;
    filter->resample4(&out, 6.5, 6.5); // still the first pass's bounds
    EXPECT_EQ(out, filterTestTexel(6, 6));
    EXPECT_TRUE(filter->stop());
    EXPECT_FALSE(filter->stop());
    // Once stopped, the same filter can start again with another reader and other bounds.
    EXPECT_TRUE(filter->start(other.wordReader(), 0, 0, 4, 4));

    // An unknown type yields an empty handle, whereas an unknown wrap mode is accepted and stored
    // as given.
    EXPECT_FALSE(createResampleFilter(static_cast<EResampleFilterType>(5), ResampleFilter::eClampToEdge));
    aw::Reference<ResampleFilter> odd = createResampleFilter(eNearest, static_cast<ResampleFilter::EWrapMode>(3));
    EXPECT_EQ(odd->wrapMode(), 3);
    int x = 9, y = 1;
    ASSERT_TRUE(odd->start(source.wordReader(), 0, 0, 8, 8));
    // Both coordinates are passed by reference: for x = 9, past the bound of 8, the check returns
    // false and sets x to -1.
    EXPECT_FALSE(odd->checkTexelXYClampToEdge(x, y));
    EXPECT_EQ(x, -1);
    // out still holds texel (6, 6), which is not 0, so the 0 below shows that the filter wrote it.
    odd->resample4(&out, 9.0, 1.0);
    EXPECT_EQ(out, 0u) << "checks like clamp-to-edge";
}
