// A stroke's cost in the recording path: samples through a persistent action's inputEvent
// (stamp, keep, execute, report to the playback manager), and the properties round trip of the
// events a recording file writes and reads. Checked once before timing: the action keeps every
// sample, and an event read back from its properties is the event written.
#include "TpStrokeDeltaEvent.h"
#include "TpStrokePointEvent.h"
#include "awBenchAllocations.h"
#include "awDictionary.h"
#include "awPersistentAction.h"
#include "awPlaybackManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Allocations are counted by Base_BenchSupport (none in builds that route operator new).
#define VQ_BENCH_ALLOCATIONS() awBench::allocationCount()
constexpr bool kCountsAllocations = awBench::kCountsAllocations;

namespace {

// A stroke action that executes nothing, so only the recording path is measured.
class BenchStrokeAction final : public awPersistentAction {
public:
    BenchStrokeAction() : awPersistentAction(false) {}
    void executeEvent(awActionEvent*) override {}
    awPersistentAction* newInstance() override { return new BenchStrokeAction; }
    bool performAction() override { return awPersistentAction::performAction(); }
    awString::CString stringName() const override { return "BenchStroke"; }
};

constexpr int kSamples = 100000;

// A stroke moving about one pixel per sample: mostly deltas, a point every 256.
void inputSamples(BenchStrokeAction& action)
{
    for (int i = 0; i < kSamples; ++i) {
        if (i % 256 == 0)
            action.inputEvent(new TpStrokePointEvent(i * 0.01f, 50.0f, 0.5f));
        else
            action.inputEvent(new TpStrokeDeltaEvent(256, 3, 0.5f, 4));
    }
}

void BM_InputEventSamples(benchmark::State& state)
{
    {
        BenchStrokeAction action;
        inputSamples(action);
        if (action.numEvents() != kSamples) {
            state.SkipWithError("the action does not keep every sample");
            return;
        }
    }
    long allocations = 0;
    for (auto _ : state) {
        BenchStrokeAction action;
        const long before = VQ_BENCH_ALLOCATIONS();
        inputSamples(action);
        allocations += VQ_BENCH_ALLOCATIONS() - before;
        benchmark::DoNotOptimize(action.numEvents());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    if (kCountsAllocations)
        state.counters["allocs/sample"] =
            benchmark::Counter(static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kSamples));
}
BENCHMARK(BM_InputEventSamples)->Unit(benchmark::kMillisecond);

void BM_StrokeEventPropertiesRoundTrip(benchmark::State& state)
{
    std::vector<std::unique_ptr<TpStrokePointEvent>> points;
    std::vector<std::unique_ptr<TpStrokeDeltaEvent>> deltas;
    for (int i = 0; i < kSamples / 2; ++i) {
        points.push_back(std::make_unique<TpStrokePointEvent>(i * 0.37f, i * 0.11f, (i % 100) * 0.01f));
        points.back()->setTimeStamp(i * 0.004);
        deltas.push_back(std::make_unique<TpStrokeDeltaEvent>(static_cast<short>(i % 500),
                                                              static_cast<short>(-(i % 300)), 0.5f, 4));
    }
    TpStrokePointEvent pointSink;
    TpStrokeDeltaEvent deltaSink;
    // Event i of each kind written to its properties and read back into the sinks.
    const auto roundTrip = [&](int i) {
        awDictionary* p = points[i]->properties();
        pointSink.setProperties(p);
        p->release();
        awDictionary* d = deltas[i]->properties();
        deltaSink.setProperties(d);
        d->release();
    };
    for (int i = 0; i < kSamples / 2; i += 997) {
        roundTrip(i);
        const TpStrokePointEvent& point = *points[i];
        const TpStrokeDeltaEvent& delta = *deltas[i];
        if (pointSink.x() != point.x() || pointSink.y() != point.y() || pointSink.pressure() != point.pressure() ||
            pointSink.time() != point.time() || deltaSink.dx() != delta.dx() || deltaSink.dy() != delta.dy() ||
            deltaSink.pressure() != delta.pressure() || deltaSink.dt() != delta.dt()) {
            state.SkipWithError("an event read back from its properties is not the event written");
            return;
        }
    }
    long allocations = 0;
    for (auto _ : state) {
        const long before = VQ_BENCH_ALLOCATIONS();
        for (int i = 0; i < kSamples / 2; ++i)
            roundTrip(i);
        allocations += VQ_BENCH_ALLOCATIONS() - before;
        benchmark::DoNotOptimize(pointSink.time());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    if (kCountsAllocations)
        state.counters["allocs/event"] =
            benchmark::Counter(static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kSamples));
}
BENCHMARK(BM_StrokeEventPropertiesRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
