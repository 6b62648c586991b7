/*
 * Turns a texture name into a file, and the file into an image the brush tool can use. A load goes
 * from getBrushTextureFile through a stat of the file to readTexture, which refuses oversized
 * files and widens the pixels; an unchanged file is answered from m_kept instead. Saving uses the
 * same name search to pick its target and empties m_kept first. User textures are found only after
 * setPreferenceFolder has run, while the stock folder is worked out on first use.
 */
#include "TpCustomBrushManager.h"

#include "TpBrushFolderFile.h"

#include "awFolderResourceManager.h"
#include "awImageFileManager.h"
#include "awOSFileUtils.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <sys/stat.h>
#include <vector>

TpCustomBrushManager* TpCustomBrushManager::_theOne = nullptr;

namespace {

using awString::IString;

// An empty folder gives an empty path, not a bare relative name that would resolve against the
// working directory.
IString below(const IString& folder, const wchar_t* name)
{
    return folder.length() == 0 ? IString() : awOS::Filename::join(folder, IString(name));
}

} // namespace

TpCustomBrushManager::TpCustomBrushManager() = default;
TpCustomBrushManager::~TpCustomBrushManager() = default;

// An instance already placed in _theOne is kept; otherwise a function-local static serves, which
// lives until exit and must not be deleted.
void TpCustomBrushManager::makeMeTheOne()
{
    static TpCustomBrushManager portable;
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
    // The flag, not the length, tells whether a folder was set, so an empty one set on purpose is
    // kept and switches the stock search off.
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

// Replaces a path given earlier to setUserBrushesDirectory, so call this one first.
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
    if (common.length() != 0 && TpBrushFolderFile::find(common, name, file))
        return true;
    const IString user = userTexturesDirectory();
    if (user.length() == 0)
        return false;
    // saveBrushTexture needs file filled in here even when the answer is false.
    return TpBrushFolderFile::find(user, name, file);
}

namespace {

std::uint64_t s_textureFileReads = 0;

// A texture as the brush tool and the icons take it: four 8-bit channels. Grey, grey and alpha,
// and colour without alpha are widened (opaque where there was no alpha); anything else, or an
// image whose pixels cannot be read, is no texture.
aw::Reference<ilSPMemoryImg> textureAsFourChannels(aw::Reference<ilSPMemoryImg> image)
{
    if (!image || image->getDataType() != ilUChar)
        return {};
    const int w = image->getWidth();
    const int h = image->getHeight();
    const int channels = image->getNumChans();
    if (w <= 0 || h <= 0 || channels < 1 || channels > 4)
        return {};
    if (channels == 4)
        return image;
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    std::vector<unsigned char> bytes(pixels * std::size_t(channels));
    if (image->getTile3D(0, 0, 0, w, h, 1, bytes.data()) != ilStatusOK)
        return {};
    std::vector<unsigned char> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // With grey and alpha, pixel 5 is read from bytes 10 and 11 and written to bytes 20 to 23:
        // (90, 128) becomes (90, 90, 90, 128).
        const unsigned char* from = &bytes[i * std::size_t(channels)];
        unsigned char* to = &rgba[i * 4];
        if (channels <= 2) {
            to[0] = to[1] = to[2] = from[0];
            to[3] = channels == 2 ? from[1] : 255;
        } else {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    aw::Reference<ilSPMemoryImg> wide(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
    if (wide->setTile3D(0, 0, 0, w, h, 1, rgba.data()) != ilStatusOK)
        return {};
    return wide;
}

} // namespace

aw::Reference<ilSPMemoryImg> TpCustomBrushManager::loadBrushTexture(const IString& name)
{
    awOS::Filename file;
    if (name.length() == 0 || !getBrushTextureFile(name, file))
        return aw::Reference<ilSPMemoryImg>();
    struct stat info {};
    const std::string path = file.path().asUTF8();
    if (::stat(path.c_str(), &info) != 0)
        return aw::Reference<ilSPMemoryImg>();
    // The stamp is taken before the pixels are read, so a file changed during the read no longer
    // matches at the next load and is read again.
    KeptTexture now{path,
                    std::uint64_t(info.st_dev),
                    std::uint64_t(info.st_ino),
                    std::uint64_t(info.st_size),
                    std::int64_t(info.st_mtim.tv_sec),
                    std::int64_t(info.st_mtim.tv_nsec),
                    {}};
    // Device and inode notice a file swapped for another under the same path; size and
    // modification time notice one rewritten in place.
    if (m_kept.image && m_kept.path == now.path && m_kept.device == now.device && m_kept.inode == now.inode &&
        m_kept.size == now.size && m_kept.modifiedSeconds == now.modifiedSeconds &&
        m_kept.modifiedNanoseconds == now.modifiedNanoseconds)
        return m_kept.image;
    // Emptied first, so a failed read leaves no older texture behind; a failure is not kept, and
    // the next load tries again.
    m_kept = KeptTexture();
    now.image = readTexture(file);
    if (now.image)
        m_kept = now;
    return now.image;
}

aw::Reference<ilSPMemoryImg> TpCustomBrushManager::readTexture(const awOS::Filename& file)
{
    ++s_textureFileReads;
    awImageFileManager* files = awImageFileManager::makeMeTheOne();
    // A texture larger than any pick is refused before its pixels are read.
    awString::CString type("tiff");
    if (!files->canReadImageFileSize(file, type, kLargestTextureSide, 1))
        return aw::Reference<ilSPMemoryImg>();
    type = awString::CString("tiff");
    return textureAsFourChannels(files->openFlattenedImageFile(file, type, nullptr));
}

std::uint64_t TpCustomBrushManager::textureFileReads() { return s_textureFileReads; }

bool TpCustomBrushManager::saveBrushTexture(ilSPMemoryImg* image, const IString& name)
{
    if (image == nullptr || name.length() == 0 || !TpBrushFolderFile::isPlainFileName(name))
        return false;
    awOS::Filename file;
    // The answer is ignored: false is the normal case for a new texture, and file then names its
    // target.
    getBrushTextureFile(name, file);
    if (file.isEmpty() || file.dirname().length() == 0)
        return false;
    // A rewrite of equal size within one tick of the file clock would pass the stamp comparison,
    // so the kept image is dropped before writing.
    m_kept = KeptTexture();
    return awImageFileManager::makeMeTheOne()->saveFlattenedImageToFile(*image, file, awString::CString("tiff"),
                                                                        nullptr);
}

void TpCustomBrushManager::copyBrushTexture(const IString& sourceName, const IString& targetName,
                                            const IString& targetFolder, const IString& sourceFolder)
{
    awOS::Filename source;
    // A target name that is not plain, or a missing source, ends the call silently; the result of
    // the copy is not passed on either.
    if (!TpBrushFolderFile::isPlainFileName(targetName) || !TpBrushFolderFile::find(sourceFolder, sourceName, source))
        return;
    (void)awOS::fileCopy(source, awOS::Filename(targetFolder, targetName), false);
}
