/*
 * Finds where a straight line crosses the window and strokes it as an open two-point path into one
 * image kept between renders.
 */
#include "TpPaintCoreRulerRenderer.h"

#include "TpManipulatorCore.h"

void TpPaintCoreRulerRenderer::getPoints(int w, int h, TpGuidePoints& points) const
{
    points.clear();
    TpGuidePoint start, end;
    TpWindowSegment(m_point.x, m_point.y, m_slope, w, h, start, end);
    points.push_back(start);
    points.push_back(end);
}

aw::Reference<ilSPMemoryImg> TpPaintCoreRulerRenderer::render()
{
    int w = 0, h = 0;
    TpManipulatorCore::windowSize(w, h);
    TpGuidePoints points;
    getPoints(w, h, points);
    if (points.empty() || w <= 0 || h <= 0)
        return nullptr;
    if (m_image.get() == nullptr || m_image->getWidth() != w || m_image->getHeight() != h)
        m_image = generateMemoryImage(w, h);
    else
        (void)m_image->fillTile3D_(0, 0, w, h, nullptr);
    TpGuidePen::drawPoints(m_image, points, points, false, 0);
    // The same image is handed out until the window's size changes, so a caller's earlier result
    // changes with the next render.
    return m_image;
}
