// The workload of agFaceJoinBench.cpp through OpenCascade: the unit cube's six sides each cut into
// k x k plane squares (k = 2, 4, 8), sewn with BRepBuilderAPI_Sewing at tolerance 0.002. Prints
// milliseconds per sewing and the free and shared edge counts.

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Ax3.hxx>
#include <gp_Dir.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <chrono>
#include <cstdio>
#include <vector>

int main()
{
    struct Side {
        double o[3], a[3], b[3];
    };
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (int k : {2, 4, 8}) {
        const double h = 1.0 / k;
        std::vector<TopoDS_Face> faces;
        for (const Side& s : sides) {
            const gp_Dir a(s.a[0], s.a[1], s.a[2]), b(s.b[0], s.b[1], s.b[2]);
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j) {
                    const gp_Pnt o(s.o[0] + (i * s.a[0] + j * s.b[0]) * h, s.o[1] + (i * s.a[1] + j * s.b[1]) * h,
                                   s.o[2] + (i * s.a[2] + j * s.b[2]) * h);
                    const gp_Pln plane(gp_Ax3(o, a.Crossed(b), a));
                    faces.push_back(BRepBuilderAPI_MakeFace(plane, 0.0, h, 0.0, h).Face());
                }
        }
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
