// The workload of agJoinClosestBench.cpp through OpenCascade: the same spatial cubic of 20 spans
// (control point i at angle 0.35 i, radius 5 + 0.25 i, height 0.4 sin 0.9 i; knots 0 to 20
// clamped), 1000 points 0 to 0.3 off it (the same generator and seed), each started at the middle
// of its foot's span: Extrema_LocateExtPC from that start, and GeomAPI_ProjectPointOnCurve (global).
// Prints nanoseconds per query.

#include <Extrema_LocateExtPC.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

// Prepares the curve, the query points and their start parameters before any clock runs, so
// neither timed loop pays for them. The global projection serves twice: untimed to find each
// start, then timed on the same points as the second method. points and starts run in parallel,
// one start per point at the same index. Both loops add into one sink, so the second printed sum
// includes the first; printing it keeps the results in use.
int main()
{
    TColgp_Array1OfPnt poles(1, 23);
    for (int i = 0; i < 23; ++i) {
        const double a = 0.35 * i, r = 5.0 + 0.25 * i;
        poles(i + 1) = gp_Pnt(r * std::cos(a), r * std::sin(a), 0.4 * std::sin(0.9 * i));
    }
    TColStd_Array1OfReal knots(1, 21);
    TColStd_Array1OfInteger mults(1, 21);
    for (int i = 0; i <= 20; ++i) {
        knots(i + 1) = i;
        // Multiplicity 4 at both ends and 1 at the 19 inner knots sums to 27, which is 23 poles +
        // degree 3 + 1, as a B-spline needs.
        mults(i + 1) = i == 0 || i == 20 ? 4 : 1;
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3);
    std::mt19937 random(112);
    std::uniform_real_distribution<double> along(0.0, 20.0), unit(-1.0, 1.0), off(0.0, 0.3);
    std::vector<gp_Pnt> points;
    std::vector<double> starts;
    for (int i = 0; i < 1000; ++i) {
        const gp_Pnt C = curve->Value(along(random));
        const double d[3] = {unit(random), unit(random), unit(random)};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double h = off(random);
        // The direction is random, not normal to the curve, so X lies at most h from the curve and
        // its nearest point is generally not C; hence the projection that follows.
        const gp_Pnt X(C.X() + h * d[0] / len, C.Y() + h * d[1] / len, C.Z() + h * d[2] / len);
        GeomAPI_ProjectPointOnCurve projection(X, curve);
        const double t = projection.NbPoints() > 0 ? projection.LowerDistanceParameter() : 0.0;
        points.push_back(X);
        // Middle of the foot's unit span: t = 7.3 gives 7.5. The cap at 19.5 keeps t = 20 in the
        // last span, where floor alone would lead to 20.5, beyond the last knot.
        starts.push_back(std::floor(std::fmin(t, 19.5)) + 0.5);
    }
    using clock = std::chrono::steady_clock;
    const int rounds = 20;
    GeomAdaptor_Curve adaptor(curve);
    double sink = 0.0;
    int missed = 0;
    auto start = clock::now();
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < points.size(); ++i) {
            Extrema_LocateExtPC locate(points[i], adaptor, starts[i], 1e-9);
            if (locate.IsDone())
                sink += locate.Point().Parameter();
            else
                ++missed;
        }
    double ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * points.size());
    std::printf("Extrema_LocateExtPC from the foot's span: %.0f ns per query (%d not done, %g)\n", ns, missed, sink);
    start = clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const gp_Pnt& P : points) {
            GeomAPI_ProjectPointOnCurve projection(P, curve);
            sink += projection.NbPoints() > 0 ? projection.LowerDistanceParameter() : 0.0;
        }
    ns = std::chrono::duration<double, std::nano>(clock::now() - start).count() / (rounds * points.size());
    std::printf("GeomAPI_ProjectPointOnCurve: %.0f ns per query (%g)\n", ns, sink);
    return 0;
}
