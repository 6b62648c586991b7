/*
 * Turns numeric hotkey codes into calls on the tool manager, the current canvas controller and the
 * linked tools and panels. A press arrives either as an instantaneous code, which ends in
 * carryOut, or as a momentary code, which is recorded in m_holding and m_heldHotkey until its
 * release, another key or stopHotkey ends it. Those two fields change together: while nothing is
 * held they are false and -1. Both kinds of press deal with a held hotkey first and ask
 * shouldIgnore afterwards, so a held key can be ended even while new hotkeys are being ignored.
 */
#include "TpHotkeyHandler.h"

#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "TpBrushLink.h"
#include "TpPanelLink.h"
#include "TpSnapTool.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "awActionFactory.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"
#include "awTool.h"
#include "awUserPreference.h"

namespace {
TpHotkeyHandler* s_theOne = nullptr;

bool isMarkingMenuKey(int code) { return code >= 6 && code <= 11; }
// The held hotkeys that a new key replaces rather than only ends.
bool yieldsToNextKey(int code) { return code == 1 || isMarkingMenuKey(code); }
bool isPadKey(int code) { return code == 4 || code == 13 || code == 14; }

void menuCommand(int command)
{
    if (auto* menus = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu))
        menus->OnMMCmd(command);
}

TpBrushResizeRole* brushResize() { return TpToolLink::sTool<TpBrushResizeRole>(eToolBrushResize); }

TpPanelLink* panels() { return TpPanelLink::sInstalled(); }

// The lagoon's nub and the window's full screen: the marking-menu tool's call, which records the
// "Nub" action; without that tool the action is recorded here.
void setLagoon(bool nub, bool fullScreen)
{
    const bool leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    if (auto* menus = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu)) {
        menus->setupNubMenu(nub, fullScreen, leftHanded);
        return;
    }
    auto* properties = new awDictionary();
    properties->setValueForKey(L"isNub", new awNumberValue(nub));
    properties->setValueForKey(L"isFullScreen", new awNumberValue(fullScreen));
    properties->setValueForKey(L"isLeftHanded", new awNumberValue(leftHanded));
    awAction* action = awActionFactory::instance()->createAction("Nub", properties, {});
    properties->release();
    if (action)
        awPlaybackManager::instance()->addAction(action, true);
}
bool lagoonIsNub() { return panels() && panels()->isLagoonNub(); }
bool isFullScreen() { return *awTypedUserPreference<bool>::sGet(L"IsFullScreen"); }
} // namespace

TpHotkeyHandler::TpHotkeyHandler(TpSketchToolManager* tools) : m_tools(tools)
{
    s_theOne = this;
    TpHotkeyLink::sInstall(this);
}

TpHotkeyHandler::~TpHotkeyHandler()
{
    // A handler made later has already replaced s_theOne, so the pointer is cleared just when it
    // still refers to this one.
    if (s_theOne == this)
        s_theOne = nullptr;
}

TpHotkeyHandler* TpHotkeyHandler::theOne() { return s_theOne; }

TpSketchToolManager& TpHotkeyHandler::tools() { return m_tools ? *m_tools : *TpSketchToolManager::instance(); }

void TpHotkeyHandler::endHeld()
{
    tools().deactivateMomentaryTool();
    m_holding = false;
    m_heldHotkey = -1;
}

// Without a current tool the id is -1, which matches none of the tools compared below, so current
// is not dereferenced when null. The cast to the selection role is tried for the lasso, rectangle
// and crop tools alone.
bool TpHotkeyHandler::shouldIgnore()
{
    awTool* current = tools().currentTool();
    const int id = current ? current->getToolName() : -1;
    TpSelectRole* select = nullptr;
    if (id == eToolLassoSelect || id == eToolRectSelect || id == eToolCrop)
        select = dynamic_cast<TpSelectRole*>(current);
    if (PaintCore.InOperation() || PaintCore.InBrushStroke() || (select && select->isDragging()))
        return true;
    return (id == eToolEyedropper || id == eToolTransformLayer || id == eToolPanZoom) && current->isActive();
}

void TpHotkeyHandler::onInstantaneous(int code)
{
    if (m_holding) {
        endHeld(); // the key is used up ending the held hotkey
        return;
    }
    if (shouldIgnore())
        return;
    // Code 43 is dealt with here because carryOut has no case for it and would drop it silently.
    if (code == 43) {
        tools().commitCommand();
        return;
    }
    if (code >= 16 && code <= 45)
        carryOut(code);
}

void TpHotkeyHandler::carryOut(int code)
{
    TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController();
    auto commit = [this] { tools().exitProblemModes(true); };
    switch (code) {
    case 16:
    case 17:
    case 18:
    case 19:
        // The code picks both direction and amount: 16 and 19 pass true, 17 and 18 pass false; 16
        // and 17 turn by 10, 18 and 19 by 5. Code 19 is therefore canvasRotate(true, 5.0f).
        if (canvas)
            canvas->canvasRotate(code == 16 || code == 19, code <= 17 ? 10.0f : 5.0f);
        break;
    case 20:
    case 21:
        if (TpBrushResizeRole* resize = brushResize())
            resize->resizeBrush(code == 21);
        break;
    case 22:
    case 23:
        // exitProblemModes runs before the panel call, so the tools leave those modes while the
        // old layer is still the selected one. Adding and merging layers keep the same order.
        commit();
        if (panels())
            code == 22 ? panels()->selectLowerLayer() : panels()->selectUpperLayer();
        break;
    case 24:
        menuCommand(503);
        break;
    case 25:
        menuCommand(501);
        break;
    case 26:
        menuCommand(500);
        break;
    case 27:
        // Code 27 flips the nub and passes the full-screen state on unchanged; code 28 does the
        // reverse. setLagoon takes both values, so the one that is not being toggled has to be
        // read back first.
        setLagoon(!lagoonIsNub(), isFullScreen());
        break;
    case 28:
        setLagoon(lagoonIsNub(), !isFullScreen());
        break;
    case 29:
        commit();
        break;
    case 30:
        commit();
        if (panels())
            (void)panels()->addNewLayer(); // a refusal shows in the panel, not here
        break;
    case 31:
        commit();
        if (panels())
            panels()->mergeLayerWithBelow();
        break;
    case 32:
        // Clear as Edit > Clear does: a selection is what gets cleared, so it must not be put
        // down first (that would clear the whole layer and lose the selection).
        menuCommand(534);
        break;
    case 33:
    case 34:
        // Next and previous file wait for the sandbox check and the command table's page-key
        // setting: page up is the next file, as with the setting off.
        menuCommand(code == 33 ? 585 : 587);
        break;
    case 35:
        break; // the interface's visibility belongs to the application (the platform handler)
    case 36:
        menuCommand(604);
        break;
    case 37:
        menuCommand(637);
        break;
    case 38:
        menuCommand(605);
        break;
    case 39:
        menuCommand(606);
        break;
    case 40:
        menuCommand(607);
        break;
    case 41:
        menuCommand(540);
        break;
    case 42:
        // An active guide is terminated before the commit, and the commit runs whether or not
        // there was one.
        if (TpSnapTool* guide = TpSnapTool::activeTool())
            guide->terminate();
        commit();
        break;
    case 44:
        menuCommand(505);
        tools().fakeMoveInAirEvent();
        break;
    case 45:
        menuCommand(506);
        break;
    default:
        break;
    }
}

// Starts a momentary hotkey after ending the one already held. If the held code was 1 or 6 to 11,
// the new key goes on to take its place; otherwise the press is used up by the ending. Holding 3
// and pressing 2 just ends 3, while holding 1 and pressing 2 switches to 2.
void TpHotkeyHandler::onMomentaryDown(int code)
{
    if (code == -1)
        return;
    if (m_holding) {
        // Copied before endHeld, which resets m_heldHotkey to -1 and would make the test below
        // fail for every key.
        const int held = m_heldHotkey;
        endHeld();
        if (!yieldsToNextKey(held))
            return; // the new key only ends the old one
    }
    if (shouldIgnore() || code > 15)
        return;
    // The shape tools put aside here for codes 2 and 3 are brought back by onMomentaryUp.
    if (code == 2)
        tools().deactivateShapeTools();
    if (code == 3) {
        tools().exitProblemModes(true);
        tools().deactivateShapeTools();
        tools().exitModalessTools();
    }
    m_holding = true;
    m_heldHotkey = code;
    // With codes above 15 already turned away, this leaves 15 and the codes below 4 to the tool
    // manager's hotkey tools. Codes 4 to 14 are switched on by the branches below and undone by
    // the matching branches in onMomentaryUp.
    if (code < 4 || code > 14) {
        tools().activateHotkeyTool(static_cast<std::uint32_t>(code));
        if (code == 2 || code == 3)
            tools().fakeMoveInAirEvent(); // the hotkey tool's cursor at once
    } else if (isPadKey(code)) {
        if (TpBrushResizeRole* resize = brushResize())
            resize->OnHotKeyDown();
    } else if (code == 5) {
        if (TpBrushLink* brush = TpBrushLink::sInstalled())
            brush->setDiagonalConstraint(true);
    } else if (isMarkingMenuKey(code)) {
        // Indexed by code - 6: code 6 opens menu 5, code 7 menu 0 and code 11 menu 4. The table
        // needs an entry for every code isMarkingMenuKey accepts.
        static constexpr int kMenuOfKey[] = {5, 0, 1, 2, 3, 4};
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController()) {
            canvas->setMMIndex(kMenuOfKey[code - 6]);
            canvas->setShowMMOnDown(true);
        }
    } else if (code == 12) {
        tools().fakePenDown();
    }
}

void TpHotkeyHandler::onMomentaryUp(int code)
{
    if (code == -1 || code > 15)
        return;
    // These releases are handled before shouldIgnore is asked. Otherwise a stroke in progress
    // would swallow the release, and the simulated pen of code 12 or the diagonal constraint of
    // code 5 would stay on.
    if (code >= 4 && code <= 14) {
        if (isPadKey(code)) {
            if (TpBrushResizeRole* resize = brushResize())
                resize->OnHotKeyUp();
        } else if (code == 5) {
            if (TpBrushLink* brush = TpBrushLink::sInstalled())
                brush->setDiagonalConstraint(false);
        } else if (isMarkingMenuKey(code)) {
            if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController())
                canvas->setShowMMOnDown(false);
        } else if (code == 12) {
            tools().fakePenUp();
        }
        m_holding = false;
        m_heldHotkey = -1;
        tools().fakeMoveInAirEvent();
        return;
    }
    // A release ignored here leaves the hotkey recorded as held, so that a later key or stopHotkey
    // can still end it.
    if (shouldIgnore())
        return;
    // The release may belong to a key that was already replaced. If 1 was held and 2 took over,
    // letting go of 1 finds 2 in m_heldHotkey and leaves that tool running.
    if (m_holding && m_heldHotkey == code) {
        tools().deactivateHotkeyTool(static_cast<std::uint32_t>(code));
        m_holding = false;
        m_heldHotkey = -1;
    }
    // Kept outside the held test, so the shape tools also come back when another key has ended
    // this hotkey before its release.
    if (code == 2 || code == 3)
        tools().reactivateShapeTools();
    tools().fakeMoveInAirEvent();
}

// Ends the held hotkey and reports whether it was of the kind that uses up the next key, by the
// same split as onMomentaryDown: true for a held 3, false for a held 1 or 6 to 11, and false when
// nothing is held.
bool TpHotkeyHandler::stopHotkey()
{
    if (!m_holding)
        return false;
    const int held = m_heldHotkey;
    endHeld();
    return !yieldsToNextKey(held);
}
