// The workload of agBezAnalyticBench.cpp through OpenCascade: the same 20-span cubic (control points
// (3.2 cos 0.35 i, 3.2 sin 0.35 i, 1.3 sin 0.9 i), knots 0 to 20 clamped) against the plane z = 0,
// the sphere of radius 3.3 and the torus of radii 3 and 1 about the z axis, each whole curve
// intersected with GeomAPI_IntCS. Prints microseconds per curve and the points found.

#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax3.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>

int main()
{
    constexpr int spans = 20, degree = 3, points = spans + degree;
    TColgp_Array1OfPnt poles(1, points);
    for (int i = 0; i < points; ++i)
        poles(i + 1) = gp_Pnt(3.2 * std::cos(0.35 * i), 3.2 * std::sin(0.35 * i), 1.3 * std::sin(0.9 * i));
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = i;
        mults(i + 1) = i == 0 || i == spans ? degree + 1 : 1;
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, degree);
    const gp_Ax3 frame;
    const Handle(Geom_Surface) surfaces[3] = {new Geom_Plane(frame), new Geom_SphericalSurface(frame, 3.3),
                                              new Geom_ToroidalSurface(frame, 3.0, 1.0)};
    const char* names[3] = {"plane", "sphere", "torus"};
    for (int k = 0; k < 3; ++k) {
        using clock = std::chrono::steady_clock;
        const int rounds = 200;
        int found = 0;
        const auto start = clock::now();
        for (int r = 0; r < rounds; ++r) {
            GeomAPI_IntCS intersection(curve, surfaces[k]);
            found = intersection.IsDone() ? intersection.NbPoints() : -1;
        }
        const double us = std::chrono::duration<double, std::micro>(clock::now() - start).count() / rounds;
        std::printf("%s: %.1f us per curve, %d points\n", names[k], us, found);
    }
    return 0;
}
