/*
 * Shows the canvas's mirror axes as a window-sized overlay with a close handle. Which axes are
 * drawn follows PaintCore.m_xSymmetry and m_ySymmetry, read at each rebuild, so a change of either
 * flag needs updateSymmetry to show. That method redraws the picture, or switches the tool off
 * when both flags are clear. init draws the overlay before adding it to the viewer, and OnResize
 * replaces it with one of the new size.
 */
#include "TpSymmetryTool.h"

#include "TpManipulatorCore.h"

#include "TpLSVBase.h"
#include "TpSketchToolManager.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awBrushPreset.h"
#include "awResourceManager.h"

TpSymmetryTool::TpSymmetryTool(TpSketchToolManager* manager) : TpTool(manager)
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->resolutionChangedSignal.connect(this, &TpSymmetryTool::OnResolutionChanged, m_signalClient);
}

TpSymmetryTool::~TpSymmetryTool()
{
    if (isActive())
        exit();
    m_signalClient.disconnectAll();
}

bool TpSymmetryTool::sRegister()
{
    return TpSketchToolManager::sRegisterTool(eToolSymmetry,
                                              [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
                                                  return new TpSymmetryTool(args.manager);
                                              });
}

void TpSymmetryTool::connectPenSignals(bool connect)
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    if (connect) {
        // Keeps a repeated connect from attaching the same handlers again; disconnecting clears
        // the flag so that a later init can connect.
        if (hookedUpSignals())
            return;
        pens.penUpSignal.connect(this, &TpSymmetryTool::OnPenUp, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpSymmetryTool::OnPenMoveInAir, m_signalClient);
        pens.resizedSignal.connect(this, &TpSymmetryTool::OnResize, m_signalClient);
        setHookedUpSignals(true);
        return;
    }
    pens.penUpSignal.disconnectInstance(this);
    pens.penMoveInAirSignal.disconnectInstance(this);
    pens.resizedSignal.disconnectInstance(this);
    setHookedUpSignals(false);
}

void TpSymmetryTool::createSymmetryOverlay()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    // The canvas bounds and their conversion to the window both of the current stack: the
    // document's stack need not be slot 0.
    int x = 0, y = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(x, y, cw, ch, PaintManager::kCurrentSlot);
    auto toWindow = [](float px, float py) {
        PaintCore.LayerStackToScreenCoords(px, py, PaintManager::kCurrentSlot);
        return TpGuidePoint(px, py);
    };
    // The axes cross at the canvas middle, halved by a shift that rounds down: a canvas at (0, 0)
    // of 1000 by 701 gives an x axis from (0, 350) to (1000, 350) and a y axis from (500, 0) to
    // (500, 701), before conversion. They are updated even when the window has no size and nothing
    // is drawn.
    m_xAxis = {toWindow(static_cast<float>(x), static_cast<float>(y + (ch >> 1))),
               toWindow(static_cast<float>(x + cw), static_cast<float>(y + (ch >> 1)))};
    m_yAxis = {toWindow(static_cast<float>(x + (cw >> 1)), static_cast<float>(y)),
               toWindow(static_cast<float>(x + (cw >> 1)), static_cast<float>(y + ch))};
    if (w <= 0 || h <= 0)
        return;
    const bool xOn = PaintCore.m_xSymmetry, yOn = PaintCore.m_ySymmetry;
    TpGuidePenSession session(0);
    session.setRadius(awBrushPreset::penSmall.maxRadius);
    if (!m_overlay.begin(w, h))
        return;
    // Both early returns lie above this line, so the suspend is matched by the resume after the
    // drawing. A return added between them would leave composites suspended.
    PaintCore.SuspendLayerStackComposites(PaintManager::kCurrentSlot);
    if (xOn)
        session.drawPasses(m_xAxis, m_xAxis, false, false);
    if (yOn)
        session.drawPasses(m_yAxis, m_yAxis, false, false);
    PaintCore.ResumeLayerStackComposites(PaintManager::kCurrentSlot);
    TpGuidePenSession::renderStack(w, h);
}

void TpSymmetryTool::placeCloseHandle()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    // In a window of 1200 by 800 the handle goes to (1150, 725), near the upper right corner as y
    // runs up.
    m_close->setPosition(TpManipPoint(w - 50, h - 75));
}

bool TpSymmetryTool::init()
{
    if (isActive())
        return true;
    createSymmetryOverlay();
    connectPenSignals(true);
    m_close = std::make_unique<TpSymmetryCloseManipulator>();
    placeCloseHandle();
    m_close->create();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->addManipOverlay(m_overlay.image(), 0, 0, false, 1.0f, true);
    setActive();
    if (PaintCore.InProxy(PaintManager::kCurrentSlot))
        PaintCore.EndProxy(PaintManager::kCurrentSlot);
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
    activeToolPaletteIcon(true);
    return true;
}

bool TpSymmetryTool::exit()
{
    connectPenSignals(false);
    m_close.reset();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->removeManipOverlay(m_overlay.image(), true, true);
    // exit can also run when the tool is already off, for instance through updateSymmetry, and
    // then the palette icon is left alone. The symmetry flags are not touched here; OnPenDown
    // clears them itself.
    const bool wasOn = isActive();
    setInActive();
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
    if (wasOn)
        activeToolPaletteIcon(false);
    return true;
}

void TpSymmetryTool::updateSymmetry(bool redraw)
{
    if (!PaintCore.m_xSymmetry && !PaintCore.m_ySymmetry) {
        exit();
        return;
    }
    if (m_close) {
        placeCloseHandle();
        m_close->show();
    }
    // Redraws the picture but does not hand it to the viewer; after a drop the caller has to add
    // it, as OnResize does.
    createSymmetryOverlay();
    if (redraw) {
        if (PaintCore.InProxy(PaintManager::kCurrentSlot))
            PaintCore.EndProxy(PaintManager::kCurrentSlot);
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->redrawAllNoDamage();
    }
    activeToolPaletteIcon(true);
}

void TpSymmetryTool::showSymmetryOverlays(bool show)
{
    if (!isActive())
        return;
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->setManipOverlayOpacity(m_overlay.image(), show ? 1.0f : 0.0f, true);
    if (m_close)
        m_close->show();
}

bool TpSymmetryTool::OnPenDown(const TpPenEvent& event)
{
    // The handle acts on the press, not on the release. Both flags are cleared here because exit
    // leaves them as they are.
    if (m_close && m_close->hitTest(event)) {
        PaintCore.m_xSymmetry = false;
        PaintCore.m_ySymmetry = false;
        exit();
        return true;
    }
    // A press elsewhere may begin a stroke, so the overlay fades until OnPenUp and the press is
    // not taken.
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->setManipOverlayOpacity(m_overlay.image(), kDimmedOpacity, true);
    return false;
}

void TpSymmetryTool::OnPenUp(const TpPenEvent&)
{
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->setManipOverlayOpacity(m_overlay.image(), 1.0f, true);
}

void TpSymmetryTool::OnPenMoveInAir(const TpPenEvent& event)
{
    if (m_close)
        m_close->updateState(m_close->hitTest(event) ? ISymmetryManipulator::eOver : ISymmetryManipulator::eDefault);
}

void TpSymmetryTool::OnResize()
{
    if (!isActive() || m_overlay.image() == nullptr)
        return;
    // Taken out before the drop, because the viewer is told which overlay to remove by its image.
    if (TpLSVBase* lsv = TpManipulatorCore::viewer())
        lsv->removeManipOverlay(m_overlay.image(), false, true);
    m_overlay.drop();
    updateSymmetry(true);
    // updateSymmetry exits when both flags are off; adding the overlay then would leave it showing
    // with the tool off.
    if (!isActive())
        return;
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && m_overlay.image() != nullptr)
        lsv->addManipOverlay(m_overlay.image(), 0, 0, true, 1.0f, true);
}

void TpSymmetryTool::OnResolutionChanged()
{
    if (!isActive())
        return;
    // A full restart, so that the close handle is made anew along with the overlay's redraw.
    exit();
    init();
}
