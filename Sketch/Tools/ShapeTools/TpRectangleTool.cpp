/*
 * Turns two opposite corners into a rectangle, and a centre and a pen point into a sampled oval.
 * Drags go through followCorner, then redraw the box of the old outline. On pen-up the rectangle
 * is painted from m_endPoint, but the oval from m_currentPoint, through the same getShapePoints
 * that gives its outline. With symmetry on, the oval's pen-up first sets a clip box, which the
 * next getShapePoints call uses up to choose the first sample.
 */
#include "TpRectangleTool.h"

#include "TpPenEvent.h"

#include "PaintManager.h"

#include <cmath>

void TpRectangleTool::OnPenDrag(const TpPenEvent& event)
{
    Point before;
    if (!followCorner(event, before))
        return;
    redrawBetween(m_startPoint, before);
}

void TpRectangleTool::OnPenUp(const TpPenEvent& event)
{
    if (!layerTakesPaint() || !m_executing)
        return;
    m_endPoint = screenPoint(event);
    if (event.modifiers == TpPenEvent::eModifierShift)
        constrainPoint(m_endPoint);
    drawRectangle();
    m_executing = false;
}

std::unique_ptr<float[]> TpRectangleTool::getShapePoints(int& count, bool& closed)
{
    closed = true;
    count = 4;
    const float sx = m_startPoint.x, sy = m_startPoint.y, cx = m_currentPoint.x, cy = m_currentPoint.y;
    return pointArray({sx, sy, sx, cy, cx, cy, cx, sy});
}

void TpRectangleTool::drawRectangle()
{
    const float sx = m_startPoint.x, sy = m_startPoint.y, ex = m_endPoint.x, ey = m_endPoint.y;
    // The start corner is repeated as a fifth point because the stroke runs only through the
    // points given. The outline manages with four, since it reports itself as closed.
    const float xy[10] = {sx, sy, sx, ey, ex, ey, ex, sy, sx, sy};
    paintClosedShape(xy, 5);
}

namespace {
constexpr int kCurrentSlot = PaintManager::kCurrentSlot;
constexpr int kOvalPoints = 181; // every 2 degrees, the last on the first
constexpr double kRadiansPerDegree = 0.01745329251994;
} // namespace

bool TpOvalTool::init()
{
    // A clip box left from an earlier use would restrict where the next oval may start.
    clearClip();
    return TpShapeStrokeTool::init();
}

void TpOvalTool::clearClip()
{
    m_clipTop = m_clipBottom = m_clipLeft = m_clipRight = 0;
    m_clipStart = false;
}

void TpOvalTool::OnPenDrag(const TpPenEvent& event)
{
    Point before;
    if (!followCorner(event, before))
        return;
    // The old outline's box: the old pen point and its mirror through the centre.
    redrawBetween(Point(2.0f * m_startPoint.x - before.x, 2.0f * m_startPoint.y - before.y), before);
}

void TpOvalTool::OnPenUp(const TpPenEvent& event)
{
    if (!layerTakesPaint() || !m_executing)
        return;
    m_endPoint = screenPoint(event);
    m_clipStart = false;
    const bool xSymmetry = PaintCore.m_xSymmetry, ySymmetry = PaintCore.m_ySymmetry;
    if (xSymmetry || ySymmetry) {
        // The stroke starts in the half of the canvas that holds the centre, so that the mirror
        // image starts in the other half.
        m_clipStart = true;
        int x = 0, y = 0, width = 0, height = 0, offsetX = 0, offsetY = 0;
        PaintCore.GetCanvasBounds(x, y, width, height, kCurrentSlot);
        PaintCore.GetCurrentLayerOffset(offsetX, offsetY, kCurrentSlot, kCurrentSlot);
        // Taking off the layer offset puts the canvas bounds in current-layer pixels, the space
        // into which the centre is converted below.
        m_clipTop = y - offsetY;
        m_clipBottom = m_clipTop + height;
        m_clipLeft = x - offsetX;
        m_clipRight = m_clipLeft + width;
        float px = m_startPoint.x, py = m_startPoint.y;
        PaintCore.ScreenToCurrentLayerCoords(px, py, kCurrentSlot, kCurrentSlot);
        if (xSymmetry) {
            // The half without the centre is cut off. With m_clipTop 0 and height 800, mid is 400:
            // a centre at py 300 moves m_clipBottom to 400, one at 500 moves m_clipTop there. With
            // both symmetries on, a quarter of the canvas remains.
            const int mid = m_clipTop + height / 2;
            (static_cast<float>(mid) > py ? m_clipBottom : m_clipTop) = mid;
        }
        if (ySymmetry) {
            const int mid = m_clipLeft + width / 2;
            (static_cast<float>(mid) > px ? m_clipRight : m_clipLeft) = mid;
        }
    }
    int count = 0;
    bool closed = false;
    // This call must follow the clip set-up, because it reads the box and clears m_clipStart.
    const std::unique_ptr<float[]> points = getShapePoints(count, closed);
    if (points && count > 0) {
        drawOval(points.get(), count);
    } else {
        resetPoints();
        clearClip();
    }
    m_executing = false;
}

std::unique_ptr<float[]> TpOvalTool::getShapePoints(int& count, bool& closed)
{
    closed = true;
    count = 0;
    const Point centre = m_startPoint, pen = m_currentPoint;
    // With no width or no height there is no oval. m_clipStart is dropped here too, so the request
    // does not carry over to a later outline.
    if (std::fabs(double(centre.x) - double(pen.x)) < 1e-6 || std::fabs(double(centre.y) - double(pen.y)) < 1e-6) {
        m_clipStart = false;
        return nullptr;
    }
    auto points = std::make_unique<float[]>(2 * kOvalPoints);
    // Half the distance between the pen and its mirror through the centre.
    const float rx = std::fabs(pen.x - (2.0f * centre.x - pen.x)) * 0.5f;
    // With centre.y 100 and pen.y 130 the mirror is at 70, and ry is 30. The oval thus touches the
    // sides of the box that has the pen at one corner.
    const float ry = std::fabs(pen.y - (2.0f * centre.y - pen.y)) * 0.5f;
    float startAngle = 0.0f;
    for (int degrees = 0; degrees <= 360; degrees += 2) {
        const float a = static_cast<float>(degrees * kRadiansPerDegree + startAngle);
        const float x = centre.x + rx * std::cos(a), y = centre.y + ry * std::sin(a);
        // Without a clip request each sample is stored at once. With one, the loop first only
        // searches, storing nothing until a sample lies strictly inside the box.
        if (!m_clipStart) {
            points[2 * count] = x;
            points[2 * count + 1] = y;
            ++count;
            continue;
        }
        float lx = x, ly = y;
        PaintCore.ScreenToCurrentLayerCoords(lx, ly, kCurrentSlot, kCurrentSlot);
        if (m_clipLeft < lx && lx < m_clipRight && m_clipTop < ly && ly < m_clipBottom) {
            m_clipStart = false;
            startAngle = a;
            // The loop's step turns -2 into 0, so a full turn is stored from startAngle: if the
            // sample at 40 degrees was the first inside, the points run from 40 to 400 degrees.
            // Nothing was stored during the search, so the 181 places suffice.
            degrees = -2; // again from here, taking every point
        }
    }
    m_clipStart = false;
    // Still zero when the search found no sample inside the box; OnPenUp then paints nothing and
    // resets the points.
    if (count == 0)
        return nullptr;
    return points;
}

void TpOvalTool::drawOval(const float* xy, int count)
{
    paintClosedShape(xy, count);
    clearClip();
}
