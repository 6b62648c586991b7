// The workload of agFaceJoinBench.cpp through OpenCascade: the unit cube's six sides each cut into
// k x k plane squares (k = 2, 4, 8), sewn with BRepBuilderAPI_Sewing at tolerance 0.002. Prints
// milliseconds per sewing and the free and shared edge counts.

#include "agOcctCube.h"

#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS_Face.hxx>

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    for (int k : {2, 4, 8}) {
        const std::vector<TopoDS_Face> faces = agOcctCubeFaces(k);
        const int rounds = k < 8 ? 20 : 5;
        int freeEdges = 0, shared = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            BRepBuilderAPI_Sewing sewing(0.002);
            for (const TopoDS_Face& f : faces)
                sewing.Add(f);
            sewing.Perform();
            freeEdges = sewing.NbFreeEdges();
            shared = sewing.NbContigousEdges();
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
        std::printf("k %d faces %zu: %.3f ms per sewing, free edges %d, shared edges %d\n", k, faces.size(), ms,
                    freeEdges, shared);
    }
    return 0;
}
