// Layer transforms and the page copies around them. A transform of a 4096 by 4096 RGBA layer at
// scale 0.7 and 30 degrees is two triangles drawn by the resampler: Mpixel/s of destination pixels
// per filter, on the calling thread alone and with the bands on every processor. The page copies
// move the layer into a tiled image and back: MB/s for noise pages (every page copied) and solid
// pages (one value each, no pixel memory). Compare Release builds without sanitizers only.

#include "NullPixel.h"
#include "PolygonShader.h"
#include "ResampleFilter.h"
#include "ilAWTiledImage.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kShaderBenchSide = 4096;

// A layer of noise or of one solid colour, made once per benchmark.
aw::Reference<ilSmartImage> shaderBenchLayer(bool noise)
{
    const std::uint32_t transparent = 0;
    aw::Reference<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &transparent)));
    if (!noise) {
        const std::uint32_t paper = 0xfff4f0eau;
        (void)layer->fillTile3D(0, 0, 0, kShaderBenchSide, kShaderBenchSide, 1, &paper);
        return layer;
    }
    std::mt19937 random(7);
    std::vector<std::uint32_t> band(static_cast<std::size_t>(kShaderBenchSide) * 128);
    for (int y = 0; y < kShaderBenchSide; y += 128) {
        for (auto& p : band)
            p = random() | 0xff000000u;
        (void)layer->setTile3D(0, y, 0, kShaderBenchSide, 128, 1, band.data());
    }
    return layer;
}

// Checked once before timing by the copies: both images hold the same pixels, row by row.
bool shaderBenchSame(ilImage& a, ilImage& b)
{
    std::vector<std::uint32_t> rowA(kShaderBenchSide), rowB(kShaderBenchSide);
    for (int y = 0; y < kShaderBenchSide; ++y) {
        if (a.getTile3D(0, y, 0, kShaderBenchSide, 1, 1, rowA.data()) != ilStatusOK ||
            b.getTile3D(0, y, 0, kShaderBenchSide, 1, 1, rowB.data()) != ilStatusOK || rowA != rowB)
            return false;
    }
    return true;
}

void BM_TwoTriangleTransform(benchmark::State& state)
{
    const auto type = static_cast<EResampleFilterType>(state.range(0));
    const bool threaded = state.range(1) != 0;
    aw::Reference<ilSmartImage> layer = shaderBenchLayer(true);
    const ilTile bounds(0, 0, 0, kShaderBenchSide, kShaderBenchSide, 1);
    aw::Reference<ilAWTiledImage> source(new ilAWTiledImage(ilSize(kShaderBenchSide, kShaderBenchSide, 1, 4), NullPixel));
    (void)source->copyFromSmartImage(layer.get(), bounds);

    // The triangles and rectangles a paged image's transform draws (pixel centres at halves).
    layer->SetScaleAndRotation(0.7f, 0.7f, 30.0f, 0.0f, 0.0f);
    const aw::vector<ResampleTriangle> triangles =
        PolygonShader::sCentredOnHalves(layer->getTransformTriangles(0, 0, kShaderBenchSide, kShaderBenchSide));
    int w = 0, h = 0, x = 0, y = 0;
    layer->getTargetSizeAndOffset(0, 0, kShaderBenchSide, kShaderBenchSide, w, h, x, y);
    const ilTile dstRect(-1, -1, 0, w + 3, h + 3, 1);
    const double drawn = 0.7 * 0.7 * kShaderBenchSide * double(kShaderBenchSide);

    const auto transform = [&](bool inBands) {
        aw::Reference<ilAWTiledImage> destination(new ilAWTiledImage(dstRect, NullPixel));
        aw::Reference<PolygonShader> shader(new PolygonShader());
        shader->enableThreaded(inBands);
        (void)shader->init(aw::Reference<ilImage>(source.get()), bounds, aw::Reference<ilImage>(destination.get()), dstRect);
        (void)shader->beginDraw(0, 0, false, createResampleFilter(type, ResampleFilter::eClampToEdge));
        shader->drawCoordTriangles(triangles);
        shader->endDraw();
        return destination;
    };
    {
        // Checked once before timing: the bands draw the frame the calling thread draws alone,
        // and the layer's middle lands opaque (the noise is opaque) at the frame's middle.
        const auto pixelsOf = [&](const aw::Reference<ilAWTiledImage>& image) {
            std::vector<std::uint32_t> all(std::size_t(dstRect.nx) * dstRect.ny);
            (void)image->getTile3D(dstRect.x, dstRect.y, 0, dstRect.nx, dstRect.ny, 1, all.data());
            return all;
        };
        const std::vector<std::uint32_t> alone = pixelsOf(transform(false));
        const std::uint32_t middle = alone[std::size_t(dstRect.ny / 2) * dstRect.nx + dstRect.nx / 2];
        if ((middle >> 24) != 0xFFu || pixelsOf(transform(true)) != alone) {
            state.SkipWithError("the transform does not draw the layer, or the bands draw another frame");
            return;
        }
    }
    double pixels = 0;
    for (auto _ : state) {
        aw::Reference<ilAWTiledImage> destination = transform(threaded);
        benchmark::DoNotOptimize(destination.get());
        pixels += drawn;
    }
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}

void BM_PageCopyIntoTiles(benchmark::State& state)
{
    aw::Reference<ilSmartImage> layer = shaderBenchLayer(state.range(0) != 0);
    const ilTile bounds(0, 0, 0, kShaderBenchSide, kShaderBenchSide, 1);
    {
        aw::Reference<ilAWTiledImage> tiled(new ilAWTiledImage(ilSize(kShaderBenchSide, kShaderBenchSide, 1, 4), NullPixel));
        if (tiled->copyFromSmartImage(layer.get(), bounds) != ilStatusOK || !shaderBenchSame(*layer, *tiled)) {
            state.SkipWithError("the tiles do not hold the layer's pixels");
            return;
        }
    }
    for (auto _ : state) {
        aw::Reference<ilAWTiledImage> tiled(new ilAWTiledImage(ilSize(kShaderBenchSide, kShaderBenchSide, 1, 4), NullPixel));
        benchmark::DoNotOptimize(tiled->copyFromSmartImage(layer.get(), bounds));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kShaderBenchSide) * kShaderBenchSide * 4);
}

void BM_PageCopyIntoPages(benchmark::State& state)
{
    aw::Reference<ilSmartImage> layer = shaderBenchLayer(state.range(0) != 0);
    const ilTile bounds(0, 0, 0, kShaderBenchSide, kShaderBenchSide, 1);
    aw::Reference<ilAWTiledImage> tiled(new ilAWTiledImage(ilSize(kShaderBenchSide, kShaderBenchSide, 1, 4), NullPixel));
    (void)tiled->copyFromSmartImage(layer.get(), bounds);
    const std::uint32_t transparent = 0;
    {
        aw::Reference<ilSmartImage> target(new ilSmartImage(ilPixel(ilUChar, 4, &transparent)));
        if (tiled->copyToSmartImage(target.get(), bounds) != ilStatusOK || !shaderBenchSame(*layer, *target)) {
            state.SkipWithError("the pages do not hold the tiles' pixels");
            return;
        }
    }
    for (auto _ : state) {
        aw::Reference<ilSmartImage> target(new ilSmartImage(ilPixel(ilUChar, 4, &transparent)));
        benchmark::DoNotOptimize(tiled->copyToSmartImage(target.get(), bounds));
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kShaderBenchSide) * kShaderBenchSide * 4);
}

} // namespace

BENCHMARK(BM_TwoTriangleTransform)
    ->ArgNames({"filter", "threaded"})
    ->ArgsProduct({{eNearest, eBilinear, eBicubic, eLanczos}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PageCopyIntoTiles)->ArgNames({"noise"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCopyIntoPages)->ArgNames({"noise"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
