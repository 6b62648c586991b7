/*
 * Turns pen input into warp events and passes them to the manipulator that owns the quad. A live
 * pen signal goes first through the event compressor, whose own signals come back to the
 * onHandleDefer methods; these scale the point and feed the warp action, and the action's events
 * arrive at onStart, onDown, onDrag, onUp and onFinish. A replay enters at those events without
 * the pen handlers. m_bakeOnFinish carries the choice between keeping and dropping the warp from
 * terminateTool to onFinish. init() has to come before exit(), which returns at once when nothing
 * was begun.
 */
#include "TpWarpTool.h"

#include "TpSketchToolManager.h"

#include "EventCompressHelper.h"
#include "TpPenEvent.h"
#include "TpZazevaDeroController.h"

#include "TpWarpAction.h"
#include "TpWarpCommand.h"
#include "WarpEngine.h"

#include "PaintManager.h"
#include "awBusyCursor.h"
#include "awPlaybackManager.h"
#include "awTimer.h"

#include <initializer_list>

namespace {
constexpr int kWarpToolSlot = PaintManager::kCurrentSlot;
// Shift alone: the drag keeps to one axis.
constexpr std::uint32_t kWarpShiftAlone = 1u;

awTool* makeWarpTool(const TpSketchToolManager::FactoryArgs& args) { return new TpWarpTool(args.manager); }

bool warpToolPlayingBack()
{
    // No playback manager at all counts as not playing.
    awPlaybackManager* manager = awPlaybackManager::sExisting();
    return manager != nullptr && manager->isPlaying();
}

// A replay drives the warp without making the tool current. One that ends with the warp still
// open (its recording stopped in the middle of a warp) would leave the grips on screen over the
// tool that is current, the pen painting under them: the warp is committed, as a switch of tools
// commits it. With the warp tool current the open warp is the tool's own and stays.
void finishReplayedWarp()
{
    if (!TpSketchToolManager::inited())
        return;
    TpSketchToolManager* tools = TpSketchToolManager::instance();
    // A cast of a null pointer gives null too, so the one test below covers both a slot without a
    // tool and a slot holding another type.
    auto* warp = dynamic_cast<TpWarpTool*>(tools->getTool(eToolWarp));
    if (warp == nullptr || warp == tools->currentTool() || !warp->isReady())
        return;
    warp->bakeDown();
}
} // namespace

TpWarpTool::TpWarpTool(TpSketchToolManager* manager)
    : TpTool(manager), m_manip(std::make_unique<WarpManip>(this, manager)),
      m_compressor(std::make_unique<EventCompressHelper>(0.05))
{
    // The handler holds a bare this; the manipulator that stores it is owned by the tool and is
    // destroyed in the tool's destructor.
    m_manip->terminateHandler = [this](bool bake, bool deferred) { terminateTool(bake, deferred); };
    connectEventCompressHelperSignals(true);
}

TpWarpTool::~TpWarpTool()
{
    // Signals are cut before the members go, so no pen event or timer tick reaches a
    // half-destroyed tool. Resetting the manipulator drops a warp that is still ready, because its
    // destructor exits without baking. The action goes last: by then m_manip is null, and the role
    // methods test for that.
    m_signalClient.disconnectAll();
    connectEventCompressHelperSignals(false);
    m_terminationTimer.reset();
    m_manip.reset();
    sHandOverAction(m_action);
    m_action = nullptr;
}

bool TpWarpTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolWarp, &makeWarpTool);
    awPlaybackManager::instance()->addPlaybackEndHook(&finishReplayedWarp);
    return true;
}

void TpWarpTool::connectSignals(bool on)
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    if (on) {
        pens.penDownSignal.connect(this, &TpWarpTool::onPenDown, m_signalClient);
        pens.penDragSignal.connect(this, &TpWarpTool::onPenDrag, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpWarpTool::onPenMoveInAir, m_signalClient);
        pens.penMoveOverLagoonSignal.connect(this, &TpWarpTool::onPenMoveOverLagoon, m_signalClient);
        pens.penUpSignal.connect(this, &TpWarpTool::onPenUp, m_signalClient);
    } else {
        for (awRTB::SignalBase* signal : std::initializer_list<awRTB::SignalBase*>{
                 &pens.penDownSignal, &pens.penDragSignal, &pens.penMoveInAirSignal, &pens.penMoveOverLagoonSignal,
                 &pens.penUpSignal})
            signal->disconnectInstance(this);
    }
}

void TpWarpTool::connectEventCompressHelperSignals(bool on)
{
    if (!m_compressor)
        return;
    if (on) {
        m_compressor->penDownSignal.connect(this, &TpWarpTool::onHandleDeferPenDown, m_compressorClient);
        m_compressor->penDragSignal.connect(this, &TpWarpTool::onHandleDeferPenDrag, m_compressorClient);
        m_compressor->penUpSignal.connect(this, &TpWarpTool::onHandleDeferPenUp, m_compressorClient);
    } else {
        m_compressor->penDownSignal.disconnectInstance(this);
        m_compressor->penDragSignal.disconnectInstance(this);
        m_compressor->penUpSignal.disconnectInstance(this);
    }
}

bool TpWarpTool::init()
{
    awBusyCursor busy;
    if (!hookedUpSignals()) {
        connectSignals(true);
        setHookedUpSignals(true);
    }
    m_exited = false;
    // Baking is the default end, so leaving the tool without pressing a button keeps the warp.
    // terminateTool() overwrites this just before it asks for the end.
    m_bakeOnFinish = true;
    if (m_action == nullptr)
        m_action = new TpWarpAction(true);
    m_action->begin(0.0f, 0.0f);
    activeToolPaletteIcon(true);
    return true;
}

bool TpWarpTool::exit()
{
    // m_exited starts true and init() clears it, so an exit() before any init(), or a second
    // exit(), does nothing and still reports success.
    if (m_exited)
        return true;
    awBusyCursor busy;
    m_exited = true;
    connectSignals(false);
    setHookedUpSignals(false);
    if (m_action != nullptr) {
        m_action->finish(0.0f, 0.0f);
        // finish() comes first because it closes the warp through onFinish(). The member is
        // cleared before the hand-over, so neither the destructor nor a later pen event uses the
        // action again.
        TpWarpAction* action = m_action;
        m_action = nullptr;
        sHandOverAction(action);
    }
    activeToolPaletteIcon(false);
    return true;
}

void TpWarpTool::pause()
{
    // The action stays begun and the warp stays open; just the pen and the overlays go, so
    // resume() carries on with the same warp.
    connectSignals(false);
    setHookedUpSignals(false);
    activeToolPaletteIcon(false);
    m_manip->pause();
}

bool TpWarpTool::resume()
{
    if (!hookedUpSignals()) {
        connectSignals(true);
        setHookedUpSignals(true);
    }
    activeToolPaletteIcon(true);
    m_manip->resume();
    return true;
}

bool TpWarpTool::warpOpen() const { return m_manip && m_manip->isOpen(); }

int TpWarpTool::cursorId() const
{
    // The refusals come first: a locked or inactive layer, then no open warp. After that the
    // current id decides, and whatever is neither zone (a grip, an edge, a button or -1 for
    // nothing) gets the arrow.
    const int layer = PaintCore.GetCurrentLayer(kWarpToolSlot);
    if (PaintCore.isLayerLocked(layer, kWarpToolSlot) || !PaintCore.isLayerActive(layer, kWarpToolSlot))
        return eCursorNotAllowed;
    if (!warpOpen())
        return eCursorNotAllowed;
    const int id = m_manip->currentId();
    return id == WarpManip::eInside ? eCursorMove : id == WarpManip::eOutside ? eCursorRotate : eCursorArrow;
}

void TpWarpTool::setCursor()
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCurrentCursor(cursorId());
}

void TpWarpTool::DoCursor(float, float) { setCursor(); }

// ---------------------------------------------------------------------------------------------
// The live pen

void TpWarpTool::onPenDown(const TpPenEvent& event)
{
    if (m_compressor)
        (void)m_compressor->handlePenDown(event);
}

void TpWarpTool::onPenDrag(const TpPenEvent& event)
{
    if (m_compressor)
        (void)m_compressor->handlePenDrag(event);
}

void TpWarpTool::onPenUp(const TpPenEvent& event)
{
    if (m_compressor)
        (void)m_compressor->handlePenUp(event);
}

void TpWarpTool::onPenMoveInAir(const TpPenEvent& event)
{
    m_overLagoon = false;
    if (warpOpen()) {
        // On a miss hitTest() returns false but still fills id with the inside or outside zone.
        // The second updateManip() makes that zone current, which is what cursorId() reads.
        int id = -1;
        if (!m_manip->hitTest(event.x * event.viewScale, event.y * event.viewScale, id))
            m_manip->updateManip(-1, WarpManip::eNormal);
        m_manip->updateManip(id, WarpManip::eRolledOver);
    }
    setCursor();
}

void TpWarpTool::onPenMoveOverLagoon(const TpPenEvent&)
{
    m_overLagoon = true;
    if (warpOpen())
        m_manip->updateManip(-1, WarpManip::eNormal);
    setCursor();
}

void TpWarpTool::onHandleDeferPenDown(const TpPenEvent& event)
{
    // A press that follows a hover over the lagoon is dropped. The flag holds until the pen next
    // moves in the air.
    if (m_overLagoon)
        return;
    if (m_action != nullptr)
        m_action->down(event.x * event.viewScale, event.y * event.viewScale);
    setCursor();
}

void TpWarpTool::onHandleDeferPenDrag(const TpPenEvent& event)
{
    // The constraint changes x and y in place before the action gets them, so the action holds
    // points already on the locked axis and a replay needs no Shift state. Shift together with
    // another modifier leaves the drag free.
    float x = event.x * event.viewScale, y = event.y * event.viewScale;
    m_manip->updateMousePosition(event.modifiers == kWarpShiftAlone, x, y);
    if (m_action != nullptr)
        m_action->drag(x, y);
    setCursor();
}

void TpWarpTool::onHandleDeferPenUp(const TpPenEvent& event)
{
    if (m_action != nullptr)
        m_action->up(event.x * event.viewScale, event.y * event.viewScale);
    setCursor();
}

// ---------------------------------------------------------------------------------------------
// The action's events

void TpWarpTool::onStart(TpWarpAction*)
{
    if (!m_manip)
        return;
    // A warp left ready by an earlier start is dropped before init(), which replaces the engine
    // and clears the flags without giving the layer its images back.
    PaintCore.ClearBrushPreview();
    if (m_manip->isReady())
        m_manip->exit(false);
    (void)m_manip->init();
}

void TpWarpTool::onDown(float x, float y)
{
    if (!warpOpen())
        return;
    // A replayed press brings no hover with it, so the current handle may be stale: it is cleared
    // and onManipDown() is told to hit-test anew.
    const bool playing = warpToolPlayingBack();
    if (playing)
        m_manip->updateManip(-1, WarpManip::eNormal);
    (void)m_manip->onManipDown(x, y, playing);
}

void TpWarpTool::onDrag(float x, float y)
{
    if (warpOpen())
        (void)m_manip->onManipDrag(x, y);
}

void TpWarpTool::onUp(float x, float y)
{
    if (warpOpen())
        (void)m_manip->onManipUp(x, y);
}

void TpWarpTool::onFinish()
{
    if (m_manip)
        m_manip->exit(m_bakeOnFinish);
}

void TpWarpTool::onUndo(const TpWarpCommand& command)
{
    // The layerRecorded flag lets update() tell a finished warp, whose pixels the paint record
    // restores, from a step that has to be rendered again.
    if (m_manip && command.before() != nullptr)
        m_manip->update(*command.before(), command.layerRecorded());
}

void TpWarpTool::onRedo(const TpWarpCommand& command)
{
    if (m_manip && command.after() != nullptr)
        m_manip->update(*command.after(), command.layerRecorded());
}

TpWarpEngineRole* TpWarpTool::getWarpEngine() { return m_manip ? m_manip->engine() : nullptr; }

bool TpWarpTool::isReady() { return m_manip && m_manip->isReady(); }

void TpWarpTool::bakeDown()
{
    // The action is not finished here. When it does finish, onFinish() meets a manipulator that is
    // no longer ready, and its exit() returns at once.
    if (isReady())
        m_manip->exit(true);
}

// ---------------------------------------------------------------------------------------------
// The end

void TpWarpTool::terminateTool(bool bake, bool deferred)
{
    m_bakeOnFinish = bake;
    if (!deferred) {
        // An immediate end cancels a deferred one still waiting, so the last modal tool is not
        // activated a second time by the tick.
        if (m_terminationTimer)
            m_terminationTimer->stop();
        if (TpSketchToolManager* manager = sketchToolManager())
            manager->activateLastModalTool();
        return;
    }
    // The request comes from inside the manipulator's onManipUp(), so the switch of tools waits
    // for a tick instead of closing the warp under that call.
    m_terminationTimer = std::make_unique<awTimer>(0u, this, false);
    m_terminationTimer->tickSignal.connect(this, &TpWarpTool::doTerminate, m_signalClient);
    m_terminationTimer->start();
}

void TpWarpTool::doTerminate()
{
    if (m_terminationTimer)
        m_terminationTimer->stop();
    if (TpSketchToolManager* manager = sketchToolManager())
        manager->activateLastModalTool();
}
