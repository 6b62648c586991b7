/*
 * Turns menu commands into actions, service requests, panel toggles and tool calls, and answers
 * whether an item is enabled or checked. A typical handler asks its own test again, ends the tool
 * modes where the canvas is about to change, then hands the work on. The tests build on a fresh
 * snapshot of the document, the engine's current layer and the selection tool, so little is kept
 * here. The exception is playback: its loop, the stop flag and the queue of deferred commands work
 * together, and their order of setting and clearing matters.
 */
#include "TpSketchMenuManager.h"

#include "TpClipboard.h"
#include "PCoreMemMgr.h"
#include "PaintManager.h"
#include "TpApplication.h"
#include "TpDocumentManager.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "WQJUtil.h"
#include "TpSketchWindowController.h"
#include "TpToolLink.h"
#include "TpWeb.h"
#include "TpXFormMatrix.h"
#include "TpZazevaDeroController.h"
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

#include <utility>

// One set of values serves all manager objects. A count of 1 plays the recording once; with 0 or
// less the loop in onActionPlayback makes no run at all.
int TpSketchMenuManager::m_loopCount = 1;
float TpSketchMenuManager::m_playbackSpeed = 1.0f;
bool TpSketchMenuManager::m_stopLoop = false;

namespace {

// The engine's "current" index and slot.
constexpr int kCurrent = -2;
// The window-layout reset.
constexpr awPersistentData::PrefResetType kResetWindowLayout = 16;
// TpImageColorAction's kinds of the two adjustments without a dialog.
constexpr int kColorGrayscale = 3;
constexpr int kColorInvert = 4;

// The choice rests on what the panel link reports at this moment, with no visibility flag kept
// here, so a panel closed some other way is still toggled correctly. Without a link nothing
// happens.
void togglePanel(TpPanelLink::Panel panel)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled()) {
        if (panels->isVisible(panel))
            panels->hide(panel);
        else
            panels->show(panel);
    }
}

bool isPanelShown(TpPanelLink::Panel panel)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels != nullptr && panels->isVisible(panel);
}

// With no panel link the answer is false, which disables the item that asked.
bool layerPanelTest(TpPanelLink::LayerTest test)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels != nullptr && panels->layerTest(test);
}

// Flips a toggled service: shown ones are hidden, hidden ones shown.
void toggleService(TpServiceLink::Service service) { (void)TpServiceLink::sPerform(service); }

// The dictionary is newly allocated and belongs to whoever receives it. The callers pass it
// straight to issue, which releases it, so build it only after the command's test has passed; a
// return in between would leak it.
awDictionary* flags(std::initializer_list<std::pair<const wchar_t*, bool>> values)
{
    awDictionary* properties = new awDictionary();
    for (const auto& [key, value] : values)
        properties->setValueForKey(key, new awNumberValue(value));
    return properties;
}

} // namespace

// The exchange files go with the menus at shutdown.
TpSketchMenuManager::~TpSketchMenuManager() { (void)WQJUtil::cleanup(); }

awString::IString TpSketchMenuManager::exchangeFileName(const awString::IString& path) const
{
    return WQJUtil::tmpFilenameExchanging(path);
}

// --- Queries

TpSketchMenuManager::DocumentState TpSketchMenuManager::documentState() const
{
    // The default values double as the answer for no document: exists is false, while untitled and
    // empty are true. A test that reads untitled or empty must therefore look at exists too.
    DocumentState state;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    if (!document)
        return state;
    state.exists = true;
    state.dirty = document->isDirty();
    state.path = document->path();
    state.untitled = state.path.isEmpty();
    state.empty = document->isEmpty();
    // Without an undo manager both flags keep their false default, so Undo and Redo are disabled.
    if (awUndo::Manager* undo = document->undoManager()) {
        state.canUndo = undo->undoAvailable();
        state.canRedo = undo->doAvailable();
    }
    return state;
}

bool TpSketchMenuManager::currentLayerWritable() const
{
    // kCurrent stands for both the index and the slot, so the engine resolves the current layer
    // itself and the answer follows a change of layer without any state here.
    return PaintCore.isLayerActive(kCurrent, kCurrent) && !PaintCore.isLayerLocked(kCurrent, kCurrent);
}

bool TpSketchMenuManager::currentLayerEditable() const
{
    // A text layer can be writable and still not editable. Commands that alter pixels ask this
    // stricter test.
    return currentLayerWritable() && !PaintCore.isTextLayer(kCurrent, kCurrent);
}

bool TpSketchMenuManager::saveCopyOfCurrentDocument(const awString::IString& path)
{
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    return document && document->saveCopyTo(path);
}

bool TpSketchMenuManager::issue(const char* name, awDictionary* properties)
{
    return TpSketchWindowController::sIssueAction(name, properties);
}

// Says only whether the action can be issued, nothing about the document. The can tests therefore
// add their own conditions on the document, layer or selection.
bool TpSketchMenuManager::canIssue(const char* name) { return TpSketchWindowController::sCanIssueAction(name); }

TpSketchWindowController* TpSketchMenuManager::window() { return TpApplication::theOne()->windowController(); }

// Pending edits of the tools are committed here. Commands that change the canvas call it before
// they issue their action, so that those edits land first and not on the already changed picture.
void TpSketchMenuManager::leaveToolModes() { TpToolLink::sExitProblemModes(true); }

TpSelectRole* TpSketchMenuManager::selectTool()
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (!link)
        return nullptr;
    // Being active is asked before the tool is fetched, so a selection tool that exists but is not
    // current yields null. Callers must handle that null.
    for (int id : {eToolRectSelect, eToolLassoSelect})
        if (link->isToolActive(id))
            return TpToolLink::sTool<TpSelectRole>(id);
    return nullptr;
}

bool TpSketchMenuManager::selectionExists()
{
    // Needs both a current selection tool and a region in it. With a brush current the answer is
    // false, which also disables Cut, Copy, Crop and Deselect.
    TpSelectRole* tool = selectTool();
    return tool && tool->isRegionSelected();
}

TpSelectRole* TpSketchMenuManager::takeSelectionTool()
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (!link)
        return nullptr;
    // Shape tools are put away before the lasso is looked at, so this happens whichever selection
    // tool is returned. An active lasso is kept; any other tool gives way to the rectangle. The
    // result can still be null, so callers check it.
    link->deactivateShapeTools();
    if (link->isToolActive(eToolLassoSelect))
        return TpToolLink::sTool<TpSelectRole>(eToolLassoSelect);
    link->makeToolCurrent(eToolRectSelect);
    return TpToolLink::sTool<TpSelectRole>(eToolRectSelect);
}

// --- File
// The file commands leave the tools as they are: a chooser, a question or a save keeps the
// selection and the undo history. The window controller ends the tool modes only when it lets
// the drawing go.

void TpSketchMenuManager::onFileNew()
{
    issue("FileNew");
}

void TpSketchMenuManager::onFileOpen()
{
    issue("OpenFile");
}

void TpSketchMenuManager::onFileSave()
{
    // The test is repeated in the handler, so a call that arrives while the item is disabled, from
    // a shortcut for instance, does nothing.
    if (!canFileSave())
        return;
    issue("SaveFile");
}

bool TpSketchMenuManager::canFileSave() const
{
    const DocumentState state = documentState();
    // An untitled document can be saved even when it is not dirty, because it has no file yet. One
    // that has a path and no changes cannot.
    return canIssue("SaveFile") && state.exists && (state.dirty || state.untitled);
}

void TpSketchMenuManager::onFileSaveAs()
{
    if (!canFileSaveAs())
        return;
    issue("SaveFileAs");
}

bool TpSketchMenuManager::canFileSaveAs() const { return canIssue("SaveFileAs") && documentState().exists; }

void TpSketchMenuManager::onFileSaveCopyAs()
{
    if (!canFileSaveCopyAs())
        return;
    // A copy goes through the same action as Save As; only the saveAsCopy flag tells them apart.
    issue("SaveFileAs", flags({{L"saveAsCopy", true}}));
}

bool TpSketchMenuManager::canFileSaveCopyAs() const { return canFileSaveAs(); }

void TpSketchMenuManager::onFileRevert()
{
    if (!canFileRevert())
        return;
    // Reverting is opening the document's own path again. The test above has made sure that the
    // path is not empty, which matters because it is read here without another check.
    awDictionary* properties = new awDictionary();
    properties->setValueForKey(L"fileToOpen", new awStringValue(documentState().path));
    issue("OpenFile", properties);
}

bool TpSketchMenuManager::canFileRevert() const
{
    const DocumentState state = documentState();
    // Revert needs a file to go back to and changes to give up, hence dirty and not untitled. The
    // action asked for is OpenFile, as that is what the handler issues.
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

void TpSketchMenuManager::onFileAddImage()
{
    if (canFileAddImage())
        (void)window()->onAddImage();
}

bool TpSketchMenuManager::canFileAddImage() const
{
    // The picture is pasted through the rectangle selection (or the lasso when current).
    return window() != nullptr && TpToolLink::sTool<TpSelectRole>(eToolRectSelect) != nullptr &&
           documentState().exists && currentLayerEditable();
}

// --- Edit

void TpSketchMenuManager::onEditUndo()
{
    // Returning here also keeps sOnUndo from telling the tools of an undo that was never issued.
    // Redo follows the same pattern.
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
    // Copy and Copy Merged issue the same action and differ only in this flag: true here, false
    // for the merged copy.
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
    // This check must stay first: it includes selectionExists, which is what guarantees that
    // selectTool() is not null where it is dereferenced below.
    if (!canEditCopy())
        return false;
    TpXFormMatrix xform, inverse;
    selectTool()->getXForm(xform, inverse);
    // A selection that has been moved, scaled or turned has a transform other than the identity,
    // and merged copying is then disabled. Only the forward matrix is looked at; the inverse is
    // fetched because getXForm takes both.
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

bool TpSketchMenuManager::clipboardHasImage() const { return TpClipboard::sHasImage(); }

bool TpSketchMenuManager::canEditPaste() const { return clipboardHasImage() && currentLayerEditable(); }

void TpSketchMenuManager::onEditSelectAll()
{
    if (TpSelectRole* tool = takeSelectionTool())
        tool->onSelectAll();
}

bool TpSketchMenuManager::canEditSelectAll() const { return TpToolLink::sInstalled() && currentLayerEditable(); }

// Deselecting goes through the general end of the tool modes, not through a call on the selection
// tool, so other tools' pending edits end with it.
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
    // The link is used below without a null check, so canPreferences has to be asked first: it is
    // false when the service is not offered.
    TpServiceLink* services = TpServiceLink::sInstalled();
    // While a brush capture runs, the warning takes the place of the preferences dialog; the two
    // are never opened by the same call.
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
    // Reaches the tool directly and does not ask for a region here; the menu's test, canImageCrop,
    // is what requires one.
    if (TpSelectRole* tool = selectTool())
        tool->onCrop();
}

bool TpSketchMenuManager::canImageCrop() const { return selectionExists(); }

namespace {
// The marking-menu commands of the stock Smear and fill brushes.
constexpr int kSmearBrushCommand = 519;
constexpr int kFloodFillCommand = 522;
constexpr int kFloodFillAllCommand = 523;

// Null when the tool does not exist. Smear, as the fallback for smudge, and both fill commands
// depend on it, and their tests ask for it in the same way.
TpMarkingMenuRole* markingMenuTool() { return TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu); }

// Makes a canvas tool current as a tool button does: shapes off, pending edits committed.
void switchToTool(int tool)
{
    // Callers make sure beforehand that the wanted tool exists; the link is not tested for null
    // here. Making the new tool current comes last, so that shapes, modeless tools and pending
    // edits are finished while the old tool is still current.
    TpToolLink* link = TpToolLink::sInstalled();
    link->deactivateShapeTools();
    link->exitModalessTools();
    TpToolLink::sExitProblemModes(true);
    link->makeToolCurrent(tool);
}
} // namespace

void TpSketchMenuManager::onImageTransformCrop()
{
    if (canImageTransformCrop())
        switchToTool(eToolCrop);
}

bool TpSketchMenuManager::canImageTransformCrop() const { return TpToolLink::sTool<TpToolRole>(eToolCrop) != nullptr; }

// Both turns share one action, and the flag gives the direction. There is no test in here, so a
// caller has to ask canImageRotateLeft or canImageRotateRight first.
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
    // Guides that were never initialized are left alone; a rotation does not create them, whereas
    // toggling symmetry does.
    if (symmetry && symmetry->isInitialized())
        symmetry->updateSymmetry(true);
}

bool TpSketchMenuManager::canImageRotateRight() const { return canImageRotateLeft(); }

// Two flags cover four commands: true, false flips the canvas; false, false mirrors it; true, true
// flips the current layer; false, true mirrors that layer. As with issueRotate, the caller does
// the testing.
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
    // Flipping a single layer requires that layer to be editable. The canvas variants leave this
    // condition out, so a locked current layer does not disable them.
    return canIssue("FlipCanvas") && documentState().exists && currentLayerEditable();
}

void TpSketchMenuManager::onLayerMirror()
{
    if (canLayerMirror())
        issueFlip(false, true);
}

bool TpSketchMenuManager::canLayerMirror() const { return canLayerVerticalFlip(); }

void TpSketchMenuManager::onCanvasSize()
{
    if (canCanvasSize())
        (void)window()->onCanvasSize();
}

bool TpSketchMenuManager::canCanvasSize() const
{
    // Both the dialog and the action are required: the window controller asks for the size first,
    // and the action then carries it out. With one of them missing the item is disabled.
    return window() != nullptr && canIssue("CanvasSize") &&
           TpServiceLink::sCanPerform(TpServiceLink::eCanvasSizeDialog) && documentState().exists;
}

void TpSketchMenuManager::onImageSize()
{
    if (canImageSize())
        (void)window()->onImageSize();
}

bool TpSketchMenuManager::canImageSize() const
{
    return window() != nullptr && canIssue("ImageSize") && TpServiceLink::sCanPerform(TpServiceLink::eImageSizeDialog) &&
           documentState().exists;
}

void TpSketchMenuManager::issueImageColor(int type)
{
    // The test must precede leaveToolModes. It refuses while a selection exists, and leaving the
    // tool modes ends the selection, so in the other order the refusal could be bypassed.
    if (!canImageColorAdjust())
        return;
    leaveToolModes();
    (void)TpSketchWindowController::sIssueImageColor(type, 0.0f, 0.0f, 0.0f, false);
}

void TpSketchMenuManager::onImageColorGrayscale() { issueImageColor(kColorGrayscale); }

void TpSketchMenuManager::onImageColorInvert() { issueImageColor(kColorInvert); }

bool TpSketchMenuManager::canImageColorAdjust() const
{
    // The snapshot is taken once and reused, since each call of documentState builds a new one. An
    // empty drawing, a layer that is not editable or an existing selection disables the
    // adjustments.
    const DocumentState state = documentState();
    return canIssue("ImageColor") && state.exists && !state.empty && currentLayerEditable() && !selectionExists();
}

void TpSketchMenuManager::onImageColorBC()
{
    if (canImageColorDialog())
        (void)window()->onImageColorBC();
}

void TpSketchMenuManager::onImageColorHS()
{
    if (canImageColorDialog())
        (void)window()->onImageColorHS();
}

void TpSketchMenuManager::onImageColorBalance()
{
    if (canImageColorDialog())
        (void)window()->onImageColorBalance();
}

bool TpSketchMenuManager::canImageColorDialog() const
{
    return window() != nullptr && TpServiceLink::sCanPerform(TpServiceLink::eImageColorDialog) &&
           canImageColorAdjust();
}

void TpSketchMenuManager::toggleSymmetry(bool horizontal)
{
    if (!canDoSymmetry())
        return;
    leaveToolModes();
    // canDoSymmetry has already found this controller, which is why the pointer is used without a
    // check.
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    if (horizontal)
        canvas->toggleXSymmetry();
    else
        canvas->toggleYSymmetry();
    // The guides follow after the canvas has been toggled, so that they are brought up to date
    // with the new setting. On first use they are initialized instead of updated.
    if (TpSymmetryRole* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry)) {
        if (symmetry->isInitialized())
            symmetry->updateSymmetry(true);
        else
            (void)symmetry->init();
    }
}

void TpSketchMenuManager::onToggleXSymmetry() { toggleSymmetry(true); }

void TpSketchMenuManager::onToggleYSymmetry() { toggleSymmetry(false); }

bool TpSketchMenuManager::canDoSymmetry() const
{
    return TpZazevaDeroController::currentZazevaDeroController() != nullptr && documentState().exists;
}

// Read from the paint engine itself, so the check mark is right even when symmetry was changed by
// something other than this menu.
bool TpSketchMenuManager::isXSymmetryON() const { return PaintCore.m_xSymmetry; }

bool TpSketchMenuManager::isYSymmetryON() const { return PaintCore.m_ySymmetry; }

void TpSketchMenuManager::onSmudgeToolInvoked()
{
    // A smudge tool of its own takes precedence, and nothing is done when it is already active.
    // Only when no such tool exists is the Smear brush picked through the marking menu.
    if (TpToolLink::sTool<TpToolRole>(eToolSmudge) != nullptr) {
        if (!TpToolLink::sInstalled()->isToolActive(eToolSmudge))
            TpToolLink::sInstalled()->makeToolCurrent(eToolSmudge);
    } else if (TpMarkingMenuRole* menus = markingMenuTool()) {
        menus->OnMMCmd(kSmearBrushCommand);
    }
}

bool TpSketchMenuManager::canSmudgeToolInvoked() const
{
    return TpToolLink::sTool<TpToolRole>(eToolSmudge) != nullptr || markingMenuTool() != nullptr;
}

void TpSketchMenuManager::onFloodFill()
{
    if (TpMarkingMenuRole* menus = markingMenuTool())
        menus->OnMMCmd(kFloodFillCommand);
}

void TpSketchMenuManager::onFloodFillAll()
{
    if (TpMarkingMenuRole* menus = markingMenuTool())
        menus->OnMMCmd(kFloodFillAllCommand);
}

bool TpSketchMenuManager::canFloodFill() const { return markingMenuTool() != nullptr && documentState().exists; }

void TpSketchMenuManager::onWarpTool()
{
    // When warp is already active the switch is skipped, because switchToTool would end the tool
    // modes and with them the warp in progress.
    if (canWarpTool() && !TpToolLink::sInstalled()->isToolActive(eToolWarp))
        switchToTool(eToolWarp);
}

bool TpSketchMenuManager::canWarpTool() const
{
    return TpToolLink::sTool<TpToolRole>(eToolWarp) != nullptr && documentState().exists;
}

bool TpSketchMenuManager::canDeleteLayer() const { return layerPanelTest(TpPanelLink::eCanDeleteLayer); }

bool TpSketchMenuManager::canMergeLayerWithBelow() const { return layerPanelTest(TpPanelLink::eCanMergeLayerWithBelow); }

bool TpSketchMenuManager::canMergeAll() const { return layerPanelTest(TpPanelLink::eCanMergeAll); }

bool TpSketchMenuManager::canEditTextLayer() const { return layerPanelTest(TpPanelLink::eCanEditTextLayer); }

// --- Window

void TpSketchMenuManager::onWindowLagoon()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    // The link is tested on its own because it is dereferenced further down; canWindowLagoon adds
    // the question whether the action can be issued.
    if (!panels || !canWindowLagoon())
        return;
    TpSketchWindowController* window = TpApplication::theOne()->windowController();
    const bool fullScreen = window && window->isFullScreen();
    const bool leftHanded = *TpApplication::theOne()->leftHanded();
    // isNub carries the state wanted, not the present one. If isLagoonNub() is false now, true is
    // sent and the lagoon shrinks to its nub; if it is true, false is sent and the lagoon opens.
    issue("Nub", flags({{L"isNub", !panels->isLagoonNub()}, {L"isFullScreen", fullScreen}, {L"isLeftHanded", leftHanded}}));
}

bool TpSketchMenuManager::canWindowLagoon() const { return TpPanelLink::sInstalled() && canIssue("Nub"); }

bool TpSketchMenuManager::isWindowLagoonToggle() const
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    // The item is checked while the full lagoon is out, so the answer is the opposite of
    // isLagoonNub. Without panels it is unchecked.
    return panels && !panels->isLagoonNub();
}

// One request both shows and hides the pad: the service does the toggling itself, unlike the
// panels, where togglePanel chooses between show and hide.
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
// The service arrives as an int, so the header need not know the TpServiceLink type. The cast is
// unchecked; pass only values of that enumeration.
bool TpSketchMenuManager::canWindowToggle(int service) const
{
    return TpServiceLink::sCanPerform(static_cast<TpServiceLink::Service>(service));
}

void TpSketchMenuManager::onWindowToolBar() { togglePanel(TpPanelLink::eToolPalette); }
bool TpSketchMenuManager::isWindowToolBarToggle() const { return isPanelShown(TpPanelLink::eToolPalette); }
void TpSketchMenuManager::onWindowLayerEditor() { togglePanel(TpPanelLink::eLayersEditor); }
bool TpSketchMenuManager::isWindowLayerEditorToggle() const { return isPanelShown(TpPanelLink::eLayersEditor); }
void TpSketchMenuManager::onWindowBrushPalette() { togglePanel(TpPanelLink::eBrushPalette); }
bool TpSketchMenuManager::isWindowBrushPaletteToggle() const { return isPanelShown(TpPanelLink::eBrushPalette); }
bool TpSketchMenuManager::canWindowPanelToggle() const { return TpPanelLink::sInstalled() != nullptr; }

void TpSketchMenuManager::onWindowDefaultLayout() { awPersistentData::reset(kResetWindowLayout); }

// --- Help

void TpSketchMenuManager::onHelpContents() { onHelpWebLink(TpWeb::HELP_LINK); }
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
    // A running playback has priority: Stop then ends it and leaves the current tool alone.
    awPlaybackManager* playback = awPlaybackManager::instance();
    if (playback->isPlaying()) {
        playback->stopPlayback();
    } else {
        // The tool is left before recording ends, so that whatever it still does on its way out
        // happens while the recording is running.
        if (TpToolLink* link = TpToolLink::sInstalled())
            link->exitCurrentTool();
        playback->stopRecording();
    }
    // Set in both cases. It is what drops the remaining runs; stopping the playback manager alone
    // would end just the current one.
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
    // An earlier Stop leaves this flag set, and the loop below would then make no run at all. It
    // is cleared only after the test, so a call refused because a playback is running cannot
    // cancel that playback's Stop.
    m_stopLoop = false;
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->setPlaybackSpeed(m_playbackSpeed);
    awPlaybackStats stats;
    // Stays set for the whole loop, not for a single run, and is what deferUntilPlaybackEnds goes
    // by.
    m_playbackUnderWay = true;
    // With a count of 3 and Stop during the first run, playback returns, the condition finds
    // m_stopLoop set, and the second and third runs never start.
    for (int run = 0; run < m_loopCount && !m_stopLoop; ++run)
        playback->playback(stats);
    // Must be cleared before the kept commands run; otherwise one that passes through
    // performPersonsCommand would be put back in the queue instead of being carried out.
    m_playbackUnderWay = false;
    std::vector<std::function<void()>> commands;
    // The queue is emptied into a local vector first. A command may start another playback, which
    // adds to m_afterPlayback, and that must not disturb the loop below or run a command twice.
    commands.swap(m_afterPlayback);
    for (const std::function<void()>& command : commands)
        command();
}

void TpSketchMenuManager::stopPlayback()
{
    // Only a playback: Stop without one would end a recording.
    const awPlaybackManager* playback = awPlaybackManager::sExisting();
    // Without a manager nothing can be playing, so a null one simply means there is nothing to
    // stop. onActionStop then also sets m_stopLoop, which drops the runs to come.
    if (playback != nullptr && playback->isPlaying())
        onActionStop();
}

void TpSketchMenuManager::performPersonsCommand(std::function<void()> command)
{
    // The command runs exactly once: either here at once, or later from the queue when it has been
    // deferred.
    if (!deferUntilPlaybackEnds(command))
        command();
}

bool TpSketchMenuManager::deferUntilPlaybackEnds(const std::function<void()>& command)
{
    // A press still held on the canvas is let go first: the command finds its change a step of
    // its own, and a new or other drawing gets nothing of it.
    (void)TpZazevaDeroController::sEndHeldPress();
    // The held press has been ended by now in either case, so a false answer does not mean that
    // nothing was done.
    if (!m_playbackUnderWay)
        return false;
    // On the main thread this point is reached from within a running playback call, so the loop in
    // onActionPlayback is still on the stack. The command is therefore stored and runs only after
    // that loop has ended.
    stopPlayback();
    m_afterPlayback.push_back(command);
    return true;
}

bool TpSketchMenuManager::canActionPlayback() const
{
    awPlaybackManager* playback = awPlaybackManager::instance();
    // Needs at least one recorded action and a manager that is neither recording nor playing.
    // Saving a recording relies on the same test.
    return playback->getActions().numItems() > 0 && canActionStartRecording();
}

void TpSketchMenuManager::onActionSaveRecording()
{
    if (canActionSaveRecording())
        window()->onSaveRecording();
}

bool TpSketchMenuManager::canActionSaveRecording() const { return window() != nullptr && canActionPlayback(); }

void TpSketchMenuManager::onActionLoadRecording()
{
    if (canActionLoadRecording())
        window()->onLoadRecording();
}

bool TpSketchMenuManager::canActionLoadRecording() const
{
    // Unlike saving, loading does not need recorded actions to be there already; it only has to
    // wait until recording and playback are over.
    return window() != nullptr && canActionStartRecording();
}

void TpSketchMenuManager::onActionLoopParameters()
{
    (void)TpServiceLink::sEditLoopParameters(m_loopCount, m_playbackSpeed);
}

bool TpSketchMenuManager::canActionLoopParameters() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::eLoopParametersDialog);
}

// --- Prototype

void TpSketchMenuManager::onPrototypeNewFromTemplate()
{
    // Shares the OpenFile action with Open and Revert; the flag makes it open the chosen file as a
    // template.
    issue("OpenFile", flags({{L"openAsTemplate", true}}));
}

void TpSketchMenuManager::onPrototypeToggleCoords() { toggleService(TpServiceLink::eCoordsOverlay); }

bool TpSketchMenuManager::canPrototypeToggleCoords() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::eCoordsOverlay);
}

bool TpSketchMenuManager::isPrototypeToggleCoords() const { return TpServiceLink::sIsShown(TpServiceLink::eCoordsOverlay); }

void TpSketchMenuManager::onPrototypeToggleHotspots() { toggleService(TpServiceLink::eHotspotOverlay); }

bool TpSketchMenuManager::canPrototypeToggleHotspots() const
{
    return TpServiceLink::sCanPerform(TpServiceLink::eHotspotOverlay);
}

bool TpSketchMenuManager::isPrototypeToggleHotspots() const
{
    return TpServiceLink::sIsShown(TpServiceLink::eHotspotOverlay);
}

void TpSketchMenuManager::onPrototypeTogglePresentationMode()
{
    // The present mode is read from the window controller and its opposite set, so no copy is held
    // here that could fall out of step.
    if (TpSketchWindowController* controller = window())
        controller->setPresentationMode(!controller->isPresentationMode());
}

bool TpSketchMenuManager::canPrototypeTogglePresentationMode() const { return window() != nullptr; }

bool TpSketchMenuManager::isPrototypeTogglePresentationMode() const
{
    TpSketchWindowController* controller = window();
    return controller != nullptr && controller->isPresentationMode();
}

void TpSketchMenuManager::onDebugDumpMemory() { PCoreMemMgr::dump(); }

awString::IString TpSketchMenuManager::saveAsTmpTiffFile()
{
    const DocumentState state = documentState();
    if (!state.exists)
        return {};
    // An untitled document passes an empty path here. The name is asked for before anything is
    // saved, so when there is no exchange no copy is written.
    const awString::IString name = exchangeFileName(state.path);
    if (name.isEmpty() || !saveCopyOfCurrentDocument(name))
        return {};
    // The name is returned only once the copy has been saved. The destructor clears the exchange
    // files away, so the file should not be relied on after this manager is gone.
    return name;
}
