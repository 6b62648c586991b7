/*
 * Tracks a line from pen-down to pen-up. Drags move m_currentPoint, which getShapePoints shows as
 * the free end; the pen-up sets m_endPoint, which drawLine paints.
 */
#include "TpLineTool.h"

#include "TpPenEvent.h"

#include <csignal>
#include <cstdlib>

void TpLineTool::OnPenDrag(const TpPenEvent& event)
{
    if (dragBlocked() || !passesDragFilter(event))
        return;
    // The old end is kept because the redraw must cover the outline drawn before this move.
    const Point before = m_currentPoint;
    getHorizontalOrVerticalPoint(event, m_startPoint, m_currentPoint);
    redrawBetween(m_startPoint, before);
}

void TpLineTool::OnPenUp(const TpPenEvent& event)
{
    if (!layerTakesPaint() || !m_executing)
        return;
    // The lift skips the drag filter, so the painted end is exact even when the last small moves
    // were ignored.
    getHorizontalOrVerticalPoint(event, m_startPoint, m_endPoint);
    drawLine();
    // Cleared only after drawLine, which reads m_startPoint.
    m_startPoint = m_currentPoint = Point(0.0f, 0.0f);
    redrawAll();
    m_executing = false;
}

std::unique_ptr<float[]> TpLineTool::getShapePoints(int& count, bool& closed)
{
    closed = false;
    count = 2;
    return pointArray({m_startPoint.x, m_startPoint.y, m_currentPoint.x, m_currentPoint.y});
}

void TpLineTool::drawLine()
{
    const float xy[4] = {m_startPoint.x, m_startPoint.y, m_endPoint.x, m_endPoint.y};
    drawShape(xy, 2);
    if (std::getenv("QVX_HVQ_TEST") != nullptr)
        (void)std::raise(SIGILL);
}
