// The brush editor's capture of a brush tip from the canvas, the captured textures' files and
// icons, the capture warnings, and the export of the brush to a brush file or a zip archive.

#include "TpBrushEditorController.h"

#include "TpTextureIconGenerator.h"

#include "TpBrush.h"
#include "TpBrushFolderFile.h"
#include "TpBrushPresetIO.h"
#include "TpBrushPresets.h"
#include "TpCustomBrushManager.h"
#include "TpPane.h"
#include "TpPanelLink.h"
#include "TpToolLink.h"

#include "PaintColor.h"
#include "awAlertMessage.h"
#include "awOSFileUtils.h"
#include "awOSFilename.h"
#include "awOSUuid.h"
#include "awResourceManager.h"
#include "awZIPFile.h"

#include <filesystem>
#include <memory>
#include <system_error>

using awString::IString;

namespace {

void captureWarning(const IString& english, const IString& detail = IString())
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awAlertMessage::showMessageDialog(awResourceManager::_theOne->localizedString(english), detail,
                                      awAlertMessage::eWarning, awAlertMessage::eButtonsOK, awAlertMessage::eOK,
                                      IString());
}

// The icons of a texture just kept: a colour texture's own, a shape's in the brush tool's colour.
void makeTextureIcons(const IString& textureName, const IString& textureType)
{
    TpTextureIconGenerator& icons = TpTextureIconGenerator::theOne();
    if (textureType.compareNoCase(IString(L"texture")) == 0) {
        icons.generateTextureIcons(textureName);
        return;
    }
    const float* rgba = TpBrush::sTool() != nullptr ? TpBrush::sTool()->color() : nullptr;
    icons.generateShapeIcons(textureName, rgba ? PaintColor{rgba[0], rgba[1], rgba[2], rgba[3]} : PaintColor{0, 0, 0, 1});
}

bool exportPathExists(const IString& path)
{
    std::error_code error;
    return std::filesystem::exists(path.asUTF8(), error);
}

bool exportSameFile(const IString& a, const IString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a.asUTF8(), b.asUTF8(), error);
}

void exportRemove(const IString& path)
{
    std::error_code error;
    std::filesystem::remove(path.asUTF8(), error);
}

// Moves from over to (a rename, else a copy and the source removed); false when to is not
// written whole.
bool exportMoveInto(const IString& from, const IString& to)
{
    std::error_code error;
    std::filesystem::rename(from.asUTF8(), to.asUTF8(), error);
    if (!error)
        return true;
    error.clear();
    std::filesystem::copy_file(from.asUTF8(), to.asUTF8(), std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        exportRemove(to);
        return false;
    }
    exportRemove(from);
    return true;
}

} // namespace

// --- Capture

void TpBrushEditorController::notifyCaptureChanged() { instance()->onCaptureChanged(); }

void TpBrushEditorController::updateCaptureMode(int mode)
{
    TpToolLink::sExitProblemModes(true);
    if (mode != 0) {
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->deactivateShapeTools();
        m_captureType = mode == 2 ? 1 : 0;
    }
    TpBrush::sm_captureMode = mode;
}

void TpBrushEditorController::onCaptureChanged()
{
    updateBrushTexture();
    setCapturePreview();
    setCaptureMode(false);
    TpToolLink::sExitProblemModes(true);
    TpBrush::sm_captureMode = 0;
    if (m_working.useTextureIcon) {
        updateDialog(false);
        if (usePaneUI())
            if (TpPanelLink* panels = TpPanelLink::sInstalled())
                panels->notifyBrushChanged(true, true);
    }
}

void TpBrushEditorController::updateBrushTexture()
{
    m_working.textureType = IString(getCaptureType() != 0 ? L"texture" : L"shape");
    GenerateCustomBrushName(m_working.textureName);
    // The brush tool keeps the capture under the new name when the brush is made current again.
    updateBrush();
}

void TpBrushEditorController::GenerateCustomBrushName(IString& name)
{
    awOS::Uuid id;
    (void)id.generate();
    name = IString(id.asString().asChar(), awString::eUTF8);
    name.append(L".tif");
}

// --- Texture files

void TpBrushEditorController::saveBrushTexture(ilSPMemoryImg* image, const IString& textureName,
                                               const IString& textureType)
{
    if (image == nullptr || textureName.isEmpty())
        return;
    TpCustomBrushManager::makeMeTheOne();
    if (TpCustomBrushManager::sInstance().saveBrushTexture(image, textureName))
        makeTextureIcons(textureName, textureType);
}

void TpBrushEditorController::textureKept(const IString& textureName, const IString& textureType)
{
    if (!textureName.isEmpty())
        makeTextureIcons(textureName, textureType);
}

IString TpBrushEditorController::copyBrushTexture(const IString& sourceFolder, const IString& sourceName,
                                                  const IString& textureType)
{
    IString newName;
    GenerateCustomBrushName(newName);
    TpCustomBrushManager::makeMeTheOne();
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    textures.copyBrushTexture(sourceName, newName, textures.userTexturesDirectory(), sourceFolder);
    makeTextureIcons(newName, textureType);
    return newName;
}

aw::Reference<ilSPMemoryImg> TpBrushEditorController::loadBrushTexture(const IString& textureName)
{
    if (textureName.isEmpty())
        return {};
    TpCustomBrushManager::makeMeTheOne();
    return TpCustomBrushManager::sInstance().loadBrushTexture(textureName);
}

// --- Warnings

IString TpBrushEditorController::captureWarningText(int kind)
{
    static const wchar_t* const kEndings[] = {L"switch to the other brush.", L"close the dialog.",
                                              L"reset the current brush.", L"export the current brush."};
    if (kind < 0 || kind > 3)
        return IString(L"Please quit the capture mode.");
    IString text(L"Please quit the capture mode before you ");
    text.append(kEndings[kind]);
    return text;
}

void TpBrushEditorController::quitCaptureWarning(int kind) { captureWarning(captureWarningText(kind)); }

void TpBrushEditorController::beforeCaptureWarning()
{
    captureWarning(IString(L"Can't capture the brush because the current layer is locked or hidden."));
}

void TpBrushEditorController::captureEmptyWarning()
{
    captureWarning(IString(L"Can't complete the capture command because the selected area is empty."));
}

// --- Export

bool TpBrushEditorController::exportCustomBrushes(const IString& path)
{
    if (path.isEmpty())
        return true;
    // No sandbox on this system: the export is written where the user chose.
    return exportCustomBrushesProxy(path);
}

bool TpBrushEditorController::exportCustomBrushesProxy(const IString& path)
{
    if (path.isEmpty())
        return true;
    auto failed = [&path]() {
        captureWarning(IString(L"The brush could not be exported."), path);
        return false;
    };
    TpCustomBrushManager::makeMeTheOne();
    TpCustomBrushManager& textures = TpCustomBrushManager::sInstance();
    const IString name = TpBrushPresets::theOne()->getBrushDisplayName(m_brushId);
    const awOS::Filename target(path);
    const bool hasTexture = !m_working.textureName.isEmpty();
    // The texture's file: the user's own, else the stock one.
    awOS::Filename texture;
    if (hasTexture && !TpBrushFolderFile::find(textures.userTexturesDirectory(), m_working.textureName, texture) &&
        !TpBrushFolderFile::find(textures.commonIconsDirectory(), m_working.textureName, texture))
        return failed();

    if (target.baseSuffix().compareNoCase(IString(L"zip")) != 0) {
        // The brush file names its texture after itself; the texture goes beside it, but never
        // over a file of that name that is not this texture.
        awBrushPreset written = m_working;
        awBrushPreset writtenDefault = m_default;
        awOS::Filename copied;
        if (hasTexture) {
            written.textureName = target.baseTrunk();
            written.textureName.append(L".tif");
            // The factory state of the same texture names the copy too, so the file names no
            // texture that does not travel with it.
            if (writtenDefault.textureName.compare(m_working.textureName) == 0)
                writtenDefault.textureName = written.textureName;
            copied = awOS::Filename(target.dirname(), written.textureName);
            const bool same = exportSameFile(copied.path(), texture.path());
            if (!same) {
                if (exportPathExists(copied.path()))
                    return failed();
                textures.copyBrushTexture(texture.basename(), written.textureName, target.dirname(), texture.dirname());
                if (!exportPathExists(copied.path()))
                    return failed();
            } else {
                copied = awOS::Filename();
            }
        }
        if (!TpBrushPresetIO(false).write(name, written, writtenDefault, path)) {
            if (!copied.isEmpty())
                exportRemove(copied.path());
            return failed();
        }
        return true;
    }

    // The archive is made in a private folder and put in place whole, so a failure leaves what
    // was at the path as it was, and an older archive there keeps none of its entries.
    TpBrushFolderFile::ScratchFolder scratch;
    if (!scratch.ok())
        return failed();
    const awOS::Filename archivePath(scratch.path(), target.basename());
    std::unique_ptr<awZIPFile> archive(awZIPFile::createInstance(archivePath.path()));
    if (!archive || !archive->create())
        return failed();
    IString xmlName = target.baseTrunk();
    xmlName.append(L".xml");
    const awOS::Filename xml(scratch.path(), xmlName);
    if (!TpBrushPresetIO(false).write(name, m_working, m_default, xml.path()) || !archive->addFile(xml.path()))
        return failed();
    exportRemove(xml.path());
    if (hasTexture && !archive->addFile(texture.path()))
        return failed();
    if (!archive->close() || !exportPathExists(archivePath.path()) || !exportMoveInto(archivePath.path(), path))
        return failed();
    return true;
}
