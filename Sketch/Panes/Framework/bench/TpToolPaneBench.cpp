// The tool pane's drawing: a full update pass of the whole strip (23 buttons, 4 separators, the
// grips and the tiled background) at scale 1 and 2, and one hover redraw: the pointer moves from
// one button onto the next (the old one goes back to normal, the new one lights up) and the pass
// over the two dirty rectangles repaints them. The pass's context is made once, outside the
// loop, so the loop itself allocates nothing.

#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "TpToolPane.h"
#include "TpToolPaneController.h"

#include "awUIImageUtil.h"

#include <benchmark/benchmark.h>

namespace {

struct ToolPaneBench {
    explicit ToolPaneBench(float scale)
    {
        world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));
        for (const char* name : {"tool_pane_background", "tool_pane_background_top", "tool_pane_background_bottom"}) {
            resources.sizes[std::string(name) + ".png"] = {8, 44};
            resources.sizes[std::string(name) + "@2x.png"] = {16, 88};
        }
        world.realize(pane);
        pane.setScaleFactor(scale);
        const awUI::Rectangle frame = pane.getFrame();
        target = awUI::awUIImageUtil::create(static_cast<int>(frame.width() * scale), static_cast<int>(frame.height() * scale),
                                             nullptr);
    }
    TpRecordingResources resources;
    PaneWorld world;
    TpToolPane pane;
    aw::Reference<awUI::Image> target;
};

void BM_ToolPaneFullPass(benchmark::State& state)
{
    ToolPaneBench bench(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        aw::Reference<awUI::WindowUpdateContext> ctx(new awUI::WindowUpdateContext(&bench.pane, bench.target.get()));
        bench.pane.visit(ctx.get());
    }
    state.SetItemsProcessed(state.iterations() * 27);
}
BENCHMARK(BM_ToolPaneFullPass)->Arg(1)->Arg(2);

void BM_ToolPaneHoverRedraw(benchmark::State& state)
{
    ToolPaneBench bench(1.0f);
    awUI::WindowLayoutItem* items[2] = {bench.pane.findToolItem(3), bench.pane.findToolItem(4)};
    awUI::Rectangle regions[2];
    for (int i = 0; i < 2; ++i)
        TpPaneUtil::itemRegion(&bench.pane, items[i], regions[i]);
    aw::Reference<awUI::WindowUpdateContext> ctx(
        new awUI::WindowUpdateContext(&bench.pane, bench.target.get(), aw::vector<awUI::Rectangle>{regions[0], regions[1]}));
    // Once through, so that every picture is loaded.
    for (int i = 0; i < 2; ++i) {
        bench.pane.overItem(items[i]);
        bench.pane.visit(ctx.get());
    }
    int n = 0;
    for (auto _ : state) {
        bench.pane.overItem(items[n++ & 1]);
        bench.pane.visit(ctx.get());
    }
}
BENCHMARK(BM_ToolPaneHoverRedraw);

} // namespace
