// The workload of agTeFaceBench.cpp through OpenCascade: the same 1024 segments (mt19937 seed 2027,
// from z in [-1.2, -0.8] to z in [0.8, 1.2] over the unit square) against the plane face [0, 1]^2
// and against the bicubic graph z = 10 v (u - 0.23)(u - 0.52)(u - 0.81) of 6 x 6 patches trimmed to
// [0.1, 0.9]^2, each segment a line bounded to its length through IntCurvesFace_Intersector (the
// face's classifier and sampling built once per face, as our faces keep their boxes); then the
// orientation of closed shells: BRepClass3d_SolidClassifier::PerformInfinitePoint (a ray from a
// face point towards the outside, the same question ag_sh_set_outer answers) on the unit box
// (6 faces), on the unit cube whose sides are cut into 4 x 4 squares and sewn (96 faces) and on a
// capped cylinder of radius 1 and height 2 (3 faces). Prints nanoseconds per pair and per
// classification.

#include "agOcctCube.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

struct TeFaceOcctSegment {
    gp_Lin line;
    double length;
};

std::vector<TeFaceOcctSegment> teFaceOcctSegments()
{
    std::mt19937 rng(2027);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<TeFaceOcctSegment> out;
    for (int k = 0; k < 1024; ++k) {
        const double ax = u01(rng), ay = u01(rng), az = -1.2 + 0.4 * u01(rng);
        const double bx = u01(rng), by = u01(rng), bz = 0.8 + 0.4 * u01(rng);
        const gp_Pnt A(ax, ay, az), B(bx, by, bz);
        out.push_back({gp_Lin(A, gp_Dir(gp_Vec(A, B))), A.Distance(B)});
    }
    return out;
}

// The bicubic graph as agTestCrvSrf.cpp builds it: polar forms on clamped uniform knots.
Handle(Geom_BSplineSurface) teFaceOcctGraph()
{
    const int spans = 6, n = spans + 3;
    std::vector<double> k = {0.0, 0.0};
    for (int i = 0; i <= spans; ++i)
        k.push_back(static_cast<double>(i) / spans);
    k.push_back(1.0);
    k.push_back(1.0);
    const double F[4] = {-0.23 * 0.52 * 0.81, 0.23 * 0.52 + 0.23 * 0.81 + 0.52 * 0.81, -(0.23 + 0.52 + 0.81), 1.0};
    auto blossom = [](const double* c, double a, double b, double d) {
        return c[0] + c[1] * (a + b + d) / 3.0 + c[2] * (a * b + b * d + a * d) / 3.0 + c[3] * a * b * d;
    };
    const double X[4] = {0.0, 1.0, 0.0, 0.0};
    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = blossom(X, k[i], k[i + 1], k[i + 2]);
            const double y = blossom(X, k[j], k[j + 1], k[j + 2]);
            poles.SetValue(i + 1, j + 1, gp_Pnt(x, y, 10.0 * y * blossom(F, k[i], k[i + 1], k[i + 2])));
        }
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots.SetValue(i + 1, static_cast<double>(i) / spans);
        mults.SetValue(i + 1, i == 0 || i == spans ? 4 : 1);
    }
    return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

void teFaceOcctPairs(const char* name, const TopoDS_Face& face, double tol)
{
    const std::vector<TeFaceOcctSegment> segments = teFaceOcctSegments();
    IntCurvesFace_Intersector x(face, tol);
    long points = 0;
    const int rounds = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const TeFaceOcctSegment& s : segments) {
            x.Perform(s.line, 0.0, s.length);
            if (x.IsDone())
                points += x.NbPnt();
        }
    const auto t1 = std::chrono::steady_clock::now();
    const double pairs = static_cast<double>(rounds) * static_cast<double>(segments.size());
    std::printf("IntCurvesFace_Intersector (%s): %.0f ns/pair, %.3f points/pair\n", name,
                std::chrono::duration<double, std::nano>(t1 - t0).count() / pairs, static_cast<double>(points) / pairs);
}

// A sewn shell made a solid (null when the sewing gives no shell).
TopoDS_Shape teFaceOcctSolid(BRepBuilderAPI_Sewing& sewing)
{
    sewing.Perform();
    TopExp_Explorer shell(sewing.SewedShape(), TopAbs_SHELL);
    if (!shell.More())
        return TopoDS_Shape();
    return BRepBuilderAPI_MakeSolid(TopoDS::Shell(shell.Current())).Solid();
}

// The unit cube's sides cut into k x k squares (normals outward), sewn into one closed solid (the
// primitive builders' headers do not compile against these OCCT headers).
TopoDS_Shape teFaceOcctCube(int k)
{
    BRepBuilderAPI_Sewing sewing(1e-6);
    for (const TopoDS_Face& face : agOcctCubeFaces(k))
        sewing.Add(face);
    return teFaceOcctSolid(sewing);
}

// The cylinder of radius 1 about the z axis from z = 0 to 2 with its two discs, sewn.
TopoDS_Shape teFaceOcctCappedCylinder()
{
    BRepBuilderAPI_Sewing sewing(1e-6);
    sewing.Add(BRepBuilderAPI_MakeFace(gp_Cylinder(gp_Ax3(), 1.0), 0.0, 2.0 * M_PI, 0.0, 2.0).Face());
    for (double z : {0.0, 2.0}) {
        const gp_Ax2 axis(gp_Pnt(0, 0, z), gp_Dir(0, 0, 1));
        const TopoDS_Wire rim = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, 1.0)).Edge()).Wire();
        sewing.Add(BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(axis)), rim).Face());
    }
    return teFaceOcctSolid(sewing);
}

void teFaceOcctOrient(const char* name, const TopoDS_Shape& solid, int faces)
{
    const int n = 2000;
    int outward = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < n; ++k) {
        BRepClass3d_SolidClassifier c(solid);
        c.PerformInfinitePoint(1e-6);
        outward += c.State() == TopAbs_OUT;
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("BRepClass3d_SolidClassifier::PerformInfinitePoint (%s, %d faces): %.0f ns/shell, %d of %d outward\n",
                name, faces, std::chrono::duration<double, std::nano>(t1 - t0).count() / n, outward, n);
}

} // namespace

int main()
{
    teFaceOcctPairs("plane [0, 1]^2", BRepBuilderAPI_MakeFace(gp_Pln(), 0.0, 1.0, 0.0, 1.0).Face(), 1e-5);
    teFaceOcctPairs("bicubic graph in [0.1, 0.9]^2",
                    BRepBuilderAPI_MakeFace(teFaceOcctGraph(), 0.1, 0.9, 0.1, 0.9, 1e-7).Face(), 1e-7);
    teFaceOcctOrient("unit box", teFaceOcctCube(1), 6);
    teFaceOcctOrient("cube of 4 x 4 squares a side", teFaceOcctCube(4), 96);
    teFaceOcctOrient("capped cylinder", teFaceOcctCappedCylinder(), 3);
    return 0;
}
