/*
 * Keeps the gallery's state while a platform subclass runs the window. Thumbnails are an ordered
 * list of urls, and a map leads from each url to its document; a selection holds the document's
 * path, not the url. The window's actions store a result and end the modal loop, after which
 * showDialog returns that result. An adapter class makes one controller per question and passes
 * its result and selection to the file browser.
 */
#include "TpGalleryController.h"

#include "TpApplication.h"
#include "TpFileBrowserController.h"
#include "TpFileMessages.h"
#include "awAlertMessage.h"

namespace {

TpGalleryController::Maker s_galleryMaker = nullptr;

class GalleryFileBrowser final : public TpGalleryFileBrowserControllerImpl {
protected:
    int runGalleryDialog(bool open, const awString::IString& defaultName, bool asCopy,
                         awString::IString& selected) override
    {
        TpGalleryController* gallery = TpGalleryController::create(TpApplication::theOne()->windowController());
        if (gallery == nullptr)
            return TpGalleryController::eCancelled;
        const int result = gallery->showDialog(open, defaultName, asCopy, nullptr);
        // The selection must be copied out before release, which deletes the controller. It is
        // read after a cancel too; the caller decides by the result whether to use it.
        selected = gallery->getSelectedImageURL();
        TpGalleryController::release(gallery);
        return result;
    }
};

} // namespace

std::unique_ptr<TpGalleryFileBrowserControllerImpl> TpGalleryController::sMakeFileBrowser()
{
    return std::make_unique<GalleryFileBrowser>();
}

TpGalleryController* TpGalleryController::create(TpSketchWindowController* windowController)
{
    return s_galleryMaker ? s_galleryMaker(windowController) : nullptr;
}

void TpGalleryController::sInstallMaker(Maker maker) { s_galleryMaker = maker; }

int TpGalleryController::showDialog(bool openMode, const awString::IString& defaultName, bool asCopy,
                                    TpSaveOptionController* saveOptions)
{
    m_openMode = openMode;
    // m_result counts only when doModal returns true, which is why onCancel can leave it alone.
    return doModal(defaultName, asCopy, saveOptions) ? m_result : eCancelled;
}

void TpGalleryController::addImageURL(const awString::IString& url, const FileInfo& info)
{
    m_images.push_back(url);
    // A url added twice appears twice in the grid, but the map keeps the document of the first
    // call.
    if (m_files.find(url) == m_files.end())
        m_files[url] = info;
}

void TpGalleryController::resetImageURLs()
{
    m_images.clear();
    m_files.clear();
}

void TpGalleryController::receiveCloudFiles(const aw::vector<ICloudQueryObserver::FileInfo>& files)
{
    resetImageURLs();
    // The thumbnail's path is the key here; the document's own path is only reached through the
    // map.
    for (const ICloudQueryObserver::FileInfo& file : files)
        addImageURL(file.thumbnailPath, FileInfo{file.path, file.name});
    updateView();
}

void TpGalleryController::changeSelection(const awString::IString& url, bool pressed)
{
    if (!pressed)
        return;
    const FileInfo* info = m_files.findValue(url);
    const FileInfo chosen = info ? *info : FileInfo();
    m_selected = chosen.path;
    enableOK(true);
    updateDocumentName(chosen.name);
}

void TpGalleryController::onSaveAsNameDidChange(const awString::IString& name)
{
    if (name.isEmpty()) {
        enableOK(false);
        m_selected = awString::IString();
        return;
    }
    enableOK(true);
    // In save mode the selection is a path made from the typed name, so it need not belong to a
    // listed document.
    m_selected = generateCloudPath(name);
}

void TpGalleryController::onOk()
{
    // Set before exitModal, because showDialog reads it as soon as the modal loop has ended.
    m_result = eOK;
    exitModal(true);
}

void TpGalleryController::onCancel() { exitModal(false); }

void TpGalleryController::onMoveOut()
{
    m_result = eMoveOut;
    exitModal(true);
}

void TpGalleryController::onGotoLocal()
{
    m_result = eGotoLocal;
    exitModal(true);
}

void TpGalleryController::onDelete()
{
    if (m_selected.isEmpty())
        return;
    const awAlertMessage::Button answer = awAlertMessage::showMessageDialog(
        TpFileMessages::sLocalized("Are you sure you want to permanently erase the item from the iCloud Gallery?"),
        TpFileMessages::sLocalized("You can't undo this action."), awAlertMessage::eWarning,
        awAlertMessage::eButtonsOKCancel, awAlertMessage::eOK, awString::IString());
    // The order matters: deleteFromCloud runs only after a confirmed OK, and when it returns false
    // the grid and the selection stay as they were.
    if (answer != awAlertMessage::eOK || !deleteFromCloud(m_selected))
        return;
    // The document's thumbnail leaves the grid.
    aw::vector<awString::IString> kept;
    for (const awString::IString& url : m_images) {
        const FileInfo* info = m_files.findValue(url);
        // The comparison is by document path, since m_selected is no thumbnail url. Every
        // thumbnail of that document goes, while a url without an entry in the map is kept.
        if (info == nullptr || !(info->path == m_selected))
            kept.push_back(url);
    }
    m_images = kept;
    // Cleared together with the OK button, so that no later action works on the deleted document's
    // path.
    m_selected = awString::IString();
    enableOK(false);
    updateView();
}
