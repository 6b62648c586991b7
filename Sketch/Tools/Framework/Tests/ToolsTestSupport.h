#pragma once
// A canvas without a window for the tool tests: the canvas controller's fixture with a memory
// canvas view that records the regions it is asked to display and a controller that counts full
// repaints and records the boxes it is asked to repaint.

#include "../../../Canvas/Tests/CanvasTestSupport.h"

#include "ilImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// The canvas fixture of the controller's tests, with the recording view and controller.
class ToolCanvasFixture : public CanvasFixture {
protected:
    void makeCanvas(int width, int height, float viewScale = 1.0f)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        CanvasTestSupport::clockNow() = 100.0;
        TpEngineTimers::sInstallTimeSource(&CanvasTestSupport::manualClock);
        auto recordingView = std::make_unique<RecordingCanvasView>(width, height, viewScale);
        auto recordingController = std::make_unique<RecordingController>();
        recorder = recordingView.get();
        repainter = recordingController.get();
        view = std::move(recordingView);
        ASSERT_TRUE(view->createCanvas());
        controller = std::move(recordingController);
        ASSERT_TRUE(controller->init(view.get()));
        recorder->damaged.clear();
        repainter->fullRepaints = 0;
    }
    // The view transform: canvas point p shows at p - offset, turned about the centre.
    void setView(float offsetX, float offsetY, float rotation = 0.0f, float centerX = 0.0f, float centerY = 0.0f)
    {
        LayerStackTransform t;
        t.offsetX = offsetX, t.offsetY = offsetY;
        t.centerX = centerX, t.centerY = centerY;
        t.rotation = rotation;
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }

    RecordingCanvasView* recorder = nullptr;
    RecordingController* repainter = nullptr;
};

// A ring of side by side pixels at (x, y) in image, premultiplied: anti-aliased edges and partial
// alpha, where any resample or round trip through straight colour changes the low bits.
inline bool paintSoftRing(ilImage* image, int x, int y, int side)
{
    std::vector<unsigned char> ring(std::size_t(side) * std::size_t(side) * 4u);
    const float centre = (float(side) - 1.0f) / 2.0f;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float r = std::hypot(float(i) - centre, float(j) - centre) / float(side);
            const float edge = std::clamp(std::min(r - 0.23f, 0.43f - r) * float(side) / 3.0f + 0.5f, 0.0f, 1.0f);
            const int alpha = static_cast<int>(std::lround(edge * float(140 + (i * 3 + j) % 116)));
            unsigned char* p = &ring[(std::size_t(j) * std::size_t(side) + std::size_t(i)) * 4u];
            p[0] = static_cast<unsigned char>(alpha * ((i * 5) % 256) / 255);
            p[1] = static_cast<unsigned char>(alpha * ((j * 3) % 256) / 255);
            p[2] = static_cast<unsigned char>(alpha * 200 / 255);
            p[3] = static_cast<unsigned char>(alpha);
        }
    return image != nullptr && image->setTile3D(x, y, 0, side, side, 1, ring.data()) == ilStatusOK;
}
