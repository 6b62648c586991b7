// A pane's drawing: a full update pass of a 169 x 500-point pane of 50 picture items at scale 1
// and 2, and the redraw of one hovered item (a pass with that item's rectangle dirty).

#include "TpPaneItemImageRep.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"

#include "awUIImageUtil.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// 50 items of 32 x 32 points in rows of five under the title row.
struct BenchPane {
    explicit BenchPane(float scale)
    {
        world.realize(pane);
        pane.setScaleFactor(scale);
        for (int row = 0; row < 10; ++row) {
            auto* line = static_cast<awUI::WindowLayout*>(
                pane.rootLayout()->insertItemFront(new awUI::WindowLayout("row", awUI::WindowLayout::eHorizontal)));
            for (int i = 0; i < 5; ++i) {
                awUI::WindowLayoutItem* item = line->addItem(new awUI::WindowLayoutItem("icon"));
                item->setSize(32, 32)->setMargin(1, 8, 1, 8);
                // The item numbers run on from row to row, 0 to 49, so no two items share one.
                item->setItemRep(new TpPaneItemImageRep(static_cast<unsigned>(row * 5 + i), L"icon.png", L"icon_over.png",
                                                        L"icon_down.png", L"icon.png"));
                last = item;
            }
        }
        // Both sizes are given because the benchmark runs at scale 1 and 2; the @2x picture has 64
        // pixels for the same 32 points.
        resources.sizes["icon.png"] = {32, 32};
        resources.sizes["icon@2x.png"] = {64, 64};
        pane.layOut();
        const awUI::Rectangle frame = pane.getFrame();
        // The origin is kept and the size forced to 169 x 500, to match the target image made
        // next, which is 338 x 1000 pixels at scale 2.
        pane.rootLayout()->setFrame(awUI::Rectangle(frame.x(), frame.y(), 169, 500));
        target = awUI::awUIImageUtil::create(static_cast<int>(169 * scale), static_cast<int>(500 * scale), nullptr);
    }
    // Members are destroyed in reverse order, so the pane goes before the world and the resources
    // declared above it.
    TpRecordingResources resources;
    PaneWorld world;
    TestPane pane;
    // The item made last, number 49; the hover benchmark redraws this one.
    awUI::WindowLayoutItem* last = nullptr;
    aw::Reference<awUI::Image> target;
};

void BM_FullPanePass(benchmark::State& state)
{
    BenchPane bench(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        // A new context is made for each pass, so its cost is part of the measured time.
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&bench.pane, bench.target.get()));
        bench.pane.visit(ctx.get());
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FullPanePass)->Arg(1)->Arg(2);

void BM_HoverRedraw(benchmark::State& state)
{
    BenchPane bench(1.0f);
    awUI::Rectangle region;
    // The rectangle is worked out once, outside the loop, so only the state change, the context
    // and the pass are timed.
    TpPaneUtil::itemRegion(&bench.pane, bench.last, region);
    const aw::vector<awUI::Rectangle> dirty{region};
    auto states = std::array{awUI::WindowLayoutItemRep::eOver, awUI::WindowLayoutItemRep::eNormal};
    int n = 0;
    for (auto _ : state) {
        // The low bit of n alternates 0, 1, 0, so the item is drawn lit, then normal, and two
        // passes in a row never draw the same state.
        bench.last->itemRep()->setState(states[n++ & 1]);
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&bench.pane, bench.target.get(), dirty));
        bench.pane.visit(ctx.get());
    }
}
BENCHMARK(BM_HoverRedraw);

} // namespace
