// The canvas window's latency, by hand on a display (xvfb-run -a -s "-screen 0 1920x1200x24"
// with QT_QPA_PLATFORM=xcb): one tablet sample of a stroke sent to the canvas view until the next
// frame has been swapped (frameSwapped), the next sample only after that. Reported as the median
// and the 99th percentile in milliseconds. An isolated sample is the slow case: the engine's
// stroke redraw timer comes due at one 1/30 s tick and shows the dab at the next.

#include "TpQtCanvasFormat.h"
#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"

#include "TpHostCallbacks.h"
#include "TpToolLink.h"

#include "BrushParameters.h"
#include "PaintManager.h"
#include "awRTBSignalClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointingDevice>
#include <QSurfaceFormat>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
const QPointingDevice* benchPen()
{
    static const QPointingDevice* s_pen =
        new QPointingDevice(QStringLiteral("bench pen"), 9, QInputDevice::DeviceType::Stylus,
                            QPointingDevice::PointerType::Pen,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return s_pen;
}

void sendTablet(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QTabletEvent event(type, benchPen(), at, widget->mapToGlobal(at), 0.7, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, {}, button,
                       buttons);
    QCoreApplication::sendEvent(widget, &event);
}

void BM_TabletSampleToSwappedFrame(benchmark::State& state)
{
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    TpQtZazevaDero view;
    view.resize(640, 480);
    if (!view.createCanvas()) {
        state.SkipWithError("no canvas");
        return;
    }
    TpQtZazevaDeroController controller;
    controller.init(&view);
    BrushParameters brush = *PaintCore.GetBrushParameters();
    brush.minRadius = brush.maxRadius = 4.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    awRTB::SignalClient client;
    auto dab = [](const TpPenEvent& e) { PaintCore.AddStrokePoint(e.x, e.y, 4.0f, 1.0f, 1.0f, 0.0f, false, false); };
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.penDownSignal.connect(client, [dab](const TpPenEvent& e) { PaintCore.BeginBrushStroke(), dab(e); });
    pens.penDragSignal.connect(client, dab);
    pens.penUpSignal.connect(client, [](const TpPenEvent&) { PaintCore.EndBrushStroke(); });
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no display: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        return;
    }

    std::vector<double> latencies;
    sendTablet(&view, QEvent::TabletPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const QPointF at(20 + (step % 600), 20 + (step / 600) % 440);
        ++step;
        QEventLoop loop;
        bool swapped = false;
        awRTB::SignalClient listening; // disconnects at the end of the step
        view.frameSwapped.connect(listening, [&] {
            swapped = true;
            loop.quit();
        });
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        // The dab reaches the screen through the engine's timed stroke updates, which run on the
        // view's ticks, and the flush rule.
        sendTablet(&view, QEvent::TabletMove, at, Qt::NoButton, Qt::LeftButton);
        if (!swapped)
            loop.exec();
        latencies.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    sendTablet(&view, QEvent::TabletRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    PaintCore.StopTimers();
}
BENCHMARK(BM_TabletSampleToSwappedFrame)->Iterations(300)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // As velloquine's main.
    QSurfaceFormat::setDefaultFormat(TpQtCanvasSurfaceFormat());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
