// The deferred dispatch under a burst of pointer moves: the cost of holding each move, and the
// one delivery the burst ends in.

#include "awUIEvent.h"
#include "awUIRecordingFactory.h"
#include "awUIWindowInteractionHandler.h"

#include <benchmark/benchmark.h>

namespace {

class CountingHandler : public awUI::IWindowInteractionHandler {
public:
    bool onMouseEvent(awUI::MouseEvent&) override
    {
        ++delivered;
        return true;
    }
    long delivered = 0;
};

// The handler is local, so its count starts at zero each time the library calls this function and
// matches the iterations of that same state.
void BM_PushBurstOfMoves(benchmark::State& state)
{
    const int burst = static_cast<int>(state.range(0));
    awUI::RecordingFactory factory;
    CountingHandler handler;
    std::vector<awUI::MouseEvent> moves;
    for (int i = 0; i < burst; ++i)
        moves.emplace_back(awLinear::Point2(i, i), awLinear::Point2(i, i), awLinear::Point2(i, i),
                           awUI::MouseEvent::eNone, 0, 0, 0);
    for (auto _ : state) {
        for (awUI::MouseEvent& e : moves)
            handler.deferForwardEvent(e);
        // Firing the timers inside the timed loop ends the burst, so the delivery is part of the
        // measured cost.
        factory.fireTimers();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    // One delivery per burst gives 1; a call for every move would give 1000 with the registered
    // argument.
    state.counters["deliveries/burst"] = static_cast<double>(handler.delivered) / state.iterations();
    // Rate and invert together yield elapsed time divided by moves, not moves per second.
    state.counters["ns/move"] = benchmark::Counter(static_cast<double>(state.iterations()) * burst,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    factory.calls.clear();
}
BENCHMARK(BM_PushBurstOfMoves)->Arg(1000);

} // namespace
