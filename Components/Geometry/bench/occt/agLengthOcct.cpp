// The workload of agLengthBench.cpp through OpenCascade: the same closed rational cubic of 50 spans
// (control points and weights as agTestFrenchCurveSpline makes them, knots 0 to 50 clamped), the
// point at 4096 random arc lengths (the same generator and seed) with GCPnts_AbscissaPoint at
// tolerance 1e-6, and the whole length cold. Prints nanoseconds per call.

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>

#include "agOcctGuide.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    Handle(Geom_BSplineCurve) curve = agOcctGuide();
    GeomAdaptor_Curve adaptor(curve);
    const double tol = 1e-6;
    const double L = GCPnts_AbscissaPoint::Length(adaptor, tol);

    std::mt19937 random(96);
    std::uniform_real_distribution<double> along(0.0, L);
    std::vector<double> lengths(4096);
    for (double& s : lengths)
        s = along(random);
    using clock = std::chrono::steady_clock;
    double sink = 0.0;
    const int rounds = 20;
    auto start = clock::now();
    for (int r = 0; r < rounds; ++r)
        for (double s : lengths) {
            GCPnts_AbscissaPoint position(tol, adaptor, s, adaptor.FirstParameter());
            const gp_Pnt P = adaptor.Value(position.Parameter());
            sink += P.X();
        }
    const double positionNs =
        std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * lengths.size());
    const int lengthRounds = 200;
    start = clock::now();
    for (int r = 0; r < lengthRounds; ++r)
        sink += GCPnts_AbscissaPoint::Length(adaptor, tol);
    const double lengthNs = std::chrono::duration<double, std::nano>(clock::now() - start).count() / lengthRounds;
    std::printf("length %.9f\nGCPnts_AbscissaPoint position: %.0f ns per call\nGCPnts_AbscissaPoint::Length: "
                "%.0f ns per call\n(sink %g)\n",
                L, positionNs, lengthNs, sink);
    return 0;
}
