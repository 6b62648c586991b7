// The lagoon's pen input: which positions belong to the panel, the roll-over marking and its
// tooltip, and what a press on each hot spot does.

#include "TpSketchLagoon.h"

#include "TpLagoonImage.h"
#include "TpLagoonMMData.h"
#include "TpLagoonOverlay.h"
#include "TpMM.h"
#include "TpMultiTouch.h"

#include "TpPenEvent.h"
#include "TpSketchToolManager.h"
#include "TpToolLink.h"

#include "awMarkMenu.h"
#include "awResourceManager.h"

#include <cmath>

namespace {

// Alpha 26 or more: the pixel value read as one word, red lowest, is above 0x19FFFFFF.
constexpr std::uint8_t kOpaqueAlpha = 26;

awString::IString lagoonText(const awString::IString& key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awResourceManager::_theOne ? awResourceManager::_theOne->localizedString(key) : key;
}

} // namespace

TpSketchLagoon::Hit TpSketchLagoon::hitPanelPixel(std::int64_t px, std::int64_t py)
{
    Hit hit;
    hit.inside = px >= 0 && px < m_panelWidth && py >= 0 && py < m_panelHeight;
    if (!hit.inside)
        return hit;
    const int set = setInUse();
    ilSPMemoryImg* composite = m_images[set]->GetImage();
    if (!composite || composite->getNumChans() != 4 || px >= composite->getWidth() || py >= composite->getHeight())
        return hit;
    const auto* pixels = static_cast<const std::uint8_t*>(composite->getDataPtr());
    const std::size_t at = (static_cast<std::size_t>(py) * static_cast<std::size_t>(composite->getWidth()) +
                            static_cast<std::size_t>(px)) * 4;
    hit.opaque = pixels[at + 3] >= kOpaqueAlpha;
    hit.id = m_hotRegions[set].whichHotSpot(static_cast<int>(px), static_cast<int>(py));
    return hit;
}

TpSketchLagoon::Hit TpSketchLagoon::hitEvent(const TpPenEvent& event)
{
    const double x = static_cast<double>(event.x) * event.viewScale - m_panelX;
    const double y = static_cast<double>(event.y) * event.viewScale - m_panelY;
    // A sample far outside (or not a number) is no pixel of the panel.
    if (!(std::fabs(x) < 1e9) || !(std::fabs(y) < 1e9))
        return {};
    return hitPanelPixel(static_cast<std::int64_t>(std::trunc(x)), static_cast<std::int64_t>(std::trunc(y)));
}

bool TpSketchLagoon::isPenOverLagoon(int x, int y)
{
    const Hit hit = hitPanelPixel(static_cast<std::int64_t>(x) - m_panelX, static_cast<std::int64_t>(y) - m_panelY);
    return hit.inside && hit.opaque;
}

bool TpSketchLagoon::wouldTakePenDown(const TpPenEvent& event)
{
    const Hit hit = hitEvent(event);
    return hit.inside && hit.opaque;
}

bool TpSketchLagoon::OnPenMoveInAir(const TpPenEvent& event)
{
    const Hit hit = hitEvent(event);
    if (!hit.inside || !hit.opaque) {
        setRollOverMenu(eNoItem);
        return false;
    }
    // Over the panel outside every spot (id all bits set) this marks nothing: item -2.
    setRollOverMenu(static_cast<int>(hit.id) - 1);
    TpToolLink::sPenSignals().penMoveOverLagoonSignal.send(event);
    if (TpZazevaDeroController* current = TpZazevaDeroController::currentZazevaDeroController())
        current->setCurrentCursor(kArrowCursor);
    return true;
}

bool TpSketchLagoon::OnPenDown(const TpPenEvent& event)
{
    if (m_controller)
        m_controller->hideToolTip(true);
    const Hit hit = hitEvent(event);
    if (!hit.inside || !hit.opaque)
        return false;
    m_penHeld = true;
    if (TpSketchToolManager::inited())
        TpSketchToolManager::instance()->deactivateMomentaryTool();
    // A press on the panel outside the spots is the panel's whole: left to the tools, its drags
    // and pen up would be swallowed here and the stroke would never end.
    if (hit.id == awHotRegion::kNone)
        return true;
    const int id = static_cast<int>(hit.id);
    setPressedMenu(id - 1);
    switch (id) {
    case eCurColor + 1: runCommand(kColorsEditorCommand); return true;
    case eCurTool + 1: runCommand(kBrushPaletteCommand); return true;
    case eUndo + 1: runCommand(kUndoCommand); return true;
    case eRedo + 1: runCommand(kRedoCommand); return true;
    case eNotification + 1: m_pendingCommand = kNotificationCommand; return true;
    default: break;
    }
    if (id < 1 || id > 7)
        return true;
    TpMM* tool = TpMM::sTool();
    awMarkingMenu* menu = tool ? tool->getMMenu(id - 1) : nullptr;
    if (!menu)
        return true;
    tool->checkMMState(menu);
    SetMenuItemsVisibility(id - 1, menu, false);
    float x = event.x, y = event.y;
    if (m_controller)
        m_controller->convertViewportToMenuPoint(x, y);
    // Modal: returns when the pen is released, with the chosen command or 0.
    const int command = menu->markingMenu() ? menu->markingMenu()->commandSelectedByUser(x, y, true) : 0;
    setRollOverMenu(eNoItem);
    m_penHeld = false;
    SetMenuItemsVisibility(id - 1, menu, true);
    // The menu took the pen's lift, so the canvas's pen-up that gives the finger gestures back
    // never comes: they are resumed here.
    TpMultiTouchMgr::theOne().resume();
    if (command == kNotificationCommand)
        m_pendingCommand = command;
    else if (command != 0)
        runCommand(command);
    return true;
}

bool TpSketchLagoon::OnPenDrag(const TpPenEvent&) { return m_penHeld; }

bool TpSketchLagoon::OnPenUp(const TpPenEvent&)
{
    setRollOverMenu(eNoItem);
    if (!m_penHeld)
        return false;
    m_penHeld = false;
    if (const int command = m_pendingCommand; command != 0) {
        m_pendingCommand = 0;
        runCommand(command);
    }
    return true;
}

void TpSketchLagoon::runCommand(int command)
{
    if (TpMM* tool = TpMM::sTool())
        tool->OnMMCmd(command);
}

void TpSketchLagoon::markItem(int item, int state)
{
    // The nub shows its buttons in its background; its overlays stay hidden whatever is marked.
    if (m_nubMode)
        return;
    const auto s = static_cast<TpLagoonOverlay::OOState>(state);
    for (int set = 0; set < 2; ++set) {
        if ((item >= eMM0 && item < eMM0 + 7) || item == eCurColor || item == eCurTool) {
            if (TpLagoonOverlay* o = overlay(set, item))
                o->SetState(s);
        } else if (item == eUndo || item == eRedo) {
            const bool available = item == eUndo ? m_undoAvailable : m_redoAvailable;
            overlay(set, item)->SetState(available ? s : TpLagoonOverlay::eDisabled);
        }
    }
}

void TpSketchLagoon::resetOverlayState()
{
    if (m_nubMode)
        return;
    const int item = m_markedItem;
    for (int set = 0; set < 2; ++set) {
        if ((item >= eMM0 && item < eMM0 + 7) || item == eCurColor || item == eCurTool) {
            if (TpLagoonOverlay* o = overlay(set, item))
                o->SetState(TpLagoonOverlay::eNormal);
        } else if (item == eUndo || item == eRedo) {
            const bool available = item == eUndo ? m_undoAvailable : m_redoAvailable;
            overlay(set, item)->SetState(available ? TpLagoonOverlay::eNormal : TpLagoonOverlay::eDisabled);
        }
    }
}

namespace {
awString::IString rollOverText(int item)
{
    awString::IString text;
    if (item >= TpSketchLagoon::eMM0 && item < TpSketchLagoon::eMM0 + 7) {
        awString::IString name;
        name.format(L"MM%d", item);
        text = TpLagoonMMData::sGet(name).tooltip();
    } else {
        static const wchar_t* const fixed[] = {L"Notification", L"Current Color", L"Current Tool", L"Undo (Ctrl+Z)",
                                               L"Redo (Ctrl+Y)"};
        if (item >= TpSketchLagoon::eNotification && item <= TpSketchLagoon::eRedo)
            text = fixed[item - TpSketchLagoon::eNotification];
    }
    return text.isEmpty() ? text : lagoonText(text);
}
} // namespace

void TpSketchLagoon::setRollOverMenu(int item)
{
    if (item == m_markedItem) {
        // A tip the window system hid meanwhile (the pointer went over a pane and came back)
        // shows again over the same spot.
        if (m_controller && !m_controller->toolTipShown())
            if (const awString::IString text = rollOverText(item); !text.isEmpty())
                m_controller->showToolTip(text);
        return;
    }
    resetOverlayState();
    markItem(item, TpLagoonOverlay::eRolledOver);
    const awString::IString text = rollOverText(item);
    if (m_controller) {
        if (text.isEmpty())
            m_controller->hideToolTip(false);
        else
            m_controller->showToolTip(text);
    }
    updatePanel();
    m_markedItem = item;
}

void TpSketchLagoon::setPressedMenu(int item)
{
    resetOverlayState();
    markItem(item, TpLagoonOverlay::ePressed);
    updatePanel();
    m_markedItem = item;
}

void TpSketchLagoon::SetMenuItemsVisibility(int menuIndex, awMarkingMenu* menu, bool visible)
{
    if (!menu)
        return;
    auto show = [&](std::initializer_list<awMarkingMenu::eLocation> positions) {
        for (awMarkingMenu::eLocation c : positions) {
            menu->setItemVisible(c, visible);
            menu->setItemEnable(c, visible);
        }
    };
    // The items on the side of the view's edge would open off the screen.
    if (menuIndex == 5 && !m_leftHanded)
        show({6, 8, 10});
    if (menuIndex == 4)
        show({10, 12, 14});
    awMarkMenu* library = menu->markingMenu();
    for (awMarkingMenu::eLocation c : m_compassList)
        if (library && static_cast<std::uint32_t>(library->cmdAtCompass(c)) >= 10000u) {
            menu->setItemVisible(c, true);
            menu->setItemEnable(c, true);
        }
}
