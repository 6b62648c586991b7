// The brush editor's costs: one step of the maximum-size slider on a custom brush whose texture is
// 512 by 512 (the edit written back and made the brush in force on the real engine, which reads
// the texture file again on every change), with the texture files read per step; and the ten
// icons of a 512 by 512 texture.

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

// Private folders with the icon frames, the user's textures and a 512 by 512 texture in them.
struct EditorBenchFolders {
    // The order matters: the frames are written before the resource manager opens their folder,
    // and both managers know their folders before the icon generator reloads and the texture is
    // saved.
    EditorBenchFolders()
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/vqBrushEditorBenchXXXXXX";
        root = mkdtemp(pattern) ? pattern : "/tmp";
        std::filesystem::create_directories(root + "/prefs");
        std::filesystem::create_directories(root + "/stock");
        const awString::IString resourcesFolder((root + "/resources").c_str(), awString::eUTF8);
        (void)TpTextureIconFrames::writeAll(resourcesFolder);
        resources = std::make_unique<awFolderResourceManager>(resourcesFolder);
        awResourceManager::installPlatformManager(resources.get());
        awResourceManager::_theOne = resources.get();
        const awString::IString prefs((root + "/prefs").c_str(), awString::eUTF8);
        const awString::IString stock((root + "/stock").c_str(), awString::eUTF8);
        TpCustomBrushManager::makeMeTheOne();
        TpCustomBrushManager::sInstance().setCommonTexturesDirectory(stock);
        TpCustomBrushManager::sInstance().setPreferenceFolder(prefs);
        TpBrushPresetIconManager::makeMeTheOne();
        TpBrushPresetIconManager::sInstance().setCommonIconsDirectory(stock);
        TpBrushPresetIconManager::sInstance().setPreferenceFolder(prefs);
        TpTextureIconGenerator::theOne().reload();
        // A texture of grain: every pixel its own grey.
        aw::Reference<ilSPMemoryImg> texture(new ilSPMemoryImg(ilSize(512, 512, 1, 4), ilUChar, ilInterleaved));
        std::vector<unsigned char> bytes(512u * 512u * 4u);
        for (std::size_t i = 0; i < 512u * 512u; ++i) {
            // The cast keeps bits 24 to 31 of the product: pixel 1 gives 0x9E3779B1, so grey 158,
            // and pixel 2 gives 0x13C6EF362, so 0x3C, grey 60. Neighbouring pixels thus differ
            // strongly, and repeated runs get the same picture.
            bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = static_cast<unsigned char>((i * 2654435761u) >> 24);
            bytes[i * 4 + 3] = 255;
        }
        (void)texture->setTile3D(0, 0, 0, 512, 512, 1, bytes.data());
        // Kept for the benchmarks to check, since a constructor has no return value to report a
        // failed save.
        ok = TpCustomBrushManager::sInstance().saveBrushTexture(texture.get(), awString::IString(L"grain.tif"));
    }
    ~EditorBenchFolders()
    {
        // The editor goes first, while the resource manager still exists. The global pointers are
        // then cleared, because the member they point to is destroyed right after this body.
        TpBrushEditorController::sDestroy();
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    std::string root;
    std::unique_ptr<awFolderResourceManager> resources;
    bool ok = false;
};

// The library may call this several times to settle on an iteration count, so each full call
// builds its own folders and brush and clears the registry at the end. Only the loop is timed.
void BM_MaxSizeStepWithTexture(benchmark::State& state)
{
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    EditorBenchFolders folders;
    TpBrushPresets* registry = TpBrushPresets::theOne();
    registry->clearLibrary();
    int g = 0;
    registry->addGroup(awString::IString(L"Bench"), g, false);
    awBrushPreset custom = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eCustom);
    custom.mediaType = awBrushPreset::eCustom;
    custom.textureType = awString::IString(L"texture");
    custom.textureName = awString::IString(L"grain.tif");
    // The same id that SetAndEnqueueBrush is given below; the two must agree for the textured
    // brush to be the one in force.
    custom.cmdId = 0;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
    if (!folders.ok || !TpBrush::SetAndEnqueueBrush(0)) {
        state.SkipWithError("no brush");
        return;
    }
    TpBrushEditorController* editor = TpBrushEditorController::instance();
    editor->setBrush();
    // Read after setBrush, so texture reads made during the set-up are left out of the count.
    const std::uint64_t readsBefore = TpCustomBrushManager::textureFileReads();
    float size = 10.0f;
    for (auto _ : state) {
        // The size runs 11, 12 and so on to 200, then returns to 10, so no step repeats the size
        // before it.
        size = size >= 200.0f ? 10.0f : size + 1.0f;
        editor->updateMaxSize(size);
    }
    // An average: 300 reads over 100 iterations would show as 3.
    state.counters["texture_reads_per_step"] =
        static_cast<double>(TpCustomBrushManager::textureFileReads() - readsBefore) / static_cast<double>(state.iterations());
    TpBrush::sResetSwitching();
    registry->clearLibrary();
}

void BM_TextureIconsOf512(benchmark::State& state)
{
    EditorBenchFolders folders;
    // Frames at scale 2 are required as well as the texture, so an incomplete set-up is reported
    // as an error and not timed.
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
