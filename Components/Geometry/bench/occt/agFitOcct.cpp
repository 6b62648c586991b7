// The workload of agFitBench.cpp through Open CASCADE, for a comparison of times and piece counts by
// hand: the helix (radius 3, rising 0.5 per radian, two turns; a line on a cylinder, so an
// Adaptor3d_CurveOnSurface) through GeomConvert_ApproxCurve, and the (u, v) cubic (0.2, 0.4),
// (1.9, 1.9), (0.1, 0.05), (1.7, 1.8) on the bicubic of the tests (knots 0, 1, 2 clamped,
// P(i, j) = (i, j, z[i][j])) through Approx_CurveOnSurface, each at 1e-3 and 1e-6, with cubic C1
// pieces (the kernel's kind) and with the defaults' degree 8 and C2. Prints microseconds per fit,
// spans and the reported largest error.

#include <Adaptor3d_CurveOnSurface.hxx>
#include <Approx_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin2d.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

template <class Fit>
void timeFit(const char* what, double tol, int degree, GeomAbs_Shape shape, Fit fit)
{
    int spans = 0;
    double error = 0.0;
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0.0;
    while (elapsed < 0.5 || runs < 5) {
        fit(tol, degree, shape, &spans, &error);
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf("%-28s tol %g degree %d: %10.1f us per fit, %4d spans, largest error %.3g\n", what, tol, degree,
                1e6 * elapsed / runs, spans, error);
}

} // namespace

int main()
{
    // The helix: u = t, v = 0.5 t on the cylinder of radius 3 about z.
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp_Ax3(), 3.0);
    const double slope = std::sqrt(1.25);
    Handle(Geom2d_Line) line = new Geom2d_Line(gp_Lin2d(gp_Pnt2d(0, 0), gp_Dir2d(1.0, 0.5)));
    Handle(Adaptor3d_CurveOnSurface) helix = new Adaptor3d_CurveOnSurface(
        new Geom2dAdaptor_Curve(line, 0.0, 4.0 * M_PI * slope), new GeomAdaptor_Surface(cylinder));
    auto fitHelix = [&](double tol, int degree, GeomAbs_Shape shape, int* spans, double* error) {
        GeomConvert_ApproxCurve approx(helix, tol, shape, 10000, degree);
        *spans = approx.HasResult() ? approx.Curve()->NbKnots() - 1 : -1;
        *error = approx.MaxError();
    };

    // The bicubic and the (u, v) cubic.
    const double z[5][5] = {{0, 1, 0, 2, 1}, {1, 3, 2, 0, 1}, {0, 2, 4, 1, 0}, {2, 0, 1, 3, 2}, {1, 1, 0, 2, 0}};
    TColgp_Array2OfPnt poles(1, 5, 1, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            poles.SetValue(i + 1, j + 1, gp_Pnt(i, j, z[i][j]));
    TColStd_Array1OfReal knots(1, 3);
    TColStd_Array1OfInteger mults(1, 3);
    for (int k = 0; k < 3; ++k) {
        knots.SetValue(k + 1, k);
        mults.SetValue(k + 1, k == 1 ? 1 : 4);
    }
    Handle(Geom_BSplineSurface) bicubic = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    TColgp_Array1OfPnt2d uvPoles(1, 4);
    uvPoles.SetValue(1, gp_Pnt2d(0.2, 0.4));
    uvPoles.SetValue(2, gp_Pnt2d(1.9, 1.9));
    uvPoles.SetValue(3, gp_Pnt2d(0.1, 0.05));
    uvPoles.SetValue(4, gp_Pnt2d(1.7, 1.8));
    Handle(Geom2d_BezierCurve) uv = new Geom2d_BezierCurve(uvPoles);
    Handle(Geom2dAdaptor_Curve) uvAdaptor = new Geom2dAdaptor_Curve(uv);
    Handle(GeomAdaptor_Surface) surface = new GeomAdaptor_Surface(bicubic);
    auto fitUv = [&](double tol, int degree, GeomAbs_Shape shape, int* spans, double* error) {
        Approx_CurveOnSurface approx(uvAdaptor, surface, 0.0, 1.0, tol);
        approx.Perform(10000, degree, shape, Standard_True, Standard_False);
        *spans = approx.IsDone() && approx.HasResult() ? approx.Curve3d()->NbKnots() - 1 : -1;
        *error = approx.MaxError3d();
    };

    for (double tol : {1e-3, 1e-6}) {
        timeFit("GeomConvert_ApproxCurve", tol, 3, GeomAbs_C1, fitHelix);
        timeFit("GeomConvert_ApproxCurve", tol, 8, GeomAbs_C2, fitHelix);
    }
    for (double tol : {1e-3, 1e-6}) {
        timeFit("Approx_CurveOnSurface", tol, 3, GeomAbs_C1, fitUv);
        timeFit("Approx_CurveOnSurface", tol, 8, GeomAbs_C2, fitUv);
    }
    return 0;
}
