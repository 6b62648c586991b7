// The brush editor re-derives a preset on every slider move, and the brush library writes and
// reads every preset at start and quit: both must stay far below a frame.
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"
#include "awBenchAllocations.h"
#include "awBrushPresetContentHandler.h"
#include "awBrushPresetIO.h"
#include "awXMLConvert.h"
#include "awXMLSAXContentHandler.h"
#include "awXMLSAXXMLReader.h"
#include "awXMLXMLFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using P = awBrushPreset;
using awString::IString;

// Times one derivation per pass for the media type given as the benchmark argument, after checking
// that a default preset is a fixed point of the rule.
void BM_ProcessMetaParameters(benchmark::State& state)
{
    const auto type = static_cast<P::eMediaType>(state.range(0));
    P preset = TpBrushPresetEngine::brushDefaultForMediaType(type);
    const P expected = preset;
    // Re-deriving the default must give the default: the timed work is the real rule.
    if (!(P(TpBrushPresetEngine::processMetaParameters(preset, preset, nullptr)) == expected)) {
        // SkipWithError only marks the run as failed; the return is what keeps the timed loop from
        // being entered.
        state.SkipWithError("re-deriving a default changed it");
        return;
    }
    float size = 1;
    for (auto _ : state) {
        preset.metaParameters[IString(L"size")].value = size;
        // The size climbs from 1 in steps of 0.37 and restarts once it reaches 200, about 540
        // different values, so each pass derives from a size other than the one before.
        size = size < 200 ? size + 0.37f : 1;
        benchmark::DoNotOptimize(TpBrushPresetEngine::processMetaParameters(preset, preset, nullptr));
    }
    state.SetLabel(IString(P::sMediaTypeName(type)).asUTF8());
}
// Runs the benchmark for 17 media types: 0 to 13, then 20, 21 and 22.
BENCHMARK(BM_ProcessMetaParameters)->DenseRange(0, 13)->Arg(20)->Arg(21)->Arg(22);

// Makes the temporary file name once and returns the same one to every benchmark here. mkstemp
// replaces the X's in pattern and creates the file; the descriptor is closed because the writers
// open the file by path. A benchmark that removes the file leaves the name usable, as the next
// write creates it again.
std::string benchPath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/vqPresetBench-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd >= 0)
            ::close(fd);
        return std::string(pattern);
    }();
    return path;
}

bool writePresets(const std::string& path, int count)
{
    awXML::XMLFileWriter writer;
    if (!writer.open(IString(path.c_str(), awString::eUTF8)))
        return false;
    writer.beginDocument();
    writer.beginElement(IString(L"brushes"));
    for (int i = 0; i < count; ++i) {
        writer.beginElement(IString(L"brush"));
        // The texture types cycle through 201 to 254: i = 53 gives 254 and i = 54 starts over at
        // 201. writeOne needs the enclosing "brush" element to be open already.
        awBrushPresetIO::writeOne(writer, TpBrushPresetEngine::brushDefaultForTextureType(201 + i % 54));
        writer.endElement();
    }
    writer.endDocument();
    return writer.close();
}

// Rebuilds presets from the parsed file the way a real reader would, but keeps only the latest one
// in last, next to counts of the brushes and of the preset elements recognised.
class CountingReader : public awXML::SAXContentHandler {
public:
    bool startElement(const IString&, const IString& localName, const IString&,
                      const awXML::SAXAttributes& attributes) override
    {
        if (awXML::StringIs(localName, L"brush")) {
            ++brushes;
            // Starting each brush from a fresh preset matters because some elements are optional:
            // without it, a brush with no "customBrush" element would keep the texture of the one
            // before.
            last = P();
            return true;
        }
        if (awBrushPresetContentHandler::readPresetElement(localName, attributes, &last))
            ++elements;
        return true;
    }
    int brushes = 0;
    int elements = 0;
    P last;
};

// The timed work includes deriving the thousand default presets as well as writing them, since
// writePresets does both. The file is removed only after the loop.
void BM_WriteThousandPresets(benchmark::State& state)
{
    for (auto _ : state) {
        if (!writePresets(benchPath(), 1000)) {
            state.SkipWithError("the preset file could not be written");
            return;
        }
    }
    std::remove(benchPath().c_str());
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WriteThousandPresets)->Unit(benchmark::kMillisecond);

void BM_ReadThousandPresets(benchmark::State& state)
{
    const std::string path = benchPath();
    if (!writePresets(path, 1000)) {
        state.SkipWithError("the preset file could not be written");
        return;
    }
    std::unique_ptr<awXML::SAXXMLReader> reader(awXML::SAXXMLReader::createInstance());
    // The file must read back as written before reading it is timed.
    CountingReader check;
    reader->contentHandler = &check;
    // The last brush written has i = 999, and 999 % 54 is 27, so its texture type is 228.
    P expected = TpBrushPresetEngine::brushDefaultForTextureType(201 + 999 % 54);
    // The eraser flag is not stored, so it is cleared here before comparing with a preset that was
    // read back.
    expected.erase = false;
    if (!reader->parseURL(IString(path.c_str(), awString::eUTF8)) || check.brushes != 1000 || !(check.last == expected)) {
        state.SkipWithError("the presets did not read back as written");
        return;
    }
    for (auto _ : state) {
        CountingReader handler;
        // Each pass has its own handler, so the reader must be pointed at it before parsing; the
        // previous one no longer exists.
        reader->contentHandler = &handler;
        reader->parseURL(IString(path.c_str(), awString::eUTF8));
        benchmark::DoNotOptimize(handler.elements);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ReadThousandPresets)->Unit(benchmark::kMillisecond);

// The factory library as a first start builds it (eight groups, 101 brushes).
void BM_BuildStockLibrary(benchmark::State& state)
{
    for (auto _ : state) {
        TpBrushPresets library;
        library.initStockBrushes();
        library.initQuickBrushes();
        // Checked in every pass, so a library built only in part cannot pass for a fast result.
        if (library.getGroupCount() != 8 || library.getQuickBrushCount() != 36) {
            state.SkipWithError("the stock library is not the eight groups");
            return;
        }
    }
}
BENCHMARK(BM_BuildStockLibrary)->Unit(benchmark::kMicrosecond);

// The brush tool's lookup on every pen sample: the stored values, never a copy.
void BM_GetPresetById(benchmark::State& state)
{
    TpBrushPresets library;
    library.initStockBrushes();
    // Comparing addresses rather than values shows that both lookups lead to the same stored
    // object.
    if (&library.getPresetById(105) != &library.getBrushById(105)->getPreset()) {
        state.SkipWithError("the lookup copied the preset");
        return;
    }
    const std::uint32_t ids[] = {0, 5, 18, 105, 151, 250, 777};
    std::size_t i = 0;
    // The counter reports the difference over the whole loop, not per pass, and is left out when
    // the build does not count allocations.
    const long before = awBench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&library.getPresetById(ids[i]));
        i = (i + 1) % std::size(ids);
    }
    if (awBench::kCountsAllocations)
        state.counters["allocations"] = static_cast<double>(awBench::allocationCount() - before);
}
BENCHMARK(BM_GetPresetById);

// The brush library file at its largest: 36 groups of 36 brushes, written and read back whole.
TpBrushPresets& fullLibrary()
{
    // Built on the first call and then shared by the write and read benchmarks. The library is
    // held through a pointer and never deleted, so no destructor runs for it at exit.
    static TpBrushPresets* library = [] {
        auto* made = new TpBrushPresets;
        for (int g = 0; g < 36; ++g) {
            int index = 0;
            made->addGroup(IString(), index, false);
            for (int i = 0; i < 36; ++i) {
                std::uint32_t id = 0;
                // The 36 brushes of a group cycle through media types 0 to 13, so types 0 to 7
                // occur three times and 8 to 13 twice.
                made->addBrush(index, static_cast<P::eMediaType>(i % 14), id);
            }
        }
        return made;
    }();
    return *library;
}

void BM_WriteFullLibrary(benchmark::State& state)
{
    const std::string path = benchPath();
    for (auto _ : state) {
        if (!TpBrushPresetIO(false).write(fullLibrary(), IString(path.c_str(), awString::eUTF8))) {
            state.SkipWithError("the library file could not be written");
            return;
        }
    }
    std::remove(path.c_str());
    // One pass handles 36 * 36 = 1296 brushes, so the reported rate is in brushes, not files.
    state.SetItemsProcessed(state.iterations() * 36 * 36);
}
BENCHMARK(BM_WriteFullLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadFullLibrary(benchmark::State& state)
{
    const std::string path = benchPath();
    const IString file(path.c_str(), awString::eUTF8);
    if (!TpBrushPresetIO(false).write(fullLibrary(), file)) {
        state.SkipWithError("the library file could not be written");
        return;
    }
    {
        // Read back before timing: every group and brush comes back.
        TpBrushPresets check;
        // Group 35 is the last one, so a full count there shows that reading went on to the end of
        // the file.
        if (!TpBrushPresetIO(false).read(check, file) || check.getGroupCount() != 36 || check.getBrushCount(35) != 36) {
            state.SkipWithError("the library did not read back whole");
            return;
        }
    }
    for (auto _ : state) {
        // A new library for each pass keeps the groups of one read from meeting those of the next;
        // building and destroying it is part of the measured time.
        TpBrushPresets library;
        benchmark::DoNotOptimize(TpBrushPresetIO(false).read(library, file));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 36 * 36);
}
BENCHMARK(BM_ReadFullLibrary)->Unit(benchmark::kMillisecond);

} // namespace
