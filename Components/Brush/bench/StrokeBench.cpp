// One brush stroke into a 4096 x 4096 paged layer: 1000 pen samples along a Lissajous figure,
// pen pressure through the pressure filter driving each dab's opacity, a dab every quarter of
// the radius. Reported: dabs per second and dab area per second (the sum of pi r^2 over the
// dabs, clipped to the canvas, in Mpixel/s), per profile, radius, pressure hardness and blend
// style. A second benchmark gives the dab cache's hit rate under angle jitter.

#include "BrushProfile.h"
#include "FakePaintHost.h"
#include "FltInterpolate2D.h"
#include "ILStampImpl.h"
#include "PaintOps.h"
#include "Stamp.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "StrokeParameters.h"
#include "TpressureFilter.h"

#include "awReference.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kCanvas = 4096;
constexpr int kSamples = 1000;

struct BenchDabs {
    std::int64_t count = 0;
    double area = 0.0;
};
BenchDabs benchDabs;

// The area of the disc of radius r at (x, y) inside the canvas, by columns for the rare disc
// that reaches past an edge.
double clippedDiscArea(double x, double y, double r)
{
    if (x - r >= 0 && y - r >= 0 && x + r <= kCanvas && y + r <= kCanvas)
        return std::numbers::pi * r * r;
    double area = 0.0;
    const double step = std::max(r / 256.0, 1e-3);
    for (double u = std::max(0.0, x - r); u < std::min<double>(kCanvas, x + r); u += step) {
        const double du = u + step / 2 - x;
        const double h = std::sqrt(std::max(0.0, r * r - du * du));
        area += step * std::max(0.0, std::min<double>(kCanvas, y + h) - std::max(0.0, y - h));
    }
    return area;
}

void benchRecordDabs(int count, StrokeFeedbackPoint* points)
{
    for (int i = 0; i < count; ++i) {
        ++benchDabs.count;
        benchDabs.area += clippedDiscArea(points[i].x, points[i].y, points[i].radius);
    }
}

// The spacing bias that puts a dab every r / 4 (the stroke spacing is P(r) percent of r).
double quarterRadiusBias(float r)
{
    const double percent = r < 4.0f    ? (75.0 - 2.37467 * (r - 1.05)) * 0.5
                           : r < 20.0f ? (75.0 - 2.37467 * (r - 1.05)) * ((r - 4.0) * 0.03125 + 0.5)
                                       : 30.0;
    return 25.0 / percent;
}

// One stroke of the figure with the given stamp, style and pressure hardness into a new layer.
void benchStroke(Stamp* stamp, StrokeParameters::EStampBlendStyle style, float hardness, float radius)
{
    std::uint32_t zero = 0;
    aw::Reference<ilSmartImage> layer(new ilSmartImage(ilPixel(ilUChar, 4, &zero)));
    aw::Reference<PaintOps> painter(new PaintOps(layer.get(), 1));
    painter->set_application_mode(0, nullptr);
    painter->SetStampBlendStyle(style);
    TpressureFilter pressure(0, 65535);
    pressure.setHardness(hardness);
    Stroke stroke;
    stroke.setOmitted(false, false, false, false);
    aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
    StampStrokeImpl impl(&stroke, painter.get(), stamp, path.get(), quarterRadiusBias(radius));
    impl.setFeedback(&benchRecordDabs);
    painter->BeginStroke();
    stroke.BeginStroke();
    for (int i = 0; i < kSamples; ++i) {
        const double t = 2.0 * std::numbers::pi * i / kSamples;
        const float x = static_cast<float>(kCanvas * (0.5 + 0.45 * std::cos(3 * t)));
        const float y = static_cast<float>(kCanvas * (0.5 + 0.45 * std::sin(2 * t)));
        const double p = 0.65 - 0.35 * std::cos(3 * t);
        const float opacity = pressure.getFilteredValue(static_cast<int>(p * 65535.0));
        (void)stroke.add_point(Stroke::Point(x, y), radius, opacity, 1.0f, 0.0f);
        if (i == kSamples - 1)
            stroke.EndStroke();
        (void)impl.update();
    }
    painter->EndStroke();
}

aw::Reference<Stamp> benchStamp(BrushProfile::BrushProfileType profile, float radius)
{
    aw::Reference<Stamp> s(new Stamp);
    s->set_color(0.8f, 0.1f, 0.1f, 1.0f);
    s->set_radius(radius);
    s->setMaxRadius(radius);
    s->set_profile(MakeProfile(profile, radius));
    return s;
}

void BM_Stroke(benchmark::State& state)
{
    FakePaintHost::sInstall();
    const auto profile = static_cast<BrushProfile::BrushProfileType>(state.range(0));
    const float radius = static_cast<float>(state.range(1));
    const float hardness = static_cast<float>(state.range(2)) / 100.0f;
    const auto style = static_cast<StrokeParameters::EStampBlendStyle>(state.range(3));
    SetStrokeImplParms(0, 0, 0, 0, false);
    ILStampImpl::reset_cache();
    benchDabs = {};
    for (auto _ : state) {
        aw::Reference<Stamp> stamp = benchStamp(profile, radius);
        benchStroke(stamp.get(), style, hardness, radius);
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(benchDabs.count), benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(benchDabs.area / 1e6, benchmark::Counter::kIsRate);
    state.counters["dabs"] = static_cast<double>(benchDabs.count) / static_cast<double>(state.iterations());
}

void benchStrokeArgs(benchmark::internal::Benchmark* b)
{
    for (int profile : {BrushProfile::eHardSolid, BrushProfile::eAirbrush})
        for (int radius : {5, 50, 200})
            for (int hardness : {100, 50})
                for (int style : {StrokeParameters::ePaint, StrokeParameters::eMarker, StrokeParameters::eSmudge,
                                  StrokeParameters::eAcrylic, StrokeParameters::eMarkerColorless})
                    b->Args({profile, radius, hardness, style});
    b->ArgNames({"profile", "radius", "hardness", "style"});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Stroke)->Apply(benchStrokeArgs);

// The dab cache under angle jitter: each dab's angle (a multiple of 3 degrees) is a shape of
// its own, so wider jitter means more shapes to render and keep.
void BM_StrokeAngleJitterCache(benchmark::State& state)
{
    FakePaintHost::sInstall();
    const float radius = static_cast<float>(state.range(0));
    const float jitter = static_cast<float>(state.range(1));
    SetStrokeImplParms(0, jitter, 0, 0, false);
    ILStampImpl::reset_cache();
    ILStampImpl::cache_().resetCounters();
    benchDabs = {};
    for (auto _ : state) {
        aw::Reference<Stamp> stamp = benchStamp(BrushProfile::eHardSolid, radius);
        benchStroke(stamp.get(), StrokeParameters::ePaint, 0.5f, radius);
    }
    SetStrokeImplParms(0, 0, 0, 0, false);
    const StampImplCache& cache = ILStampImpl::cache_();
    const double lookups = static_cast<double>(cache.hits() + cache.misses());
    state.counters["hit rate"] = lookups > 0 ? static_cast<double>(cache.hits()) / lookups : 0.0;
    state.counters["entries"] = cache.count();
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(benchDabs.count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrokeAngleJitterCache)
    ->ArgsProduct({{5, 50}, {0, 10, 45, 180}})
    ->ArgNames({"radius", "jitter"})
    ->Unit(benchmark::kMillisecond);

} // namespace
