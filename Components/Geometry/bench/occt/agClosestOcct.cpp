// The workload of agClosestBench.cpp through OpenCascade: the same closed rational cubic of 50 spans
// (control points and weights as agTestFrenchCurveSpline makes them, knots 0 to 50 clamped), 1024
// query points on it, 5 and 500 units off along its normal (the same generator and seed), each
// projected with GeomAPI_ProjectPointOnCurve and its nearest point taken. Prints nanoseconds per
// query.

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    constexpr int spans = 50, degree = 3, points = spans + degree;
    TColgp_Array1OfPnt poles(1, points);
    TColStd_Array1OfReal weights(1, points);
    for (int i = 0; i < points; ++i) {
        const int k = i == points - 1 ? 0 : i;
        const double a = 2.0 * M_PI * k / (points - 1);
        const double r = 100.0 + 20.0 * std::sin(3.0 * a) + 7.0 * std::cos(7.0 * a);
        poles(i + 1) = gp_Pnt(r * std::cos(a) * 1.3, r * std::sin(a), 0.0);
        weights(i + 1) = 1.0 + 0.5 * std::sin(5.0 * a + 0.3 * k);
    }
    weights(points) = weights(1);
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = i;
        mults(i + 1) = i == 0 || i == spans ? degree + 1 : 1;
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, weights, knots, mults, degree);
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
