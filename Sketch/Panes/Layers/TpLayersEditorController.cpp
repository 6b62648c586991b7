/*
 * Turns the user's layer requests into recorded actions and answers the questions the menus and
 * the pane ask about the layer stack. A menu choice enters through handleMenuSelection(), goes to
 * the method for that request, which checks what it must and may ask for confirmation, and ends in
 * sRecord(), which hands an action to the playback manager. Layers are addressed by index from 1
 * at the bottom, in the stack that layerStack() picks. A block count keeps the pane from
 * refreshing half-way through a change, and a live opacity drag is kept open until it becomes one
 * recorded step.
 */
#include "TpLayersEditorController.h"

#include "LayerStack.h"
#include "LayerTextObj.h"
#include "PSDBlendMode.h"
#include "PaintManager.h"
#include "PntUndoLayerStack.h"
#include "RTFController.h"
#include "TpCanvasLink.h"
#include "TpChangeLayerAction.h"
#include "TpCommandSupport.h"
#include "TpDrawImage.h"
#include "TpEditTextLayerAction.h"
#include "TpEditTextLayerController.h"
#include "TpLayerPaneController.h"
#include "TpLayerTransparencyAction.h"
#include "TpLayersEditorOperationAction.h"
#include "TpMarkingMenu.h"
#include "TpRenameLayerAction.h"
#include "TpRenameLayerController.h"
#include "TpReorderLayersAction.h"
#include "TpToolLink.h"
#include "awAlertMessage.h"
#include "awBusyCursor.h"
#include "awPersistentData.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kFlag3DLayer = 2;
// Layers with this bit are left out of the row count by numVisibleLayers().
constexpr unsigned kFlagUnlisted = 64;
// The start of the names the engine gives by itself; chooseLayerName() replaces only names of this
// form.
constexpr const char kEngineLayerPrefix[] = "PaintLayer-";
// The highest id of the sketch tool manager's tools.
constexpr int kLastToolId = eToolSmooth;

awString::IString localized(const char* key)
{
    const awString::IString text(key, awString::eUTF8);
    return awResourceManager::_theOne != nullptr ? awResourceManager::_theOne->localizedString(text) : text;
}

} // namespace

TpLayersEditorController::TpLayersEditorController()
    : m_layerStack(PaintCore.GetCurrentLayerStack())
{
    // Needs m_layerStack, which the initialiser list has already set, because numLayers() goes
    // through layerStack().
    m_layerCounter = numLayers();
    awPersistentData::registerResetHandler(this);
}

// Undoes the constructor's registration, so that no later reset calls a destroyed controller.
TpLayersEditorController::~TpLayersEditorController() { awPersistentData::revokeResetHandler(this); }

int TpLayersEditorController::layerStack() const
{
    // Stays with the editor's own slot as long as the engine has a stack there and otherwise
    // follows the current one. The result can be negative when there is no stack, which is why
    // callers test for slot >= 0.
    if (m_layerStack >= 0 && PaintCore.GetLayerStack(m_layerStack) != nullptr)
        return m_layerStack;
    return PaintCore.GetCurrentLayerStack();
}

int TpLayersEditorController::numLayers() const
{
    const int slot = layerStack();
    return slot >= 0 ? PaintCore.GetLayerCount(slot) : 0;
}

int TpLayersEditorController::currentLayer() const
{
    const int slot = layerStack();
    return slot >= 0 ? PaintCore.GetCurrentLayer(slot) : 0;
}

// --- Update blocking

void TpLayersEditorController::setUpdatesBlocked(bool block, bool refresh)
{
    // Blocks nest: after two blocks one release leaves the count at 1 and nothing is redrawn. The
    // count never drops below 0, so a surplus release is harmless to later blocks. refresh has an
    // effect only when the count ends at 0, hence never on a blocking call.
    m_updateBlockCount = block ? m_updateBlockCount + 1 : (m_updateBlockCount > 0 ? m_updateBlockCount - 1 : 0);
    if (m_updateBlockCount == 0 && refresh)
        updateEditor(true, false);
}

bool TpLayersEditorController::ignoreUpdate()
{
    if (!isVisible() || m_updateBlockCount != 0 || m_updatesHeld)
        return true;
    // The editor also stays still while the engine works on a different stack from the one it
    // displays.
    return PaintCore.GetCurrentLayerStack() != layerStack();
}

// --- Counter and names

void TpLayersEditorController::resetLayerCounter() { m_layerCounter = numLayers(); }

// Chooses a new layer's default name and stores it when the engine's name is still an automatic
// one. A numbered layer uses up a number even when its present name is kept, so the call is not
// free of side effects and must run once per layer.
awString::CString TpLayersEditorController::chooseLayerName(int layer)
{
    const int slot = layerStack();
    const char* engineName = PaintCore.GetLayerName(layer, slot);
    // Without an engine name there is nothing to replace: the result is empty and the counter
    // stays put.
    if (engineName == nullptr || engineName[0] == '\0')
        return awString::CString();
    char name[32];
    if (layer == 1) {
        std::snprintf(name, sizeof name, "Background");
    } else if (LayerStack* stack = PaintCore.GetLayerStack(slot);
               stack != nullptr && (stack->getLayerFlags(layer) & kFlag3DLayer) != 0) {
        std::snprintf(name, sizeof name, "3D Layer");
    } else {
        std::snprintf(name, sizeof name, "%s", sFormatLayerNumber(m_layerCounter).asChar());
        ++m_layerCounter;
    }
    const std::size_t prefix = sizeof kEngineLayerPrefix - 1;
    // The name must go on after the prefix to count as automatic; the bare prefix, or a name of
    // another form, is left alone.
    if (std::strlen(engineName) > prefix && std::strncmp(engineName, kEngineLayerPrefix, prefix) == 0)
        PaintCore.SetLayerName(name, layer, slot);
    return awString::CString(name);
}

awString::CString TpLayersEditorController::sFormatLayerNumber(int number)
{
    char name[32];
    // At least two digits: 7 gives "Layer 07", 123 gives "Layer 123".
    std::snprintf(name, sizeof name, "Layer %02d", number);
    return awString::CString(name);
}

// --- The temporary selection layer

void TpLayersEditorController::holdTempSelectionIndex(bool hold)
{
    // Cleared before the search, since tempSelectionLayerIndex() would otherwise return the index
    // held before. While held, the index does not follow changes in the stack, so it must be
    // released or taken again once layers move.
    m_heldTempIndex = kTempIndexNotHeld;
    if (hold)
        m_heldTempIndex = tempSelectionLayerIndex();
}

int TpLayersEditorController::tempSelectionLayerIndex() const
{
    if (m_heldTempIndex != kTempIndexNotHeld)
        return m_heldTempIndex;
    const int slot = layerStack();
    const int count = numLayers();
    // The layer is recognised by its name alone; the first match from the bottom counts, and -1
    // means there is none.
    for (int i = 1; i <= count; ++i) {
        const char* name = PaintCore.GetLayerName(i, slot);
        if (name != nullptr && std::strcmp(name, kTempSelectionLayerName) == 0)
            return i;
    }
    return -1;
}

bool TpLayersEditorController::isLayerCurrent(int layer) const
{
    return displayedCurrentLayer() == layer;
}

// Counts the layers that get a row, not those that are shown on the canvas: hidden layers are
// included, while the temporary selection layer and the unlisted ones are taken off.
int TpLayersEditorController::numVisibleLayers() const
{
    const int count = numLayers();
    int shown = count - tempSelectionOffset();
    // By index: a lookup by handle searches the stack, which would make this quadratic.
    LayerStack* stack = PaintCore.GetLayerStack(layerStack());
    for (int i = 1; stack != nullptr && i <= count; ++i)
        if ((stack->getLayerFlags(i) & kFlagUnlisted) != 0)
            --shown;
    return shown;
}

bool TpLayersEditorController::isLayerText(int layer) const { return PaintCore.isTextLayer(layer, PaintManager::kCurrentSlot); }

bool TpLayersEditorController::isLocked(int layer) const { return PaintCore.isLayerLocked(layer, layerStack()); }

bool TpLayersEditorController::isHidden(int layer) const { return !PaintCore.isLayerActive(layer, layerStack()); }

// --- Predicates

bool TpLayersEditorController::canDeleteLayer() const
{
    const int t = tempSelectionOffset();
    // At least one layer has to remain beside the temporary one: with no temporary layer, a stack
    // of 1 fails the test 1 > 1 and a stack of 2 passes.
    return !isLocked(currentLayer() - t) && numLayers() > t + 1;
}

bool TpLayersEditorController::canMergeLayerWithBelow() const
{
    const int t = tempSelectionOffset();
    const int c = currentLayer() - t;
    // Layer 1 has nothing below it. Both layers must be unlocked, and the lower one must not be
    // text; the upper one may be.
    return c >= 2 && numLayers() > t + 1 && !isLocked(c) && !isLocked(c - 1) && !isLayerText(c - 1);
}

bool TpLayersEditorController::canMergeAll() const { return numLayers() > tempSelectionOffset() + 1; }

bool TpLayersEditorController::canEditTextLayer() const
{
    const int c = currentLayer();
    return isLayerText(c) && !isHidden(c) && !isLocked(c) && PaintCore.GetChannelLock(c, layerStack()) != 1;
}

// --- Recording

void TpLayersEditorController::sRecord(awAction* action) { awPlaybackManager::instance()->addAction(action, true); }

void TpLayersEditorController::sRecordOperation(int operation, int layerIndex, const awString::IString& textRtf)
{
    sRecord(new TpLayersEditorOperationAction(operation, layerIndex, textRtf));
}

void TpLayersEditorController::sRefreshToolCursor()
{
    // The current tool shows its cursor again: a lock or a hidden layer changes what it can do.
    TpToolLink* tools = TpToolLink::sInstalled();
    if (tools == nullptr)
        return;
    // The link is asked tool by tool, so the ids are scanned, and each tool that reports itself
    // active has its cursor refreshed.
    for (int id = 0; id <= kLastToolId; ++id)
        if (tools->isToolActive(id))
            tools->refreshToolCursor(id);
}

int TpLayersEditorController::sBlendModeForOperation(int id)
{
    switch (id) {
    case eNormalBlend:
        return kPSDNormal;
    case eAddBlend:
        return kPSDAdd;
    case eMultiplyBlend:
        return kPSDMultiply;
    case eScreenBlend:
        return kPSDScreen;
    default:
        // Negative stands for "not a blend request", which setBlendMode() relies on to ignore
        // other ids.
        return -1;
    }
}

bool TpLayersEditorController::sConfirm(const char* titleKey, const char* messageKey)
{
    // True only for OK; any other way out of the dialog counts as a refusal.
    return awAlertMessage::showMessageDialog(localized(titleKey), localized(messageKey), awAlertMessage::eWarning,
                                             awAlertMessage::eButtonsOKCancel, awAlertMessage::eOK,
                                             awString::IString()) == awAlertMessage::eOK;
}

// --- The request half

void TpLayersEditorController::handleMenuSelection(int id)
{
    // Done for every id, before any layer changes.
    PaintCore.ClearBrushPreview();
    switch (id) {
    case eAddLayer:
        addLayer();
        break;
    case eRenameLayer:
        renameLayer();
        break;
    case eDeleteLayer:
        deleteLayer();
        break;
    case eMergeWithBelow:
        mergeLayerWithBelow();
        break;
    case eMergeAll:
        mergeAllLayers();
        break;
    case eLockLayer:
        lockLayer();
        break;
    case eUnlockLayer:
        unLockLayer();
        break;
    case eHideLayer:
        hideLayer();
        break;
    case eShowLayer:
        showLayer();
        break;
    case eDuplicateLayer:
        duplicateLayer();
        break;
    case eLockTransparency:
        preserveTransparencyON();
        break;
    case eUnlockTransparency:
        preserveTransparencyOFF();
        break;
    case eAddTextLayer:
        if (TpToolLink* tools = TpToolLink::sInstalled()) {
            if (tools->lineShapeToolIsActive())
                tools->deactivateShapeTools();
            // Runs before addTextLayer() opens its dialog, so no shape or modeless tool is still
            // in progress when the text is entered.
            tools->exitModalessTools();
        }
        addTextLayer();
        break;
    case eEditTextLayer:
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->exitModalessTools();
        editTextLayer();
        break;
    case eNormalBlend:
    case eAddBlend:
    case eMultiplyBlend:
    case eScreenBlend:
        // The menu id is passed on unchanged, because it also serves as the operation code that
        // gets recorded.
        setBlendMode(id);
        break;
    case eRasterizeTextLayer:
        RasterizeTextLayer();
        break;
    default:
        break;
    }
}

// --- The opacity drag

float TpLayersEditorController::getCurrentLayerTransparency() const
{
    const int slot = layerStack();
    return slot >= 0 ? PaintCore.GetLayerOpacity(currentLayer(), slot) : 1.0f;
}

bool TpLayersEditorController::startChangeTransparency()
{
    const int layer = currentLayer();
    const int slot = layerStack();
    // A layer that is locked, hidden or has any channel lock refuses the drag, and nothing is
    // changed.
    if (slot < 0 || isLocked(layer) || isHidden(layer) || PaintCore.GetChannelLock(layer, slot) != 0)
        return false;
    m_changingTransparency = true;
    // The value undo returns to; recordTransparency() compares against it as well.
    m_startOpacity = getCurrentLayerTransparency();
    showLayerOpacity(true);
    return true;
}

void TpLayersEditorController::doChangeTransparency(float opacity, bool record)
{
    const float value = opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f
                                                               : opacity;
    const int layer = currentLayer();
    if (record) {
        recordTransparency(value);
    } else {
        // The live change is the step's from the first: the record takes over the live step
        // (undo then gives back an unedited drawing), a cancel leaves the history as it was.
        (void)m_live.changed();
        PaintCore.SetLayerOpacity(value, layer, layerStack());
    }
    showLayerOpacity(true);
}

void TpLayersEditorController::recordTransparency(float value)
{
    const float start = m_startOpacity;
    m_live.end([&] {
        // A drag that ends where it began leaves no step in the history.
        if (value == start)
            return;
        // Moved up to the recorded value so that a second call for the same drag adds nothing:
        // from 1.0, a release records 0.5, and when stopChangeTransparency() then reads 0.5 from
        // the engine it equals the start.
        m_startOpacity = value;
        sRecord(new TpLayerTransparencyAction(value, start, currentLayer()));
    });
}

void TpLayersEditorController::stopChangeTransparency()
{
    // Worked out before the flag is cleared. Either sign of an open drag is enough, so a stop
    // without a drag only hides the opacity display.
    const bool changing = m_changingTransparency || m_live.get() != nullptr;
    m_changingTransparency = false;
    showLayerOpacity(false);
    if (changing)
        recordTransparency(getCurrentLayerTransparency());
}

void TpLayersEditorController::endLiveStep()
{
    // Only the step still open: the record of a release meets this call too.
    if (m_live.get() != nullptr)
        stopChangeTransparency();
}

void TpLayersEditorController::addLayer() { sRecordOperation(eAddLayer, -1); }

void TpLayersEditorController::deleteLayer()
{
    // The menus disable the item, but a hotkey or the lagoon reach here regardless.
    if (canDeleteLayer())
        sRecordOperation(eDeleteLayer, -1);
}

void TpLayersEditorController::duplicateLayer() { sRecordOperation(eDuplicateLayer, currentLayer()); }

void TpLayersEditorController::lockLayer() { recordOnCurrentLayer(eLockLayer); }

void TpLayersEditorController::unLockLayer() { recordOnCurrentLayer(eUnlockLayer); }

void TpLayersEditorController::hideLayer() { recordOnCurrentLayer(eHideLayer); }

void TpLayersEditorController::showLayer() { recordOnCurrentLayer(eShowLayer); }

void TpLayersEditorController::preserveTransparencyON() { recordOnCurrentLayer(eLockTransparency); }

void TpLayersEditorController::preserveTransparencyOFF() { recordOnCurrentLayer(eUnlockTransparency); }

void TpLayersEditorController::recordOnCurrentLayer(int operation)
{
    // Recorded first, then the cursor is refreshed, so that the tool judges the layer by its new
    // state.
    sRecordOperation(operation, currentLayer());
    sRefreshToolCursor();
}

void TpLayersEditorController::setBlendMode(int id)
{
    if (sBlendModeForOperation(id) < 0)
        return;
    sRecordOperation(id, currentLayer());
    TpCommandSupport::markDocumentDirty();
    sRefreshToolCursor();
}

void TpLayersEditorController::mergeLayerWithBelow()
{
    const int c = currentLayer();
    // A hotkey reaches here whatever the menus show: a locked layer, or a text layer below, is
    // not merged.
    if (c < 2 || !canMergeLayerWithBelow())
        return;
    const int slot = layerStack();
    // Two visible layers merge without a question. If either is hidden its content would be lost,
    // so the user must agree first; declining records nothing.
    if (PaintCore.isLayerActive(c, slot) && PaintCore.isLayerActive(c - 1, slot)) {
        sRecordOperation(eMergeWithBelow, -1);
        return;
    }
    if (sConfirm("Warning: Merging hidden layer", "The information on the hidden layer(s) will be lost."))
        sRecordOperation(eMergeWithBelow, -1);
}

void TpLayersEditorController::mergeAllLayers()
{
    const int count = numLayers();
    bool lossy = false;
    // One locked or hidden layer is enough to require the warning, so the search stops at the
    // first.
    for (int i = 1; i <= count && !lossy; ++i)
        lossy = isLocked(i) || isHidden(i);
    if (!lossy) {
        sRecordOperation(eMergeAll, -1);
        return;
    }
    if (sConfirm("Warning: Merging locked/hidden layer",
                 "One or more layers are hidden and/or locked.\nInformation on hidden layers will be lost.\n"
                 "Information on locked layers will be flattened into the image."))
        sRecordOperation(eMergeAll, -1);
}

void TpLayersEditorController::RasterizeTextLayer()
{
    if (isLayerText(currentLayer()))
        sRecordOperation(eRasterizeTextLayer, -1);
}

void TpLayersEditorController::addTextLayer()
{
    // Matched by the release at the end, which is reached whether the dialog is accepted or
    // cancelled. An early return added in between would leave the pane blocked.
    setUpdatesBlocked(true, false);
    aw::Reference<LayerTextObj> text;
    if (TpEditTextLayerController::theOne().showDialog(this, text) && text) {
        // The action carries the text as RTF rather than as the object the dialog filled in.
        const awString::IString rtf = RTFController::theOne().GetRTFStringFromTextObject(text.get());
        sRecordOperation(eAddTextLayer, -1, rtf);
        updateEditor(true, false);
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->makeToolCurrent(eToolTransformLayer);
    }
    setUpdatesBlocked(false, true);
}

void TpLayersEditorController::editTextLayer()
{
    const int slot = layerStack();
    const int layer = currentLayer();
    if (!isLayerText(layer))
        return;
    void* handle = PaintCore.GetLayerHandle(layer, slot);
    LayerTextObj* present = PaintCore.GetLayerTextObject(handle);
    // The dialog works on a copy, so cancelling leaves the layer's own text untouched. A text
    // layer without a text object starts from an empty one.
    aw::Reference<LayerTextObj> text(present != nullptr ? new LayerTextObj(*present) : new LayerTextObj);
    if (!TpEditTextLayerController::theOne().showDialog(this, text) || !text)
        return;
    // The box is measured upright and unscaled.
    float scaleX = 1.0f, scaleY = 1.0f;
    text->getScales(scaleX, scaleY);
    const float rotation = text->getRotation();
    // Scale and rotation are neutral only while the size is taken; the values saved above go back
    // on straight afterwards.
    text->setScales(1.0f, 1.0f);
    text->setRotation(0.0f);
    float w = 0.0f, h = 0.0f;
    TpDrawImage::GetTextSize(text.get(), w, h, nullptr, nullptr);
    text->setSize(w, h);
    text->setScales(scaleX, scaleY);
    text->setRotation(rotation);
    TpToolLink::sExitProblemModes(true);
    // Looked up afresh instead of reusing the earlier pointer, because the dialog and the leaving
    // of tool modes have run since. The copy made from it gives the action the text as it was
    // before the edit, or null when there was none.
    present = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(currentLayer(), slot));
    aw::Reference<LayerTextObj> old(present != nullptr ? new LayerTextObj(*present) : nullptr);
    sRecord(new TpEditTextLayerAction(old.get(), text.get()));
    if (auto* transform = TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer))
        transform->updateTextLayerOffset(-2);
    (void)TpDrawImage::RenderText(PaintCore.GetLayerHandle(currentLayer(), slot));
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->makeToolCurrent(eToolTransformLayer);
}

void TpLayersEditorController::renameLayer()
{
    const int slot = layerStack();
    const int layer = currentLayer();
    void* handle = PaintCore.GetLayerHandle(layer, slot);
    if (slot < 0 || layer < 1 || handle == nullptr)
        return;
    // The layer's name picture; a layer without one gets its name card first.
    if (PaintCore.GetLayerAuxImage(handle, slot) == nullptr)
        (void)updateLayerItemImage(layer, false, false, false, false, false);
    // The dialog gets a separate image, since the card itself may be shared by several layers.
    // Without a card it gets a new 150 x 66 one.
    ilImage* aux = PaintCore.GetLayerAuxImage(handle, slot);
    aw::Reference<ilSPMemoryImg> image(aux != nullptr ? new ilSPMemoryImg(aux)
                                                      : new ilSPMemoryImg(ilSize(150, 66, 1, 4), ilUChar, ilInterleaved));
    int x = 0, y = 0;
    getLayerImageTopLeftCorner(layer, x, y);
    // Keeps the dialog's position at 400 or below on the screen: 120 becomes 400, 650 stays.
    if (y <= 399)
        y = 400;
    bool showThumbnail = true, showName = true;
    // An edited layer has its own show settings, in the same bits prepareLayerRow() writes; one
    // not yet edited starts from the preferences.
    if (PaintCore.isLayerEdited(layer, slot)) {
        const unsigned flags = PaintCore.GetLayerFlags(handle, slot);
        showThumbnail = (flags & 32u) != 0;
        showName = (flags & 128u) != 0;
    } else {
        showThumbnail = *awUserPreferenceBool::sCreate(L"Display Layer Thumbnail", true);
        showName = *awUserPreferenceBool::sCreate(L"Display Layer Text Name", true);
    }
    const char* engineName = PaintCore.GetLayerName(layer, slot);
    awString::IString name(engineName != nullptr ? engineName : "", awString::eUTF8);
    if (TpRenameLayerController::showDialog(this, showName, showThumbnail, name, image.get(), x, y))
        sRecord(new TpRenameLayerAction(showName, showThumbnail, name, image.get(), layer));
    // Outside the test above, so the canvas is redrawn after a cancel too.
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
        canvas->redrawAll();
}

void TpLayersEditorController::removeTextLayerAndMergeBelow()
{
    // Goes straight to performMergeWithBelow() rather than through mergeLayerWithBelow() and its
    // confirmation. Nothing happens unless the current layer is text.
    if (isLayerText(currentLayer()))
        TpLayerPaneController::instance()->performMergeWithBelow();
}

// --- Current layer and reordering

void TpLayersEditorController::changeDisplayedCurrentLayer(int layer)
{
    // Drops every outstanding block so that the new current row can show at once. A release that
    // comes later finds the count at 0 and leaves it there.
    m_updateBlockCount = 0;
    awBusyCursor busy;
    const int c = currentLayer();
    if (layer != c)
        sRecord(new TpChangeLayerAction(true, layer, c));
}

void TpLayersEditorController::selectUpperLayer()
{
    const int c = currentLayer();
    // Stops at the top layer: with 3 layers, current layer 3 has no upper neighbour.
    if (c > numLayers() - 1)
        return;
    m_updateBlockCount = 0;
    awBusyCursor busy;
    sRecord(new TpChangeLayerAction(true, c + 1, c));
}

void TpLayersEditorController::selectLowerLayer()
{
    const int c = currentLayer();
    if (c <= 1)
        return;
    m_updateBlockCount = 0;
    awBusyCursor busy;
    sRecord(new TpChangeLayerAction(true, c - 1, c));
}

void TpLayersEditorController::reorderLayers(int source, int destination)
{
    sRecord(new TpReorderLayersAction(source, destination));
}

void TpLayersEditorController::performReorderLayers(int source, int destination)
{
    if (source == destination)
        return;
    // Covers the two engine calls below, between which source is already current but not yet
    // moved. The refresh flag has no effect while blocking.
    setUpdatesBlocked(true, true);
    (void)PaintCore.SetCurrentLayer(source, layerStack(), true, false);
    // Acts on the current layer, which is why source was made current first. An upward move passes
    // one more than the destination: 2 to 4 passes 5, while 4 to 2 passes 2.
    PaintCore.MoveCurrentLayer(source < destination ? destination + 1 : destination);
    setUpdatesBlocked(false, true);
    PaintCore.updateLayerFlags(PaintManager::kCurrentSlot);
    // A second refresh, after updateLayerFlags(), because the row colours depend on those flags.
    updateEditor(false, false);
}
