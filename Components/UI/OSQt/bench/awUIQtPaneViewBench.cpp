// Offscreen: painting a pane of 169 x 500 points, the whole pane and one item's rectangle (as a
// hover does), at scale 1 and 2. The picture is drawn through a view of its own pixels.
#include "awUIColor.h"
#include "awUIQtFactory.h"
#include "awUIQtFakeMainWindow.h"
#include "awUIQtPaneView.h"
#include "awUIQtPanelWindow.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>

// Only the loop over state is timed; the application, factory, document window and panel are built
// before it and torn down after it in each run.
static void BM_PaintPane(benchmark::State& state)
{
    const bool hd = state.range(0) == 2;
    const bool wholePane = state.range(1) == 1;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // hdFactorOverride() reads the variable on each call, so it is set before the panel exists.
    // Unset, the scale is the widget's own pixel ratio.
    if (hd)
        ::setenv("QVX_HD_FACTOR", "2", 1);
    else
        ::unsetenv("QVX_HD_FACTOR");
    // Made per run and destroyed before exit: a static QApplication outlives Qt's own statics.
    static int argc = 1;
    // QApplication keeps references to argc and argv, so both must outlive it.
    static char name[] = "UI_OSQt_bench";
    static char* argv[] = {name, nullptr};
    // Declared outside the inner block, so the widgets and the factory made there are gone before
    // the application is.
    std::unique_ptr<QApplication> app;
    if (!qApp)
        app = std::make_unique<QApplication>(argc, argv);
    {
        std::unique_ptr<awUI::QtFactory> factory = awUI::QtFactory::install();
        QWidget document;
        document.setGeometry(100, 100, 800, 700);
        aw::Reference<awUI::FakeMainWindow> main(new awUI::FakeMainWindow);
        factory->setFakeMainWindow(main.get());
        factory->qtFakeMainWindow()->init(&document);
        aw::Reference<awUI::PanelWindow> panel(new awUI::PanelWindow);
        panel->setParent(main.get());
        panel->setFrame(awUI::Rectangle(120, 150, 169, 500));
        aw::Reference<awUI::WindowLayoutItemRep> rep(new awUI::WindowLayoutItemRep("Bench.rootRep"));
        rep->setColor(awUI::Color::fromRGBA(198, 198, 198, 255).get());
        panel->rootLayout()->setItemRep(rep.get());
        for (int& r : panel->wndStyle()->cornerRadius)
            r = 10;
        panel->realizeWindow();
        auto* impl = dynamic_cast<awUI::QtPanelWindow*>(panel->getToolkitImpl());
        awUI::QtPaneView* view = impl->pane()->paneView();
        // One pixel per point at either scale: the target does not grow with the factor.
        QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
        const awUI::Rectangle item(10, 300, 149, 24);
        // The same item with y downwards: in a view 500 high its top is 500 - 300 - 24 = 176.
        const QRect itemOnScreen(10, view->height() - 300 - 24, 149, 24);
        for (auto _ : state) {
            view->markUpdate(wholePane ? awUI::Rectangle(0, 0, 0, 0) : item);
            // The offset is where the region's top left corner lands, so the item is painted at
            // its own place in the target, not at the origin.
            view->render(&target, wholePane ? QPoint() : itemOnScreen.topLeft(),
                         wholePane ? QRegion(view->rect()) : QRegion(itemOnScreen));
            benchmark::DoNotOptimize(target.constBits());
        }
        // The implementation leaves the document window's followers as it goes, so it is deleted
        // while that window still exists.
        delete impl;
        factory->destroyQtFakeMainWindow();
    }
    ::unsetenv("QVX_HD_FACTOR");
}
// Four runs, each scale with the whole pane (1) and with the item alone (0); the names follow the
// order of range(0) and range(1).
BENCHMARK(BM_PaintPane)->ArgsProduct({{1, 2}, {1, 0}})->ArgNames({"scale", "whole"});
