// The workload of agFaceClassifyBench.cpp through OpenCascade: the same star of 40 straight edges
// on the plane z = 0 (radii 0.45 and 0.3 about (0.5, 0.5)) as a planar face, the same 1024 random
// points of the unit square (mt19937 seed 2029) classified by BRepClass_FaceClassifier (tolerance
// 1e-7) and by a kept BRepTopAdaptor_FClass2d (tolerance 1e-7). Prints nanoseconds per point and the
// share inside.

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <TopoDS_Face.hxx>
#include <gp.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    BRepBuilderAPI_MakePolygon polygon;
    for (int k = 0; k < 40; ++k) {
        const double a = 2.0 * M_PI * k / 40.0, r = k % 2 == 0 ? 0.45 : 0.3;
        polygon.Add(gp_Pnt(0.5 + r * std::cos(a), 0.5 + r * std::sin(a), 0.0));
    }
    polygon.Close();
    // On the plane z = 0 with its own axes, so that (u, v) is (x, y) as in the kernel's face.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), polygon.Wire(), Standard_True).Face();
    std::mt19937 random(2029);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> pts;
    for (int i = 0; i < 1024; ++i) {
        pts.push_back(unit(random));
        pts.push_back(unit(random));
    }
    using clock = std::chrono::steady_clock;
    const int rounds = 200;
    {
        long inside = 0;
        const auto start = clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < 1024; ++i) {
                BRepClass_FaceClassifier c(face, gp_Pnt2d(pts[2 * i], pts[2 * i + 1]), 1e-7);
                inside += c.State() == TopAbs_IN ? 1 : 0;
            }
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * 1024.0);
        std::printf("BRepClass_FaceClassifier: %.1f ns per point, inside %.3f\n", ns, inside / (rounds * 1024.0));
    }
    {
        BRepTopAdaptor_FClass2d fclass(face, 1e-7);
        long inside = 0;
        const auto start = clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < 1024; ++i)
                inside += fclass.Perform(gp_Pnt2d(pts[2 * i], pts[2 * i + 1])) == TopAbs_IN ? 1 : 0;
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * 1024.0);
        std::printf("BRepTopAdaptor_FClass2d: %.1f ns per point, inside %.3f\n", ns, inside / (rounds * 1024.0));
    }
    return 0;
}
