/*
 * Builds polynomial test curves and surfaces as splines whose control points are computed exactly.
 * The polynomial's polar form is evaluated at three consecutive knots for each control point, so
 * any number of spans represents the same shape. The helpers share one knot layout, and the
 * builders return null when the spline cannot be made.
 */
#include "agTestCrvSrf.h"

#include "agCurveObjects.h"
#include "agTestSurfaces.h"

#include <vector>

namespace {

// The knots of a clamped cubic with uniform spans on [0, 1] (spans + 5 values).
std::vector<double> crvSrfCubicKnots(int spans)
{
    // spans must be at least 1. Two spans give 0, 0, 0, 0.5, 1, 1, 1.
    std::vector<double> k = {0.0, 0.0};
    for (int i = 0; i <= spans; ++i)
        k.push_back(static_cast<double>(i) / spans);
    k.push_back(1.0);
    k.push_back(1.0);
    return k;
}

// The polar form of a cubic c0 + c1 x + c2 x^2 + c3 x^3 at (a, b, c).
double crvSrfBlossom(const double* coef, double a, double b, double c)
{
    // Symmetric in a, b and c, and equal to the cubic itself when all three agree. For the
    // polynomial x it is the mean of the knots: (0, 0, 0.5) gives 1/6.
    return coef[0] + coef[1] * (a + b + c) / 3.0 + coef[2] * (a * b + b * c + a * c) / 3.0 + coef[3] * a * b * c;
}

// agTestCubicF multiplied out, constant term first; the roots in both places must stay the same.
const double crvSrfF[4] = {-0.23 * 0.52 * 0.81, 0.23 * 0.52 + 0.23 * 0.81 + 0.52 * 0.81, -(0.23 + 0.52 + 0.81), 1.0};
const double crvSrfX[4] = {0.0, 1.0, 0.0, 0.0};

} // namespace

double agTestCubicF(double x) { return (x - 0.23) * (x - 0.52) * (x - 0.81); }

ag_surface* agTestCubicGraphSurface(int spans)
{
    const std::vector<double> k = crvSrfCubicKnots(spans);
    const int n = spans + 3;
    std::vector<double> P;
    // u runs fastest, the point order passed to agTestMakeSurface. The height is a product of a
    // function of u and one of v, so multiplying their polar forms is exact.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = crvSrfBlossom(crvSrfX, k[i], k[i + 1], k[i + 2]);
            const double y = crvSrfBlossom(crvSrfX, k[j], k[j + 1], k[j + 2]);
            P.insert(P.end(), {x, y, 10.0 * y * crvSrfBlossom(crvSrfF, k[i], k[i + 1], k[i + 2])});
        }
    ag_surface* srf = agTestMakeSurface(3, 3, 3, k, k, P);
    if (srf)
        srf->stype = 0;
    return srf;
}

ag_curve* agTestCubicGraphCurve(int spans, double y, double a)
{
    const std::vector<double> k = crvSrfCubicKnots(spans);
    const double Y[4] = {y, 0.0, 0.0, 0.0};
    // Scaling the coefficients by a keeps the zeros of f, so the curve still crosses z = 0 at
    // 0.23, 0.52 and 0.81.
    const double Z[4] = {a * crvSrfF[0], a * crvSrfF[1], a * crvSrfF[2], a * crvSrfF[3]};
    return agTestCubicPolyCurve(spans, crvSrfX, Y, Z);
}

ag_curve* agTestCubicPolyCurve(int spans, const double* x, const double* y, const double* z)
{
    // Must be the same knots that agTestCubicCurve builds from spans, or the control points would
    // describe another curve.
    const std::vector<double> k = crvSrfCubicKnots(spans);
    std::vector<double> P;
    for (int i = 0; i < spans + 3; ++i)
        for (const double* c : {x, y, z})
            P.push_back(crvSrfBlossom(c, k[i], k[i + 1], k[i + 2]));
    return agTestCubicCurve(spans, P.data());
}

ag_curve* agTestCubicCurve(int spans, const double* points)
{
    const std::vector<double> k = crvSrfCubicKnots(spans);
    int error = 0;
    ag_spline* bs = ag_bs_array(3, spans, k.data(), 0, points, 3, 0, &error);
    return bs ? ag_crv_bs(bs) : nullptr;
}

ag_surface* agTestBicubicPlane()
{
    const std::vector<double> k = crvSrfCubicKnots(1);
    std::vector<double> P;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            P.insert(P.end(), {-1.0 + 2.0 * i / 3.0, -1.0 + 2.0 * j / 3.0, 0.0});
    ag_surface* srf = agTestMakeSurface(3, 3, 3, k, k, P);
    if (srf)
        srf->stype = 0;
    return srf;
}

ag_curve* agTestSegmentCurve(const double* P0, const double* P1)
{
    // Degree 1 needs no repeated end knots: one span takes two knots and two points.
    const double knots[2] = {0.0, 1.0};
    const double P[6] = {P0[0], P0[1], P0[2], P1[0], P1[1], P1[2]};
    int error = 0;
    ag_spline* bs = ag_bs_array(1, 1, knots, 0, P, 3, 0, &error);
    return bs ? ag_crv_bs(bs) : nullptr;
}
