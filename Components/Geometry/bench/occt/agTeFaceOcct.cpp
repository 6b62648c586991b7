// The workload of agTeFaceBench.cpp through OpenCascade: the same 1024 segments (mt19937 seed 115,
// from z in [-1.2, -0.8] to z in [0.8, 1.2] over the unit square) against the plane face [0, 1]^2
// by IntTools_EdgeFace, and the unit box classified from a point outside it by
// BRepClass3d_SolidClassifier. Prints nanoseconds per pair and per classification.

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <IntTools_Context.hxx>
#include <IntTools_EdgeFace.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    std::mt19937 rng(115);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<TopoDS_Edge> edges;
    for (int k = 0; k < 1024; ++k) {
        const double ax = u01(rng), ay = u01(rng), az = -1.2 + 0.4 * u01(rng);
        const double bx = u01(rng), by = u01(rng), bz = 0.8 + 0.4 * u01(rng);
        edges.push_back(BRepBuilderAPI_MakeEdge(gp_Pnt(ax, ay, az), gp_Pnt(bx, by, bz)).Edge());
    }
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(), 0.0, 1.0, 0.0, 1.0).Face();
    Handle(IntTools_Context) context = new IntTools_Context();
    long points = 0;
    const int rounds = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const TopoDS_Edge& e : edges) {
            IntTools_EdgeFace x;
            x.SetEdge(e);
            x.SetFace(face);
            x.SetContext(context);
            x.Perform();
            if (x.IsDone())
                points += x.CommonParts().Length();
        }
    auto t1 = std::chrono::steady_clock::now();
    const double pairs = static_cast<double>(rounds) * edges.size();
    std::printf("IntTools_EdgeFace: %.0f ns/pair, %.3f parts/pair\n",
                std::chrono::duration<double, std::nano>(t1 - t0).count() / pairs, points / pairs);

    const TopoDS_Shape box = BRepPrimAPI_MakeBox(1.0, 1.0, 1.0).Shape();
    const int n = 2000;
    int outside = 0;
    t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        BRepClass3d_SolidClassifier c(box, gp_Pnt(2.0, 0.5, 0.5), 1e-7);
        outside += c.State() == TopAbs_OUT;
    }
    t1 = std::chrono::steady_clock::now();
    std::printf("BRepClass3d_SolidClassifier (box): %.0f ns/classification, %d of %d outside\n",
                std::chrono::duration<double, std::nano>(t1 - t0).count() / n, outside, n);
    return 0;
}
