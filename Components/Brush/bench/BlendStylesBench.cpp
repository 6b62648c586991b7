// The blend dispatch's fast paths on 128 x 128 blocks (one page), plain kernels against SSE2
// (items are pixels: items_per_second reads as pixels per second); and the masking painter per
// streamed dab and for the restore over a 1024 x 1024 union of pages. Checked before timing: the
// SSE2 forms blend the block to the plain kernels' bytes (and change it); the masking painter
// paints along its line only, and its restore puts back the snapshot where the mask says.

#include "BlendSimd.h"
#include "MaskingPaintOps.h"
#include "PaintOps.h"
#include "SoftPaintOps.h"
#include "Stamp.h"
#include "XYStream.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kBlendSide = 128;

enum BlendBenchPath {
    ePaint8,
    ePaintDeferred,
    ePaintPerPixel,
    eMarker,
    eSmudge,
    eColourless,
    eNormal,
    eMultiply,
    eAdd,
    eScreen,
    eOverlay,
    eChannelLock,
    eMaskBlend,
};

const char* const kBlendBenchNames[] = {"paint 8-bit", "paint 16-bit deferred", "paint per pixel", "marker",
                                        "smudge", "colourless marker", "Normal", "Multiply", "Add", "Screen",
                                        "Overlay", "channel lock (paint)", "mask blend"};

std::vector<std::uint32_t> blendBenchPixels(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> v(kBlendSide * kBlendSide);
    for (auto& p : v) {
        const unsigned a = random() & 255u;
        p = a << 24;
        for (int c = 0; c < 24; c += 8)
            p |= ((random() & 255u) * a / 255u) << c;
    }
    return v;
}

// A painter whose stamp defers its opacity, so the one-colour paint runs in 16 bits.
class BlendBenchPainter : public SoftPaintOps {
public:
    BlendBenchPainter() : SoftPaintOps(nullptr) {}
    Stamp* get_stamp() const override { return m_stamp; }
    Stamp* m_stamp = nullptr;
    using SoftPaintOps::prepareStampSourceLowBytes;
};

void BM_BlendPath(benchmark::State& state)
{
    const auto path = static_cast<BlendBenchPath>(state.range(0));
    const bool simd = state.range(1) != 0;
    if (simd && !BlendSimdBuilt()) {
        state.SkipWithError("no SSE2 forms in this build");
        return;
    }
    BlendSimdEnable(simd);
    state.SetLabel(std::string(kBlendBenchNames[path]) + (simd ? ", SSE2" : ", plain"));

    auto dst = blendBenchPixels(1), low = blendBenchPixels(2), src = blendBenchPixels(3), saved = blendBenchPixels(4);
    std::vector<std::uint8_t> cov(kBlendSide * kBlendSide);
    std::mt19937 random(5);
    for (auto& c : cov)
        c = static_cast<std::uint8_t>(random());
    Stamp stamp;
    stamp.set_opacity(1.0f, 0.5f, true);
    ilSPMemoryImg alpha(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved);
    BlendBenchPainter painter;
    painter.src_alpha_img(&alpha);
    painter.prepareStampSourceLowBytes(kBlendSide, kBlendSide);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    SoftPaintOps::SingleColorStamp_ = 0;
    int srcRow = kBlendSide, srcChannels = 4;
    const void* source = src.data();
    const std::uint8_t* coverage = cov.data();
    void* maskSource = nullptr;
    const std::uint32_t colour = 0xFF3060C0u;
    switch (path) {
    case ePaint8:
        srcRow = 0;
        source = &colour;
        break;
    case ePaintDeferred:
        painter.m_stamp = &stamp;
        srcRow = 0;
        source = &colour;
        break;
    case ePaintPerPixel:
        break;
    case eMarker:
        painter.SetStampBlendStyle(StrokeParameters::eMarker);
        break;
    case eSmudge:
        painter.SetStampBlendStyle(StrokeParameters::eSmudge);
        break;
    case eColourless:
        painter.SetStampBlendStyle(StrokeParameters::eMarkerColorless);
        break;
    case eChannelLock:
        painter.SetChannelLock(1);
        break;
    case eMaskBlend:
        painter.SetMaskBlend(true);
        srcChannels = 1;
        source = cov.data();
        coverage = nullptr;
        maskSource = saved.data();
        break;
    default: // the layer modes
        painter.src_alpha_img(nullptr);
        painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
        painter.SetPSDBlendMode(static_cast<PSDBlendMode>(path - eNormal));
        coverage = nullptr;
        break;
    }
    // One blend of fresh copies with the plain kernels and one with the timed form: the same
    // target, low bytes and (for the styles that carry paint) source.
    const auto blendCopies = [&](bool withSimd) {
        auto d = dst, l = low, sc = src;
        const void* from = source == static_cast<const void*>(src.data()) ? static_cast<const void*>(sc.data()) : source;
        painter.prepareStampSourceLowBytes(kBlendSide, kBlendSide);
        BlendSimdEnable(withSimd);
        painter.blend_it_switch_(0, 0, kBlendSide, kBlendSide, d.data(), kBlendSide, 4, 0xFFFFFFFFu, from, srcRow,
                                 srcChannels, 0, 0, coverage, kBlendSide, 0, 0, l.data(), maskSource);
        BlendSimdEnable(simd);
        d.insert(d.end(), l.begin(), l.end());
        d.insert(d.end(), sc.begin(), sc.end());
        return d;
    };
    const std::vector<std::uint32_t> reference = blendCopies(false);
    if (blendCopies(simd) != reference ||
        std::equal(dst.begin(), dst.end(), reference.begin())) {
        state.SkipWithError("the blend does not give the plain kernels' block");
        BlendSimdEnable(true);
        return;
    }
    painter.prepareStampSourceLowBytes(kBlendSide, kBlendSide);
    for (auto _ : state) {
        painter.blend_it_switch_(0, 0, kBlendSide, kBlendSide, dst.data(), kBlendSide, 4, 0xFFFFFFFFu, source, srcRow,
                                 srcChannels, 0, 0, coverage, kBlendSide, 0, 0, low.data(), maskSource);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlendSide * kBlendSide);
    BlendSimdEnable(true);
}
BENCHMARK(BM_BlendPath)->ArgsProduct({benchmark::CreateDenseRange(ePaint8, eMaskBlend, 1), {0, 1}});

// --- The masking painter.

// Draws each dab as a 21 x 21 square of one colour, as a round dab's pages would be touched.
class BlendBenchDabPainter : public PaintOps {
public:
    explicit BlendBenchDabPainter(ilImage* target) : PaintOps(target, 1)
    {
        (void)blend_func(eBlendOne, eBlendZero);
        m_stamp->ref();
        m_stamp->set_radius(10.0f);
    }
    ~BlendBenchDabPainter() override { m_stamp->unref(); }
    Stamp* get_stamp() const override { return m_stamp; }
    int draw_stamps(const Point* points, int count, float (*)()) override
    {
        for (int i = 0; i < count; ++i) {
            std::uint32_t colour = 0xFF2040C0u;
            (void)rect_fill(static_cast<int>(points[i].x) - 10, static_cast<int>(points[i].y) - 10, 21, 21, &colour,
                            nullptr);
        }
        return 0;
    }

private:
    Stamp* m_stamp = new Stamp;
};

class BlendBenchLine : public XYStream<float, PaintOps::Point> {
public:
    BlendBenchLine(int count, float step) : m_count(count), m_step(step) {}
    int next(PaintOps::Point& p) override
    {
        if (m_index >= m_count)
            return 0;
        p = PaintOps::Point(20.0f + m_step * static_cast<float>(m_index), 20.0f + 0.7f * m_step * static_cast<float>(m_index));
        ++m_index;
        return 1;
    }

private:
    int m_count, m_index = 0;
    float m_step;
};

ilSmartImage* blendBenchLayer(int side)
{
    const std::uint32_t none = 0, blue = 0xFFFF0000u;
    auto* layer = new ilSmartImage(ilPixel(ilUChar, 4, &none));
    (void)layer->fillTile3D(0, 0, 0, side, side, 1, &blue);
    layer->ref();
    return layer;
}

ilSmartImage* blendBenchMask(int side)
{
    const std::uint8_t zero = 0;
    auto* mask = new ilSmartImage(ilPixel(ilUChar, 1, &zero));
    std::vector<std::uint8_t> ramp(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ramp[static_cast<std::size_t>(y) * side + x] = static_cast<std::uint8_t>((x + y) & 255);
    (void)mask->setTile3D(0, 0, 0, side, side, 1, ramp.data());
    mask->ref();
    return mask;
}

// One operation of 64 streamed dabs across a 1024 x 1024 layer, restored at its end.
void BM_MaskingStreamedDab(benchmark::State& state)
{
    ilSmartImage* layer = blendBenchLayer(1024);
    ilSmartImage* mask = blendBenchMask(1024);
    BlendBenchDabPainter wrapped(layer);
    MaskingPaintOps masking(&wrapped, mask, 0, 0);
    {
        // The first dab's centre is painted (and masked or not, changed from blue or kept); far
        // from the line the layer stays blue.
        const std::uint32_t blue = 0xFFFF0000u;
        std::uint32_t before = 0, after = 0, far = 0;
        (void)layer->getTile3D(20, 20, 0, 1, 1, 1, &before);
        BlendBenchLine line(64, 14.0f);
        masking.BeginOperation();
        (void)masking.draw_stamps(line, nullptr);
        masking.EndOperation();
        std::vector<std::uint32_t> row(1024);
        bool changed = false;
        for (int y = 0; y < 1024 && !changed; y += 7) {
            (void)layer->getTile3D(0, y, 0, 1024, 1, 1, row.data());
            for (std::uint32_t p : row)
                changed = changed || p != blue;
        }
        (void)layer->getTile3D(20, 20, 0, 1, 1, 1, &after);
        (void)layer->getTile3D(1000, 40, 0, 1, 1, 1, &far);
        if (before != blue || !changed || far != blue) {
            state.SkipWithError("the masked dabs did not paint along their line only");
            ilImage::sRelease(mask);
            ilImage::sRelease(layer);
            return;
        }
        (void)after;
    }
    for (auto _ : state) {
        BlendBenchLine line(64, 14.0f);
        masking.BeginOperation();
        (void)masking.draw_stamps(line, nullptr);
        masking.EndOperation();
    }
    state.SetItemsProcessed(state.iterations() * 64);
    ilImage::sRelease(mask);
    ilImage::sRelease(layer);
}
BENCHMARK(BM_MaskingStreamedDab)->Unit(benchmark::kMicrosecond);

// The restore alone: a snapshot of 1024 x 1024 (64 pages) blended back through the mask.
void BM_MaskingRestore(benchmark::State& state)
{
    ilSmartImage* layer = blendBenchLayer(1024);
    ilSmartImage* mask = blendBenchMask(1024);
    BlendBenchDabPainter wrapped(layer);
    MaskingPaintOps masking(&wrapped, mask, 0, 0);
    const ilTile all(0, 0, 0, 1024, 1024, 1);
    {
        // The mask ramps along each row: a restored row holds both the red fill and pixels the
        // snapshot brought back.
        masking.PreMask(all);
        std::uint32_t red = 0xFF0000FFu;
        (void)wrapped.rect_fill(0, 0, 1024, 1024, &red, nullptr);
        masking.DoPostMask(&masking, masking.getRestoreRegion());
        masking.BeginOperation();
        masking.EndOperation();
        std::vector<std::uint32_t> row(1024);
        (void)layer->getTile3D(0, 0, 0, 1024, 1, 1, row.data());
        const auto reds = std::count(row.begin(), row.end(), red);
        if (reds == 0 || reds == static_cast<std::ptrdiff_t>(row.size())) {
            state.SkipWithError("the restore did not follow the mask");
            ilImage::sRelease(mask);
            ilImage::sRelease(layer);
            return;
        }
        const std::uint32_t blue = 0xFFFF0000u;
        (void)layer->fillTile3D(0, 0, 0, 1024, 1024, 1, &blue);
    }
    for (auto _ : state) {
        state.PauseTiming();
        masking.PreMask(all);
        std::uint32_t red = 0xFF0000FFu;
        (void)wrapped.rect_fill(0, 0, 1024, 1024, &red, nullptr);
        state.ResumeTiming();
        masking.DoPostMask(&masking, masking.getRestoreRegion());
        state.PauseTiming();
        masking.BeginOperation(); // drops the snapshot for the next round
        masking.EndOperation();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
    ilImage::sRelease(mask);
    ilImage::sRelease(layer);
}
BENCHMARK(BM_MaskingRestore)->Unit(benchmark::kMillisecond);

} // namespace
