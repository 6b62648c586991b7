#pragma once
// The application's host table installed in the engine, PaintCore started, and a memory canvas
// view with its controller made for each test and taken down after; the engine clock is a
// manual one.

#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryLayerStackView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace CanvasTestSupport {
inline double& clockNow()
{
    static double s_now = 100.0;
    return s_now;
}
inline double manualClock() { return clockNow(); }
} // namespace CanvasTestSupport

class CanvasFixture : public testing::Test {
protected:
    void makeCanvas(int width, int height, float viewScale = 1.0f)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        CanvasTestSupport::clockNow() = 100.0;
        TpEngineTimers::sInstallTimeSource(&CanvasTestSupport::manualClock);
        view = std::make_unique<TpMemoryCanvasView>(width, height, viewScale);
        ASSERT_TRUE(view->createCanvas());
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ASSERT_TRUE(controller->init(view.get()));
    }
    void TearDown() override
    {
        controller.reset();
        if (view && view->layerStackHandle() >= 0) {
            const bool suspended = PaintCore.SuspendUndo(true);
            PaintCore.DeleteLayerStack(view->layerStackHandle());
            PaintCore.SuspendUndo(suspended);
        }
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
    }
    void advance(double seconds)
    {
        CanvasTestSupport::clockNow() += seconds;
        view->tick();
    }
    // The view transform of the current stack.
    LayerStackTransform transform() { return *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot); }
    // A canvas image of that size shown.
    void showCanvas(int width, int height)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(image.get());
    }

    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
};
