/*
 * Builds the lagoon's marking menus from named definitions and turns a picked command number into
 * an action, a tool switch or a menu call. Definitions live in the shared TpLagoonMMData store,
 * which is filled first, and one live menu is then built per definition, so edits to one side
 * reach the other only through an explicit save or rebuild. A pick runs from popUp, which returns
 * a number, to OnMMCmd, which may end pending edits, and on to dispatch. The small methods at the
 * end reach the application, tools and panels, and mostly do nothing when their target is absent.
 */
#include "TpMM.h"

#include "TpLagoonMMData.h"
#include "TpLagoonMMIO.h"
#include "TpMMControls.h"
#include "TpMarkingMenu.h"

#include "TpActualSizeAction.h"
#include "TpChangeBrushAction.h"
#include "TpChangeColorAction.h"
#include "TpDisplayEditorsAction.h"
#include "TpLastBrushAction.h"
#include "TpNubAction.h"
#include "TpRedoAction.h"
#include "TpUndoAction.h"
#include "TpZoomToFitAction.h"

#include "TpApplication.h"
#include "TpFileNewAction.h"
#include "TpFileNextAction.h"
#include "TpFilePrevAction.h"
#include "TpOpenFileAction.h"
#include "TpSandboxService.h"
#include "TpSaveFileAction.h"
#include "TpSketchMenuManager.h"
#include "TpSketchWindowController.h"

#include "TpSketchToolManager.h"

#include "TpPanelLink.h"
#include "TpServiceLink.h"

#include "awMarkMenu.h"
#include "awPlaybackManager.h"

#include <cstdio>

namespace {

// The editors TpDisplayEditorsAction shows.
constexpr std::int32_t kLayersEditor = 1;
constexpr std::int32_t kBrushPalette = 2;
constexpr std::int32_t kColorEditor = 4;
constexpr std::int32_t kMarkerColorLibrary = 5;

// Commands that run without committing pending edits first: views, editors, undo and redo, the
// edits that act on the pending selection itself, the lagoon forms and the notifications; and the
// file commands (new, open, save, next and previous image), whose questions, choosers and saves
// keep the selection and the undo history: the window ends the tool modes only when the drawing
// goes.
bool keepsPendingEdits(std::uint32_t k)
{
    // A command left out of this list makes OnMMCmd end the problem modes before it runs, so a new
    // command that works on the pending selection has to be added here.
    switch (k) {
    case 500: case 501: case 504: case 513: case 532: case 533: case 534: case 535: case 538: case 539:
    case 541: case 542: case 543: case 559: case 585: case 587: case 682:
        return true;
    default:
        // 574 to 581 are the rows of kNubForms; 582 and 583 change only the hand.
        return k >= 574 && k <= 583;
    }
}

// One command that asks for a complete lagoon form: all three properties are fixed by the row,
// whatever the lagoon looks like now.
struct NubRow {
    std::uint32_t k;
    bool isNub, isFullScreen, isLeftHanded;
};

// The numbers count up in binary from 574: 1 adds the left hand, 2 the nub and 4 full screen. So
// 577 is 574 + 3, a left-handed nub in a window, and 580 is 574 + 6, a right-handed nub in full
// screen.
const NubRow kNubForms[] = {
    {574, false, false, false}, {575, false, false, true}, {576, true, false, false}, {577, true, false, true},
    {578, false, true, false},  {579, false, true, true},  {580, true, true, false},  {581, true, true, true},
};

// The menu manager's test of the commands that can be disabled; others are always enabled.
bool menuTestOf(std::uint32_t command, TpMM::MenuCall& test)
{
    switch (command) {
    case 534: test = TpMM::eCanEditClear; return true;
    case 535: test = TpMM::eCanEditCopy; return true;
    case 537: test = TpMM::eCanEditPaste; return true;
    case 538: test = TpMM::eCanEditCut; return true;
    case 539: test = TpMM::eCanImageCrop; return true;
    case 544: test = TpMM::eCanFileAddImage; return true;
    case 592: test = TpMM::eCanDeleteLayer; return true;
    case 593: test = TpMM::eCanMergeLayerWithBelow; return true;
    case 594: test = TpMM::eCanMergeAll; return true;
    case 603: test = TpMM::eCanEditTextLayer; return true;
    // The out parameter stays unset here, so a caller may read it only after a true result.
    default: return false;
    }
}

// Can be null; hasMenuManager, menuCall and menuTest each check for that before use.
TpSketchMenuManager* applicationMenuManager()
{
    return TpApplication::theOne()->menuManager();
}

// Clears the dispatch flag on every way out.
class DispatchGuard {
public:
    // The flag is set to false at the end rather than put back to its earlier value, so guards
    // must not nest. OnMMCmd sees to that by returning before it makes a guard when the flag is
    // already set.
    explicit DispatchGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~DispatchGuard() { m_flag = false; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    // Written once more when the command ends, so the TpMM that owns the flag has to outlive the
    // command it is running.
    bool& m_flag;
};

// Has the plain function form that sRegisterTool takes; the controller it is given becomes the
// view that each marking menu is built with.
awTool* makeMarkingMenuTool(const TpSketchToolManager::FactoryArgs& args)
{
    return new TpMM(args.controller, args.manager);
}

} // namespace

TpMM::TpMM(void* view, TpSketchToolManager* manager)
    : TpTool(manager), m_view(view), m_menuManager(std::make_unique<TpLagoonMarkingMenuMgrPro>())
{
    // Needs m_view and m_menuManager, which the initialiser list has set by now: the definitions
    // come from the manager and the menus are built on the view.
    setupAllMenus(false);
    awPersistentData::registerResetHandler(this);
}

TpMM::~TpMM()
{
    // Revoked before anything is torn down, so that a preference reset cannot call into a tool
    // that is going away.
    awPersistentData::revokeResetHandler(this);
    m_menus.clear();
}

// --- The lagoon menus

void TpMM::setupAllMenus(bool reload)
{
    // createMM appends, so the list must start empty for menu i to land at index i. The other
    // methods use that index to ask the menu manager for the matching name. The definitions are
    // read before the loop because createMM looks them up in the store.
    m_menus.clear();
    readXMLDefinition(reload);
    for (unsigned i = 0; i < kMenuCount; ++i)
        createMM(i);
}

// Fills the store in one of three ways. Menus that cannot be customised replace it with the
// factory set. A store that already holds something is kept, or read again from the file on
// reload, and then topped up. An empty store gets the factory set, which is also written out; the
// reload flag plays no part there.
void TpMM::readXMLDefinition(bool reload)
{
    if (!m_menuManager->isCustomizable()) {
        TpLagoonMMData::sClear();
        setLagoonFactoryDefaults();
        return;
    }
    // The store is static and does not belong to this tool, so it may have been filled before the
    // tool was built.
    if (!TpLagoonMMData::sLagoonMMPresetMap().empty()) {
        if (reload) {
            // Cleared before reading, so that a menu the file lacks falls back to the factory one
            // instead of keeping its old definition.
            TpLagoonMMData::sClear();
            (void)readLagoonFile();  // a missing or damaged file leaves the factory menus below
        }
        // Menus the file did not give (a damaged or older file) come from the factory, never as
        // empty definitions; stored menus stay as they are.
        setLagoonFactoryDefaults();
        return;
    }
    setLagoonFactoryDefaults();
    (void)storeLagoonFile();  // an unwritable folder keeps the menus for this run
}

void TpMM::setLagoonFactoryDefaults()
{
    for (int i = 0; i < kMenuCount; ++i) {
        TpMMDefinition definition;
        setMMDefinitionWithFactoryDefaults(i, definition);
        // The manager's name for the menu is the key; createMM, saveMMToLagoonData and
        // OnToResetData look the definition up by the same name.
        TpLagoonMMData::sCreate(m_menuManager->getName(i), definition);
    }
}

// Overwrites name, tooltip, overlays and commands in whatever definition it is handed. Callers
// pass a fresh one to look at the factory values, or a stored one to reset it in place.
void TpMM::setMMDefinitionWithFactoryDefaults(int i, TpMMDefinition& definition) const
{
    definition.setName(m_menuManager->getName(i));
    definition.setTooltip(m_menuManager->getTooltip(i));
    awString::IString normal, disabled, rolledOver, pressed;
    m_menuManager->getOverlayeIcons(i, normal, disabled, rolledOver, pressed);
    definition.setOverlays(normal, disabled, rolledOver, pressed);
    // Starts as zeros, so a position the manager leaves alone holds 0, which checkMMState treats
    // as an empty place.
    std::uint32_t ids[8] = {};
    m_menuManager->getCmdIds(i, ids);
    definition.setCmds(ids);
}

// Uses the stored commands only when there are exactly eight, one for each position. Any other
// count, such as that of an empty definition made by the look-up itself, selects the factory
// commands for the whole menu; the two sets are not mixed.
void TpMM::createMM(unsigned int i)
{
    const TpMMDefinition& stored = TpLagoonMMData::sGet(m_menuManager->getName(static_cast<int>(i)));
    std::uint32_t ids[8] = {};
    if (stored.cmds().size() == 8) {
        for (int k = 0; k < 8; ++k)
            ids[k] = stored.cmds()[k];
    } else {
        TpMMDefinition factory;
        setMMDefinitionWithFactoryDefaults(static_cast<int>(i), factory);
        // Bounded by both counts: with five factory commands, ids[5] to ids[7] stay 0, and a
        // longer list cannot run past the array.
        for (int k = 0; k < factory.cmds().size() && k < 8; ++k)
            ids[k] = factory.cmds()[k];
    }
    m_menus.push_back(std::make_unique<TpMarkingMenu>(m_view, ids));
}

// Null for an index out of range, which after destroyMenus means every index.
awMarkingMenu* TpMM::getMMenu(int i) const
{
    return i >= 0 && i < static_cast<int>(m_menus.size()) ? m_menus[static_cast<std::size_t>(i)].get() : nullptr;
}

// Changes the live menus only. The stored definitions keep their commands until saveMMToLagoonData
// copies the menus back; OnToResetData does the reverse and changes the store alone.
void TpMM::resetMMsToFactoryDefaults()
{
    for (std::size_t i = 0; i < m_menus.size(); ++i) {
        TpMMDefinition factory;
        setMMDefinitionWithFactoryDefaults(static_cast<int>(i), factory);
        std::uint32_t ids[8] = {};
        for (int k = 0; k < factory.cmds().size() && k < 8; ++k)
            ids[k] = factory.cmds()[k];
        if (auto* menu = dynamic_cast<TpMarkingMenu*>(m_menus[i].get()))
            menu->setCmds(ids);
    }
}

// Copies the commands of the live menus into the store, in memory only; writing the file is a
// separate step. After destroyMenus there is nothing to loop over and the store stays as it is.
void TpMM::saveMMToLagoonData()
{
    for (std::size_t i = 0; i < m_menus.size(); ++i) {
        TpMMDefinition& stored = TpLagoonMMData::sGet(m_menuManager->getName(static_cast<int>(i)));
        std::uint32_t ids[8];
        // Reads through kIdPositions rather than kPositions, so that ids[k] is the command shown
        // at the place kIdPositions[k] names.
        for (int k = 0; k < 8; ++k)
            ids[k] = static_cast<std::uint32_t>(m_menus[i]->markingMenu()->cmdAtCompass(TpMarkingMenu::kIdPositions[k]));
        stored.setCmds(ids);
        // A definition made empty by a look-up becomes a full one, so that it is written.
        if (stored.name() == awString::IString(TpMMDefinition::kNoName)) {
            // Only name, tooltip and overlays are taken from the factory. The commands stored just
            // above are the menu's own and must not be replaced.
            TpMMDefinition factory;
            setMMDefinitionWithFactoryDefaults(static_cast<int>(i), factory);
            stored.setName(factory.name());
            stored.setTooltip(factory.tooltip());
            stored.setOverlays(factory.overlays()[0], factory.overlays()[1], factory.overlays()[2],
                               factory.overlays()[3]);
        }
    }
}

void TpMM::checkMMState(awMarkingMenu* menu)
{
    // Without a menu manager menuTest would answer false and grey out every command that has a
    // test, so the items are left in the state they had.
    if (!menu || !menu->markingMenu() || !hasMenuManager())
        return;
    for (awMarkingMenu::eLocation c : awMarkingMenu::kPositions) {
        const int command = menu->markingMenu()->cmdAtCompass(c);
        if (command == 0)
            continue;
        MenuCall test;
        // The order matters: test is read only when menuTestOf has set it. Command 500 has no test
        // and is enabled outright, while 534 is enabled only if canEditClear says so.
        const bool enabled = !menuTestOf(static_cast<std::uint32_t>(command), test) || menuTest(test);
        menu->setItemEnable(c, enabled);
    }
}

void TpMM::notifyCustomBrushChanged(const TpMarkingMenuLink::CustomBrushMMData& data)
{
    // Has to come before the loop: setIcon is handed only the command number, so the new look must
    // already be on record under it.
    TpMMControls::sSetDIY(data);
    for (const auto& menu : m_menus) {
        auto* marking = dynamic_cast<TpMarkingMenu*>(menu.get());
        if (!marking)
            continue;
        // Goes on after a match, since one brush may sit at several positions and in several
        // menus.
        for (awMarkingMenu::eLocation c : awMarkingMenu::kPositions)
            if (marking->item(c) && marking->item(c)->commandId() == data.cmdId)
                marking->setIcon(c, data.cmdId);
    }
}

// Asks the live menus, not the store, so an edit counts before it is saved, and the answer is
// false once the menus are destroyed.
bool TpMM::isCommandUsed(std::uint32_t id) const
{
    for (const auto& menu : m_menus) {
        aw::map<awMarkingMenu::eLocation, std::uint32_t> cmds;
        menu->getCmds(cmds);
        for (const auto& pair : cmds)
            if (pair.second == id)
                return true;
    }
    return false;
}

// Puts the pencil in every place that holds a custom brush, leaving no item for a brush that is
// gone. The number test takes in the first custom number and all above it. If the pencil has no
// icon item, the menus stay unchanged.
void TpMM::notifyAllCustomBrushesDeleted()
{
    const aw::Reference<awMMIconItem> pencil = TpMMControls::sGetIcon(TpMMControls::kPencilCommand);
    if (!pencil)
        return;
    for (const auto& menu : m_menus)
        for (awMarkingMenu::eLocation c : awMarkingMenu::kPositions)
            if (menu->item(c) && menu->item(c)->commandId() >= TpMMControls::kFirstCustomBrushCommand)
                menu->setItem(c, pencil);
}

// Leaves the tool itself usable: getMMenu then gives null and the loops over the menus do nothing.
// setupAllMenus can build them again.
void TpMM::destroyMenus() { m_menus.clear(); }

// --- The marking-menu role

void* TpMM::getMM(int index) { return getMMenu(index); }

// The pointer must be one that getMM gave out. It left as an awMarkingMenu pointer and has to be
// cast back to that same type; a void pointer made from a derived class might not convert
// correctly.
void TpMM::checkMMState(void* menu) { checkMMState(static_cast<awMarkingMenu*>(menu)); }

// Only reports the choice and does not run it. The 0 for a missing menu is below the smallest
// number OnMMCmd accepts, so it can be passed on without effect.
int TpMM::popUp(void* menu, float screenX, float screenY)
{
    auto* marking = static_cast<awMarkingMenu*>(menu);
    if (!marking || !marking->markingMenu())
        return 0;
    return marking->markingMenu()->commandSelectedByUser(screenX, screenY, false);
}

void TpMM::OnToResetData(awPersistentData::PrefResetType type)
{
    // The type is a set of bits, so a reset of several kinds at once still reaches the lagoon when
    // its bit is among them.
    if (!(type & kResetLagoon))
        return;
    // Writes through the reference into the store. The menus on screen keep their commands until
    // they are built again, for instance by setupAllMenus(false), which keeps a filled store.
    for (int i = 0; i < kMenuCount; ++i)
        setMMDefinitionWithFactoryDefaults(i, TpLagoonMMData::sGet(m_menuManager->getName(i)));
}

// --- Dispatch

void TpMM::OnMMCmd(int id)
{
    // A command that arrives while another is still running is dropped, not queued.
    if (id < 1 || m_dispatching)
        return;
    DispatchGuard guard(m_dispatching);
    // Folds all custom brushes into one case for the switch, while id keeps the real number. For
    // the first custom number plus 3, k is the first number and id still tells which brush to
    // take.
    const std::uint32_t k = id > static_cast<int>(TpMMControls::kFirstCustomBrushCommand)
                                ? TpMMControls::kFirstCustomBrushCommand
                                : static_cast<std::uint32_t>(id);
    // Must happen before dispatch, so that the command works on a drawing whose pending edits are
    // already settled.
    if (!keepsPendingEdits(k))
        exitProblemModes();
    dispatch(k, id);
}

// A number without a colour changes nothing, though dispatch still gives the focus back
// afterwards.
void TpMM::changeColor(std::uint32_t k)
{
    PaintColor colour;
    if (TpMMControls::sCommandColour(k, colour))
        OnColorChanged(colour);
}

// Tries the single cases first, then the colour ranges, the nub table and the plain brushes, and
// hands what is left to the layer menu. Several cases read state after record returns and so count
// on the action having taken effect by then.
void TpMM::dispatch(std::uint32_t k, int id)
{
    switch (k) {
    case TpMMControls::kFirstCustomBrushCommand:
        // Takes id, not k: k is the same for every custom brush.
        record(new TpChangeBrushAction(static_cast<std::uint32_t>(id)));
        activate(eToolBrush);
        refocus();
        return;
    case 500: record(new TpActualSizeAction()); return;
    case 501: record(new TpZoomToFitAction()); return;
    case 502: deactivateShapeTools(); exitModalessTools(); activate(eToolPanZoom); return;
    case 503: deactivateShapeTools(); exitModalessTools(); activate(eToolLassoSelect); return;
    case 504: record(new TpDisplayEditorsAction(kLayersEditor)); refocus(); return;
    case 505: {
        // Read before the action is recorded, because the tool in use now decides what the command
        // means. From the brush, 6 or 7 it goes to the tool that suits the brush selected after
        // the action; from another tool, or none, it goes back to the brush tool.
        const int current = currentToolId();
        const bool brushLike = current == eToolBrush || current == 6 || current == 7;
        record(new TpLastBrushAction(brushLike));
        activate(brushLike ? static_cast<int>(toolForSelectedBrush()) : eToolBrush);
        return;
    }
    case 506: deactivateShapeTools(); exitModalessTools(); activate(eToolRectSelect); return;
    case 507:
        deactivateShapeTools();
        exitModalessTools();
        menuCall(eEditSelectAll);
        return;
    case 508: menuCall(eEditDeselect); return;
    case 513: record(new TpDisplayEditorsAction(kBrushPalette)); refocus(); return;
    case 522: record(new TpChangeBrushAction(12)); activate(6); refocus(); return;
    case 523: record(new TpChangeBrushAction(13)); activate(7); refocus(); return;
    case 532: record(new TpUndoAction()); toolsAfterUndo(false); return;
    case 533: record(new TpRedoAction()); toolsAfterUndo(true); return;
    case 534: menuCall(eEditClear); return;
    case 535: menuCall(eEditCopy); return;
    case 536:
        // True means only that a menu manager took the call, not that something was selected.
        if (menuCall(eEditSelectAll))
            menuCall(eEditCopyMerged);
        return;
    case 537: menuCall(eEditPaste); return;
    case 538: menuCall(eEditCut); return;
    case 539: menuCall(eImageCrop); return;
    case 540: menuCall(eImageTransformCrop); return;
    case 541:
    case 542: {
        // The brush is taken up for the new drawing only: after a question or chooser that was
        // cancelled, or a file that did not open, the drawing shown stays as it was, its
        // selection and tool among it.
        const std::uint64_t closedBefore = drawingsClosed();
        if (k == 541)
            record(new TpFileNewAction());
        else
            record(new TpOpenFileAction());
        // record returns nothing, so the count of closed drawings tells whether the command went
        // through. If it was 3 and the chooser was cancelled, it is still 3 and the tool stays; if
        // the drawing was replaced, it differs and the brush is taken up, unless flood fill is
        // active.
        if (drawingsClosed() != closedBefore && !isFloodFillActive())
            activate(eToolBrush);
        return;
    }
    case 543: record(new TpSaveFileAction()); return;
    case 544: menuCall(eFileAddImage); return;
    case 545: menuCall(eImageColorBC); return;
    case 546: menuCall(eImageColorHS); return;
    case 547: menuCall(eImageColorBalance); return;
    case 548: menuCall(eImageColorGrayscale); return;
    case 549: menuCall(eImageColorInvert); return;
    case 550: menuCall(eImageRotateLeft); return;
    case 551: menuCall(eImageRotateRight); return;
    case 552: menuCall(eImageMirror); return;
    case 553: menuCall(eImageFlip); return;
    case 554: menuCall(eLayerMirror); return;
    case 555: menuCall(eLayerFlip); return;
    case 559: record(new TpDisplayEditorsAction(kColorEditor)); refocus(); return;
    // Changes the hand only: the nub and full-screen states are read now and passed back as they
    // are.
    case 582: setupNubMenu(lagoonIsNub(), windowIsFullScreen(), true); return;
    case 583: setupNubMenu(lagoonIsNub(), windowIsFullScreen(), false); return;
    case 585:
        if (!sandboxAvailable()) {
            auto* next = new TpFileNextAction();
            // The distance is set before record, which hands the action over to be played.
            next->setDistance(1);
            record(next);
        }
        return;
    case 587:
        if (!sandboxAvailable()) {
            auto* previous = new TpFilePrevAction();
            previous->setDistance(1);
            record(previous);
        }
        return;
    case 589: deactivateShapeTools(); exitModalessTools(); activate(eToolTransformLayer); return;
    case 604: toggleGuideTool(eToolRuler); return;
    case 605: toggleGuideTool(eToolEllipse); return;
    case 637: toggleGuideTool(eToolFrenchCurve); return;
    case 606:
    case 607:
        // Without a menu manager nothing was toggled, so the tool is left alone too.
        if (!menuCall(k == 606 ? eToggleXSymmetry : eToggleYSymmetry))
            return;
        if (isToolActive(eToolSymmetry))
            activateBrushOrFillTool();
        return;
    case 608: startShapeTool(eToolLine); return;
    case 609: startShapeTool(eToolRectangle); return;
    case 610: startShapeTool(eToolOval); return;
    case 611: startShapeTool(eToolPolyline); return;
    case 638: startShapeTool(24); return;
    case 612:
        // Fill brush, guides and shape tools are put away before the brush becomes current, and
        // the panels are told last, when the switch is done.
        deactivateFillBrush();
        deactivateEllipseRulerTools();
        deactivateShapeTools();
        activate(eToolBrush);
        onToolChanged(eToolBrush, true);
        return;
    case 622: record(new TpDisplayEditorsAction(kMarkerColorLibrary)); refocus(); return;
    case TpMMControls::kNotificationsCommand: showNotifications(); return;
    default: break;
    }
    // 559 is missing from the ranges because it opens the colour editor and has returned from the
    // switch above.
    if ((k >= 556 && k <= 558) || (k >= 560 && k <= 573) || k == 584 || (k >= 629 && k <= 636)) {
        changeColor(k);
        refocus();
        return;
    }
    for (const NubRow& row : kNubForms)
        if (row.k == k) {
            setupNubMenu(row.isNub, row.isFullScreen, row.isLeftHanded);
            return;
        }
    std::uint32_t brush = 0;
    if (TpMMControls::getBrushId(k, brush)) {
        record(new TpChangeBrushAction(brush));
        activate(eToolBrush);
        refocus();
        return;
    }
    // Takes whatever nothing above claimed, such as 592 to 594, the layer commands that menuTestOf
    // knows. A new command without a case of its own ends up here as well.
    handleLayerMenuSelection(static_cast<int>(k));
}

// Records the colour first, so that the brush panels are told once it is in force, and then leaves
// the current tool for the brush or fill tool so the colour can be used at once.
void TpMM::OnColorChanged(const PaintColor& colour)
{
    record(new TpChangeColorAction(colour, nullptr));
    notifyBrushChanged();
    activateBrushOrFillTool();
}

void TpMM::setupNubMenu(bool isNub, bool isFullScreen, bool isLeftHanded)
{
    record(new TpNubAction(isNub, isFullScreen, isLeftHanded));
}

// --- The reach outside

void TpMM::record(awAction* action) { awPlaybackManager::instance()->addAction(action, true); }

void TpMM::exitProblemModes() { TpToolLink::sExitProblemModes(true); }

void TpMM::activate(int toolId)
{
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->makeToolCurrent(toolId);
}

// The -1 for no manager or no current tool matches none of the brush tools, so command 505 then
// picks the plain brush tool.
int TpMM::currentToolId()
{
    const awTool* current = m_toolManager ? m_toolManager->currentTool() : nullptr;
    return current ? current->getToolName() : -1;
}

unsigned TpMM::toolForSelectedBrush() { return TpSketchToolManager::toolForSelectedBrush(); }

void TpMM::activateBrushOrFillTool()
{
    // Never builds a tool manager: without one there is no tool to switch.
    if (TpSketchToolManager::inited())
        TpSketchToolManager::activateBrushOrFillTool();
}

std::uint64_t TpMM::drawingsClosed()
{
    // Without a window both readings in dispatch are 0 and count as no change, so the tool is not
    // switched.
    const TpSketchWindowController* window = TpApplication::theOne()->windowController();
    return window != nullptr ? window->drawingsClosed() : 0;
}

bool TpMM::isFloodFillActive()
{
    TpToolLink* tools = TpToolLink::sInstalled();
    return tools && tools->isFloodFillActive();
}

bool TpMM::isToolActive(int toolId)
{
    TpToolLink* tools = TpToolLink::sInstalled();
    return tools && tools->isToolActive(toolId);
}

void TpMM::toolsAfterUndo(bool redo)
{
    if (redo)
        TpToolLink::sOnRedo();
    else
        TpToolLink::sOnUndo();
}

void TpMM::deactivateShapeTools()
{
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->deactivateShapeTools();
}

void TpMM::deactivateEllipseRulerTools()
{
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->deactivateEllipseRulerTools();
}

void TpMM::exitModalessTools()
{
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->exitModalessTools();
}

void TpMM::refocus()
{
    if (TpSketchWindowController* window = TpApplication::theOne()->windowController())
        window->setFocus();
}

// Lets checkMMState tell a missing manager from a test that failed, since menuTest answers false
// for both.
bool TpMM::hasMenuManager() { return applicationMenuManager() != nullptr; }

// The result says whether the call was handed to the menu manager, not how it went. The eCan
// values are questions for menuTest and give false here.
bool TpMM::menuCall(MenuCall call)
{
    TpSketchMenuManager* menus = applicationMenuManager();
    if (!menus)
        return false;
    switch (call) {
    case eEditSelectAll: menus->onEditSelectAll(); break;
    case eEditDeselect: menus->onEditDeselect(); break;
    case eEditClear: menus->onEditClear(); break;
    case eEditCopy: menus->onEditCopy(); break;
    case eEditCopyMerged: menus->onEditCopyMerged(); break;
    case eEditPaste: menus->onEditPaste(); break;
    case eEditCut: menus->onEditCut(); break;
    case eImageCrop: menus->onImageCrop(); break;
    case eImageTransformCrop: menus->onImageTransformCrop(); break;
    case eFileAddImage: menus->onFileAddImage(); break;
    case eImageColorBC: menus->onImageColorBC(); break;
    case eImageColorHS: menus->onImageColorHS(); break;
    case eImageColorBalance: menus->onImageColorBalance(); break;
    case eImageColorGrayscale: menus->onImageColorGrayscale(); break;
    case eImageColorInvert: menus->onImageColorInvert(); break;
    case eImageRotateLeft: menus->onImageRotateLeft(); break;
    case eImageRotateRight: menus->onImageRotateRight(); break;
    case eImageMirror: menus->onImageMirror(); break;
    case eImageFlip: menus->onImageFlip(); break;
    case eLayerMirror: menus->onLayerMirror(); break;
    case eLayerFlip: menus->onLayerFlip(); break;
    case eToggleXSymmetry: menus->onToggleXSymmetry(); break;
    case eToggleYSymmetry: menus->onToggleYSymmetry(); break;
    default: return false;
    }
    return true;
}

bool TpMM::menuTest(MenuCall test)
{
    const TpSketchMenuManager* menus = applicationMenuManager();
    if (!menus)
        return false;
    switch (test) {
    case eCanEditClear: return menus->canEditClear();
    case eCanEditCopy: return menus->canEditCopy();
    case eCanEditPaste: return menus->canEditPaste();
    case eCanEditCut: return menus->canEditCut();
    case eCanImageCrop: return menus->canImageCrop();
    case eCanFileAddImage: return menus->canFileAddImage();
    case eCanDeleteLayer: return menus->canDeleteLayer();
    case eCanMergeLayerWithBelow: return menus->canMergeLayerWithBelow();
    case eCanMergeAll: return menus->canMergeAll();
    case eCanEditTextLayer: return menus->canEditTextLayer();
    default: return false;
    }
}

void TpMM::notifyBrushChanged() { TpPanelLink::sNotifyBrushChanged(); }

// The brush pane gives up a flood-fill brush it chose (through the panel link's brush part).
void TpMM::deactivateFillBrush()
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->deactivateFillBrush();
}

void TpMM::onToolChanged(int toolId, bool on)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->onToolChanged(toolId, on);
}

void TpMM::handleLayerMenuSelection(int command)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->handleLayerMenuSelection(command);
}

void TpMM::toggleGuideTool(int toolId)
{
    // The tool manager switches guides (one snapping guide at a time, the brush current after).
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->toggleGuide(toolId);
}

void TpMM::startShapeTool(int toolId)
{
    // Guides, fill brush and any earlier shape are put away before the new one is looked up, and
    // they stay away if it is not found. This must come before init, or the clean-up would act on
    // the shape just set up.
    deactivateEllipseRulerTools();
    deactivateFillBrush();
    deactivateShapeTools();
    TpToolLink* tools = TpToolLink::sInstalled();
    auto* shape = tools ? dynamic_cast<awTool*>(tools->getTool(toolId)) : nullptr;
    if (!shape)
        return;
    shape->init();
    // The brush tool becomes current, not the shape: the shape is only initialised and works
    // alongside it.
    activate(eToolBrush);
}

// The online notice's pane, when the online services offer it (nothing otherwise).
void TpMM::showNotifications() { (void)TpServiceLink::sPerform(TpServiceLink::eNotificationPane); }

bool TpMM::sandboxAvailable() { return TpSandboxService::sIsAvailable(); }

bool TpMM::lagoonIsNub()
{
    // Without a panel link the answer is false, so commands 582 and 583 then ask for the full
    // lagoon.
    TpPanelLink* panels = TpPanelLink::sInstalled();
    return panels && panels->isLagoonNub();
}

bool TpMM::windowIsFullScreen()
{
    const TpSketchWindowController* window = TpApplication::theOne()->windowController();
    return window && window->isFullScreen();
}

bool TpMM::readLagoonFile() { return TpApplication::theOne()->readLagoonPreferences(); }

bool TpMM::storeLagoonFile() { return TpApplication::theOne()->storeLagoonPreferences(); }

// --- Registration

TpMM* TpMM::sTool() { return dynamic_cast<TpMM*>(TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu)); }

// Makes the tool, its icons, its file and its clean-up known to the rest of the program. The
// callbacks capture nothing and ask sTool each time they run, so they can be set before a TpMM
// exists and do nothing while there is none.
void TpMM::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolMarkingMenu, &makeMarkingMenuTool);
    TpMMControls::sInstallLink();
    // A renamed or re-iconed custom brush shows its new look in the menus that hold it.
    TpMMControls::sSetCustomBrushObserver([](const TpMarkingMenuLink::CustomBrushMMData& data) {
        if (TpMM* menus = sTool())
            menus->notifyCustomBrushChanged(data);
    });
    TpApplication* app = TpApplication::theOne();
    // Ties the lagoon file to the same map that readXMLDefinition tests for being empty, so menus
    // loaded through the application are found there when the tool is built.
    app->addUserDataFile({TpApplication::eLagoonMenuFile,
                          [] { return std::unique_ptr<awPersistentDataIO>(new TpLagoonMMIO()); },
                          []() -> awPersistentDataMap& { return TpLagoonMMData::sLagoonMMPresetMap(); }, true});
    TpApplication::Hooks hooks;
    hooks.destroyMarkingMenus = [] {
        if (TpMM* menus = sTool())
            menus->destroyMenus();
    };
    app->mergeHooks(std::move(hooks));
}
