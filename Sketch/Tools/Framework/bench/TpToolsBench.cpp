// The canvas tools' hot paths: a pen drag from the tool manager's signal to the current tool while
// every pen signal has a receiver, and the visible-canvas test of a finished shape's 181 points,
// with the view straight and turned. Checked once before timing: the drag reaches the tool with
// its position, and the test finds the shape visible and the same shape moved off the canvas not.
#include "TpSketchToolManager.h"
#include "TpTool.h"

#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"
#include "TpPenEvent.h"

#include "PaintManager.h"

#include "awBenchAllocations.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Allocations are counted by Base_BenchSupport (none in builds that route operator new).
#define VQ_TOOL_ALLOCATIONS() awBench::allocationCount()

namespace {
// A brush-like tool listening to every pen signal while current.
class ListeningTool final : public TpTool {
public:
    explicit ListeningTool(TpSketchToolManager* manager) : TpTool(manager) {}
    bool init() override
    {
        TpSketchToolManager* m = sketchToolManager();
        auto pen = [this](const TpPenEvent& e) { m_currentPoint = Point(e.x * e.viewScale, e.y * e.viewScale); };
        auto none = [this] { ++m_others; };
        for (auto* signal : {&m->m_penDragSignal, &m->m_penMoveInAirSignal, &m->m_penDownSignal, &m->m_penUpSignal,
                             &m->m_penMoveOverLagoonSignal, &m->m_fakePenDownSignal, &m->m_fakePenUpSignal})
            signal->connect(m_signalClient, pen);
        for (auto* signal : {&m->m_viewChangedSignal, &m->m_penFlipSignal, &m->m_penUnflipSignal,
                             &m->m_updateScrollBarSignal, &m->m_resizedSignal})
            signal->connect(m_signalClient, none);
        m->m_scrollBarSignal.connect(m_signalClient, [this](const TpScrollBarMessage&) { ++m_others; });
        setActive();
        return true;
    }
    int getToolName() const override { return 0; }
    awString::IString getToolNameString() const override { return awString::IString(L"BrushTool"); }
    float x() const { return m_currentPoint.x; }

private:
    int m_others = 0;
};

awTool* makeListeningTool(const TpSketchToolManager::FactoryArgs& args) { return new ListeningTool(args.manager); }

// A memory canvas view of 800 by 600 with its controller, the canvas 400 by 300 in its middle.
struct BenchCanvas {
    BenchCanvas()
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        view = std::make_unique<TpMemoryCanvasView>(800, 600);
        view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        controller->init(view.get());
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(400, 300, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(image.get());
    }
    ~BenchCanvas()
    {
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
    }
    void turn(float degrees)
    {
        // The canvas's middle on the view's middle. A straight view places the canvas at
        // centre - offset, a turned one turns it about the centre from -(offset + centre), so the
        // two need offsets of opposite sign.
        LayerStackTransform t;
        const float sign = degrees == 0.0f ? 1.0f : -1.0f;
        t.offsetX = sign * 200, t.offsetY = sign * 150;
        t.centerX = 400, t.centerY = 300;
        t.rotation = degrees;
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
};

void BM_PenDragToCurrentTool(benchmark::State& state)
{
    BenchCanvas canvas;
    TpSketchToolManager::sUnregisterAll();
    TpSketchToolManager::sRegisterTool(0, makeListeningTool);
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    auto* tool = static_cast<ListeningTool*>(manager->getTool(0));
    TpPenEvent event(10.0f, 20.0f, 0.5f, 0u, TpPenEvent::eDeviceTablet, 1.0f);
    manager->m_penDragSignal.send(event);
    if (!tool || tool->x() != event.x * event.viewScale) {
        state.SkipWithError("the drag does not reach the current tool");
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        return;
    }
    const long before = VQ_TOOL_ALLOCATIONS();
    for (auto _ : state) {
        event.x += 0.25f;
        manager->m_penDragSignal.send(event);
        benchmark::DoNotOptimize(tool->x());
    }
    state.counters["allocs/drag"] = benchmark::Counter(static_cast<double>(VQ_TOOL_ALLOCATIONS() - before),
                                                       benchmark::Counter::kAvgIterations);
    TpSketchToolManager::sDestroyInstance();
    TpSketchToolManager::sUnregisterAll();
}
BENCHMARK(BM_PenDragToCurrentTool);

// 181 points of a circle around the canvas centre, as a finished oval hands them over.
void BM_PointsInsideVisibleCanvas(benchmark::State& state)
{
    BenchCanvas canvas;
    canvas.turn(static_cast<float>(state.range(0)));
    std::vector<float> points;
    for (int i = 0; i < 181; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / 181.0;
        points.push_back(static_cast<float>(400.0 + 100.0 * std::cos(a)));
        points.push_back(static_cast<float>(300.0 + 80.0 * std::sin(a)));
    }
    std::vector<float> away(points);
    for (std::size_t i = 0; i < away.size(); i += 2)
        away[i] += 5000.0f;
    if (!TpTool::arePointsInsideVisibleCanvas(points.data(), 181) ||
        TpTool::arePointsInsideVisibleCanvas(away.data(), 181)) {
        state.SkipWithError("the visible-canvas test does not tell the shape on the canvas from one off it");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TpTool::arePointsInsideVisibleCanvas(points.data(), 181));
    state.SetItemsProcessed(state.iterations() * 181);
}
BENCHMARK(BM_PointsInsideVisibleCanvas)->Arg(0)->Arg(30);
} // namespace
