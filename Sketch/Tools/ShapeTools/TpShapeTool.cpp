/*
 * Carries a shape from tool switch to finished stroke. init connects the pen signals and makes the
 * tool the active one; pen events then move the start, current and end points, with m_executing
 * marking a shape under way. A finished shape goes through drawShape into a TpShapeAction, whose
 * performAction calls paintShapeInView and, through it, paintShape. The smooth tool is only
 * registered here, by the same factory template.
 */
#include "TpShapeTool.h"

#include "TpLineTool.h"
#include "TpPolylineTool.h"
#include "TpRectangleTool.h"
#include "TpShapeAction.h"
#include "TpSketchToolManager.h"
#include "TpSmoothTool.h"

#include "TpBrushLink.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpPenSignals.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awPlaybackManager.h"
#include "awBrushPreset.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>

// One pointer shared by all shape tools. It does not own the tool, so the destructor of
// TpShapeStrokeTool clears it when it points to the tool being destroyed.
TpShapeTool* TpShapeTool::sm_activeTool = nullptr;

namespace {
constexpr int kCurrent = PaintManager::kCurrentSlot;

const awBrushPreset& currentPreset()
{
    // Without an installed brush link the 2B pencil preset stands in, so a preset is there in
    // either case.
    TpBrushLink* brush = TpBrushLink::sInstalled();
    return brush != nullptr ? brush->GetBrushPreset() : awBrushPreset::pencil2B;
}
} // namespace

TpShapeStrokeTool::TpShapeStrokeTool(TpSketchToolManager* manager) : TpTool(manager) {}

TpShapeStrokeTool::~TpShapeStrokeTool()
{
    // Only the tool's own entry is cleared; another shape tool may have become active since.
    if (TpShapeTool::activeTool() == this)
        TpShapeTool::deactivate();
}

void TpShapeStrokeTool::resetPoints() { m_startPoint = m_currentPoint = m_endPoint = Point(0.0f, 0.0f); }

std::unique_ptr<float[]> TpShapeStrokeTool::pointArray(std::initializer_list<float> xy)
{
    auto points = std::make_unique<float[]>(xy.size());
    std::copy(xy.begin(), xy.end(), points.get());
    return points;
}

bool TpShapeStrokeTool::init()
{
    resetPoints();
    // init can run again without an exit between. The flag keeps the handlers from being connected
    // twice, which would handle one pen event twice.
    if (!hookedUpSignals()) {
        TpPenSignals& pens = TpToolLink::sPenSignals();
        awRTB::SignalClient& client = m_signalClient;
        pens.penDownSignal.connect(this, &TpShapeStrokeTool::OnPenDown, client);
        pens.penUpSignal.connect(this, &TpShapeStrokeTool::OnPenUp, client);
        pens.penDragSignal.connect(this, &TpShapeStrokeTool::OnPenDrag, client);
        pens.penMoveInAirSignal.connect(this, &TpShapeStrokeTool::OnPenMoveInAir, client);
        setHookedUpSignals(true);
    }
    setActive();
    activate();
    if (PaintCore.InProxy(kCurrent))
        PaintCore.EndProxy(kCurrent);
    activeToolPaletteIcon(true);
    return true;
}

bool TpShapeStrokeTool::exit()
{
    // A shape in progress is dropped: its pen-up, after the tool is on again, would otherwise
    // paint from the reset start point.
    m_executing = false;
    // The connections and the flag go together: if the flag stayed true, the next init would
    // connect nothing.
    m_signalClient.disconnectAll();
    setHookedUpSignals(false);
    setInActive();
    TpShapeTool::deactivate();
    activeToolPaletteIcon(false);
    return true;
}

bool TpShapeStrokeTool::getOutline(std::vector<float>& xy, bool& closed)
{
    int count = 0;
    const std::unique_ptr<float[]> points = getShapePoints(count, closed);
    if (!points || count <= 0)
        return false;
    // count is in points and each takes two floats, hence 2 * count.
    xy.assign(points.get(), points.get() + 2 * count);
    return true;
}

TpTool::Point TpShapeStrokeTool::screenPoint(const TpPenEvent& event)
{
    // An event at (120, 80) with a viewScale of 2 gives (240, 160).
    return Point(event.x * event.viewScale, event.y * event.viewScale);
}

bool TpShapeStrokeTool::layerTakesPaint()
{
    const int layer = PaintCore.GetCurrentLayer(kCurrent);
    return !PaintCore.isLayerLocked(layer, kCurrent) && PaintCore.isLayerActive(layer, kCurrent);
}

bool TpShapeStrokeTool::penDownAllowed(const TpPenEvent& event)
{
    // The order decides who gets the pen: the resize pad is offered it even over a locked or
    // hidden layer, the colour pad only after the layer check has passed.
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (panels && panels->offerPen(TpPanelLink::eBrushResizePadTarget, TpPanelLink::ePenDown, event))
        return false;
    if (TpToolLink* tools = TpToolLink::sInstalled(); tools && tools->isMomentaryToolActive(eToolBrushResize))
        return false;
    if (!layerTakesPaint())
        return false;
    if (panels && panels->offerPen(TpPanelLink::eColorPadTarget, TpPanelLink::ePenDown, event))
        return false;
    // Proxy mode has to end here, because dragBlocked refuses drags while it lasts.
    if (PaintCore.InProxy(kCurrent))
        PaintCore.EndProxy(kCurrent);
    return true;
}

void TpShapeStrokeTool::OnPenDown(const TpPenEvent& event)
{
    if (!penDownAllowed(event))
        return;
    // m_lastDragPoint starts here too, so the first tablet drag is measured from the pen-down.
    m_startPoint = m_currentPoint = m_lastDragPoint = screenPoint(event);
    m_executing = true;
}

bool TpShapeStrokeTool::followCorner(const TpPenEvent& event, Point& before)
{
    // The blocked test comes first because passesDragFilter changes m_lastDragPoint, and a blocked
    // drag must not count as taken.
    if (dragBlocked() || !passesDragFilter(event))
        return false;
    before = m_currentPoint;
    m_currentPoint = screenPoint(event);
    if (event.modifiers == TpPenEvent::eModifierShift)
        constrainPoint(m_currentPoint);
    return true;
}

bool TpShapeStrokeTool::dragBlocked() { return !layerTakesPaint() || PaintCore.InProxy(kCurrent); }

bool TpShapeStrokeTool::passesDragFilter(const TpPenEvent& event)
{
    const Point p = screenPoint(event);
    if (event.device == TpPenEvent::eDeviceTablet) {
        // From (10, 10) a move to (10.9, 10.9) is ignored and one to (11, 10) is taken. An ignored
        // drag leaves m_lastDragPoint alone, so slow small moves add up until one passes.
        if (std::fabs(p.x - m_lastDragPoint.x) < 1.0f && std::fabs(p.y - m_lastDragPoint.y) < 1.0f)
            return false;
        m_lastDragPoint = p;
    }
    return true;
}

void TpShapeStrokeTool::redrawBetween(const Point& a, const Point& b)
{
    // The points may come in any order: (50, 80) and (20, 100) give a box at (20, 80), 30 wide and
    // 20 high. Fractions are cut off.
    generateRedraw(ilTile(static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)), 0,
                          static_cast<int>(std::fabs(b.x - a.x)), static_cast<int>(std::fabs(b.y - a.y)), 1));
}

void TpShapeStrokeTool::redrawAll()
{
    if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
        controller->redrawAllNoDamage();
}

bool TpShapeStrokeTool::isPaintable(const awBrushPreset& preset)
{
    // NaN and infinite values are refused; a radius equal to the largest side still passes.
    return std::isfinite(preset.maxRadius) && std::isfinite(preset.maxOpacity) &&
           preset.maxRadius <= static_cast<float>(PaintManager::kDefaultLargestSide);
}

bool TpShapeStrokeTool::paintShape(const float* xy, int count)
{
    // This check and the preset check come before any change to the engine, so a refused shape
    // leaves no operation open and the stroke parameters as they were.
    if (xy == nullptr || count <= 0)
        return false;
    const awBrushPreset& preset = currentPreset();
    if (!isPaintable(preset))
        return false;
    // Straight segments from point to point; the brush sets its own parameters again at its
    // next stroke.
    StrokeParameters stroke = *PaintCore.GetStrokeParameters();
    stroke.interpolation = 0;
    PaintCore.SetPaintApplication(0);
    PaintCore.SetStrokeParameters(stroke);
    PaintCore.BeginOperation();
    PaintCore.BeginBrushStroke();
    if (stroke.stampBlendStyle == StrokeParameters::eSmudge) {
        // A maxRadius of 10 gives a side of 24. The image is picked up at the first point, before
        // any stroke point is added.
        const float side = (preset.maxRadius + 1.0f) * 2.0f + 2.0f;
        PaintCore.SetStampSourceImage(PaintCore.PickupImage(xy[0], xy[1], side, 0.0f, 1.0f, kCurrent), kCurrent);
    }
    // Each point gets the same radius and opacity, so the stroke keeps its full width from end to
    // end.
    for (int i = 0; i < count; ++i)
        PaintCore.AddStrokePoint(xy[2 * i], xy[2 * i + 1], preset.maxRadius, preset.maxOpacity, preset.squish,
                                 preset.angle, true, false);
    // Closed in the reverse order of opening: the stroke ends inside its operation.
    PaintCore.EndBrushStroke();
    PaintCore.EndOperation(true);
    return true;
}

bool TpShapeStrokeTool::paintShapeInView(const float* xy, int count)
{
    if (arePointsInsideVisibleCanvas(xy, count))
        return paintShape(xy, count);
    // Both settings are read before they are overwritten. They are put back even when paintShape
    // refuses, so the view gets its display updates again, and only then is the shape's region
    // updated.
    const bool displayUpdate = PaintCore.GetDisplayUpdate(kCurrent);
    const bool resetDamaged = PaintCore.GetResetDamagedTile(kCurrent);
    PaintCore.SetDisplayUpdate(kCurrent, false, false);
    const bool painted = paintShape(xy, count);
    PaintCore.SetDisplayUpdate(kCurrent, displayUpdate, resetDamaged);
    updateScreenRegion(xy, count);
    return painted;
}

void TpShapeStrokeTool::drawShape(const float* xy, int count)
{
    if (xy == nullptr || count <= 0)
        return;
    // The action copies the points into its events, so the caller's array need only last for this
    // call; the tools pass local arrays or a list they clear right after.
    awPlaybackManager::instance()->addAction(new TpShapeAction(xy, count), true);
}

void TpShapeStrokeTool::paintClosedShape(const float* xy, int count)
{
    m_executing = false;
    drawShape(xy, count);
    // Reset last, after the shape is handed over; the next pen-down sets the start and current
    // points anew.
    resetPoints();
}

namespace {
template <class Tool>
awTool* makeShapeTool(const TpSketchToolManager::FactoryArgs& args)
{
    // Needs a constructor that takes the manager, so each tool class registered below must have
    // one.
    return new Tool(args.manager);
}
} // namespace

bool TpShapeTool::sRegister()
{
    TpSketchToolManager::sRegisterTool(eToolLine, &makeShapeTool<TpLineTool>);
    TpSketchToolManager::sRegisterTool(eToolRectangle, &makeShapeTool<TpRectangleTool>);
    TpSketchToolManager::sRegisterTool(eToolOval, &makeShapeTool<TpOvalTool>);
    TpSketchToolManager::sRegisterTool(eToolPolyline, &makeShapeTool<TpPolylineTool>);
    TpSketchToolManager::sRegisterTool(eToolSmooth, &makeShapeTool<TpSmoothTool>);
    return true;
}
