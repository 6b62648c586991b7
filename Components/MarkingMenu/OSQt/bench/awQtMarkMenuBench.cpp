// Offscreen: how long the pop-up takes from the call until its first frame with eight items and
// a tooltip is painted.
#include "awMarkMenu.h"
#include "awQtMarkMenu.h"
#include "awQtMarkMenuView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <cstdlib>
#include <memory>

static void BM_CommandSelectedByUserUntilFirstFrame(benchmark::State& state)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Made per run and destroyed before exit: a static QApplication outlives Qt's own statics.
    static int argc = 1;
    static char name[] = "MarkingMenu_OSQt_bench";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!qApp)
        app = std::make_unique<QApplication>(argc, argv);
    awQtMarkMenu::install();
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    for (int compass = 0; compass < 16; compass += 2)
        (void)menu->addImageItem(L"", L"", L"", L"A tooltip", 500 + compass, compass);
    int framesMissing = 0;
    awQtMarkMenu::setViewShownHook([&framesMissing](awQtMarkMenuView& view) {
        // Offscreen exposes the window on the first pass of the event loop; until then nothing paints.
        for (int pass = 0; pass < 100 && !(view.windowHandle() && view.windowHandle()->isExposed()); ++pass)
            QCoreApplication::processEvents();
        // The pen rests on the north item: the items show with its tooltip.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(320, 250), view.mapToGlobal(QPointF(320, 250)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        view.fireGestureTimer();
        framesMissing += view.framesPainted() == 0 || view.itemsDrawnInLastFrame() != 8;
        view.cancel();
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(menu->commandSelectedByUser(400.0f, 300.0f, false));
    awQtMarkMenu::setViewShownHook(nullptr);
    menu.reset();
    if (framesMissing > 0)
        state.SkipWithError("the pop-up painted no frame with its eight items");
}
BENCHMARK(BM_CommandSelectedByUserUntilFirstFrame)->Unit(benchmark::kMicrosecond);
