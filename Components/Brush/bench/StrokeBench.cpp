// One brush stroke into a 4096 x 4096 paged layer (StrokeWorkload.h): 1000 pen samples along a
// Lissajous figure, pressure as each dab's opacity, a dab every quarter of the radius, the whole
// canvas in the clip. Reported: dabs per second and dab area per second (the sum of pi r^2 over
// the dabs, in Mpixel/s), per radius, edge hardness, dab cache (cold: the first stroke in an
// emptied cache; warm: a stroke after the same one) and stroke threads (VQ_THREADS). The CPU
// column is the whole process's (the stroke threads included): on a busy machine it shows the
// work apart from the waiting for a core.
//
// Before timing, each benchmark paints the stroke once as the timed loop does and checks its
// painted area and pixel checksum against the same dabs put one by one on one thread, outside
// the stroke machinery: a stroke that skipped dabs, or threads that blended out of order, stop
// the benchmark with an error instead of a figure. (The styles that carry paint from dab to dab
// are checked against a second stroke and the dab count instead.)

#include "StrokeWorkload.h"

#include "FakePaintHost.h"
#include "ILStampImpl.h"
#include "PaintOps.h"
#include "StampStrokeImpl.h"
#include "StrokeThreads.h"

#include "PCoreMemMgr.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace strokebench;

// Our strokes paint as in the application: with the paint-core memory manager started, as its
// main does, so that a layer's pages come from the manager's blocks. (Without it they come from
// the system allocator, which gives a freed layer's page memory back to the system and makes the
// next stroke fault it in again.) The peer benchmark runs without it, in a process of its own.
void paintLikeTheApplication()
{
    FakePaintHost::sInstall();
    PCoreMemMgr::startup();
}

// The dabs of the figure and the picture they leave, put one by one on one thread.
struct Reference {
    std::vector<Dab> dabs;
    Picture picture;
};

const Reference& strokeReference(float radius, int edgeHardness, StrokeParameters::EStampBlendStyle style)
{
    static std::map<std::tuple<float, int, int>, Reference> references;
    const auto key = std::make_tuple(radius, edgeHardness, static_cast<int>(style));
    auto found = references.find(key);
    if (found != references.end())
        return found->second;
    const int threads = StrokeThreadCount();
    SetStrokeThreadCount(1);
    Reference ref;
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        painter->SetStampBlendStyle(style);
        aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
        resetDither();
        paintStroke(painter.get(), stamp.get(), radius, &ref.dabs);
    }
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        painter->SetStampBlendStyle(style);
        aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
        resetDither();
        paintDabs(painter.get(), stamp.get(), ref.dabs);
        ref.picture = takePicture(layer.get());
    }
    SetStrokeThreadCount(threads);
    return references.emplace(key, std::move(ref)).first->second;
}

// Whether the one-by-one dabs stand for the stroke: the styles that carry paint from dab to dab
// (smudge, acrylic, colourless marker) pick up along the stream, so for them the reference is a
// second stroke instead.
bool dabsAreTheReference(StrokeParameters::EStampBlendStyle style)
{
    return style == StrokeParameters::ePaint || style == StrokeParameters::eMarker;
}

// The stroke's dabs, and the picture of the stroke as the timed loop paints it.
Picture paintChecked(float radius, int edgeHardness, StrokeParameters::EStampBlendStyle style, bool cold,
                     std::vector<Dab>& dabs)
{
    aw::Reference<ilSmartImage> layer = newLayer();
    aw::Reference<PaintOps> painter = newPainter(layer.get());
    painter->SetStampBlendStyle(style);
    aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
    if (cold)
        ILStampImpl::reset_cache();
    resetDither();
    paintStroke(painter.get(), stamp.get(), radius, &dabs);
    return takePicture(layer.get());
}

// Paints the stroke as the timed loop will and compares it with the reference; false (with the
// benchmark's error set) when they differ.
bool checkStroke(benchmark::State& state, const Reference& ref, float radius, int edgeHardness,
                 StrokeParameters::EStampBlendStyle style, bool cold)
{
    std::vector<Dab> dabs;
    const Picture got = paintChecked(radius, edgeHardness, style, cold, dabs);
    Picture expected = ref.picture;
    if (!dabsAreTheReference(style)) {
        std::vector<Dab> again;
        expected = paintChecked(radius, edgeHardness, style, cold, again);
    }
    if (dabs.size() != ref.dabs.size() || !(got == expected) || expected.painted == 0) {
        const std::string what = "stroke differs from its dabs put one by one: " + std::to_string(dabs.size()) +
                                 " dabs, " + std::to_string(got.painted) + " pixels painted against " +
                                 std::to_string(ref.dabs.size()) + " and " + std::to_string(expected.painted);
        state.SkipWithError(what.c_str());
        return false;
    }
    return true;
}

// The timed loop: a new layer and painter per stroke (made and released outside the timer), the
// cache emptied before each stroke when cold, filled by the check stroke when warm. overItself:
// the layer holds the same stroke, painted outside the timer, before the timed one.
void timeStrokes(benchmark::State& state, const Reference& ref, float radius, int edgeHardness,
                 StrokeParameters::EStampBlendStyle style, bool cold, bool overItself = false)
{
    aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
    for (auto _ : state) {
        state.PauseTiming();
        {
            aw::Reference<ilSmartImage> layer = newLayer();
            aw::Reference<PaintOps> painter = newPainter(layer.get());
            painter->SetStampBlendStyle(style);
            if (overItself)
                paintStroke(painter.get(), stamp.get(), radius);
            if (cold)
                ILStampImpl::reset_cache();
            state.ResumeTiming();
            paintStroke(painter.get(), stamp.get(), radius);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    const double strokes = static_cast<double>(state.iterations());
    state.counters["dabs/s"] = benchmark::Counter(strokes * static_cast<double>(ref.dabs.size()), benchmark::Counter::kIsRate);
    state.counters["Mpixel/s"] = benchmark::Counter(strokes * dabArea(ref.dabs) / 1e6, benchmark::Counter::kIsRate);
    state.counters["dabs"] = static_cast<double>(ref.dabs.size());
}

void BM_Stroke(benchmark::State& state)
{
    paintLikeTheApplication();
    SetStrokeImplParms(0, 0, 0, 0, false);
    const float radius = static_cast<float>(state.range(0));
    const int edgeHardness = static_cast<int>(state.range(1));
    const bool cold = state.range(2) == 0;
    const int threads = static_cast<int>(state.range(3));
    const Reference& ref = strokeReference(radius, edgeHardness, StrokeParameters::ePaint);
    SetStrokeThreadCount(threads);
    if (checkStroke(state, ref, radius, edgeHardness, StrokeParameters::ePaint, cold))
        timeStrokes(state, ref, radius, edgeHardness, StrokeParameters::ePaint, cold);
    SetStrokeThreadCount(1);
}
BENCHMARK(BM_Stroke)
    ->ArgsProduct({{5, 50, 200}, {100, 50}, {0, 1}, {1, 2, 4, 8}})
    ->ArgNames({"radius", "hardness", "warm", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The warm stroke painted over itself: every page it touches already holds paint, so the time is
// the dabs' own (stamp set-up, dab cache, page locks, blends) without making the layer's pages,
// which BM_Stroke's fresh layer pays for. Checked first against the dabs put one by one twice.
void BM_StrokeOverItself(benchmark::State& state)
{
    paintLikeTheApplication();
    SetStrokeImplParms(0, 0, 0, 0, false);
    const float radius = static_cast<float>(state.range(0));
    const int edgeHardness = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    const Reference& ref = strokeReference(radius, edgeHardness, StrokeParameters::ePaint);
    SetStrokeThreadCount(1);
    aw::Reference<Stamp> stamp = makeStamp(radius, edgeHardness);
    Picture expected;
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        resetDither();
        paintDabs(painter.get(), stamp.get(), ref.dabs);
        paintDabs(painter.get(), stamp.get(), ref.dabs);
        expected = takePicture(layer.get());
    }
    SetStrokeThreadCount(threads);
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        resetDither();
        std::vector<Dab> first, second;
        paintStroke(painter.get(), stamp.get(), radius, &first);
        paintStroke(painter.get(), stamp.get(), radius, &second);
        const Picture got = takePicture(layer.get());
        if (first.size() != ref.dabs.size() || second.size() != ref.dabs.size() || !(got == expected)) {
            state.SkipWithError("the stroke over itself differs from its dabs put one by one twice");
            SetStrokeThreadCount(1);
            return;
        }
    }
    timeStrokes(state, ref, radius, edgeHardness, StrokeParameters::ePaint, false, true);
    SetStrokeThreadCount(1);
}
BENCHMARK(BM_StrokeOverItself)
    ->ArgsProduct({{5, 50, 200}, {100, 50}, {1, 8}})
    ->ArgNames({"radius", "hardness", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Where a blend starts to be split over the stroke threads (StrokeThreadsBands): the warm stroke
// at dab radii around the threshold, on one thread (split 0), on 8 threads splitting every blend
// of 64 x 64 pixels or more in bands of 8 rows (split 1), on 8 threads with the default threshold
// (split 2) and with a threshold between the two, 96 x 96 pixels in bands of 2048 (split 3). Wall and process CPU time: a split that costs more to
// hand over than the blend it shares out shows in both.
void BM_BlendApart(benchmark::State& state)
{
    paintLikeTheApplication();
    SetStrokeImplParms(0, 0, 0, 0, false);
    const float radius = static_cast<float>(state.range(0));
    const int split = static_cast<int>(state.range(1));
    const Reference& ref = strokeReference(radius, 100, StrokeParameters::ePaint);
    SetStrokeThreadCount(split == 0 ? 1 : 8);
    if (split == 1)
        SetStrokeThreadsSplit(64 * 64, 1);
    if (split == 3)
        SetStrokeThreadsSplit(96 * 96, 2048);
    const std::int64_t runsBefore = StrokeThreadsSplitRuns();
    if (checkStroke(state, ref, radius, 100, StrokeParameters::ePaint, false))
        timeStrokes(state, ref, radius, 100, StrokeParameters::ePaint, false);
    state.counters["split runs"] = static_cast<double>(StrokeThreadsSplitRuns() - runsBefore);
    SetStrokeThreadsSplit(kStrokeThreadsMinPixels, kStrokeThreadsMinBandPixels);
    SetStrokeThreadCount(1);
}
BENCHMARK(BM_BlendApart)
    ->ArgsProduct({{24, 32, 50, 64, 96, 150}, {0, 1, 2, 3}})
    ->ArgNames({"radius", "split"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The stamp blend styles other than paint on the same stroke, warm, one thread.
void BM_StrokeStyle(benchmark::State& state)
{
    paintLikeTheApplication();
    SetStrokeImplParms(0, 0, 0, 0, false);
    SetStrokeThreadCount(1);
    const float radius = static_cast<float>(state.range(0));
    const auto style = static_cast<StrokeParameters::EStampBlendStyle>(state.range(1));
    const Reference& ref = strokeReference(radius, 100, style);
    if (checkStroke(state, ref, radius, 100, style, false))
        timeStrokes(state, ref, radius, 100, style, false);
}
BENCHMARK(BM_StrokeStyle)
    ->ArgsProduct({{5, 50},
                   {StrokeParameters::eMarker, StrokeParameters::eSmudge, StrokeParameters::eAcrylic,
                    StrokeParameters::eMarkerColorless}})
    ->ArgNames({"radius", "style"})
    ->Unit(benchmark::kMillisecond);

// The dab cache under angle jitter: each dab's angle (a multiple of 3 degrees) is a shape of
// its own, so wider jitter means more shapes to render and keep. Checked first: the jittered
// stroke places as many dabs as the plain one and paints.
void BM_StrokeAngleJitterCache(benchmark::State& state)
{
    paintLikeTheApplication();
    SetStrokeThreadCount(1);
    const float radius = static_cast<float>(state.range(0));
    const float jitter = static_cast<float>(state.range(1));
    SetStrokeImplParms(0, 0, 0, 0, false);
    const Reference& ref = strokeReference(radius, 100, StrokeParameters::ePaint);
    SetStrokeImplParms(0, jitter, 0, 0, false);
    aw::Reference<Stamp> stamp = makeStamp(radius, 100);
    {
        aw::Reference<ilSmartImage> layer = newLayer();
        aw::Reference<PaintOps> painter = newPainter(layer.get());
        std::vector<Dab> dabs;
        std::srand(1);
        paintStroke(painter.get(), stamp.get(), radius, &dabs);
        if (dabs.size() != ref.dabs.size() || takePicture(layer.get()).painted == 0) {
            state.SkipWithError("the jittered stroke lost dabs");
            SetStrokeImplParms(0, 0, 0, 0, false);
            return;
        }
    }
    ILStampImpl::reset_cache();
    ILStampImpl::cache_().resetCounters();
    for (auto _ : state) {
        state.PauseTiming();
        {
            aw::Reference<ilSmartImage> layer = newLayer();
            aw::Reference<PaintOps> painter = newPainter(layer.get());
            state.ResumeTiming();
            paintStroke(painter.get(), stamp.get(), radius);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    SetStrokeImplParms(0, 0, 0, 0, false);
    const StampImplCache& cache = ILStampImpl::cache_();
    const double lookups = static_cast<double>(cache.hits() + cache.misses());
    state.counters["hit rate"] = lookups > 0 ? static_cast<double>(cache.hits()) / lookups : 0.0;
    state.counters["entries"] = cache.count();
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                      static_cast<double>(ref.dabs.size()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrokeAngleJitterCache)
    ->ArgsProduct({{5, 50}, {0, 10, 45, 180}})
    ->ArgNames({"radius", "jitter"})
    ->Unit(benchmark::kMillisecond);

} // namespace
