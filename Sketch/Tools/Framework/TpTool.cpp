/*
 * Gives the canvas tools their shared geometry and their ways to the screen, the panels and the
 * playback manager. Points are in view pixels: a pen event is scaled and perhaps snapped, an
 * anchor constrains a drag, and a finished shape can be tested against the visible canvas. Redraw
 * requests share one remembered box for the whole process, so a request also depends on the one
 * before it, even from another tool. Controller, viewer, panels and playback manager are looked up
 * on each call, and the code copes with their absence.
 */
#include "TpTool.h"

#include "PolygonClipper.h"
#include "TpSketchToolManager.h"

#include "TpEngineTimers.h"
#include "TpLSVBase.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "awAction.h"
#include "awLinearAffineMatrix.h"
#include "awPlaybackManager.h"

#include <algorithm>
#include <cmath>

namespace {
// The previous redraw request's box, shared by every tool.
struct RedrawBox {
    // False until the first request, so the default box is never merged into a union.
    bool remembered = false;
    ilTile box;
};
RedrawBox& redrawBox()
{
    static RedrawBox s_box;
    return s_box;
}
} // namespace

TpTool::TpTool(TpSketchToolManager* manager) : awTool(manager) {}

// Null when the owner is some other kind of awToolManager, so a caller has to check the result.
TpSketchToolManager* TpTool::sketchToolManager() const { return dynamic_cast<TpSketchToolManager*>(m_toolManager); }

double TpTool::get_time() { return TpEngineTimers::get_time(); }

// The larger offset from m_startPoint gives the side of the square, the signs only pick the
// quadrant. With the anchor at (10, 10), the point (4, 13) has offsets -6 and 3, so m is 6 and the
// point becomes (4, 16).
void TpTool::constrainPoint(Point& point)
{
    const float ax = m_startPoint.x, ay = m_startPoint.y;
    const float dx = point.x - ax, dy = point.y - ay;
    const float m = std::fabs(std::fabs(dx) > std::fabs(dy) ? dx : dy);
    point.x = ax > point.x ? ax - m : ax + m;
    point.y = ay > point.y ? ay - m : ay + m;
}

void TpTool::generateRedraw(ilTile tile)
{
    RedrawBox& last = redrawBox();
    if (!last.remembered) {
        if (TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController())
            controller->redrawAllNoDamage();
        // Set even when no controller was there to repaint, so the full repaint is asked for once
        // until sForgetRedrawBox().
        last.remembered = true;
    } else {
        // An old span of 10 to 30 and a new one of 15 to 20 give 10 to 30, and with the margin a
        // box that starts at 7 and is 26 wide.
        const int x = std::min(last.box.x, tile.x), y = std::min(last.box.y, tile.y);
        const int right = std::max(last.box.x + last.box.nx, tile.x + tile.nx);
        const int top = std::max(last.box.y + last.box.ny, tile.y + tile.ny);
        const ilTile box(x - 3, y - 3, 0, right - x + 6, top - y + 6, 1);
        if (auto* viewer = static_cast<TpLSVBase*>(PaintCore.GetViewer(PaintManager::kCurrentSlot)))
            viewer->invalidateTile(box, true);
    }
    // Keeps the request's own box, not the union, so the marked region does not grow from one
    // request to the next.
    last.box = tile;
}

void TpTool::sForgetRedrawBox() { redrawBox() = RedrawBox(); }

// Takes ownership on both paths, so the caller must not touch the action afterwards.
void TpTool::sHandOverAction(awAction* action)
{
    if (action == nullptr)
        return;
    if (awPlaybackManager* manager = awPlaybackManager::sExisting())
        manager->addAction(action, false);
    else
        delete action;
}

// The controller is only tested, not used: without a canvas the icon is left as it is, while
// activeToolPaletteIcon() has no such condition.
void TpTool::setToolIndicatorIcon(const awString::IString& name) const
{
    if (TpZazevaDeroController::currentZazevaDeroController() == nullptr)
        return;
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->setCurrentToolIcon(name);
}

void TpTool::activeToolPaletteIcon(bool on)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->onToolChanged(getToolName(), on);
}

// The event is scaled by its viewScale before it is compared, so anchor must be in the same scaled
// pixels. With Shift and an anchor at (100, 100), a pen at (130, 110) gives (130, 100), since 30
// exceeds 10.
void TpTool::getHorizontalOrVerticalPoint(const TpPenEvent& event, const Point& anchor, Point& out)
{
    const float x = event.x * event.viewScale, y = event.y * event.viewScale;
    if ((event.modifiers & TpPenEvent::eModifierShift) == 0)
        out = Point(x, y);
    else if (std::fabs(x - anchor.x) > std::fabs(y - anchor.y))
        out = Point(x, anchor.y);
    else
        out = Point(anchor.x, y);
}

// Clips against one side after the other, each stage handing its vertices to the next. A stage
// needs its successor's address, so they are built from last to first, while vertices run right,
// top, left, bottom and then into out. Because out is cleared first, polygon must not point into
// it.
void PCore::clipToRectangle(const ClipPoint* polygon, int count, float width, float height,
                            aw::vector<ClipPoint>& out)
{
    out.clear();
    PolygonOutput sink(&out);
    PolygonClipper<BoundaryHorz<std::greater_equal<float>>, PolygonOutput> bottom(0.0f, &sink);
    PolygonClipper<BoundaryVert<std::greater_equal<float>>, decltype(bottom)> left(0.0f, &bottom);
    PolygonClipper<BoundaryHorz<std::less_equal<float>>, decltype(left)> top(height, &left);
    PolygonClipper<BoundaryVert<std::less_equal<float>>, decltype(top)> right(width, &top);
    for (int i = 0; i < count; ++i)
        right.HandleVertex(polygon[i]);
    // Ends the polygon so that the edge from the last vertex back to the first is clipped too; it
    // has to follow the last HandleVertex().
    right.close();
}

// Builds the visible part of the canvas as a polygon, then tests each point against it; the first
// point outside settles the answer. Without a controller, a transform or any visible canvas the
// result is false.
bool TpTool::arePointsInsideVisibleCanvas(const float* points, int count)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (points == nullptr || count <= 0 || controller == nullptr)
        return false;
    const LayerStackTransform* transform = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    if (transform == nullptr)
        return false;
    const float w = static_cast<float>(controller->width()), h = static_cast<float>(controller->height());
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, PaintManager::kCurrentSlot);

    PCore::ClipPoint canvas[4] = {{0.0f, 0.0f},
                                  {static_cast<float>(cw), 0.0f},
                                  {static_cast<float>(cw), static_cast<float>(ch)},
                                  {0.0f, static_cast<float>(ch)}};
    for (PCore::ClipPoint& p : canvas)
        transform->XformCoords(p.x, p.y, LayerStackTransform::eScaleAlways, false);

    // Two small vectors kept for the process: the test runs once per finished shape.
    static aw::vector<PCore::ClipPoint> s_visible, s_turned;
    aw::vector<PCore::ClipPoint>& visible = s_visible;
    PCore::clipToRectangle(canvas, 4, w, h, visible);
    if (visible.empty())
        return false;

    if (transform->rotation != 0.0f) {
        // Keep only what also lies inside the view rectangle turned about the rotation centre.
        LayerStackTransform turn;
        turn.centerX = transform->centerX;
        turn.centerY = transform->centerY;
        turn.rotation = transform->rotation;
        turn.RegenMatrix();
        // Three turned corners of the view are enough to define the turned rectangle: an origin
        // and a direction along each side. The axes are normalized so that lengths stay in pixels
        // and the same w by h limits still apply.
        float p0x = 0.0f, p0y = 0.0f, p1x = w, p1y = 0.0f, p2x = 0.0f, p2y = h;
        turn.InvXformCoords(p0x, p0y, LayerStackTransform::eScaleAlways, false);
        turn.InvXformCoords(p1x, p1y, LayerStackTransform::eScaleAlways, false);
        turn.InvXformCoords(p2x, p2y, LayerStackTransform::eScaleAlways, false);
        awLinear::Vector2 xAxis(p1x - p0x, p1y - p0y), yAxis(p2x - p0x, p2y - p0y);
        xAxis.normalize();
        yAxis.normalize();
        awLinear::AffineMatrix2 frame;
        frame.setFrame(awLinear::Point2(p0x, p0y), xAxis, yAxis);
        const awLinear::AffineMatrix2 inverse = frame.inverse();
        for (PCore::ClipPoint& p : visible) {
            const awLinear::Point2 q = awLinear::Point2(p.x, p.y) * frame;
            p = PCore::ClipPoint(static_cast<float>(q.x), static_cast<float>(q.y));
        }
        // Input and output must be different vectors, since clipToRectangle() empties its output
        // before reading. The result is then carried back through the inverse, so the points below
        // can be tested in view coordinates.
        PCore::clipToRectangle(visible.data(), visible.size(), w, h, s_turned);
        if (s_turned.empty())
            return false;
        visible.clear();
        for (const PCore::ClipPoint& p : s_turned) {
            const awLinear::Point2 q = awLinear::Point2(p.x, p.y) * inverse;
            visible.push_back(PCore::ClipPoint(static_cast<float>(q.x), static_cast<float>(q.y)));
        }
    }

    // Crossing numbers of a ray from each point towards larger y.
    const int n = visible.size();
    for (int i = 0; i < count; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        int crossings = 0;
        for (int j = 0; j < n; ++j) {
            const PCore::ClipPoint& a = visible[j];
            const PCore::ClipPoint& b = visible[j + 1 < n ? j + 1 : 0];
            // Half open in x, so a corner between two edges that run on in x counts once: for
            // edges over 0 to 10 and 10 to 20, a point at x = 10 meets only the first. Exactly
            // vertical edges drop out here as well.
            if (!(std::min(a.x, b.x) < x && x <= std::max(a.x, b.x)))
                continue;
            if (!(a.y > y || b.y >= y))
                continue;
            if (std::fabs(b.x - a.x) < 1e-6f)
                continue;
            const float k = (b.y - a.y) / (b.x - a.x);
            // Compares the edge's height at x with the point. In a square from 0 to 100, the point
            // (50, 30) meets only the edge at 100, one crossing and so inside; (50, 130) meets
            // none and is outside.
            if (a.y - a.x * k + x * k >= y)
                ++crossings;
        }
        if (crossings % 2 == 0)
            return false;
    }
    return true;
}

void TpTool::updateScreenRegion(const float* points, int count)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (points == nullptr || count <= 0 || controller == nullptr)
        return;
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[2 * i]), maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]), maxY = std::max(maxY, points[2 * i + 1]);
    }
    // The added 1 counts both end pixels, so 10 to 20 gives a width of 11 and a single point still
    // gives a box of 1 by 1.
    ilTile box(static_cast<int>(minX), static_cast<int>(minY), 0, static_cast<int>(maxX - minX + 1.0f),
               static_cast<int>(maxY - minY + 1.0f), 1);
    controller->invalidateTile(&box);
    controller->updateWindow();
}
