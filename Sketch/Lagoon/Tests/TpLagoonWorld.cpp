/*
 * Builds the paint core, view, controller, tool manager, panel router and lagoon in the order in
 * which they depend on each other. The destructor takes the lagoon's registration and the tools
 * away before the controller, and the controller before the view it was initialised with.
 */
#include "TpLagoonWorld.h"

#include "TpActionCatalogue.h"
#include "TpLagoonMMData.h"
#include "TpPanelLinkRouter.h"
#include "TpSketchToolManager.h"

#include "PaintManager.h"
#include "TpHostCallbacks.h"

namespace {
awTool* makeLoggingMM(const TpSketchToolManager::FactoryArgs& args)
{
    return new TpLoggingLagoonMM(args.controller, args.manager);
}
} // namespace

TpLagoonWorld::TpLagoonWorld(const Options& options)
{
    TpLagoonMMData::sClear();
    TpActionCatalogue::sRegisterAll();
    PntCallBackInitialize();
    PaintCore.InitPaintManager();
    view = std::make_unique<TpMemoryCanvasView>(options.width, options.height, options.viewScale);
    (void)view->createCanvas();
    controller = std::make_unique<TpMemoryZazevaDeroController>();
    (void)controller->init(view.get());
    TpSketchToolManager::sUnregisterAll();
    // Registered before the manager is first asked for, so that its marking-menu tool is the
    // logging one.
    TpSketchToolManager::sRegisterTool(eToolMarkingMenu, &makeLoggingMM);
    (void)TpSketchToolManager::instance();
    TpPanelLinkRouter::sInstall();
    TpSketchLagoon::sRegister();
    if (options.createLagoon)
        controller->createLagoon();
}

TpLagoonWorld::~TpLagoonWorld()
{
    TpSketchLagoon::sUnregister();
    TpPanelLinkRouter::sUninstall();
    TpSketchToolManager::sDestroyInstance();
    TpSketchToolManager::sUnregisterAll();
    controller.reset();
    if (view && view->layerStackHandle() >= 0) {
        // Undo is suspended while the layers are deleted, then returned to its former state.
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
    }
    view.reset();
    PaintCore.StopTimers();
    TpLagoonMMData::sClear();
}

TpSketchLagoon* TpLagoonWorld::lagoon() const
{
    return controller ? dynamic_cast<TpSketchLagoon*>(controller->lagoon()) : nullptr;
}

TpLoggingLagoonMM* TpLagoonWorld::menus() const { return dynamic_cast<TpLoggingLagoonMM*>(TpMM::sTool()); }

TpPenEvent TpLagoonWorld::at(float x, float y) const
{
    // Positions are divided by the scale: view pixel 100 at scale 2 becomes 50.
    const float scale = view ? view->viewScale() : 1.0f;
    return TpPenEvent(x / scale, y / scale, 0.5f, 0u, TpPenEvent::eDeviceTablet, scale);
}
