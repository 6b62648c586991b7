// The workload of BM_FrenchCurveSnapTo through OpenCascade: each stock French curve built from the
// same table (knots 0 to n clamped, weights 1), at (800, 600) in a 1600 x 1200 window, scale 12,
// turned 0.7 radian and flipped across its turned y axis; the same 10 000 random window points
// (the same generator and seed) projected with GeomAPI_ProjectPointOnCurve, the nearest point
// taken. Prints microseconds per query.

#include "TpFrenchCurveTables.h"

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

namespace {
Handle(Geom_BSplineCurve) placedCurve(const double* rows, int count)
{
    constexpr int degree = 3;
    const int spans = count - degree;
    const double c = std::cos(0.7), s = std::sin(0.7);
    TColgp_Array1OfPnt poles(1, count);
    TColStd_Array1OfReal weights(1, count);
    for (int i = 0; i < count; ++i) {
        const double x = -12.0 * rows[3 * i], y = 12.0 * rows[3 * i + 1]; // flipped, scaled
        poles(i + 1) = gp_Pnt(800.0 + c * x - s * y, 600.0 + s * x + c * y, 0.0);
        weights(i + 1) = rows[3 * i + 2];
    }
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = i;
        mults(i + 1) = i == 0 || i == spans ? degree + 1 : 1;
    }
    return new Geom_BSplineCurve(poles, weights, knots, mults, degree);
}
} // namespace

int main()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wx(0.0f, 1600.0f), wy(0.0f, 1200.0f);
    std::vector<gp_Pnt> queries;
    for (int i = 0; i < 10000; ++i) {
        const float x = wx(random), y = wy(random);
        queries.emplace_back(x, y, 0.0);
    }
    const struct {
        const double* rows;
        int count;
    } tables[3] = {{TpFrenchCurveTables::kCurve1, 65}, {TpFrenchCurveTables::kCurve2, 59},
                   {TpFrenchCurveTables::kCurve3, 92}};
    for (int index = 0; index < 3; ++index) {
        Handle(Geom_BSplineCurve) curve = placedCurve(tables[index].rows, tables[index].count);
        using clock = std::chrono::steady_clock;
        double sink = 0.0;
        const auto start = clock::now();
        for (const gp_Pnt& P : queries) {
            GeomAPI_ProjectPointOnCurve projection(P, curve);
            sink += projection.NbPoints() > 0 ? projection.LowerDistance() : 0.0;
        }
        const double us = std::chrono::duration<double, std::micro>(clock::now() - start).count() / queries.size();
        std::printf("curve %d: %.2f us per query (mean distance %.3f)\n", index, us, sink / queries.size());
    }
    return 0;
}
