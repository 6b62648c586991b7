/*
 * Links the tool strip to the drawing tools, the undo queue and the stored window settings. A
 * button press arrives in changeTool, which sends a marking-menu command, and tools that start or
 * end report through onToolChanged, which sets the button looks. m_changing, raised while
 * changeTool runs, keeps the two from both setting the free drawing button. show connects to the
 * current document's undo manager, whose signal then refreshes undo and redo.
 */
#include "TpToolPaneController.h"

#include "PaintManager.h"
#include "TpDisplayEditorsAction.h"
#include "TpDocumentManager.h"
#include "TpModelessDialogManager.h"
#include "TpPaneMgr.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "TpToolItems.h"
#include "TpToolLink.h"
#include "TpToolPane.h"
#include "awPlaybackManager.h"
#include "awUIFactory.h"
#include "awUndoManager.h"

namespace {

constexpr int kFreeDrawingButton = TpToolPane::kFreeDrawingButton;
constexpr int kSteadyStrokeButton = 23;
constexpr int kUndoButton = 0; // and redo, the two buttons with a disabled look
constexpr int kRedoButton = 1;
// The marking-menu command of free drawing.
constexpr int kFreeDrawingCommand = 612;
// No button shows the tool.
constexpr int kNoButton = 255;

// The button that shows a canvas tool (by the id it reports for itself).
int buttonForTool(int toolId)
{
    // Several tools may share a button: 0, 6 and 7 are all forms of free drawing. A result without
    // a button has no flags in the table, so onToolChanged then leaves the free drawing button
    // alone.
    switch (toolId) {
    case 0:
    case 6:
    case 7: return kFreeDrawingButton;
    case 2: return 2;
    case 4: return 7;
    case 5: return 5;
    case 8: return 3;
    case 13: return 8;
    case 14: return 9;
    case 16: return 4;
    case 17: return 13;
    case 18: return 14;
    case 19: return 16;
    case 20: return 15;
    case 22: return 21;
    case 23: return 22; // no such button
    case 24: return 23;
    case 602: return 6;
    default: return kNoButton;
    }
}

bool isFreeDrawingTool(int toolId)
{
    return toolId == 0 || toolId == 6 || toolId == 7;
}

// Looked up afresh on each call, because the current document can change; null when there is none.
awUndo::Manager* currentUndoManager()
{
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    return document ? document->undoManager() : nullptr;
}

// Sets a flag for the length of a scope, also when the scope is left early.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    // Puts back the earlier value rather than false, so a scope nested in another leaves the flag
    // raised until the outer one ends.
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(FlagScope const&) = delete;
    FlagScope& operator=(FlagScope const&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace

TpToolPaneController* TpToolPaneController::instance()
{
    static TpToolPaneController controller;
    return &controller;
}

TpToolPaneController::TpToolPaneController()
{
    // Called for its effect: fetching the pane makes this object its controller.
    pane();
    awPersistentData::registerResetHandler(this);
}

// Uses slotPane, which may give null, and not toolPane(), which would make this object the
// controller again.
TpToolPaneController::~TpToolPaneController()
{
    awPersistentData::revokeResetHandler(this);
    // The pane may already be gone (the pane manager goes at exit too): only our own end of
    // the undo connection is dropped, which m_client's destruction does.
    if (TpPane* p = TpPaneMgr::instance()->slotPane(0))
        if (p->controller() == this)
            p->setController(nullptr);
}

TpToolPane* TpToolPaneController::toolPane()
{
    TpToolPane* p = TpPaneMgr::instance()->toolPane();
    // Checked at each fetch, so that a pane with another controller, or none, is taken over before
    // it is used.
    if (p->controller() != this)
        p->setController(this);
    return p;
}

TpPane* TpToolPaneController::pane()
{
    return toolPane();
}

// --- showing, hiding, placing

void TpToolPaneController::show()
{
    TpPaneController::show();
    // Connected anew to whichever document is current now; an old connection would double the
    // calls when it is still the same manager.
    m_client.disconnectAll();
    // updateUndoConnection connects only while this is null, so it must be cleared along with the
    // client's connections.
    m_connection = nullptr;
    updateUndoConnection();
    TpModelessDialogManager::theOne().setToolPaletteVisible(true);
}

void TpToolPaneController::hide()
{
    TpPaneController::hide();
    TpModelessDialogManager::theOne().setToolPaletteVisible(false);
}

void TpToolPaneController::onClose()
{
    // The pane is not hidden here; closing is passed to the playback manager as an action.
    awPlaybackManager::instance()->addAction(new TpDisplayEditorsAction(TpDisplayEditorsAction::eTools), true);
}

void TpToolPaneController::OnToUpdateUI(awPersistentData::PrefResetType type)
{
    // type is a set of bits, and either of the two is enough; other resets leave the pane alone.
    if ((type & (8 | awPersistentData::eResetWindowLayout)) == 0)
        return;
    if (TpModelessDialogManager::theOne().getToolPaletteVisible()) {
        positionPane();
        show();
    } else {
        hide();
        positionPane();
    }
}

void TpToolPaneController::positionPane()
{
    TpPaneController::positionPane(this, pane(), TpModelessDialogManager::theOne().getToolPaletteVisible());
}

void TpToolPaneController::storeFrameInfo()
{
    TpPane* p = TpPaneMgr::instance()->slotPane(0);
    // While code is placing the pane, its frame may be a passing one and must not overwrite the
    // stored position.
    if (!p || p->isPositioningPane())
        return;
    const awUI::Rectangle frame = p->getFrame();
    TpModelessDialogManager& settings = TpModelessDialogManager::theOne();
    settings.setToolPalettePosition(static_cast<int>(frame.x()), static_cast<int>(frame.y()));
    int dock = 0, x = 0, y = 0;
    dockingToKeep(*p, dock, x, y);
    settings.setToolPaletteDockPosition(dock);
    settings.setToolPaletteDockOffset(x, y);
}

// --- buttons and tools

void TpToolPaneController::changeTool(int buttonId, bool pressed)
{
    TpMarkingMenuRole* mm = TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu);
    if (!mm)
        return;
    // Covers the commands below, so that a free drawing tool reported by onToolChanged meanwhile
    // does not disturb the looks set here.
    FlagScope changing(m_changing);
    TpToolItems const& table = TpToolItems::theOne();
    const int command = table.getCmdIdById(buttonId);
    const unsigned int flags = table.getFlagsById(buttonId);
    TpToolPane* p = toolPane();
    if (flags & TpToolItem::eCommand) {
        mm->OnMMCmd(command);
    } else if (pressed) {
        // A canvas tool or a shape replaces free drawing, so button 12 goes off; button 12 itself
        // is left out, or it would switch itself off. A guide works along with free drawing, so
        // button 12 goes on.
        mm->OnMMCmd(command);
        if ((flags & (TpToolItem::eCanvasTool | TpToolItem::eDrawingMode)) && buttonId != kFreeDrawingButton)
            p->updateToolIcon(kFreeDrawingButton, false);
        else if (flags & TpToolItem::eGuide)
            p->updateToolIcon(kFreeDrawingButton, true);
    } else if (!(flags & TpToolItem::eDrawingMode)) {
        // Switching a button off returns to free drawing. Drawing modes are excluded: releasing
        // one sends no command.
        mm->OnMMCmd(kFreeDrawingCommand);
        if (flags & (TpToolItem::eCanvasTool | TpToolItem::eGuide))
            p->updateToolIcon(kFreeDrawingButton, true);
    }
}

void TpToolPaneController::onToolChanged(int toolId, bool on)
{
    const int button = buttonForTool(toolId);
    // changeTool is running and sets the free drawing button itself.
    if (button == kFreeDrawingButton && isFreeDrawingTool(toolId) && m_changing)
        return;
    TpToolPane* p = toolPane();
    if (toolId == eToolSymmetry) {
        // Either symmetry may be on whether the tool starts or ends: the engine knows.
        p->updateToolIcon(10, PaintCore.m_xSymmetry);
        p->updateToolIcon(11, PaintCore.m_ySymmetry);
        return;
    }
    p->updateToolIcon(button, on);
    const unsigned int flags = TpToolItems::theOne().getFlagsById(button);
    if (on) {
        // Tools 0, 6 and 7 belong to the free drawing button, which has just been set above and
        // must not be cleared again.
        if ((flags & TpToolItem::eCanvasTool) || ((flags & TpToolItem::eDrawingMode) && !isFreeDrawingTool(toolId)))
            p->updateToolIcon(kFreeDrawingButton, false);
        else if (flags & TpToolItem::eGuide)
            p->updateToolIcon(kFreeDrawingButton, true);
    } else if (!(flags & TpToolItem::eDrawingMode) && (flags & (TpToolItem::eCanvasTool | TpToolItem::eGuide))) {
        // The end of a canvas tool or guide leaves free drawing as the current tool; the end of a
        // drawing mode does not press the button.
        p->updateToolIcon(kFreeDrawingButton, true);
    }
}

bool TpToolPaneController::onDoubleClick(unsigned int buttonId)
{
    if (buttonId != kSteadyStrokeButton)
        return false;
    TpServiceLink::sPerform(TpServiceLink::eSteadyStrokeDialog);
    return true;
}

// --- undo and redo

void TpToolPaneController::updateUndoConnection()
{
    awUndo::Manager* manager = currentUndoManager();
    if (!manager)
        return;
    // One connection is held at a time; a second to the same manager would run the handler twice
    // for each change.
    if (!m_connection)
        m_connection = manager->queueChangedSignal.connect(this, &TpToolPaneController::OnUndoQueueChanged, m_client);
    refreshUndoButtons();
}

void TpToolPaneController::OnUndoQueueChanged(bool changed)
{
    if (!changed) {
        // The manager is going and takes the connection with it.
        m_connection = nullptr;
        return;
    }
    refreshUndoButtons();
}

void TpToolPaneController::refreshUndoButtons()
{
    awUndo::Manager* manager = currentUndoManager();
    TpToolPane* p = toolPane();
    // Without a document or a realized pane the buttons keep their present look; show() refreshes
    // them again through updateUndoConnection.
    if (!manager || !p->isRealized())
        return;
    p->enableToolIcon(kUndoButton, manager->undoAvailable());
    p->enableToolIcon(kRedoButton, manager->doAvailable());
}
