/*
 * Runs an outline selection from the first press to the put-down of its pixels, for the rectangle,
 * lasso and crop tools. Pen events pass through an event compressor to m_action, while onDown,
 * onDrag and onUp move m_mode from selecting to selected or floating, and to adjusting or
 * transforming during a puck drag. Floating pixels live on a temporary layer above their source
 * until bakeDownFloating merges them or gives the source back. Edits run between newUndoOp and
 * finishBracket, which share m_undoGroup and a snapshot taken beforehand. The outline is kept in
 * layer stack coordinates, whereas pen positions arrive in screen coordinates.
 */
#include "TpSelect.h"

#include "TpCoords.h"
#include "TpSelectState.h"
#include "TpSketchToolManager.h"
#include "TpXFormSelection.h"

#include "EventCompressHelper.h"
#include "TpCanvasWindow.h"
#include "TpEngineTimers.h"
#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpZazevaDeroController.h"

#include "TpBlockLayerEditorUpdateCommand.h"
#include "TpBlockRedrawCommand.h"
#include "TpEnterProxyCommand.h"
#include "TpLayerTransparencyCommand.h"
#include "TpPaintCoreCommand.h"
#include "TpSelectActionBase.h"
#include "TpSelectCommand.h"
#include "TpSetSelectMaskImgCommand.h"
#include "TpSetSelectOrigLayerImgCommand.h"
#include "TpXFormSelectionCommand.h"

#include "Layer.h"
#include "LayerStack.h"
#include "LayerStackTransform.h"
#include "PaintManager.h"
#include "ProxyParameters.h"
#include "awBusyCursor.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "ilSIDImage.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr int kSelSlot = PaintManager::kCurrentSlot;
// How far the pucks stay with the pen, in screen pixels.
constexpr float kSelReach = 64.0f;
// The largest box the mask test reads, in canvas pixels from the point.
constexpr float kSelMaskReachLimit = 512.0f;
// Probe of readyXFormSelection that lies outside every selection.
constexpr float kSelFarAway = -32000.0f;

// The canvas box of the outline at the last generateRedraw, shared by every selection tool.
struct SelOutlineBox {
    // Has a meaning only while set is true; generateRedraw writes both.
    ilTile tile{0, 0, 0, 0, 0, 1};
    bool set = false;
};
SelOutlineBox& selOutlineBox()
{
    // The box outlives any single tool, so after a switch of tools the next generateRedraw still
    // covers the area where the previous tool's outline was drawn.
    static SelOutlineBox box;
    return box;
}

// Whether the previous proxy preview took more than half a second.
bool& selSlowPreview()
{
    // updateProxyImage reads this before a preview and writes it afterwards, so a preview that
    // took 0.7 s brings up the busy cursor on the next one.
    static bool slow = false;
    return slow;
}

TpZazevaDeroController* selController() { return TpZazevaDeroController::currentZazevaDeroController(); }

TpLSVBase* selViewer()
{
    // Null when there is no controller; callers test the viewer before using it.
    TpZazevaDeroController* controller = selController();
    return controller ? controller->getLayerStackViewer() : nullptr;
}

void selRedrawAllNoDamage()
{
    if (TpZazevaDeroController* controller = selController())
        controller->redrawAllNoDamage();
}

// A float held in the int range before truncation.
int selTrunc(double v)
{
    // Both int limits are exact as doubles, so after the clamp the cast is in range, where casting
    // an out-of-range double would be undefined. 3e9 becomes 2147483647 and -2.7 becomes -2.
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    // NaN is the one value unequal to itself, and clamping would not bring it into range, so it
    // becomes 0.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, lo, hi));
}

// The selection mask's value at a truncated position; 255 (not selected) outside the int range.
unsigned selMaskValue(ilSmartImage* mask, double mx, double my)
{
    const int x = selTrunc(mx), y = selTrunc(my);
    // Only the low byte of the pixel counts; the hit tests take values below 128 as selected.
    return mask->GetPageGrid().GetPixel(x, y) & 0xFFu;
}

// The undoable steps of floating and putting down; without a group (no document) each is done
// alone, making no command that nothing would own.
void selBlockLayerEditor(awUndo::Group* group, bool block)
{
    if (group != nullptr)
        TpBlockLayerEditorUpdateCommand::performCommand(group, block);
    else
        TpPanelLink::sSetUpdatesHeld(block);
}

void selEnterProxy(awUndo::Group* group, bool enter)
{
    if (group != nullptr)
        TpEnterProxyCommand::performCommand(group, enter);
    else
        TpEnterProxyCommand::sSetInProxy(enter);
}

void selSetOpacity(awUndo::Group* group, float opacity, float previous)
{
    // The opacity goes to whichever layer is current at the time of the call, so callers must make
    // the right layer current first. The previous value matters only with a group, where the
    // command receives it.
    const int layer = PaintCore.GetCurrentLayer(kSelSlot);
    if (group != nullptr)
        (void)TpLayerTransparencyCommand::performCommand(opacity, previous, layer, group);
    else
        PaintCore.SetLayerOpacity(opacity, layer, kSelSlot);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TpSelect::TpSelect(TpSketchToolManager* manager)
    : TpTool(manager), m_points(new LassoPt[kMaxPoints]), m_transformPuck(std::make_unique<TpTransformPuck>()),
      m_selectionPuck(std::make_unique<TpSelectionPuck>())
{
    m_xform.identity();
    m_inverse.identity();
    // The handle image is loaded through the single resource manager, which is created here if
    // nothing has done so yet. If the image stays null, handleOffset fails and no handle overlay
    // is added.
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    if (awResourceManager* resources = awResourceManager::_theOne)
        m_handleImage = resources->loadImage(awString::IString(L"Transform_Crop_Handle.png"));
}

TpSelect::~TpSelect()
{
    // Signals and the timer go first: the ants timer holds a raw pointer to this tool, and a tick
    // after destruction would use freed memory.
    m_signalClient.disconnectAll();
    stopAntsTimer();
    // A bracket still open means the paint commands are attached to this tool's group, so they are
    // detached before the tool disappears.
    if (m_undoGroup != nullptr || m_bracketOpen)
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
    sHandOverAction(m_action);
    m_action = nullptr;
}

void TpSelect::setPoints(const LassoPt* points, std::size_t n)
{
    // m_points is a buffer of fixed size allocated once in the constructor, so points beyond
    // kMaxPoints are dropped.
    n = std::min<std::size_t>(n, kMaxPoints);
    std::copy(points, points + n, m_points.get());
    m_pointCount = static_cast<int>(n);
}

void TpSelect::clearSelection()
{
    // While m_preserving is set the outline survives every call made here, which is how changeMode
    // and preserveState keep it through a put-down or the end of a gesture.
    if (m_preserving)
        return;
    // Must be read before m_pointCount is zeroed. Two points are the least that getSelectPts hands
    // out for drawing, so with fewer there is nothing on screen to erase.
    const bool outlineShown = m_pointCount >= 2;
    m_region = ilTile(0, 0, 0, 0, 0, 1);
    m_anchorX = m_anchorY = 0.0f;
    m_mode = eModeNone;
    m_pointCount = 0;
    m_pivotSet = false;
    // The ants stop with the selection: the view draws the outline no more.
    if (outlineShown)
        selRedrawAllNoDamage();
}

void TpSelect::identityMatrices()
{
    m_xform.identity();
    m_inverse.identity();
}

// Adding a half before truncation rounds a positive position to the nearest pixel: 10.6 becomes
// 11.
void TpSelect::popAndFade(TpPuck& puck, float sx, float sy) { puck.PopAndFade(selTrunc(sx + 0.5f), selTrunc(sy + 0.5f)); }

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TpSelect::connectPens()
{
    // Both init and resume come through here; connecting a second time would deliver each pen
    // event twice.
    if (hookedUpSignals())
        return;
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.penDragSignal.connect(this, &TpSelect::OnPenDrag, m_signalClient);
    pens.penMoveInAirSignal.connect(this, &TpSelect::OnPenMoveInAir, m_signalClient);
    pens.penDownSignal.connect(this, &TpSelect::OnPenDown, m_signalClient);
    pens.penUpSignal.connect(this, &TpSelect::OnPenUp, m_signalClient);
    pens.penMoveOverLagoonSignal.connect(this, &TpSelect::OnPenMoveOverLagoon, m_signalClient);
    pens.resizedSignal.connect(this, &TpSelect::OnResized, m_signalClient);
    setHookedUpSignals(true);
}

void TpSelect::disconnectPens()
{
    // The flag is cleared at the end so that the next connectPens hooks the signals up again.
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.penDragSignal.disconnectInstance(this);
    pens.penMoveInAirSignal.disconnectInstance(this);
    pens.penDownSignal.disconnectInstance(this);
    pens.penUpSignal.disconnectInstance(this);
    pens.penMoveOverLagoonSignal.disconnectInstance(this);
    pens.resizedSignal.disconnectInstance(this);
    setHookedUpSignals(false);
}

bool TpSelect::init()
{
    connectPens();
    // The compressor and the action are made only when missing, so a second init without an exit
    // keeps the existing ones and does not connect their signals twice.
    if (!m_compressor) {
        m_compressor = std::make_unique<EventCompressHelper>(0.01);
        connectEventCompressHelperSignals(true);
    }
    initForPlayback();
    m_undoGroup = nullptr;
    if (m_action == nullptr) {
        m_action = createAction();
        // This begin is matched by the finish call in exit.
        if (m_action != nullptr)
            m_action->begin(0.0f, 0.0f);
    }
    setToolIndicator();
    activeToolPaletteIcon(true);
    DoCursor(0.0f, 0.0f);
    m_pivotSet = false;
    m_floatAfterSelect = floatsAfterSelectAtStart();
    addHandleOverlay();
    return true;
}

// Mode, outline, compressor and action are kept, so resume only has to reconnect the pens and set
// the icons again. During a puck drag getPuck gives null and no puck is touched.
void TpSelect::pause()
{
    disconnectPens();
    activeToolPaletteIcon(false);
    if (TpPuck* puck = getPuck(); puck != nullptr && puck->isActive())
        puck->deactivate();
}

bool TpSelect::resume()
{
    connectPens();
    activeToolPaletteIcon(true);
    setToolIndicator();
    return true;
}

bool TpSelect::exit()
{
    disconnectPens();
    if (m_compressor) {
        // The signals are taken off before the compressor that emits them is destroyed.
        connectEventCompressHelperSignals(false);
        m_compressor.reset();
    }
    if (m_action != nullptr) {
        // The action finishes before the selection is cleared below, so mode and region are still
        // there for whatever it does at its end.
        m_action->finish(0.0f, 0.0f);
        // m_action is emptied before the hand-over, so nothing can reach the old action through
        // this tool, and a later init sees null and creates a new one.
        TpSelectActionBase* action = m_action;
        m_action = nullptr;
        sHandOverAction(action);
    }
    // A tool left in the middle of a puck drag takes the drag's value box and pivot marker along.
    if (m_operation) {
        m_operation->showTextBox(false);
        m_operation->showPivotPoint(false);
    }
    // With the flag still set, clearSelection would return at once and leave the outline behind in
    // a tool that has been left.
    m_preserving = false;
    stopAntsTimer();
    clearSelection();
    removeHandleOverlay();
    activeToolPaletteIcon(false);
    return true;
}

void TpSelect::onStart()
{
    m_pivotSet = false;
    m_overLagoon = false;
    // Here rather than in init alone: a replay never makes the tool current, only its begin
    // event reaches it.
    m_floatAfterSelect = floatsAfterSelectAtStart();
    PaintCore.ResetPointSmoother();
}

// Collects what pen positions alone cannot reproduce: the float choice and the puck offsets, which
// decide which puck area a press falls on. setGestureStart puts the same values back.
bool TpSelect::getGestureStart(GestureStart& start)
{
    start.floatAfterSelect = m_floatAfterSelect;
    start.transformPuckX = m_transformPuck->offsetX();
    start.transformPuckY = m_transformPuck->offsetY();
    start.selectionPuckX = m_selectionPuck->offsetX();
    start.selectionPuckY = m_selectionPuck->offsetY();
    return true;
}

void TpSelect::setGestureStart(const GestureStart& start)
{
    m_floatAfterSelect = start.floatAfterSelect;
    // The pucks hold recorded offsets to their reach.
    m_transformPuck->setOffset(start.transformPuckX, start.transformPuckY);
    m_selectionPuck->setOffset(start.selectionPuckX, start.selectionPuckY);
}

void TpSelect::onEnd()
{
    m_pivotSet = false;
    // Lifted pixels must be put down before the outline is dropped, as clearing first would reset
    // the mode and leave the temporary layer unmerged.
    if (m_mode == eModeFloating || m_mode == eModeTransforming)
        performBakeDown();
    if (m_mode == eModeSelected || m_mode == eModeAdjusting)
        performEndUpdation();
    // After preserveState on a selected outline, both the outline and its ants outlast the
    // gesture, so that restoreState can pick them up.
    if (!m_preserving) {
        stopAntsTimer();
        clearSelection();
    }
}

void TpSelect::setToolIndicator()
{
    const int id = getToolName();
    setToolIndicatorIcon(awString::IString(id == eToolLassoSelect  ? L"modeIndicator_lasso.png"
                                           : id == eToolRectSelect ? L"modeIndicator_select.png"
                                                                   : L"modeIndicator_crop.png"));
}

// Works out the handle's place from the lower right window corner. In a 1000 by 800 window with a
// 40 by 40 image, m_handleX and m_handleY become 940 and 720, while x and y become 920 and 700,
// half an image less. On failure nothing is written.
bool TpSelect::handleOffset(int& x, int& y)
{
    TpZazevaDeroController* controller = selController();
    if (!controller || !m_handleImage)
        return false;
    int wx = 0, wy = 0, width = 0, height = 0;
    controller->getWindowRectangle(wx, wy, width, height);
    m_handleX = width - 60;
    m_handleY = height - 80;
    x = width - (m_handleImage->getWidth() >> 1) - 60;
    y = height - (m_handleImage->getHeight() >> 1) - 80;
    return true;
}

void TpSelect::addHandleOverlay()
{
    TpLSVBase* viewer = selViewer();
    int x = 0, y = 0;
    if (!viewer || !handleOffset(x, y))
        return;
    (void)viewer->addManipOverlay(m_handleImage.get(), x, y, false, 0.0f, true);
    // Set only once the overlay has been added, so removeHandleOverlay never asks the viewer to
    // remove one it was not given.
    m_handleShown = true;
}

void TpSelect::removeHandleOverlay()
{
    if (!m_handleShown)
        return;
    m_handleShown = false;
    if (TpLSVBase* viewer = selViewer())
        (void)viewer->removeManipOverlay(m_handleImage.get(), true, true);
}

void TpSelect::updateOverlayPosition()
{
    TpLSVBase* viewer = selViewer();
    int x = 0, y = 0;
    if (m_handleShown && viewer && handleOffset(x, y))
        (void)viewer->setManipOverlayOffset(m_handleImage.get(), x, y, true);
}

// ---------------------------------------------------------------------------------------------
// Pen routing

void TpSelect::OnPenDown(const TpPenEvent& event)
{
    // m_active changes only when the compressor delivers the press, so several presses may be
    // passed on before the first arrives; onHandleDeferPenDown tests the flag again for that
    // reason.
    if (!m_active && m_compressor)
        m_compressor->handlePenDown(event);
}

void TpSelect::OnPenUp(const TpPenEvent& event)
{
    if (m_active && m_compressor)
        m_compressor->handlePenUp(event);
}

// Passed on without testing m_active; onHandleDeferPenDrag drops drags that do not belong to a
// press.
void TpSelect::OnPenDrag(const TpPenEvent& event)
{
    if (m_compressor)
        m_compressor->handlePenDrag(event);
}

void TpSelect::OnPenMoveInAir(const TpPenEvent& event)
{
    m_overLagoon = false;
    // Pen positions become the screen pixels used by the rest of the tool once multiplied by the
    // view scale: x 100 at scale 2 is 200.
    const float sx = event.x * event.viewScale, sy = event.y * event.viewScale;
    // Hovering skips the compressor and reaches the action as a drag without a press. In the
    // selected and floating modes onDrag answers such movement by moving the puck.
    if (m_action != nullptr)
        m_action->drag(sx, sy);
    DoCursor(sx, sy);
}

void TpSelect::OnPenMoveOverLagoon(const TpPenEvent& event)
{
    m_overLagoon = true;
    if (m_action != nullptr)
        m_action->drag(event.x * event.viewScale, event.y * event.viewScale);
    // The cursor is set directly because over the lagoon neither the selection nor the layer has a
    // say in it, as they would in DoCursor.
    if (TpZazevaDeroController* controller = selController())
        controller->setCurrentCursor(9);
}

void TpSelect::onResize()
{
    if (isRegionSelected())
        updateOverlayPosition();
}

// Switching off must come before the compressor is destroyed, and without a compressor the call
// does nothing.
void TpSelect::connectEventCompressHelperSignals(bool on)
{
    if (!m_compressor)
        return;
    if (on) {
        m_compressor->penDownSignal.connect(this, &TpSelect::onHandleDeferPenDown, m_signalClient);
        m_compressor->penDragSignal.connect(this, &TpSelect::onHandleDeferPenDrag, m_signalClient);
        m_compressor->penUpSignal.connect(this, &TpSelect::onHandleDeferPenUp, m_signalClient);
    } else {
        m_compressor->penDownSignal.disconnectInstance(this);
        m_compressor->penDragSignal.disconnectInstance(this);
        m_compressor->penUpSignal.disconnectInstance(this);
    }
}

void TpSelect::onHandleDeferPenDown(const TpPenEvent& event)
{
    if (m_active)
        return;
    // Set before the action runs, so that another press delivered while it works is ignored.
    m_active = true;
    if (m_action != nullptr)
        m_action->down(event.x * event.viewScale, event.y * event.viewScale);
}

void TpSelect::onHandleDeferPenDrag(const TpPenEvent& event)
{
    if (!m_active)
        return;
    const float sx = event.x * event.viewScale, sy = event.y * event.viewScale;
    if (m_action != nullptr)
        m_action->drag(sx, sy);
    DoCursor(sx, sy);
}

void TpSelect::onHandleDeferPenUp(const TpPenEvent& event)
{
    if (!m_active)
        return;
    if (m_action != nullptr)
        m_action->up(event.x * event.viewScale, event.y * event.viewScale);
    // Cleared only after the action has handled the release, so a press arriving in between is not
    // taken as a new one.
    m_active = false;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TpSelect::isRegionSelected()
{
    // The drag modes do not count, so during a puck drag this is false even though an outline
    // exists. A selected mode with an empty region does not count either.
    return (m_mode == eModeSelected || m_mode == eModeFloating) && m_region.nx > 0 && m_region.ny > 0;
}

// In these modes onDrag itself redraws the outline as the pen moves, so sAntsTick leaves the
// display alone.
bool TpSelect::isDragging()
{
    return m_mode == eModeSelecting || m_mode == eModeAdjusting || m_mode == eModeTransforming;
}

// Null outside the selected and floating modes, so callers must test the result.
TpPuck* TpSelect::getPuck()
{
    if (m_mode == eModeFloating)
        return m_transformPuck.get();
    if (m_mode == eModeSelected)
        return m_selectionPuck.get();
    return nullptr;
}

// The caller owns the returned object. It holds mode, points, region and the float choice, but
// neither the matrices nor the pucks, so whoever restores it has to deal with those separately.
TpSelectState* TpSelect::getSelectState()
{
    auto* state = new TpSelectState();
    state->setMode(m_mode);
    state->setPts(m_points.get(), m_pointCount);
    state->setRegion(m_region);
    state->setFloatAfterSelect(m_floatAfterSelect);
    return state;
}

// Replaces the outline with the one in the state, which is only read and stays the caller's. Undo
// snapshots and restoreState share the format made by getSelectState.
void TpSelect::setSelectState(TpSelectState* state)
{
    if (state == nullptr)
        return;
    m_mode = state->getMode();
    int n = 0;
    const LassoPt* pts = state->getPts(n);
    if (pts != nullptr && n > 0)
        setPoints(pts, static_cast<std::size_t>(n));
    else
        m_pointCount = 0;
    m_region = state->getRegion();
    m_floatAfterSelect = state->getFloatAfterSelect();
    // The state has no anchor, so it is taken from the region. The two must agree, because
    // OffsetSelectionPoints recomputes the region's corner from the anchor.
    m_anchorX = static_cast<float>(m_region.x);
    m_anchorY = static_cast<float>(m_region.y);
    // A puck still active outside its own drag mode would belong to the selection just replaced,
    // so it is switched off.
    if (m_mode != eModeAdjusting && m_selectionPuck->isActive())
        m_selectionPuck->deactivate();
    if (m_mode != eModeTransforming && m_transformPuck->isActive())
        m_transformPuck->deactivate();
    updateOverlayPosition();
    generateRedraw(false);
}

// ---------------------------------------------------------------------------------------------
// The undo bracket

void TpSelect::newUndoOp(const char* name)
{
    // A state an interrupted edit left behind is dropped: it belongs to no command.
    m_pendingState.reset(getSelectState());
    m_undoGroup = nullptr;
    // Remembers the bracket even when there is no undo manager to give a group, so that
    // finishBracket and the destructor still detach the paint commands.
    m_bracketOpen = true;
    if (awUndo::Manager* manager = awUndo::getInstalledManager())
        m_undoGroup = manager->newGroup(name, false);
    // From here until finishBracket, paint commands record into this group; a null group means
    // they record into none.
    TpPaintCoreCommand::setUndoGroupNoUpdate(m_undoGroup);
}

// Turns the snapshot from newUndoOp into a command and detaches the group from the paint commands.
// With nothing open it changes nothing, so paths that may have no bracket can call it too.
void TpSelect::finishBracket()
{
    // Without a group the edit stands without an undo step: no command that nothing would own.
    if (m_pendingState && m_undoGroup != nullptr)
        new TpSelectCommand(m_undoGroup, "Select", m_pendingState.release(), this);
    m_pendingState.reset();
    if (m_bracketOpen || m_undoGroup != nullptr)
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
    m_undoGroup = nullptr;
    m_bracketOpen = false;
}

void TpSelect::finishUndoOp() { finishBracket(); }

// ---------------------------------------------------------------------------------------------
// The mode machine

bool TpSelect::layerAccepts() const { return acceptPoint(0.0f, 0.0f); }

// Only the current layer decides: it must be active, unlocked and not a text layer. The position
// is ignored, which is why layerAccepts can pass zeros.
bool TpSelect::acceptPoint(float, float) const
{
    const int layer = PaintCore.GetCurrentLayer(kSelSlot);
    return !PaintCore.isLayerLocked(layer, kSelSlot) && !PaintCore.isTextLayer(layer, kSelSlot) &&
           PaintCore.isLayerActive(layer, kSelSlot);
}

// Chooses the operation for a puck area; the caller owns the result, and null means the area
// starts nothing. Area 2 rotates on the transform puck but gives null on the selection puck, whose
// areas 4 to 7 resize one side of the outline each.
TpXFormSelection* TpSelect::makeOperation(bool transformPuck, int area)
{
    using A = TpXFormSelection;
    if (transformPuck) {
        switch (area) {
        case 1: return new TpXFormScaleSelection(this, A::eScale);
        case 2: return new TpXFormRotateSelection(this);
        case 3: return new TpXFormMoveSelection(this);
        case 4: return new TpXFormScaleSelection(this, A::eScaleNonProportional);
        default: return nullptr;
        }
    }
    switch (area) {
    case 1:
        // onUp records whether the last adjustment was a resize. A scale that follows one starts
        // from the identity instead of the matrices left by earlier adjustments.
        if (m_lastAdjustmentWasResize)
            identityMatrices();
        return new TpXFormScaleSelection(this, A::eScale);
    case 3: return new TpXFormMoveSelection(this);
    case 4: return new TpXFormResizeSelection(this, A::eResizeTop);
    case 5: return new TpXFormResizeSelection(this, A::eResizeRight);
    case 6: return new TpXFormResizeSelection(this, A::eResizeBottom);
    case 7: return new TpXFormResizeSelection(this, A::eResizeLeft);
    default: return nullptr;
    }
}

void TpSelect::onDown(float sx, float sy)
{
    if (!layerAccepts())
        return;
    // Tested before a bracket is opened, because changeMode opens its own where it needs one.
    if (pointInButton(sx, sy)) {
        changeMode(sx, sy);
        return;
    }
    float lx = sx, ly = sy;
    TpCoords::convertToLayerStackCoords(lx, ly);
    // Opened before the mode or the outline changes, so the snapshot holds the state that undo
    // must bring back. The matching finishBracket is normally in onUp.
    newUndoOp("Drag");

    // Stays false unless the press lands on a puck area with an operation. In that case the old
    // selection is ended and a new outline begins at the same point.
    bool operate = false;
    if (m_mode == eModeSelected) {
        if (m_selectionPuck->isActive()) {
            m_selectionPuck->deactivate();
            m_operation.reset();
            const int area = m_selectionPuck->highlightArea();
            if (area != -1) {
                m_operation.reset(makeOperation(false, area));
                // An area without an operation (the lagoon) does nothing.
                if (m_operation) {
                    m_mode = eModeAdjusting;
                    operate = true;
                }
            }
        }
        // The press took no puck area, so the old outline is dropped before a new one is started.
        if (!operate && m_mode == eModeSelected)
            performEndUpdation();
    } else if (m_mode == eModeFloating) {
        if (m_transformPuck->isActive()) {
            m_transformPuck->deactivate();
            m_operation.reset();
            const int area = m_transformPuck->highlightArea();
            if (area != -1) {
                m_operation.reset(makeOperation(true, area));
                if (m_operation) {
                    m_mode = eModeTransforming;
                    operate = true;
                }
            }
        }
        // The pixels are put down inside the bracket opened above, so the put-down and the new
        // outline share one undo group.
        if (!operate && m_mode == eModeFloating)
            performBakeDown();
    }
    if (!operate) {
        // The last outline was never completed; it is dropped, and this press does not start
        // another.
        if (m_mode == eModeSelecting) {
            if (!m_preserving) {
                stopAntsTimer();
                clearSelection();
            }
            selRedrawAllNoDamage();
            // Nothing further comes of this pen-down: the bracket ends here, or later paint
            // records would join its group.
            finishBracket();
            return;
        }
        beginSelection(lx, ly, sx, sy);
        return;
    }
    m_operation->setPivot();
    DoCursor(0.0f, 0.0f);
    m_operation->OnDown(sx, sy);
}

void TpSelect::beginSelection(float lx, float ly, float sx, float sy)
{
    // An outline can start only on the canvas, so a press outside is moved to the nearest edge.
    clipCoords(lx, ly);
    m_anchorX = lx;
    m_anchorY = ly;
    // The region starts empty at the rounded anchor, for example 10.6 becomes 11, and keeps a
    // depth of 1.
    m_region = ilTile(selTrunc(m_anchorX + 0.5f), selTrunc(m_anchorY + 0.5f), 0, 0, 0, 1);
    m_mode = eModeSelecting;
    m_pivotSet = false;
    m_pointCount = 0;
    PaintCore.ResetPointSmoother();
    // AddPoint takes the screen position, as it does in onDrag, and not the clipped stack position
    // held in the anchor.
    AddPoint(sx, sy);
}

void TpSelect::onDrag(float sx, float sy)
{
    if (!layerAccepts())
        return;
    // Drags of less than a pixel return before m_lastDragX and m_lastDragY are updated, so slow
    // movement adds up: with steps of 0.4 the third, at 1.2, gets through. While an outline is
    // being drawn this test is not applied and no point is lost.
    const bool moved = std::fabs(sx - m_lastDragX) >= 1.0f || std::fabs(sy - m_lastDragY) >= 1.0f;
    switch (m_mode) {
    case eModeSelecting:
        AddPoint(sx, sy);
        generateRedraw(true);
        break;
    case eModeAdjusting:
    case eModeTransforming:
        if (!moved)
            return;
        // The operation reports whether the drag changed anything; without a change there is
        // nothing to redraw.
        if (m_operation && m_operation->OnDrag(sx, sy))
            generateRedraw(false);
        break;
    case eModeSelected:
    case eModeFloating:
        if (!moved)
            return;
        dragPuck(sx, sy);
        break;
    default: break;
    }
    m_lastDragX = sx;
    m_lastDragY = sy;
}

void TpSelect::onUp(float sx, float sy)
{
    if (!layerAccepts())
        return;
    float lx = sx, ly = sy;
    TpCoords::convertToLayerStackCoords(lx, ly);
    switch (m_mode) {
    case eModeTransforming:
    case eModeAdjusting: {
        const bool floating = m_mode == eModeTransforming;
        // Must be read while the operation still exists. makeOperation uses it for the next scale
        // of the outline.
        if (!floating && m_operation)
            m_lastAdjustmentWasResize = m_operation->isResize();
        m_mode = floating ? eModeFloating : eModeSelected;
        if (m_operation) {
            m_operation->OnUp(sx, sy);
            // Comes after OnUp, so that the command sees the finished drag, and before
            // finishBracket lets go of the group.
            m_operation->generateUndoCommand(m_undoGroup);
            m_operation.reset();
        }
        TpPuck& puck = floating ? static_cast<TpPuck&>(*m_transformPuck) : static_cast<TpPuck&>(*m_selectionPuck);
        // Released on or near the selection, the puck is ready for the next press at once.
        // Released elsewhere, it only pops up at its offset from the pen and fades.
        if (inSelection(lx, ly))
            puck.activate(selTrunc(sx + 0.5f), selTrunc(sy + 0.5f));
        else
            popAndFade(puck, static_cast<float>(puck.offsetX()) + sx, static_cast<float>(puck.offsetY()) + sy);
        DoCursor(0.0f, 0.0f);
        finishBracket();
        break;
    }
    case eModeSelecting:
        // Such a short stroke counts as a tap that deselects. The bracket is still finished
        // properly, because the press may have dropped an older selection that undo must bring
        // back.
        if (selectionIsTooSmall()) {
            if (!m_preserving) {
                stopAntsTimer();
                clearSelection();
            }
            finishBracket();
            selRedrawAllNoDamage();
            return;
        }
        // The pixels are lifted inside the bracket of the stroke, so drawing the outline and
        // floating its content undo together.
        if (m_floatAfterSelect) {
            readyXFormSelection(m_lastDragX, m_lastDragY, lx, ly, true);
        } else {
            m_mode = eModeSelected;
            if (m_region.nx > 0 && m_region.ny > 0) {
                identityMatrices();
                // With the pen over the selection the puck appears through hovering; elsewhere it
                // is shown briefly where the pen last was.
                if (!pointInSelection(lx, ly))
                    popAndFade(*m_selectionPuck, m_lastDragX, m_lastDragY);
            } else {
                m_mode = eModeNone;
            }
            startAntsTimer();
        }
        finishBracket();
        break;
    default: break;
    }
}

void TpSelect::changeMode(float sx, float sy)
{
    switch (m_mode) {
    // Without a selection the button changes only what the next outline will do, so there is
    // nothing to undo.
    case eModeNone: m_floatAfterSelect = !m_floatAfterSelect; break;
    case eModeSelected:
        newUndoOp("changeMode");
        // Keeps performEndUpdation from clearing the outline that readyXFormSelection is about to
        // lift.
        m_preserving = true;
        performEndUpdation();
        m_floatAfterSelect = true;
        m_preserving = false;
        // The probe lies outside every selection, so the transform puck pops up at the button even
        // if the button happens to cover the selection.
        readyXFormSelection(sx, sy, kSelFarAway, kSelFarAway, true);
        finishBracket();
        break;
    case eModeFloating:
        newUndoOp("changeMode");
        // The put-down would otherwise clear the outline together with the pixels; here it has to
        // remain as a plain selection.
        m_preserving = true;
        performBakeDown();
        m_preserving = false;
        m_floatAfterSelect = false;
        if (m_region.nx > 0 && m_region.ny > 0) {
            m_mode = eModeSelected;
            // The pixels now belong to the layer again, so the transform that was applied to them
            // must not be applied a second time to the outline.
            identityMatrices();
            popAndFade(*m_selectionPuck, sx, sy);
        } else {
            m_mode = eModeNone;
        }
        startAntsTimer();
        finishBracket();
        break;
    default: break;
    }
}

void TpSelect::dragPuck(float sx, float sy)
{
    if (!layerAccepts())
        return;
    float lx = sx, ly = sy;
    TpCoords::convertToLayerStackCoords(lx, ly);
    TpPuck* puck = getPuck();
    if (puck == nullptr)
        return;
    // An active puck is kept as long as inSelection holds, which reaches about 64 screen pixels
    // past the outline. Activation below needs pointInSelection, so a pen close to the edge does
    // not make the puck flicker on and off.
    if (puck->isActive() && (!inSelection(lx, ly) || pointInButton(sx, sy))) {
        puck->deactivate();
        popAndFade(*puck, static_cast<float>(puck->offsetX()) + sx, static_cast<float>(puck->offsetY()) + sy);
        puck->invalidateArea(true);
    }
    if (!puck->isActive() && pointInSelection(lx, ly)) {
        puck->activate(selTrunc(sx), selTrunc(sy));
        puck->invalidateArea(true);
    }
    if (puck->isActive())
        puck->move(selTrunc(sx), selTrunc(sy));
}

void TpSelect::performEndUpdation()
{
    if (m_selectionPuck->isActive())
        m_selectionPuck->deactivate();
    // In preserving mode only the puck is switched off and the handle repositioned.
    if (!m_preserving) {
        stopAntsTimer();
        clearSelection();
    }
    updateOverlayPosition();
}

// ---------------------------------------------------------------------------------------------
// Keeping the selection

void TpSelect::preserveState()
{
    // Only a plain outline has to survive on the tool itself. Floating pixels are put down by
    // onEnd, and restoreState lifts them again from the snapshot.
    if (m_mode == eModeSelected)
        m_preserving = true;
    m_preservedState.reset(getSelectState());
    // Remembers the newest undo group, so restoreState can tell which groups were added since.
    if (awUndo::Manager* manager = awUndo::getInstalledManager())
        if (awUndo::Group* last = manager->getGroup(-1))
            m_preservedGroupId = last->getID();
}

bool TpSelect::restoreState()
{
    // Needs both the snapshot and a group id recorded by preserveState; on a refusal the preserved
    // state is left as it was.
    if (!m_preservedState || m_preservedGroupId < 0)
        return false;
    const ilTile& r = m_preservedState->getRegion();
    if (r.nx <= 0 || r.ny <= 0 || r.nz <= 0)
        return false;
    newUndoOp("Restore");
    setSelectState(m_preservedState.get());
    // The earlier float was put down in the meantime, so its pixels are lifted afresh from the
    // layer, this time without popping up the puck.
    if (m_preservedState->getFloatAfterSelect()) {
        readyXFormSelection(0.0f, 0.0f, 0.0f, 0.0f, false);
    } else {
        m_mode = (m_region.nx > 0 && m_region.ny > 0) ? eModeSelected : eModeNone;
        identityMatrices();
        startAntsTimer();
    }
    finishBracket();
    m_preservedState.reset();
    m_preserving = false;
    // Spans the groups added since preserveState, this restore included: with 7 preserved and 10
    // now the newest, groups 8 to 10 are associated.
    if (awUndo::Manager* manager = awUndo::getInstalledManager())
        if (awUndo::Group* last = manager->getGroup(-1))
            manager->associateGroups(m_preservedGroupId + 1, last->getID());
    m_preservedGroupId = -1;
    return true;
}

// Gives up the snapshot without touching the outline on show; from then on clearSelection works
// again.
void TpSelect::clearState()
{
    m_preservedState.reset();
    m_preserving = false;
}

void TpSelect::reset()
{
    if (m_preserving)
        return;
    stopAntsTimer();
    clearSelection();
}

// ---------------------------------------------------------------------------------------------
// Cursor

void TpSelect::DoCursor(float sx, float sy)
{
    TpZazevaDeroController* controller = selController();
    if (controller == nullptr)
        return;
    // The order of the tests is the order of precedence: a layer that refuses edits wins over the
    // handle, and the handle over the pucks. A value still at -1 afterwards selects the tool's own
    // cursor.
    int id = -1;
    if (!layerAccepts())
        id = 13;
    else if (pointInButton(sx, sy))
        id = 9;
    else if ((m_mode == eModeSelected && m_selectionPuck->isActive()) ||
             (m_mode == eModeFloating && m_transformPuck->isActive()))
        id = 9;
    else if ((m_mode == eModeAdjusting || m_mode == eModeTransforming) && m_operation) {
        switch (m_operation->getCurrentAction()) {
        case 0: id = 13; break;
        case 1: id = 3; break;
        case 2: id = 5; break;
        case 3: id = 6; break;
        // Actions 8 to 11 share one cursor; an action not listed keeps -1 and falls through to the
        // tool's own.
        case 8:
        case 9:
        case 10:
        case 11: id = 8; break;
        default: break;
        }
    }
    if (id < 0)
        id = getToolName() == eToolRectSelect ? 1 : getToolName() == eToolLassoSelect ? 2
                                                                                      : 10;
    controller->setCurrentCursor(id);
}

// ---------------------------------------------------------------------------------------------
// Floating pixels

void TpSelect::readyXFormSelection(float px, float py, float probeX, float probeY, bool pop)
{
    // Lifts the selected pixels onto a temporary layer and enters the floating mode, or mode none
    // for an empty region. The probe point decides whether the puck pops up, while px and py say
    // where.
    m_mode = eModeFloating;
    if (m_region.nx < 1 || m_region.ny < 1) {
        m_mode = eModeNone;
    } else {
        TpZazevaDeroController* controller = selController();
        // The former blocking state is kept and put back below, so a block set by a caller stays
        // in force.
        const bool blocked = controller ? controller->blockRedraw(true) : false;
        selBlockLayerEditor(m_undoGroup, true);

        // A layer at 0.5 is raised to 1 while its pixels are fetched and then put back to 0.5, so
        // that its opacity does not end up in the lifted pixels.
        const float opacity = PaintCore.GetLayerOpacity(PaintCore.GetCurrentLayer(kSelSlot), kSelSlot);
        const bool partial = opacity != 1.0f;
        if (partial)
            selSetOpacity(m_undoGroup, 1.0f, opacity);
        aw::Reference<ilSmartImage> image;
        int x = 0, y = 0;
        getMoveSelectionImage(image, x, y);
        if (partial)
            selSetOpacity(m_undoGroup, opacity, 1.0f);
        insertImage(image.get(), x, y);
        // insertImage has made the temporary layer current, so this call gives the float the
        // opacity of its source and does not repeat the one above.
        if (partial)
            selSetOpacity(m_undoGroup, opacity, 1.0f);
        // Runs only after the pixels are on their own layer, since it removes them from the layer
        // below.
        clearLayerBelow();

        if (controller)
            (void)controller->blockRedraw(blocked);
        PaintCore.DamageScreenRegion(PaintCore.GetCanvasScrnBounds(kSelSlot), true, kSelSlot);
        PaintCore.UpdateImagePlaneBits(true, true);
        PaintCore.ForceUpdate();
        selEnterProxy(m_undoGroup, true);

        // Lifted pixels start exactly where they lay. The reset has to come before the hit test
        // below, which maps the probe through m_inverse.
        identityMatrices();
        if (pop && !pointInSelection(probeX, probeY))
            popAndFade(*m_transformPuck, px, py);
        m_pivotSet = false;
    }
    startAntsTimer();
}

void TpSelect::insertImage(ilSmartImage* image, int x, int y)
{
    void* current = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(kSelSlot), kSelSlot);
    // Read before AddLayer, which changes the current layer. The float takes over the mode, so it
    // blends with the layers below as it did before the lift.
    const PSDBlendMode blend = PaintCore.GetLayerBlendMode(current, kSelSlot);
    void* added = PaintCore.AddLayer(image, nullptr, false, true, true, kSelSlot, false, 0, 0, -2, true, false, true);
    const int layer = PaintCore.GetCurrentLayer(kSelSlot);
    PaintCore.SetLayerName("tempSelectionLayerName", layer, kSelSlot);
    LayerStackTransform identity;
    // The matrix is built from the transform's fields and must be generated before the transform
    // is handed on.
    identity.RegenMatrix();
    PaintCore.SetCurrentLayerOffset(identity, x, y, layer, kSelSlot, true, false);
    PaintCore.SetLayerBlendMode(blend, added, kSelSlot);
}

void TpSelect::initSelMaskImg()
{
    // Holds x and y alternately: point i is at 2i and 2i + 1, so point 3 takes elements 6 and 7.
    std::vector<float> screen(2 * static_cast<std::size_t>(m_pointCount));
    for (int i = 0; i < m_pointCount; ++i) {
        float x = m_points[i].x, y = m_points[i].y;
        TpCoords::convertToScreenCoords(x, y);
        screen[2 * static_cast<std::size_t>(i)] = x;
        screen[2 * static_cast<std::size_t>(i) + 1] = y;
    }
    PaintCore.SetSelectionMaskActive(kSelSlot, true);
    PaintCore.SetSelectionDefaultDisplayOpacity(0.0f, kSelSlot);
    // The fill overwrites what an earlier selection left in the mask before the lasso is applied
    // to it.
    PaintCore.FillSelectionMask(kSelSlot);
    (void)PaintCore.LassoSelection(screen.data(), m_pointCount, kSelSlot);
    if (ilSmartImage* mask = PaintCore.GetSelMaskImage(kSelSlot)) {
        // The tool keeps an image of its own because the engine's mask is cleared as soon as the
        // pixels are lifted, while the hit tests need it for as long as they float.
        aw::Reference<ilSmartImage> copy(new ilSmartImage(mask, 0, 0, 0, 0));
        setMaskImgUndoably(true, copy.get());
    } else if (m_selMaskImg) {
        setMaskImgUndoably(false, m_selMaskImg.get());
    }
}

// Saves the current layer before pixels are lifted from it, so that an untouched float can be
// undone exactly by putDownGivesTheLayerBack. If there are no bounds or the copy fails, the saved
// image is null and the put-down merges instead.
void TpSelect::initOrigLayerImg()
{
    aw::Reference<ilSmartImage> saved(new ilSmartImage(ilPixel()));
    setOrigLayerImg(saved.get());
    ilImage* layer = PaintCore.GetCurrentLayerImage(kSelSlot);
    // Bounds are available only from a paged image; another kind gets an empty tile and takes the
    // failure path.
    auto* paged = dynamic_cast<ilSIDImage*>(layer);
    const ilTile b = paged ? paged->getBounds() : ilTile(0, 0, 0, 0, 0, 0);
    if (b.nx > 0 && b.ny > 0 && b.nz > 0 &&
        saved->copyTile3D(b.x, b.y, b.z, b.nx, b.ny, b.nz, layer, b.x, b.y, b.z) == ilStatusOK) {
        setOrigImgUndoably(true, saved.get());
        return;
    }
    setOrigLayerImg(nullptr);
}

// When set is false the image passed is the one being removed, which the command receives with its
// group. Without a group the held image is simply dropped.
void TpSelect::setMaskImgUndoably(bool set, ilSmartImage* image)
{
    if (m_undoGroup != nullptr)
        TpSetSelectMaskImgCommand::performCommand(m_undoGroup, set, image, this);
    else
        setSelMaskImg(set ? image : nullptr);
}

void TpSelect::setOrigImgUndoably(bool set, ilSmartImage* image)
{
    if (m_undoGroup != nullptr)
        TpSetSelectOrigLayerImgCommand::performCommand(m_undoGroup, set, image, this);
    else
        setOrigLayerImg(set ? image : nullptr);
}

void TpSelect::setSelMaskImg(ilSmartImage* image)
{
    aw::Reference<ilSmartImage> keep(image); // gains its count before the old one loses its own
    m_selMaskImg = keep;
}

void TpSelect::setOrigLayerImg(ilSmartImage* image)
{
    aw::Reference<ilSmartImage> keep(image);
    m_origLayerImg = keep;
}

void TpSelect::updateProxyImage(TpXFormMatrix& xform)
{
    const LayerStackTransform t = xform.asLayerStackTransform();
    // The proxy is begun by the first preview and reused by the later ones.
    if (!PaintCore.InProxy(kSelSlot)) {
        ProxyParameters parameters;
        int layer = PaintCore.GetCurrentLayer(kSelSlot);
        PaintCore.BeginProxy(parameters, 1, &layer, kSelSlot);
    }
    LayerPivot pivot;
    pivot.set = true;
    PaintCore.SetCurrentLayerPivot(pivot, PaintCore.GetCurrentLayer(kSelSlot), kSelSlot);
    std::unique_ptr<awBusyCursor> busy;
    if (selSlowPreview())
        busy = std::make_unique<awBusyCursor>();
    const auto start = std::chrono::steady_clock::now();
    // Point sampling keeps the preview quick. Quality does not suffer, because commitXForm
    // resamples the layer itself with better filters.
    PaintCore.ProxyXFormLayers(t, eFilterPoint, eFilterPoint, kSelSlot);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    selSlowPreview() = took.count() > 0.5;
}

// Applies the transform to the temporary layer in two parts: scale and rotation by resampling, the
// move through the layer's offset.
void TpSelect::commitXForm()
{
    awBusyCursor busy;
    // The proxy must be left first, since the steps below change the real layer.
    selEnterProxy(m_undoGroup, false);
    LayerStackTransform t = m_xform.asLayerStackTransform();
    const float ox = t.offsetX, oy = t.offsetY;
    t.offsetX = 0.0f;
    t.offsetY = 0.0f;
    // The matrix still contains the move until it is regenerated from the changed fields.
    t.RegenMatrix();
    int layer = PaintCore.GetCurrentLayer(kSelSlot);
    // A move only changes the offset: resampling an unscaled, unturned layer would soften it.
    // Not composited yet: resampled without its move, the float would show off its place.
    if (!(t.scaleX == 1.0f && t.scaleY == 1.0f && t.rotation == 0.0f))
        PaintCore.XFormImageLayers(t, 1, &layer, eFilterBilinear, eFilterBicubic, kSelSlot, false);
    // Read after the resampling, so that the move is added to the offset the layer has by then: an
    // offset of 12 and a move of 30 give 42.
    float x = 0.0f, y = 0.0f;
    PaintCore.GetCurrentLayerOffset(x, y, layer, kSelSlot);
    LayerStackTransform identity;
    identity.RegenMatrix();
    // The move goes into the layer's offset under a record of its own: the undo of the put-down
    // gives the floating layer its offset from before the move back, as the proxy the undo
    // begins again adds the move to it (without it the pixels would show moved twice).
    PaintCore.BeginPendingStrokeRecord();
    PaintCore.SetCurrentLayerOffset(identity, x + ox, y + oy, layer, kSelSlot, false, false);
    PaintCore.AddPendingStrokeRecord();
}

// Returns a new image with the scale and rotation applied, or null for a null input. The filters
// and the transform set on the source stay set afterwards.
aw::Reference<ilSPMemoryImg> TpSelect::getXformedImage(ilSPMemoryImg* image, const LayerStackTransform& t,
                                                       FilterMethod reduce, FilterMethod enlarge)
{
    if (image == nullptr)
        return aw::Reference<ilSPMemoryImg>();
    image->setMinFilter(reduce);
    image->setMagFilter(enlarge);
    (void)image->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, 0.0f, 0.0f);
    const ilPixel fill = image->getFill();
    const int width = image->getWidth(), height = image->getHeight();
    int targetWidth = 0, targetHeight = 0, targetX = 0, targetY = 0;
    (void)image->getTargetSizeAndOffset(0, 0, width, height, targetWidth, targetHeight, targetX, targetY);
    // A strong reduction can bring a side down to 0, for which no image could be made, so each
    // side is at least 1.
    targetWidth = std::max(targetWidth, 1);
    targetHeight = std::max(targetHeight, 1);
    // The result is filled with the source's fill first, so pixels that getScaleTile leaves alone,
    // such as the corners around a turned image, have a defined value.
    aw::Reference<ilSPMemoryImg> result(new ilSPMemoryImg(ilSize(targetWidth, targetHeight, 1, image->getNumChans()),
                                                          ilUChar, ilInterleaved));
    (void)result->setFill(fill);
    (void)result->fillTile3D(0, 0, 0, targetWidth, targetHeight, 1, fill.getData());
    (void)image->getScaleTile(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), result->getDataPtr(),
                              targetWidth, targetHeight);
    return result;
}

// Clears up after a selection: the engine's mask, the hold on the layer editor and the two saved
// images. It merges nothing and leaves m_mode alone; bakeDownFloating does the merging and calls
// this last.
void TpSelect::performBakeDown()
{
    m_pivotSet = false;
    PaintCore.ClearSelectionMask(kSelSlot);
    PaintCore.SetSelectionMaskActive(kSelSlot, false);
    selBlockLayerEditor(m_undoGroup, false);
    if (m_selMaskImg)
        setMaskImgUndoably(false, m_selMaskImg.get());
    if (m_origLayerImg)
        setOrigImgUndoably(false, m_origLayerImg.get());
    selRedrawAllNoDamage();
}

void TpSelect::clearLiftedPixels(bool rebuild, bool busy)
{
    std::unique_ptr<awBusyCursor> cursor;
    if (busy)
        cursor = std::make_unique<awBusyCursor>();
    TpZazevaDeroController* controller = selController();
    const bool blocked = controller ? controller->blockRedraw(true) : false;
    // The current layer moves to the source below, and the index returned leads back to the
    // temporary layer at the end.
    const int temporary = setCurrentLayerToBelow();
    // Must come before the mask is cleared and switched off: the mask limits the clearing to the
    // selected pixels, and without it the rest of the layer would go too.
    PaintCore.ClearCurrentLayer(kSelSlot);
    PaintCore.ClearSelectionMask(kSelSlot);
    PaintCore.SetSelectionMaskActive(kSelSlot, false);
    (void)PaintCore.SetCurrentLayer(temporary, kSelSlot, rebuild, false);
    if (controller)
        (void)controller->blockRedraw(blocked);
}

// Puts floating pixels down in one of two ways. An untouched float is thrown away and the saved
// layer put back; a changed one is transformed and merged into the layer below.
void TpSelect::bakeDownFloating()
{
    // Only floating pixels are merged: a selected outline has no temporary layer, and merging
    // would take the current layer into the one below.
    if (m_mode != eModeFloating && m_mode != eModeTransforming) {
        TpSelect::performBakeDown();
        // The engine's mask is gone: the outline goes with it, or it would show a selection
        // that Delete, Cut and Copy no longer see.
        reset();
        return;
    }
    if (m_transformPuck->isActive())
        m_transformPuck->deactivate();
    // Index and handle are taken first, because the steps below change the current layer.
    const int temporaryIndex = PaintCore.GetCurrentLayer(kSelSlot);
    void* temporary = PaintCore.GetLayerHandle(temporaryIndex, kSelSlot);
    // Clears the outline and sets the mode to none unless the selection is being preserved. The
    // matrices are left alone, as the decision and the commit below still need them.
    reset();
    awUndo::Group* group = m_undoGroup;
    TpZazevaDeroController* controller = selController();
    if (putDownGivesTheLayerBack()) {
        const bool blocked = controller ? controller->blockRedraw(true) : false;
        selEnterProxy(group, false);
        // Copying the saved image back relies on the source being the current layer once the
        // temporary one is deleted.
        PaintCore.DeleteCurrentLayer(kSelSlot);
        if (controller)
            (void)controller->blockRedraw(blocked);
        PaintCore.CopyImageToLayer(m_origLayerImg.get());
    } else {
        // Without a group (no document) the steps are done alone.
        if (group != nullptr)
            new TpXFormSelectionCommand(group, "XFormSelectionCommit", m_xform, m_inverse, m_xform, m_inverse, this,
                                        true);
        bool blocked = false;
        // With a group, a pair of block commands encloses the steps in the undo history, and
        // commandDoIt carries each out now. Without one, the controller is blocked directly and
        // its former state put back afterwards.
        if (group != nullptr)
            (void)(new TpBlockRedrawCommand(group, "blockRedrawOnRedo", true, false))->commandDoIt();
        else if (controller)
            blocked = controller->blockRedraw(true);
        const float opacity = PaintCore.GetLayerOpacity(temporaryIndex, kSelSlot);
        // Float and source share one opacity, say 0.4. Both are raised to 1 for the merge and the
        // merged layer gets 0.4 back; merging at 0.4 would fix the opacity into the pixels and
        // then apply it again.
        if (opacity != 1.0f) {
            selSetOpacity(group, 1.0f, opacity);
            (void)setCurrentLayerToBelow();
            selSetOpacity(group, 1.0f, opacity);
            (void)PaintCore.SetCurrentLayer(temporaryIndex, kSelSlot, true, false);
            commitXForm();
            PaintCore.MergeLayerWithBelow(temporary);
            selSetOpacity(group, opacity, 1.0f);
        } else {
            commitXForm();
            PaintCore.MergeLayerWithBelow(temporary);
        }
        if (group != nullptr)
            (void)(new TpBlockRedrawCommand(group, "blockRedrawOnUndo", false, false))->commandDoIt();
        else if (controller)
            (void)controller->blockRedraw(blocked);
    }
    // The qualified name runs this class's own clean-up, whatever a derived tool does in its
    // version.
    TpSelect::performBakeDown();
}

bool TpSelect::putDownGivesTheLayerBack() const
{
    // The transform, which every undo and redo sets with the outline, decides: a flag set by the
    // last release would be stale after an undo back to an older float.
    return m_xform.isIdentity() && m_origLayerImg;
}

// Hands out what a save needs to write the selection as put down, without changing the document.
// False means this cannot be done from here; true with empty images means the float has no pixels.
bool TpSelect::getFloatingPixels(FloatingPixels& floating)
{
    if (m_mode != eModeFloating && m_mode != eModeTransforming)
        return false;
    floating = FloatingPixels();
    floating.layer = PaintCore.GetCurrentLayer(kSelSlot);
    // A float needs a layer beneath it, so index 2 is the lowest it can have.
    if (floating.layer < 2)
        return false;
    // A save writes a copy of the stack with these pixels put down: each layer's colour pixels, look
    // and flags. A text or shape layer's payload, a mask or stencil layer's kind are not copied, so
    // with one of those the selection is put down before the write rather than the file losing it.
    if (LayerStack* stack = PaintCore.GetLayerStack(kSelSlot)) {
        for (int n = 1; n <= PaintCore.GetLayerCount(kSelSlot); ++n) {
            const Layer* layer = n == floating.layer ? nullptr : stack->GetLayerFromIndex(n);
            if (layer && ((layer->GetLayerFlags() & (eLayerText | eLayerShape)) != 0 || layer->IsMaskLayer() ||
                          layer->IsStencilLayer()))
                return false;
        }
    }
    // As bakeDownFloating decides: an untouched selection gives the layer back as it was.
    if (putDownGivesTheLayerBack()) {
        // Only below is filled in this case: the saved layer replaces the source, and the float is
        // not needed.
        floating.below = m_origLayerImg;
        return true;
    }
    // A scaled or turned selection is resampled only by its put-down.
    const LayerStackTransform t = m_xform.asLayerStackTransform();
    if (!(t.scaleX == 1.0f && t.scaleY == 1.0f && t.rotation == 0.0f))
        return false;
    int lx = 0, ly = 0;
    ilSmartImage* raw = PaintCore.GetRawLayerImage(lx, ly, PaintCore.GetLayerHandle(floating.layer, kSelSlot));
    const ilTile b = raw != nullptr ? raw->getBounds() : ilTile();
    if (b.nx <= 0 || b.ny <= 0)
        return true;
    aw::Reference<ilSPMemoryImg> pixels(new ilSPMemoryImg(ilSize(b.nx, b.ny, 1, 4), ilUChar, ilInterleaved));
    if (pixels->copyTile3D(0, 0, 0, b.nx, b.ny, 1, raw, b.x, b.y, 0) != ilStatusOK)
        return false;
    // The layer's offset and the move, as commitXForm adds them; the proxy shows the layer with
    // the move already added to its offset.
    float x = 0.0f, y = 0.0f;
    PaintCore.GetCurrentLayerOffset(x, y, floating.layer, kSelSlot);
    if (!PaintCore.InProxy(kSelSlot)) {
        x += t.offsetX;
        y += t.offsetY;
    }
    // The raw pixels start at their own bounds, to which the stack offset and the layer offset are
    // added.
    int stackX = 0, stackY = 0;
    PaintCore.GetLayerStackOffset(stackX, stackY, kSelSlot);
    floating.shown = pixels;
    // Taking floor after adding a half rounds to the nearest pixel for negative offsets too: 2.6
    // becomes 3 and -2.6 becomes -3. Bounds at 5, a stack offset of 10 and x of 2.6 give 18.
    floating.x = b.x + stackX + selTrunc(std::floor(x + 0.5f));
    floating.y = b.y + stackY + selTrunc(std::floor(y + 0.5f));
    return true;
}

void TpSelect::BakeDown()
{
    awBusyCursor busy;
    m_pivotSet = false;
    if (m_action != nullptr)
        m_action->bakeDown();
}

// Makes the next lower layer current and returns the former index, so the caller can go back to
// it.
int TpSelect::setCurrentLayerToBelow()
{
    int index = 0, stack = 0;
    PaintCore.GetLayerFromHandle(PaintCore.GetLayerHandle(kSelSlot, kSelSlot), index, stack);
    (void)PaintCore.SetCurrentLayer(index - 1, stack, false, false);
    return index;
}

void TpSelect::getXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse)
{
    xform.set(m_xform);
    inverse.set(m_inverse);
}

void TpSelect::setXForm(TpXFormMatrix& xform, TpXFormMatrix& inverse)
{
    m_xform.set(xform);
    m_inverse.set(inverse);
}

// ---------------------------------------------------------------------------------------------
// Hit tests and point operations

bool TpSelect::pointInSelection(float x, float y)
{
    // Without a mask image the region itself is tested, with both edges included: x 10 and nx 5
    // cover 10 to 14.
    if (!m_selMaskImg) {
        return static_cast<float>(m_region.x) <= x && x <= static_cast<float>(m_region.x + m_region.nx - 1) &&
               static_cast<float>(m_region.y) <= y && y <= static_cast<float>(m_region.y + m_region.ny - 1);
    }
    int ox = 0, oy = 0, mx0 = 0, my0 = 0;
    PaintCore.GetLayerStackOffset(ox, oy, kSelSlot);
    PaintCore.GetSelMaskOffset(mx0, my0, kSelSlot);
    // The mask shows the selection where it was drawn, so the point is taken to canvas
    // coordinates, through the inverse transform and on to the mask's own offset. With a float
    // moved 30 to the right, a hit at 130 looks up the mask at 100.
    const double cx = static_cast<double>(x) + ox, cy = static_cast<double>(y) + oy;
    const double mx = m_inverse.a() * cx + m_inverse.b() * cy + m_inverse.tx() - ox + mx0;
    const double my = m_inverse.c() * cx + m_inverse.d() * cy + m_inverse.ty() - oy + my0;
    return selMaskValue(m_selMaskImg.get(), mx, my) < 128u;
}

// Tells whether the pen is on the selection or within about 64 screen pixels of it. The tests run
// from cheap to costly: the point itself, samples along three lines, the enlarged region, and last
// a block of mask pixels.
bool TpSelect::inSelection(float x, float y)
{
    if (pointInSelection(x, y))
        return true;
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    const float z = window ? window->zoomLevel() : 1.0f;
    // Written this way round so that NaN is refused as well as zero and negative zooms.
    if (!(z > 0.0f))
        return false;
    // Stack units per screen pixel, which keeps the reach constant on screen: at zoom 2 the 64
    // pixels are 32 units.
    const float u = 1.0f / z;
    // Samples at every second screen pixel, from 64 before the point to 62 after it.
    for (int i = -32; i < 32; ++i)
        if (pointInSelection(x + 2.0f * static_cast<float>(i) * u, y))
            return true;
    for (int i = -32; i < 32; ++i)
        if (pointInSelection(x, y + 2.0f * static_cast<float>(i) * u))
            return true;
    // Steps of 2 up to 46 on both axes at once reach about 65 screen pixels along the diagonal.
    for (int i = -23; i <= 23; ++i) {
        const float t = 2.0f * static_cast<float>(i) * u;
        if (pointInSelection(x + t, y + t))
            return true;
    }
    // Rejects points too far from the region's box before any mask pixels are copied. At zoom 0.5
    // the margin is 128 units.
    const int m = selTrunc(kSelReach / z);
    const double rx = m_region.x, ry = m_region.y;
    if (x < rx - m || x > rx + m + m_region.nx - 1 || y < ry - m || y > ry + m + m_region.ny - 1)
        return false;
    if (!m_selMaskImg)
        return true;
    // Above zoom 64 the reach is smaller than one canvas pixel, and the samples above have already
    // covered it.
    if (kSelReach * u < 1.0f)
        return false;
    // Bounds the size of the copy when zoomed far out: at zoom 0.1 the reach would be 640 and is
    // held to 512.
    const float reach = std::min(kSelReach * u, kSelMaskReachLimit);
    int ox = 0, oy = 0, mx0 = 0, my0 = 0;
    PaintCore.GetLayerStackOffset(ox, oy, kSelSlot);
    PaintCore.GetSelMaskOffset(mx0, my0, kSelSlot);
    auto mapped = [&](double px, double py, int& outX, int& outY) {
        const double cx = px + ox, cy = py + oy;
        outX = selTrunc(m_inverse.a() * cx + m_inverse.b() * cy + m_inverse.tx() - ox + mx0);
        outY = selTrunc(m_inverse.c() * cx + m_inverse.d() * cy + m_inverse.ty() - oy + my0);
    };
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    mapped(static_cast<double>(x) - reach, static_cast<double>(y) - reach, x0, y0);
    mapped(static_cast<double>(x) + reach, static_cast<double>(y) + reach, x1, y1);
    // A turned or mirrored transform can swap the two corners, so they are put in order before the
    // size is taken.
    const int left = std::min(x0, x1), top = std::min(y0, y1);
    // The subtraction is done unsigned, because the difference of two clamped ints may not fit an
    // int. Wrapping gives the right width for a negative left: -5 to 10 is 15.
    const std::size_t width = static_cast<std::size_t>(std::max(x0, x1)) - static_cast<std::size_t>(left);
    const std::size_t height = static_cast<std::size_t>(std::max(y0, y1)) - static_cast<std::size_t>(top);
    if (width == 0 || height == 0)
        return false;
    aw::Reference<ilSPMemoryImg> box(
        new ilSPMemoryImg(ilSize(static_cast<int>(width), static_cast<int>(height), 1, 1), ilUChar, ilInterleaved));
    if (box->copyTile3D(0, 0, 0, static_cast<int>(width), static_cast<int>(height), 1, m_selMaskImg.get(), left, top,
                        0) != ilStatusOK)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(box->getDataPtr());
    return std::any_of(bytes, bytes + width * height, [](unsigned char v) { return v < 128u; });
}

bool TpSelect::selectionIsTooSmall()
{
    // Works on a snapshot, so the recalculated bounds do not touch m_region.
    std::unique_ptr<TpSelectState> state(getSelectState());
    int n = 0;
    (void)state->getPts(n);
    // A rectangle's four corners keep its stored region.
    if (n > 4)
        state->calculateBoundingRegion();
    ilTile r = state->getRegion();
    TpCoords::convertToScreenCoords(r);
    // The size is judged in screen pixels, so the zoom matters: 8 by 8 is 64 and too small, 5 by
    // 13 is 65 and kept. The product is taken in long long, where two large sides cannot overflow.
    return static_cast<long long>(r.nx) * static_cast<long long>(r.ny) < 65;
}

void TpSelect::clipCoords(float& x, float& y)
{
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSelSlot);
    // The far edge itself is allowed: on a canvas 800 wide starting at 0, 805 becomes 800.
    x = std::clamp(x, static_cast<float>(cx), static_cast<float>(cx + cw));
    y = std::clamp(y, static_cast<float>(cy), static_cast<float>(cy + ch));
}

void TpSelect::OffsetSelectionPoints(float dx, float dy)
{
    for (int i = 0; i < m_pointCount; ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    m_anchorX += dx;
    m_anchorY += dy;
    // The region's corner always comes from the float anchor, so fractions are not lost: four
    // moves of 0.25 shift it by 1, whereas adding each to the integer corner would never move it.
    m_region.x = selTrunc(m_anchorX);
    m_region.y = selTrunc(m_anchorY);
    m_pivotX += dx;
    m_pivotY += dy;
}

// ---------------------------------------------------------------------------------------------
// The outline display

void TpSelect::sForgetOutlineBox() { selOutlineBox().set = false; }

// Redraws the area covered by the previous outline and the present one together, so the old line
// is erased as the new one appears. The box is then kept for the next call.
void TpSelect::generateRedraw(bool immediate)
{
    // An outline put in place by setSelectState may have no timer yet, so it is started here.
    if (!m_antsRunning && isRegionSelected())
        startAntsTimer();
    ilTile current(0, 0, 0, 0, 0, 1);
    if (m_pointCount > 0) {
        float minX = m_points[0].x, maxX = minX, minY = m_points[0].y, maxY = minY;
        for (int i = 1; i < m_pointCount; ++i) {
            minX = std::min(minX, m_points[i].x);
            maxX = std::max(maxX, m_points[i].x);
            minY = std::min(minY, m_points[i].y);
            maxY = std::max(maxY, m_points[i].y);
        }
        current.x = selTrunc(std::floor(minX + 0.5f));
        current.y = selTrunc(std::floor(minY + 0.5f));
        // Both end pixels belong to the box, hence the 1: points from 10.2 to 19.7 round to 10 and
        // 20 and give a width of 11.
        current.nx = selTrunc(std::floor(maxX + 0.5f) - current.x + 1.0);
        current.ny = selTrunc(std::floor(maxY + 0.5f) - current.y + 1.0);
    }
    SelOutlineBox& previous = selOutlineBox();
    if (previous.set) {
        const int left = std::min(previous.tile.x, current.x);
        const int top = std::min(previous.tile.y, current.y);
        const int right = std::max(previous.tile.x + previous.tile.nx, current.x + current.nx);
        const int bottom = std::max(previous.tile.y + previous.tile.ny, current.y + current.ny);
        // The margin is added in stack units here and again in screen pixels after the conversion,
        // because zoomed far out 3 units shrink to less than one screen pixel.
        ilTile swept(left - 3, top - 3, 0, right - left + 6, bottom - top + 6, 1);
        TpCoords::convertToScreenCoords(swept);
        swept.x -= 3;
        swept.y -= 3;
        swept.nx += 6;
        swept.ny += 6;
        if (immediate) {
            if (TpLSVBase* viewer = selViewer())
                viewer->invalidateTile(swept, true);
        } else if (TpZazevaDeroController* controller = selController()) {
            controller->redrawTile(&swept);
        }
    } else {
        // With no earlier box it is unknown what has to be erased, so everything is redrawn once.
        selRedrawAllNoDamage();
        previous.set = true;
    }
    previous.tile = current;
}

void TpSelect::clipScreenCoords(float& x, float& y)
{
    const ilTile s = PaintCore.GetCanvasScrnBounds(kSelSlot);
    // Moves points on or next to the canvas edge inside, where the outline is not cut off. With
    // origin 100 and size 500, 99.5 becomes 101 and 600 becomes 598.
    auto nudge = [](float& v, float origin, float size) {
        if (origin - 1.0f <= v && v <= origin)
            v = origin + 1.0f;
        if (origin + size - 1.0f <= v && v <= origin + size + 1.0f)
            v = origin + size - 2.0f;
    };
    nudge(x, static_cast<float>(s.x), static_cast<float>(s.nx));
    nudge(y, static_cast<float>(s.y), static_cast<float>(s.ny));
    TpZazevaDeroController* controller = selController();
    // Turns y over so that it counts from the other edge of the view: at height 800, 100 becomes
    // 700. This comes last, since the nudging works on unflipped coordinates.
    y = static_cast<float>(controller ? controller->height() : 0) - y;
}

// On success the caller owns the array and frees it with delete[]. n counts points, so the array
// holds twice as many floats; on failure the results are null and 0.
bool TpSelect::getSelectPts(float*& points, int& n)
{
    points = nullptr;
    n = 0;
    // Only a live selection (being drawn, selected or floating) is shown: points a finished
    // selection left behind are no outline.
    if (m_mode == eModeNone || m_pointCount < 2)
        return false;
    points = new float[2 * static_cast<std::size_t>(m_pointCount)];
    for (int i = 0; i < m_pointCount; ++i) {
        float x = m_points[i].x, y = m_points[i].y;
        TpCoords::convertToScreenCoords(x, y);
        clipScreenCoords(x, y);
        points[2 * static_cast<std::size_t>(i)] = x;
        points[2 * static_cast<std::size_t>(i) + 1] = y;
    }
    n = m_pointCount;
    return true;
}

bool TpSelect::getSelectPts(std::vector<float>& points)
{
    float* raw = nullptr;
    int n = 0;
    if (!getSelectPts(raw, n))
        return false;
    // Takes ownership before the copy, so the array is freed even if growing the vector throws. On
    // failure the caller's vector is left unchanged.
    std::unique_ptr<float[]> owned(raw);
    points.assign(raw, raw + 2 * static_cast<std::size_t>(n));
    return true;
}

// The region is written even when the result is false, so callers must look at the result before
// using it.
bool TpSelect::getRegion(ilTile& region)
{
    region = m_region;
    return isRegionSelected();
}

void TpSelect::startAntsTimer()
{
    // One timer at most: a second start would overwrite the id, and the first timer could no
    // longer be stopped.
    if (m_antsRunning)
        return;
    m_antsTimerId = SID_TP_StartTimer(kAntsMilliseconds, &TpSelect::sAntsTick, this);
    m_antsRunning = true;
}

void TpSelect::stopAntsTimer()
{
    if (!m_antsRunning)
        return;
    SID_TP_StopTimer(m_antsTimerId);
    m_antsRunning = false;
}

void TpSelect::sAntsTick(void* data)
{
    auto* tool = static_cast<TpSelect*>(data);
    // While the pen changes the outline, onDrag does the redrawing and the ants pause.
    if (tool == nullptr || tool->isDragging())
        return;
    TpSketchToolManager* manager = tool->sketchToolManager();
    // A preserved outline keeps its timer running while another tool is active, so ticks outside
    // the three selection tools are passed over without stopping it.
    if (manager == nullptr || !(manager->isToolActive(eToolRectSelect) || manager->isToolActive(eToolLassoSelect) ||
                                manager->isToolActive(eToolCrop)))
        return;
    ilTile strip(tool->m_region.x - 1, tool->m_region.y - 1, 0, tool->m_region.nx + 2, tool->m_region.ny + 2, 1);
    TpCoords::convertToScreenCoords(strip);
    const LayerStackTransform* view = PaintCore.GetLayerStackTransform(kSelSlot);
    // Whole view scale factors widen the strip when zoomed in; a scale of 0.5 becomes 0 and leaves
    // only the fixed margin.
    const int sx = view ? selTrunc(view->scaleX) : 1, sy = view ? selTrunc(view->scaleY) : 1;
    if (strip.x > 0)
        strip.x -= 2 * sx + 2;
    if (strip.y > 0)
        strip.y -= 2 * sy + 2;
    // Makes up for the shift to the left and adds as much on the right: at scale 1 the strip moves
    // by 4 and grows by 8.
    strip.nx += 4 * sx + 4;
    strip.ny += 4 * sy + 4;
    if (TpLSVBase* viewer = selViewer()) {
        // The ants advance before the strip is invalidated, so the repaint shows them in their new
        // position.
        viewer->marchAntsTrigger();
        viewer->invalidateTile(strip, true);
    }
}
