/*
 * Turns pen gestures into zooming, panning and rotating of the canvas view, the kind of gesture
 * being chosen by the puck area under the pen at the press. Live presses, drags and releases pass
 * through the compressor, hovers go straight on, and both end as calls on a TpPanZoomAction; its
 * callbacks OnBegin, OnDown, OnDrag, OnUp and OnFinish do the work, for live use and replay alike.
 * A press stores the starting view, each step computes the new view from that start, and the
 * release undoes the temporary display state. init must come before live input, and exit closes
 * the action and hands it over.
 */
#include "TpPanZoomTool.h"

#include "TpCoords.h"
#include "TpPivotOverlay.h"
#include "TpScrollTool.h"
#include "TpSketchToolManager.h"

#include "EventCompressHelper.h"
#include "TpCanvasWindow.h"
#include "TpHUD.h"
#include "TpLSVBase.h"
#include "TpPanZoomAction.h"
#include "TpPanZoomScale.h"
#include "TpPenEvent.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awNumberFormatter.h"
#include "awPlaybackManager.h"
#include "awResourceManager.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPanZoomSlot = PaintManager::kCurrentSlot;
constexpr double kPanZoomDegreesPerRadian = 57.29577951308232;
// A screen position further out than any screen: recorded points beyond it are held to it, so
// that no truncation to whole pixels leaves the int range.
constexpr float kPanZoomFarthest = 1.0e7f;

TpZazevaDeroController* panZoomController() { return TpZazevaDeroController::currentZazevaDeroController(); }

// Returns a copy, so changes to it have no effect until they are given to SetLayerStackTransform.
// Without a transform the caller gets a default one.
LayerStackTransform panZoomView()
{
    const LayerStackTransform* t = PaintCore.GetLayerStackTransform(kPanZoomSlot);
    return t ? *t : LayerStackTransform();
}

float heldOnScreen(float v) { return std::clamp(v, -kPanZoomFarthest, kPanZoomFarthest); }

// The value is held in range before the cast, since casting a float that does not fit an int is
// undefined. Truncation goes towards zero, so -3.7 becomes -3.
int wholePixel(float v) { return static_cast<int>(std::trunc(heldOnScreen(v))); }

// The application's rotate-canvas setting as read at start-up; offered without a window.
bool rotateCanvasInForce()
{
    TpCanvasWindow* window = TpCanvasWindow::sInstalled();
    return window == nullptr || window->rotateCanvasInForce();
}

// Without an existing playback manager nothing can be playing, so that counts as live use.
bool panZoomPlayingBack()
{
    awPlaybackManager* manager = awPlaybackManager::sExisting();
    return manager != nullptr && manager->isPlaying();
}

// A guide that is absent and one that is switched off both give null, so callers need just one
// test.
TpSymmetryRole* activeSymmetry()
{
    TpSymmetryRole* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry);
    return symmetry != nullptr && symmetry->isOn() ? symmetry : nullptr;
}

awTool* makePanZoomTool(const TpSketchToolManager::FactoryArgs& args) { return new TpPanZoomTool(args.manager); }

awTool* makeScrollTool(const TpSketchToolManager::FactoryArgs& args)
{
    // The scroll tool is given the pan and zoom tool it works with; the pointer is null if the
    // argument is absent or of another type.
    return new TpScrollTool(args.manager, dynamic_cast<TpPanZoomTool*>(args.panZoomTool));
}
} // namespace

TpPanZoomTool::TpPanZoomTool(TpSketchToolManager* manager) : TpTool(manager) { m_hotkey = 2; }

TpPanZoomTool::~TpPanZoomTool()
{
    // Signals go first, so that none can call into the tool while the rest of it is taken down.
    m_signalClient.disconnectAll();
    _showPivotPoint(false);
    sHandOverAction(m_action);
    m_action = nullptr;
}

bool TpPanZoomTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolPanZoom, &makePanZoomTool);
    TpSketchToolManager::sRegisterTool(eToolScroll, &makeScrollTool);
    return true;
}

void TpPanZoomTool::clampScale(float& scale) { TpPanZoomScale::clampScale(scale); }

// ---------------------------------------------------------------------------------------------
// Activation

bool TpPanZoomTool::init()
{
    // The flag keeps a repeated init from connecting the handlers twice, which would handle each
    // pen event twice.
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.penDragSignal.connect(this, &TpPanZoomTool::OnPenDrag, m_signalClient);
        pens.penMoveInAirSignal.connect(this, &TpPanZoomTool::OnPenMoveInAir, m_signalClient);
        pens.penDownSignal.connect(this, &TpPanZoomTool::OnPenDown, m_signalClient);
        pens.penUpSignal.connect(this, &TpPanZoomTool::OnPenUp, m_signalClient);
        pens.penMoveOverLagoonSignal.connect(this, &TpPanZoomTool::OnPenMoveOverLagoon, m_signalClient);
        setHookedUpSignals(true);
    }
    if (m_compressor.make())
        connectEventCompressHelperSignals(true);
    // An action still open is carried on; a new one is begun only after exit has given the last
    // one away.
    if (m_action == nullptr) {
        m_action = new TpPanZoomAction(true);
        m_action->begin(0.0f, 0.0f);
    }
    m_puck.setHasRotateCanvas(rotateCanvasInForce());
    setToolIndicatorIcon(awString::IString(L"modeIndicator_panZoom.png"));
    activeToolPaletteIcon(true);
    return true;
}

bool TpPanZoomTool::exit()
{
    TpPenSignals& pens = TpToolLink::sPenSignals();
    for (awRTB::SignalBase* signal : std::initializer_list<awRTB::SignalBase*>{
             &pens.penDragSignal, &pens.penMoveInAirSignal, &pens.penDownSignal, &pens.penUpSignal,
             &pens.penMoveOverLagoonSignal})
        signal->disconnectInstance(this);
    // Cleared so that the next init connects the pen signals again.
    setHookedUpSignals(false);
    // Maybe left from inside one of the compressor's own signals (the close tab).
    connectEventCompressHelperSignals(false);
    m_compressor.retire();
    if (m_action != nullptr) {
        // A gesture still under way is ended first. Otherwise the display filter override and the
        // hidden symmetry overlays from the press would outlast the tool.
        if (m_active)
            m_action->up(0.0f, 0.0f);
        m_action->finish(0.0f, 0.0f);
        // The member is cleared before the handover, so a call that comes back to the tool
        // meanwhile finds no action to record into.
        TpPanZoomAction* action = m_action;
        m_action = nullptr;
        sHandOverAction(action);
    }
    m_tip.hide();
    activeToolPaletteIcon(false);
    return true;
}

void TpPanZoomTool::connectEventCompressHelperSignals(bool on)
{
    if (!m_compressor)
        return;
    if (on) {
        m_compressor->penDownSignal.connect(this, &TpPanZoomTool::onHandleDeferPenDown, m_signalClient);
        m_compressor->penDragSignal.connect(this, &TpPanZoomTool::onHandleDeferPenDrag, m_signalClient);
        m_compressor->penUpSignal.connect(this, &TpPanZoomTool::onHandleDeferPenUp, m_signalClient);
    } else {
        m_compressor->penDownSignal.disconnectInstance(this);
        m_compressor->penDragSignal.disconnectInstance(this);
        m_compressor->penUpSignal.disconnectInstance(this);
    }
}

// ---------------------------------------------------------------------------------------------
// The live pen

bool TpPanZoomTool::isCursorInLagoon() const { return m_overLagoon && !panZoomPlayingBack(); }

// Passes a live event to the chosen action method, scaled from view units to pixels: x 100 at a
// view scale of 2 is recorded as 200. With no action open the event is dropped.
void TpPanZoomTool::record(void (TpPanZoomAction::*what)(float, float), const TpPenEvent& event)
{
    if (m_action != nullptr)
        (m_action->*what)(event.x * event.viewScale, event.y * event.viewScale);
}

void TpPanZoomTool::OnPenDown(const TpPenEvent& event)
{
    if (!isCursorInLagoon())
        m_compressor.penDown(event);
}

// Unlike a press, a release is passed on even with the pen over the lagoon, so a gesture under way
// can still end.
void TpPanZoomTool::OnPenUp(const TpPenEvent& event)
{
    m_compressor.penUp(event);
}

void TpPanZoomTool::OnPenDrag(const TpPenEvent& event)
{
    m_compressor.penDrag(event);
}

// A hover is recorded as a drag too; OnDrag tells the two apart by whether a press has made the
// tool active. The lagoon flag changes on hover signals alone and so holds its value through a
// press and drag.
void TpPanZoomTool::OnPenMoveInAir(const TpPenEvent& event)
{
    m_overLagoon = false;
    record(&TpPanZoomAction::drag, event);
}

void TpPanZoomTool::OnPenMoveOverLagoon(const TpPenEvent& event)
{
    m_overLagoon = true;
    record(&TpPanZoomAction::drag, event);
}

void TpPanZoomTool::onHandleDeferPenDown(const TpPenEvent& event)
{
    if (isCursorInLagoon())
        return;
    // The close tab is handled before anything is recorded, so the press that leaves the tool does
    // not become part of the action.
    if (m_puck.highlightArea() == eAreaClose) {
        leave();
        return;
    }
    record(&TpPanZoomAction::down, event);
}

void TpPanZoomTool::onHandleDeferPenDrag(const TpPenEvent& event) { record(&TpPanZoomAction::drag, event); }

void TpPanZoomTool::onHandleDeferPenUp(const TpPenEvent& event) { record(&TpPanZoomAction::up, event); }

void TpPanZoomTool::leave()
{
    TpSketchToolManager* manager = sketchToolManager();
    if (manager == nullptr)
        return;
    // A momentary tool lies over the current one, so ending it is enough and no other tool has to
    // be chosen.
    if (manager->isMomentaryToolActive(eToolPanZoom)) {
        manager->deactivateMomentaryTool();
        return;
    }
    // With no tool to go back to, or with the layer transform as the previous one, the choice
    // falls to the brush or the fill tool; otherwise the last modal tool returns.
    awTool* previous = manager->previousTool();
    if (previous == nullptr || previous->getToolName() == eToolTransformLayer) {
        // The fill tools paint with the chosen brush: a fill brush chosen is a fill active.
        const bool fill = manager->isFloodFillActive() || TpSketchToolManager::toolForSelectedBrush() != eToolBrush;
        manager->activateTool(static_cast<unsigned>(fill ? 6 : eToolBrush));
    } else {
        manager->activateLastModalTool();
    }
}

// ---------------------------------------------------------------------------------------------
// The action's callbacks

void TpPanZoomTool::OnBegin(TpPanZoomAction* action)
{
    // A recording replays with the tool never switched on: its puck must offer the rotation the
    // live tool offered, or a recorded turn would replay as a zoom.
    m_puck.setHasRotateCanvas(rotateCanvasInForce());
    if (panZoomPlayingBack()) {
        m_puck.setCloseTabEnabled(false);
        // A recording replays on the puck it was made with: the few marked "ringTurns" were made
        // with the ring turning the view.
        m_puck.setRingTurns(action != nullptr && action->ringTurns());
        if (action != nullptr)
            m_puck.setOffset(action->puckOffsetX(), action->puckOffsetY());
        return;
    }
    // Live use resets what a replay may have left on the puck. The close tab is offered only when
    // the tool was chosen, not when it is momentary. The offset is stored in the action so that a
    // replay can lay out the puck the same way and find the same areas.
    m_puck.setCloseTabEnabled(!isMomentary());
    m_puck.setRingTurns(false);
    m_puck.setOffset(0, 0);
    if (action != nullptr)
        action->setPuckOffset(m_puck.offsetX(), m_puck.offsetY());
}

// The area was already picked by the hovers before the press. OnDrag and OnUp ask for it again
// after the puck has been deactivated here, so deactivate() must leave highlightArea() unchanged.
// A press outside the three gesture areas still makes the tool active, but its drags change
// nothing.
void TpPanZoomTool::OnDown(float x, float y)
{
    if (isCursorInLagoon())
        return;
    x = heldOnScreen(x), y = heldOnScreen(y);
    switch (m_puck.highlightArea()) {
    case eAreaRotate: prepareRotate(x, y); break;
    case eAreaPan: preparePan(x, y); break;
    case eAreaZoom: prepareZoom(x, y); break;
    default: break;
    }
    setActive();
    m_tip.hide();
    m_puck.deactivate();
    m_lastDragX = x;
    m_lastDragY = y;
    DoCursor(x, y);
}

void TpPanZoomTool::OnDrag(float x, float y)
{
    x = heldOnScreen(x), y = heldOnScreen(y);
    if (m_active) {
        // Moves under one pixel on both axes are skipped. The distance is taken from the last
        // position acted on, so slow movement adds up: at 0.4 and 0.8 nothing happens, at 1.2 a
        // step is made.
        if (std::fabs(x - m_lastDragX) < 1.0f && std::fabs(y - m_lastDragY) < 1.0f)
            return;
        m_lastDragX = x;
        m_lastDragY = y;
        switch (m_puck.highlightArea()) {
        case eAreaZoom: zoomStep(x, y); break;
        case eAreaPan: panStep(x, y); break;
        case eAreaRotate: rotateStep(x, y); break;
        default: break;
        }
        return;
    }
    // No press is down, so this is a hover: the puck appears at the pen or is moved, which may
    // change the highlighted area that the tip then describes.
    if (m_puck.isActive())
        m_puck.move(wholePixel(x), wholePixel(y));
    else
        m_puck.activate(wholePixel(x), wholePixel(y));
    if (!panZoomPlayingBack()) {
        const int area = m_puck.highlightArea();
        m_tip.show(area, [area] { return areaText(area); });
    }
    DoCursor(x, y);
}

void TpPanZoomTool::OnUp(float x, float y)
{
    if (m_active) {
        // The area must be read before the puck is activated again below, as that may pick another
        // one, and the wrong clean-up would run.
        postStep(m_puck.highlightArea());
        setInActive();
    }
    m_puck.activate(wholePixel(x), wholePixel(y));
    DoCursor(x, y);
}

void TpPanZoomTool::OnFinish() { m_puck.deactivate(); }

void TpPanZoomTool::DoCursor(float, float)
{
    TpZazevaDeroController* controller = panZoomController();
    if (controller == nullptr)
        return;
    // The arrow stands whenever no gesture is under way, so callers set or clear the active state
    // before calling this.
    int cursor = eCursorArrow;
    if (m_active) {
        switch (m_puck.highlightArea()) {
        case eAreaZoom: cursor = eCursorZoom; break;
        case eAreaPan: cursor = eCursorPan; break;
        case eAreaRotate: cursor = eCursorRotate; break;
        default: break;
        }
    }
    controller->setCurrentCursor(cursor);
}

// ---------------------------------------------------------------------------------------------
// The gestures

void TpPanZoomTool::beginGesture()
{
    // Both changes last for the gesture, and postStep takes them back. A prepare method that calls
    // this therefore relies on postStep knowing its area.
    if (!PaintCore.IsDisplayFilterOverridden())
        PaintCore.OverrideDisplayFilter(true);
    if (TpSymmetryRole* symmetry = activeSymmetry())
        symmetry->showSymmetryOverlays(false);
}

// Keeps the press and the view at that moment. zoomStep works from these and not from the step
// before, so rounding to whole pixels does not add up over a long drag.
void TpPanZoomTool::prepareZoom(float x, float y)
{
    const LayerStackTransform t = panZoomView();
    m_zoomDownX = x;
    m_zoomDownY = y;
    m_startOffsetX = t.offsetX;
    m_startOffsetY = t.offsetY;
    m_startScale = t.scaleX;
    // 0 means no axis chosen yet; zoomStep sets 1 for horizontal or 2 for vertical, and it then
    // holds until the next press.
    m_zoomAxis = 0;
    showTextBox(true);
    beginGesture();
}

void TpPanZoomTool::preparePan(float x, float y)
{
    const LayerStackTransform t = panZoomView();
    m_downX = x;
    m_downY = y;
    m_startOffsetX = t.offsetX;
    m_startOffsetY = t.offsetY;
    beginGesture();
}

void TpPanZoomTool::prepareRotate(float x, float y)
{
    const LayerStackTransform t = panZoomView();
    m_downX = x;
    m_downY = y;
    m_startRotation = t.rotation;
    m_rotation = 0.0f;
    _showPivotPoint(true);
    beginGesture();
}

void TpPanZoomTool::updateCropOverlay()
{
    TpSelectRole* crop = TpToolLink::sTool<TpSelectRole>(eToolCrop);
    if (crop != nullptr && crop->isRegionSelected())
        crop->updateOverlayPosition();
}

// Each pixel of drag multiplies the starting scale by 1.005, so 100 pixels give about 1.65 times
// and -100 about 0.61 times. Until the pen has gone more than 10 pixels, dx and dy summed, both
// count; then the larger one decides alone. With dx 8 and dy 3 the sum is 11, the axis becomes
// horizontal and the amount is 8.
void TpPanZoomTool::zoomStep(float x, float y)
{
    const float dx = x - m_zoomDownX, dy = y - m_zoomDownY;
    if (m_zoomAxis == 0 && std::fabs(dx) + std::fabs(dy) > 10.0f)
        m_zoomAxis = std::fabs(dx) < std::fabs(dy) ? 2 : 1;
    const float amount = m_zoomAxis == 1 ? dx : m_zoomAxis == 2 ? dy
                                                                : dx + dy;
    float s = static_cast<float>(m_startScale * std::pow(1.005, static_cast<double>(amount)));
    clampScale(s);
    LayerStackTransform t = panZoomView();
    t.scaleX = t.scaleY = s;
    t.RegenMatrix();
    // The canvas point under the press stays under it, to whole pixels.
    const float ratio = m_startScale != 0.0f ? s / m_startScale : 1.0f;
    // With a start offset of 100, a press at 300 and a ratio of 2, this is -((-100 - 300) * 2 +
    // 300) = 500. The point lay at 400 from the canvas origin, now lies at 800, and 800 - 500 is
    // 300 again. The ratio uses the clamped scale, so the view stays put at the zoom limits.
    t.offsetX = -std::trunc((-m_startOffsetX - m_zoomDownX) * ratio + m_zoomDownX);
    t.offsetY = -std::trunc((-m_startOffsetY - m_zoomDownY) * ratio + m_zoomDownY);
    PaintCore.SetLayerStackTransform(t, kPanZoomSlot);
    updateCropOverlay();
    if (TpZazevaDeroController* controller = panZoomController()) {
        controller->sendViewChanged();
        controller->redrawAllNoDamage();
    }
    // The window gets the new level before the text box is shown, since the text is made from the
    // canvas window's zoom level.
    if (TpCanvasWindow* window = TpCanvasWindow::sInstalled())
        window->setZoomLevel(s);
    showTextBox(true);
}

// The offsets are along the canvas's own axes, so the press and the pen are both rotated by the
// view's angle before they are subtracted; the canvas then follows the pen in a turned view too.
// Unrotated, a press at 200, a pen at 280 and a start offset of 100 give 20.
void TpPanZoomTool::panStep(float x, float y)
{
    LayerStackTransform t = panZoomView();
    t.offsetX = m_startOffsetX;
    t.offsetY = m_startOffsetY;
    PaintCore.SetLayerStackTransform(t, kPanZoomSlot);
    const TpCoords::Point origin(0.0f, 0.0f);
    TpCoords::Point down(m_downX, m_downY), pen(x, y);
    TpCoords::rotatePoint(down, t.rotation, origin);
    TpCoords::rotatePoint(pen, t.rotation, origin);
    t.offsetX = std::trunc(down.x - pen.x + m_startOffsetX);
    t.offsetY = std::trunc(down.y - pen.y + m_startOffsetY);
    PaintCore.SetLayerStackTransform(t, kPanZoomSlot);
    updateCropOverlay();
    if (TpZazevaDeroController* controller = panZoomController()) {
        controller->sendViewChanged();
        controller->redrawAllNoDamage();
    }
}

// Angles whose nearest whole degree is less than 5 from a multiple of 90 go to the nearest
// multiple of 5, the others stay free: 88 and 92 become 90, 87 becomes 85, and 47 stays 47. An
// angle that is not finite gives 0.
float TpPanZoomTool::snapRotation(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    const double nearest = std::floor(std::fabs(static_cast<double>(angle)) + 0.5);
    const double m = std::fmod(nearest, 90.0);
    if (m < 5.0 || m > 85.0)
        angle = static_cast<float>(5.0 * std::round(static_cast<double>(angle) / 5.0));
    // A full turn or more is cut to whole degrees and brought back below 360 with its sign kept:
    // 370.6 becomes 10 and -400 becomes -40.
    if (std::fabs(angle) >= 360.0f)
        angle = static_cast<float>(std::fmod(std::trunc(static_cast<double>(angle)), 360.0));
    return angle;
}

void TpPanZoomTool::rotateStep(float x, float y)
{
    TpZazevaDeroController* controller = panZoomController();
    // The pivot is the view's middle in whole pixels, read afresh at each step so that it follows
    // a change of the view's size.
    m_pivotX = controller ? static_cast<float>(controller->widthInPixel() >> 1) : 0.0f;
    m_pivotY = controller ? static_cast<float>(controller->heightInPixel() >> 1) : 0.0f;
    // x is the first argument of atan2, so the angle is measured from the y axis: straight along
    // positive y is 0 degrees and along positive x is 90.
    auto angleOf = [this](float px, float py) {
        return std::atan2(static_cast<double>(px - m_pivotX), static_cast<double>(py - m_pivotY)) *
               kPanZoomDegreesPerRadian;
    };
    // So close to the pivot a press has no dependable direction, and a pixel more or less would
    // swing the angle widely; it counts as 0.
    const double a0 = std::hypot(m_downX - m_pivotX, m_downY - m_pivotY) < 5.0f ? 0.0 : angleOf(m_downX, m_downY);
    const double a1 = angleOf(x, y);
    // From a press at 0, 100 relative to the pivot to a pen at 100, 0, the angles are 0 and 90, so
    // a view that began at 0 ends at -90.
    const float angle = snapRotation(static_cast<float>(a0 - a1 + m_startRotation));
    LayerStackTransform t = panZoomView();
    // An unrotated view carries no centre. Centre and rotation must both be set before
    // RegenMatrix, which rebuilds the matrix from the fields.
    t.centerX = angle != 0.0f ? m_pivotX : 0.0f;
    t.centerY = angle != 0.0f ? m_pivotY : 0.0f;
    t.rotation = angle;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, kPanZoomSlot);
    m_rotation = angle;
    updateCropOverlay();
    if (controller != nullptr) {
        controller->redrawAllNoDamage();
        controller->sendViewChanged();
    }
    _showPivotPoint(true);
}

void TpPanZoomTool::postStep(int area)
{
    // Only these three areas went through beginGesture at the press, so for others there is
    // nothing to take back.
    if (area != eAreaZoom && area != eAreaPan && area != eAreaRotate)
        return;
    if (PaintCore.IsDisplayFilterOverridden())
        PaintCore.OverrideDisplayFilter(false);
    if (auto* scroll = dynamic_cast<TpScrollTool*>(TpToolLink::sTool<TpScrollRole>(eToolScroll)))
        scroll->OnUpdateScrollBar();
    // The guide is brought up to date with the new view before its overlays return, so they do not
    // appear at their old place.
    if (TpSymmetryRole* symmetry = activeSymmetry()) {
        symmetry->updateSymmetry(true);
        symmetry->showSymmetryOverlays(true);
    }
    if (TpZazevaDeroController* controller = panZoomController())
        controller->redrawAllNoDamage();
    if (area == eAreaZoom)
        TpHUD::theOne().hide();
    else if (area == eAreaRotate)
        _showPivotPoint(false);
}

// ---------------------------------------------------------------------------------------------
// The zoom text and the pivot mark

awString::IString TpPanZoomTool::zoomText(float level)
{
    // One decimal is kept even when it is zero, so the text does not change length as the level
    // passes whole percentages; a level of 0.5 is formatted from 50.
    awNumberFormatter formatter;
    formatter.kind = awNumberFormatter::eNumber;
    formatter.precision = 1;
    formatter.trimTrailingZeros = false;
    awString::IString text = formatter.format(static_cast<double>(level) * 100.0, true);
    text.append(L"% ");
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    text.append(awResourceManager::_theOne != nullptr
                    ? awResourceManager::_theOne->localizedString(awString::IString(L"(Zoom)"))
                    : awString::IString(L"(Zoom)"));
    return text;
}

awString::IString TpPanZoomTool::areaText(int area)
{
    switch (area) {
    case eAreaZoom: return TpAreaTip::localized(L"Drag to zoom");
    case eAreaPan: return TpAreaTip::localized(L"Drag to move the canvas");
    case eAreaRotate: return TpAreaTip::localized(L"Drag to rotate the canvas");
    case eAreaClose: return TpAreaTip::localized(L"Close");
    default: return {};
    }
}

void TpPanZoomTool::showTextBox(bool show)
{
    if (show)
        TpHUD::theOne().show(zoomText(TpCanvasWindow::sZoomLevel()));
    else
        TpHUD::theOne().hide();
}

aw::Reference<TpDrawImage> TpPanZoomTool::createPivotOverlayImage()
{
    return TpPivotOverlay::createPivotOverlayImage(TpPuck::displayFactor());
}

// Lets callers without the tool at hand switch the mark; if no such tool is found, nothing
// happens.
void TpPanZoomTool::showPivotPoint(bool show)
{
    if (auto* tool = dynamic_cast<TpPanZoomTool*>(TpToolLink::sTool<TpPanZoomRole>(eToolPanZoom)))
        tool->_showPivotPoint(show);
}

void TpPanZoomTool::_showPivotPoint(bool show)
{
    TpZazevaDeroController* controller = panZoomController();
    TpLSVBase* viewer = controller ? controller->getLayerStackViewer() : nullptr;
    if (!show) {
        if (m_pivotImage && viewer != nullptr)
            viewer->removeManipOverlay(m_pivotImage.get(), true, true);
        // The image is let go even when there is no viewer left to remove it from, so the next
        // show makes a new one.
        m_pivotImage = nullptr;
        return;
    }
    if (viewer == nullptr)
        return;
    // Having an image does not prove that the current viewer holds it. One already there is only
    // moved, and one that is not is added.
    const bool shown = m_pivotImage && viewer->isAManipOverlay(m_pivotImage.get());
    if (!m_pivotImage)
        m_pivotImage = createPivotOverlayImage();
    if (!m_pivotImage)
        return;
    // Half the image's size is taken off so that its middle lies on the pivot used by rotateStep:
    // a 32 pixel image in a view 640 wide goes to 320 - 16 = 304.
    const int x = (controller->widthInPixel() >> 1) - m_pivotImage->getWidth() / 2;
    const int y = (controller->heightInPixel() >> 1) - m_pivotImage->getHeight() / 2;
    if (shown)
        viewer->setManipOverlayOffset(m_pivotImage.get(), x, y, false);
    else
        viewer->addManipOverlay(m_pivotImage.get(), x, y, true, 1.0f, true);
}
