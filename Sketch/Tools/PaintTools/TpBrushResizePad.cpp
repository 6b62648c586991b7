/*
 * Joins the panel link, the Window menu and the preference resets to one pad that is made on
 * demand. The panel link's part offers it pen events and shows or hides it, and the menu toggle
 * goes through that same part. A pen-down is kept in m_pendingDown, from which _activateTool
 * starts the resize tool; later drags and the pen-up pass from the pad to that tool. Fades run on
 * a single engine timer with a single static record. instance() creates the pad, whereas
 * existing() only looks, so a query or a pen offer creates nothing.
 */
#include "TpBrushResizePad.h"

#include "TpBrushResizeTool.h"

#include "TpEngineTimers.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "awUserPreference.h"

#include <algorithm>

namespace {

TpBrushResizePad* s_pad = nullptr;

// The constructor creates the preferences under these keys and OnToResetData resets them by the
// same keys, so both places must use one spelling.
constexpr const wchar_t* kPositionKey = L"Brush Resize Pad Position";
constexpr const wchar_t* kVisibleKey = L"Brush Resize Pad Visible";

// The one fade of the process.
struct FadeRecord {
    // Signed change of opacity per tick: negative fades out, positive fades in.
    float step = 0.0f;
    TpBrushResizePad* pad = nullptr;
};
// Static, so the pointer given to the timer stays valid after the pad is deleted; the pad pointer
// inside is then null.
FadeRecord s_fade;
int s_fadeTimer = 0;

bool padResetKind(awPersistentData::PrefResetType kind)
{
    // The kind is a set of bits and either one is enough. With the values 1 and 16 the mask is 17:
    // a kind of 16 passes, a kind of 2 does not.
    return (kind & (awPersistentData::eResetBrushPalette | awPersistentData::eResetWindowLayout)) != 0;
}

void stopFade()
{
    if (s_fadeTimer > 0)
        SID_TP_StopTimer(s_fadeTimer);
    s_fadeTimer = 0;
}

// The pad as the panel link sees it.
class BrushResizePadPart final : public TpPanelLink {
public:
    bool isVisible(Panel panel) override
    {
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        return panel == eBrushResizePad && pad != nullptr && pad->visible();
    }
    void show(Panel panel) override
    {
        // toggle() flips the state, so the visibility is checked first; a second show would
        // otherwise hide the pad.
        if (panel == eBrushResizePad && !TpBrushResizePad::instance()->visible())
            TpBrushResizePad::instance()->toggle();
    }
    void hide(Panel panel) override
    {
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        if (panel == eBrushResizePad && pad != nullptr && pad->visible())
            pad->toggle();
    }
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override
    {
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        if (target != eBrushResizePadTarget || pad == nullptr)
            return false;
        switch (phase) {
        case eHitTest:
            // A disabled pad takes nothing. With a pad hotkey held the whole canvas counts as a
            // hit, and HandleEvent is not asked.
            return pad->enabled() && (pad->hotKeyHeld() || pad->HandleEvent(event));
        case ePenDown:
            return pad->OnPenDown(event);
        case ePenDrag:
            return pad->OnPenDrag(event);
        case ePenMoveInAir:
            return pad->OnPenMoveInAir(event);
        case ePenUp:
            return pad->OnPenUp(event);
        }
        return false;
    }
    // A smaller canvas view keeps the pad inside it, as it keeps the colour pad: a pad left
    // beyond the view's edge could no longer be seen or dragged back.
    void onCanvasViewResized() override
    {
        if (TpBrushResizePad* pad = TpBrushResizePad::existing(); pad != nullptr && pad->visible())
            (void)pad->polishPadPosition();
    }
    // The brush tool's first call makes the pad, shown as its preference says.
    void setPadsEnabled(bool enabled) override
    {
        // Must be read before instance(), which creates the pad and would make the answer false
        // each time. Thus init() runs once per pad made here.
        const bool made = TpBrushResizePad::existing() == nullptr;
        TpBrushResizePad* pad = TpBrushResizePad::instance();
        if (made)
            pad->init();
        pad->enable(enabled);
    }
};
BrushResizePadPart s_padPart;

// The Window menu's brush-puck item: enabled and checked as the pad is shown, as the colour
// puck's item is.
class BrushResizePadToggle final : public TpServiceLink::Toggle {
public:
    bool available() override { return true; }
    bool isShown() override { return s_padPart.isVisible(TpPanelLink::eBrushResizePad); }
    void toggle() override
    {
        // Goes through the panel part, so the menu and the panel link share the same visibility
        // checks.
        if (isShown())
            s_padPart.hide(TpPanelLink::eBrushResizePad);
        else
            s_padPart.show(TpPanelLink::eBrushResizePad);
    }
};
BrushResizePadToggle s_padToggle;

} // namespace

void TpBrushResizePad::sInstallPanelPart(bool install)
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    if (install) {
        router.setPanelPart(TpPanelLink::eBrushResizePad, &s_padPart);
        TpServiceLink::sInstallToggle(TpServiceLink::eBrushResizePad, &s_padToggle);
    } else if (router.panelPart(TpPanelLink::eBrushResizePad) == &s_padPart) {
        // Reached only while the router still holds this part, so a part installed by someone else
        // stays in place.
        router.setPanelPart(TpPanelLink::eBrushResizePad, nullptr);
        TpServiceLink::sInstallToggle(TpServiceLink::eBrushResizePad, nullptr);
    }
}

TpBrushResizePad::TpBrushResizePad()
    : TpPadView(Position(92, 92), ~0u),
      m_position(awUserPreferencePoint::sCreate(kPositionKey, kDefaultPosition)),
      m_visible(awUserPreferenceBool::sCreate(kVisibleKey, true))
{
    // Only the position is taken over here; the stored visibility waits for init().
    setPos(Position(m_position->x, m_position->y));
    awPersistentData::registerResetHandler(this);
}

TpBrushResizePad::~TpBrushResizePad()
{
    awPersistentData::revokeResetHandler(this);
    // A running fade of this pad is stopped and its record emptied, so no tick can reach the
    // deleted object.
    if (s_fade.pad == this) {
        stopFade();
        s_fade.pad = nullptr;
    }
    // Clearing the pointer makes existing() return null and lets the next instance() build a new
    // pad.
    if (s_pad == this)
        s_pad = nullptr;
}

TpBrushResizePad* TpBrushResizePad::instance()
{
    if (s_pad == nullptr)
        s_pad = new TpBrushResizePad();
    return s_pad;
}

TpBrushResizePad* TpBrushResizePad::existing() { return s_pad; }

void TpBrushResizePad::sDestroyInstance() { delete s_pad; }

int TpBrushResizePad::fadeTimerId() { return s_fadeTimer; }

TpBrushResizeTool* TpBrushResizePad::resizeTool()
{
    return TpToolLink::sTool<TpBrushResizeTool>(eToolBrushResize);
}

void TpBrushResizePad::init()
{
    TpPadView::init();
    // Toggles only when the preference and the pad disagree; a hidden pad with a stored true gets
    // one toggle.
    if (*m_visible != visible())
        toggle();
}

void TpBrushResizePad::toggle()
{
    // The base flips the state first, so whoever is notified below can already read the new
    // visibility.
    TpPadView::toggle();
    // The floating brush palette shows whether the pad is up.
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->notifyPadToggled();
}

void TpBrushResizePad::layout(const Position& position)
{
    *m_position = awPoint{position.x, position.y};
    TpPadView::layout(position);
}

void TpBrushResizePad::notifyVisibilityChanged(int visible) { *m_visible = visible != 0; }

void TpBrushResizePad::OnToResetData(awPersistentData::PrefResetType kind)
{
    if (!padResetKind(kind))
        return;
    awUserPreference::reset(awString::IString(kPositionKey));
    awUserPreference::reset(awString::IString(kVisibleKey));
}

void TpBrushResizePad::OnToUpdateUI(awPersistentData::PrefResetType kind)
{
    if (!padResetKind(kind))
        return;
    // Reads the preferences that OnToResetData has put back, so it has to run after it.
    setPos(Position(m_position->x, m_position->y));
    setState(*m_visible ? eShown : eHidden);
    // layout() also stores what it is given. After a reset to the default (92, 32767) the
    // preference therefore holds the position fit() returns.
    layout(fit());
    onDraw();
}

std::vector<awString::IString> TpBrushResizePad::outerRingImageName()
{
    return {awString::IString(L"resize_brush_puck.png"), awString::IString(L"resize_brush_puck_over.png")};
}

awString::IString TpBrushResizePad::areaTooltip(int area) const
{
    return area == eCentre ? padText(L"Drag to resize the brush") : TpPadView::areaTooltip(area);
}

void TpBrushResizePad::_activateTool()
{
    m_driving = true;
    TpSketchToolManager* tools = TpSketchToolManager::inited() ? TpSketchToolManager::instance() : nullptr;
    if (tools == nullptr)
        return;
    // The tool must be started before it gets the pen-down, because it drops a pen-down while it
    // has no action, and its init() makes one.
    tools->activateMomentaryTool(static_cast<unsigned>(eToolBrushResize));
    if (TpBrushResizeTool* tool = resizeTool()) {
        tool->setDrivenByPad(true);
        tool->OnPenDown(m_pendingDown);
    }
}

// --- Pen

void TpBrushResizePad::onHandleDeferPenDown(const TpPenEvent& event)
{
    // The base takes the areas; the pad keeps the pen-down that starts the tool.
    m_pendingDown = event;
    TpPadView::onHandleDeferPenDown(event);
    if (enabled() && !hotKeyHeld() && handled() && state() == eStateThree) {
        // From full opacity three ticks are enough: 1, 0.55, 0.10, then clamped to 0.
        startFade(-0.45f);
        enable(true);
    }
}

void TpBrushResizePad::onHandleDeferPenDrag(const TpPenEvent& event)
{
    // A disabled pad passes no drag to the tool; it only claims the event while a hotkey is held.
    if (!enabled()) {
        setHandled(hotKeyHeld());
        return;
    }
    TpPadView::onHandleDeferPenDrag(event);
    if (state() == eStateThree || hotKeyHeld()) {
        if (TpBrushResizeTool* tool = resizeTool())
            tool->OnPenDrag(event);
        setHandled(true);
    }
}

void TpBrushResizePad::onHandleDeferPenUp(const TpPenEvent& event)
{
    m_driving = false;
    TpBrushResizeTool* tool = resizeTool();
    // With a hotkey held the gesture may have begun anywhere, so the tool gets the pen-up whatever
    // area was pressed.
    if (hotKeyHeld()) {
        if (tool != nullptr) {
            tool->setDrivenByPad(false);
            tool->OnPenUp(event);
        }
        setHandled(true);
        return;
    }
    const int padState = state();
    if (padState != eStateThree && padState != eStateFour) {
        // The close button, or a pen-up the pad does not take.
        TpPadView::onHandleDeferPenUp(event);
        return;
    }
    if (padState == eStateFour) {
        // The base finishes this state first; the code below then brings the pad back to its shown
        // state.
        TpPadView::onHandleDeferPenUp(event);
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->redrawAllNoDamage();
    }
    setWantInput(true);
    if (tool != nullptr) {
        tool->setDrivenByPad(false);
        // Only a press in the centre belongs to the resize tool, so a press elsewhere sends it no
        // pen-up.
        if (downArea() == eCentre)
            tool->OnPenUp(event);
    }
    setState(eShown);
    onDraw();
    // From 0 this takes two ticks. If the opacity is already 1, the first tick clamps 1.5 to 1 and
    // ends the fade.
    startFade(0.5f);
    setHandled(true);
}

// --- Fade

void TpBrushResizePad::startFade(float step)
{
    // There is one record and one timer, so the old timer must go before the record is
    // overwritten.
    stopFade();
    s_fade.step = step;
    s_fade.pad = this;
    s_fadeTimer = SID_TP_StartTimer(10, &TpBrushResizePad::fadeStep, &s_fade);
    // A failed start is stored as 0, which fadeTimerId() reports as no fade running.
    if (s_fadeTimer < 0)
        s_fadeTimer = 0;
}

void TpBrushResizePad::fadeStep(void* data)
{
    auto* record = static_cast<FadeRecord*>(data);
    if (record == nullptr || record->pad == nullptr)
        return;
    TpBrushResizePad* pad = record->pad;
    // Clamping lands on exactly 0 or 1, which the equality test below relies on to stop the timer.
    const float opacity = std::clamp(pad->getOpacity() + record->step, 0.0f, 1.0f);
    pad->setOpacity(opacity);
    if (opacity == 0.0f || opacity == 1.0f)
        stopFade();
}
