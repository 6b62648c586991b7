#pragma once
// The brush editor's folders for a test, a benchmark or a fuzz run, made below a root folder: the
// application's pictures with the texture icon frames (as the build draws them) installed as the
// resources, the stock textures and icons (empty), and the preference folder with the user's
// textures and the texture icons. And a custom brush put into the library. No test framework.

#include "TpTextureIconFrames.h"
#include "TpTextureIconGenerator.h"

#include "TpBrushPresetEngine.h"
#include "TpBrushPresetIconManager.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"

#include "awFolderResourceManager.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace brusheditortest {

class EditorFolderSet {
public:
    // withScaleTwo: the "@2x" frames are drawn too.
    explicit EditorFolderSet(const std::string& root, bool withScaleTwo = true)
        : resources(root + "/resources"), preferences(root + "/prefs"), stock(root + "/stock")
    {
        std::filesystem::create_directories(resources);
        std::filesystem::create_directories(preferences);
        std::filesystem::create_directories(stock);
        std::vector<TpPicture> pictures = TpTextureIconFrames::all(1);
        if (withScaleTwo)
            for (TpPicture& p : TpTextureIconFrames::all(2))
                pictures.push_back(std::move(p));
        framesWritten = !TpInterfacePictures::writeInto(path(resources), pictures).failed();
        m_resources = std::make_unique<awFolderResourceManager>(path(resources));
        awResourceManager::installPlatformManager(m_resources.get());
        awResourceManager::_theOne = m_resources.get();
        TpCustomBrushManager::makeMeTheOne();
        TpCustomBrushManager::sInstance().setCommonTexturesDirectory(path(stock));
        TpCustomBrushManager::sInstance().setPreferenceFolder(path(preferences));
        TpBrushPresetIconManager::makeMeTheOne();
        TpBrushPresetIconManager::sInstance().setCommonIconsDirectory(path(stock));
        TpBrushPresetIconManager::sInstance().setPreferenceFolder(path(preferences));
        TpTextureIconGenerator::theOne().reload();
    }
    ~EditorFolderSet()
    {
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
        TpTextureIconGenerator::theOne().reload();
    }
    EditorFolderSet(const EditorFolderSet&) = delete;
    EditorFolderSet& operator=(const EditorFolderSet&) = delete;

    static awString::IString path(const std::string& text) { return awString::IString(text.c_str(), awString::eUTF8); }
    std::string userTextures() const { return TpCustomBrushManager::sInstance().userTexturesDirectory().asUTF8(); }
    std::string textureIcons() const { return TpBrushPresetIconManager::sInstance().textureIconsDirectory().asUTF8(); }

    const std::string resources;
    const std::string preferences;
    const std::string stock;
    bool framesWritten = false;

private:
    std::unique_ptr<awFolderResourceManager> m_resources;
};

// A custom brush of id put into a new group of the library; textureName (with its type) when given.
inline void addCustomBrush(std::uint32_t id, const wchar_t* textureName = nullptr, const wchar_t* textureType = L"texture")
{
    TpBrushPresets* registry = TpBrushPresets::theOne();
    int g = 0;
    registry->addGroup(awString::IString(L"Custom"), g, false);
    awBrushPreset custom = TpBrushPresetEngine::brushDefaultForMediaType(awBrushPreset::eCustom);
    custom.mediaType = awBrushPreset::eCustom;
    if (textureName != nullptr) {
        custom.textureType = awString::IString(textureType);
        custom.textureName = awString::IString(textureName);
    }
    custom.cmdId = id;
    registry->addPresetToGroup(registry->getGroup(g), new TpBrushPreset(custom));
}

} // namespace brusheditortest
