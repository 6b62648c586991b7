/*
 * Runs one colour pick per pen press and turns its last sample into a recorded colour change. init
 * connects the pen signals; OnPenDown creates the eyedropper, OnPenDrag keeps m_colour up to date,
 * and OnPenUp or exit closes the pick through finishPick. m_eyedropper exists only while a pick
 * runs, so it tells whether there is anything to finish.
 */
#include "TpEyeDropperTool.h"

#include "TpEyeDropper.h"

#include "TpChangeColorAction.h"
#include "TpHotkeyHandler.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "awPlaybackManager.h"

namespace {

constexpr int kEyedropperCursor = 11;
// The hotkey that keeps the eyedropper (Alt).
constexpr int kEyedropperHotkey = 1;

void setEyedropperCursor(int id)
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->setCurrentCursor(id);
}

bool eyedropperKeyHeld()
{
    TpHotkeyHandler* handler = TpHotkeyHandler::theOne();
    return handler != nullptr && handler->isHolding() && handler->heldHotkey() == kEyedropperHotkey;
}

awTool* makeEyeDropperTool(const TpSketchToolManager::FactoryArgs& args) { return new TpEyeDropperTool(args.manager); }

} // namespace

TpEyeDropperTool::TpEyeDropperTool(TpSketchToolManager* manager) : TpTool(manager) { m_hotkey = kEyedropperHotkey; }

TpEyeDropperTool::~TpEyeDropperTool() { m_signalClient.disconnectAll(); }

bool TpEyeDropperTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolEyedropper, &makeEyeDropperTool);
    return true;
}

bool TpEyeDropperTool::init()
{
    // A second init without an exit in between must not connect again, or each pen event would
    // reach the handlers twice.
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.penDownSignal.connect(this, &TpEyeDropperTool::OnPenDown, m_signalClient);
        pens.penDragSignal.connect(this, &TpEyeDropperTool::OnPenDrag, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpEyeDropperTool::OnPenMoveInAir, m_signalClient);
        pens.penUpSignal.connect(this, &TpEyeDropperTool::OnPenUp, m_signalClient);
        setHookedUpSignals(true);
    }
    setEyedropperCursor(kEyedropperCursor);
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels != nullptr)
        panels->pushEyeDropperButton();
    setToolIndicatorIcon(awString::IString(L"modeIndicator_eyeDropper.png"));
    activeToolPaletteIcon(true);
    m_executing = true;
    if (panels != nullptr)
        panels->setColorPadEnabled(true);
    return true;
}

bool TpEyeDropperTool::exit()
{
    // The second false keeps finishPick from starting a tool switch of its own, since this tool is
    // already being ended.
    if (m_eyedropper)
        finishPick(false, false);
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels != nullptr)
        panels->setColorPadEnabled(false);
    m_executing = false;
    m_signalClient.disconnectAll();
    setHookedUpSignals(false);
    if (panels != nullptr)
        panels->popEyeDropperButton();
    activeToolPaletteIcon(false);
    return true;
}

void TpEyeDropperTool::OnPenMoveInAir(const TpPenEvent&) { setEyedropperCursor(kEyedropperCursor); }

void TpEyeDropperTool::OnPenDown(const TpPenEvent& event)
{
    // A further pen-down during a pick is ignored, so the running eyedropper and its colour are
    // not replaced.
    if (m_active)
        return;
    m_eyedropper.reset(TpEyeDropper::createInstance());
    if (!m_eyedropper)
        return;
    setActive();
    m_colour = PaintColor{0.0f, 0.0f, 0.0f, 0.0f};
    (void)m_eyedropper->pickColor(m_colour, event.x * event.viewScale, event.y * event.viewScale);
}

void TpEyeDropperTool::OnPenDrag(const TpPenEvent& event)
{
    if (!m_active)
        return;
    setEyedropperCursor(kEyedropperCursor);
    // Scales the position to view pixels as the pen-down does: x 100 at viewScale 2 is sampled at
    // 200.
    if (m_eyedropper)
        m_eyedropper->dragTo(m_colour, event.x * event.viewScale, event.y * event.viewScale);
}

void TpEyeDropperTool::OnPenUp(const TpPenEvent&)
{
    if (m_eyedropper)
        finishPick(eyedropperKeyHeld(), true);
}

void TpEyeDropperTool::finishPick(bool keyHeld, bool switchTools)
{
    m_eyedropper->endPick(keyHeld);
    const bool released = m_eyedropper->modifierReleased();
    // Every pick yields a sample: an eyedropper without a canvas samples opaque black.
    awPlaybackManager::instance()->addAction(new TpChangeColorAction(m_colour, this), true);
    // Dropped before any tool switch below, so that an exit() run by the switch finds no pick and
    // does not record the colour a second time.
    m_eyedropper.reset();
    setInActive();
    TpSketchToolManager* tools = sketchToolManager();
    if (tools == nullptr)
        return;
    const unsigned next = TpSketchToolManager::toolForSelectedBrush();
    if (isMomentary()) {
        // Set even while the key is still held, so that the brush's tool follows when the
        // momentary eyedropper ends later.
        tools->activateToolAfterMomentaryToolDeactivates(next);
        // With the key held at pen-up, released is false: the tool stays on and the next pen-down
        // starts another pick. From exit, switchTools is false and the ending is left to the
        // caller.
        if (released && switchTools) {
            if (TpHotkeyHandler* handler = TpHotkeyHandler::theOne())
                handler->onMomentaryUp(kEyedropperHotkey);
            // Without its key held the handler has nothing to end: the tool must not stay on.
            if (static_cast<TpToolLink*>(tools)->isMomentaryToolActive(static_cast<int>(eToolEyedropper)))
                tools->deactivateMomentaryTool();
        }
    } else if (switchTools) {
        tools->activateTool(next);
    }
}
