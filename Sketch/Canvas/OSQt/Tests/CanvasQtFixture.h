/*
 * Gives a test a live canvas view, a controller on it and a log of the pen signals that come out.
 * makeCanvas builds them in dependency order and connects the recorders; the test then drives the
 * controller or view and reads pens or kinds(), or compares the screen with a memory viewer. The
 * engine, its timers and the pen signals are shared by the whole process, so TearDown has to undo
 * what makeCanvas set up there.
 */
#pragma once
// A Qt canvas view and its controller on the paint engine, made for each test and taken down
// after; the engine clock is a manual one. Pen samples the controller emits are recorded.

#include "MemoryViewerCompare.h"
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

// One signal as it arrived; flips and unflips carry no sample, so their event is a default one.
struct PenRecord {
    std::string kind;
    TpPenEvent event;
};

} // namespace canvasqt

class CanvasQtFixture : public testing::Test {
protected:
    // Called by the test itself, since the size varies. A failed ASSERT leaves only this function,
    // so the test goes on with whatever was made so far.
    void makeCanvas(int width, int height)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        // Set before the time source is installed, so the engine's first reading through it is
        // already the fixed 100.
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
        // The controller was initialised with a raw pointer to the view, so it goes first.
        controller.reset();
        // The view is null when the test never called makeCanvas, and the handle may be negative
        // when createCanvas failed.
        if (view && view->layerStackHandle() >= 0) {
            // Deleting the stack must not leave an undo step; the earlier suspension state is then
            // restored.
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
