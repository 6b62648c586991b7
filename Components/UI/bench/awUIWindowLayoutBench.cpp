// The layout passes of a pane listing rows (a layer list: each row a layout of a thumbnail, a
// name and two buttons): relayout from scratch and a hit test on the top row's last button;
// and one drag step of a dockable pane asking its docking algorithm.

#include "awUIDockAttribute.h"
#include "awUIRecordingFactory.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowLayout.h"
#include "awUIWindowPosAlg.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Rows of a column, each a row of four fixed-size items; every position unset.
void buildRows(awUI::WindowLayout* root, int rows)
{
    auto* column = new awUI::WindowLayout("list", awUI::WindowLayout::eVertical);
    root->addItem(column);
    for (int r = 0; r < rows; ++r) {
        auto* row = new awUI::WindowLayout(("row." + std::to_string(r)).c_str(), awUI::WindowLayout::eHorizontal);
        row->setHitable(true);
        column->insertItemFront(row);
        row->addItem(new awUI::WindowLayoutItem("thumb"))->setSize(40, 30)->setMargin(2, 2, 2, 2);
        row->addItem(new awUI::WindowLayoutItem("name"))->setSize(200, 30);
        row->addItem(new awUI::WindowLayoutItem("eye"))->setSize(20, 20)->setMargin(0, 5, 0, 5);
        row->addItem(new awUI::WindowLayoutItem("lock"))->setSize(20, 20)->setMargin(0, 5, 0, 5);
    }
}

// Unsets every position and the layouts' sizes, as a relayout from scratch does.
class Uninit : public awUI::IWindowCustomVisitContext {
public:
    Uninit() : IWindowCustomVisitContext("bench.uninit") {}
    void visit(awUI::WindowLayoutItem const* item) override
    {
        auto* i = const_cast<awUI::WindowLayoutItem*>(item);
        i->setPosUninited();
        if (i->isLayout())
            i->setSizeUninited();
    }
};

void BM_CalcAndUpdateLayoutRect(benchmark::State& state)
{
    awUI::RecordingFactory factory;
    awUI::PanelWindow window;
    buildRows(window.rootLayout(), static_cast<int>(state.range(0)));
    aw::Reference<Uninit> uninit(new Uninit);
    for (auto _ : state) {
        window.rootLayout()->visit(uninit.get());
        window.rootLayout()->calcAndUpdateLayoutRect();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalcAndUpdateLayoutRect)->ArgName("rows")->Arg(50)->Arg(200);

void BM_HitTest(benchmark::State& state)
{
    awUI::RecordingFactory factory;
    awUI::PanelWindow window;
    buildRows(window.rootLayout(), static_cast<int>(state.range(0)));
    window.rootLayout()->calcAndUpdateLayoutRect();
    // A column lists its rows bottom-up: the top row comes last, after every other row.
    const awLinear::Point2 lock(270, (state.range(0) - 1) * 34 + 10);
    awUI::WindowLayoutItem* hit = window.hit(lock);
    if (!hit || !(hit->name() == "lock"))
        state.SkipWithError("the point misses the top row's lock button");
    for (auto _ : state)
        benchmark::DoNotOptimize(window.hit(lock));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest)->ArgName("rows")->Arg(50)->Arg(200);

void BM_AllowMoveDragStep(benchmark::State& state)
{
    awUI::RecordingFactory factory;
    awUI::FakeMainWindow main;
    factory.setFakeMainWindowTarget(&main);
    main.setFrame(awUI::Rectangle(0, 0, 1600, 1000));
    awUI::PanelWindow pane;
    pane.realizeWindow();
    pane.dockStyle()->addDockMainWnd(awUI::DockAttribute::eInside, 255);
    pane.posAlgs().add(new awUI::WindowPosDockAlg);
    pane.setFrame(awUI::Rectangle(400, 300, 200, 400));
    for (auto _ : state) {
        double dx = 3, dy = 2;
        benchmark::DoNotOptimize(pane.allowMove(dx, dy));
    }
    state.SetItemsProcessed(state.iterations());
    delete pane.getToolkitImpl();
}
BENCHMARK(BM_AllowMoveDragStep);

} // namespace
