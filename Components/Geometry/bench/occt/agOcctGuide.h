#pragma once
// The French curve's kind of guide of the benchmarks as an OpenCascade curve: the closed rational
// cubic of 50 spans whose control points and weights agTestFrenchCurveSpline makes, knots 0 to 50
// clamped. For the comparison programs of this folder only (built apart).

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>

inline Handle(Geom_BSplineCurve) agOcctGuide()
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
    return new Geom_BSplineCurve(poles, weights, knots, mults, degree);
}
