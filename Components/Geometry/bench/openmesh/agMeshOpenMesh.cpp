// The workload of agMeshBench.cpp through OpenMesh: a side by side grid of about 10^3, 10^4 and
// 10^5 points (i, j, 0), two triangles per cell in the same order, copied by assignment and the
// copy destroyed. Prints milliseconds per copy and per destruction (the best of several runs).

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;
using Clock = std::chrono::steady_clock;

Mesh grid(long vertices)
{
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(vertices))));
    const int m = static_cast<int>(vertices / n);
    Mesh mesh;
    std::vector<Mesh::VertexHandle> v;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            v.push_back(mesh.add_vertex(Mesh::Point(i, j, 0)));
    auto at = [&](int i, int j) { return v[static_cast<std::size_t>(j * n + i)]; };
    for (int j = 0; j + 1 < m; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            mesh.add_face(at(i, j), at(i + 1, j), at(i, j + 1));
            mesh.add_face(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return mesh;
}

} // namespace

int main()
{
    for (long size : {1000L, 10000L, 100000L}) {
        const Mesh source = grid(size);
        const int runs = size >= 100000 ? 5 : 50;
        double bestCopy = 1e30, bestDelete = 1e30;
        for (int r = 0; r < runs; ++r) {
            auto start = Clock::now();
            auto copy = std::make_unique<Mesh>(source);
            bestCopy = std::min(bestCopy, std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            copy.reset();
            bestDelete = std::min(bestDelete, std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("%6ld vertices (%zu edges, %zu faces): copy %.3f ms, destroy %.3f ms\n", size, source.n_edges(),
                    source.n_faces(), bestCopy * 1e3, bestDelete * 1e3);
    }
    return 0;
}
