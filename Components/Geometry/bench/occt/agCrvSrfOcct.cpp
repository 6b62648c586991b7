// The general-path workload of agCrvSrfBench.cpp through OpenCascade: the bicubic graph
// z = 10 v (u - 0.23)(u - 0.52)(u - 0.81) of 6 x 6 patches on [0, 1]^2 against the 20-span cubic
// (t, 0.45, 2 (t - 0.23)(t - 0.52)(t - 0.81)), both built from the polar forms of their
// polynomials as agTestCrvSrf.cpp builds them, intersected with GeomAPI_IntCS. Prints microseconds
// per intersection and the curve parameters found (expected 0.23, 0.52, 0.81).

#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// The knots of a clamped uniform cubic on [0, 1] with the two extra end knots of the polar form.
std::vector<double> crvSrfOcctKnots(int spans)
{
    std::vector<double> k = {0.0, 0.0};
    for (int i = 0; i <= spans; ++i)
        k.push_back(static_cast<double>(i) / spans);
    k.push_back(1.0);
    k.push_back(1.0);
    return k;
}

double crvSrfOcctBlossom(const double* c, double a, double b, double d)
{
    return c[0] + c[1] * (a + b + d) / 3.0 + c[2] * (a * b + b * d + a * d) / 3.0 + c[3] * a * b * d;
}

const double crvSrfOcctF[4] = {-0.23 * 0.52 * 0.81, 0.23 * 0.52 + 0.23 * 0.81 + 0.52 * 0.81, -(0.23 + 0.52 + 0.81),
                               1.0};
const double crvSrfOcctX[4] = {0.0, 1.0, 0.0, 0.0};

void crvSrfOcctKnotArrays(int spans, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults)
{
    for (int k = 0; k <= spans; ++k) {
        knots.SetValue(k + 1, static_cast<double>(k) / spans);
        mults.SetValue(k + 1, k == 0 || k == spans ? 4 : 1);
    }
}

} // namespace

int main()
{
    const int ps = 6, pn = ps + 3;
    const std::vector<double> pk = crvSrfOcctKnots(ps);
    TColgp_Array2OfPnt poles(1, pn, 1, pn);
    for (int i = 0; i < pn; ++i)
        for (int j = 0; j < pn; ++j) {
            const double x = crvSrfOcctBlossom(crvSrfOcctX, pk[i], pk[i + 1], pk[i + 2]);
            const double y = crvSrfOcctBlossom(crvSrfOcctX, pk[j], pk[j + 1], pk[j + 2]);
            poles.SetValue(i + 1, j + 1,
                           gp_Pnt(x, y, 10.0 * y * crvSrfOcctBlossom(crvSrfOcctF, pk[i], pk[i + 1], pk[i + 2])));
        }
    TColStd_Array1OfReal sk(1, ps + 1);
    TColStd_Array1OfInteger sm(1, ps + 1);
    crvSrfOcctKnotArrays(ps, sk, sm);
    Handle(Geom_BSplineSurface) surface = new Geom_BSplineSurface(poles, sk, sk, sm, sm, 3, 3);

    const int cs = 20, cn = cs + 3;
    const std::vector<double> ck = crvSrfOcctKnots(cs);
    TColgp_Array1OfPnt cpoles(1, cn);
    for (int i = 0; i < cn; ++i)
        cpoles.SetValue(i + 1, gp_Pnt(crvSrfOcctBlossom(crvSrfOcctX, ck[i], ck[i + 1], ck[i + 2]), 0.45,
                                      2.0 * crvSrfOcctBlossom(crvSrfOcctF, ck[i], ck[i + 1], ck[i + 2])));
    TColStd_Array1OfReal knots(1, cs + 1);
    TColStd_Array1OfInteger mults(1, cs + 1);
    crvSrfOcctKnotArrays(cs, knots, mults);
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(cpoles, knots, mults, 3);

    using clock = std::chrono::steady_clock;
    const int rounds = 2000;
    std::vector<double> found;
    const auto start = clock::now();
    for (int r = 0; r < rounds; ++r) {
        GeomAPI_IntCS intersection(curve, surface);
        if (r == 0 && intersection.IsDone())
            for (int i = 1; i <= intersection.NbPoints(); ++i) {
                double u = 0.0, v = 0.0, w = 0.0;
                intersection.Parameters(i, u, v, w);
                found.push_back(w);
            }
    }
    const double us = std::chrono::duration<double, std::micro>(clock::now() - start).count() / rounds;
    std::sort(found.begin(), found.end());
    std::printf("GeomAPI_IntCS: %.1f us per intersection, %zu points:", us, found.size());
    for (const double w : found)
        std::printf(" %.10f", w);
    std::printf("\n");
    return 0;
}
