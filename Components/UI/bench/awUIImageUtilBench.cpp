// Composition of a pane picture the size of a docked layer pane (338 x 1000 pixels): a colour
// fill over it and a 16 x 16 tile repeated over it.

#include "awUIColor.h"
#include "awUIImageUtil.h"
#include "awUIRectangle.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kPaneWidth = 338;
constexpr int kPaneHeight = 1000;

void BM_FillColor(benchmark::State& state)
{
    const bool replace = state.range(0) != 0;
    aw::Reference<awUI::Image> pane = awUI::awUIImageUtil::create(kPaneWidth, kPaneHeight, nullptr);
    aw::Reference<awUI::Color> colour = awUI::Color::fromRGBA(40, 44, 52, replace ? 255 : 160);
    for (auto _ : state)
        awUI::awUIImageUtil::fillColor(pane.get(), colour.get(), replace);
    state.SetItemsProcessed(state.iterations() * kPaneWidth * kPaneHeight);
}
BENCHMARK(BM_FillColor)->ArgName("replace")->Arg(1)->Arg(0);

void BM_FillImage(benchmark::State& state)
{
    aw::Reference<awUI::Image> pane = awUI::awUIImageUtil::create(kPaneWidth, kPaneHeight, nullptr);
    aw::Reference<awUI::Image> tile = awUI::awUIImageUtil::create(16, 16, nullptr);
    aw::Reference<awUI::Color> colour = awUI::Color::fromRGBA(100, 80, 60, 200);
    awUI::awUIImageUtil::fillColor(tile.get(), colour.get(), true);
    const awUI::Rectangle whole(0, 0, kPaneWidth, kPaneHeight);
    for (auto _ : state)
        awUI::awUIImageUtil::fillImage(pane.get(), tile.get(), whole);
    state.SetItemsProcessed(state.iterations() * kPaneWidth * kPaneHeight);
}
BENCHMARK(BM_FillImage);

} // namespace
