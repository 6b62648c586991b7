/*
 * Runs a snapping guide beside the current tool: switching on and off, pen handling, overlays and
 * the heads-up display. Pen events go through the event compressor, whose signals lead to the
 * onHandleDefer methods, where the work is done. A press either grabs a handle, whose index
 * m_pressed holds, or begins a stroke, for which the guide is dimmed. init builds the pictures
 * before it hands them to the viewer, and exit takes them out by the same pointers.
 */
#include "TpSnapGuideFrame.h"

#include "TpManipulatorCore.h"

#include "EventCompressHelper.h"
#include "TpDrawImage.h"
#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpToolLink.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"

namespace {
std::array<int, 4> currentWindowRectangle()
{
    std::array<int, 4> r{};
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->getWindowRectangle(r[0], r[1], r[2], r[3]);
    return r;
}
} // namespace

TpSnapGuideFrame::TpSnapGuideFrame(TpSketchToolManager* manager, bool constructionIsPress) : TpTool(manager)
{
    // A press time of -1 fails the m_downTime > 0 test in onHandleDeferPenDown, so the first press
    // on such a guide cannot be a double-click.
    m_downTime = constructionIsPress ? get_time() : -1.0;
    m_doubleTap = false;
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->resolutionChangedSignal.connect(this, &TpSnapGuideFrame::OnResolutionChanged, m_signalClient);
    m_compressor = std::make_unique<EventCompressHelper>(0.01);
    connectEventCompressHelperSignals(true);
}

TpSnapGuideFrame::~TpSnapGuideFrame()
{
    if (activeTool() == this)
        deactivate();
    connectEventCompressHelperSignals(false);
    m_compressor.reset();
    m_handles.reset();
    m_signalClient.disconnectAll();
}

void TpSnapGuideFrame::connectEventCompressHelperSignals(bool connect)
{
    if (!m_compressor)
        return;
    if (connect) {
        m_compressor->penDownSignal.connect(this, &TpSnapGuideFrame::onHandleDeferPenDown, m_signalClient);
        m_compressor->penDragSignal.connect(this, &TpSnapGuideFrame::onHandleDeferPenDrag, m_signalClient);
        m_compressor->penUpSignal.connect(this, &TpSnapGuideFrame::onHandleDeferPenUp, m_signalClient);
    } else {
        m_compressor->penDownSignal.disconnectInstance(this);
        m_compressor->penDragSignal.disconnectInstance(this);
        m_compressor->penUpSignal.disconnectInstance(this);
    }
}

void TpSnapGuideFrame::connectPenSignals(bool connect)
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    if (connect) {
        // Pen-down and pen-drag are not connected here, as they come through the virtual OnPenDown
        // and OnPenDrag. The flag keeps a second call from connecting the same three handlers
        // again.
        if (hookedUpSignals())
            return;
        pens.penUpSignal.connect(this, &TpSnapGuideFrame::OnPenUp, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpSnapGuideFrame::OnPenMoveInAir, m_signalClient);
        pens.resizedSignal.connect(this, &TpSnapGuideFrame::OnResize, m_signalClient);
        setHookedUpSignals(true);
        return;
    }
    pens.penUpSignal.disconnectInstance(this);
    pens.penMoveInAirSignal.disconnectInstance(this);
    pens.resizedSignal.disconnectInstance(this);
    setHookedUpSignals(false);
}

void TpSnapGuideFrame::endProxyAndRedraw()
{
    if (PaintCore.InProxy(PaintManager::kCurrentSlot))
        PaintCore.EndProxy(PaintManager::kCurrentSlot);
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
}

void TpSnapGuideFrame::beginDisplayOverride()
{
    // The flag pairs begin with end: a repeated begin sends no second override, and an end without
    // a begin leaves an override set elsewhere alone.
    if (m_displayOverridden)
        return;
    PaintCore.OverrideDisplayFilter(true);
    m_displayOverridden = true;
}

void TpSnapGuideFrame::endDisplayOverride()
{
    if (!m_displayOverridden)
        return;
    PaintCore.OverrideDisplayFilter(false);
    m_displayOverridden = false;
}

bool TpSnapGuideFrame::init()
{
    if (isActive())
        return true;
    const std::array<int, 4> window = currentWindowRectangle();
    // A guide coming back to an unchanged window skips both branches and keeps its old place. In a
    // changed window the pictures are dropped before the guide is placed, since they were made for
    // the old window.
    if (m_firstUse) {
        placeInMiddle();
        m_firstUse = false;
    } else if (window != m_overlayWindow && recentresOnWindowChange()) {
        dropOverlay();
        placeInMiddle();
    }
    buildOverlay();
    m_overlayWindow = window;
    // Must run before the viewer is given the HUD, because it makes the picture and computes
    // m_hudCorner.
    updateHUD();
    TpLSVBase* lsv = TpManipulatorCore::viewer();
    if (lsv != nullptr) {
        const TpManipPoint offset = overlayOffset();
        lsv->addManipOverlay(fullOverlay(), offset.x, offset.y, false, 1.0f, true);
        if (m_hud.get() != nullptr)
            lsv->addManipOverlay(m_hud.get(), m_hudCorner.x, m_hudCorner.y, false, 1.0f, true);
    }
    m_handles = makeHandles();
    afterHandlesMade();
    placeHandles();
    connectPenSignals(true);
    setActive();
    activate();
    activeToolPaletteIcon(true);
    endProxyAndRedraw();
    return true;
}

bool TpSnapGuideFrame::exit()
{
    // Switching off in the middle of a drag also has to end the display override, since the pen-up
    // signal is disconnected just below.
    if (m_manipulating) {
        m_manipulating = false;
        endDisplayOverride();
    }
    // Undimming first puts the full picture back in the viewer, so the removal of fullOverlay()
    // below names the picture that is shown.
    if (m_dimmed)
        setDimmed(false);
    connectPenSignals(false);
    m_handles.reset();
    m_pressed = -1;
    if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
        lsv->removeManipOverlay(fullOverlay(), true, true);
        if (m_hud.get() != nullptr)
            lsv->removeManipOverlay(m_hud.get(), true, true);
    }
    // Read before setInActive clears it: exit can also run on a guide that is already off, and
    // then the palette icon is left alone.
    const bool wasOn = isActive();
    setInActive();
    // Only this guide's registration is cleared: a guide switched off while another is
    // registered must not switch that one's snapping off.
    if (activeTool() == this)
        deactivate();
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
    if (wasOn)
        activeToolPaletteIcon(false);
    releaseAngleImages();
    return true;
}

void TpSnapGuideFrame::setHandlesShown(bool shown)
{
    if (!m_handles)
        return;
    for (int i = 0; i < m_handles->count(); ++i)
        m_handles->show(i, shown);
}

void TpSnapGuideFrame::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    ilSPMemoryImg* full = fullOverlay();
    ilSPMemoryImg* plain = plainOverlay();
    // The picture now shown is named first and its replacement second. A guide with a single
    // picture has nothing to swap.
    if (TpLSVBase* lsv = TpManipulatorCore::viewer(); lsv != nullptr && full != plain)
        lsv->swapManipOverlayImages(dimmed ? full : plain, dimmed ? plain : full, false);
    m_dimmed = dimmed;
}

bool TpSnapGuideFrame::OnPenDown(const TpPenEvent& event)
{
    if (isPanZoomToolActive())
        return false;
    m_compressor->handlePenDown(event);
    return m_tookPen;
}

void TpSnapGuideFrame::onHandleDeferPenDown(const TpPenEvent& event)
{
    m_pressed = -1;
    m_doubleTap = false;
    const double t = get_time();
    // Only a single press on a handle sets m_downTime, so strokes do not count. After a handle
    // press at 10.0 s, another at 10.3 s is a double-click (0.3 < 0.4) and one at 10.5 s is not.
    if (m_downTime > 0.0 && t - m_downTime < kDoubleClickSeconds)
        m_doubleTap = true;
    const int count = m_handles ? m_handles->count() : 0;
    for (int i = 0; i < count; ++i)
        if (m_handles->hitTest(i, event)) {
            m_pressed = i;
            break;
        }
    if (m_pressed >= 0 && m_doubleTap) {
        m_handles->doubleClick(m_pressed);
        m_pressed = -1;
        m_tookPen = true;
        return;
    }
    if (m_pressed < 0) {
        // A stroke begins: the guide steps back so the stroke can be seen over it.
        setHandlesShown(false);
        // Comes before the opacity call because shownOverlay() depends on the flag: the plain
        // picture, now in the viewer, is the one to fade.
        setDimmed(true);
        if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
            if (m_hud.get() != nullptr)
                lsv->setManipOverlayOpacity(m_hud.get(), 0.0f, false);
            lsv->setManipOverlayOpacity(shownOverlay(), kDimmedOpacity, false);
        }
        endProxyAndRedraw();
        m_tookPen = false;
        return;
    }
    m_dragPen = TpManipulatorCore::pixelPoint(event);
    m_handles->beginDrag(m_pressed, event);
    m_downTime = t;
    m_handles->updateState(m_pressed, IRulerManipulator::ePress);
    onHandlePressed(m_pressed);
    m_tookPen = true;
}

bool TpSnapGuideFrame::OnPenDrag(const TpPenEvent& event)
{
    // A drag the compressor holds back does not reach the handler, so the answer to the last event
    // that did is returned again.
    m_compressor->handlePenDrag(event);
    return m_tookPen;
}

void TpSnapGuideFrame::onHandleDeferPenDrag(const TpPenEvent& event)
{
    if (m_pressed >= 0 && m_handles) {
        beforeHandleDrag();
        m_handles->doDrag(m_pressed, event);
        m_tookPen = true;
    } else {
        m_tookPen = false;
    }
}

void TpSnapGuideFrame::OnPenUp(const TpPenEvent& event) { m_compressor->handlePenUp(event); }

void TpSnapGuideFrame::onHandleDeferPenUp(const TpPenEvent& event)
{
    if (m_doubleTap && ignoresPenUpAfterDoubleClick())
        return;
    if (m_pressed >= 0 && m_handles) {
        // The index is copied because m_pressed is cleared before endDrag, while endDrag and
        // onHandleReleased still need it.
        const int pressed = m_pressed;
        m_handles->updateState(pressed, m_handles->hitTest(pressed, event) ? IRulerManipulator::eOver
                                                                           : IRulerManipulator::eDefault);
        m_pressed = -1;
        m_handles->endDrag(pressed, event);
        onHandleReleased(pressed);
        return;
    }
    if (!m_dimmed)
        return;
    setHandlesShown(true);
    setDimmed(false);
    if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
        if (m_hud.get() != nullptr)
            lsv->setManipOverlayOpacity(m_hud.get(), 1.0f, false);
        lsv->setManipOverlayOpacity(shownOverlay(), 1.0f, false);
    }
    endProxyAndRedraw();
}

void TpSnapGuideFrame::OnPenMoveInAir(const TpPenEvent& event)
{
    if (isPanZoomToolActive() || !m_handles)
        return;
    // Each handle is tested, so overlapping ones can light together, unlike a press, which goes to
    // the lowest index hit.
    for (int i = 0; i < m_handles->count(); ++i)
        m_handles->updateState(i, m_handles->hitTest(i, event) ? IRulerManipulator::eOver
                                                               : IRulerManipulator::eDefault);
}

void TpSnapGuideFrame::OnResize()
{
    if (!isActive() || shownOverlay() == nullptr)
        return;
    // The reference keeps the old picture alive past dropOverlay, because the viewer still shows
    // it and the swap below has to name it.
    aw::Reference<ilSPMemoryImg> oldOverlay(shownOverlay());
    dropOverlay();
    placeHandles();
    buildOverlay();
    m_overlayWindow = currentWindowRectangle();
    updateHUD();
    if (TpLSVBase* lsv = TpManipulatorCore::viewer()) {
        const TpManipPoint offset = overlayOffset();
        // A guide may rebuild into the same picture, and then there is nothing to swap. The offset
        // is sent either way, since the new size can move the corner.
        if (shownOverlay() != oldOverlay.get())
            lsv->swapManipOverlayImages(oldOverlay.get(), shownOverlay(), false);
        lsv->setManipOverlayOffset(shownOverlay(), offset.x, offset.y, false);
        if (m_hud.get() != nullptr)
            lsv->setManipOverlayOffset(m_hud.get(), m_hudCorner.x, m_hudCorner.y, false);
    }
    endProxyAndRedraw();
}

void TpSnapGuideFrame::OnResolutionChanged()
{
    if (!isActive())
        return;
    exit();
    init();
}

TpDrawImage* TpSnapGuideFrame::hudImage() const { return static_cast<TpDrawImage*>(m_hud.get()); }

void TpSnapGuideFrame::updateHUD()
{
    if (!hasHUD())
        return;
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    const float scale = controller != nullptr ? controller->viewScale() : 1.0f;
    // The picture is made once from the template and then reused, so the viewer keeps the same
    // image while the text changes.
    if (m_hud.get() == nullptr)
        m_hud = TpDrawImage::updateTextOverlayImage(nullptr, hudTemplate(), scale);
    if (m_hud.get() == nullptr)
        return;
    TpDrawImage::updateTextOverlayImage(hudImage(), hudText(), scale);
    int w = 0, h = 0;
    if (controller != nullptr)
        controller->getViewSizeNoScrollBars(w, h);
    const int W = m_hud->getWidth(), H = m_hud->getHeight();
    // The HUD keeps to the view's edge away from the tool pane (or palette): its top edge 21
    // pixels in from the far edge, or its bottom 19 pixels in from the near one.
    int b = h - 20;
    if (TpPanelLink* panels = TpPanelLink::sInstalled(); panels != nullptr && panels->isToolPaneInUpperHalf(true))
        b = H + 20;
    // With a view of 1000 by 800 and a HUD of 200 by 30, x is 499 - 100 = 399. Normally b is 780
    // and y is 779 - 30 = 749, which puts the top edge at 779; with the pane in the upper half b
    // is 50 and y is 49 - 30 = 19.
    m_hudCorner = TpManipPoint(static_cast<int>(static_cast<float>(w) * 0.5f - 1.0f) - W / 2, (b - 1) - H);
}

void TpSnapGuideFrame::showHUD(bool show)
{
    if (m_hud.get() == nullptr)
        return;
    if (TpLSVBase* lsv = TpManipulatorCore::viewer())
        lsv->setManipOverlayOpacity(m_hud.get(), show ? 1.0f : 0.0f, false);
}
