/*
 * Carries Send Mail from the offered command to the file passed to sendFile. The commands reach
 * the installed manager through s_mailManager, and sendCurrentSketch passes the current document
 * on to sendSketch. There the options dialog chooses the format and may write the copy itself,
 * through a callback to saveToTemporaryFile; otherwise sendSketch calls that method directly. The
 * copies share one folder, made when first needed and remembered in m_temporaryDirectory until
 * removeTemporaryFiles deletes it.
 */
#include "TpMailManager.h"

#include "TpApplication.h"
#include "TpDocumentManager.h"
#include "TpFileMessages.h"
#include "TpSendMailOptionsController.h"
#include "TpServiceOffer.h"
#include "TpSketchDocument.h"
#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awOSFileUtils.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

TpMailManager* s_mailManager = nullptr;

void sendCurrent()
{
    if (s_mailManager != nullptr)
        (void)s_mailManager->sendCurrentSketch();
}

void removeMailFiles()
{
    if (s_mailManager != nullptr)
        s_mailManager->removeTemporaryFiles();
}

std::filesystem::path fsPath(const awString::IString& path) { return std::filesystem::path(path.asUTF8()); }

awString::IString fromPath(const std::filesystem::path& path)
{
    return awString::IString(path.string().c_str(), awString::eUTF8);
}

} // namespace

void TpMailManager::sInstall(TpMailManager* manager)
{
    s_mailManager = manager;
    // The offers take plain functions that look up s_mailManager only when called, so the pointer
    // is set first and a later manager is picked up without new functions.
    TpServiceOffer::sOffer(TpServiceLink::eSendMail, manager ? &sendCurrent : nullptr);
    TpServiceOffer::sOffer(TpServiceLink::eRemoveMailFiles, manager ? &removeMailFiles : nullptr);
}

TpMailManager* TpMailManager::sInstalled() { return s_mailManager; }

TpMailManager::~TpMailManager()
{
    // A manager that was replaced earlier must leave the offers alone, as they now serve its
    // successor.
    if (s_mailManager == this)
        sInstall(nullptr);
}

bool TpMailManager::canSendCurrentSketch() const
{
    return TpDocumentManager::theOne()->currentSketchDocument() != nullptr &&
           TpApplication::theOne()->windowController() != nullptr;
}

bool TpMailManager::sendCurrentSketch()
{
    if (!canSendCurrentSketch())
        return false;
    return sendSketch(TpDocumentManager::theOne()->currentSketchDocument());
}

bool TpMailManager::sendSketch(TpSketchDocument* document)
{
    if (document == nullptr)
        return false;
    // The format used when createInstance supplies no dialog; with one, its suffix replaces this.
    awString::IString suffix(L"tif");
    awString::IString path;
    bool written = false;
    std::unique_ptr<TpSendMailOptionsController> options(TpSendMailOptionsController::createInstance(
        document, [this](TpSketchDocument* doc, const awString::IString& format, awString::IString& file) {
            return saveToTemporaryFile(doc, format, file);
        }));
    if (options) {
        if (!options->showModalDialog())
            return false;
        suffix = options->suffix();
        // False here means the dialog has no copy to hand over, so the file is written below in
        // the chosen format.
        written = options->getTemporaryFilePath(path);
    }
    awBusyCursor busy;
    if (!written && !saveToTemporaryFile(document, suffix, path)) {
        showSendFailureAlert(TpFileMessages::sLocalized("Couldn't save the image to a temporary file."));
        return false;
    }
    return sendFile(path);
}

bool TpMailManager::createTemporaryDirectory()
{
    if (!m_temporaryDirectory.isEmpty())
        return true;
    // Made once per run of copies: later calls return early above while the path is remembered.
    const awOS::Filename folder = awOS::createTmpDirectory();
    if (folder.isEmpty())
        return false;
    m_temporaryDirectory = folder.path();
    return true;
}

void TpMailManager::removeTemporaryFiles()
{
    if (m_temporaryDirectory.isEmpty())
        return;
    std::error_code error;
    // With the error_code overload a failed removal doesn't throw. The path is forgotten either
    // way, so the next copy starts a new folder.
    std::filesystem::remove_all(fsPath(m_temporaryDirectory), error);
    m_temporaryDirectory = awString::IString();
}

bool TpMailManager::saveToTemporaryFile(TpSketchDocument* document, const awString::IString& suffix,
                                        awString::IString& path)
{
    if (document == nullptr)
        return false;
    awString::IString name;
    // stem() drops only the last extension: "Tree.v2.psd" sent as "tif" becomes "Tree.v2.tif".
    if (!document->path().isEmpty())
        name = fromPath(fsPath(document->path()).stem());
    else
        name = TpFileMessages::sLocalized(document->isFromSnapshot() ? "Snapshot" : "Sketch");
    name.append(L".");
    name.append(suffix);
    if (!createTemporaryDirectory())
        return false;
    const std::filesystem::path file = fsPath(m_temporaryDirectory) / fsPath(name);
    std::error_code error;
    // The result is ignored because a missing old file is the normal case; whether the copy
    // succeeded is decided by saveCopyTo.
    std::filesystem::remove(file, error);
    if (!document->saveCopyTo(fromPath(file)))
        return false;
    // Assigned only after a successful save, so on failure the caller's path is unchanged.
    path = fromPath(file);
    return true;
}

awString::IString TpMailManager::sFailureText(const awString::IString& message)
{
    awString::IString text = message;
    if (!text.isEmpty())
        text.append(L"\n\n");
    text.append(TpFileMessages::sLocalized("For assistance, refer to the online help."));
    return text;
}

void TpMailManager::showSendFailureAlert(const awString::IString& message)
{
    (void)awAlertMessage::showMessageDialog(TpFileMessages::sLocalized("Unable to send the current sketch."),
                                            sFailureText(message), awAlertMessage::eWarning,
                                            awAlertMessage::eButtonsOK, awAlertMessage::eOK, awString::IString());
}
