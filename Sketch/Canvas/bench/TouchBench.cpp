// Touch: the time from a record pushed to the gesture's dispatch of it (a free transform's
// update reaching the notification centre's delivery), and how often an idle device's worker
// wakes with nothing to do (it waits on a condition: 0 expected). Checked once before timing: a
// spread made of records reaches the delivery.

#include "TpGestureNotificationCenter.h"
#include "TpMultiTouch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts deliveries; the newest transform's scale marks which record it came from.
class CountingCentre final : public TpGestureNotificationCenter {
public:
    std::atomic<int> updates{0};
    std::atomic<float> lastScale{0.0f};

protected:
    void onFreeXformBegin() override {}
    void onFreeXformUpdate(const Transform& t) override
    {
        lastScale = t.scale;
        ++updates;
    }
    void onFreeXformEnd() override {}
    void onDoubleTap() override {}
};

class BenchView final : public TpGestureView {
public:
    bool viewTransform(TpFreeXformCalculator::Transform& t) override
    {
        t = TpFreeXformCalculator::Transform{};
        t.pivotX = 400.0f;
        t.pivotY = 300.0f;
        return true;
    }
    bool rotateCanvas() override { return false; }
};

CountingCentre* s_centre = nullptr;

TouchData rec(int finger, int phase, float x, float px)
{
    TouchData r;
    r.fingerId = finger;
    r.phase = phase;
    r.x = x;
    r.y = 150.0f;
    r.physX = px;
    r.physY = 38.0f;
    r.confident = true;
    return r;
}

// Two fingers down and started on device id; the transform runs afterwards.
bool startSpread(TpGestureInterpreter& interpreter, unsigned id)
{
    interpreter.pushTouchData(id, rec(0, 0, 150, 38));
    interpreter.pushTouchData(id, rec(1, 0, 250, 70));
    interpreter.pushTouchData(id, rec(0, 1, 150, 38));
    interpreter.pushTouchData(id, rec(1, 1, 250, 70));
    interpreter.pushTouchData(id, rec(1, 1, 290, 80));
    for (int i = 0; i < 2000 && !s_centre->transformRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return s_centre->transformRunning();
}

void installCentre()
{
    TpGestureNotificationCenter::sDestroy();
    TpGestureNotificationCenter::sInstallMaker([]() -> TpGestureNotificationCenter* { return s_centre = new CountingCentre(); });
    (void)TpGestureNotificationCenter::theOne();
}

void BM_TouchRecordToDelivery(benchmark::State& state)
{
    installCentre();
    BenchView view;
    TpGestureInterpreter interpreter(&view);
    const unsigned id = interpreter.registerDevice(0);
    if (!startSpread(interpreter, id)) {
        state.SkipWithError("the spread never started");
        return;
    }
    float x = 300.0f;
    for (auto _ : state) {
        // Each record moves the finger far enough to be reported; wait for its delivery.
        x += 30.0f;
        if (x > 2000.0f)
            x = 300.0f;
        const int before = s_centre->updates.load();
        interpreter.pushTouchData(id, rec(1, 1, x, x / 4.0f));
        while (s_centre->updates.load() == before)
            std::this_thread::yield();
    }
    interpreter.unregisterDevice(id);
    TpGestureNotificationCenter::sDestroy();
    TpGestureNotificationCenter::sInstallMaker(nullptr);
}
BENCHMARK(BM_TouchRecordToDelivery)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An attached device with nothing to do, for 200 ms: the worker's wake-ups per second.
void BM_TouchIdleWakeups(benchmark::State& state)
{
    BenchView view;
    TpGestureInterpreter interpreter(&view);
    const unsigned id = interpreter.registerDevice(0);
    TpDeviceBoundGestureInterpreter* device = interpreter.interpreter(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the worker is waiting
    const int before = device ? device->wakeups() : 0;
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int woke = device ? device->wakeups() - before : -1;
    state.counters["idle_wakeups_per_s"] = woke / 0.2;
    interpreter.unregisterDevice(id);
}
BENCHMARK(BM_TouchIdleWakeups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
