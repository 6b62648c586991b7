#pragma once
// One band of a mesh warp's triangles, run by the process's task queue: draws its triangles with
// a shader that is in a pass. Owned by the queue, which deletes it after running it.

#include "PolygonShader.h"
#include "awUtilThreadedTask.h"

#include <cstddef>
#include <functional>
#include <vector>

class DrawCoordTrianglesTask final : public awUtil::ThreadedTask {
public:
    // pixelBytes is the pass's pixel size (4 or 1); any other draws nothing. observer, when set,
    // is told the triangle count as the task runs (not owned; must outlive the task). deferTo,
    // when set, takes the band's triangles at the end of its list instead of their being drawn
    // (not owned): the pass draws the whole list at once with sDraw, which gives every pixel the
    // very triangles, in the very order, that drawing band after band gives.
    DrawCoordTrianglesTask(PolygonShader* shader, int pixelBytes, std::size_t reserve,
                           const std::function<void(std::size_t)>* observer = nullptr,
                           std::vector<PolygonShader::CoordTriangle>* deferTo = nullptr);

    void add(const PolygonShader::CoordTriangle& triangle) { m_triangles.push_back(triangle); }
    std::size_t size() const { return m_triangles.size(); }
    void execute(int index) override;

    // Draws triangles with shader (in a pass of pixelBytes pixels): each destination tile takes
    // the triangles that may touch it, in their order, and the tiles are shared out over the
    // stroke threads.
    static void sDraw(PolygonShader& shader, int pixelBytes, const PolygonShader::CoordTriangle* triangles,
                      std::size_t count);

private:
    PolygonShader* m_shader; // not owned
    int m_pixelBytes;
    std::vector<PolygonShader::CoordTriangle> m_triangles;
    const std::function<void(std::size_t)>* m_observer;
    std::vector<PolygonShader::CoordTriangle>* m_deferTo; // not owned
};
