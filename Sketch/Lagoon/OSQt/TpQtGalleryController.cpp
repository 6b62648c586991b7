/*
 * Joins the gallery logic of the base class to a Qt window, passing its hooks on to the dialog, a
 * cloud service object or the file system. The dialog lives as long as the controller, while the
 * query and the save accessory exist for one doModal call. That call starts the query, builds the
 * accessory when saving, blocks until the dialog ends, then takes both down.
 */
#include "TpQtGalleryController.h"

#include "TpFileMessages.h"
#include "TpQtAppleCloudServiceImpl.h"
#include "TpQtCloudService.h"
#include "TpQtGalleryDialog.h"
#include "TpQtGallerySaveAccessory.h"
#include "TpSaveOptionController.h"
#include "awQtString.h"

#include <QFileInfo>

TpQtGalleryController::TpQtGalleryController(TpSketchWindowController* windowController)
    : TpGalleryController(windowController), m_dialog(std::make_unique<TpQtGalleryDialog>())
{
    m_dialog->setController(this);
    // The picture is built with the controller the view holds at that moment, so setController has
    // to come first.
    m_dialog->loadGalleryImage();
}

TpQtGalleryController::~TpQtGalleryController()
{
    // m_cloud is set just while doModal runs, so this matters when the controller goes away during
    // a run.
    if (m_cloud)
        m_cloud->stopQueryCloudFiles();
    m_accessory.reset(); // before the window it sits in
}

void TpQtGalleryController::sInstall()
{
    TpGalleryController::sInstallMaker(
        [](TpSketchWindowController* windowController) -> TpGalleryController* {
            return new TpQtGalleryController(windowController);
        });
}

bool TpQtGalleryController::doModal(const awString::IString& defaultName, bool asCopy,
                                    TpSaveOptionController* saveOptions)
{
    m_cloud = std::make_unique<TpQtCloudService>();
    m_cloud->startQueryCloudFiles(this);
    // Declared outside the branch so that options made here outlive the accessory, which gets a
    // raw pointer to them and is reset before this function returns.
    std::unique_ptr<TpSavePanelFormats::Options> madeOptions;
    if (!isOpenMode()) {
        TpSavePanelFormats::Options* options = saveOptions;
        if (options == nullptr) {
            madeOptions = TpSavePanelFormats::makeOptions();
            options = madeOptions.get();
        }
        m_accessory = std::make_unique<TpQtGallerySaveAccessory>(m_dialog.get(), TpFileMessages::sLocalized("TIFF"),
                                                                 options);
    }
    const bool ok = m_dialog->doModal(this, isOpenMode(), awQtString::fromIString(defaultName), asCopy);
    m_accessory.reset();
    m_cloud->stopQueryCloudFiles();
    m_cloud.reset();
    return ok;
}

// False in open mode and outside doModal, when there is no accessory.
bool TpQtGalleryController::savingForiOS() const { return m_accessory && m_accessory->saveForiOS(); }

void TpQtGalleryController::onQueryReceivedCloudFiles(const aw::vector<ICloudQueryObserver::FileInfo>& files)
{
    receiveCloudFiles(files);
}

void TpQtGalleryController::exitModal(bool ok) { m_dialog->endModal(ok); }

bool TpQtGalleryController::deleteFromCloud(const awString::IString& path)
{
    // The document with its thumbnails and preview, as the document cloud deletes them.
    return TpQtAppleCloudServiceImpl().deleteCloudFile(path);
}

void TpQtGalleryController::updateView() { m_dialog->loadGalleryImage(); }

void TpQtGalleryController::updateDocumentName(const awString::IString& name)
{
    m_dialog->updateDocumentName(awQtString::fromIString(name));
}

void TpQtGalleryController::enableOK(bool on) { m_dialog->enableOK(on); }

awString::IString TpQtGalleryController::generateCloudPath(const awString::IString& name)
{
    // A temporary service makes the path, so this does not depend on m_cloud, which is null
    // outside a run.
    return TpQtCloudService().generateCloudURL(name);
}

bool TpQtGalleryController::fileExistsAtPath(const awString::IString& path) const
{
    return !path.isEmpty() && QFileInfo::exists(awQtString::fromIString(path));
}
