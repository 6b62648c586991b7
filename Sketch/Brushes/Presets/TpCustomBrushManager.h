#pragma once
// Where brush textures and exported custom brushes live: the stock textures among the
// application's resources ("BrushPresetTextures") and the user's own textures and custom-brush
// files under the preference folder, which the shell hands over at start-up
// (setPreferenceFolder). Reads, writes and copies the textures. Main thread only.

#include "awOSFilename.h"

#include "awReference.h"
#include "awStringIString.h"

#include <cstdint>
#include <string>

class ilSPMemoryImg;

class TpCustomBrushManager {
public:
    TpCustomBrushManager();
    virtual ~TpCustomBrushManager();
    TpCustomBrushManager(const TpCustomBrushManager&) = delete;
    TpCustomBrushManager& operator=(const TpCustomBrushManager&) = delete;

    static TpCustomBrushManager* _theOne;
    static void makeMeTheOne();
    static TpCustomBrushManager& sInstance();

    // The stock textures (the name is historical).
    virtual awString::IString commonIconsDirectory();
    virtual awString::IString userBrushesDirectory();
    virtual awString::IString userTexturesDirectory();
    // The folder the custom-brush export and import panels start in.
    virtual void setUserBrushesDirectory(const awString::IString& path);

    void setCommonTexturesDirectory(const awString::IString& folder);
    // The user's textures and custom brushes folders below it are made when missing.
    void setPreferenceFolder(const awString::IString& folder);

    // The texture's file: the stock one when there is one, else the user's; false when neither
    // exists (file then names where the user's would be).
    bool getBrushTextureFile(const awString::IString& name, awOS::Filename& file);
    // The largest side of a texture file that is read.
    static constexpr int kLargestTextureSide = 4096;
    // The texture image with four 8-bit channels (grey and colour files widened), or null: no
    // such file, a damaged one, another kind of pixel, or a side above kLargestTextureSide. The
    // last texture loaded is kept and answered again (the same image, which nobody changes) while
    // its file is the same file, unchanged: every edit of a brush makes it current again.
    aw::Reference<ilSPMemoryImg> loadBrushTexture(const awString::IString& name);
    // How many texture files loadBrushTexture read in the process so far.
    static std::uint64_t textureFileReads();
    // Writes image as TIFF where getBrushTextureFile points (a stock texture of that name is
    // written over, when its folder lets it); the writer's answer.
    bool saveBrushTexture(ilSPMemoryImg* image, const awString::IString& name);
    // Copies sourceFolder/sourceName to targetFolder/targetName when the source exists.
    void copyBrushTexture(const awString::IString& sourceName, const awString::IString& targetName,
                          const awString::IString& targetFolder, const awString::IString& sourceFolder);

private:
    // Reads the texture file (counted in textureFileReads).
    aw::Reference<ilSPMemoryImg> readTexture(const awOS::Filename& file);
    // The last texture read, and what its file was then.
    struct KeptTexture {
        std::string path;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
        aw::Reference<ilSPMemoryImg> image;
    };
    KeptTexture m_kept;
    awString::IString m_commonFolder;
    bool m_commonFolderSet = false;
    awString::IString m_userTextures;
    awString::IString m_userBrushes;
};
