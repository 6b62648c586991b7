// Graph derivatives of a curve in a plane frame and derivatives through the foot-point map.

#include "Projection/agPrjDer.h"

#include "agVector.h"

#include <algorithm>

namespace {

// The scratch of the graph derivatives: factorials and the two derivative rows the partition
// sum reads.
double prjDerFactorial[10];
const double* prjDerY = nullptr;
const double* prjDerT = nullptr;

void prjDerFactorials(int n)
{
    prjDerFactorial[0] = 1.0;
    for (int i = 1; i <= n; ++i)
        prjDerFactorial[i] = prjDerFactorial[i - 1] * i;
}

// The sum over the partitions of `remaining` into parts of at most maxPart, each partition
// contributing y_k (k its number of parts, counting those already chosen) times the product of
// (T_m / m!)^j / j! over its part sizes m taken j times.
double prjDerPartitions(int remaining, int maxPart, int parts, double product)
{
    if (remaining == 0)
        return prjDerY[parts] * product;
    double sum = 0.0;
    for (int m = std::min(maxPart, remaining); m >= 1; --m) {
        double power = product;
        for (int j = 1; j * m <= remaining; ++j) {
            power *= prjDerT[m] / prjDerFactorial[m];
            sum += prjDerPartitions(remaining - j * m, m - 1, parts + j, power / prjDerFactorial[j]);
        }
    }
    return sum;
}

// The first n + 1 vectors of a point list (null past its end).
void prjDerEntries(ag_cpoint* list, const double** out, int n)
{
    for (int k = 0; k <= n; ++k) {
        out[k] = list ? list->P : nullptr;
        list = list ? list->next : nullptr;
    }
}

} // namespace

void ag_der1_crv_xy(ag_cpoint* list, int n, const double* P, const double* q, const double* r, double* y, double* x,
                    int dim)
{
    n = std::min(n, AG_DER1_CRV_XY_MAX_ORDER);
    if (n < 0 || !y)
        return;
    const double* Q[AG_DER1_CRV_XY_MAX_ORDER + 1];
    prjDerEntries(list, Q, n);
    double xs[AG_DER1_CRV_XY_MAX_ORDER + 1] = {}, ys[AG_DER1_CRV_XY_MAX_ORDER + 1] = {};
    for (int k = 0; k <= n; ++k) {
        if (!Q[k])
            return;
        xs[k] = ag_v_dot(Q[k], q, dim);
        ys[k] = ag_v_dot(Q[k], r, dim);
    }
    xs[0] -= ag_v_dot(P, q, dim);
    ys[0] -= ag_v_dot(P, r, dim);
    double T[AG_DER1_CRV_XY_MAX_ORDER + 1] = {xs[0]};
    if (n >= 1)
        T[1] = 1.0 / xs[1];
    if (n >= 2)
        T[2] = -xs[2] * T[1] * T[1] * T[1];
    if (n >= 3)
        T[3] = -(T[1] * T[1] * xs[3] + 3.0 * xs[2] * T[2]) * T[1] * T[1];
    if (n >= 4)
        T[4] = -(3.0 * xs[2] * T[2] * T[2] + T[1] * T[1] * T[1] * T[1] * xs[4] + 6.0 * xs[3] * T[1] * T[1] * T[2] + 4.0 * xs[2] * T[1] * T[3]) * T[1];
    if (x)
        std::copy(T, T + n + 1, x);
    prjDerY = ys;
    prjDerT = T;
    for (int i = 0; i <= n; ++i) {
        prjDerFactorials(i);
        y[i] = prjDerFactorial[i] * prjDerPartitions(i, i, 0, 1.0);
    }
    prjDerY = prjDerT = nullptr;
}

void ag_D_cv_prj_cv(ag_cpoint* A, ag_cpoint* B, ag_cpoint* out, int n, int dim, int variant, int* status)
{
    if (status)
        *status = 0;
    n = std::min(n, 2);
    if (n < 0)
        return;
    const double* a[3];
    const double* b[4];
    const double* o[3];
    prjDerEntries(A, a, 2);
    prjDerEntries(B, b, 3);
    prjDerEntries(out, o, 2);
    double* O[3] = {const_cast<double*>(o[0]), const_cast<double*>(o[1]), const_cast<double*>(o[2])};
    const bool first = variant != 2;
    if (first && O[0] && a[0])
        ag_V_copy(a[0], O[0], dim);
    if (n < 1 || !a[0] || !a[1] || !b[0] || !b[1] || !b[2])
        return;
    // D = A - B enters through dot products only: D . X = A . X - B . X.
    auto dDot = [&](const double* X) { return ag_v_dot(a[0], X, dim) - ag_v_dot(b[0], X, dim); };
    const double b11 = ag_v_dot(b[1], b[1], dim);
    const double a1b1 = ag_v_dot(a[1], b[1], dim);
    const double e = b11 - dDot(b[2]);
    if (first) {
        if (a1b1 == 0.0) {
            if (status)
                *status = 1;
            return;
        }
        const double g = e / a1b1;
        if (O[1])
            ag_V_aA(g, a[1], O[1], dim);
        if (n < 2 || !a[2] || !b[3])
            return;
        // The second derivative of A(t(tau)) is g^2 A'' - g^3 s2 A' (s2 the second rate of the
        // foot parameter), that is g^2 A'' - ((2 U . B'' + D . B''' + W . B') / (A' . B')) A'
        // with U = g A' - B' and W = g^2 A'' - B''.
        const double b1b2 = ag_v_dot(b[1], b[2], dim);
        const double UB2 = g * ag_v_dot(a[1], b[2], dim) - b1b2;
        const double WB1 = g * g * ag_v_dot(a[2], b[1], dim) - b1b2;
        const double h = (2.0 * UB2 + dDot(b[3]) + WB1) / a1b1;
        if (O[2])
            ag_V_aApbB(g * g, a[2], -h, a[1], O[2], dim);
        return;
    }
    if (e == 0.0) {
        if (status)
            *status = 1;
        return;
    }
    const double s = a1b1 / e;
    if (O[1])
        ag_V_aA(s, a[1], O[1], dim);
    if (n < 2 || !a[2] || !b[3])
        return;
    const double b1b2 = ag_v_dot(b[1], b[2], dim);
    const double s2 = (dDot(b[3]) * s * s + 2.0 * s * (ag_v_dot(a[1], b[2], dim) - s * b1b2) + (ag_v_dot(a[2], b[1], dim) - s * s * b1b2)) / e;
    if (O[2])
        ag_V_aApbB(s, b[2], s2, b[1], O[2], dim);
}
