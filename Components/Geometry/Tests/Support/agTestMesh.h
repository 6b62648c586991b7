#pragma once
// Sound meshes for tests and benchmarks, built through the kernel's mesh builders.

#include "agMesh.h"

#include <array>
#include <vector>

// A mesh of the given points and triangles (corner indices in face order). Each pair of corners
// gets one edge, from the lower index to the higher, shared by every triangle that uses it (the
// reverse bits say which way each face runs it). Null when anything fails.
AG_MESH* agTestMeshBuild(const std::vector<std::array<double, 3>>& points,
                         const std::vector<std::array<int, 3>>& triangles);
// One triangle (0,0,0), (1,0,0), (0,1,0): 3 vertices, 3 edges, 1 face.
AG_MESH* agTestMeshTriangle();
// The closed tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) with outward faces.
AG_MESH* agTestMeshTetrahedron();
// An n by m grid of points (i, j, 0), two triangles per cell, consistently oriented.
AG_MESH* agTestMeshGrid(int n, int m);
