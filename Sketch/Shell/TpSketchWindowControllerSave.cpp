// The save commands of the window controller: save, save as and save a copy, with the warnings
// asked before and the bookkeeping after.
#include "TpSketchWindowController.h"

#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpFileMessages.h"
#include "TpSaveFileAction.h"
#include "TpSketchDocument.h"
#include "TpTestHarness.h"
#include "TpToolLink.h"
#include "awBusyCursor.h"
#include "awImageFileManager.h"
#include "ilSPMemoryImg.h"
#include "awOSFilename.h"
#include "awUserPreference.h"

namespace {

// saveWith uses these values as the index into its table of failure titles, so a new kind needs a
// title at the same position.
enum SaveKind { eSave = 0, eSaveAs, eSaveCopy };

awImageFileManager& saveFiles() { return *awImageFileManager::makeMeTheOne(); }

awString::CString typeOf(const awString::IString& path)
{
    return saveFiles().guessImageFileType(awOS::Filename(path));
}

// The stack the window shows, and its canvas size.
int shownStack()
{
    // The canvas's own stack comes first, so that the layers counted for the warnings are those
    // the user sees; the engine's current stack stands in when no canvas is installed.
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    return canvas != nullptr ? canvas->GetLayerStackHandle() : PaintCore.GetCurrentLayerStack();
}

void shownCanvasSize(int& width, int& height)
{
    // Cleared first so that the size tests in the callers never read an unset number.
    width = height = 0;
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled()) {
        canvas->getCanvasSize(width, height);
        return;
    }
    int x = 0, y = 0;
    PaintCore.GetCanvasBounds(x, y, width, height, PaintCore.GetCurrentLayerStack());
}

// Only OK counts as consent; any other result of the dialog is a refusal.
bool askOKCancel(const char* title, const awString::IString& message, int category,
                 awAlertMessage::Button defaultButton)
{
    return awAlertMessage::showMessageDialog(TpFileMessages::sLocalized(title), message, category,
                                             awAlertMessage::eButtonsOKCancel, defaultButton,
                                             awString::IString()) == awAlertMessage::eOK;
}

// Both save commands tell the tools the view may change and keep the canvas busy meanwhile.
void announceSave() { TpToolLink::sPenSignals().canvasViewChangedSignal.send(); }

} // namespace

// A document without a file, or one that is read-only, goes through Save As with the same action,
// so the file chosen there is recorded in it. Otherwise the questions are asked first and the
// document is written last.
bool TpSketchWindowController::doFileSave(TpSaveFileAction* action)
{
    announceSave();
    // The mark lives until the function returns, so it covers the prompts and the write as well.
    TpLayerStackBusy busyMark;
    if (m_document == nullptr)
        return false;
    if (m_document->path().isEmpty() || m_document->isReadOnly())
        return doFileSaveAs(action);
    const bool interactive = !TpFileMessages::sReplaying(action);
    // The short-circuit fixes the order of the questions: flattened file, device size, layers and
    // format. The first refusal ends the save before the next one is shown and before anything is
    // written.
    if (!confirmSaveOverFlattened(m_document->path(), interactive) || !confirmSaveQVXFormat() ||
        !showSaveWarnings(m_document->path(), action))
        return false;
    return saveDocument(interactive);
}

// doPreSave settles the file and whether this is a copy; only then are the remaining questions
// asked and one of the three writers chosen. Both the copy flag and the file must be final before
// that choice.
bool TpSketchWindowController::doFileSaveAs(TpSaveFileAsAction* action)
{
    announceSave();
    TpLayerStackBusy busyMark;
    bool asCopy = false;
    bool interactive = true;
    awString::IString path;
    if (!doPreSave(action, asCopy, interactive, path))
        return false;
    awString::IString file = path;
    if (action != nullptr) {
        awOS::Filename chosen;
        // With an action, its recorded file is the one written, so a live run and its replay take
        // the file from the same place. doPreSave has already stored the user's choice there.
        if (!action->getFileToSave(chosen))
            return false;
        file = chosen.path();
    }
    if (file.isEmpty())
        return false;
    // A copy leaves the document attached to its own file, so it must not reach the branches
    // below, which save the document itself.
    if (asCopy)
        return saveCopyOfDocumentAs(file, interactive);
    if (!confirmSaveOverFlattened(file, interactive) || !showSaveWarnings(file, action))
        return false;
    // Choosing the document's own file again is a plain save. Case is ignored, so "Tree.PSD"
    // chosen for a document at "tree.psd" does not count as a new name.
    if (file.compareNoCase(m_document->path()) != 0)
        return saveDocumentAs(file, interactive);
    return saveDocument(interactive);
}

// The outputs are meaningful only when this answers true. Live answers are written back into the
// action as they are given, which is what lets a replay pass through here without a prompt.
bool TpSketchWindowController::doPreSave(TpSaveFileAsAction* action, bool& asCopy, bool& interactive,
                                         awString::IString& path)
{
    if (m_document == nullptr)
        return false;
    awString::IString file;
    awOS::Filename recorded;
    if (action != nullptr && action->getFileToSave(recorded))
        file = recorded.path();
    asCopy = action != nullptr && action->saveAsCopy();
    interactive = !TpFileMessages::sReplaying(action);

    // The dialog appears only for a live command whose action names no file. A replay without a
    // recorded file falls through to the empty check below and fails.
    if (file.isEmpty() && interactive) {
        awString::IString folder, name, chosen;
        generateSaveAsFileLocation(folder, name);
        if (promptForSaveFile(folder, name, chosen, asCopy) && !chosen.isEmpty()) {
            file = chosen;
            if (action != nullptr)
                action->setFileToSave(awOS::Filename(chosen));
        }
    }
    if (file.isEmpty())
        return false;
    path = file;
    // An explicit copy may use a format that cannot be read back, because the document is never
    // reopened from it.
    if (asCopy)
        return true;
    // Live, OK turns the command into a copy and records that. In the replay saveAsCopy is then
    // already true and the function has returned above, so a replay that gets here has no recorded
    // consent and is refused. Cancel leaves asCopy false and ends the save in the same way.
    if (!saveFiles().canReadImageFileType(typeOf(file))) {
        // The document could not be reopened from that file: it keeps its own and a copy is made.
        if (interactive) {
            asCopy = askOKCancel("A copy of the image will be saved in the format you requested.",
                                 TpFileMessages::sLocalized("(Alternatively, select File > Save a Copy As...)"),
                                 awAlertMessage::eInformational, awAlertMessage::eOK);
            if (action != nullptr)
                action->setSaveAsCopy(asCopy);
        }
        if (!asCopy)
            return false;
    }
    return true;
}

bool TpSketchWindowController::showSaveWarnings(const awString::IString& path, TpSaveFileAsAction* action)
{
    const bool interactive = !TpFileMessages::sReplaying(action);
    const awString::CString type = typeOf(path);
    // Asked only when layers would really be lost: three layers going to a single-layer format
    // ask, while one layer, or a format that holds several, does not.
    if (PaintCore.GetLayerCount(shownStack()) > 1 && !saveFiles().canWriteMultilayerImageFileType(type)) {
        bool flatten = true;
        if (interactive) {
            flatten = askOKCancel("For this image format, all layers will be merged.",
                                  TpFileMessages::sLocalized("Only the TIFF, PSD and TZD formats support layers."),
                                  awAlertMessage::eWarning, awAlertMessage::eOK);
            if (action != nullptr)
                action->setOkToFlatten(flatten);
        } else if (action != nullptr) {
            // A replay follows the recorded answer, so a refusal given live refuses again. With no
            // action at all, flatten keeps its default of true.
            flatten = action->okToFlatten();
        }
        if (!flatten)
            return false;
    }
    // The notices below change nothing that is recorded, so a replay skips them.
    if (!interactive)
        return true;
    // The first box only informs and its result is ignored; the second can stop the save.
    if (saveFiles().abilities(type).exchangeOnly) {
        (void)awAlertMessage::showMessageDialog(
            TpFileMessages::sLocalized("The TZD file is only for exchanging data with Varnholt Tamzo. If you are not "
                                       "using Tamzo, we recommend using another file format."),
            awString::IString(), awAlertMessage::eWarning, awAlertMessage::eButtonsOK, awAlertMessage::eOK,
            awString::IString());
        int width = 0, height = 0;
        shownCanvasSize(width, height);
        // The product is computed in long long because large sides overflow an int: 50000 x 50000
        // is 2.5 billion. The limit itself counts as large: 3000 x 3000 is exactly 9000000 and
        // asks, while 2999 x 3000 is 8997000 and does not.
        if (static_cast<long long>(width) * height >= 9000000LL
            && !askOKCancel("We do not recommend saving large drawings as a .tzd file. Do you want to continue?",
                            awString::IString(), awAlertMessage::eWarning, awAlertMessage::eCancel))
            return false;
    }
    return true;
}

bool TpSketchWindowController::confirmSaveOverFlattened(const awString::IString& path, bool interactive)
{
    // The question concerns one case only: a document opened flattened that is written to its own
    // path. Under another name the original file keeps its layers, so nothing is asked.
    if (m_document == nullptr || !m_document->isOpenedFlattened() || path.compareNoCase(m_document->path()) != 0)
        return true;
    const awString::IString title =
        TpFileMessages::sWithPath("The layers of \"%S\" could not be read; it was opened flattened.", path);
    const awString::IString message = TpFileMessages::sLocalized(
        "Saving over it replaces the layers the file still holds with this one picture. Do you want to save anyway?");
    // A replay cannot ask, and the loss could not be undone, so the answer is no and the log
    // carries the text the dialog would have shown.
    if (!interactive) {
        TpFileMessages::sLog(title, TpFileMessages::sLocalized("The file was not saved over."));
        return false;
    }
    return awAlertMessage::showMessageDialog(title, message, awAlertMessage::eWarning,
                                             awAlertMessage::eButtonsOKCancel, awAlertMessage::eCancel,
                                             awString::IString()) == awAlertMessage::eOK;
}

bool TpSketchWindowController::confirmSaveQVXFormat()
{
    // A replay repeats what was saved; the device warning is for the user at the window.
    if (m_document == nullptr || TpFileMessages::sPlayingBack()
        || !saveFiles().abilities(typeOf(m_document->path())).deviceSized)
        return true;
    // A save type not listed below leaves the size at 0 x 0, which no real canvas matches, so the
    // question is then asked.
    int width = 0, height = 0, layers = 6;
    switch (m_document->readSaveForiOSType()) {
    case 0: width = 400, height = 600; break;
    case 1: width = 682, height = 1024; break;
    case 2: width = 768, height = 1024; break;
    case 3: width = 1536, height = 2048, layers = 4; break;
    // This type has no size to compare with, so the save goes ahead without a question.
    case 4: return true;
    default: break;
    }
    int canvasWidth = 0, canvasHeight = 0;
    shownCanvasSize(canvasWidth, canvasHeight);
    // Width and height are compared in their order: for type 1, 682 x 1024 with six layers passes,
    // while 1024 x 682, or a seventh layer, asks.
    if (canvasWidth != width || canvasHeight != height || PaintCore.GetLayerCount(shownStack()) > layers)
        return popupQVXFormatMessageBox(layers);
    return true;
}

bool TpSketchWindowController::popupQVXFormatMessageBox(int layers)
{
    const awString::IString format =
        TpFileMessages::sLocalized("A maximum of %d layers is preserved. Additional top layers will be merged.");
    awString::IString message;
    // If formatting fails, the unformatted text is shown instead, so the user still gets the
    // question.
    if (message.format(&format, layers) < 0)
        message = format;
    return askOKCancel("This image format resizes the image and changes its orientation to fit the device.", message,
                       awAlertMessage::eWarning, awAlertMessage::eOK);
}

// Folder and name come from the last save under a new name, with the default images folder and
// "Image000.tif" as first-time values. The preference chooses between tif and psd for the
// proposal, whatever ending the remembered name has.
void TpSketchWindowController::generateSaveAsFileLocation(awString::IString& folder, awString::IString& name)
{
    folder = lastDirectory();
    if (folder.isEmpty())
        folder = saveFiles().defaultImagesDirectory();
    awString::IString base = lastSaveFileName();
    if (base.isEmpty())
        base = TpFileMessages::sLocalized("Image000.tif");
    const bool tiff = *awUserPreferenceBool::sGet(L"Default save format is Tiff");
    // No sandbox on this platform: existing files are always looked at.
    name = saveFiles().generateAutoSaveFileName(folder, base, tiff ? L"tif" : L"psd", true);
}

// The one place where the document is written. It runs the kind of save, then does either the
// bookkeeping or the failure report; the callers must have asked their questions beforehand.
bool TpSketchWindowController::saveWith(int kind, const awString::IString& path, bool showErrors)
{
    if (m_document == nullptr || path.isEmpty())
        return false;
    bool saved = false;
    {
        // The busy cursor ends with this block, before any message box can open.
        awBusyCursor busy;
        saved = kind == eSave ? m_document->save() : kind == eSaveAs ? m_document->saveAs(path) : m_document->saveCopyTo(path);
    }
    // A save the user cancelled in the progress dialog did not happen: no message, no bookkeeping,
    // and the caller (a close) must keep the drawing.
    if (m_document->wasCancelled())
        return false;
    if (saved) {
        // The two flags follow from the kind: a plain save passes false and false, Save As true
        // and false, a copy true and true.
        doPostSave(path, kind != eSave, kind == eSaveCopy);
        return true;
    }
    const char* titles[] = {"Couldn't save to the file \"%S\".",
                            "Couldn't save the current document to the file \"%S\".",
                            "Couldn't save a copy the current document to the file \"%S\"."};
    const awString::IString title = TpFileMessages::sWithPath(titles[kind], path);
    // The cause as the file layer told it; a guess only when nothing could tell.
    const awUtil::Error& cause = m_document->fileError();
    const awString::IString message =
        cause.hasMessage() ? *cause.messageString()
                           : TpFileMessages::sLocalized(
                                 "You may not have write permission for this file, or the device may be full.");
    // A recorded save that fails is named on a test run's failure stream as the run's own is.
    TpTestHarness::theOne()->reportRefusedFile(path, TpTestHarness::sSaveFailure(path));
    // The failure is always told somewhere: in a box for a user at the window, otherwise in the
    // log. Playback overrides showErrors, since a box would halt the replay.
    if (showErrors && !TpFileMessages::sPlayingBack())
        (void)awAlertMessage::showMessageDialog(title, message, awAlertMessage::eInformational,
                                                awAlertMessage::eButtonsOK, awAlertMessage::eOK, awString::IString());
    else
        TpFileMessages::sLog(title, message);
    return false;
}

bool TpSketchWindowController::saveDocument(bool showErrors)
{
    // The path is passed as a separate string, so saveWith, which takes a reference, does not
    // depend on the document's own while that document is saving.
    return m_document != nullptr && saveWith(eSave, awString::IString(m_document->path()), showErrors);
}

bool TpSketchWindowController::saveDocumentAs(const awString::IString& path, bool showErrors)
{
    return saveWith(eSaveAs, path, showErrors);
}

bool TpSketchWindowController::saveCopyOfDocumentAs(const awString::IString& path, bool showErrors)
{
    return saveWith(eSaveCopy, path, showErrors);
}

void TpSketchWindowController::doPostSave(const awString::IString& path, bool newName, bool copy)
{
    // A copy leaves the document's name as it was, so the title needs no update.
    if (!copy)
        updateWindowTitle();
    // A plain save stops here: the remembered name, folder and recent files change only for Save
    // As and for copies.
    if (!newName)
        return;
    const awOS::Filename file(path);
    *awUserPreferenceString::sCreate(L"Last Save File Name", L"") = file.basename();
    // For a cloud file only the name is remembered. Its folder is not offered to the next save
    // dialog and it does not enter the recent files.
    if (!isCloudFile(path)) {
        *awUserPreferenceString::sCreate(L"Last Directory", L"") = file.dirname();
        addMRU(path);
    }
}
