// A brush group handed in as a zip archive, over any bytes, imported as the brush panel's import
// does: unpacked, its XML read into new groups and every texture a brush names copied into the
// user's texture folder. Nothing is written outside the user's folders, and every texture an
// imported brush keeps is a plain file name present in the user's texture folder.

#include "FuzzInputFile.h"

#include "TpBrushPreset.h"
#include "TpBrushPresetGroup.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

awString::IString wide(const std::string& path) { return awString::IString(path.c_str(), awString::eUTF8); }

// The scratch folder's layout: "in/group.zip" (the input), "stock" (the stock textures, one of
// them) and "prefs" (the user's folder, where textures are copied).
const std::string& root()
{
    static const std::string& folder = *new std::string([] {
        const std::string base = fuzzScratchFolder("vqBrushGroupFuzz");
        fs::create_directories(base + "/in");
        fs::create_directories(base + "/stock");
        fs::create_directories(base + "/prefs");
        std::ofstream(base + "/stock/Web.tif") << "web";
        TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
        textures.setCommonTexturesDirectory(wide(base + "/stock"));
        textures.setPreferenceFolder(wide(base + "/prefs"));
        std::atexit([] {
            std::error_code ignored;
            for (const char* part : {"/in", "/stock", "/prefs"})
                fs::remove_all(fuzzScratchFolder("vqBrushGroupFuzz") + part, ignored);
        });
        return base;
    }());
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& base = root();
    if (base.empty())
        return 0;
    const std::string archive = base + "/in/group.zip";
    if (!writeFuzzInput(archive, data, size))
        return 0;
    TpBrushPresets library;
    const int before = library.getGroupCount();
    (void)library.doImportCustomGroupFromFile(wide(archive));
    const std::string textures = fs::path(TpCustomBrushManager::sInstance().userTexturesDirectory().asUTF8()).string();
    for (int g = before; g < library.getGroupCount(); ++g) {
        TpBrushPresetGroup& group = *library.getGroup(g);
        for (int i = 0; i < group.getBrushCount(); ++i) {
            const awString::IString& texture = group.getBrush(i)->getPreset().textureName;
            if (texture.length() == 0)
                continue;
            const std::string name = texture.asUTF8();
            if (name.find('/') != std::string::npos || !fs::is_regular_file(textures + "/" + name))
                __builtin_trap();
        }
    }
    // Only the input and the user's texture copies: nothing unpacked stays, nothing lands beside.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base, error)) {
        const std::string path = entry.path().string();
        const bool expected = path == base + "/in" || path == archive || path == base + "/stock" ||
                              path == base + "/stock/Web.tif" || path.rfind(base + "/prefs", 0) == 0;
        if (!expected || entry.is_symlink())
            __builtin_trap();
    }
    fs::remove_all(textures, error);
    return 0;
}
