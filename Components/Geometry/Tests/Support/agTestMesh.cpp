/*
 * Turns lists of points and corner indices into an AG_MESH. The vertices are added first, then
 * each triangle looks up or creates its three edges and adds a face that refers to them. The fixed
 * shapes and the grid only prepare such lists and pass them to agTestMeshBuild, so mesh creation
 * and its error handling sit in one place.
 */
#include "agTestMesh.h"

#include "agClass.h"
#include "agGeneric.h"
#include "agVector.h"

#include <map>
#include <utility>

// Triangle corners index the vertex list directly, so they must lie in 0 .. points.size() - 1.
AG_MESH* agTestMeshBuild(const std::vector<std::array<double, 3>>& points,
                         const std::vector<std::array<int, 3>>& triangles)
{
    ag_ob* made = ag_create(AG_MESH_ID);
    if (!made)
        return nullptr;
    auto* mesh = reinterpret_cast<AG_MESH*>(made);
    std::vector<AG_MESHVERTEX*> vertices;
    vertices.reserve(points.size());
    // Deletes the mesh through made, the same object that mesh points to, so mesh must not be used
    // after this call.
    auto fail = [&]() -> AG_MESH* {
        ag_delete(&made);
        return nullptr;
    };
    for (const auto& p : points) {
        auto* v = reinterpret_cast<AG_MESHVERTEX*>(ag_create(AG_MESHVERTEX_ID));
        if (!v)
            return fail();
        ag_V_copy(p.data(), v->x, 3);
        ag_mesh_add_vertex(mesh, v);
        vertices.push_back(v);
    }
    std::map<std::pair<int, int>, AG_MESHEDGE*> edges;
    auto edgeOf = [&](int a, int b) -> AG_MESHEDGE* {
        // Sorting the pair makes both directions find one edge: corners (2, 1) and (1, 2) both
        // give the key (1, 2).
        const std::pair<int, int> key{a < b ? a : b, a < b ? b : a};
        auto found = edges.find(key);
        if (found != edges.end())
            return found->second;
        auto* e = reinterpret_cast<AG_MESHEDGE*>(ag_create(AG_MESHEDGE_ID));
        if (!e)
            return nullptr;
        if (ag_mesh_add_edge(mesh, e, vertices[static_cast<std::size_t>(key.first)],
                             vertices[static_cast<std::size_t>(key.second)]) != 0) {
            // The edge was not added to the mesh, so it is deleted by itself; the caller then
            // deletes the mesh through fail().
            ag_ob* lone = reinterpret_cast<ag_ob*>(e);
            ag_delete(&lone);
            return nullptr;
        }
        edges.emplace(key, e);
        return e;
    };
    for (const auto& t : triangles) {
        AG_MESHEDGE* e[3];
        int reverse[3];
        for (int i = 0; i < 3; ++i) {
            const int a = t[static_cast<std::size_t>(i)];
            const int b = t[static_cast<std::size_t>((i + 1) % 3)];
            if (!(e[i] = edgeOf(a, b)))
                return fail();
            // Edges are stored from the lower index to the higher, so a side that descends runs
            // its edge backwards. Triangle {0, 2, 1} has sides 0-2, 2-1 and 1-0 and gets the bits
            // 0, 1, 1.
            reverse[i] = a > b ? 1 : 0;
        }
        auto* f = reinterpret_cast<AG_MESHFACE*>(ag_create(AG_MESHFACE_ID));
        if (!f)
            return fail();
        if (ag_mesh_add_face(mesh, f, e[0], reverse[0], e[1], reverse[1], e[2], reverse[2]) != 0) {
            ag_ob* lone = reinterpret_cast<ag_ob*>(f);
            ag_delete(&lone);
            return fail();
        }
    }
    return mesh;
}

AG_MESH* agTestMeshTriangle() { return agTestMeshBuild({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }

AG_MESH* agTestMeshTetrahedron()
{
    // The corner order sets the normal: {0, 2, 1} gives (0, 1, 0) x (1, 0, 0) = (0, 0, -1), which
    // points out of the base. Each of the six edges is used by two faces in opposite directions.
    return agTestMeshBuild({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

AG_MESH* agTestMeshGrid(int n, int m)
{
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            points.push_back({static_cast<double>(i), static_cast<double>(j), 0.0});
    // Points are stored row by row, so with n = 3 the point (1, 1) has index 4.
    auto at = [n](int i, int j) { return j * n + i; };
    for (int j = 0; j + 1 < m; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Both triangles of a cell share the diagonal from (i + 1, j) to (i, j + 1) and run it
            // in opposite directions, so both normals are +z.
            triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
            triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return agTestMeshBuild(points, triangles);
}
