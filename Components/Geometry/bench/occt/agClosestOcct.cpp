// The workload of agClosestBench.cpp through OpenCascade: the same closed rational cubic of 50 spans
// (control points and weights as agTestFrenchCurveSpline makes them, knots 0 to 50 clamped), 1024
// query points on it, 5 and 500 units off along its normal (the same generator and seed), each
// projected with GeomAPI_ProjectPointOnCurve and its nearest point taken. Prints nanoseconds per
// query.

#include <GeomAPI_ProjectPointOnCurve.hxx>

#include "agOcctGuide.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    Handle(Geom_BSplineCurve) curve = agOcctGuide();
    for (const double offset : {0.0, 5.0, 500.0}) {
        std::mt19937 random(98);
        std::uniform_real_distribution<double> along(0.0, 50.0);
        std::vector<gp_Pnt> queries;
        for (int i = 0; i < 1024; ++i) {
            gp_Pnt X;
            gp_Vec D;
            curve->D1(along(random), X, D);
            const double speed = std::hypot(D.X(), D.Y());
            queries.emplace_back(X.X() - offset * D.Y() / speed, X.Y() + offset * D.X() / speed, 0.0);
        }
        using clock = std::chrono::steady_clock;
        double sink = 0.0;
        const int rounds = 5;
        const auto start = clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const gp_Pnt& P : queries) {
                GeomAPI_ProjectPointOnCurve projection(P, curve);
                sink += projection.NbPoints() > 0 ? projection.LowerDistanceParameter() : 0.0;
            }
        const double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() /
                          (rounds * queries.size());
        std::printf("offset %g: %.0f ns per query (%g)\n", offset, ns, sink);
    }
    return 0;
}
