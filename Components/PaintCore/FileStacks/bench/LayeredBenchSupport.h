#pragma once
// Shared by the layered-format benchmarks: a document-sized canvas of full layers built in an
// engine slot from a pixel rule, a composite from another, the process's peak resident memory,
// the files the benchmarks write in the temporary folder and the counters they report.

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace LayeredBenchSupport {

// The document size every layered-format benchmark saves and opens.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

inline double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

inline std::string benchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

inline awOS::Filename filename(const std::string& path)
{
    return awOS::Filename(awString::IString(path.c_str(), awString::eUTF8));
}

// A new slot (undo suspended) of `layers` full kWidth x kHeight layers, bottom first; layer l's
// pixel at (x, y) is pixel(x, y, l, random), premultiplied R, G, B, A bytes, red in the low byte.
template <class PixelRule>
int makeCanvas(int layers, unsigned seed, PixelRule pixel)
{
    PaintCore.SuspendUndo(true);
    ViewerParms parms;
    const int slot = PaintCore.AddLayerStack(parms);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    std::mt19937 random(seed);
    std::vector<std::uint32_t> row(kWidth);
    for (int l = 0; l < layers; ++l) {
        aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4)));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                row[static_cast<std::size_t>(x)] = pixel(x, y, l, random);
            (void)image->setTile3D(0, y, 0, kWidth, 1, 1, row.data());
        }
        aw::Reference<Layer> layer(new Layer(image.get(), nullptr, false, false, eLayerFlagsNew, 0, 0));
        stack->AddLayer(layer.get(), -2, false);
    }
    return slot;
}

// A kWidth x kHeight composite whose pixel i (row by row from the bottom) is pixel(i).
template <class PixelRule>
aw::Reference<ilSPMemoryImg> makeComposite(PixelRule pixel)
{
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(kWidth, kHeight, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(composite->getDataPtr());
    for (int i = 0; i < kWidth * kHeight; ++i)
        p[i] = pixel(i);
    return composite;
}

// After a save or open benchmark: the file's size and the peak resident memory as counters, then
// the canvas slot and the file go.
inline void finishFileBench(benchmark::State& state, const std::string& file, int slot)
{
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_bytes"] = peakResidentBytes();
    PaintCore.DeleteLayerStack(slot);
    std::filesystem::remove(file);
}

} // namespace LayeredBenchSupport
