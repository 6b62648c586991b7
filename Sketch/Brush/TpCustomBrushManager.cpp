/*
 * Finds, loads, saves and copies the texture files of custom brushes. Two places are searched: a
 * common folder, settled on first use unless it was set earlier, and the user's folder, which
 * setPreferenceFolder derives from the preference folder. Loading and saving both resolve a name
 * through getBrushTextureFile, so they share one search order. Until a preference folder is given,
 * the user's paths are empty and only the common folder counts.
 */
#include "TpCustomBrushManager.h"

#include "TpBrushFolderFile.h"

#include "awFolderResourceManager.h"
#include "awImageFileManager.h"
#include "awOSFileUtils.h"
#include "ilSPMemoryImg.h"

TpCustomBrushManager* TpCustomBrushManager::_theOne = nullptr;

namespace {

using awString::IString;

// An empty folder stays empty instead of turning into a bare relative name, so the callers' length
// tests can tell that there is no folder.
IString below(const IString& folder, const wchar_t* name)
{
    return folder.length() == 0 ? IString() : awOS::Filename::join(folder, IString(name));
}

} // namespace

TpCustomBrushManager::TpCustomBrushManager() = default;
TpCustomBrushManager::~TpCustomBrushManager() = default;

void TpCustomBrushManager::makeMeTheOne()
{
    static TpCustomBrushManager portable;
    // An instance already in place is kept, so calling this again changes nothing.
    if (_theOne == nullptr)
        _theOne = &portable;
}

TpCustomBrushManager& TpCustomBrushManager::sInstance()
{
    if (_theOne == nullptr)
        makeMeTheOne();
    return *_theOne;
}

IString TpCustomBrushManager::commonIconsDirectory()
{
    // A flag is tested, not the path's length, so a common folder deliberately set to empty is not
    // replaced by the default.
    if (!m_commonFolderSet)
        setCommonTexturesDirectory(below(awFolderResourceManager::defaultFolder(), L"BrushPresetTextures"));
    return m_commonFolder;
}

void TpCustomBrushManager::setCommonTexturesDirectory(const IString& folder)
{
    m_commonFolder = folder;
    m_commonFolderSet = true;
}

IString TpCustomBrushManager::userBrushesDirectory() { return m_userBrushes; }

IString TpCustomBrushManager::userTexturesDirectory() { return m_userTextures; }

void TpCustomBrushManager::setUserBrushesDirectory(const IString& path) { m_userBrushes = path; }

void TpCustomBrushManager::setPreferenceFolder(const IString& folder)
{
    m_userTextures = below(folder, L"BrushTextures");
    m_userBrushes = below(folder, L"CustomBrushes");
    TpBrushFolderFile::makeFolder(m_userTextures);
    TpBrushFolderFile::makeFolder(m_userBrushes);
}

bool TpCustomBrushManager::getBrushTextureFile(const IString& name, awOS::Filename& file)
{
    const IString common = commonIconsDirectory();
    // The common folder wins: when both folders hold "grain.tif", the user's copy is not reached.
    if (common.length() != 0 && TpBrushFolderFile::find(common, name, file))
        return true;
    const IString user = userTexturesDirectory();
    if (user.length() == 0)
        return false;
    return TpBrushFolderFile::find(user, name, file);
}

aw::Reference<ilSPMemoryImg> TpCustomBrushManager::loadBrushTexture(const IString& name)
{
    awOS::Filename file;
    // The empty name is tested first, so no folder is searched for a brush without a texture.
    if (name.length() == 0 || !getBrushTextureFile(name, file))
        return aw::Reference<ilSPMemoryImg>();
    awString::CString type("tiff");
    return awImageFileManager::makeMeTheOne()->openFlattenedImageFile(file, type, nullptr);
}

bool TpCustomBrushManager::saveBrushTexture(ilSPMemoryImg* image, const IString& name)
{
    if (image == nullptr || name.length() == 0 || !TpBrushFolderFile::isPlainFileName(name))
        return false;
    awOS::Filename file;
    // The answer is not used; what decides is whether file now has a path with a folder in it.
    getBrushTextureFile(name, file);
    if (file.isEmpty() || file.dirname().length() == 0)
        return false;
    return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, file, awString::CString("tiff"),
                                                                        nullptr);
}

void TpCustomBrushManager::copyBrushTexture(const IString& sourceName, const IString& targetName,
                                            const IString& targetFolder, const IString& sourceFolder)
{
    awOS::Filename source;
    // The source is found by a search, but the target path is joined directly from its name, so
    // that name is checked beforehand.
    if (!TpBrushFolderFile::isPlainFileName(targetName) || !TpBrushFolderFile::find(sourceFolder, sourceName, source))
        return;
    (void)awOS::fileCopy(source, awOS::Filename(targetFolder, targetName), false);
}
