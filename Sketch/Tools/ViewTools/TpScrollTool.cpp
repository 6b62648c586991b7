/*
 * Scroll-bar signals become entries in the live action, and performScroll turns each entry back
 * into a message for the current view controller. Scrolling thus needs init first, which supplies
 * both the connections and the action.
 */
#include "TpScrollTool.h"

#include "TpScrollAction.h"
#include "TpScrollBarMessage.h"
#include "TpZazevaDeroController.h"

TpScrollTool::TpScrollTool(TpSketchToolManager* manager, TpPanZoomTool* panZoomTool)
    : TpTool(manager), m_panZoomTool(panZoomTool)
{
}

TpScrollTool::~TpScrollTool()
{
    // Disconnecting comes first, so no signal reaches the action once it is handed over.
    m_signalClient.disconnectAll();
    sHandOverAction(m_action);
    m_action = nullptr;
}

bool TpScrollTool::init()
{
    // Connections and action are tested separately, so a repeated init neither connects twice nor
    // replaces a live action.
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.scrollBarSignal.connect(this, &TpScrollTool::OnScrollBar, m_signalClient);
        pens.updateScrollBarSignal.connect(this, &TpScrollTool::OnUpdateScrollBar, m_signalClient);
        setHookedUpSignals(true);
    }
    if (m_action == nullptr)
        m_action = new TpScrollAction(true);
    return true;
}

bool TpScrollTool::exit()
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.scrollBarSignal.disconnectInstance(this);
    pens.updateScrollBarSignal.disconnectInstance(this);
    setHookedUpSignals(false);
    TpScrollAction* action = m_action;
    // Cleared before the hand-over, so OnScrollBar finds null from here on and records nothing
    // more.
    m_action = nullptr;
    sHandOverAction(action);
    return true;
}

void TpScrollTool::OnScrollBar(const TpScrollBarMessage& message)
{
    // Both bounds are inclusive: parts 1 and 6 pass, 0 and 7 are dropped.
    if (message.hitPart < TpScrollBar::eLineDecrement || message.hitPart > TpScrollBar::eKnobSlot || m_action == nullptr)
        return;
    m_action->scroll(message.orientation, message.hitPart, message.value);
}

void TpScrollTool::performScroll(int orientation, int hitPart, float position)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (controller == nullptr)
        return;
    const TpScrollBarMessage message(static_cast<TpScrollBar::Orientation>(orientation),
                                     static_cast<TpScrollBar::HitPart>(hitPart), position);
    controller->doScrollBar(message);
}

void TpScrollTool::OnUpdateScrollBar()
{
    // Bypasses the action, so refreshes are not recorded.
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->showScrollBarsIfOn();
}
