#pragma once
// A canvas without a window for the tool tests: the application's host table in the engine, a
// memory canvas view that records the regions it is asked to display, and a controller that counts
// full repaints and records the boxes it is asked to repaint. The engine clock is a manual one.

#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "PaintManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class RecordingCanvasView final : public TpMemoryCanvasView {
public:
    using TpMemoryCanvasView::TpMemoryCanvasView;
    void damageRegion(const ilTile& pixels, bool displayNow) override
    {
        damaged.push_back(pixels);
        TpMemoryCanvasView::damageRegion(pixels, displayNow);
    }
    std::vector<ilTile> damaged;
};

class RecordingController final : public TpMemoryZazevaDeroController {
public:
    void redrawAllNoDamage() override
    {
        ++fullRepaints;
        TpMemoryZazevaDeroController::redrawAllNoDamage();
    }
    void invalidateTile(ilTile* tile) override { invalidated.push_back(*tile); }
    int fullRepaints = 0;
    std::vector<ilTile> invalidated;
};

inline double& toolsTestClock()
{
    static double s_now = 100.0;
    return s_now;
}

class ToolCanvasFixture : public testing::Test {
protected:
    void makeCanvas(int width, int height)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        toolsTestClock() = 100.0;
        TpEngineTimers::sInstallTimeSource([] { return toolsTestClock(); });
        view = std::make_unique<RecordingCanvasView>(width, height);
        ASSERT_TRUE(view->createCanvas());
        controller = std::make_unique<RecordingController>();
        ASSERT_TRUE(controller->init(view.get()));
        view->damaged.clear();
        controller->fullRepaints = 0;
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
    // A canvas image of that size.
    void showCanvas(int width, int height)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(image.get());
    }
    // The view transform: canvas point p shows at p - offset, turned about the centre.
    void setView(float offsetX, float offsetY, float rotation = 0.0f, float centerX = 0.0f, float centerY = 0.0f,
                 float scale = 1.0f)
    {
        LayerStackTransform t;
        t.offsetX = offsetX, t.offsetY = offsetY;
        t.scaleX = t.scaleY = scale;
        t.centerX = centerX, t.centerY = centerY;
        t.rotation = rotation;
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }

    std::unique_ptr<RecordingCanvasView> view;
    std::unique_ptr<RecordingController> controller;
};
