// The workload of agClspTreeBench.cpp through OpenCascade: the same bicubic of 20 x 20 patches
// (agTestWavyBicubic(20): knots 0 to 20 clamped, P(i, j) = (i, j, sin 0.7i cos 0.3j + 0.1ij/23)) and
// the same 10 000-point path over it (up to 0.3 off along the normal), each point projected with
// GeomAPI_ProjectPointOnSurf (initialised once for the surface) and its nearest point taken.
// Prints nanoseconds per query and the largest distance found.

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
    const int spans = 20, n = spans + 3;
    TColgp_Array2OfPnt poles(1, n, 1, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            poles.SetValue(i + 1, j + 1,
                           gp_Pnt(i, j, std::sin(0.7 * i) * std::cos(0.3 * j) + 0.1 * i * j / n));
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int k = 0; k <= spans; ++k) {
        knots.SetValue(k + 1, k);
        mults.SetValue(k + 1, k == 0 || k == spans ? 4 : 1);
    }
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    std::vector<gp_Pnt> queries;
    for (int i = 0; i < 10000; ++i) {
        const double t = i / 9999.0;
        const double u = 0.5 + 19.0 * t, v = 10.0 + 8.0 * std::sin(6.2831853 * t);
        gp_Pnt S;
        gp_Vec Su, Sv;
        surface->D1(u, v, S, Su, Sv);
        gp_Vec N = Su.Crossed(Sv);
        N.Normalize();
        const double off = 0.3 * std::sin(40.0 * t);
        queries.emplace_back(S.X() + off * N.X(), S.Y() + off * N.Y(), S.Z() + off * N.Z());
    }
    GeomAPI_ProjectPointOnSurf projection;
    projection.Init(surface, 0.0, 20.0, 0.0, 20.0);
    using clock = std::chrono::steady_clock;
    double largest = 0.0;
    const auto start = clock::now();
    for (const gp_Pnt& P : queries) {
        projection.Perform(P);
        if (projection.NbPoints() > 0)
            largest = std::fmax(largest, projection.LowerDistance());
    }
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / queries.size();
    std::printf("GeomAPI_ProjectPointOnSurf: %.0f ns per query (largest distance %g)\n", ns, largest);
    return 0;
}
