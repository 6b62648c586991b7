#include "TpSketchMenuManager.h"

#include "PaintManager.h"
#include "TpApplication.h"
#include "TpDocumentManager.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "TpSketchWindowController.h"
#include "TpToolLink.h"
#include "TpXFormMatrix.h"
#include "awAction.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPersistentData.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awStringValue.h"
#include "awUndoManager.h"
#include "ilSPMemoryImg.h"

int TpSketchMenuManager::m_loopCount = 1;
float TpSketchMenuManager::m_playbackSpeed = 1.0f;
bool TpSketchMenuManager::m_stopLoop = false;

namespace {

// The engine's "current" index and slot.
constexpr int kCurrent = -2;
// The window-layout reset.
constexpr awPersistentData::PrefResetType kResetWindowLayout = 16;
// TpImageColorAction's kinds.
constexpr int kColorGrayscale = 3;
constexpr int kColorInvert = 4;

awDictionary* flags(std::initializer_list<std::pair<const wchar_t*, bool>> values)
{
    awDictionary* properties = new awDictionary();
    for (const auto& [key, value] : values)
        properties->setValueForKey(key, new awNumberValue(value));
    return properties;
}

} // namespace

TpSketchMenuManager::~TpSketchMenuManager() = default;

// --- Queries

TpSketchMenuManager::DocumentState TpSketchMenuManager::documentState() const
{
    DocumentState state;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    if (!document)
        return state;
    state.exists = true;
    state.dirty = document->dirtyCount() != 0;
    state.path = document->path();
    state.untitled = state.path.isEmpty();
    state.empty = document->isEmpty();
    if (awUndo::Manager* undo = document->undoManager()) {
        state.canUndo = undo->undoAvailable();
        state.canRedo = undo->doAvailable();
    }
    return state;
}

bool TpSketchMenuManager::currentLayerWritable() const
{
    return PaintCore.isLayerActive(kCurrent, kCurrent) && !PaintCore.isLayerLocked(kCurrent, kCurrent);
}

bool TpSketchMenuManager::currentLayerEditable() const
{
    return currentLayerWritable() && !PaintCore.isTextLayer(kCurrent, kCurrent);
}

bool TpSketchMenuManager::saveCopyOfCurrentDocument(const awString::IString& path)
{
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    return document && document->saveCopyTo(path);
}

bool TpSketchMenuManager::issue(const char* name, awDictionary* properties)
{
    awAction* action = awActionFactory::instance()->createAction(name, properties, {});
    if (properties)
        properties->release();
    if (!action)
        return false;
    awPlaybackManager::instance()->addAction(action, true);
    return true;
}

bool TpSketchMenuManager::canIssue(const char* name) { return awActionFactory::instance()->isRegistered(name); }

void TpSketchMenuManager::leaveToolModes() { TpToolLink::sExitProblemModes(true); }

TpSelectRole* TpSketchMenuManager::selectTool()
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (!link)
        return nullptr;
    for (int id : {eToolRectSelect, eToolLassoSelect})
        if (link->isToolActive(id))
            return TpToolLink::sTool<TpSelectRole>(id);
    return nullptr;
}

bool TpSketchMenuManager::selectionExists()
{
    TpSelectRole* tool = selectTool();
    return tool && tool->isRegionSelected();
}

TpSelectRole* TpSketchMenuManager::takeSelectionTool()
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (!link)
        return nullptr;
    link->deactivateShapeTools();
    if (link->isToolActive(eToolLassoSelect))
        return TpToolLink::sTool<TpSelectRole>(eToolLassoSelect);
    link->makeToolCurrent(eToolRectSelect);
    return TpToolLink::sTool<TpSelectRole>(eToolRectSelect);
}

// --- File

void TpSketchMenuManager::onFileNew()
{
    leaveToolModes();
    issue("FileNew");
}

void TpSketchMenuManager::onFileOpen()
{
    leaveToolModes();
    issue("OpenFile");
}

void TpSketchMenuManager::onFileSave()
{
    if (!canFileSave())
        return;
    leaveToolModes();
    issue("SaveFile");
}

bool TpSketchMenuManager::canFileSave() const
{
    const DocumentState state = documentState();
    return canIssue("SaveFile") && state.exists && (state.dirty || state.untitled);
}

void TpSketchMenuManager::onFileSaveAs()
{
    if (!canFileSaveAs())
        return;
    leaveToolModes();
    issue("SaveFileAs");
}

bool TpSketchMenuManager::canFileSaveAs() const { return canIssue("SaveFileAs") && documentState().exists; }

void TpSketchMenuManager::onFileSaveCopyAs()
{
    if (!canFileSaveCopyAs())
        return;
    leaveToolModes();
    issue("SaveFileAs", flags({{L"saveAsCopy", true}}));
}

bool TpSketchMenuManager::canFileSaveCopyAs() const { return canFileSaveAs(); }

void TpSketchMenuManager::onFileRevert()
{
    if (!canFileRevert())
        return;
    leaveToolModes();
    awDictionary* properties = new awDictionary();
    properties->setValueForKey(L"fileToOpen", new awStringValue(documentState().path));
    issue("OpenFile", properties);
}

bool TpSketchMenuManager::canFileRevert() const
{
    const DocumentState state = documentState();
    return canIssue("OpenFile") && state.exists && state.dirty && !state.untitled;
}

void TpSketchMenuManager::onFileSendMail()
{
    if (!canFileSendMail())
        return;
    leaveToolModes();
    TpServiceLink::sPerform(TpServiceLink::eSendMail);
}

bool TpSketchMenuManager::canFileSendMail() const
{
    return documentState().exists && TpServiceLink::sCanPerform(TpServiceLink::eSendMail);
}

// --- Edit

void TpSketchMenuManager::onEditUndo()
{
    if (!canEditUndo())
        return;
    issue("Undo");
    TpToolLink::sOnUndo();
}

bool TpSketchMenuManager::canEditUndo() const { return canIssue("Undo") && documentState().canUndo; }

void TpSketchMenuManager::onEditRedo()
{
    if (!canEditRedo())
        return;
    issue("Redo");
    TpToolLink::sOnRedo();
}

bool TpSketchMenuManager::canEditRedo() const { return canIssue("Redo") && documentState().canRedo; }

void TpSketchMenuManager::onEditCut()
{
    if (canEditCut())
        issue("Cut");
}

bool TpSketchMenuManager::canEditCut() const { return canIssue("Cut") && selectionExists(); }

void TpSketchMenuManager::onEditCopy()
{
    if (canEditCopy())
        issue("Copy", flags({{L"copyShallow", true}}));
}

bool TpSketchMenuManager::canEditCopy() const { return canIssue("Copy") && selectionExists(); }

void TpSketchMenuManager::onEditCopyMerged()
{
    if (canEditCopyMerged())
        issue("Copy", flags({{L"copyShallow", false}}));
}

bool TpSketchMenuManager::canEditCopyMerged() const
{
    if (!canEditCopy())
        return false;
    TpXFormMatrix xform, inverse;
    selectTool()->getXForm(xform, inverse);
    return xform.isIdentity();
}

void TpSketchMenuManager::onEditPaste()
{
    // A locked or hidden layer takes no paste, whatever the clipboard holds.
    if (!currentLayerWritable())
        return;
    if (TpSelectRole* tool = takeSelectionTool())
        tool->onPaste();
}

bool TpSketchMenuManager::canEditPaste() const { return clipboardHasImage() && currentLayerEditable(); }

void TpSketchMenuManager::onEditSelectAll()
{
    if (TpSelectRole* tool = takeSelectionTool())
        tool->onSelectAll();
}

bool TpSketchMenuManager::canEditSelectAll() const { return TpToolLink::sInstalled() && currentLayerEditable(); }

void TpSketchMenuManager::onEditDeselect() { leaveToolModes(); }

bool TpSketchMenuManager::canEditDeselect() const { return selectionExists(); }

void TpSketchMenuManager::onEditClear()
{
    if (canEditClear())
        issue("Clear");
}

bool TpSketchMenuManager::canEditClear() const
{
    return canIssue("Clear") && documentState().exists && currentLayerEditable();
}

void TpSketchMenuManager::onEditPenPressureRange() { TpServiceLink::sPerform(TpServiceLink::ePenPressureDialog); }

bool TpSketchMenuManager::canEditPenPressureRange() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::ePenPressureDialog);
}

void TpSketchMenuManager::onEditSteadyStrokeSmoothness()
{
    TpServiceLink::sPerform(TpServiceLink::eSteadyStrokeDialog);
}

bool TpSketchMenuManager::canEditSteadyStrokeSmoothness() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::eSteadyStrokeDialog);
}

void TpSketchMenuManager::onPreferences()
{
    if (!canPreferences())
        return;
    TpServiceLink* services = TpServiceLink::sInstalled();
    if (services->isBrushCaptureRunning())
        TpServiceLink::sPerform(TpServiceLink::eBrushCaptureWarning);
    else
        TpServiceLink::sPerform(TpServiceLink::ePreferencesDialog);
}

bool TpSketchMenuManager::canPreferences() const
{
    return documentState().exists && TpServiceLink::sCanPerform(TpServiceLink::ePreferencesDialog);
}

// --- Image and layer

void TpSketchMenuManager::onImageCrop()
{
    if (TpSelectRole* tool = selectTool())
        tool->onCrop();
}

bool TpSketchMenuManager::canImageCrop() const { return selectionExists(); }

void TpSketchMenuManager::onImageTransformCrop()
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (!link)
        return;
    link->deactivateShapeTools();
    leaveToolModes();
    link->makeToolCurrent(eToolCrop);
}

void TpSketchMenuManager::issueRotate(bool right)
{
    leaveToolModes();
    issue("RotateCanvas", flags({{L"rotateRight", right}}));
}

void TpSketchMenuManager::onImageRotateLeft()
{
    if (canImageRotateLeft())
        issueRotate(false);
}

bool TpSketchMenuManager::canImageRotateLeft() const { return canIssue("RotateCanvas") && documentState().exists; }

void TpSketchMenuManager::onImageRotateRight()
{
    if (!canImageRotateRight())
        return;
    issueRotate(true);
    // Only a turn to the right brings the symmetry guides up to date at once.
    TpSymmetryRole* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry);
    if (symmetry && symmetry->isInitialized())
        symmetry->updateSymmetry(true);
}

bool TpSketchMenuManager::canImageRotateRight() const { return canImageRotateLeft(); }

void TpSketchMenuManager::issueFlip(bool vertical, bool layerOnly)
{
    leaveToolModes();
    issue("FlipCanvas", flags({{L"flipVertical", vertical}, {L"flipLayerOnly", layerOnly}}));
}

void TpSketchMenuManager::onImageFlip()
{
    if (canImageVerticalFlip())
        issueFlip(true, false);
}

bool TpSketchMenuManager::canImageVerticalFlip() const { return canIssue("FlipCanvas") && documentState().exists; }

void TpSketchMenuManager::onImageMirror()
{
    if (canImageMirror())
        issueFlip(false, false);
}

bool TpSketchMenuManager::canImageMirror() const { return canImageVerticalFlip(); }

void TpSketchMenuManager::onLayerFlip()
{
    if (canLayerVerticalFlip())
        issueFlip(true, true);
}

bool TpSketchMenuManager::canLayerVerticalFlip() const
{
    return canIssue("FlipCanvas") && documentState().exists && currentLayerEditable();
}

void TpSketchMenuManager::onLayerMirror()
{
    if (canLayerMirror())
        issueFlip(false, true);
}

bool TpSketchMenuManager::canLayerMirror() const { return canLayerVerticalFlip(); }

void TpSketchMenuManager::issueImageColor(int type)
{
    if (!canImageColorAdjust())
        return;
    leaveToolModes();
    awDictionary* properties = flags({{L"parm4", false}});
    properties->setValueForKey(L"type", new awNumberValue(type));
    for (const wchar_t* key : {L"parm1", L"parm2", L"parm3"})
        properties->setValueForKey(key, new awNumberValue(0.0f));
    issue("ImageColor", properties);
}

void TpSketchMenuManager::onImageColorGrayscale() { issueImageColor(kColorGrayscale); }

void TpSketchMenuManager::onImageColorInvert() { issueImageColor(kColorInvert); }

bool TpSketchMenuManager::canImageColorAdjust() const
{
    const DocumentState state = documentState();
    return canIssue("ImageColor") && state.exists && !state.empty && currentLayerEditable() && !selectionExists();
}

// --- Window

void TpSketchMenuManager::onWindowLagoon()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (!panels || !canWindowLagoon())
        return;
    TpSketchWindowController* window = TpApplication::theOne()->windowController();
    const bool fullScreen = window && window->isFullScreen();
    const bool leftHanded = *TpApplication::theOne()->leftHanded();
    issue("Nub", flags({{L"isNub", !panels->isLagoonNub()}, {L"isFullScreen", fullScreen}, {L"isLeftHanded", leftHanded}}));
}

bool TpSketchMenuManager::canWindowLagoon() const { return TpPanelLink::sInstalled() && canIssue("Nub"); }

bool TpSketchMenuManager::isWindowLagoonToggle() const
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels && !panels->isLagoonNub();
}

void TpSketchMenuManager::onWindowColorPuck() { TpServiceLink::sPerform(TpServiceLink::eColorPad); }
bool TpSketchMenuManager::isWindowColorPuckToggle() const { return TpServiceLink::sIsShown(TpServiceLink::eColorPad); }
void TpSketchMenuManager::onWindowBrushPuck() { TpServiceLink::sPerform(TpServiceLink::eBrushResizePad); }
bool TpSketchMenuManager::isWindowBrushPuckToggle() const
{
    return TpServiceLink::sIsShown(TpServiceLink::eBrushResizePad);
}
void TpSketchMenuManager::onWindowColorEditor() { TpServiceLink::sPerform(TpServiceLink::eColorEditor); }
bool TpSketchMenuManager::isWindowColorEditorToggle() const
{
    return TpServiceLink::sIsShown(TpServiceLink::eColorEditor);
}
void TpSketchMenuManager::onWindowFerloLibrary() { TpServiceLink::sPerform(TpServiceLink::eMarkerColorLibrary); }
bool TpSketchMenuManager::isWindowFerloLibraryToggle() const
{
    return TpServiceLink::sIsShown(TpServiceLink::eMarkerColorLibrary);
}
bool TpSketchMenuManager::canWindowToggle(int service) const
{
    return TpServiceLink::sCanPerform(static_cast<TpServiceLink::Service>(service));
}

void TpSketchMenuManager::onWindowDefaultLayout() { awPersistentData::reset(kResetWindowLayout); }

// --- Help

void TpSketchMenuManager::onHelpContents() { onHelpWebLink(L"help"); }
void TpSketchMenuManager::onHelpIndex() { TpServiceLink::sPerform(TpServiceLink::eHelpIndex); }
void TpSketchMenuManager::onHelpKeyboardShortcuts() { TpServiceLink::sPerform(TpServiceLink::eHelpTopic, L"Help_Hotkeys"); }
void TpSketchMenuManager::onHelpWhatsNew() { TpServiceLink::sPerform(TpServiceLink::eHelpTopic, L"Help_TopicWhatsNew"); }
void TpSketchMenuManager::onHelpWebLink(const awString::IString& key)
{
    TpServiceLink::sPerform(TpServiceLink::eWebLink, key);
}
void TpSketchMenuManager::onHelpUpdates() { TpServiceLink::sPerform(TpServiceLink::eCheckForUpdateNow); }
void TpSketchMenuManager::onHelpCheckForUpdates() { TpServiceLink::sPerform(TpServiceLink::eCheckForUpdates); }
void TpSketchMenuManager::onHelpAbout() { TpServiceLink::sPerform(TpServiceLink::eAboutBox); }
bool TpSketchMenuManager::canHelp(int service) const
{
    return TpServiceLink::sCanPerform(static_cast<TpServiceLink::Service>(service));
}

// --- Action

void TpSketchMenuManager::onActionStartRecording()
{
    if (canActionStartRecording())
        awPlaybackManager::instance()->startRecording();
}

bool TpSketchMenuManager::canActionStartRecording() const
{
    const awPlaybackManager* playback = awPlaybackManager::instance();
    return !playback->isRecording() && !playback->isPlaying();
}

void TpSketchMenuManager::onActionStop()
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    if (playback->isPlaying()) {
        playback->stopPlayback();
    } else {
        if (TpToolLink* link = TpToolLink::sInstalled())
            link->exitCurrentTool();
        playback->stopRecording();
    }
    m_stopLoop = true;
}

bool TpSketchMenuManager::canActionStop() const
{
    const awPlaybackManager* playback = awPlaybackManager::instance();
    return playback->isRecording() || playback->isPlaying();
}

void TpSketchMenuManager::onActionPlayback()
{
    if (!canActionPlayback())
        return;
    m_stopLoop = false;
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->setPlaybackSpeed(m_playbackSpeed);
    awPlaybackStats stats;
    for (int run = 0; run < m_loopCount && !m_stopLoop; ++run)
        playback->playback(stats);
}

bool TpSketchMenuManager::canActionPlayback() const
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    return playback->getActions().numItems() > 0 && canActionLoadRecording();
}

bool TpSketchMenuManager::canActionLoadRecording() const { return canActionStartRecording(); }

void TpSketchMenuManager::onActionLoopParameters()
{
    if (TpServiceLink* services = TpServiceLink::sInstalled())
        services->editLoopParameters(m_loopCount, m_playbackSpeed);
}

bool TpSketchMenuManager::canActionLoopParameters() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::eLoopParametersDialog);
}

// --- Prototype

void TpSketchMenuManager::onPrototypeNewFromTemplate()
{
    leaveToolModes();
    issue("OpenFile", flags({{L"openAsTemplate", true}}));
}

awString::IString TpSketchMenuManager::saveAsTmpTiffFile()
{
    const DocumentState state = documentState();
    if (!state.exists)
        return {};
    const awString::IString name = exchangeFileName(state.path);
    if (name.isEmpty() || !saveCopyOfCurrentDocument(name))
        return {};
    return name;
}
