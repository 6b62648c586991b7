/*
 * Builds the sketch tools from registered factories, owns them, and steers work between them.
 * Factories have to be registered before the first instance() call, since the constructor builds
 * every tool at once, starts the brush and installs the manager in TpToolLink. Later calls look a
 * tool up by id and cast it to the role they need, so an absent tool or one without that role is
 * passed over. Shape tools and guides are started and ended with their own init(), exit() or
 * terminate() calls, while activateTool() picks the tool in use.
 */
#include "TpSketchToolManager.h"

#include "TpTool.h"

#include "TpBrushLink.h"
#include "TpBrushPresets.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSnapTool.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "ProxyParameters.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <memory>

namespace {
// Row order is build order, and a row's index is not its tool id. The pan and zoom row must stay
// above the scroll row, because the scroll factory is handed the tool already built.
constexpr TpSketchToolManager::Row kToolTable[TpSketchToolManager::kRowCount] = {
    {0, "BrushTool"},
    {2, "SelectTool"},
    {9, "EyeDropperTool"},
    {5, "PanZoomTool"},
    {3, "ScrollTool"},
    {4, "TransformLayerTool"},
    {23, "WarpTool"},
    {1, "TpMM"},
    {8, "LassoTool"},
    {11, "BrushResizeTool"},
    {6, "FloodFillTool"},
    {7, "FloodFillAllTool"},
    {13, "RulerTool"},
    {14, "EllipseTool"},
    {22, "FrenchCurveTool"},
    {15, "SymmetryTool"},
    {16, "CropTool"},
    {17, "LineTool"},
    {18, "RectangleTool"},
    {19, "OvalTool"},
    {20, "PolylineTool"},
    {24, "SmoothTool"},
};

constexpr int kFillAllTool = 7;
constexpr int kFloodFillTool = 6;
constexpr int kSmudgeTool = 21;

// Indexed by table row, not by tool id; a null entry means that tool is not built.
TpSketchToolManager::Factory s_factories[TpSketchToolManager::kRowCount] = {};
// Managers alive: registration after the tools were built would never take effect.
int s_liveManagers = 0;

std::unique_ptr<TpSketchToolManager>& singleton()
{
    static std::unique_ptr<TpSketchToolManager> s_instance;
    return s_instance;
}

int rowOf(int id)
{
    for (int row = 0; row < TpSketchToolManager::kRowCount; ++row)
        if (kToolTable[row].id == id)
            return row;
    return -1;
}

TpPenSignals& pen() { return TpToolLink::sPenSignals(); }
} // namespace

bool TpSketchToolManager::sm_sInited = false;

const TpSketchToolManager::Row* TpSketchToolManager::sToolTable() { return kToolTable; }

bool TpSketchToolManager::sRegisterTool(int id, Factory factory)
{
    // Fails for an id without a table row or while a manager is alive. Registering the same id
    // again replaces its factory.
    const int row = rowOf(id);
    if (row < 0 || s_liveManagers > 0)
        return false;
    s_factories[row] = factory;
    return true;
}

void TpSketchToolManager::sUnregisterAll()
{
    if (s_liveManagers == 0)
        for (Factory& factory : s_factories)
            factory = nullptr;
}

TpSketchToolManager* TpSketchToolManager::instance()
{
    std::unique_ptr<TpSketchToolManager>& manager = singleton();
    // The pointer stays empty until the constructor returns, so a factory calling instance() would
    // start building another manager. Factories get the manager through their arguments instead.
    if (!manager)
        manager = std::make_unique<TpSketchToolManager>();
    sm_sInited = true;
    return manager.get();
}

void TpSketchToolManager::sDestroyInstance()
{
    // reset() empties the pointer before deleting the manager, so a tool destructor that called
    // instance() would build a new one.
    singleton().reset();
    sm_sInited = false;
}

TpSketchToolManager::TpSketchToolManager()
    : m_penDragSignal(pen().penDragSignal), m_penMoveInAirSignal(pen().penMoveInAirSignal),
      m_viewChangedSignal(pen().canvasViewChangedSignal), m_penDownSignal(pen().penDownSignal),
      m_penUpSignal(pen().penUpSignal), m_penFlipSignal(pen().penFlipSignal), m_penUnflipSignal(pen().penUnflipSignal),
      m_scrollBarSignal(pen().scrollBarSignal), m_updateScrollBarSignal(pen().updateScrollBarSignal),
      m_penMoveOverLagoonSignal(pen().penMoveOverLagoonSignal), m_resizedSignal(pen().resizedSignal),
      m_fakePenDownSignal(pen().fakePenDownSignal), m_fakePenUpSignal(pen().fakePenUpSignal)
{
    // Counted before any factory runs, which closes registration during the build as well.
    ++s_liveManagers;
    FactoryArgs args{this, TpZazevaDeroController::currentZazevaDeroController(), nullptr, false};
    for (int row = 0; row < kRowCount; ++row) {
        if (s_factories[row] == nullptr)
            continue;
        // Set afresh for each row, because one argument block serves all factories. It is null for
        // other tools, and for the scroll tool when no pan and zoom tool was built.
        args.panZoomTool = kToolTable[row].id == eToolScroll ? getTool(static_cast<int>(eToolPanZoom)) : nullptr;
        args.fillAll = kToolTable[row].id == kFillAllTool;
        awTool* tool = s_factories[row](args);
        if (tool != nullptr && !addTool(tool))
            delete tool; // a factory answering a tool of an id already built
    }
    if (awTool* scroll = getTool(static_cast<int>(eToolScroll)))
        scroll->init();
    activateTool(static_cast<unsigned>(eToolBrush));
    m_fakePenDown = false;
    // Installed last, so users of the link do not meet a manager with only some of its tools.
    TpToolLink::sInstall(this);
}

TpSketchToolManager::~TpSketchToolManager()
{
    // Clears the link only if it still points here, leaving another installed manager in place.
    if (TpToolLink::sInstalled() == this)
        TpToolLink::sInstall(nullptr);
    // While the derived manager still exists: a tool's destructor may ask its manager.
    deleteAllTools();
    --s_liveManagers;
}

awTool* TpSketchToolManager::getTool(int id)
{
    // A negative id means no tool; cast to unsigned, -1 would become a huge id.
    return id >= 0 ? awToolManager::getTool(static_cast<unsigned>(id)) : nullptr;
}

TpTool* TpSketchToolManager::canvasTool(int id) const
{
    return id >= 0 ? dynamic_cast<TpTool*>(awToolManager::getTool(static_cast<unsigned>(id))) : nullptr;
}

namespace {
// Null both for a tool that was not built and for one that lacks the role, so callers need a
// single test.
template <class Role>
Role* roleOf(TpSketchToolManager& manager, int id)
{
    return dynamic_cast<Role*>(manager.getTool(id));
}
} // namespace

void TpSketchToolManager::exitProblemModes(bool)
{
    // Each tool is asked for its own pending state before it is baked, so idle tools are left
    // alone. The rectangle selection counts as pending once a region is selected, whereas the
    // lasso must be ready to transform.
    if (auto* select = roleOf<TpSelectRole>(*this, eToolRectSelect); select && select->isRegionSelected())
        select->BakeDown();
    if (auto* lasso = roleOf<TpSelectRole>(*this, eToolLassoSelect); lasso && lasso->isReadyToTransform())
        lasso->BakeDown();
    if (auto* crop = roleOf<TpSelectRole>(*this, eToolCrop); crop && crop->isReadyToUpdate())
        crop->BakeDown();
    if (auto* polyline = roleOf<TpShapeToolRole>(*this, eToolPolyline); polyline && polyline->isReady())
        polyline->BakeDown();
    putDownLayerTransform();
    if (auto* warp = roleOf<TpWarpRole>(*this, eToolWarp); warp && warp->isReady())
        warp->bakeDown();
}

void TpSketchToolManager::putDownLayerTransform()
{
    if (auto* transform = roleOf<TpTransformLayerRole>(*this, eToolTransformLayer);
        transform && transform->isReadyToTransform())
        transform->BakeDown();
}

void TpSketchToolManager::putDownForSave()
{
    // A floating selection whose pixels cannot be written as shown (scaled or turned) is put down.
    for (int id : {eToolRectSelect, eToolLassoSelect}) {
        // Used only as a probe: when the pixels can be supplied the selection stays floating, and
        // the copy is dropped.
        TpSelectRole::FloatingPixels floating;
        if (auto* select = roleOf<TpSelectRole>(*this, id);
            select && select->isReadyToTransform() && !select->getFloatingPixels(floating))
            select->BakeDown();
    }
    putDownLayerTransform();
    // An open warp stays open: its layer holds the warp as shown, and the file gets that.
}

bool TpSketchToolManager::getFloatingPixels(TpSelectRole::FloatingPixels& floating)
{
    // The rectangle selection is asked before the lasso and the first to answer wins. The output
    // is meaningful only when true is returned.
    for (int id : {eToolRectSelect, eToolLassoSelect})
        if (auto* select = roleOf<TpSelectRole>(*this, id); select && select->getFloatingPixels(floating))
            return true;
    return false;
}

void TpSketchToolManager::commitCommand()
{
    // Commits through each tool's own commit call, unlike exitProblemModes(), which bakes down. A
    // crop without a region and a polyline that is not ready are skipped.
    if (auto* crop = roleOf<TpSelectRole>(*this, eToolCrop); crop && crop->isCropRegionSelected())
        crop->commitTransformCrop();
    if (auto* polyline = roleOf<TpShapeToolRole>(*this, eToolPolyline); polyline && polyline->isReady())
        polyline->commitPolyline();
}

void TpSketchToolManager::exitModalessTools()
{
    awTool* symmetry = getTool(static_cast<int>(eToolSymmetry));
    if (dynamic_cast<TpSymmetryRole*>(symmetry) != nullptr && symmetry->isActive()) {
        // The symmetry flags live in PaintCore, apart from the tool, and are cleared together with
        // ending it. An inactive tool leaves them untouched.
        PaintCore.m_xSymmetry = false;
        PaintCore.m_ySymmetry = false;
        symmetry->exit();
    }
    deactivateEllipseRulerTools();
}

void TpSketchToolManager::deactivateEllipseRulerTools()
{
    if (TpSnapTool* guide = TpSnapTool::activeTool())
        guide->terminate();
}

void TpSketchToolManager::toggleGuide(int id)
{
    awTool* tool = getTool(id);
    if (dynamic_cast<TpSnapTool*>(tool) == nullptr)
        return;
    // A second toggle of the same guide just ends it, without changing the tool in use.
    if (tool->isActive()) {
        tool->exit();
        return;
    }
    // The running guide is ended before the new one starts, so the two do not overlap.
    if (TpSnapTool* guide = TpSnapTool::activeTool())
        guide->terminate();
    tool->init();
    // init() may leave the guide inactive; shape tools are then kept and the current tool stays.
    if (tool->isActive()) {
        deactivateShapeTools();
        activateBrushOrFillTool();
    }
}

void TpSketchToolManager::activateWithRedrawBlocked(int id)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    // The returned state is handed back afterwards, so a block that an outer caller had set stays
    // in force.
    const bool blocked = controller != nullptr && controller->blockRedraw(true);
    activateTool(static_cast<unsigned>(id));
    if (controller != nullptr)
        controller->blockRedraw(blocked);
}

bool TpSketchToolManager::activateSelectToolIfNecessary()
{
    TpSelectRole* select = roleOf<TpSelectRole>(*this, eToolRectSelect);
    // The lasso is considered only when the rectangle selection has nothing to transform.
    if (select == nullptr || !select->isReadyToTransform())
        select = roleOf<TpSelectRole>(*this, eToolLassoSelect);
    if (select != nullptr && select->isReadyToTransform()) {
        // The tool's own id is used because the pointer may be either the rectangle or the lasso
        // selection.
        activateWithRedrawBlocked(select->getToolName());
        const int slot = PaintCore.GetCurrentLayerStack();
        // Begins a proxy on the current layer unless that stack already has one. It has to be in
        // place before the selection refreshes its proxy image.
        if (slot >= 0 && !PaintCore.InProxy(slot)) {
            ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
            int layer = PaintCore.GetCurrentLayer(slot);
            PaintCore.BeginProxy(parameters, 1, &layer, slot);
            select->refreshProxyImage();
        }
        return true;
    }
    // Reached only when neither selection is ready, so a pending crop ranks below both.
    TpSelectRole* crop = roleOf<TpSelectRole>(*this, eToolCrop);
    if (crop == nullptr || !crop->isReadyToUpdate())
        return false;
    activateWithRedrawBlocked(eToolCrop);
    // Asked for after the activation has put the redraw block back to its former state.
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
    return true;
}

void TpSketchToolManager::onUndo()
{
    // Selections and crop come first; the layer transform is resumed only if none of them was. The
    // simulated hover then gives the resumed tool a current pen position.
    if (activateSelectToolIfNecessary())
        return;
    if (auto* transform = roleOf<TpTransformLayerRole>(*this, eToolTransformLayer);
        transform && transform->isReadyToTransform()) {
        activateTool(static_cast<unsigned>(eToolTransformLayer));
        fakeMoveInAirEvent();
    }
}

// The choice depends only on which tool has pending work, not on the direction of the step, so
// redo shares the code.
void TpSketchToolManager::onRedo() { onUndo(); }

void TpSketchToolManager::refreshToolCursor(int id)
{
    awTool* current = currentTool();
    // Only the current tool may set the cursor. The null test matters because an unknown id would
    // otherwise equal an absent current tool.
    if (current && current == getTool(id))
        current->DoCursor(0, 0);
}

bool TpSketchToolManager::isToolActive(int id) { return id >= 0 && awToolManager::isToolActive(static_cast<unsigned>(id)); }

int TpSketchToolManager::momentaryToolId() { return momentaryTool() != nullptr ? momentaryTool()->getToolName() : -1; }

bool TpSketchToolManager::isFloodFillActive()
{
    const int id = currentTool() != nullptr ? currentTool()->getToolName() : -1;
    return id == kFloodFillTool || id == kFillAllTool;
}

bool TpSketchToolManager::lineShapeToolIsActive()
{
    for (const auto& entry : tools())
        if (auto* tool = dynamic_cast<TpTool*>(entry.second); tool && tool->isShapeTool() && tool->isActive())
            return true;
    return false;
}

bool TpSketchToolManager::lineShapeToolIsExecuting()
{
    for (const auto& entry : tools())
        if (auto* tool = dynamic_cast<TpTool*>(entry.second); tool && tool->isShapeTool() && tool->isToolExecuting())
            return true;
    return false;
}

// Builds a mouse event at the cursor for the simulated pen calls. Without a controller it falls
// back to position 0, 0 and scale 1.
TpPenEvent TpSketchToolManager::cursorEvent(bool& overLagoon) const
{
    float x = 0.0f, y = 0.0f, scale = 1.0f;
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController()) {
        controller->getCursorLocation(x, y);
        scale = controller->viewScale();
    }
    TpPanelLink* panels = TpPanelLink::sInstalled();
    // The lagoon test gets rounded screen pixels, while the event keeps the unscaled position: x =
    // 10.3 at scale 2 is tested as 21.
    overLagoon = panels != nullptr &&
                 panels->isPenOverLagoon(static_cast<int>(x * scale + 0.5f), static_cast<int>(y * scale + 0.5f));
    return TpPenEvent(x, y, 0.0f, 0u, TpPenEvent::eDeviceMouse, scale);
}

void TpSketchToolManager::fakeMoveInAirEvent()
{
    bool overLagoon = false;
    const TpPenEvent event = cursorEvent(overLagoon);
    // Exactly one of the two signals goes out, so listeners see the pen either over the lagoon or
    // over the canvas.
    if (overLagoon)
        m_penMoveOverLagoonSignal.send(event);
    else
        m_penMoveInAirSignal.send(event);
}

void TpSketchToolManager::fakePenDown()
{
    if (m_fakePenDown)
        return;
    // Set even when the lagoon swallows the event, so repeated calls do nothing until fakePenUp()
    // clears it.
    m_fakePenDown = true;
    bool overLagoon = false;
    const TpPenEvent event = cursorEvent(overLagoon);
    if (!overLagoon)
        m_fakePenDownSignal.send(event);
}

void TpSketchToolManager::fakePenUp()
{
    // A release without an earlier fakePenDown() is ignored.
    if (!m_fakePenDown)
        return;
    m_fakePenDown = false;
    bool overLagoon = false;
    const TpPenEvent event = cursorEvent(overLagoon);
    if (!overLagoon)
        m_fakePenUpSignal.send(event);
}

bool TpSketchToolManager::preserveSelectState()
{
    auto* select = dynamic_cast<TpSelectRole*>(currentTool());
    // Only the tool in use is asked. False tells the caller that no state was preserved.
    if (select == nullptr || !select->isRegionSelected())
        return false;
    select->preserveState();
    return true;
}

bool TpSketchToolManager::restoreSelectState()
{
    auto* select = dynamic_cast<TpSelectRole*>(currentTool());
    return select != nullptr && select->restoreState();
}

void TpSketchToolManager::clearSelectState()
{
    if (auto* select = dynamic_cast<TpSelectRole*>(currentTool()))
        select->clearState();
}

void TpSketchToolManager::deactivateShapeTools()
{
    // Forgets the earlier tool first, so with no shape tool active there is nothing for
    // reactivateShapeTools() to bring back. If several are active, the last one visited is
    // remembered.
    m_lastShapeToolId = -1;
    for (const auto& entry : tools()) {
        auto* tool = dynamic_cast<TpTool*>(entry.second);
        if (tool && tool->isShapeTool() && tool->isActive()) {
            m_lastShapeToolId = static_cast<std::int32_t>(entry.first);
            tool->exit();
        }
    }
}

void TpSketchToolManager::reactivateShapeTools()
{
    // A shape tool works alongside the brush, so it is resumed only while the brush is current.
    // With no remembered tool the id is -1 and the lookup below gives null.
    if (currentTool() == nullptr || currentTool()->getToolName() != eToolBrush)
        return;
    TpTool* tool = canvasTool(m_lastShapeToolId);
    if (tool && tool->isShapeTool() && !tool->isActive())
        tool->init();
}

void TpSketchToolManager::activateShapeTool(int id)
{
    // Guide, fill brush and other shape tools are turned off before the id is checked, so an id
    // that is not a shape tool still ends them.
    deactivateEllipseRulerTools();
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->deactivateFillBrush();
    deactivateShapeTools();
    TpTool* tool = canvasTool(id);
    if (tool == nullptr || !tool->isShapeTool())
        return;
    // The shape tool is started directly and the brush then becomes the current tool, which is the
    // pairing reactivateShapeTools() looks for.
    tool->init();
    activateTool(static_cast<unsigned>(eToolBrush));
}

unsigned TpSketchToolManager::toolForSelectedBrush()
{
    TpBrushLink* brushes = TpBrushLink::sInstalled();
    // Without a brush link, brush 0 is looked up in the presets like any other. A brush that is
    // neither kind of fill leads to the brush tool.
    const unsigned brush = brushes != nullptr ? brushes->getQueueHead() : 0u;
    const TpBrushPresets* presets = TpBrushPresets::theOne();
    if (presets->isFloodFill(brush))
        return kFloodFillTool;
    if (presets->isFloodFillAll(brush))
        return kFillAllTool;
    return eToolBrush;
}

// Goes through instance(), so a call before any manager exists builds one with all its tools.
void TpSketchToolManager::activateBrushOrFillTool() { instance()->activateTool(toolForSelectedBrush()); }

void TpSketchToolManager::activateSmudge() { instance()->activateTool(static_cast<unsigned>(kSmudgeTool)); }
