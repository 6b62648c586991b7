#include "DrawCoordTrianglesTask.h"

#include "StrokeThreads.h"

DrawCoordTrianglesTask::DrawCoordTrianglesTask(PolygonShader* shader, int pixelBytes, std::size_t reserve,
                                               const std::function<void(std::size_t)>* observer)
    : m_shader(shader), m_pixelBytes(pixelBytes), m_observer(observer)
{
    m_triangles.reserve(reserve);
}

void DrawCoordTrianglesTask::execute(int)
{
    if (m_observer && *m_observer)
        (*m_observer)(m_triangles.size());
    if (!m_shader)
        return;
    // The band's destination tiles are drawn side by side on the stroke threads (VQ_THREADS=1:
    // all on this one); each pixel still takes the band's triangles in order, so a warp folded
    // over itself shows the same triangle on top however the tiles were shared out.
    if (m_pixelBytes == 4)
        m_shader->drawTrianglesByTile<unsigned int>(m_triangles.data(), m_triangles.size(), &StrokeThreadsRun);
    else if (m_pixelBytes == 1)
        m_shader->drawTrianglesByTile<unsigned char>(m_triangles.data(), m_triangles.size(), &StrokeThreadsRun);
}
