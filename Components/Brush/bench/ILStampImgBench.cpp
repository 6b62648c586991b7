// Cost of one dab image on a dab-cache miss: the key, a private stamp copy, the image's
// recompute (tables, matrix, size) and its generator, for round and transformed (squish 0.5,
// angle 30) dabs, one colour and textured. The profile table is shared and built once, as in a
// stroke. Checked before timing: the dab covers its centre and leaves its corners clear, and a
// second miss draws the same bytes.
#include "BrushProfile.h"
#include "ILStampImg.h"
#include "ILStampImgKey.h"
#include "ImagePaintObj.h"
#include "Stamp.h"

#include "ilSPMemoryImg.h"

#include "awReference.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The pixels of a dab image drawn on a cache miss, as the timed loop draws it.
std::vector<std::uint8_t> missPixels(Stamp* stamp, int& width, int& height, int& channels)
{
    const ILStampImgKey key(stamp, 0.0f, 0.0f, 1);
    aw::Reference<Stamp> copy(new Stamp(*stamp));
    ILStampImg dab(copy.get(), &key.getTransform());
    width = dab.getWidth();
    height = dab.getHeight();
    channels = dab.getNumChans();
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * std::size_t(channels));
    if (pixels.empty() || dab.getTile3D(0, 0, 0, width, height, 1, pixels.data()) != ilStatusOK)
        return {};
    return pixels;
}

// A texture of a colour ramp, premultiplied.
ilSPMemoryImg* rampTexture(int side)
{
    auto* img = new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / side);
            p[1] = static_cast<std::uint8_t>(y * 255 / side);
            p[2] = 64;
            p[3] = 255;
        }
    (void)img->setTile3D(0, 0, 0, side, side, 1, px.data());
    return img;
}

void BM_DabImageMiss(benchmark::State& state)
{
    const float radius = static_cast<float>(state.range(0));
    const bool transformed = state.range(1) != 0;
    const bool textured = state.range(2) != 0;

    aw::Reference<Stamp> stamp(new Stamp);
    stamp->set_radius(radius);
    stamp->set_profile(MakeProfile(BrushProfile::eAirbrush, radius));
    stamp->set_color(0.8f, 0.2f, 0.1f, 1.0f);
    if (transformed) {
        stamp->set_squish(0.5f);
        stamp->set_angle(30.0f);
    }
    if (textured) {
        // An untransformed textured dab reads a texture of its own size; a transformed one
        // samples the level of a large texture that covers it.
        const int side = transformed ? 512 : 2 * static_cast<int>(radius) + 1;
        stamp->set_source(new ImagePaintObj(rampTexture(side)));
    }
    {
        ILStampImg warm(stamp.get()); // builds the class-wide maps and the shared profile table
        (void)warm.getWidth();
    }
    int w = 0, h = 0, c = 0;
    const std::vector<std::uint8_t> first = missPixels(stamp.get(), w, h, c);
    const std::vector<std::uint8_t> again = missPixels(stamp.get(), w, h, c);
    // The last channel is the coverage (alpha) of a one-colour or textured dab.
    const auto alphaAt = [&](int x, int y) { return first[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(c) + std::size_t(c - 1)]; };
    if (first.empty() || first != again || alphaAt(w / 2, h / 2) == 0 || alphaAt(0, 0) != 0 || alphaAt(w - 1, h - 1) != 0) {
        state.SkipWithError(("the dab image of radius " + std::to_string(radius) + " is not a dab").c_str());
        return;
    }

    for (auto _ : state) {
        const ILStampImgKey key(stamp.get(), 0.0f, 0.0f, 1);
        aw::Reference<Stamp> copy(new Stamp(*stamp));
        ILStampImg dab(copy.get(), &key.getTransform());
        ilLockRequest request;
        const ilStatus st = dab.lockPageSet(&request, 256, 1);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(request.page);
        dab.unlockPageSet(&request, 1);
    }
    state.SetLabel(std::string(transformed ? "transformed" : "round") + (textured ? ", textured" : ", one colour"));
}

} // namespace

BENCHMARK(BM_DabImageMiss)
    ->ArgsProduct({{8, 64, 255}, {0, 1}, {0, 1}})
    ->ArgNames({"radius", "transformed", "textured"})
    ->Unit(benchmark::kMicrosecond);
