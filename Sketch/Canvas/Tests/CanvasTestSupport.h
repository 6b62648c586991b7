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

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace CanvasTestSupport {
inline double& clockNow()
{
    static double s_now = 100.0;
    return s_now;
}
inline double manualClock() { return clockNow(); }

// What the view shows now against what a full redraw of the drawing shows: the screen the view's
// last paint left (the display passes that are due run first), then the whole canvas damaged and
// painted again. The count of screen pixels a channel of which differs by more than a level (a
// float resampled in parts may round a level apart at its soft edge); -1 without a paint or with
// the redraw still blocked.
inline int pixelsOffTheDrawing(TpMemoryCanvasView& view)
{
    view.display();
    TpMemoryLayerStackView* viewer = view.viewer();
    if (viewer == nullptr || viewer->screen() == nullptr || view.isRedrawBlocked())
        return -1;
    auto words = [](ilSPMemoryImg* image) {
        const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
        return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(image->getWidth()) * image->getHeight());
    };
    const std::vector<std::uint32_t> shown = words(viewer->screen());
    view.redrawAll();
    const std::vector<std::uint32_t> drawing = words(viewer->screen());
    if (shown.size() != drawing.size())
        return -1;
    int off = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (int c = 0; c < 32; c += 8)
            if (std::abs(static_cast<int>((shown[i] >> c) & 0xFFu) - static_cast<int>((drawing[i] >> c) & 0xFFu)) > 1) {
                ++off;
                break;
            }
    return off;
}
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
