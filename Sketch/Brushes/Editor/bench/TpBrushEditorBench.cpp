// The brush editor's costs: one step of the maximum-size slider on a custom brush whose texture is
// 512 by 512 (the edit written back and made the brush in force on the real engine, which reads
// the texture file again on every change), with the texture files read per step; and the ten
// icons of a 512 by 512 texture.

#include "BrushEditorFolders.h"
#include "TpBrushEditorController.h"
#include "TpTextureIconFrames.h"
#include "TpTextureIconGenerator.h"

#include "TpBrush.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"
#include "TpHostCallbacks.h"

#include "PaintManager.h"
#include "awFolderResourceManager.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A temporary root for the editor's folders, made first and removed last.
struct EditorBenchRoot {
    EditorBenchRoot()
    {
        char pattern[] = "/tmp/vqBrushEditorBenchXXXXXX";
        root = mkdtemp(pattern) ? pattern : "/tmp/vqBrushEditorBench";
    }
    ~EditorBenchRoot()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    std::string root;
};

// The editor's folders with a 512 by 512 texture of grain ("grain.tif": every pixel its own grey).
struct EditorBenchFolders : EditorBenchRoot, brusheditortest::EditorFolderSet {
    EditorBenchFolders() : EditorFolderSet(root)
    {
        aw::Reference<ilSPMemoryImg> texture(new ilSPMemoryImg(ilSize(512, 512, 1, 4), ilUChar, ilInterleaved));
        std::vector<unsigned char> bytes(512u * 512u * 4u);
        for (std::size_t i = 0; i < 512u * 512u; ++i) {
            bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = static_cast<unsigned char>((i * 2654435761u) >> 24);
            bytes[i * 4 + 3] = 255;
        }
        (void)texture->setTile3D(0, 0, 0, 512, 512, 1, bytes.data());
        ok = framesWritten &&
             TpCustomBrushManager::sInstance().saveBrushTexture(texture.get(), awString::IString(L"grain.tif"));
    }
    ~EditorBenchFolders() { TpBrushEditorController::sDestroy(); }
    bool ok = false;
};

void BM_MaxSizeStepWithTexture(benchmark::State& state)
{
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    EditorBenchFolders folders;
    TpBrushPresets* registry = TpBrushPresets::theOne();
    registry->clearLibrary();
    brusheditortest::addCustomBrush(0, L"grain.tif");
    if (!folders.ok || !TpBrush::SetAndEnqueueBrush(0)) {
        state.SkipWithError("no brush");
        return;
    }
    TpBrushEditorController* editor = TpBrushEditorController::instance();
    editor->setBrush();
    const std::uint64_t readsBefore = TpCustomBrushManager::textureFileReads();
    float size = 10.0f;
    for (auto _ : state) {
        size = size >= 200.0f ? 10.0f : size + 1.0f;
        editor->updateMaxSize(size);
    }
    state.counters["texture_reads_per_step"] =
        static_cast<double>(TpCustomBrushManager::textureFileReads() - readsBefore) / static_cast<double>(state.iterations());
    TpBrush::sResetSwitching();
    registry->clearLibrary();
}

void BM_TextureIconsOf512(benchmark::State& state)
{
    EditorBenchFolders folders;
    if (!folders.ok || !TpTextureIconGenerator::theOne().hasScale(2)) {
        state.SkipWithError("no texture or frames");
        return;
    }
    for (auto _ : state)
        TpTextureIconGenerator::theOne().generateTextureIcons(awString::IString(L"grain.tif"));
}

} // namespace

BENCHMARK(BM_MaxSizeStepWithTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextureIconsOf512)->Unit(benchmark::kMillisecond);
