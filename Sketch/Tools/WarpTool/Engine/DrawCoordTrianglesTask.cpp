#include "DrawCoordTrianglesTask.h"

#include "StrokeThreads.h"

DrawCoordTrianglesTask::DrawCoordTrianglesTask(PolygonShader* shader, int pixelBytes, std::size_t reserve,
                                               const std::function<void(std::size_t)>* observer,
                                               std::vector<PolygonShader::CoordTriangle>* deferTo)
    : m_shader(shader), m_pixelBytes(pixelBytes), m_observer(observer), m_deferTo(deferTo)
{
    m_triangles.reserve(reserve);
}

void DrawCoordTrianglesTask::execute(int)
{
    if (m_observer && *m_observer)
        (*m_observer)(m_triangles.size());
    if (m_deferTo) {
        m_deferTo->insert(m_deferTo->end(), m_triangles.begin(), m_triangles.end());
        return;
    }
    if (m_shader)
        sDraw(*m_shader, m_pixelBytes, m_triangles.data(), m_triangles.size());
}

void DrawCoordTrianglesTask::sDraw(PolygonShader& shader, int pixelBytes, const PolygonShader::CoordTriangle* triangles,
                                   std::size_t count)
{
    // The destination tiles are drawn side by side on the stroke threads (VQ_THREADS=1: all on
    // this one); each pixel still takes the triangles in order, so a warp folded over itself
    // shows the same triangle on top however the tiles were shared out.
    if (pixelBytes == 4)
        shader.drawTrianglesByTile<unsigned int>(triangles, count, &StrokeThreadsRun);
    else if (pixelBytes == 1)
        shader.drawTrianglesByTile<unsigned char>(triangles, count, &StrokeThreadsRun);
}
