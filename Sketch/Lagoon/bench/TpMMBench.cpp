// The command table and the seven lagoon menus built from nothing, and one colour command carried
// out end to end (action recorded and performed, panels told, tools left alone).

#include "TpLagoonMMData.h"
#include "TpMM.h"
#include "TpMMControls.h"

#include "TpActionCatalogue.h"

#include <benchmark/benchmark.h>

namespace {

void useStockBrushes()
{
    for (std::uint32_t id : {509u, 510u, 511u, 514u, 516u, 517u}) {
        TpMMControls::CustomBrushMMData data;
        data.cmdId = id;
        data.name = L"stock";
        TpMMControls::sAddDIY(data);
    }
}

void BM_TableAndSevenMenus(benchmark::State& state)
{
    TpMMControls::sSetCustomBrushSource([](std::map<std::uint32_t, TpMMControls::CustomBrushMMData>&) {});
    for (auto _ : state) {
        TpMMControls::sResetForTest();
        TpLagoonMMData::sClear();
        TpMMControls::sInit();
        useStockBrushes();
        TpMM tool(nullptr, nullptr);
        benchmark::DoNotOptimize(tool.getMM(6));
    }
    TpLagoonMMData::sClear();
}
BENCHMARK(BM_TableAndSevenMenus);

void BM_BlackColourCommand(benchmark::State& state)
{
    TpActionCatalogue::sRegisterAll();
    TpMMControls::sSetCustomBrushSource([](std::map<std::uint32_t, TpMMControls::CustomBrushMMData>&) {});
    TpMM tool(nullptr, nullptr);
    for (auto _ : state)
        tool.OnMMCmd(556);
}
BENCHMARK(BM_BlackColourCommand);

} // namespace
