/*
 * Lets the user move, turn and scale the current layer with the pen, shows each change live, and
 * resamples the layer's pixels only when the tool finishes. Pen signals pass through an event
 * compressor to the action, whose callbacks (onStart, onDown, onDrag, onUp, onFinish) do the work
 * here. Each release adds one undo step and folds the drag into the committed matrix and offset;
 * onFinish then turns their sum into one commit. Turning and scaling run inside the engine's proxy
 * preview, while a plain move only shifts the layer's offset. Text layers go another way: their
 * text object is replaced on every drag and no proxy is started by a press. Undo and redo write
 * the same committed state, or leave it pending for the next onStart when the tool is not active.
 */
#include "TpTransformLayerTool.h"

#include "TpCoords.h"
#include "TpPivotOverlay.h"
#include "TpSketchToolManager.h"

#include "EventCompressHelper.h"
#include "TpLSVBase.h"
#include "TpPenEvent.h"
#include "TpZazevaDeroController.h"

#include "TpBlockRedrawCommand.h"
#include "TpCommandSupport.h"
#include "TpPaintCoreCommand.h"
#include "TpTransformLayerAction.h"
#include "TpTransformLayerCommand.h"
#include "TpTransformTextCommand.h"

#include "TpCanvasLink.h"
#include "TpPanelLink.h"

#include "LayerTextObj.h"
#include "LayerTypes.h"
#include "PaintManager.h"
#include "ProxyParameters.h"
#include "awBusyCursor.h"
#include "awOSStopWatch.h"
#include "awPlaybackManager.h"
#include "ilSmartImage.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {
constexpr int kXfSlot = PaintManager::kCurrentSlot;
// The engine's address of the current layer of a stack.
constexpr int kXfCurrentLayer = -2;
constexpr double kXfDegreesPerRadian = 57.29577951308232;
// Scaled bounds of a layer stay within this many canvas pixels a side.
constexpr float kXfMaxScaledSide = 6000.0f;
// Both limits hold for the layer's total scale, the committed one times that of the running drag,
// not for a single drag.
constexpr float kXfMinScale = 0.1f;
constexpr float kXfMaxScale = 4.0f;
// A preview update slower than this shows the busy cursor on the next one.
constexpr double kXfSlowPreviewSeconds = 0.2;
// The tool id leave() activates when the manager reports flood fill as active.
constexpr int kXfFlood = 6;

// Written by updateProxy after each timed update and read at the start of the next. It is shared
// by the whole file, so it outlives a drag and also a tool instance.
bool xfSlowPreview = false;

TpZazevaDeroController* xfController() { return TpZazevaDeroController::currentZazevaDeroController(); }

// A replay changes two things in this tool: the recorded action supplies the puck's offset, and
// drags open no live undo step.
bool xfPlayingBack()
{
    awPlaybackManager* manager = awPlaybackManager::sExisting();
    return manager != nullptr && manager->isPlaying();
}

// Passed with SetCurrentLayerOffset wherever only the layer's offset is to change.
LayerStackTransform xfIdentity()
{
    LayerStackTransform t;
    t.RegenMatrix();
    return t;
}

awTool* makeTransformLayerTool(const TpSketchToolManager::FactoryArgs& args)
{
    return new TpTransformLayerTool(args.manager);
}

// The margin a layer keeps beyond the canvas before a rotate or scale, by canvas side.
void xfCropSide(int& origin, int& side)
{
    // The margin is added on both sides, so the side grows by twice what the origin moves. A
    // canvas 1000 wide at 0 becomes -512 with width 2024; one 3000 wide becomes -256 with width
    // 3512. From 5120 on there is no margin and the layer is cropped to the canvas side itself.
    if (side <= 2047) {
        origin -= 512;
        side += 1024;
    } else if (side <= 5119) {
        origin -= 256;
        side += 512;
    }
}

void xfLayerBounds(int& x, int& y, int& w, int& h)
{
    PaintCore.GetLayerBounds(x, y, w, h, true, kXfCurrentLayer, kXfSlot, true);
}
} // namespace

TpTransformLayerTool::TpTransformLayerTool(TpSketchToolManager* manager) : TpTool(manager) { m_hotkey = 3; }

TpTransformLayerTool::~TpTransformLayerTool()
{
    // The signals go first, so that no pen event can reach a tool that is half torn down. The
    // action is handed over, not deleted here.
    m_signalClient.disconnectAll();
    showTextBox(false);
    showPivotPoint(false);
    sHandOverAction(m_action);
    m_action = nullptr;
}

bool TpTransformLayerTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolTransformLayer, &makeTransformLayerTool);
    return true;
}

bool TpTransformLayerTool::sSlowPreview() { return xfSlowPreview; }

// ---------------------------------------------------------------------------------------------
// Activation

bool TpTransformLayerTool::init()
{
    // init() may run on a tool that is already connected; the flag keeps each pen signal from
    // being connected twice. exit() clears it again.
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.penDownSignal.connect(this, &TpTransformLayerTool::onPenDown, m_signalClient);
        pens.penDragSignal.connect(this, &TpTransformLayerTool::onPenDrag, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpTransformLayerTool::onPenMoveInAir, m_signalClient);
        pens.penMoveOverLagoonSignal.connect(this, &TpTransformLayerTool::onPenMoveOverLagoon, m_signalClient);
        pens.penUpSignal.connect(this, &TpTransformLayerTool::onPenUp, m_signalClient);
        setHookedUpSignals(true);
    }
    if (m_action == nullptr)
        m_action = new TpTransformLayerAction(true);
    // The compressor's signals are connected only when make() reports true, so a repeated init()
    // does not add second connections.
    if (m_compressor.make())
        connectEventCompressHelperSignals(true);
    m_action->begin(0.0f, 0.0f);
    setToolIndicatorIcon(awString::IString(L"modeIndicator_layer_transform.png"));
    activeToolPaletteIcon(true);
    return true;
}

// Ends the tool in a fixed order: input is cut off, a drag still under way is released, the action
// finishes (which commits), and only then are the text objects let go.
bool TpTransformLayerTool::exit()
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    for (awRTB::SignalBase* signal : std::initializer_list<awRTB::SignalBase*>{
             &pens.penDownSignal, &pens.penDragSignal, &pens.penMoveInAirSignal, &pens.penMoveOverLagoonSignal,
             &pens.penUpSignal})
        signal->disconnectInstance(this);
    setHookedUpSignals(false);
    // Maybe left from inside one of the compressor's own signals (the close tab).
    connectEventCompressHelperSignals(false);
    m_compressor.retire();
    if (m_action != nullptr) {
        // A drag still under way is released first, so its change becomes a step and part of the
        // committed state before finish() commits. The zero position does no harm: the move,
        // rotate and scale release handlers ignore their coordinates, and onFinish takes the puck
        // down again.
        if (m_active)
            m_action->up(0.0f, 0.0f);
        m_action->finish(0.0f, 0.0f);
        // The member is cleared before the handover, so a call that comes back into the tool
        // meanwhile finds no action; record() and doDrag() test for that.
        TpTransformLayerAction* action = m_action;
        m_action = nullptr;
        sHandOverAction(action);
    }
    // This has to follow finish(): endProxy(true) may still need the text before and after to make
    // its command.
    dropTextObjects();
    activeToolPaletteIcon(false);
    return true;
}

// Makes the preview permanent without leaving the tool: exit() runs the whole commit path and
// init() starts again from an empty transform.
void TpTransformLayerTool::BakeDown()
{
    exit();
    init();
}

// Tells whether there is something to commit or go on with. A text layer needs only a running
// action, since its changes live in the text object and not in the committed matrix and offset
// tested at the end.
bool TpTransformLayerTool::isReadyToXform() const
{
    if (PaintCore.isTextLayer(PaintCore.GetCurrentLayer(kXfSlot), kXfSlot))
        return m_action != nullptr;
    // A state left by undo or redo for the next start counts, and so does a drag whose step is
    // still open.
    if (m_pendingUndoState || m_live.get() != nullptr)
        return true;
    if (m_action == nullptr)
        return false;
    return m_committedOffsetX != 0.0f || m_committedOffsetY != 0.0f || !m_committedMatrix.isIdentity();
}

void TpTransformLayerTool::connectEventCompressHelperSignals(bool on)
{
    if (!m_compressor)
        return;
    if (on) {
        m_compressor->penDownSignal.connect(this, &TpTransformLayerTool::onHandleDeferPenDown, m_signalClient);
        m_compressor->penDragSignal.connect(this, &TpTransformLayerTool::onHandleDeferPenDrag, m_signalClient);
        m_compressor->penUpSignal.connect(this, &TpTransformLayerTool::onHandleDeferPenUp, m_signalClient);
    } else {
        m_compressor->penDownSignal.disconnectInstance(this);
        m_compressor->penDragSignal.disconnectInstance(this);
        m_compressor->penUpSignal.disconnectInstance(this);
    }
}

// ---------------------------------------------------------------------------------------------
// The live pen

void TpTransformLayerTool::record(void (TpTransformLayerAction::*what)(float, float), const TpPenEvent& event)
{
    // Positions are multiplied by the view scale before they reach the action, the same as for
    // hovering in the two move handlers; puck and drag thus share one coordinate space. An event
    // at 100 with a view scale of 2 becomes 200.
    if (m_action != nullptr)
        (m_action->*what)(event.x * event.viewScale, event.y * event.viewScale);
}

void TpTransformLayerTool::onPenDown(const TpPenEvent& event)
{
    // A press over the lagoon never enters the compressor. onHandleDeferPenDown tests the flag
    // again, because the press is delivered later and the flag may have changed by then.
    if (!m_overLagoon)
        m_compressor.penDown(event);
}

void TpTransformLayerTool::onPenDrag(const TpPenEvent& event)
{
    m_compressor.penDrag(event);
}

void TpTransformLayerTool::onPenUp(const TpPenEvent& event)
{
    m_compressor.penUp(event);
}

void TpTransformLayerTool::onPenMoveInAir(const TpPenEvent& event)
{
    m_overLagoon = false;
    // Hovering takes the same path as dragging. onDrag tells them apart by m_active: without a
    // press it only moves the puck.
    doDrag(event.x * event.viewScale, event.y * event.viewScale);
    setCursor();
}

void TpTransformLayerTool::onPenMoveOverLagoon(const TpPenEvent& event)
{
    m_overLagoon = true;
    doDrag(event.x * event.viewScale, event.y * event.viewScale);
    setCursor();
}

void TpTransformLayerTool::onHandleDeferPenDown(const TpPenEvent& event)
{
    if (m_overLagoon || !m_puck)
        return;
    // leave() can end this tool and with it the action, so nothing of the press may be handled
    // after it. This is the case in which exit() runs inside one of the compressor's own signals.
    if (m_puck->highlightArea() == eAreaClose) {
        leave();
        return;
    }
    record(&TpTransformLayerAction::down, event);
    setCursor();
}

void TpTransformLayerTool::onHandleDeferPenDrag(const TpPenEvent& event)
{
    doDrag(event.x * event.viewScale, event.y * event.viewScale);
    setCursor();
}

void TpTransformLayerTool::onHandleDeferPenUp(const TpPenEvent& event)
{
    record(&TpTransformLayerAction::up, event);
    setCursor();
}

void TpTransformLayerTool::doDrag(float x, float y)
{
    if (m_action != nullptr)
        m_action->drag(x, y);
}

// Chooses where the close tab leads: a momentary tool simply ends, otherwise the previous tool
// comes back, and failing that flood fill or the brush.
void TpTransformLayerTool::leave()
{
    TpSketchToolManager* manager = sketchToolManager();
    if (manager == nullptr)
        return;
    if (manager->isMomentaryToolActive(eToolTransformLayer)) {
        manager->deactivateMomentaryTool();
        return;
    }
    // Pan and zoom does not count as a tool to go back to; with it as the previous tool the choice
    // falls through to flood fill or the brush.
    awTool* previous = manager->previousTool();
    if (previous != nullptr && previous->getToolName() != eToolPanZoom) {
        manager->activateLastModalTool();
        return;
    }
    manager->activateTool(static_cast<unsigned>(manager->isFloodFillActive() ? kXfFlood : eToolBrush));
}

void TpTransformLayerTool::DoCursor(float, float) { setCursor(); }

void TpTransformLayerTool::setCursor()
{
    TpZazevaDeroController* controller = xfController();
    if (controller == nullptr)
        return;
    int cursor = eCursorArrow;
    // During a press the cursor follows the mode. A press on a locked or inactive layer has
    // eModeNone and so shows "not allowed" for as long as it lasts.
    if (m_active) {
        switch (m_mode) {
        case eModeMove: cursor = eCursorMove; break;
        case eModeRotate: cursor = eCursorRotate; break;
        case eModeScale:
        case eModeScaleAxis: cursor = eCursorScale; break;
        default: cursor = eCursorNotAllowed; break;
        }
    } else if (!canTransformCurrentLayer()) {
        cursor = eCursorNotAllowed;
    }
    controller->setCurrentCursor(cursor);
}

// Asked again at every hover, press and cursor change, as the current layer or its lock may change
// while the tool is up.
bool TpTransformLayerTool::canTransformCurrentLayer()
{
    const int layer = PaintCore.GetCurrentLayer(kXfSlot);
    return !PaintCore.isLayerLocked(layer, kXfSlot) && PaintCore.isLayerActive(layer, kXfSlot);
}

bool TpTransformLayerTool::currentIsText() { return PaintCore.isTextLayer(PaintCore.GetCurrentLayer(kXfSlot), kXfSlot); }

void TpTransformLayerTool::updatePuck(float x, float y)
{
    if (!m_puck)
        return;
    // The puck takes whole coordinates: 10.4 becomes 10 and 10.6 becomes 11. The window test
    // computes the expected centre with the same formula.
    const int ix = static_cast<int>(std::trunc(x + 0.5f));
    const int iy = static_cast<int>(std::trunc(y + 0.5f));
    // The puck also follows the state of the layer: it disappears at the first hover after the
    // layer becomes locked or inactive, and comes up again under the pen once the layer can be
    // transformed.
    if (m_puck->isActive()) {
        if (canTransformCurrentLayer())
            m_puck->move(ix, iy);
        else
            m_puck->deactivate();
    } else if (canTransformCurrentLayer()) {
        m_puck->activate(ix, iy);
    }
}

// ---------------------------------------------------------------------------------------------
// The action's callbacks

void TpTransformLayerTool::onStart(TpTransformLayerAction* action)
{
    // The preview and the commit run with both brush flags off. The old values are kept here and
    // put back by onFinish, so each start needs its finish before the next start overwrites them.
    m_savedBlurBrush = PaintCore.m_blurBrush;
    m_savedSharpenBrush = PaintCore.m_sharpenBrush;
    PaintCore.SetBlurBrush(false, true);
    PaintCore.SetSharpenBrush(false, true);
    if (!m_puck)
        m_puck = std::make_unique<TpTransformPuck>();
    // The puck is made once and kept between runs, so its offset carries over. In a live run that
    // offset is stored in the action; in a replay the direction is reversed and the action's
    // offset sets the puck.
    if (xfPlayingBack()) {
        m_puck->setCloseTabEnabled(false);
        if (action != nullptr)
            m_puck->setOffset(action->puckOffsetX(), action->puckOffsetY());
    } else {
        // A momentary tool ends when its key is let go, so its puck has no close tab.
        m_puck->setCloseTabEnabled(!isMomentary());
        if (action != nullptr)
            action->setPuckOffset(m_puck->offsetX(), m_puck->offsetY());
    }
    m_overLagoon = false;
    m_inProxy = false;
    // The values of a single drag go back to neutral. Offsets and angles are added, so they start
    // at 0; scales are multiplied, so they start at 1.
    m_deltaAngle = m_accumulatedAngle = 0.0f;
    m_moveDeltaX = m_moveDeltaY = 0.0f;
    m_dragScaleX = m_dragScaleY = 1.0f;
    m_accumulatedScaleX = m_accumulatedScaleY = 1.0f;
    m_downX = m_downY = m_lastDragX = m_lastDragY = 0.0f;
    m_currentMatrix.identity();
    // An undo or redo that came while the tool was not active left its matrix, offset and layer
    // behind. They are rebuilt into a preview here instead of being cleared as in the other
    // branch.
    if (m_pendingUndoState) {
        m_pendingUndoState = false;
        TpZazevaDeroController* controller = xfController();
        // blockRedraw returns the earlier setting, and that is what is put back after the layer
        // change. A block already set by a caller thus stays in force.
        const bool blocked = controller != nullptr && controller->blockRedraw(true);
        selectLayerAndRefresh(m_pendingLayer);
        if (controller != nullptr)
            controller->blockRedraw(blocked);
        const TpXFormMatrix committed = m_committedMatrix;
        setXForm(committed, m_committedOffsetX, m_committedOffsetY);
        setPivot();
    } else {
        m_layerOffsetCaptured = false;
        m_committedOffsetX = m_committedOffsetY = 0.0f;
        m_committedMatrix.identity();
        m_rotationMatrix.identity();
        m_scaleMatrix.identity();
    }
}

// The commit in endProxy(true) comes before the brush flags are put back, so it is made under the
// same settings as the preview.
void TpTransformLayerTool::onFinish()
{
    if (m_puck)
        m_puck->deactivate();
    endProxy(true);
    PaintCore.SetBlurBrush(m_savedBlurBrush, true);
    PaintCore.SetSharpenBrush(m_savedSharpenBrush, true);
}

void TpTransformLayerTool::onDown(float x, float y)
{
    if (m_overLagoon)
        return;
    // The press counts as active even when it hits no area of the puck. The mode then stays
    // eModeNone and the drags that follow change nothing.
    setActive();
    if (!m_puck)
        return;
    int mode = eModeNone;
    switch (m_puck->highlightArea()) {
    case eAreaScale: mode = eModeScale; break;
    case eAreaRotate: mode = eModeRotate; break;
    case eAreaMove: mode = eModeMove; break;
    case eAreaScaleAxis:
        mode = eModeScaleAxis;
        // Zero means that no axis is chosen yet; calcNewScale picks one at the first drag.
        m_scaleAxis = 0;
        break;
    default: return;
    }
    // The puck is out of the way during the drag; updatePuck in onUp brings it back at the release
    // point.
    m_puck->deactivate();
    m_mode = canTransformCurrentLayer() ? mode : eModeNone;
    m_downX = m_lastDragX = x;
    m_downY = m_lastDragY = y;
    // The original offset is read once per preview, at the first press. Later drags add to it
    // through the committed offset; reading it again after a move would count that move twice.
    if (!m_layerOffsetCaptured) {
        if (m_mode == eModeNone)
            return;
        if (!m_inProxy)
            getCurrentLayerOffset();
    }
    switch (m_mode) {
    case eModeScale:
    case eModeScaleAxis: doScaleDown(x, y); break;
    case eModeRotate: doRotateDown(x, y); break;
    case eModeMove: doMoveDown(x, y); break;
    default: break;
    }
}

void TpTransformLayerTool::onDrag(float x, float y)
{
    if (!m_active) {
        updatePuck(x, y);
        return;
    }
    // Small movements are skipped until one axis has moved a full unit. The last position is not
    // updated on a skip, so slow motion adds up: two events of 0.6 each make 1.2, and the second
    // one is handled.
    if (std::fabs(x - m_lastDragX) < 1.0f && std::fabs(y - m_lastDragY) < 1.0f)
        return;
    // The drag's step is open from its first change, so the mark shows and anything else using
    // the history ends the drag first. A recording replayed makes its steps at the release.
    if (m_mode != eModeNone && !xfPlayingBack())
        (void)m_live.changed();
    switch (m_mode) {
    case eModeScale:
    case eModeScaleAxis: doScaleDrag(x, y); break;
    case eModeRotate: doRotateDrag(x, y); break;
    case eModeMove: doMoveDrag(x, y); break;
    default: break;
    }
    // endLiveStep releases the drag at this position when something else interrupts it.
    m_lastDragX = x;
    m_lastDragY = y;
}

void TpTransformLayerTool::onUp(float x, float y)
{
    // The drag's step takes the live step's place; one that changed nothing leaves none.
    m_live.end([&] {
        if (!m_active)
            return;
        switch (m_mode) {
        case eModeScale:
        case eModeScaleAxis: doScaleUp(x, y); break;
        case eModeRotate: doRotateUp(x, y); break;
        case eModeMove: doMoveUp(x, y); break;
        default: break;
        }
        m_downX = m_downY = m_lastDragX = m_lastDragY = 0.0f;
    });
    // Inactive from here on, so the next onDrag is a hover again and updatePuck may show the puck.
    setInActive();
    m_mode = eModeNone;
    updatePuck(x, y);
}

void TpTransformLayerTool::endLiveStep()
{
    // Only a drag still under way: the release's own step meets this call too.
    if (m_live.get() == nullptr)
        return;
    // The drag is ended through the action, as if the pen had been lifted at its last handled
    // position, and so takes the same path as a real release. Without an active drag, end() alone
    // closes the step.
    if (m_active && m_action != nullptr)
        m_action->up(m_lastDragX, m_lastDragY);
    m_live.end();
}

// ---------------------------------------------------------------------------------------------
// Move, rotate, scale

void TpTransformLayerTool::doMoveDown(float x, float y)
{
    // From here on the drag is measured in layer stack coordinates, where y grows upward: the
    // window test expects a drag down the screen to lower the layer's y offset.
    TpCoords::convertToLayerStackCoords(x, y);
    m_canvasDownX = x;
    m_canvasDownY = y;
    // A move needs no proxy, as shifting the offset is enough. If an earlier turn or scale already
    // started one, it stays in use and updateProxy moves the layer inside it.
    beginManipulation(false);
}

void TpTransformLayerTool::doMoveDrag(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    calcNewOffset(x, y);
    if (currentIsText())
        updateText();
    else
        moveLayer();
}

void TpTransformLayerTool::doMoveUp(float, float) { endManipulation(); }

// The distance is always taken from the press point, not from the previous drag event, so skipped
// or compressed events lose nothing. Text has its own pair of deltas, which updateText adds to the
// text's pivot.
void TpTransformLayerTool::calcNewOffset(float x, float y)
{
    if (currentIsText()) {
        m_textMoveDeltaX = x - m_canvasDownX;
        m_textMoveDeltaY = y - m_canvasDownY;
    } else {
        m_moveDeltaX = x - m_canvasDownX;
        m_moveDeltaY = y - m_canvasDownY;
    }
    clipDeltas();
}

// A layer may go any distance, also wholly off the canvas.
void TpTransformLayerTool::clipDeltas() {}

// The matrix stays as committed; updateProxy adds the move deltas to the offset.
void TpTransformLayerTool::moveLayer() { updateProxy(m_committedMatrix); }

void TpTransformLayerTool::doRotateDown(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    m_canvasDownX = x;
    m_canvasDownY = y;
    if (!currentIsText())
        m_deltaAngle = 0.0f;
    // This has to come before the box and the marker are shown: it sets the pivot the marker
    // stands on and, for text, the angle and scale already in the object.
    beginManipulation(true);
    showTextBox(true);
    showPivotPoint(true);
}

void TpTransformLayerTool::doRotateDrag(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    calcNewAngle(x, y);
    if (currentIsText())
        updateText();
    else
        rotateLayer(m_deltaAngle);
    showTextBox(true);
}

void TpTransformLayerTool::doRotateUp(float, float)
{
    // The step is made first, while the current matrix still differs from the committed one. The
    // angle is then folded in and brought into 0 to 360: 300 plus a turn of 90 gives 30, and 20
    // plus a turn of -50 gives 330.
    endManipulation();
    m_accumulatedAngle += m_deltaAngle;
    while (m_accumulatedAngle >= 360.0f)
        m_accumulatedAngle -= 360.0f;
    while (m_accumulatedAngle < 0.0f)
        m_accumulatedAngle += 360.0f;
    showPivotPoint(false);
    showTextBox(false);
}

// Gives the direction from the pivot, where the committed move has put it, to a point. The x
// difference is the first argument of atan2, so 0 degrees lies along +y and 90 along +x. Closer
// than 5 units the direction would jump with the slightest movement, so 0 is returned.
float TpTransformLayerTool::angleToPoint(float x, float y)
{
    const double dx = static_cast<double>(x) - (static_cast<double>(m_pivotX) + m_committedOffsetX);
    const double dy = static_cast<double>(y) - (static_cast<double>(m_pivotY) + m_committedOffsetY);
    if (std::sqrt(dx * dx + dy * dy) < 5.0)
        return 0.0f;
    return static_cast<float>(std::atan2(dx, dy) * kXfDegreesPerRadian);
}

void TpTransformLayerTool::calcNewAngle(float x, float y)
{
    const float old = m_deltaAngle;
    const float down = angleToPoint(m_canvasDownX, m_canvasDownY);
    const float pen = angleToPoint(x, y);
    // The result is the whole turn since the press, down minus pen. A press straight along +x (90)
    // dragged to straight along +y (0) gives +90.
    m_deltaAngle = ((down - pen) - old) + old;
    // This must stand before the loops: taking 360 from an infinite value leaves it infinite, and
    // the loop would never end.
    if (!std::isfinite(m_deltaAngle))
        m_deltaAngle = 0.0f;
    while (m_deltaAngle >= 360.0f)
        m_deltaAngle -= 360.0f;
    while (m_deltaAngle <= -360.0f)
        m_deltaAngle += 360.0f;
    clipAngle();
}

// Keeps the sum of drag and accumulated angle within -360 to 360 by moving both by a full turn.
// With 200 and 300 the sum is 500; they become -160 and -60, sum -220, which is the same
// direction. The next drag event computes m_deltaAngle afresh, while the accumulated angle keeps
// its shift.
void TpTransformLayerTool::clipAngle()
{
    while (m_deltaAngle + m_accumulatedAngle < -360.0f) {
        m_deltaAngle += 360.0f;
        m_accumulatedAngle += 360.0f;
    }
    while (m_deltaAngle + m_accumulatedAngle > 360.0f) {
        m_deltaAngle -= 360.0f;
        m_accumulatedAngle -= 360.0f;
    }
}

// Gives the drag's turn as a positive angle: -90 comes back as 270, and 0 as 360.
float TpTransformLayerTool::getAngle() { return m_deltaAngle > 0.0f ? m_deltaAngle : m_deltaAngle + 360.0f; }

// The argument is not used; the angle comes from the members. The matrix is rebuilt from the full
// angle each time instead of being multiplied by a small turn, so rounding errors do not build up
// over a long drag.
void TpTransformLayerTool::rotateLayer(float)
{
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, kXfSlot);
    m_rotationMatrix.set(TpXFormMatrix::rotateMatrix(static_cast<float>(ox) + m_pivotX, static_cast<float>(oy) + m_pivotY,
                                                     m_accumulatedAngle + m_deltaAngle));
    // scaleLayer multiplies in the same order. Changing between turning and scaling therefore
    // keeps both parts and does not alter how they combine.
    const TpXFormMatrix product = m_rotationMatrix * m_scaleMatrix;
    updateProxy(product);
}

void TpTransformLayerTool::doScaleDown(float x, float y)
{
    m_dragScaleX = m_dragScaleY = 1.0f;
    TpCoords::convertToLayerStackCoords(x, y);
    m_canvasDownX = x;
    m_canvasDownY = y;
    beginManipulation(true);
    showTextBox(true);
    showPivotPoint(true);
}

void TpTransformLayerTool::doScaleDrag(float x, float y)
{
    TpCoords::convertToLayerStackCoords(x, y);
    calcNewScale(x, y);
    if (currentIsText())
        updateText();
    else
        scaleLayer();
    showTextBox(true);
}

void TpTransformLayerTool::doScaleUp(float, float)
{
    // The step is made before the factor is folded in. Scales multiply: a drag to 1.5 after an
    // earlier one to 2 leaves an accumulated scale of 3.
    endManipulation();
    m_accumulatedScaleX *= m_dragScaleX;
    m_accumulatedScaleY *= m_dragScaleY;
    showPivotPoint(false);
    showTextBox(false);
}

void TpTransformLayerTool::calcNewScale(float x, float y)
{
    const float dx = x - m_canvasDownX;
    const float dy = y - m_canvasDownY;
    // Moving right or up enlarges, left or down shrinks. The power makes equal ways back and forth
    // cancel out and keeps the factor above 0: a sum of 100 gives about 1.65, -100 about 0.61.
    const float e = dx + dy;
    const float k = static_cast<float>(std::pow(static_cast<double>(1.005f), static_cast<double>(e)));
    if (m_mode == eModeScaleAxis) {
        // The first drag event decides the axis by its larger movement, 1 for x and 2 for y, with
        // a tie going to y. It then holds until the release, so the axis cannot flip halfway.
        if (m_scaleAxis == 0)
            m_scaleAxis = std::fabs(dx) > std::fabs(dy) ? 1 : 2;
        m_dragScaleX = m_scaleAxis == 1 ? k : 1.0f;
        m_dragScaleY = m_scaleAxis == 1 ? 1.0f : k;
    } else {
        m_dragScaleX = m_dragScaleY = k;
    }
    clipScale();
}

// Limits the total scale and turns the result back into a factor for this drag. With a layer 2000
// wide at a committed scale of 2, a drag factor of 2 would make 8000; the scale is cut to 6000 /
// 2000 = 3 and the drag factor to 3 / 2 = 1.5.
void TpTransformLayerTool::clipScale()
{
    const LayerStackTransform committed = m_committedMatrix.asLayerStackTransform();
    const float cx = committed.scaleX, cy = committed.scaleY;
    float sx = cx * m_dragScaleX, sy = cy * m_dragScaleY;
    bool limited = false;
    if (sx * m_layerWidth > kXfMaxScaledSide) {
        sx = kXfMaxScaledSide / m_layerWidth;
        limited = true;
    }
    if (sy * m_layerHeight > kXfMaxScaledSide) {
        sy = kXfMaxScaledSide / m_layerHeight;
        limited = true;
    }
    for (float* s : {&sx, &sy}) {
        if (*s < kXfMinScale) {
            *s = kXfMinScale;
            limited = true;
        } else if (*s > kXfMaxScale) {
            *s = kXfMaxScale;
            limited = true;
        }
    }
    // The drag factor is rewritten only when a limit was hit, and the zero test keeps the division
    // defined.
    if (limited && cx != 0.0f && cy != 0.0f) {
        m_dragScaleX = sx / cx;
        m_dragScaleY = sy / cy;
    }
    if (m_dragScaleX < 0.0f)
        m_dragScaleX = 0.0f;
    if (m_dragScaleY < 0.0f)
        m_dragScaleY = 0.0f;
    // In the proportional mode both sides take the smaller factor, so a side stopped by an upper
    // limit stops the other one too and the layer keeps its proportions.
    if (m_mode != eModeScaleAxis)
        m_dragScaleX = m_dragScaleY = std::min(m_dragScaleX, m_dragScaleY);
}

void TpTransformLayerTool::scaleLayer()
{
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, kXfSlot);
    // As with the angle, the matrix is built anew from the total scale, accumulated times drag,
    // and not from the matrix of the last event.
    m_scaleMatrix.set(TpXFormMatrix::scaleMatrix(static_cast<float>(ox) + m_pivotX, static_cast<float>(oy) + m_pivotY,
                                                 m_dragScaleX * m_accumulatedScaleX, m_dragScaleY * m_accumulatedScaleY));
    const TpXFormMatrix product = m_rotationMatrix * m_scaleMatrix;
    updateProxy(product);
}

// ---------------------------------------------------------------------------------------------
// Preview, steps and commit

void TpTransformLayerTool::getCurrentLayerOffset()
{
    PaintCore.GetCurrentLayerOffset(m_untransformedOffsetX, m_untransformedOffsetY, kXfCurrentLayer, kXfSlot);
    m_layerOffsetCaptured = true;
    int x = 0, y = 0, w = 0, h = 0;
    xfLayerBounds(x, y, w, h);
    m_layerCentreX = static_cast<float>(x) + static_cast<float>(w) * 0.5f;
    m_layerCentreY = static_cast<float>(y) + static_cast<float>(h) * 0.5f;
}

// The pivot is the middle of the layer's bounds in whole units, so x 10 with width 5 gives 12. A
// text layer uses the pivot of its text object; without an object the old pivot stays.
void TpTransformLayerTool::setPivot()
{
    if (currentIsText()) {
        const int layer = PaintCore.GetCurrentLayer(kXfSlot);
        if (LayerTextObj* text = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, kXfSlot))) {
            m_pivotX = text->getPivot().x;
            m_pivotY = text->getPivot().y;
        }
        return;
    }
    int x = 0, y = 0, w = 0, h = 0;
    xfLayerBounds(x, y, w, h);
    m_pivotX = static_cast<float>(x + w / 2);
    m_pivotY = static_cast<float>(y + h / 2);
}

// Common start of every drag. Text layers only load their state from the text object; for others
// the first turn or scale also takes the snapshot, crops the layer and starts the proxy. Later
// drags in the same preview find the proxy running and skip that part.
void TpTransformLayerTool::beginManipulation(bool withProxy)
{
    if (currentIsText()) {
        getCurrentLayerOffset();
        PaintCore.OverrideDisplayFilter(true);
        m_deltaAngle = 0.0f;
        m_committedOffsetX = m_committedOffsetY = 0.0f;
        m_dragScaleX = m_dragScaleY = 1.0f;
        m_moveDeltaX = m_moveDeltaY = m_textMoveDeltaX = m_textMoveDeltaY = 0.0f;
        m_workingText = nullptr;
        const int layer = PaintCore.GetCurrentLayer(kXfSlot);
        if (LayerTextObj* text = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, kXfSlot))) {
            // A copy, because updateText sets new objects on the layer during the drag and the
            // undo command needs the text as it was at the press.
            m_textBefore = aw::Reference<LayerTextObj>(new LayerTextObj(*text));
            text->getScales(m_accumulatedScaleX, m_accumulatedScaleY);
            // The text object holds radians, while the tool counts in degrees.
            m_accumulatedAngle = static_cast<float>(static_cast<double>(text->getRotation()) * kXfDegreesPerRadian);
            m_textOriginX = text->getPivot().x;
            m_textOriginY = text->getPivot().y;
            float w = 0.0f, h = 0.0f;
            text->getSize(w, h);
            // A width of 0 is taken as a size not measured yet. It is measured and stored now,
            // since updateTextLayerOffset places the layer by half the width and height.
            if (w == 0.0f) {
                TpDrawImage::GetTextSize(text, w, h, nullptr, nullptr);
                text->setSize(w, h);
            }
        }
        setPivot();
        return;
    }
    if (withProxy && !m_inProxy) {
        // The snapshot has to be taken before the crop below, which cuts away what lies beyond the
        // margin. It is the way back if the transform ends up as no change at all.
        takeLayerSnapshot();
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, kXfSlot);
        xfCropSide(x, w);
        xfCropSide(y, h);
        const int layer = PaintCore.GetCurrentLayer(kXfSlot);
        PaintCore.CropLayer(ilTile(x, y, 0, w, h, 1), PaintCore.GetLayerHandle(layer, kXfSlot), false);
        int bx = 0, by = 0, bw = 0, bh = 0;
        xfLayerBounds(bx, by, bw, bh);
        // Measured after the crop, as these are the sizes clipScale checks against the largest
        // allowed side.
        m_layerWidth = static_cast<float>(bw);
        m_layerHeight = static_cast<float>(bh);
        setPivot();
        beginProxy();
    }
    PaintCore.OverrideDisplayFilter(true);
    m_moveDeltaX = m_moveDeltaY = 0.0f;
    const TpXFormMatrix committed = m_committedMatrix;
    // Shows the committed state in the new preview at once, so the layer does not jump back to its
    // untransformed look before the first drag event.
    updateProxy(committed);
}

void TpTransformLayerTool::beginProxy()
{
    // A proxy still running in the engine is ended before a new one begins.
    if (PaintCore.InProxy(kXfSlot))
        PaintCore.EndProxy(kXfSlot);
    if (currentIsText()) {
        setPivot();
    } else if (m_layerOffsetCaptured) {
        // The layer goes back to its original offset, because updateProxy adds the committed
        // offset to the preview's transform. Without this, a layer already moved by 50 would
        // appear moved by 100.
        PaintCore.SetCurrentLayerOffset(xfIdentity(), m_untransformedOffsetX, m_untransformedOffsetY, kXfCurrentLayer,
                                        kXfSlot, false, false);
        setPivot();
    }
    ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
    // Zoomed out, the drag is shown at the view's resolution: one resample of the layer per
    // update, the size of the view, instead of the canvas's.
    parameters.SetViewResolutionPreview(true);
    int layer = PaintCore.GetCurrentLayer(kXfSlot);
    PaintCore.BeginProxy(parameters, 1, &layer, kXfSlot);
    m_inProxy = true;
}

// Shows a matrix together with the committed offset and the running move. Inside the proxy all of
// it goes into one transform. Without a proxy the layer's own offset is set, and the matrix is
// only remembered as the current one.
void TpTransformLayerTool::updateProxy(const TpXFormMatrix& m)
{
    const TpXFormMatrix matrix = m; // m may be one of the shared results
    if (m_inProxy) {
        LayerPivot pivot;
        pivot.set = true;
        PaintCore.SetCurrentLayerPivot(pivot, kXfCurrentLayer, kXfSlot);
        LayerStackTransform t = matrix.asLayerStackTransform();
        t.offsetX += m_committedOffsetX + m_moveDeltaX;
        t.offsetY += m_committedOffsetY + m_moveDeltaY;
        // The offsets were changed after the transform was built, so its matrix has to be made
        // again before the engine gets it.
        t.RegenMatrix();
        std::unique_ptr<awBusyCursor> busy;
        if (xfSlowPreview)
            busy = std::make_unique<awBusyCursor>();
        awOS::StopWatch watch;
        watch.start();
        PaintCore.ProxyXFormLayers(t, static_cast<FilterMethod>(0), static_cast<FilterMethod>(0), kXfSlot);
        // The time of this update decides about the busy cursor of the next, as the cursor has to
        // be up before the slow call begins.
        xfSlowPreview = watch.stop() > kXfSlowPreviewSeconds;
    } else {
        // The offset is set from its parts and not added to the present one, so repeated events do
        // not pile up: original 10, committed 20 and a drag of 5 give 35.
        PaintCore.SetCurrentLayerOffset(xfIdentity(), m_committedOffsetX + m_moveDeltaX + m_untransformedOffsetX,
                                        m_committedOffsetY + m_moveDeltaY + m_untransformedOffsetY, kXfCurrentLayer,
                                        kXfSlot, true, false);
    }
    m_currentMatrix = matrix;
}

void TpTransformLayerTool::damageCanvasAndUpdate()
{
    PaintCore.DamageScreenRegion(PaintCore.GetCanvasScrnBounds(kXfSlot), true, kXfSlot);
    PaintCore.ForceUpdate();
}

// Common end of every drag: the display override goes off, the canvas is repainted, and a real
// change becomes one undo step. A text layer records a text command instead and leaves the
// committed matrix and offset alone.
void TpTransformLayerTool::endManipulation()
{
    if (currentIsText()) {
        // The override is switched off also after a press that changed nothing.
        if (m_textBefore && m_workingText) {
            (void)TpTransformTextCommand::performCommand(m_textBefore.get(), m_workingText.get());
            dropTextObjects();
        }
        m_textBefore = nullptr;
        PaintCore.OverrideDisplayFilter(false);
        damageCanvasAndUpdate();
        return;
    }
    PaintCore.OverrideDisplayFilter(false);
    damageCanvasAndUpdate();
    // A press without effect leaves no step in the history.
    if (m_moveDeltaX == 0.0f && m_moveDeltaY == 0.0f && m_committedMatrix.equals(m_currentMatrix))
        return;
    // Without an undo manager, or with undo switched off, the transform goes on without steps:
    // a command made for no group would belong to nothing.
    if (awUndo::Group* group = TpCommandSupport::newGroup("TransformLayer")) {
        auto* step = new TpTransformLayerCommand(group, nullptr, m_committedMatrix, m_committedOffsetX,
                                                 m_committedOffsetY, m_currentMatrix,
                                                 m_committedOffsetX + m_moveDeltaX, m_committedOffsetY + m_moveDeltaY);
        // Only the first step of a preview carries the snapshot, so undoing back to the start can
        // also restore what the crop removed. The flag keeps later steps from storing it again.
        if (m_snapshot && !m_snapshotRecorded) {
            step->setLayerSnapshot(m_snapshot.get(), m_snapshotOffsetX, m_snapshotOffsetY);
            m_snapshotRecorded = true;
        }
    }
    // The committed state moves on only after the step is made, as the step takes its "before"
    // from it. The deltas go to 0 because they are now part of the offset.
    m_committedMatrix = m_currentMatrix;
    m_committedOffsetX += m_moveDeltaX;
    m_committedOffsetY += m_moveDeltaY;
    m_moveDeltaX = m_moveDeltaY = 0.0f;
}

// Copies the layer's pixels and offset before the preview changes them. Only a layer image that is
// an ilSmartImage gets a copy; for others the snapshot stays null and restoring does nothing.
void TpTransformLayerTool::takeLayerSnapshot()
{
    m_snapshot = nullptr;
    m_snapshotRecorded = false;
    ilImage* image = PaintCore.GetCurrentLayerImage(kXfSlot);
    if (auto* paged = dynamic_cast<ilSmartImage*>(image)) {
        const ilPixel fill(ilUChar, 4, paged->getFill().getData());
        aw::Reference<ilSmartImage> copy(new ilSmartImage(fill));
        const ilTile b = paged->getBounds();
        // An empty layer still gets a snapshot, only without pixels; restoring it then empties the
        // layer.
        if (b.nx > 0 && b.ny > 0)
            (void)copy->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, paged, b.x, b.y, 0);
        m_snapshot = copy;
    }
    PaintCore.GetCurrentLayerOffset(m_snapshotOffsetX, m_snapshotOffsetY, kXfCurrentLayer, kXfSlot);
}

// Puts the pixels and offset back as they were at the snapshot. The snapshot is used up by this,
// so a second call does nothing.
void TpTransformLayerTool::restoreLayerToSnapshot()
{
    if (!m_snapshot)
        return;
    const ilTile s = m_snapshot->getBounds();
    if (auto* paged = dynamic_cast<ilSmartImage*>(PaintCore.GetCurrentLayerImage(kXfSlot))) {
        // Both the snapshot's area and the layer's present area are filled before the copy, as
        // either may reach beyond the other. Pixels outside the snapshot would otherwise stay.
        const ilPixel fill = paged->getFill();
        (void)paged->fillTile3D(s.x, s.y, 0, s.nx, s.ny, 1, fill.getData());
        const ilTile present = paged->getBounds();
        (void)paged->fillTile3D(present.x, present.y, 0, present.nx, present.ny, 1, fill.getData());
        paged->ShrinkBounds_();
        if (s.nx > 0 && s.ny > 0)
            (void)paged->copyTile3D(s.x, s.y, 0, s.nx, s.ny, 1, m_snapshot.get(), s.x, s.y, 0);
        PaintCore.SetCurrentLayerOffset(xfIdentity(), m_snapshotOffsetX, m_snapshotOffsetY, kXfCurrentLayer, kXfSlot,
                                        false, false);
    }
    m_snapshot = nullptr;
    m_snapshotRecorded = false;
}

// With commit false only the preview ends, as undo and redo need it. With commit true the
// committed state is made permanent.
void TpTransformLayerTool::endProxy(bool commit)
{
    if (PaintCore.InProxy(kXfSlot))
        PaintCore.EndProxy(kXfSlot);
    m_inProxy = false;
    if (!commit)
        return;
    if (currentIsText()) {
        // Both objects are still set only when a text drag was not brought to its end, since
        // endManipulation lets go of them.
        if (m_workingText && m_textBefore) {
            (void)TpTransformTextCommand::performCommand(m_textBefore.get(), m_workingText.get());
            m_textBefore = nullptr;
        }
        return;
    }
    // When undo has brought everything back to the start there is nothing to resample, and the
    // snapshot takes back the crop made for the preview.
    if (m_committedOffsetX != 0.0f || m_committedOffsetY != 0.0f || !m_committedMatrix.isIdentity())
        commitXForm();
    else
        restoreLayerToSnapshot();
}

// Makes the committed state permanent as one undo group. A pure move changes just the offset and
// leaves the pixels untouched; anything else is resampled once from the original pixels, however
// many drags led to it. Afterwards the tool is as before its first press.
void TpTransformLayerTool::commitXForm()
{
    awBusyCursor busy;
    // Without a group the commit still happens, with no steps.
    awUndo::Group* group = TpCommandSupport::newGroup("TransformLayerCommit");
    if (group != nullptr) {
        // The redraw commands are the first and last of the group, with true here and false at the
        // end. The transform command and the paint records have to be added between them.
        new TpBlockRedrawCommand(group, nullptr, true, true);
        // This command carries the layer's centre in place of an "after" state; onUndo reads it
        // back as extra1 and extra2.
        new TpTransformLayerCommand(group, nullptr, m_committedMatrix, m_committedOffsetX, m_committedOffsetY,
                                    m_layerCentreX, m_layerCentreY);
    }
    LayerStackTransform t = m_committedMatrix.asLayerStackTransform();
    // The whole shift is the part inside the matrix, which comes from turning or scaling about a
    // pivot, plus the moves. It is taken out of the resample and added to the layer's offset
    // afterwards.
    const float dx = t.offsetX + m_committedOffsetX;
    const float dy = t.offsetY + m_committedOffsetY;
    const bool pureMove = t.rotation == 0.0f && t.scaleX == 1.0f && t.scaleY == 1.0f;
    // A move changes only the layer's offset: a paint record of the layer in the group gives the
    // offset before and after back on undo and redo, as the resample's records do for the rest.
    const bool recordMove = pureMove && group != nullptr;
    if (pureMove) {
        // During the preview the layer already stood at its moved place. It goes back first, so
        // the shift below is not added twice: from 60 back to 10, then 10 + 50 = 60. The paint
        // record started next also sees the true offset as its "before".
        PaintCore.SetCurrentLayerOffset(xfIdentity(), m_untransformedOffsetX, m_untransformedOffsetY, kXfCurrentLayer,
                                        kXfSlot, false, false);
        if (recordMove) {
            TpPaintCoreCommand::setUndoGroup(group);
            PaintCore.BeginPendingStrokeRecord();
        }
    } else {
        t.offsetX = 0.0f;
        t.offsetY = 0.0f;
        t.RegenMatrix();
        TpPaintCoreCommand::setUndoGroup(group);
        // The filters are chosen by the x scale alone: below 0.5 the reducing filter is 2, from
        // 2.0 on the enlarging filter is 2, and 1 is used otherwise. A scale of 0.4 gives 2 and 1.
        const int reduce = t.scaleX < 0.5f ? 2 : 1;
        const int enlarge = t.scaleX >= 2.0f ? 2 : 1;
        m_lastReduceFilter = reduce;
        m_lastEnlargeFilter = enlarge;
        int layer = PaintCore.GetCurrentLayer(kXfSlot);
        PaintCore.XFormImageLayers(t, 1, &layer, static_cast<FilterMethod>(reduce), static_cast<FilterMethod>(enlarge),
                                   kXfSlot, false);
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
    }
    // The offset is read again here and not taken from the saved one, because the resample may
    // have changed it.
    float ox = 0.0f, oy = 0.0f;
    PaintCore.GetCurrentLayerOffset(ox, oy, kXfCurrentLayer, kXfSlot);
    PaintCore.SetCurrentLayerOffset(xfIdentity(), ox + dx, oy + dy, kXfCurrentLayer, kXfSlot, false, false);
    if (recordMove) {
        // The record is closed only after the new offset is set, so that it holds both the old and
        // the new one.
        PaintCore.AddPendingStrokeRecord();
        TpPaintCoreCommand::setUndoGroupNoUpdate(nullptr);
    }
    if (group != nullptr)
        new TpBlockRedrawCommand(group, nullptr, false, true);
    if (!pureMove || recordMove)
        TpPaintCoreCommand::setUndoGroup(nullptr);
    PaintCore.ForceUpdate();
    // The resample is done: the snapshot is no longer the way back (the undo records are).
    m_snapshot = nullptr;
    m_snapshotRecorded = false;
    // Everything must return to neutral, since the pixels now contain the transform; anything left
    // would be applied a second time. The next press reads the offset afresh.
    m_deltaAngle = m_accumulatedAngle = 0.0f;
    m_moveDeltaX = m_moveDeltaY = 0.0f;
    m_dragScaleX = m_dragScaleY = m_accumulatedScaleX = m_accumulatedScaleY = 1.0f;
    m_committedOffsetX = m_committedOffsetY = 0.0f;
    m_committedMatrix.identity();
    m_currentMatrix.identity();
    m_rotationMatrix.identity();
    m_scaleMatrix.identity();
    m_layerOffsetCaptured = false;
}

// Sets the committed state from outside, for undo, redo and a pending start, and shows it. Values
// of a running drag are dropped.
void TpTransformLayerTool::setXForm(const TpXFormMatrix& m, float x, float y)
{
    m_committedMatrix = m;
    m_committedOffsetX = x;
    m_committedOffsetY = y;
    m_deltaAngle = m_accumulatedAngle = 0.0f;
    m_dragScaleX = m_dragScaleY = m_accumulatedScaleX = m_accumulatedScaleY = 1.0f;
    if (m_committedMatrix.isIdentity()) {
        // Without turn or scale no proxy is needed, so the preview ends and the uncropped pixels
        // come back.
        if (m_inProxy) {
            endProxy(false);
            restoreLayerToSnapshot();
        }
        if (!m_layerOffsetCaptured) {
            float lx = 0.0f, ly = 0.0f;
            PaintCore.GetCurrentLayerOffset(lx, ly, kXfCurrentLayer, kXfSlot);
            int bx = 0, by = 0, bw = 0, bh = 0;
            xfLayerBounds(bx, by, bw, bh);
            // Works out the original offset from the stored centre, which is needed after undoing
            // a commit. With the layer at offset 60, its centre now at 150 and the stored centre
            // at 100, the result is 60 + 100 - 150 = 10.
            m_untransformedOffsetX = lx + m_layerCentreX - (static_cast<float>(bx) + static_cast<float>(bw) * 0.5f);
            m_untransformedOffsetY = ly + m_layerCentreY - (static_cast<float>(by) + static_cast<float>(bh) * 0.5f);
            m_layerOffsetCaptured = true;
        }
    } else {
        const LayerStackTransform t = m_committedMatrix.asLayerStackTransform();
        // The next drag builds on these sums, so angle and scale are read back out of the matrix.
        m_accumulatedAngle = t.rotation;
        m_accumulatedScaleX = t.scaleX;
        m_accumulatedScaleY = t.scaleY;
        if (!m_inProxy)
            beginProxy();
    }
    const TpXFormMatrix committed = m_committedMatrix;
    updateProxy(committed);
    damageCanvasAndUpdate();
}

void TpTransformLayerTool::selectLayerAndRefresh(int layer)
{
    PaintCore.SetCurrentLayer(layer, kXfSlot, true, false);
    TpPanelLink::sRefreshLayerPanel();
}

// Goes back to the state before a step. With the tool active the preview is updated at once;
// otherwise the state is stored and onStart rebuilds the preview when the tool is next started.
void TpTransformLayerTool::onUndo(const TpTransformLayerCommand& command)
{
    // The undone command was a commit: its stored centre is needed by setXForm, and clearing the
    // flag makes setXForm work out the offset again.
    if (command.committed()) {
        m_layerCentreX = command.extra1();
        m_layerCentreY = command.extra2();
        m_layerOffsetCaptured = false;
    }
    TpToolLink* link = TpToolLink::sInstalled();
    const TpTransformLayerCommand::State& before = command.before();
    if (link != nullptr && link->isToolActive(eToolTransformLayer)) {
        if (!m_inProxy)
            selectLayerAndRefresh(command.layer());
        // A step without a snapshot leaves the tool's own, which belongs to the same preview.
        aw::Reference<ilSmartImage> image;
        float sx = 0.0f, sy = 0.0f;
        if (command.getLayerSnapshot(image, sx, sy)) {
            m_snapshot = image;
            // The snapshot came from a command, so it counts as recorded and the next step does
            // not store it once more.
            m_snapshotRecorded = true;
            m_snapshotOffsetX = sx;
            m_snapshotOffsetY = sy;
        }
        setXForm(before.matrix, before.a, before.b);
        // Back at the very start of the preview, the next press has to read the layer's offset
        // anew.
        if (before.matrix.isIdentity() && before.a == 0.0f && before.b == 0.0f)
            m_layerOffsetCaptured = false;
        else
            setPivot();
        return;
    }
    m_pendingUndoState = true;
    m_pendingLayer = command.layer();
    m_committedMatrix = before.matrix;
    m_committedOffsetX = before.a;
    m_committedOffsetY = before.b;
    if (command.committed())
        TpBlockRedrawCommand::sm_disableNextRedrawOnUnblock = true;
}

// The counterpart of onUndo, with the "after" state of the step.
void TpTransformLayerTool::onRedo(const TpTransformLayerCommand& command)
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (link != nullptr && link->isToolActive(eToolTransformLayer)) {
        if (command.committed()) {
            // Redoing a commit only ends the preview, without committing: the pixels and offset
            // come from the paint records in the same group, and a second commit would transform
            // the layer twice.
            if (m_inProxy)
                endProxy(false);
            m_layerOffsetCaptured = false;
            m_committedMatrix.identity();
            m_rotationMatrix.identity();
            m_scaleMatrix.identity();
            m_committedOffsetX = m_committedOffsetY = 0.0f;
            return;
        }
        if (!m_inProxy)
            selectLayerAndRefresh(command.layer());
        const TpTransformLayerCommand::State& before = command.before();
        // This is the first step of a preview, so the layer is still at its original place. That
        // has to be read before setXForm moves it.
        if (before.matrix.isIdentity() && before.a == 0.0f && before.b == 0.0f)
            getCurrentLayerOffset();
        setXForm(command.after().matrix, command.after().a, command.after().b);
        setPivot();
        return;
    }
    if (command.committed())
        return;
    m_pendingUndoState = true;
    m_pendingLayer = command.layer();
    m_committedMatrix = command.after().matrix;
    m_committedOffsetX = command.after().a;
    m_committedOffsetY = command.after().b;
}

// ---------------------------------------------------------------------------------------------
// Text layers

void TpTransformLayerTool::dropTextObjects()
{
    m_textBefore = nullptr;
    m_workingText = nullptr;
}

void TpTransformLayerTool::updateText()
{
    const int layer = PaintCore.GetCurrentLayer(kXfSlot);
    void* handle = PaintCore.GetLayerHandle(layer, kXfSlot);
    LayerTextObj* text = PaintCore.GetLayerTextObject(handle);
    if (text == nullptr)
        return;
    // The pivot is the one from the press plus the whole move so far, so repeated events do not
    // add up.
    const LayerTextObj::Point pivot(m_textOriginX + m_textMoveDeltaX, m_textOriginY + m_textMoveDeltaY);
    const float angle = m_deltaAngle + m_accumulatedAngle;
    // Every event makes a new object with total scale and angle. m_workingText ends up as the last
    // one and becomes the "after" of the undo command.
    aw::Reference<LayerTextObj> working(new LayerTextObj(*text));
    working->setScales(m_dragScaleX * m_accumulatedScaleX, m_dragScaleY * m_accumulatedScaleY);
    working->setRotation(static_cast<float>(static_cast<double>(angle) / kXfDegreesPerRadian));
    working->setPivot(pivot);
    m_workingText = working;
    PaintCore.SetLayerTextObject(working.get(), handle, kXfSlot);
    // The offset is worked out from the new object, so it has to follow the call that sets it on
    // the layer and come before the text is drawn.
    updateTextLayerOffset(layer);
    if (TpCanvasLink* view = TpCanvasLink::sInstalled())
        (void)view->RenderText(handle);
}

// Places the layer's image so that the text's middle lies on its pivot, whatever the angle and
// scale. For a pivot of (100, 50), a size of 40 by 20 and a minimum of (0, 0) the offset is (80,
// 40).
void TpTransformLayerTool::updateTextLayerOffset(int layer)
{
    void* handle = PaintCore.GetLayerHandle(layer, kXfSlot);
    LayerTextObj* text = PaintCore.GetLayerTextObject(handle);
    if (text == nullptr)
        return;
    float sx = 1.0f, sy = 1.0f, w = 0.0f, h = 0.0f;
    text->getScales(sx, sy);
    text->getSize(w, h);
    TpDrawImage::Point minimum, size;
    TpDrawImage::getTargetSizeAndOffset(TpDrawImage::Point{0.0f, 0.0f}, TpDrawImage::Point{w, h},
                                        TpDrawImage::Point{sx, sy}, text->getRotation(),
                                        TpDrawImage::Point{w * 0.5f, h * 0.5f}, minimum, size);
    const LayerTextObj::Point& p = text->getPivot();
    PaintCore.SetCurrentLayerOffset(xfIdentity(), p.x - w * 0.5f + minimum.x, p.y - h * 0.5f + minimum.y, layer,
                                    kXfSlot, false, true);
}

// ---------------------------------------------------------------------------------------------
// The value box and the pivot mark

awString::IString TpTransformLayerTool::textBoxText() const
{
    char buffer[32];
    if (m_mode == eModeRotate) {
        // To the nearest degree on both sides of 0, so that a quarter turn either way reads 90
        // (truncation would move every negative angle a degree toward 0).
        const int a = static_cast<int>(std::floor(m_deltaAngle + m_accumulatedAngle + 0.5f));
        // The box shows the angle with its sign turned and within half a turn: 90 gives 270 and
        // then -90, while 270 gives 90 and 0 gives 360 and then 0.
        int d = 360 - a;
        while (d > 180)
            d -= 360;
        while (d < -180)
            d += 360;
        // The degree sign is written as its two UTF-8 bytes, so the string below has to be made
        // with eUTF8.
        std::snprintf(buffer, sizeof buffer, "%d\xC2\xB0", d);
    } else {
        const LayerStackTransform committed = m_committedMatrix.asLayerStackTransform();
        // One number stands for both axes, their mean: scales of 1.5 and 1.0 read as 125%.
        const float mean = (committed.scaleX * m_dragScaleX + committed.scaleY * m_dragScaleY) * 0.5f * 100.0f;
        std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(std::trunc(mean + 0.5f)));
    }
    return awString::IString(buffer, awString::eUTF8);
}

void TpTransformLayerTool::showTextBox(bool show)
{
    if (!show) {
        m_valueBox.hide();
        return;
    }
    // The template is a long value of the same kind, so the box is sized by it and not by the
    // number of the moment.
    const awString::IString sizeTemplate(m_mode == eModeRotate ? L"-999\u00B0" : L"1999%");
    m_valueBox.show(sizeTemplate, textBoxText());
}

void TpTransformLayerTool::showPivotPoint(bool show)
{
    if (!show) {
        m_pivotMarker.hide();
        return;
    }
    // The mark stands at the pivot as shown, with the committed and the running move added.
    m_pivotMarker.show(m_committedOffsetX + m_moveDeltaX + m_pivotX, m_committedOffsetY + m_moveDeltaY + m_pivotY);
}
