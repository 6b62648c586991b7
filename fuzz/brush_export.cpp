// The brush editor's outside files over any bytes. The first byte picks the reader: even, the
// rest is a texture file of the user's, loaded as the brush tool and the editor load it and made
// into icons; odd, the rest is a brush file as an export writes it, read as an import reads it,
// and each brush read exported again and read back. Whatever the bytes, a texture that loads has
// four 8-bit channels and sides within the texture limit, and a brush that was read exports.

#include "FuzzInputFile.h"

#include "BrushEditorFolders.h"
#include "TpBrushEditorController.h"
#include "TpTextureIconGenerator.h"

#include "PaintColor.h"
#include "TpBrushPreset.h"
#include "TpBrushPresetGroup.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

brusheditortest::EditorFolderSet* s_fuzzFolders = nullptr;

// Private folders for the textures, icons and frames, made once for the run and removed at its
// end (the name outlives every static, so the removal can still read it).
const std::string& fuzzFolder()
{
    static const std::string& s_folder = *new std::string([] {
        char pattern[] = "/tmp/vqBrushExportFuzzXXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp/vqBrushExportFuzz");
    }());
    // Kept for the whole run, never taken down: the resources stay installed until the end.
    if (s_fuzzFolders == nullptr) {
        s_fuzzFolders = new brusheditortest::EditorFolderSet(s_folder);
        std::atexit([] { std::filesystem::remove_all(fuzzFolder()); });
    }
    return s_folder;
}

void fuzzTexture(const std::uint8_t* data, std::size_t size)
{
    const std::string textures = TpCustomBrushManager::sInstance().userTexturesDirectory().asUTF8();
    const std::string path = textures + "/fuzz.tif";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            (void)std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const awString::IString name(L"fuzz.tif");
    const aw::Reference<ilSPMemoryImg> texture = TpBrushEditorController::loadBrushTexture(name);
    if (texture) {
        const int w = texture->getWidth();
        const int h = texture->getHeight();
        if (texture->getNumChans() != 4 || texture->getDataType() != ilUChar || w < 1 || h < 1 ||
            w > TpCustomBrushManager::kLargestTextureSide || h > TpCustomBrushManager::kLargestTextureSide)
            __builtin_trap();
    }
    TpTextureIconGenerator::theOne().generateTextureIcons(name);
    TpTextureIconGenerator::theOne().generateShapeIcons(name, PaintColor{1, 0, 0, 1});
    std::error_code error;
    std::filesystem::remove(path, error);
    for (const auto& entry :
         std::filesystem::directory_iterator(TpBrushPresetIconManager::sInstance().textureIconsDirectory().asUTF8(), error))
        std::filesystem::remove(entry.path(), error);
}

void fuzzBrushFile(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile input("vqBrushFile", data, size);
    if (!input.ok())
        return;
    TpBrushPresets library;
    (void)TpBrushPresetIO(true).read(library, awString::IString(input.path().c_str(), awString::eUTF8));
    const awString::IString again((fuzzFolder() + "/again.xml").c_str(), awString::eUTF8);
    for (int g = 0; g < library.getGroupCount(); ++g) {
        const TpBrushPresetGroup* group = library.getGroup(g);
        for (int i = 0; group != nullptr && i < group->getBrushCount(); ++i) {
            const aw::Reference<TpBrushPreset> brush = group->getBrush(i);
            if (!TpBrushPresetIO(false).write(library.getBrushDisplayName(brush->getId()), brush->getPreset(),
                                              brush->getPresetDefault(), again))
                __builtin_trap();
            TpBrushPresets readBack;
            if (!TpBrushPresetIO(true).read(readBack, again))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)fuzzFolder();
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        fuzzTexture(data + 1, size - 1);
    else
        fuzzBrushFile(data + 1, size - 1);
    return 0;
}
