// The triangle resampler: the top-left fill rule across tile borders, source mapping (plain and
// normalised), the pass bookkeeping, tiles without memory, and the bands of large 32-bit
// triangles on worker threads (suite PolygonShaderThreads, which the thread-checking run picks
// out by its name).

#include "NullPixel.h"
#include "PCoreMemMgr.h"
#include "PolygonShader.h"
#include "awTiledImageImage.h"
#include "ilAWTiledImage.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using awTiledImage::Pos;

namespace {

// Adds 1 to every pixel it is asked for: a pixel drawn twice shows 2.
class ShaderCountingFilter final : public ResampleFilter {
public:
    ShaderCountingFilter() : ResampleFilter(eSolid, 1, 1) {}
    void resample1(unsigned char* out, double, double) const override { ++*out; }
    void resample4(unsigned int* out, double, double) const override { ++*out; }
};

aw::Reference<ilAWTiledImage> shaderImage(int w, int h, int channels, std::uint32_t fill = 0)
{
    return aw::Reference<ilAWTiledImage>(new ilAWTiledImage(ilSize(w, h, 1, channels), ilPixel(ilUChar, channels, &fill)));
}

aw::Reference<ilAWTiledImage> shaderNoise(int w, int h, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (auto& p : pixels)
        p = random();
    return aw::Reference<ilAWTiledImage>(new ilAWTiledImage(ilSize(w, h, 1, 4), static_cast<const void*>(pixels.data())));
}

std::vector<std::uint32_t> shaderRead(ilImage* image, const ilTile& t)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(t.nx) * t.ny, 0xdeadbeefu);
    EXPECT_EQ(image->getTile3D(t.x, t.y, 0, t.nx, t.ny, 1, pixels.data()), ilStatusOK);
    return pixels;
}

PolygonShader::Vertex shaderVertex(double x, double y, double u, double v)
{
    PolygonShader::Vertex p;
    p.x = x;
    p.y = y;
    p.w = 1.0;
    p.u = u;
    p.v = v;
    return p;
}

// Two triangles on one diagonal of the quad (x, y, w, h), sampling the source at the same
// coordinates times scale.
aw::vector<PolygonShader::CoordTriangle> shaderQuad(double x, double y, double w, double h, double scale = 1.0)
{
    const auto p = [&](double px, double py) { return shaderVertex(px, py, px * scale, py * scale); };
    aw::vector<PolygonShader::CoordTriangle> triangles;
    triangles.push_back(PolygonShader::CoordTriangle{{p(x, y), p(x + w, y), p(x + w, y + h)}});
    triangles.push_back(PolygonShader::CoordTriangle{{p(x + w, y + h), p(x, y + h), p(x, y)}});
    return triangles;
}

// A turned quad, for triangles whose edges cross tiles at every angle.
aw::vector<PolygonShader::CoordTriangle> shaderTurnedQuad(double cx, double cy, double r, double degrees,
                                                          double sourceScale)
{
    const auto corner = [&](int k) {
        const double a = (degrees + 90.0 * k) * 3.14159265358979 / 180.0;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        return shaderVertex(x, y, x * sourceScale + 3.25, y * sourceScale - 1.5);
    };
    aw::vector<PolygonShader::CoordTriangle> triangles;
    triangles.push_back(PolygonShader::CoordTriangle{{corner(0), corner(1), corner(2)}});
    triangles.push_back(PolygonShader::CoordTriangle{{corner(2), corner(3), corner(0)}});
    return triangles;
}

// Draws triangles from source into a new destination of dstRect with the filter.
aw::Reference<ilAWTiledImage> shaderDraw(const aw::Reference<ilAWTiledImage>& source, const ilTile& srcRect,
                                         const ilTile& dstRect, const aw::vector<PolygonShader::CoordTriangle>& triangles,
                                         aw::Reference<ResampleFilter> filter, int processors = 0, bool threaded = true,
                                         bool normalised = false)
{
    aw::Reference<ilAWTiledImage> destination(new ilAWTiledImage(dstRect, ilPixel(ilUChar, source->getNumChans())));
    aw::Reference<PolygonShader> shader(new PolygonShader());
    shader->enableThreaded(threaded);
    shader->setProcessorCount(processors);
    EXPECT_TRUE(shader->init(aw::Reference<ilImage>(source.get()), srcRect, aw::Reference<ilImage>(destination.get()),
                             dstRect));
    EXPECT_EQ(shader->beginDraw(0, 0, normalised, filter), ilStatusOK);
    shader->drawCoordTriangles(triangles);
    shader->endDraw();
    return destination;
}

// The pixels of dstRect after drawing the triangles one after another on this thread alone,
// with a clamp-to-edge filter of the type.
std::vector<std::uint32_t> shaderReadOneThread(const aw::Reference<ilAWTiledImage>& source, const ilTile& srcRect,
                                               const ilTile& dstRect,
                                               const aw::vector<PolygonShader::CoordTriangle>& triangles,
                                               EResampleFilterType type)
{
    return shaderRead(
        shaderDraw(source, srcRect, dstRect, triangles, createResampleFilter(type, ResampleFilter::eClampToEdge), 1,
                   false)
            .get(),
        dstRect);
}

// As shaderDraw (4 channels), drawing tile by tile with run.
aw::Reference<ilAWTiledImage> shaderDrawByTile(const aw::Reference<ilAWTiledImage>& source, const ilTile& srcRect,
                                               const ilTile& dstRect,
                                               const aw::vector<PolygonShader::CoordTriangle>& triangles,
                                               aw::Reference<ResampleFilter> filter, PolygonShader::ItemRunner run)
{
    aw::Reference<ilAWTiledImage> destination(new ilAWTiledImage(dstRect, ilPixel(ilUChar, 4)));
    PolygonShader shader;
    EXPECT_TRUE(shader.init(aw::Reference<ilImage>(source.get()), srcRect, aw::Reference<ilImage>(destination.get()),
                            dstRect));
    EXPECT_EQ(shader.beginDraw(0, 0, false, filter), ilStatusOK);
    shader.drawTrianglesByTile<unsigned int>(triangles.data(), triangles.size(), run);
    shader.endDraw();
    return destination;
}

// Item runners for the tile-by-tile draw: last item first, and four threads claiming items.
void shaderRunBackwards(int count, void (*task)(void*, int), void* context)
{
    for (int i = count - 1; i >= 0; --i)
        task(context, i);
}

void shaderRunOnFourThreads(int count, void (*task)(void*, int), void* context)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                task(context, i);
        });
    for (auto& thread : threads)
        thread.join();
}

} // namespace

TEST(PolygonShader, TwoTrianglesOnADiagonalCoverTheirSquareExactlyOnce)
{
    const struct {
        const char* name;
        double x, y, side;
        int first, count; // the pixels covered on each axis
    } squares[] = {
        {"on pixel corners, across tile borders", 100, 100, 256, 100, 256},
        {"on pixel centres, the diagonal through centres", 0.5, 0.5, 64, 0, 64},
        {"a hair before the centres", 10.4999, 10.4999, 30, 10, 30},
        {"a hair past the centres", 10.5001, 10.5001, 30, 11, 30},
    };
    auto source = shaderImage(16, 16, 4);
    for (const auto& s : squares) {
        for (bool word : {true, false}) {
            SCOPED_TRACE(testing::Message() << s.name << (word ? ", 32-bit" : ", 8-bit"));
            auto image = word ? source : shaderImage(16, 16, 1);
            const ilTile dst(0, 0, 0, 400, 400, 1);
            auto drawn = shaderDraw(image, ilTile(0, 0, 0, 16, 16, 1), dst, shaderQuad(s.x, s.y, s.side, s.side),
                                    aw::Reference<ResampleFilter>(new ShaderCountingFilter()), 2);
            std::vector<unsigned char> pixels(static_cast<std::size_t>(400) * 400 * (word ? 4 : 1));
            ASSERT_EQ(drawn->getTile3D(0, 0, 0, 400, 400, 1, pixels.data()), ilStatusOK);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) {
                    const bool inside = x >= s.first && x < s.first + s.count && y >= s.first && y < s.first + s.count;
                    const std::size_t i = static_cast<std::size_t>(y) * 400 + x;
                    const std::uint32_t value = word ? reinterpret_cast<const std::uint32_t*>(pixels.data())[i] : pixels[i];
                    ASSERT_EQ(value, inside ? 1u : 0u) << x << "," << y;
                }
        }
    }
}

namespace {
// A filter read a pixel at a time through its own resample: rows go through the base class's
// loop, and the pass does not know a nearest filter in it (it answers as bilinear), so no span
// is read by the pass or by the filter itself.
class ShaderFilterByPixel final : public ResampleFilter {
public:
    ShaderFilterByPixel(EResampleFilterType type, EWrapMode mode)
        : ResampleFilter(type == eNearest ? eBilinear : type, 1, 1), m_inner(createResampleFilter(type, mode))
    {
        setWrapMode(mode);
    }
    bool start(awTiledImage::PixelReader* reader, int x0, int y0, int x1, int y1) override
    {
        return ResampleFilter::start(reader, x0, y0, x1, y1) && m_inner->start(reader, x0, y0, x1, y1);
    }
    bool stop() override
    {
        (void)m_inner->stop();
        return ResampleFilter::stop();
    }
    void resample1(unsigned char* out, double u, double v) const override { m_inner->resample1(out, u, v); }
    void resample4(unsigned int* out, double u, double v) const override { m_inner->resample4(out, u, v); }

private:
    aw::Reference<ResampleFilter> m_inner;
};

// Draws, with the filter type and with the same filter a pixel at a time, on odd-sized sources (at
// the origin and reaching below it, with solid tiles among the written ones, one and four
// channels) a mesh folded over itself and quads magnified, shrunk and hanging over the source's
// edges, for every wrap mode; the two must give every pixel alike.
void shaderExpectRowsMatchPixelReads(EResampleFilterType type)
{
    struct Source {
        const char* name;
        ilTile rect;
        int channels;
    };
    const Source sources[] = {
        {"at the origin", ilTile(0, 0, 0, 301, 211, 1), 4},
        {"reaching below the origin", ilTile(-150, -77, 0, 333, 257, 1), 4},
        {"one channel", ilTile(-21, 5, 0, 199, 263, 1), 1},
    };
    for (const Source& src : sources) {
        SCOPED_TRACE(src.name);
        const ilTile& r = src.rect;
        const std::uint32_t fill = 0x11223344u;
        aw::Reference<ilAWTiledImage> source(new ilAWTiledImage(r, ilPixel(ilUChar, src.channels, &fill)));
        // Noise in all but a band of whole tiles on the right, which stays solid.
        std::mt19937 random(17);
        const int written = r.nx - 140;
        std::vector<std::uint32_t> noise(static_cast<std::size_t>(written) * r.ny);
        for (auto& p : noise)
            p = random();
        ASSERT_EQ(source->setTile3D(r.x, r.y, 0, written, r.ny, 1, noise.data()), ilStatusOK);

        aw::vector<PolygonShader::CoordTriangle> triangles;
        const auto add = [&](const aw::vector<PolygonShader::CoordTriangle>& more) {
            for (const auto& t : more)
                triangles.push_back(t);
        };
        constexpr int kCells = 23;
        const auto at = [&](int row, int column) {
            const double u = double(column) / kCells, v = double(row) / kCells;
            const double turn = 3.0 * (0.5 - std::hypot(u - 0.5, v - 0.5));
            const double x = 0.5 + (u - 0.5) * std::cos(turn) - (v - 0.5) * std::sin(turn);
            const double y = 0.5 + (u - 0.5) * std::sin(turn) + (v - 0.5) * std::cos(turn);
            return shaderVertex(x * 357.0 - 11.0, y * 293.0 + 3.0, r.x + u * r.nx, r.y + v * r.ny);
        };
        for (int row = 0; row < kCells; ++row)
            for (int column = 0; column < kCells; ++column) {
                triangles.push_back(PolygonShader::CoordTriangle{{at(row, column), at(row, column + 1), at(row + 1, column + 1)}});
                triangles.push_back(PolygonShader::CoordTriangle{{at(row, column), at(row + 1, column + 1), at(row + 1, column)}});
            }
        add(shaderTurnedQuad(131, 97, 151, 23.0, 2.3));
        add(shaderTurnedQuad(203, 151, 97, -61.0, 0.37));
        add(shaderTurnedQuad(150, 120, 260, 11.0, 1.0));
        const ilTile dstRect(-31, -17, 0, 397, 333, 1);
        // Equal texels blend to themselves but through the nearest and bilinear filters; the
        // cubic's weights sum to 1 only within its rounding.
        const bool solidShows = type != eBicubic;
        for (ResampleFilter::EWrapMode mode :
             {ResampleFilter::eClampToEdge, ResampleFilter::eRepeatEdge, ResampleFilter::eRepeatPattern}) {
            SCOPED_TRACE(testing::Message() << "filter " << type << " wrap mode " << mode);
            const auto byRow = shaderDraw(source, r, dstRect, triangles, createResampleFilter(type, mode), 1, false);
            const auto byPixel = shaderDraw(source, r, dstRect, triangles,
                                            aw::Reference<ResampleFilter>(new ShaderFilterByPixel(type, mode)), 1, false);
            if (src.channels == 4) {
                const auto shown = shaderRead(byRow.get(), dstRect);
                ASSERT_EQ(shown, shaderRead(byPixel.get(), dstRect));
                if (solidShows) {
                    EXPECT_GT(std::count(shown.begin(), shown.end(), fill), 100) << "solid tiles are read";
                }
            } else {
                std::vector<std::uint8_t> a(static_cast<std::size_t>(dstRect.nx) * dstRect.ny), b(a.size());
                ASSERT_EQ(byRow->getTile3D(dstRect.x, dstRect.y, 0, dstRect.nx, dstRect.ny, 1, a.data()), ilStatusOK);
                ASSERT_EQ(byPixel->getTile3D(dstRect.x, dstRect.y, 0, dstRect.nx, dstRect.ny, 1, b.data()), ilStatusOK);
                ASSERT_EQ(a, b);
                if (solidShows) {
                    EXPECT_GT(std::count(a.begin(), a.end(), std::uint8_t(0x44)), 100) << "solid tiles are read";
                }
            }
        }
    }
}
} // namespace

// Spans inside the source are read by the pass a tile at a time, not through the nearest
// filter's pixel reads: every pixel gets the texel the filter's own read of that pixel gives.
TEST(PolygonShader, NearestSpansReadTheTexelsThePixelReadsGive) { shaderExpectRowsMatchPixelReads(eNearest); }

// The bilinear and bicubic filters read the taps of pixels inside the source straight from the
// tiles, a window at a time, across tile borders and from solid tiles: every pixel is what the
// filter's checked reads of that pixel give.
TEST(PolygonShader, FilteredRowsReadTheTexelsThePixelReadsGive)
{
    for (EResampleFilterType type : {eBilinear, eBicubic})
        shaderExpectRowsMatchPixelReads(type);
}

TEST(PolygonShader, FlatTrianglesDrawNothing)
{
    auto source = shaderImage(16, 16, 4);
    const ilTile dst(0, 0, 0, 64, 64, 1);
    aw::vector<PolygonShader::CoordTriangle> flat;
    flat.push_back(PolygonShader::CoordTriangle{{shaderVertex(1.5, 5.5, 0, 0), shaderVertex(40.5, 5.5, 0, 0),
                                                 shaderVertex(20.5, 5.5, 0, 0)}});
    flat.push_back(PolygonShader::CoordTriangle{{shaderVertex(3, 3, 0, 0), shaderVertex(3, 3, 0, 0),
                                                 shaderVertex(3, 3, 0, 0)}});
    auto drawn = shaderDraw(source, ilTile(0, 0, 0, 16, 16, 1), dst, flat,
                            aw::Reference<ResampleFilter>(new ShaderCountingFilter()));
    for (std::uint32_t p : shaderRead(drawn.get(), dst))
        ASSERT_EQ(p, 0u);
}

// The corners are taken top to bottom (corners of one height in the order given, as a stable
// sort leaves them): every order of the corners draws the bytes of the same corners sorted
// beforehand, for triangles with a flat top, a flat bottom, or none, under a filter that shows
// sub-pixel differences of the texture coordinates.
TEST(PolygonShader, EveryOrderOfTheCornersDrawsWhatTheSortedOrderDraws)
{
    const auto source = shaderNoise(64, 64, 5);
    const ilTile srcRect(0, 0, 0, 64, 64, 1), dst(0, 0, 0, 48, 48, 1);
    const PolygonShader::Vertex shapes[][3] = {
        {shaderVertex(3.3, 4.6, 1.2, 2.1), shaderVertex(41.7, 4.6, 50.3, 7.9), shaderVertex(20.2, 39.1, 22.8, 60.4)},
        {shaderVertex(5.1, 40.2, 3.3, 61.0), shaderVertex(44.6, 40.2, 62.2, 55.5), shaderVertex(24.9, 2.7, 30.1, 0.6)},
        {shaderVertex(2.2, 3.1, 0.4, 0.9), shaderVertex(45.5, 21.7, 63.0, 30.2), shaderVertex(11.8, 46.3, 9.6, 62.7)},
    };
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& shape : shapes)
        for (const auto& order : orders) {
            SCOPED_TRACE(testing::Message() << "shape at " << shape[0].x << ", order " << order[0] << order[1]
                                            << order[2]);
            PolygonShader::CoordTriangle given{{shape[order[0]], shape[order[1]], shape[order[2]]}};
            PolygonShader::CoordTriangle sorted = given;
            std::stable_sort(sorted.v, sorted.v + 3,
                             [](const PolygonShader::Vertex& a, const PolygonShader::Vertex& b) { return a.y < b.y; });
            const auto draw = [&](const PolygonShader::CoordTriangle& t) {
                aw::vector<PolygonShader::CoordTriangle> one;
                one.push_back(t);
                return shaderRead(shaderDraw(source, srcRect, dst, one,
                                             createResampleFilter(eBilinear, ResampleFilter::eClampToEdge), 1, false)
                                      .get(),
                                  dst);
            };
            const std::vector<std::uint32_t> drawn = draw(given);
            EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0u), std::ptrdiff_t(drawn.size())) << "drawn";
            EXPECT_EQ(drawn, draw(sorted));
        }
}

TEST(PolygonShader, AnUnscaledMappingCopiesTheSourceWithEveryFilter)
{
    auto source = shaderNoise(300, 200, 1);
    const ilTile rect(0, 0, 0, 300, 200, 1);
    const auto expected = shaderRead(source.get(), rect);
    for (EResampleFilterType type : {eNearest, eBilinear, eBicubic, eLanczos}) {
        SCOPED_TRACE(type);
        auto drawn = shaderDraw(source, rect, rect, shaderQuad(0, 0, 300, 200),
                                createResampleFilter(type, ResampleFilter::eClampToEdge));
        EXPECT_EQ(shaderRead(drawn.get(), rect), expected);
    }
    // Normalised source positions are fractions of the source rectangle.
    const ilTile part(20, 30, 0, 100, 50, 1);
    aw::vector<PolygonShader::CoordTriangle> fractions = shaderQuad(0, 0, 100, 50);
    for (auto& t : fractions)
        for (auto& p : t.v) {
            p.u /= 100.0;
            p.v /= 50.0;
        }
    auto drawn = shaderDraw(source, part, ilTile(0, 0, 0, 100, 50, 1), fractions,
                            createResampleFilter(eNearest, ResampleFilter::eClampToEdge), 0, true, true);
    EXPECT_EQ(shaderRead(drawn.get(), ilTile(0, 0, 0, 100, 50, 1)), shaderRead(source.get(), part));
}

TEST(PolygonShader, PixelsNoTriangleCoversKeepTheirValues)
{
    auto source = shaderImage(16, 16, 4, 0x01010101u);
    auto destination = shaderNoise(256, 256, 2);
    const ilTile rect(0, 0, 0, 256, 256, 1);
    const auto before = shaderRead(destination.get(), rect);
    PolygonShader shader;
    shader.ref();
    ASSERT_TRUE(shader.init(aw::Reference<ilImage>(source.get()), ilTile(0, 0, 0, 16, 16, 1),
                            aw::Reference<ilImage>(destination.get()), rect));
    ASSERT_EQ(shader.beginDraw(0, 0, false, createResampleFilter(eNearest, ResampleFilter::eClampToEdge)), ilStatusOK);
    shader.drawCoordTriangles(shaderQuad(10, 10, 4, 4));
    shader.endDraw();
    const auto after = shaderRead(destination.get(), rect);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 256 + x;
            ASSERT_EQ(after[i], x >= 10 && x < 14 && y >= 10 && y < 14 ? 0x01010101u : before[i]) << x << "," << y;
        }
}

TEST(PolygonShader, APassNeedsMatchingImagesZeroOffsetsAndAFreeFilter)
{
    auto words = shaderImage(16, 16, 4);
    auto bytes = shaderImage(16, 16, 1);
    const ilTile rect(0, 0, 0, 16, 16, 1);
    aw::Reference<PolygonShader> shader(new PolygonShader());
    ilSPMemoryImg memory(ilSize(16, 16, 1, 4), ilUChar, ilInterleaved);
    memory.ref();
    EXPECT_FALSE(shader->init(aw::Reference<ilImage>(&memory), rect, aw::Reference<ilImage>(words.get()), rect));
    EXPECT_FALSE(shader->init(aw::Reference<ilImage>(bytes.get()), rect, aw::Reference<ilImage>(words.get()), rect));
    auto filter = createResampleFilter(eNearest, ResampleFilter::eClampToEdge);
    EXPECT_EQ(shader->beginDraw(0, 0, false, filter), ilStatusBadInput) << "not initialised";

    ASSERT_TRUE(shader->init(aw::Reference<ilImage>(words.get()), rect, aw::Reference<ilImage>(words.get()), rect));
    // The clip boxes do not move with offsets: pixels would be addressed outside the tiles.
    EXPECT_EQ(shader->beginDraw(1, 0, false, filter), ilStatusBadInput);
    EXPECT_EQ(shader->beginDraw(0, -128, false, filter), ilStatusBadInput);
    EXPECT_EQ(shader->beginDraw(0, 0, false, nullptr), ilStatusBadInput);
    // A filter another pass has started.
    aw::Reference<PolygonShader> other(new PolygonShader());
    ASSERT_TRUE(other->init(aw::Reference<ilImage>(words.get()), rect, aw::Reference<ilImage>(words.get()), rect));
    ASSERT_EQ(other->beginDraw(0, 0, false, filter), ilStatusOK);
    EXPECT_EQ(shader->beginDraw(0, 0, false, filter), ilStatusBadInput);
    other->endDraw();
    EXPECT_EQ(shader->beginDraw(0, 0, false, filter), ilStatusOK);
    shader->endDraw();
    // An empty source rectangle.
    ASSERT_TRUE(shader->init(aw::Reference<ilImage>(words.get()), ilTile(0, 0, 0, 0, 16, 1),
                             aw::Reference<ilImage>(words.get()), rect));
    EXPECT_EQ(shader->beginDraw(0, 0, false, filter), ilStatusBadInput);
    EXPECT_FALSE(filter->started());
}

// Destination tiles whose memory cannot be had are skipped, not written through.
TEST(PolygonShader, TilesWithoutMemoryAreNotDrawn)
{
    auto source = shaderImage(16, 16, 4, 0x05050505u);
    const ilTile rect(0, 0, 0, 256, 128, 1);
    aw::Reference<ilAWTiledImage> destination(new ilAWTiledImage(rect, NullPixel));
    const std::uint32_t keep = 0x0c0c0c0cu;
    std::vector<std::uint32_t> block(128 * 128, keep);
    ASSERT_EQ(destination->setTile3D(128, 0, 0, 128, 128, 1, block.data()), ilStatusOK); // tile 1 holds memory
    aw::Reference<PolygonShader> shader(new PolygonShader());
    ASSERT_TRUE(shader->init(aw::Reference<ilImage>(source.get()), ilTile(0, 0, 0, 16, 16, 1),
                             aw::Reference<ilImage>(destination.get()), rect));
    PCoreMemMgr::setSystemAllocLimitForTest(65535);
    const ilStatus st = shader->beginDraw(0, 0, false, createResampleFilter(eNearest, ResampleFilter::eRepeatEdge));
    PCoreMemMgr::setSystemAllocLimitForTest(0);
    EXPECT_EQ(st, ilStatusNoMemory);
    shader->drawCoordTriangles(shaderQuad(0, 0, 256, 128, 0.01));
    shader->endDraw();
    EXPECT_EQ(destination->image()->tileContainer().getTileNode(Pos(0, 0))->tileType(), awTiledImage::Tile::Empty);
    for (std::uint32_t p : shaderRead(destination.get(), ilTile(0, 0, 0, 128, 128, 1)))
        ASSERT_EQ(p, 0u);
    for (std::uint32_t p : shaderRead(destination.get(), ilTile(128, 0, 0, 128, 128, 1)))
        ASSERT_EQ(p, 0x05050505u);
}

TEST(PolygonShader, BandsGiveTheCallingThreadTheFirstRows)
{
    const struct {
        int first, last, processors;
        std::vector<std::pair<int, int>> bands;
    } cases[] = {
        {0, 3, 2, {{0, 2}, {3, 3}}},
        {0, 7, 2, {{0, 3}, {4, 6}, {7, 7}}},
        {0, 5, 1, {{0, 5}}},
        {0, 1, 2, {{0, 1}}},
        {2, 2, 8, {{2, 2}}},
        {0, 31, 2, {{0, 11}, {12, 19}, {20, 26}, {27, 31}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " on " << c.processors);
        EXPECT_EQ(PolygonShader::sBandRows(c.first, c.last, c.processors), c.bands);
    }
}

// Bands on worker threads give the same bytes as one thread, whatever the processor count, also
// when a worker cannot start and the calling thread draws its band.
TEST(PolygonShaderThreads, BandedDrawsMatchTheUnthreadedDraw)
{
    auto source = shaderNoise(400, 300, 3);
    const ilTile srcRect(0, 0, 0, 400, 300, 1);
    const ilTile dstRect(-40, -30, 0, 600, 500, 1);
    const auto triangles = shaderTurnedQuad(260, 220, 330, 30.0, 0.7);
    for (EResampleFilterType type : {eNearest, eBilinear, eBicubic}) {
        SCOPED_TRACE(type);
        const auto one = shaderReadOneThread(source, srcRect, dstRect, triangles, type);
        for (int processors : {1, 2, 3, 8}) {
            SCOPED_TRACE(processors);
            if (processors == 3)
                PolygonShader::failWorkerStartsForTest(2);
            const auto banded = shaderRead(shaderDraw(source, srcRect, dstRect, triangles,
                                                      createResampleFilter(type, ResampleFilter::eClampToEdge), processors)
                                               .get(),
                                           dstRect);
            PolygonShader::failWorkerStartsForTest(0);
            ASSERT_EQ(banded, one);
        }
    }
}

TEST(PolygonShaderThreads, BandsCountEveryPixelOnce)
{
    auto source = shaderImage(16, 16, 4);
    const ilTile dst(0, 0, 0, 1024, 1024, 1);
    auto drawn = shaderDraw(source, ilTile(0, 0, 0, 16, 16, 1), dst, shaderQuad(3.5, 7.25, 1000, 1000),
                            aw::Reference<ResampleFilter>(new ShaderCountingFilter()), 4);
    const auto pixels = shaderRead(drawn.get(), dst);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            const bool inside = x >= 3 && x < 1003 && y >= 7 && y < 1007;
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 1024 + x], inside ? 1u : 0u) << x << "," << y;
        }
}

// Overlapping triangles drawn tile by tile give the bytes of drawing them one after another
// (where they overlap, the later one stays on top), whatever order and threads draw the tiles.
// Triangles off the destination, or with a corner that is not a number, draw nothing either way.
TEST(PolygonShaderThreads, TileByTileDrawsMatchTheTriangleOrder)
{
    auto source = shaderNoise(400, 300, 5);
    const ilTile srcRect(0, 0, 0, 400, 300, 1);
    const ilTile dstRect(-40, -30, 0, 600, 500, 1);
    aw::vector<PolygonShader::CoordTriangle> quads;
    for (const auto& quad : {shaderTurnedQuad(260, 220, 330, 30.0, 0.7), shaderTurnedQuad(200, 180, 150, -20.0, 1.3),
                             shaderTurnedQuad(300, 260, 200, 75.0, 0.5), shaderTurnedQuad(5000, 40, 30, 10.0, 1.0)})
        for (const auto& t : quad)
            quads.push_back(t);
    quads.push_back(PolygonShader::CoordTriangle{
        {shaderVertex(10, 10, 1, 1), shaderVertex(std::nan(""), 90, 5, 5), shaderVertex(300, 200, 9, 9)}});
    // A mesh of thousands of small triangles (prepared in several chunks) swirled so that it
    // folds over itself, with triangles off every tile and not finite among them.
    aw::vector<PolygonShader::CoordTriangle> mesh;
    constexpr int kCells = 40;
    const auto at = [](int r, int c) {
        const double u = double(c) / kCells, v = double(r) / kCells;
        const double turn = 4.0 * (0.5 - std::hypot(u - 0.5, v - 0.5));
        const double x = 0.5 + (u - 0.5) * std::cos(turn) - (v - 0.5) * std::sin(turn);
        const double y = 0.5 + (u - 0.5) * std::sin(turn) + (v - 0.5) * std::cos(turn);
        return shaderVertex(x * 520.0 - 20.0, y * 440.0 - 10.0, u * 400.0, v * 300.0);
    };
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            mesh.push_back(PolygonShader::CoordTriangle{{at(r, c), at(r, c + 1), at(r + 1, c + 1)}});
            mesh.push_back(PolygonShader::CoordTriangle{{at(r, c), at(r + 1, c + 1), at(r + 1, c)}});
            if ((r * kCells + c) % 700 == 350) {
                mesh.push_back(PolygonShader::CoordTriangle{
                    {shaderVertex(9000, 10, 1, 1), shaderVertex(9100, 90, 5, 5), shaderVertex(9050, 200, 9, 9)}});
                mesh.push_back(PolygonShader::CoordTriangle{{shaderVertex(10, 10, 1, 1),
                                                             shaderVertex(std::nan(""), 90, 5, 5),
                                                             shaderVertex(300, 200, 9, 9)}});
            }
        }
    const struct {
        const char* name;
        PolygonShader::ItemRunner run;
    } runners[] = {{"in order", nullptr}, {"backwards", shaderRunBackwards}, {"four threads", shaderRunOnFourThreads}};
    for (const aw::vector<PolygonShader::CoordTriangle>* triangles : {&quads, &mesh})
        for (EResampleFilterType type : {eNearest, eBilinear, eBicubic}) {
            SCOPED_TRACE(testing::Message() << triangles->size() << " triangles, filter " << type);
            const auto one = shaderReadOneThread(source, srcRect, dstRect, *triangles, type);
            for (const auto& r : runners) {
                SCOPED_TRACE(r.name);
                const auto byTile = shaderRead(
                    shaderDrawByTile(source, srcRect, dstRect, *triangles,
                                     createResampleFilter(type, ResampleFilter::eClampToEdge), r.run)
                        .get(),
                    dstRect);
                ASSERT_EQ(byTile, one);
            }
        }
}
