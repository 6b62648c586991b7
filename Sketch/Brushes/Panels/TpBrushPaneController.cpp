/*
 * Serves as the single gateway between the application and the docked brush pane. Questions about
 * brushes go to the brush manager and the preset library, selection goes to the palette proxy, and
 * anything to be seen goes to the view, so most methods only route. A brush change sets the
 * proxy's selection first and then the current brush; the change notices coming back here update
 * the view. The view pointer may be null at any time, so each use of it is guarded while the
 * selection logic still runs. Rebuilds of the brush sets pass through a one-shot timer instead of
 * running in the caller.
 */
#include "TpBrushPaneController.h"

#include "TpApplication.h"
#include "TpBrushMM.h"
#include "TpBrushManager.h"
#include "TpBrushPaletteControllerProxy.h"
#include "TpBrushPaneView.h"
#include "TpBrushPanelPart.h"
#include "TpBrushPersistenceHandler.h"
#include "TpBrushPresets.h"
#include "TpModelessDialogManager.h"
#include "TpPane.h"
#include "TpPaneMgr.h"
#include "TpPanelLinkRouter.h"
#include "TpToolLink.h"
#include "awUIFactory.h"
#include "awUITimer.h"

namespace {

// Owned here: set by instance(), deleted and cleared by sDestroy().
TpBrushPaneController* s_brushPaneController = nullptr;

TpBrushPresets& brushStore() { return *TpBrushPresets::theOne(); }

constexpr double kRefreshDelay = 0.05;

} // namespace

TpBrushPaneView::~TpBrushPaneView() = default;

// --- The proxy

TpBrushPaletteControllerProxy::TpBrushPaletteControllerProxy(TpBrushPaneController& owner)
    : m_owner(owner), m_persistence(TpBrushPersistenceHandler::create())
{
}

TpBrushPaletteControllerProxy::~TpBrushPaletteControllerProxy() = default;

bool TpBrushPaletteControllerProxy::promptForImportFile(awString::IString& path, AMOUNT amount)
{
    return m_persistence->promptForImportFile(path, amount);
}

bool TpBrushPaletteControllerProxy::promptForExportFile(awString::IString& path, AMOUNT amount)
{
    return m_persistence->promptForExportFile(path, amount);
}

// The type is a bit mask, so one reset can run both branches. Brushes are reloaded before the pane
// is placed, so that placing works with the new content.
void TpBrushPaletteControllerProxy::OnToUpdateUI(awPersistentData::PrefResetType type)
{
    if (type & awPersistentData::eResetBrushPalette) {
        m_owner.refreshAllBrushes();
        m_owner.positionPane();
    }
    if (type & awPersistentData::eResetWindowLayout) {
        m_owner.positionPane();
        if (TpPane* pane = m_owner.brushPane())
            pane->refresh();
    }
}

// --- The controller

TpBrushPaneController* TpBrushPaneController::instance()
{
    if (s_brushPaneController == nullptr)
        s_brushPaneController = new TpBrushPaneController;
    return s_brushPaneController;
}

TpBrushPaneController* TpBrushPaneController::sInstanceIfAny() { return s_brushPaneController; }

void TpBrushPaneController::sDestroy()
{
    // The static is cleared before the delete, so code that runs during destruction and asks
    // sInstanceIfAny() gets null instead of a half-destroyed controller.
    TpBrushPaneController* controller = s_brushPaneController;
    s_brushPaneController = nullptr;
    delete controller;
}

// Installs the panel part without making the controller; that waits for the first instance().
void TpBrushPaneController::sRegister()
{
    // The controller exists only in the pane interface.
    if (!usePaneUI())
        return;
    TpPanelLinkRouter::sRouter().setPanelPart(TpPanelLink::eBrushPalette, &TpBrushPanelPart::sPart());
    TpApplication::theOne()->addShutdownStep(&TpBrushPaneController::sUnregister);
}

void TpBrushPaneController::sUnregister()
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    // Only our own part is taken out; one that was installed over it since stays in place.
    if (router.panelPart(TpPanelLink::eBrushPalette) == &TpBrushPanelPart::sPart())
        router.setPanelPart(TpPanelLink::eBrushPalette, nullptr);
    // The marking menu is torn down while the controller still exists, hence before sDestroy().
    if (s_brushPaneController != nullptr)
        s_brushPaneController->destroyBrushMM();
    sDestroy();
}

// The proxy receives a controller that is still being built, which works because its constructor
// only stores the reference. Nothing called from here may use instance(): the static is still null
// until this constructor returns, so a second controller would be made.
TpBrushPaneController::TpBrushPaneController()
    : m_palette(std::make_unique<TpBrushPaletteControllerProxy>(*this)),
      m_brushMM(new TpBrushMM),
      m_refreshTimer(new awUI::Timer(kRefreshDelay))
{
    m_refreshTimer->setRepeating(false);
    m_refreshTimer->tickSignal.connect(this, &TpBrushPaneController::onRefreshBrushGroupes, client());
}

// The timer stops first so that no tick arrives during teardown. The view is not owned but is used
// below, so a view that goes away earlier must first be removed with setView(nullptr).
TpBrushPaneController::~TpBrushPaneController()
{
    m_refreshTimer->stop();
    m_palette.reset();
    // A pane that outlives its controller no longer reaches it.
    if (TpPane* p = m_view != nullptr ? m_view->pane() : nullptr)
        if (p->controller() == this)
            p->setController(nullptr);
}

// --- The pane

TpPane* TpBrushPaneController::brushPane() { return m_view != nullptr ? m_view->pane() : nullptr; }

bool TpBrushPaneController::isVisible() { return brushPane() != nullptr && TpPaneController::isVisible(); }

void TpBrushPaneController::show()
{
    // In the pane interface the pane is made on first showing; it installs itself as the view.
    if (m_view == nullptr && usePaneUI())
        (void)TpPaneMgr::instance()->brushPane();
    TpPaneController::show();
    TpModelessDialogManager::theOne().setBrushPaletteVisible(true);
}

void TpBrushPaneController::hide()
{
    TpPaneController::hide();
    TpModelessDialogManager::theOne().setBrushPaletteVisible(false);
}

// Passes the remembered visibility, which show() and hide() write, and not the pane's present
// state.
void TpBrushPaneController::positionPane()
{
    TpPaneController::positionPane(this, brushPane(), TpModelessDialogManager::theOne().getBrushPaletteVisible());
}

// Does nothing while the pane is being positioned, since frames passed through on the way would
// overwrite the remembered one. Coordinates lose their fraction towards zero: 12.9 is stored as
// 12, -0.5 as 0.
void TpBrushPaneController::storeFrameInfo()
{
    TpPane* p = brushPane();
    if (p == nullptr || p->isPositioningPane())
        return;
    const awUI::Rectangle frame = m_view->getPaletteFrame();
    TpModelessDialogManager& dialogs = TpModelessDialogManager::theOne();
    dialogs.setBrushPalettePosition(static_cast<int>(frame.x()), static_cast<int>(frame.y()));
    dialogs.setBrushPaletteSize(static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    int dock = 0, x = 0, y = 0;
    dockingToKeep(*p, dock, x, y);
    dialogs.setBrushPaletteDockPosition(dock);
    dialogs.setBrushPaletteDockOffset(x, y);
}

// --- Brush data

void TpBrushPaneController::getQuickAccessBrushes(std::vector<BrushIconInfo>& out, bool refresh)
{
    // Replaces the content of out. A record is added whatever getBrushIconInfo returns, so out[i]
    // belongs to the i-th quick-access id and positions stay aligned.
    TpBrushManager& manager = TpBrushManager::instance();
    const std::vector<std::uint32_t>& ids = manager.getQuickAccessBrushes(refresh);
    out.clear();
    out.reserve(ids.size());
    for (std::uint32_t id : ids) {
        BrushIconInfo info;
        manager.getBrushIconInfo(id, info);
        out.push_back(info);
    }
}

bool TpBrushPaneController::getAllPreDefinedGroupInfo(std::vector<BrushGroupInfo>& out) const
{
    return TpBrushManager::instance().getAllPreDefinedGroupInfo(out);
}

bool TpBrushPaneController::getBrushInfo(std::uint32_t id, BrushIconInfo& out) const
{
    return TpBrushManager::instance().getBrushIconInfo(id, out);
}

awString::IString TpBrushPaneController::getBrushDisplayType(std::uint32_t id) const
{
    return brushStore().getBrushDisplayType(id);
}

awString::IString TpBrushPaneController::getGroupDisplayName(int group) const
{
    return brushStore().getGroupDisplayName(group);
}

bool TpBrushPaneController::setBrushDisplayName(std::uint32_t id, const awString::IString& name)
{
    // False means an unknown id and nothing changed. True means only that the id was valid; the
    // store's own outcome is not passed on.
    if (!brushStore().isValid(id))
        return false;
    brushStore().setBrushDisplayName(id, name);
    return true;
}

bool TpBrushPaneController::setBrushGroupDisplayName(int group, const awString::IString& name)
{
    return brushStore().setGroupDisplayName(group, name);
}

bool TpBrushPaneController::replacePaletteBrush(std::uint32_t newId, std::uint32_t oldId)
{
    return brushStore().replaceQuickBrush(newId, oldId);
}

bool TpBrushPaneController::moveBrush(std::uint32_t id, int group, std::uint32_t before)
{
    return brushStore().moveBrush(id, group, before);
}

bool TpBrushPaneController::isBrsuhGroupFull(int group) const { return brushStore().isGroupFull(group); }

bool TpBrushPaneController::isBrushGroupDragTarget(int group) const { return brushStore().isGroupDragTarget(group); }

bool TpBrushPaneController::isBrushGroupDragSource(int group) const { return brushStore().isGroupDragSource(group); }

// --- Rules

bool TpBrushPaneController::canDeleteGroup() const
{
    // Tests the set selected in the palette logic, not the set of the current brush. One
    // quick-access brush in it is enough to refuse.
    return m_palette->canDeleteGroup() && !brushStore().containsQuickBrush(m_palette->getSelectedGroupId());
}

bool TpBrushPaneController::canDeleteBrush() const
{
    return m_palette->canDeleteBrush() && !brushStore().isQuickBrush(TpBrushPaletteController::currentBrush());
}

bool TpBrushPaneController::canRenameBrush() const
{
    return brushStore().isCustomBrush(TpBrushPaletteController::currentBrush());
}

// --- Selection and notices

void TpBrushPaneController::changeBrush(int id)
{
    // The selection moves first, so whatever the change sets off already finds the new brush
    // selected. The class name on the second call is needed: without it this method would call
    // itself. The view is not told here; onBrushChanged() does that.
    m_palette->setSelected(id, brushStore().getGroupIndex(static_cast<std::uint32_t>(id)), false);
    TpBrushPaletteController::changeBrush(id);
}

// Does nothing unless one of the two flood-fill kinds is current. Otherwise brush 0 is selected
// and made current before the shape tools end, and the view is marked last.
void TpBrushPaneController::deactivateFillBrush()
{
    const std::uint32_t current = TpBrushPaletteController::currentBrush();
    if (!brushStore().isFloodFill(current) && !brushStore().isFloodFillAll(current))
        return;
    m_palette->setSelected(0, brushStore().getGroupIndex(0), false);
    TpBrushPaletteController::changeBrush(0);
    if (TpToolLink* tools = TpToolLink::sInstalled())
        tools->deactivateShapeTools();
    if (m_view != nullptr)
        m_view->updateActiveBrush(0, false);
}

// With refreshItem the icon record is reloaded before onBrushChanged() marks the brush, so the
// marking works on the fresh record.
void TpBrushPaneController::notifyBrushChanged(bool refreshItem, bool)
{
    // The brush editor hears the panel link's notice of every change itself, so it is not told
    // again from here.
    if (refreshItem && m_view != nullptr)
        m_view->refreshBrush(TpBrushPaletteController::currentBrush());
    onBrushChanged();
}

// The shape tools end for a flood-fill brush even when there is no view, so this check must stay
// ahead of the null return.
void TpBrushPaneController::onBrushChanged()
{
    const std::uint32_t current = TpBrushPaletteController::currentBrush();
    if (brushStore().isFloodFill(current) || brushStore().isFloodFillAll(current))
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->deactivateShapeTools();
    if (m_view == nullptr)
        return;
    m_view->updateActiveBrush(current, false);
    m_view->updateBrushPreview();
}

// Neither argument is read; the call only tells the view that its stroke preview is out of date.
void TpBrushPaneController::notifyColorChanged(const PaintColor&, void*)
{
    if (m_view != nullptr)
        m_view->updateBrushPreview();
}

void TpBrushPaneController::refreshAllBrushes()
{
    if (m_view != nullptr)
        m_view->refreshAllBrushes();
}

// The sets are still the old ones when this returns; the work is done in onRefreshBrushGroupes().
// Calls at 0.00 s and 0.03 s give one rebuild.
void TpBrushPaneController::refreshBrushGroupes() { m_refreshTimer->start(); }

void TpBrushPaneController::onRefreshBrushGroupes(awUI::Timer*)
{
    // Stopping here also cancels a pending tick when this method is called directly, which avoids
    // a second rebuild.
    m_refreshTimer->stop();
    // The selected set is read before the rebuild and put back after it, because rebuilding and
    // marking the brush may move the selection. The brush is marked with force since its id is
    // unchanged although its icons were rebuilt.
    const int group = m_palette->getSelectedGroupId();
    if (m_view != nullptr) {
        m_view->refreshBrushGroupes();
        m_view->updateActiveBrush(TpBrushPaletteController::currentBrush(), true);
    }
    m_palette->selectGroup(group);
    if (m_view != nullptr)
        m_view->updateActiveBrushGroup(group);
}

void TpBrushPaneController::hideBrushLibrary()
{
    if (m_view != nullptr)
        m_view->hideLibrary();
}

void TpBrushPaneController::showBrushProperty()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels != nullptr && !panels->isVisible(TpPanelLink::eBrushEditor))
        panels->show(TpPanelLink::eBrushEditor);
}

// Asks the panel link for the editor's state each time instead of keeping a flag, so the toggle
// stays right when the editor was opened or closed elsewhere.
void TpBrushPaneController::toggleBrushProperty()
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels == nullptr)
        return;
    if (panels->isVisible(TpPanelLink::eBrushEditor))
        panels->hide(TpPanelLink::eBrushEditor);
    else
        panels->show(TpPanelLink::eBrushEditor);
}

int TpBrushPaneController::startBrushMM(int x, int y) { return m_brushMM ? m_brushMM->start(x, y) : -1; }

// Ends the menu but keeps the TpBrushMM object, so a later startBrushMM() still reaches it and
// does not take the -1 path for a null menu.
void TpBrushPaneController::destroyBrushMM()
{
    if (m_brushMM)
        m_brushMM->destroyMM();
}
