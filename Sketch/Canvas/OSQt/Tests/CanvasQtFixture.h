#pragma once
// A Qt canvas view and its controller on the paint engine, made for each test and taken down
// after; the engine clock is a manual one. Pen samples the controller emits are recorded.

#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"

#include "../../Tests/CanvasTestSupport.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "TpMemoryLayerStackView.h"
#include "awRTBSignalClient.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace canvasqt {
using CanvasTestSupport::clockNow;
using CanvasTestSupport::manualClock;

struct PenRecord {
    std::string kind;
    TpPenEvent event;
};

// The largest colour difference between a grab of the view (RGBA8888, top row first) and what
// the memory viewer draws over the same stack, with what prepare adds to that viewer (the
// overlays shown on screen); -1 when the memory viewer draws nothing. With over given, it
// receives the count of pixels that differ by more than tolerance in some channel.
inline int differenceFromMemoryViewer(TpQtZazevaDero& view, const QImage& screen,
                                      const std::function<void(TpLSVBase&)>& prepare = {}, int tolerance = 0,
                                      int* over = nullptr)
{
    const int w = screen.width(), h = screen.height();
    auto* memory = new TpMemoryLayerStackView(view.layerStackHandle(), view.viewer()->parms());
    memory->ref();
    memory->renewCanvasTextures();
    if (prepare)
        prepare(*memory);
    PaintCore.DamageRegion(ilTile(0, 0, 0, w, h, 1), PaintManager::kCurrentSlot);
    ilTile all;
    memory->PaintHandler(all, false, false);
    int worst = -1;
    if (ilSPMemoryImg* frame = memory->screen()) {
        const auto* pixels = static_cast<const std::uint8_t*>(frame->getDataPtr());
        worst = 0;
        if (over)
            *over = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = screen.constScanLine(h - 1 - y); // the frame buffer's row 0 is the bottom
            for (int x = 0; x < w; ++x) {
                int pixelWorst = 0;
                for (int c = 0; c < 3; ++c)
                    pixelWorst = std::max(pixelWorst, std::abs(int(row[x * 4 + c]) - int(pixels[(y * w + x) * 4 + c])));
                worst = std::max(worst, pixelWorst);
                if (over && pixelWorst > tolerance)
                    ++*over;
            }
        }
    }
    memory->removeAllManipOverlays();
    memory->unref();
    return worst;
}
} // namespace canvasqt

class CanvasQtFixture : public testing::Test {
protected:
    void makeCanvas(int width, int height)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        canvasqt::clockNow() = 100.0;
        TpEngineTimers::sInstallTimeSource(&canvasqt::manualClock);
        view = std::make_unique<TpQtZazevaDero>();
        view->resize(width, height);
        ASSERT_TRUE(view->createCanvas());
        controller = std::make_unique<TpQtZazevaDeroController>();
        ASSERT_TRUE(controller->init(view.get()));
        TpPenSignals& penSignals = TpToolLink::sPenSignals();
        auto note = [this](const char* kind) {
            return [this, kind](const TpPenEvent& e) { pens.push_back({kind, e}); };
        };
        penSignals.penDownSignal.connect(client, note("down"));
        penSignals.penDragSignal.connect(client, note("drag"));
        penSignals.penUpSignal.connect(client, note("up"));
        penSignals.penMoveInAirSignal.connect(client, note("air"));
        penSignals.penFlipSignal.connect(client, [this] { pens.push_back({"flip", {}}); });
        penSignals.penUnflipSignal.connect(client, [this] { pens.push_back({"unflip", {}}); });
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
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const auto& p : pens)
            out.push_back(p.kind);
        return out;
    }
    LayerStackTransform transform() { return *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot); }
    int differenceFromMemoryViewer(const QImage& screen, const std::function<void(TpLSVBase&)>& prepare = {})
    {
        return canvasqt::differenceFromMemoryViewer(*view, screen, prepare);
    }

    std::unique_ptr<TpQtZazevaDero> view;
    std::unique_ptr<TpQtZazevaDeroController> controller;
    awRTB::SignalClient client;
    std::vector<canvasqt::PenRecord> pens;
};
