#include "TpSketchWindowController.h"

#include "PaintManager.h"
#include "TpAddImageAction.h"
#include "TpApplication.h"
#include "TpCanvasLink.h"
#include "TpDocumentManager.h"
#include "TpFileBrowserController.h"
#include "TpFileMessages.h"
#include "TpFileNewAction.h"
#include "TpFileNextAction.h"
#include "TpFilePrevAction.h"
#include "TpOpenFileAction.h"
#include "TpPanelLink.h"
#include "TpSketchDocument.h"
#include "TpSketchSnapshotImage.h"
#include "TpTestHarness.h"
#include "TpThreadedTaskOpenFile.h"
#include "TpToolLink.h"
#include "TpVersionManager.h"
#include "awBusyCursor.h"
#include "awFileMetadata.h"
#include "awImageFileManager.h"
#include "awOSFileReplacement.h"
#include "awOSFilename.h"
#include "awPlaybackManager.h"
#include "awUserPreference.h"

namespace {

constexpr awPersistentData::PrefResetType kResetGeneralGroup = 8;
const wchar_t* const kLastDirectory = L"Last Directory";
const wchar_t* const kLastSaveFileName = L"Last Save File Name";
const wchar_t* const kLastTemplateDirectory = L"Last Template Directory";
const wchar_t* const kLastAddImageDirectory = L"Last Add Image Directory";
// The document's preference: an added image goes into a new layer.
const wchar_t* const kImportIntoNewLayer = L"Import a image into a new layer";
constexpr int kRecentFiles = 5;

// The panels a close hides and the next new document shows again, in the order they are hidden.
constexpr TpPanelLink::Panel kClosePanels[5] = {TpPanelLink::eBrushPalette, TpPanelLink::eBrushEditor,
                                                TpPanelLink::eLayersEditor, TpPanelLink::eMarkerColorLibrary,
                                                TpPanelLink::eToolPalette};

awString::IString& folderPreference(const wchar_t* key) { return *awUserPreferenceString::sCreate(key, L""); }

// The recent-file entry n (1 to 5), declared with an empty default.
awString::IString& recentEntry(int n)
{
    awString::IString key;
    (void)key.format(L"Most Recent Used %02d", n);
    return *awUserPreferenceString::sCreate(key, L"");
}

awString::IString folderOf(const awString::IString& path) { return awOS::Filename(path).dirname(); }

awImageFileManager& files() { return *awImageFileManager::makeMeTheOne(); }

// Why the file cannot be opened as a drawing or added to it: its reader gives no size, a size
// beyond the canvas limits, or it cannot be read whole. The header is asked first; then, when read
// is given, the file is read whole into it on the background worker (a pen sketch is drawn, not
// read: its own check tells). Success when it was read, or when the user cancelled the read
// (cancelled set); a failure without a message when nothing tells why.
awUtil::Error unreadableImage(const awOS::Filename& file, awImageFileRead* read = nullptr, bool* cancelled = nullptr)
{
    if (cancelled)
        *cancelled = false;
    awFileMetadata metadata;
    if (!files().getFileMetadata(file, metadata)) {
        const awUtil::Error why = files().whyUnreadable(file);
        return why.failed() ? why : awUtil::Error(1);
    }
    if (!PaintCore.isValidSize(metadata.width, metadata.height))
        return awUtil::Error(1, "Cannot open \"%s\": a picture of %d by %d pixels is larger than a drawing can be",
                             file.path().asUTF8(), metadata.width, metadata.height);
    if (read == nullptr || TpSketchDocument::isTarvexFile(file.path()))
        return awUtil::Error();
    TpThreadedTaskReadFile task(file.path(), *read);
    const int status = task.start();
    if (status == awUtil::AsyncTaskProgress::eSucceeded)
        return awUtil::Error();
    if (status == awUtil::AsyncTaskProgress::eCancelled) {
        if (cancelled)
            *cancelled = true;
        return awUtil::Error();
    }
    const awUtil::Error& why = files().lastError();
    return why.failed() && why.hasMessage() ? why : awUtil::Error(1);
}

// The open of path refused, with the cause (below).
void refuseOpen(const awString::IString& path, const std::string& reported, const char* lead, const std::string& detail);

awString::IString productName()
{
    TpVersionManager::makeMeTheOne();
    return TpVersionManager::_theOne->productName();
}

} // namespace

TpSketchWindowController::TpSketchWindowController()
{
    for (const wchar_t* key : {kLastDirectory, kLastSaveFileName, kLastTemplateDirectory, kLastAddImageDirectory})
        (void)folderPreference(key);
    awPersistentData::registerResetHandler(this);
    TpCanvasWindow::sInstall(this);
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        for (int i = 0; i < 5; ++i)
            m_panelVisible[i] = panels->isVisible(kClosePanels[i]);
}

TpSketchWindowController::~TpSketchWindowController()
{
    if (TpCanvasWindow::sInstalled() == this)
        TpCanvasWindow::sInstall(nullptr);
    awPersistentData::revokeResetHandler(this);
}

void TpSketchWindowController::OnToResetData(awPersistentData::PrefResetType resetType)
{
    if ((resetType & kResetGeneralGroup) == 0)
        return;
    for (const wchar_t* key : {kLastDirectory, kLastAddImageDirectory, kLastTemplateDirectory, kLastSaveFileName})
        folderPreference(key) = awString::IString();
}

const awString::IString& TpSketchWindowController::lastDirectory() { return folderPreference(kLastDirectory); }
const awString::IString& TpSketchWindowController::lastSaveFileName() { return folderPreference(kLastSaveFileName); }
const awString::IString& TpSketchWindowController::lastTemplateDirectory()
{
    return folderPreference(kLastTemplateDirectory);
}
const awString::IString& TpSketchWindowController::lastAddImageDirectory()
{
    return folderPreference(kLastAddImageDirectory);
}

bool TpSketchWindowController::isCloudFile(const awString::IString&) const { return false; }

bool TpSketchWindowController::promptForOpenFile(const awString::IString& folder, awString::IString& path,
                                                 const awString::IString&)
{
    TpFileBrowserController browser;
    browser.setDefaultDirectory(folder);
    if (!browser.showOpen())
        return false;
    path = browser.getFilePath();
    return true;
}

bool TpSketchWindowController::promptForSaveFile(const awString::IString& folder, const awString::IString& name,
                                                 awString::IString& path, bool asCopy)
{
    TpFileBrowserController browser;
    browser.setDefaultDirectory(folder);
    browser.setDefaultName(name);
    if (!browser.showSave(asCopy))
        return false;
    path = browser.getFilePath();
    return true;
}

bool TpSketchWindowController::setDocument(const awString::IString&)
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    return canvas != nullptr && m_document != nullptr && canvas->setDocument(m_document, true, true);
}

// --- Panels and view

void TpSketchWindowController::hidePanels()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels == nullptr)
        return;
    for (int i = 0; i < 5; ++i) {
        m_panelVisible[i] = panels->isVisible(kClosePanels[i]);
        if (m_panelVisible[i])
            panels->hide(kClosePanels[i]);
    }
    m_panelsToRestore = true;
}

void TpSketchWindowController::showRememberedPanels()
{
    if (!m_panelsToRestore)
        return;
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        for (int i = 0; i < 5; ++i)
            if (m_panelVisible[i])
                panels->show(kClosePanels[i]);
    m_panelsToRestore = false;
}

void TpSketchWindowController::refreshLayerPanel()
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled()) {
        panels->stopChangeTransparency();
        panels->resetLayerCounter();
    }
    TpPanelLink::sRefreshLayerPanel();
}

void TpSketchWindowController::fitOrActualSize()
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    if (canvas == nullptr)
        return;
    int viewWidth = 0, viewHeight = 0, canvasWidth = 0, canvasHeight = 0;
    canvas->getViewSizeNoScrollBars(viewWidth, viewHeight);
    canvas->getCanvasSize(canvasWidth, canvasHeight);
    if (viewWidth < canvasWidth || viewHeight < canvasHeight)
        canvas->onFitToView();
    else
        canvas->onActualSize(true);
}

// --- Closing

bool TpSketchWindowController::canCloseDocument(TpFileNewAction* action, CloseDocumentReason reason)
{
    if (m_document == nullptr || !m_document->isDirty())
        return true;
    // A replayed command takes the answer recorded with it; a command the person gives (even while
    // a recording plays) asks.
    const bool replayed = TpFileMessages::sReplaying(action);
    int answer = eAnswerDiscard;
    if (replayed) {
        answer = action->saveAnswer();
    } else {
        answer = m_presentationMode ? eAnswerDiscard : promptToSaveChanges(reason);
        if (answer != eAnswerSave && answer != eAnswerCancel)
            answer = eAnswerDiscard;
        if (action != nullptr)
            action->setSaveAnswer(answer);
    }
    if (answer == eAnswerCancel)
        return false;
    if (answer != eAnswerSave)
        return true;

    if (!m_document->path().isEmpty() && !m_document->isReadOnly()) {
        if (action == nullptr)
            return doFileSave(nullptr);
        action->setFileToSave(awOS::Filename(m_document->path()));
    }
    // A save that did not happen (refused, failed or cancelled) keeps the drawing; the answer
    // recorded live becomes Cancel, so that a replay keeps it too.
    const bool saved = doFileSaveAs(action);
    if (!saved && action != nullptr && !replayed)
        action->setSaveAnswer(eAnswerCancel);
    return saved;
}

bool TpSketchWindowController::closeDocument(bool keepPanels)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (m_document == nullptr) {
        if (keepPanels && m_panelsToRestore && panels != nullptr)
            for (int i = 0; i < 5; ++i)
                if (m_panelVisible[i])
                    panels->persistVisible(kClosePanels[i]);
        return true;
    }
    // Only here, where the drawing goes, do the tools leave their modes: a question, a chooser
    // or a save before it keeps the selection and the undo history.
    TpToolLink::sExitProblemModes(true);
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    if (canvas != nullptr && !canvas->setDocument(nullptr, true, true))
        return false;
    if (!keepPanels)
        hidePanels();

    if (canvas != nullptr) {
        // The window keeps one empty layer until the next document fills the stack.
        const int stack = canvas->GetLayerStackHandle();
        const bool blur = PaintCore.m_blurBrush;
        const bool sharpen = PaintCore.m_sharpenBrush;
        const bool undoWasSuspended = PaintCore.SuspendUndo(true);
        PaintCore.SetBlurBrush(false, false);
        PaintCore.SetSharpenBrush(false, false);
        PaintCore.DeleteAllLayers(stack);
        (void)PaintCore.AddLayer(nullptr, nullptr, false, true, false, stack, false, 0, 0, -2, true, false, true);
        PaintCore.SetBlurBrush(blur, false);
        PaintCore.SetSharpenBrush(sharpen, false);
        PaintCore.SuspendUndo(undoWasSuspended);
    }
    TpSketchDocument* document = m_document;
    m_document = nullptr;
    ++m_drawingsClosed;
    return TpDocumentManager::theOne()->releaseSketchDocument(document);
}

bool TpSketchWindowController::onWindowClose(bool keepPanels)
{
    return canCloseDocument(nullptr, eCloseWindow) && closeDocument(keepPanels);
}

// --- New

bool TpSketchWindowController::doFileNew(TpFileNewAction* action)
{
    if (!canCloseDocument(action, eCloseForNew))
        return false;
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    const bool wasBlocked = canvas != nullptr && canvas->blockRedraw(true);
    if (!closeDocument(false)) {
        if (canvas != nullptr)
            canvas->blockRedraw(wasBlocked);
        return false;
    }
    {
        awBusyCursor busy;
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
        if (action != nullptr)
            m_document->setRequestedCanvas(action->canvasWidth(), action->canvasHeight(), action->canvasResolution(),
                                           action->canvasResolutionUnit());
        if (canvas != nullptr) {
            canvas->requestRenewCanvasTextures();
            (void)canvas->setDocument(m_document, false, true);
        }
    }
    refreshLayerPanel();
    updateWindowTitle();
    showRememberedPanels();
    if (canvas != nullptr) {
        canvas->onResetCanvasRotation();
        canvas->onActualSize(true);
    }
    if (action != nullptr && !TpFileMessages::sReplaying(action)) {
        // What a replay makes: the canvas and resolution made now.
        int width = 0, height = 0;
        if (canvas != nullptr)
            canvas->getCanvasSize(width, height);
        action->setCanvasSize(width, height);
        float resolution = 0.0f;
        TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
        m_document->getResolution(resolution, unit);
        action->setCanvasResolution(resolution, unit);
    }
    if (!showWindow())
        return false;
    if (canvas != nullptr) {
        canvas->blockRedraw(false);
        canvas->redrawAll();
    }
    TpToolLink::sOnCurrentLayerChanged();
    return true;
}

// --- Open

bool TpSketchWindowController::doPreOpen(TpOpenFileAction* action, bool& asTemplate)
{
    awOS::Filename file;
    awString::IString path;
    if (action != nullptr && action->getFileToOpen(file))
        path = file.path();
    asTemplate = action != nullptr && action->openAsTemplate();

    const bool revert = m_document != nullptr && !path.isEmpty() && path.compareNoCase(m_document->path()) == 0;
    // A pen sketch chosen here was not checked before the prompts as a requested one was.
    bool chosenPenSketch = false;
    if (!canCloseDocument(action, revert ? eCloseForRevert : eCloseForOpen))
        return false;

    if (path.isEmpty() && !TpFileMessages::sReplaying(action)) {
        awString::IString folder = asTemplate ? lastTemplateDirectory() : lastDirectory();
        if (folder.isEmpty())
            folder = files().defaultImagesDirectory();
        awString::IString chosen;
        if (promptForOpenFile(folder, chosen, awString::IString()) && !chosen.isEmpty()) {
            path = chosen;
            chosenPenSketch = TpSketchDocument::isTarvexFile(chosen);
            if (action != nullptr) {
                action->setFileToOpen(awOS::Filename(chosen));
                if (chosenPenSketch) {
                    action->setOpenAsTemplate(true);
                    action->setIsTarvexFile(true);
                    asTemplate = true;
                }
            }
        }
    }
    if (path.isEmpty())
        return false;
    // A file that cannot be read is refused while the open drawing is still there: closing it
    // first would leave an empty drawing in its place. So the file is read whole first, and the
    // drawing let go only once it has been: the read then goes into the new drawing.
    m_readAhead.reset();
    if (refuseUnreadableKind(path))
        return false;
    if (chosenPenSketch && refuseUnreadablePenSketch(path))
        return false;
    auto read = std::make_unique<awImageFileRead>();
    bool cancelled = false;
    if (const awUtil::Error why = unreadableImage(awOS::Filename(path), read.get(), &cancelled); why.failed()) {
        showUnreadableFile(path, why);
        return false;
    }
    if (cancelled || !closeDocument(true))
        return false;
    m_readAhead = std::move(read);
    return true;
}

bool TpSketchWindowController::doFileOpen(TpOpenFileAction* action)
{
    // The file to open travels in the action: an open without one has nothing to open, and
    // must not close the drawing first.
    if (action == nullptr || TpCanvasLink::sLayerStackBusy())
        return false;
    TpLayerStackBusy busyMark;
    // A pen sketch is drawn into a new canvas as a template; opened as an image it has no pixels
    // of its own to read. Only a hand-made or edited recording asks for that: it is refused
    // before the drawing is closed.
    awOS::Filename requested;
    if (action->getFileToOpen(requested) && TpSketchDocument::isTarvexFile(requested.path()) &&
        !(action->openAsTemplate() && action->isTarvexFile())) {
        refuseOpen(requested.path(), "a pen sketch opens only as a new drawing made from it, not as an image",
                   "A pen sketch opens only as a new drawing made from it, and this request asks to open it as an "
                   "image",
                   "");
        return false;
    }
    // A pen sketch that cannot be read whole is refused too, with the cause, before the drawing
    // is closed.
    if (action->openAsTemplate() && action->isTarvexFile() && !requested.path().isEmpty() &&
        refuseUnreadablePenSketch(requested.path()))
        return false;
    bool asTemplate = false;
    if (!doPreOpen(action, asTemplate))
        return false;
    awOS::Filename file;
    if (!action->getFileToOpen(file))
        return false;
    const awString::IString path = file.path();
    const bool penSketch = asTemplate && action->isTarvexFile();

    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    if (penSketch)
        (void)m_document->openTarvexFile(path);
    else if (asTemplate)
        (void)m_document->openTemplate(path);
    else
        (void)m_document->open(path);
    m_document->takeReadAhead(std::move(m_readAhead));
    if (canvas != nullptr)
        canvas->onResetCanvasRotation();
    {
        awBusyCursor busy;
        if (!setDocument(path) || !rasterizeTextLayerIfneeded())
            return false;
    }
    busyMark.stop();
    if (canvas != nullptr) {
        canvas->requestRenewCanvasTextures();
        fitOrActualSize();
        canvas->blockRedraw(false);
        canvas->redrawAll();
    }
    refreshLayerPanel();
    updateWindowTitle();
    showRememberedPanels();

    const bool cancelled = m_document->wasCancelled();
    // A pen sketch that could not be drawn after all (changed since it was checked) fails too.
    const bool failed = m_document->path().isEmpty() && !m_document->isTemplate();
    if (!cancelled && !failed) {
        if (!isCloudFile(path)) {
            const awString::IString folder = folderOf(path);
            if (asTemplate)
                folderPreference(kLastTemplateDirectory) = folder;
            folderPreference(kLastDirectory) = folder;
            addMRU(path);
        }
    } else if (!cancelled && canvas != nullptr) {
        canvas->onActualSize(true);
    }
    if (!showWindow())
        return false;
    if (!cancelled && failed)
        showUnreadableFile(path, m_document->fileError().hasMessage() ? m_document->fileError()
                                                                       : files().whyUnreadable(awOS::Filename(path)));
    TpToolLink::sOnCurrentLayerChanged();
    // A file that could not be read is a failed open (a replay counts it), though the window
    // shows an empty drawing.
    return cancelled || !failed;
}

namespace {

// The open of path refused: the harness's line ("<reported><detail>") and the box, whose cause is
// the localized lead followed by the detail.
void refuseOpen(const awString::IString& path, const std::string& reported, const char* lead, const std::string& detail)
{
    TpTestHarness::theOne()->reportRefusedFile(path, reported + detail);
    awString::IString cause = TpFileMessages::sLocalized(lead);
    cause.append(awString::IString(detail.c_str(), awString::eUTF8));
    cause.append(L".");
    TpFileMessages::sShow(TpFileMessages::sWithPath("Couldn't open the file \"%S\".", path), cause,
                          awAlertMessage::eInformational, awAlertMessage::eButtonsOK, awAlertMessage::eOK);
}

} // namespace

bool TpSketchWindowController::refuseUnreadableKind(const awString::IString& path)
{
    const std::string kind = awOS::FileReplacement::sRefusal(path.asUTF8());
    if (kind.empty())
        return false;
    refuseOpen(path, "cannot be read: ", "The file cannot be read: ", kind);
    return true;
}

bool TpSketchWindowController::refuseUnreadablePenSketch(const awString::IString& path)
{
    const std::string why = awImageFileManager::makeMeTheOne()->penSketchFailure(awOS::Filename(path));
    if (why.empty())
        return false;
    refuseOpen(path, "not a readable pen sketch: ", "The pen sketch cannot be read: ", why);
    return true;
}

void TpSketchWindowController::showUnreadableFile(const awString::IString& path, const awUtil::Error& cause)
{
    TpTestHarness::theOne()->reportRefusedFile(path, "not a readable image file, or its format or size is not supported");
    TpFileMessages::sShow(TpFileMessages::sWithPath("Couldn't open the file \"%S\".", path),
                          cause.hasMessage()
                              ? *cause.messageString()
                              : TpFileMessages::sLocalized("This is not a valid image file, its format or its size is "
                                                           "not supported, or you may not have read permission for it."),
                          awAlertMessage::eInformational, awAlertMessage::eButtonsOK, awAlertMessage::eOK);
}

bool TpSketchWindowController::open(const awString::IString& path)
{
    // A FIFO or device among the files stepped through is passed over without a word: no reader
    // is handed it (one would wait forever on a FIFO nobody writes).
    const bool readable = awOS::FileReplacement::sRefusal(path.asUTF8()).empty();
    const bool penSketch = readable && TpSketchDocument::isTarvexFile(path);
    if (penSketch)
        (void)m_document->openTarvexFile(path);
    else if (readable)
        (void)m_document->open(path);
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled()) {
        canvas->onResetCanvasRotation();
        (void)canvas->setDocument(m_document, true, true);
    }
    if ((penSketch ? m_document->sourcePath() : m_document->path()).isEmpty())
        return false;
    const awString::IString folder = folderOf(path);
    if (penSketch)
        folderPreference(kLastTemplateDirectory) = folder;
    folderPreference(kLastDirectory) = folder;
    return true;
}

void TpSketchWindowController::doPostOpen()
{
    const awString::IString current = m_document->isTemplate() ? m_document->sourcePath() : m_document->path();
    if (current.isEmpty()) {
        if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
            canvas->onActualSize(true);
        awAlertMessage::beep();
    } else {
        addMRU(current);
    }
    refreshLayerPanel();
    updateWindowTitle();
}

bool TpSketchWindowController::doFileNext(TpFileNextAction* action) { return doFileStep(action, true); }

bool TpSketchWindowController::doFilePrevious(TpFilePrevAction* action) { return doFileStep(action, false); }

bool TpSketchWindowController::doFileStep(TpFileNewAction* action, bool next)
{
    if (TpCanvasLink::sLayerStackBusy() || m_document == nullptr)
        return false;
    TpLayerStackBusy busyMark;
    const awString::IString current = m_document->isTemplate() ? m_document->sourcePath() : m_document->path();
    if (current.isEmpty()) {
        awAlertMessage::beep();
        return false;
    }
    std::list<awOS::Filename> candidates;
    {
        awBusyCursor busy;
        if (next)
            (void)files().getNextImageFiles(awOS::Filename(current), candidates);
        else
            (void)files().getPreviousImageFiles(awOS::Filename(current), candidates);
        if (!next && candidates.empty() && m_document->path().isEmpty()) {
            // A template has no place of its own among the files: the last folder's files.
            awString::IString folder = lastDirectory();
            if (folder.isEmpty())
                folder = files().defaultImagesDirectory();
            (void)files().getSortedImageFilesForDirectory(folder, candidates);
        }
    }
    if (candidates.empty()) {
        awAlertMessage::beep();
        return false;
    }
    if (!canCloseDocument(action, eCloseForOpen))
        return false;

    // Nearest first: the head of the next files, the tail of the previous ones. The first that
    // reads whole is opened; the drawing shown is let go only once one has. A FIFO or device
    // among them is passed over without a word (no reader is handed it).
    if (!next)
        candidates.reverse();
    std::unique_ptr<awImageFileRead> read;
    auto chosen = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end() && chosen == candidates.end(); ++it) {
        const awString::IString& path = it->path();
        if (!awOS::FileReplacement::sRefusal(path.asUTF8()).empty())
            continue;
        if (TpSketchDocument::isTarvexFile(path)) {
            if (files().penSketchFailure(*it).empty())
                chosen = it;
            continue;
        }
        read = std::make_unique<awImageFileRead>();
        bool cancelled = false;
        if (unreadableImage(*it, read.get(), &cancelled).ok()) {
            if (cancelled)
                return false;
            chosen = it;
        }
    }
    if (chosen == candidates.end()) {
        awAlertMessage::beep();
        return false;
    }
    if (!closeDocument(true))
        return false;
    m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    if (!TpSketchDocument::isTarvexFile(chosen->path()))
        m_document->takeReadAhead(std::move(read));
    const bool opened = open(chosen->path());
    busyMark.stop();
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled()) {
        canvas->requestRenewCanvasTextures();
        fitOrActualSize();
        canvas->blockRedraw(false);
        canvas->redrawAll();
    }
    doPostOpen();
    return showWindow() && opened;
}

bool TpSketchWindowController::onOpenFile(const awString::IString& path)
{
    if (TpCanvasLink::sLayerStackBusy() || refuseUnreadableKind(path))
        return false;
    const awString::CString type = files().guessImageFileType(path);
    if (files().canReadImageFileType(type)) {
        auto* action = new TpOpenFileAction;
        action->setFileToOpen(awOS::Filename(path));
        if (files().abilities(type).penStrokes) {
            action->setOpenAsTemplate(true);
            action->setIsTarvexFile(true);
        }
        awPlaybackManager::instance()->addAction(action, true);
        return true;
    }
    TpFileMessages::sShow(TpFileMessages::sWithPath("%S does not support this kind of file.", productName()),
                          awString::IString(), awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                          awAlertMessage::eOK);
    return false;
}

bool TpSketchWindowController::onDropFiles(const std::list<awString::IString>& dropped)
{
    if (dropped.empty())
        return false;
    // A drop is the person's command: while a recording plays, the playback stops first and the
    // file opens once it has ended, asking about the edited drawing as at any other time.
    if (TpApplication::sDeferUntilPlaybackEnds([dropped] {
            if (TpSketchWindowController* controller = TpApplication::theOne()->windowController())
                (void)controller->onDropFiles(dropped);
        }))
        return true;
    if (dropped.size() == 1)
        return onOpenFile(dropped.front());
    TpFileMessages::sShow(TpFileMessages::sWithPath("Varnholt %S can only open one file at a time.", productName()),
                          awString::IString(), awAlertMessage::eWarning, awAlertMessage::eButtonsOK,
                          awAlertMessage::eOK);
    return false;
}

bool TpSketchWindowController::onOpenSnapshot(TpSketchSnapshotImage& image)
{
    if (!image.isValid() || TpCanvasLink::sLayerStackBusy())
        return false;
    TpLayerStackBusy busyMark;
    auto* action = new TpFileNewAction;
    const bool closed = canCloseDocument(action, eCloseForSnapshot) && closeDocument(true);
    awPlaybackManager::instance()->addAction(action, false);
    if (!closed) {
        awBusyCursor busy;
        (void)image.copyToClipboard();
        return false;
    }
    {
        awBusyCursor busy;
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
        (void)m_document->open(image);
        if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
            (void)canvas->setDocument(m_document, true, true);
    }
    busyMark.stop();
    updateWindowTitle();
    refreshLayerPanel();
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->show(TpPanelLink::eLayersEditor);
    return showWindow();
}

// --- Add image

bool TpSketchWindowController::onAddImage()
{
    if (m_document == nullptr)
        return false;
    awString::IString folder = lastAddImageDirectory();
    if (folder.isEmpty())
        folder = files().defaultImagesDirectory();
    awString::IString path;
    if (!promptForOpenFile(folder, path, TpFileMessages::sLocalized("Add Image")) || path.isEmpty())
        return false;

    // Read whole before anything changes (the tool, a new layer); the action reads it again, as
    // a replay does.
    if (refuseUnreadableKind(path))
        return false;
    {
        awImageFileRead read;
        bool cancelled = false;
        if (const awUtil::Error why = unreadableImage(awOS::Filename(path), &read, &cancelled); why.failed()) {
            showUnreadableFile(path, why);
            return false;
        }
        if (cancelled)
            return false;
    }
    if (!isCloudFile(path))
        folderPreference(kLastAddImageDirectory) = folderOf(path);

    // The picture arrives as a floating selection: pending tool work is committed, the guides
    // and shape tools make way, and the lasso (when current) or the rectangle selection takes it.
    TpToolLink::sExitProblemModes(true);
    if (TpToolLink* tools = TpToolLink::sInstalled()) {
        tools->deactivateEllipseRulerTools();
        if (tools->lineShapeToolIsActive())
            tools->deactivateShapeTools();
        if (!tools->isToolActive(eToolLassoSelect))
            tools->makeToolCurrent(eToolRectSelect);
    }
    if (*awUserPreferenceBool::sCreate(kImportIntoNewLayer, false))
        if (TpPanelLink* panels = TpPanelLink::sInstalled())
            (void)panels->addNewLayer();

    awPlaybackManager::instance()->addAction(new TpAddImageAction(path), true);
    return true;
}

// --- Recent files

void TpSketchWindowController::addMRU(const awString::IString& path)
{
    int count = 0;
    int position = 0;
    for (int n = 1; n <= kRecentFiles; ++n) {
        const awString::IString& entry = recentEntry(n);
        if (entry.isEmpty())
            break;
        count = n;
        if (entry.compareNoCase(path) == 0)
            position = n;
    }
    if (position != 0) {
        for (int i = position; i < count; ++i)
            recentEntry(i) = awString::IString(recentEntry(i + 1));
        recentEntry(count) = path;
    } else if (count == kRecentFiles) {
        for (int i = 1; i < kRecentFiles; ++i)
            recentEntry(i) = awString::IString(recentEntry(i + 1));
        recentEntry(kRecentFiles) = path;
    } else {
        recentEntry(count + 1) = path;
    }
}

std::vector<awString::IString> TpSketchWindowController::recentFiles()
{
    std::vector<awString::IString> entries;
    for (int n = 1; n <= kRecentFiles && !recentEntry(n).isEmpty(); ++n)
        entries.push_back(recentEntry(n));
    return entries;
}
