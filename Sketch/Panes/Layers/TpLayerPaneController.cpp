/*
 * Stands between the layer pane, the layers editor proxy in m_editor and PaintCore, as one shared
 * controller made on first use. The pane's requests go either straight to m_editor or out as
 * recorded operation numbers, and performLayerOperation carries such a number out on PaintCore.
 * Refreshes come back through updateLayerPane, which drops them while the editor blocks or holds
 * updates, so the calls that lift a block or hold refresh the pane themselves. Compound operations
 * block updates, open an undo group, change the stack, close the group and unblock, in that order.
 */
#include "TpLayerPaneController.h"
#include "TpMarkingMenu.h"

#include "LayerStackTransform.h"
#include "LayerTextObj.h"
#include "PSDBlendMode.h"
#include "PaintManager.h"
#include "PntUndoLayerStack.h"
#include "RTFController.h"
#include "TpApplication.h"
#include "TpCanvasLink.h"
#include "TpChangeLayerAction.h"
#include "TpClearAction.h"
#include "TpCommandSupport.h"
#include "TpDisplayEditorsAction.h"
#include "TpDrawImage.h"
#include "TpEditTextLayerController.h"
#include "TpHideLayerCommand.h"
#include "TpLayerPane.h"
#include "TpLayerPaneView.h"
#include "TpLayerPanelPart.h"
#include "TpLayersEditorControllerProxy.h"
#include "TpLayersEditorOperationAction.h"
#include "TpLockLayerCommand.h"
#include "TpModelessDialogManager.h"
#include "TpPaintCoreCommand.h"
#include "TpPane.h"
#include "TpPaneMgr.h"
#include "TpPanelLinkRouter.h"
#include "TpPreserveTransparencyCommand.h"
#include "TpReorderLayersAction.h"
#include "TpSketchToolManager.h"
#include "TpLayersIntroController.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"
#include "awActionFactory.h"
#include "awBusyCursor.h"

namespace {

// Filled by instance() and emptied by sDestroy(); null in between means that no controller exists.
TpLayerPaneController* s_layerPaneController = nullptr;

// The id the marking-menu tool carries out as Add Image.
constexpr int kAddImageCommand = 544;

// Null when no tool link is installed or the installed one is of another type, so callers test the
// result before using it.
TpSketchToolManager* toolManager() { return dynamic_cast<TpSketchToolManager*>(TpToolLink::sInstalled()); }

} // namespace

TpLayerPaneView::~TpLayerPaneView() = default;

// Makes the controller on the first call, and again on a call after sDestroy(). Nothing guards the
// test, so it relies on being called from one thread.
TpLayerPaneController* TpLayerPaneController::instance()
{
    if (s_layerPaneController == nullptr)
        s_layerPaneController = new TpLayerPaneController;
    return s_layerPaneController;
}

// For callers that must not bring a controller into being, as instance() would.
TpLayerPaneController* TpLayerPaneController::sInstanceIfAny() { return s_layerPaneController; }

void TpLayerPaneController::sDestroy()
{
    // The shared pointer is cleared before the delete, so code reached from the destructor gets
    // null from sInstanceIfAny() and not a half-destroyed object. A second call deletes null,
    // which does nothing.
    TpLayerPaneController* controller = s_layerPaneController;
    s_layerPaneController = nullptr;
    delete controller;
}

void TpLayerPaneController::sRegisterActions()
{
    // Each action is entered under its own name with the function that makes it, so the factory
    // can create one from the name alone.
    awActionFactory* factory = awActionFactory::instance();
    factory->registerAction(TpLayersEditorOperationAction::sName(), &TpLayersEditorOperationAction::createInstance);
    factory->registerAction(TpChangeLayerAction::sName(), &TpChangeLayerAction::createInstance);
    factory->registerAction(TpReorderLayersAction::sName(), &TpReorderLayersAction::createInstance);
}

void TpLayerPaneController::sRegister()
{
    sRegisterActions();
    // The part is entered for the layer links in either interface; only the panel entry below
    // depends on the pane interface.
    TpPanelLinkRouter::sRouter().setPart(TpPanelLinkRouter::eLayerPart, &TpLayerPanelPart::sPart());
    // In the pane interface the layers editor is the layer pane.
    if (usePaneUI())
        TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eLayersEditor, &TpLayerPanelPart::sPart());
    TpApplication::theOne()->addShutdownStep(&TpLayerPaneController::sUnregister);
}

void TpLayerPaneController::sUnregister()
{
    // Each router entry is cleared only while it still points at this part, so a part that has
    // since taken the place stays installed.
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    if (router.part(TpPanelLinkRouter::eLayerPart) == &TpLayerPanelPart::sPart())
        router.setPart(TpPanelLinkRouter::eLayerPart, nullptr);
    if (router.panelPart(TpPanelLink::eLayersEditor) == &TpLayerPanelPart::sPart())
        router.setPanelPart(TpPanelLink::eLayersEditor, nullptr);
    // Comes last, when the router no longer leads to this part.
    sDestroy();
}

// The proxy gets a reference to a controller whose construction has not finished, and m_editor
// owns it from then on.
TpLayerPaneController::TpLayerPaneController() : m_editor(std::make_unique<TpLayersEditorControllerProxy>(*this)) {}

TpLayerPaneController::~TpLayerPaneController()
{
    // A pane that outlives its controller no longer reaches it.
    if (TpPane* p = m_view != nullptr ? m_view->pane() : nullptr)
        if (p->controller() == this)
            p->setController(nullptr);
}

// --- The pane

TpPane* TpLayerPaneController::layerPane() { return m_view != nullptr ? m_view->pane() : nullptr; }

// Without a view the answer is false, so this can be asked before the first show().
bool TpLayerPaneController::isVisible() { return m_view != nullptr && m_view->isVisible(); }

void TpLayerPaneController::show()
{
    // In the pane interface the pane is made on first showing; it installs itself as the view.
    if (m_view == nullptr && usePaneUI())
        (void)TpPaneMgr::instance()->layerPane();
    // The view may still be null here outside the pane interface, where the step above makes no
    // pane.
    TpPaneController::show();
    // After the pane: the introduction opens beside it.
    TpLayersIntroController::instance().onLayerPaneShown();
    // This flag is what positionPane() reads back, so show() and hide() must both keep it up to
    // date.
    TpModelessDialogManager::theOne().setLayersEditorVisible(true);
}

void TpLayerPaneController::hide()
{
    // The base class hides the pane first and the stored flag follows, mirroring show().
    TpPaneController::hide();
    TpModelessDialogManager::theOne().setLayersEditorVisible(false);
}

void TpLayerPaneController::onClose()
{
    // The close button does not call hide() here; closing is recorded as an action that names the
    // layers editor.
    TpLayersEditorController::sRecord(new TpDisplayEditorsAction(TpDisplayEditorsAction::eLayers));
}

void TpLayerPaneController::storeFrameInfo()
{
    // Nothing is stored without a pane, nor while the pane is being positioned, so a half-finished
    // placement does not replace the remembered one.
    TpPane* p = pane();
    if (p == nullptr || p->isPositioningPane())
        return;
    const awUI::Rectangle frame = p->getFrame();
    // The remembered point is the left edge and the edge at y plus height, cut to whole numbers: a
    // frame at y 100.5 with height 300 stores 400. A height change that keeps that edge in place
    // leaves the stored point unchanged.
    TpModelessDialogManager::theOne().setLayersEditorPosition(static_cast<int>(frame.x()),
                                                              static_cast<int>(frame.y() + frame.height()));
}

void TpLayerPaneController::positionPane()
{
    TpPaneController::positionPane(this, pane(), TpModelessDialogManager::theOne().getLayersEditorVisible());
}

// Pairs with afterCommand(): the selection state is put aside here, before the problem modes are
// left, and is restored or cleared there. The modes are left even when there is no tool manager.
void TpLayerPaneController::beforeCommand()
{
    if (TpSketchToolManager* tools = toolManager())
        (void)tools->preserveSelectState();
    TpToolLink::sExitProblemModes(true);
}

// Ends what beforeCommand() began. The kept selection comes back only if the caller does not ask
// to drop it and the layer is neither locked nor hidden; otherwise it is cleared.
void TpLayerPaneController::afterCommand(int layer, bool drop)
{
    TpSketchToolManager* tools = toolManager();
    if (tools == nullptr)
        return;
    if (drop || isLocked(layer) || isHidden(layer))
        tools->clearSelectState();
    else
        (void)tools->restoreSelectState();
}

// --- Refreshes

void TpLayerPaneController::updateLayerPane(bool flag)
{
    // A refresh refused here is not queued. Whoever lifts the block or hold has to ask for a new
    // one, as setUpdatesBlocked() and setUpdatesHeld() do.
    if (m_view != nullptr && !ignoreUpdate())
        m_view->updateAllLayout(flag, true);
}

void TpLayerPaneController::setUpdatesBlocked(bool block, bool refresh)
{
    // The editor's count; the one refresh at 0 comes from here (with or without refresh).
    m_editor->setUpdatesBlocked(block, false);
    (void)refresh;
    // Blocks nest. Merging into a text layer blocks, then rasterizing blocks again, so the count
    // runs 1, 2, 1, 0 and only the last step refreshes.
    if (!m_editor->isUpdatesBlocked())
        updateLayerPane(false);
}

void TpLayerPaneController::setUpdatesHeld(bool held)
{
    // The old state must be read before it is overwritten. Only the step from held to not held
    // refreshes; releasing twice refreshes once.
    const bool released = m_editor->updatesHeld() && !held;
    m_editor->setUpdatesHeld(held);
    if (released)
        updateLayerPane(false);
}

bool TpLayerPaneController::updatesHeld() const { return m_editor->updatesHeld(); }

bool TpLayerPaneController::isUpdatesBlocked() const { return m_editor->isUpdatesBlocked(); }

bool TpLayerPaneController::ignoreUpdate() { return m_editor->ignoreUpdate(); }

void TpLayerPaneController::onActiveLayerChanged(int layer)
{
    // This skips the ignoreUpdate() test, so the view hears of a new active layer even while full
    // refreshes are being dropped.
    if (m_view != nullptr)
        m_view->updateActiveLayer(layer);
}

aw::Reference<ilSPMemoryImg> TpLayerPaneController::updateLayerItemImage(int layer, bool moving, bool far,
                                                                        bool dropAbove, bool dropBelow, bool preview)
{
    // Counts each request for a row image, whatever the editor returns for it.
    ++m_composed;
    return m_editor->updateLayerItemImage(layer, moving, far, dropAbove, dropBelow, preview);
}

int TpLayerPaneController::viewScale() const { return m_editor->viewScale(); }

void TpLayerPaneController::updateViewScale()
{
    TpPane* p = pane();
    // The factor is cut to a whole number, so 1.5 gives 1 and 2.0 gives 2. Without a pane the
    // scale is 1.
    m_editor->setViewScale(p != nullptr ? static_cast<int>(p->scaleFactor()) : 1);
}

bool TpLayerPaneController::showBusyCursor() const { return m_editor && m_editor->showBusyCursor(); }

// --- Readers

int TpLayerPaneController::numLayers() const { return m_editor->numLayers(); }

// Like the readers below, this asks about the editor's layer stack, not simply the stack PaintCore
// holds as current.
bool TpLayerPaneController::isLocked(int layer) const { return PaintCore.isLayerLocked(layer, m_editor->layerStack()); }

// PaintCore's "active" means shown here, not selected: a layer is hidden exactly when it is not
// active. The selected layer is called the current one.
bool TpLayerPaneController::isHidden(int layer) const { return !PaintCore.isLayerActive(layer, m_editor->layerStack()); }

bool TpLayerPaneController::isTransparencyLocked(int layer) const
{
    // Any channel lock other than 0 counts as locked transparency.
    return PaintCore.GetChannelLock(layer, m_editor->layerStack()) != 0;
}

int TpLayerPaneController::getLayerColorLabel(int layer) const
{
    return PaintCore.GetLayerColorLabel(layer, m_editor->layerStack());
}

float TpLayerPaneController::getCurrentLayerTransparency() const { return m_editor->getCurrentLayerTransparency(); }
bool TpLayerPaneController::startChangeTransparency() { return m_editor->startChangeTransparency(); }
void TpLayerPaneController::doChangeTransparency(float opacity, bool record)
{
    m_editor->doChangeTransparency(opacity, record);
}
void TpLayerPaneController::stopChangeTransparency() { m_editor->stopChangeTransparency(); }
bool TpLayerPaneController::isChangingTransparency() const { return m_editor->isChangingTransparency(); }

int TpLayerPaneController::getCurrentLayerBlendMode() const
{
    // The blend mode is looked up by layer handle, so the current index is first turned into a
    // handle in the same stack.
    const int slot = m_editor->layerStack();
    return PaintCore.GetLayerBlendMode(PaintCore.GetLayerHandle(m_editor->currentLayer(), slot), slot);
}

void TpLayerPaneController::getLayerPosition(int layer, int& x, int& y)
{
    // Without a view x and y are left as they were, so the caller should set them beforehand.
    if (m_view != nullptr)
        m_view->getLayerPosition(layer, x, y);
}

bool TpLayerPaneController::isLayerCurrentOne(int layer) const { return m_editor->isLayerCurrent(layer); }
int TpLayerPaneController::displayedCurrentLayer() const { return m_editor->displayedCurrentLayer(); }
int TpLayerPaneController::numVisibleLayers() const { return m_editor->numVisibleLayers(); }
int TpLayerPaneController::tempSelectionLayerIndex() const { return m_editor->tempSelectionLayerIndex(); }
bool TpLayerPaneController::isLayerText(int layer) const { return m_editor->isLayerText(layer); }

bool TpLayerPaneController::canDeleteLayer() const { return m_editor->canDeleteLayer(); }
bool TpLayerPaneController::canMergeLayerWithBelow() const { return m_editor->canMergeLayerWithBelow(); }
bool TpLayerPaneController::canMergeAll() const { return m_editor->canMergeAll(); }
bool TpLayerPaneController::canEditTextLayer() const { return m_editor->canEditTextLayer(); }

// --- Forwarders

void TpLayerPaneController::changeDisplayedCurrentLayer(int layer) { m_editor->changeDisplayedCurrentLayer(layer); }
void TpLayerPaneController::selectUpperLayer() { m_editor->selectUpperLayer(); }
void TpLayerPaneController::selectLowerLayer() { m_editor->selectLowerLayer(); }
void TpLayerPaneController::reorderLayers(int source, int destination) { m_editor->reorderLayers(source, destination); }

void TpLayerPaneController::performReorderLayers(int source, int destination)
{
    m_editor->performReorderLayers(source, destination);
}

void TpLayerPaneController::mergeLayerWithBelow() { m_editor->mergeLayerWithBelow(); }
void TpLayerPaneController::removeTextLayerAndMergeBelow() { m_editor->removeTextLayerAndMergeBelow(); }
void TpLayerPaneController::resetLayerCounter() { m_editor->resetLayerCounter(); }
void TpLayerPaneController::handleMenuSelection(int id) { m_editor->handleMenuSelection(id); }

// --- The pane's own requests

void TpLayerPaneController::addLayer()
{
    // The same two steps as beforeCommand(), and they must come before the layer is added.
    if (TpSketchToolManager* tools = toolManager())
        (void)tools->preserveSelectState();
    TpToolLink::sExitProblemModes(true);
    m_editor->addLayer();
    // The current layer is read after the addition, so the locked and hidden tests apply to the
    // layer that is current by then.
    afterCommand(m_editor->currentLayer(), false);
}

void TpLayerPaneController::setBlendMode(int id)
{
    m_editor->setBlendMode(id);
    // Asked for here directly, whatever the editor did with the id.
    updateLayerPane(false);
}

void TpLayerPaneController::setLayerHidden(bool hidden, int layer)
{
    // Only the operation number and the layer are recorded; the change itself is the matching case
    // of performLayerOperation().
    TpLayersEditorController::sRecordOperation(hidden ? TpLayersEditorController::eHideLayer
                                                      : TpLayersEditorController::eShowLayer,
                                               layer);
}

void TpLayerPaneController::preserveTransparencyON(int layer)
{
    TpLayersEditorController::sRecordOperation(TpLayersEditorController::eLockTransparency, layer);
    TpLayersEditorController::sRefreshToolCursor();
}

void TpLayerPaneController::preserveTransparencyOFF(int layer)
{
    TpLayersEditorController::sRecordOperation(TpLayersEditorController::eUnlockTransparency, layer);
    TpLayersEditorController::sRefreshToolCursor();
}

void TpLayerPaneController::forwardMenuSelection(int id, int layer)
{
    // The id is passed on unchecked as an operation number. One that performLayerOperation() does
    // not know changes nothing there.
    TpLayersEditorController::sRecordOperation(id, layer);
    TpLayersEditorController::sRefreshToolCursor();
}

void TpLayerPaneController::addTextLayer()
{
    // Carried out by the marking-menu tool; if that tool is not found, the request does nothing.
    if (auto* mm = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu))
        mm->OnMMCmd(TpLayersEditorController::eAddTextLayer);
}

void TpLayerPaneController::addImage()
{
    if (auto* mm = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu))
        mm->OnMMCmd(kAddImageCommand);
}

void TpLayerPaneController::clearLayer() { TpLayersEditorController::sRecord(new TpClearAction); }

// --- The perform half

void TpLayerPaneController::redrawCanvas()
{
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
        canvas->redrawAll();
}

// The layer index counts only for locking, hiding, transparency, blend modes and color labels.
// Adding, deleting, merging, duplicating and rasterizing ignore it and work on the stack or its
// current layer, so that layer must be right beforehand. The text is read only when adding a text
// layer.
void TpLayerPaneController::performLayerOperation(int operation, int layerIndex, const awString::IString& textRtf)
{
    using E = TpLayersEditorController;
    const int slot = m_editor->layerStack();
    switch (operation) {
    case E::eAddLayer:
        performAddLayer();
        break;
    case E::eDeleteLayer:
        PaintCore.DeleteCurrentLayer(slot);
        break;
    case E::eMergeWithBelow:
        performMergeWithBelow();
        break;
    case E::eMergeAll:
        performMergeAll();
        break;
    case E::eLockLayer:
    // Both cases of a pair share one call, and the comparison yields the flag: true for lock,
    // false for unlock. The hide and transparency pairs work the same way.
    case E::eUnlockLayer:
        (void)TpLockLayerCommand::performCommand(operation == E::eLockLayer, layerIndex);
        break;
    case E::eHideLayer:
    case E::eShowLayer:
        (void)TpHideLayerCommand::performCommand(operation == E::eHideLayer, layerIndex);
        break;
    case E::eLockTransparency:
    case E::eUnlockTransparency:
        (void)TpPreserveTransparencyCommand::performCommand(operation == E::eLockTransparency, layerIndex);
        break;
    case E::eDuplicateLayer:
        // The current layer, whatever index was recorded.
        PaintCore.DuplicateCurrentLayer(true, PaintManager::kCurrentSlot);
        redrawCanvas();
        break;
    case E::eAddTextLayer:
        performAddTextLayer(textRtf);
        break;
    case E::eNormalBlend:
    case E::eAddBlend:
    case E::eMultiplyBlend:
    case E::eScreenBlend:
        performBlendMode(operation, layerIndex);
        break;
    case E::eRasterizeTextLayer:
        // Its unblocking refreshes the pane.
        performRasterizeTextLayer();
        // Returning here skips the refresh at the end, which would be a second one.
        return;
    default:
        // Both ends of the range are included. A number outside it changes nothing but still
        // reaches the refresh below.
        if (operation >= E::eFirstColorLabel && operation <= E::eLastColorLabel)
            performColorLabel(operation, layerIndex);
        break;
    }
    updateLayerPane(false);
}

void TpLayerPaneController::performAddLayer()
{
    awBusyCursor busy;
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, true, PaintManager::kCurrentSlot, false, 0, 0, -2, true,
                             false, true);
    // The new row takes the display preferences.
    PaintCore.SetLayerEdited(false, -2, PaintManager::kCurrentSlot);
}

void TpLayerPaneController::performAddTextLayer(const awString::IString& textRtf)
{
    // Text that yields no object ends the call before the stack is touched, so no empty layer is
    // left behind.
    aw::Reference<LayerTextObj> text(RTFController::theOne().GetTextObjectFromRTFString(textRtf));
    if (!text)
        return;
    const int slot = m_editor->layerStack();
    TpZazevaDeroController* view = TpZazevaDeroController::currentZazevaDeroController();
    // Without a view the text is placed at scale 1.
    const float s = view != nullptr ? view->viewScale() : 1.0f;
    // The layer starts where the text dialog's text area was, and is centred below.
    float dialogX = 0.0f, dialogY = 0.0f;
    TpEditTextLayerController::theOne().getDialogPosition(dialogX, dialogY);
    (void)PaintCore.AddTextLayer(text.get(), static_cast<int>(dialogX), static_cast<int>(dialogY), slot);
    float w = 0.0f, h = 0.0f;
    // The measured size is unscaled; the view scale enters through setScales() and the offset
    // below.
    TpDrawImage::GetTextSize(text.get(), w, h, nullptr, nullptr);
    text->setSize(w, h);
    int x0 = 0, y0 = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(x0, y0, cw, ch, PaintManager::kCurrentSlot);
    // The pivot is the middle of the canvas: bounds of 1000 by 800 starting at (0, 0) give (500,
    // 400).
    text->setPivot(LayerTextObj::Point(x0 + cw * 0.5f, y0 + ch * 0.5f));
    text->setScales(s, s);
    LayerStackTransform identity;
    // Centres the scaled text on the canvas. With a canvas width of 1000, a text width of 200 and
    // scale 2, the offset is (1000 - 400) / 2 = 300 from the left bound. Text wider than the
    // canvas gives a negative offset and overhangs both sides alike. Rendering follows once size,
    // pivot, scale and offset are set.
    PaintCore.SetCurrentLayerOffset(identity, x0 + ((cw - static_cast<int>(w * s)) >> 1),
                                    y0 + ((ch - static_cast<int>(h * s)) >> 1), -2, PaintManager::kCurrentSlot, true,
                                    false);
    (void)TpDrawImage::RenderText(PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot));
}

void TpLayerPaneController::performBlendMode(int operation, int layerIndex)
{
    const int slot = m_editor->layerStack();
    // One undo step of its own (or a step of the group open around it): the stack as it was.
    if (PaintCore.UndoEnable())
        (void)PaintCore.AddUndoLayerStack(slot, true);
    // The operation number is translated to a PSD blend mode first. The undo step above has to be
    // taken before this call, or it would hold the new mode.
    PaintCore.SetLayerBlendMode(static_cast<PSDBlendMode>(TpLayersEditorController::sBlendModeForOperation(operation)),
                                PaintCore.GetLayerHandle(layerIndex, PaintManager::kCurrentSlot),
                                PaintManager::kCurrentSlot);
    PaintCore.UpdateImagePlaneBits(true, true);
    PaintCore.ForceUpdate();
}

void TpLayerPaneController::performColorLabel(int operation, int layerIndex)
{
    // The label is the distance from the first label operation: the first gives 0, the one three
    // further on gives 3.
    const auto label = static_cast<LayerColorLabel>(operation - TpLayersEditorController::eFirstColorLabel);
    // Choosing the label a layer already has ends here, so the document is not marked as changed.
    if (PaintCore.GetLayerColorLabel(layerIndex, PaintManager::kCurrentSlot) == label)
        return;
    PaintCore.SetLayerColorLabel(label, layerIndex, PaintManager::kCurrentSlot);
    // A label change adds no undo step, so the document has to be marked as changed explicitly.
    TpCommandSupport::markDocumentDirtyWithoutUndo();
}

// Empties hidden layers about to be merged, so their unseen content does not end up in the result.
// They are cleared and not deleted, which keeps the layer numbers valid for the merge.
void TpLayerPaneController::pruneHiddenLayerForMergeBelow()
{
    const int slot = m_editor->layerStack();
    const int c = PaintCore.GetCurrentLayer(slot);
    if (isHidden(c))
        PaintCore.ClearCurrentLayer(slot);
    // Layers count from 1, so layer 1 has none below it. Clearing works only on the current layer:
    // with layer 3 current and 2 hidden, 2 is made current, cleared, and 3 is made current again,
    // because the merge starts from the current layer.
    if (c >= 2 && isHidden(c - 1)) {
        (void)PaintCore.SetCurrentLayer(c - 1, slot, true, false);
        PaintCore.ClearCurrentLayer(slot);
        (void)PaintCore.SetCurrentLayer(c, slot, true, false);
    }
}

void TpLayerPaneController::performMergeWithBelow()
{
    const int slot = m_editor->layerStack();
    // Blocked before the first change, so the pane does not rebuild its rows from a half-merged
    // stack.
    setUpdatesBlocked(true, true);
    // Clearing, merging and rasterizing fall into one undo group. It must be closed again below,
    // or later commands would join it.
    TpPaintCoreCommand::setUndoGroup(TpCommandSupport::newGroup("Merge Layers"));
    pruneHiddenLayerForMergeBelow();
    PaintCore.MergeLayerWithBelow(PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot));
    // The current layer is asked for again, since the merge may have changed it. A text layer is
    // rasterized inside the same undo group.
    if (PaintCore.isTextLayer(PaintCore.GetCurrentLayer(slot), slot))
        performRasterizeTextLayer();
    TpPaintCoreCommand::setUndoGroup(nullptr);
    setUpdatesBlocked(false, true);
    redrawCanvas();
}

void TpLayerPaneController::performMergeAll()
{
    const int slot = m_editor->layerStack();
    setUpdatesBlocked(true, true);
    TpPaintCoreCommand::setUndoGroup(TpCommandSupport::newGroup("Merge Layers"));
    // Hidden layers are deleted from the top down, because a deletion renumbers only the layers
    // above it. Of four layers with 2 and 3 hidden, 3 goes first and the old 4 becomes 3, while 2
    // keeps its number and is deleted next.
    for (int i = PaintCore.GetLayerCount(slot); i >= 1; --i) {
        if (isHidden(i)) {
            (void)PaintCore.SetCurrentLayer(i, slot, true, false);
            PaintCore.DeleteCurrentLayer(slot);
        }
    }
    PaintCore.MergeAllLayers(slot);
    // Read only after the merge, as earlier layer numbers no longer hold.
    const int current = PaintCore.GetCurrentLayer(slot);
    // The merged layer gets a new name card at its next row update.
    PaintCore.ReplaceLayerAuxImage(nullptr, PaintCore.GetLayerHandle(current, slot), slot);
    // The merged layer is made visible and unlocked, whatever state the merge left it in.
    PaintCore.SetLayerActive(true, current, slot, 1);
    PaintCore.SetLayerLocked(false, current, slot);
    m_editor->resetLayerCounter();
    if (PaintCore.isTextLayer(current, slot))
        performRasterizeTextLayer();
    TpPaintCoreCommand::setUndoGroup(nullptr);
    // The group is closed before updates are unblocked, so the refresh this triggers runs outside
    // it.
    setUpdatesBlocked(false, true);
    redrawCanvas();
}

void TpLayerPaneController::performRasterizeTextLayer()
{
    const int slot = m_editor->layerStack();
    // Has its own block so that it also works when called alone. Inside a merge the outer block
    // remains, and the pane is refreshed only when the merge ends.
    setUpdatesBlocked(true, true);
    // The stack is saved for undo before the flags change, so undoing brings the text layer back.
    // During a merge this joins the open group.
    if (PaintCore.UndoEnable())
        (void)PaintCore.AddUndoLayerStack(slot, true);
    // Only the layer's flags are replaced here; the call gives PaintCore no new pixels.
    PaintCore.SetLayerFlags(TpLayersEditorController::kRasterizedTextFlags,
                            PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(slot), slot),
                            PaintCore.GetCurrentLayerStack());
    setUpdatesBlocked(false, true);
    PaintCore.updateLayerFlags(PaintManager::kCurrentSlot);
}
