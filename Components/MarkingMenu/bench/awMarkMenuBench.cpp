/*
 * Times selectItemAt() while the pen circles the centre of one menu.
 */
#include "awMarkMenu.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// One pen move over an eight-item menu: box tests, then the direction search.
static void BM_SelectItemAtPerPenMove(benchmark::State& state)
{
    std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
    for (int compass = 0; compass < 16; compass += 2)
        (void)menu->addImageItem(L"i.png", L"i_over.png", L"", L"tip", 500 + compass, compass);
    int step = 0;
    for (auto _ : state) {
        const float angle = 0.01f * static_cast<float>(step++ % 628);
        // Portable items 32 points wide do not reach out to 120 points, so each move fails all
        // eight box tests and goes on to the direction search, with 120 between the default radii.
        menu->selectItemAt(120.0f * std::cos(angle), 120.0f * std::sin(angle), false);
        benchmark::DoNotOptimize(menu->currentItem());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectItemAtPerPenMove);
