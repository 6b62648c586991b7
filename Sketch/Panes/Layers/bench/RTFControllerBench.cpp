// A text layer of 50 styled runs (about 5 kB of RTF) written and read.

#include "RTFController.h"

#include "LayerTextObj.h"
#include "awReference.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

aw::Reference<LayerTextObj> fiftyRuns()
{
    std::vector<TxtStyle> styles(50);
    // Sized before the loop and never grown, so the c_str() pointers gathered below stay valid up
    // to the constructor call.
    std::vector<std::string> texts(50);
    std::vector<const char*> pointers;
    for (int i = 0; i < 50; ++i) {
        TxtStyle& s = styles[static_cast<std::size_t>(i)];
        std::strcpy(s.fontName, i % 3 == 0 ? "Helvetica" : i % 3 == 1 ? "Times New Roman" : "Courier");
        // Sizes cycle through 12, 18, 24, 30 and 36; run 7 gets 12 + 2 * 6 = 24.
        s.size = 12.0f + static_cast<float>(i % 5) * 6.0f;
        s.color[0] = static_cast<float>(i % 7) / 7.0f, s.color[1] = 0.25f, s.color[2] = 0.5f, s.color[3] = 1.0f;
        // Even runs are bold and runs 1, 5, 9 and so on italic, so no run is both, and run 3 is
        // plain.
        s.bold = i % 2 == 0;
        s.italic = i % 4 == 1;
        // The accented letter is two UTF-8 bytes, and braces and backslash are RTF syntax, so each
        // run makes the writer and reader handle escapes.
        texts[static_cast<std::size_t>(i)] = "Run " + std::to_string(i) + " of styled text, caf\xC3\xA9 {braces} \\ and more words.";
        pointers.push_back(texts[static_cast<std::size_t>(i)].c_str());
    }
    return aw::Reference<LayerTextObj>(new LayerTextObj(pointers.data(), styles.data(), 50, 1, 1, 0, LayerTextObj::Point(0, 0)));
}

void BM_RTFWrite(benchmark::State& state)
{
    aw::Reference<LayerTextObj> text = fiftyRuns();
    const std::string rtf = RTFController::writeBytes(text.get());
    aw::Reference<LayerTextObj> back(RTFController::readBytes(rtf));
    // Checked once, outside the timed loop, by run count and the last run's text only; styles are
    // not compared.
    if (back->getRunCount() != 50 || std::strcmp(back->getTextString(49), text->getTextString(49)) != 0) {
        state.SkipWithError("the round trip lost runs");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RTFController::writeBytes(text.get()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_RTFWrite);

void BM_RTFRead(benchmark::State& state)
{
    const std::string rtf = RTFController::writeBytes(fiftyRuns().get());
    for (auto _ : state) {
        // The reference ends with each pass, so its release is timed with the parse.
        aw::Reference<LayerTextObj> text(RTFController::readBytes(rtf));
        benchmark::DoNotOptimize(text.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}
BENCHMARK(BM_RTFRead);

} // namespace
