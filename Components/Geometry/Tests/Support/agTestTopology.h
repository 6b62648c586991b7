#pragma once
// Faces and shells of plane patches for the topology tests, benchmarks and fuzz seeds.

#include "agTopology.h"

#include <vector>

// A bilinear plane patch P(u, v) = o + u a + v b on [0, 1]^2.
ag_surface* agTestPlanePatch(const double* o, const double* a, const double* b);

// A loop of straight tedges through the (u, v) points in order (closed back to the first), each
// with its pedge on [0, 1] and, when edges is set, its edge on [0, 1] on the plane o + u a + v b
// (revedge 0; without edges revedge -1); gcon -1, mono 1. The boundary has btype and no owner.
AG_BOUNDARY* agTestPlaneLoop(const std::vector<double>& uv, const double* o, const double* a, const double* b,
                             int btype, bool edges = true);

// A face of the plane patch bounded by the unit square counter-clockwise.
AG_FACE* agTestPlaneFace(const double* o, const double* a, const double* b, int flipnorm = 0, bool edges = true);

// Pairs the tedges of the faces whose edges join the same two points: the later one gives up its
// edge and becomes the twin of the earlier one; running against it, its revedge becomes 1 and its
// pedge is laid over [-1, 0].
void agTestTwinFaces(const std::vector<AG_FACE*>& faces);

// The unit cube as a closed shell (outer 1), every side cut into n x n squares (six faces for n 1),
// neighbours twinned, every normal outward.
AG_SHELL* agTestCubeShell(int n = 1);
// A strip of count unit squares side by side in the plane z = 0, neighbours twinned (outer 0).
AG_SHELL* agTestStripShell(int count);
