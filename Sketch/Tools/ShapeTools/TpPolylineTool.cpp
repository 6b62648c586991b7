/*
 * Collects vertices over many taps and paints them as one stroke. A pen-down appends a vertex and
 * its pen-up appends the same one again, while drags and air moves shift only m_currentPoint, the
 * loose end that getShapePoints adds after the vertices. A double tap and commitPolyline both end
 * in finish, which paints the list and empties it.
 */
#include "TpPolylineTool.h"

#include "TpPenEvent.h"

#include "PaintManager.h"

#include <cmath>

bool TpPolylineTool::init()
{
    TpShapeStrokeTool::init();
    m_vertices.clear();
    m_doubleTap = false;
    m_executing = false;
    m_lastDownTime = get_time();
    return true;
}

bool TpPolylineTool::exit()
{
    TpShapeStrokeTool::exit();
    if (!m_vertices.empty()) {
        m_vertices.clear();
        redrawAll();
    }
    return true;
}

void TpPolylineTool::BakeDown()
{
    // exit drops the vertices and disconnects the pen; init connects it again and makes the tool
    // active.
    exit();
    init();
}

void TpPolylineTool::drawPolyline() { drawShape(m_vertices.data(), vertexCount()); }

void TpPolylineTool::finish()
{
    // Painting comes first because it reads m_vertices. The list is emptied before redrawAll, so
    // getShapePoints has no outline left to give.
    drawPolyline();
    m_vertices.clear();
    redrawAll();
    m_executing = false;
}

void TpPolylineTool::commitPolyline()
{
    if (!m_vertices.empty())
        finish();
}

void TpPolylineTool::OnPenDown(const TpPenEvent& event)
{
    if (!penDownAllowed(event))
        return;
    const double now = get_time();
    const Point p = screenPoint(event);
    // One full tap already makes vertexCount() 2, because the pen-up repeats the vertex. With the
    // last vertex at (100, 50), a tap 0.3 s later at (106, 45) finishes the line; one at (110, 50)
    // adds a vertex, as the limits are exclusive.
    if (vertexCount() >= 2 && std::fabs(now - m_lastDownTime) < kDoubleTapSeconds &&
        std::fabs(p.x - m_vertices[m_vertices.size() - 2]) < kDoubleTapDistance &&
        std::fabs(p.y - m_vertices.back()) < kDoubleTapDistance) {
        m_doubleTap = true;
        finish();
        m_lastDownTime = now;
        return;
    }
    m_doubleTap = false;
    Point vertex;
    getHorizontalOrVerticalPoint(event, m_startPoint, vertex);
    m_vertices.push_back(vertex.x);
    m_vertices.push_back(vertex.y);
    // The new vertex becomes the start point, from which the next Shift constraint and the rubber
    // band are measured.
    m_startPoint = m_currentPoint = m_lastDragPoint = vertex;
    m_executing = true;
    m_lastDownTime = now;
}

void TpPolylineTool::OnPenUp(const TpPenEvent&)
{
    if (!layerTakesPaint() || !m_executing)
        return;
    // Each tap leaves its vertex twice: the line turns sharply there.
    if (!m_doubleTap) {
        m_vertices.push_back(m_startPoint.x);
        m_vertices.push_back(m_startPoint.y);
    }
    redrawAll();
}

void TpPolylineTool::moveRubberBand(const TpPenEvent& event, bool constrained)
{
    if (!passesDragFilter(event))
        return;
    const Point before = m_currentPoint;
    if (constrained)
        getHorizontalOrVerticalPoint(event, m_startPoint, m_currentPoint);
    else
        m_currentPoint = screenPoint(event);
    redrawBetween(m_startPoint, before);
}

void TpPolylineTool::OnPenDrag(const TpPenEvent& event)
{
    if (PaintCore.InProxy(PaintManager::kCurrentSlot) || m_vertices.empty() || !m_executing)
        return;
    moveRubberBand(event, true);
}

void TpPolylineTool::OnPenMoveInAir(const TpPenEvent& event)
{
    if (!m_vertices.empty())
        moveRubberBand(event, false);
}

std::unique_ptr<float[]> TpPolylineTool::getShapePoints(int& count, bool& closed)
{
    closed = false;
    count = 0;
    if (m_vertices.empty())
        return nullptr;
    // One more than the stored vertices, for the loose end: two full taps store 4 vertices in 8
    // floats, so count is 5 and the loose end goes to indices 8 and 9.
    count = vertexCount() + 1;
    auto points = std::make_unique<float[]>(2 * static_cast<std::size_t>(count));
    std::copy(m_vertices.begin(), m_vertices.end(), points.get());
    points[m_vertices.size()] = m_currentPoint.x;
    points[m_vertices.size() + 1] = m_currentPoint.y;
    return points;
}
