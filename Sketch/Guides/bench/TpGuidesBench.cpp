// The guide handles' hot paths, with allocations counted per call:
// - one hover sample over the French curve's six handles, as the guide frame handles it (each
//   handle hit-tested and shown in its state; the pen walks a circle, so handles light and go
//   dark as it passes);
// - one turn of the ellipse's Proportion handle (its three pictures turned and cut back to
//   size) in display mode 0 (42-pixel pictures) and mode 1 (84 pixels).
// Checked once before timing: the hover lit a handle, the turn made pictures.

#include "TpGuideManipulators.h"
#include "TpSnapGuideFrame.h"

#include "PictureResources.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"
#include "awBenchAllocations.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
// Handle pictures of the real size: 42 pixels, 84 in high resolution.
class BenchGuidePictures final : public PictureResources {
public:
    // The name is ignored, so each handle gets a picture of the same make. Whoever asks receives a
    // new image in a counted reference, which means pictures are not shared between handles by
    // this class.
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        const int side = mode() == eHighResolution ? 84 : 42;
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        // Splits each row into a dark left half and a light right half, opaque throughout: at side
        // 42 columns 0 to 20 are dark and 21 to 41 light. An upright edge makes a turned picture
        // differ from the unturned one.
        for (int i = 0; i < side * side; ++i)
            p[i] = (i % side) < side / 2 ? 0xFF303030u : 0xFFE0E0E0u;
        return image;
    }
};

// Nothing here advances this clock, so the engine timers installed on it see no time pass while a
// benchmark runs.
double s_guidesNow = 100.0;
double guidesClock() { return s_guidesNow; }

// Builds the canvas the handles draw on out of process-wide parts: the resource manager, PaintCore
// and the engine timers. Two of these must not be alive at once, since the destructor of one would
// take those parts from the other. Check ok before use; the constructor reports failure in no
// other way.
struct GuidesBenchCanvas {
    explicit GuidesBenchCanvas(float scale)
    {
        // The picture source goes in before the view and the controller are made, so pictures
        // loaded from here on come from BenchGuidePictures.
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&guidesClock);
        view = std::make_unique<TpMemoryCanvasView>(1600, 1200, scale);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        // The result of createCanvas is kept in the sum: when it failed, init is not called and ok
        // stays false.
        ok = ok && controller->init(view.get());
        controller->setWindowRectangle(0, 0, 1600, 1200);
    }
    // Takes things down in the reverse of their dependence. The controller was initialised with
    // the view's pointer and goes first; the layer stack is deleted while the view can still give
    // its handle; undo is suspended round the deletion and then put back to what it was. The
    // resource pointers are cleared at the end because pictures is a member and dies right after
    // this body.
    ~GuidesBenchCanvas()
    {
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }

    BenchGuidePictures pictures;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    bool ok = false;
};

// A French curve's handler that does nothing: the bench measures the handles.
class IdleCurveHandler final : public IFrenchCurveManipulatorHandler {
public:
    // The middle of the 1600 x 1200 canvas, and also the centre of the circle on which the hover
    // benchmark sets its handles.
    TpManipPoint getCenter() const override { return TpManipPoint(800, 600); }
    void onManipulateBegin() override {}
    void onManipulateEnd() override {}
    void onMove(const TpManipPoint&) override {}
    void onMoveBegin() override {}
    void onMoveEnd() override {}
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return 1.0f; }
    void onRotate(float) override {}
    void onResetRotate() override {}
    void onScale(float) override {}
    void onResetScale() override {}
    void onSwitchCurve() override {}
    void onFlip() override {}
    void onClose() override {}
};

class IdleEllipseHandler final : public IEllipseManipulatorHandler {
public:
    // The same middle point as for the curve, here in floats. The setters drop what they are given
    // and getRotate stays at 0, so a turn in the benchmark comes from its own setRotation calls.
    ilXYobj<ilXYstruct<float>, float> getCenter() const override { return {800.0f, 600.0f}; }
    void onManipulateBegin() override {}
    void onManipulateEnd() override {}
    void onMove(const TpManipPoint&) override {}
    void onMoveBegin() override {}
    void onMoveEnd() override {}
    float getRotate() const override { return 0.0f; }
    float getScale() const override { return 1.0f; }
    void onRotate(float) override {}
    void onScale(float) override {}
    void onNonProportionChange(float) override {}
    void onResetNonProportion() override {}
    void onResetScale() override {}
    void onResetPosition() override {}
    void onResetRotate() override {}
    void onClose() override {}
};

void BM_GuideHoverSampleSixHandles(benchmark::State& state)
{
    GuidesBenchCanvas bench(1.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    IdleCurveHandler handler;
    std::vector<IFrenchCurveManipulator*> made{
        new TpFrenchCurveMoveManipulator(&handler),   new TpFrenchCurveRotateManipulator(&handler),
        new TpFrenchCurveScaleManipulator(&handler),  new TpFrenchCurveSwitchManipulator(&handler),
        new TpFrenchCurveCloseManipulator(&handler),  new TpFrenchCurveFlipManipulator(&handler)};
    TpGuideHandlesOf<IFrenchCurveManipulator> handles(made);
    for (int i = 0; i < 6; ++i) {
        // Spreads the six handles 60 degrees apart on a circle of radius 200: handle 0 lands at
        // (1000, 600), handle 1 at about (900, 773). The pen below walks the same circle, so it
        // passes over their positions.
        const double a = i * 3.141592653589793 / 3.0;
        made[static_cast<std::size_t>(i)]->create();
        made[static_cast<std::size_t>(i)]->setPosition(TpManipPoint(static_cast<int>(800 + 200 * std::cos(a)),
                                                                    static_cast<int>(600 + 200 * std::sin(a))));
    }
    int step = 0;
    auto sample = [&] {
        // The pen moves 3 degrees a sample and is back at its start after 120, meeting a handle
        // position each 20 samples. Step 0 is angle 0, which puts the first sample exactly on
        // handle 0.
        const double a = (step++ % 120) * 3.141592653589793 / 60.0;
        const TpPenEvent pen(static_cast<float>(800.0 + 200.0 * std::cos(a)),
                             static_cast<float>(600.0 + 200.0 * std::sin(a)), 0.0f, 0u, TpPenEvent::eDeviceTablet,
                             1.0f);
        for (int i = 0; i < handles.count(); ++i)
            handles.updateState(i, handles.hitTest(i, pen) ? IFrenchCurveManipulator::eOver
                                                           : IFrenchCurveManipulator::eDefault);
    };
    // One sample outside the timing, for two reasons: what it allocates stays out of the count,
    // and with the pen at (1000, 600) the Move handle must now be lit. If it is not, the loop
    // would time nothing but misses, so the benchmark gives up.
    sample();
    if (static_cast<TpFrenchCurveMoveManipulator*>(made[0])->state() != IFrenchCurveManipulator::eOver) {
        state.SkipWithError("the hover lit nothing");
        return;
    }
    const auto allocations = awBench::allocationCount();
    for (auto _ : state)
        sample();
    // The difference covers the timed loop alone, and kAvgIterations divides it by the number of
    // iterations, giving allocations per sample.
    state.counters["allocs/sample"] = benchmark::Counter(
        static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GuideHoverSampleSixHandles);

void BM_EllipseHandleSetRotation(benchmark::State& state)
{
    // The benchmark's argument chooses the canvas scale: 0 gives 1.0 and 1 gives 2.0.
    GuidesBenchCanvas bench(state.range(0) == 1 ? 2.0f : 1.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    IdleEllipseHandler handler;
    TpEllipseProportionManipulator handle(&handler);
    handle.create();
    handle.setPosition(TpManipPoint(800, 600));
    float angle = 10.0f;
    handle.setRotation(angle);
    // The first turn, to 10 degrees, is made before timing. Without a turned picture to show for
    // it, the figures would describe a call that did no work.
    if (handle.core().rotated[0].get() == nullptr) {
        state.SkipWithError("no turned pictures");
        return;
    }
    const auto allocations = awBench::allocationCount();
    for (auto _ : state) {
        // Runs 17, 24 and so on up to 304, then starts again at 10. Successive calls thus always
        // differ in angle, so none can be answered by noticing that the handle is already turned
        // that way.
        angle = angle > 300.0f ? 10.0f : angle + 7.0f;
        handle.setRotation(angle);
    }
    state.counters["allocs/turn"] = benchmark::Counter(
        static_cast<double>(awBench::allocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EllipseHandleSetRotation)->Arg(0)->Arg(1)->ArgName("mode");
} // namespace
