#include "DrawCoordTrianglesTask.h"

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
    for (const PolygonShader::CoordTriangle& t : m_triangles) {
        if (m_pixelBytes == 4)
            m_shader->drawTriangle<unsigned int>(t.v[0], t.v[1], t.v[2]);
        else if (m_pixelBytes == 1)
            m_shader->drawTriangle<unsigned char>(t.v[0], t.v[1], t.v[2]);
    }
}
